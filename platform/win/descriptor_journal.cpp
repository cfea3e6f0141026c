// The journal of the descriptor being changed (see win/descriptor_journal.h).
//
// Record layout, little-endian, at the start of the file:
//   0  "BRJ1"
//   4  state: 1 while the change runs, 0 once it is done (the only byte JournalEnd writes)
//   5  1 when the object had a descriptor of its own, 0 when it had none
//   6  two zero bytes
//   8  length of the NT path, of the Linux path and of the descriptor (32 bits each)
//   20 checksum (FNV-1a, 32 bits) of bytes 5 to 19 and of the three texts
//   24 the NT path, the Linux path, the descriptor's bytes
// A record may be shorter than the file (an earlier, longer one leaves its tail): the lengths
// say where it ends, so a record is one write and never needs the file cut first.
#include "win/descriptor_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "machine/store.h"
#include "win/nt_path.h"

namespace winplat {
namespace {

constexpr const char* kAttribute = "user.ntsd";
constexpr char kMagic[4] = {'B', 'R', 'J', '1'};
constexpr std::size_t kStateOffset = 4;
constexpr std::size_t kHeaderSize = 24;
constexpr char kActive = 1;
constexpr char kDone = 0;
constexpr const char* kPrefix = "journal-";

struct Record {
    std::string nt_path;
    std::string linux_path;
    bool present = false;
    std::string bytes;
};

void Put32(std::string& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t Get32(const std::string& in, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return value;
}

std::uint32_t Checksum(const std::string& record, std::size_t end) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 5; i < end; ++i) {
        if (i >= 20 && i < kHeaderSize) continue;  // the checksum itself
        hash ^= static_cast<unsigned char>(record[i]);
        hash *= 16777619u;
    }
    return hash;
}

std::string Encode(const Record& r) {
    std::string out(kHeaderSize, '\0');
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    out[kStateOffset] = kActive;
    out[5] = r.present ? 1 : 0;
    Put32(out, 8, static_cast<std::uint32_t>(r.nt_path.size()));
    Put32(out, 12, static_cast<std::uint32_t>(r.linux_path.size()));
    Put32(out, 16, static_cast<std::uint32_t>(r.bytes.size()));
    out += r.nt_path;
    out += r.linux_path;
    out += r.bytes;
    Put32(out, 20, Checksum(out, out.size()));
    return out;
}

enum class Found { nothing, record, damaged };

Found Decode(const std::string& file, Record& r) {
    if (file.size() <= kStateOffset) return Found::nothing;  // made, never written
    if (std::memcmp(file.data(), kMagic, sizeof kMagic) != 0) return Found::damaged;
    if (file[kStateOffset] == kDone) return Found::nothing;
    if (file[kStateOffset] != kActive || file.size() < kHeaderSize) return Found::damaged;
    const std::uint64_t nt = Get32(file, 8);
    const std::uint64_t linux_length = Get32(file, 12);
    const std::uint64_t sd = Get32(file, 16);
    const std::uint64_t end = kHeaderSize + nt + linux_length + sd;
    if (end > file.size() || file[5] > 1 || Get32(file, 20) != Checksum(file, end))
        return Found::damaged;
    r.present = file[5] == 1;
    r.nt_path = file.substr(kHeaderSize, nt);
    r.linux_path = file.substr(kHeaderSize + nt, linux_length);
    r.bytes = file.substr(kHeaderSize + nt + linux_length, sd);
    return r.linux_path.empty() ? Found::damaged : Found::record;
}

// The object's own stored descriptor, without following a link.
DWORD ReadOwn(const std::string& path, bool& present, std::string& bytes) {
    char first[4096];
    ssize_t got = lgetxattr(path.c_str(), kAttribute, first, sizeof first);
    if (got >= 0) {
        present = true;
        bytes.assign(first, static_cast<std::size_t>(got));
        return ERROR_SUCCESS;
    }
    while (errno == ERANGE) {
        const ssize_t needed = lgetxattr(path.c_str(), kAttribute, nullptr, 0);
        if (needed < 0) break;
        bytes.resize(static_cast<std::size_t>(needed));
        got = lgetxattr(path.c_str(), kAttribute, bytes.data(), bytes.size());
        if (got >= 0) {
            present = true;
            bytes.resize(static_cast<std::size_t>(got));
            return ERROR_SUCCESS;
        }
    }
    // A volume that keeps no descriptors: nothing can be written there either.
    if (errno == ENODATA || errno == ENOTSUP) {
        present = false;
        bytes.clear();
        return ERROR_SUCCESS;
    }
    return Win32ErrorFromErrno(errno);
}

DWORD PutBack(const Record& r) {
    const char* path = r.linux_path.c_str();
    if (r.present) {
        if (lsetxattr(path, kAttribute, r.bytes.data(), r.bytes.size(), 0) == 0)
            return ERROR_SUCCESS;
    } else if (lremovexattr(path, kAttribute) == 0 || errno == ENODATA || errno == ENOTSUP) {
        return ERROR_SUCCESS;
    }
    return Win32ErrorFromErrno(errno);
}

bool WriteAll(int fd, const std::string& data, off_t at) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n =
            pwrite(fd, data.data() + done, data.size() - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, std::string& data) {
    data.clear();
    char buffer[8192];
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        data.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

class Journal {
  public:
    ~Journal() { Close(); }

    DWORD Begin(std::string_view nt_path, JournalRead* read) {
        std::lock_guard hold(lock_);
        Record r;
        r.nt_path = std::string(nt_path);
        r.linux_path = DirectLinuxPath(nt_path);
        DWORD error =
            r.linux_path.empty() ? ERROR_FILE_NOT_FOUND : ReadOwn(r.linux_path, r.present, r.bytes);
        if (error != ERROR_SUCCESS) {
            // Another spelling of the name, a root, a relative path: the full resolution.
            const NtPathResolution where = ResolveNtPath(nt_path);
            if (where.error != ERROR_SUCCESS) return where.error;
            r.linux_path = where.linux_path;
            if (DWORD e = ReadOwn(r.linux_path, r.present, r.bytes)) return e;
        }
        if (DWORD e = Open()) return e;
        if (!WriteAll(fd_, Encode(r), 0)) return Win32ErrorFromErrno(errno);
        if (read != nullptr) {
            read->own = r.present;
            read->bytes = r.bytes;
        }
        current_ = std::move(r);
        active_ = true;
        return ERROR_SUCCESS;
    }

    DWORD End() {
        std::lock_guard hold(lock_);
        return EndLocked();
    }

    DWORD Restore() {
        std::lock_guard hold(lock_);
        if (!active_) return ERROR_SUCCESS;
        if (DWORD e = PutBack(current_)) return e;
        return EndLocked();
    }

  private:
    DWORD EndLocked() {
        if (!active_) return ERROR_SUCCESS;
        active_ = false;
        if (WriteAll(fd_, std::string(1, kDone), kStateOffset)) return ERROR_SUCCESS;
        const DWORD error = Win32ErrorFromErrno(errno);
        // A record left standing would put a finished change back at the next start.
        if (ftruncate(fd_, 0) == 0) return ERROR_SUCCESS;
        Close();
        return error;
    }

    // The journal file of this process in the current machine directory (tests switch it).
    DWORD Open() {
        const std::string dir = machine::MachineDirectory();
        if (fd_ >= 0 && dir == dir_) return ERROR_SUCCESS;
        Close();
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return Win32ErrorFromErrno(errno);
        // Made under a name recovery never looks at, and renamed once locked: a journal that
        // recovery can lock is always one whose process has ended.
        std::string made = dir + "/." + kPrefix + "XXXXXX";
        const int fd = mkostemp(made.data(), O_CLOEXEC);
        if (fd < 0) return Win32ErrorFromErrno(errno);
        const std::string path = dir + "/" + kPrefix + made.substr(made.size() - 6);
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || rename(made.c_str(), path.c_str()) != 0) {
            const DWORD error = Win32ErrorFromErrno(errno);
            unlink(made.c_str());
            close(fd);
            return error;
        }
        fd_ = fd;
        dir_ = dir;
        path_ = path;
        return ERROR_SUCCESS;
    }

    void Close() {
        if (fd_ < 0) return;
        // A record still standing is kept for the next start to put back.
        if (!active_) unlink(path_.c_str());
        close(fd_);
        fd_ = -1;
        active_ = false;
    }

    std::mutex lock_;
    int fd_ = -1;
    std::string dir_;
    std::string path_;
    bool active_ = false;
    Record current_;
};

Journal& TheJournal() {
    static Journal journal;
    return journal;
}

}  // namespace

DWORD JournalBegin(std::string_view nt_path) { return TheJournal().Begin(nt_path, nullptr); }

DWORD JournalBegin(std::string_view nt_path, JournalRead& read) {
    return TheJournal().Begin(nt_path, &read);
}

DWORD JournalEnd() { return TheJournal().End(); }

DWORD JournalRestore() { return TheJournal().Restore(); }

std::vector<JournalRecovery> RecoverJournals() {
    std::vector<JournalRecovery> found;
    const std::string dir = machine::MachineDirectory();
    DIR* listing = opendir(dir.c_str());
    if (listing == nullptr) return found;
    std::vector<std::string> names;
    while (const dirent* e = readdir(listing)) {
        if (std::strncmp(e->d_name, kPrefix, std::strlen(kPrefix)) == 0) names.push_back(e->d_name);
    }
    closedir(listing);
    for (const std::string& name : names) {
        const std::string path = dir + "/" + name;
        const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // Locked: its process is alive. Unlinked or replaced meanwhile: another start took it.
        struct stat held {};
        struct stat named {};
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &held) != 0 ||
            lstat(path.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
            held.st_dev != named.st_dev) {
            close(fd);
            continue;
        }
        std::string data;
        Record r;
        const Found what = ReadAll(fd, data) ? Decode(data, r) : Found::damaged;
        if (what == Found::nothing) {
            unlink(path.c_str());
        } else if (what == Found::damaged) {
            found.push_back({path, ERROR_INVALID_DATA});
        } else {
            const DWORD error = PutBack(r);
            found.push_back({r.nt_path, error});
            // An object that is gone has nothing left to put back.
            if (error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND ||
                error == ERROR_PATH_NOT_FOUND)
                unlink(path.c_str());
        }
        close(fd);
    }
    return found;
}

}  // namespace winplat
