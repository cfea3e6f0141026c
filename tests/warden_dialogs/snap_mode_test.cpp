// The snapshot dialog driven headless: its create and apply layouts, the location and its type,
// and the refusals it shows. Each layout leaves a screenshot.
#include "warden/snap_mode.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QRadioButton>
#include <QTest>
#include <functional>

#include "dialogs_fixture.h"
#include "vcl/forms.h"

namespace dialogtest {
namespace {

// ---- snapshot dialog ---------------------------------------------------------------------------

class SnapModeDialog : public Dialogs {
  protected:
    void SetUp() override {
        Dialogs::SetUp();
        dlg_ = new TfrmSnapMode();
        dlg_->DoCreate();
    }
    void TearDown() override {
        delete dlg_;
        Dialogs::TearDown();
    }
    // file_, recurse_ and mode_ are reset for each run, but start_ is not, so a folder chosen in
    // one run is the start of the next. Execute also returns its results through these members.
    // The drive must close the dialog.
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

// The first run presses OK with no location, which is accepted by the button but makes Execute
// return false with an empty file name.
TEST_F(SnapModeDialog, CreateLayout) {
    EXPECT_FALSE(Run(0, [&] {
        EXPECT_EQ(dlg_->Caption(), "Snapshot Creation");
        EXPECT_TRUE(dlg_->btnOK->isEnabled());  // at once, even with no location
        EXPECT_FALSE(ControlVisible(dlg_->pnlApply));
        // With the apply panel hidden, the directory panel sits at 70 and the client height is 70
        // + 85 = 155.
        EXPECT_EQ(dlg_->pnlDirBtns->y(), 49 + 21);
        EXPECT_EQ(dlg_->ClientHeight(), 49 + 21 + 85);
        EXPECT_EQ(dlg_->edtStartDir->Text(), "S:\\data");
        Click(dlg_->btnOK);
    }));
    EXPECT_TRUE(file_.empty());

    // The two answers wait for the file dialog and the folder dialog, and must be queued before
    // the clicks that open them.
    TDialogHook::PushFileName("S:\\out\\new.snp");
    TDialogHook::PushFolder("S:\\data\\sub");
    EXPECT_TRUE(Run(0, [&] {
        Click(dlg_->btnSnapLocBrowse);
        Click(dlg_->btnStartDirBrowse);
        // One click leaves recurse_ false after OK, so the box is ticked when the dialog opens,
        // whatever value was passed in.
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
    // Dialogs are recorded in the order they opened: the save dialog, then the folder dialog.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].caption, "Save Snapshot as");
    EXPECT_EQ(shown[1].text, "Snapshot Start Directory:");
    // The folder dialog opens at the start directory as it was before the choice, not at the
    // folder then picked.
    EXPECT_EQ(shown[1].folder, "S:\\data");
}

TEST_F(SnapModeDialog, ApplyLayoutFromALibrary) {
    // The entries are out of order to show the sorting, and one name itself contains " - ", the
    // text that joins name and comment in the list.
    Put("libs/rev.slb", "I|3|d\r\nF|c.snp|zz\r\nF|my - b.snp|yy\r\nF|a.snp|xx\r\n");
    Put("libs/plain.snp", "I|0\r\n");
    Put("libs/empty.slb", "I|0|nothing\r\n");
    TDialogHook::PushFileName(Path("libs/rev.slb"));
    EXPECT_TRUE(Run(1, [&] {
        EXPECT_EQ(dlg_->Caption(), "Snapshot Application");
        // Unlike the create layout, applying needs something to apply, so OK stays off until a
        // location and its type are known.
        EXPECT_FALSE(dlg_->btnOK->isEnabled());
        EXPECT_EQ(dlg_->rgpType->ItemIndex(), -1);
        Click(dlg_->btnSnapLocBrowse);
        // The .slb extension chose Library by itself; the user only browsed. The first entry is
        // then preselected.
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
    // The mode comes back as the chosen index plus one: index 1 gives 2, and index 0 would give 1.
    EXPECT_EQ(mode_, 2);
    EXPECT_EQ(HelpPage(), "500.html");
    EXPECT_EQ(TDialogHook::Shown()[0].caption, "Open Snapshot ");

    // Reopened, the location, its file type, the entry chosen and the mode are still there.
    EXPECT_TRUE(Run(1, [&] {
        // Nothing is browsed or picked in this run, so what is checked is the state kept in the
        // dialog since the last one.
        EXPECT_EQ(dlg_->rgpType->ItemIndex(), 1);
        EXPECT_EQ(dlg_->rgpApplyMode->ItemIndex(), 1);
        EXPECT_EQ(dlg_->cboSnapSelect->ItemIndex(), 2);
        Click(dlg_->btnOK);
    }));
    EXPECT_EQ(file_, "S:\\libs\\my");

    // Browsing to a second library while Library is chosen reads the new one.
    Put("libs/two.slb", "I|1|d\r\nF|z.snp|only\r\n");
    // The type is already Library before this choice, so the list cannot depend on the type
    // changing; it has to be read for the new path.
    TDialogHook::PushFileName(Path("libs/two.slb"));
    EXPECT_TRUE(Run(1, [&] {
        Click(dlg_->btnSnapLocBrowse);
        EXPECT_EQ(dlg_->cboSnapSelect->Items(), (std::vector<std::string>{"z.snp - only"}));
        Click(dlg_->btnOK);
    }));
    EXPECT_EQ(file_, "S:\\libs\\z.snp");

    // Typing drops the file type; an empty library leaves OK off.
    EXPECT_FALSE(Run(1, [&] {
        // Selecting the text first makes the typed path replace the old one. Real keys are sent
        // because the reset comes from editing, not from the mere value.
        dlg_->edtSnapLoc->selectAll();
        QTest::keyClicks(dlg_->edtSnapLoc, Path("libs/empty.slb").c_str());
        EXPECT_EQ(dlg_->rgpType->ItemIndex(), -1);
        EXPECT_FALSE(dlg_->btnOK->isEnabled());
        EXPECT_FALSE(dlg_->cboSnapSelect->isEnabled());
        // Typing does not read the library; picking the type does. It holds no entries, so the
        // placeholder line is shown and OK stays off.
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
    EXPECT_TRUE(Run(1, [&] {
        Click(dlg_->btnSnapLocBrowse);
        Click(dlg_->btnOK);
    }));
    // made.snp does not exist yet, which is fine for creating: the location is where the snapshot
    // will be written.
    TDialogHook::PushFileName(Path("libs/made.snp"));
    EXPECT_TRUE(Run(0, [&] {
        Click(dlg_->btnSnapLocBrowse);
        Click(dlg_->btnOK);
    }));
    // The next run applies this path, and a location without a file would be refused with a
    // message.
    Put("libs/made.snp", "I|0\r\n");  // as the create pass writes it
    EXPECT_TRUE(Run(1, [&] {
        EXPECT_EQ(dlg_->edtSnapLoc->Text(), Path("libs/made.snp"));
        // The .snp extension must replace the Library type left from the first run, and the
        // entries of rev.slb must go with it.
        EXPECT_EQ(dlg_->rgpType->ItemIndex(), 0);
        EXPECT_EQ(dlg_->cboSnapSelect->Items(), (std::vector<std::string>{"Not Applicable."}));
        Click(dlg_->btnOK);
    }));
    EXPECT_EQ(file_, Path("libs/made.snp"));
    // No apply mode was touched in this test, so the first one is in force and gives 1.
    EXPECT_EQ(mode_, 1);

    // The same file type on both sides of a create: the library's entries are listed again
    // instead of an empty list whose OK would name the library's folder.
    dlg_->edtSnapLoc->SetText(Path("libs/rev.slb"));
    // The type is worked out from the location as the dialog opens, so OK works at once and takes
    // the first entry in sorted order, a.snp.
    EXPECT_TRUE(Run(1, [&] { Click(dlg_->btnOK); }));
    EXPECT_EQ(file_, Path("libs/a.snp"));
    // The create layout is shown between two applies of the same library, and cancelled, so that
    // the location stays as it was.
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
    Put("s/base.snp", "I|1\r\nF|\\x\r\nE|\r\n");
    // The text is not in library form, so reading it as one fails and gives the message expected
    // below.
    Put("s/BASE.SNP", "not a library\r\n");
    // location is typed before the dialog opens and type, unless it is -1, is clicked once it is
    // open. The rest is the state expected then, with messages in the order they appear.
    struct Case {
        const char* what;
        std::string location;
        int type;        // chosen by the user afterwards; -1: none
        int type_after;  // file type once handled
        bool ok_enabled;
        std::vector<std::string> list;
        std::vector<std::string> messages;
    };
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
        // The messages are compared exactly, so those of the case before must be dropped first.
        TDialogHook::ClearShown();
        // As the user types the location: the list, OK and the file type are reset.
        dlg_->edtSnapLoc->selectAll();
        QTest::keyClicks(dlg_->edtSnapLoc, c.location.c_str());
        const bool result = Run(1, [&] {
            // For s/gone.slb the file is looked for once on opening and again on this click, which
            // gives the same message twice. The choice does not hold: the type falls back to -1.
            if (c.type >= 0) dlg_->rgpType->Button(c.type)->click();
            EXPECT_EQ(dlg_->rgpType->ItemIndex(), c.type_after) << c.what;
            EXPECT_EQ(dlg_->btnOK->isEnabled(), c.ok_enabled) << c.what;
            EXPECT_EQ(dlg_->cboSnapSelect->Items(), c.list) << c.what;
            EXPECT_FALSE(dlg_->cboSnapSelect->isEnabled()) << c.what;
            Click(dlg_->btnOK);
            // A disabled OK does nothing, so Cancel has to close the dialog in those cases.
            if (!c.ok_enabled) Click(dlg_->btnCancel);
        });
        EXPECT_EQ(result, c.ok_enabled) << c.what;
        EXPECT_EQ(Texts(), c.messages) << c.what;
        for (const TShownDialog& d : TDialogHook::Shown()) EXPECT_EQ(d.type, mtError);
        if (c.ok_enabled) {
            // After a refusal file_ says nothing about the location, so it is compared just for
            // the accepted case.
            EXPECT_EQ(file_, c.location);
        }
    }
}

// Whatever changes the location's text, not only a typed character, drops what was chosen for
// the old text: OK then cannot apply a snapshot the location no longer names.
TEST_F(SnapModeDialog, PastingCuttingOrDeletingInTheLocationResetsTheChoice) {
    Put("libs/rev.slb", "I|2|d\r\nF|c.snp|zz\r\nF|a.snp|xx\r\n");
    Put("libs/other.snp", "I|0\r\n");
    // edit changes the location while a library entry is chosen. text_after proves that the edit
    // took effect, so that a reset is not credited to keys that did nothing.
    struct Case {
        const char* what;
        std::function<void()> edit;
        std::string text_after;
    };
    const Case cases[] = {
        {"Ctrl+V over the whole text",
         [&] {
             // The clipboard is shared by the whole application, so each paste case fills it
             // first.
             QApplication::clipboard()->setText(QString::fromStdString(Path("libs/other.snp")));
             dlg_->edtSnapLoc->selectAll();
             ControlKey(dlg_->edtSnapLoc, Qt::Key_V);
         },
         Path("libs/other.snp")},
        {"Shift+Insert at the end",
         [&] {
             QApplication::clipboard()->setText(".bak");
             // Moves the cursor to the end without selecting, so the paste extends the path to
             // "rev.slb.bak" instead of replacing it.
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
             // At position 0 Delete removes the drive letter, so the path that starts with "S:" is
             // left starting with ":", which is what substr(1) gives.
             dlg_->edtSnapLoc->setCursorPosition(0);
             QTest::keyClick(dlg_->edtSnapLoc, Qt::Key_Delete);
         },
         Path("libs/rev.slb").substr(1)},
    };
    for (const Case& c : cases) {
        TDialogHook::ClearShown();
        dlg_->edtSnapLoc->clear();  // what the case before left there is no file
        // Every case starts from the same library, whatever the edit before it did to the
        // location.
        TDialogHook::PushFileName(Path("libs/rev.slb"));
        EXPECT_FALSE(Run(1, [&] {
            Click(dlg_->btnSnapLocBrowse);
            // Type and OK must be set before the edit, or finding them reset afterwards would
            // prove nothing.
            EXPECT_EQ(dlg_->rgpType->ItemIndex(), 1) << c.what;
            EXPECT_TRUE(dlg_->btnOK->isEnabled()) << c.what;
            // The location gets the focus before the keys are sent, as it has when a user edits
            // it.
            dlg_->edtSnapLoc->setFocus();
            c.edit();
            EXPECT_EQ(dlg_->edtSnapLoc->Text(), c.text_after) << c.what;
            EXPECT_EQ(dlg_->rgpType->ItemIndex(), -1) << c.what;
            EXPECT_FALSE(dlg_->btnOK->isEnabled()) << c.what;
            EXPECT_FALSE(dlg_->cboSnapSelect->isEnabled()) << c.what;
            EXPECT_TRUE(dlg_->cboSnapSelect->Items().empty()) << c.what;
            Click(dlg_->btnOK);  // disabled: the dialog stays
            EXPECT_TRUE(dlg_->isVisible()) << c.what;
            // Escape closes the dialog as a cancel, which is why Run is expected to be false.
            QTest::keyClick(dlg_, Qt::Key_Escape);
        })) << c.what;
        // Some edits leave a path with no file behind it, yet no message appears: the new text is
        // not looked up while it is being edited.
        EXPECT_TRUE(Texts().empty()) << c.what;
    }
}

}  // namespace
}  // namespace dialogtest
