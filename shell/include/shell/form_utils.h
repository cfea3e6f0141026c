// What a shell window needs to host module windows: the module record, the Toolbars menu and the
// dock popup built from a window's toolbars, toolbars found by caption, a module's toolbars moved
// onto the shell's dock and back, one button per module, the "&Close" item, the application's
// title and icon, and the busy cursor.
//
// A module record (TAppObj) is a plain value held in the shell's module list: a TStringList whose
// lines are module names and whose objects are the records. The list does not own its records;
// whoever fills it keeps them alive for as long as the list is used (the shell window: for the
// whole run). TMovedToolbars is the list a module keeps while its toolbars sit on the shell's
// dock: one entry per moved toolbar, the component name of the module's toolbar and the shell's
// toolbar made for it, which the entry owns until RestoreToolbars frees it.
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

// The toolbars a module has lent to a shell window, in the order they were moved.
class TMovedToolbars final {
  public:
    TMovedToolbars() = default;
    ~TMovedToolbars();  // frees the shell toolbars still listed (their controls are let go)
    TMovedToolbars(const TMovedToolbars&) = delete;
    TMovedToolbars& operator=(const TMovedToolbars&) = delete;

    int Count() const { return static_cast<int>(entries_.size()); }
    const std::string& Names(int index) const { return entries_.at(index).first; }
    TToolbar97* Toolbars(int index) const;
    void Add(std::string name, TToolbar97* toolbar);  // takes the toolbar over
    void Delete(int index);                           // frees the toolbar of the entry

  private:
    // A shell window that goes first takes its toolbars with it; the entry then holds null.
    std::vector<std::pair<std::string, QPointer<TToolbar97>>> entries_;
};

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
void MoveToolbars(TForm* ModuleForm, TForm* MainForm, TDock97* Dock, TMovedToolbars& Moved);
// Moves the controls of every listed shell toolbar back to the module toolbar of the listed name,
// in their order, then frees the shell toolbars and empties Moved.
void RestoreToolbars(TForm* ModuleForm, TMovedToolbars& Moved);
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
