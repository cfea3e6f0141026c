/*
 * Builds a benchmark tree in two stages: accounts first, then directories and files whose DACLs
 * draw on those accounts. The SIDs are looked up once and kept in a pool, so writing a descriptor
 * needs no further name lookup. One rotation counter runs through directories and files alike and
 * decides both which accounts an item gets and whether its list starts with a deny.
 */
#include "tree_generator.h"

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>

#include "machine/accounts.h"
#include "win/kernel.h"
#include "win/security.h"

namespace benchtree {

namespace {

// The buffer starts at the largest size a SID can have, so one lookup is enough, and is then cut
// to the length reported back.
std::vector<BYTE> SidOf(const std::string& account) {
    std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
    DWORD sid_size = static_cast<DWORD>(sid.size());
    char domain[256];
    DWORD domain_size = sizeof domain;
    SID_NAME_USE use;
    if (!LookupAccountNameA(nullptr, account.c_str(), sid.data(), &sid_size, domain, &domain_size,
                            &use)) {
        throw std::runtime_error("cannot look up " + account);
    }
    sid.resize(sid_size);
    return sid;
}

// Takes count SIDs from the pool starting at first and wrapping round, so the pool must not be
// empty when count is positive, and a count above the pool size repeats accounts.
void WriteDescriptor(const std::string& nt_path, const std::vector<std::vector<BYTE>>& sids,
                     std::size_t first, int count, bool directory) {
    // The list header takes 8 bytes and each ACE 8 plus its SID. Five 28-byte SIDs give 8 + 5 * 36
    // = 188. A directory has two ACEs per account and needs 368, which the doubled 376 covers.
    DWORD size = 8;
    for (int k = 0; k < count; ++k)
        size += 8 + static_cast<DWORD>(sids[(first + k) % sids.size()].size());
    if (directory) size *= 2;
    std::vector<BYTE> acl(size);
    PACL list = reinterpret_cast<PACL>(acl.data());
    InitializeAcl(list, size, ACL_REVISION);
    for (int k = 0; k < count; ++k) {
        PSID sid = const_cast<BYTE*>(sids[(first + k) % sids.size()].data());
        // Every third item denies its first account. Only the first ACE can be a deny, which keeps
        // denies ahead of allows.
        bool deny = k == 0 && first % 3 == 0;
        if (deny) {
            AddAccessDeniedAceEx(list, ACL_REVISION, directory ? CONTAINER_INHERIT_ACE : 0,
                                 FILE_ALL_ACCESS, sid);
        } else {
            AddAccessAllowedAceEx(list, ACL_REVISION, directory ? CONTAINER_INHERIT_ACE : 0,
                                  0x1200A9, sid);
        }
        if (directory) {
            AddAccessAllowedAceEx(list, ACL_REVISION, OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE,
                                  GENERIC_READ | GENERIC_EXECUTE, sid);
        }
    }
    DWORD error = SetNamedSecurityInfoA(const_cast<char*>(nt_path.c_str()), SE_FILE_OBJECT,
                                        DACL_SECURITY_INFORMATION, nullptr, nullptr, list, nullptr);
    if (error != ERROR_SUCCESS) {
        throw std::runtime_error("cannot write the descriptor of " + nt_path + ": " +
                                 std::to_string(error));
    }
}

}  // namespace

GeneratedTree GenerateTree(char drive, const std::string& linux_folder, const TreeShape& shape) {
    GeneratedTree tree;
    machine::Computer local = machine::LocalComputer();
    machine::RealmId realm = machine::AccountRealm(local);
    std::vector<std::vector<BYTE>> sids;
    for (int k = 0; k < shape.account_pool; ++k) {
        machine::User user;
        user.name = "benchuser" + std::to_string(k);
        machine::Status status = machine::AddUser(realm, user, std::nullopt);
        // An account left by an earlier run is reused, so generation can be repeated on the same
        // machine.
        if (status != machine::Status::ok && status != machine::Status::user_exists) {
            throw std::runtime_error("cannot add " + user.name);
        }
        tree.accounts.push_back(local.name + "\\" + user.name);
        sids.push_back(SidOf(tree.accounts.back()));
    }
    std::string nt_root = std::string(1, drive) + ":\\";
    std::size_t rotation = 0;
    // The inner loop advances made, so files_per_dir must be positive for this loop to end. With
    // 250 files and 100 per directory, the directories get 100, 100 and 50.
    for (int made = 0, dir = 0; made < shape.files; ++dir) {
        std::string dir_name = "dir" + std::to_string(dir);
        if (mkdir((linux_folder + "/" + dir_name).c_str(), 0755) != 0 && errno != EEXIST) {
            throw std::runtime_error("cannot make " + dir_name);
        }
        tree.directories.push_back(nt_root + dir_name);
        WriteDescriptor(tree.directories.back(), sids, rotation++, shape.accounts_per_item, true);
        for (int f = 0; f < shape.files_per_dir && made < shape.files; ++f, ++made) {
            std::string file_name = "file" + std::to_string(f) + ".txt";
            std::ofstream out(linux_folder + "/" + dir_name + "/" + file_name);
            if (!out) throw std::runtime_error("cannot make " + file_name);
            tree.files.push_back(nt_root + dir_name + "\\" + file_name);
            if (shape.file_descriptors) {
                WriteDescriptor(tree.files.back(), sids, rotation++, shape.accounts_per_item,
                                false);
            }
        }
    }
    return tree;
}

}  // namespace benchtree
