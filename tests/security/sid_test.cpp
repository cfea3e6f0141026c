/*
 * Checks how SIDs are parsed, printed, built, copied and compared, using literal strings and bytes
 * as the expected values. One table drives the text conversions in both directions; the later
 * tests cover well-known SIDs, buffers supplied by the caller, equality and the allocating
 * constructor. Where a failure code matters, GetLastError is read right after the failing call,
 * before another call can overwrite it. The buffer tests also rely on the size argument being both
 * input and output.
 */
#include "security_values.h"

using namespace sectest;

namespace {

struct SidCase {
    const char* text;       // what goes in
    const char* canonical;  // what ConvertSidToStringSidA gives back; nullptr: not a SID
    const char* hex;        // the bytes, when the case pins them
};

// In the hex column the first byte is the revision, the second the number of sub-authorities, then
// come six authority bytes, high byte first, and four bytes per sub-authority, low byte first. For
// S-1-5-32-544 that is 01, 02, 000000000005, 20000000 (32) and 20020000 (0x220, or 544). An
// authority of 4294967295 still prints in decimal, while 0x100000000 no longer fits 32 bits and
// prints as twelve hex digits.
const SidCase kSidCases[] = {
    {"S-1-1-0", "S-1-1-0", "010100000000000100000000"},
    {"S-1-5-32-544", "S-1-5-32-544", "01020000000000052000000020020000"},
    {"s-1-5-18", "S-1-5-18", "010100000000000512000000"},
    {"S-1-5", "S-1-5", "0100000000000005"},  // no sub-authority (NT AUTHORITY itself)
    {"S-1-5-21-3984653172-1380167674-707033525-1000",
     "S-1-5-21-3984653172-1380167674-707033525-1000", nullptr},
    {"S-1-22-2-50133", "S-1-22-2-50133", nullptr},
    {"S-1-4294967295-1", "S-1-4294967295-1",
     "01010000ffffffff"
     "01000000"},
    {"S-1-0x100000000-7", "S-1-0x000100000000-7",
     "0101000100000000"
     "07000000"},
    {"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15", "S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15",
     nullptr},
    {"WD", "S-1-1-0", nullptr},
    {"ba", "S-1-5-32-544", nullptr},
    {"SY", "S-1-5-18", nullptr},
    {"CO", "S-1-3-0", nullptr},
    {"NU", "S-1-5-2", nullptr},
    {"IU", "S-1-5-4", nullptr},
    // Not SIDs: refused, nothing allocated.
    {"S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16", nullptr, nullptr},  // 16 sub-authorities
    {"S-2-5-18", nullptr, nullptr},
    {"S-1-5-", nullptr, nullptr},
    {"S-1--5", nullptr, nullptr},
    {"S-1-5-4294967296", nullptr, nullptr},
    {"S-1-5-18x", nullptr, nullptr},
    {"S-1", nullptr, nullptr},
    {"", nullptr, nullptr},
    {"XX", nullptr, nullptr},
    {"S-1-0x1000000000000-1", nullptr, nullptr},  // authority wider than 48 bits
};

// Gives two lower-case digits per byte, high half first, so 0x20 becomes "20". The table's hex
// strings have to be lower case to match.
std::string Hex(const Bytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (BYTE b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace

TEST(Sid, StringFormsConvertBothWays) {
    for (const SidCase& c : kSidCases) {
        SCOPED_TRACE(c.text);
        PSID sid = nullptr;
        BOOL ok = ConvertStringSidToSidA(c.text, &sid);
        // A refused string ends its case here. The sid pointer is not read, and there is no block
        // to release.
        if (c.canonical == nullptr) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(GetLastError(), ERROR_INVALID_SID);
            continue;
        }
        ASSERT_TRUE(ok);
        // A successful conversion hands the caller a LocalAlloc block, so ownership is settled
        // before the checks that use it.
        LocalBlock owned(sid);
        EXPECT_TRUE(IsValidSid(sid));
        EXPECT_EQ(SidText(sid), c.canonical);
        // Cases without pinned bytes stop at the text comparison. For the others GetLengthSid sets
        // the range: 8 bytes plus 4 per sub-authority, so 16 for S-1-5-32-544.
        if (c.hex) {
            const BYTE* bytes = static_cast<const BYTE*>(sid);
            EXPECT_EQ(Hex(Bytes(bytes, bytes + GetLengthSid(sid))), c.hex);
        }
    }
}

TEST(Sid, WellKnownSidsAreTheNtOnes) {
    struct Case {
        WELL_KNOWN_SID_TYPE type;
        const char* sid;
    } cases[] = {
        {WinWorldSid, "S-1-1-0"},
        {WinCreatorOwnerSid, "S-1-3-0"},
        {WinNetworkSid, "S-1-5-2"},
        {WinInteractiveSid, "S-1-5-4"},
        {WinLocalSystemSid, "S-1-5-18"},
        {WinBuiltinDomainSid, "S-1-5-32"},
        {WinBuiltinAdministratorsSid, "S-1-5-32-544"},
        {WinBuiltinUsersSid, "S-1-5-32-545"},
        {WinBuiltinGuestsSid, "S-1-5-32-546"},
        {WinBuiltinPowerUsersSid, "S-1-5-32-547"},
        {WinBuiltinBackupOperatorsSid, "S-1-5-32-551"},
        {WinBuiltinReplicatorSid, "S-1-5-32-552"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sid);
        BYTE buffer[SECURITY_MAX_SID_SIZE];
        // Goes in as the capacity and comes back as the bytes used, so it is set afresh for each
        // type.
        DWORD size = sizeof buffer;
        ASSERT_TRUE(CreateWellKnownSid(c.type, nullptr, buffer, &size));
        EXPECT_EQ(size, GetLengthSid(buffer));
        EXPECT_EQ(SidText(buffer), c.sid);
    }
}

TEST(Sid, DomainRelativeWellKnownSidsNeedTheDomain) {
    // The account's number is appended to this domain: S-1-5-21-1-2-3 plus 500 gives
    // S-1-5-21-1-2-3-500.
    Bytes domain = Sid("S-1-5-21-1-2-3");
    BYTE buffer[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof buffer;
    ASSERT_TRUE(CreateWellKnownSid(WinAccountAdministratorSid, domain.data(), buffer, &size));
    EXPECT_EQ(SidText(buffer), "S-1-5-21-1-2-3-500");
    // The last call left the length it used, 8 + 5 * 4 = 28 bytes, in size. The full capacity is
    // put back before the next one.
    size = sizeof buffer;
    ASSERT_TRUE(CreateWellKnownSid(WinAccountDomainUsersSid, domain.data(), buffer, &size));
    EXPECT_EQ(SidText(buffer), "S-1-5-21-1-2-3-513");
    size = sizeof buffer;
    EXPECT_FALSE(CreateWellKnownSid(WinAccountAdministratorSid, nullptr, buffer, &size));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Sid, TooSmallBuffersReportTheSizeNeeded) {
    BYTE buffer[8];
    DWORD size = sizeof buffer;
    EXPECT_FALSE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, buffer, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Two sub-authorities need 8 + 2 * 4 = 16 bytes, twice what the buffer holds.
    EXPECT_EQ(size, 16u);

    Bytes admins = Sid("BA");
    // 15 is one byte under the length of this SID, so it is the largest size that must be refused;
    // exactly 16 succeeds below.
    EXPECT_FALSE(CopySid(15, buffer, admins.data()));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    BYTE copy[16];
    ASSERT_TRUE(CopySid(sizeof copy, copy, admins.data()));
    EXPECT_TRUE(EqualSid(copy, admins.data()));
}

TEST(Sid, EqualityComparesWholeSids) {
    Bytes a = Sid("S-1-5-21-1-2-3-1000");
    Bytes same = Sid("S-1-5-21-1-2-3-1000");
    Bytes other_rid = Sid("S-1-5-21-1-2-3-1001");
    Bytes prefix = Sid("S-1-5-21-1-2-3");
    EXPECT_TRUE(EqualSid(a.data(), same.data()));
    EXPECT_FALSE(EqualSid(a.data(), other_rid.data()));
    // Both SIDs are valid, so the error is cleared. This is how a caller tells "different" from
    // "could not compare", which reports ERROR_INVALID_SID below.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_FALSE(EqualSid(a.data(), prefix.data()));

    Bytes broken = a;
    broken[0] = 2;  // revision
    EXPECT_FALSE(IsValidSid(broken.data()));
    EXPECT_FALSE(EqualSid(a.data(), broken.data()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_SID);
    // Copied afresh so that the count byte is the one thing wrong with it.
    broken = a;
    broken[1] = 16;  // more sub-authorities than a SID can hold
    EXPECT_FALSE(IsValidSid(broken.data()));
    EXPECT_EQ(GetLengthSid(broken.data()), 0u);
}

TEST(Sid, AllocateAndInitializeTakesUpToEightSubAuthorities) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID sid = nullptr;
    // The count decides how many of the eight values are used; with 2, the six zeros do not become
    // part of the SID.
    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                         DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &sid));
    EXPECT_EQ(SidText(sid), "S-1-5-32-544");
    // FreeSid returns null on success. It is the counterpart of AllocateAndInitializeSid, unlike
    // the LocalFree used for converted strings.
    EXPECT_EQ(FreeSid(sid), nullptr);

    ASSERT_TRUE(AllocateAndInitializeSid(&nt, 8, 1, 2, 3, 4, 5, 6, 7, 8, &sid));
    EXPECT_EQ(SidText(sid), "S-1-5-1-2-3-4-5-6-7-8");
    FreeSid(sid);

    // One more than the eight value parameters can supply. The block sid pointed to is already
    // freed, so it is not touched again after this.
    EXPECT_FALSE(AllocateAndInitializeSid(&nt, 9, 1, 2, 3, 4, 5, 6, 7, 8, &sid));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}
