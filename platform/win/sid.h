// SIDs as plain byte values, and the little-endian loads and stores that the access-list and
// descriptor code shares. Nothing here allocates for a caller outside the layer; `local_copy`
// makes the LocalAlloc blocks that the NT functions hand out.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "last_error.h"
#include "win/security.h"

namespace winplat {

using Bytes = std::vector<BYTE>;

inline WORD le_load16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
inline DWORD le_load32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
           (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}
inline void le_store16(BYTE* p, WORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
inline void le_store32(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

// Bytes a SID occupies by its header, or 0 when the header is not a SID's.
std::size_t sid_length(const BYTE* sid);
// True when `available` bytes at `sid` hold a whole valid SID.
bool sid_is_valid(const BYTE* sid, std::size_t available);
bool sid_equal(const BYTE* a, const BYTE* b);
// "S-1-5-21-..." (authorities of 2^32 and above in hex, as NT writes them).
std::string sid_to_string(const BYTE* sid);
// "S-1-..." or a two-letter alias; nullopt for anything else.
std::optional<Bytes> sid_parse(std::string_view text);
Bytes sid_make(const BYTE (&authority)[6], std::initializer_list<DWORD> sub_authorities);
// The domain SID with one more RID appended.
Bytes sid_append_rid(const Bytes& domain, DWORD rid);
// Last sub-authority; the SID must have at least one.
DWORD sid_rid(const BYTE* sid);
// The SID without its last sub-authority.
Bytes sid_domain_part(const BYTE* sid);

inline Bytes sid_bytes(const BYTE* sid) { return Bytes(sid, sid + sid_length(sid)); }

// A LocalAlloc block holding `size` bytes copied from `data` (NULL when memory runs out, with the
// last error set).
void* local_copy(const void* data, std::size_t size);

}  // namespace winplat
