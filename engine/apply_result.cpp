/*
 * Predicts the bytes of an access list by decoding the starting list into records, applying the
 * entries to them and encoding the outcome. PlainAces does the decoding and refuses whatever it
 * cannot reproduce exactly. The entries are applied in order, each to the list the previous one
 * left. The output vector is written only after all checks have passed, so a false return leaves
 * it unchanged.
 */
#include "apply_result.h"

#include <cstdint>
#include <cstring>

#include "dacl_edit.h"

namespace {

// Assembles the value byte by byte, lowest first, so alignment does not matter: bytes 34 12 give
// 0x1234.
std::uint32_t Load(const BYTE* at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return value;
}

// The ACEs of a list that holds plain allows and denies only.
bool PlainAces(const ACL* acl, AceList& aces) {
    const auto* bytes = reinterpret_cast<const BYTE*>(acl);
    const std::size_t size = Load(bytes + 2, 2);
    const std::size_t count = Load(bytes + 4, 2);
    std::size_t at = 8;
    for (std::size_t i = 0; i < count; ++i) {
        // The smallest ACE takes 16 bytes: 4 of header, 4 of mask and a SID of 8 with no
        // subauthorities. This also keeps the read of the subauthority count at offset 9 in
        // bounds.
        if (at + 16 > size) return false;
        const BYTE type = bytes[at];
        const std::size_t ace_size = Load(bytes + at + 2, 2);
        const std::size_t sid_size = 8 + 4 * std::size_t{bytes[at + 9]};
        // The ACE must end exactly with its SID: two subauthorities make a SID of 16 bytes and an
        // ACE of 24.
        if ((type != kAceTypeAllowed && type != kAceTypeDenied) || ace_size != 8 + sid_size ||
            at + ace_size > size)
            return false;
        aces.push_back(MakeAceRecord(type, bytes[at + 1], Load(bytes + at + 4, 4),
                                     std::vector<BYTE>(bytes + at + 8, bytes + at + ace_size)));
        at += ace_size;
    }
    return true;
}

}  // namespace

bool ResultAcl(bool IsDir, const ACL* start, const std::vector<ApplyEntry>& entries,
               std::vector<BYTE>& acl) {
    AceList aces;
    if (start && !PlainAces(start, aces)) return false;
    for (const ApplyEntry& entry : entries) {
        if (IsDir) {
            DaclSetDirectoryRights(aces, entry.sid, entry.code);
        } else {
            DaclSetFileRights(aces, entry.sid, entry.code);
        }
    }
    // The layout of a list: an 8-byte header, then each ACE as its 4-byte header, its mask and
    // its SID, little-endian as NT stores it.
    constexpr std::size_t kMaxAclSize = 0xFFFC;
    std::size_t size = 8;
    for (const AceRecord& ace : aces) size += 8 + ace.sid.size();
    // The size field has 16 bits and lists are 4-byte aligned, so 0xFFFC is the largest size that
    // fits.
    if (size > kMaxAclSize) return false;
    // Zero-filling also settles the reserved header bytes, which are not written below.
    acl.assign(size, 0);
    const auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) acl[at + i] = static_cast<BYTE>((value >> (8 * i)) & 0xFF);
    };
    acl[0] = start ? start->AclRevision : 2;  // the control keeps a list's revision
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
