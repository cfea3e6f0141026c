#include "replace_result.h"

#include <cstdint>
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
    // The layout of a list: an 8-byte header, then each ACE as its 4-byte header, its mask and
    // its SID, little-endian as NT stores it. Every ACE here is one the control makes, so it has
    // nothing else.
    constexpr std::size_t kMaxAclSize = 0xFFFC;
    std::size_t size = 8;
    for (const AceRecord& ace : aces) size += 8 + ace.sid.size();
    if (size > kMaxAclSize) return false;
    acl.assign(size, 0);
    const auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) acl[at + i] = static_cast<BYTE>((value >> (8 * i)) & 0xFF);
    };
    acl[0] = 2;  // ACL_REVISION
    put(2, static_cast<std::uint32_t>(size), 2);
    put(4, static_cast<std::uint32_t>(aces.size()), 2);
    std::size_t at = 8;
    for (const AceRecord& ace : aces) {
        const std::size_t ace_size = 8 + ace.sid.size();
        acl[at] = ace.type;
        acl[at + 1] = ace.flags;
        put(at + 2, static_cast<std::uint32_t>(ace_size), 2);
        put(at + 4, ace.mask, 4);
        std::memcpy(acl.data() + at + 8, ace.sid.data(), ace.sid.size());
        at += ace_size;
    }
    return true;
}
