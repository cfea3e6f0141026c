/*
 * Prepares the accounts, the mapped drive and COM for a test, and gives the test helpers for
 * paths, files and accounts on top of them. SetUp fills folder_ and pc_ before the test body runs;
 * the file helpers build on the first and the account names on the second.
 */
#include "worker_fixture.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "machine/accounts.h"
#include "machine/store.h"
#include "win/com.h"
#include "win/kernel.h"

namespace workertest {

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
    const ToolRun reg = testsupport::RegisterAclControl();
    ASSERT_EQ(reg.exit_code, 0) << reg.out << reg.err;
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    com_ = true;
}

void WorkerMachine::TearDown() {
    // GoogleTest calls TearDown even when a fatal assertion ended SetUp early, so com_ pairs
    // CoUninitialize with a CoInitialize that succeeded.
    if (com_) CoUninitialize();
}

std::string WorkerMachine::Nt(const std::string& relative) const {
    // Callers may write either slash: "a/b" becomes T:\a\b.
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
    WriteBytes(Linux(relative), bytes);
}

std::string WorkerMachine::ReadFile(const std::string& relative) const {
    return ReadBytes(Linux(relative));
}

std::vector<std::string> WorkerMachine::AddUsers(const std::string& name, int n) {
    const machine::Computer local = machine::LocalComputer();
    std::vector<std::string> names;
    machine::Transaction all;
    for (int i = 0; i < n; ++i) {
        machine::User user;
        user.name = name + std::to_string(i);
        // ASSERT_EQ needs a function returning void, so a failed add is recorded here and its name
        // is still returned.
        EXPECT_EQ(machine::AddUser(machine::AccountRealm(local), user, std::nullopt),
                  machine::Status::ok);
        names.push_back(pc_ + "\\" + user.name);
    }
    // One commit after the loop covers the whole batch of users.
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
    return testsupport::SidText(sid);
}

}  // namespace workertest
