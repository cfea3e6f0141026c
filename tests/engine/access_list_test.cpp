// TAccessList against the real control: ACL.OCX registered in a fresh machine by regsvr, created
// through the registry, loading real files and directories of drive T: and writing their
// descriptors. Leaks of the strings that cross the interface show up under the leak checker.
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "engine/acl_lib_tlb.h"
#include "machine/accounts.h"
#include "support/temp_machine.h"
#include "support/tool_run.h"
#include "win/kernel.h"
#include "win/msgbox.h"

namespace {

namespace fs = std::filesystem;

std::u16string W(std::string_view text) { return winplat::Utf8ToUtf16(text); }
std::string A(std::u16string_view text) { return winplat::Utf16ToUtf8(text); }

class AccessListTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = machine_.MapDrive('T');
        fs::create_directory(folder_ + "/dir");
        std::ofstream(folder_ + "/dir/f.txt") << "x";
        pc_ = machine::LocalComputer().name;
        machine::User user;
        user.name = "alice";
        ASSERT_EQ(machine::AddUser(machine::AccountRealm(machine::LocalComputer()), user,
                                   std::nullopt),
                  machine::Status::ok);
        user.name = "j\xC3\xB6rg";
        ASSERT_EQ(machine::AddUser(machine::AccountRealm(machine::LocalComputer()), user,
                                   std::nullopt),
                  machine::Status::ok);
        const testsupport::ToolRun reg = testsupport::RegisterAclControl();
        ASSERT_EQ(reg.exit_code, 0) << reg.out << reg.err;
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    }
    void TearDown() override { CoUninitialize(); }

    static std::int16_t IndexOf(TAccessList& list, const std::string& name) {
        for (std::int16_t i = 0; i < list.Count(); ++i) {
            if (A(list.GetNames(i)) == name) return i;
        }
        return -1;
    }

    TempMachine machine_;
    MessageBoxRecorder boxes_;
    std::string folder_;
    std::string pc_;
};

TEST_F(AccessListTest, FirstCallConnectsTheInterfaceAndLaterCallsReuseIt) {
    TAccessList list;
    EXPECT_FALSE(list.Connected());
    EXPECT_EQ(list.Count(), 0);  // nothing loaded yet
    EXPECT_TRUE(list.Connected());
    list.SetPathName(u"T:\\dir", true);
    EXPECT_TRUE(list.Connected());
    EXPECT_GT(list.Count(), 0);
}

TEST_F(AccessListTest, EveryMemberOnADirectoryAndAFile) {
    TAccessList list;
    list.SetPathName(u"T:\\dir", true);
    const std::int16_t before = list.Count();
    // The drive's default descriptor: Everyone, full control, for the directory and its files.
    const std::int16_t everyone = IndexOf(list, "Everyone");
    ASSERT_GE(everyone, 0);
    EXPECT_EQ(list.GetRights(everyone), 0x00400040);

    const std::string alice = pc_ + "\\alice";
    list.AddItem(W(alice), 0x00010001);  // Read, both parts
    EXPECT_EQ(list.Count(), before + 1);
    std::int16_t at = IndexOf(list, alice);
    ASSERT_GE(at, 0);
    EXPECT_EQ(list.GetRights(at), 0x00010001);

    list.SetRights(at, 0x00030001);  // Read and Write on the directory itself
    EXPECT_EQ(list.GetRights(at), 0x00030001);
    EXPECT_EQ(IndexOf(list, alice), at);  // a put keeps every index

    list.SetPathName(u"T:\\dir", true);  // written, not only held by the control
    at = IndexOf(list, alice);
    ASSERT_GE(at, 0);
    EXPECT_EQ(list.GetRights(at), 0x00030001);

    list.DeleteItem(at);
    EXPECT_EQ(list.Count(), before);
    EXPECT_EQ(IndexOf(list, alice), -1);

    list.SetPathName(u"T:\\dir\\f.txt", false);
    list.AddItem(W(alice), 0x00000002);
    at = IndexOf(list, alice);
    ASSERT_GE(at, 0);
    EXPECT_EQ(list.GetRights(at), 0x00000002);
}

TEST_F(AccessListTest, TheDirectoryFlagReachesTheControl) {
    TAccessList list;
    list.SetPathName(u"T:\\dir", true);
    const std::int32_t as_directory = list.GetRights(IndexOf(list, "Everyone"));
    list.SetPathName(u"T:\\dir", false);
    const std::int32_t as_file = list.GetRights(IndexOf(list, "Everyone"));
    EXPECT_EQ(as_directory, 0x00400040);
    EXPECT_EQ(as_file & 0xFFFF0000, 0);  // a file has no directory part
}

TEST_F(AccessListTest, NamesCrossAsUtf16) {
    TAccessList list;
    list.SetPathName(u"T:\\dir", true);
    const std::string jorg = pc_ + "\\j\xC3\xB6rg";
    list.AddItem(W(jorg), 0x00010001);
    const std::int16_t at = IndexOf(list, jorg);
    ASSERT_GE(at, 0);
    EXPECT_EQ(list.GetNames(at), W(pc_) + u"\\j\u00F6rg");
}

// Text that is not well-formed UTF-16 is refused as an argument: converted with U+FFFD in
// place of a lone surrogate it would name the file or account called so.
TEST_F(AccessListTest, TextThatDoesNotConvertIsRefused) {
    std::ofstream(folder_ + "/dir/\xEF\xBF\xBD") << "r";
    TAccessList list;
    list.SetPathName(u"T:\\dir", true);
    const std::int16_t count = list.Count();
    const std::u16string lone(1, char16_t{0xD800});
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"load", [&] { list.SetPathName(u"T:\\dir\\" + lone, false); }},
        {"add", [&] { list.AddItem(W(pc_ + "\\alice") + lone, 1); }},
    };
    for (const auto& [what, call] : calls) {
        try {
            call();
            ADD_FAILURE() << what << ": nothing raised";
        } catch (const EOleSysError& e) {
            EXPECT_EQ(static_cast<std::uint32_t>(e.ErrorCode),
                      static_cast<std::uint32_t>(DISP_E_TYPEMISMATCH))
                << what;
        }
    }
    // The control still holds the directory as it was.
    EXPECT_EQ(list.Count(), count);
    EXPECT_EQ(IndexOf(list, pc_ + "\\alice"), -1);
}

TEST_F(AccessListTest, FailuresArriveAsEOleExceptionWithTheControlsNumber) {
    TAccessList list;
    list.SetPathName(u"T:\\dir", true);
    const std::int16_t count = list.Count();
    struct Case {
        const char* what;
        std::function<void()> call;
        std::int32_t number;
        const char* description;
    };
    const Case cases[] = {
        {"rights at Count", [&] { list.GetRights(count); }, 381, "Index out of range"},
        {"name at -1", [&] { list.GetNames(-1); }, 381, "Index out of range"},
        {"put at Count", [&] { list.SetRights(count, 1); }, 381, "Index out of range"},
        {"delete at Count", [&] { list.DeleteItem(count); }, 381, "Index out of range"},
        {"unknown account", [&] { list.AddItem(W(pc_ + "\\nobody"), 1); }, 1001,
         "Failed to Account Permission."},
        {"missing path", [&] { list.SetPathName(u"T:\\missing", true); }, 1003,
         "Failed to Set Path (Failed to Read Security Info) Error = 2"},
        {"UNC path", [&] { list.SetPathName(u"\\\\server\\share\\dir", true); }, 1008,
         "Path is not NTFS"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": nothing raised";
        } catch (const EOleException& e) {
            EXPECT_EQ(static_cast<std::uint32_t>(e.ErrorCode),
                      0x800A0000u + static_cast<std::uint32_t>(c.number))
                << c.what;
            EXPECT_EQ(AclErrorNumber(e), c.number) << c.what;
            EXPECT_EQ(e.Message(), c.description) << c.what;
        }
    }
    // After the failed load of a missing path the control holds that path with no entries.
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(AccessListTest, ManyCallsLeaveNoStringBehind) {
    TAccessList list;
    list.SetPathName(u"T:\\dir", true);
    list.AddItem(W(pc_ + "\\alice"), 0x00010001);
    for (int round = 0; round < 200; ++round) {
        for (std::int16_t i = 0; i < list.Count(); ++i) {
            EXPECT_FALSE(list.GetNames(i).empty());
        }
        try {
            list.GetNames(list.Count());
        } catch (const EOleException&) {
        }
        try {
            list.SetPathName(u"T:\\missing", true);
        } catch (const EOleException&) {
        }
        list.SetPathName(u"T:\\dir", true);
    }
}

}  // namespace
