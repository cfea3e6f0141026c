/*
 * Converts strings between ANSI and UTF-16 in fixed buffers of 256 characters, and sends single
 * names to a list or combo box. The two name functions convert into a local buffer and share
 * SendName, which turns the window's answer into a status. WideAllocs and NetBuffer own memory
 * from the local heap and from network management, and release it when their scope ends.
 */
#include "conversions.h"

#include <cstring>
#include <string>

#include "win/kernel.h"
#include "win/netapi.h"
#include "win/user.h"

namespace roster {

// The scan stops after 256 bytes, so a string without a terminator is not read further: 255 bytes
// pass, 256 do not.
bool AnsiArgOk(LPCSTR s) { return s != nullptr && ::strnlen(s, kBufferChars) <= kMaxChars; }

bool AnsiOptionalOk(LPCSTR s) { return s == nullptr || AnsiArgOk(s); }

LPWSTR AnsiToWide(WideBuffer& dst, LPCSTR src) {
    // 255 bytes of UTF-8 never need more than 255 UTF-16 units, so this cannot run out of room.
    if (MultiByteToWideChar(CP_ACP, 0, src, -1, dst.data(), static_cast<int>(dst.size())) == 0)
        dst[0] = 0;
    return dst.data();
}

void WideToAnsi(LPCWSTR src, char* dst) {
    if (src == nullptr) return;
    const std::u16string_view wide(src);
    winplat::CopyAnsi(dst, kBufferChars, winplat::Utf16ToUtf8(wide));
}

LPWSTR WideAllocs::AnsiToWideAlloc(LPCSTR src) {
    if (src == nullptr) return nullptr;
    if (count_ == kMaxBlocks) {
        failed_ = true;
        return nullptr;
    }
    auto* block = static_cast<LPWSTR>(LocalAlloc(LPTR, kBufferChars * sizeof(WCHAR)));
    if (block == nullptr) {
        failed_ = true;
        return nullptr;
    }
    // Recorded before the conversion, so that FreeAllocs wipes and frees the block whatever the
    // conversion does.
    blocks_[count_++] = block;
    MultiByteToWideChar(CP_ACP, 0, src, -1, block, static_cast<int>(kBufferChars));
    return block;
}

void WideAllocs::FreeAllocs() {
    for (std::size_t i = 0; i < count_; ++i) {
        WipeMemory(blocks_[i], kBufferChars * sizeof(WCHAR));
        LocalFree(blocks_[i]);
        blocks_[i] = nullptr;
    }
    // Makes a second call harmless, such as the destructor's after an explicit one.
    count_ = 0;
}

namespace {

NET_API_STATUS SendName(const char* text, BOOL bListBox, HWND hwndList) {
    // A handle that names no window answers 0 like a first item; only the last error tells.
    SetLastError(ERROR_SUCCESS);
    const LRESULT result = SendMessageA(hwndList, bListBox != 0 ? LB_ADDSTRING : CB_ADDSTRING, 0,
                                        reinterpret_cast<LPARAM>(text));
    // LB_ERRSPACE and LB_ERR equal their CB_ counterparts, so these tests serve both kinds of box.
    if (result == LB_ERRSPACE) return ERROR_NOT_ENOUGH_MEMORY;
    const DWORD error = GetLastError();
    if (result == LB_ERR) return error != ERROR_SUCCESS ? error : ERROR_INVALID_PARAMETER;
    if (error == ERROR_INVALID_WINDOW_HANDLE) return error;
    return NERR_Success;
}

}  // namespace

NET_API_STATUS AddNameToList(LPCWSTR name, BOOL bListBox, HWND hwndList) {
    // Zero-filled because WideToAnsi writes nothing for a null name, which is then sent as an
    // empty string.
    char text[kBufferChars] = {};
    WideToAnsi(name, text);
    return SendName(text, bListBox, hwndList);
}

NET_API_STATUS AddMarkedNameToList(LPCWSTR name, const char* mark, BOOL bListBox, HWND hwndList) {
    char text[kBufferChars] = {};
    const std::size_t markBytes = std::strlen(mark);
    const std::size_t nameBytes =
        name != nullptr ? winplat::CopyAnsi(text, kBufferChars - markBytes,
                                            winplat::Utf16ToUtf8(std::u16string_view(name)))
                        : 0;
    // The extra byte copies the mark's terminator. With a two-byte mark, 253 bytes of name, the
    // mark and the terminator fill the 256 exactly.
    std::memcpy(text + nameBytes, mark, markBytes + 1);
    return SendName(text, bListBox, hwndList);
}

NetBuffer::~NetBuffer() {
    if (buffer_ != nullptr) NetApiBufferFree(buffer_);
}

void WipeMemory(void* data, std::size_t bytes) {
    volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i) p[i] = 0;
}

}  // namespace roster
