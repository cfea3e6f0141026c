/*
 * Compares the Win32 answers about processor, version and memory with what uname and sysconf
 * report on the same host, so the expected values follow the machine the tests run on.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "win/kernel.h"

namespace {

TEST(SystemInfo, ProcessorOfThisMachine) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    // The processor constants are checked on x86_64 alone; on another architecture the test still
    // covers page size, count and mask.
    if (std::string(names.machine) == "x86_64") {
        EXPECT_EQ(info.dwProcessorType, PROCESSOR_AMD_X8664);
        EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
    }
    EXPECT_EQ(info.dwPageSize, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
    EXPECT_NE(info.dwActiveProcessorMask, 0u);
}

TEST(SystemInfo, VersionIsTheKernelsOnThePlatformNt) {
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    unsigned major = 0, minor = 0, patch = 0;
    // Two numbers are enough, because a release may lack a third. With "6.1" patch stays 0, and 0
    // is then the expected build number.
    ASSERT_GE(std::sscanf(names.release, "%u.%u.%u", &major, &minor, &patch), 2);

    OSVERSIONINFOA info{};
    // The caller states the structure size before the call, and GetVersionExA refuses a size it
    // does not know.
    info.dwOSVersionInfoSize = sizeof(info);
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.dwMajorVersion, major);
    EXPECT_EQ(info.dwMinorVersion, minor);
    EXPECT_EQ(info.dwBuildNumber, patch);

    OSVERSIONINFOA wrong{};
    wrong.dwOSVersionInfoSize = 100;
    // Clearing the last error first proves that the code read below was set by the failing call.
    SetLastError(0);
    EXPECT_FALSE(GetVersionExA(&wrong));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(SystemInfo, PhysicalMemoryMatchesTheKernel) {
    // Left uninitialized on purpose of the check: GlobalMemoryStatus must fill dwLength itself,
    // unlike GetVersionExA, which expects the size from its caller.
    MEMORYSTATUS status;
    GlobalMemoryStatus(&status);
    EXPECT_EQ(status.dwLength, sizeof(MEMORYSTATUS));
    const auto pages = static_cast<SIZE_T>(sysconf(_SC_PHYS_PAGES));
    const auto page = static_cast<SIZE_T>(sysconf(_SC_PAGESIZE));
    // Both come from the same kernel counter; /proc/meminfo rounds to kilobytes.
    EXPECT_NEAR(static_cast<double>(status.dwTotalPhys), static_cast<double>(pages * page), 4096.0);
    // Free memory changes from moment to moment, so it is bounded and not compared with a second
    // reading.
    EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
    EXPECT_LE(status.dwMemoryLoad, 100u);
}

}  // namespace
