#include "machine/store.h"

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "db.h"

namespace machine {

Error::Error(std::string file, const std::string& message)
    : std::runtime_error("machine database " + file + ": " + message), file_(std::move(file)) {}

namespace {

struct State {
    sqlite3* db = nullptr;
    std::string path;
    pid_t pid = 0;
    std::unordered_map<const char*, sqlite3_stmt*> cache;
    int tx_depth = 0;
    std::uint64_t own_commits = 0;
    // Generation cache: valid while neither another connection (data_version) nor this one
    // (own_commits) committed since it was read.
    std::int64_t seen_data_version = -1;
    std::uint64_t seen_own_commits = 0;
    std::uint64_t generations[2] = {0, 0};
    // The database keeps a write-ahead log, whose shared index header changes with every commit
    // of every process; `seen_header` is that header as it was just before the generation above
    // was read (valid when `header_seen`).
    bool wal = false;
    sqlite3_file* main_file = nullptr;  // the database file of `db`, which owns it
    volatile void* wal_index = nullptr;  // SQLite's mapping of the index's first region
    bool header_seen = false;
    unsigned char seen_header[48] = {};
    // Bumped at every open, so that counters of a new database never repeat a value a cache saw
    // for the previous one.
    std::uint64_t epoch = 0;
    std::vector<std::function<void()>> reset_hooks;
};

// Never destroyed: threads and atexit handlers of other libraries may still use the layer while
// static objects are being torn down.
State& St() {
    static State* state = new State;
    return *state;
}

std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

void MakeDirectory(const std::string& dir) {
    struct stat sb{};
    if (stat(dir.c_str(), &sb) == 0) {
        if (!S_ISDIR(sb.st_mode)) throw Error(dir, "the machine directory is not a directory");
        return;
    }
    auto slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0) MakeDirectory(dir.substr(0, slash));
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw Error(dir, std::string("cannot create the machine directory: ") + std::strerror(errno));
}

int CommitHook(void* arg) {
    ++static_cast<State*>(arg)->own_commits;
    return 0;
}

void Forget(State& st, bool close) {
    if (st.db && close) {
        for (auto& [sql, stmt] : st.cache) sqlite3_finalize(stmt);
        sqlite3_close_v2(st.db);
    }
    // A connection inherited over fork must never be used or closed by the child: SQLite's locks
    // belong to the parent. It is dropped and a fresh one opened.
    st.cache.clear();
    st.db = nullptr;
    st.path.clear();
    st.tx_depth = 0;
    st.seen_data_version = -1;
    st.wal = false;
    st.main_file = nullptr;
    st.wal_index = nullptr;
    st.header_seen = false;
}

// The process id, asked of the kernel once per process: every call into the store checks it (a
// connection inherited over fork must not be used), and glibc no longer caches it.
std::atomic<pid_t> g_pid{0};

pid_t ProcessId() {
    static std::once_flag registered;
    std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, [] { g_pid = 0; }); });
    pid_t pid = g_pid.load(std::memory_order_relaxed);
    if (pid == 0) {
        pid = getpid();
        g_pid.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

// The header of the write-ahead log's shared index, read from SQLite's own mapping of it (the
// VFS's xShmMap hands out the region the connection already maps; nothing is opened or closed
// here, which would drop SQLite's locks on the file). The address is asked once per connection:
// SQLite maps each region of the index separately and unmaps them only when the connection's
// log closes, which happens when the connection closes (Forget) or leaves WAL mode (this store
// never asks that). SQLite writes the header twice at every commit of any process, and its
// readers trust it only when both copies agree; so do we. False when there is no mapping or a
// writer is between its two copies.
bool ReadWalHeader(State& st, unsigned char (&out)[48]) {
    if (st.wal_index == nullptr) {
        sqlite3_file* file = st.main_file;
        if (file == nullptr || file->pMethods == nullptr || file->pMethods->iVersion < 2 ||
            file->pMethods->xShmMap == nullptr)
            return false;
        volatile void* region = nullptr;
        constexpr int kRegionSize = 32768;  // the index's region size, fixed by the file format
        if (file->pMethods->xShmMap(file, 0, kRegionSize, 0, &region) != SQLITE_OK ||
            region == nullptr)
            return false;
        st.wal_index = region;
    }
    const volatile void* region = st.wal_index;
    // The region is page-aligned; the two copies are read a word at a time, the first one first.
    constexpr std::size_t kWords = sizeof out / sizeof(std::uint64_t);
    const auto* words = static_cast<const volatile std::uint64_t*>(region);
    std::uint64_t first[kWords], second[kWords];
    for (std::size_t i = 0; i < kWords; ++i) first[i] = words[i];
    std::atomic_thread_fence(std::memory_order_acquire);
    for (std::size_t i = 0; i < kWords; ++i) second[i] = words[kWords + i];
    std::memcpy(out, first, sizeof out);
    constexpr std::size_t kIsInit = 12;
    return std::memcmp(first, second, sizeof first) == 0 && out[kIsInit] != 0;
}

std::int64_t CountTables(sqlite3* db) {
    detail::Stmt q(db, "SELECT count(*) FROM sqlite_master");
    q.step();
    return q.i64(0);
}

void OpenLocked() {
    State& st = St();
    if (st.db && st.pid == ProcessId()) return;
    if (st.db) Forget(st, false);

    const std::string dir = MachineDirectory();
    MakeDirectory(dir);
    const std::string path = dir + "/machine.db";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        fchmod(fd, 0600);
        ::close(fd);
    } else if (errno != EEXIST) {
        throw Error(path, std::string("cannot create: ") + std::strerror(errno));
    }

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw Error(path, "cannot open: " + msg);
    }
    st.path = path;  // for the messages of failures below
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 30000);
    try {
        detail::Exec(db, "PRAGMA foreign_keys=ON");
        if (CountTables(db) == 0) {
            // A new (or empty) file: seed it. Another process may be doing the same; the write
            // lock orders us and the second one finds the tables.
            detail::Exec(db, "PRAGMA journal_mode=WAL");
            detail::Exec(db, "BEGIN IMMEDIATE");
            try {
                if (CountTables(db) == 0) detail::Seed(db);
                detail::Exec(db, "COMMIT");
            } catch (...) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
        } else {
            std::string schema;
            {
                detail::Stmt q(db, "SELECT value FROM meta WHERE key='schema'");
                if (q.step()) schema = q.text(0);
            }
            if (schema != "1") throw Error(path, "not a machine database of this version");
        }
    } catch (const Error&) {
        for (auto& [sql, stmt] : st.cache) sqlite3_finalize(stmt);
        st.cache.clear();
        sqlite3_close_v2(db);
        st.path.clear();
        throw;
    } catch (...) {
        for (auto& [sql, stmt] : st.cache) sqlite3_finalize(stmt);
        st.cache.clear();
        sqlite3_close_v2(db);
        std::string p = st.path;
        st.path.clear();
        throw Error(p, "not a usable machine database");
    }
    try {
        detail::Stmt q(db, "PRAGMA journal_mode");
        st.wal = q.step() && q.text(0) == "wal";
    } catch (...) {
        st.wal = false;  // only the quick check of Generation depends on it
    }
    st.main_file = nullptr;
    st.wal_index = nullptr;
    if (st.wal &&
        sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &st.main_file) != SQLITE_OK)
        st.main_file = nullptr;
    sqlite3_commit_hook(db, &CommitHook, &st);
    st.db = db;
    st.pid = ProcessId();
    ++st.epoch;
}

}  // namespace

namespace detail {

std::recursive_mutex& Mutex() {
    static auto* m = new std::recursive_mutex;
    return *m;
}

Session::Session() : lock_(Mutex()) {
    OpenLocked();
    db_ = St().db;
}

const std::string& OpenPath() { return St().path; }

void Fail(sqlite3* db, const std::string& what) {
    throw Error(St().path.empty() ? DatabasePath() : St().path,
                what + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

void OnReset(std::function<void()> hook) {
    std::lock_guard lock(Mutex());
    St().reset_hooks.push_back(std::move(hook));
}

Stmt::Stmt(sqlite3* db, const char* sql) : db_(db), st_(nullptr), owned_(false) {
    auto& cache = St().cache;
    bool cacheable = db == St().db || St().db == nullptr;
    if (cacheable) {
        auto it = cache.find(sql);
        if (it != cache.end() && !sqlite3_stmt_busy(it->second)) {
            st_ = it->second;
            return;
        }
    }
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st_, nullptr) != SQLITE_OK)
        Fail(db, "cannot prepare a statement");
    if (cacheable && !cache.count(sql)) {
        cache.emplace(sql, st_);
    } else {
        owned_ = true;  // the cached one is in use (a nested query of the same text)
    }
}

Stmt::~Stmt() {
    if (owned_) {
        sqlite3_finalize(st_);
    } else {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
    }
}

Stmt& Stmt::bind(int i, std::int64_t v) {
    sqlite3_bind_int64(st_, i, v);
    return *this;
}
Stmt& Stmt::bind(int i, std::string_view v) {
    sqlite3_bind_text64(st_, i, v.data() ? v.data() : "", v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}
Stmt& Stmt::bind_blob(int i, std::string_view v) {
    sqlite3_bind_blob64(st_, i, v.data() ? v.data() : "", v.size(), SQLITE_TRANSIENT);
    return *this;
}
Stmt& Stmt::bind_null(int i) {
    sqlite3_bind_null(st_, i);
    return *this;
}

bool Stmt::step() {
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(db_, "query failed");
}

void Stmt::run() {
    while (step()) {
    }
}

void Stmt::reset() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
}

std::int64_t Stmt::i64(int col) const { return sqlite3_column_int64(st_, col); }
std::string Stmt::text(int col) const {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
    return p ? std::string(p, sqlite3_column_bytes(st_, col)) : std::string();
}
std::string Stmt::blob(int col) const {
    auto p = static_cast<const char*>(sqlite3_column_blob(st_, col));
    return p ? std::string(p, sqlite3_column_bytes(st_, col)) : std::string();
}
bool Stmt::is_null(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }

void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        throw Error(St().path.empty() ? DatabasePath() : St().path, msg);
    }
}

void RandomBytes(void* buf, std::size_t n) {
    auto* p = static_cast<unsigned char*>(buf);
    while (n > 0) {
        ssize_t got = getrandom(p, n, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw Error(DatabasePath(), "no random numbers from the kernel");
        }
        p += got;
        n -= static_cast<std::size_t>(got);
    }
}

std::uint32_t Random32() {
    std::uint32_t v;
    RandomBytes(&v, sizeof v);
    return v;
}

}  // namespace detail

std::string MachineDirectory() {
    if (const char* dir = std::getenv("BRACKWELL_MACHINE"); dir && *dir) return dir;
    if (geteuid() == 0) return "/var/lib/brackwell";
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/brackwell";
    return HomeDirectory() + "/.local/share/brackwell";
}

std::string DatabasePath() { return MachineDirectory() + "/machine.db"; }

void Open() { detail::Session s; }

void Reset() {
    std::lock_guard lock(detail::Mutex());
    State& st = St();
    Forget(st, st.pid == getpid());
    for (auto& hook : st.reset_hooks) hook();
}

std::uint64_t Generation(Area area) {
    detail::Session s;
    State& st = St();
    // Read before the generation below, so that a commit landing in between changes it again
    // and is noticed by the next call.
    unsigned char header[48];
    const bool have_header = st.wal && ReadWalHeader(st, header);
    if (have_header && st.header_seen && st.own_commits == st.seen_own_commits &&
        std::memcmp(header, st.seen_header, sizeof header) == 0) {
        return (st.epoch << 40) + st.generations[area == Area::accounts ? 0 : 1];
    }
    st.header_seen = false;
    std::int64_t version;
    {
        detail::Stmt q(s.db(), "PRAGMA data_version");
        q.step();
        version = q.i64(0);
    }
    if (version != st.seen_data_version || st.own_commits != st.seen_own_commits) {
        detail::Stmt q(s.db(), "SELECT area, value FROM generation");
        while (q.step()) {
            std::string a = q.text(0);
            std::uint64_t v = static_cast<std::uint64_t>(q.i64(1));
            if (a == "accounts") st.generations[0] = v;
            if (a == "registry") st.generations[1] = v;
        }
        st.seen_data_version = version;
        st.seen_own_commits = st.own_commits;
    }
    if (have_header) {
        std::memcpy(st.seen_header, header, sizeof header);
        st.header_seen = true;
    }
    return (st.epoch << 40) + st.generations[area == Area::accounts ? 0 : 1];
}

Transaction::Transaction() {
    detail::Mutex().lock();
    try {
        OpenLocked();
        State& st = St();
        depth_ = ++st.tx_depth;
        try {
            detail::Exec(st.db, depth_ == 1 ? "BEGIN IMMEDIATE" : "SAVEPOINT nested");
        } catch (...) {
            --st.tx_depth;
            throw;
        }
    } catch (...) {
        detail::Mutex().unlock();
        throw;
    }
}

void Transaction::commit() {
    if (done_) return;
    detail::Exec(St().db, depth_ == 1 ? "COMMIT" : "RELEASE nested");
    done_ = true;
    --St().tx_depth;
    detail::Mutex().unlock();
}

Transaction::~Transaction() {
    if (done_) return;
    State& st = St();
    if (st.db) {
        if (depth_ == 1) {
            sqlite3_exec(st.db, "ROLLBACK", nullptr, nullptr, nullptr);
        } else {
            sqlite3_exec(st.db, "ROLLBACK TO nested; RELEASE nested", nullptr, nullptr, nullptr);
        }
    }
    --st.tx_depth;
    detail::Mutex().unlock();
}

}  // namespace machine
