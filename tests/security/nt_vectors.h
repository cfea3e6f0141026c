// The reference descriptors produced on Windows (tests/data/nt-descriptors.json): the bytes
// and the decoded view beside them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "json_lite.h"
#include "security_values.h"

namespace sectest {

struct NtVector {
    std::string sddl;
    Bytes bytes;
    // Empty where the data file has null, which Get likewise reports as nullopt for a descriptor
    // without an owner.
    std::optional<std::string> owner;
    std::optional<std::string> group;
    std::vector<Ace> dacl;
};

inline Bytes FromHex(const std::string& hex) {
    Bytes out;
    // Takes two digits at a time, so "0f10" gives 0x0F and 0x10. A single digit left at the end is
    // ignored, and std::stoul throws on a pair that does not start with a number.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<BYTE>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// Keeps the order of the data file, because tests pick vectors by index.
inline std::vector<NtVector> LoadNtVectors() {
    jsonlite::Value root =
        jsonlite::ParseFile(BRACKWELL_SOURCE_DIR "/tests/data/nt-descriptors.json");
    std::vector<NtVector> out;
    for (const jsonlite::Value& d : root["descriptors"].items) {
        NtVector v;
        v.sddl = d["sddl"].text;
        v.bytes = FromHex(d["bytes_hex"].text);
        if (!d["owner"].is_null()) v.owner = d["owner"].text;
        if (!d["group"].is_null()) v.group = d["group"].text;
        for (const jsonlite::Value& a : d["dacl"].items) {
            v.dacl.push_back(
                {static_cast<int>(a["type"].number), static_cast<int>(a["flags"].number),
                 static_cast<DWORD>(std::stoul(a["mask"].text, nullptr, 16)), a["sid"].text});
        }
        out.push_back(std::move(v));
    }
    return out;
}

}  // namespace sectest
