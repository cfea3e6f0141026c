// The five dialogs driven headless: fields filled, buttons clicked, modal results, message boxes
// answered by the dialog hook, over a real account database (a workstation in domain CORP, which
// trusts PARTNER) and real files on a mapped drive. Each dialog leaves a screenshot.
#include "vcl/dialogs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "gui_test_support.h"
#include "roster_link.h"
#include "support/account_world.h"
#include "toolbar97/toolbar97.h"
#include "vcl/forms.h"
#include "warden/ask.h"
#include "warden/get_accounts.h"
#include "warden/snap_lib.h"
#include "warden/snap_mode.h"
#include "warden/snap_paras.h"
#include "win/winhelp.h"

namespace {

namespace fs = std::filesystem;

// Runs f once the modal loop that the next call starts is running.
void Then(std::function<void()> f) { QTimer::singleShot(0, qApp, std::move(f)); }

// Delivers a real press and release, so a disabled button ignores it. Several tests rely on that:
// they click OK while it is off and then check that the dialog is still open.
void Click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

// Ctrl and a letter as the keyboard delivers it: the event's text is the control character
// (Ctrl+V carries 0x16), not the letter that QTest::keyClick would put there.
void ControlKey(QWidget* widget, Qt::Key letter) {
    // Qt numbers the letter keys in a row from Key_A, so the subtraction gives the control code: X
    // is 23 places after A, and 23 + 1 = 24 = 0x18. The argument must be a letter key; another key
    // would give a meaningless character.
    const QChar control(static_cast<char16_t>(letter - Qt::Key_A + 1));
    QTest::sendKeyEvent(QTest::Click, widget, letter, QString(control), Qt::ControlModifier);
}

// Returns the texts in the order the boxes were shown, counted from the last
// TDialogHook::ClearShown(). SetUp clears the record, and tests that run several cases clear it
// again so that one case does not see the messages of the case before.
std::vector<std::string> Texts() {
    std::vector<std::string> out;
    // Message boxes only: file dialogs have no text.
    for (const TShownDialog& d : TDialogHook::Shown())
        if (!d.text.empty()) out.push_back(d.text);
    return out;
}

// Panels only group controls: a window in two colours looks broken.
void ExpectOneBackground(TForm* form) {
    // Both sides of the comparison must be plain RGB values: the form's colour comes from its Qt
    // palette, while a panel's Color() may be a symbolic system colour, which ColorToRGB resolves.
    const TColor background = QColorToColor(form->palette().color(QPalette::Window));
    int panels = 0;
    // findChildren searches recursively by default, so panels nested in other panels are compared
    // too.
    for (const QWidget* widget : form->findChildren<QWidget*>()) {
        // The forms library's classes carry no meta-object of their own: ask C++, not Qt.
        const auto* panel = dynamic_cast<const TPanel*>(widget);
        if (!panel) continue;
        ++panels;
        EXPECT_EQ(ColorToRGB(panel->Color()), background) << panel->objectName().toStdString();
    }
    // Without this count the check would pass on a form where the cast matches no panel at all,
    // having compared nothing.
    EXPECT_GT(panels, 0) << form->objectName().toStdString();
}

// The help window belongs to no dialog, so it is looked up by object name among the application's
// top-level widgets. Null means that no such window exists or that it holds no browser.
QTextBrowser* HelpBrowser() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "HelpViewer") return w->findChild<QTextBrowser*>("HelpBrowser");
    return nullptr;
}

// Reduces the browser's source to its bare file name. SetUp names the pages after their context
// numbers, so "400.html" tells which context a Help button asked for. With no help window the
// result is an empty string, which matches no page.
std::string HelpPage() {
    QTextBrowser* browser = HelpBrowser();
    return browser ? fs::path(browser->source().path().toStdString()).filename().string() : "";
}

// Base of the dialog fixtures. Each test gets a new account world, link, question dialog and
// picker. The two dialogs are reached through the globals frmAsk and frmGetAccounts, because the
// other dialogs open them that way; derived fixtures add the dialog under test on top.
class Dialogs : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = world_.temp.MapDrive('S');
        // The help file by its bare name, found in the current directory.
        previous_cwd_ = fs::current_path();
        // The relative paths below and the help file's bare name both depend on this directory.
        // The previous one is saved first so that TearDown can return to it.
        fs::current_path(world_.temp.root());
        // The help file is a directory here: an index page and one page per context number, each
        // holding its own number as text.
        fs::create_directories("Brackdoc.HLP");
        std::ofstream("Brackdoc.HLP/index.html") << "<h1>Contents</h1>";
        for (int context : {300, 400, 500, 600, 700})
            std::ofstream("Brackdoc.HLP/" + std::to_string(context) + ".html") << context;
        // Must come before the dialogs are created: the picker already has its server and domain
        // after DoCreate, before it is ever shown, and it gets them through the link.
        SetWardenLink(&link_);
        TDialogHook::ClearShown();
        frmAsk = new TfrmAsk();
        frmAsk->DoCreate();
        frmGetAccounts = new TfrmGetAccounts();
        frmGetAccounts->DoCreate();
    }
    void TearDown() override {
        // Ends the help viewer before the next test starts. A window left open would let
        // HelpPage() report a page that an earlier test had opened.
        WinHelpA(nullptr, nullptr, HELP_QUIT, 0);
        // The dialogs go first, while the link they were created with is still set. Their globals
        // are cleared at once so that nothing can reach a deleted form through them.
        delete frmGetAccounts;
        frmGetAccounts = nullptr;
        delete frmAsk;
        frmAsk = nullptr;
        SetWardenLink(nullptr);
        // Leaves the temporary root before world_, which owns it, is destroyed after TearDown.
        fs::current_path(previous_cwd_);
    }
    // Writes into the folder behind S:, creating subfolders as needed and replacing an existing
    // file. Binary mode keeps every \r\n and lone \n exactly as given, which the snapshot and
    // library formats depend on. The stream is a temporary, so the file is closed and complete
    // when the call returns.
    void Put(const std::string& name, const std::string& bytes) const {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    // Returns the whole file byte for byte, so expectations can spell out the line ends. A file
    // that cannot be opened gives an empty string, not an error.
    std::string Get(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Gives the name a dialog sees for a file made by Put: "libs/rev.slb" becomes
    // "S:\libs\rev.slb". Put and Get take the form with forward slashes, relative to the same
    // folder.
    static std::string Path(std::string name) {
        std::replace(name.begin(), name.end(), '/', '\\');
        return "S:\\" + name;
    }

    // Declared before link_, whose initializer reads world_.local.name. Members are destroyed in
    // reverse order, so the world also outlives the link.
    AccountWorld world_;
    RosterLink link_{world_.local.name};
    fs::path dir_;
    fs::path previous_cwd_;
};

// ---- question dialog ---------------------------------------------------------------------------

TEST_F(Dialogs, AskShowsPromptAndFileNameAndHandsBackTheText) {
    struct Case {
        std::string file;
        std::string label;
    };
    // With a file, its folder is dropped and a colon is added after the name: "S:\libs\web.slb"
    // gives "web.slb:". With an empty file name the prompt stands unchanged, its trailing space
    // included, and gets no colon.
    const Case cases[] = {
        {"S:\\libs\\web.slb", "Enter description for library web.slb:"},
        {"", "Enter description for library "},
    };
    for (const Case& c : cases) {
        // Runs inside the modal loop that Execute starts, so it may use c by reference: Execute
        // returns after this code has closed the dialog. Every such function has to end its
        // dialog, or the test would wait in the loop for good.
        Then([&] {
            EXPECT_EQ(frmAsk->lblQuestion->Caption(), c.label);
            EXPECT_EQ(frmAsk->edtQuestion->Text(), "old");
            EXPECT_EQ(frmAsk->focusWidget(), frmAsk->edtQuestion);
            frmAsk->edtQuestion->clear();
            SaveScreenshot(frmAsk, "ask");
            QTest::keyClick(frmAsk->edtQuestion, Qt::Key_Return);  // an empty answer is one
        });
        EXPECT_TRUE(frmAsk->Execute("Setting User Details", "Enter description for library ",
                                    c.file, "old"));
        // The form keeps its caption and text after it closes. That is how a caller gets the
        // answer: Execute returns just a bool, and the text is read from edtQuestion.
        EXPECT_EQ(frmAsk->Caption(), "Setting User Details");
        EXPECT_EQ(frmAsk->edtQuestion->Text(), "");
    }
    // Escape makes Execute return false but does not restore the text, so edtQuestion still holds
    // "typed". A caller has to look at the result before it uses the text.
    Then([] {
        QTest::keyClicks(frmAsk->edtQuestion, "typed");
        QTest::keyClick(frmAsk->edtQuestion, Qt::Key_Escape);
    });
    EXPECT_FALSE(
        frmAsk->Execute("Setting User Details", "Enter comment for snapshot ", "a.snp", ""));
    EXPECT_EQ(frmAsk->edtQuestion->Text(), "typed");
    // Closing the window without either button counts as cancelling.
    Then([] { frmAsk->Close(); });
    EXPECT_FALSE(frmAsk->Execute("c", "p", "", ""));
}

// ---- snapshot dialog ---------------------------------------------------------------------------

class SnapModeDialog : public Dialogs {
  protected:
    // The base goes first: the link, the drive and the global dialogs must exist before this
    // dialog is created. TearDown runs the other way round and deletes the dialog before the base
    // takes those away.
    void SetUp() override {
        Dialogs::SetUp();
        dlg_ = new TfrmSnapMode();
        dlg_->DoCreate();
    }
    void TearDown() override {
        delete dlg_;
        Dialogs::TearDown();
    }
    // Queues drive, then calls Execute, which starts the loop that runs it. The members are passed
    // by reference and receive the results. file_, recurse_ and mode_ are reset so that an earlier
    // run cannot satisfy a check; start_ keeps what the last run returned. Pass mode 0 to create
    // and 1 to apply. The same dlg_ serves every run of a test, so its state carries over.
    bool Run(std::uint8_t mode, std::function<void()> drive) {
        Then(std::move(drive));
        file_.clear();
        recurse_ = false;
        mode_ = mode;
        return dlg_->Execute(file_, start_, recurse_, mode_);
    }
    TfrmSnapMode* dlg_ = nullptr;
    std::string file_;
    std::string start_ = "S:\\data";
    bool recurse_ = false;
    std::uint8_t mode_ = 0;
};

TEST_F(SnapModeDialog, CreateLayout) {
    // OK is enabled from the start when creating, but with an empty location the run still ends as
    // false and file_ stays empty.
    EXPECT_FALSE(Run(0, [&] {
        EXPECT_EQ(dlg_->Caption(), "Snapshot Creation");
        EXPECT_TRUE(dlg_->btnOK->isEnabled());  // at once, even with no location
        EXPECT_FALSE(ControlVisible(dlg_->pnlApply));
        // With pnlApply hidden, pnlDirBtns moves up to 49 + 21 = 70, and the window ends 85 below
        // that, at 155. Both numbers have to change together if the layout does.
        EXPECT_EQ(dlg_->pnlDirBtns->y(), 49 + 21);
        EXPECT_EQ(dlg_->ClientHeight(), 49 + 21 + 85);
        EXPECT_EQ(dlg_->edtStartDir->Text(), "S:\\data");
        Click(dlg_->btnOK);
    }));
    EXPECT_TRUE(file_.empty());

    // Answers for the file and folder dialogs are queued before Run, since those dialogs open
    // inside the clicks below and need their answer at that moment.
    TDialogHook::PushFileName("S:\\out\\new.snp");
    TDialogHook::PushFolder("S:\\data\\sub");
    EXPECT_TRUE(Run(0, [&] {
        Click(dlg_->btnSnapLocBrowse);
        Click(dlg_->btnStartDirBrowse);
        dlg_->chkRecurse->click();
        SaveScreenshot(dlg_, "snap_mode_create");
        ExpectOneBackground(dlg_);
        Click(dlg_->btnHelp);
        Click(dlg_->btnOK);
    }));
    EXPECT_EQ(file_, "S:\\out\\new.snp");
    EXPECT_EQ(start_, "S:\\data\\sub");
    EXPECT_FALSE(recurse_);
    EXPECT_EQ(mode_, 0);
    EXPECT_EQ(HelpPage(), "400.html");
    const auto shown = TDialogHook::Shown();
    // ASSERT rather than EXPECT, because the lines below index the list and must not run on a
    // shorter one.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, "Save Snapshot as");
    EXPECT_EQ(shown[1].text, "Snapshot Start Directory:");
    // This is the folder the browse dialog opened at, taken from the start directory, not the one
    // it returned: the answer was "S:\data\sub".
    EXPECT_EQ(shown[1].folder, "S:\\data");
}

TEST_F(SnapModeDialog, ApplyLayoutFromALibrary) {
    // The entries are out of order, and one name contains " - ", which is also what separates name
    // and comment in the list. The snapshots named here are not written to disk: the list is
    // filled from the library file alone.
    Put("libs/rev.slb", "I|3|d\r\nF|c.snp|zz\r\nF|my - b.snp|yy\r\nF|a.snp|xx\r\n");
    Put("libs/plain.snp", "I|0\r\n");
    Put("libs/empty.slb", "I|0|nothing\r\n");
    TDialogHook::PushFileName(Path("libs/rev.slb"));
    EXPECT_TRUE(Run(1, [&] {
        EXPECT_EQ(dlg_->Caption(), "Snapshot Application");
        // When applying, OK waits for a usable choice, unlike when creating. No file type is
        // selected either until a location has been given.
        EXPECT_FALSE(dlg_->btnOK->isEnabled());
        EXPECT_EQ(dlg_->rgpType->ItemIndex(), -1);
        Click(dlg_->btnSnapLocBrowse);
        // The .slb extension selects Library (index 1) without a click by the user. The list is
        // then filled in sorted order with the first entry selected.
        EXPECT_EQ(dlg_->rgpType->ItemIndex(), 1);
        EXPECT_EQ(dlg_->cboSnapSelect->Items(),
                  (std::vector<std::string>{"a.snp - xx", "c.snp - zz", "my - b.snp - yy"}));
        EXPECT_EQ(dlg_->cboSnapSelect->ItemIndex(), 0);
        dlg_->cboSnapSelect->SetItemIndex(2);
        dlg_->rgpApplyMode->SetItemIndex(1);
        SaveScreenshot(dlg_, "snap_mode_apply");
        Click(dlg_->btnHelp);
        Click(dlg_->btnOK);
    }));
    EXPECT_EQ(file_, "S:\\libs\\my");  // the entry name ends at its first " - "
    // The second apply mode comes back as 2. A run that leaves the mode alone gives 1, so mode_ is
    // one more than the index of rgpApplyMode and never clashes with 0, which stands for creating.
    EXPECT_EQ(mode_, 2);
    EXPECT_EQ(HelpPage(), "500.html");
    EXPECT_EQ(TDialogHook::Shown()[0].caption, "Open Snapshot ");

    // Reopened, the location, its file type, the entry chosen and the mode are still there.
    EXPECT_TRUE(Run(1, [&] {
        EXPECT_EQ(dlg_->rgpType->ItemIndex(), 1);
        EXPECT_EQ(dlg_->rgpApplyMode->ItemIndex(), 1);
        EXPECT_EQ(dlg_->cboSnapSelect->ItemIndex(), 2);
        Click(dlg_->btnOK);
    }));
    EXPECT_EQ(file_, "S:\\libs\\my");

    // Browsing to a second library while Library is chosen reads the new one.
    Put("libs/two.slb", "I|1|d\r\nF|z.snp|only\r\n");
    // The list still holds the entries of rev.slb and the type is already Library, so the type
    // does not change when the new path arrives. The list has to be read again all the same.
    TDialogHook::PushFileName(Path("libs/two.slb"));
    EXPECT_TRUE(Run(1, [&] {
        Click(dlg_->btnSnapLocBrowse);
        EXPECT_EQ(dlg_->cboSnapSelect->Items(), (std::vector<std::string>{"z.snp - only"}));
        Click(dlg_->btnOK);
    }));
    EXPECT_EQ(file_, "S:\\libs\\z.snp");

    // Typing drops the file type; an empty library leaves OK off.
    EXPECT_FALSE(Run(1, [&] {
        // Selecting everything first makes the keys replace the old path. They go through the
        // edit's key handling one by one, as a user's would.
        dlg_->edtSnapLoc->selectAll();
        QTest::keyClicks(dlg_->edtSnapLoc, Path("libs/empty.slb").c_str());
        EXPECT_EQ(dlg_->rgpType->ItemIndex(), -1);
        EXPECT_FALSE(dlg_->btnOK->isEnabled());
        EXPECT_FALSE(dlg_->cboSnapSelect->isEnabled());
        // Choosing Library by hand reads the file at once. Its header declares no entries, so the
        // list shows a placeholder line; that line is not a snapshot, and OK stays off.
        dlg_->rgpType->Button(1)->click();
        EXPECT_EQ(dlg_->cboSnapSelect->Items(), (std::vector<std::string>{"No Snapshots found."}));
        EXPECT_FALSE(dlg_->btnOK->isEnabled());
        QTest::keyClick(dlg_, Qt::Key_Escape);
    }));
}

TEST_F(SnapModeDialog, ApplyAfterCreateTakesTheTypeFromTheLocation) {
    Put("libs/rev.slb", "I|2|d\r\nF|c.snp|zz\r\nF|a.snp|xx\r\n");
    // A library applied, then a snapshot created: the apply after it reads the created path.
    TDialogHook::PushFileName(Path("libs/rev.slb"));
    // No entry is picked here: OK takes the first one of the sorted list. The location and the
    // type Library stay in the dialog for the runs that follow.
    EXPECT_TRUE(Run(1, [&] {
        Click(dlg_->btnSnapLocBrowse);
        Click(dlg_->btnOK);
    }));
    // The path names a file that does not exist yet, which is normal for a create: the dialog only
    // returns the name.
    TDialogHook::PushFileName(Path("libs/made.snp"));
    EXPECT_TRUE(Run(0, [&] {
        Click(dlg_->btnSnapLocBrowse);
        Click(dlg_->btnOK);
    }));
    Put("libs/made.snp", "I|0\r\n");  // as the create pass writes it
    EXPECT_TRUE(Run(1, [&] {
        // Creating and applying share the location box, so the apply opens with the path just
        // created. The .snp extension turns the type from Library to Snapshot, and the list shows
        // that no entry is needed.
        EXPECT_EQ(dlg_->edtSnapLoc->Text(), Path("libs/made.snp"));
        EXPECT_EQ(dlg_->rgpType->ItemIndex(), 0);
        EXPECT_EQ(dlg_->cboSnapSelect->Items(), (std::vector<std::string>{"Not Applicable."}));
        Click(dlg_->btnOK);
    }));
    EXPECT_EQ(file_, Path("libs/made.snp"));
    EXPECT_EQ(mode_, 1);

    // The same file type on both sides of a create: the library's entries are listed again
    // instead of an empty list whose OK would name the library's folder.
    dlg_->edtSnapLoc->SetText(Path("libs/rev.slb"));
    // The location was set by code this time, with no typing or browsing, so opening the dialog
    // has to read the library itself. The file lists c.snp first; a.snp is returned because the
    // list is sorted.
    EXPECT_TRUE(Run(1, [&] { Click(dlg_->btnOK); }));
    EXPECT_EQ(file_, Path("libs/a.snp"));
    EXPECT_FALSE(Run(0, [&] { Click(dlg_->btnCancel); }));
    EXPECT_TRUE(Run(1, [&] {
        EXPECT_EQ(dlg_->rgpType->ItemIndex(), 1);
        EXPECT_EQ(dlg_->cboSnapSelect->Items(),
                  (std::vector<std::string>{"a.snp - xx", "c.snp - zz"}));
        Click(dlg_->btnOK);
    }));
    EXPECT_EQ(file_, Path("libs/a.snp"));
    EXPECT_TRUE(Texts().empty());
}

TEST_F(SnapModeDialog, ApplyLayoutFileTypesAndRefusals) {
    // Two separate files whose names differ in case, so the folder must be case-sensitive. The
    // second one shows that ".snp" is compared with its case: ".SNP" is not taken for a snapshot.
    Put("s/base.snp", "I|1\r\nF|\\x\r\nE|\r\n");
    Put("s/BASE.SNP", "not a library\r\n");
    // One location typed into the dialog and what it leads to. ok_enabled is also the expected
    // result of Execute, and messages lists the boxes in the order they must appear.
    struct Case {
        const char* what;
        std::string location;
        int type;        // chosen by the user afterwards; -1: none
        int type_after;  // file type once handled
        bool ok_enabled;
        std::vector<std::string> list;
        std::vector<std::string> messages;
    };
    // In the last case the missing file is reported twice: once when the dialog opens on the
    // location, and again when the user picks Snapshot (0). The type then falls back to -1, as if
    // nothing had been picked.
    const Case cases[] = {
        {"a snapshot", Path("s/base.snp"), -1, 0, true, {"Not Applicable."}, {}},
        {"a capital extension is read as a library",
         Path("s/BASE.SNP"),
         -1,
         1,
         false,
         {"No Snapshots found."},
         {"Could not open Library."}},
        {"a missing file", Path("s/gone.snp"), -1, -1, false, {}, {"File does not exist."}},
        {"the user picks Snapshot for a missing file",
         Path("s/gone.slb"),
         0,
         -1,
         false,
         {},
         {"File does not exist.", "File does not exist."}},
    };
    for (const Case& c : cases) {
        TDialogHook::ClearShown();
        // As the user types the location: the list, OK and the file type are reset.
        dlg_->edtSnapLoc->selectAll();
        QTest::keyClicks(dlg_->edtSnapLoc, c.location.c_str());
        // The location was typed before the dialog opened, so opening it is what judges the path.
        // The function then checks the outcome after the user's own choice, if the case has one.
        const bool result = Run(1, [&] {
            if (c.type >= 0) dlg_->rgpType->Button(c.type)->click();
            EXPECT_EQ(dlg_->rgpType->ItemIndex(), c.type_after) << c.what;
            EXPECT_EQ(dlg_->btnOK->isEnabled(), c.ok_enabled) << c.what;
            EXPECT_EQ(dlg_->cboSnapSelect->Items(), c.list) << c.what;
            EXPECT_FALSE(dlg_->cboSnapSelect->isEnabled()) << c.what;
            // Clicked in every case: a disabled OK ignores it and the dialog stays, so the next
            // line has to cancel or the loop would not end.
            Click(dlg_->btnOK);
            if (!c.ok_enabled) Click(dlg_->btnCancel);
        });
        EXPECT_EQ(result, c.ok_enabled) << c.what;
        EXPECT_EQ(Texts(), c.messages) << c.what;
        // No Browse button is used here, so every dialog recorded is a message box, and each must
        // be an error.
        for (const TShownDialog& d : TDialogHook::Shown()) EXPECT_EQ(d.type, mtError);
        if (c.ok_enabled) {
            EXPECT_EQ(file_, c.location);
        }
    }
}

// Whatever changes the location's text, not only a typed character, drops what was chosen for
// the old text: OK then cannot apply a snapshot the location no longer names.
TEST_F(SnapModeDialog, PastingCuttingOrDeletingInTheLocationResetsTheChoice) {
    Put("libs/rev.slb", "I|2|d\r\nF|c.snp|zz\r\nF|a.snp|xx\r\n");
    Put("libs/other.snp", "I|0\r\n");
    // One way to change the location's text. edit works on the dialog with S:\libs\rev.slb in the
    // box; text_after proves that the edit really happened before the reset is checked.
    struct Case {
        const char* what;
        std::function<void()> edit;
        std::string text_after;
    };
    // None of these changes arrives as an ordinary typed character: two paste, one cuts and one
    // deletes. The last leaves ":\libs\rev.slb", the path without its first letter.
    const Case cases[] = {
        {"Ctrl+V over the whole text",
         [&] {
             QApplication::clipboard()->setText(QString::fromStdString(Path("libs/other.snp")));
             dlg_->edtSnapLoc->selectAll();
             ControlKey(dlg_->edtSnapLoc, Qt::Key_V);
         },
         Path("libs/other.snp")},
        {"Shift+Insert at the end",
         [&] {
             QApplication::clipboard()->setText(".bak");
             // Moves the cursor behind the text without selecting it, so the paste appends ".bak"
             // instead of replacing the path.
             dlg_->edtSnapLoc->end(false);
             QTest::keyClick(dlg_->edtSnapLoc, Qt::Key_Insert, Qt::ShiftModifier);
         },
         Path("libs/rev.slb") + ".bak"},
        {"Ctrl+X of the whole text",
         [&] {
             dlg_->edtSnapLoc->selectAll();
             ControlKey(dlg_->edtSnapLoc, Qt::Key_X);
         },
         ""},
        {"the Delete key at the start",
         [&] {
             dlg_->edtSnapLoc->setCursorPosition(0);
             QTest::keyClick(dlg_->edtSnapLoc, Qt::Key_Delete);
         },
         Path("libs/rev.slb").substr(1)},
    };
    for (const Case& c : cases) {
        TDialogHook::ClearShown();
        dlg_->edtSnapLoc->clear();  // what the case before left there is no file
        TDialogHook::PushFileName(Path("libs/rev.slb"));
        EXPECT_FALSE(Run(1, [&] {
            Click(dlg_->btnSnapLocBrowse);
            // Confirms that there is a choice to lose: the library is recognised and OK is on
            // before the edit is made.
            EXPECT_EQ(dlg_->rgpType->ItemIndex(), 1) << c.what;
            EXPECT_TRUE(dlg_->btnOK->isEnabled()) << c.what;
            dlg_->edtSnapLoc->setFocus();
            c.edit();
            EXPECT_EQ(dlg_->edtSnapLoc->Text(), c.text_after) << c.what;
            EXPECT_EQ(dlg_->rgpType->ItemIndex(), -1) << c.what;
            EXPECT_FALSE(dlg_->btnOK->isEnabled()) << c.what;
            EXPECT_FALSE(dlg_->cboSnapSelect->isEnabled()) << c.what;
            EXPECT_TRUE(dlg_->cboSnapSelect->Items().empty()) << c.what;
            Click(dlg_->btnOK);  // disabled: the dialog stays
            EXPECT_TRUE(dlg_->isVisible()) << c.what;
            QTest::keyClick(dlg_, Qt::Key_Escape);
        })) << c.what;
        EXPECT_TRUE(Texts().empty()) << c.what;
    }
}

// ---- parameters dialog -------------------------------------------------------------------------

class ParasDialog : public Dialogs {
  protected:
    void SetUp() override {
        Dialogs::SetUp();
        dlg_ = new TfrmSnapParas();
        dlg_->DoCreate();
    }
    void TearDown() override {
        delete dlg_;
        Dialogs::TearDown();
    }
    // Setting the index in code does not count as a click, so the handler is called by hand. It
    // loads the item's stored value into edtParaData, which is empty for an item without one.
    void Select(int i) {
        dlg_->clbParaList->SetItemIndex(i);
        dlg_->clbParaListClick();
    }
    // Replaces the text by key strokes, so the dialog notices the change and enables btnParaSet. A
    // single stroke on the selected text already removes the old value.
    void Type(const std::string& text) {
        dlg_->edtParaData->selectAll();
        QTest::keyClicks(dlg_->edtParaData, text.c_str());
    }
    std::vector<std::string> Items() const { return dlg_->clbParaList->Items(); }
    TfrmSnapParas* dlg_ = nullptr;
};

TEST_F(ParasDialog, AddModeRewritesTheSnapshot) {
    // The account appears as CORP\alice and as corp\ALICE. Account names ignore case, so the
    // dialog lists it once, and a parameter given to it must replace both lines.
    Put("v1.0/web.snp",
        "I|2\r\nD|\\site\r\nA|CORP\\alice|--R-----|--R-----\r\nA|Everyone|-R------|-R------\r\n"
        "E|\r\nF|\\site\\i.htm\r\nA|corp\\ALICE|-RW-----\r\nE|\r\n");
    // The lambda is called on the spot: it queues the user's steps, runs the dialog and hands its
    // result to a const variable.
    const bool ok_result = [&] {
        Then([&] {
            EXPECT_EQ(dlg_->Caption(), "Adding Parameters");
            EXPECT_EQ(dlg_->lblParaList->Caption(), "Snapshot web.snp contains accounts:");
            EXPECT_EQ(dlg_->lblParaData->Caption(), "Account will have parameter:");
            EXPECT_FALSE(ControlVisible(dlg_->btnAccts));
            // Without the account button the edit is 209 wide; when getting parameters, where that
            // button is in use, it is 173.
            EXPECT_EQ(dlg_->edtParaData->width(), 209);
            // On from the start, because turning an account into a parameter is optional. When
            // getting parameters, OK waits until every one has a value.
            EXPECT_TRUE(dlg_->btnOk->isEnabled());
            EXPECT_EQ(Items(), (std::vector<std::string>{"CORP\\alice", "Everyone"}));
            EXPECT_EQ(dlg_->clbParaList->ItemIndex(), 0);
            EXPECT_FALSE(dlg_->btnParaSet->isEnabled());
            Type("Owner");
            EXPECT_TRUE(dlg_->btnParaSet->isEnabled());
            Click(dlg_->btnParaSet);
            EXPECT_TRUE(dlg_->clbParaList->Checked(0));
            EXPECT_FALSE(dlg_->btnParaSet->isEnabled());
            Select(1);
            EXPECT_EQ(dlg_->edtParaData->Text(), "");
            // Differs from the name on the first item by case alone, and is refused: parameter
            // names must be unique without regard to case.
            Type("OWNER");
            Click(dlg_->btnParaSet);  // already used
            EXPECT_FALSE(dlg_->clbParaList->Checked(1));
            // Clicking a box does not check an item without a value.
            dlg_->clbParaList->item(1)->setCheckState(Qt::Checked);
            EXPECT_FALSE(dlg_->clbParaList->Checked(1));
            Select(0);
            EXPECT_EQ(dlg_->edtParaData->Text(), "Owner");
            SaveScreenshot(dlg_, "snap_paras_add");
            Click(dlg_->btnHelp);
            Click(dlg_->btnOk);
        });
        return dlg_->Execute(true, Path("v1.0/web.snp"), nullptr);
    }();
    EXPECT_TRUE(ok_result);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Parameter OWNER already used."}));
    EXPECT_EQ(HelpPage(), "600.html");
    // The header gains $0=Owner, and both spellings of alice become $0. Everyone had no parameter
    // and stays as it was, as do the rights columns.
    EXPECT_EQ(
        Get("v1.0/web.snp"),
        "I|2|$0=Owner\r\nD|\\site\r\nA|$0|--R-----|--R-----\r\nA|Everyone|-R------|-R------\r\n"
        "E|\r\nF|\\site\\i.htm\r\nA|$0|-RW-----\r\nE|\r\n");
    // Lists the folder to show that rewriting the snapshot leaves no temporary or backup file
    // beside it.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / "v1.0"))
        names.push_back(e.path().filename());
    EXPECT_EQ(names, (std::vector<std::string>{"web.snp"}));

    // Cancelled: the file stays as it is.
    const std::string before = Get("v1.0/web.snp");
    // The name is set before cancelling, so the dialog does hold a change. It reaches the file
    // through OK and not through Set.
    Then([&] {
        Type("Other");
        Click(dlg_->btnParaSet);
        Click(dlg_->btnCancel);
    });
    EXPECT_FALSE(dlg_->Execute(true, Path("v1.0/web.snp"), nullptr));
    EXPECT_EQ(Get("v1.0/web.snp"), before);
}

TEST_F(ParasDialog, GetModeVerifiesTypedAccountsAndTakesPickedOnes) {
    // Here the list order and the parameter numbers differ: sorted by name, Backup is item 0 but
    // $1, and Owner is item 1 but $0. Results stored by list position would end up swapped.
    Put("p.snp", "I|1|$0=Owner|$1=Backup\r\nF|\\x\r\nA|$0|--R-----\r\nA|$1|---W----\r\nE|\r\n");
    TStringList params;
    Then([&] {
        EXPECT_EQ(dlg_->Caption(), "Getting Parameters");
        EXPECT_EQ(dlg_->lblParaList->Caption(), "Snapshot p.snp contains parameters:");
        EXPECT_EQ(dlg_->lblParaData->Caption(), "Parameter will have value:");
        EXPECT_EQ(Items(), (std::vector<std::string>{"Backup", "Owner"}));
        EXPECT_FALSE(dlg_->btnOk->isEnabled());
        EXPECT_EQ(dlg_->edtParaData->width(), 173);
        // A typed account is looked up when Set is clicked. CORP has no such account, so the value
        // is not stored, the item stays unchecked and the text can be corrected.
        Type("CORP\\nobody");
        Click(dlg_->btnParaSet);
        EXPECT_TRUE(dlg_->btnParaSet->isEnabled());  // refused: Set stays enabled
        EXPECT_FALSE(dlg_->clbParaList->Checked(0));
        Type("CORP\\alice");
        Click(dlg_->btnParaSet);
        EXPECT_TRUE(dlg_->clbParaList->Checked(0));
        EXPECT_FALSE(dlg_->btnOk->isEnabled());
        Select(1);
        // "..." asks the picker for one account: bob of CORP.
        Then([&] {
            // This runs in the picker's own modal loop, nested inside that of the parameters
            // dialog. It was queued before the click on btnAccts, because that click does not
            // return until the picker has closed.
            TfrmGetAccounts* picker = frmGetAccounts;
            EXPECT_EQ(picker->Caption(), "Select Single Account");
            // The picker does not list users until this box is ticked, so bob could not be found
            // without it.
            picker->chkUsers->click();
            const auto items = picker->lbxNameList->Items();
            // A line is the name, a tab and the description. Including the tab in the comparison
            // matches the whole name and not a longer one that begins with bob.
            const auto bob = std::find_if(items.begin(), items.end(), [](const std::string& s) {
                return s.starts_with("bob\t");
            });
            ASSERT_NE(bob, items.end());
            picker->lbxNameList->SetItemIndex(static_cast<int>(bob - items.begin()));
            Click(picker->btnOk);
        });
        Click(dlg_->btnAccts);
        // The picked account is written with its domain and stored at once: the item is checked
        // without a click on Set. It was the last one missing, so OK comes on.
        EXPECT_EQ(dlg_->edtParaData->Text(), "CORP\\bob");
        EXPECT_TRUE(dlg_->clbParaList->Checked(1));
        EXPECT_TRUE(dlg_->btnOk->isEnabled());
        SaveScreenshot(dlg_, "snap_paras_get");
        Click(dlg_->btnOk);
    });
    EXPECT_TRUE(dlg_->Execute(false, Path("p.snp"), &params));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Account could not be verified"}));
    // The results are keyed by the numbers in the header. The first list item, Backup, was given
    // alice and comes back under $1; Owner was given bob and comes back under $0.
    EXPECT_EQ(params.Values("$0"), "CORP\\bob");    // Owner
    EXPECT_EQ(params.Values("$1"), "CORP\\alice");  // Backup
    EXPECT_EQ(params.Count(), 2);

    // A second snapshot with the names the other way round numbers by its own header.
    Put("q.snp", "I|0|$0=Backup|$1=Owner\r\n");
    TStringList second;
    Then([&] {
        Type("CORP\\alice");
        Click(dlg_->btnParaSet);
        Select(1);
        // A group passes the check as well as a user.
        Type("CORP\\Staff");
        Click(dlg_->btnParaSet);
        Click(dlg_->btnOk);
    });
    EXPECT_TRUE(dlg_->Execute(false, Path("q.snp"), &second));
    // The list again starts with Backup, but in this file Backup is $0. The same steps therefore
    // put the first value under $0, where the first snapshot had it under $1.
    EXPECT_EQ(second.Values("$0"), "CORP\\alice");
    EXPECT_EQ(second.Values("$1"), "CORP\\Staff");

    // "..." cancelled: the edit's text is stored as it stands, without being verified.
    Put("r.snp", "I|0|$0=Owner\r\n");
    // Drops the message of the first run, so that the check for no messages below speaks of this
    // run alone.
    TDialogHook::ClearShown();
    TStringList third;
    Then([&] {
        Type("CORP\\nobody");
        Then([] { Click(frmGetAccounts->btnCancel); });
        Click(dlg_->btnAccts);
        EXPECT_TRUE(dlg_->clbParaList->Checked(0));
        EXPECT_TRUE(dlg_->btnOk->isEnabled());
        Click(dlg_->btnOk);
    });
    EXPECT_TRUE(dlg_->Execute(false, Path("r.snp"), &third));
    EXPECT_TRUE(Texts().empty());
    // The same name was refused when it was typed and set in the first run. Coming through a
    // cancelled picker it is accepted.
    EXPECT_EQ(third.Values("$0"), "CORP\\nobody");
}

// A parameter name the header cannot carry is refused when it is set, with the dialog's work
// kept; and a header ending in a bar ("I|5|", no parameters) gains exactly the one it is given.
TEST_F(ParasDialog, AddModeRefusesABarAtSetAndDeclaresExactlyTheNewParameters) {
    Put("web.snp", "I|5|\r\nF|\\x\r\nA|CORP\\alice|--R-----\r\nA|Everyone|-R------\r\nE|\r\n");
    Then([&] {
        Type("Own|er");
        Click(dlg_->btnParaSet);
        EXPECT_FALSE(dlg_->clbParaList->Checked(0));
        Type("Owner");
        Click(dlg_->btnParaSet);
        EXPECT_TRUE(dlg_->clbParaList->Checked(0));
        Click(dlg_->btnOk);
    });
    EXPECT_TRUE(dlg_->Execute(true, Path("web.snp"), nullptr));
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "The parameter name \"Own|er\" cannot be stored in a snapshot file."}));
    // The empty last field is filled, not followed by another: one more bar would give
    // "I|5||$0=Owner", with an empty parameter before the real one. The count 5 is copied as it
    // stands.
    EXPECT_EQ(Get("web.snp"),
              "I|5|$0=Owner\r\nF|\\x\r\nA|$0|--R-----\r\nA|Everyone|-R------\r\nE|\r\n");

    // Read back, it has the one parameter, which is all an apply needs.
    TStringList params;
    Then([&] {
        EXPECT_EQ(Items(), (std::vector<std::string>{"Owner"}));
        Type("CORP\\alice");
        Click(dlg_->btnParaSet);
        EXPECT_TRUE(dlg_->btnOk->isEnabled());
        Click(dlg_->btnOk);
    });
    EXPECT_TRUE(dlg_->Execute(false, Path("web.snp"), &params));
    EXPECT_EQ(params.Count(), 1);
    EXPECT_EQ(params.Values("$0"), "CORP\\alice");
}

// "..." cancelled with nothing in the edit stores nothing: a parameter that has its account keeps
// it, and OK never stands beside a parameter without one.
TEST_F(ParasDialog, GetModeCancelledPickerWithAnEmptyEditKeepsTheValue) {
    Put("p.snp", "I|1|$0=Owner\r\nF|\\x\r\nA|$0|--R-----\r\nE|\r\n");
    TStringList params;
    Then([&] {
        Type("CORP\\alice");
        Click(dlg_->btnParaSet);
        EXPECT_TRUE(dlg_->btnOk->isEnabled());
        // Empties the edit without clicking Set. The stored value is still alice's, so the edit
        // and the stored value now differ when the picker opens.
        dlg_->edtParaData->selectAll();
        QTest::keyClick(dlg_->edtParaData, Qt::Key_Backspace);
        EXPECT_EQ(dlg_->edtParaData->Text(), "");
        Then([] { Click(frmGetAccounts->btnCancel); });
        Click(dlg_->btnAccts);
        EXPECT_TRUE(dlg_->clbParaList->Checked(0));
        EXPECT_TRUE(dlg_->btnOk->isEnabled());
        // Selecting the item again loads its stored value. This shows that the account itself
        // survived, not just the check mark.
        Select(0);
        EXPECT_EQ(dlg_->edtParaData->Text(), "CORP\\alice");
        Click(dlg_->btnOk);
    });
    EXPECT_TRUE(dlg_->Execute(false, Path("p.snp"), &params));
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(params.Count(), 1);
    EXPECT_EQ(params.Values("$0"), "CORP\\alice");
}

// ---- library window ----------------------------------------------------------------------------

class LibraryWindow : public Dialogs {
  protected:
    // Each snapshot's header carries a different count, so a wrong one in the list can be traced
    // to its file; a.snp is the one with a parameter. B.SNP lies outside the library's folder, and
    // web.slb names its entries out of order.
    void SetUp() override {
        Dialogs::SetUp();
        dlg_ = new TfrmLibrary();
        dlg_->DoCreate();
        Put("lib/c.snp", "I|3\r\n");
        Put("lib/a.snp", "I|5|$0=Owner\r\n");
        Put("lib/b.snp", "I|1\r\n");
        Put("lib/d.snp", "I|0\r\n");
        Put("elsewhere/B.SNP", "I|0\r\n");
        Put("lib/web.slb", "I|3|Servers\r\nF|c.snp|third\r\nF|a.snp|first\r\nF|b.snp|second\r\n");
    }
    void TearDown() override {
        delete dlg_;
        Dialogs::TearDown();
    }
    // Joins the two status bar texts so that one comparison covers both.
    std::string Panels() const {
        return dlg_->sbrLibrary->Panels(0)->Text() + " / " + dlg_->sbrLibrary->Panels(1)->Text();
    }
    // Finds an entry by caption, because the list sorts itself and positions shift as entries come
    // and go. Null means the name is not in the list.
    TListItem* Item(const std::string& name) const {
        for (int i = 0; i < dlg_->lvwLibrary->Items().Count(); ++i)
            if (dlg_->lvwLibrary->Items().Item(i)->Caption() == name)
                return dlg_->lvwLibrary->Items().Item(i);
        return nullptr;
    }
    TfrmLibrary* dlg_ = nullptr;
};

TEST_F(LibraryWindow, ShowsTheLibraryAndWritesEveryChangeAtOnce) {
    Then([&] {
        EXPECT_EQ(dlg_->Caption(), "Snapshot Library - web.slb");
        EXPECT_EQ(dlg_->edtLibComment->Text(), "Servers");
        ASSERT_EQ(dlg_->lvwLibrary->Items().Count(), 3);
        EXPECT_EQ(dlg_->lvwLibrary->Items().Item(0)->Caption(), "a.snp");  // sorted by caption
        // The columns after the name are the parameter count, the item count and the comment. The
        // first two come from the snapshot's own header, "I|5|$0=Owner", and the comment from the
        // library.
        EXPECT_EQ(Item("a.snp")->SubItems(), (std::vector<std::string>{"1", "5", "first"}));
        EXPECT_EQ(Item("a.snp")->ImageIndex(), 1);
        // Counts the whole library while nothing is selected: b.snp and c.snp are normal, a.snp
        // has a parameter. Once an entry is selected, both texts count the selection instead.
        EXPECT_EQ(Panels(), "3 snapshot(s). / 2 normal, 1 with parameters.");
        Item("a.snp")->SetSelected(true);
        EXPECT_EQ(Panels(), "1 snapshot(s) selected / 0 normal, 1 with parameters.");
        SaveScreenshot(dlg_, "library_icons");
        ExpectOneBackground(dlg_);

        // Three additions take three paths: a file outside the library's folder is refused, B.SNP
        // in the folder is the same entry as b.snp because case does not count, and d.snp is
        // added. The new entry gets its file name as its comment.
        TDialogHook::PushFileName("S:\\elsewhere\\B.SNP");
        Click(dlg_->btnSnapAdd);
        TDialogHook::PushFileName(Path("lib/B.SNP"));
        Click(dlg_->btnSnapAdd);
        TDialogHook::PushFileName(Path("lib/d.snp"));
        dlg_->popAdd->Click();
        EXPECT_EQ(Item("d.snp")->SubItems()[2], "d.snp");

        dlg_->ViewChange(false);
        EXPECT_EQ(dlg_->lvwLibrary->ViewStyle(), vsReport);
        // Every heading fits its column in the screen's font ("Parameters" was cut off).
        const QFontMetrics metrics(dlg_->lvwLibrary->font());
        for (const TListColumn& column : dlg_->lvwLibrary->Columns())
            EXPECT_GE(column.Width,
                      metrics.horizontalAdvance(QString::fromStdString(column.Caption)) + 12)
                << column.Caption;
        // The toolbar buttons and the menu marks both show the view, and ViewChange has to keep
        // the two pairs in step.
        EXPECT_TRUE(dlg_->btnReport->Down());
        EXPECT_FALSE(dlg_->btnIcons->Down());
        EXPECT_TRUE(dlg_->mnuViewDetails->Checked());
        EXPECT_FALSE(dlg_->mnuViewIcons->Checked());

        // Three comments asked in list order; the second is cancelled.
        for (const char* name : {"a.snp", "b.snp", "c.snp"}) Item(name)->SetSelected(true);
        int asked = 0;
        // A std::function taken by reference, so that the function can queue itself again. It does
        // so before it clicks, because the click leads to the next question and its new modal
        // loop. Trace: question 1 stores "note 1" for a.snp, question 2 is cancelled, question 3
        // stores "note 3" for c.snp.
        std::function<void()> answer = [&] {
            ++asked;
            EXPECT_EQ(frmAsk->Caption(), "Setting User Details");
            if (asked == 2) {
                EXPECT_EQ(frmAsk->lblQuestion->Caption(), "Enter comment for snapshot b.snp:");
                EXPECT_EQ(frmAsk->edtQuestion->Text(), "second");
                Then(answer);
                Click(frmAsk->CancelBtn);
                return;
            }
            frmAsk->edtQuestion->SetText("note " + std::to_string(asked));
            if (asked < 3) Then(answer);
            Click(frmAsk->OKBtn);
        };
        Then(answer);
        Click(dlg_->btnCommSnap);
        // Cancelling the second question skips b.snp and does not end the round: the third is
        // still asked.
        EXPECT_EQ(asked, 3);
        SaveScreenshot(dlg_, "library_details");

        Then([] {
            EXPECT_EQ(frmAsk->lblQuestion->Caption(), "Enter description for library web.slb:");
            frmAsk->edtQuestion->SetText("Web farm");
            Click(frmAsk->OKBtn);
        });
        dlg_->mnuEditLib->Click();
        EXPECT_EQ(dlg_->edtLibComment->Text(), "Web farm");

        // The three entries from the comment round are still selected. Without this a.snp would be
        // deleted together with b.snp and c.snp.
        dlg_->lvwLibrary->ClearSelection();
        Item("c.snp")->SetSelected(true);
        Item("b.snp")->SetSelected(true);
        Click(dlg_->btnSnapDel);
        EXPECT_EQ(dlg_->lvwLibrary->Items().Count(), 2);
        dlg_->mnuHelpLib->Click();
        dlg_->mnuFileExit->Click();
    });
    EXPECT_TRUE(dlg_->Execute(Path("lib/web.slb")));
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "The snapshot S:\\elsewhere\\B.SNP cannot be added: snapshots must lie "
                           "in the library's folder S:\\lib\\.",
                           "Snapshot already added."}));
    EXPECT_EQ(HelpPage(), "700.html");
    // The count in the header follows the entries: 3, plus d.snp, minus the two deleted, gives 2.
    // The notes on b.snp and c.snp went with their entries.
    EXPECT_EQ(Get("lib/web.slb"), "I|2|Web farm\r\nF|a.snp|note 1\r\nF|d.snp|d.snp\r\n");
    // Deleting from a library removes the entry and leaves the snapshot file on disk.
    EXPECT_TRUE(fs::exists(dir_ / "lib/b.snp"));
    EXPECT_TRUE(fs::exists(dir_ / "lib/c.snp"));
}

TEST_F(LibraryWindow, RejectedLibraryIsNotShown) {
    // The header promises 5 entries and one follows, so the library is rejected. No steps are
    // queued, because Execute returns before it starts a modal loop.
    Put("lib/bad.slb", "I|5|x\r\nF|a.snp|one\r\n");
    EXPECT_FALSE(dlg_->Execute(Path("lib/bad.slb")));
    EXPECT_FALSE(dlg_->isVisible());
    EXPECT_TRUE(TDialogHook::Shown().empty());
}

// A snapshot the library names but its folder lacks (or one that cannot be read) shows without a
// parameter count and with -1 items, and the rest of the library stays usable: the entry can be
// deleted.
TEST_F(LibraryWindow, AMissingSnapshotShowsAsSuchAndCanBeDeleted) {
    // The item count in this header is not a number, so the file exists but cannot be read.
    // gone.snp, by contrast, is never written.
    Put("lib/garbled.snp", "I|many\r\n");
    Put("lib/holes.slb", "I|3|x\r\nF|a.snp|one\r\nF|gone.snp|two\r\nF|garbled.snp|three\r\n");
    // Records that the queued steps really ran; the checks inside them would otherwise be missed
    // without a failure.
    bool shown = false;
    Then([&] {
        shown = true;
        ASSERT_EQ(dlg_->lvwLibrary->Items().Count(), 3);
        EXPECT_EQ(Item("a.snp")->SubItems(), (std::vector<std::string>{"1", "5", "one"}));
        EXPECT_EQ(Item("gone.snp")->SubItems(), (std::vector<std::string>{"", "-1", "two"}));
        EXPECT_EQ(Item("garbled.snp")->SubItems(), (std::vector<std::string>{"", "-1", "three"}));
        EXPECT_EQ(Item("gone.snp")->ImageIndex(), 0);
        dlg_->ViewChange(false);
        SaveScreenshot(dlg_, "library_missing_snapshot");
        Item("gone.snp")->SetSelected(true);
        Item("garbled.snp")->SetSelected(true);
        dlg_->mnuFileDelete->Click();
        EXPECT_EQ(dlg_->lvwLibrary->Items().Count(), 1);
        dlg_->mnuFileExit->Click();
    });
    EXPECT_TRUE(dlg_->Execute(Path("lib/holes.slb")));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(Texts().empty());
    // Only the entries are removed: the description is kept and the count drops from 3 to 1.
    EXPECT_EQ(Get("lib/holes.slb"), "I|1|x\r\nF|a.snp|one\r\n");
}

// Adding takes what a library can hold and nothing else, told with the file the user chose.
TEST_F(LibraryWindow, AddingRefusesNamesALibraryCannotHoldAndTakesDottedOnes) {
    Put("lib/a=b.snp", "I|0\r\n");
    Put("lib/a", "I|9\r\n");  // what the name was cut to
    // Two dots inside a longer name are allowed; just the names "." and ".." themselves are
    // refused.
    Put("lib/v1..2.snp", "I|2\r\n");
    // These bytes are U+00FF in UTF-8. The name checks the comparison of letters outside ASCII,
    // where folding A to Z alone would miss the match.
    Put("lib/\xC3\xBF.snp", "I|0\r\n");
    Put("lib/y.slb", "I|1|d\r\nF|\xC3\xBF.snp|small y\r\n");
    Then([&] {
        TDialogHook::PushFileName(Path("lib/a=b.snp"));
        Click(dlg_->btnSnapAdd);
        // U+0178 is the capital of U+00FF: the same file, already in the library.
        TDialogHook::PushFileName(Path("lib/\xC5\xB8.SNP"));
        Click(dlg_->btnSnapAdd);
        TDialogHook::PushFileName(Path("lib/v1..2.snp"));
        Click(dlg_->btnSnapAdd);
        EXPECT_NE(Item("v1..2.snp"), nullptr);
        // The test above has already reported a missing entry; this one keeps the next line from
        // using a null pointer.
        if (Item("v1..2.snp")) {
            EXPECT_EQ(Item("v1..2.snp")->SubItems(),
                      (std::vector<std::string>{"0", "2", "v1..2.snp"}));
        }
        EXPECT_EQ(dlg_->lvwLibrary->Items().Count(), 2);
        dlg_->mnuFileExit->Click();
    });
    EXPECT_TRUE(dlg_->Execute(Path("lib/y.slb")));
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "The snapshot S:\\lib\\a=b.snp cannot be added. A snapshot in a library "
                           "must have a plain file name, not \".\" or \"..\", without \\ / : * ? "
                           "\" < > | = or control characters.",
                           "Snapshot already added."}));
    EXPECT_EQ(Get("lib/y.slb"), "I|2|d\r\nF|\xC3\xBF.snp|small y\r\nF|v1..2.snp|v1..2.snp\r\n");
}

// A library that reads as valid can be changed: a LF alone in a comment or the description is
// part of the text and is written back as it was.
TEST_F(LibraryWindow, ALibraryWithALineFeedInItsTextsCanBeChanged) {
    // A record ends at \r\n. Code that split the file at every \n would cut the description and
    // the first comment in two.
    Put("lib/lf.slb", "I|2|first\nsecond\r\nF|a.snp|one\ntwo\r\nF|b.snp|b\r\n");
    Then([&] {
        Item("b.snp")->SetSelected(true);
        // Any change writes the whole library again, so deleting b.snp also puts the untouched
        // texts through the writer.
        Click(dlg_->btnSnapDel);
        EXPECT_EQ(dlg_->lvwLibrary->Items().Count(), 1);
        dlg_->mnuFileExit->Click();
    });
    EXPECT_TRUE(dlg_->Execute(Path("lib/lf.slb")));
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(Get("lib/lf.slb"), "I|1|first\nsecond\r\nF|a.snp|one\ntwo\r\n");
}

// ---- account picker ----------------------------------------------------------------------------

class Picker : public Dialogs {
  protected:
    // The picker under test is the global one made by the base fixture, the same object that the
    // parameters dialog opens.
    TfrmGetAccounts* p() const { return frmGetAccounts; }
    // Cuts each line at the tab before the description. A line without a tab is taken whole, since
    // find then returns npos.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const std::string& line : p()->lbxNameList->Items())
            out.push_back(line.substr(0, line.find('\t')));
        return out;
    }
    // Gives -1 for a name that is not listed, so that tests can check for absence as well as for
    // order.
    int Line(const std::string& name) const {
        const auto names = Names();
        const auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : static_cast<int>(it - names.begin());
    }
    // Qt emits activated for a choice by the user and not for setCurrentIndex, so the signal is
    // sent by hand; without it the picker would keep the accounts of the old domain.
    void ChooseDomain(const std::string& text) {
        const int i = p()->cboDomain->IndexOf(text);
        ASSERT_GE(i, 0) << text;
        p()->cboDomain->setCurrentIndex(i);
        emit p()->cboDomain->activated(i);
    }
    // The list allows several selected lines, so the old selection is cleared first; Add would
    // otherwise take those lines too.
    void AddLine(const std::string& name) {
        p()->lbxNameList->clearSelection();
        const int i = Line(name);
        ASSERT_GE(i, 0) << name;
        p()->lbxNameList->SetSelected(i, true);
        Click(p()->btnAdd);
    }
    // Writes each chosen account as name, domain and icon index with bars between. "Everyone||10"
    // has an empty domain: a well-known account belongs to none.
    std::vector<std::string> Chosen() const {
        std::vector<std::string> out;
        for (int i = 0; i < p()->lvwSelectList->Items().Count(); ++i) {
            TListItem* item = p()->lvwSelectList->Items().Item(i);
            out.push_back(item->Caption() + "|" + item->SubItems().at(0) + "|" +
                          std::to_string(item->ImageIndex()));
        }
        return out;
    }
    // Both modes must be set before ShowModal, as the caption and layout depend on them. When
    // single is true it decides the caption, whatever add says. Returns the modal result.
    int Show(bool add, bool single, std::function<void()> drive) {
        p()->AddMode = add;
        p()->SingleMode = single;
        Then(std::move(drive));
        return p()->ShowModal();
    }
};

TEST_F(Picker, NamesPerDomainLoadedLazily) {
    const std::string local = world_.local.name;
    // Already known before the first showing: creating the picker finds the controller of the
    // computer's own domain.
    EXPECT_EQ(p()->Server(), "\\\\CORPDC");
    EXPECT_EQ(p()->Domain(), "CORP");
    Show(true, false, [&] {
        EXPECT_EQ(p()->Caption(), "Select Accounts for Adding");
        EXPECT_EQ(p()->cboDomain->Items(),
                  (std::vector<std::string>{"\\\\" + local, "CORP", "PARTNER"}));
        EXPECT_EQ(p()->cboDomain->Text(), "CORP");
        // Well-known accounts first, then the groups of CORP, each with its description; no users.
        const auto names = Names();
        ASSERT_GE(names.size(), 2u);
        EXPECT_EQ(names[0], "Everyone");
        EXPECT_EQ(p()->lbxNameList->Item(0), "Everyone\tAll Users");
        EXPECT_GE(Line("Staff"), 1);
        EXPECT_EQ(p()->lbxNameList->Item(Line("Staff")), "Staff\tThe staff");
        EXPECT_EQ(Line("alice"), -1);
        // The link counts its fills. Showing the picker has read the groups, and the users are not
        // fetched until they are asked for.
        EXPECT_EQ(link_.fills, 1);
        const int tab = p()->lbxNameList->TabStopPix(0);
        EXPECT_GT(tab, 24);

        p()->chkUsers->click();
        EXPECT_GT(Line("alice"), Line("Staff"));
        EXPECT_EQ(link_.fills, 2);
        // Hiding and showing the groups works on names already loaded, so the count of fills stays
        // at 2.
        p()->chkGroups->click();
        EXPECT_EQ(Line("Staff"), -1);
        p()->chkGroups->click();
        EXPECT_GE(Line("Staff"), 0);
        EXPECT_EQ(link_.fills, 2);  // no new network call

        // The local computer: its local groups.
        ChooseDomain("\\\\" + local);
        // Choosing the computer turns the server to the machine itself. Its local groups replace
        // the domain's groups, so Staff is no longer listed.
        EXPECT_EQ(p()->Server(), "\\\\" + local);
        EXPECT_GE(Line("Auditors"), 0);
        EXPECT_GE(Line("Administrators"), 0);
        EXPECT_EQ(Line("Staff"), -1);
        EXPECT_EQ(p()->lbxNameList->Item(Line("Auditors")), "Auditors\tRead the logs");

        ChooseDomain("PARTNER");
        EXPECT_EQ(p()->Server(), "\\\\PARTDC");
        SaveScreenshot(p(), "get_accounts_add");
        ExpectOneBackground(p());
        Click(p()->btnCancel);
    });
    EXPECT_EQ(p()->iRights(), 0);
    // The domain chosen last is where the next showing opens.
    Show(false, false, [&] {
        EXPECT_EQ(p()->Caption(), "Select Accounts for Deleting");
        EXPECT_EQ(p()->cboDomain->Text(), "PARTNER");
        EXPECT_FALSE(ControlVisible(p()->pnlPerms));
        // With the rights panel hidden, the buttons move up into its place so that no gap is left.
        EXPECT_EQ(p()->pnlButtons->y(), p()->pnlPerms->y());
        SaveScreenshot(p(), "get_accounts_delete");
        Click(p()->btnHelp);
        p()->Close();
    });
    EXPECT_EQ(HelpPage(), "300.html");
}

TEST_F(Picker, ChosenAccountsAndRights) {
    const std::string local = world_.local.name;
    EXPECT_EQ(Show(true, false,
                   [&] {
                       AddLine("Everyone");
                       ChooseDomain("\\\\" + local);
                       // Everyone is added from CORP and from the computer, yet it appears once in
                       // the result, because it is the same account in both places.
                       AddLine("Everyone");
                       AddLine("Administrators");
                       ChooseDomain("CORP");
                       // A namesake from the domain is another account.
                       p()->chkUsers->click();
                       AddLine("Domain Admins");
                       AddLine("alice");
                       AddLine("alice");  // the same account again
                       // Sorted by name without regard to case: alice stands between
                       // Administrators and Domain Admins, where a plain byte order would put it
                       // last. The four kinds of account have four different icons.
                       EXPECT_EQ(Chosen(), (std::vector<std::string>{
                                               "Administrators|" + local + "|12", "alice|CORP|13",
                                               "Domain Admins|CORP|11", "Everyone||10"}));
                       // Sorts by the domain column. An empty domain comes first, so Everyone
                       // leads, and the line removed below is that one.
                       p()->lvwSelectListColumnClick(1);
                       EXPECT_EQ(Chosen().front(), "Everyone||10");
                       EXPECT_EQ(Chosen().back(), "Administrators|" + local + "|12");
                       p()->lvwSelectList->Items().Item(0)->SetSelected(true);
                       Click(p()->btnRemove);
                       EXPECT_EQ(p()->lvwSelectList->Items().Count(), 3);

                       // Read ticks Read and Execute; Write makes it Special; All clears the six.
                       p()->cboTypeAccess->setCurrentIndex(1);
                       emit p()->cboTypeAccess->activated(1);
                       EXPECT_TRUE(p()->chkRead->Checked());
                       EXPECT_TRUE(p()->chkExecute->Checked());
                       EXPECT_FALSE(p()->chkWrite->Checked());
                       p()->chkWrite->click();
                       EXPECT_EQ(p()->cboTypeAccess->Text(), "Special Access");
                       p()->chkAll->click();
                       EXPECT_EQ(p()->cboTypeAccess->Text(), "Full Control");
                       EXPECT_FALSE(p()->chkRead->Checked());
                       p()->chkAll->click();  // unticked: the six stay clear
                       p()->chkTakeOwner->click();
                       EXPECT_EQ(p()->cboTypeAccess->Text(), "Special Access");
                       // Clicking the label ticks the box it belongs to.
                       QTest::mouseClick(p()->lblOverwritePerm, Qt::LeftButton);
                       EXPECT_TRUE(p()->chkOverwritePerm->Checked());
                       SaveScreenshot(p(), "get_accounts_chosen");
                       Click(p()->btnOk);
                   }),
              mrOk);
    // Take Ownership alone gives 0x20. The overwrite box is ticked too but adds nothing: in the
    // next showing it stays ticked while the rights come out as 0.
    EXPECT_EQ(p()->iRights(), 0x20);

    // The boxes keep their state; every box off gives 0, which callers treat as cancelled.
    Show(true, false, [&] {
        // The chosen accounts are cleared for each showing, unlike the boxes.
        EXPECT_EQ(p()->lvwSelectList->Items().Count(), 0);
        EXPECT_TRUE(p()->chkTakeOwner->Checked());
        EXPECT_TRUE(p()->chkOverwritePerm->Checked());
        p()->chkTakeOwner->click();
        Click(p()->btnOk);
    });
    EXPECT_EQ(p()->iRights(), 0);
    Show(true, false, [&] {
        // None takes back the Change just ticked: the result is 0x80 with no other bit set.
        p()->chkChange->click();
        p()->chkNone->click();
        Click(p()->btnOk);
    });
    EXPECT_EQ(p()->iRights(), 0x80);
    // Deleting: the permission comes from the hidden boxes as they were last left.
    Show(false, false, [&] {
        EXPECT_FALSE(ControlVisible(p()->pnlPerms));
        Click(p()->btnOk);
    });
    EXPECT_EQ(p()->iRights(), 0x80);
}

TEST_F(Picker, SingleAccount) {
    const std::string local = world_.local.name;
    struct Case {
        std::string domain;
        std::string line;
        std::string name;
    };
    // An account of the computer is returned with the computer's name and one of the domain with
    // the domain's name. Everyone stands alone, although it was picked from the computer's list.
    const Case cases[] = {
        {"\\\\" + local, "Administrator", local + "\\Administrator"},
        {"\\\\" + local, "Everyone", "Everyone"},
        {"CORP", "bob", "CORP\\bob"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Show(false, true,
                       [&] {
                           EXPECT_EQ(p()->Caption(), "Select Single Account");
                           EXPECT_FALSE(ControlVisible(p()->pnlNames));
                           EXPECT_FALSE(p()->lbxNameList->MultiSelect());
                           ChooseDomain(c.domain);
                           // The box keeps its state between showings. A click on every pass would
                           // hide the users again on the second one.
                           if (!p()->chkUsers->Checked()) p()->chkUsers->click();
                           p()->lbxNameList->SetItemIndex(-1);
                           Click(p()->btnOk);  // no line: nothing to hand back, the dialog stays
                           EXPECT_TRUE(p()->isVisible());
                           p()->lbxNameList->SetItemIndex(Line(c.line));
                           SaveScreenshot(p(), "get_accounts_single");
                           Click(p()->btnOk);
                       }),
                  mrOk);
        EXPECT_EQ(p()->sSingleName(), c.name);
        EXPECT_EQ(p()->iRights(), 0);
    }
}

// A computer in no domain: no controller is found, so the picker lists the computer itself; a
// domain whose controller cannot be found gives the computer's accounts too.
TEST(PickerWithoutDomain, ListsTheLocalComputer) {
    // The fixture's world is joined to a domain, so this test builds its own and repeats the
    // needed setup: the link is set before the picker is created, and the global before DoCreate.
    AccountWorld world(AccountWorld::Joined::no);
    RosterLink link{world.local.name};
    SetWardenLink(&link);
    TDialogHook::ClearShown();
    auto* picker = new TfrmGetAccounts();
    frmGetAccounts = picker;
    picker->DoCreate();
    const std::string local = world.local_server();
    EXPECT_EQ(picker->Server(), local);
    // Without a controller, the server and the domain are both the computer's own name.
    EXPECT_EQ(picker->Domain(), local);
    picker->AddMode = true;
    picker->SingleMode = false;
    Then([&] {
        EXPECT_EQ(picker->cboDomain->Text(), local);
        EXPECT_EQ(picker->cboDomain->Items().back(), local);
        const auto items = picker->lbxNameList->Items();
        EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const std::string& line) {
            return line.starts_with("Auditors\t");
        }));
        // A domain without a controller to be found.
        picker->cboDomain->Add("NOWHERE");
        const int i = picker->cboDomain->IndexOf("NOWHERE");
        picker->cboDomain->setCurrentIndex(i);
        emit picker->cboDomain->activated(i);
        // The domain keeps the name the user chose while the server falls back to the computer, so
        // the accounts listed are local ones.
        EXPECT_EQ(picker->Domain(), "NOWHERE");
        EXPECT_EQ(picker->Server(), local);
        const auto again = picker->lbxNameList->Items();
        EXPECT_TRUE(std::any_of(again.begin(), again.end(), [](const std::string& line) {
            return line.starts_with("Auditors\t");
        }));
        Click(picker->btnCancel);
    });
    EXPECT_EQ(picker->ShowModal(), mrCancel);
    EXPECT_TRUE(Texts().empty());
    // Same order as in the fixture: the picker goes while its link is still set, and the link is
    // unset before the local object it points to ends.
    delete picker;
    frmGetAccounts = nullptr;
    SetWardenLink(nullptr);
}

}  // namespace
