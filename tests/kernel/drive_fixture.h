// A fresh machine directory and drive T: mapped to a fresh folder, for the file and volume tests.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "machine/drives.h"
#include "machine/store.h"

class DriveTest : public testing::Test {
protected:
    void SetUp() override {
        machine_dir_ = MakeTemp("kernel-machine");
        folder_ = MakeTemp("kernel-drive");
        setenv("BRACKWELL_MACHINE", machine_dir_.c_str(), 1);
        machine::Reset();
        machine::MapDrive('T', folder_);
    }
    void TearDown() override {
        machine::Reset();
        unsetenv("BRACKWELL_MACHINE");
        std::error_code ignored;
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(folder_, ignored);
        std::filesystem::remove_all(machine_dir_, ignored);
    }

    static std::string MakeTemp(const char* what) {
        std::string pattern = std::filesystem::temp_directory_path() / (std::string(what) + "-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        return pattern;
    }

    // Linux path of a name below the drive folder.
    std::string Linux(const std::string& relative) const { return folder_ + "/" + relative; }
    void Dir(const std::string& relative) const { std::filesystem::create_directories(Linux(relative)); }
    void File(const std::string& relative, const std::string& content = "x", mode_t mode = 0644) const {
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

    std::string machine_dir_;
    std::string folder_;
};
