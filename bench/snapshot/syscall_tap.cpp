#include "syscall_tap.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "recording.h"

namespace {

std::atomic<bool> g_open{false};
std::atomic<std::uint64_t> g_setxattr{0};
std::atomic<std::uint64_t> g_getxattr{0};
std::atomic<std::uint64_t> g_stat{0};
std::atomic<std::uint64_t> g_statvfs{0};
std::atomic<std::int64_t> g_setxattr_ns{0};
std::atomic<std::int64_t> g_getxattr_ns{0};
std::FILE* g_recording = nullptr;  // the passes run on one thread at a time

template <typename Function>
Function Next(const char* name) {
    void* next = dlsym(RTLD_NEXT, name);
    if (next == nullptr) {
        std::fprintf(stderr, "syscall tap: no %s behind the tap\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(next);
}

void Count(std::atomic<std::uint64_t>& counter) {
    if (g_open.load(std::memory_order_relaxed)) counter.fetch_add(1, std::memory_order_relaxed);
}

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Adds the time since `start` to `total` while the tap is open.
void Spent(std::atomic<std::int64_t>& total, std::int64_t start) {
    if (g_open.load(std::memory_order_relaxed))
        total.fetch_add(Now() - start, std::memory_order_relaxed);
}

}  // namespace

namespace tap {

void Open(const std::string& recording) {
    g_setxattr = g_getxattr = g_stat = g_statvfs = 0;
    g_setxattr_ns = g_getxattr_ns = 0;
    if (!recording.empty()) {
        g_recording = std::fopen(recording.c_str(), "wb");
        if (g_recording == nullptr) throw std::runtime_error("cannot write " + recording);
        std::setvbuf(g_recording, nullptr, _IOFBF, 1 << 20);
    }
    g_open = true;
}

Counts Close() {
    g_open = false;
    if (g_recording != nullptr) {
        const bool ok = std::fflush(g_recording) == 0;
        std::fclose(g_recording);
        g_recording = nullptr;
        if (!ok) throw std::runtime_error("the recording could not be written");
    }
    return Counts{g_setxattr, g_getxattr,          g_stat,
                  g_statvfs,  g_setxattr_ns / 1e9, g_getxattr_ns / 1e9};
}

}  // namespace tap

extern "C" {

__attribute__((visibility("default"))) int setxattr(const char* path, const char* name,
                                                    const void* value, size_t size,
                                                    int flags) noexcept {
    using Function = int (*)(const char*, const char*, const void*, size_t, int);
    static const Function next = Next<Function>("setxattr");
    Count(g_setxattr);
    const std::int64_t start = Now();
    const int result = next(path, name, value, size, flags);
    Spent(g_setxattr_ns, start);
    if (result == 0 && g_recording != nullptr && std::strcmp(name, recording::kAttribute) == 0)
        recording::Write(g_recording, path, value, size);
    return result;
}

__attribute__((visibility("default"))) ssize_t getxattr(const char* path, const char* name,
                                                        void* value, size_t size) noexcept {
    using Function = ssize_t (*)(const char*, const char*, void*, size_t);
    static const Function next = Next<Function>("getxattr");
    Count(g_getxattr);
    const std::int64_t start = Now();
    const ssize_t result = next(path, name, value, size);
    Spent(g_getxattr_ns, start);
    return result;
}

__attribute__((visibility("default"))) int stat(const char* path, struct stat* out) noexcept {
    using Function = int (*)(const char*, struct stat*);
    static const Function next = Next<Function>("stat");
    Count(g_stat);
    return next(path, out);
}

__attribute__((visibility("default"))) int lstat(const char* path, struct stat* out) noexcept {
    using Function = int (*)(const char*, struct stat*);
    static const Function next = Next<Function>("lstat");
    Count(g_stat);
    return next(path, out);
}

__attribute__((visibility("default"))) int statx(int dir, const char* path, int flags,
                                                 unsigned int mask, struct statx* out) noexcept {
    using Function = int (*)(int, const char*, int, unsigned int, struct statx*);
    static const Function next = Next<Function>("statx");
    Count(g_stat);
    return next(dir, path, flags, mask, out);
}

__attribute__((visibility("default"))) int statvfs(const char* path, struct statvfs* out) noexcept {
    using Function = int (*)(const char*, struct statvfs*);
    static const Function next = Next<Function>("statvfs");
    Count(g_statvfs);
    return next(path, out);
}

}  // extern "C"
