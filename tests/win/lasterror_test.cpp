/*
 * A new thread starts with last error 0, and what it sets leaves the main thread's value
 * untouched.
 */
#include <thread>

#include <gtest/gtest.h>

#include "win/kernel.h"

TEST(LastError, IsKeptPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    DWORD seen_by_other = 1;
    std::thread([&] {
        seen_by_other = GetLastError();
        SetLastError(ERROR_NONE_MAPPED);
    }).join();
    EXPECT_EQ(seen_by_other, 0u);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}
