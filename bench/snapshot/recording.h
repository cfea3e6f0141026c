// The recording of a pass's descriptor writes, as the tap writes it and snapshot_replay reads it:
// for each write in call order, the path's length and the value's length (4 bytes each, host
// order), then the path and the value.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace recording {

constexpr const char* kAttribute = "user.ntsd";

inline void Write(std::FILE* out, const char* path, const void* value, std::size_t size) {
    const auto path_size = static_cast<std::uint32_t>(std::strlen(path));
    const auto value_size = static_cast<std::uint32_t>(size);
    std::fwrite(&path_size, sizeof path_size, 1, out);
    std::fwrite(&value_size, sizeof value_size, 1, out);
    std::fwrite(path, 1, path_size, out);
    std::fwrite(value, 1, value_size, out);
}

// The next write of `in` into path and value; false at the end (or a cut-off record).
inline bool Read(std::FILE* in, std::string& path, std::vector<unsigned char>& value) {
    std::uint32_t sizes[2];
    if (std::fread(sizes, sizeof sizes, 1, in) != 1) return false;
    path.resize(sizes[0]);
    value.resize(sizes[1]);
    return std::fread(path.data(), 1, sizes[0], in) == sizes[0] &&
           std::fread(value.data(), 1, sizes[1], in) == sizes[1];
}

}  // namespace recording
