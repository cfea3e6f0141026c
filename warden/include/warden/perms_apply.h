// PermsApply: the add and delete accounts mode. The user picks accounts (and, to add, a
// permission) once in the account picker; each item clicked in the item tree then gets an entry
// per chosen account (the add mode; existing entries are set too when the picker's overwrite box
// is ticked) or loses the entries of the chosen accounts (the delete mode). While a mode runs its
// panel stands in the grid's place: icon, caption, the chosen names (lbxNames), the permission and
// the button that ends it.
//
// TPermsApply holds the mode's state (ModeRights, ModeAdd, ModeActive; all 0 at start) and works
// on widgets and picker members that the Warden window and the picker own; it owns none of them.
// It is bound to the window's parts (Bind) and to the picker's (BindPicker) once they exist. The
// one-shot popup commands pass through the running state for one application without showing
// the panel. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/perms_convert.h"
#include "warden/file_utils.h"

class QWidget;
class TAccessList;
class TButton;
class TEdit;
class TImage;
class TLabel;
class TListBox;
class TListView;
class TTreeView;

// What the mode reads of the account picker, at the moment it needs it.
struct TPickerLink {
    std::function<int()> Rights;      // iRights
    std::function<bool()> Overwrite;  // chkOverwritePerm ticked
    TListView* SelectList = nullptr;  // lvwSelectList: caption the name, sub-item 0 the domain
};

// The Warden window's parts of the mode.
struct TModePanel {
    QWidget* pnlApplyMode = nullptr;  // its string grid child is hidden while a mode runs
    TEdit* edtPerms = nullptr;
    TImage* imgMode = nullptr;
    TLabel* lblNames = nullptr;
    TButton* btnEndMode = nullptr;
    TTreeView* treItems = nullptr;  // shows cursor 1 (adding) or 2 (deleting)
    TListBox* lbxNames = nullptr;
    std::function<void()> ClearStatus;  // TfrmAppWarden.ClearStatus
};

// The names-list line of a chosen account: domain column + "\" + name. An account of the local
// computer or a well-known one (domain column equal to LocalComputerName exactly, or empty) is
// written as the control names its entries, from LocalDomain, the domain that the local lookup of
// the bare name gave: "Everyone", "PC\alice", "BUILTIN\Administrators". Only when that lookup
// found nothing is it "Builtin\" + name.
std::string ModeNameLine(std::string_view Name, std::string_view DomainColumn,
                         std::string_view LocalComputerName,
                         const std::optional<std::string>& LocalDomain);
// The domain of a bare account name as the local computer resolves it ("" for a well-known
// group such as Everyone); nothing when it is unknown.
std::optional<std::string> LocalAccountDomain(std::string_view Name);
// "Accounts being Added:" / "Accounts being Deleted:".
std::string ModeNamesCaption(bool Add);
// "Stop Adding" / "Stop Deleting".
std::string ModeEndCaption(bool Add);

class TPermsApply {
  public:
    void Bind(TModePanel Panel, TPickerLink Picker, std::string LocalComputerName);
    // The picker is created after the Warden window: it is bound on its own once it exists.
    void BindPicker(TPickerLink Picker) { picker_ = std::move(Picker); }

    TRightsCode ModeRights() const { return mode_rights_; }
    bool ModeAdd() const { return mode_add_; }
    bool ModeActive() const { return mode_active_; }
    bool OverwriteChecked() const;

    void FillModeNames();
    void EnterMode(bool Add);
    void SetModeFlags(bool Active, bool Add);
    void EndMode();

    // The lines of lbxNames, in order.
    std::vector<std::string> Names() const;
    // ApplyModeToPath with what the mode applies now (its rights, the overwrite box, the names).
    int ApplyModeToPath(bool Add, TAclEntries& Control, const std::string& Path, bool IsDir) const;
    int ApplyModeToPath(bool Add, TAccessList& Control, const std::string& Path, bool IsDir) const;

  private:
    TModePanel panel_;
    TPickerLink picker_;
    std::string local_computer_;
    TRightsCode mode_rights_ = 0;
    bool mode_add_ = false;
    bool mode_active_ = false;
};
