// The runtime's file search: FindFirst, FindNext and FindClose over an NT path pattern.
//
// FindFirst(Path, Attr, F) lists the entries of Path's folder that match its last component
// (wildcards * and ?). Entries that carry the hidden, system or directory attribute are returned
// only when Attr asks for that attribute (volume labels never exist); "." and ".." are returned
// like the directories they are, when directories are asked for. Each found entry fills F's Name,
// Attr and Size. Both calls return 0 for an entry, else the Win32 error number (18 after the last
// entry, 2 or 3 when there is none or the folder is missing). F owns the search: FindClose (or
// F's destruction, on every path) releases it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/rtl_api.h"
#include "win/types.h"

constexpr std::int32_t faReadOnly = 0x01;
constexpr std::int32_t faHidden = 0x02;
constexpr std::int32_t faSysFile = 0x04;
constexpr std::int32_t faVolumeID = 0x08;
constexpr std::int32_t faDirectory = 0x10;
constexpr std::int32_t faArchive = 0x20;
constexpr std::int32_t faAnyFile = 0x3F;

class RTL_API TSearchRec {
public:
    TSearchRec() = default;
    ~TSearchRec();
    TSearchRec(const TSearchRec&) = delete;
    TSearchRec& operator=(const TSearchRec&) = delete;

    std::string Name;
    std::int32_t Attr = 0;
    std::int64_t Size = 0;

private:
    friend RTL_API std::int32_t FindFirst(std::string_view, std::int32_t, TSearchRec&);
    friend RTL_API std::int32_t FindNext(TSearchRec&);
    friend RTL_API void FindClose(TSearchRec&);
    HANDLE handle_ = nullptr;
    std::int32_t exclude_ = 0;
};

RTL_API std::int32_t FindFirst(std::string_view Path, std::int32_t Attr, TSearchRec& F);
RTL_API std::int32_t FindNext(TSearchRec& F);
RTL_API void FindClose(TSearchRec& F);
