#include "replace_result.h"

#include <cstring>

#include "dacl_edit.h"

bool ReplaceResultAcl(bool IsDir, const std::vector<ReplaceEntry>& entries,
                      std::vector<BYTE>& acl) {
    AceList aces;
    for (const ReplaceEntry& entry : entries) {
        if (IsDir) {
            DaclSetDirectoryRights(aces, entry.sid, entry.code);
        } else {
            DaclSetFileRights(aces, entry.sid, entry.code);
        }
    }
    // The layout of a list: an 8-byte header, then each ACE as its 4-byte header, its mask, its
    // SID and whatever follows the SID, little-endian as NT stores it.
    constexpr std::size_t kMaxAclSize = 0xFFFC;
    std::size_t size = 8;
    for (const AceRecord& ace : aces) size += 8 + ace.sid.size() + ace.extra.size();
    if (size > kMaxAclSize) return false;
    acl.assign(size, 0);
    const auto put16 = [&](std::size_t at, std::size_t value) {
        acl[at] = static_cast<BYTE>(value & 0xFF);
        acl[at + 1] = static_cast<BYTE>((value >> 8) & 0xFF);
    };
    acl[0] = 2;  // ACL_REVISION
    put16(2, size);
    put16(4, aces.size());
    std::size_t at = 8;
    for (const AceRecord& ace : aces) {
        const std::size_t ace_size = 8 + ace.sid.size() + ace.extra.size();
        acl[at] = ace.type;
        acl[at + 1] = ace.flags;
        put16(at + 2, ace_size);
        for (int i = 0; i < 4; ++i)
            acl[at + 4 + i] = static_cast<BYTE>((ace.mask >> (8 * i)) & 0xFF);
        std::memcpy(acl.data() + at + 8, ace.sid.data(), ace.sid.size());
        if (!ace.extra.empty())
            std::memcpy(acl.data() + at + 8 + ace.sid.size(), ace.extra.data(), ace.extra.size());
        at += ace_size;
    }
    return true;
}
