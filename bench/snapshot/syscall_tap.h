// A tap on the file-system calls the platform makes for a pass, in the benchmark's own process.
//
// The benchmark program defines setxattr, getxattr, stat, lstat, statx and statvfs itself and
// exports them (ENABLE_EXPORTS), so the platform library's calls to them bind here before the C
// library's; each forwards to the next definition (dlsym RTLD_NEXT). While a tap is open it counts
// every call and writes each successful setxattr of user.ntsd (path and value, in call order) to
// the recording file, which `snapshot_replay` later writes back in the same order. No copy of
// the values stays in memory, so a pass's peak memory is not the recording's.
#pragma once

#include <cstdint>
#include <string>

namespace tap {

struct Counts {
    std::uint64_t setxattr = 0;
    std::uint64_t getxattr = 0;
    std::uint64_t stat = 0;  // stat, lstat and statx
    std::uint64_t statvfs = 0;
    double setxattr_seconds = 0;  // spent inside the calls
    double getxattr_seconds = 0;
};

// Starts counting; with a path, recording to it too (the file is truncated). Throws
// std::runtime_error when the file cannot be opened.
void Open(const std::string& recording = {});
// Stops and returns what was counted since Open.
Counts Close();

}  // namespace tap
