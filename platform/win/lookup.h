// Account names <-> SIDs for the local computer's view, answered from one per-process cache.
//
// The cache holds the well-known accounts, BUILTIN, the local computer's accounts and every
// domain's accounts, read from the account directory in one bulk query, and is read again only
// when the directory's change generation moved. Whether it may have moved is seen from the
// generation check of the machine store, which costs no query or system call while nothing
// changed, so a warm lookup makes no query at all. Lookups are safe from any
// thread. A failure of the machine store raises machine::Error.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sid.h"

namespace winplat {

struct AccountName {
    Bytes sid;
    std::string domain;  // empty for Everyone and CREATOR OWNER
    std::string name;
    SID_NAME_USE use = SidTypeUnknown;
};

// "DOMAIN\name" or a bare name (looked up locally first, as NT does).
std::optional<AccountName> lookup_account_name(std::string_view account);
std::optional<AccountName> lookup_account_sid(const BYTE* sid);
// The same without copying: the account as the cache holds it, kept alive by the pointer; null
// when the SID has no name. For lookups made once per ACE.
std::shared_ptr<const AccountName> find_account_sid(const BYTE* sid);

// The local account (user, group or local group of the local computer) of that name, if any.
std::optional<Bytes> lookup_local_account(std::string_view name);

// The Win32 error for what a lookup raised, called from a catch block: ERROR_BADDB for a failure
// of the machine store, ERROR_NOT_ENOUGH_MEMORY when memory ran out. Anything else goes on up.
DWORD lookup_error();

}  // namespace winplat
