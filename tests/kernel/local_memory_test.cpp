#include <gtest/gtest.h>

#include <cstring>

#include "win/kernel.h"

namespace {

TEST(LocalMemory, ZeroInitAndFixedBlocks) {
    auto* zeroed = static_cast<unsigned char*>(LocalAlloc(LPTR, 64));
    ASSERT_NE(zeroed, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(zeroed[i], 0) << i;
    std::memset(zeroed, 0xAB, 64);
    EXPECT_EQ(LocalFree(zeroed), nullptr);

    // A block of no bytes is still a block of its own that LocalFree takes back.
    HLOCAL empty = LocalAlloc(LMEM_FIXED, 0);
    HLOCAL other = LocalAlloc(LMEM_FIXED, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(empty, other);
    LocalFree(empty);
    LocalFree(other);
    EXPECT_EQ(LocalFree(nullptr), nullptr);
}

TEST(LocalMemory, MoveableBlocksAreRefused) {
    SetLastError(0);
    EXPECT_EQ(LocalAlloc(LMEM_MOVEABLE, 16), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
