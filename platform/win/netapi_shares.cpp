// Disk shares of the computers of the directory. A share of the local computer must name one of
// its directories (UNC paths to it then resolve through the share table); a share of any other
// computer names a directory there, which this machine cannot see, so only its form is checked.
#include "machine/accounts.h"
#include "netapi_support.h"
#include "win/files.h"
#include "win/netapi.h"

using namespace winplat::net;

namespace {

// Counted in UTF-16 units, as the name is measured before its conversion to UTF-8; exactly 80 is
// still accepted.
constexpr std::size_t kMaxShareName = 80;  // NNLEN

// "X:\..." : a drive letter, a colon and a backslash.
bool IsDrivePath(std::string_view path) {
    // The size test comes first so that the three indexes stay in range. A forward slash passes as
    // well: "C:\data" and "C:/" are accepted, while "C:" and "C:data" are not.
    return path.size() >= 3 &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
           path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

}  // namespace

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetShareAdd(LPCWSTR servername, DWORD level,
                                                               LPBYTE buf, LPDWORD parm_err) {
    if (level != 2) return ERROR_INVALID_LEVEL;
    if (buf == nullptr) return ERROR_INVALID_PARAMETER;
    const auto& record = *reinterpret_cast<const SHARE_INFO_2*>(buf);
    // The tests run in a fixed order and the first that fails sets *parm_err, so a record with
    // several bad members reports just one. IsEmpty also covers null, which the view's constructor
    // beside it could not take.
    if (IsEmpty(record.shi2_netname) ||
        std::u16string_view(record.shi2_netname).size() > kMaxShareName)
        return RefuseMember(parm_err, SHARE_NETNAME_PARMNUM);
    if (record.shi2_type != STYPE_DISKTREE) return RefuseMember(parm_err, SHARE_TYPE_PARMNUM);
    if (TooLong(record.shi2_remark)) return RefuseMember(parm_err, 4);
    if (IsEmpty(record.shi2_path) || TooLong(record.shi2_path))
        return RefuseMember(parm_err, SHARE_PATH_PARMNUM);
    // The record is captured by reference and still points into the caller's buffer; that works
    // because OnServer runs the body before it returns.
    return OnServer(servername, [&](const Server& server) -> NET_API_STATUS {
        machine::Share share;
        // Shares belong to the computer itself, not to its account realm as groups do.
        share.computer = server.computer.id;
        share.name = ToUtf8(record.shi2_netname);
        share.path = ToUtf8(record.shi2_path);
        // A missing remark becomes an empty one.
        share.remark = ToUtf8(record.shi2_remark);
        share.type = STYPE_DISKTREE;
        share.permissions = record.shi2_permissions;
        share.max_uses = record.shi2_max_uses;
        // The form of the path is tested for every computer, but only after the server was found,
        // so an unknown server is reported ahead of a bad path.
        if (!IsDrivePath(share.path)) return NERR_UnknownDevDir;
        if (server.computer.is_local) {
            const DWORD attributes = GetFileAttributesA(share.path.c_str());
            // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit among them, so a missing
            // path has to be ruled out before that bit means anything.
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                return NERR_UnknownDevDir;
        }
        // With Subject::share a name the machine layer rejects becomes ERROR_INVALID_NAME, and an
        // existing one NERR_DuplicateShare.
        return StatusOf(machine::AddShare(share), Subject::share);
    });
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetShareDel(LPCWSTR servername,
                                                               LPCWSTR netname, DWORD reserved) {
    // The reserved argument must be 0; any other value is refused before the server is looked up.
    if (netname == nullptr || reserved != 0) return ERROR_INVALID_PARAMETER;
    return OnServer(servername, [&](const Server& server) -> NET_API_STATUS {
        return StatusOf(machine::DeleteShare(server.computer.id, ToUtf8(netname)), Subject::share);
    });
}

WINPLAT_EXTERN_C WINPLAT_API NET_API_STATUS WINAPI NetShareGetInfo(LPCWSTR servername,
                                                                   LPCWSTR netname, DWORD level,
                                                                   LPBYTE* bufptr) {
    // bufptr is tested before it is written through; from then on a failed lookup or a wrong level
    // leaves the caller with null.
    if (netname == nullptr || bufptr == nullptr) return ERROR_INVALID_PARAMETER;
    *bufptr = nullptr;
    if (level != 2) return ERROR_INVALID_LEVEL;
    return OnServer(servername, [&](const Server& server) -> NET_API_STATUS {
        const auto share = machine::FindShare(server.computer.id, ToUtf8(netname));
        if (!share) return NERR_NetNameNotFound;
        return PackRecord<SHARE_INFO_2>(bufptr, [&](Packer& p, SHARE_INFO_2& r) {
            r.shi2_netname = p.str(share->name);
            r.shi2_type = share->type;
            r.shi2_remark = p.str(share->remark);
            r.shi2_permissions = share->permissions;
            r.shi2_max_uses = share->max_uses;
            // No use count is stored with a share, so the field is always reported as 0.
            r.shi2_current_uses = 0;
            r.shi2_path = p.str(share->path);
            r.shi2_passwd = nullptr;
        });
    });
}
