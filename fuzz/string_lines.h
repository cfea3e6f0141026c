// The lines of a string list as plain strings, for targets that compare two lists.
#pragma once

#include <string>
#include <vector>

#include "rtl/string_list.h"

namespace fuzz {

inline std::vector<std::string> Strings(const TStringList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.Strings(i));
    return out;
}

}  // namespace fuzz
