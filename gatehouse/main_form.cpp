/*
 * Builds the shell window in code and moves one hosted module in and out of it. The constructor
 * makes the controls and menus, FormCreate fills the toolbar lists, and the first show runs
 * FormShow, which records the shell and the module and then calls ActivateApp. Activation and
 * deactivation let the module change the window first, then clear and rebuild the toolbar lists.
 * FAppList holds bare pointers to objects that records_ owns, so an entry must not outlive its
 * record.
 */
#include "gatehouse/main_form.h"

#include <QPainter>

#include "toolbar97/toolbar97.h"
#include "vcl/com_ctrls.h"
#include "vcl/ext_ctrls.h"
#include "vcl/menus.h"

TfrmMain* frmMain = nullptr;

namespace {
// The names under which the shell and the permission manager stand in the module list.
constexpr const char* kShellName = "Harrow";

TMenuItem* MakeItem(QObject* owner, const char* name, const char* caption, int group_index) {
    auto* item = new TMenuItem(owner);
    item->SetName(name);
    item->SetCaption(caption);
    item->SetGroupIndex(group_index);
    return item;
}
}  // namespace

// Needs the application object, as any QPixmap does. Without a pen each rectangle covers exactly
// its given size; an outline would add a pixel each way. All three blocks of the first colour end
// on the same row: 6 + 14 = 10 + 10 = 20.
QPixmap ShellButtonBitmap() {
    QPixmap bitmap(22, 22);
    bitmap.fill(QColor(0xc0, 0xc0, 0xc0));
    QPainter p(&bitmap);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x80, 0x60, 0x40));
    p.drawRect(3, 6, 5, 14);
    p.drawRect(14, 6, 5, 14);
    p.drawRect(8, 10, 6, 10);
    p.setBrush(QColor(0x10, 0x24, 0x5a));
    p.drawRect(9, 14, 4, 6);
    return bitmap;
}

QIcon ShellIcon() { return QIcon(ShellButtonBitmap().scaled(32, 32)); }

TfrmMain::TfrmMain() {
    setObjectName("frmMain");
    SetCaption("Morvane Harrow");
    SetPosition(poScreenCenter);
    resize(741, 560);
    // Kept as a member so that DeactivateApp can put it back after a module's icon has replaced
    // it.
    shell_icon_ = ShellIcon();
    SetIcon(shell_icon_);

    imgAppMain = new TImage(Client());
    imgAppMain->setObjectName("imgAppMain");
    imgAppMain->SetPicture(ShellButtonBitmap());
    // Stays hidden: it only stores the picture that FormShow gives to the shell's record.
    imgAppMain->hide();

    // Made before the docks and the toolbar, which all take its menu below.
    popToolBars = new TPopupMenu(this);
    popToolBars->setObjectName("popToolBars");
    popToolBars->OnPopup = [this](TPopupMenu* sender) { mnuToolBarClick(sender); };

    dckTop = new TDock97(this, dpTop);
    dckTop->setObjectName("dckTop");
    dckTop->SetBoundLines(true);
    dckLeft = new TDock97(this, dpLeft);
    dckLeft->setObjectName("dckLeft");
    dckRight = new TDock97(this, dpRight);
    dckRight->setObjectName("dckRight");
    dckBottom = new TDock97(this, dpBottom);
    dckBottom->setObjectName("dckBottom");
    for (TDock97* dock : {dckTop, dckLeft, dckRight, dckBottom})
        dock->SetPopupMenu(popToolBars->Menu());

    tbrHarrowApps = new TToolbar97(this, this);
    tbrHarrowApps->SetName("tbrHarrowApps");
    tbrHarrowApps->SetCaption("Harrow Applications");
    tbrHarrowApps->SetTag(1);
    tbrHarrowApps->SetPopupMenu(popToolBars->Menu());
    tbrHarrowApps->SetDockedTo(dckTop);

    stbMainStatus = new TStatusBar(this);
    stbMainStatus->setObjectName("stbMainStatus");
    stbMainStatus->SetSimplePanel(true);

    mnuMain = new TMainMenu(this);
    mnuMain->setObjectName("mnuMain");
    mnuFile = MakeItem(this, "mnuFile", "&File", 0);
    mnuFileExit = MakeItem(this, "mnuFileExit", "E&xit", 0);
    mnuFileExit->OnClick = [this](TMenuItem* sender) { mnuFileExitClick(sender); };
    mnuFile->Add(mnuFileExit);
    mnuDisplay = MakeItem(this, "mnuDisplay", "&Display", 5);
    mnuDisplayToolbars = MakeItem(this, "mnuDisplayToolbars", "&Toolbars", 5);
    mnuDisplayToolbars->OnClick = [this](TMenuItem* sender) { mnuToolBarClick(sender); };
    mnuDisplayStatusBar = MakeItem(this, "mnuDisplayStatusBar", "&Status Bar", 5);
    mnuDisplayStatusBar->SetChecked(true);
    mnuDisplayStatusBar->OnClick = [this](TMenuItem* sender) { mnuDisplayStatusBarClick(sender); };
    mnuDisplay->Add(mnuDisplayToolbars);
    mnuDisplay->Add(mnuDisplayStatusBar);
    mnuMain->Items()->Add(mnuFile);
    mnuMain->Items()->Add(mnuDisplay);

    // Qt tells of every show, a restore from the task bar included; the modules are registered
    // and activated on the first one only.
    OnShow = [this] {
        if (shown_) return;
        // Set before FormShow runs: activation can serve messages, and a show arriving then would
        // register everything a second time.
        shown_ = true;
        // Started also when activation fails (the failure is shown): nothing waits for ever.
        struct Started {
            bool& started;
            ~Started() { started = true; }
        } started{started_};
        FormShow();
    };
}

TfrmMain::~TfrmMain() {
    // Called while the object is still a TfrmMain; from the base destructor, virtual calls would
    // no longer reach this class's overrides.
    DoDestroy();
    if (frmMain == this) frmMain = nullptr;
}

void TfrmMain::FormCreate() {
    FAppList.Clear();
    // isHidden tells of the bar's own state. isVisible would also be false while the window itself
    // is not yet shown, and would wrongly clear the tick.
    mnuDisplayStatusBar->SetChecked(!stbMainStatus->isHidden());
    RebuildToolbarMenus();
}

// Both lists share one click handler. Once they have been filled, callers run ClearToolbarMenus
// first.
void TfrmMain::RebuildToolbarMenus() {
    BuildToolbarMenus(this, mnuDisplayToolbars, popToolBars,
                      [this](TMenuItem* sender) { mnuDisplayToolBarsSubClick(sender); });
}

void TfrmMain::FormShow() {
    // The shell's record has no activate or deactivate handler. Growing records_ moves the
    // unique_ptrs but not the objects, so pointers already in FAppList stay valid.
    records_.push_back(std::make_unique<TAppObj>(imgAppMain->Picture(), this, nullptr, nullptr));
    FAppList.AddObject(kShellName, records_.back().get());
    if (!module_) return;
    std::string title;
    module_->GetAppTitle(title);
    records_.push_back(std::make_unique<TAppObj>(
        module_->GetAppBitmap(), module_->AppForm(),
        [this](QObject* sender) { ActivateApp(sender); },
        [this](QObject* sender) { DeactivateApp(sender); }));
    FAppList.AddObject(title, records_.back().get());
    // Comes after both AddObject calls because the buttons are made from the whole list.
    AddAppButtons(kShellName, FAppList, tbrHarrowApps);
    ActivateApp(this);
}

void TfrmMain::ActivateApp(QObject*) {
    if (!module_) return;
    module_->AttachApp(this, stbMainStatus);
    module_->MergeAppMenu(mnuMain);
    module_->DockAppToolbars(this, dckTop);
    // Rebuilt only after the module has docked its toolbars, so that the lists are made from the
    // new arrangement.
    ClearToolbarMenus(mnuDisplayToolbars, popToolBars);
    RebuildToolbarMenus();
    std::string title;
    module_->GetAppTitle(title);
    SetAppTitle(this, title, module_->GetAppIcon());
    SetLeft(Left() + 1);
}

// Activation inserts no "&Close" item, so deactivation leaves the File menu as it is; the shell
// takes back its own icon, not its button bitmap.
void TfrmMain::DeactivateApp(QObject*) {
    if (!module_) return;
    // Detaching comes before the rebuild, so that the lists are made from what is left in the
    // window.
    module_->DetachApp(mnuMain);
    ClearToolbarMenus(mnuDisplayToolbars, popToolBars);
    RebuildToolbarMenus();
    SetAppTitle(this, kShellName, shell_icon_);
}

// The popup is not a TMenuItem, so for it the cast gives null and its own items are used. An item
// whose caption matches no toolbar keeps its tick as it is.
void TfrmMain::mnuToolBarClick(QObject* Sender) {
    auto* item = dynamic_cast<TMenuItem*>(Sender);
    TMenuItem* items = item ? item : popToolBars->Items();
    for (int i = 0; i < items->Count(); ++i) {
        TMenuItem* sub = items->Items(i);
        if (TToolbar97* toolbar = FindToolbar(sub->Caption(), FAppList))
            sub->SetChecked(toolbar->Visible());
    }
}

// Sets no tick here: mnuToolBarClick reads the visibility afresh when a list next opens.
void TfrmMain::mnuDisplayToolBarsSubClick(TMenuItem* Sender) {
    if (TToolbar97* toolbar = FindToolbar(Sender->Caption(), FAppList))
        toolbar->SetVisible(!toolbar->Visible());
}

void TfrmMain::mnuDisplayStatusBarClick(TMenuItem*) {
    // A hidden bar gives true and is shown, a shown one gives false and is hidden. The tick is
    // then read back from the bar, since opening the menu does not refresh this item.
    stbMainStatus->setVisible(stbMainStatus->isHidden());
    mnuDisplayStatusBar->SetChecked(!stbMainStatus->isHidden());
}

void TfrmMain::mnuFileExitClick(TMenuItem*) { Application->Terminate(); }

// The toolbar items' handler captures this window, so the items are cleared before its members go.
void TfrmMain::FormDestroy() { ClearToolbarMenus(mnuDisplayToolbars, popToolBars); }
