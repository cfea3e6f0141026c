// Case folding of names as NT compares them: registry keys and values, account names, share names
// and file names are equal when their folded forms are. Folding upper-cases ASCII and Latin-1
// letters of UTF-8 text and leaves every other byte sequence (invalid UTF-8 included) as it is.
#pragma once

#include <string>
#include <string_view>

#include "win/types.h"

namespace machine {

WINPLAT_API std::string FoldCase(std::string_view text);
WINPLAT_API bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace machine
