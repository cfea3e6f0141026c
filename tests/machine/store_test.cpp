/*
 * Tests the machine store directly: what first use creates, how damaged or foreign files are
 * refused, transactions, change counters, and writes by several processes and threads at once.
 * Store tests build a TempMachine first, because it decides which directory the machine functions
 * use; those functions then open the store on demand. Forked children work on the same machine and
 * report only through their exit codes, since a failed expectation inside them would not reach the
 * parent. The case-folding test needs no store.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <cstdio>
#include <optional>
#include <regex>
#include <atomic>
#include <set>
#include <thread>
#include <string>

#include <gtest/gtest.h>

#include "machine/accounts.h"
#include "machine/drives.h"
#include "machine/fold.h"
#include "machine/registry.h"
#include "machine/store.h"
#include "support/temp_machine.h"

namespace {

// Binary mode keeps every byte, as the before-and-after comparisons need. A file that cannot be
// opened gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps only the permission bits, so the result compares directly with 0700. If stat fails, the
// failure is recorded and the test goes on.
mode_t Mode(const std::string& path) {
    struct stat sb{};
    EXPECT_EQ(stat(path.c_str(), &sb), 0) << path;
    return sb.st_mode & 0777;
}

TEST(MachineStore, FirstUseCreatesPrivateDirectoryAndDatabase) {
    TempMachine m;
    machine::Open();
    EXPECT_EQ(Mode(m.dir()), 0700u);
    EXPECT_EQ(Mode(m.database()), 0600u);
}

TEST(MachineStore, FirstUseSeedsTheLocalComputer) {
    TempMachine m;
    const machine::Computer local = machine::LocalComputer();
    EXPECT_TRUE(local.is_local);
    EXPECT_FALSE(local.is_controller);
    EXPECT_FALSE(local.domain);
    // A machine SID is the fixed prefix S-1-5-21 and three numbers; the numbers differ per
    // machine, so only the shape is checked.
    EXPECT_TRUE(std::regex_match(local.sid, std::regex(R"(S-1-5-21-\d+-\d+-\d+)"))) << local.sid;
    // 15 characters is the NetBIOS limit for a computer name.
    EXPECT_LE(local.name.size(), 15u);
    EXPECT_FALSE(local.name.empty());
    for (char c : local.name) EXPECT_FALSE(c >= 'a' && c <= 'z') << local.name;

    // The name is kept in the registry as well as in the accounts, and the two must agree.
    EXPECT_EQ(machine::GetString(machine::Hive::local_machine,
                                 "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName",
                                 "ComputerName"),
              local.name);
    EXPECT_EQ(machine::DriveFolder('C'), "/");
    EXPECT_EQ(machine::GetString(machine::Hive::local_machine,
                                 "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                 "RegisteredOrganization"),
              "");
    // Only its presence is checked, not its text.
    EXPECT_TRUE(machine::GetString(machine::Hive::local_machine,
                                   "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                   "RegisteredOwner"));

    struct Expected {
        const char* name;
        machine::AccountKind kind;
        std::string sid;
    };
    // Users belong to the computer, so their SIDs are the machine SID plus a relative number, such
    // as -500. The aliases lie under S-1-5-32, which is the same on every machine.
    const Expected accounts[] = {
        {"Administrator", machine::AccountKind::user, local.sid + "-500"},
        {"Guest", machine::AccountKind::user, local.sid + "-501"},
        {"Administrators", machine::AccountKind::alias, "S-1-5-32-544"},
        {"Users", machine::AccountKind::alias, "S-1-5-32-545"},
        {"Guests", machine::AccountKind::alias, "S-1-5-32-546"},
        {"Power Users", machine::AccountKind::alias, "S-1-5-32-547"},
        {"Backup Operators", machine::AccountKind::alias, "S-1-5-32-551"},
        {"Replicator", machine::AccountKind::alias, "S-1-5-32-552"},
    };
    for (const auto& e : accounts) {
        auto a = machine::FindAccountByName("", e.name);
        ASSERT_TRUE(a) << e.name;
        EXPECT_EQ(a->sid, e.sid) << e.name;
        EXPECT_EQ(a->kind, e.kind) << e.name;
        // Looks the account up again from its SID, so both directions must agree.
        auto back = machine::FindAccountBySid(e.sid);
        ASSERT_TRUE(back) << e.sid;
        EXPECT_EQ(back->name, e.name);
    }
    EXPECT_EQ(machine::FindAccountBySid(local.sid + "-500")->domain, local.name);
    EXPECT_EQ(machine::FindAccountBySid("S-1-5-32-544")->domain, "BUILTIN");
    EXPECT_EQ(machine::ListGroups(local.id, machine::GroupKind::global).size(), 0u);
}

TEST(MachineStore, SeedIsKeptAcrossOpens) {
    TempMachine m;
    const std::string sid = machine::LocalComputer().sid;
    // Makes the next call open the store anew; a seed that ran again would produce another SID.
    machine::Reset();
    EXPECT_EQ(machine::LocalComputer().sid, sid);
}

TEST(MachineStore, EachMachineGetsItsOwnSid) {
    std::string first;
    {
        TempMachine m;
        // Copied out before the block ends, because the first machine's lifetime must be over when
        // the second begins.
        first = machine::LocalComputer().sid;
    }
    TempMachine m;
    EXPECT_NE(machine::LocalComputer().sid, first);
}

TEST(MachineStore, DamagedDatabaseIsAnErrorNamingTheFileAndIsLeftAlone) {
    // The first case is plain text. The second starts with the genuine 16-byte SQLite signature,
    // 15 characters and a zero, followed by junk, so it gets past a check of the signature alone.
    const std::string cases[] = {
        std::string("this is not a database at all, just some text that is long enough") +
            std::string(4096, 'x'),
        std::string("SQLite format 3") + std::string(1, '\0') + std::string(200, '\x7f'),
    };
    for (const auto& content : cases) {
        TempMachine m;
        // The store has not been used yet, so its directory must be made by hand before a file can
        // be planted there.
        ASSERT_EQ(mkdir(m.dir().c_str(), 0700), 0);
        {
            // The inner block closes the stream, so the content is on disk before the store opens
            // it.
            std::ofstream out(m.database(), std::ios::binary);
            out << content;
        }
        try {
            machine::LocalComputer();
            ADD_FAILURE() << "a damaged database was accepted";
        } catch (const machine::Error& e) {
            EXPECT_EQ(e.file(), m.database());
            EXPECT_NE(std::string(e.what()).find(m.database()), std::string::npos) << e.what();
        }
        // A second attempt must fail too: the first failure may not leave the store looking open.
        EXPECT_THROW(machine::Open(), machine::Error);
        // The store must not repair, replace or extend a file it refuses.
        EXPECT_EQ(ReadFile(m.database()), content);
    }
}

TEST(MachineStore, ForeignSqliteDatabaseIsRefused) {
    TempMachine m;
    machine::Open();
    machine::Reset();
    // Another program's database in our place: tables, but not ours.
    std::remove(m.database().c_str());
    // A log left from the removed database must not be applied to the new file.
    std::remove((m.database() + "-wal").c_str());
    std::remove((m.database() + "-shm").c_str());
    {
        std::string cmd = "sqlite3 '" + m.database() + "' 'CREATE TABLE t(x);' 2>/dev/null";
        // Without the sqlite3 shell the foreign file cannot be made, so the test is skipped, not
        // failed.
        if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "no sqlite3 shell";
    }
    // This is a valid SQLite file, so only its tables can tell the store that it belongs to
    // another program.
    const std::string before = ReadFile(m.database());
    EXPECT_THROW(machine::Open(), machine::Error);
    EXPECT_EQ(ReadFile(m.database()), before);
}

TEST(MachineStore, TransactionLandsWholeOrNotAtAll) {
    TempMachine m;
    const machine::KeyId hklm = machine::HiveKey(machine::Hive::local_machine);
    try {
        // Leaving the block by the exception destroys tx without a commit, which must undo both
        // the new key and its value.
        machine::Transaction tx;
        machine::SetValue(machine::CreateKey(hklm, "SOFTWARE\\Half"), "a", 4, "1234");
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(machine::FindKey(hklm, "SOFTWARE\\Half"));
    {
        machine::Transaction tx;
        machine::SetValue(machine::CreateKey(hklm, "SOFTWARE\\Whole"), "a", 4, "1234");
        tx.commit();
    }
    EXPECT_TRUE(machine::FindKey(hklm, "SOFTWARE\\Whole"));
}

TEST(MachineStore, GenerationMovesWithOwnAndOtherProcessesChanges) {
    TempMachine m;
    const auto g0 = machine::Generation(machine::Area::accounts);
    // Reading the counter does not move it.
    EXPECT_EQ(machine::Generation(machine::Area::accounts), g0);
    const auto r0 = machine::Generation(machine::Area::registry);
    // Drive mappings count as registry changes, so the accounts counter stays where it was.
    machine::MapDrive('Q', "/tmp");
    EXPECT_EQ(machine::Generation(machine::Area::accounts), g0);
    const auto r1 = machine::Generation(machine::Area::registry);
    EXPECT_NE(r1, r0);

    pid_t pid = fork();
    if (pid == 0) {
        machine::User u;
        u.name = "fromchild";
        auto st = machine::AddUser(machine::LocalComputer().id, u, std::nullopt);
        // _exit skips the destructors, so the child does not end the TempMachine that the parent
        // is still using.
        _exit(st == machine::Status::ok ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(machine::Generation(machine::Area::accounts), g0);
    // Compared with r1, not r0, because the parent's own drive mapping had already moved this
    // counter.
    EXPECT_EQ(machine::Generation(machine::Area::registry), r1);
    EXPECT_TRUE(machine::FindUser(machine::LocalComputer().id, "FROMCHILD"));
}

TEST(MachineStore, SeveralProcessesWriteAtOnce) {
    TempMachine m;
    // Seeds the store before the forks, so the children compete only over their own writes.
    machine::Open();
    constexpr int kProcesses = 6;
    constexpr int kUsersEach = 25;
    pid_t pids[kProcesses];
    for (int p = 0; p < kProcesses; ++p) {
        pids[p] = fork();
        if (pids[p] == 0) {
            const auto realm = machine::LocalComputer().id;
            for (int i = 0; i < kUsersEach; ++i) {
                machine::User u;
                // Names are unique across processes, as in "p3u7", so a failed add cannot be
                // blamed on a duplicate.
                u.name = "p" + std::to_string(p) + "u" + std::to_string(i);
                if (machine::AddUser(realm, u, std::nullopt) != machine::Status::ok) _exit(2);
                machine::SetString(machine::Hive::current_user, "Software\\Race",
                                   "p" + std::to_string(p), std::to_string(i));
            }
            _exit(0);
        }
    }
    // Every child must be finished before the users are counted.
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto users = machine::ListUsers(machine::LocalComputer().id);
    // The two extra users are the seeded Administrator and Guest: 2 + 6 * 25 = 152.
    EXPECT_EQ(users.size(), 2u + kProcesses * kUsersEach);
    std::set<DWORD> rids;
    // The set drops duplicates, so a shared RID makes it smaller than the user list.
    for (const auto& u : users) rids.insert(u.rid);
    EXPECT_EQ(rids.size(), users.size()) << "two accounts got the same RID";
}

TEST(MachineStore, DirectoryFollowsTheEnvironment) {
    TempMachine m;
    EXPECT_EQ(machine::MachineDirectory(), m.dir());
    const char* keep = std::getenv("BRACKWELL_MACHINE");
    // Copied because the pointer from getenv may no longer be valid once the environment changes.
    std::string saved = keep;
    unsetenv("BRACKWELL_MACHINE");
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An empty optional records that the variable was unset, which is restored differently from an
    // empty value.
    std::optional<std::string> saved_xdg = xdg ? std::optional<std::string>(xdg) : std::nullopt;
    setenv("XDG_DATA_HOME", "/somewhere/data", 1);
    // Root uses the system-wide directory and ignores XDG_DATA_HOME. Both branches use EXPECT,
    // which does not return, so the environment below is always restored.
    if (geteuid() == 0) {
        EXPECT_EQ(machine::MachineDirectory(), "/var/lib/brackwell");
    } else {
        EXPECT_EQ(machine::MachineDirectory(), "/somewhere/data/brackwell");
    }
    if (saved_xdg) {
        setenv("XDG_DATA_HOME", saved_xdg->c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
    setenv("BRACKWELL_MACHINE", saved.c_str(), 1);
}

TEST(MachineStore, TempMachineMapsDrivesToFreshFolders) {
    TempMachine m;
    const std::string t = m.MapDrive('T');
    EXPECT_EQ(machine::DriveFolder('t'), t);
    struct stat sb{};
    ASSERT_EQ(stat(t.c_str(), &sb), 0);
    EXPECT_TRUE(S_ISDIR(sb.st_mode));
    // The mapped folder must lie under the temporary root; rfind with position 0 tests only the
    // start of the string.
    EXPECT_EQ(t.rfind(m.root(), 0), 0u);
    const auto drives = machine::Drives();
    EXPECT_EQ(drives.at('C'), "/");
    EXPECT_EQ(drives.at('T'), t);
    EXPECT_TRUE(machine::UnmapDrive('T'));
    // The result says whether there was a mapping to remove, so a repeat gives false.
    EXPECT_FALSE(machine::UnmapDrive('T'));
    EXPECT_FALSE(machine::DriveFolder('T'));
}

}  // namespace

namespace {

TEST(MachineFold, AsciiAndLatin1LettersFoldOtherBytesStay) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // ÷ and × lie 0x20 apart, as do [ and {, just like a letter and its capital, so folding by a
    // plain offset would wrongly match them. ÿ and Ÿ do not have that distance, yet must match.
    // The ß literal is split because the following e would be read as another hex digit.
    const Case cases[] = {
        {"Software", "SOFTWARE", true},
        {"\xC3\xA4rger", "\xC3\x84RGER", true},     // ä / Ä
        {"\xC3\xBF", "\xC5\xB8", true},             // ÿ / Ÿ
        {"\xC3\xB7", "\xC3\x97", false},            // ÷ is no letter: not ×
        {"stra\xC3\x9F" "e", "STRASSE", false},     // ß has no single upper case
        {"\xC3", "\xC3", true},                     // a cut sequence is kept as it is
        {"a_b", "A_B", true},
        {"[x]", "{X}", false},
    };
    for (const auto& c : cases) EXPECT_EQ(machine::EqualNoCase(c.a, c.b), c.equal) << c.a;
}

TEST(MachineStore, ThreadsOfOneProcessShareTheStoreSafely) {
    TempMachine m;
    const auto realm = machine::LocalComputer().id;
    std::vector<std::thread> threads;
    // Threads only count their failures; the main thread checks the total after the joins.
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it; the other captures outlive
        // the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                machine::User u;
                u.name = "t" + std::to_string(t) + "_" + std::to_string(i);
                if (machine::AddUser(realm, u, std::nullopt) != machine::Status::ok) ++failures;
                // Each thread must see its own user at once, even while the others are writing.
                if (!machine::FindUser(realm, u.name)) ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    // 4 * 20 added users plus the two seeded ones.
    EXPECT_EQ(machine::CountUsers(realm), 82u);
}

}  // namespace
