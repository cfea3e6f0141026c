/*
 * Runs a directory search over the platform's find calls and filters it by attribute. FindFirst
 * stores the handle and the excluded attributes in the record, FindNext continues from them, and
 * both let Accept skip unwanted entries. A null handle means no search is open.
 */
#include "rtl/file_search.h"

#include "win/files.h"
#include "win/kernel.h"

namespace {

// Skips what the search was not asked for; fills F from the first entry that is left.
std::int32_t Accept(TSearchRec& F, HANDLE handle, WIN32_FIND_DATAA& data, std::int32_t exclude) {
    for (;;) {
        if ((static_cast<std::int32_t>(data.dwFileAttributes) & exclude) == 0) {
            F.Name = data.cFileName;
            F.Attr = static_cast<std::int32_t>(data.dwFileAttributes) & faAnyFile;
            F.Size = (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            return 0;
        }
        if (!FindNextFileA(handle, &data)) return static_cast<std::int32_t>(GetLastError());
    }
}

}  // namespace

TSearchRec::~TSearchRec() { FindClose(*this); }

std::int32_t FindFirst(std::string_view Path, std::int32_t Attr, TSearchRec& F) {
    FindClose(F);
    // Read-only and archive are not in the mask, so they never hide an entry. Attr 0x10 gives
    // 0x0E: directories pass, hidden and system entries do not.
    F.exclude_ = ~Attr & (faHidden | faSysFile | faVolumeID | faDirectory);
    WIN32_FIND_DATAA data{};
    const std::string pattern(Path);
    HANDLE handle = FindFirstFileA(pattern.c_str(), &data);
    if (handle == INVALID_HANDLE_VALUE) return static_cast<std::int32_t>(GetLastError());
    F.handle_ = handle;
    const std::int32_t result = Accept(F, handle, data, F.exclude_);
    // When every match was filtered out, the search is closed at once, and a later FindNext
    // reports ERROR_NO_MORE_FILES.
    if (result != 0) FindClose(F);
    return result;
}

std::int32_t FindNext(TSearchRec& F) {
    if (F.handle_ == nullptr) return static_cast<std::int32_t>(ERROR_NO_MORE_FILES);
    WIN32_FIND_DATAA data{};
    if (!FindNextFileA(F.handle_, &data)) return static_cast<std::int32_t>(GetLastError());
    return Accept(F, F.handle_, data, F.exclude_);
}

void FindClose(TSearchRec& F) {
    if (F.handle_ != nullptr) ::FindClose(F.handle_);
    F.handle_ = nullptr;
}
