// Internal: the process's connection to machine.db and a small statement wrapper. Every function of
// the machine layer holds a Session for its whole work, which serialises the threads of the process
// on the one connection (recursively, so that a Transaction and the calls inside it nest).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace machine::detail {

std::recursive_mutex& Mutex();

// Locks the mutex and makes sure the database is open (opening and seeding it on first use).
class Session {
public:
    Session();
    sqlite3* db() const { return db_; }

private:
    std::unique_lock<std::recursive_mutex> lock_;
    sqlite3* db_;
};

// Raises machine::Error for the current database with sqlite's message.
[[noreturn]] void Fail(sqlite3* db, const std::string& what);
const std::string& OpenPath();

// Hooks run by machine::Reset (for layers that cache state of the database, such as handles).
void OnReset(std::function<void()> hook);

class Stmt {
public:
    Stmt(sqlite3* db, const char* sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& bind(int i, std::int64_t v);
    Stmt& bind(int i, std::string_view v);
    Stmt& bind_blob(int i, std::string_view v);
    Stmt& bind_null(int i);
    // True when a row is available.
    bool step();
    // Runs to completion.
    void run();
    void reset();

    std::int64_t i64(int col) const;
    std::string text(int col) const;
    std::string blob(int col) const;
    bool is_null(int col) const;

private:
    sqlite3* db_;
    sqlite3_stmt* st_;
    bool owned_;
};

void Exec(sqlite3* db, const char* sql);

// Creates the schema and the first-use content inside the open write transaction.
void Seed(sqlite3* db);

// Random 32-bit values from the kernel's generator.
std::uint32_t Random32();
void RandomBytes(void* buf, std::size_t n);

}  // namespace machine::detail
