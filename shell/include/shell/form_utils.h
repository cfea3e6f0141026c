// What a shell window needs to host module windows: the module record, the Toolbars menu and the
// dock popup built from a window's toolbars, toolbars found by caption, a module's toolbars moved
// onto the shell's dock and back, one button per module, the "&Close" item, the application's
// title and icon, and the busy cursor.
//
// A module record (TAppObj) is a plain value held in the shell's module list: a TStringList whose
// lines are module names and whose objects are the records. The list does not own its records;
// whoever fills it keeps them alive for as long as the list is used (the shell window: for the
// whole run). The moved-toolbars list is the string list a module keeps while its toolbars sit on
// the shell's dock: one line per moved toolbar, the component name of the module's toolbar with
// a TMovedToolbar holding the shell's toolbar made for it, until RestoreToolbars frees both.
//
// Everything here runs on the main thread. Nothing reports failure: a caption that names no
// toolbar gives none, and the busy cursor is one switch, not a count, so the first
// SetBusyCursor(false) ends every bracket that is open.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "rtl/object.h"
#include "rtl/string_list.h"

class TDock97;
class TForm;
class TMenuItem;
class TPopupMenu;
class TToolbar97;
class TToolbarButton97;

// A notify event: a method taking the control that raised it.
using TNotifyEvent = std::function<void(QObject* Sender)>;
// The click event of a menu item; the sender is the item.
using TMenuClickEvent = std::function<void(TMenuItem* Sender)>;

// One registered module. For the shell's own entry Form is the shell window and both events are
// empty.
class TAppObj final : public TObject {
  public:
    TAppObj(QPixmap glyph, TForm* form, TNotifyEvent on_activate, TNotifyEvent on_deactivate)
        : Glyph(std::move(glyph)),
          Form(form),
          OnActivate(std::move(on_activate)),
          OnDeactivate(std::move(on_deactivate)) {}

    QPixmap Glyph;            // the module button's picture
    TForm* Form;              // the module's window, not owned
    TNotifyEvent OnActivate;  // switches the shell to the module; the button's click event
    TNotifyEvent OnDeactivate;
};

// The record of line index of a module list.
TAppObj* AppObjOf(const TStringList& app_list, int index);

// The object of a moved-toolbars line (the line's text is the component name of the module's
// toolbar): the toolbar that MoveToolbars made for it on the shell's dock. The line owns the
// toolbar and RestoreToolbars frees both; a shell window destroyed first takes its toolbars with
// it, and the line then holds none.
class TMovedToolbar final : public TObject {
  public:
    explicit TMovedToolbar(TToolbar97* toolbar);
    ~TMovedToolbar() override;  // frees the toolbar (its controls are let go, not freed)
    TMovedToolbar(const TMovedToolbar&) = delete;
    TMovedToolbar& operator=(const TMovedToolbar&) = delete;
    TToolbar97* Toolbar() const;

  private:
    QPointer<TToolbar97> toolbar_;
};

// The shell toolbar of line index of a moved-toolbars list (null when it is gone).
TToolbar97* MovedToolbarOf(const TStringList& moved, int index);

// Empties both toolbar menus, one item of each at a time (BuildToolbarMenus fills them alike).
void ClearToolbarMenus(TMenuItem* ToolbarsItem, TPopupMenu* Popup);
// For every toolbar that Form owns, in creation order: hides it, and unless its Tag is set adds an
// item captioned like it to ToolbarsItem and to Popup (both unticked, OnClick as their click) and
// shows it again. A toolbar with a Tag stays hidden and gets no item.
void BuildToolbarMenus(TForm* Form, TMenuItem* ToolbarsItem, TPopupMenu* Popup,
                       const TMenuClickEvent& OnClick);
// The first toolbar, over the windows of the module list in list order and their toolbars in
// creation order, whose caption is Caption exactly; null when there is none.
TToolbar97* FindToolbar(const std::string& Caption, const TStringList& AppList);
// Every visible toolbar of ModuleForm gets a toolbar owned by MainForm, with its caption, docked on
// Dock and listed in Moved, and its buttons and separators move there in their order. Hidden
// toolbars stay where they are; the module's toolbars stay, empty, on the module's window.
void MoveToolbars(TForm* ModuleForm, TForm* MainForm, TDock97* Dock, TStringList& Moved);
// Moves the controls of every listed shell toolbar back to the module toolbar of the listed name,
// in their order, then frees the shell toolbars with their lines and empties Moved.
void RestoreToolbars(TForm* ModuleForm, TStringList& Moved);
// One button on Toolbar for every module of AppList not named SkipName (case-sensitive), in list
// order: the record's glyph, the module's name as shown hint, the record's OnActivate as click.
void AddAppButtons(const std::string& SkipName, const TStringList& AppList, TToolbar97* Toolbar);
// Insert: puts "&Close " + Button's hint before the last sub-item of MenuItem, with OnClick.
// Otherwise removes the sub-item standing before the last one, where the insert put it; a menu
// with fewer than two sub-items has no such place and is left alone.
void SetCloseAppMenuItem(TMenuItem* MenuItem, TToolbarButton97* Button, bool Insert,
                         const TMenuClickEvent& OnClick);
// The application's and MainForm's title and icon become Title and Icon; MainForm repaints at once.
void SetAppTitle(TForm* MainForm, const std::string& Title, const QIcon& Icon);
// The hourglass over every window (true) or the default cursor (false).
void SetBusyCursor(bool Busy);
