// Domain controller, domain name and shares through the library, over a real directory.
#include <string>

#include <gtest/gtest.h>

#include "machine/accounts.h"
#include "roster/roster.h"
#include "support/account_world.h"
#include "win/netapi.h"

namespace {

// The text starts as "untouched" so a test can tell a call that wrote nothing from one that did.
// The calls take the address of a pointer, hence ptr. It points into its own object, so a copied
// Result would still write to the original's text.
struct Result {
    char text[256] = "untouched";
    LPSTR ptr = text;
};

TEST(RosterDomain, AMemberFindsItsControllerAndDomain) {
    AccountWorld world;
    Result dc;
    ASSERT_EQ(GetDomainServer("", "", &dc.ptr), 0u);
    EXPECT_STREQ(dc.text, "\\\\CORPDC");
    Result named;
    ASSERT_EQ(GetDomainServer("", "PARTNER", &named.ptr), 0u);
    EXPECT_STREQ(named.text, "\\\\PARTDC");
    Result domain;
    // Feeds the first answer back in: the "\\CORPDC" form that GetDomainServer returns must be
    // accepted as a server name.
    ASSERT_EQ(GetDomainName(dc.text, &domain.ptr), 0u);
    EXPECT_STREQ(domain.text, "CORP");
    Result own;
    ASSERT_EQ(GetDomainName("", &own.ptr), 0u);
    EXPECT_STREQ(own.text, "CORP");
}

TEST(RosterDomain, AComputerInNoDomainHasNoController) {
    AccountWorld world(AccountWorld::Joined::no);
    Result dc;
    EXPECT_EQ(GetDomainServer("", "", &dc.ptr), 2453u);
    EXPECT_STREQ(dc.text, "untouched");
    EXPECT_EQ(GetDomainServer("", "NOSUCH", &dc.ptr), 2453u);
    EXPECT_STREQ(dc.text, "untouched");
    Result group;
    // Without a domain this call still succeeds and gives the workgroup's name, where
    // GetDomainServer fails with 2453.
    ASSERT_EQ(GetDomainName("", &group.ptr), 0u);
    EXPECT_STREQ(group.text, "WORKGROUP");
    EXPECT_EQ(GetDomainName("\\\\NOSUCH", &group.ptr), 2351u);
}

// The path a share on the controller points at, or the status of the lookup.
std::string SharePath(const char16_t* share, NET_API_STATUS* status = nullptr) {
    LPBYTE buf = nullptr;
    const NET_API_STATUS s = NetShareGetInfo(u"\\\\CORPDC", share, 2, &buf);
    if (status != nullptr) *status = s;
    // A failed lookup returns an empty path, so a caller that must tell failure from an empty path
    // has to pass status.
    if (s != 0) return {};
    const auto* info = reinterpret_cast<SHARE_INFO_2*>(buf);
    std::string path;
    // Each UTF-16 unit is cut to one char, which is exact for ASCII paths only. The copy must be
    // finished before the buffer is freed.
    for (const char16_t* p = info->shi2_path; *p; ++p) path.push_back(static_cast<char>(*p));
    NetApiBufferFree(buf);
    return path;
}

TEST(RosterShares, CreateShareResolvesUncPathsThroughTheShareTable) {
    AccountWorld world;
    const char* dc = world.dc.c_str();
    // Both shares must exist before the cases run, because the UNC paths below are resolved
    // through them.
    ASSERT_EQ(CreateShare(dc, "D:\\data", "data"), 0u);
    ASSERT_EQ(CreateShare(dc, "D:\\", "root"), 0u);
    struct Case {
        const char* path;
        const char* share;
        const char16_t* wshare;
        const char* expected;
    };
    // The share's own path replaces server and share name, and the rest is appended as it stands.
    // With data at D:\data, \\CORPDC\data\projects becomes D:\data\projects. With root at D:\, the
    // rest \projects keeps its backslash, so two stand in a row.
    const Case cases[] = {
        {"\\\\CORPDC\\data\\projects", "projects", u"projects", "D:\\data\\projects"},
        {"\\\\corpdc\\DATA", "data2", u"data2", "D:\\data"},
        {"\\\\CORPDC\\root\\projects", "rooted", u"rooted", "D:\\\\projects"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_EQ(CreateShare(dc, c.path, c.share), 0u);
        EXPECT_EQ(SharePath(c.wshare), c.expected);
    }

    LPBYTE buf = nullptr;
    ASSERT_EQ(NetShareGetInfo(u"\\\\CORPDC", u"data", 2, &buf), 0u);
    const auto* info = reinterpret_cast<SHARE_INFO_2*>(buf);
    // CreateShare takes no remark; the share's name is stored as one.
    EXPECT_EQ(std::u16string(info->shi2_remark), u"data");
    EXPECT_EQ(info->shi2_type, STYPE_DISKTREE);
    EXPECT_EQ(info->shi2_max_uses, SHI_USES_UNLIMITED);
    EXPECT_EQ(info->shi2_passwd, nullptr);
    NetApiBufferFree(buf);
}

TEST(RosterShares, AShareThatCannotBeLookedUpCreatesNothing) {
    AccountWorld world;
    const char* dc = world.dc.c_str();
    EXPECT_EQ(CreateShare(dc, "\\\\CORPDC\\missing\\x", "x"), 2310u);
    EXPECT_EQ(CreateShare(dc, "\\\\NOSUCH\\data", "x"), 2351u);
    // A path that names a server but no share gets the same status as a missing share, 2310.
    EXPECT_EQ(CreateShare(dc, "\\\\CORPDC", "x"), 2310u);
    NET_API_STATUS status = 0;
    SharePath(u"x", &status);
    EXPECT_EQ(status, 2310u);
}

TEST(RosterShares, AShareIsCreatedOnTheNamedServerAndDeletedAgain) {
    AccountWorld world;
    ASSERT_EQ(CreateShare("\\\\PARTDC", "E:\\exchange", "exchange"), 0u);
    // Share names are compared without regard to case, so this is a duplicate even though the path
    // differs. The path check below shows that the first share was left as it was.
    EXPECT_EQ(CreateShare("\\\\PARTDC", "E:\\other", "EXCHANGE"), 2118u);
    const auto partdc = machine::FindComputer("PARTDC");
    ASSERT_TRUE(partdc);
    const auto share = machine::FindShare(partdc->id, "exchange");
    ASSERT_TRUE(share);
    EXPECT_EQ(share->path, "E:\\exchange");
    EXPECT_EQ(share->remark, "exchange");
    EXPECT_FALSE(machine::FindShare(world.local.id, "exchange"));
    EXPECT_EQ(DeleteShare("\\\\PARTDC", "exchange"), 0u);
    EXPECT_FALSE(machine::FindShare(partdc->id, "exchange"));
    EXPECT_EQ(DeleteShare("\\\\PARTDC", "exchange"), 2310u);
}

}  // namespace
