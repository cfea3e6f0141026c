// Conversions between the callers' ANSI strings and the UTF-16 strings of network management,
// shared by every export of the library, and the delivery of one name into a caller's window.
//
// Buffers hold 255 characters and a terminator, as the exports promise; inputs are checked with
// AnsiArgOk before they are converted, so a conversion never cuts a name.
#pragma once

#include <array>
#include <cstddef>

#include "win/types.h"

namespace roster {

constexpr std::size_t kMaxChars = 255;
constexpr std::size_t kBufferChars = kMaxChars + 1;
constexpr std::size_t kLogonHoursBytes = 21;
using WideBuffer = std::array<WCHAR, kBufferChars>;

// True when s is not null and holds at most 255 bytes.
bool AnsiArgOk(LPCSTR s);
// As AnsiArgOk, but null is allowed.
bool AnsiOptionalOk(LPCSTR s);

// Converts src (checked, not null) with its terminator into dst; returns dst's data.
LPWSTR AnsiToWide(WideBuffer& dst, LPCSTR src);
// Converts src into a caller buffer of 256 bytes, cut at a character boundary and terminated.
// A null src leaves dst as it was.
void WideToAnsi(LPCWSTR src, char* dst);

// The blocks of one call's record: each string gets its own zero-filled block of 256 UTF-16
// characters from the local heap. Every block is wiped before it goes back, since one of them may
// hold a password.
class WideAllocs {
public:
    WideAllocs() = default;
    ~WideAllocs() { FreeAllocs(); }
    WideAllocs(const WideAllocs&) = delete;
    WideAllocs& operator=(const WideAllocs&) = delete;

    // A null src gives null; otherwise the block holding src's conversion (null when the heap
    // refuses, which ok() then reports).
    LPWSTR AnsiToWideAlloc(LPCSTR src);
    bool ok() const { return !failed_; }
    void FreeAllocs();

private:
    static constexpr std::size_t kMaxBlocks = 10;
    std::array<LPWSTR, kMaxBlocks> blocks_{};
    std::size_t count_ = 0;
    bool failed_ = false;
};

// Sends name, in ANSI, to the list box (bListBox non-zero) or combo box. Returns 0, or the
// status of a name that did not arrive: the window's last error when the send was refused (a
// window of another thread, 1444; a window that is gone, 1400), 8 when the box is full. A
// window whose class takes no such message ignores it, as it ignores any other.
NET_API_STATUS AddNameToList(LPCWSTR name, BOOL bListBox, HWND hwndList);
// The same for a name followed by a mark that must survive the 255-byte cut: the name is
// shortened at a character boundary so that the whole mark fits behind it.
NET_API_STATUS AddMarkedNameToList(LPCWSTR name, const char* mark, BOOL bListBox, HWND hwndList);

// Gives a buffer that network management returned back to it when the scope ends.
class NetBuffer {
public:
    NetBuffer() = default;
    ~NetBuffer();
    NetBuffer(const NetBuffer&) = delete;
    NetBuffer& operator=(const NetBuffer&) = delete;
    LPBYTE* out() { return &buffer_; }
    template <typename T>
    T* as() const { return reinterpret_cast<T*>(buffer_); }
    explicit operator bool() const { return buffer_ != nullptr; }

private:
    LPBYTE buffer_ = nullptr;
};

// Overwrites memory in a way the compiler keeps.
void WipeMemory(void* data, std::size_t bytes);

}  // namespace roster
