/*
 * Lends a module window's toolbars to a shell window and takes them back, and builds the menus,
 * buttons and titles that go with them. MoveToolbars records each loan in the Moved list under the
 * component name of the module's toolbar, and RestoreToolbars finds its way back by that name, so
 * both need the same module window and the same list. BuildToolbarMenus only appends, so
 * ClearToolbarMenus has to run before a rebuild. FindToolbar and AddAppButtons read the module
 * list through AppObjOf.
 */
#include "shell/form_utils.h"

#include "toolbar97/toolbar97.h"
#include "vcl/controls.h"
#include "vcl/forms.h"
#include "vcl/menus.h"

// The cast is unchecked, so a module list may hold nothing but TAppObj records. A line without an
// object gives null, which the callers here test for.
TAppObj* AppObjOf(const TStringList& app_list, int index) {
    return static_cast<TAppObj*>(app_list.Objects(index));
}

// ---- moved toolbars ---------------------------------------------------------------------------

TMovedToolbar::TMovedToolbar(TToolbar97* toolbar) : toolbar_(toolbar) {}

// The QPointer turns null when the shell window has already destroyed the toolbar, and deleting
// null does nothing, so the toolbar is not freed twice.
TMovedToolbar::~TMovedToolbar() { delete toolbar_.data(); }

TToolbar97* TMovedToolbar::Toolbar() const { return toolbar_.data(); }

// Null has two causes: the line has no object, or its toolbar is gone.
TToolbar97* MovedToolbarOf(const TStringList& moved, int index) {
    auto* line = static_cast<TMovedToolbar*>(moved.Objects(index));
    return line ? line->Toolbar() : nullptr;
}

// ---- menus -------------------------------------------------------------------------------------

void ClearToolbarMenus(TMenuItem* ToolbarsItem, TPopupMenu* Popup) {
    TMenuItem* popup_items = Popup->Items();
    // The count of ToolbarsItem drives the loop. With 3 items there and 5 in the popup, the popup
    // keeps its last 2; with fewer in the popup, the inner test skips the missing ones.
    while (ToolbarsItem->Count() > 0) {
        ToolbarsItem->Delete(0);
        if (popup_items->Count() > 0) popup_items->Delete(0);
    }
}

void BuildToolbarMenus(TForm* Form, TMenuItem* ToolbarsItem, TPopupMenu* Popup,
                       const TMenuClickEvent& OnClick) {
    for (TToolbar97* toolbar : TToolbar97::ToolbarsOf(Form)) {
        // Hiding comes first, so both SetChecked calls below read false. On a module's window this
        // pass also decides what MoveToolbars takes later, since that skips hidden toolbars.
        toolbar->SetVisible(false);
        // A toolbar with a Tag (the shell's own module buttons) is never offered to the user.
        if (toolbar->Tag() != 0) continue;
        auto* item = new TMenuItem(ToolbarsItem);
        item->SetCaption(toolbar->Caption());
        item->SetChecked(toolbar->Visible());
        item->OnClick = OnClick;
        auto* popup_item = new TMenuItem(Popup);
        popup_item->SetCaption(toolbar->Caption());
        popup_item->SetChecked(toolbar->Visible());
        popup_item->OnClick = OnClick;
        ToolbarsItem->Add(item);
        Popup->Items()->Add(popup_item);
        toolbar->SetVisible(true);
    }
}

TToolbar97* FindToolbar(const std::string& Caption, const TStringList& AppList) {
    for (int i = 0; i < AppList.Count(); ++i) {
        TAppObj* app = AppObjOf(AppList, i);
        // A record without a window has no toolbars to search.
        if (!app || !app->Form) continue;
        for (TToolbar97* toolbar : TToolbar97::ToolbarsOf(app->Form))
            if (toolbar->Caption() == Caption) return toolbar;
    }
    return nullptr;
}

// ---- toolbars ----------------------------------------------------------------------------------

void MoveToolbars(TForm* ModuleForm, TForm* MainForm, TDock97* Dock, TStringList& Moved) {
    for (TToolbar97* module_bar : TToolbar97::ToolbarsOf(ModuleForm)) {
        if (!module_bar->Visible()) continue;
        auto* shell_bar = new TToolbar97(MainForm, MainForm);
        // The line is keyed by component name, not caption, because RestoreToolbars looks the
        // module's toolbar up by that name.
        Moved.AddObject(module_bar->Name(), new TMovedToolbar(shell_bar));
        shell_bar->SetCaption(module_bar->Caption());
        shell_bar->SetDockedTo(Dock);
        // Taking the first control each time keeps the buttons and separators in their order.
        while (module_bar->ControlCount() > 0) module_bar->Item(0)->SetToolbar(shell_bar);
    }
}

void RestoreToolbars(TForm* ModuleForm, TStringList& Moved) {
    for (int i = 0; i < Moved.Count(); ++i) {
        TToolbar97* module_bar = TToolbar97::FindToolbar(ModuleForm, Moved.Strings(i));
        TToolbar97* shell_bar = MovedToolbarOf(Moved, i);
        // A skipped line moves no controls but is still freed by the loop below.
        if (!module_bar || !shell_bar) continue;  // only names of ModuleForm's own toolbars are ever listed
        while (shell_bar->ControlCount() > 0) shell_bar->Item(0)->SetToolbar(module_bar);
    }
    // Freeing waits until all controls are back on the module's toolbars. The object is deleted
    // before its line, since the line holds the pointer to it.
    while (Moved.Count() > 0) {
        delete Moved.Objects(0);
        Moved.Delete(0);
    }
}

void AddAppButtons(const std::string& SkipName, const TStringList& AppList, TToolbar97* Toolbar) {
    for (int i = 0; i < AppList.Count(); ++i) {
        const std::string& name = AppList.Strings(i);
        if (name == SkipName) continue;
        TAppObj* app = AppObjOf(AppList, i);
        auto* button = new TToolbarButton97(Toolbar);
        button->SetToolbar(Toolbar);
        if (app) {
            button->SetGlyph(app->Glyph);
            TNotifyEvent activate = app->OnActivate;
            // The click holds its own copy of the event, so a later change to the record's
            // OnActivate does not reach this button. The button passes itself as sender.
            if (activate) button->OnClick = [activate, button] { activate(button); };
        }
        button->SetHint(name);
        button->SetShowHint(true);
    }
}

void SetCloseAppMenuItem(TMenuItem* MenuItem, TToolbarButton97* Button, bool Insert,
                         const TMenuClickEvent& OnClick) {
    if (Insert) {
        auto* item = new TMenuItem(MenuItem);
        item->SetCaption("&Close " + Button->Hint());
        item->OnClick = OnClick;
        // With 3 sub-items the new one goes to index 2, before the last. The count is then 4, and
        // the removal below takes index 4 - 2 = 2, the same item. An empty menu gets index 0
        // instead of -1.
        MenuItem->Insert(MenuItem->Count() > 0 ? MenuItem->Count() - 1 : 0, item);
    } else if (MenuItem->Count() >= 2) {
        MenuItem->Delete(MenuItem->Count() - 2);
    }
}

// ---- title and cursor --------------------------------------------------------------------------

void SetAppTitle(TForm* MainForm, const std::string& Title, const QIcon& Icon) {
    Application->SetTitle(Title);
    Application->SetIcon(Icon);
    MainForm->SetCaption(Title);
    MainForm->SetIcon(Icon);
    // repaint draws at once instead of waiting for the event loop, so the change shows even if
    // long work follows.
    MainForm->repaint();
}

void SetBusyCursor(bool Busy) { Screen->SetCursor(Busy ? crHourGlass : crDefault); }
