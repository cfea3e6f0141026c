// TAccessList: the binding to the access-list control, created through the registry of a fresh
// machine.
#include <gtest/gtest.h>

#include "engine/acl_lib_tlb.h"
#include "support/temp_machine.h"

namespace {

TEST(AclErrorNumber, OnlyTheControlsRangeCarriesANumber) {
    struct Case {
        std::uint32_t code;
        std::int32_t number;
    };
    const Case cases[] = {
        {0x800A017D, 381}, {0x800A0007, 7},   {0x800A03E8, 1000}, {0x800A03EB, 1003},
        {0x800A03ED, 1005}, {0x800A03F0, 1008}, {0x800A07D5, 2005},
        {0x800703EB, 0},    // a Win32 error 1003 as an HRESULT is not the control's 1003
        {0x000003ED, 0},    // nor is a bare number
        {0x80020009, 0}, {0x80040154, 0}, {0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AclErrorNumber(static_cast<HRESULT>(c.code)), c.number) << std::hex << c.code;
    }
}

class AccessListHost : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
    void TearDown() override { CoUninitialize(); }
    TempMachine machine_;
};

TEST_F(AccessListHost, UnregisteredControlFailsTheHostsCreation) {
    try {
        TAccessList list;
        FAIL() << "created without a registered control";
    } catch (const EOleSysError& e) {
        EXPECT_EQ(e.ErrorCode, REGDB_E_CLASSNOTREG);
        EXPECT_EQ(e.Message(), "Class not registered");
        EXPECT_EQ(AclErrorNumber(e), 0);
    }
}

}  // namespace
