// The account picker driven headless over the real account database: the domains and their names
// loaded lazily, the accounts and rights chosen, a single account, and a computer in no domain.
#include "warden/get_accounts.h"

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <functional>

#include "dialogs_fixture.h"
#include "vcl/forms.h"

namespace dialogtest {
namespace {

// ---- account picker ----------------------------------------------------------------------------

class Picker : public Dialogs {
  protected:
    // Reads the global on each call, so frmGetAccounts must point at the created picker before a
    // helper runs. This class does not set it.
    TfrmGetAccounts* p() const { return frmGetAccounts; }
    // Cuts each list line at its first tab, so "Staff\tThe staff" gives "Staff". A line without a
    // tab stays whole, because find returns npos and substr then takes the rest of the string.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const std::string& line : p()->lbxNameList->Items())
            out.push_back(line.substr(0, line.find('\t')));
        return out;
    }
    // Gives the index of the first exact match in the list as it is shown now, or -1. Since -1 is
    // below any valid index, EXPECT_GE(Line(x), 0) serves as a presence test.
    int Line(const std::string& name) const {
        const auto names = Names();
        const auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : static_cast<int>(it - names.begin());
    }
    // Qt sends activated for a user's choice but not for setCurrentIndex, so the signal is emitted
    // by hand. A failed ASSERT leaves just this helper; the calling test runs on with the old
    // domain.
    void ChooseDomain(const std::string& text) {
        const int i = p()->cboDomain->IndexOf(text);
        ASSERT_GE(i, 0) << text;
        p()->cboDomain->setCurrentIndex(i);
        emit p()->cboDomain->activated(i);
    }
    // Looks the name up in the domain shown at the moment, so ChooseDomain has to come first. The
    // old selection is cleared because the list can hold several selected lines, and Add would
    // then take more than this one.
    void AddLine(const std::string& name) {
        p()->lbxNameList->clearSelection();
        const int i = Line(name);
        ASSERT_GE(i, 0) << name;
        p()->lbxNameList->SetSelected(i, true);
        Click(p()->btnAdd);
    }
    // Packs each row as name|domain|image index, for example "alice|CORP|13". A well-known account
    // has an empty domain and reads "Everyone||10".
    std::vector<std::string> Chosen() const {
        std::vector<std::string> out;
        for (int i = 0; i < p()->lvwSelectList->Items().Count(); ++i) {
            TListItem* item = p()->lvwSelectList->Items().Item(i);
            out.push_back(item->Caption() + "|" + item->SubItems().at(0) + "|" +
                          std::to_string(item->ImageIndex()));
        }
        return out;
    }
    // ShowModal does not return until the dialog closes, so the steps are queued with Then
    // beforehand. They must end by closing the dialog, or the test hangs. The modal result comes
    // back to the caller.
    int Show(bool add, bool single, std::function<void()> drive) {
        p()->AddMode = add;
        p()->SingleMode = single;
        Then(std::move(drive));
        return p()->ShowModal();
    }
};

TEST_F(Picker, NamesPerDomainLoadedLazily) {
    const std::string local = world_.local.name;
    // Checked before the first ShowModal: server and domain are already settled when the picker is
    // shown.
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
        // Everyone holds index 0, so 1 is the lowest place a group of the domain can have.
        EXPECT_GE(Line("Staff"), 1);
        EXPECT_EQ(p()->lbxNameList->Item(Line("Staff")), "Staff\tThe staff");
        EXPECT_EQ(Line("alice"), -1);
        // Opening the picker costs one fill, for the groups of the domain it opens on. Users are
        // not fetched until their box is ticked.
        EXPECT_EQ(link_.fills, 1);
        const int tab = p()->lbxNameList->TabStopPix(0);
        EXPECT_GT(tab, 24);

        p()->chkUsers->click();
        // Staff is known to be listed from the checks above, so being greater also proves that
        // alice is present and that users follow groups.
        EXPECT_GT(Line("alice"), Line("Staff"));
        EXPECT_EQ(link_.fills, 2);
        // Unticking Groups takes Staff out and ticking it again brings Staff back, while fills
        // stays at 2. The names are therefore kept after they have been loaded once.
        p()->chkGroups->click();
        EXPECT_EQ(Line("Staff"), -1);
        p()->chkGroups->click();
        EXPECT_GE(Line("Staff"), 0);
        EXPECT_EQ(link_.fills, 2);  // no new network call

        // The local computer: its local groups.
        ChooseDomain("\\\\" + local);
        // For the computer itself the entry in the domain box is also the server name, whereas a
        // domain such as PARTNER has to be turned into its controller.
        EXPECT_EQ(p()->Server(), "\\\\" + local);
        EXPECT_GE(Line("Auditors"), 0);
        EXPECT_GE(Line("Administrators"), 0);
        // The list is replaced on a change of domain, so the groups of CORP must be gone.
        EXPECT_EQ(Line("Staff"), -1);
        EXPECT_EQ(p()->lbxNameList->Item(Line("Auditors")), "Auditors\tRead the logs");

        ChooseDomain("PARTNER");
        EXPECT_EQ(p()->Server(), "\\\\PARTDC");
        SaveScreenshot(p(), "get_accounts_add");
        ExpectOneBackground(p());
        Click(p()->btnCancel);
    });
    // Cancel leaves no rights behind, so a caller reading iRights sees 0.
    EXPECT_EQ(p()->iRights(), 0);
    // The domain chosen last is where the next showing opens.
    Show(false, false, [&] {
        EXPECT_EQ(p()->Caption(), "Select Accounts for Deleting");
        EXPECT_EQ(p()->cboDomain->Text(), "PARTNER");
        EXPECT_FALSE(ControlVisible(p()->pnlPerms));
        // With the permissions panel hidden, the buttons move up to the place where it would have
        // started.
        EXPECT_EQ(p()->pnlButtons->y(), p()->pnlPerms->y());
        SaveScreenshot(p(), "get_accounts_delete");
        // Help leaves the dialog open, so Close has to end this showing. The page is checked after
        // ShowModal has returned.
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
                       // Everyone was already added while CORP was shown. It carries no domain, so
                       // adding it from the computer's list gives the same account and no second
                       // row.
                       AddLine("Everyone");
                       AddLine("Administrators");
                       ChooseDomain("CORP");
                       // A namesake from the domain is another account.
                       p()->chkUsers->click();
                       AddLine("Domain Admins");
                       AddLine("alice");
                       AddLine("alice");  // the same account again
                       // Six adds leave four rows: the second Everyone and the second alice are
                       // dropped. The rows are ordered by name, not by the order in which they
                       // were added.
                       EXPECT_EQ(Chosen(), (std::vector<std::string>{
                                               "Administrators|" + local + "|12", "alice|CORP|13",
                                               "Domain Admins|CORP|11", "Everyone||10"}));
                       // Column 1 is the domain. Its empty text puts Everyone first, and the
                       // computer's name puts Administrators last.
                       p()->lvwSelectListColumnClick(1);
                       EXPECT_EQ(Chosen().front(), "Everyone||10");
                       EXPECT_EQ(Chosen().back(), "Administrators|" + local + "|12");
                       // After the sort, row 0 is Everyone, so that is the row Remove takes out,
                       // leaving three of the four.
                       p()->lvwSelectList->Items().Item(0)->SetSelected(true);
                       Click(p()->btnRemove);
                       EXPECT_EQ(p()->lvwSelectList->Items().Count(), 3);

                       // Read ticks Read and Execute; Write makes it Special; All clears the six.
                       p()->cboTypeAccess->setCurrentIndex(1);
                       // Emitted by hand for the same reason as in ChooseDomain: setting the index
                       // from code does not count as the user's choice.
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
                       // A real mouse click on the label, to show that the text beside the box
                       // ticks it too.
                       QTest::mouseClick(p()->lblOverwritePerm, Qt::LeftButton);
                       EXPECT_TRUE(p()->chkOverwritePerm->Checked());
                       SaveScreenshot(p(), "get_accounts_chosen");
                       Click(p()->btnOk);
                   }),
              mrOk);
    // Take Owner is the one right left ticked at OK, and it gives 0x20. The earlier Read, Execute
    // and Write ticks were cleared by All.
    EXPECT_EQ(p()->iRights(), 0x20);

    // The boxes keep their state; every box off gives 0, which callers treat as cancelled.
    Show(true, false, [&] {
        // The chosen accounts are dropped between showings, unlike the boxes below.
        EXPECT_EQ(p()->lvwSelectList->Items().Count(), 0);
        EXPECT_TRUE(p()->chkTakeOwner->Checked());
        EXPECT_TRUE(p()->chkOverwritePerm->Checked());
        p()->chkTakeOwner->click();
        Click(p()->btnOk);
    });
    // The Overwrite box is still ticked here, so it adds no bit of its own to the rights.
    EXPECT_EQ(p()->iRights(), 0);
    Show(true, false, [&] {
        // Change is ticked first so that None has something to override: the result is 0x80, with
        // no bit left over from Change.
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
    // line is the text picked in the list and name is what sSingleName must return. An account of
    // the computer or a domain gets its prefix without the leading backslashes, as in "CORP\bob",
    // while Everyone stays bare.
    struct Case {
        std::string domain;
        std::string line;
        std::string name;
    };
    const Case cases[] = {
        {"\\\\" + local, "Administrator", local + "\\Administrator"},
        {"\\\\" + local, "Everyone", "Everyone"},
        {"CORP", "bob", "CORP\\bob"},
    };
    // The three cases share one picker, so the domain and the boxes left by one case are what the
    // next one starts with.
    for (const Case& c : cases) {
        EXPECT_EQ(Show(false, true,
                       [&] {
                           EXPECT_EQ(p()->Caption(), "Select Single Account");
                           EXPECT_FALSE(ControlVisible(p()->pnlNames));
                           EXPECT_FALSE(p()->lbxNameList->MultiSelect());
                           ChooseDomain(c.domain);
                           // click toggles, and the box keeps its state between showings. An
                           // unconditional click would turn the users off again in the second
                           // case.
                           if (!p()->chkUsers->Checked()) p()->chkUsers->click();
                           // Clears the current line, so that the first OK is pressed with nothing
                           // chosen.
                           p()->lbxNameList->SetItemIndex(-1);
                           Click(p()->btnOk);  // no line: nothing to hand back, the dialog stays
                           EXPECT_TRUE(p()->isVisible());
                           p()->lbxNameList->SetItemIndex(Line(c.line));
                           SaveScreenshot(p(), "get_accounts_single");
                           Click(p()->btnOk);
                       }),
                  mrOk);
        EXPECT_EQ(p()->sSingleName(), c.name);
        // Picking a single account grants nothing, so the rights stay 0 even though the result is
        // mrOk.
        EXPECT_EQ(p()->iRights(), 0);
    }
}

// A computer in no domain: no controller is found, so the picker lists the computer itself; a
// domain whose controller cannot be found gives the computer's accounts too.
TEST(PickerWithoutDomain, ListsTheLocalComputer) {
    AccountWorld world(AccountWorld::Joined::no);
    RosterLink link{world.local.name};
    // With no fixture here, the test installs the link and the global picker itself. Both must be
    // reset at the end, because link is a local and the picker is deleted.
    SetWardenLink(&link);
    // Drops messages recorded earlier, so that the check for no messages at the end speaks for
    // this test alone.
    TDialogHook::ClearShown();
    auto* picker = new TfrmGetAccounts();
    frmGetAccounts = picker;
    picker->DoCreate();
    const std::string local = world.local_server();
    EXPECT_EQ(picker->Server(), local);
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
        // The domain keeps the name that was chosen, but the server falls back to the computer.
        // That is why Auditors is listed again under NOWHERE.
        EXPECT_EQ(picker->Domain(), "NOWHERE");
        EXPECT_EQ(picker->Server(), local);
        const auto again = picker->lbxNameList->Items();
        EXPECT_TRUE(std::any_of(again.begin(), again.end(), [](const std::string& line) {
            return line.starts_with("Auditors\t");
        }));
        Click(picker->btnCancel);
    });
    EXPECT_EQ(picker->ShowModal(), mrCancel);
    // A controller that cannot be found is no error for the user: the fallback happens without a
    // message.
    EXPECT_TRUE(Texts().empty());
    delete picker;
    frmGetAccounts = nullptr;
    SetWardenLink(nullptr);
}

}  // namespace
}  // namespace dialogtest
