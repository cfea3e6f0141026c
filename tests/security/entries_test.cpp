/*
 * Tests how SetEntriesInAclA merges a list of access entries into an existing ACL. A table gives
 * the old list, the entries and the exact list expected, and one loop turns each row into binary
 * ACLs, SIDs and trustees, makes the call and reads the result back. Since lists are compared in
 * order, the placing of ACEs is checked as well as their content. Two further tests cover refused
 * input and the filling of an entry that names its trustee by account name.
 */
#include "security_values.h"

using namespace sectest;

namespace {

const char* kA = "S-1-5-21-7-8-9-1000";
const char* kB = "S-1-5-21-7-8-9-1001";
const char* kC = "S-1-5-21-7-8-9-1002";

// A short form of EXPLICIT_ACCESS_A with the SID as text; the test loop converts it to a binary
// trustee.
struct Entry {
    ACCESS_MODE mode;
    DWORD mask;
    DWORD inheritance;
    const char* sid;
};

// One row of the table. An empty old_acl stands for a missing list and is passed as a null
// pointer, not as an ACL with no ACEs.
struct Case {
    const char* what;
    std::vector<Ace> old_acl;
    std::vector<Entry> entries;
    std::vector<Ace> expected;
};

// A's allow and deny ACEs, B's allow, and an inherited ACE of A that no entry may touch.
const std::vector<Ace> kStart = {
    {0, 0, 0x1200A9, kA},
    {1, 0, 0x10000, kA},
    {0, 3, 0x1F01FF, kB},
    {0, 0x10, 0x120089, kA},
};

// An ACE reads as type (0 allow, 1 deny), flags (3 passes to files and folders, 0x10 marks it
// inherited), mask, SID. Rights are joined by OR: denying 0x40000 to A, who already has a deny of
// 0x10000, gives 0x50000, and granting 0x10000 on top of 0x1200A9 gives 0x1300A9. New denies go to
// the front, new allows behind the explicit ACEs but before the inherited one. The rows copy
// kStart, so it must stay defined above them.
const Case kCases[] = {
    {"SET drops the trustee's explicit allow and deny ACEs, then adds behind the explicit ones",
     kStart,
     {{SET_ACCESS, 0x1301BF, NO_INHERITANCE, kA}},
     {{0, 3, 0x1F01FF, kB}, {0, 0, 0x1301BF, kA}, {0, 0x10, 0x120089, kA}}},
    {"SET with inheritance",
     kStart,
     {{SET_ACCESS, 0x1200A9, SUB_CONTAINERS_AND_OBJECTS_INHERIT, kB}},
     {{0, 0, 0x1200A9, kA}, {1, 0, 0x10000, kA}, {0, 3, 0x1200A9, kB}, {0, 0x10, 0x120089, kA}}},
    {"SET with no rights still leaves the trustee one entry",
     kStart,
     {{SET_ACCESS, 0, NO_INHERITANCE, kA}},
     {{0, 3, 0x1F01FF, kB}, {0, 0, 0, kA}, {0, 0x10, 0x120089, kA}}},
    {"DENY of a new trustee goes in front of everything",
     kStart,
     {{DENY_ACCESS, 0x1F01FF, NO_INHERITANCE, kC}},
     {{1, 0, 0x1F01FF, kC},
      {0, 0, 0x1200A9, kA},
      {1, 0, 0x10000, kA},
      {0, 3, 0x1F01FF, kB},
      {0, 0x10, 0x120089, kA}}},
    {"DENY joins the trustee's deny of the same inheritance and moves it in front",
     kStart,
     {{DENY_ACCESS, 0x40000, NO_INHERITANCE, kA}},
     {{1, 0, 0x50000, kA}, {0, 0, 0x1200A9, kA}, {0, 3, 0x1F01FF, kB}, {0, 0x10, 0x120089, kA}}},
    {"GRANT adds the rights to the trustee's allow of the same inheritance",
     kStart,
     {{GRANT_ACCESS, 0x10000, NO_INHERITANCE, kA}},
     {{0, 0, 0x1300A9, kA}, {1, 0, 0x10000, kA}, {0, 3, 0x1F01FF, kB}, {0, 0x10, 0x120089, kA}}},
    {"GRANT with other inheritance adds an ACE",
     kStart,
     {{GRANT_ACCESS, 0x1200A9, SUB_CONTAINERS_ONLY_INHERIT, kA}},
     {{0, 0, 0x1200A9, kA},
      {1, 0, 0x10000, kA},
      {0, 3, 0x1F01FF, kB},
      {0, 2, 0x1200A9, kA},
      {0, 0x10, 0x120089, kA}}},
    {"REVOKE drops the explicit ACEs only",
     kStart,
     {{REVOKE_ACCESS, 0, NO_INHERITANCE, kA}},
     {{0, 3, 0x1F01FF, kB}, {0, 0x10, 0x120089, kA}}},
    {"REVOKE of a trustee without ACEs changes nothing",
     kStart,
     {{REVOKE_ACCESS, 0, NO_INHERITANCE, kC}},
     kStart},
    {"entries apply in order",
     kStart,
     {{REVOKE_ACCESS, 0, NO_INHERITANCE, kA}, {DENY_ACCESS, 0x1F01FF, NO_INHERITANCE, kA}},
     {{1, 0, 0x1F01FF, kA}, {0, 3, 0x1F01FF, kB}, {0, 0x10, 0x120089, kA}}},
    {"no old list starts from an empty one",
     {},
     {{SET_ACCESS, 0x1F01FF, NO_INHERITANCE, kB}},
     {{0, 0, 0x1F01FF, kB}}},
    {"no entries copy the list", kStart, {}, kStart},
};

}  // namespace

TEST(SetEntriesInAcl, AppliesEachModeAsNtDoes) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Bytes old_acl = MakeAcl(c.old_acl);
        // A trustee stores just the pointer to its SID, so these buffers must outlive the call to
        // SetEntriesInAclA.
        std::vector<Bytes> sids;
        std::vector<EXPLICIT_ACCESS_A> entries;
        for (const Entry& e : c.entries) sids.push_back(Sid(e.sid));
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            EXPLICIT_ACCESS_A entry{};
            entry.grfAccessPermissions = c.entries[i].mask;
            entry.grfAccessMode = c.entries[i].mode;
            entry.grfInheritance = c.entries[i].inheritance;
            BuildTrusteeWithSidA(&entry.Trustee, sids[i].data());
            entries.push_back(entry);
        }
        PACL new_acl = nullptr;
        ASSERT_EQ(
            SetEntriesInAclA(static_cast<ULONG>(entries.size()), entries.data(),
                             c.old_acl.empty() ? nullptr : reinterpret_cast<PACL>(old_acl.data()),
                             &new_acl),
            ERROR_SUCCESS);
        // The call allocates the new list and leaves its release to the caller, so it gets an
        // owner before any check runs.
        LocalBlock owned(new_acl);
        EXPECT_TRUE(IsValidAcl(new_acl));
        EXPECT_EQ(ReadAcl(new_acl), c.expected);
        EXPECT_EQ(ReadAcl(old_acl), c.old_acl) << "the old list is left as it was";
    }
}

TEST(SetEntriesInAcl, RefusesBadInputWithoutAResult) {
    Bytes old_acl = MakeAcl(kStart);
    Bytes sid = Sid(kA);
    EXPLICIT_ACCESS_A entry{};
    entry.grfAccessMode = SET_ACCESS;
    entry.grfAccessPermissions = 1;
    BuildTrusteeWithSidA(&entry.Trustee, sid.data());

    // Starts non-null so that the null expected after the failure proves the call cleared it.
    PACL new_acl = reinterpret_cast<PACL>(old_acl.data());
    entry.Trustee.TrusteeForm = TRUSTEE_BAD_FORM;
    EXPECT_EQ(SetEntriesInAclA(1, &entry, reinterpret_cast<PACL>(old_acl.data()), &new_acl),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(new_acl, nullptr);

    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    Bytes damaged = old_acl;
    // Byte 0 is the ACL revision, and 9 is not a valid one. The trustee is good again by now, so
    // the old list is the reason for the refusal.
    damaged[0] = 9;
    EXPECT_EQ(SetEntriesInAclA(1, &entry, reinterpret_cast<PACL>(damaged.data()), &new_acl),
              ERROR_INVALID_ACL);
    EXPECT_EQ(new_acl, nullptr);
    EXPECT_EQ(SetEntriesInAclA(1, &entry, nullptr, nullptr), ERROR_INVALID_PARAMETER);
}

TEST(ExplicitAccess, BuildWithNameFillsATrusteeByName) {
    char name[] = "BUILTIN\\Users";
    EXPLICIT_ACCESS_A entry;
    // The fill pattern shows up in any field the call forgets to set.
    std::memset(&entry, 0xCC, sizeof entry);
    BuildExplicitAccessWithNameA(&entry, name, 0x1200A9, DENY_ACCESS, SUB_OBJECTS_ONLY_INHERIT);
    EXPECT_EQ(entry.grfAccessPermissions, 0x1200A9u);
    EXPECT_EQ(entry.grfAccessMode, DENY_ACCESS);
    EXPECT_EQ(entry.grfInheritance, SUB_OBJECTS_ONLY_INHERIT);
    EXPECT_EQ(entry.Trustee.pMultipleTrustee, nullptr);
    EXPECT_EQ(entry.Trustee.MultipleTrusteeOperation, NO_MULTIPLE_TRUSTEE);
    EXPECT_EQ(entry.Trustee.TrusteeForm, TRUSTEE_IS_NAME);
    EXPECT_EQ(entry.Trustee.TrusteeType, TRUSTEE_IS_UNKNOWN);
    // This compares pointers, not text: the entry refers to the caller's buffer, which must
    // therefore outlive it.
    EXPECT_EQ(entry.Trustee.ptstrName, name);
}
