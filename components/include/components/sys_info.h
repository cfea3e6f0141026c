// TSysInfo: a handful of facts about the machine, read once when the object is created and
// offered as eight strings: the registered organisation and owner, the processor, the operating
// system, its version and build, the physical memory and the size of drive C:.
//
// Each fact fails on its own: a registry value that cannot be read gives "Failure", an unlisted
// processor type or platform an empty string, a failed disk query an empty DriveC. Nothing is
// reported and nothing is thrown. The setters ignore what they are given, so values stored with a
// form never replace the facts of the running machine. The formatters are the arithmetic of the
// facts, kept apart so they can be checked against given numbers.
#pragma once

#include <cstdint>
#include <string>

#include "win/types.h"

class TSysInfo final {
  public:
    explicit TSysInfo(void* owner = nullptr);

    const std::string& Organisation() const { return organisation_; }
    const std::string& Owner() const { return owner_; }
    const std::string& CPU() const { return cpu_; }
    const std::string& OperatingSystem() const { return operating_system_; }
    const std::string& WinVersion() const { return win_version_; }
    const std::string& Build() const { return build_; }
    const std::string& TotalMemory() const { return total_memory_; }
    const std::string& DriveC() const { return drive_c_; }
    void SetOrganisation(const std::string&) {}
    void SetOwner(const std::string&) {}
    void SetCPU(const std::string&) {}
    void SetOperatingSystem(const std::string&) {}
    void SetWinVersion(const std::string&) {}
    void SetBuild(const std::string&) {}
    void SetTotalMemory(const std::string&) {}
    void SetDriveC(const std::string&) {}

    static std::string CpuName(DWORD processor_type);
    static std::string PlatformName(DWORD platform_id);
    static std::string VersionText(DWORD major, DWORD minor);
    static std::string BuildText(DWORD build_number);
    static std::string MemoryText(std::uint64_t total_bytes);
    static std::string DriveText(DWORD sectors_per_cluster, DWORD bytes_per_sector,
                                 DWORD total_clusters);

  private:
    std::string organisation_;
    std::string owner_;
    std::string cpu_;
    std::string operating_system_;
    std::string win_version_;
    std::string build_;
    std::string total_memory_;
    std::string drive_c_;
};
