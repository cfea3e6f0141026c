/*
 * Drives the VCL-style controls as live Qt widgets and checks that items, marks, selection and
 * events agree, whether a change comes from the program, a window message, a key or the mouse.
 * Every test builds its own controls, so no state passes between tests. Event members are lambdas
 * that count or record into locals, and the record is compared after the control was driven. Where
 * a click must hit a given spot the widget is shown first, and Settle runs before positions inside
 * a list or group are used.
 */
#include "vcl/std_ctrls.h"

#include <gtest/gtest.h>

#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include "gui_test_support.h"
#include "vcl/check_lst.h"
#include "vcl/ext_ctrls.h"

TEST(ComboBox, MessagesThroughTheWindowTableKeepTheItems) {
    TComboBox box(nullptr);
    box.SetStyle(csDropDownList);
    ASSERT_NE(box.Handle(), nullptr);
    for (const char* name : {"HARROW", "ENGINEERING"})
        EXPECT_GE(SendMessageA(box.Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name)), 0);
    EXPECT_EQ(SendMessageA(box.Handle(), CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(box.Items(), (std::vector<std::string>{"HARROW", "ENGINEERING"}));
    // A start index of -1 searches from the first item. The match needs the whole text but ignores
    // case, so "engineering" finds "ENGINEERING" at 1.
    EXPECT_EQ(box.Perform(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>("engineering")),
              1);
    EXPECT_EQ(SendMessageA(box.Handle(), CB_RESETCONTENT, 0, 0), CB_OKAY);
    EXPECT_EQ(box.Count(), 0);
    EXPECT_EQ(box.Text(), "");

    // From here CB_ADDSTRING must insert by text without regard to case. Plain byte order would
    // put "accounts" last, since 'a' (97) is above 'Z' (90).
    box.SetSorted(true);
    for (const char* name : {"Marketing", "accounts", "Zeta", "Build"})
        SendMessageA(box.Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    EXPECT_EQ(box.Items(), (std::vector<std::string>{"accounts", "Build", "Marketing", "Zeta"}));
    // Declared outside the inner block so that the handle value outlives the box it belonged to.
    HWND handle = box.Handle();
    {
        TComboBox gone(nullptr);
        handle = gone.Handle();
    }
    EXPECT_EQ(SendMessageA(handle, CB_GETCOUNT, 0, 0), 0);  // a destroyed box is no window
}

TEST(ComboBox, OnChangeIsTheUsersPickNeverTheProgramsChoice) {
    TComboBox box(nullptr);
    box.SetStyle(csDropDownList);
    for (const char* name : {"No Access", "Read", "Change"}) box.Add(name);
    int changes = 0;
    box.OnChange = [&] { ++changes; };
    box.SetItemIndex(1);
    EXPECT_EQ(box.Text(), "Read");
    box.SetText("Change");
    EXPECT_EQ(box.ItemIndex(), 2);
    box.SetText("Special Access");  // no such item: none selected
    EXPECT_EQ(box.ItemIndex(), -1);
    EXPECT_EQ(changes, 0);

    // Starting from item 0 makes one Down key land on "Read". This call adds nothing to the count
    // either, so the 1 below is the key's alone.
    box.SetItemIndex(0);
    box.show();
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Down);
    EXPECT_EQ(box.Text(), "Read");
    EXPECT_EQ(changes, 1);
}

TEST(Edit, KeyPressSeesCharactersAndBackspaceAndCanSwallowThem) {
    TEdit edit(nullptr);
    std::string seen;
    // The key comes by reference: setting it to 0 drops the character, so 'x' is recorded but
    // never reaches the text.
    edit.OnKeyPress = [&](char& key) {
        seen += key == '\b' ? '<' : key;
        if (key == 'x') key = 0;
    };
    edit.show();
    QTest::keyClicks(&edit, "abx");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClick(&edit, Qt::Key_Left);
    // Delete and Left are not characters and leave no record. The text goes "a", "ab", stays "ab"
    // at the swallowed 'x', and Backspace leaves "a".
    EXPECT_EQ(seen, "abx<");
    EXPECT_EQ(edit.Text(), "a");
}

TEST(CheckBox, SettingCheckedFiresOnClickLikeAClick) {
    TCheckBox box(nullptr);
    int clicks = 0;
    box.OnClick = [&] { ++clicks; };
    box.SetChecked(true);
    box.SetChecked(true);  // no change, no click
    box.show();
    // The click unticks the box and is the second event; the first came from the first SetChecked.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, box.height() / 2));
    EXPECT_FALSE(box.Checked());
    EXPECT_EQ(clicks, 2);
}

TEST(CheckListBox, MarksFollowTheirItemsAndTheClickHandlerHasTheLastWord) {
    TCheckListBox box(nullptr);
    box.SetSorted(true);
    int values[3] = {};
    box.AddObject("Domain Users", &values[0]);
    box.SetChecked(0, true);
    // "Domain Users" moves from index 0 to 1, and both its mark and its object pointer must move
    // with it.
    box.AddObject("Administrators", &values[1]);  // sorted in before the checked item
    box.AddObject("Guests", &values[2]);
    EXPECT_EQ(box.Items(), (std::vector<std::string>{"Administrators", "Domain Users", "Guests"}));
    EXPECT_FALSE(box.Checked(0));
    EXPECT_TRUE(box.Checked(1));
    EXPECT_EQ(box.Objects(1), &values[0]);
    // An index past the end reads as unchecked instead of failing.
    EXPECT_FALSE(box.Checked(7));

    // A click on an item's box: the handler sees the new mark and may take it back.
    std::vector<bool> seen;
    bool keep = false;
    // Runs after the mark has changed, so it reads the new state. Its own SetChecked must not
    // raise the event again, or seen would hold more than one entry after the first click.
    box.OnClickCheck = [&] {
        seen.push_back(box.Checked(2));
        if (!keep) box.SetChecked(2, false);
    };
    box.resize(200, 100);
    box.show();
    Settle();
    auto click_box = [&](int index) {
        // The style decides where the check indicator lies, and it needs the item's rectangle and
        // the HasCheckIndicator flag to work that out. The click goes to the viewport because item
        // rectangles are in its coordinates.
        QStyleOptionViewItem option;
        option.initFrom(&box);
        option.rect = box.visualItemRect(box.item(index));
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        QRect check =
            box.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &box);
        QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, check.center());
    };
    click_box(2);
    EXPECT_EQ(seen, std::vector<bool>{true});
    EXPECT_FALSE(box.Checked(2));
    keep = true;
    click_box(2);
    EXPECT_TRUE(box.Checked(2));
    EXPECT_EQ(seen.size(), 2u);
}

TEST(ListBox, ObjectsAndSelectionFollowTheItems) {
    TListBox box(nullptr);
    box.SetMultiSelect(true);
    int records[2] = {};
    box.AddObject("Everyone\tAll users", &records[0]);
    box.AddObject("Guests\tVisitors", &records[1]);
    box.SetSelected(1, true);
    EXPECT_EQ(box.SelCount(), 1);
    EXPECT_TRUE(box.Selected(1));
    box.SetSorted(true);
    // "Administrators" takes index 0 and pushes "Guests" from 1 to 2. Object and selection must
    // follow, while the new item has no object.
    box.Insert(0, "Administrators");
    EXPECT_EQ(box.Objects(2), &records[1]);
    EXPECT_EQ(box.Objects(0), nullptr);
    EXPECT_TRUE(box.Selected(2));

    std::vector<int> drawn;
    box.SetStyle(lbOwnerDrawFixed);
    box.SetItemHeight(16);
    box.OnDrawItem = [&](int index, const QRect& rect, TOwnerDrawState) {
        EXPECT_NE(box.Canvas(), nullptr);
        EXPECT_EQ(rect.height(), 16);
        drawn.push_back(index);
    };
    box.resize(200, 100);
    // Rendering into a pixmap paints the list without showing it. Three rows of 16 pixels take 48
    // of the 100, so all three are drawn.
    box.grab();
    EXPECT_EQ(drawn.size(), 3u);
}

TEST(RadioGroup, OnClickWhenAnItemBecomesChosenByClickOrProgram) {
    TRadioGroup group(nullptr);
    group.SetCaption("File Type");
    group.SetItems({"Snapshot", "Library"});
    EXPECT_EQ(group.ItemIndex(), -1);
    std::vector<int> clicks;
    group.OnClick = [&] { clicks.push_back(group.ItemIndex()); };
    group.SetItemIndex(1);
    group.SetItemIndex(1);   // already chosen
    group.SetItemIndex(-1);  // none: no click
    group.resize(200, 100);
    group.show();
    Settle();
    QTest::mouseClick(group.Button(0), Qt::LeftButton, {},
                      QPoint(5, group.Button(0)->height() / 2));
    QTest::mouseClick(group.Button(0), Qt::LeftButton, {},
                      QPoint(5, group.Button(0)->height() / 2));
    // The 1 is from the first SetItemIndex and the 0 from the first mouse click; the second click
    // hits a button already chosen and adds nothing.
    EXPECT_EQ(clicks, (std::vector<int>{1, 0}));
    EXPECT_EQ(group.ItemIndex(), 0);
    EXPECT_TRUE(group.Button(0)->isChecked());
    EXPECT_FALSE(group.Button(1)->isChecked());
}

TEST(LabelCaption, ShortcutMarkersAreNotShown) {
    struct Case {
        const char* caption;
        const char* shown;
    };
    // A single ampersand is dropped and a pair becomes one. In "&&&Both" the first two give "&"
    // and the third is a marker, which leaves "&Both".
    const Case cases[] = {
        {"&Trusted Domains :", "Trusted Domains :"},
        {"Save && Exit", "Save & Exit"},
        {"&&&Both", "&Both"},
        {"Trailing &", "Trailing "},
        {"No markers", "No markers"},
        {"", ""},
    };
    TLabel label(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        label.SetCaption(c.caption);
        EXPECT_EQ(label.Caption(), c.caption);
        EXPECT_EQ(label.text().toStdString(), c.shown);
    }
}
