/*
 * Runs the mode in which picked accounts are added to, or deleted from, access lists. Bind
 * supplies the panel and the picker; EnterMode swaps the grid for the mode controls and turns the
 * picker's selection into account names in lbxNames. Each later apply reads that list box, the
 * rights stored when it was filled, and the picker's overwrite state as it is at that moment.
 * EndMode brings the grid back. Null widgets and callbacks are skipped.
 */
#include "warden/perms_apply.h"

#include "vcl/com_ctrls.h"
#include "vcl/ext_ctrls.h"
#include "vcl/grids.h"
#include "vcl/resources.h"
#include "vcl/std_ctrls.h"
#include "win/security.h"

// A domain column that differs from the computer name wins: "SALES" and "ann" give "SALES\ann".
// Otherwise the looked-up domain decides: an empty one gives the bare "ann", and no value, meaning
// the lookup failed, gives "Builtin\ann".
std::string ModeNameLine(std::string_view Name, std::string_view DomainColumn,
                         std::string_view LocalComputerName,
                         const std::optional<std::string>& LocalDomain) {
    if (!DomainColumn.empty() && DomainColumn != LocalComputerName)
        return std::string(DomainColumn) + "\\" + std::string(Name);
    // "Builtin\name" names no account of this computer when it is a user, a group of the
    // computer or a well-known account, and the control looks a domain form up as given: write
    // the name as the control gives it for the entries, so adding writes it and deleting finds it.
    if (LocalDomain) {
        return LocalDomain->empty() ? std::string(Name) : *LocalDomain + "\\" + std::string(Name);
    }
    return "Builtin\\" + std::string(Name);
}

// Asks the local system, hence the null server name. No value means failure, while an empty string
// is a successful answer; ModeNameLine treats the two differently.
std::optional<std::string> LocalAccountDomain(std::string_view Name) {
    const std::string bare(Name);
    BYTE sid[256];
    char domain[256];
    DWORD sid_size = 255;
    DWORD domain_size = 255;
    SID_NAME_USE use = SidTypeUnknown;
    if (!LookupAccountNameA(nullptr, bare.c_str(), sid, &sid_size, domain, &domain_size, &use))
        return std::nullopt;
    return std::string(domain);
}

std::string ModeNamesCaption(bool Add) {
    return std::string("Accounts being ") + (Add ? "Add" : "Delet") + "ed" + ":";
}

std::string ModeEndCaption(bool Add) {
    return std::string("Stop ") + (Add ? "Add" : "Delet") + "ing";
}

void TPermsApply::Bind(TModePanel Panel, TPickerLink Picker, std::string LocalComputerName) {
    panel_ = std::move(Panel);
    picker_ = std::move(Picker);
    local_computer_ = std::move(LocalComputerName);
}

bool TPermsApply::OverwriteChecked() const { return picker_.Overwrite && picker_.Overwrite(); }

void TPermsApply::FillModeNames() {
    mode_rights_ = picker_.Rights ? static_cast<TRightsCode>(picker_.Rights()) : 0;
    if (!picker_.SelectList || !panel_.lbxNames) return;
    const TListItems& items = picker_.SelectList->Items();
    for (int i = 0; i < items.Count(); ++i) {
        const TListItem* item = items.Item(i);
        const std::string domain = item->SubItems().empty() ? std::string() : item->SubItems()[0];
        // Only names counted as local are looked up; for the others ModeNameLine returns before it
        // reads the optional.
        const bool local = domain.empty() || domain == local_computer_;
        panel_.lbxNames->Add(ModeNameLine(
            item->Caption(), domain, local_computer_,
            local ? LocalAccountDomain(item->Caption()) : std::optional<std::string>()));
    }
}

void TPermsApply::EnterMode(bool Add) {
    // With nothing picked the mode does not start, and the earlier mode state stays.
    if (!picker_.SelectList || picker_.SelectList->Items().Count() == 0) return;
    mode_add_ = Add;
    mode_active_ = true;
    if (panel_.pnlApplyMode) {
        for (QObject* child : panel_.pnlApplyMode->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget) continue;
            // The grid shares the panel with the mode controls, so exactly the grid is hidden
            // here; EndMode applies the opposite test.
            widget->setVisible(dynamic_cast<TStringGrid*>(widget) == nullptr);
        }
    }
    if (Add) {
        std::string letters;
        CodeToLetters(static_cast<TPermCode>(picker_.Rights ? picker_.Rights() : 0), letters);
        if (panel_.edtPerms) {
            panel_.edtPerms->SetText(letters);
            panel_.edtPerms->SetColor(clWindow);
        }
        if (panel_.treItems) SetControlCursor(panel_.treItems, 1);
    } else {
        if (panel_.edtPerms) {
            panel_.edtPerms->SetText("N/A");
            panel_.edtPerms->SetColor(clBtnFace);
        }
        if (panel_.treItems) SetControlCursor(panel_.treItems, 2);
    }
    // Must come before FillModeNames, which appends: names of an earlier round would otherwise be
    // applied again.
    if (panel_.lbxNames) panel_.lbxNames->Clear();
    if (panel_.imgMode) panel_.imgMode->SetIcon(LoadIconResource(Add ? "Plus" : "Minus"));
    if (panel_.lblNames) panel_.lblNames->SetCaption(ModeNamesCaption(Add));
    if (panel_.btnEndMode) panel_.btnEndMode->SetCaption(ModeEndCaption(Add));
    FillModeNames();
}

// Leaves the panel's visibility and captions alone; names and rights are read from the picker only
// when an add mode is switched on.
void TPermsApply::SetModeFlags(bool Active, bool Add) {
    mode_add_ = Add;
    mode_active_ = Active;
    if (Active && Add) FillModeNames();
}

void TPermsApply::EndMode() {
    if (panel_.pnlApplyMode) {
        for (QObject* child : panel_.pnlApplyMode->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget) continue;
            widget->setVisible(dynamic_cast<TStringGrid*>(widget) != nullptr);
        }
    }
    if (panel_.treItems) SetControlCursor(panel_.treItems, crDefault);
    if (panel_.ClearStatus) panel_.ClearStatus();
    mode_active_ = false;
}

std::vector<std::string> TPermsApply::Names() const {
    return panel_.lbxNames ? panel_.lbxNames->Items() : std::vector<std::string>{};
}

int TPermsApply::ApplyModeToPath(bool Add, TAclEntries& Control, const std::string& Path,
                                 bool IsDir) const {
    TModeChoice choice;
    choice.Rights = mode_rights_;
    choice.Overwrite = OverwriteChecked();
    choice.Names = Names();
    // The leading :: selects the free function; the bare name would find only the members, and
    // none of them takes a choice.
    return ::ApplyModeToPath(Add, Control, Path, IsDir, choice);
}

int TPermsApply::ApplyModeToPath(bool Add, TAccessList& Control, const std::string& Path,
                                 bool IsDir) const {
    TAccessListEntries entries(Control);
    return ApplyModeToPath(Add, entries, Path, IsDir);
}
