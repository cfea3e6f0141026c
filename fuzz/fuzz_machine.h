// The setup every fuzz target shares: one throw-away machine per process, its drives, its accounts
// and the access-list control, plus the few checks and readers the targets' properties need.
//
// The machine is made on the first call of Machine() and removed when the process ends. Its
// computer is "VM" on every host (the seeds and reproducers name "VM\alice"), its drives C: and T:
// map to folders inside its temporary folder (the first use of a machine maps C: to "/": a target
// must never reach the real file system), the current directory is T:\, and the local users alice,
// bob and carol and the local group staff exist. Standard output goes to /dev/null (the programs
// under test log there; libFuzzer reports on standard error) and standard input reads as empty.
//
// A property that does not hold ends the run through Fail: libFuzzer keeps the input as a crash.
// Each target includes this header once, in its only source file.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/accounts.h"
#include "support/file_bytes.h"
#include "support/temp_machine.h"
#include "win/com.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/security.h"

// The machine's computer name is taken from the host name when the machine is first used; a
// fixed name makes the inputs mean the same accounts on every host.
extern "C" int gethostname(char* name, size_t len) {
    static constexpr char kName[] = "vm";
    if (len < sizeof kName) return -1;
    std::memcpy(name, kName, sizeof kName);
    return 0;
}

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;
using ::ReadBytes;
using ::WriteBytes;

[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "\n*** property does not hold: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

#define FUZZ_CHECK(cond, what)                                                      \
    do {                                                                            \
        if (!(cond)) ::fuzz::Fail(std::string(#cond) + " -- " + std::string(what)); \
    } while (0)

inline std::string Text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Empties a Linux folder (read-only folders included) and leaves the folder itself.
inline void EmptyFolder(const std::string& folder) {
    static auto writable = [](const char* path, const struct stat* sb, int type, struct FTW*) {
        if (type == FTW_D || type == FTW_DNR) ::chmod(path, (sb->st_mode & 07777) | S_IRWXU);
        return 0;
    };
    static auto remove = [](const char* path, const struct stat*, int, struct FTW* f) {
        if (f->level > 0) ::remove(path);
        return 0;
    };
    nftw(folder.c_str(), writable, 16, FTW_PHYS);
    nftw(folder.c_str(), remove, 16, FTW_DEPTH | FTW_PHYS);
}

// The stored descriptor of a Linux path (its user.ntsd attribute); nullopt when it has none.
inline std::optional<Bytes> StoredBytes(const std::string& linux_path) {
    Bytes bytes(65536 + 64);
    const ssize_t n = lgetxattr(linux_path.c_str(), "user.ntsd", bytes.data(), bytes.size());
    if (n < 0) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(n));
    return bytes;
}

inline bool Store(const std::string& linux_path, const Bytes& bytes) {
    return lsetxattr(linux_path.c_str(), "user.ntsd", bytes.data(), bytes.size(), 0) == 0;
}

// The lines of a text file of the system: a line ends at CR, a LF right behind the CR belongs to
// the line end, a LF alone stays in the text, 0x1A ends the file.
inline std::vector<std::string> LinesOf(std::string_view text) {
    text = text.substr(0, text.find('\x1A'));
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t cr = text.find('\r', at);
        if (cr == std::string_view::npos) {
            lines.emplace_back(text.substr(at));
            break;
        }
        lines.emplace_back(text.substr(at, cr - at));
        at = cr + 1;
        if (at < text.size() && text[at] == '\n') ++at;
    }
    return lines;
}

// Everything in a Linux folder, recursively: path -> (is a directory, stored descriptor).
struct Object {
    bool is_dir = false;
    std::optional<Bytes> stored;
    bool operator==(const Object&) const = default;
};

inline std::map<std::string, Object> Objects(const std::string& folder) {
    static std::map<std::string, Object>* out = nullptr;
    std::map<std::string, Object> found;
    out = &found;
    nftw(
        folder.c_str(),
        [](const char* path, const struct stat* sb, int, struct FTW*) {
            (*out)[path] = Object{S_ISDIR(sb->st_mode), StoredBytes(path)};
            return 0;
        },
        16, FTW_PHYS);
    out = nullptr;
    return found;
}

// Whether a Linux path is the folder itself or lies below it.
inline bool Below(const std::string& path, const std::string& folder) {
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            (folder.back() == '/' || path[folder.size()] == '/'));
}

// A self-relative descriptor taken apart with every offset checked, independently of the
// platform's own reader: the parts as the bytes hold them.
struct Parts {
    std::uint16_t control = 0;
    std::optional<Bytes> owner, group, sacl, dacl;
};

inline std::uint16_t Word(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::uint32_t Dword(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

inline std::optional<Bytes> SidAt(const Bytes& b, std::size_t at) {
    if (at + 8 > b.size()) return std::nullopt;
    const std::size_t size = 8 + 4 * std::size_t{b[at + 1]};
    if (at + size > b.size()) return std::nullopt;
    return Bytes(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + size));
}

inline std::optional<Bytes> AclAt(const Bytes& b, std::size_t at) {
    if (at + 8 > b.size()) return std::nullopt;
    const std::size_t size = Word(b, at + 2);
    if (size < 8 || at + size > b.size()) return std::nullopt;
    return Bytes(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + size));
}

inline std::optional<Parts> TakeApart(const Bytes& b) {
    if (b.size() < 20 || b[0] != 1) return std::nullopt;
    Parts p;
    p.control = Word(b, 2);
    const std::uint32_t owner = Dword(b, 4), group = Dword(b, 8), sacl = Dword(b, 12),
                        dacl = Dword(b, 16);
    if (owner && !(p.owner = SidAt(b, owner))) return std::nullopt;
    if (group && !(p.group = SidAt(b, group))) return std::nullopt;
    if ((p.control & SE_SACL_PRESENT) && sacl && !(p.sacl = AclAt(b, sacl))) return std::nullopt;
    if ((p.control & SE_DACL_PRESENT) && dacl && !(p.dacl = AclAt(b, dacl))) return std::nullopt;
    return p;
}

// The ACEs of an ACL as their bytes, in order; nullopt when their sizes do not fit the list.
inline std::optional<std::vector<Bytes>> Aces(const Bytes& acl) {
    std::vector<Bytes> out;
    std::size_t at = 8;
    for (std::uint16_t i = 0; i < Word(acl, 4); ++i) {
        if (at + 4 > acl.size()) return std::nullopt;
        const std::size_t size = Word(acl, at + 2);
        if (size < 4 || at + size > acl.size()) return std::nullopt;
        out.emplace_back(acl.begin() + static_cast<long>(at),
                         acl.begin() + static_cast<long>(at + size));
        at += size;
    }
    return out;
}

// The SID an entry is for when it has the common layout (type, flags, size, mask, SID: allow,
// deny, audit, alarm and the like); nullopt when its bytes hold no SID there.
inline std::optional<Bytes> AceSid(const Bytes& ace) {
    const std::optional<Bytes> sid = SidAt(ace, 8);
    if (!sid || 8 + sid->size() > ace.size()) return std::nullopt;
    return sid;
}

inline std::string Hex(const Bytes& b) {
    std::string out;
    char two[3];
    for (std::uint8_t c : b) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

// The SID of an account name ("VM\alice", "Everyone", "S-1-5-..."); nullopt when none.
inline std::optional<Bytes> SidOf(const std::string& name) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sid_size = sizeof sid;
    char domain[256];
    DWORD domain_size = sizeof domain;
    SID_NAME_USE use;
    if (LookupAccountNameA(nullptr, name.c_str(), sid, &sid_size, domain, &domain_size, &use))
        return Bytes(sid, sid + GetLengthSid(sid));
    PSID parsed = nullptr;
    if (name.rfind("S-", 0) == 0 && ConvertStringSidToSidA(name.c_str(), &parsed)) {
        Bytes out(static_cast<BYTE*>(parsed), static_cast<BYTE*>(parsed) + GetLengthSid(parsed));
        LocalFree(parsed);
        return out;
    }
    return std::nullopt;
}

// A self-relative descriptor in NT's layout holding only a DACL of the given entries.
struct AceSpec {
    std::uint8_t type, flags;
    std::uint32_t mask;
    Bytes sid;
};

inline Bytes DaclDescriptor(const std::vector<AceSpec>& aces) {
    Bytes acl = {2, 0, 0, 0, 0, 0, 0, 0};
    for (const AceSpec& a : aces) {
        const std::size_t size = 8 + a.sid.size();
        acl.insert(acl.end(), {a.type, a.flags, static_cast<std::uint8_t>(size),
                               static_cast<std::uint8_t>(size >> 8)});
        for (int i = 0; i < 4; ++i) acl.push_back(static_cast<std::uint8_t>(a.mask >> (8 * i)));
        acl.insert(acl.end(), a.sid.begin(), a.sid.end());
    }
    acl[2] = static_cast<std::uint8_t>(acl.size());
    acl[3] = static_cast<std::uint8_t>(acl.size() >> 8);
    acl[4] = static_cast<std::uint8_t>(aces.size());
    Bytes sd = {1, 0, 0x04, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0};
    sd.insert(sd.end(), acl.begin(), acl.end());
    return sd;
}

class FuzzMachine {
  public:
    FuzzMachine() {
        const int null_fd = ::open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            ::dup2(null_fd, 0);
            ::dup2(null_fd, 1);
            ::close(null_fd);
        }
        c_ = temp_.MapDrive('C');
        t_ = temp_.MapDrive('T');
        if (::chdir(t_.c_str()) != 0) Fail("cannot enter " + t_);
        const machine::Computer local = machine::LocalComputer();
        computer_ = local.name;
        const machine::RealmId realm = machine::AccountRealm(local);
        for (const char* name : {"alice", "bob", "carol"}) {
            machine::User user;
            user.name = name;
            if (machine::AddUser(realm, user, std::nullopt) != machine::Status::ok)
                Fail(std::string("cannot add the user ") + name);
        }
        if (machine::AddGroup(realm, machine::GroupKind::local, "staff", "") != machine::Status::ok)
            Fail("cannot add the group staff");
    }

    const std::string& C() const { return c_; }
    const std::string& T() const { return t_; }
    const std::string& Computer() const { return computer_; }
    TempMachine& Temp() { return temp_; }

    // Registers the build's ACL.OCX in this machine, as regsvr does, and enters COM once. The
    // module stays loaded for the life of the process: libFuzzer keeps its coverage counters, and
    // clears them before every input, also after COM has let go of the control.
    void RegisterControl() {
        if (registered_) return;
        const std::string module = BRACKWELL_BIN_DIR "/ACL.OCX";
        void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!handle) Fail(std::string("cannot load ACL.OCX: ") + ::dlerror());
        using Entry = HRESULT (*)();
        auto* entry = reinterpret_cast<Entry>(::dlsym(handle, "DllRegisterServer"));
        if (!entry || entry() != S_OK) Fail("DllRegisterServer of ACL.OCX failed");
        if (FAILED(CoInitialize(nullptr))) Fail("CoInitialize failed");
        registered_ = true;
    }

  private:
    TempMachine temp_;
    std::string c_, t_, computer_;
    bool registered_ = false;
};

// The process's machine, made on first use and removed when the process ends.
inline FuzzMachine& Machine() {
    static FuzzMachine machine;
    return machine;
}

}  // namespace fuzz
