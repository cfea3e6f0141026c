// Pieces that the Warden window's sources share: the grid's column titles and tips, and the busy
// cursor. Internal to the window's sources.
#pragma once


inline constexpr const char* kGridHeaders[9] = {"Name", "NS", " R", " W", " X",
                                                " D",   "CP", "TO", "ALL"};
inline constexpr const char* kGridColumnNames[9] = {
    "Item Name", "None Specified",    "Read",           "Write",          "Execute",
    "Delete",    "Change Permission", "Take Ownership", "All Permissions"};

// The busy cursor of the windowed program.
void WardenBusy(bool busy);
