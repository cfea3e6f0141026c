// The control's errors as hosts see them: DISP_E_EXCEPTION with the control's code and fixed
// description, and the thread's last error as the control left it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "acl_fixture.h"
#include "acl_ids.h"
#include "machine/drives.h"

using namespace acltest;

namespace {

// Adds one shared check to the fixture, so each test states an error as its code, description and
// last error.
class AclErrors : public AclControlTest {
  protected:
    // The cast is needed because SCODE is signed while the expected codes have the top bit set.
    // For the control's own errors the last error is the low word of the code, as in 0x800A03EB
    // and 1003 (0x3EB); the index error leaves its whole code, 0x800A017D, whose low word is 381.
    void ExpectError(const Outcome& o, DWORD scode, const std::string& description,
                     DWORD lastError) {
        EXPECT_EQ(o.hr, DISP_E_EXCEPTION);
        EXPECT_EQ(static_cast<DWORD>(o.scode), scode);
        EXPECT_EQ(o.description, description);
        EXPECT_EQ(o.lastError, lastError);
    }
};

// With two entries the valid indexes are 0 and 1, so -1 and 2 are the nearest misses, and the
// other two are the limits of SHORT.
TEST_F(AclErrors, IndexesOutsideTheListAre381) {
    const std::string file = MakeFile("two.txt");
    ASSERT_EQ(WriteDacl(file, {{0, 0, 0x1200A9, alice_}, {0, 0, 0x1F01FF, kEveryone}}),
              ERROR_SUCCESS);
    Load(file, false);
    const std::vector<Entry> before = Entries();
    const std::string stored = StoredDescriptor(Linux("two.txt"));
    for (SHORT index : {SHORT{-1}, SHORT{2}, SHORT{-32768}, SHORT{32767}}) {
        SCOPED_TRACE(index);
        // The elements of a braced list are evaluated in order, so the five calls run one after
        // another before the first is checked.
        const Outcome outcomes[] = {
            Invoke(dispidDeleteItem, DISPATCH_METHOD, {Arg::Short(index)}),
            Invoke(dispidRights, DISPATCH_PROPERTYGET, {Arg::Short(index)}),
            Put(dispidRights, {Arg::Short(index)}, Arg::Long(0x40)),
            Invoke(dispidNames, DISPATCH_PROPERTYGET, {Arg::Short(index)}),
            Invoke(dispidDetails, DISPATCH_PROPERTYGET, {Arg::Short(index)}),
        };
        for (const Outcome& o : outcomes)
            ExpectError(o, 0x800A017D, "Index out of range", 0x800A017D);
    }
    // The list is compared as the control reports it and the descriptor as the file stores it,
    // since a refused call must change neither.
    EXPECT_EQ(Entries(), before);
    EXPECT_EQ(StoredDescriptor(Linux("two.txt")), stored);
}

TEST_F(AclErrors, AMissingPathIs1003WithTheSystemNumber) {
    const std::string file = MakeFile("here.txt");
    Load(file, false);
    // Shows that the list was filled, so that the zero after the failed call proves it was
    // emptied.
    ASSERT_GT(Count(), 0);
    // The number at the end of the description is the system's: 2 for a missing file in an
    // existing folder, and 3 below when the folder itself is missing.
    ExpectError(
        Invoke(dispidSetPathName, DISPATCH_METHOD, {Arg::Text(Ntfs("gone.txt")), Arg::Bool(false)}),
        0x800A03EB, "Failed to Set Path (Failed to Read Security Info) Error = 2", 1003);
    EXPECT_EQ(Count(), 0);
    ExpectError(Invoke(dispidSetPathName, DISPATCH_METHOD,
                       {Arg::Text(Ntfs("nodir\\gone.txt")), Arg::Bool(false)}),
                0x800A03EB, "Failed to Set Path (Failed to Read Security Info) Error = 3", 1003);
    // The missing path stays loaded: a change goes to it and fails.
    ExpectError(Invoke(dispidAddItem, DISPATCH_METHOD, {Arg::Text("alice"), Arg::Long(5)}),
                0x800A03E9, "Failed to Account Permission.", 1001);
}

TEST_F(AclErrors, PathsOffAnNtfsVolumeAre1008AndKeepTheLoadedObject) {
    const std::string file = MakeFile("kept.txt");
    ASSERT_EQ(WriteDacl(file, {{0, 0, 0x1200A9, alice_}}), ERROR_SUCCESS);
    machine::MapDrive('P', "/proc");  // a file system that cannot keep descriptors
    // A drive without a medium: its folder is gone, so its volume cannot be read.
    const std::string medium = Linux("medium");
    ASSERT_EQ(::mkdir(medium.c_str(), 0755), 0);
    machine::MapDrive('M', medium);
    // The folder goes only after the drive is mapped to it, so the letter stays known while its
    // target no longer exists.
    ASSERT_EQ(::rmdir(medium.c_str()), 0);
    Load(file, false);
    const std::vector<Entry> before = Entries();
    // "T:" and "T:x" are no volume roots: the root of a path is its first three characters.
    for (const std::string& path :
         {std::string("\\\\server\\share\\dir"), std::string("P:\\"), std::string("P:\\self"),
          std::string("Q:\\unmapped"), std::string(""), std::string("M:\\"),
          std::string("M:\\dir"), std::string("T:"), std::string("T:kept.txt")}) {
        SCOPED_TRACE(path);
        ExpectError(Invoke(dispidSetPathName, DISPATCH_METHOD, {Arg::Text(path), Arg::Bool(true)}),
                    0x800A03F0, "Path is not NTFS", 1008);
        // Unlike a missing path, a path refused for its volume leaves the loaded entries in place.
        EXPECT_EQ(Entries(), before);
    }
    // The loaded object is still the file: a change goes to it.
    AddItem("bob", 0x01);
    EXPECT_EQ(ReadDacl(file).back().sid, bob_);
}

// An empty list has no valid index, so the indexed members stop at index 0, while adding takes no
// index and fails with its own error.
TEST_F(AclErrors, ChangesBeforeAnyLoadAre1001And381) {
    ExpectError(Invoke(dispidAddItem, DISPATCH_METHOD, {Arg::Text("alice"), Arg::Long(5)}),
                0x800A03E9, "Failed to Account Permission.", 1001);
    ExpectError(Invoke(dispidDeleteItem, DISPATCH_METHOD, {Arg::Short(0)}), 0x800A017D,
                "Index out of range", 0x800A017D);
    ExpectError(Put(dispidRights, {Arg::Short(0)}, Arg::Long(5)), 0x800A017D, "Index out of range",
                0x800A017D);
}

TEST_F(AclErrors, WritersThatFailRaiseTheirMembersErrors) {
    const std::string file = MakeFile("vanishing.txt");
    ASSERT_EQ(WriteDacl(file, {{0, 0, 0x1200A9, alice_}}), ERROR_SUCCESS);
    Load(file, false);
    // Removing the file behind the control's back leaves it with a filled list, so index 0 is
    // still accepted and the failure comes from the write.
    ASSERT_EQ(::unlink(Linux("vanishing.txt").c_str()), 0);
    ExpectError(Put(dispidRights, {Arg::Short(0)}, Arg::Long(0x40)), 0x800A03EA,
                "Failed to SetRights", 1002);
    ExpectError(Invoke(dispidAddItem, DISPATCH_METHOD, {Arg::Text("bob"), Arg::Long(5)}),
                0x800A03E9, "Failed to Account Permission.", 1001);
    ExpectError(Invoke(dispidDeleteItem, DISPATCH_METHOD, {Arg::Short(0)}), 0x800A03E8,
                "Failed to Remove Name during Permission change.", 1000);
    // The entry is still the one loaded: the stored mask 0x1200A9 is reported as rights 5, and
    // neither the refused 0x40 nor bob shows up.
    EXPECT_EQ(Entries(), (std::vector<Entry>{{pc_ + "\\alice", 5, "Read(RX)"}}));
}

TEST_F(AclErrors, ReadOnlyPropertiesRefuseAPut) {
    const std::string file = MakeFile("ro.txt");
    Load(file, false);
    for (DISPID id : {dispidCount, dispidNames, dispidDetails}) {
        SCOPED_TRACE(id);
        // Count takes no index while the other two take one, so the argument lists differ; the
        // value has the type that the property returns. The description and last error are not
        // checked here, hence no ExpectError.
        const Outcome o = id == dispidCount ? Put(id, {}, Arg::Short(3))
                                            : Put(id, {Arg::Short(0)}, Arg::Text("x"));
        EXPECT_EQ(o.hr, DISP_E_EXCEPTION);
        EXPECT_EQ(o.scode, CTL_E_SETNOTSUPPORTED);
    }
}

}  // namespace
