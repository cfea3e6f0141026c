/*
 * Reads, writes and lists files with standard streams and std::filesystem, and turns to system
 * calls for the immutable flag. The functions share no state, and failures show in the returned
 * values, except that WriteBytes reports nothing.
 */
#include "support/file_bytes.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

std::string ReadBytes(const std::string& linux_path) {
    std::ifstream in(linux_path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::string& linux_path, const std::string& bytes) {
    std::ofstream(linux_path, std::ios::binary) << bytes;
}

std::vector<std::string> SortedNames(const std::string& linux_folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(linux_folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

int OpenDescriptorCount() {
    // The iterator's own descriptor on the folder is counted too, so compare two counts with each
    // other instead of with a fixed number.
    return static_cast<int>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

bool SetImmutable(const std::string& linux_path, bool on) {
    const int fd = open(linux_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    // The present flags are read first so that the file's other flags survive; if that read fails,
    // nothing is set.
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
}
