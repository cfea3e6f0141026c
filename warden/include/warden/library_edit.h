// LibraryEdit: the rules of the library window, without widgets.
//
// TLibraryEdit holds one snapshot library as the window shows it: its path, its description and
// its entries (name=comment, names compared without regard to case), and makes every change the
// window offers. Each change is computed on a copy and the whole library is rewritten through
// WriteLibraryFile; only when that succeeded does the object take the change. A library that
// cannot be written raises (EInOutError, or ESnapshotFormatError for a text the format cannot
// carry) and leaves the object and the file as they were. A snapshot that is missing or cannot
// be read stops nothing: its row shows no parameter count and the item count -1.
#pragma once

#include <string>
#include <vector>

#include "rtl/string_list.h"

struct TLibraryRow {
    std::string Name;     // the snapshot's file name
    std::string Params;   // its parameter count as text; empty when it has no snapshot header
    std::string Entries;  // its item count as text (-1 without a snapshot header)
    std::string Comment;
    int Image = 0;  // 1 with parameters, else 0
};

class TLibraryEdit {
  public:
    // False when ReadLibraryFile rejects the library; the object then holds nothing.
    bool Load(const std::string& FileName);

    const std::string& Path() const { return path_; }
    const std::string& Description() const { return description_; }
    const TStringList& Entries() const { return entries_; }
    // One row per entry in the list's order, read from the snapshot files now.
    std::vector<TLibraryRow> Rows() const { return RowsOf(entries_); }

    // Adds the snapshot (a path; only its file name is kept) with its file name as comment. False
    // with ErrText, nothing written, when the snapshot lies in another folder than the library,
    // when its name is one a library cannot carry, or ("Snapshot already added.") when an entry
    // of that name exists.
    bool AddSnapshot(const std::string& SnapFile, std::string& ErrText);
    // Removes the entries of those names; the snapshot files stay where they are.
    void DeleteSnapshots(const std::vector<std::string>& Names);
    void SetDescription(const std::string& Description);
    // An empty comment keeps the present one (the format holds no entry without a comment);
    // false then, and nothing is written.
    bool SetComment(const std::string& Name, const std::string& Comment);
    std::string Comment(const std::string& Name) const;

    // The status bar's two panels for rows whose images are Images, of which Selected are chosen.
    static void StatusTexts(const std::vector<int>& Images, const std::vector<bool>& Selected,
                            std::string& Panel0, std::string& Panel1);

  private:
    std::vector<TLibraryRow> RowsOf(const TStringList& entries) const;
    void Commit(const std::string& description, const TStringList& entries);

    std::string path_;
    std::string description_;
    TStringList entries_;
};
