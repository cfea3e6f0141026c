// The apply pass of the snapshot worker: reading the snapshot item by item and changing each
// item's entries in the replace, add or delete mode.
#include <cstring>
#include <unordered_map>
#include <vector>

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
    // What the item holds now goes to the journal before the first change, so that a kill or a
    // crash halfway leaves it for the next pass to put back; an item that cannot be recorded is
    // not changed.
    if (winplat::JournalBegin(Path) != ERROR_SUCCESS) {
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
