// What the Warden window's sources share: the grid's column titles and tips. Internal to the
// window's sources.
#pragma once


inline constexpr const char* kGridHeaders[9] = {"Name", "NS", " R", " W", " X",
                                                " D",   "CP", "TO", "ALL"};
inline constexpr const char* kGridColumnNames[9] = {
    "Item Name", "None Specified",    "Read",           "Write",          "Execute",
    "Delete",    "Change Permission", "Take Ownership", "All Permissions"};
