/*
 * Runs the ntmachine tool as a child process and checks its exit code and both output streams,
 * then reads the store directly through the machine functions to see what the tool left there. The
 * fixture gives each test a temporary machine, which parent and child share through the inherited
 * environment. Ntmachine forks, feeds and reaps the tool, and Drain empties its pipes. Changes
 * made by one run persist for the next, so the order of runs within a test matters.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "machine/accounts.h"
#include "machine/drives.h"
#include "machine/store.h"
#include "support/temp_machine.h"

namespace {

// A code of -1 means the pipes could not be made or the child did not exit normally; 126 and 127
// mean it never became the tool.
struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

// Takes over the descriptor: reads to end of file, then closes it. The end comes only when the
// last write end is closed, so callers must drop their own copy first.
std::string Drain(int fd) {
    std::string s;
    char buf[4096];
    // Signed, so that a read error of -1 ends the loop instead of turning into a huge count.
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return s;
}

// Runs the tool with the arguments and standard input; the machine directory is inherited.
// With `stdout_file`, standard output goes to that file instead of the result.
Result Ntmachine(const std::vector<std::string>& args, const std::string& input = "",
                 const char* stdout_file = nullptr) {
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        if (stdout_file != nullptr) {
            // Opened without O_CREAT, so the file has to exist already.
            const int fd = open(stdout_file, O_WRONLY);
            if (fd < 0) _exit(126);
            dup2(fd, 1);
            close(fd);
        }
        dup2(err[1], 2);
        // The child must also drop its copy of in[1], or the tool would wait forever for the end
        // of its own standard input.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        std::vector<char*> argv;
        std::string tool = BRACKWELL_BIN_DIR "/ntmachine";
        argv.push_back(tool.data());
        // execv wants writable char pointers, and argv points into these strings, so they must
        // stay alive and unchanged until the call.
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(tool.c_str(), argv.data());
        // Reached only if execv fails. _exit keeps the forked copy of the test program from
        // running exit handlers or flushing inherited buffers.
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // Written in one go before anything is read, so the input has to fit in the pipe's buffer.
    if (!input.empty()) (void)!write(in[1], input.data(), input.size());
    close(in[1]);
    Result r;
    r.out = Drain(out[0]);
    r.err = Drain(err[0]);
    int status = 0;
    // Waiting comes after draining, because a child blocked on a full pipe would never exit.
    waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class NtmachineTool : public ::testing::Test {
protected:
    TempMachine m_;
};

TEST_F(NtmachineTool, CommandsChangeTheStore) {
    const std::string folder = m_.MapDrive('T');
    struct Step {
        std::vector<std::string> args;
        std::string input;
    };
    // Order matters: the domains exist before the join and the trust, and bob and Staff before
    // they are named as members.
    const Step steps[] = {
        {{"drive", "x:", folder}, ""},
        {{"domain", "ACME", "DC1"}, ""},
        {{"domain", "OTHER", "DC2"}, ""},
        {{"join", "acme"}, ""},
        {{"trust", "ACME", "OTHER"}, ""},
        {{"user", ".", "alice", "--password-stdin", "--comment", "local user"}, "pa ss\n"},
        {{"user", "DC1", "bob"}, ""},
        {{"group", "DC1", "Staff", "--comment", "people"}, ""},
        {{"group", ".", "Editors", "--local"}, ""},
        {{"member", "DC1", "Staff", "ACME\\bob"}, ""},
        {{"member", "DC1", "Staff", "alice"}, ""},  // fails: no such user in ACME
        {{"member", ".", "Editors", "ACME\\bob", "--local"}, ""},
        {{"member", ".", "Editors", "Everyone", "--local"}, ""},
        {{"member", ".", "Editors", "ACME\\Staff", "--local"}, ""},
    };
    for (const auto& s : steps) {
        Result r = Ntmachine(s.args, s.input);
        // The test on args[0] guards args[3]: a step such as {"join", "acme"} has only two
        // elements.
        const bool should_fail = s.args[0] == "member" && s.args[3] == "alice";
        EXPECT_EQ(r.code, should_fail ? 1 : 0) << s.args[0] << " " << s.args[1] << ": " << r.err;
        if (!should_fail) {
            EXPECT_EQ(r.err, "") << s.args[0];
        }
    }

    char real[PATH_MAX];
    // The tool stores the resolved path, which differs from folder when a parent directory is a
    // symbolic link.
    ASSERT_TRUE(realpath(folder.c_str(), real));
    EXPECT_EQ(machine::DriveFolder('X'), std::string(real));
    const machine::Computer local = machine::LocalComputer();
    const auto acme = *machine::FindDomain("ACME");
    EXPECT_EQ(local.domain, acme.id);
    EXPECT_EQ(machine::TrustedDomains("ACME"), std::vector<std::string>{"OTHER"});
    auto alice = machine::FindUser(local.id, "alice");
    ASSERT_TRUE(alice);
    EXPECT_EQ(alice->comment, "local user");
    EXPECT_TRUE(machine::CheckPassword(local.id, "alice", "pa ss"));
    EXPECT_TRUE(machine::FindUser(acme.id, "bob"));
    EXPECT_EQ(machine::FindGroup(acme.id, machine::GroupKind::global, "staff")->comment, "people");
    EXPECT_EQ(*machine::GroupMembers(acme.id, "Staff"), std::vector<std::string>{"bob"});
    const auto members = *machine::LocalMembers(local.id, "Editors");
    ASSERT_EQ(members.size(), 3u);
    // Members come back in the order they were added, so Everyone, added second, is at index 1
    // under its well-known SID.
    EXPECT_EQ(members[1], "S-1-1-0");

    Result show = Ntmachine({"show"});
    EXPECT_EQ(show.code, 0);
    EXPECT_NE(show.out.find(local.name), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("member of ACME"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("X: " + std::string(real)), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("ACME trusts OTHER"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("\\\\DC1"), std::string::npos) << show.out;
    EXPECT_EQ(show.out.find("pa ss"), std::string::npos);

    EXPECT_EQ(Ntmachine({"drive", "X:", "--remove"}).code, 0);
    EXPECT_FALSE(machine::DriveFolder('X'));
}

TEST_F(NtmachineTool, FailuresExitOneAndChangeNothing) {
    ASSERT_EQ(Ntmachine({"domain", "ACME", "DC1"}).code, 0);
    ASSERT_EQ(Ntmachine({"user", ".", "alice"}).code, 0);
    // Several cases fail only because of the two setup runs: ACME with DC9 repeats a domain name,
    // NEW with DC1 repeats a controller, and alice already exists.
    const std::vector<std::vector<std::string>> failures = {
        {},
        {"frobnicate"},
        {"show", "extra"},
        {"drive", "1:", "/tmp"},
        {"drive", "T:", "/no/such/folder"},
        {"drive", "T:", "--remove"},
        {"drive", "T:"},
        {"domain", "ACME", "DC9"},
        {"domain", "NEW", "DC1"},
        {"join", "NOWHERE"},
        {"trust", "ACME", "NOWHERE"},
        {"user", ".", "alice"},
        {"user", "NOSUCH", "bob"},
        {"user", ".", "bad/name"},
        {"user", ".", "x", "--bogus"},
        {"group", ".", "Staff"},
        {"group", ".", "Users", "--local"},
        {"group", "DC1", "Staff", "--comment"},
        {"member", ".", "Administrators", "nobody", "--local"},
        {"member", ".", "NoGroup", "alice", "--local"},
        {"member", "DC1", "Domain Users", "ACME\\nobody"},
    };
    // Read once after the setup, so each failing run is compared with the same starting point.
    const auto accounts = machine::Generation(machine::Area::accounts);
    const auto registry = machine::Generation(machine::Area::registry);
    for (const auto& args : failures) {
        Result r = Ntmachine(args);
        std::string line;
        for (auto& a : args) line += a + " ";
        EXPECT_EQ(r.code, 1) << line;
        EXPECT_EQ(r.err.rfind("ntmachine: ", 0), 0u) << line << ": " << r.err;
        EXPECT_EQ(machine::Generation(machine::Area::accounts), accounts) << line;
        EXPECT_EQ(machine::Generation(machine::Area::registry), registry) << line;
    }
}

TEST_F(NtmachineTool, AListingThatCannotBeWrittenExitsOne) {
    // /dev/full opens normally but refuses every write for lack of space, so only a tool that
    // checks its output can report this.
    Result r = Ntmachine({"show"}, "", "/dev/full");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("ntmachine: cannot write the listing", 0), 0u) << r.err;
}

TEST_F(NtmachineTool, DamagedStoreIsReportedByName) {
    machine::Open();
    machine::Reset();
    {
        // "r+b" needs an existing file, hence the earlier Open, and overwrites the header without
        // cutting the rest.
        FILE* f = fopen(m_.database().c_str(), "r+b");
        ASSERT_TRUE(f);
        fputs("garbage garbage garbage garbage garbage garbage", f);
        fclose(f);
    }
    // SQLite could otherwise take intact pages from a leftover write-ahead log and hide the
    // damage.
    std::remove((m_.database() + "-wal").c_str());
    std::remove((m_.database() + "-shm").c_str());
    Result r = Ntmachine({"show"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(m_.database()), std::string::npos) << r.err;
}

}  // namespace
