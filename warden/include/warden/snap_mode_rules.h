// SnapModeRules: what the snapshot dialog decides from the texts it holds, without widgets.
//
// The dialog names a snapshot or a library in its location; these functions tell the file type
// from the name, check that the named file exists, turn a library into the lines of its entry
// list, and build the snapshot path handed back after an apply. They own nothing and raise only
// what the library reader raises (EInOutError for a file that cannot be read).
#pragma once

#include <string>
#include <vector>

enum TSnapFileType { sftNone = -1, sftSnapshot = 0, sftLibrary = 1 };

// Snapshot when the extension (from the last "." of the file name, the dot included) is ".snp"
// exactly, letter case included; Library otherwise.
TSnapFileType SnapFileTypeOf(const std::string& Location);

// True when a file of that name exists; otherwise false with ErrText "File does not exist.".
bool SnapLocationExists(const std::string& Location, std::string& ErrText);

// The entry list of a library: one line "name - comment" per entry, sorted by text without
// regard to case. False with ErrText "Could not open Library." when the reader rejects it.
bool LibraryEntryLines(const std::string& LibraryFile, std::vector<std::string>& Lines,
                       std::string& ErrText);

// The snapshot an apply uses: the location itself for a snapshot; otherwise the location's folder
// (up to and including its last backslash) and the selected line's text up to its first " - ".
std::string ApplySnapshotPath(const std::string& Location, TSnapFileType Type,
                              const std::string& SelectedLine);
