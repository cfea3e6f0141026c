/*
 * Checks the Win32 security-descriptor calls against reference vectors that pair raw self-relative
 * bytes with their decoded owner, group and DACL. One test reads the bytes through the accessors;
 * a second goes the other way, building an absolute descriptor from the decoded parts and
 * converting it back to the same bytes. The others cover refused calls, a null DACL and single
 * damaged bytes. Tests outside the fixture load the vectors themselves when they need them.
 */
#include "nt_vectors.h"

using namespace sectest;

namespace {

// A descriptor may lack an owner or group, which the accessors report as a null pointer. Mapping
// that to nullopt lets one comparison cover both the absent and the present case.
std::optional<std::string> SidOrNull(PSID sid) {
    if (sid == nullptr) return std::nullopt;
    return SidText(sid);
}

class NtVectors : public ::testing::Test {
  protected:
    void SetUp() override {
        vectors_ = LoadNtVectors();
        // With no vectors the loops in the tests would pass without checking anything. A fatal
        // failure here makes gtest skip the test body.
        ASSERT_FALSE(vectors_.empty());
    }
    std::vector<NtVector> vectors_;
};

}  // namespace

TEST_F(NtVectors, ReadThroughTheAccessorsAsDecoded) {
    for (NtVector& v : vectors_) {
        SCOPED_TRACE(v.sddl);
        PSECURITY_DESCRIPTOR sd = v.bytes.data();
        ASSERT_TRUE(IsValidSecurityDescriptor(sd));
        EXPECT_EQ(GetSecurityDescriptorLength(sd), v.bytes.size());
        PSID owner = nullptr, group = nullptr;
        // Starts TRUE so that the FALSE expected below must have been written by the call.
        BOOL defaulted = TRUE;
        ASSERT_TRUE(GetSecurityDescriptorOwner(sd, &owner, &defaulted));
        EXPECT_FALSE(defaulted);
        ASSERT_TRUE(GetSecurityDescriptorGroup(sd, &group, &defaulted));
        EXPECT_EQ(SidOrNull(owner), v.owner);
        EXPECT_EQ(SidOrNull(group), v.group);
        BOOL present = FALSE;
        PACL dacl = nullptr;
        ASSERT_TRUE(GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted));
        ASSERT_TRUE(present);
        ASSERT_NE(dacl, nullptr);
        EXPECT_EQ(ReadAcl(dacl), v.dacl);
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        ASSERT_TRUE(GetSecurityDescriptorControl(sd, &control, &revision));
        EXPECT_EQ(revision, 1u);
        // 0x8000 | 0x0004 = 0x8004. Exact equality also rules out a stray defaulted or SACL bit.
        EXPECT_EQ(control, SE_SELF_RELATIVE | SE_DACL_PRESENT);
    }
}

TEST_F(NtVectors, BuiltFromTheDecodedViewGiveTheSameBytes) {
    for (NtVector& v : vectors_) {
        SCOPED_TRACE(v.sddl);
        Bytes acl = MakeAcl(v.dacl);
        // An absolute descriptor holds pointers to its parts, so these buffers must live until the
        // conversion is done.
        Bytes owner = v.owner ? Sid(*v.owner) : Bytes{};
        Bytes group = v.group ? Sid(*v.group) : Bytes{};
        SECURITY_DESCRIPTOR absolute;
        ASSERT_TRUE(InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION));
        ASSERT_TRUE(
            SetSecurityDescriptorDacl(&absolute, TRUE, reinterpret_cast<PACL>(acl.data()), FALSE));
        if (v.owner) {
            ASSERT_TRUE(SetSecurityDescriptorOwner(&absolute, owner.data(), FALSE));
        }
        if (v.group) {
            ASSERT_TRUE(SetSecurityDescriptorGroup(&absolute, group.data(), FALSE));
        }
        ASSERT_TRUE(IsValidSecurityDescriptor(&absolute));

        DWORD length = 0;
        // A null buffer with length 0 fails but reports the size needed, which then sizes the real
        // buffer.
        EXPECT_FALSE(MakeSelfRelativeSD(&absolute, nullptr, &length));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(length, v.bytes.size());
        Bytes relative(length);
        ASSERT_TRUE(MakeSelfRelativeSD(&absolute, relative.data(), &length));
        EXPECT_EQ(relative, v.bytes);
    }
}

TEST(Descriptor, SettersRefuseSelfRelativeDescriptors) {
    std::vector<NtVector> vectors = LoadNtVectors();
    Bytes bytes = vectors.at(0).bytes;
    Bytes before = bytes;
    EXPECT_FALSE(SetSecurityDescriptorDacl(bytes.data(), TRUE, nullptr, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_SECURITY_DESCR);
    DWORD length = 200;
    Bytes out(length);
    EXPECT_FALSE(MakeSelfRelativeSD(bytes.data(), out.data(), &length));
    EXPECT_EQ(GetLastError(), ERROR_BAD_DESCRIPTOR_FORMAT);
    EXPECT_EQ(bytes, before);
}

TEST(Descriptor, ANullDaclIsPresentWithoutAList) {
    SECURITY_DESCRIPTOR absolute;
    ASSERT_TRUE(InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION));
    BOOL present = TRUE, defaulted = TRUE;
    PACL dacl = reinterpret_cast<PACL>(&absolute);
    ASSERT_TRUE(GetSecurityDescriptorDacl(&absolute, &present, &dacl, &defaulted));
    EXPECT_FALSE(present);
    ASSERT_TRUE(SetSecurityDescriptorDacl(&absolute, TRUE, nullptr, FALSE));
    DWORD length = 64;
    Bytes relative(length);
    ASSERT_TRUE(MakeSelfRelativeSD(&absolute, relative.data(), &length));
    // The header alone: 4 bytes of revision, padding and control, then four 4-byte offsets. The
    // null DACL is a set present bit with offset 0, so it adds no bytes.
    EXPECT_EQ(GetSecurityDescriptorLength(relative.data()), 20u);
    ASSERT_TRUE(GetSecurityDescriptorDacl(relative.data(), &present, &dacl, &defaulted));
    EXPECT_TRUE(present);
    EXPECT_EQ(dacl, nullptr);
}

// Damage that would send a reader past the end is checked where the length is known: on stored
// descriptors (named_security_test).
TEST(Descriptor, DamagedSelfRelativeDescriptorsAreNotValid) {
    std::vector<NtVector> vectors = LoadNtVectors();
    // The third vector has owner (0x5c), group (0x6c) and DACL (0x14).
    const Bytes& good = vectors.at(2).bytes;
    ASSERT_TRUE(IsValidSecurityDescriptor(const_cast<BYTE*>(good.data())));
    struct Case {
        const char* what;
        std::size_t offset;
        BYTE value;
    } cases[] = {
        {"revision", 0, 2},
        {"owner offset inside the header", 4, 0x08},
        {"DACL revision", 0x14, 7},
        {"DACL ACE count", 0x14 + 4, 0x30},
        {"owner SID revision", 0x5c, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy, so the one changed byte is the sole cause of the
        // failure.
        Bytes bad = good;
        bad[c.offset] = c.value;
        EXPECT_FALSE(IsValidSecurityDescriptor(bad.data()));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_SECURITY_DESCR);
    }
}
