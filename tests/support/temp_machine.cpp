/*
 * Gives a test its own machine by redirecting an environment variable to a temporary folder and
 * resetting the machine state around the change. The constructor and destructor mirror each other:
 * what one sets, the other restores before deleting the folder tree. MapDrive adds drive folders
 * to the same tree, so they disappear with it.
 */
#include "support/temp_machine.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "machine/drives.h"
#include "machine/store.h"

namespace {

// Returning 0 keeps the walk going even when an entry could not be removed.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    return 0;
}

int MakeWritable(const char* path, const struct stat* sb, int type, struct FTW*) {
    // A test may leave a read-only folder behind; the walk below must still empty it.
    if (type == FTW_D || type == FTW_DNR) ::chmod(path, (sb->st_mode & 07777) | S_IRWXU);
    return 0;
}

}  // namespace

TempMachine::TempMachine() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/brackwell-test-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder: " + std::string(std::strerror(errno)));
    root_ = pattern;
    dir_ = root_ + "/machine";
    // Copied before setenv replaces the value; an empty optional means the variable was not set.
    if (const char* old = std::getenv("BRACKWELL_MACHINE")) previous_ = old;
    setenv("BRACKWELL_MACHINE", dir_.c_str(), 1);
    machine::Reset();
}

TempMachine::~TempMachine() {
    machine::Reset();
    if (previous_) {
        setenv("BRACKWELL_MACHINE", previous_->c_str(), 1);
    } else {
        unsetenv("BRACKWELL_MACHINE");
    }
    nftw(root_.c_str(), MakeWritable, 16, FTW_PHYS);
    // Contents are visited before their folder, since a folder must be empty to be removed.
    // FTW_PHYS keeps both walks from following links out of the tree.
    nftw(root_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string TempMachine::MapDrive(char letter) {
    std::string folder = root_ + "/drive-" + std::string(1, letter);
    // A second call for T finds drive-T taken and gets drive-T-1. The counter is shared by all
    // letters, so a later clash on U gives drive-U-2.
    while (::mkdir(folder.c_str(), 0755) != 0) {
        if (errno != EEXIST)
            throw std::runtime_error("cannot create " + folder + ": " + std::strerror(errno));
        folder = root_ + "/drive-" + std::string(1, letter) + "-" + std::to_string(++folders_);
    }
    machine::MapDrive(letter, folder);
    return folder;
}
