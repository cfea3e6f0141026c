// The drive table: which Linux folder each drive letter stands for. It lives in the registry
// under HKLM\SYSTEM\DosDevices as one REG_SZ value per letter ("C:" = "/"); the first use of a
// machine maps C: to "/". Letters are given and returned upper-case; a lower-case letter is taken
// as its upper-case one. A letter outside A-Z is std::invalid_argument.
//
// The table changes rarely: callers that resolve many paths keep a copy and refresh it when
// machine::Generation(Area::registry) moves.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "win/types.h"

namespace machine {

WINPLAT_API std::map<char, std::string> Drives();
WINPLAT_API std::optional<std::string> DriveFolder(char letter);
// Maps or remaps the letter. The folder is stored as given (callers pass absolute paths).
WINPLAT_API void MapDrive(char letter, std::string_view folder);
// False when the letter was not mapped.
WINPLAT_API bool UnmapDrive(char letter);

}  // namespace machine
