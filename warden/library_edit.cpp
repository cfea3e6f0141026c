#include "warden/library_edit.h"

#include "engine/snapshot.h"
#include "rtl/sysutils.h"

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
        if (GetSnapshotInfo(folder + row.Name, items, params)) row.Params = IntToStr(params);
        row.Entries = IntToStr(items);
        row.Image = items >= 0 && params > 0 ? 1 : 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

void TLibraryEdit::Commit(const std::string& description, const TStringList& entries) {
    RowsOf(entries);  // a snapshot that cannot be read stops the change before the file is touched
    WriteLibraryFile(path_, description, entries);
    description_ = description;
    entries_.Assign(entries);
}

bool TLibraryEdit::AddSnapshot(const std::string& SnapFile, std::string& ErrText) {
    const std::string name = ExtractFileName(SnapFile);
    if (entries_.IndexOfName(name) >= 0) {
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
        const int i = entries.IndexOfName(name);
        if (i >= 0) entries.Delete(i);
    }
    Commit(description_, entries);
}

void TLibraryEdit::SetDescription(const std::string& Description) { Commit(Description, entries_); }

bool TLibraryEdit::SetComment(const std::string& Name, const std::string& Comment) {
    if (Comment.empty() || entries_.IndexOfName(Name) < 0) return false;
    TStringList entries;
    entries.Assign(entries_);
    entries.SetValues(Name, Comment);
    Commit(description_, entries);
    return true;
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
