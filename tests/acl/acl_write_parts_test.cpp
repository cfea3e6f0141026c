// What a change through the dispatch interface keeps of a file's descriptor beside its list.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include "acl_fixture.h"
#include "win/kernel.h"

using namespace acltest;

namespace {

// The owner and group an object reads with, as SID texts.
std::pair<std::string, std::string> OwnerAndGroup(const std::string& ntPath) {
    PSID owner = nullptr, group = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    EXPECT_EQ(GetNamedSecurityInfoA(ntPath.c_str(), SE_FILE_OBJECT,
                                    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, &owner,
                                    &group, nullptr, nullptr, &sd),
              0u);
    if (sd == nullptr) return {};
    std::pair<std::string, std::string> parts{testsupport::SidText(owner),
                                              testsupport::SidText(group)};
    LocalFree(sd);
    return parts;
}

class AclWriteParts : public AclControlTest {
  public:  // named by the table of writes
    void AddAlice() { AddItem(pc_ + "\\alice", 0x000F000F); }
    void ChangeAlice() { SetRights(IndexOf(pc_ + "\\alice"), 0x000F000F); }
    void DeleteAlice() { DeleteItem(IndexOf(pc_ + "\\alice")); }
};

// A change rewrites the list and nothing else of the descriptor: owner, group, the list's
// protection and control bits stay as stored, also where another program changed them after
// the load, and also for a file that has no descriptor of its own yet.
TEST_F(AclWriteParts, AChangeKeepsWhatTheDescriptorHoldsBesideTheList) {
    const std::vector<BYTE> bob = testsupport::SidBytes(bob_);
    const std::vector<BYTE> corpBob = testsupport::SidBytes(corpBob_);
    const std::vector<BYTE> admins = testsupport::SidBytes(kAdmins);
    enum class Stored { none, plain, protectedList, autoInherited };
    const struct {
        const char* what;
        Stored stored;
        bool ownerChangedAfterLoad;
    } cases[] = {
        {"own descriptor", Stored::plain, false},
        {"protected list", Stored::protectedList, false},
        {"a control bit of another program", Stored::autoInherited, false},
        {"owner changed by another program after the load", Stored::plain, true},
        {"no descriptor of its own", Stored::none, false},
    };
    const struct {
        const char* what;
        void (AclWriteParts::*write)();
    } writes[] = {{"AddItem", &AclWriteParts::AddAlice},
                  {"Rights put", &AclWriteParts::ChangeAlice},
                  {"DeleteItem", &AclWriteParts::DeleteAlice}};
    auto control = [](const std::string& stored) {
        return static_cast<WORD>(static_cast<BYTE>(stored.at(2)) | static_cast<BYTE>(stored.at(3))
                                                                       << 8);
    };
    int n = 0;
    for (const auto& c : cases) {
        for (const auto& w : writes) {
            SCOPED_TRACE(std::string(c.what) + ", " + w.what);
            // Without a descriptor of its own, the file inherits the same list from its folder.
            const std::string folder = "kept" + std::to_string(n++);
            MakeDir(folder);
            if (c.stored == Stored::none) {
                ASSERT_EQ(WriteDacl(Ntfs(folder),
                                    {{0, 3, 0x1200A9, alice_}, {0, 3, 0x1F01FF, kEveryone}}),
                          0u);
            }
            const std::string name = folder + "\\f";
            const std::string file = MakeFile(name);
            if (c.stored != Stored::none) {
                ASSERT_EQ(WriteDacl(file, {{0, 0, 0x1200A9, alice_}, {0, 0, 0x1F01FF, kEveryone}}),
                          0u);
                std::string path = file;
                ASSERT_EQ(
                    SetNamedSecurityInfoA(path.data(), SE_FILE_OBJECT,
                                          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION,
                                          const_cast<BYTE*>(bob.data()),
                                          const_cast<BYTE*>(admins.data()), nullptr, nullptr),
                    0u);
                // SE_DACL_PROTECTED, SE_DACL_AUTO_INHERITED: the high byte of the control.
                const BYTE bit = c.stored == Stored::protectedList   ? 0x10
                                 : c.stored == Stored::autoInherited ? 0x04
                                                                     : 0;
                std::string bytes = StoredDescriptor(Linux(name));
                bytes[3] = static_cast<char>(bytes[3] | bit);
                ASSERT_EQ(
                    ::setxattr(Linux(name).c_str(), "user.ntsd", bytes.data(), bytes.size(), 0), 0);
            }
            auto [owner, group] = OwnerAndGroup(file);
            const WORD controlBefore =
                c.stored == Stored::none ? 0 : control(StoredDescriptor(Linux(name)));

            Load(file, false);
            if (w.write == &AclWriteParts::AddAlice) DeleteAlice();  // so that the add adds
            if (c.ownerChangedAfterLoad) {
                std::string path = file;
                ASSERT_EQ(SetNamedSecurityInfoA(
                              path.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                              const_cast<BYTE*>(corpBob.data()), nullptr, nullptr, nullptr),
                          0u);
                owner = corpBob_;
            }
            (this->*w.write)();

            EXPECT_EQ(OwnerAndGroup(file), std::make_pair(owner, group));
            const WORD kept = static_cast<WORD>(~(SE_DACL_PRESENT | SE_SELF_RELATIVE));
            EXPECT_EQ(control(StoredDescriptor(Linux(name))) & kept, controlBefore & kept);
        }
    }
}

}  // namespace
