// The groups of a realm (global groups of a domain, local groups of every account database) and
// their members.
#include <map>

#include "accounts_rows.h"
#include "machine/accounts.h"
#include "machine/fold.h"

namespace machine {

using namespace detail;

// --- groups ---

std::optional<Group> FindGroup(RealmId realm, GroupKind kind, std::string_view name) {
    detail::Session s;
    auto row = GroupRow(s.db(), realm, kind, name);
    if (!row) return std::nullopt;
    return row->first;
}

// Ordering by the folded name keeps consecutive pages from overlapping or leaving gaps while the
// groups stay unchanged.
std::vector<Group> ListGroups(RealmId realm, GroupKind kind, std::size_t offset,
                              std::size_t limit) {
    detail::Session s;
    Stmt q(s.db(),
           GROUP_SELECT("WHERE g.realm = ?1 AND g.kind = ?2 ORDER BY g.fold LIMIT ?3 OFFSET ?4"));
    BindPage(q.bind(1, realm).bind(2, KindText(kind)), 3, offset, limit);
    return AllRows(q, ReadGroup);
}

// Uses the same filter as ListGroups without the page, so it gives the total that a caller pages
// through.
std::size_t CountGroups(RealmId realm, GroupKind kind) {
    detail::Session s;
    Stmt q(s.db(), "SELECT count(*) FROM groups WHERE realm = ?1 AND kind = ?2");
    q.bind(1, realm).bind(2, KindText(kind));
    return CountOf(q);
}

// Checks run from the name to the realm, the kind and then the clash with existing accounts, and
// the first failure decides the status. Each return before the commit leaves the transaction to
// roll back.
Status AddGroup(RealmId realm, GroupKind kind, std::string_view name, std::string_view comment,
                Group* created) {
    if (!ValidName(name)) return Status::invalid_name;
    Transaction tx;
    detail::Session s;
    sqlite3* db = s.db();
    auto info = Realm(db, realm);
    if (!info) return Status::no_such_computer;
    // Global groups exist only in domain realms; a computer's own database takes local ones only.
    if (kind == GroupKind::global && !info->domain) return Status::not_controller;
    if (Status taken = NameTaken(db, realm, name); taken != Status::ok) return taken;
    // The RID is allocated in the same transaction as the insert, so a failure undoes both.
    InsertGroup(db, realm, kind, name, comment, AllocRid(db, realm), false);
    // Read back so that the caller gets the RID and SID made here. The row was just inserted under
    // the same folded name, so the result can be used without a test.
    if (created) *created = GroupRow(db, realm, kind, name)->first;
    tx.commit();
    return Status::ok;
}

namespace {
// Lets the calls shared by both kinds report a missing group in the terms of the kind asked for.
Status MissingGroup(GroupKind kind) {
    return kind == GroupKind::global ? Status::no_such_group : Status::no_such_alias;
}
}  // namespace

Status SetGroupComment(RealmId realm, GroupKind kind, std::string_view name,
                       std::string_view comment) {
    Transaction tx;
    detail::Session s;
    // The lookup shares the transaction with the update, so the row id still belongs to this group
    // when it is used.
    auto row = GroupRow(s.db(), realm, kind, name);
    if (!row) return MissingGroup(kind);
    Stmt q(s.db(), "UPDATE groups SET comment = ?2 WHERE id = ?1");
    q.bind(1, row->second).bind(2, comment).run();
    tx.commit();
    return Status::ok;
}

Status DeleteGroup(RealmId realm, GroupKind kind, std::string_view name) {
    Transaction tx;
    detail::Session s;
    auto row = GroupRow(s.db(), realm, kind, name);
    if (!row) return MissingGroup(kind);
    // Built-in groups and those with a RID below 1000 cannot be deleted: 513 is refused, while
    // 1005 may go.
    if (row->first.builtin || row->first.rid < 1000) return Status::special_account;
    Stmt q(s.db(), "DELETE FROM groups WHERE id = ?1");
    q.bind(1, row->second).run();
    // The group may itself be listed by SID in local groups. Its SID comes from the row read
    // before the delete, and both deletes are committed together.
    DropSidEverywhere(s.db(), row->first.sid);
    tx.commit();
    return Status::ok;
}

namespace {

// One change of a membership in a transaction of its own: the group of `kind` must exist;
// `change` makes the change on the group's row id and returns ok, or the status that stops it
// with nothing written. `unchanged` is the result when the change touched no row.
template <typename Change>
Status ChangeMember(RealmId realm, GroupKind kind, std::string_view group, Status unchanged,
                    Change change) {
    Transaction tx;
    detail::Session s;
    auto g = GroupRow(s.db(), realm, kind, group);
    if (!g) return MissingGroup(kind);
    // Returning here skips the commit, so a stopped change leaves the database as it was.
    if (Status stop = change(s.db(), g->second); stop != Status::ok) return stop;
    // Judges the last write made by `change`, which therefore has to end with the insert or delete
    // that counts.
    return CommitIfChanged(s.db(), tx, unchanged);
}

// A page of the members of the group of `kind`, as `sql` lists them from the group's row id
// (?1) with the page's limit and offset (?2, ?3); none when there is no such group.
std::optional<std::vector<std::string>> MemberPage(RealmId realm, GroupKind kind,
                                                   std::string_view group, const char* sql,
                                                   std::size_t offset, std::size_t limit) {
    detail::Session s;
    auto g = GroupRow(s.db(), realm, kind, group);
    // None stands for a missing group; a group without members, or an offset past the last one,
    // gives an empty list.
    if (!g) return std::nullopt;
    Stmt q(s.db(), sql);
    BindPage(q.bind(1, g->second), 2, offset, limit);
    return AllRows(q, FirstText);
}

}  // namespace

// The user is looked up in the group's own realm, so a global group takes users of its own domain
// only. Adding a user twice inserts nothing and gives member_exists.
Status AddGroupMember(RealmId realm, std::string_view group, std::string_view user) {
    return ChangeMember(realm, GroupKind::global, group, Status::member_exists,
                        [&](sqlite3* db, std::int64_t grp) {
                            auto u = UserRow(db, realm, user);
                            if (!u) return Status::no_such_user;
                            InsertGroupMember(db, grp, u->second);
                            return Status::ok;
                        });
}

Status RemoveGroupMember(RealmId realm, std::string_view group, std::string_view user) {
    return ChangeMember(realm, GroupKind::global, group, Status::not_member,
                        [&](sqlite3* db, std::int64_t grp) {
                            auto u = UserRow(db, realm, user);
                            if (!u) return Status::no_such_user;
                            // When the user exists but is not in the group, the delete touches no
                            // row and ChangeMember returns not_member.
                            Stmt q(db, "DELETE FROM group_members WHERE grp = ?1 AND user = ?2");
                            q.bind(1, grp).bind(2, u->second).run();
                            return Status::ok;
                        });
}

// The table holds user row ids, so the join supplies the current names, sorted by their folded
// form.
std::optional<std::vector<std::string>> GroupMembers(RealmId realm, std::string_view group,
                                                     std::size_t offset, std::size_t limit) {
    return MemberPage(realm, GroupKind::global, group,
                      "SELECT u.name FROM group_members m JOIN users u ON u.id = m.user "
                      "WHERE m.grp = ?1 ORDER BY u.fold LIMIT ?2 OFFSET ?3",
                      offset, limit);
}

// Covers the memberships in group_members only; local groups that hold the user's SID are found
// through LocalGroupsWithMembers. None means that there is no such user, an empty list a user
// without groups.
std::optional<std::vector<Group>> GroupsOfUser(RealmId realm, std::string_view user) {
    detail::Session s;
    auto u = UserRow(s.db(), realm, user);
    if (!u) return std::nullopt;
    // The text goes straight after the macro's own join, which is why it can add another JOIN
    // before the WHERE.
    Stmt q(s.db(), GROUP_SELECT("JOIN group_members m ON m.grp = g.id WHERE m.user = ?1 "
                                "ORDER BY g.fold"));
    q.bind(1, u->second);
    return AllRows(q, ReadGroup);
}

Status AddLocalMember(RealmId realm, std::string_view group, std::string_view sid) {
    // Only the form of the SID is checked, not whether an account has it, so members from other
    // realms can be added.
    if (!ValidSidText(sid)) return Status::no_such_account;
    return ChangeMember(realm, GroupKind::local, group, Status::member_exists,
                        [&](sqlite3* db, std::int64_t grp) {
                            InsertLocalMember(db, grp, sid);
                            return Status::ok;
                        });
}

// The SID needs no check here: one that is malformed or unknown matches no row and gives
// not_member.
Status RemoveLocalMember(RealmId realm, std::string_view group, std::string_view sid) {
    return ChangeMember(realm, GroupKind::local, group, Status::not_member,
                        [&](sqlite3* db, std::int64_t grp) {
                            Stmt q(db, "DELETE FROM local_members WHERE grp = ?1 AND sid = ?2");
                            q.bind(1, grp).bind(2, sid).run();
                            return Status::ok;
                        });
}

// The result is SID text in the order of the row ids, since the rows hold no names to sort by.
std::optional<std::vector<std::string>> LocalMembers(RealmId realm, std::string_view group,
                                                     std::size_t offset, std::size_t limit) {
    return MemberPage(realm, GroupKind::local, group,
                      "SELECT sid FROM local_members WHERE grp = ?1 ORDER BY id LIMIT ?2 OFFSET ?3",
                      offset, limit);
}

// Finds the local groups of the realm that list at least one of the SIDs directly; the SIDs of the
// groups found are not searched in turn. No SIDs give an empty result.
std::vector<Group> LocalGroupsWithMembers(RealmId realm, const std::vector<std::string>& sids) {
    detail::Session s;
    // Keyed by folded name, the map both removes duplicates and sorts the result. If a user's SID
    // and a group's SID are both in one local group, that group appears once.
    std::map<std::string, Group> found;
    for (const auto& sid : sids) {
        Stmt q(s.db(), GROUP_SELECT("JOIN local_members m ON m.grp = g.id "
                                    "WHERE g.realm = ?1 AND g.kind = 'local' AND m.sid = ?2"));
        q.bind(1, realm).bind(2, sid);
        while (q.step()) {
            Group g = ReadGroup(q);
            // std::move is only a cast here, so the key is made from the name before emplace moves
            // the group into the map. A group already present is kept.
            found.emplace(FoldCase(g.name), std::move(g));
        }
    }
    std::vector<Group> out;
    for (auto& [fold, g] : found) out.push_back(std::move(g));
    return out;
}

}  // namespace machine
