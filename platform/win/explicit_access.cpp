// Explicit access entries and the merge of a list of them into an access list.
#include <algorithm>

#include "acl.h"
#include "lookup.h"
#include "win/kernel.h"

using namespace winplat;

namespace {

// The trustee's SID, or the error that keeps it from having one.
DWORD trustee_sid(const TRUSTEE_A& trustee, Bytes& sid) {
    // Exactly one identity is accepted: a chained trustee is refused, and so is a null ptstrName,
    // because both supported forms read through that pointer.
    if (trustee.pMultipleTrustee != nullptr || trustee.ptstrName == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    switch (trustee.TrusteeForm) {
        case TRUSTEE_IS_SID: {
            const BYTE* bytes = reinterpret_cast<const BYTE*>(trustee.ptstrName);
            // ptstrName is declared as a string, but in this form it points at a binary SID; a
            // length of 0 rejects it before sid_bytes reads it.
            if (sid_length(bytes) == 0) return ERROR_INVALID_SID;
            sid = sid_bytes(bytes);
            return ERROR_SUCCESS;
        }
        case TRUSTEE_IS_NAME: {
            std::optional<AccountName> account = lookup_account_name(trustee.ptstrName);
            if (!account) return ERROR_NONE_MAPPED;
            sid = account->sid;
            return ERROR_SUCCESS;
        }
        default:
            return ERROR_INVALID_PARAMETER;
    }
}

// Inherited ACEs never match, so the edits below leave what came down from a parent object as it
// is.
bool is_explicit_ace_of(const Bytes& ace, const Bytes& sid, BYTE type) {
    return ace_type(ace.data()) == type && !(ace_flags(ace.data()) & INHERITED_ACE) &&
           sid_equal(ace_sid(ace.data()), sid.data());
}

// Inheritance flags are not compared, so every explicit allow and deny ACE of the SID goes,
// whichever containers or children it applied to.
void drop_explicit_aces(AclValue& acl, const Bytes& sid) {
    std::erase_if(acl.aces, [&](const Bytes& ace) {
        return is_explicit_ace_of(ace, sid, ACCESS_ALLOWED_ACE_TYPE) ||
               is_explicit_ace_of(ace, sid, ACCESS_DENIED_ACE_TYPE);
    });
}

// Where a new allow ACE goes: behind every explicit ACE, in front of the inherited ones.
std::size_t allow_position(const AclValue& acl) {
    // The result is one past the last explicit ACE: explicit, explicit, inherited gives 2, while
    // an empty or wholly inherited list gives 0.
    std::size_t position = 0;
    for (std::size_t i = 0; i < acl.aces.size(); ++i) {
        if (!(ace_flags(acl.aces[i].data()) & INHERITED_ACE)) position = i + 1;
    }
    return position;
}

// ORs `mask` into the trustee's explicit allow ACE of that inheritance; false when it has none.
bool grant_into(AclValue& acl, const Bytes& sid, BYTE flags, ACCESS_MASK mask) {
    // The whole flags byte has to be equal. A grant for the object alone must not widen an ACE
    // that also reaches its children.
    for (Bytes& ace : acl.aces) {
        if (is_explicit_ace_of(ace, sid, ACCESS_ALLOWED_ACE_TYPE) &&
            ace_flags(ace.data()) == flags) {
            // The access mask follows the 4-byte ACE header. It is rewritten in place, so neither
            // the ACE's size nor its position changes.
            le_store32(ace.data() + 4, ace_mask(ace.data()) | mask);
            return true;
        }
    }
    return false;
}

// Every error return comes before the first change to `acl`, so a refused entry leaves the list as
// the entries before it made it.
DWORD apply_entry(AclValue& acl, const EXPLICIT_ACCESS_A& entry) {
    // An unused entry is skipped before its trustee is looked at, so that trustee may be unset.
    if (entry.grfAccessMode == NOT_USED_ACCESS) return ERROR_SUCCESS;
    if (entry.grfAccessMode == SET_AUDIT_SUCCESS || entry.grfAccessMode == SET_AUDIT_FAILURE) {
        return ERROR_INVALID_PARAMETER;  // a DACL holds no audit entries
    }
    if (entry.grfAccessMode > REVOKE_ACCESS) return ERROR_INVALID_PARAMETER;
    Bytes sid;
    if (DWORD error = trustee_sid(entry.Trustee, sid)) return error;
    // Only the four inheritance bits are kept. INHERITED_ACE is masked off, otherwise the new ACE
    // would count as inherited and later entries could not find it.
    BYTE flags =
        static_cast<BYTE>(entry.grfInheritance & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE |
                                                  NO_PROPAGATE_INHERIT_ACE | INHERIT_ONLY_ACE));
    ACCESS_MASK mask = entry.grfAccessPermissions;
    switch (entry.grfAccessMode) {
        case SET_ACCESS:
            drop_explicit_aces(acl, sid);
            // The position is computed after the drop, which may have shifted it: with A, B,
            // inherited, setting A leaves B, inherited and inserts at 1.
            acl_insert_ace(acl, allow_position(acl),
                           ace_make(ACCESS_ALLOWED_ACE_TYPE, flags, mask, sid.data()));
            break;
        case GRANT_ACCESS:
            if (!grant_into(acl, sid, flags, mask)) {
                acl_insert_ace(acl, allow_position(acl),
                               ace_make(ACCESS_ALLOWED_ACE_TYPE, flags, mask, sid.data()));
            }
            break;
        case DENY_ACCESS: {
            // One deny per trustee and inheritance, and it stands in front: a deny behind an allow
            // would not stop what the allow grants.
            for (auto ace = acl.aces.begin(); ace != acl.aces.end(); ++ace) {
                if (is_explicit_ace_of(*ace, sid, ACCESS_DENIED_ACE_TYPE) &&
                    ace_flags(ace->data()) == flags) {
                    // The old mask is folded into the new ACE: an existing deny of 0x1 and a
                    // request for 0x2 become one deny of 0x3 at index 0. Erasing invalidates the
                    // iterator, so the loop has to end here.
                    mask |= ace_mask(ace->data());
                    acl.aces.erase(ace);
                    break;
                }
            }
            acl_insert_ace(acl, 0, ace_make(ACCESS_DENIED_ACE_TYPE, flags, mask, sid.data()));
            break;
        }
        case REVOKE_ACCESS:
            // The entry's mask and inheritance play no part: revoking removes denials as well as
            // grants.
            drop_explicit_aces(acl, sid);
            break;
        default:
            break;
    }
    return ERROR_SUCCESS;
}

}  // namespace

WINPLAT_EXTERN_C WINPLAT_API void WINAPI
BuildExplicitAccessWithNameA(PEXPLICIT_ACCESS_A explicit_access, LPSTR trustee_name,
                             DWORD access_permissions, ACCESS_MODE access_mode, DWORD inheritance) {
    if (explicit_access == nullptr) return;
    explicit_access->grfAccessPermissions = access_permissions;
    explicit_access->grfAccessMode = access_mode;
    explicit_access->grfInheritance = inheritance;
    explicit_access->Trustee.pMultipleTrustee = nullptr;
    explicit_access->Trustee.MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
    explicit_access->Trustee.TrusteeForm = TRUSTEE_IS_NAME;
    explicit_access->Trustee.TrusteeType = TRUSTEE_IS_UNKNOWN;
    // Only the pointer is stored, so the name must outlive every use of the structure. It is
    // looked up when SetEntriesInAclA applies the entry.
    explicit_access->Trustee.ptstrName = trustee_name;
}

WINPLAT_EXTERN_C WINPLAT_API void WINAPI BuildTrusteeWithSidA(PTRUSTEE_A trustee, PSID sid) {
    if (trustee == nullptr) return;
    trustee->pMultipleTrustee = nullptr;
    trustee->MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
    trustee->TrusteeForm = TRUSTEE_IS_SID;
    trustee->TrusteeType = TRUSTEE_IS_UNKNOWN;
    // The SID travels in the string field and is not copied; TRUSTEE_IS_SID is what makes
    // trustee_sid read it as binary.
    trustee->ptstrName = static_cast<LPSTR>(sid);
}

// The merge works on a parsed copy, so old_acl is not modified and a failing entry discards the
// whole result. Entries apply in order: granting 0x1 and then setting 0x2 leaves 0x2, while the
// reverse leaves 0x3 when the inheritance is equal.
WINPLAT_EXTERN_C WINPLAT_API DWORD WINAPI SetEntriesInAclA(ULONG count, PEXPLICIT_ACCESS_A entries,
                                                           PACL old_acl, PACL* new_acl) {
    if (new_acl == nullptr || (count != 0 && entries == nullptr)) return ERROR_INVALID_PARAMETER;
    *new_acl = nullptr;
    AclValue acl;
    if (old_acl != nullptr) {
        const BYTE* bytes = reinterpret_cast<const BYTE*>(old_acl);
        if (!acl_is_valid(bytes, acl_size(bytes))) return ERROR_INVALID_ACL;
        acl = acl_parse(bytes);
    }
    try {
        for (ULONG i = 0; i < count; ++i) {
            if (DWORD error = apply_entry(acl, entries[i])) return error;
        }
    } catch (...) {
        // No C++ exception may cross the C interface, so anything thrown while an entry is applied
        // becomes an error code here.
        return lookup_error();
    }
    std::optional<Bytes> bytes = acl_serialize(acl);
    if (!bytes) return ERROR_ALLOTTED_SPACE_EXCEEDED;
    *new_acl = static_cast<PACL>(local_copy(bytes->data(), bytes->size()));
    return *new_acl != nullptr ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}
