/*
 * Checks, builds and edits access lists directly in their byte layout. The size in the header is
 * the capacity of the whole buffer, not the part in use, which is found by walking the ACEs from
 * one size field to the next. The exported calls that edit a list validate it first, then shift
 * bytes within that capacity and update the count, so the buffer never grows. AclValue is the form
 * for edits that need a different size.
 */
#include "acl.h"

#include <algorithm>

#include "win/kernel.h"

namespace winplat {

// The SID must be valid, as its own length decides how much is copied. A 12-byte SID gives an ACE
// of 8 + 12 = 20 bytes, and 20 is stored in the size field at offset 2.
Bytes ace_make(BYTE type, BYTE flags, ACCESS_MASK mask, const BYTE* sid) {
    std::size_t sid_len = sid_length(sid);
    Bytes ace(8 + sid_len);
    ace[0] = type;
    ace[1] = flags;
    le_store16(ace.data() + 2, static_cast<WORD>(ace.size()));
    le_store32(ace.data() + 4, mask);
    std::memcpy(ace.data() + 8, sid, sid_len);
    return ace;
}

bool acl_is_valid(const BYTE* acl, std::size_t available) {
    if (acl == nullptr || available < kAclHeaderSize) return false;
    BYTE revision = acl[0];
    if (revision < ACL_REVISION || revision > ACL_REVISION_DS) return false;
    std::size_t size = acl_size(acl);
    // The stated size must cover the header and stay within the readable bytes before it can serve
    // as the limit for the walk below.
    if (size < kAclHeaderSize || size > available) return false;
    std::size_t offset = kAclHeaderSize;
    for (WORD i = 0; i < acl_ace_count(acl); ++i) {
        // Type, flags and size take four bytes, which must lie inside the list before the size can
        // be read.
        if (offset + 4 > size) return false;
        const BYTE* ace = acl + offset;
        std::size_t length = ace_size(ace);
        // ACE sizes keep every ACE on a 4-byte boundary, which callers reading masks rely on.
        if (length < 4 || length % 4 != 0 || offset + length > size) return false;
        // Other ACE kinds pass on their size alone, since the place of a SID in them is not known
        // here.
        if (ace_type_has_sid(ace_type(ace))) {
            if (length < 8 || !sid_is_valid(ace + 8, length - 8)) return false;
        }
        offset += length;
    }
    return true;
}

// Walks the size fields, so ACEs of 20 and 24 bytes give 8 + 20 + 24 = 52, whatever capacity the
// header states.
std::size_t acl_bytes_in_use(const BYTE* acl) {
    std::size_t offset = kAclHeaderSize;
    for (WORD i = 0; i < acl_ace_count(acl); ++i) offset += ace_size(acl + offset);
    return offset;
}

const BYTE* acl_ace_at(const BYTE* acl, std::size_t index) {
    std::size_t offset = kAclHeaderSize;
    for (std::size_t i = 0; i < index; ++i) offset += ace_size(acl + offset);
    return acl + offset;
}

// The result owns copies of the ACEs and no longer depends on the buffer. Unused space behind the
// last ACE is not carried over, so serializing the value again yields a list without slack.
AclValue acl_parse(const BYTE* acl) {
    AclValue value;
    value.revision = acl[0];
    const BYTE* ace = acl + kAclHeaderSize;
    for (WORD i = 0; i < acl_ace_count(acl); ++i) {
        value.aces.emplace_back(ace, ace + ace_size(ace));
        ace += ace_size(ace);
    }
    return value;
}

std::optional<Bytes> acl_serialize(const AclValue& acl) {
    std::size_t size = kAclHeaderSize;
    for (const Bytes& ace : acl.aces) size += ace.size();
    // Both the size and the ACE count are stored in 16-bit fields, so larger values would be cut
    // off silently.
    if (size > 0xFFFF || acl.aces.size() > 0xFFFF) return std::nullopt;
    Bytes bytes(kAclHeaderSize);
    bytes.reserve(size);
    bytes[0] = acl.revision;
    le_store16(bytes.data() + 2, static_cast<WORD>(size));
    le_store16(bytes.data() + 4, static_cast<WORD>(acl.aces.size()));
    for (const Bytes& ace : acl.aces) bytes.insert(bytes.end(), ace.begin(), ace.end());
    return bytes;
}

// An index past the end appends.
void acl_insert_ace(AclValue& acl, std::size_t index, Bytes ace) {
    index = std::min(index, acl.aces.size());
    acl.aces.insert(acl.aces.begin() + static_cast<std::ptrdiff_t>(index), std::move(ace));
}

}  // namespace winplat

using namespace winplat;

namespace {

BYTE* as_bytes(PACL acl) { return reinterpret_cast<BYTE*>(acl); }

bool valid(PACL acl) {
    // The list's own size field serves as the available length, since the caller passes no other.
    // This proves the list consistent in itself, not that the memory behind the pointer is that
    // large.
    return acl != nullptr && acl_is_valid(as_bytes(acl), acl_size(as_bytes(acl)));
}

// Inserts `length` bytes of ACEs (`count` of them) before ACE `index` (past the end: append).
BOOL insert_aces(PACL acl, DWORD index, const BYTE* aces, std::size_t length, std::size_t count,
                 DWORD full_error) {
    BYTE* bytes = as_bytes(acl);
    // The list must already be valid. Take a capacity of 100 with ACEs of 20 and 24 bytes, so 52
    // in use: inserting 20 bytes at index 1 moves the 24 bytes at offset 28 to 48, fills the gap
    // and raises the count to 3. The size field stays 100.
    std::size_t in_use = acl_bytes_in_use(bytes);
    if (in_use + length > acl_size(bytes)) return fail(full_error);
    if (acl_ace_count(bytes) + count > 0xFFFF) return fail(full_error);
    std::size_t at = index >= acl_ace_count(bytes)
                         ? in_use
                         : static_cast<std::size_t>(acl_ace_at(bytes, index) - bytes);
    // The tail has to move before the new bytes are written over its old place, and the two ranges
    // may overlap, hence memmove.
    std::memmove(bytes + at + length, bytes + at, in_use - at);
    std::memcpy(bytes + at, aces, length);
    le_store16(bytes + 4, static_cast<WORD>(acl_ace_count(bytes) + count));
    return TRUE;
}

BOOL add_access_ace(PACL acl, DWORD revision, BYTE type, DWORD flags, DWORD mask, PSID sid) {
    if (!valid(acl)) return fail(ERROR_INVALID_ACL);
    if (revision < ACL_REVISION || revision > ACL_REVISION_DS) return fail(ERROR_REVISION_MISMATCH);
    // Only inheritance flags are accepted, which also ensures that the later cast to BYTE loses
    // nothing.
    if (flags & ~static_cast<DWORD>(VALID_INHERIT_FLAGS)) return fail(ERROR_INVALID_FLAGS);
    const BYTE* sid_bytes_in = static_cast<const BYTE*>(sid);
    if (sid_length(sid_bytes_in) == 0) return fail(ERROR_INVALID_SID);
    Bytes ace = ace_make(type, static_cast<BYTE>(flags), mask, sid_bytes_in);
    // MAXDWORD lies past any possible count, so the ACE is appended.
    if (!insert_aces(acl, MAXDWORD, ace.data(), ace.size(), 1, ERROR_ALLOTTED_SPACE_EXCEEDED)) {
        return FALSE;
    }
    // The revision is only ever raised, and only once the ACE is in: adding with revision 2 to a
    // list of revision 4 leaves 4.
    as_bytes(acl)[0] = std::max<BYTE>(as_bytes(acl)[0], static_cast<BYTE>(revision));
    return TRUE;
}

}  // namespace

// Writes just the eight header bytes. The given length becomes the capacity that later insertions
// are measured against: 100 leaves room for 92 bytes of ACEs.
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI InitializeAcl(PACL acl, DWORD acl_length,
                                                       DWORD acl_revision) {
    if (acl == nullptr) return fail(ERROR_INVALID_PARAMETER);
    if (acl_length < kAclHeaderSize) return fail(ERROR_INSUFFICIENT_BUFFER);
    if (acl_length > 0xFFFF || acl_revision < ACL_REVISION || acl_revision > ACL_REVISION_DS) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    BYTE* bytes = as_bytes(acl);
    bytes[0] = static_cast<BYTE>(acl_revision);
    bytes[1] = 0;
    le_store16(bytes + 2, static_cast<WORD>(acl_length));
    le_store16(bytes + 4, 0);
    le_store16(bytes + 6, 0);
    return TRUE;
}

// Unlike the other calls, this one sets no error code for an invalid list.
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI IsValidAcl(PACL acl) { return valid(acl) ? TRUE : FALSE; }

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI
GetAclInformation(PACL acl, LPVOID information, DWORD information_length,
                  ACL_INFORMATION_CLASS information_class) {
    if (information == nullptr) return fail(ERROR_INVALID_PARAMETER);
    if (!valid(acl)) return fail(ERROR_INVALID_ACL);
    const BYTE* bytes = as_bytes(acl);
    switch (information_class) {
        case AclRevisionInformation: {
            if (information_length < sizeof(ACL_REVISION_INFORMATION)) {
                return fail(ERROR_INSUFFICIENT_BUFFER);
            }
            ACL_REVISION_INFORMATION info{bytes[0]};
            std::memcpy(information, &info, sizeof info);
            return TRUE;
        }
        case AclSizeInformation: {
            if (information_length < sizeof(ACL_SIZE_INFORMATION))
                return fail(ERROR_INSUFFICIENT_BUFFER);
            DWORD in_use = static_cast<DWORD>(acl_bytes_in_use(bytes));
            // The free part is what an insertion can still use: with a capacity of 100 and 52 in
            // use it is 48.
            ACL_SIZE_INFORMATION info{acl_ace_count(bytes), in_use, acl_size(bytes) - in_use};
            std::memcpy(information, &info, sizeof info);
            return TRUE;
        }
    }
    return fail(ERROR_INVALID_PARAMETER);
}

// Hands out a pointer into the list, not a copy. Writes through it change the list, and inserting
// or deleting an ACE in front of it leaves it pointing at other bytes.
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI GetAce(PACL acl, DWORD ace_index, LPVOID* ace) {
    if (ace == nullptr || acl == nullptr) return fail(ERROR_INVALID_PARAMETER);
    // Only the way to the ACE is checked, so that a loop over the ACEs stays as cheap as on NT.
    BYTE* bytes = as_bytes(acl);
    std::size_t size = acl_size(bytes);
    if (bytes[0] < ACL_REVISION || bytes[0] > ACL_REVISION_DS || size < kAclHeaderSize) {
        return fail(ERROR_INVALID_ACL);
    }
    if (ace_index >= acl_ace_count(bytes)) return fail(ERROR_INVALID_PARAMETER);
    std::size_t offset = kAclHeaderSize;
    // The bounds are tested before the index is compared, so the wanted ACE is checked too. Later
    // ACEs, SIDs and 4-byte alignment are not.
    for (DWORD i = 0;; ++i) {
        if (offset + 4 > size) return fail(ERROR_INVALID_ACL);
        std::size_t length = ace_size(bytes + offset);
        if (length < 4 || offset + length > size) return fail(ERROR_INVALID_ACL);
        if (i == ace_index) break;
        offset += length;
    }
    *ace = bytes + offset;
    return TRUE;
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI AddAce(PACL acl, DWORD ace_revision,
                                                DWORD starting_ace_index, LPVOID ace_list,
                                                DWORD ace_list_length) {
    if (!valid(acl)) return fail(ERROR_INVALID_ACL);
    if (ace_revision < ACL_REVISION || ace_revision > ACL_REVISION_DS) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    if (ace_list == nullptr && ace_list_length != 0) return fail(ERROR_INVALID_PARAMETER);
    // The list must be whole ACEs, end to end, each of them sound.
    const BYTE* list = static_cast<const BYTE*>(ace_list);
    // The whole list is checked and counted before the ACL is touched, so a bad ACE at its end
    // leaves the ACL unchanged.
    std::size_t count = 0;
    for (std::size_t offset = 0; offset < ace_list_length; ++count) {
        if (offset + 4 > ace_list_length) return fail(ERROR_INVALID_PARAMETER);
        const BYTE* ace = list + offset;
        std::size_t length = ace_size(ace);
        if (length < 4 || length % 4 != 0 || offset + length > ace_list_length) {
            return fail(ERROR_INVALID_PARAMETER);
        }
        if (ace_type_has_sid(ace_type(ace)) && (length < 8 || !sid_is_valid(ace + 8, length - 8))) {
            return fail(ERROR_INVALID_PARAMETER);
        }
        offset += length;
    }
    // Lack of space is reported with a different code here than by the calls that build a single
    // ACE.
    if (!insert_aces(acl, starting_ace_index, list, ace_list_length, count,
                     ERROR_INSUFFICIENT_BUFFER)) {
        return FALSE;
    }
    as_bytes(acl)[0] = std::max<BYTE>(as_bytes(acl)[0], static_cast<BYTE>(ace_revision));
    return TRUE;
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI DeleteAce(PACL acl, DWORD ace_index) {
    if (!valid(acl)) return fail(ERROR_INVALID_ACL);
    BYTE* bytes = as_bytes(acl);
    if (ace_index >= acl_ace_count(bytes)) return fail(ERROR_INVALID_PARAMETER);
    // Both lengths must be read before the move overwrites the ACE. With 20 and 24 bytes in the
    // list, deleting index 0 moves 24 bytes from offset 28 to 8, clears the 20 bytes from 32 on
    // and leaves a count of 1. The capacity stays, so the room can be used again.
    std::size_t in_use = acl_bytes_in_use(bytes);
    BYTE* ace = const_cast<BYTE*>(acl_ace_at(bytes, ace_index));
    std::size_t length = ace_size(ace);
    std::size_t after = static_cast<std::size_t>(ace - bytes) + length;
    std::memmove(ace, ace + length, in_use - after);
    std::memset(bytes + in_use - length, 0, length);
    le_store16(bytes + 4, static_cast<WORD>(acl_ace_count(bytes) - 1));
    return TRUE;
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI AddAccessAllowedAce(PACL acl, DWORD ace_revision,
                                                             DWORD access_mask, PSID sid) {
    return add_access_ace(acl, ace_revision, ACCESS_ALLOWED_ACE_TYPE, 0, access_mask, sid);
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI AddAccessAllowedAceEx(PACL acl, DWORD ace_revision,
                                                               DWORD ace_flags, DWORD access_mask,
                                                               PSID sid) {
    return add_access_ace(acl, ace_revision, ACCESS_ALLOWED_ACE_TYPE, ace_flags, access_mask, sid);
}

// The ACE goes to the end like an allowing one. Access checks read a list in order, so the caller
// must add denying ACEs first where they are to win.
WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI AddAccessDeniedAce(PACL acl, DWORD ace_revision,
                                                            DWORD access_mask, PSID sid) {
    return add_access_ace(acl, ace_revision, ACCESS_DENIED_ACE_TYPE, 0, access_mask, sid);
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI AddAccessDeniedAceEx(PACL acl, DWORD ace_revision,
                                                              DWORD ace_flags, DWORD access_mask,
                                                              PSID sid) {
    return add_access_ace(acl, ace_revision, ACCESS_DENIED_ACE_TYPE, ace_flags, access_mask, sid);
}
