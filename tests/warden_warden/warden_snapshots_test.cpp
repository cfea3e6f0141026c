// The Warden window's snapshot and library commands and its accounts mode, with the program's
// dialogs and progress window answered the way a person would.
#include <gtest/gtest.h>

#include "vcl/menus.h"
#include "warden_fixture.h"

namespace workertest {
namespace {

TEST_F(WardenSnapshots, ASnapshotCreatedAndAppliedThroughTheMenuPutsTheRightsBack) {
    // Create from the selected directory, sub-directories included.
    AnswerSnapMode("S:\\data.snp", [] { frmSnapMode->chkRecurse->SetChecked(true); });
    w_->mnuSnapshots->Items(0)->Click();  // "&Create Snapshot"
    EXPECT_TRUE(progress_seen_);
    EXPECT_TRUE(failed_.empty());
    const std::string snap = Snap("data.snp");
    EXPECT_NE(snap.find("F|\\report.txt\r\nA|" + Account("alice") + "|"), std::string::npos)
        << snap;

    // The file's entries are replaced behind the window's back; applying the snapshot in the
    // replace mode puts alice back alone.
    const std::string file = Nt("data\\report.txt");
    const std::vector<Ace> before = ReadDacl(file);
    ASSERT_EQ(WriteDacl(file, {{0, 0, 0x1F01FF, Sid("bob")}}), 0u);
    progress_seen_ = false;
    AnswerSnapMode("S:\\data.snp", [] { frmSnapMode->rgpApplyMode->SetItemIndex(0); });
    w_->mnuSnapshots->Items(1)->Click();  // "&Apply Snapshot"
    EXPECT_TRUE(progress_seen_);
    EXPECT_TRUE(failed_.empty());
    EXPECT_EQ(ReadDacl(file), before);
    // The trees were read again: the directory is still chosen and its items are listed.
    EXPECT_EQ(w_->CurrentDir(), "T:\\data");
    EXPECT_EQ(ItemLines(), (std::vector<std::string>{"T:\\data", "report.txt", "setup.exe"}));
    EXPECT_TRUE(TDialogHook::Shown().empty());
}

TEST_F(WardenSnapshots, ASnapshotWithParametersAsksForThemAndCancellingStartsNothing) {
    {
        std::ofstream out(snaps_ + "/param.snp", std::ios::binary);
        out << "I|1|$0\r\nD|\r\nA|$0|-------A|-------A\r\nE|\r\n";
    }
    const std::vector<Ace> before = ReadDacl(Nt("data"));
    bool asked = false;
    AnswerSnapMode("S:\\param.snp", [] { frmSnapMode->rgpApplyMode->SetItemIndex(1); });
    WhenShown(frmSnapParas, [&] {
        asked = true;
        QTest::mouseClick(frmSnapParas->btnCancel, Qt::LeftButton);
    });
    w_->ApplySnapshot();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(progress_seen_);
    EXPECT_EQ(ReadDacl(Nt("data")), before);
}

// A bar behind the item count with nothing after it is no parameter: the apply starts at once,
// as Imprint applies it without /P, instead of asking in a dialog that has nothing to ask.
TEST_F(WardenSnapshots, AHeaderEndingInABarHasNoParametersAndAppliesAtOnce) {
    { std::ofstream(snaps_ + "/bar.snp", std::ios::binary) << "I|1|\r\nD|\r\nE|\r\n"; }
    bool asked = false;
    QTimer poll;  // the dialog is not expected: a poll of this test's own, gone with it
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!frmSnapParas->isVisible()) return;
        asked = true;
        QTest::mouseClick(frmSnapParas->btnCancel, Qt::LeftButton);
    });
    poll.start(5);
    AnswerSnapMode("S:\\bar.snp", [] { frmSnapMode->rgpApplyMode->SetItemIndex(1); });
    w_->mnuSnapshots->Items(1)->Click();  // "&Apply Snapshot"
    EXPECT_FALSE(asked);
    EXPECT_TRUE(progress_seen_);
    EXPECT_TRUE(failed_.empty());
    EXPECT_TRUE(TDialogHook::Shown().empty());
}

// Adding parameters asks for the snapshot first and opens the parameters dialog in its add mode
// on the file picked; a cancelled open dialog opens nothing.
TEST_F(WardenSnapshots, AddingParametersOpensTheParametersDialogOnThePickedSnapshot) {
    { std::ofstream(snaps_ + "/data.snp", std::ios::binary) << "I|1\r\nD|\r\nE|\r\n"; }
    for (const bool pick : {true, false}) {
        SCOPED_TRACE(pick ? "picked" : "cancelled");
        bool asked = false;
        QTimer poll(frmSnapParas);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!frmSnapParas->isVisible()) return;
            asked = true;
            QTest::mouseClick(frmSnapParas->btnCancel, Qt::LeftButton);
        });
        poll.start(5);
        TDialogHook::ClearShown();
        TDialogHook::PushFileName(pick ? "S:\\data.snp" : "");
        w_->btnSnapPara->click();
        poll.stop();
        const std::vector<TShownDialog> shown = TDialogHook::Shown();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown[0].caption, "Open Snapshot ");
        EXPECT_EQ(shown[0].filter, "Snapshot Files (*.snp)|*.snp");
        EXPECT_EQ(asked, pick);
    }
}

TEST_F(WardenSnapshots, CreatingALibraryKeepsTheTypedDescriptionEvenWhenTheQuestionIsCancelled) {
    TDialogHook::PushFileName("S:\\staff");
    bool library_shown = false;
    WhenShown(frmAsk, [&] {
        EXPECT_EQ(frmAsk->Caption(), "Setting User Details");
        frmAsk->edtQuestion->SetText("Staff rights");
        QTest::mouseClick(frmAsk->CancelBtn, Qt::LeftButton);
    });
    WhenShown(frmLibrary, [&] {
        library_shown = true;
        frmLibrary->Close();
    });
    w_->btnLibraryCreateClick();
    EXPECT_TRUE(library_shown);
    EXPECT_EQ(Snap("staff.slb"), "I|0|Staff rights\r\n");
    const std::vector<TShownDialog> shown = TDialogHook::Shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].caption, "Open Snapshot Library");
    EXPECT_EQ(shown[0].filter, "Snapshot Libraries (*.slb)|*.slb");

    // Opening a library after a snapshot was picked in the open dialog starts without a name;
    // a file that is no library is refused with the message.
    w_->dlgOpen->SetFileName("S:\\data.snp");
    { std::ofstream(snaps_ + "/broken.slb", std::ios::binary) << "not a library\r\n"; }
    TDialogHook::ClearShown();
    TDialogHook::PushFileName("S:\\broken.slb");
    w_->btnLibraryOpenClick();
    const std::vector<TShownDialog> opened = TDialogHook::Shown();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].file_name, "");
    EXPECT_EQ(opened[1].text, "Could not open Library.");
    EXPECT_EQ(opened[1].type, mtError);
}

// A library that cannot be written is reported with the program's own message, and no library
// window opens.
TEST_F(WardenSnapshots, ALibraryThatCannotBeCreatedSaysSo) {
    bool library_shown = false;
    QTimer poll;  // the window is not expected: a poll of this test's own, gone with it
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!frmLibrary->isVisible()) return;
        library_shown = true;
        frmLibrary->Close();
    });
    poll.start(5);
    struct Case {
        const char* what;
        std::string file;
        std::string description;
        std::string message;
    };
    const Case cases[] = {
        {"a folder that does not exist", "S:\\none\\staff.slb", "Staff",
         "Could not create Library."},
        {"a description the library cannot hold", "S:\\staff.slb", "Staff|rights",
         "Could not create Library. The library description cannot hold \"|\", a carriage "
         "return or the character 0x1A."},
    };
    for (const Case& c : cases) {
        TDialogHook::ClearShown();
        TDialogHook::PushFileName(c.file);
        WhenShown(frmAsk, [&] {
            frmAsk->edtQuestion->SetText(c.description);
            QTest::mouseClick(frmAsk->OKBtn, Qt::LeftButton);
        });
        w_->btnLibraryCreate->click();
        std::vector<std::string> texts;
        for (const TShownDialog& d : TDialogHook::Shown())
            if (!d.text.empty()) texts.push_back(d.text);
        EXPECT_EQ(texts, (std::vector<std::string>{c.message})) << c.what;
        EXPECT_EQ(TDialogHook::Shown().back().type, mtError) << c.what;
    }
    EXPECT_FALSE(library_shown);
    EXPECT_EQ(Snap("staff.slb"), "");
}

TEST_F(WardenSnapshots, TheAddModeAddsTheChosenAccountToEachClickedItem) {
    // The picker: bob of the local computer, with Read, then OK.
    std::string picked;
    WhenShown(frmGetAccounts, [&] {
        frmGetAccounts->chkUsers->SetChecked(true);
        TListBoxTabs* names = frmGetAccounts->lbxNameList;
        for (int i = 0; i < names->Count(); ++i)
            if (names->Item(i).rfind("bob", 0) == 0) names->SetSelected(i, true);
        frmGetAccounts->btnAddClick();
        ASSERT_EQ(frmGetAccounts->lvwSelectList->Items().Count(), 1);
        picked = frmGetAccounts->lvwSelectList->Items().Item(0)->Caption();
        frmGetAccounts->chkRead->SetChecked(true);
        QTest::mouseClick(frmGetAccounts->btnOk, Qt::LeftButton);
    });
    w_->btnAddPerm->click();
    EXPECT_EQ(picked, "bob");
    ASSERT_TRUE(w_->PermsApply.ModeActive());
    EXPECT_TRUE(w_->lbxNames->isVisibleTo(w_->pnlApplyMode));
    EXPECT_FALSE(w_->stgPerms->isVisibleTo(w_->pnlApplyMode));
    EXPECT_EQ(w_->lblNames->Caption(), "Accounts being Added:");
    EXPECT_FALSE(w_->imgMode->Icon().isNull()) << "the Plus icon travels with the module";
    EXPECT_EQ(ControlCursor(w_->treItems), 1);
    EXPECT_EQ(CursorToQCursor(1).shape(), Qt::BitmapCursor) << "the Adding cursor is registered";
    ASSERT_EQ(w_->lbxNames->Count(), 1);
    SaveScreenshot(shell_.get(), "warden_add_mode");

    // A click on a file's text applies the mode to the file.
    const std::string file = Nt("data\\setup.exe");
    const std::size_t before = ReadDacl(file).size();
    QTest::mouseClick(w_->treItems->viewport(), Qt::LeftButton, {},
                      ItemNode("setup.exe")->DisplayRect(true).center());
    EXPECT_EQ(status_->SimpleText(), "1 account permission(s) added/amended to T:\\data\\setup.exe")
        << (TDialogHook::Shown().empty() ? "" : TDialogHook::Shown()[0].text);
    const std::vector<Ace> after = ReadDacl(file);
    ASSERT_EQ(after.size(), before + 1);
    bool has_bob = false;
    for (const Ace& ace : after) has_bob = has_bob || ace.sid == Sid("bob");
    EXPECT_TRUE(has_bob);
    EXPECT_TRUE(TDialogHook::Shown().empty()) << TDialogHook::Shown()[0].text;

    // Ending the mode brings the grid back.
    QTest::mouseClick(w_->btnEndMode, Qt::LeftButton);
    EXPECT_FALSE(w_->PermsApply.ModeActive());
    EXPECT_TRUE(w_->stgPerms->isVisibleTo(w_->pnlApplyMode));
    EXPECT_EQ(status_->SimpleText(), "");
}

// The accounts mode's panel shows its label "Permissions :" whole beside its edit.
TEST_F(WardenSnapshots, TheModePanelShowsItsPermissionsLabelWhole) {
    PickOnShow({"bob"});
    w_->btnAddPerm->click();
    ASSERT_TRUE(w_->PermsApply.ModeActive());
    Settle();
    ASSERT_TRUE(w_->lblPerms->isVisible());
    ASSERT_TRUE(w_->edtPerms->isVisible());
    SaveScreenshot(w_->pnlModeButtons, "warden_mode_buttons");
    // Where the label's text ends on the panel, and where the edit begins.
    const QRect text = w_->lblPerms->contentsRect();
    const int text_end = w_->lblPerms->x() + text.left() +
                         w_->lblPerms->fontMetrics().horizontalAdvance(w_->lblPerms->text());
    EXPECT_LE(w_->lblPerms->geometry().right() + 1, w_->edtPerms->x());
    EXPECT_LT(text_end, w_->edtPerms->x()) << "the edit covers the label's text";
    EXPECT_LE(w_->edtPerms->geometry().right(), w_->pnlModeButtons->width());
    EXPECT_GE(w_->edtPerms->width(), w_->fontMetrics().horizontalAdvance("RWXDPO") + 8)
        << "the edit still shows a whole permission string";
    QTest::mouseClick(w_->btnEndMode, Qt::LeftButton);
}

TEST_F(WardenSnapshots, TheOneShotAddPutsTheChosenAccountOnTheSelectedItemOnly) {
    PickOnShow({"carol"});
    // The user clicks the file's line, then picks "Add Accounts" of its popup.
    QTest::mouseClick(w_->treItems->viewport(), Qt::LeftButton, {},
                      ItemNode("report.txt")->DisplayRect(true).center());
    const std::size_t others = ReadDacl(Nt("data\\setup.exe")).size();
    w_->popItems->Items()->Items(0)->Click();
    bool has_carol = false;
    for (const Ace& ace : ReadDacl(Nt("data\\report.txt")))
        has_carol = has_carol || ace.sid == Sid("carol");
    EXPECT_TRUE(has_carol);
    EXPECT_EQ(ReadDacl(Nt("data\\setup.exe")).size(), others);
    EXPECT_EQ(status_->SimpleText(),
              "1 account permission(s) added/amended to T:\\data\\report.txt");
    EXPECT_FALSE(w_->PermsApply.ModeActive());
    EXPECT_EQ(w_->lbxNames->Count(), 0);
    EXPECT_TRUE(w_->stgPerms->isVisibleTo(w_->pnlApplyMode)) << "no mode panel for a one-shot";
    EXPECT_TRUE(TDialogHook::Shown().empty()) << TDialogHook::Shown()[0].text;

    // While a mode runs, the one-shot commands refuse with the message.
    w_->PermsApply.SetModeFlags(true, false);
    TDialogHook::ClearShown();
    w_->mnuPopAddClick();
    ASSERT_EQ(TDialogHook::Shown().size(), 1u);
    EXPECT_EQ(TDialogHook::Shown()[0].text, "Already in accounts adjust mode.");
    w_->PermsApply.SetModeFlags(false, false);
}

// Deleting shows no permission boxes, so what some earlier use left in them (here: nothing
// ticked) must not turn the user's OK into a cancel; Cancel still starts nothing.
TEST_F(WardenSnapshots, DeletingAccountsStartsOnOkWhateverTheHiddenPermissionBoxesHold) {
    const struct {
        bool ok;
        bool mode_runs;
    } cases[] = {{true, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ok ? "OK" : "Cancel");
        WhenShown(frmGetAccounts, [&] {
            for (TCheckBox* box :
                 {frmGetAccounts->chkRead, frmGetAccounts->chkWrite, frmGetAccounts->chkExecute,
                  frmGetAccounts->chkDelete, frmGetAccounts->chkChange,
                  frmGetAccounts->chkTakeOwner, frmGetAccounts->chkAll, frmGetAccounts->chkNone})
                box->SetChecked(false);
            frmGetAccounts->chkUsers->SetChecked(true);
            TListBoxTabs* names = frmGetAccounts->lbxNameList;
            for (int i = 0; i < names->Count(); ++i)
                if (names->Item(i).rfind("alice", 0) == 0) names->SetSelected(i, true);
            frmGetAccounts->btnAddClick();
            QTest::mouseClick(c.ok ? frmGetAccounts->btnOk : frmGetAccounts->btnCancel,
                              Qt::LeftButton);
        });
        w_->btnDelPerm->click();
        EXPECT_EQ(frmGetAccounts->iRights(), 0);
        ASSERT_EQ(w_->PermsApply.ModeActive(), c.mode_runs);
        if (!c.mode_runs) continue;
        EXPECT_FALSE(w_->PermsApply.ModeAdd());
        ASSERT_EQ(w_->lbxNames->Count(), 1);
        // A click on the file's text deletes alice's entry from it.
        QTest::mouseClick(w_->treItems->viewport(), Qt::LeftButton, {},
                          ItemNode("report.txt")->DisplayRect(true).center());
        EXPECT_TRUE(ReadDacl(Nt("data\\report.txt")).empty());
        EXPECT_EQ(status_->SimpleText(),
                  "1 account permission(s) deleted from T:\\data\\report.txt");
        QTest::mouseClick(w_->btnEndMode, Qt::LeftButton);
    }
}

}  // namespace
}  // namespace workertest
