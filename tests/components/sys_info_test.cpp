/*
 * Checks the texts TSysInfo gives for facts about a computer. Its static formatters are fed fixed
 * numbers, so those results do not depend on the host. The getters are compared with a temporary
 * machine whose registry values and drive C are arranged before the TSysInfo is built. A fact that
 * cannot be read gets a fallback text while the others still arrive.
 */
#include "components/sys_info.h"

#include <gtest/gtest.h>

#include <cstring>

#include "components/bb_reg_ini_file.h"
#include "machine/drives.h"
#include "support/temp_machine.h"
#include "win/kernel.h"
#include "win/registry.h"

TEST(SysInfoFormat, FactsFromGivenNumbers) {
    EXPECT_EQ(TSysInfo::CpuName(386), "Intel 386");
    EXPECT_EQ(TSysInfo::CpuName(486), "Intel 486");
    EXPECT_EQ(TSysInfo::CpuName(586), "Intel Pentium");
    EXPECT_EQ(TSysInfo::CpuName(8664), "");
    EXPECT_EQ(TSysInfo::PlatformName(0), "Windows 3.1");
    EXPECT_EQ(TSysInfo::PlatformName(1), "Windows 95");
    EXPECT_EQ(TSysInfo::PlatformName(2), "Windows NT");
    EXPECT_EQ(TSysInfo::PlatformName(3), "");
    EXPECT_EQ(TSysInfo::VersionText(4, 0), "4.0");
    EXPECT_EQ(TSysInfo::BuildText(1381), "1381");
    EXPECT_EQ(TSysInfo::BuildText(0x04000565), "1381");  // only the low 16 bits
    // Kilobytes are whole units of 1024 with the remainder dropped: 1048575 bytes is one short of
    // 1024 KB and gives 1023. The last case is 2 to the power 36, too large for a 32-bit byte
    // count.
    struct Memory {
        std::uint64_t bytes;
        const char* text;
    } memory[] = {{66506752, "64948 KB"}, {1048575, "1023 KB"}, {68719476736ull, "67108864 KB"}};
    for (const Memory& m : memory) EXPECT_EQ(TSysInfo::MemoryText(m.bytes), m.text);
    EXPECT_EQ(TSysInfo::DriveText(8, 512, 64256), "251 MB");     // 263,192,576 bytes
    EXPECT_EQ(TSysInfo::DriveText(64, 512, 163840), "5120 MB");  // 5 GB, past 32 bits
    // Each cluster is 128 * 4096 bytes, half a megabyte, so 4294967295 of them make 2147483647.5
    // MB and the half is dropped.
    EXPECT_EQ(TSysInfo::DriveText(128, 4096, 0xFFFFFFFFu), "2147483647 MB");
}

namespace {
void SetString(const char* name, const char* value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // A null value asks for the entry to be absent. For REG_SZ the length includes the terminating
    // zero, hence the + 1.
    if (value)
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                       static_cast<DWORD>(std::strlen(value) + 1));
    else
        RegDeleteValueA(key, name);
    RegCloseKey(key);
}
}  // namespace

TEST(SysInfo, ReadsTheRunningMachineOnceAndIgnoresStoredValues) {
    TempMachine machine;
    machine.MapDrive('C');
    SetString("RegisteredOrganization", "Brackwell Ltd");
    SetString("RegisteredOwner", "Ada");
    TSysInfo info;
    EXPECT_EQ(info.Organisation(), "Brackwell Ltd");
    EXPECT_EQ(info.Owner(), "Ada");
    EXPECT_EQ(info.OperatingSystem(), "Windows NT");
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    ASSERT_TRUE(GetVersionExA(&version));
    EXPECT_EQ(info.WinVersion(), std::to_string(version.dwMajorVersion) + "." +
                                     std::to_string(version.dwMinorVersion));
    EXPECT_EQ(info.CPU(), "");  // this machine's processor type is not one it names
    EXPECT_NE(info.TotalMemory().find(" KB"), std::string::npos);
    EXPECT_NE(info.DriveC().find(" MB"), std::string::npos);
    // The setter can be called but does not change what the getter returns.
    info.SetOperatingSystem("Windows 95");
    EXPECT_EQ(info.OperatingSystem(), "Windows NT");
}

TEST(SysInfo, EachFactFailsOnItsOwn) {
    TempMachine machine;
    SetString("RegisteredOrganization", nullptr);
    SetString("RegisteredOwner", nullptr);
    machine::UnmapDrive('C');
    TSysInfo info;
    // The fallbacks differ: a missing registry value reads as Failure, a missing drive as an empty
    // text.
    EXPECT_EQ(info.Organisation(), "Failure");
    EXPECT_EQ(info.Owner(), "Failure");
    EXPECT_EQ(info.DriveC(), "");
    EXPECT_EQ(info.OperatingSystem(), "Windows NT");
    EXPECT_FALSE(info.TotalMemory().empty());

    TBBRegIniFile reader("\\SOFTWARE\\Microsoft\\Windows", HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(reader.Opened());
    EXPECT_EQ(reader.ReadString("NoSuchSection", "RegisteredOwner", "dflt"), "dflt");
}
