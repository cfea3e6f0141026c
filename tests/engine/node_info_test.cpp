#include <gtest/gtest.h>

#include "engine/node_info.h"
#include "engine/warden_res.h"

namespace {

TEST(NodeInfo, UpdatesOneHalfAtATime) {
    auto* node = new TNodeInfo(13, 13, (0x40u << 16) | 0x01u);
    EXPECT_FALSE(node->Modified);
    node->UpdateRights(2, true);
    EXPECT_EQ(node->NodeRights, (0x02u << 16) | 0x01u);
    EXPECT_TRUE(node->Modified);
    node->UpdateRights(4, false);
    EXPECT_EQ(node->NodeRights, (0x02u << 16) | 0x04u);
    EXPECT_EQ(node->OriginalRights, (0x40u << 16) | 0x01u);
    node->UpdateRights(0, false);
    EXPECT_EQ(node->NodeRights, 0x02u << 16);
    node->UpdateRights(0xFFFF, true);  // the widest code stays in its half
    EXPECT_EQ(node->NodeRights, 0xFFFF0000u);
    node->Release();
}

TEST(NodeInfo, SameValueStillMarksModified) {
    auto* node = new TNodeInfo(10, 10, 0x00010001u);
    node->UpdateRights(1, false);
    EXPECT_TRUE(node->Modified);
    EXPECT_EQ(node->NodeRights, 0x00010001u);
    node->Release();
}

TEST(NodeInfo, CommitAndRevert) {
    auto* node = new TNodeInfo(13, 13, 0x00400040u);
    node->UpdateRights(1, false);
    node->Revert();  // back to the value given at creation
    EXPECT_EQ(node->NodeRights, 0x00400040u);
    EXPECT_TRUE(node->Modified);  // flags are left as they were

    node->UpdateRights(2, true);
    node->SetFailed(true);
    node->Commit();
    EXPECT_EQ(node->OriginalRights, 0x00020040u);
    EXPECT_FALSE(node->Failed);
    EXPECT_TRUE(node->Modified);

    node->UpdateRights(8, false);
    node->SetFailed(true);
    node->Revert();  // back to the last commit, not to creation
    EXPECT_EQ(node->NodeRights, 0x00020040u);
    EXPECT_TRUE(node->Failed);
    node->SetModified(false);
    EXPECT_FALSE(node->Modified);
    node->Release();
}

// The record frees itself; ASan reports a leak if it does not and a use after free if it frees
// itself too early, so the count is watched through the record's own field until the last
// release.
TEST(NodeInfo, CountFreesTheRecordAtTheLastRelease) {
    auto* node = new TNodeInfo(12, 12, 0);
    EXPECT_EQ(node->RefCount, 0);
    node->AddRef();  // under "Directory Access"
    node->AddRef();  // under "File Access"
    node->Release();
    EXPECT_EQ(node->RefCount, 1);  // still alive after the first release
    node->Release();               // freed here
}

TEST(NodeInfo, UnheldRecordIsFreedByItsCreatorsRelease) {
    auto* node = new TNodeInfo(8, 8, 0);
    node->Release();
}

TEST(WardenRes, HeadersInOrder) {
    EXPECT_STREQ(AccessTypeNames[0], "Directory Access");
    EXPECT_STREQ(AccessTypeNames[1], "File Access");
    EXPECT_EQ(AccessTypeKinds[0], 8);
    EXPECT_EQ(AccessTypeKinds[1], 9);
}

}  // namespace
