#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "win/files.h"
#include "win/kernel.h"

// Files are NT paths resolved through the drive table; the bytes move with the Linux calls on the
// resolved path, the renames and removals go through the platform's NT calls so that they follow
// NT's rules (a read-only or directory target is never replaced, names match without regard to
// case).
namespace rtl_io {
namespace {

constexpr char kSecurityAttribute[] = "user.ntsd";

int Fd(Handle h) { return static_cast<int>(reinterpret_cast<std::intptr_t>(h)) - 1; }
Handle FromFd(int fd) { return reinterpret_cast<Handle>(static_cast<std::intptr_t>(fd) + 1); }

std::uint32_t FromErrno(int e) { return winplat::Win32ErrorFromErrno(e); }

// The replacement takes the security and the mode of the file it replaces, so that rewriting a
// library never drops the permissions an administrator set on it.
std::uint32_t CopySecurity(const std::string& from_linux, const std::string& to_linux) {
    struct stat st {};
    if (::stat(from_linux.c_str(), &st) != 0) return 0;
    if (::chmod(to_linux.c_str(), st.st_mode & 07777) != 0) return FromErrno(errno);
    const ssize_t size = ::getxattr(from_linux.c_str(), kSecurityAttribute, nullptr, 0);
    if (size < 0) return 0;  // none stored (or none possible here): the default applies to both
    std::vector<char> value(static_cast<std::size_t>(size));
    const ssize_t got = ::getxattr(from_linux.c_str(), kSecurityAttribute, value.data(),
                                   value.size());
    if (got < 0) return FromErrno(errno);
    if (::setxattr(to_linux.c_str(), kSecurityAttribute, value.data(),
                   static_cast<std::size_t>(got), 0) != 0) {
        return FromErrno(errno);
    }
    return 0;
}

}  // namespace

std::uint32_t OpenFile(const std::string& path, Open how, Handle& out) {
    const winplat::NtPathResolution r = winplat::ResolveNtPath(path);
    int flags = O_CLOEXEC;
    switch (how) {
        case Open::read:
            if (r.error != 0) return r.error;
            flags |= O_RDONLY;
            break;
        case Open::append:
            if (r.error != 0) return r.error;
            flags |= O_WRONLY | O_APPEND;
            break;
        case Open::create_always:
        case Open::create_new:
            if (r.error == 0 && how == Open::create_new) return ERROR_FILE_EXISTS;
            if (r.error != 0 && r.error != ERROR_FILE_NOT_FOUND) return r.error;
            if (r.is_root) return ERROR_ACCESS_DENIED;
            flags |= O_WRONLY | O_CREAT | (how == Open::create_new ? O_EXCL : O_TRUNC);
            break;
    }
    const int fd = ::open(r.linux_path.c_str(), flags, 0666);
    if (fd < 0) return FromErrno(errno);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return ERROR_ACCESS_DENIED;  // as NT answers for a directory opened as a file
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
        if (errno != EINTR) return ERROR_READ_FAULT;
    }
}

std::uint32_t WriteFile(Handle h, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(Fd(h), data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A file size limit stands for a full disk: the write did not fit.
            return errno == EFBIG ? ERROR_DISK_FULL : FromErrno(errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

std::uint32_t FlushFile(Handle h) { return ::fsync(Fd(h)) == 0 ? 0 : FromErrno(errno); }

std::uint32_t CloseFile(Handle h) { return ::close(Fd(h)) == 0 ? 0 : FromErrno(errno); }

std::uint32_t ReplaceFile(const std::string& from, const std::string& to) {
    const winplat::NtPathResolution target = winplat::ResolveNtPath(to);
    if (target.error == 0) {
        const winplat::NtPathResolution source = winplat::ResolveNtPath(from);
        if (source.error != 0) return source.error;
        if (const auto err = CopySecurity(target.linux_path, source.linux_path)) return err;
    }
    if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return GetLastError();
    }
    return 0;
}

std::uint32_t RenameNoReplace(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), 0) ? 0 : GetLastError();
}

std::uint32_t RemoveFile(const std::string& path) {
    return DeleteFileA(path.c_str()) ? 0 : GetLastError();
}

void DiscardFile(const std::string& path) noexcept {
    const winplat::NtPathResolution r = winplat::ResolveNtPath(path);
    if (r.error == 0) ::unlink(r.linux_path.c_str());
}

Kind PathKind(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Kind::missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::directory : Kind::file;
}

}  // namespace rtl_io
