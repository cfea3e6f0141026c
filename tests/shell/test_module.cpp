/*
 * Provides a small application module for the shell tests: a form with three docked toolbars, a
 * work panel and a menu that a main window can borrow and give back. The constructor builds the
 * parts, AttachApp, MergeAppMenu and DockAppToolbars lend them out, and DetachApp takes them back.
 * These hooks and the three getters log their names in calls, and button clicks log their hints in
 * clicks, so a test can check what ran and in which order. MovedToolbars ties docking to
 * detaching: the first fills it and the second uses it up.
 */
#include "test_module.h"

#include "toolbar97/toolbar97.h"
#include "vcl/com_ctrls.h"
#include "vcl/ext_ctrls.h"
#include "vcl/menus.h"

namespace {
// A hint of "-" makes a separator and other hints make a button, so {"Tree", "-", "Grid", "Both"}
// gives four controls in that order.
TToolbar97* MakeToolbar(TTestModule* form, TDock97* dock, const char* name, const char* caption,
                        const std::vector<std::string>& hints) {
    auto* toolbar = new TToolbar97(form, form);
    toolbar->SetName(name);
    toolbar->SetCaption(caption);
    toolbar->SetDockedTo(dock);
    for (const std::string& hint : hints) {
        if (hint == "-") {
            (new TToolbarSep97(form))->SetToolbar(toolbar);
            continue;
        }
        auto* button = new TToolbarButton97(form);
        button->SetHint(hint);
        QPixmap glyph(22, 22);
        // The remainder keeps the hue within 0 to 359, the range fromHsv accepts.
        glyph.fill(QColor::fromHsv(static_cast<int>(qHash(QString::fromStdString(hint)) % 360), 160, 200));
        button->SetGlyph(glyph);
        // The hint is captured by value because the handler outlives the loop. The form is
        // captured as a pointer, so a button moved to another window still logs to its own module.
        button->OnClick = [form, hint] { form->clicks.push_back(hint); };
        button->SetToolbar(toolbar);
    }
    return toolbar;
}

// The group index sets the place of the item when menus are merged: Snapshots with 3 comes before
// Help with 9.
TMenuItem* MakeTop(QObject* owner, const char* caption, int group) {
    auto* item = new TMenuItem(owner);
    item->SetCaption(caption);
    item->SetGroupIndex(group);
    auto* sub = new TMenuItem(owner);
    sub->SetCaption(std::string(caption) + " item");
    item->Add(sub);
    return item;
}
}  // namespace

TTestModule::TTestModule() {
    setObjectName("frmTestModule");
    SetCaption("Test Module");
    dckTest = new TDock97(this, dpTop);
    tbrViews = MakeToolbar(this, dckTest, "tbrViews", "Views", {"Tree", "-", "Grid", "Both"});
    tbrTools = MakeToolbar(this, dckTest, "tbrTools", "Tools", {"Create", "Apply"});
    tbrControl = MakeToolbar(this, dckTest, "tbrControl", "Control", {"Set", "Unset", "-", "Undo"});
    panWork = new TPanel(Client());
    panWork->setObjectName("panWork");
    panWork->SetCaption("Work area of the test module");
    panWork->SetColor(clWindow);
    SetAlign(panWork, alClient);
    mnuTest = new TMainMenu(nullptr);
    // Created without an owner; as a Qt child of the form it is deleted along with it.
    mnuTest->setParent(this);
    mnuSnapshots = MakeTop(this, "&Snapshots", 3);
    mnuHelp = MakeTop(this, "&Help", 9);
    mnuTest->Items()->Add(mnuSnapshots);
    mnuTest->Items()->Add(mnuHelp);
}

// Runs while the members of this class still exist; a base class destructor would start after they
// are gone.
TTestModule::~TTestModule() { DoDestroy(); }

void TTestModule::GetAppTitle(std::string& Title) {
    calls.push_back("GetAppTitle");
    Title = "Testbed";
}

QPixmap TTestModule::GetAppBitmap() {
    calls.push_back("GetAppBitmap");
    QPixmap glyph(22, 22);
    glyph.fill(Qt::darkGreen);
    return glyph;
}

QIcon TTestModule::GetAppIcon() {
    calls.push_back("GetAppIcon");
    QPixmap icon(32, 32);
    icon.fill(Qt::darkRed);
    return QIcon(icon);
}

void TTestModule::AttachApp(TForm* MainForm, TStatusBar* StatusBar) {
    calls.push_back("AttachApp");
    // Qt hides a widget when its parent changes, so show is needed below, and the alignment is set
    // again for the new parent.
    panWork->setParent(MainForm->Client());
    SetAlign(panWork, alClient);
    panWork->show();
    ShellStatusBar = StatusBar;
    StatusBar->SetSimpleText("Test module attached");
}

void TTestModule::MergeAppMenu(TMainMenu* Menu) {
    calls.push_back("MergeAppMenu");
    Menu->Merge(mnuTest);
}

void TTestModule::DockAppToolbars(TForm* MainForm, TDock97* Dock) {
    calls.push_back("DockAppToolbars");
    MoveToolbars(this, MainForm, Dock, MovedToolbars);
}

void TTestModule::DetachApp(TMainMenu* Menu) {
    calls.push_back("DetachApp");
    panWork->setParent(Client());
    SetAlign(panWork, alClient);
    // Null is allowed, for a detach without a menu to unmerge from, as FormDestroy does.
    if (Menu) Menu->Unmerge(mnuTest);
    RestoreToolbars(this, MovedToolbars);
}

void TTestModule::FormDestroy() {
    // A non-empty list means the toolbars are still lent out, so the parts are fetched back before
    // the form goes. After a normal detach the list is empty and nothing is done twice.
    if (MovedToolbars.Count() > 0) DetachApp(nullptr);
}

// The reverse of MakeToolbar: a control that is not a button is given as "-", so the result can be
// compared with the list the toolbar was built from.
std::vector<std::string> TTestModule::Hints(const TToolbar97* toolbar) {
    std::vector<std::string> hints;
    for (int i = 0; i < toolbar->ControlCount(); ++i) {
        QWidget* control = toolbar->Controls(i);
        if (auto* button = dynamic_cast<TToolbarButton97*>(control))
            hints.push_back(button->Hint());
        else
            hints.push_back("-");
    }
    return hints;
}
