/*
 * Checks the list view and the status bar by comparing what the program stored with what the Qt
 * widgets present. The helpers read captions in item order and cells from the report view's model,
 * so sorting and column changes show up in both. Handlers set by a test supply the sort order and
 * count the notifications. Clicks on the header need the view shown and settled first, since its
 * sections have no dependable position before that.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include "gui_test_support.h"
#include "vcl/com_ctrls.h"
#include "vcl/forms.h"

namespace {

// Reads the items themselves and not the model, so it gives their order in any view style.
std::vector<std::string> Captions(const TListView& view) {
    std::vector<std::string> captions;
    for (int i = 0; i < view.Items().Count(); ++i)
        captions.push_back(view.Items().Item(i)->Caption());
    return captions;
}

// What the report view shows in a row, column by column.
std::vector<std::string> ShownRow(const TListView& view, int row) {
    // The row is as long as the model has columns, so sub-items beyond the last column do not
    // appear here.
    std::vector<std::string> cells;
    QAbstractItemModel* model = view.ReportView()->model();
    for (int col = 0; col < model->columnCount(); ++col)
        cells.push_back(model->index(row, col).data().toString().toStdString());
    return cells;
}

TListItem* AddAccount(TListView& view, const std::string& name, const std::string& domain) {
    TListItem* item = view.Items().Add();
    item->SetCaption(name);
    item->AddSubItem(domain);
    return item;
}

}  // namespace

TEST(ListView, ReportColumnsShowCaptionAndSubItems) {
    TListView view(nullptr);
    view.SetViewStyle(vsReport);
    view.AddColumn("Snapshot File", 100);
    view.AddColumn("Parameters", 65, taRightJustify);
    TListItem* item = view.Items().Add();
    item->SetCaption("users.snp");
    // All three sub-items are kept although only one has a column now. "14" and "Users" appear
    // once the columns for them are added below.
    item->SetSubItems({"2", "14", "Users"});
    EXPECT_EQ(ShownRow(view, 0), (std::vector<std::string>{"users.snp", "2"}));
    view.AddColumn("Entries", 60, taRightJustify);
    view.AddColumn("Comment", 170);
    EXPECT_EQ(ShownRow(view, 0), (std::vector<std::string>{"users.snp", "2", "14", "Users"}));
    EXPECT_EQ(view.ReportView()->columnWidth(0), 100);
    // The alignment role can carry a vertical flag as well, so only the right-align bit is
    // compared.
    EXPECT_EQ(view.ReportView()->model()->index(0, 1).data(Qt::TextAlignmentRole).toInt() &
                  Qt::AlignRight,
              Qt::AlignRight);
    // Sub-items are counted from zero after the caption, so index 2 is the cell in column 3.
    item->SetSubItem(2, "Everyone");
    EXPECT_EQ(ShownRow(view, 0)[3], "Everyone");
}

TEST(ListView, SortingByCompareHandlerKeepsSelectionAndFollowsColumnClicks) {
    TListView view(nullptr);
    view.SetViewStyle(vsReport);
    view.SetMultiSelect(true);
    view.AddColumn("Selected Names", 100);
    view.AddColumn("NT Domain", 100);
    int sort_column = 0;
    // The handler gives a negative, zero or positive number through its last argument. For column
    // 1 it compares domains and settles ties by caption, which keeps the order definite when two
    // accounts share a domain.
    view.OnCompare = [&](TListItem* a, TListItem* b, int, int& compare) {
        auto cmp = [](const std::string& x, const std::string& y) {
            return QString::compare(QString::fromStdString(x), QString::fromStdString(y),
                                    Qt::CaseInsensitive);
        };
        compare = sort_column == 0 ? cmp(a->Caption(), b->Caption()) : 0;
        if (compare == 0 && sort_column == 1) compare = cmp(a->SubItems()[0], b->SubItems()[0]);
        if (compare == 0) compare = cmp(a->Caption(), b->Caption());
    };
    view.OnColumnClick = [&](int column) {
        sort_column = column;
        // Changing sort_column alone moves nothing; AlphaSort runs the comparisons again with the
        // new column.
        view.AlphaSort();
    };
    AddAccount(view, "guest", "HARROW");
    TListItem* everyone = AddAccount(view, "Everyone", "");
    AddAccount(view, "Administrators", "ENGINEERING");
    EXPECT_EQ(Captions(view), (std::vector<std::string>{"guest", "Everyone", "Administrators"}));
    everyone->SetSelected(true);
    // Setting the sort type sorts the existing items at once. Until then they stay in the order
    // they were added.
    view.SetSortType(stBoth);
    EXPECT_EQ(Captions(view), (std::vector<std::string>{"Administrators", "Everyone", "guest"}));
    EXPECT_TRUE(everyone->Selected());
    // The item pointer stays valid through the sort and only its index changes, so selection is
    // tied to the item and not to the row.
    EXPECT_EQ(everyone->Index(), 1);

    view.resize(300, 200);
    view.show();
    Settle();
    QHeaderView* header = view.ReportView()->header();
    // Aims five pixels inside the second header section, in the viewport's coordinates, because
    // that is the widget that receives the mouse.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionPosition(1) + 5, header->height() / 2));
    // By domain the order is "", "ENGINEERING", "HARROW", which puts Everyone first.
    EXPECT_EQ(Captions(view), (std::vector<std::string>{"Everyone", "Administrators", "guest"}));
    EXPECT_EQ(view.SelCount(), 1);
    EXPECT_EQ(view.Selected(), everyone);
}

TEST(ListView, SelectionChangesReachOnChangeAndSurviveAViewChange) {
    TListView view(nullptr);
    view.SetMultiSelect(true);
    std::vector<TListItem*> items;
    for (const char* name : {"a.snp", "b.snp", "c.snp"}) {
        items.push_back(view.Items().Add());
        items.back()->SetCaption(name);
    }
    int changes = 0;
    // Only changes of state are counted, so other kinds of notification cannot upset the total.
    view.OnChange = [&](TListItem*, TItemChange change) {
        if (change == ctState) ++changes;
    };
    items[0]->SetSelected(true);
    items[2]->SetSelected(true);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(view.SelectedItems(), (std::vector<TListItem*>{items[0], items[2]}));
    // The selection is made in the initial view style and must be carried over when the report
    // view takes its place.
    view.SetViewStyle(vsReport);
    EXPECT_EQ(view.SelCount(), 2);
    items[0]->Delete();
    EXPECT_EQ(view.Items().Count(), 2);
    // Deleting a selected item drops it from the selection, and Selected moves on to the remaining
    // selected one.
    EXPECT_EQ(view.Selected(), items[2]);
    view.Items().Clear();
    EXPECT_EQ(view.Selected(), nullptr);
    EXPECT_EQ(view.ReportView()->model()->rowCount(), 0);
}

TEST(StatusBar, PanelsOrTheSimpleTextOnTheFormsBar) {
    TForm form;
    auto* bar = new TStatusBar(&form);
    EXPECT_EQ(form.statusBar(), bar);
    EXPECT_TRUE(ControlVisible(bar));  // the form is not on screen yet; the bar is still visible
    bar->hide();
    EXPECT_FALSE(ControlVisible(bar));
    bar->show();
    TStatusPanel* count = bar->AddPanel(150);
    TStatusPanel* kinds = bar->AddPanel(50);
    count->SetText("3 snapshot(s).");
    kinds->SetText("2 normal, 1 with parameters.");
    // Shown joins the panel texts with a bar character, in the order the panels were added.
    EXPECT_EQ(bar->Shown(), "3 snapshot(s).|2 normal, 1 with parameters.");
    bar->SetSimpleText("11 Items(s).");
    // The simple text is stored at once but stays out of sight until the simple panel is switched
    // on.
    EXPECT_EQ(bar->Shown(), "3 snapshot(s).|2 normal, 1 with parameters.");
    bar->SetSimplePanel(true);
    EXPECT_EQ(bar->Shown(), "11 Items(s).");
    form.resize(400, 300);
    form.show();
    Settle();
    // Panel widgets are found by object name, "Panel" followed by their index.
    EXPECT_EQ(bar->findChild<QWidget*>("Panel0")->isVisible(), false);
    bar->SetSimplePanel(false);
    Settle();
    EXPECT_EQ(bar->findChild<QWidget*>("Panel0")->width(), 150);
    bar->hide();
    bar->SetSimpleText("written while hidden");
    bar->show();
    EXPECT_EQ(bar->SimpleText(), "written while hidden");
    // Only panels 0 and 1 exist, and an index past the end gives null.
    EXPECT_EQ(bar->Panels(2), nullptr);
}
