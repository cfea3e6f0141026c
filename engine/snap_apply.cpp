// The apply pass of the snapshot worker: reading the snapshot item by item and changing each
// item's entries in the replace, add or delete mode.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/misc_utils.h"
#include "engine/snap_thread.h"
#include "engine/snapshot.h"
#include "rtl/sysutils.h"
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

// An account that the control can give entries to: it exists and is no domain, no deleted
// account and nothing the directory cannot name.
bool AccountResolves(const std::string& account) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sid_size = sizeof sid;
    char domain[256];
    DWORD domain_size = sizeof domain;
    SID_NAME_USE use = SidTypeUnknown;
    if (!LookupAccountNameA(nullptr, account.c_str(), sid, &sid_size, domain, &domain_size, &use))
        return false;
    return use != SidTypeDomain && use != SidTypeDeletedAccount && use != SidTypeInvalid &&
           use != SidTypeUnknown;
}

bool SameAccountName(const std::string& a, const std::string& b) {
    return UpperCase(a) == UpperCase(b);
}

// The SID an account name resolves to, whatever kind of account it is; empty when none.
std::vector<BYTE> SidOfName(const std::string& account) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sid_size = sizeof sid;
    char domain[256];
    DWORD domain_size = sizeof domain;
    SID_NAME_USE use = SidTypeUnknown;
    if (!LookupAccountNameA(nullptr, account.c_str(), sid, &sid_size, domain, &domain_size, &use))
        return {};
    return std::vector<BYTE>(sid, sid + GetLengthSid(sid));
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
        if (name.empty() || name == "." || name == "..") return false;
        for (const char c : name) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u == 0x7F || std::strchr("/:*?\"<>|", c) != nullptr) return false;
        }
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

void TSnapThread::ApplyPass() {
    SnapText = std::make_unique<TextFile>(SnapPath);
    std::int32_t param_count = 0;
    Total = ReadSnapshotHeader(*SnapText, param_count);
    if (Total == -1) {
        Report([this] { ProgressForm->ShowInvalidFormat(); });
        return;
    }
    if (!ProgressForm->Console()) ShowProcessStart();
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
    // wrong kind; the item is reported instead.
    const DWORD attributes = GetFileAttributesA(Path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != IsDir) {
        ReportError(Path);
        return;
    }
    // Everything that can be checked is checked before the first change.
    if (!CheckAccountLines(IsDir, Lines)) {
        ReportError(Path);
        return;
    }
    try {
        AccessList->SetPathName(winplat::Utf8ToUtf16(Path), IsDir);
    } catch (const EOleSysError& e) {
        if (AclErrorNumber(e) != kDecodeFailed) {
            ReportError(Path);
            return;
        }
    } catch (...) {
        ReportError(Path);
        return;
    }
    // Not CurrentItem: a stop requested since the start of this item leaves that unchanged, and
    // the replace must save and restore this item's list, not the last one shown.
    item_path_ = Path;
    const bool OK = Mode == 1 ? ReplaceAccounts(IsDir, Lines) : MergeAccounts(IsDir, Lines);
    if (OK) {
        ++Succeeded;
    } else {
        ReportError(Path);
    }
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
    if (Params) {
        const int index = Params->IndexOfName(Account);
        if (index >= 0) {
            Account = Params->ValueFromIndex(index);
        } else if (IsPlaceholder(Account)) {
            return false;
        }
    } else if (IsPlaceholder(Account)) {
        return false;
    }
    if (file_part.size() != PermStringLength) return false;
    Code = LettersToCode(file_part);
    if (IsDir) {
        if (dir_part.size() != PermStringLength) return false;
        Code += static_cast<TRightsCode>(LettersToCode(dir_part)) * 65536u;
    }
    return !Account.empty();
}

bool TSnapThread::CheckAccountLines(bool IsDir, const TStringList& Lines) {
    for (int i = 0; i < Lines.Count(); ++i) {
        std::string account;
        TRightsCode code = 0;
        if (!ParseAccountLine(Lines.Strings(i), IsDir, account, code)) return false;
        auto [it, inserted] = resolved_.try_emplace(UpperCase(account), false);
        if (inserted) it->second = AccountResolves(account);
        if (!it->second) return false;
    }
    return true;
}

bool TSnapThread::ReplaceAccounts(bool IsDir, const TStringList& Lines) {
    // An item that already holds exactly the snapshot's entries, in its order, is left alone:
    // removing and adding them again would write the same entries twice per account.
    try {
        if (AccessList->Count() == Lines.Count()) {
            bool same = true;
            for (int i = 0; same && i < Lines.Count(); ++i) {
                std::string account;
                TRightsCode code = 0;
                const auto index = static_cast<std::int16_t>(i);
                same = ParseAccountLine(Lines.Strings(i), IsDir, account, code) &&
                       static_cast<TRightsCode>(AccessList->GetRights(index)) == code &&
                       SameAccountName(winplat::Utf16ToUtf8(AccessList->GetNames(index)), account);
            }
            if (same) return true;
        }
    } catch (...) {
        return false;  // nothing was changed yet
    }
    // The item's list as it was, to put back when a step below fails: a replace that stopped
    // halfway would leave the item with fewer rights than either the old list or the snapshot.
    SavedDacl saved;
    if (GetNamedSecurityInfoA(item_path_.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &saved.dacl, nullptr, &saved.sd) != ERROR_SUCCESS)
        return false;
    auto restore = [&] {
        std::string path = item_path_;
        SetNamedSecurityInfoA(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, saved.dacl, nullptr);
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
        for (int i = 0; i < Lines.Count(); ++i) {
            std::string account;
            TRightsCode code = 0;
            if (!ParseAccountLine(Lines.Strings(i), IsDir, account, code)) return restore();
            AccessList->AddItem(winplat::Utf8ToUtf16(account), static_cast<std::int32_t>(code));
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
// revision an emptied one has. False, with nothing changed, where that is not so; an error of the
// control is thrown.
bool TSnapThread::ReplaceInPlace(bool IsDir, const TStringList& Lines, PACL Stored) {
    struct Line {
        std::string account;
        TRightsCode code = 0;
    };
    std::vector<Line> lines(static_cast<std::size_t>(Lines.Count()));
    std::vector<std::vector<BYTE>> sids;
    for (int i = 0; i < Lines.Count(); ++i) {
        Line& line = lines[static_cast<std::size_t>(i)];
        if (!ParseAccountLine(Lines.Strings(i), IsDir, line.account, line.code)) return false;
        sids.push_back(SidOfName(line.account));
        if (sids.back().empty()) return false;
    }
    std::vector<std::string> removed;  // the entries of accounts the snapshot does not name
    const int count = AccessList->Count();
    for (int k = 0; k < count; ++k) {
        const std::string name =
            winplat::Utf16ToUtf8(AccessList->GetNames(static_cast<std::int16_t>(k)));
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
            if (SameAccountName(
                    winplat::Utf16ToUtf8(AccessList->GetNames(static_cast<std::int16_t>(k))),
                    account))
                return k;
        }
        return -1;
    };
    for (const std::string& name : removed) {
        const int at = index_of(name);
        if (at < 0) throw ESnapThreadError("The entry of " + name + " went during the replace.");
        AccessList->DeleteItem(static_cast<std::int16_t>(at));
    }
    for (const Line& line : lines) {
        const int at = index_of(line.account);
        if (at >= 0) {
            AccessList->SetRights(static_cast<std::int16_t>(at),
                                  static_cast<std::int32_t>(line.code));
        } else {
            AccessList->AddItem(winplat::Utf8ToUtf16(line.account),
                                static_cast<std::int32_t>(line.code));
        }
    }
    return true;
}

bool TSnapThread::MergeAccounts(bool IsDir, const TStringList& Lines) {
    for (int i = 0; i < Lines.Count(); ++i) {
        std::string account;
        TRightsCode code = 0;
        if (!ParseAccountLine(Lines.Strings(i), IsDir, account, code)) return false;
        try {
            int found = -1;
            const int count = AccessList->Count();
            for (int k = 0; k < count; ++k) {
                const auto name =
                    winplat::Utf16ToUtf8(AccessList->GetNames(static_cast<std::int16_t>(k)));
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
                // An entry that already has the snapshot's code needs no write.
                const auto index = static_cast<std::int16_t>(found);
                if (static_cast<TRightsCode>(AccessList->GetRights(index)) != code)
                    AccessList->SetRights(index, static_cast<std::int32_t>(code));
            } else if (Mode == 2) {
                AccessList->AddItem(winplat::Utf8ToUtf16(account), static_cast<std::int32_t>(code));
            }
        } catch (...) {
            return false;
        }
    }
    return true;
}
