/*
 * Holds the decisions behind applying a snapshot that need no window: the file type from the
 * extension, the check that the file exists, the lines offered for a library, and the path finally
 * used.
 */
#include "warden/snap_mode_rules.h"

#include <algorithm>

#include "engine/misc_utils.h"
#include "engine/snapshot.h"
#include "rtl/string_list.h"
#include "rtl/sysutils.h"
#include "rtl/text_file.h"

TSnapFileType SnapFileTypeOf(const std::string& Location) {
    return ExtractFileExt(Location) == ".snp" ? sftSnapshot : sftLibrary;
}

bool SnapLocationExists(const std::string& Location, std::string& ErrText) {
    if (FileExists(Location)) return true;
    ErrText = "File does not exist.";
    return false;
}

bool LibraryEntryLines(const std::string& LibraryFile, std::vector<std::string>& Lines,
                       std::string& ErrText) {
    Lines.clear();
    std::string description;
    TStringList entries;
    if (!ReadLibraryFile(LibraryFile, description, entries)) {
        ErrText = "Could not open Library.";
        return false;
    }
    for (int i = 0; i < entries.Count(); ++i)
        Lines.push_back(entries.Names(i) + " - " + entries.ValueFromIndex(i));
    std::stable_sort(Lines.begin(), Lines.end(), [](const std::string& a, const std::string& b) {
        return AnsiCompareText(a, b) < 0;
    });
    return true;
}

// A library's snapshots are looked for in its own folder. With Location "C:\lib\a.slb" and
// SelectedLine "b.snp - weekly", the folder keeps its backslash and the result is "C:\lib\b.snp";
// without a backslash the name stands alone.
std::string ApplySnapshotPath(const std::string& Location, TSnapFileType Type,
                              const std::string& SelectedLine) {
    if (Type == sftSnapshot) return Location;
    const auto slash = Location.rfind('\\');
    const std::string folder =
        slash == std::string::npos ? std::string() : Location.substr(0, slash + 1);
    std::string name;
    FirstToken(" - ", SelectedLine, name);
    return folder + name;
}
