// The apply pass of the snapshot worker: reading the snapshot item by item and changing each
// item's entries in the replace, add or delete mode.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "apply_result.h"
#include "engine/misc_utils.h"
#include "engine/snap_thread.h"
#include "engine/snapshot.h"
#include "rtl/sysutils.h"
#include "win/descriptor_journal.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/security.h"

namespace {

constexpr std::int32_t kDecodeFailed = 1005;  // the object was read but not wholly decoded

struct AccountLine {
    std::string account;
    TRightsCode code = 0;
};

bool IsPlaceholder(const std::string& account) {
    if (account.size() < 2 || account[0] != '$') return false;
    for (std::size_t i = 1; i < account.size(); ++i) {
        if (account[i] < '0' || account[i] > '9') return false;
    }
    return true;
}

// The SID an account name resolves to, whatever kind of account it is (given in *use); empty
// when it resolves to none.
std::vector<BYTE> SidOfName(const std::string& account, SID_NAME_USE* use = nullptr) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sid_size = sizeof sid;
    char domain[256];
    DWORD domain_size = sizeof domain;
    SID_NAME_USE kind = SidTypeUnknown;
    if (!LookupAccountNameA(nullptr, account.c_str(), sid, &sid_size, domain, &domain_size, &kind))
        return {};
    if (use != nullptr) *use = kind;
    return std::vector<BYTE>(sid, sid + GetLengthSid(sid));
}

// The SID of an account that the control can give entries to: it exists and is no domain, no
// deleted account and nothing the directory cannot name. Empty for any other.
std::vector<BYTE> ResolveAccount(const std::string& account) {
    SID_NAME_USE use = SidTypeUnknown;
    std::vector<BYTE> sid = SidOfName(account, &use);
    if (use == SidTypeDomain || use == SidTypeDeletedAccount || use == SidTypeInvalid ||
        use == SidTypeUnknown)
        return {};
    return sid;
}

// The bytes of a list as stored: its header gives its size.
bool SameAcl(PACL stored, const std::vector<BYTE>& acl) {
    return stored != nullptr && stored->AclSize == acl.size() &&
           std::memcmp(stored, acl.data(), acl.size()) == 0;
}

// True when an allow or deny entry of `acl` names `sid`.
bool AclNamesSid(PACL acl, const std::vector<BYTE>& sid) {
    if (acl == nullptr) return false;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        LPVOID ace = nullptr;
        if (!GetAce(acl, i, &ace)) return false;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_DENIED_ACE_TYPE)
            continue;
        const auto* body = static_cast<const BYTE*>(ace) + sizeof(ACE_HEADER) + sizeof(DWORD);
        if (header->AceSize >= sizeof(ACE_HEADER) + sizeof(DWORD) + sid.size() &&
            std::memcmp(body, sid.data(), sid.size()) == 0)
            return true;
    }
    return false;
}

bool SameAccountName(const std::string& a, const std::string& b) {
    return UpperCase(a) == UpperCase(b);
}

// Whether every ACE of `stored` is an allow or deny ACE of one of `sids`, in a list of the revision
// the control gives an emptied list.
bool EveryAceIsOf(PACL stored, const std::vector<std::vector<BYTE>>& sids) {
    if (stored == nullptr || stored->AclRevision != ACL_REVISION) return false;
    for (DWORD i = 0; i < stored->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(stored, i, &ace)) return false;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_DENIED_ACE_TYPE)
            return false;
        const BYTE* sid = static_cast<const BYTE*>(ace) + 8;
        if (header->AceSize < 16 || 8u + 8u + 4u * sid[1] != header->AceSize) return false;
        const std::vector<BYTE> bytes(sid, sid + 8 + 4 * sid[1]);
        if (std::find(sids.begin(), sids.end(), bytes) == sids.end()) return false;
    }
    return true;
}

// Paths and names cross to the control only when they convert exactly: U+FFFD in place of an
// ill-formed sequence would name another object or account.
std::u16string ToControl(const std::string& text) {
    std::u16string wide;
    if (!winplat::StrictUtf8ToUtf16(text, wide))
        throw ESnapThreadError("Not a well-formed name: " + text);
    return wide;
}

std::string FromControl(const std::u16string& text) {
    std::string narrow;
    if (!winplat::StrictUtf16ToUtf8(text, narrow))
        throw ESnapThreadError("The control gave a name that is not well-formed.");
    return narrow;
}

// An account field the control would read as another account: a NUL ends the text there, and
// an ill-formed sequence becomes U+FFFD.
bool IsAccountText(const std::string& account) {
    std::u16string wide;
    return !account.empty() && account.find('\0') == std::string::npos &&
           winplat::StrictUtf8ToUtf16(account, wide);
}

// The one write of a replace that the control cannot make: an empty list, so that nothing the
// control does not show (entries of accounts without a name, a deny of write only, entries
// without inheritance) outlives the replace.
DWORD WriteEmptyDacl(const std::string& path) {
    ACL empty;
    if (!InitializeAcl(&empty, sizeof empty, ACL_REVISION)) return GetLastError();
    std::string name = path;
    return SetNamedSecurityInfoA(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                 nullptr, &empty, nullptr);
}

// A descriptor returned by GetNamedSecurityInfoA, released on every path.
struct SavedDacl {
    PSECURITY_DESCRIPTOR sd = nullptr;
    PACL dacl = nullptr;
    SavedDacl() = default;
    SavedDacl(const SavedDacl&) = delete;
    SavedDacl& operator=(const SavedDacl&) = delete;
    ~SavedDacl() {
        if (sd) LocalFree(sd);
    }
};

}  // namespace

bool IsValidItemPath(const std::string& RelPath) {
    if (RelPath.empty()) return true;
    if (RelPath[0] != '\\') return false;
    std::size_t start = 1;
    for (;;) {
        const std::size_t end = RelPath.find('\\', start);
        const std::string name =
            RelPath.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A name NT cannot carry (ill-formed UTF-8 among them) is no name of the tree.
        if (!winplat::IsNtName(name)) return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

void TSnapThread::ApplyPass() {
    SnapText = std::make_unique<TextFile>(SnapPath);
    std::int32_t param_count = 0;
    Total = ReadSnapshotHeader(*SnapText, param_count);
    if (Total == -1) {
        PutBackInterruptedItems();
        Report([this] { ProgressForm->ShowInvalidFormat(); });
        return;
    }
    if (!ProgressForm->Console()) ShowProcessStart();
    PutBackInterruptedItems();
    Succeeded = 0;
    ApplySnapshotFile();
}

void TSnapThread::ApplySnapshotFile() {
    TStringList Lines;
    std::string Path;
    bool IsDir = false;
    bool have_item = false;   // an item line stands since the last end line
    bool path_valid = false;  // and its path stays inside the start directory
    while (!SnapText->Eof()) {
        std::string rest = SnapText->ReadLn();
        std::string first;
        GetToken("|", rest, first);
        if (first.empty()) continue;
        switch (first[0]) {
            case 'A':
                Lines.Add(rest);
                break;
            case 'D':
            case 'F':
                // Lines of an earlier item that had no end line (it failed when the snapshot was
                // made) must not be applied to this one.
                Lines.Clear();
                IsDir = first[0] == 'D';
                Path = ItemPath(rest);
                path_valid = IsValidItemPath(rest);
                have_item = true;
                break;
            case 'E':
                // An end line without its item line has nothing to apply to; applying it to the
                // last item again would wipe that item in replace mode.
                if (have_item) ApplyItem(Path, IsDir, Lines, path_valid);
                Lines.Clear();
                have_item = false;
                break;
            default:
                break;
        }
    }
}

void TSnapThread::ApplyItem(const std::string& Path, bool IsDir, const TStringList& Lines,
                            bool PathValid) {
    if (Terminated()) return;
    ++Processed;
    SetCurrentItem(Path);
    if (!PathValid) {
        ReportError(Path);
        return;
    }
    // A directory line applied to a file (or the other way round) would write rights of the
    // wrong kind, and a link below the start directory would take the snapshot's rights to
    // whatever it points to: such items are reported, and nothing is read or changed through
    // them. An item that is not there has nothing to apply to.
    const DWORD attributes = GetFileAttributesA(Path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != IsDir ||
        ReachedThroughLink(Path, attributes)) {
        ReportError(Path);
        return;
    }
    // Everything that can be checked is checked before the first change.
    if (!CheckAccountLines(IsDir, Lines)) {
        ReportError(Path);
        return;
    }
    partial_load_ = false;
    try {
        AccessList->SetPathName(ToControl(Path), IsDir);
    } catch (const EOleSysError& e) {
        if (AclErrorNumber(e) != kDecodeFailed) {
            ReportError(Path);
            return;
        }
        partial_load_ = true;
    } catch (...) {
        ReportError(Path);
        return;
    }
    // Not CurrentItem: a stop requested since the start of this item leaves that unchanged, and
    // the replace must save and restore this item's list, not the last one shown.
    item_path_ = Path;
    // What the item holds now goes to the journal before the first change, so that a kill or a
    // crash halfway leaves it for the next pass to put back; an item that cannot be recorded is
    // not changed.
    recorded_ = winplat::JournalRead{};
    if (winplat::JournalBegin(Path, recorded_) != ERROR_SUCCESS) {
        ReportError(Path);
        return;
    }
    bool OK = false;
    try {
        OK = Mode == 1 ? ReplaceAccounts(IsDir, Lines) : MergeAccounts(IsDir, Lines);
    } catch (...) {
        winplat::JournalRestore();  // the pass ends here: nothing is left half changed
        throw;
    }
    // A journal that cannot be cleared would put this finished item back at the next start.
    if (winplat::JournalEnd() != ERROR_SUCCESS)
        throw EInOutError(29, "Cannot write the journal of " + Path + ".");
    if (OK) {
        ++Succeeded;
    } else {
        ReportError(Path);
    }
}

bool TSnapThread::ReachedThroughLink(const std::string& Path, DWORD Attributes) const {
    // The start directory itself may be a link: only the names below it count. The item's own
    // attributes were read by the caller a moment ago; its folders are looked at here.
    if (Path.size() <= BasePath.size() + 1) return false;
    if ((Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;
    for (std::size_t end = Path.find('\\', BasePath.size() + 1); end != std::string::npos;
         end = Path.find('\\', end + 1)) {
        const DWORD attributes = GetFileAttributesA(Path.substr(0, end).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            return true;
    }
    return false;
}

bool TSnapThread::ParseAccountLine(const std::string& Line, bool IsDir, std::string& Account,
                                   TRightsCode& Code) const {
    std::string rest = Line;
    std::string file_part;
    std::string dir_part;
    const bool has_file = rest.find('|') != std::string::npos;
    GetToken("|", rest, Account);
    if (!has_file) return false;
    const bool has_dir = rest.find('|') != std::string::npos;
    GetToken("|", rest, file_part);
    if (IsDir) {
        if (!has_dir) return false;
        GetToken("|", rest, dir_part);
    }
    const int index = Params ? Params->IndexOfName(Account) : -1;
    if (index >= 0) Account = Params->ValueFromIndex(index);
    if (!IsAccountText(Account)) return false;
    // Delete mode reads the account field only: an account that is not on the item, a
    // placeholder without a value among them, changes nothing.
    if (Mode == 3) {
        Code = 0;
        return true;
    }
    if (index < 0 && IsPlaceholder(Account)) return false;
    if (file_part.size() != PermStringLength) return false;
    Code = LettersToCode(file_part);
    if (IsDir) {
        if (dir_part.size() != PermStringLength) return false;
        Code += static_cast<TRightsCode>(LettersToCode(dir_part)) * 65536u;
    }
    return true;
}

bool TSnapThread::CheckAccountLines(bool IsDir, const TStringList& Lines) {
    for (int i = 0; i < Lines.Count(); ++i) {
        std::string account;
        TRightsCode code = 0;
        if (!ParseAccountLine(Lines.Strings(i), IsDir, account, code)) return false;
        if (Mode == 3) continue;  // an account that does not resolve has no entry to remove
        auto [it, inserted] = resolved_.try_emplace(UpperCase(account));
        if (inserted) it->second = ResolveAccount(account);
        if (it->second.empty()) return false;
    }
    return true;
}

bool TSnapThread::ReplaceAccounts(bool IsDir, const TStringList& Lines) {
    // The item's list as it was, to put back when a step below fails: a replace that stopped
    // halfway would leave the item with fewer rights than either the old list or the snapshot.
    // The journal has just read the item's own descriptor; only an item without one (or one
    // without a list) is read again, for what it inherits.
    SavedDacl saved;
    std::vector<BYTE> recorded;
    if (recorded_.own && winplat::StoredDacl(recorded_.bytes, recorded)) {
        saved.dacl = reinterpret_cast<PACL>(recorded.data());
    } else if (GetNamedSecurityInfoA(item_path_.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                     nullptr, nullptr, &saved.dacl, nullptr,
                                     &saved.sd) != ERROR_SUCCESS) {
        return false;
    }
    // An item that already holds, byte for byte, the list the replace would leave needs none of
    // its steps. The listing cannot tell (it does not show everything stored); the bytes can.
    bool done = false;
    if (AlreadyHoldsResult(IsDir, Lines, nullptr, saved.dacl, done)) return done;
    // The journal holds the item's stored bytes, so an item that had no descriptor of its own
    // goes back to inheriting; writing the saved list would pin what it inherited today.
    auto restore = [&] {
        if (winplat::JournalRestore() != ERROR_SUCCESS) {
            std::string path = item_path_;
            SetNamedSecurityInfoA(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, saved.dacl, nullptr);
        }
        return false;
    };

    try {
        if (ReplaceInPlace(IsDir, Lines, saved.dacl)) return true;
        // Each removal must shorten the list; a control that kept failing to decode while
        // removing nothing would otherwise keep this loop going for ever.
        const int initial = AccessList->Count();
        for (int step = 0; AccessList->Count() > 0; ++step) {
            if (step >= initial) return restore();
            const int before = AccessList->Count();
            try {
                AccessList->DeleteItem(0);
            } catch (const EOleSysError& e) {
                if (AclErrorNumber(e) != kDecodeFailed) return restore();
            }
            if (AccessList->Count() >= before) return restore();
        }
        // What the control does not list is still stored; the entries are added to a list
        // holding nothing else.
        if (WriteEmptyDacl(item_path_) != ERROR_SUCCESS) return restore();
        for (int i = 0; i < Lines.Count(); ++i) {
            std::string account;
            TRightsCode code = 0;
            if (!ParseAccountLine(Lines.Strings(i), IsDir, account, code)) return restore();
            AccessList->AddItem(ToControl(account), static_cast<std::int32_t>(code));
        }
    } catch (...) {
        return restore();
    }
    return true;
}

// The replace in one write per account where that ends exactly where emptying the list and adding
// the snapshot's accounts in order ends: the entries of the accounts the snapshot does not name
// are removed, and each of its accounts is written once, in its order (a change of the entry it
// has, else an add). Every write drops all ACEs of its account and places the new ones as a write
// to an emptied list would (denies in front, allows at the end), so the end is the same whenever
// every ACE stored belongs to an account that is removed or written, and the list has the
// revision an emptied one has. False where that is not so (with nothing changed, or after
// removals whose reload could not list what is left); an error of the control is thrown.
bool TSnapThread::ReplaceInPlace(bool IsDir, const TStringList& Lines, PACL Stored) {
    if (partial_load_) return false;  // the listing does not show every account stored
    struct Line {
        std::string account;
        TRightsCode code = 0;
    };
    std::vector<Line> lines(static_cast<std::size_t>(Lines.Count()));
    std::vector<std::vector<BYTE>> sids;
    for (int i = 0; i < Lines.Count(); ++i) {
        Line& line = lines[static_cast<std::size_t>(i)];
        if (!ParseAccountLine(Lines.Strings(i), IsDir, line.account, line.code)) return false;
        const auto it = resolved_.find(UpperCase(line.account));
        if (it == resolved_.end() || it->second.empty()) return false;
        sids.push_back(it->second);
    }
    std::vector<std::string> removed;  // the entries of accounts the snapshot does not name
    const int count = AccessList->Count();
    for (int k = 0; k < count; ++k) {
        const std::string name = FromControl(AccessList->GetNames(static_cast<std::int16_t>(k)));
        const bool named = std::any_of(lines.begin(), lines.end(), [&](const Line& line) {
            return SameAccountName(line.account, name);
        });
        if (named) continue;
        removed.push_back(name);
        sids.push_back(SidOfName(name));
        if (sids.back().empty()) return false;
    }
    if (!EveryAceIsOf(Stored, sids)) return false;

    // Indexes move with every removal and add; entries are found by name each time.
    auto index_of = [&](const std::string& account) -> int {
        const int entries = AccessList->Count();
        for (int k = 0; k < entries; ++k) {
            if (SameAccountName(FromControl(AccessList->GetNames(static_cast<std::int16_t>(k))),
                                account))
                return k;
        }
        return -1;
    };
    for (const std::string& name : removed) {
        const int at = index_of(name);
        if (at < 0) throw ESnapThreadError("The entry of " + name + " went during the replace.");
        try {
            AccessList->DeleteItem(static_cast<std::int16_t>(at));
        } catch (const EOleSysError& e) {
            // Removed, but what is left cannot all be listed: the long way takes it from here.
            if (AclErrorNumber(e) == kDecodeFailed) return false;
            throw;
        }
    }
    for (const Line& line : lines) {
        const int at = index_of(line.account);
        if (at >= 0) {
            AccessList->SetRights(static_cast<std::int16_t>(at),
                                  static_cast<std::int32_t>(line.code));
        } else {
            AccessList->AddItem(ToControl(line.account), static_cast<std::int32_t>(line.code));
        }
    }
    return true;
}

bool TSnapThread::AlreadyHoldsResult(bool IsDir, const TStringList& Lines, const ACL* start,
                                     PACL stored, bool& written) {
    std::vector<ApplyEntry> entries;
    for (int i = 0; i < Lines.Count(); ++i) {
        std::string account;
        TRightsCode code = 0;
        if (!ParseAccountLine(Lines.Strings(i), IsDir, account, code)) return false;
        const auto it = resolved_.find(UpperCase(account));
        if (it == resolved_.end() || it->second.empty()) return false;
        entries.push_back({it->second, code});
    }
    std::vector<BYTE> result;
    if (!ResultAcl(IsDir, start, entries, result) || !SameAcl(stored, result)) return false;
    // An item whose own stored bytes the write would leave as they are needs no write call.
    if (recorded_.own && winplat::DaclWriteKeepsStored(
                             recorded_.bytes, reinterpret_cast<const ACL*>(result.data()))) {
        written = true;
        return true;
    }
    // Otherwise the list is still written: an item that holds no descriptor of its own (it
    // inherits this very list) takes it, as the apply's own writes would give it.
    std::string path = item_path_;
    written = SetNamedSecurityInfoA(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, reinterpret_cast<PACL>(result.data()),
                                    nullptr) == ERROR_SUCCESS;
    return true;
}

bool TSnapThread::MergeAccounts(bool IsDir, const TStringList& Lines) {
    if (Mode == 2) {
        // Each account the snapshot names is written in turn, moving it to its place in the
        // list; an item that would end exactly as it is needs none of those writes.
        SavedDacl stored;
        std::vector<BYTE> recorded;
        bool done = false;
        bool read = false;
        if (recorded_.own && winplat::StoredDacl(recorded_.bytes, recorded)) {
            stored.dacl = reinterpret_cast<PACL>(recorded.data());
            read = true;
        } else {
            read = GetNamedSecurityInfoA(item_path_.c_str(), SE_FILE_OBJECT,
                                         DACL_SECURITY_INFORMATION, nullptr, nullptr, &stored.dacl,
                                         nullptr, &stored.sd) == ERROR_SUCCESS;
        }
        if (read && stored.dacl != nullptr &&
            AlreadyHoldsResult(IsDir, Lines, stored.dacl, stored.dacl, done))
            return done;
    }
    for (int i = 0; i < Lines.Count(); ++i) {
        std::string account;
        TRightsCode code = 0;
        if (!ParseAccountLine(Lines.Strings(i), IsDir, account, code)) return false;
        try {
            int found = -1;
            const int count = AccessList->Count();
            for (int k = 0; k < count; ++k) {
                const auto name = FromControl(AccessList->GetNames(static_cast<std::int16_t>(k)));
                if (SameAccountName(name, account)) {
                    found = k;
                    break;
                }
            }
            if (found >= 0 && Mode == 3) {
                try {
                    AccessList->DeleteItem(static_cast<std::int16_t>(found));
                } catch (const EOleSysError& e) {
                    if (AclErrorNumber(e) != kDecodeFailed) return false;
                }
            } else if (found >= 0) {
                // Written even when the listing shows the snapshot's code: the account may hold
                // entries the listing cannot show, and must end with exactly the snapshot's. A
                // write of the very bytes stored costs no write.
                AccessList->SetRights(static_cast<std::int16_t>(found),
                                      static_cast<std::int32_t>(code));
            } else if (Mode == 2) {
                AccessList->AddItem(ToControl(account), static_cast<std::int32_t>(code));
            }
        } catch (...) {
            return false;
        }
    }
    // A load that could not name every entry lists none of them, so the delete above found
    // nothing to remove: the item succeeds only when none of its accounts is stored there.
    if (Mode == 3 && partial_load_) return !StoresAnyAccount(IsDir, Lines);
    return true;
}

bool TSnapThread::StoresAnyAccount(bool IsDir, const TStringList& Lines) {
    SavedDacl stored;
    if (GetNamedSecurityInfoA(item_path_.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &stored.dacl, nullptr, &stored.sd) != ERROR_SUCCESS)
        return true;
    for (int i = 0; i < Lines.Count(); ++i) {
        std::string account;
        TRightsCode code = 0;
        if (!ParseAccountLine(Lines.Strings(i), IsDir, account, code)) return true;
        const std::vector<BYTE> sid = SidOfName(account);
        if (sid.empty()) continue;  // no such account: it holds no entry here
        if (AclNamesSid(stored.dacl, sid)) return true;
    }
    return false;
}
