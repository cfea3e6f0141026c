#include "warden/library_edit.h"

#include "engine/snapshot.h"
#include "rtl/sysutils.h"
#include "win/nt_path.h"

namespace {

// The folder a path lies in, as the file system finds it, so that two spellings of one folder
// are the same and two folders whose names differ only in case are not.
std::string ResolvedFolder(const std::string& path) {
    const winplat::NtPathResolution r = winplat::ResolveNtPath(ExtractFilePath(path));
    return r.error == ERROR_SUCCESS ? r.linux_path : std::string();
}

}  // namespace

bool TLibraryEdit::Load(const std::string& FileName) {
    path_ = FileName;
    std::string description;
    TStringList entries;
    if (!ReadLibraryFile(FileName, description, entries)) {
        description_.clear();
        entries_.Clear();
        return false;
    }
    description_ = description;
    entries_.Assign(entries);
    return true;
}

std::vector<TLibraryRow> TLibraryEdit::RowsOf(const TStringList& entries) const {
    const std::string folder = ExtractFilePath(path_);
    std::vector<TLibraryRow> rows;
    rows.reserve(entries.Count());
    for (int i = 0; i < entries.Count(); ++i) {
        TLibraryRow row;
        row.Name = entries.Names(i);
        row.Comment = entries.ValueFromIndex(i);
        std::int32_t items = -1;
        std::int32_t params = 0;
        // A snapshot that is gone or cannot be read shows as one without a header, so that the
        // rest of the library stays usable and the entry can be removed.
        try {
            if (GetSnapshotInfo(folder + row.Name, items, params)) row.Params = IntToStr(params);
        } catch (const EInOutError&) {
            items = -1;
        } catch (const EConvertError&) {
            items = -1;
        }
        row.Entries = IntToStr(items);
        row.Image = items >= 0 && params > 0 ? 1 : 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

void TLibraryEdit::Commit(const std::string& description, const TStringList& entries) {
    WriteLibraryFile(path_, description, entries);
    description_ = description;
    entries_.Assign(entries);
}

bool TLibraryEdit::AddSnapshot(const std::string& SnapFile, std::string& ErrText) {
    const std::string name = ExtractFileName(SnapFile);
    // The library names a snapshot by its file name alone, in its own folder: a file from
    // elsewhere would be entered as a name that finds another file, or none.
    const std::string folder = ResolvedFolder(SnapFile);
    if (folder.empty() || folder != ResolvedFolder(path_)) {
        const std::string library_folder = ExtractFilePath(path_);
        ErrText = "The snapshot " + SnapFile +
                  " cannot be added: snapshots must lie in the library's folder " + library_folder +
                  ".";
        return false;
    }
    if (!IsLibraryEntryName(name)) {
        ErrText = "The snapshot " + SnapFile + " cannot be added. " + LibraryEntryNameRule();
        return false;
    }
    if (IndexOfLibraryEntry(entries_, name) >= 0) {
        ErrText = "Snapshot already added.";
        return false;
    }
    TStringList entries;
    entries.Assign(entries_);
    entries.Add(name + "=" + name);
    Commit(description_, entries);
    return true;
}

void TLibraryEdit::DeleteSnapshots(const std::vector<std::string>& Names) {
    TStringList entries;
    entries.Assign(entries_);
    for (const std::string& name : Names) {
        const int i = IndexOfLibraryEntry(entries, name);
        if (i >= 0) entries.Delete(i);
    }
    Commit(description_, entries);
}

void TLibraryEdit::SetDescription(const std::string& Description) { Commit(Description, entries_); }

bool TLibraryEdit::SetComment(const std::string& Name, const std::string& Comment) {
    const int i = IndexOfLibraryEntry(entries_, Name);
    if (Comment.empty() || i < 0) return false;
    TStringList entries;
    entries.Assign(entries_);
    entries.SetStrings(i, entries.Names(i) + "=" + Comment);
    Commit(description_, entries);
    return true;
}

std::string TLibraryEdit::Comment(const std::string& Name) const {
    const int i = IndexOfLibraryEntry(entries_, Name);
    return i < 0 ? std::string() : entries_.ValueFromIndex(i);
}

void TLibraryEdit::StatusTexts(const std::vector<int>& Images, const std::vector<bool>& Selected,
                               std::string& Panel0, std::string& Panel1) {
    int selected = 0;
    for (bool s : Selected) selected += s ? 1 : 0;
    int normal = 0;
    int with_params = 0;
    for (std::size_t i = 0; i < Images.size(); ++i) {
        if (selected > 0 && !(i < Selected.size() && Selected[i])) continue;
        if (Images[i] == 0)
            ++normal;
        else
            ++with_params;
    }
    if (selected > 0)
        Panel0 = IntToStr(selected) + " snapshot(s) selected";
    else
        Panel0 = IntToStr(static_cast<std::int64_t>(Images.size())) + " snapshot(s).";
    Panel1 = IntToStr(normal) + " normal, " + IntToStr(with_params) + " with parameters.";
}
