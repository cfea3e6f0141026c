/*
 * Shows items with captions, sub items and icons as a report or as icons. The item collection owns
 * the items, and a Qt model mirrors them, row for index, for two stacked views that share one
 * selection. A change to an item goes to the list view, which refills its row, sorts where the
 * sort type asks for it and then calls OnChange. Selection is kept by model row, so rows and items
 * must stay in step. While rebuilding_ is set, selection signals from the model are ignored, and
 * an open BeginUpdate puts off sorting until its EndUpdate.
 */
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListView>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QTreeView>
#include <algorithm>
#include <set>

#include "vcl/com_ctrls.h"
#include "vcl/img_list.h"

// ---- TListItem ---------------------------------------------------------------------------------

void TListItem::SetCaption(const std::string& caption) {
    caption_ = caption;
    // Reports the change after storing it, because the list view reads the caption back from the
    // item to fill the row.
    owner_->ItemChanged(this, ctText);
}

void TListItem::SetSubItems(std::vector<std::string> sub_items) {
    sub_items_ = std::move(sub_items);
    owner_->ItemChanged(this, ctText);
}

void TListItem::AddSubItem(const std::string& text) {
    sub_items_.push_back(text);
    owner_->ItemChanged(this, ctText);
}

void TListItem::SetSubItem(int index, const std::string& text) {
    if (index < 0) return;
    // Setting a sub item beyond the end creates the ones in between as empty strings: with one sub
    // item, setting index 3 makes four, of which 1 and 2 are empty. A negative index is ignored.
    if (static_cast<std::size_t>(index) >= sub_items_.size())
        sub_items_.resize(static_cast<std::size_t>(index) + 1);
    sub_items_[static_cast<std::size_t>(index)] = text;
    owner_->ItemChanged(this, ctText);
}

void TListItem::SetImageIndex(int index) {
    image_index_ = index;
    owner_->ItemChanged(this, ctImage);
}

bool TListItem::Selected() const { return owner_->ItemSelected(this); }

void TListItem::SetSelected(bool selected) { owner_->SelectItem(this, selected); }

// The index is searched for at each call and not stored, so it stays right after sorting, at the
// cost of a walk through the list.
int TListItem::Index() const { return owner_->Items().IndexOf(this); }

// Destroys this very item, so neither the caller nor code added after this call may use it again.
void TListItem::Delete() { owner_->Items().Delete(Index()); }

// ---- TListItems --------------------------------------------------------------------------------

TListItem* TListItems::Item(int index) const {
    return index >= 0 && index < Count() ? items_[static_cast<std::size_t>(index)].get() : nullptr;
}

int TListItems::IndexOf(const TListItem* item) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return static_cast<int>(i);
    return -1;
}

TListItem* TListItems::Add() { return Insert(Count()); }

TListItem* TListItems::Insert(int index) {
    // Any index is accepted: a negative one inserts at the front and one that is too large at the
    // end.
    index = std::clamp(index, 0, Count());
    // The item must be in the collection before the view is told, as filling the new row reads it
    // from there.
    items_.insert(items_.begin() + index, std::unique_ptr<TListItem>(new TListItem(owner_)));
    owner_->ItemsInserted(index);
    return items_[static_cast<std::size_t>(index)].get();
}

void TListItems::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    // The view goes first, while the item still exists. OnChange may run inside this call, and the
    // item is destroyed only afterwards.
    owner_->ItemRemoved(index);
    items_.erase(items_.begin() + index);
}

void TListItems::Clear() {
    // Keeps the loss of the selection from reaching OnChange. Clearing is therefore silent, while
    // deleting a selected item is reported.
    owner_->rebuilding_ = true;
    owner_->model_->removeRows(0, owner_->model_->rowCount());
    items_.clear();
    owner_->rebuilding_ = false;
}

void TListItems::BeginUpdate() {
    // Calls may be nested; only the outermost one stops the painting.
    if (update_count_++ == 0) owner_->setUpdatesEnabled(false);
}

void TListItems::EndUpdate() {
    // An EndUpdate without a BeginUpdate is ignored and cannot drive the count below zero. After
    // two begins the first end leaves 1 and does nothing; the second reaches 0, resumes painting
    // and sorts once for all the changes made in between.
    if (update_count_ > 0 && --update_count_ == 0) {
        owner_->setUpdatesEnabled(true);
        if (owner_->sort_type_ != stNone) owner_->SortItems();
    }
}

// ---- TListView ---------------------------------------------------------------------------------

TListView::TListView(QWidget* parent)
    : QWidget(parent),
      model_(new QStandardItemModel(this)),
      stack_(new QStackedLayout(this)),
      report_(new QTreeView(this)),
      icons_(new QListView(this)) {
    stack_->setContentsMargins(0, 0, 0, 0);
    // One column exists even before any is added, so that captions have a cell to live in for the
    // icon styles.
    model_->setColumnCount(1);
    report_->setModel(model_);
    report_->setRootIsDecorated(false);
    report_->setUniformRowHeights(true);
    report_->setSelectionBehavior(QAbstractItemView::SelectRows);
    report_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    report_->header()->setSectionsClickable(true);
    report_->header()->setStretchLastSection(false);
    icons_->setModel(model_);
    // Both views must have the model by now: setModel gives a view a new selection model, and a
    // shared one has to belong to the same model.
    icons_->setSelectionModel(report_->selectionModel());  // one selection, whatever the view
    icons_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    icons_->setResizeMode(QListView::Adjust);  // icons arranged automatically
    icons_->setMovement(QListView::Static);
    stack_->addWidget(icons_);
    stack_->addWidget(report_);
    SetViewStyle(vsIcon);
    SetMultiSelect(false);
    SetHideSelection(true);
    // One connection serves both views, since they share the selection model.
    connect(report_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TListView::SelectionChanged);
    connect(report_->header(), &QHeaderView::sectionClicked, this, &TListView::HeaderClicked);
}

TListView::~TListView() {
    rebuilding_ = true;
    // The child widgets are destroyed after this object's own members, and a selection signal sent
    // at that time would call into an object that is half gone.
    disconnect(report_->selectionModel(), nullptr, this, nullptr);
}

int TListView::AddColumn(const std::string& caption, int width, TAlignment alignment) {
    columns_.push_back({caption, width, alignment});
    int index = static_cast<int>(columns_.size()) - 1;
    // The column has to exist in the model before its header and width can be set.
    model_->setColumnCount(std::max(1, static_cast<int>(columns_.size())));
    auto* header = new QStandardItem(QString::fromStdString(caption));
    header->setTextAlignment(alignment == taRightJustify ? Qt::AlignRight | Qt::AlignVCenter
                             : alignment == taCenter     ? Qt::AlignCenter
                                                         : Qt::AlignLeft | Qt::AlignVCenter);
    model_->setHorizontalHeaderItem(index, header);
    report_->setColumnWidth(index, width);
    // Rows that are already there need a cell for the new column. Sub items stored earlier without
    // a column to show them appear now.
    for (int row = 0; row < items_.Count(); ++row) FillRow(row);
    return index;
}

void TListView::ClearColumns() {
    columns_.clear();
    // The first column stays, with an empty header, because the captions need it. The items keep
    // their sub items, which show again once columns are added.
    model_->setColumnCount(1);
    model_->setHorizontalHeaderItem(0, new QStandardItem());
}

void TListView::SetViewStyle(TViewStyle style) {
    view_style_ = style;
    if (style == vsReport) {
        stack_->setCurrentWidget(report_);
    } else {
        // One widget serves the three styles that are not a report: large icons in icon mode, and
        // the other two in list mode, where only vsList fills from top to bottom.
        icons_->setViewMode(style == vsIcon ? QListView::IconMode : QListView::ListMode);
        icons_->setFlow(style == vsList ? QListView::TopToBottom : QListView::LeftToRight);
        icons_->setWrapping(true);
        stack_->setCurrentWidget(icons_);
    }
    // The style also chooses between large and small images, so the icons of all rows are set
    // again.
    UpdateIcons();
}

void TListView::SetMultiSelect(bool multi) {
    multi_select_ = multi;
    auto mode = multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection;
    // Both views get the mode, so that switching the style does not change how the shared
    // selection behaves.
    report_->setSelectionMode(mode);
    icons_->setSelectionMode(mode);
}

void TListView::SetRowSelect(bool row_select) {
    row_select_ = row_select;
    // Affects only the focus frame; a click in the report selects the whole row either way.
    report_->setAllColumnsShowFocus(row_select);
}

void TListView::SetHideSelection(bool hide) {
    hide_selection_ = hide;
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(report_), static_cast<QAbstractItemView*>(icons_)}) {
        QPalette p = view->palette();
        QPalette::ColorRole highlight = hide ? QPalette::Base : QPalette::Highlight;
        QPalette::ColorRole text = hide ? QPalette::Text : QPalette::HighlightedText;
        // Selected rows stay selected; only their inactive colours change. When hiding, they take
        // the ordinary background and text colours and cannot be told from the rest. Otherwise
        // they take the active highlight, so the selection looks the same in both states.
        p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, highlight));
        p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, text));
        view->setPalette(p);
    }
}

void TListView::SetSmallImages(TImageList* images) {
    small_images_ = images;
    // The report shows small images in every case, so its icon size is set here and not in
    // UpdateIcons. A null list leaves the old size.
    if (images) report_->setIconSize(QSize(images->Width(), images->Height()));
    UpdateIcons();
}

void TListView::SetLargeImages(TImageList* images) {
    large_images_ = images;
    UpdateIcons();
}

void TListView::UpdateIcons() {
    TImageList* list = view_style_ == vsIcon ? large_images_ : small_images_;
    if (list) icons_->setIconSize(QSize(list->Width(), list->Height()));
    // An invalid size switches the grid off, so each icon takes the room its own picture and
    // caption need.
    if (view_style_ == vsIcon) icons_->setGridSize(QSize());
    for (int row = 0; row < items_.Count(); ++row) FillRow(row);
}

void TListView::FillRow(int row) {
    const TListItem* item = items_.Item(row);
    if (!item) return;
    TImageList* list = view_style_ == vsIcon ? large_images_ : small_images_;
    int columns = std::max(1, static_cast<int>(columns_.size()));
    for (int col = 0; col < columns; ++col) {
        // A freshly inserted row has no cells, so they are created on first use and reused at
        // later fills.
        QStandardItem* cell = model_->item(row, col);
        if (!cell) {
            cell = new QStandardItem();
            cell->setEditable(false);
            model_->setItem(row, col, cell);
        }
        // Column 0 shows the caption and column n the sub item n - 1. With three columns and one
        // sub item, column 2 gets an empty text, which also wipes out what the cell showed before.
        std::string text = col == 0 ? item->Caption()
                           : static_cast<std::size_t>(col - 1) < item->SubItems().size()
                               ? item->SubItems()[static_cast<std::size_t>(col - 1)]
                               : std::string();
        cell->setText(QString::fromStdString(text));
        // Without columns the loop still runs once for the caption, and then there is no alignment
        // to read.
        if (col < static_cast<int>(columns_.size())) {
            TAlignment a = columns_[static_cast<std::size_t>(col)].Alignment;
            cell->setTextAlignment(a == taRightJustify ? Qt::AlignRight | Qt::AlignVCenter
                                   : a == taCenter     ? Qt::AlignCenter
                                                       : Qt::AlignLeft | Qt::AlignVCenter);
        }
        if (col == 0) cell->setIcon(list ? list->Icon(item->ImageIndex()) : QIcon());
    }
}

void TListView::ItemsInserted(int index) {
    rebuilding_ = true;
    model_->insertRow(index);
    FillRow(index);
    rebuilding_ = false;
    // During an update the sort is left to EndUpdate, so adding many items does not sort after
    // each one.
    if (sort_type_ != stNone && items_.update_count_ == 0) SortItems();
}

void TListView::ItemRemoved(int index) {
    // Has to be read before the row goes, as the selection goes with it.
    bool was_selected = model_->rowCount() > index &&
                        report_->selectionModel()->isRowSelected(index, QModelIndex());
    rebuilding_ = true;
    model_->removeRow(index);
    rebuilding_ = false;
    // The model's own signal was held back above, so the lost selection is reported here, once.
    // The item passed is null.
    if (was_selected && OnChange) GuardEvent([this] { OnChange(nullptr, ctState); });
}

void TListView::ItemChanged(TListItem* item, TItemChange change) {
    int row = items_.IndexOf(item);
    // An item that is not in the collection changes nothing on screen and is not reported.
    if (row < 0) return;
    FillRow(row);
    // Sub items count as text as well, so changing one can also move the item. A changed image
    // never sorts.
    if (change == ctText && (sort_type_ == stText || sort_type_ == stBoth) &&
        items_.update_count_ == 0)
        SortItems();
    // Comes after sorting, so the handler sees the item at its final index. The pointer is
    // unaffected, since sorting moves only the owning pointers.
    if (OnChange) GuardEvent([&] { OnChange(item, change); });
}

bool TListView::ItemSelected(const TListItem* item) const {
    int row = items_.IndexOf(item);
    // A row counts as selected only when all its cells are, which is why selections made here use
    // the Rows flag.
    return row >= 0 && report_->selectionModel()->isRowSelected(row, QModelIndex());
}

void TListView::SelectItem(TListItem* item, bool selected) {
    int row = items_.IndexOf(item);
    if (row < 0) return;
    QModelIndex index = model_->index(row, 0);
    auto flags = (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                 QItemSelectionModel::Rows;
    // The selection model does not know the views' selection mode, so in single selection the old
    // row must be cleared explicitly.
    if (selected && !multi_select_) flags |= QItemSelectionModel::Clear;
    report_->selectionModel()->select(index, flags);
    // Moves the focus to the item too; NoUpdate keeps that from altering the selection just made.
    if (selected) report_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

TListItem* TListView::Selected() const {
    // With several items selected, the topmost one is returned.
    for (int row = 0; row < items_.Count(); ++row)
        if (report_->selectionModel()->isRowSelected(row, QModelIndex())) return items_.Item(row);
    return nullptr;
}

int TListView::SelCount() const { return static_cast<int>(SelectedItems().size()); }

std::vector<TListItem*> TListView::SelectedItems() const {
    std::vector<TListItem*> selected;
    for (int row = 0; row < items_.Count(); ++row)
        if (report_->selectionModel()->isRowSelected(row, QModelIndex()))
            selected.push_back(items_.Item(row));
    return selected;
}

void TListView::ClearSelection() { report_->selectionModel()->clearSelection(); }

TListItem* TListView::ItemFocused() const {
    // The focused item need not be selected, so this can differ from Selected.
    QModelIndex current = report_->selectionModel()->currentIndex();
    return current.isValid() ? items_.Item(current.row()) : nullptr;
}

void TListView::SetSortType(TSortType type) {
    sort_type_ = type;
    if (type != stNone) SortItems();
}

void TListView::AlphaSort() { SortItems(); }

void TListView::SortItems() {
    // Remembered by item and not by row, because the rows are about to change.
    std::set<const TListItem*> selected;
    for (TListItem* item : SelectedItems()) selected.insert(item);
    auto less = [this](const std::unique_ptr<TListItem>& a, const std::unique_ptr<TListItem>& b) {
        // A negative result puts a before b. A program's OnCompare must order the items
        // consistently, as the standard sort functions require; if it leaves compare untouched,
        // the items count as equal.
        int compare = 0;
        if (OnCompare)
            OnCompare(a.get(), b.get(), 0, compare);
        else
            compare = QString::compare(QString::fromStdString(a->Caption()),
                                       QString::fromStdString(b->Caption()), Qt::CaseInsensitive);
        return compare < 0;
    };
    // Items already in order are left alone, which spares the rebuild and the loss of selection
    // and focus that comes with removing the rows.
    if (std::is_sorted(items_.items_.begin(), items_.items_.end(), less)) return;
    std::stable_sort(items_.items_.begin(), items_.items_.end(), less);
    Rebuild();
    // The same items are selected as before, so restoring them is not reported as a change.
    rebuilding_ = true;
    for (int row = 0; row < items_.Count(); ++row)
        if (selected.count(items_.Item(row)))
            report_->selectionModel()->select(
                model_->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    rebuilding_ = false;
}

void TListView::Rebuild() {
    rebuilding_ = true;
    // Removing all rows discards cells and selection together; SortItems puts the selection back
    // afterwards.
    model_->removeRows(0, model_->rowCount());
    model_->insertRows(0, items_.Count());
    for (int row = 0; row < items_.Count(); ++row) FillRow(row);
    rebuilding_ = false;
}

void TListView::SelectionChanged() {
    if (rebuilding_ || !OnChange) return;
    // The item passed is null because one signal can stand for several rows; the handler asks
    // SelectedItems for the new state.
    GuardEvent([this] { OnChange(nullptr, ctState); });
}

void TListView::HeaderClicked(int section) {
    // The section is the column index that AddColumn returned. Nothing is sorted here; that is
    // left to the handler.
    if (OnColumnClick) GuardEvent([&] { OnColumnClick(section); });
}
