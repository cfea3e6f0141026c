// The accounts mode over the item tree, the grid and the real control: its panel, and the accounts
// applied to the items clicked.
#include <gtest/gtest.h>

#include "grid_tree_fixture.h"

// The accounts mode's icons live in the warden library's resources, which the window registers
// when it is made; these tests make no window.
static void RegisterWardenResources() { Q_INIT_RESOURCE(warden_resources); }

namespace gridtest {
namespace {

// The same picture, compared by its pixels.
bool SameIcon(const QIcon& a, const QIcon& b) {
    return !a.isNull() && !b.isNull() && a.pixmap(16, 16).toImage() == b.pixmap(16, 16).toImage();
}

// The accounts mode over the real control, with a list view standing for the picker's choice.
TEST_F(GridTreeTest, AccountsModeShowsItsPanelAndAppliesToClickedItems) {
    TPanel panel(nullptr);
    auto* grid = new TStringGridBlk(&panel);
    auto* names_label = new TLabel(&panel);
    auto* image = new TImage(&panel);
    auto* names = new TListBox(&panel);
    auto* buttons = new TPanel(&panel);
    auto* perms = new TEdit(buttons);
    auto* end = new TButton(buttons);
    TListView choice(nullptr);
    choice.SetViewStyle(vsReport);
    for (auto [name, domain] : {std::pair{"alice", pc_}, std::pair{"Staff", std::string("CORP")},
                                std::pair{"Everyone", std::string()}}) {
        TListItem* item = choice.Items().Add();
        item->SetCaption(name);
        item->AddSubItem(domain);
    }
    int rights = 0x05;
    bool overwrite = false;
    bool cleared = false;
    TPermsApply mode;
    mode.Bind({&panel, perms, image, names_label, end, tree_, names, [&] { cleared = true; }},
              {[&] { return rights; }, [&] { return overwrite; }, &choice}, pc_);
    panel.show();
    RegisterWardenResources();
    const QIcon plus = LoadIconResource("Plus");
    const QIcon minus = LoadIconResource("Minus");
    ASSERT_FALSE(plus.isNull());
    ASSERT_FALSE(minus.isNull());
    ASSERT_FALSE(SameIcon(plus, minus));
    mode.EnterMode(true);
    EXPECT_TRUE(mode.ModeActive());
    EXPECT_TRUE(mode.ModeAdd());
    EXPECT_TRUE(SameIcon(image->Icon(), plus));
    EXPECT_FALSE(grid->isVisibleTo(&panel));
    EXPECT_TRUE(names->isVisibleTo(&panel));
    EXPECT_EQ(perms->Text(), "-R-X----");
    EXPECT_EQ(names_label->Caption(), "Accounts being Added:");
    EXPECT_EQ(end->Caption(), "Stop Adding");
    EXPECT_EQ(ControlCursor(tree_), 1);
    // Local and well-known accounts are named as the control names their entries.
    EXPECT_EQ(mode.Names(),
              (std::vector<std::string>{Account("alice"), "CORP\\Staff", "Everyone"}));
    EXPECT_EQ(mode.ModeRights(), 0x05u);
    names->Delete(1);  // no domain CORP on this machine
    // b.exe has Everyone from its folder: found by its name, kept without overwrite.
    EXPECT_EQ(mode.ApplyModeToPath(true, *entries_, Nt("data\\b.exe"), false), 1);
    EXPECT_EQ(Stored(Nt("data\\b.exe"), false, Account("alice")), 0x05u);
    EXPECT_EQ(Stored(Nt("data\\b.exe"), false, "Everyone"), 0x40u);
    EXPECT_EQ(mode.ApplyModeToPath(false, *entries_, Nt("data\\b.exe"), false), 2);
    EXPECT_EQ(Stored(Nt("data\\b.exe"), false, "Everyone"), std::nullopt);

    // The names as the control knows them apply; the others fail the change with its message.
    names->Clear();
    names->Add(Account("alice"));
    EXPECT_EQ(mode.ApplyModeToPath(true, *entries_, Nt("data\\a.txt"), false), 1);
    EXPECT_EQ(Stored(Nt("data\\a.txt"), false, Account("alice")), 0x05u);
    EXPECT_EQ(mode.ApplyModeToPath(true, *entries_, Nt("data\\sub"), true), 0);
    EXPECT_EQ(Stored(Nt("data\\sub"), true, Account("alice")), 0x00050040u);  // kept: no overwrite
    overwrite = true;
    EXPECT_EQ(mode.ApplyModeToPath(true, *entries_, Nt("data\\sub"), true), 1);
    EXPECT_EQ(Stored(Nt("data\\sub"), true, Account("alice")), 0x00050005u);

    mode.EndMode();
    EXPECT_FALSE(mode.ModeActive());
    EXPECT_TRUE(grid->isVisibleTo(&panel));
    EXPECT_FALSE(names->isVisibleTo(&panel));
    EXPECT_EQ(ControlCursor(tree_), crDefault);
    EXPECT_TRUE(cleared);
    EXPECT_EQ(names->Count(), 1);  // kept until the next start

    // Deleting shows N/A; SetModeFlags for deleting leaves the names alone, for adding appends.
    rights = 0x20;
    mode.EnterMode(false);
    EXPECT_EQ(perms->Text(), "N/A");
    EXPECT_EQ(perms->Color(), clBtnFace);
    EXPECT_TRUE(SameIcon(image->Icon(), minus));
    EXPECT_EQ(names_label->Caption(), "Accounts being Deleted:");
    EXPECT_EQ(end->Caption(), "Stop Deleting");
    EXPECT_EQ(ControlCursor(tree_), 2);
    names->Clear();
    names->Add(Account("alice"));
    EXPECT_EQ(mode.ApplyModeToPath(false, *entries_, Nt("data\\a.txt"), false), 1);
    EXPECT_EQ(Stored(Nt("data\\a.txt"), false, Account("alice")), std::nullopt);
    mode.EndMode();
    mode.SetModeFlags(true, false);
    EXPECT_EQ(names->Count(), 1);
    mode.SetModeFlags(true, true);
    EXPECT_EQ(names->Count(), 4);
    mode.SetModeFlags(false, true);

    // A later add mode shows its own permission, on the window colour again, and starts its names
    // afresh.
    rights = 0x01;
    mode.EnterMode(true);
    EXPECT_EQ(perms->Text(), "-R------");
    EXPECT_EQ(perms->Color(), clWindow);
    EXPECT_EQ(mode.ModeRights(), 0x01u);
    EXPECT_EQ(names->Count(), 3);
    EXPECT_EQ(ControlCursor(tree_), 1);
    mode.EndMode();

    // An empty choice starts nothing.
    choice.Items().Clear();
    mode.EnterMode(true);
    EXPECT_FALSE(mode.ModeActive());
}

}  // namespace
}  // namespace gridtest
