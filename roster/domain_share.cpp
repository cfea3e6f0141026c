// The domain and share exports: domain controller, domain name, creating and removing shares.
#include <string>

#include "conversions.h"
#include "roster/roster.h"
#include "win/netapi.h"

using namespace roster;

ROSTER_API NET_API_STATUS WINAPI GetDomainServer(LPCSTR server, LPCSTR domain, LPSTR* result) {
    // The result parameter is a pointer to a pointer, but nothing is allocated here: *result must
    // already point to a caller buffer of 256 bytes.
    if (!AnsiArgOk(server) || !AnsiArgOk(domain) || result == nullptr || *result == nullptr)
        return ERROR_INVALID_PARAMETER;
    WideBuffer wserver;
    WideBuffer wdomain;
    NetBuffer buffer;
    const NET_API_STATUS status =
        NetGetDCName(AnsiToWide(wserver, server), AnsiToWide(wdomain, domain), buffer.out());
    // On failure the caller's buffer keeps its old content, so the status has to be checked before
    // the text is used.
    if (status == NERR_Success && buffer) WideToAnsi(buffer.as<WCHAR>(), *result);
    return status;
}

ROSTER_API NET_API_STATUS WINAPI GetDomainName(LPCSTR server, LPSTR* result) {
    if (!AnsiArgOk(server) || result == nullptr || *result == nullptr)
        return ERROR_INVALID_PARAMETER;
    WideBuffer wserver;
    NetBuffer buffer;
    const NET_API_STATUS status = NetWkstaGetInfo(AnsiToWide(wserver, server), 100, buffer.out());
    // The name comes from the level 100 record, which must match the level requested above. It
    // points into the buffer, so it is copied out before the scope ends.
    if (status == NERR_Success && buffer)
        WideToAnsi(buffer.as<WKSTA_INFO_100>()->wki100_langroup, *result);
    return status;
}

namespace {

// Turns "\\COMPUTER\SHARE[\rest]" into the local path of SHARE on COMPUTER followed by rest,
// joined as they stand. Any other path is a path on the target server already.
NET_API_STATUS ResolveSharePath(const std::u16string& path, std::u16string& resolved) {
    if (path.size() < 2 || path[0] != u'\\' || path[1] != u'\\') {
        resolved = path;
        return NERR_Success;
    }
    // For "\\SRV\DATA\sub" the computer is "\\SRV", leading backslashes included, the share is
    // "DATA" and rest is "\sub". If DATA lies at "D:\data", the result is "D:\data\sub".
    const std::size_t computer_end = path.find(u'\\', 2);
    const std::u16string computer = path.substr(0, computer_end);
    std::u16string sharename;
    std::u16string rest;
    // With a computer name alone, the share name stays empty and the lookup below decides the
    // outcome.
    if (computer_end != std::u16string::npos) {
        const std::size_t share_end = path.find(u'\\', computer_end + 1);
        sharename = path.substr(computer_end + 1, share_end == std::u16string::npos
                                                      ? std::u16string::npos
                                                      : share_end - computer_end - 1);
        if (share_end != std::u16string::npos) rest = path.substr(share_end);
    }
    NetBuffer buffer;
    // Asks the computer named in the path, which need not be the server that the new share is
    // created on. Level 2 is the level whose record includes the local path.
    const NET_API_STATUS status =
        NetShareGetInfo(computer.c_str(), sharename.c_str(), 2, buffer.out());
    if (status != NERR_Success) return status;
    if (!buffer || buffer.as<SHARE_INFO_2>()->shi2_path == nullptr) return NERR_NetNameNotFound;
    resolved = buffer.as<SHARE_INFO_2>()->shi2_path + rest;
    return NERR_Success;
}

}  // namespace

ROSTER_API NET_API_STATUS WINAPI CreateShare(LPCSTR server, LPCSTR path, LPCSTR share) {
    if (!AnsiArgOk(server) || !AnsiArgOk(path) || !AnsiArgOk(share))
        return ERROR_INVALID_PARAMETER;
    WideBuffer wserver;
    WideBuffer wpath;
    WideBuffer wshare;
    AnsiToWide(wserver, server);
    AnsiToWide(wshare, share);
    std::u16string resolved;
    // Resolved before the record is built, so a failed lookup returns its own status and no share
    // is created.
    const NET_API_STATUS status = ResolveSharePath(AnsiToWide(wpath, path), resolved);
    if (status != NERR_Success) return status;
    // The joined path goes through the same 255-character limit as every other string: a path
    // cut short would share another directory.
    if (resolved.size() > kMaxChars) return ERROR_INVALID_PARAMETER;
    // The record only points at its strings. wshare and resolved must therefore stay alive and
    // unchanged until NetShareAdd returns.
    SHARE_INFO_2 record{};
    record.shi2_netname = wshare.data();
    record.shi2_type = STYPE_DISKTREE;
    // The share name doubles as the remark, since the export takes no separate text for it.
    record.shi2_remark = wshare.data();
    record.shi2_permissions = 0;
    record.shi2_max_uses = SHI_USES_UNLIMITED;
    record.shi2_current_uses = 0;
    record.shi2_path = resolved.data();
    record.shi2_passwd = nullptr;
    // Receives the index of a rejected field, which is not passed on; the caller gets the status
    // alone.
    DWORD parm_err = 0;
    return NetShareAdd(wserver.data(), 2, reinterpret_cast<LPBYTE>(&record), &parm_err);
}

ROSTER_API NET_API_STATUS WINAPI DeleteShare(LPCSTR server, LPCSTR share) {
    if (!AnsiArgOk(server) || !AnsiArgOk(share)) return ERROR_INVALID_PARAMETER;
    WideBuffer wserver;
    WideBuffer wshare;
    // Each conversion needs its own buffer, because both strings must exist at once during the
    // call.
    return NetShareDel(AnsiToWide(wserver, server), AnsiToWide(wshare, share), 0);
}
