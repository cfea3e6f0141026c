// A tap on the file-system calls the platform makes for a pass, in the benchmark's own process.
//
// The benchmark program defines setxattr, getxattr, lgetxattr, stat, lstat, statx and pwrite
// itself and exports them (ENABLE_EXPORTS), so the platform library's calls to them bind here
// before the C library's; each forwards to the next definition (dlsym RTLD_NEXT). While a tap is
// open it counts every call and the time spent inside it, and writes each successful setxattr of
// user.ntsd (path and value, in call order) to the recording file, which `snapshot_replay` later
// writes back in the same order. No copy of the values stays in memory, so a pass's peak memory
// is not the recording's.
#pragma once

#include <cstdint>
#include <string>

namespace tap {

enum Call { kSetxattr, kGetxattr, kLgetxattr, kStat, kPwrite, kCalls };

struct Counts {
    std::uint64_t calls[kCalls] = {};
    double seconds[kCalls] = {};  // spent inside the calls
};

// The column heading of a call.
const char* Name(Call call);

// Starts counting; with a path, recording to it too (the file is truncated). Throws
// std::runtime_error when the file cannot be opened.
void Open(const std::string& recording = {});
// Stops and returns what was counted since Open.
Counts Close();

}  // namespace tap
