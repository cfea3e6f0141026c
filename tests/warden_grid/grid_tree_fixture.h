// The item tree and the permissions grid beside it, built as the window builds them over real
// files of drive T:, the registered control and the real account database, with the helpers that
// read each object's entries back through a fresh control.
#pragma once

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>

#include "components/scroll_tree_view.h"
#include "components/string_grid_blk.h"
#include "gui_test_support.h"
#include "vcl/dialogs.h"
#include "vcl/ext_ctrls.h"
#include "vcl/img_list.h"
#include "vcl/resources.h"
#include "vcl/std_ctrls.h"
#include "warden/file_utils.h"
#include "warden/perms_apply.h"
#include "warden/perms_ctrl.h"
#include "warden/tree_utils.h"
#include "worker_fixture.h"

namespace gridtest {

using workertest::Ace;
using workertest::kEveryone;
using workertest::kFullControl;
using workertest::WorkerMachine;

constexpr BYTE kInherit = 0x03;  // object and container inherit

class GridTreeTest : public WorkerMachine {
  protected:
    void SetUp() override {
        WorkerMachine::SetUp();
        TDialogHook::ClearShown();
        MakeDir("data");
        MakeDir("data/sub");
        MakeFile("data/a.txt", "a");
        MakeFile("data/b.exe", "b");
        // sub: alice may read; the directory's own part and what new files get differ.
        ASSERT_EQ(workertest::WriteDacl(Nt("data/sub"), {{0, 0x02 | 0x08, 0x1200A9, Sid("alice")},
                                                         {0, 0x01 | 0x08, 0x1F01FF, Sid("alice")},
                                                         {0, 0, 0x1200A9, Sid("alice")},
                                                         {0, kInherit, kFullControl, kEveryone}}),
                  0u);
        ASSERT_EQ(workertest::WriteDacl(Nt("data/a.txt"), {{0, 0, kFullControl, Sid("bob")}}), 0u);

        window_ = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        dirs_ = new TTreeView(window_.get());
        dirs_->hide();
        drive_ = dirs_->Items().Add(nullptr, "Data (T:)");
        data_node_ = dirs_->Items().AddChild(drive_, "data");
        // The item panel: a heading as high as the grid's title row, then the tree, so that each
        // grid row stands beside its tree line as in the window.
        auto* items = new QWidget(window_.get());
        auto* column = new QVBoxLayout(items);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* heading = new TPanel(items);
        heading->SetCaption("Items");
        heading->setFixedHeight(16);
        column->addWidget(heading);
        tree_ = new TScrollTreeView(items);
        column->addWidget(tree_);
        tree_->setObjectName("treItems");
        // Item images of the grid's row height, so that tree lines and grid rows line up.
        for (int kind = 0; kind <= 14; ++kind) {
            QPixmap image(16, 16);
            image.fill(QColor::fromHsv(kind * 24, 160, 200));
            images_.Add(image);
        }
        tree_->SetImages(&images_);
        tree_->SetIndent(19);
        tree_->setStyleSheet("QTreeView::item { height: 16px; margin: 0px; padding: 0px; }");
        grid_ = new TStringGridBlk(window_.get());
        grid_->setObjectName("stgPerms");
        grid_->SetColCount(9);
        grid_->SetDefaultColWidth(23);
        grid_->SetDefaultRowHeight(15);
        grid_->SetColWidths(0, 0);
        grid_->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine |
                          goRangeSelect | goDrawFocusSelected);
        for (int c = 0; c < 9; ++c) grid_->SetCells(c, 0, GridHeaders[static_cast<std::size_t>(c)]);
        grid_->setFixedWidth(9 * 24);
        layout->addWidget(items, 1);
        layout->addWidget(grid_);
        window_->resize(460, 420);
        window_->show();
        Settle();
        PageRows(*tree_);
        control_ = std::make_unique<TAccessList>();
        entries_ = std::make_unique<TAccessListEntries>(*control_);
    }
    void TearDown() override {
        if (tree_) FreeAllData(*tree_);
        entries_.reset();
        control_.reset();
        window_.reset();
        WorkerMachine::TearDown();
    }

    TTreeNode* Child(TTreeNode* parent, const std::string& text) {
        for (int i = 0; i < parent->Count(); ++i)
            if (parent->Item(i)->Text() == text) return parent->Item(i);
        ADD_FAILURE() << "no line " << text << " under " << parent->Text();
        return nullptr;
    }
    TTreeNode* Root() { return tree_->Items().GetFirstNode(); }
    void Fill() {
        FillItemTree(data_node_, *tree_, false);
        Settle();
    }
    void Expand(TTreeNode* item) {
        LoadAccounts(item, *tree_, *entries_);
        item->Expand(true);
        Settle();
    }
    void Refill() { FillGrid(*tree_, *grid_, "T:\\data"); }
    int RowOf(const std::string& key, int from = 1) {
        for (int r = from; r < grid_->RowCount(); ++r)
            if (grid_->Cells(0, r) == key) return r;
        ADD_FAILURE() << "no row " << key;
        return -1;
    }
    std::string Marks(int row) {
        std::string m;
        for (int c = 1; c <= 8; ++c) m += grid_->Cells(c, row) == "X" ? 'X' : ' ';
        return m;
    }
    // The rights of one account on an object, as stored.
    std::optional<TRightsCode> Stored(const std::string& path, bool dir, const std::string& name) {
        TAccessList fresh;
        TAccessListEntries e(fresh);
        e.SetPathName(path, dir);
        for (int i = 0; i < e.Count(); ++i)
            if (e.Names(i) == name) return e.Rights(i);
        return std::nullopt;
    }

    TImageList images_;
    std::unique_ptr<QWidget> window_;
    TTreeView* dirs_ = nullptr;
    TTreeNode* drive_ = nullptr;
    TTreeNode* data_node_ = nullptr;
    TScrollTreeView* tree_ = nullptr;
    TStringGridBlk* grid_ = nullptr;
    std::unique_ptr<TAccessList> control_;
    std::unique_ptr<TAccessListEntries> entries_;
};

}  // namespace gridtest
