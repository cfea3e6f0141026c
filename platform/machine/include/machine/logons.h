// Who is logged on at a computer of the account directory.
//
// The local computer's logons are the sessions of this Linux system (its login records), one per
// session, by login name. Any other computer of the directory has the logons recorded here, one
// row per logon in the order they were recorded; a user logged on twice has two. Recording
// logons at the local computer is refused (is_local): its sessions are the system's own.
//
// Changes are single transactions; store failures raise machine::Error, as everywhere in the
// machine API.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "machine/accounts.h"

namespace machine {

enum class LogonStatus { ok, no_such_computer, is_local, invalid_name, not_logged_on };

// Records one more logon of `user` at the computer.
WINPLAT_API LogonStatus AddLogon(RealmId computer, std::string_view user);
// Ends the oldest recorded logon of `user` at the computer.
WINPLAT_API LogonStatus RemoveLogon(RealmId computer, std::string_view user);
// User names, one per logon, from position `offset`, at most `limit` of them.
WINPLAT_API std::vector<std::string> Logons(RealmId computer, std::size_t offset = 0,
                                            std::size_t limit = kAll);

}  // namespace machine
