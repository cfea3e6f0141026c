#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

// Interim backend on plain Linux paths.
namespace rtl_io {
namespace {

std::uint32_t FromErrno(int e) {
    switch (e) {
        case ENOENT: return 2;
        case ENOTDIR: return 3;
        case EACCES: case EPERM: case EROFS: return 5;
        case EEXIST: return 80;
        case ENOSPC: case EDQUOT: return 112;
        case ENAMETOOLONG: return 206;
        case EISDIR: return 5;
        case ENOMEM: return 8;
        default: return 29;
    }
}

int Fd(Handle h) { return static_cast<int>(reinterpret_cast<std::intptr_t>(h)) - 1; }
Handle FromFd(int fd) { return reinterpret_cast<Handle>(static_cast<std::intptr_t>(fd) + 1); }

}  // namespace

std::uint32_t OpenFile(const std::string& path, Open how, Handle& out) {
    int flags = O_CLOEXEC;
    switch (how) {
        case Open::read: flags |= O_RDONLY; break;
        case Open::create_always: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
        case Open::create_new: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
        case Open::append: flags |= O_WRONLY | O_APPEND; break;
    }
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return FromErrno(errno);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return 5;
    }
    out = FromFd(fd);
    return 0;
}

std::uint32_t ReadFile(Handle h, char* buffer, std::size_t size, std::size_t& got) {
    for (;;) {
        const ssize_t n = ::read(Fd(h), buffer, size);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return 0;
        }
        if (errno != EINTR) return 30;
    }
}

std::uint32_t WriteFile(Handle h, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(Fd(h), data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FromErrno(errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

std::uint32_t FlushFile(Handle h) { return ::fsync(Fd(h)) == 0 ? 0 : FromErrno(errno); }

std::uint32_t CloseFile(Handle h) { return ::close(Fd(h)) == 0 ? 0 : FromErrno(errno); }

std::uint32_t ReplaceFile(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : FromErrno(errno);
}

std::uint32_t RenameNoReplace(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) != 0) return FromErrno(errno);
    ::unlink(from.c_str());
    return 0;
}

std::uint32_t RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? 0 : FromErrno(errno);
}

Kind PathKind(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Kind::missing;
    return S_ISDIR(st.st_mode) ? Kind::directory : Kind::file;
}

}  // namespace rtl_io
