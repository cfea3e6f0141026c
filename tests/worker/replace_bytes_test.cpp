// A replace leaves each item exactly the bytes that emptying its list and adding the snapshot's
// accounts in the snapshot's order through the control gives, however it gets there: checked
// byte for byte against that algorithm, run on a twin of each item.
#include <sys/xattr.h>

#include <string>
#include <vector>

#include "engine/perms_convert.h"
#include "engine/snap_thread.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/security.h"
#include "worker_fixture.h"

namespace workertest {
namespace {

constexpr BYTE kInheritAll = 3;   // object and container inherit
constexpr BYTE kFileInherit = 9;  // object inherit, inherit only
constexpr BYTE kDirEntry = 2;     // container inherit
constexpr DWORD kRead = 0x1200A9;

// Takes one 16-bit half of a code; the caller splits the file and directory parts first.
std::string Letters(std::int32_t code) {
    std::string letters;
    CodeToLetters(static_cast<TPermCode>(code), letters);
    return letters;
}

class ReplaceBytes : public WorkerMachine {
  protected:
    // The algorithm a replace must match: an empty list, then each account added in order.
    void RemoveAllThenAdd(const std::string& nt_path, bool is_dir,
                          const std::vector<std::pair<std::string, std::int32_t>>& accounts) {
        // A bare header with no entries is an empty list, which grants nothing, whereas a null
        // list would grant everyone full access. The accounts are added later through the control.
        ACL empty;
        ASSERT_TRUE(InitializeAcl(&empty, sizeof empty, ACL_REVISION));
        std::string path = nt_path;
        ASSERT_EQ(SetNamedSecurityInfoA(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                        nullptr, nullptr, &empty, nullptr),
                  0u);
        TAccessList acl;
        // The path goes in first because the additions apply to the object it names. Each char
        // becomes one UTF-16 unit, which is right for ASCII names only.
        acl.SetPathName(std::u16string(nt_path.begin(), nt_path.end()), is_dir);
        for (const auto& [account, code] : accounts)
            acl.AddItem(std::u16string(account.begin(), account.end()), code);
    }
};

// Each case builds two objects with the same stored list, applies a snapshot to one, runs
// RemoveAllThenAdd on the other and compares the stored descriptors. The cases vary what could
// make the two ways differ: account order, entries that must go, denies, a SID without a name, the
// list's revision and a missing list.
TEST_F(ReplaceBytes, EveryItemEndsAsEmptyingItAndAddingTheSnapshotsAccountsInOrder) {
    const std::string alice = Sid("alice"), bob = Sid("bob"), carol = Sid("carol");
    const std::string nobody = "S-1-5-21-1-2-3-4242";  // a SID no account has
    // The snapshot's codes: file part low, directory part high (Read 1, Write 2, No Access 0x80).
    constexpr std::int32_t kFileR = 0x01, kFileRW = 0x03, kFileNone = 0x80;
    constexpr std::int32_t kDirR = 0x00010001, kDirRW = 0x00030003, kDirDeny = 0x00800080;
    const struct Case {
        const char* what;
        bool is_dir;
        std::vector<Ace> stored;
        std::vector<std::pair<std::string, std::int32_t>> snapshot;  // by user name
        // Zero, which the cases that leave it out get, means the stored revision is not touched.
        BYTE revision = 0;  // of the stored list, when not the one WriteDacl gives
    } cases[] = {
        {"file, the same accounts changed",
         false,
         {{0, 0, kRead, alice}, {0, 0, kRead, bob}},
         {{"alice", kFileRW}, {"bob", kFileR}}},
        {"file, accounts in another order",
         false,
         {{0, 0, kRead, alice}, {0, 0, kRead, bob}, {0, 0, kRead, carol}},
         {{"carol", kFileR}, {"alice", kFileRW}, {"bob", kFileR}}},
        {"file, an account the snapshot does not name",
         false,
         {{0, 0, kRead, alice}, {0, 0, kFullControl, kEveryone}, {0, 0, kRead, bob}},
         {{"bob", kFileRW}, {"alice", kFileR}}},
        {"file, a deny among them",
         false,
         {{1, 0, kFullControl, bob}, {0, 0, kRead, alice}},
         {{"alice", kFileNone}, {"bob", kFileRW}}},
        {"file, a new account and one that goes",
         false,
         {{0, 0, kRead, alice}, {0, 0, kRead, bob}},
         {{"alice", kFileR}, {"carol", kFileRW}}},
        {"file, an entry without a name",
         false,
         {{0, 0, kRead, alice}, {0, 0, kRead, nobody}},
         {{"alice", kFileRW}}},
        {"file, a list of another revision",
         false,
         {{0, 0, kRead, bob}, {0, 0, kRead, alice}},
         {{"alice", kFileRW}, {"bob", kFileR}},
         ACL_REVISION_DS},
        {"directory, the same accounts changed",
         true,
         {{0, kFileInherit, 0x80000000, alice},
          {0, kDirEntry, kRead, alice},
          {0, kFileInherit, 0x80000000, bob},
          {0, kDirEntry, kRead, bob}},
         {{"alice", kDirRW}, {"bob", kDirR}}},
        {"directory, accounts in another order and a deny",
         true,
         {{0, kInheritAll, kRead, alice}, {0, kInheritAll, kRead, bob}},
         {{"bob", kDirDeny}, {"alice", kDirRW}}},
        {"directory, an account the snapshot does not name",
         true,
         {{0, kInheritAll, kFullControl, kEveryone}, {0, kInheritAll, kRead, carol}},
         {{"carol", kDirR}}},
        {"directory without a list of its own", true, {}, {{"alice", kDirR}, {"bob", kDirRW}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Numbered names, item0 and twin0 first, give each case its own objects, so nothing left
        // by an earlier case counts.
        const std::string item = "item" + std::to_string(n), twin = "twin" + std::to_string(n);
        ++n;
        for (const std::string& name : {item, twin}) {
            if (c.is_dir) {
                MakeDir(name);
            } else {
                MakeFile(name, "x");
            }
            // No entries here means that no list is written at all, not that an empty one is, so
            // the last case starts with what MakeDir leaves.
            if (!c.stored.empty()) {
                ASSERT_EQ(WriteDacl(Nt(name), c.stored), 0u);
            }
            if (c.revision != 0) {
                std::string bytes = StoredDescriptor(Linux(name));
                // A self-relative descriptor holds the DACL's offset as a little-endian number at
                // byte 16, and its two low bytes are read here: 0x14 and 0x00 give 20. The BYTE
                // casts keep a char of 0x80 or more from being sign-extended.
                const std::size_t dacl = static_cast<BYTE>(bytes.at(16)) |
                                         static_cast<std::size_t>(static_cast<BYTE>(bytes.at(17)))
                                             << 8;
                // The revision is the first byte of an ACL, so changing it in place moves nothing
                // else in the descriptor.
                bytes.at(dacl) = static_cast<char>(c.revision);
                ASSERT_EQ(setxattr(Linux(name).c_str(), "user.ntsd", bytes.data(), bytes.size(), 0),
                          0);
            }
        }
        // The snapshot names the item and not its twin, which is left to RemoveAllThenAdd.
        std::string snapshot =
            "I|1\r\n" + std::string(c.is_dir ? "D|" : "F|") + "\\" + item + "\r\n";
        // Collects the same names and codes in the same order for the twin, as the order of adding
        // shapes the list.
        std::vector<std::pair<std::string, std::int32_t>> accounts;
        for (const auto& [user, code] : c.snapshot) {
            accounts.push_back({Account(user), code});
            // A file's line carries the letters of the low half only. A directory's line has a
            // second field from the high half, so 0x00010001 gives the letters for 1 twice.
            snapshot += "A|" + Account(user) + "|" + Letters(code & 0xFFFF) +
                        (c.is_dir ? "|" + Letters(code >> 16) : std::string()) + "\r\n";
        }
        MakeFile("snap.snp", snapshot + "E|\r\n");
        TAccessList acl;
        ASSERT_TRUE(StartSnapshotApply("T:\\snap.snp", "T:\\", 1, acl, nullptr, true, nullptr));
        RemoveAllThenAdd(Nt(twin), c.is_dir, accounts);
        EXPECT_EQ(StoredDescriptor(Linux(item)), StoredDescriptor(Linux(twin)));
        // Two missing descriptors would also compare equal, so the item's must be shown to exist.
        EXPECT_FALSE(StoredDescriptor(Linux(item)).empty());
    }
}

}  // namespace
}  // namespace workertest
