/*
 * Pairs the names found in a snapshot file with values the caller supplies, in two directions. To
 * add parameters, ListAccounts gathers the accounts, SetValue gives some of them a parameter name,
 * and WriteParameters puts placeholders like "$1" in their place and declares them in the header.
 * To fill parameters, ListParameters reads the declared names, SetValue takes an account for each,
 * and GetValues returns them keyed by placeholder. Both use items_, sorted by name, and each
 * listing starts it afresh.
 */
#include "warden/snap_params.h"

#include <algorithm>

#include "engine/misc_utils.h"
#include "engine/snapshot.h"
#include "rtl/sysutils.h"
#include "rtl/text_file.h"
#include "win/files.h"
#include "win/kernel.h"

namespace {

bool IsPlaceholder(std::string_view s) {
    if (s.size() < 2 || s[0] != '$') return false;
    return std::all_of(s.begin() + 1, s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A parameter name becomes a header field: it cannot hold the field separator or end the line.
bool Uncarried(const std::string& value) {
    return value.find_first_of("|\r\n\x1a") != std::string::npos;
}

std::string UncarriedText(const std::string& value) {
    return "The parameter name \"" + value + "\" cannot be stored in a snapshot file.";
}

void RefuseUncarried(const std::string& value) {
    if (Uncarried(value)) throw ESnapshotFormatError(UncarriedText(value));
}

// The first of "<stem>.tmp", "<stem>~1.tmp", ... that names no existing file, so that a file of
// the user's that happens to carry the name is never overwritten.
std::string FreeTempName(const std::string& snap_file) {
    const std::string base = TSnapParamList::TempFileName(snap_file);
    if (!FileExists(base) && !DirectoryExists(base)) return base;
    const std::string stem = base.substr(0, base.size() - 4);
    for (int n = 1;; ++n) {
        std::string name = stem + "~" + IntToStr(n) + ".tmp";
        if (!FileExists(name) && !DirectoryExists(name)) return name;
    }
}

}  // namespace

bool TSnapParamList::AllChecked() const {
    return std::all_of(items_.begin(), items_.end(),
                       [](const Item_& item) { return !item.value.empty(); });
}

int TSnapParamList::IndexOf(std::string_view Name) const {
    for (int i = 0; i < Count(); ++i)
        if (AnsiSameText(items_[i].name, Name)) return i;
    return -1;
}

void TSnapParamList::Clear() { items_.clear(); }

int TSnapParamList::AddListItem(const std::string& Name) {
    // Equal names go behind the ones already there, as a sorted list box inserts them.
    auto at = std::upper_bound(items_.begin(), items_.end(), Name,
                               [](const std::string& name, const Item_& item) {
                                   return AnsiCompareText(name, item.name) < 0;
                               });
    const auto index = at - items_.begin();
    items_.insert(at, Item_{Name, std::string()});
    return static_cast<int>(index);
}

// Returns how many parameters the header already declares, so that new ones can be numbered behind
// them: with $0 and $1 present it returns 2. Accounts already replaced by a placeholder are left
// out, and names that differ only in case are listed once, in the spelling met first.
int TSnapParamList::ListAccounts(const std::string& SnapFile) {
    Clear();
    TextFile f(SnapFile);
    f.Reset();
    int existing = 0;
    bool first_line = true;
    while (!f.Eof()) {
        std::string line = f.ReadLn();
        if (first_line) {
            first_line = false;
            std::string first;
            FirstToken("|", line, first);
            if (first == "I") existing = static_cast<int>(SnapshotParamFields(line).size());
        }
        std::string first, account;
        GetToken("|", line, first);
        GetToken("|", line, account);
        if (first.empty() || first[0] != 'A' || IsPlaceholder(account)) continue;
        if (IndexOf(account) < 0) AddListItem(account);
    }
    f.Close();
    return existing;
}

// ParamNames keeps the order of the header while items_ is sorted, and GetValues needs that order
// to work out the numbers. A field "$0=Boss" is cut at the equals sign, leaving "Boss".
void TSnapParamList::ListParameters(const std::string& SnapFile, TStringList& ParamNames) {
    Clear();
    ParamNames.Clear();
    TextFile f(SnapFile);
    f.Reset();
    const std::string header = f.Eof() ? std::string() : f.ReadLn();
    f.Close();
    for (std::string field : SnapshotParamFields(header)) {
        std::string before;
        GetToken("=", field, before);
        AddListItem(field);
        ParamNames.Add(field);
    }
}

// An index outside the list is ignored and reported as success. The check for characters a header
// cannot hold applies only when adding, because only then does the value go into the file.
bool TSnapParamList::SetValue(int Selected, const std::string& Text, bool Adding,
                              std::string& ErrText) {
    if (Selected < 0 || Selected >= Count()) return true;
    if (Adding && Uncarried(Text)) {
        ErrText = UncarriedText(Text);
        return false;
    }
    for (const Item_& item : items_) {
        if (AnsiSameText(item.value, Text)) {
            ErrText = std::string(Adding ? "Parameter " : "Account ") + Text + " already used.";
            return false;
        }
    }
    items_[Selected].value = Text;
    return true;
}

// With First "I", Rest "5|$0=Old", one value "Boss" and FirstNumber 1, the result is
// "I|5|$0=Old|$1=Boss". Each named item's value is then replaced by its placeholder, here "$1";
// WriteParameters looks these up for the account lines, so the header has to be built first.
std::string TSnapParamList::BuildParamHeader(const std::string& First, const std::string& Rest,
                                             int FirstNumber) {
    std::string line = First + "|" + Rest;
    const bool adding = std::any_of(items_.begin(), items_.end(),
                                    [](const Item_& item) { return !item.value.empty(); });
    if (!adding) return line;  // the header as it was, byte for byte
    // Rebuilt from the fields the header reader counts, so that the header declares exactly the
    // parameters it holds: a bar behind the count with nothing after it ("I|5|") is no field.
    const std::vector<std::string> fields = SnapshotParamFields(line);
    std::string count;
    FirstToken("|", Rest, count);
    line = First + "|" + count;
    for (const std::string& field : fields) line += "|" + field;
    int k = FirstNumber;
    for (Item_& item : items_) {
        if (item.value.empty()) continue;
        line += "|$" + IntToStr(k) + "=" + item.value;
        item.value = "$" + IntToStr(k);
        ++k;
    }
    return line;
}

// The name is cut at its first dot, so "a.b.snp" gives "a.tmp"; without a dot the whole name is
// kept.
std::string TSnapParamList::TempFileName(const std::string& SnapFile) {
    const std::string folder = ExtractFilePath(SnapFile);
    const std::string name = ExtractFileName(SnapFile);
    return folder + name.substr(0, name.find('.')) + ".tmp";
}

// Writes a complete copy beside the snapshot and swaps it in at the end, so a failure on the way
// leaves the original as it was. Afterwards items_ holds placeholders instead of names; list the
// accounts anew before writing again.
void TSnapParamList::WriteParameters(const std::string& SnapFile, int FirstNumber) {
    for (const Item_& item : items_) RefuseUncarried(item.value);

    TextFile in(SnapFile);
    in.Reset();
    // The copy lies in the snapshot's own folder, because MoveFileExA cannot cross volumes without
    // MOVEFILE_COPY_ALLOWED.
    const std::string temp = FreeTempName(SnapFile);
    TextFile out(temp);
    out.Rewrite();
    try {
        bool first_line = true;
        while (!in.Eof()) {
            const std::string line = in.ReadLn();
            std::string rest = line;
            std::string first;
            GetToken("|", rest, first);
            if (first_line) {
                first_line = false;
                // Placeholders without a header that declares them would make a file that no
                // apply can use.
                if (first != "I") throw ESnapshotFormatError(SnapFile + " is not a snapshot file.");
                out.WriteLn(BuildParamHeader(first, rest, FirstNumber));
                continue;
            }
            if (!first.empty() && first[0] == 'A') {
                std::string account;
                GetToken("|", rest, account);
                const int i = IndexOf(account);
                if (i >= 0 && IsPlaceholder(items_[i].value)) {
                    out.WriteLn("A|" + items_[i].value + "|" + rest);
                    continue;
                }
            }
            // Item lines, end lines and anything else go out as they came in.
            out.WriteLn(line);
        }
        in.Close();
        out.Close();
    } catch (...) {
        // The file must be closed before it can be deleted, and an error from that Close must not
        // replace the one being reported.
        try {
            out.Close();
        } catch (...) {
        }
        DeleteFile(temp);
        throw;
    }
    if (!MoveFileExA(temp.c_str(), SnapFile.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        // Read at once, since DeleteFile may change the last error.
        const DWORD code = GetLastError();
        DeleteFile(temp);
        throw EInOutError(static_cast<std::int32_t>(code),
                          "Cannot replace " + SnapFile + ": " + SysErrorMessage(code));
    }
}

// The position of a name in ParamNames is its number, so the second entry yields "$1". An exact
// match is tried before one ignoring case, and taken bars a second use: with "Boss" and "boss"
// declared, each item finds its own number.
void TSnapParamList::GetValues(const TStringList& ParamNames, TStringList& Params) const {
    std::vector<bool> taken(static_cast<std::size_t>(ParamNames.Count()), false);
    auto position = [&](const std::string& name, bool exact) {
        for (int k = 0; k < ParamNames.Count(); ++k) {
            if (taken[static_cast<std::size_t>(k)]) continue;
            const std::string& candidate = ParamNames.Strings(k);
            if (exact ? candidate == name : AnsiSameText(candidate, name)) return k;
        }
        return -1;
    };
    for (const Item_& item : items_) {
        int k = position(item.name, true);
        if (k < 0) k = position(item.name, false);
        if (k < 0) continue;
        taken[static_cast<std::size_t>(k)] = true;
        Params.SetValues("$" + IntToStr(k), item.value);
    }
}
