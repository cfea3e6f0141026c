/*
 * Collects facts about the machine once, in the constructor, and keeps them as ready-made text.
 * The static helpers turn raw Windows values into strings and touch no state. Each query stands
 * alone, so a failed one does not stop those after it.
 */
#include "components/sys_info.h"

#include "components/bb_reg_ini_file.h"
#include "win/files.h"
#include "win/kernel.h"

std::string TSysInfo::CpuName(DWORD processor_type) {
    switch (processor_type) {
        case 386:
            return "Intel 386";
        case 486:
            return "Intel 486";
        case 586:
            return "Intel Pentium";
        default:
            return "";
    }
}

// This names a family, not a release: Windows 98 also reports 1, so the version text is needed to
// tell them apart.
std::string TSysInfo::PlatformName(DWORD platform_id) {
    switch (platform_id) {
        case 0:
            return "Windows 3.1";
        case 1:
            return "Windows 95";
        case 2:
            return "Windows NT";
        default:
            return "";
    }
}

std::string TSysInfo::VersionText(DWORD major, DWORD minor) {
    return std::to_string(major) + "." + std::to_string(minor);
}

std::string TSysInfo::BuildText(DWORD build_number) {
    // Windows 95 packs the version number into the high word: 0x040003B6 gives build 950.
    return std::to_string(build_number & 0xFFFF);
}

std::string TSysInfo::MemoryText(std::uint64_t total_bytes) {
    return std::to_string(total_bytes / 1024) + " KB";
}

std::string TSysInfo::DriveText(DWORD sectors_per_cluster, DWORD bytes_per_sector,
                                DWORD total_clusters) {
    // The cast makes the whole product 64-bit: 8 sectors of 512 bytes times 2000000 clusters is
    // 8192000000, too much for 32 bits, and gives 7812 MB after rounding down.
    std::uint64_t bytes =
        static_cast<std::uint64_t>(sectors_per_cluster) * bytes_per_sector * total_clusters;
    return std::to_string(bytes / 1024 / 1024) + " MB";
}

TSysInfo::TSysInfo(void* /*owner*/) {
    try {
        TBBRegIniFile registry("\\SOFTWARE\\Microsoft\\Windows", HKEY_LOCAL_MACHINE);
        organisation_ = registry.ReadString("CurrentVersion", "RegisteredOrganization", "Failure");
        owner_ = registry.ReadString("CurrentVersion", "RegisteredOwner", "Failure");
    } catch (...) {
        // An exception at either read sets both names, even if the first had already been read.
        organisation_ = owner_ = "Failure";
    }

    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    cpu_ = CpuName(system.dwProcessorType);

    OSVERSIONINFOA version{};
    // Windows uses this size to recognise the structure, so it must be set before the call.
    version.dwOSVersionInfoSize = sizeof version;
    if (GetVersionExA(&version)) {
        operating_system_ = PlatformName(version.dwPlatformId);
        win_version_ = VersionText(version.dwMajorVersion, version.dwMinorVersion);
        build_ = BuildText(version.dwBuildNumber);
    }

    MEMORYSTATUS memory{};
    memory.dwLength = sizeof memory;
    GlobalMemoryStatus(&memory);
    total_memory_ = MemoryText(memory.dwTotalPhys);

    DWORD sectors = 0, bytes = 0, free_clusters = 0, clusters = 0;
    // If the drive cannot be read, drive_c_ is left as it was.
    if (GetDiskFreeSpaceA("C:\\", &sectors, &bytes, &free_clusters, &clusters))
        drive_c_ = DriveText(sectors, bytes, clusters);
}
