// The parameters dialog driven headless in its add and get modes over real snapshot files and
// the real account database.
#include "warden/snap_paras.h"

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <filesystem>

#include "dialogs_fixture.h"
#include "vcl/forms.h"
#include "warden/get_accounts.h"

namespace dialogtest {
namespace {

// ---- parameters dialog -------------------------------------------------------------------------

class ParasDialog : public Dialogs {
  protected:
    // The dialog is made after the fixture's own setup and deleted before its teardown, so it
    // never outlives what the fixture provides.
    void SetUp() override {
        Dialogs::SetUp();
        dlg_ = new TfrmSnapParas();
        dlg_->DoCreate();
    }
    void TearDown() override {
        delete dlg_;
        Dialogs::TearDown();
    }
    // The click handler is called by hand after the index is set, so the dialog reacts as it would
    // to a user's choice. The edit then shows the value kept for that row, or nothing if it has
    // none.
    void Select(int i) {
        dlg_->clbParaList->SetItemIndex(i);
        dlg_->clbParaListClick();
    }
    // Selecting everything first makes the keys replace the old text. An empty string sends no
    // keys and would leave the old text in place, so clearing the edit takes a Backspace instead.
    void Type(const std::string& text) {
        dlg_->edtParaData->selectAll();
        QTest::keyClicks(dlg_->edtParaData, text.c_str());
    }
    std::vector<std::string> Items() const { return dlg_->clbParaList->Items(); }
    TfrmSnapParas* dlg_ = nullptr;
};

TEST_F(ParasDialog, AddModeRewritesTheSnapshot) {
    // CORP\alice and corp\ALICE are one account in two spellings, one under the directory and one
    // under the file. The list must show it once, and one parameter must replace both.
    Put("v1.0/web.snp",
        "I|2\r\nD|\\site\r\nA|CORP\\alice|--R-----|--R-----\r\nA|Everyone|-R------|-R------\r\n"
        "E|\r\nF|\\site\\i.htm\r\nA|corp\\ALICE|-RW-----\r\nE|\r\n");
    // The steps are handed to Then before Execute is called, because Execute returns only after
    // one of them has closed the dialog. Its result is true for OK and false for Cancel.
    const bool ok_result = [&] {
        Then([&] {
            EXPECT_EQ(dlg_->Caption(), "Adding Parameters");
            EXPECT_EQ(dlg_->lblParaList->Caption(), "Snapshot web.snp contains accounts:");
            EXPECT_EQ(dlg_->lblParaData->Caption(), "Account will have parameter:");
            EXPECT_FALSE(ControlVisible(dlg_->btnAccts));
            // With btnAccts hidden the edit is 209 wide; in get mode it is 173, which is 36
            // narrower.
            EXPECT_EQ(dlg_->edtParaData->width(), 209);
            // Adding needs no minimum of parameters, so OK is enabled from the start. Get mode
            // holds it back until every parameter has a value.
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
            // This differs from "Owner" only in letter case, and parameter names must be unique
            // without regard to case.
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
    // Exactly one message is expected, so undoing the check mark set directly on the second row
    // must happen silently.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Parameter OWNER already used."}));
    EXPECT_EQ(HelpPage(), "600.html");
    // Both spellings of alice become $0 and the header gains $0=Owner after its existing 2.
    // Everyone was given no parameter, so its entry keeps the account name.
    EXPECT_EQ(
        Get("v1.0/web.snp"),
        "I|2|$0=Owner\r\nD|\\site\r\nA|$0|--R-----|--R-----\r\nA|Everyone|-R------|-R------\r\n"
        "E|\r\nF|\\site\\i.htm\r\nA|$0|-RW-----\r\nE|\r\n");
    // Rewriting must leave no temporary or backup file beside the snapshot.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / "v1.0"))
        names.push_back(e.path().filename());
    EXPECT_EQ(names, (std::vector<std::string>{"web.snp"}));

    // Cancelled: the file stays as it is.
    const std::string before = Get("v1.0/web.snp");
    Then([&] {
        Type("Other");
        Click(dlg_->btnParaSet);
        Click(dlg_->btnCancel);
    });
    EXPECT_FALSE(dlg_->Execute(true, Path("v1.0/web.snp"), nullptr));
    EXPECT_EQ(Get("v1.0/web.snp"), before);
}

// One dialog object serves three runs here, so each Execute must load its own snapshot and carry
// over no values from the run before.
TEST_F(ParasDialog, GetModeVerifiesTypedAccountsAndTakesPickedOnes) {
    Put("p.snp", "I|1|$0=Owner|$1=Backup\r\nF|\\x\r\nA|$0|--R-----\r\nA|$1|---W----\r\nE|\r\n");
    TStringList params;
    Then([&] {
        EXPECT_EQ(dlg_->Caption(), "Getting Parameters");
        EXPECT_EQ(dlg_->lblParaList->Caption(), "Snapshot p.snp contains parameters:");
        EXPECT_EQ(dlg_->lblParaData->Caption(), "Parameter will have value:");
        // Rows are ordered by name, not by number: Backup is row 0 but $1, and Owner is row 1 but
        // $0. The values must therefore be returned by parameter number, not by row.
        EXPECT_EQ(Items(), (std::vector<std::string>{"Backup", "Owner"}));
        EXPECT_FALSE(dlg_->btnOk->isEnabled());
        EXPECT_EQ(dlg_->edtParaData->width(), 173);
        Type("CORP\\nobody");
        Click(dlg_->btnParaSet);
        EXPECT_TRUE(dlg_->btnParaSet->isEnabled());  // refused: Set stays enabled
        EXPECT_FALSE(dlg_->clbParaList->Checked(0));
        Type("CORP\\alice");
        Click(dlg_->btnParaSet);
        EXPECT_TRUE(dlg_->clbParaList->Checked(0));
        // One of the two parameters still lacks a value, so OK stays disabled.
        EXPECT_FALSE(dlg_->btnOk->isEnabled());
        Select(1);
        // "..." asks the picker for one account: bob of CORP.
        Then([&] {
            // These steps are queued from inside the outer ones, and before btnAccts is clicked,
            // because that click does not return until the picker is closed.
            TfrmGetAccounts* picker = frmGetAccounts;
            EXPECT_EQ(picker->Caption(), "Select Single Account");
            picker->chkUsers->click();
            // An item holds the account name, a tab and then its description. Searching for "bob"
            // with the tab matches the whole name and not a longer one that begins the same way.
            const auto items = picker->lbxNameList->Items();
            const auto bob = std::find_if(items.begin(), items.end(), [](const std::string& s) {
                return s.starts_with("bob\t");
            });
            ASSERT_NE(bob, items.end());
            picker->lbxNameList->SetItemIndex(static_cast<int>(bob - items.begin()));
            Click(picker->btnOk);
        });
        Click(dlg_->btnAccts);
        // The picked account comes back with its domain and is stored at once, with no click on
        // Set. It is the last value missing, so OK becomes enabled.
        EXPECT_EQ(dlg_->edtParaData->Text(), "CORP\\bob");
        EXPECT_TRUE(dlg_->clbParaList->Checked(1));
        EXPECT_TRUE(dlg_->btnOk->isEnabled());
        SaveScreenshot(dlg_, "snap_paras_get");
        Click(dlg_->btnOk);
    });
    EXPECT_TRUE(dlg_->Execute(false, Path("p.snp"), &params));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Account could not be verified"}));
    EXPECT_EQ(params.Values("$0"), "CORP\\bob");    // Owner
    EXPECT_EQ(params.Values("$1"), "CORP\\alice");  // Backup
    EXPECT_EQ(params.Count(), 2);

    // A second snapshot with the names the other way round numbers by its own header.
    Put("q.snp", "I|0|$0=Backup|$1=Owner\r\n");
    TStringList second;
    Then([&] {
        // Row 0 is selected when the dialog opens, so this value goes to Backup. In this header
        // Backup is $0, so here row and number agree, unlike in the first run.
        Type("CORP\\alice");
        Click(dlg_->btnParaSet);
        Select(1);
        Type("CORP\\Staff");
        Click(dlg_->btnParaSet);
        Click(dlg_->btnOk);
    });
    EXPECT_TRUE(dlg_->Execute(false, Path("q.snp"), &second));
    EXPECT_EQ(second.Values("$0"), "CORP\\alice");
    EXPECT_EQ(second.Values("$1"), "CORP\\Staff");

    // "..." cancelled: the edit's text is stored as it stands, without being verified.
    Put("r.snp", "I|0|$0=Owner\r\n");
    // The refusal from the first run is still recorded. It is dropped here so that the empty list
    // expected below speaks for this run alone.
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
    EXPECT_EQ(third.Values("$0"), "CORP\\nobody");
}

// A parameter name the header cannot carry is refused when it is set, with the dialog's work
// kept; and a header ending in a bar ("I|5|", no parameters) gains exactly the one it is given.
TEST_F(ParasDialog, AddModeRefusesABarAtSetAndDeclaresExactlyTheNewParameters) {
    Put("web.snp", "I|5|\r\nF|\\x\r\nA|CORP\\alice|--R-----\r\nA|Everyone|-R------\r\nE|\r\n");
    Then([&] {
        // The bar separates the fields of a header line, so a name containing one would be read
        // back as two fields.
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
    // The new parameter fills the empty field after the last bar: "I|5|" becomes "I|5|$0=Owner",
    // not "I|5||$0=Owner".
    EXPECT_EQ(Get("web.snp"),
              "I|5|$0=Owner\r\nF|\\x\r\nA|$0|--R-----\r\nA|Everyone|-R------\r\nE|\r\n");

    // Read back, it has the one parameter, which is all an apply needs.
    TStringList params;
    Then([&] {
        EXPECT_EQ(Items(), (std::vector<std::string>{"Owner"}));
        Type("CORP\\alice");
        Click(dlg_->btnParaSet);
        // A single value is enough to enable OK. An empty field counted as a second parameter
        // would keep it disabled.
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
        dlg_->edtParaData->selectAll();
        QTest::keyClick(dlg_->edtParaData, Qt::Key_Backspace);
        EXPECT_EQ(dlg_->edtParaData->Text(), "");
        // The cancel must be queued before btnAccts opens the picker, or nothing would close it.
        Then([] { Click(frmGetAccounts->btnCancel); });
        Click(dlg_->btnAccts);
        EXPECT_TRUE(dlg_->clbParaList->Checked(0));
        EXPECT_TRUE(dlg_->btnOk->isEnabled());
        // The edit is still empty at this point. Selecting the row again loads the stored value,
        // which shows that alice was kept and not overwritten by the empty text.
        Select(0);
        EXPECT_EQ(dlg_->edtParaData->Text(), "CORP\\alice");
        Click(dlg_->btnOk);
    });
    EXPECT_TRUE(dlg_->Execute(false, Path("p.snp"), &params));
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(params.Count(), 1);
    EXPECT_EQ(params.Values("$0"), "CORP\\alice");
}

}  // namespace
}  // namespace dialogtest
