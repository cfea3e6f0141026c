#include "worker_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <ostream>

#include "machine/accounts.h"
#include "machine/store.h"
#include "win/com.h"
#include "win/kernel.h"

extern char** environ;

namespace workertest {

namespace {

std::vector<BYTE> SidBytes(const std::string& text) {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidA(text.c_str(), &sid)) {
        ADD_FAILURE() << "bad SID " << text;
        return {};
    }
    const auto* b = static_cast<const BYTE*>(sid);
    std::vector<BYTE> bytes(b, b + GetLengthSid(sid));
    LocalFree(sid);
    return bytes;
}

std::string SidText(PSID sid) {
    LPSTR text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text)) return "?";
    std::string out = text;
    LocalFree(text);
    return out;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Ace& ace) {
    return out << "{" << int(ace.type) << ", " << int(ace.flags) << ", 0x" << std::hex << ace.mask
               << std::dec << ", " << ace.sid << "}";
}

DWORD WriteDacl(const std::string& ntPath, const std::vector<Ace>& aces) {
    DWORD size = sizeof(ACL);
    std::vector<std::vector<BYTE>> sids;
    for (const Ace& ace : aces) {
        sids.push_back(SidBytes(ace.sid));
        size += 8 + static_cast<DWORD>(sids.back().size());
    }
    std::vector<BYTE> acl(size);
    auto* p = reinterpret_cast<PACL>(acl.data());
    EXPECT_TRUE(InitializeAcl(p, size, ACL_REVISION));
    for (std::size_t i = 0; i < aces.size(); ++i) {
        const Ace& a = aces[i];
        const BOOL ok =
            a.type == ACCESS_DENIED_ACE_TYPE
                ? AddAccessDeniedAceEx(p, ACL_REVISION, a.flags, a.mask, sids[i].data())
                : AddAccessAllowedAceEx(p, ACL_REVISION, a.flags, a.mask, sids[i].data());
        EXPECT_TRUE(ok);
    }
    return SetNamedSecurityInfoA(const_cast<char*>(ntPath.c_str()), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION, nullptr, nullptr, p, nullptr);
}

std::vector<Ace> ReadDacl(const std::string& ntPath, DWORD* error) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    const DWORD err =
        GetNamedSecurityInfoA(ntPath.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &sd);
    if (error) *error = err;
    std::vector<Ace> aces;
    if (err != ERROR_SUCCESS) return aces;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) break;
        auto* a = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        aces.push_back(Ace{a->Header.AceType, a->Header.AceFlags, a->Mask, SidText(&a->SidStart)});
    }
    LocalFree(sd);
    return aces;
}

std::string StoredDescriptor(const std::string& linuxPath) {
    std::string value(65536, '\0');
    const ssize_t n = getxattr(linuxPath.c_str(), "user.ntsd", value.data(), value.size());
    if (n < 0) return {};
    value.resize(static_cast<std::size_t>(n));
    return value;
}

ToolRun RunTool(const std::vector<std::string>& argv, const std::string& input,
                const std::string& cwd) {
    ToolRun run;
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        return run;
    }
    // The input is small: written whole, then closed, so the program reads end of file after it.
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) ADD_FAILURE() << "stdin";
    close(in[1]);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open_fds = 2;
    while (open_fds > 0) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

void WorkerMachine::SetUp() {
    folder_ = machine_.MapDrive('T');
    const machine::Computer local = machine::LocalComputer();
    pc_ = local.name;
    for (const char* name : {"alice", "bob", "carol"}) {
        machine::User user;
        user.name = name;
        ASSERT_EQ(machine::AddUser(machine::AccountRealm(local), user, std::nullopt),
                  machine::Status::ok);
    }
    const ToolRun reg = RunTool({Tool("regsvr"), "/s", Tool("ACL.OCX")});
    ASSERT_EQ(reg.exit_code, 0) << reg.out << reg.err;
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    com_ = true;
}

void WorkerMachine::TearDown() {
    if (com_) CoUninitialize();
}

std::string WorkerMachine::Nt(const std::string& relative) const {
    std::string path = "T:\\" + relative;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

void WorkerMachine::MakeDir(const std::string& relative) const {
    ASSERT_EQ(::mkdir(Linux(relative).c_str(), 0755), 0) << relative;
}

void WorkerMachine::MakeFile(const std::string& relative, const std::string& bytes) const {
    std::ofstream(Linux(relative), std::ios::binary) << bytes;
}

std::string WorkerMachine::ReadFile(const std::string& relative) const {
    std::ifstream in(Linux(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> WorkerMachine::AddUsers(const std::string& name, int n) {
    const machine::Computer local = machine::LocalComputer();
    std::vector<std::string> names;
    machine::Transaction all;
    for (int i = 0; i < n; ++i) {
        machine::User user;
        user.name = name + std::to_string(i);
        EXPECT_EQ(machine::AddUser(machine::AccountRealm(local), user, std::nullopt),
                  machine::Status::ok);
        names.push_back(pc_ + "\\" + user.name);
    }
    all.commit();
    return names;
}

std::string WorkerMachine::Sid(const std::string& user) const {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sid_size = sizeof sid;
    char domain[256];
    DWORD domain_size = sizeof domain;
    SID_NAME_USE use;
    const std::string name = Account(user);
    EXPECT_TRUE(
        LookupAccountNameA(nullptr, name.c_str(), sid, &sid_size, domain, &domain_size, &use))
        << name;
    return SidText(sid);
}

}  // namespace workertest
