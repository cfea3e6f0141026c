// Internal: the lists that enumerations page through, kept between the rounds of one enumeration.
//
// A round is one call with a resume handle that says how many entries earlier rounds returned.
// Reading the directory from that position on every round would cost a scan per round, which is
// quadratic for a domain of many users; so a round that starts an enumeration reads the whole
// list once, and later rounds take their entries from that copy for as long as the directory has
// not changed since (its change counter says so). A list read after a change continues at the
// same position of the new list, as a changed directory on NT does.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/accounts.h"

namespace winplat::net {

enum class ListKind { users, global_groups, local_groups, group_members, local_members };

using NameList = std::vector<std::string>;

// The names of a list of accounts (users or groups), for EnumerationList's read.
template <typename Account>
std::optional<NameList> NamesOf(const std::vector<Account>& accounts) {
    NameList names;
    names.reserve(accounts.size());
    for (const Account& a : accounts) names.push_back(a.name);
    return names;
}

// The list of `kind` in `realm` (for members, of the group `group`): read afresh when `starting`
// (resume position 0) or when the kept copy is stale, else the kept copy. Null when read gives
// nullopt (the group does not exist).
std::shared_ptr<const NameList> EnumerationList(
    ListKind kind, machine::RealmId realm, std::string_view group, bool starting,
    const std::function<std::optional<NameList>()>& read);

}  // namespace winplat::net
