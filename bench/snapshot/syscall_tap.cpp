/*
 * Defines setxattr, getxattr, lgetxattr, stat, lstat, statx and pwrite in front of the C library's
 * own, so that calls bound to these symbols can be counted and timed on their way through. Open
 * zeroes the totals and starts counting, the wrappers add to them, and Close stops the count and
 * returns them. When Open is given a path, setxattr also appends the successful descriptor writes
 * to that file, in call order, for a later replay.
 */
#include "syscall_tap.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "recording.h"

namespace {

std::atomic<bool> g_open{false};
std::atomic<std::uint64_t> g_calls[tap::kCalls];
std::atomic<std::int64_t> g_nanoseconds[tap::kCalls];
std::FILE* g_recording = nullptr;  // the passes run on one thread at a time

template <typename Function>
Function Next(const char* name) {
    // RTLD_NEXT searches the objects loaded after this one; a plain lookup could find the wrapper
    // itself, which would then call itself without end.
    void* next = dlsym(RTLD_NEXT, name);
    if (next == nullptr) {
        std::fprintf(stderr, "syscall tap: no %s behind the tap\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(next);
}

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs the call, counting it and its time while the tap is open.
template <typename Run>
auto Tapped(tap::Call call, Run&& run) {
    if (!g_open.load(std::memory_order_relaxed)) return run();
    const std::int64_t start = Now();
    // The result is kept so that the clock can be read after the call. It is not examined, so
    // failed calls count as well.
    auto result = run();
    g_calls[call].fetch_add(1, std::memory_order_relaxed);
    g_nanoseconds[call].fetch_add(Now() - start, std::memory_order_relaxed);
    return result;
}

}  // namespace

namespace tap {

const char* Name(Call call) {
    // Indexed by the value of tap::Call, so the order here must follow that enum.
    static const char* const kNames[kCalls] = {"setxattr", "getxattr", "lgetxattr", "stat",
                                               "pwrite"};
    return kNames[call];
}

// An empty path means count only. If the file cannot be opened, the throw comes before g_open is
// set, and the tap stays closed.
void Open(const std::string& recording) {
    for (int i = 0; i < kCalls; ++i) g_calls[i] = 0, g_nanoseconds[i] = 0;
    if (!recording.empty()) {
        g_recording = std::fopen(recording.c_str(), "wb");
        if (g_recording == nullptr) throw std::runtime_error("cannot write " + recording);
        // With a 1 MiB buffer the records gather in memory, and the recording adds few writes to
        // the pass being timed.
        std::setvbuf(g_recording, nullptr, _IOFBF, 1 << 20);
    }
    g_open = true;
}

Counts Close() {
    g_open = false;
    if (g_recording != nullptr) {
        // The flush shows whether the buffered records reached the file. The file is closed and
        // the pointer cleared before the throw, so a failure leaves no recording open.
        const bool ok = std::fflush(g_recording) == 0;
        std::fclose(g_recording);
        g_recording = nullptr;
        if (!ok) throw std::runtime_error("the recording could not be written");
    }
    Counts counts;
    for (int i = 0; i < kCalls; ++i) {
        counts.calls[i] = g_calls[i];
        // Nanoseconds to seconds: 2,500,000,000 becomes 2.5.
        counts.seconds[i] = static_cast<double>(g_nanoseconds[i]) / 1e9;
    }
    return counts;
}

}  // namespace tap

extern "C" {

__attribute__((visibility("default"))) int setxattr(const char* path, const char* name,
                                                    const void* value, size_t size,
                                                    int flags) noexcept {
    using Function = int (*)(const char*, const char*, const void*, size_t, int);
    static const Function next = Next<Function>("setxattr");
    const int result = Tapped(tap::kSetxattr, [&] { return next(path, name, value, size, flags); });
    // Recorded after Tapped returns, so this work is not in the call's own time. Other attributes
    // are left out because a record has no field for the name.
    if (result == 0 && g_recording != nullptr && std::strcmp(name, recording::kAttribute) == 0)
        recording::Write(g_recording, path, value, size);
    return result;
}

__attribute__((visibility("default"))) ssize_t getxattr(const char* path, const char* name,
                                                        void* value, size_t size) noexcept {
    using Function = ssize_t (*)(const char*, const char*, void*, size_t);
    static const Function next = Next<Function>("getxattr");
    // A size query followed by the read itself counts as two calls.
    return Tapped(tap::kGetxattr, [&] { return next(path, name, value, size); });
}

__attribute__((visibility("default"))) ssize_t lgetxattr(const char* path, const char* name,
                                                         void* value, size_t size) noexcept {
    using Function = ssize_t (*)(const char*, const char*, void*, size_t);
    static const Function next = Next<Function>("lgetxattr");
    return Tapped(tap::kLgetxattr, [&] { return next(path, name, value, size); });
}

// stat, lstat and statx share one total: two, one and three calls show as six.
__attribute__((visibility("default"))) int stat(const char* path, struct stat* out) noexcept {
    using Function = int (*)(const char*, struct stat*);
    static const Function next = Next<Function>("stat");
    return Tapped(tap::kStat, [&] { return next(path, out); });
}

__attribute__((visibility("default"))) int lstat(const char* path, struct stat* out) noexcept {
    using Function = int (*)(const char*, struct stat*);
    static const Function next = Next<Function>("lstat");
    return Tapped(tap::kStat, [&] { return next(path, out); });
}

__attribute__((visibility("default"))) int statx(int dir, const char* path, int flags,
                                                 unsigned int mask, struct statx* out) noexcept {
    using Function = int (*)(int, const char*, int, unsigned int, struct statx*);
    static const Function next = Next<Function>("statx");
    return Tapped(tap::kStat, [&] { return next(dir, path, flags, mask, out); });
}

// Calls are counted, not bytes: a short write finished by a second pwrite adds two.
__attribute__((visibility("default"))) ssize_t pwrite(int fd, const void* data, size_t size,
                                                      off_t at) noexcept {
    using Function = ssize_t (*)(int, const void*, size_t, off_t);
    static const Function next = Next<Function>("pwrite");
    return Tapped(tap::kPwrite, [&] { return next(fd, data, size, at); });
}

}  // extern "C"
