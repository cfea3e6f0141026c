// The system facts of the running machine: processor, kernel version, memory. Read when asked;
// nothing is cached because the callers ask once.
#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "last_error.h"
#include "win/kernel.h"

namespace {

using winplat::fail;

// Family, model and stepping of the first processor in /proc/cpuinfo (x86 only; 0 elsewhere).
struct CpuIdentity {
    unsigned family = 0, model = 0, stepping = 0;
};

CpuIdentity ReadCpuIdentity() {
    CpuIdentity id;
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    int seen = 0;
    // Stops once all three values are found, so the blocks of further processors are not read.
    while (seen < 3 && std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) {
            if (line.empty() && seen > 0) break;  // end of the first processor's block
            continue;
        }
        std::string key = line.substr(0, colon);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        const unsigned value =
            static_cast<unsigned>(std::strtoul(line.c_str() + colon + 1, nullptr, 10));
        // The whole key is compared, because "model name" also begins with "model" and its text
        // would parse as 0.
        if (key == "cpu family")
            id.family = value, ++seen;
        else if (key == "model")
            id.model = value, ++seen;
        else if (key == "stepping")
            id.stepping = value, ++seen;
    }
    return id;
}

// Value in kB of one line of /proc/meminfo, or -1.
long long MemInfoKb(const std::string& text, const char* key) {
    // The leading newline ties the key to the start of a line and the colon to its end, so a
    // longer name that merely contains the key cannot match. The text gets a newline in front as
    // well, or its first line would never be found.
    const std::string needle = std::string("\n") + key + ":";
    const std::string haystack = "\n" + text;
    const auto at = haystack.find(needle);
    if (at == std::string::npos) return -1;
    return std::strtoll(haystack.c_str() + at + needle.size(), nullptr, 10);
}

// Top of the user address space of a 47-bit x86-64 process, as NT reports its own.
constexpr std::uintptr_t kMaxAppAddress = 0x00007FFFFFFEFFFFull;
// The lowest 64 KB stay outside the reported range, which matches the allocation granularity given
// below.
constexpr std::uintptr_t kMinAppAddress = 0x10000;

}  // namespace

WINPLAT_EXTERN_C WINPLAT_API void WINAPI GetSystemInfo(LPSYSTEM_INFO info) {
    if (info == nullptr) return;
    std::memset(info, 0, sizeof(*info));
    // Zeroed first, so that a failed uname leaves an empty machine name and the architecture ends
    // up as unknown.
    utsname names{};
    uname(&names);
    const std::string machine = names.machine;
    const CpuIdentity cpu = ReadCpuIdentity();
    if (machine == "x86_64") {
        info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
        info->dwProcessorType = PROCESSOR_AMD_X8664;
    } else if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86") {
        info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
        // The second character picks the type: "i386" and "i486" have their own, while "i586" and
        // "i686" both report as Pentium.
        info->dwProcessorType = machine[1] == '3'   ? PROCESSOR_INTEL_386
                                : machine[1] == '4' ? PROCESSOR_INTEL_486
                                                    : PROCESSOR_INTEL_PENTIUM;
    } else if (machine == "aarch64" || machine == "arm64") {
        // The ARM branches leave dwProcessorType at the 0 set by the memset.
        info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
    } else if (machine.rfind("arm", 0) == 0) {
        info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM;
    } else {
        info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
    }
    info->wProcessorLevel = static_cast<WORD>(cpu.family);
    // Model in the high byte, stepping in the low one: model 158 and stepping 10 give 0x9E0A.
    info->wProcessorRevision = static_cast<WORD>(((cpu.model & 0xFF) << 8) | (cpu.stepping & 0xFF));
    info->dwPageSize = static_cast<DWORD>(sysconf(_SC_PAGESIZE));
    info->dwAllocationGranularity = 65536;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(kMinAppAddress);
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(kMaxAppAddress);

    cpu_set_t set;
    CPU_ZERO(&set);
    DWORD count = 0;
    DWORD_PTR mask = 0;
    // Counts the processors this process may run on, not those installed, so a restricted affinity
    // lowers the reported number.
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        for (int i = 0; i < CPU_SETSIZE; ++i) {
            if (!CPU_ISSET(i, &set)) continue;
            ++count;
            // A processor numbered beyond the width of the mask is still counted but has no bit,
            // so the count can exceed the bits set.
            if (i < static_cast<int>(sizeof(DWORD_PTR) * 8)) mask |= DWORD_PTR{1} << i;
        }
    }
    // Reached when the affinity call fails, for instance because the kernel's processor mask is
    // larger than cpu_set_t.
    if (count == 0) {
        count = static_cast<DWORD>(sysconf(_SC_NPROCESSORS_ONLN));
        // Shifting by the full width of the type is undefined, so that case is taken apart. Eight
        // processors give 0xFF.
        mask = count >= sizeof(DWORD_PTR) * 8 ? ~DWORD_PTR{0} : (DWORD_PTR{1} << count) - 1;
    }
    info->dwNumberOfProcessors = count;
    info->dwActiveProcessorMask = mask;
}

WINPLAT_EXTERN_C WINPLAT_API BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
    if (info == nullptr) return fail(ERROR_INVALID_PARAMETER);
    // The caller must fill in the size beforehand, and only the exact size of this structure is
    // accepted; a larger variant is refused.
    if (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) return fail(ERROR_INSUFFICIENT_BUFFER);
    utsname names{};
    if (uname(&names) != 0) return fail(ERROR_INVALID_FUNCTION);
    // "6.18.44-extra": major.minor.patch; missing parts read as 0.
    unsigned major = 0, minor = 0, patch = 0;
    std::sscanf(names.release, "%u.%u.%u", &major, &minor, &patch);
    info->dwMajorVersion = major;
    info->dwMinorVersion = minor;
    info->dwBuildNumber = patch;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
    return TRUE;
}

WINPLAT_EXTERN_C WINPLAT_API void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS status) {
    if (status == nullptr) return;
    std::memset(status, 0, sizeof(*status));
    status->dwLength = sizeof(MEMORYSTATUS);
    std::ifstream in("/proc/meminfo");
    // If the file cannot be opened the text is empty, each lookup returns -1 and the fields become
    // 0.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const long long total = MemInfoKb(text, "MemTotal");
    long long avail = MemInfoKb(text, "MemAvailable");
    // Kernels before 3.14 have no MemAvailable line. MemFree is lower, since it leaves out cache
    // that could be reclaimed.
    if (avail < 0) avail = MemInfoKb(text, "MemFree");
    const long long swap_total = MemInfoKb(text, "SwapTotal");
    const long long swap_free = MemInfoKb(text, "SwapFree");
    const auto bytes = [](long long kb) {
        return kb < 0 ? SIZE_T{0} : static_cast<SIZE_T>(kb) * 1024;
    };
    status->dwTotalPhys = bytes(total);
    status->dwAvailPhys = bytes(avail);
    // The page file figures are physical memory plus swap, so without swap they equal the physical
    // ones.
    status->dwTotalPageFile = status->dwTotalPhys + bytes(swap_total);
    status->dwAvailPageFile = status->dwAvailPhys + bytes(swap_free);
    // Guards against division by zero and against an unsigned difference that wraps. With 16000 MB
    // in total and 4000 MB available the load is 75.
    if (status->dwTotalPhys > 0 && status->dwAvailPhys <= status->dwTotalPhys) {
        status->dwMemoryLoad = static_cast<DWORD>((status->dwTotalPhys - status->dwAvailPhys) *
                                                  100 / status->dwTotalPhys);
    }
    // The maximum address is itself usable, hence the added 1: the result is 0x7FFFFFFE0000 bytes.
    status->dwTotalVirtual = kMaxAppAddress + 1 - kMinAppAddress;
    // What this process has mapped already is not available any more.
    std::ifstream self("/proc/self/status");
    std::string line;
    SIZE_T used = 0;
    while (std::getline(self, line)) {
        if (line.rfind("VmSize:", 0) == 0) {
            // The number starts after the 7 characters of "VmSize:" and is in kB; strtoull skips
            // the blanks in between.
            used = static_cast<SIZE_T>(std::strtoull(line.c_str() + 7, nullptr, 10)) * 1024;
            break;
        }
    }
    // Clamped at 0, because the unsigned subtraction would otherwise wrap to a huge value.
    status->dwAvailVirtual = used < status->dwTotalVirtual ? status->dwTotalVirtual - used : 0;
}
