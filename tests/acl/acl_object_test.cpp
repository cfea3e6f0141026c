// The control's operations below COM where only they can be reached: a list whose size cannot be
// read, an object without any list, and memory that runs out while a write builds its list.
#include "acl_object.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "acl_ctrl.h"
#include "acl_ids.h"
#include "acl_io.h"
#include "machine/accounts.h"
#include "support/temp_machine.h"
#include "support/variants.h"
#include "win/kernel.h"
#include "win/msgbox.h"

namespace {

TEST(AclObject, AListWhoseSizeCannotBeReadIsToldInAMessageAndLoadsEmpty) {
    // A list of an unknown revision: the platform refuses to measure it.
    ACL bad{99, 0, sizeof(ACL), 0, 0};
    // The recorder has to exist before the decoding starts, so that the message boxes are captured
    // as requests.
    MessageBoxRecorder boxes;
    AclObject acl;
    acl.DecodePathAcl(&bad);
    acl.DecodePrinterAcl(&bad);
    EXPECT_EQ(acl.Count(), 0);
    const std::vector<MessageBoxRequest> shown = boxes.requests();
    // Each of the two decoders reports the failure on its own, hence one box for the path call and
    // one for the printer call. Error 1336 is the system's code for an invalid ACL.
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
    // An array rather than a literal, because the security functions here take a writable string.
    char path[] = "T:\\open.txt";
    // Stores a null DACL, so the object loaded below has no list at all, as opposed to an empty
    // one.
    ASSERT_EQ(SetNamedSecurityInfoA(path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    AclObject acl;
    acl.SetPathName(path, FALSE);
    EXPECT_EQ(acl.RemoveAccountAces("alice"), ERROR_SUCCESS);
    // Starts from an address that is not null, so the null found afterwards must have been written
    // by the call.
    PACL dacl = reinterpret_cast<PACL>(1);
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoA(path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, &dacl, nullptr, &sd),
              ERROR_SUCCESS);
    EXPECT_EQ(dacl, nullptr) << "everyone keeps full control";
    LocalFree(sd);
}

// The bytes of an object's stored list (empty when it has none or cannot be read).
std::vector<BYTE> StoredDacl(const std::string& object, SE_OBJECT_TYPE type) {
    // Failure and a missing list both give an empty vector, so a test that compares two results
    // must first make sure that one of them is not empty.
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoA(object.c_str(), type, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &dacl, nullptr, &sd) != ERROR_SUCCESS)
        return {};
    std::vector<BYTE> bytes;
    if (dacl) {
        const auto* b = reinterpret_cast<const BYTE*>(dacl);
        // AclSize covers the header and the entries, so the copy holds the complete list. The list
        // lies inside the descriptor and has to be copied before that is freed.
        bytes.assign(b, b + dacl->AclSize);
    }
    LocalFree(sd);
    return bytes;
}

// What a caller sees of one failed call. On success the code is 0 and the description is empty,
// since the exception record starts zeroed.
struct Raised {
    HRESULT hr;
    SCODE scode;
    std::string description;
    DWORD lastError;
};

// One call of the control's own dispatch interface; args as the caller writes them, left to right.
Raised Call(IDispatch* acl, DISPID id, WORD flags, std::vector<VARIANT> args) {
    // A property put returns no value, so it gets no place for a result.
    const bool put = flags == DISPATCH_PROPERTYPUT;
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO excep{};
    UINT argErr = 0;
    SetLastError(0);
    Raised out{};
    out.hr = InvokeInOrder(acl, id, flags, args, put ? nullptr : &result, &excep, &argErr);
    // Taken straight after the call, before the string conversion and the frees can disturb it.
    out.lastError = GetLastError();
    out.scode = excep.scode;
    if (excep.bstrDescription) out.description = winplat::utf8_from_bstr(excep.bstrDescription);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrHelpFile);
    VariantClear(&result);
    // The vector is a copy, but its VARIANTs hold the same string pointers as the caller's.
    // Clearing them here frees those strings, so arguments must be built anew for each call.
    for (VARIANT& v : args) VariantClear(&v);
    return out;
}

// Stands in for the allocator and reports failure whatever size is asked for.
HLOCAL NoMemory(UINT, SIZE_T) { return nullptr; }

// Memory runs out for every list the control builds while it lives.
struct OutOfMemory {
    OutOfMemory() { SetAclBlockAllocatorForTesting(&NoMemory); }
    // Passing null takes the failing allocator out again, also when the scope is left early.
    ~OutOfMemory() { SetAclBlockAllocatorForTesting(nullptr); }
    // A copy would remove the failing allocator when it is destroyed, while the first object still
    // counts on it.
    OutOfMemory(const OutOfMemory&) = delete;
    OutOfMemory& operator=(const OutOfMemory&) = delete;
};

TEST(AclObject, MemoryThatRunsOutInAWriteIsError7AndChangesNothing) {
    TempMachine machine;
    const std::string folder = machine.MapDrive('T');
    machine::User user;
    user.name = "alice";
    ASSERT_EQ(machine::AddUser(machine::AccountRealm(machine::LocalComputer()), user, std::nullopt),
              machine::Status::ok);
    ASSERT_EQ(machine::AddPrinter("LaserJet", ""), machine::Status::ok);
    ASSERT_EQ(::mkdir((folder + "/dir").c_str(), 0755), 0);
    std::ofstream(folder + "/file.txt") << "x";

    // Directories, files and printers are each tried with adding and with setting rights, and
    // removal is tried on a directory and a printer.
    enum class Kind { Dir, File, Printer };
    struct Case {
        const char* what;
        Kind kind;
        DISPID member;
        DWORD scode;
        const char* description;
        DWORD lastError;
    } cases[] = {
        {"directory add", Kind::Dir, dispidAddItem, 0x800A0007, "Failed to AddItem - Out of Memory",
         0x800A0007},
        {"directory rights", Kind::Dir, dispidRights, 0x800A0007,
         "Failed to SetRights - Out of Memory", 0x800A0007},
        {"file add", Kind::File, dispidAddItem, 0x800A0007, "Failed to AddItem - Out of Memory",
         0x800A0007},
        {"file rights", Kind::File, dispidRights, 0x800A0007, "Failed to SetRights - Out of Memory",
         0x800A0007},
        {"printer add", Kind::Printer, dispidAddItem, 0x800A0007,
         "Failed to AddItem - Out of Memory", 0x800A0007},
        {"printer rights", Kind::Printer, dispidRights, 0x800A0007,
         "Failed to SetRights - Out of Memory", 0x800A0007},
        // Removal tells no causes apart.
        {"directory delete", Kind::Dir, dispidDeleteItem, 0x800A03E8,
         "Failed to Remove Name during Permission change.", 1000},
        {"printer delete", Kind::Printer, dispidDeleteItem, 0x800A03E8,
         "Failed to Remove Name during Permission change.", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new control for each case keeps the list of one object from reaching the next.
        CAclCtrl ctrl;
        // With FALSE the interface is returned without an added reference, so it must not be
        // released and is valid only while ctrl lives.
        IDispatch* acl = ctrl.GetIDispatch(FALSE);
        const std::string object = c.kind == Kind::Dir    ? "T:\\dir"
                                   : c.kind == Kind::File ? "T:\\file.txt"
                                                          : "LaserJet";
        const SE_OBJECT_TYPE type = c.kind == Kind::Printer ? SE_PRINTER : SE_FILE_OBJECT;
        const Raised load = c.kind == Kind::Printer
                                ? Call(acl, dispidSetPrinterName, DISPATCH_METHOD, {Text(object)})
                                : Call(acl, dispidSetPathName, DISPATCH_METHOD,
                                       {Text(object), Bool(c.kind == Kind::Dir)});
        ASSERT_EQ(load.hr, S_OK) << load.description;
        // The snapshots and the changes below use index 0, which needs at least one entry.
        ASSERT_GT(ctrl.GetCount(), 0);
        // The state before the change is recorded twice, as stored bytes and as the control's own
        // answers, because a failed write must leave both alone.
        const std::vector<BYTE> stored = StoredDacl(object, type);
        const std::string name = ctrl.GetNames(0);
        const LONG rights = ctrl.GetRights(0);
        const std::string details = ctrl.GetDetails(0);
        const SHORT count = ctrl.GetCount();
        // The rights code depends on the kind of object. It has to change the stored list, since
        // the last check of the loop expects different bytes after the retry.
        const LONG code = c.kind == Kind::Printer ? 2 : 0x000F000F;
        // A function rather than a prepared argument list, because the same change runs twice and
        // Call frees the arguments it is given.
        auto change = [&] {
            if (c.member == dispidAddItem)
                return Call(acl, dispidAddItem, DISPATCH_METHOD, {Text("alice"), I4(code)});
            if (c.member == dispidRights)
                return Call(acl, dispidRights, DISPATCH_PROPERTYPUT, {I2(0), I4(code)});
            return Call(acl, dispidDeleteItem, DISPATCH_METHOD, {I2(0)});
        };
        Raised failed{};
        {
            // The failing allocator lives only for this one call. Loading and recording came
            // before it, and the checks and the retry run with the normal allocator.
            OutOfMemory none;
            failed = change();
        }
        // The call must report an exception to its caller; the code and text then depend on the
        // member, as the table lists them.
        EXPECT_EQ(failed.hr, DISP_E_EXCEPTION);
        EXPECT_EQ(static_cast<DWORD>(failed.scode), c.scode);
        EXPECT_EQ(failed.description, c.description);
        EXPECT_EQ(failed.lastError, c.lastError);
        EXPECT_EQ(StoredDacl(object, type), stored) << "nothing was written";
        // The control's list in memory must match the snapshot as well, so a failed write does not
        // show the new value as if it had been stored.
        EXPECT_EQ(ctrl.GetCount(), count);
        EXPECT_EQ(ctrl.GetNames(0), name);
        EXPECT_EQ(ctrl.GetRights(0), rights);
        EXPECT_EQ(ctrl.GetDetails(0), details);

        // With memory back the same call goes through: only the allocation stood in its way.
        const Raised retried = change();
        EXPECT_EQ(retried.hr, S_OK) << retried.description;
        // Proves that the change is one that alters the stored bytes; without this, the equality
        // checked after the failure would mean little.
        EXPECT_NE(StoredDacl(object, type), stored);
    }
}

TEST(AclObject, RemovingAnAccountWithoutAcesSucceedsAndKeepsTheList) {
    TempMachine machine;
    const std::string folder = machine.MapDrive('T');
    machine::User user;
    user.name = "alice";
    ASSERT_EQ(machine::AddUser(machine::AccountRealm(machine::LocalComputer()), user, std::nullopt),
              machine::Status::ok);
    std::ofstream(folder + "/kept.txt") << "x";
    AclObject acl;
    acl.SetPathName("T:\\kept.txt", FALSE);
    // The file gets no explicit list here, so these are the bytes it has by default.
    const std::vector<BYTE> before = StoredDacl("T:\\kept.txt", SE_FILE_OBJECT);
    // StoredDacl also returns nothing when reading fails, so without this check two failed reads
    // would pass as an unchanged list.
    ASSERT_FALSE(before.empty());
    // Having nothing to remove counts as success, so a caller cannot tell from the result whether
    // the account had entries.
    EXPECT_EQ(acl.RemoveAccountAces("alice"), ERROR_SUCCESS);
    EXPECT_EQ(StoredDacl("T:\\kept.txt", SE_FILE_OBJECT), before);
    EXPECT_EQ(acl.Count(), 1) << "the entries wait for the next load";
}

}  // namespace
