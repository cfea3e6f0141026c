// The security of named objects: files and directories (extended attribute user.ntsd, inheritance
// for objects without one) and the printers of the local computer (account directory).
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "descriptor.h"
#include "inheritance.h"
#include "lookup.h"
#include "machine/accounts.h"
#include "machine/fold.h"
#include "machine/store.h"
#include "win/descriptor_journal.h"
#include "win/kernel.h"
#include "win/nt_path.h"

using namespace winplat;

namespace {

constexpr const char* kAttribute = "user.ntsd";
// A self-relative descriptor of owner, group and a DACL of at most 65535 bytes fits in this.
constexpr std::size_t kLargestDescriptor = 20 + 68 + 68 + 0xFFFF + 4;
constexpr BYTE kNtAuthority[6] = {0, 0, 0, 0, 0, 5};
constexpr BYTE kWorldAuthority[6] = {0, 0, 0, 0, 0, 1};

Bytes administrators_sid() {
    return sid_make(kNtAuthority, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS});
}
Bytes users_sid() {
    return sid_make(kNtAuthority, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS});
}
Bytes system_sid() { return sid_make(kNtAuthority, {SECURITY_LOCAL_SYSTEM_RID}); }
Bytes everyone_sid() { return sid_make(kWorldAuthority, {SECURITY_WORLD_RID}); }

// What an ancestor-less tree has at its drive root: Everyone, Full Control, passed to everything.
AclValue drive_root_default() {
    AclValue acl;
    acl.aces.push_back(ace_make(ACCESS_ALLOWED_ACE_TYPE, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                FILE_ALL_ACCESS, everyone_sid().data()));
    return acl;
}

// ---- the attribute ----

enum class Stored { present, absent, unsupported };

// Reads the attribute of `path`; ERROR_SUCCESS with `state` telling whether there is one.
DWORD read_attribute(const std::string& path, Stored& state, Bytes& bytes) {
    // Nearly every descriptor fits this; it is read here first, so no buffer is cleared for it.
    BYTE first[4096];
    ssize_t got = getxattr(path.c_str(), kAttribute, first, sizeof first);
    if (got >= 0) {
        bytes.assign(first, first + got);
        state = Stored::present;
        return ERROR_SUCCESS;
    }
    int err = errno;
    std::size_t size = sizeof first;
    while (err == ERANGE && size < kLargestDescriptor * 2) {
        ssize_t needed = getxattr(path.c_str(), kAttribute, nullptr, 0);
        size = needed > 0 ? static_cast<std::size_t>(needed) : size * 2;
        bytes.resize(size);
        got = getxattr(path.c_str(), kAttribute, bytes.data(), bytes.size());
        if (got >= 0) {
            bytes.resize(static_cast<std::size_t>(got));
            state = Stored::present;
            return ERROR_SUCCESS;
        }
        err = errno;
    }
    if (err == ENODATA) {
        state = Stored::absent;
        return ERROR_SUCCESS;
    }
    if (err == ENOTSUP) {
        state = Stored::unsupported;
        return ERROR_SUCCESS;
    }
    if (err == ERANGE) return ERROR_INVALID_SECURITY_DESCR;  // far larger than any descriptor
    if (err == EACCES || err == EPERM) return ERROR_ACCESS_DENIED;
    return Win32ErrorFromErrno(err);
}

// Stores `bytes` as the attribute of `path`. With `missing`, a path that names nothing (or goes
// through something that is no directory) only sets it, for a caller that resolves and tries again.
DWORD write_attribute(const std::string& path, const Bytes& bytes, bool* missing = nullptr) {
    if (setxattr(path.c_str(), kAttribute, bytes.data(), bytes.size(), 0) == 0)
        return ERROR_SUCCESS;
    int err = errno;
    if (missing != nullptr && (err == ENOENT || err == ENOTDIR)) {
        *missing = true;
        return ERROR_FILE_NOT_FOUND;
    }
    struct stat st {};
    if (err == EPERM && stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
        !S_ISDIR(st.st_mode)) {
        // Linux keeps these attributes on files and directories only (not on pipes or devices).
        return ERROR_NOT_SUPPORTED;
    }
    switch (err) {
        case EACCES:
        case EPERM:
            return ERROR_ACCESS_DENIED;
        case ENOTSUP:
            return ERROR_NOT_SUPPORTED;
        case E2BIG:
        case ERANGE:
            return ERROR_ALLOTTED_SPACE_EXCEEDED;
        case ENOSPC: {
            // ext4 says ENOSPC both for a full disk and for a value larger than its attribute
            // space.
            struct statvfs fs {};
            if (statvfs(path.c_str(), &fs) == 0 && fs.f_bavail == 0) return ERROR_DISK_FULL;
            return ERROR_ALLOTTED_SPACE_EXCEEDED;
        }
        default:
            return Win32ErrorFromErrno(err);
    }
}

// ---- owners of objects without a descriptor ----

std::mutex g_names_mutex;
std::unordered_map<uid_t, std::string> g_user_names;
std::unordered_map<gid_t, std::string> g_group_names;

// The name of a Linux user or group from its id, looked up once per id; "" when it has none.
template <typename Id, typename Entry>
std::string cached_name(std::unordered_map<Id, std::string>& names, Id id,
                        int (*lookup)(Id, Entry*, char*, std::size_t, Entry**),
                        char* Entry::*member) {
    std::lock_guard lock(g_names_mutex);
    auto found = names.find(id);
    if (found != names.end()) return found->second;
    std::string name;
    char buffer[4096];
    Entry entry{};
    Entry* result = nullptr;
    if (lookup(id, &entry, buffer, sizeof buffer, &result) == 0 && result) name = result->*member;
    return names[id] = name;
}

std::string user_name(uid_t uid) {
    return cached_name(g_user_names, uid, getpwuid_r, &passwd::pw_name);
}

std::string group_name(gid_t gid) {
    return cached_name(g_group_names, gid, getgrgid_r, &group::gr_name);
}

// The local account named like the Linux owner, else BUILTIN\Administrators (always for root).
Bytes default_owner(const struct stat& st) {
    if (st.st_uid != 0) {
        std::string name = user_name(st.st_uid);
        if (!name.empty()) {
            if (std::optional<Bytes> sid = lookup_local_account(name)) return *sid;
        }
    }
    return administrators_sid();
}

// The local account named like the Linux group, else BUILTIN\Administrators for root's group and
// BUILTIN\Users for the others.
Bytes default_group(const struct stat& st) {
    if (st.st_gid == 0) return administrators_sid();
    std::string name = group_name(st.st_gid);
    if (!name.empty()) {
        if (std::optional<Bytes> sid = lookup_local_account(name)) return *sid;
    }
    return users_sid();
}

// ---- descriptors of files and directories ----

std::string parent_of(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == 0 || slash == std::string::npos) return "/";
    return path.substr(0, slash);
}

// The descriptor the object has: its own, else the inherited one. `own_state` tells which. Without
// `inherit_dacl` an object without its own descriptor gets the owner and group only (for a write
// that replaces the DACL anyway, so that a damaged ancestor does not stand in its way).
DWORD effective_descriptor(const NtPathResolution& where, DescriptorValue& sd, Stored& own_state,
                           bool inherit_dacl = true, bool known_absent = false,
                           Bytes* own_bytes = nullptr) {
    // An object with its own descriptor needs nothing of its status, so the attribute is read
    // first and the status only for the others; a failed stat still decides the error, as a
    // missing or unreachable object is that before its attribute is anything.
    Bytes bytes;
    DWORD read_error = ERROR_SUCCESS;
    if (known_absent) {
        own_state = Stored::absent;  // the caller has just read that there is none
    } else {
        read_error = read_attribute(where.linux_path, own_state, bytes);
    }
    if (read_error == ERROR_SUCCESS && own_state == Stored::present) {
        std::optional<DescriptorValue> parsed = descriptor_parse(bytes.data(), bytes.size());
        if (!parsed) return ERROR_INVALID_SECURITY_DESCR;
        sd = std::move(*parsed);
        if (own_bytes) *own_bytes = std::move(bytes);
        return ERROR_SUCCESS;
    }
    struct stat st {};
    if (stat(where.linux_path.c_str(), &st) != 0) {
        int err = errno;
        return err == EACCES ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(err);
    }
    if (read_error != ERROR_SUCCESS) return read_error;

    // The directories from the object up to the drive root; the nearest that has a descriptor
    // passes its DACL down, level by level, as it would have at each creation.
    std::vector<std::string> chain;  // nearest ancestor first
    std::optional<AclValue> inherited_from;
    bool no_dacl = false;
    if (inherit_dacl && !where.is_root && where.linux_path != where.root) {
        std::string dir = where.linux_path;
        do {
            dir = parent_of(dir);
            chain.push_back(dir);
            Stored state;
            if (DWORD error = read_attribute(dir, state, bytes)) return error;
            if (state != Stored::present) continue;
            std::optional<DescriptorValue> parsed = descriptor_parse(bytes.data(), bytes.size());
            if (!parsed) return ERROR_INVALID_SECURITY_DESCR;
            if (!parsed->dacl_present || !parsed->dacl) {
                no_dacl = true;  // nothing to pass down; the child has no access list either
            } else {
                inherited_from = acl_parse(parsed->dacl->data());
            }
            break;
        } while (dir != where.root && dir != "/");
    }

    sd = DescriptorValue{};
    sd.owner = default_owner(st);
    sd.group = default_group(st);
    sd.dacl_present = true;
    if (no_dacl) {
        sd.dacl_present = false;
        return ERROR_SUCCESS;
    }
    AclValue acl;
    if (inherited_from) {
        acl = std::move(*inherited_from);
        // From the ancestor's child down to the object's parent, every level is a directory.
        for (std::size_t level = chain.size() - 1; level > 0; --level) acl = acl_inherit(acl, true);
        acl = acl_inherit(acl, S_ISDIR(st.st_mode));
    } else {
        acl = drive_root_default();
        // The default is the root's own list; everything below the root inherits it.
        if (!where.is_root && where.linux_path != where.root) {
            for (std::size_t level = chain.size(); level > 1; --level) acl = acl_inherit(acl, true);
            acl = acl_inherit(acl, S_ISDIR(st.st_mode));
        }
    }
    std::optional<Bytes> serialized = acl_serialize(acl);
    if (!serialized) return ERROR_INVALID_SECURITY_DESCR;
    sd.dacl = std::move(*serialized);
    return ERROR_SUCCESS;
}

// ---- printers ----

DescriptorValue printer_default() {
    // Everyone may print; Administrators have full control of the printer and its documents.
    AclValue acl;
    Bytes admins = administrators_sid();
    acl.aces.push_back(ace_make(ACCESS_ALLOWED_ACE_TYPE, OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE,
                                GENERIC_ALL, admins.data()));
    acl.aces.push_back(
        ace_make(ACCESS_ALLOWED_ACE_TYPE, CONTAINER_INHERIT_ACE, 0xF000C, admins.data()));
    acl.aces.push_back(
        ace_make(ACCESS_ALLOWED_ACE_TYPE, CONTAINER_INHERIT_ACE, 0x20008, everyone_sid().data()));
    DescriptorValue sd;
    sd.owner = admins;
    sd.group = system_sid();
    sd.dacl_present = true;
    sd.dacl = *acl_serialize(acl);
    return sd;
}

// "name" or "\\COMPUTER\name" for a printer of the local computer; empty when it names none.
std::string printer_name(std::string_view name) {
    if (name.substr(0, 2) != "\\\\") return std::string(name);
    std::size_t slash = name.find('\\', 2);
    if (slash == std::string_view::npos) return {};
    if (!machine::EqualNoCase(name.substr(2, slash - 2), machine::LocalComputer().name)) return {};
    return std::string(name.substr(slash + 1));
}

DWORD printer_descriptor(const std::string& name, DescriptorValue& sd) {
    if (name.empty()) return ERROR_INVALID_PRINTER_NAME;
    std::optional<machine::Printer> printer = machine::FindPrinter(name);
    if (!printer) return ERROR_INVALID_PRINTER_NAME;
    if (printer->descriptor.empty()) {
        sd = printer_default();
        return ERROR_SUCCESS;
    }
    std::optional<DescriptorValue> parsed = descriptor_parse(
        reinterpret_cast<const BYTE*>(printer->descriptor.data()), printer->descriptor.size());
    if (!parsed) return ERROR_INVALID_SECURITY_DESCR;
    sd = std::move(*parsed);
    return ERROR_SUCCESS;
}

// ---- the calls ----

template <typename Body>
DWORD guarded(Body&& body) {
    try {
        return body();
    } catch (...) {
        return lookup_error();
    }
}

// Most objects are named as they are spelled on disk: then one read at the path taken as
// written settles whether they carry their own descriptor (`own`, in `sd`) or have none there
// (`absent`: the object exists at exactly that path, which is what the resolution picks first,
// and `where` is that resolution). Anything else (another spelling, a damaged descriptor, a
// volume that cannot keep one, an error) is `none` and goes the full way, which decides the
// result exactly as if this had not been tried.
enum class Direct { none, own, absent };

Direct read_directly(LPCSTR object_name, NtPathResolution& where, DescriptorValue& sd,
                     Bytes* own_bytes = nullptr) {
    std::string root;
    std::string path = DirectLinuxPath(object_name, &root);
    if (path.empty()) return Direct::none;
    Stored state = Stored::absent;
    Bytes bytes;
    if (read_attribute(path, state, bytes) != ERROR_SUCCESS) return Direct::none;
    if (state == Stored::absent) {
        where = NtPathResolution{};
        where.linux_path = std::move(path);
        where.root = std::move(root);
        return Direct::absent;
    }
    if (state != Stored::present) return Direct::none;
    std::optional<DescriptorValue> parsed = descriptor_parse(bytes.data(), bytes.size());
    if (!parsed) return Direct::none;
    sd = std::move(*parsed);
    if (own_bytes) *own_bytes = std::move(bytes);
    where.linux_path = std::move(path);
    return Direct::own;
}

DWORD resolve(LPCSTR object_name, NtPathResolution& where) {
    where = ResolveNtPath(object_name);
    return where.error;
}

}  // namespace

WINPLAT_EXTERN_C WINPLAT_API DWORD WINAPI GetNamedSecurityInfoA(
    LPCSTR object_name, SE_OBJECT_TYPE object_type, SECURITY_INFORMATION security_info, PSID* owner,
    PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* security_descriptor) {
    if (object_name == nullptr) return ERROR_INVALID_PARAMETER;
    if (security_descriptor == nullptr && (owner || group || dacl || sacl))
        return ERROR_INVALID_PARAMETER;
    for (void** out : {reinterpret_cast<void**>(owner), reinterpret_cast<void**>(group),
                       reinterpret_cast<void**>(dacl), reinterpret_cast<void**>(sacl),
                       reinterpret_cast<void**>(security_descriptor)}) {
        if (out) *out = nullptr;
    }
    return guarded([&]() -> DWORD {
        DescriptorValue sd;
        if (object_type == SE_FILE_OBJECT) {
            NtPathResolution where;
            const Direct direct = read_directly(object_name, where, sd);
            if (direct == Direct::none) {
                if (DWORD error = resolve(object_name, where)) return error;
            }
            if (direct != Direct::own) {
                Stored state = Stored::absent;
                if (DWORD error = effective_descriptor(where, sd, state, true,
                                                       direct == Direct::absent))
                    return error;
            }
        } else if (object_type == SE_PRINTER) {
            if (DWORD error = printer_descriptor(printer_name(object_name), sd)) return error;
        } else {
            return ERROR_INVALID_PARAMETER;
        }
        // Only the parts asked for; a SACL is not kept, so none is returned.
        DescriptorValue out;
        out.control = sd.control;
        if (security_info & OWNER_SECURITY_INFORMATION) out.owner = std::move(sd.owner);
        if (security_info & GROUP_SECURITY_INFORMATION) out.group = std::move(sd.group);
        if (security_info & DACL_SECURITY_INFORMATION) {
            out.dacl_present = sd.dacl_present;
            out.dacl = std::move(sd.dacl);
        }
        Bytes bytes = descriptor_serialize(out);
        BYTE* block = static_cast<BYTE*>(local_copy(bytes.data(), bytes.size()));
        if (block == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
        auto part = [&](std::size_t field) -> void* {
            DWORD offset = le_load32(block + field);
            return offset == 0 ? nullptr : block + offset;
        };
        if (owner) *owner = part(4);
        if (group) *group = part(8);
        if (dacl) *dacl = static_cast<PACL>(part(16));
        if (security_descriptor) {
            *security_descriptor = block;
        } else {
            LocalFree(block);
        }
        return ERROR_SUCCESS;
    });
}

WINPLAT_EXTERN_C WINPLAT_API DWORD WINAPI SetNamedSecurityInfoA(LPSTR object_name,
                                                                SE_OBJECT_TYPE object_type,
                                                                SECURITY_INFORMATION security_info,
                                                                PSID owner, PSID group, PACL dacl,
                                                                PACL sacl) {
    (void)sacl;
    if (object_name == nullptr) return ERROR_INVALID_PARAMETER;
    if (security_info & SACL_SECURITY_INFORMATION) return ERROR_PRIVILEGE_NOT_HELD;
    if (security_info & OWNER_SECURITY_INFORMATION) {
        if (owner == nullptr) return ERROR_INVALID_PARAMETER;
        if (sid_length(static_cast<const BYTE*>(owner)) == 0) return ERROR_INVALID_OWNER;
    }
    if (security_info & GROUP_SECURITY_INFORMATION) {
        if (group == nullptr) return ERROR_INVALID_PARAMETER;
        if (sid_length(static_cast<const BYTE*>(group)) == 0) return ERROR_INVALID_PRIMARY_GROUP;
    }
    const BYTE* dacl_bytes = reinterpret_cast<const BYTE*>(dacl);
    if ((security_info & DACL_SECURITY_INFORMATION) && dacl != nullptr &&
        !acl_is_valid(dacl_bytes, acl_size(dacl_bytes))) {
        return ERROR_INVALID_ACL;
    }
    constexpr SECURITY_INFORMATION kAllParts =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    constexpr SECURITY_INFORMATION kProtection =
        PROTECTED_DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION;

    // A write of a file or directory that gives owner, group and DACL and says whether the DACL
    // is protected gives every part the platform keeps: it replaces the stored descriptor whole,
    // and nothing of it is read first. Its owner and group come from the read the caller has just
    // made, so the write costs one setxattr.
    if (object_type == SE_FILE_OBJECT && (security_info & kAllParts) == kAllParts &&
        (security_info & kProtection) != 0) {
        return guarded([&]() -> DWORD {
            DescriptorValue sd;
            sd.owner = sid_bytes(static_cast<const BYTE*>(owner));
            sd.group = sid_bytes(static_cast<const BYTE*>(group));
            sd.dacl_present = true;
            if (dacl != nullptr) sd.dacl = Bytes(dacl_bytes, dacl_bytes + acl_size(dacl_bytes));
            if (!(security_info & UNPROTECTED_DACL_SECURITY_INFORMATION)) sd.control = SE_DACL_PROTECTED;
            const Bytes bytes = descriptor_serialize(sd);
            // A path spelled as on disk is written at once; any other is resolved first.
            const std::string direct = DirectLinuxPath(object_name);
            bool missing = direct.empty();
            if (!missing) {
                const DWORD error = write_attribute(direct, bytes, &missing);
                if (!missing) return error;
            }
            NtPathResolution where;
            if (DWORD error = resolve(object_name, where)) return error;
            return write_attribute(where.linux_path, bytes);
        });
    }

    return guarded([&]() -> DWORD {
        DescriptorValue sd;
        NtPathResolution where;
        std::string printer;
        Bytes stored;  // the object's own descriptor as it is stored, when it has one
        const Direct direct = object_type == SE_FILE_OBJECT
                                  ? read_directly(object_name, where, sd, &stored)
                                  : Direct::none;
        if (direct == Direct::own) {
            // The object has its own descriptor at the path as written.
        } else if (object_type == SE_FILE_OBJECT) {
            if (direct == Direct::none) {
                if (DWORD error = resolve(object_name, where)) return error;
            }
            Stored state = Stored::absent;
            DWORD error =
                effective_descriptor(where, sd, state, !(security_info & DACL_SECURITY_INFORMATION),
                                     direct == Direct::absent, &stored);
            // A damaged descriptor is replaced only by a write that gives every part of it, so
            // that nothing of it is guessed.
            if (error == ERROR_INVALID_SECURITY_DESCR && (security_info & kAllParts) == kAllParts) {
                sd = DescriptorValue{};
            } else if (error) {
                return error;
            }
            if (state == Stored::unsupported) return ERROR_NOT_SUPPORTED;
        } else if (object_type == SE_PRINTER) {
            printer = printer_name(object_name);
            DWORD error = printer_descriptor(printer, sd);
            if (error == ERROR_INVALID_SECURITY_DESCR && (security_info & kAllParts) == kAllParts) {
                sd = DescriptorValue{};
            } else if (error) {
                return error;
            }
        } else {
            return ERROR_INVALID_PARAMETER;
        }

        if (security_info & OWNER_SECURITY_INFORMATION)
            sd.owner = sid_bytes(static_cast<const BYTE*>(owner));
        if (security_info & GROUP_SECURITY_INFORMATION)
            sd.group = sid_bytes(static_cast<const BYTE*>(group));
        if (security_info & DACL_SECURITY_INFORMATION) {
            sd.dacl_present = true;
            if (dacl != nullptr) {
                sd.dacl = Bytes(dacl_bytes, dacl_bytes + acl_size(dacl_bytes));
            } else {
                sd.dacl.reset();
            }
            if (security_info & PROTECTED_DACL_SECURITY_INFORMATION)
                sd.control |= SE_DACL_PROTECTED;
            if (security_info & UNPROTECTED_DACL_SECURITY_INFORMATION) {
                sd.control &= static_cast<WORD>(~SE_DACL_PROTECTED);
            }
        }
        Bytes bytes = descriptor_serialize(sd);
        if (object_type == SE_PRINTER) {
            machine::Status status = machine::SetPrinterDescriptor(
                printer,
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            if (status == machine::Status::no_such_printer) return ERROR_INVALID_PRINTER_NAME;
            return status == machine::Status::ok ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
        }
        // The very bytes already stored are left as they are: the write would change nothing.
        if (!stored.empty() && bytes == stored) return ERROR_SUCCESS;
        return write_attribute(where.linux_path, bytes);
    });
}

namespace winplat {

bool StoredDacl(std::string_view stored, std::vector<BYTE>& dacl) {
    dacl.clear();
    std::optional<DescriptorValue> parsed =
        descriptor_parse(reinterpret_cast<const BYTE*>(stored.data()), stored.size());
    if (!parsed || !parsed->dacl_present || !parsed->dacl) return false;
    dacl = std::move(*parsed->dacl);
    return true;
}

// The same steps as the DACL-only write of SetNamedSecurityInfoA on an object with its own
// descriptor: decode, put the DACL in, encode, compare.
bool DaclWriteKeepsStored(std::string_view stored, const ACL* dacl) {
    const auto* stored_bytes = reinterpret_cast<const BYTE*>(stored.data());
    std::optional<DescriptorValue> sd = descriptor_parse(stored_bytes, stored.size());
    if (!sd || stored.empty()) return false;
    const auto* dacl_bytes = reinterpret_cast<const BYTE*>(dacl);
    if (dacl != nullptr && !acl_is_valid(dacl_bytes, acl_size(dacl_bytes))) return false;
    sd->dacl_present = true;
    if (dacl != nullptr) {
        sd->dacl = Bytes(dacl_bytes, dacl_bytes + acl_size(dacl_bytes));
    } else {
        sd->dacl.reset();
    }
    const Bytes bytes = descriptor_serialize(*sd);
    return bytes.size() == stored.size() &&
           std::memcmp(bytes.data(), stored_bytes, bytes.size()) == 0;
}

}  // namespace winplat
