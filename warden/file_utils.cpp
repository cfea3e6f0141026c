/*
 * Connects the lists and the grid with the system's files, accounts and access lists. The account
 * and directory functions fill lists whose rows carry a TNodeInfo with the kind codes, and later
 * steps such as the descriptions read the kind back from it. The access list functions go through
 * TAclEntries, which must be given a path before its entries are counted, read or changed;
 * TAccessListEntries passes those calls to the real control, converting text between UTF-8 and
 * UTF-16.
 */
#include "warden/file_utils.h"

#include <cstring>

#include "engine/api_declares.h"
#include "rtl/comobj.h"
#include "rtl/file_search.h"
#include "vcl/dialogs.h"
#include "vcl/grids.h"
#include "vcl/std_ctrls.h"
#include "warden/perms_ctrl.h"
#include "win/files.h"
#include "win/kernel.h"

// ---- the control ---------------------------------------------------------------------------

void TAccessListEntries::SetPathName(const std::string& Path, bool IsDir) {
    control_.SetPathName(winplat::Utf8ToUtf16(Path), IsDir);
}
int TAccessListEntries::Count() { return control_.Count(); }
std::string TAccessListEntries::Names(int Index) {
    // The control takes 16-bit indexes, so the range that survives this cast ends at 32767.
    return winplat::Utf16ToUtf8(control_.GetNames(static_cast<std::int16_t>(Index)));
}
TRightsCode TAccessListEntries::Rights(int Index) {
    return static_cast<TRightsCode>(control_.GetRights(static_cast<std::int16_t>(Index)));
}
void TAccessListEntries::SetRights(int Index, TRightsCode Value) {
    control_.SetRights(static_cast<std::int16_t>(Index), static_cast<std::int32_t>(Value));
}
void TAccessListEntries::AddItem(const std::string& Name, TRightsCode Rights) {
    control_.AddItem(winplat::Utf8ToUtf16(Name), static_cast<std::int32_t>(Rights));
}
void TAccessListEntries::DeleteItem(int Index) {
    control_.DeleteItem(static_cast<std::int16_t>(Index));
}

namespace {

// Compares ignoring the case of A to Z only, as the names of the system do.
bool SameTextAscii(std::string_view a, std::string_view b) {
    // Folding A to Z never changes the length, so texts of unequal size can be told apart at once.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string LowerAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

void ErrorBox(const std::string& text) { MessageDlg(text, mtError, {mbOK}, 0); }

}  // namespace

// ---- item kinds ----------------------------------------------------------------------------

std::string ItemExtension(std::string_view Path) {
    // The result keeps its dot, as in ".exe". For C:\a.b\file the last dot lies before the last
    // separator, so it belongs to the folder and the extension is empty.
    const std::size_t dot = Path.rfind('.');
    if (dot == std::string_view::npos) return {};
    const std::size_t sep = Path.find_last_of("\\:");
    if (sep != std::string_view::npos && sep > dot) return {};
    return std::string(Path.substr(dot));
}

std::int32_t ItemKindOf(std::optional<std::uint32_t> Attributes, std::string_view Path,
                        bool ForKind) {
    // ForKind matters for directories alone, giving 3 instead of 2. A directory named x.exe is
    // still a directory, since this test comes before the extension.
    if (Attributes && (*Attributes & FILE_ATTRIBUTE_DIRECTORY)) return ForKind ? 3 : 2;
    const std::string ext = LowerAscii(ItemExtension(Path));
    if (ext == ".exe") return 4;
    if (ext == ".dll") return 5;
    return 6;
}

std::int32_t ItemKind(std::string_view Path, bool ForKind) {
    const DWORD attributes = GetFileAttributesA(std::string(Path).c_str());
    std::optional<std::uint32_t> known;
    // INVALID_FILE_ATTRIBUTES has every bit set and would pass the directory test, so a failed
    // call leaves known empty and the extension decides.
    if (attributes != INVALID_FILE_ATTRIBUTES) known = attributes;
    return ItemKindOf(known, Path, ForKind);
}

// ---- account kinds and well-known accounts -------------------------------------------------

std::int32_t AccountKindOf(bool Found, SID_NAME_USE Use, std::string_view Name) {
    // The codes are 10 for Everyone, 11 for a global group, 12 for a local group, 13 for a user
    // and 14 for the rest, failed lookups included. FillAccountList and AccountComment use the
    // same numbers, so they must change together.
    if (!Found) return 14;
    switch (Use) {
        case SidTypeUser:
            return 13;
        case SidTypeGroup:
            return 11;
        case SidTypeAlias:
            return 12;
        case SidTypeWellKnownGroup:
            return Name == "Everyone" ? 10 : 14;
        default:
            return 14;
    }
}

std::int32_t AccountKind(std::string_view Name) {
    const std::size_t sep = Name.find_last_of("\\:");
    // The lookup gets the part after the last backslash or colon, so PC\alice is looked up as
    // alice; AccountKindOf still receives the full name.
    const std::string bare(sep == std::string_view::npos ? Name : Name.substr(sep + 1));
    BYTE sid[256];
    char domain[256];
    DWORD sid_size = 255;
    DWORD domain_size = 255;
    SID_NAME_USE use = SidTypeUnknown;
    const BOOL found =
        LookupAccountNameA(nullptr, bare.c_str(), sid, &sid_size, domain, &domain_size, &use);
    return AccountKindOf(found != FALSE, use, Name);
}

bool WellKnownName(const TBuiltinAccount& Row, std::string& Name) {
    // Clearing first means that a false result leaves an empty name, not the text of an earlier
    // row.
    Name.clear();
    // The authority is six bytes with the value in the last one. Authority 1 with SubAuthority 0
    // makes S-1-1-0, the SID of Everyone.
    SID_IDENTIFIER_AUTHORITY authority{{0, 0, 0, 0, 0, Row.Authority}};
    PSID sid = nullptr;
    if (!AllocateAndInitializeSid(&authority, 1, Row.SubAuthority, 0, 0, 0, 0, 0, 0, 0, &sid)) {
        return false;
    }
    char name[256];
    char domain[256];
    DWORD name_size = 255;
    DWORD domain_size = 255;
    SID_NAME_USE use = SidTypeUnknown;
    const BOOL found =
        LookupAccountSidA(nullptr, sid, name, &name_size, domain, &domain_size, &use);
    // The SID is released before the result is tested, so both outcomes free it.
    FreeSid(sid);
    if (!found) return false;
    Name = name;
    return true;
}

// ---- account lists -------------------------------------------------------------------------

void FillAccountList(TListBox& List, const std::string& Server, bool Groups,
                     std::string_view LocalServer) {
    std::int32_t kind = 13;
    NET_API_STATUS status = 0;
    HWND hwnd = List.Handle();
    if (Groups) {
        // The local server lists its local groups, kind 12, and any other server its global
        // groups, kind 11. The comparison is exact, so Server must be spelled just like
        // LocalServer, case included.
        const bool local = Server == LocalServer;
        kind = local ? 12 : 11;
        status = GetAllGroups(local ? 0 : 1, Server.c_str(), 1, hwnd);
    } else {
        status = GetAllUsers(Server.c_str(), 1, hwnd);
    }
    if (status != 0) {
        ErrorBox("Unable to get information from SAM on :- " + Server);
        // After a failed call no records are attached, and the rows already in the box stay as
        // they are.
        return;
    }
    for (int i = 0; i < List.Count(); ++i) {
        // The box may hold rows from an earlier fill. Those have a record already and keep their
        // kind; just the rows without one get the kind of this call.
        if (!List.Objects(i)) List.SetObjects(i, new TNodeInfo(kind, kind, 0));
    }
}

void AddBuiltins(TStringList& List) {
    for (const TBuiltinAccount& row : BuiltinAccounts) {
        std::string name;
        // The name comes from the system by SID, so the row shows what this machine calls the
        // account; a SID it cannot name is left out.
        if (!WellKnownName(row, name)) continue;
        const std::int32_t kind = AccountKind(name);
        // The tab divides name from description, and it also marks the row as described for
        // AddDescriptions.
        List.AddObject(name + "\t" + row.Description, new TNodeInfo(kind, kind, 0));
    }
}

namespace {

// The comment of one account, or nothing when the call gave no buffer.
std::optional<std::string> AccountComment(std::int32_t Kind, const std::u16string& Server,
                                          const std::string& Name) {
    std::u16string name = winplat::Utf8ToUtf16(Name);
    // Names are cut to 255 UTF-16 units before the call.
    if (name.size() > 255) name.resize(255);
    LPBYTE buffer = nullptr;
    switch (Kind) {
        case 11:
            NetGroupGetInfo(Server.c_str(), name.c_str(), 1, &buffer);
            break;
        case 12:
            NetLocalGroupGetInfo(Server.c_str(), name.c_str(), 1, &buffer);
            break;
        case 13:
            NetUserGetInfo(Server.c_str(), name.c_str(), 10, &buffer);
            break;
        default:
            return std::nullopt;
    }
    // The calls' return codes are not read: buffer starts as null, and still being null means
    // there is no answer.
    if (!buffer) return std::nullopt;
    LPWSTR comment = nullptr;
    // Each cast must match the level asked for above: level 1 for both group calls, level 10 for
    // users. Changing a level means changing the structure here too.
    if (Kind == 11) comment = reinterpret_cast<GROUP_INFO_1*>(buffer)->grpi1_comment;
    if (Kind == 12) comment = reinterpret_cast<LOCALGROUP_INFO_1*>(buffer)->lgrpi1_comment;
    if (Kind == 13) comment = reinterpret_cast<USER_INFO_10*>(buffer)->usri10_comment;
    // The comment points into the buffer, so it is copied before the buffer is freed.
    std::string text = comment ? winplat::Utf16ToUtf8(comment) : std::string();
    NetApiBufferFree(buffer);
    return text;
}

// Serves both kinds of list through three callables that read a row's text, read its record and
// replace its text. Count is taken once, so set_text must not change the number or order of rows.
template <class GetText, class GetKind, class SetText>
void DescribeEntries(int Count, const std::string& Server, GetText text_of, GetKind kind_of,
                     SetText set_text) {
    std::u16string server = winplat::Utf8ToUtf16(Server);
    if (server.size() > 255) server.resize(255);
    for (int i = 0; i < Count; ++i) {
        const std::string text = text_of(i);
        // A tab means the row has its description, so repeated calls over a growing list ask just
        // for the rows still without one.
        if (text.find('\t') != std::string::npos) continue;
        const TNodeInfo* record = kind_of(i);
        if (!record) continue;
        // An account without a comment still gets its tab and is then done; a call that gave no
        // buffer leaves the row bare, to be asked again next time.
        if (auto comment = AccountComment(record->Kind, server, text)) {
            set_text(i, text + "\t" + *comment);
        }
    }
}

}  // namespace

// The string list holds typed objects, so the record is found by dynamic_cast and rows with
// another kind of object are skipped; the list box version has untyped pointers and must hold
// nothing but TNodeInfo.
void AddDescriptions(TStringList& List, const std::string& Server) {
    DescribeEntries(
        List.Count(), Server, [&](int i) { return List.Strings(i); },
        [&](int i) { return dynamic_cast<TNodeInfo*>(List.Objects(i)); },
        [&](int i, std::string text) { List.SetStrings(i, std::move(text)); });
}

void AddDescriptions(TListBox& List, const std::string& Server) {
    DescribeEntries(
        List.Count(), Server, [&](int i) { return List.Item(i); },
        [&](int i) { return static_cast<TNodeInfo*>(List.Objects(i)); },
        [&](int i, const std::string& text) {
            // A list box changes an item's text by replacing it; the record goes with it.
            void* record = List.Objects(i);
            // Deleting and inserting at the same index leaves the other rows where they were,
            // which the index loop in DescribeEntries relies on.
            List.Delete(i);
            List.Insert(i, text);
            List.SetObjects(i, record);
        });
}

// ---- one directory, one object ----------------------------------------------------------------

void ListDirItems(TStringList& Dirs, TStringList& Files, const std::string& Directory) {
    TSearchRec found;
    for (std::int32_t rc = FindFirst(Directory + "\\*.*", faAnyFile, found); rc == 0;
         rc = FindNext(found)) {
        // The entries for the directory itself and its parent are not items of it.
        if (found.Name == "." || found.Name == "..") continue;
        const std::string path = Directory + "\\" + found.Name;
        // The two kinds differ for directories, 3 and 2, and are equal for files, so a .dll gets 5
        // twice.
        auto* record = new TNodeInfo(ItemKind(path, true), ItemKind(path, false), 0);
        if (found.Attr & faDirectory) {
            Dirs.AddObject(found.Name, record);
        } else {
            Files.AddObject(found.Name, record);
        }
    }
    FindClose(found);
}

void ReadAcl(TStringList& List, TAclEntries& Control, const std::string& Path, bool IsDir) {
    try {
        Control.SetPathName(Path, IsDir);
    } catch (const std::exception&) {
        ErrorBox("This file system does not support security.");
    }
    const int count = Control.Count();
    for (int i = 0; i < count; ++i) {
        const std::string name = Control.Names(i);
        // The control gives names and rights but no kind, so each entry costs one account lookup.
        const std::int32_t kind = AccountKind(name);
        List.AddObject(name, new TNodeInfo(kind, kind, Control.Rights(i)));
    }
}

void ReadAcl(TStringList& List, TAccessList& Control, const std::string& Path, bool IsDir) {
    // The adapter lives for this call alone and refers to the caller's control, so the path set
    // here stays set on that control.
    TAccessListEntries entries(Control);
    ReadAcl(List, entries, Path, IsDir);
}

bool WriteRow(TStringGrid& Grid, TAclEntries& Control, int Row, int& ItemRow, int& LastItemRow,
              bool IsDir) {
    // Several account rows can belong to one item, so the path is set again just when the item row
    // changes. LastItemRow belongs to the caller and carries this memory from call to call.
    if (ItemRow != LastItemRow) {
        Control.SetPathName(RowItemKey(Grid, ItemRow), IsDir);
        // Updated after SetPathName, so if that throws, the next call for the item sets the path
        // again. Such an exception leaves this function, as the try below covers SetRights alone.
        LastItemRow = ItemRow;
    }
    const std::string key = Grid.Cells(0, Row);
    const TNodeInfo* record = RowRecord(Grid, Row);
    const int count = Control.Count();
    for (int i = 0; i < count; ++i) {
        if (Control.Names(i) != key) continue;
        try {
            // The new rights come from the row's record; a row without a record writes 0.
            Control.SetRights(i, record ? record->NodeRights : 0);
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }
    // An account that the control does not list leaves nothing to write and counts as success;
    // false is kept for a refused write.
    return true;
}

int ApplyModeToPath(bool Add, TAclEntries& Control, const std::string& Path, bool IsDir,
                    const TModeChoice& Choice) {
    int changes = 0;
    try {
        Control.SetPathName(Path, IsDir);
        const TRightsCode low = Choice.Rights & 0xFFFFu;
        // When adding to a directory, the low 16 bits are repeated in the high half, so 0x05
        // becomes 0x00050005. Files and deletions use the low half alone.
        const TRightsCode code = (Add && IsDir) ? (low | (low << 16)) : low;
        for (const std::string& line : Choice.Names) {
            int found = -1;
            // Counted anew for each name, because AddItem and DeleteItem below change the list.
            const int count = Control.Count();
            for (int i = 0; i < count; ++i) {
                if (SameTextAscii(Control.Names(i), line)) {
                    found = i;
                    break;
                }
            }
            if (found >= 0) {
                if (!Add) {
                    Control.DeleteItem(found);
                    ++changes;
                } else if (Choice.Overwrite) {
                    // Without Overwrite an account already listed keeps its rights and is not
                    // counted as a change.
                    Control.SetRights(found, code);
                    ++changes;
                }
            } else if (Add) {
                Control.AddItem(line, code);
                ++changes;
            }
        }
    } catch (const EOleException&) {
        ErrorBox("Unable to change access list.");
    }
    // A failure ends the loop for the remaining names, but changes made before it are still
    // counted.
    return changes;
}
