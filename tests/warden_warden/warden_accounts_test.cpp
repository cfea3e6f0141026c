// The Warden window's item accounts as an administrator changes them, through the picker, the
// item tree's clicks, keys and popup menu, with every stored descriptor read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QWheelEvent>
#include <algorithm>
#include <tuple>

#include "warden_fixture.h"

namespace workertest {
namespace {

// The accounts of items as an administrator changes them: the picker answered as a person would,
// the item tree driven by clicks, keys and its popup menu, every stored descriptor decoded before
// and after, and every message box recorded. T:\data holds a file and a folder with alice and
// bob, and a folder named like this computer holding a file alice, as home folders are: the
// account line PC\alice names that file when it is read as a path below T:\data.
class WardenAccounts : public WardenSnapshots {
  protected:
    void SetUp() override {
        WardenSnapshots::SetUp();
        MakeDir("data/sub");
        MakeDir("data/" + pc_);
        MakeFile("data/" + pc_ + "/alice", "x");
        ASSERT_EQ(WriteDacl(Nt("data\\" + pc_ + "\\alice"), {{0, 0, 0x1200A9, Sid("carol")}}), 0u);
        ASSERT_EQ(WriteDacl(Nt("data\\report.txt"),
                            {{0, 0, 0x1200A9, Sid("alice")}, {0, 0, kFullControl, Sid("bob")}}),
                  0u);
        ASSERT_EQ(WriteDacl(Nt("data\\setup.exe"), {{0, 0, 0x1200A9, Sid("bob")}}), 0u);
        ASSERT_EQ(WriteDacl(Nt("data\\sub"),
                            {{0, 3, 0x1200A9, Sid("alice")}, {0, 3, kFullControl, Sid("bob")}}),
                  0u);
        Refill();
    }
    // The user picks the directory again, so the item tree shows what is stored now.
    void Refill() {
        w_->treShell->GoToPath("T:\\");
        w_->treShell->GoToPath("T:\\data");
        Settle();
        TDialogHook::ClearShown();
    }

    // Starts the add (Add Permission) or delete (Delete Permission) mode with these users.
    void StartMode(bool add, std::vector<std::string> users) {
        PickOnShow(std::move(users));
        (add ? w_->btnAddPerm : w_->btnDelPerm)->click();
        ASSERT_TRUE(w_->PermsApply.ModeActive());
    }

    // The line of the item tree with this text below parent (any line when parent is null).
    TTreeNode* Line(const std::string& text, TTreeNode* parent = nullptr) const {
        for (TTreeNode* n = parent ? parent->GetFirstChild() : w_->treItems->Items().GetFirstNode();
             n; n = parent ? n->GetNextSibling() : n->GetNext())
            if (n->Text() == text) return n;
        return nullptr;
    }
    // The account line under a file, or under one of a directory's two headers.
    TTreeNode* AccountLine(const std::string& item, const std::string& user,
                           const std::string& header = "") const {
        TTreeNode* parent = Line(item);
        if (parent && !header.empty()) parent = Line(header, parent);
        return parent ? Line(Account(user), parent) : nullptr;
    }
    void ClickText(TTreeNode* node, Qt::MouseButton button = Qt::LeftButton) {
        ASSERT_NE(node, nullptr);
        QTest::mouseClick(w_->treItems->viewport(), button, {}, node->DisplayRect(true).center());
        Settle();
    }
    void ClickExpandButton(TTreeNode* node) {
        ASSERT_NE(node, nullptr);
        const QRect line = node->DisplayRect(false);
        QTest::mouseClick(w_->treItems->viewport(), Qt::LeftButton, {},
                          QPoint(line.left() - w_->treItems->indentation() / 2, line.center().y()));
        Settle();
    }
    void Key(Qt::Key key) {
        QTest::keyClick(w_->treItems, key);
        Settle();
    }
    // The user right-clicks the line and picks the command of the item tree's popup menu.
    void Popup(TTreeNode* node, const std::string& caption) {
        ASSERT_NE(node, nullptr);
        QWidget* viewport = w_->treItems->viewport();
        const QPoint at = node->DisplayRect(true).center();
        QTest::mouseClick(viewport, Qt::RightButton, {}, at);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &request);
        QMenu* menu = w_->popItems->Menu();
        ASSERT_TRUE(menu->isVisible());
        for (QAction* action : menu->actions()) {
            if (action->text().toStdString() != caption) continue;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            Settle();
            return;
        }
        FAIL() << "no command " << caption;
    }

    // The lines below an item, depth first, two blanks deeper per level.
    std::vector<std::string> LinesUnder(const std::string& item) const {
        std::vector<std::string> lines;
        std::function<void(TTreeNode*, const std::string&)> walk = [&](TTreeNode* n,
                                                                       const std::string& indent) {
            for (TTreeNode* c = n->GetFirstChild(); c; c = c->GetNextSibling()) {
                lines.push_back(indent + c->Text());
                walk(c, indent + "  ");
            }
        };
        if (TTreeNode* n = Line(item)) walk(n, "");
        return lines;
    }
    // What an expanded file or directory shows for these users, in the tree's order.
    std::vector<std::string> AccountLines(bool dir, const std::vector<std::string>& users) const {
        std::vector<std::string> lines;
        for (const char* header : {"Directory Access", "File Access"}) {
            if (dir) lines.push_back(header);
            for (const std::string& user : users)
                lines.push_back((dir ? "  " : "") + Account(user));
            if (!dir) break;
        }
        return lines;
    }
    // The stored ACEs without those of one user.
    std::vector<Ace> Without(std::vector<Ace> aces, const std::string& user) const {
        std::erase_if(aces, [&](const Ace& ace) { return ace.sid == Sid(user); });
        return aces;
    }
    // The stored ACEs in a fixed order: a file's write may move an allowing ACE to the end of the
    // list, and the order of allowing ACEs means nothing.
    static std::vector<Ace> AsSet(std::vector<Ace> aces) {
        std::sort(aces.begin(), aces.end(), [](const Ace& a, const Ace& b) {
            return std::tie(a.sid, a.type, a.flags, a.mask) <
                   std::tie(b.sid, b.type, b.flags, b.mask);
        });
        return aces;
    }
    bool Has(const std::vector<Ace>& aces, const std::string& user) const {
        return Without(aces, user).size() != aces.size();
    }
    std::string Boxes() const {
        std::string texts;
        for (const TShownDialog& box : TDialogHook::Shown()) texts += "[" + box.text + "] ";
        return texts;
    }
};

// After an accounts mode has ended, its accounts are still in the names list; a one-shot Add
// Accounts applies the accounts chosen in the picker now and nothing else, and an OK with no
// account chosen applies nothing.
TEST_F(WardenAccounts, TheOneShotAddAppliesOnlyTheAccountsChosenNow) {
    const struct {
        const char* what;
        bool earlier_add;
        std::vector<std::string> earlier;
        std::vector<std::string> now;
    } cases[] = {
        {"after an add mode", true, {"alice", "carol"}, {"carol"}},
        {"after a delete mode", false, {"alice"}, {"carol"}},
        {"none chosen", true, {"alice", "carol"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(WriteDacl(Nt("data\\setup.exe"), {{0, 0, 0x1200A9, Sid("bob")}}), 0u);
        Refill();
        // The earlier mode, applied to the folder's file and ended.
        StartMode(c.earlier_add, c.earlier);
        ClickText(Line("report.txt"));
        QTest::mouseClick(w_->btnEndMode, Qt::LeftButton);
        ASSERT_FALSE(w_->PermsApply.ModeActive());
        const std::vector<Ace> before = ReadDacl(Nt("data\\setup.exe"));
        TDialogHook::ClearShown();
        status_->SetSimpleText("");

        ClickText(Line("setup.exe"));
        PickOnShow(c.now);
        Popup(Line("setup.exe"), "&Add Accounts");
        const std::vector<Ace> after = ReadDacl(Nt("data\\setup.exe"));
        EXPECT_EQ(AsSet(Without(after, "carol")), AsSet(before))
            << "no account of the earlier mode is added";
        EXPECT_EQ(Has(after, "carol"), !c.now.empty());
        EXPECT_FALSE(Has(after, "alice"));
        EXPECT_EQ(
            status_->SimpleText(),
            c.now.empty() ? "" : "1 account permission(s) added/amended to T:\\data\\setup.exe");
        EXPECT_TRUE(TDialogHook::Shown().empty()) << Boxes();
        EXPECT_FALSE(w_->PermsApply.ModeActive());
        EXPECT_EQ(w_->lbxNames->Count(), 0);
    }
}

// Every way of changing the accounts of an expanded item reads its accounts anew and shows them
// again, and only the item is read: its account lines are never loaded as objects, so no false
// "does not support security" box, no rows of the home folder's file PC\alice below an account,
// and nothing written anywhere but on the item.
TEST_F(WardenAccounts, ChangingAnExpandedItemReadsOnlyTheItemsOwnAccounts) {
    enum How { kModeClick, kDeleteKey, kPopupDelete, kPopupAdd };
    const char* const names[] = {"the delete mode's click", "the Delete key", "Delete Account",
                                 "Add Accounts"};
    const std::string home = Nt("data\\" + pc_ + "\\alice");
    for (const bool dir : {false, true}) {
        for (const How how : {kModeClick, kDeleteKey, kPopupDelete, kPopupAdd}) {
            const std::string item = dir ? "sub" : "report.txt";
            SCOPED_TRACE(item + ", " + names[how]);
            ASSERT_EQ(WriteDacl(Nt("data\\report.txt"),
                                {{0, 0, 0x1200A9, Sid("alice")}, {0, 0, kFullControl, Sid("bob")}}),
                      0u);
            ASSERT_EQ(WriteDacl(Nt("data\\sub"),
                                {{0, 3, 0x1200A9, Sid("alice")}, {0, 3, kFullControl, Sid("bob")}}),
                      0u);
            Refill();
            const std::vector<Ace> before = ReadDacl(Nt("data\\" + item));
            const std::vector<Ace> home_before = ReadDacl(home);
            // The user opens the item, and a directory's two headers.
            ClickExpandButton(Line(item));
            if (dir) {
                ClickExpandButton(Line("Directory Access", Line(item)));
                ClickExpandButton(Line("File Access", Line(item)));
            }
            ASSERT_EQ(LinesUnder(item), AccountLines(dir, {"alice", "bob"}));
            TTreeNode* bob = AccountLine(item, "bob", dir ? "Directory Access" : "");
            ASSERT_NE(bob, nullptr);
            std::string status;
            switch (how) {
                case kModeClick:
                    StartMode(false, {"bob"});
                    ClickText(Line(item));
                    status = status_->SimpleText();  // ending the mode clears it
                    QTest::mouseClick(w_->btnEndMode, Qt::LeftButton);
                    break;
                case kDeleteKey:
                    ClickText(bob);
                    Key(Qt::Key_Delete);
                    break;
                case kPopupDelete:
                    Popup(bob, "&Delete Account");
                    break;
                case kPopupAdd:
                    PickOnShow({"carol"});
                    Popup(Line(item), "&Add Accounts");
                    break;
            }
            if (how != kModeClick) status = status_->SimpleText();
            const std::vector<Ace> after = ReadDacl(Nt("data\\" + item));
            if (how == kPopupAdd) {
                EXPECT_EQ(AsSet(Without(after, "carol")), AsSet(before));
                EXPECT_TRUE(Has(after, "carol"));
                EXPECT_EQ(LinesUnder(item), AccountLines(dir, {"alice", "bob", "carol"}));
            } else {
                EXPECT_EQ(AsSet(after), AsSet(Without(before, "bob")));
                EXPECT_EQ(LinesUnder(item), AccountLines(dir, {"alice"}));
            }
            EXPECT_TRUE(Line(item)->Expanded()) << "the item shows its accounts again";
            if (dir && how == kPopupAdd) SaveScreenshot(shell_.get(), "warden_accounts_added");
            EXPECT_EQ(ReadDacl(home), home_before);
            EXPECT_TRUE(TDialogHook::Shown().empty()) << Boxes();
            EXPECT_EQ(status,
                      std::string(how == kPopupAdd ? "1 account permission(s) added/amended to "
                                                   : "1 account permission(s) deleted from ") +
                          "T:\\data\\" + item);
        }
    }
}

// The home folder's file carries an entry of the account it is named after: read as a path, each
// account line would hold itself again, level after level.
TEST_F(WardenAccounts, AnAccountNamedLikeAFileThatHoldsItIsNotReadLevelAfterLevel) {
    const std::string home = Nt("data\\" + pc_ + "\\alice");
    ASSERT_EQ(WriteDacl(home, {{0, 0, 0x1200A9, Sid("alice")}}), 0u);
    ClickExpandButton(Line("report.txt"));
    ClickText(AccountLine("report.txt", "bob"));
    Key(Qt::Key_Delete);
    EXPECT_EQ(ReadDacl(Nt("data\\report.txt")), (std::vector<Ace>{{0, 0, 0x1200A9, Sid("alice")}}));
    EXPECT_EQ(LinesUnder("report.txt"), AccountLines(false, {"alice"}));
    EXPECT_EQ(ReadDacl(home), (std::vector<Ace>{{0, 0, 0x1200A9, Sid("alice")}}));
    EXPECT_TRUE(TDialogHook::Shown().empty()) << Boxes();
}

// Undo writes back exactly what the last Set or Unset whose writes all succeeded changed, on the
// object and account it changed, whatever the grid's rows show by then; when the accounts it
// changed have been read anew it is no longer offered.
TEST_F(WardenAccounts, UndoUndoesExactlyTheLastWrittenSetOrUnset) {
    // v.txt lies on a file system that keeps no descriptors: a set on it fails. Many files below
    // report.txt let the tree scroll.
    ASSERT_EQ(::symlink("/proc/version", Linux("data/v.txt").c_str()), 0);
    for (int i = 0; i < 40; ++i) MakeFile("data/w" + std::to_string(100 + i) + ".txt", "x");
    const std::string report = Nt("data\\report.txt");
    const std::string setup = Nt("data\\setup.exe");
    TfrmAppWarden* w = w_;
    const struct {
        const char* what;
        std::function<void()> between;
        bool undo_stays;
    } cases[] = {
        {"the set's lines collapsed and others expanded",
         [&] {
             ClickExpandButton(Line("report.txt"));
             ClickExpandButton(Line("setup.exe"));
         },
         true},
        {"the tree scrolled",
         [&] {
             QWidget* viewport = w->treItems->viewport();
             const QPoint at = viewport->rect().center();
             QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -240),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(viewport, &wheel);
             Settle();
             ASSERT_NE(w->treItems->TopItem(), w->treItems->Items().GetFirstNode());
             ASSERT_LT(RowOf(Account("alice")), 0) << "the set's row went off the page";
         },
         true},
        {"a later set failed",
         [&] {
             ClickExpandButton(Line("v.txt"));
             TTreeNode* v = nullptr;
             for (TTreeNode* n = Line("v.txt")->GetFirstChild(); n; n = n->GetNextSibling()) v = n;
             ASSERT_NE(v, nullptr);
             ClickText(v);  // None Specified of its row
             TDialogHook::PushAnswer(mrYes);
             const int row = RowOf(v->Text());
             w->stgPerms->SetSelection(TGridRect{3, row, 3, row});
             w->btnSet->click();
             ASSERT_EQ(TDialogHook::Shown().size(), 1u) << "the failed write is reported";
             TDialogHook::ClearShown();
         },
         true},
        {"the set's file changed by Delete",
         [&] {
             ClickText(AccountLine("report.txt", "bob"));
             Key(Qt::Key_Delete);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(
            WriteDacl(report, {{0, 0, 0x1200A9, Sid("alice")}, {0, 0, kFullControl, Sid("bob")}}),
            0u);
        Refill();
        const std::vector<Ace> report_before = ReadDacl(report);
        const std::vector<Ace> setup_before = ReadDacl(setup);
        ClickExpandButton(Line("report.txt"));
        const int row = RowOf(Account("alice"));
        ASSERT_GT(row, 0);
        // Write (column 3) for alice: selected as the user drags over the cell, then Set.
        w_->stgPerms->SetSelection(TGridRect{3, row, 3, row});
        w_->btnSet->click();
        const std::vector<Ace> report_set = ReadDacl(report);
        ASSERT_NE(report_set, report_before);
        ASSERT_TRUE(w_->btnUndo->isEnabled());

        c.between();
        const std::vector<Ace> report_between = ReadDacl(report);
        EXPECT_EQ(w_->btnUndo->isEnabled(), c.undo_stays);
        if (c.undo_stays) {
            w_->btnUndo->click();
            EXPECT_EQ(AsSet(ReadDacl(report)), AsSet(report_before)) << "the set is undone";
            EXPECT_FALSE(w_->btnUndo->isEnabled());
            // The window shows the rights as they are stored again.
            Refill();
            ClickExpandButton(Line("report.txt"));
            EXPECT_EQ(Row(RowOf(Account("alice"))).second, " X X    ");
        } else {
            EXPECT_EQ(AsSet(ReadDacl(report)), AsSet(Without(report_set, "bob")));
            w_->btnUndo->click();  // disabled: nothing happens
            EXPECT_EQ(ReadDacl(report), report_between);
        }
        EXPECT_EQ(ReadDacl(setup), setup_before) << "no other object is written";
        EXPECT_TRUE(TDialogHook::Shown().empty()) << Boxes();
    }
}

// An Undo whose write fails says so, keeps showing what is stored, and can be tried again.
TEST_F(WardenAccounts, AFailedUndoIsReportedAndNotShownAsWritten) {
    const std::string report = Nt("data\\report.txt");
    ASSERT_EQ(WriteDacl(Nt("data"), {{0, 3, 0x1200A9, Sid("alice")}}), 0u);
    ClickExpandButton(Line("report.txt"));
    const std::vector<Ace> before = ReadDacl(report);
    const int row = RowOf(Account("alice"));
    ASSERT_GT(row, 0);
    w_->stgPerms->SetSelection(TGridRect{3, row, 3, row});
    w_->btnSet->click();
    const std::string set_marks = Row(row).second;
    ASSERT_EQ(set_marks, " XXX    ");
    ASSERT_TRUE(w_->btnUndo->isEnabled());

    // The file is moved aside and its name now leads to a file system that keeps no
    // descriptors, where it shows the folder's alice.
    ASSERT_EQ(::rename(Linux("data/report.txt").c_str(), Linux("data/report.keep").c_str()), 0);
    ASSERT_EQ(::symlink("/proc/version", Linux("data/report.txt").c_str()), 0);
    TDialogHook::PushAnswer(mrNo);
    w_->btnUndo->click();
    const std::vector<TShownDialog> shown = TDialogHook::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].type, mtError);
    EXPECT_EQ(shown[0].buttons, (TMsgDlgButtons{mbYes, mbNo}));
    EXPECT_EQ(shown[0].text, "Unable to set rights on object :-\n\rT:\\data\\report.txt - " +
                                 Account("alice") + "\n\rContinue with next file ?");
    EXPECT_EQ(Row(RowOf(Account("alice"))).second, set_marks) << "shown as stored, not undone";
    EXPECT_TRUE(w_->btnUndo->isEnabled());

    // Back in place, the same Undo goes through.
    ASSERT_EQ(::unlink(Linux("data/report.txt").c_str()), 0);
    ASSERT_EQ(::rename(Linux("data/report.keep").c_str(), Linux("data/report.txt").c_str()), 0);
    TDialogHook::ClearShown();
    w_->btnUndo->click();
    EXPECT_EQ(AsSet(ReadDacl(report)), AsSet(before));
    EXPECT_EQ(Row(RowOf(Account("alice"))).second, " X X    ");
    EXPECT_FALSE(w_->btnUndo->isEnabled());
    EXPECT_TRUE(TDialogHook::Shown().empty()) << Boxes();
}

// An item opened with the keyboard: the next Delete key or Delete Account acts at once.
TEST_F(WardenAccounts, AfterAKeyboardExpandTheNextDeleteOrClickActs) {
    enum How { kDeleteKey, kPopupDelete, kModeClick };
    const char* const names[] = {"the Delete key", "Delete Account", "the delete mode's click"};
    for (const How how : {kDeleteKey, kPopupDelete, kModeClick}) {
        SCOPED_TRACE(names[how]);
        ASSERT_EQ(WriteDacl(Nt("data\\report.txt"),
                            {{0, 0, 0x1200A9, Sid("alice")}, {0, 0, kFullControl, Sid("bob")}}),
                  0u);
        Refill();
        ClickText(Line("report.txt"));
        if (how == kModeClick) StartMode(false, {"alice"});
        Key(Qt::Key_Right);  // opens the file
        ASSERT_TRUE(Line("report.txt")->Expanded());
        std::string status;
        switch (how) {
            case kDeleteKey:
                Key(Qt::Key_Down);  // onto its first account
                ASSERT_EQ(w_->treItems->Selected(), AccountLine("report.txt", "alice"));
                Key(Qt::Key_Delete);
                break;
            case kPopupDelete:
                Key(Qt::Key_Down);
                Popup(AccountLine("report.txt", "alice"), "&Delete Account");
                break;
            case kModeClick:
                ClickText(Line("report.txt"));
                status = status_->SimpleText();
                QTest::mouseClick(w_->btnEndMode, Qt::LeftButton);
                break;
        }
        if (how != kModeClick) status = status_->SimpleText();
        EXPECT_EQ(ReadDacl(Nt("data\\report.txt")),
                  (std::vector<Ace>{{0, 0, kFullControl, Sid("bob")}}));
        EXPECT_EQ(status, "1 account permission(s) deleted from T:\\data\\report.txt");
        EXPECT_EQ(LinesUnder("report.txt"), AccountLines(false, {"bob"}));
        EXPECT_TRUE(TDialogHook::Shown().empty()) << Boxes();
    }
}

// Delete and Add on an account under "Directory Access" or "File Access", or on a header, act on
// the directory the lines belong to; on a line that names no object they say why not.
TEST_F(WardenAccounts, DeleteOrAddOnADirectorysLinesActOnTheDirectory) {
    enum How { kDeleteKey, kPopupDelete, kPopupAdd };
    const struct {
        How how;
        const char* header;
        bool on_header;
    } cases[] = {
        {kDeleteKey, "Directory Access", false},
        {kPopupDelete, "File Access", false},
        {kPopupAdd, "Directory Access", false},
        {kPopupAdd, "File Access", true},
    };
    const std::string sub = Nt("data\\sub");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.header) + (c.on_header ? "" : ", bob") + " " +
                     std::to_string(c.how));
        ASSERT_EQ(
            WriteDacl(sub, {{0, 3, 0x1200A9, Sid("alice")}, {0, 3, kFullControl, Sid("bob")}}), 0u);
        Refill();
        const std::vector<Ace> before = ReadDacl(sub);
        ClickExpandButton(Line("sub"));
        ClickExpandButton(Line(c.header, Line("sub")));
        TTreeNode* target =
            c.on_header ? Line(c.header, Line("sub")) : AccountLine("sub", "bob", c.header);
        ASSERT_NE(target, nullptr);
        switch (c.how) {
            case kDeleteKey:
                ClickText(target);
                Key(Qt::Key_Delete);
                break;
            case kPopupDelete:
                Popup(target, "&Delete Account");
                break;
            case kPopupAdd:
                PickOnShow({"carol"});
                Popup(target, "&Add Accounts");
                break;
        }
        const std::vector<Ace> after = ReadDacl(sub);
        if (c.how == kPopupAdd) {
            EXPECT_EQ(AsSet(Without(after, "carol")), AsSet(before));
            EXPECT_TRUE(Has(after, "carol"));
            EXPECT_EQ(status_->SimpleText(),
                      "1 account permission(s) added/amended to T:\\data\\sub");
        } else {
            EXPECT_EQ(AsSet(after), AsSet(Without(before, "bob")));
            EXPECT_EQ(status_->SimpleText(), "1 account permission(s) deleted from T:\\data\\sub");
        }
        EXPECT_TRUE(TDialogHook::Shown().empty()) << Boxes();
    }

    // The current directory's line and an item's line name nothing to add to or delete.
    const std::vector<Ace> before = ReadDacl(Nt("data"));
    bool picker_shown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!frmGetAccounts->isVisible()) return;
        picker_shown = true;
        QTest::mouseClick(frmGetAccounts->btnCancel, Qt::LeftButton);
    });
    poll.start(5);
    TDialogHook::ClearShown();
    Popup(Line("T:\\data"), "&Add Accounts");
    Popup(Line("report.txt"), "&Delete Account");
    EXPECT_FALSE(picker_shown) << "no accounts are chosen for a line that takes none";
    const std::vector<TShownDialog> shown = TDialogHook::Shown();
    ASSERT_EQ(shown.size(), 2u) << Boxes();
    EXPECT_EQ(shown[0].text, "Select a file or directory to add accounts to.");
    EXPECT_EQ(shown[0].type, mtInformation);
    EXPECT_EQ(shown[1].text, "Select an account to delete.");
    EXPECT_EQ(shown[1].type, mtInformation);
    EXPECT_EQ(ReadDacl(Nt("data")), before);
}

}  // namespace
}  // namespace workertest
