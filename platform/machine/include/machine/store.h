// The machine store: the one SQLite database "machine.db" in the machine directory that holds the
// registry hives and the account directory of this machine.
//
// The directory is $BRACKWELL_MACHINE when set, else /var/lib/brackwell for root, else
// $XDG_DATA_HOME/brackwell or ~/.local/share/brackwell. It is created with mode 0700 and the
// database with mode 0600. The first use seeds the local computer (machine SID, built-in accounts,
// computer name, drive table, registered owner). A process opens the database once, at its first
// call, and shares that connection among its threads; several processes may use the database at
// once (WAL, busy timeout).
//
// Failure: a database that cannot be opened, is not a machine database or is damaged raises
// machine::Error naming the file; the file is never replaced or seeded again. Every function of the
// machine API may raise machine::Error for such failures; expected outcomes (not found, exists)
// are results, never exceptions.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "win/types.h"

namespace machine {

// A failure of the machine store itself (cannot open, damaged, disk full, ...).
class WINPLAT_API Error : public std::runtime_error {
public:
    Error(std::string file, const std::string& message);
    // The database or directory the failure concerns.
    const std::string& file() const noexcept { return file_; }

private:
    std::string file_;
};

// The machine directory as the environment names it now (not created by this call).
WINPLAT_API std::string MachineDirectory();
// MachineDirectory() + "/machine.db".
WINPLAT_API std::string DatabasePath();

// Opens (and on first use creates and seeds) the database now, so that a program can report a
// damaged store at start-up instead of at its first lookup. Raises machine::Error.
WINPLAT_API void Open();

// Closes the process's database and forgets every cached state of the machine layer (open registry
// handles included), so that the next call opens the database of the current BRACKWELL_MACHINE.
// For tests; no other thread may be using the machine layer meanwhile.
WINPLAT_API void Reset();

// Change counters for caches. Each value grows whenever a transaction of any process that changed
// that area commits; comparing it with the value seen when the cache was filled tells whether the
// cache is stale. A call costs no disk read when nothing changed.
enum class Area { accounts, registry };
WINPLAT_API std::uint64_t Generation(Area area);

// One write transaction on the process's database, held until commit() or destruction (which rolls
// back). Every change made by machine functions inside it on this thread lands together or not at
// all; other threads of the process wait for it. Nested transactions join the outer one (a failed
// inner one rolls back only its own changes). Raises machine::Error when the database is busy
// beyond the timeout.
class WINPLAT_API Transaction {
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    bool done_ = false;
    int depth_ = 0;
};

}  // namespace machine
