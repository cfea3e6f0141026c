// A fresh machine with drive T: mapped to a fresh folder, for the file and volume tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "machine/drives.h"
#include "machine/fold.h"
#include "support/temp_machine.h"

class DriveTest : public testing::Test {
  protected:
    void SetUp() override {
        machine_ = std::make_unique<TempMachine>();
        folder_ = machine_->MapDrive('T');
    }
    void TearDown() override {
        // Read-only folders and files left by a test must not stop the clean-up.
        std::error_code ignored;
        for (auto it = std::filesystem::recursive_directory_iterator(folder_, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            if (!it->is_symlink()) {
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ignored);
            }
        }
        machine_.reset();
    }

    // Linux path of a name below the drive folder ("" is the folder itself).
    std::string Linux(const std::string& relative) const {
        return relative.empty() ? folder_ : folder_ + "/" + relative;
    }
    void Dir(const std::string& relative) const {
        std::filesystem::create_directories(Linux(relative));
    }
    void File(const std::string& relative, const std::string& content = "x",
              mode_t mode = 0644) const {
        std::ofstream(Linux(relative)) << content;
        chmod(Linux(relative).c_str(), mode);
    }
    void Link(const std::string& relative, const std::string& target) const {
        std::filesystem::create_symlink(target, Linux(relative));
    }
    std::string Read(const std::string& relative) const {
        std::ifstream in(Linux(relative));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::unique_ptr<TempMachine> machine_;
    std::string folder_;
};
