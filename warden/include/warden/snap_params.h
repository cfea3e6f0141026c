// SnapParams: the rules of the snapshot parameters dialog, without widgets.
//
// TSnapParamList is the dialog's list: items kept in the sorted order of the check list box
// (without regard to case), each with one value, empty until set. In add mode the items are the
// accounts that a snapshot's account lines name and a value is the parameter name the account is
// to get; in get mode the items are the parameter names of the snapshot's header line and a value
// is the account the parameter stands for. An item is checked exactly when its value is not empty.
//
// WriteParameters rewrites a snapshot so that its header declares one "$k=name" field per named
// account and those accounts' lines carry "$k". The new text goes to "<file name up to its first
// '.'>.tmp" in the snapshot's own folder and replaces the snapshot in one rename once complete; a
// failure to read, write or rename raises EInOutError and leaves the snapshot exactly as it was,
// with no temporary file left behind. A name the format cannot carry ("|", CR, LF, 0x1A) raises
// ESnapshotFormatError before anything is written.
//
// The list owns its strings only; files are opened and closed inside each call.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rtl/string_list.h"

class TSnapParamList {
  public:
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& Item(int index) const { return items_.at(index).name; }
    const std::string& Value(int index) const { return items_.at(index).value; }
    bool Checked(int index) const { return !Value(index).empty(); }
    bool AllChecked() const;
    // The index of the item whose name equals Name without regard to case, or -1.
    int IndexOf(std::string_view Name) const;

    void Clear();
    // Inserts Name at its sorted place with an empty value; returns its index.
    int AddListItem(const std::string& Name);

    // Add mode: one item per account named by an account line ("A|account|..."), each account
    // once whatever its letter case. Placeholders ("$" and digits) of a snapshot that already has
    // parameters are no accounts and are not listed. Returns the number of parameters its header
    // already declares, so that new ones are numbered on from there.
    int ListAccounts(const std::string& SnapFile);
    // Get mode: one item per parameter field of the header line (SnapshotParamFields, the count
    // the header reader gives); ParamNames receives the names in header order, so that a name's
    // position is its k.
    void ListParameters(const std::string& SnapFile, TStringList& ParamNames);

    // Sets item Selected to Text unless some item's value already equals Text (without regard to
    // case; the selected item's own value and an empty value included). On refusal returns false
    // with ErrText "Parameter <text> already used." (add mode) or "Account <text> already used.".
    // In add mode a parameter name the header cannot carry ("|", CR, LF, 0x1A) is refused with
    // ErrText naming it. No item selected (-1): nothing is set and the result is true.
    bool SetValue(int Selected, const std::string& Text, bool Adding, std::string& ErrText);

    // The header line First|Rest with one "|$k=value" field per checked item in list order, k
    // counting from FirstNumber; each such item's value becomes "$k". With no item checked the
    // line comes back as it was; otherwise it is rebuilt from the item count and the fields that
    // SnapshotParamFields counts, so that it declares exactly the parameters it holds.
    std::string BuildParamHeader(const std::string& First, const std::string& Rest,
                                 int FirstNumber);
    // Add mode after OK: the rewrite described above.
    void WriteParameters(const std::string& SnapFile, int FirstNumber);
    // Get mode after OK: for each item, the entry "$k" of Params := its value, k the position of
    // its name in ParamNames. A header that names two parameters alike (letter case aside) gives
    // each its own position, the exact spelling first, so that no placeholder is left unfilled.
    void GetValues(const TStringList& ParamNames, TStringList& Params) const;

    // "<file name up to its first '.'>.tmp" in the folder of SnapFile.
    static std::string TempFileName(const std::string& SnapFile);

  private:
    struct Item_ {
        std::string name;
        std::string value;
    };
    std::vector<Item_> items_;
};
