/*
 * Runs the NT access control list calls on byte vectors, which lets a test size a list exactly,
 * compare its layout and damage single bytes. Lists come mostly from MakeAcl, whose optional
 * second argument leaves that many bytes free behind the ACEs, and ReadAcl turns them back into
 * comparable values. Where a reason is checked, GetLastError follows the failed call directly,
 * because another call in between could change it.
 */
#include "security_values.h"

using namespace sectest;

namespace {

// The pointer looks into the vector's own memory and holds only until the vector is resized or
// destroyed.
PACL AsAcl(Bytes& bytes) { return reinterpret_cast<PACL>(bytes.data()); }

ACL_SIZE_INFORMATION SizeOf(Bytes& acl) {
    ACL_SIZE_INFORMATION info{};
    EXPECT_TRUE(GetAclInformation(AsAcl(acl), &info, sizeof info, AclSizeInformation));
    return info;
}

// The three differ in type or flags, mask and SID length, and take 20, 24 and 36 bytes, so a
// mistake in order or in stepping from one to the next shows up.
const Ace kA{0, 0, 0x1200A9, "S-1-1-0"};
const Ace kB{1, 2, 0x1F01FF, "S-1-5-32-544"};
const Ace kC{0, 9, 0x10000000, "S-1-5-21-1-2-3-1000"};

}  // namespace

TEST(Acl, InitializedAclIsEmptyWithAllItsBytesFree) {
    Bytes acl(64);
    ASSERT_TRUE(InitializeAcl(AsAcl(acl), 64, ACL_REVISION));
    EXPECT_TRUE(IsValidAcl(AsAcl(acl)));
    ACL_SIZE_INFORMATION info = SizeOf(acl);
    EXPECT_EQ(info.AceCount, 0u);
    EXPECT_EQ(info.AclBytesInUse, 8u);
    EXPECT_EQ(info.AclBytesFree, 56u);
    ACL_REVISION_INFORMATION revision{};
    ASSERT_TRUE(GetAclInformation(AsAcl(acl), &revision, sizeof revision, AclRevisionInformation));
    EXPECT_EQ(revision.AclRevision, 2u);
    // The header holds the revision in byte 0, the total size 64 from byte 2 and the ACE count
    // from byte 4, low byte first.
    EXPECT_EQ(Bytes(acl.begin(), acl.begin() + 8), (Bytes{2, 0, 64, 0, 0, 0, 0, 0}));
}

TEST(Acl, InitializeRefusesBadSizesAndRevisions) {
    Bytes acl(8);
    EXPECT_FALSE(InitializeAcl(AsAcl(acl), 7, ACL_REVISION));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_FALSE(InitializeAcl(AsAcl(acl), 8, 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // 0x10000 is one more than the 16-bit size field of the header can hold.
    EXPECT_FALSE(InitializeAcl(AsAcl(acl), 0x10000, ACL_REVISION));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Acl, AccessAcesAreAppendedInTheNtLayout) {
    Bytes acl = MakeAcl({kA, kB, kC});
    EXPECT_EQ(ReadAcl(acl), (std::vector<Ace>{kA, kB, kC}));
    ACL_SIZE_INFORMATION info = SizeOf(acl);
    EXPECT_EQ(info.AceCount, 3u);
    EXPECT_EQ(info.AclBytesInUse, acl.size());
    EXPECT_EQ(info.AclBytesFree, 0u);
    // First ACE, byte by byte: type, flags, size 20, mask, then the SID from byte 8.
    EXPECT_EQ(Bytes(acl.begin() + 8, acl.begin() + 28),
              (Bytes{0, 0, 20, 0, 0xA9, 0x00, 0x12, 0x00, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
}

TEST(Acl, AddAceHonoursTheStartingIndex) {
    struct Case {
        DWORD index;
        std::vector<Ace> expected;
    } cases[] = {
        {0, {kC, kA, kB}},        {1, {kA, kC, kB}},
        {2, {kA, kB, kC}},        {7, {kA, kB, kC}},  // past the end appends
        {MAXDWORD, {kA, kB, kC}},
    };
    Bytes source = MakeAcl({kC});
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(AsAcl(source), 0, &ace));
    // The pointer leads into source, which must stay alive through the loop; the ACE's own header
    // tells how many bytes to pass.
    DWORD ace_size = static_cast<const ACE_HEADER*>(ace)->AceSize;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Exactly enough room for one more ACE, so no byte may be left free after the insertion.
        Bytes acl = MakeAcl({kA, kB}, ace_size);
        ASSERT_TRUE(AddAce(AsAcl(acl), ACL_REVISION, c.index, ace, ace_size));
        EXPECT_EQ(ReadAcl(acl), c.expected);
        EXPECT_EQ(SizeOf(acl).AclBytesFree, 0u);
    }
}

TEST(Acl, AddAceTakesSeveralAcesAndRefusesWhatDoesNotFit) {
    Bytes list = MakeAcl({kB, kC});
    // Without the 8-byte header, what remains is the bare run of ACEs: 24 + 36 = 60 bytes.
    DWORD list_length = static_cast<DWORD>(list.size() - 8);
    Bytes acl = MakeAcl({kA}, list_length);
    ASSERT_TRUE(AddAce(AsAcl(acl), ACL_REVISION, 0, list.data() + 8, list_length));
    EXPECT_EQ(ReadAcl(acl), (std::vector<Ace>{kB, kC, kA}));

    // Leaves 56 bytes for a run of 60. The first ACE alone would fit, so the comparison with the
    // copy proves that nothing is added in part.
    Bytes full = MakeAcl({kA}, list_length - 4);
    Bytes before = full;
    EXPECT_FALSE(AddAce(AsAcl(full), ACL_REVISION, 0, list.data() + 8, list_length));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(full, before);

    // A list that ends inside an ACE is not a list of ACEs.
    Bytes roomy = MakeAcl({kA}, 64);
    // There is room enough here; the run is refused because 56 bytes stop 4 short of the end of
    // its second ACE.
    EXPECT_FALSE(AddAce(AsAcl(roomy), ACL_REVISION, 0, list.data() + 8, list_length - 4));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Acl, AddAccessAceRefusesFullListsBadFlagsAndBadSids) {
    Bytes acl = MakeAcl({kA});
    Bytes sid = Sid("BA");
    // The list has no free byte. This call reports that with another error number than AddAce
    // does.
    EXPECT_FALSE(AddAccessAllowedAce(AsAcl(acl), ACL_REVISION, 1, sid.data()));
    EXPECT_EQ(GetLastError(), ERROR_ALLOTTED_SPACE_EXCEEDED);
    Bytes roomy = MakeAcl({}, 64);
    EXPECT_FALSE(AddAccessDeniedAceEx(AsAcl(roomy), ACL_REVISION, 0x20, 1, sid.data()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    Bytes bad = sid;
    // Byte 0 of a SID is its revision, so the rest of the SID stays well formed.
    bad[0] = 9;
    EXPECT_FALSE(AddAccessAllowedAceEx(AsAcl(roomy), ACL_REVISION, 0, 1, bad.data()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_SID);
    EXPECT_EQ(SizeOf(roomy).AceCount, 0u);
}

TEST(Acl, DeleteAceHonoursTheIndex) {
    struct Case {
        DWORD index;
        std::vector<Ace> expected;
    } cases[] = {{0, {kB, kC}}, {1, {kA, kC}}, {2, {kA, kB}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Bytes acl = MakeAcl({kA, kB, kC});
        DWORD in_use = SizeOf(acl).AclBytesInUse;
        ASSERT_TRUE(DeleteAce(AsAcl(acl), c.index));
        EXPECT_EQ(ReadAcl(acl), c.expected);
        ACL_SIZE_INFORMATION info = SizeOf(acl);
        // The removed bytes become free space; the size of the whole list does not change.
        EXPECT_EQ(info.AclBytesInUse + info.AclBytesFree, acl.size());
        EXPECT_LT(info.AclBytesInUse, in_use);
    }
    Bytes acl = MakeAcl({kA});
    // One past the end is an error for deleting and fetching, though AddAce takes such an index as
    // a request to append.
    EXPECT_FALSE(DeleteAce(AsAcl(acl), 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    void* ace = nullptr;
    EXPECT_FALSE(GetAce(AsAcl(acl), 1, &ace));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Acl, DamagedListsAreNotValid) {
    struct Case {
        const char* what;
        std::size_t offset;
        BYTE value;
    } cases[] = {
        {"revision 1", 0, 1},
        {"revision 5", 0, 5},
        {"size below the header", 2, 4},
        {"more ACEs than bytes", 4, 9},
        {"ACE size beyond the list", 10, 0xF0},
        {"ACE size not a multiple of 4", 10, 21},
        {"ACE too small for its SID", 10, 12},
        {"SID revision", 16, 7},
        {"SID sub-authority count", 17, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes acl = MakeAcl({kA, kB});
        acl[c.offset] = c.value;
        EXPECT_FALSE(IsValidAcl(AsAcl(acl)));
        ACL_SIZE_INFORMATION info{};
        EXPECT_FALSE(GetAclInformation(AsAcl(acl), &info, sizeof info, AclSizeInformation));
    }
    Bytes acl = MakeAcl({kA, kB});
    // The same list without damage passes, so each refusal above comes from the one changed byte.
    EXPECT_TRUE(IsValidAcl(AsAcl(acl)));
    ACL_SIZE_INFORMATION info{};
    EXPECT_FALSE(GetAclInformation(AsAcl(acl), &info, sizeof info - 1, AclSizeInformation));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}
