// Access lists and their entries as bytes in the NT layout: checks, accessors and an editable value
// form (`AclValue`, one byte string per ACE, so ACE kinds we do not interpret pass through whole).
#pragma once

#include "sid.h"

namespace winplat {

constexpr std::size_t kAclHeaderSize = 8;

// A known ACE kind (allow, deny, audit, alarm) carries a mask and a SID from byte 8 on.
inline bool ace_type_has_sid(BYTE type) { return type <= SYSTEM_ALARM_ACE_TYPE; }

inline BYTE ace_type(const BYTE* ace) { return ace[0]; }
inline BYTE ace_flags(const BYTE* ace) { return ace[1]; }
inline WORD ace_size(const BYTE* ace) { return le_load16(ace + 2); }
inline ACCESS_MASK ace_mask(const BYTE* ace) { return le_load32(ace + 4); }
inline const BYTE* ace_sid(const BYTE* ace) { return ace + 8; }

Bytes ace_make(BYTE type, BYTE flags, ACCESS_MASK mask, const BYTE* sid);

// True when the ACL header, its size (at most `available` bytes) and every ACE are sound.
bool acl_is_valid(const BYTE* acl, std::size_t available);
inline WORD acl_size(const BYTE* acl) { return le_load16(acl + 2); }
inline WORD acl_ace_count(const BYTE* acl) { return le_load16(acl + 4); }
// Header plus every ACE; the ACL must be valid.
std::size_t acl_bytes_in_use(const BYTE* acl);
// Address of ACE `index` (< count) of a valid ACL.
const BYTE* acl_ace_at(const BYTE* acl, std::size_t index);

struct AclValue {
    BYTE revision = ACL_REVISION;
    std::vector<Bytes> aces;
};

// The ACL must be valid.
AclValue acl_parse(const BYTE* acl);
// Exactly header plus ACEs (AclSize = bytes in use); nullopt when that exceeds 65535 bytes.
std::optional<Bytes> acl_serialize(const AclValue& acl);
void acl_insert_ace(AclValue& acl, std::size_t index, Bytes ace);

}  // namespace winplat
