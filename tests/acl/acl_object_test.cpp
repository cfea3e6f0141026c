// The control's operations below COM where only they can be reached: a list whose size cannot be
// read, and an object without any list.
#include "acl_object.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "machine/accounts.h"
#include "support/temp_machine.h"
#include "win/kernel.h"
#include "win/msgbox.h"

namespace {

TEST(AclObject, AListWhoseSizeCannotBeReadIsToldInAMessageAndLoadsEmpty) {
    // A list of an unknown revision: the platform refuses to measure it.
    ACL bad{99, 0, sizeof(ACL), 0, 0};
    MessageBoxRecorder boxes;
    AclObject acl;
    acl.DecodePathAcl(&bad);
    acl.DecodePrinterAcl(&bad);
    EXPECT_EQ(acl.Count(), 0);
    const std::vector<MessageBoxRequest> shown = boxes.requests();
    ASSERT_EQ(shown.size(), 2u);
    for (const MessageBoxRequest& box : shown) {
        EXPECT_EQ(box.text, "GetAclInformation Failed, GetLastError= 1336");
        EXPECT_EQ(box.caption, "ACL Error");
        EXPECT_EQ(box.type, MB_OK | MB_ICONEXCLAMATION);
    }
}

TEST(AclObject, RemovingFromAnObjectWithoutAListWritesNothing) {
    TempMachine machine;
    const std::string folder = machine.MapDrive('T');
    machine::User user;
    user.name = "alice";
    ASSERT_EQ(machine::AddUser(machine::AccountRealm(machine::LocalComputer()), user, std::nullopt),
              machine::Status::ok);
    std::ofstream(folder + "/open.txt") << "x";
    char path[] = "T:\\open.txt";
    ASSERT_EQ(SetNamedSecurityInfoA(path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    AclObject acl;
    acl.SetPathName(path, FALSE);
    EXPECT_EQ(acl.RemoveAccountAces("alice"), ERROR_SUCCESS);
    PACL dacl = reinterpret_cast<PACL>(1);
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoA(path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, &dacl, nullptr, &sd),
              ERROR_SUCCESS);
    EXPECT_EQ(dacl, nullptr) << "everyone keeps full control";
    LocalFree(sd);
}

}  // namespace
