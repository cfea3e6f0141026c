// The shares of the computers of the directory and the printers of the local computer.
#include "accounts_rows.h"
#include "machine/accounts.h"
#include "machine/fold.h"

namespace machine {

using namespace detail;

// --- shares ---

namespace {

// Joins string literals at compile time, so the argument must itself be a literal. The column
// order is tied to the indexes in ReadShare; change both together.
#define SHARE_SELECT(where) \
    "SELECT computer, name, path, remark, type, permissions, max_uses FROM shares " where

// Expects a statement that stands on a row. Numbers are fetched as 64 bits and then narrowed,
// since the column default of max_uses, 4294967295, does not fit a signed 32-bit integer.
Share ReadShare(const Stmt& q) {
    Share sh;
    sh.computer = q.i64(0);
    sh.name = q.text(1);
    sh.path = q.text(2);
    sh.remark = q.text(3);
    sh.type = D(q.i64(4));
    sh.permissions = D(q.i64(5));
    sh.max_uses = D(q.i64(6));
    return sh;
}
}  // namespace

std::optional<Share> FindShare(RealmId computer, std::string_view name) {
    detail::Session s;
    Stmt q(s.db(), SHARE_SELECT("WHERE computer = ?1 AND fold = ?2"));
    q.bind(1, computer).bind(2, FoldCase(name));
    return FirstRow(q, ReadShare);
}

// An unknown computer gives an empty list, the same as one without shares.
std::vector<Share> ListShares(RealmId computer) {
    detail::Session s;
    Stmt q(s.db(), SHARE_SELECT("WHERE computer = ?1 ORDER BY fold"));
    q.bind(1, computer);
    return AllRows(q, ReadShare);
}

Status AddShare(const Share& share) {
    if (!ValidShareName(share.name)) return Status::invalid_name;
    Transaction tx;
    detail::Session s;
    // Checked apart from the insert because OR IGNORE does not cover foreign key errors, and
    // because the key refers to realms, which would accept a domain's id too.
    if (!ComputerOf(s.db(), share.computer)) return Status::no_such_computer;
    // A share of the same folded name on this computer makes the insert do nothing, which then
    // becomes share_exists. The same name on another computer is no conflict.
    Stmt q(s.db(),
           "INSERT OR IGNORE INTO shares(computer, name, fold, path, remark, type, "
           "permissions, max_uses) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    q.bind(1, share.computer).bind(2, share.name).bind(3, FoldCase(share.name)).bind(4, share.path);
    q.bind(5, share.remark).bind(6, I(share.type)).bind(7, I(share.permissions));
    q.bind(8, I(share.max_uses)).run();
    return CommitIfChanged(s.db(), tx, Status::share_exists);
}

// An unknown computer is not told apart from an unknown share: both delete no row and give
// no_such_share.
Status DeleteShare(RealmId computer, std::string_view name) {
    Transaction tx;
    detail::Session s;
    Stmt q(s.db(), "DELETE FROM shares WHERE computer = ?1 AND fold = ?2");
    q.bind(1, computer).bind(2, FoldCase(name)).run();
    return CommitIfChanged(s.db(), tx, Status::no_such_share);
}

// --- printers ---

std::optional<Printer> FindPrinter(std::string_view name) {
    detail::Session s;
    Stmt q(s.db(), "SELECT name, descriptor FROM printers WHERE fold = ?1");
    q.bind(1, FoldCase(name));
    if (q.step()) return Printer{q.text(0), q.blob(1)};
    return std::nullopt;
}

std::vector<std::string> PrinterNames() {
    detail::Session s;
    Stmt q(s.db(), "SELECT name FROM printers ORDER BY fold");
    return AllRows(q, FirstText);
}

// Printers have no computer column, so a name is unique in the whole database, whatever its case.
// Names may have 1 to 256 bytes without backslash or comma, and the check comes before a
// transaction is begun.
Status AddPrinter(std::string_view name, std::string_view descriptor) {
    if (name.empty() || name.size() > 256 || name.find('\\') != std::string_view::npos ||
        name.find(',') != std::string_view::npos)
        return Status::invalid_name;
    Transaction tx;
    detail::Session s;
    Stmt q(s.db(), "INSERT OR IGNORE INTO printers(name, fold, descriptor) VALUES(?1, ?2, ?3)");
    q.bind(1, name).bind(2, FoldCase(name)).bind_blob(3, descriptor).run();
    return CommitIfChanged(s.db(), tx, Status::printer_exists);
}

// SQLite counts a matched row as changed even if the descriptor is the same as before, so writing
// it again succeeds and no_such_printer means that the name was not found.
Status SetPrinterDescriptor(std::string_view name, std::string_view descriptor) {
    Transaction tx;
    detail::Session s;
    Stmt q(s.db(), "UPDATE printers SET descriptor = ?2 WHERE fold = ?1");
    q.bind(1, FoldCase(name)).bind_blob(2, descriptor).run();
    return CommitIfChanged(s.db(), tx, Status::no_such_printer);
}

// Matches the folded name, so the spelling used when the printer was added need not be repeated.
Status DeletePrinter(std::string_view name) {
    Transaction tx;
    detail::Session s;
    Stmt q(s.db(), "DELETE FROM printers WHERE fold = ?1");
    q.bind(1, FoldCase(name)).run();
    return CommitIfChanged(s.db(), tx, Status::no_such_printer);
}

}  // namespace machine
