// The list box and the combo box: their items, objects and selection, their sorted insertion and
// the list messages they answer.
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cstring>

#include "vcl/metrics.h"
#include "vcl/std_ctrls.h"

// ---- TListBox ----------------------------------------------------------------------------------

namespace {

// Draws items with their tabs expanded at the list box's stops, and gives every item the
// horizontal extent as its width, so the view scrolls sideways exactly when the extent is wider
// than the box.
class TabbedItemDelegate final : public QStyledItemDelegate {
  public:
    // Made the list box's child, so the delegate is deleted with it and owner_ stays valid for as
    // long as anything is painted.
    explicit TabbedItemDelegate(TListBox* owner) : QStyledItemDelegate(owner), owner_(owner) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The option arrives without the item's data. initStyleOption fills in its text, font and
        // state, and both branches below read them from this copy.
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // In owner-drawn style this branch returns early, so the item's own text is not drawn;
        // what appears over the background is up to OnDrawItem.
        if (owner_->Style() == lbOwnerDrawFixed) {
            // The owner draws over the item's background, as an owner-drawn list box's owner does.
            TOwnerDrawState state = 0;
            if (opt.state & QStyle::State_Selected) state |= odSelected;
            if (opt.state & QStyle::State_HasFocus) state |= odFocused;
            if (!(opt.state & QStyle::State_Enabled)) state |= odDisabled;
            painter->save();
            painter->fillRect(opt.rect, opt.palette.color(state & odSelected ? QPalette::Highlight
                                                                             : QPalette::Base));
            painter->setPen(
                opt.palette.color(state & odSelected ? QPalette::HighlightedText : QPalette::Text));
            painter->setFont(opt.font);
            owner_->DrawItem(painter, index.row(), opt.rect, state);
            painter->restore();
            return;
        }
        QString text = opt.text;
        opt.text.clear();
        // Background, selection and focus only (the base's paint would take the text from the
        // model again and draw it a second time); the text follows at the list box's stops.
        QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(
            opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        QTextOption to(Qt::AlignLeft | Qt::AlignVCenter);
        to.setWrapMode(QTextOption::NoWrap);
        // The number of stops decides how tabs are laid out. None gives a stop every eight average
        // character widths. One is taken as a distance and repeats, so 40 means 40, 80, 120 and so
        // on. Several are exact positions counted from the left edge of the text. The max keeps a
        // single stop of 0 from giving a distance of nothing.
        const std::vector<int>& stops = owner_->DrawTabStops();
        if (stops.size() == 1) {
            to.setTabStopDistance(std::max(1, stops[0]));
        } else if (stops.empty()) {
            to.setTabStopDistance(8 * QFontMetrics(opt.font).averageCharWidth());
        } else {
            QList<qreal> positions;
            for (int s : stops) positions.append(s);
            to.setTabArray(positions);
        }
        // Text starts two pixels inside the item, and the tab positions count from there too.
        QRect r = opt.rect.adjusted(2, 0, 0, 0);
        painter->drawText(QRectF(r), text, to);
        painter->restore();
    }

    // The width does not depend on the text, so a long item is cut off unless the program sets a
    // large enough extent. The height is the font's natural one, except in owner-drawn style,
    // where ItemHeight decides.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize base = QStyledItemDelegate::sizeHint(option, index);
        int height = owner_->Style() == lbOwnerDrawFixed ? owner_->ItemHeight() : base.height();
        return QSize(owner_->Perform(LB_GETHORIZONTALEXTENT, 0, 0), height);
    }

  private:
    TListBox* owner_;
};

}  // namespace

TListBox::TListBox(QWidget* parent) : QListWidget(parent) {
    // From here on the painting and size of the items come from the delegate, which reads the
    // style, tab stops and extent back from this object.
    setItemDelegate(new TabbedItemDelegate(this));
    // Lets the view measure one item and use that size for all. This holds because sizeHint gives
    // the items the same width and takes their height from the shared font or from ItemHeight. A
    // delegate with heights that vary by item would break it.
    setUniformItemSizes(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::StyledPanel);
    // itemClicked comes from the mouse, so a selection made by the program does not call OnClick.
    // The handler is looked up at each click and may therefore be set or replaced after
    // construction.
    connect(this, &QListWidget::itemClicked, this, [this] {
        if (OnClick) GuardEvent(OnClick);
    });
}

TListBox::~TListBox() = default;

LRESULT TListBox::Target::AddString(std::string_view text) {
    // A string_view need not end in a zero, but the message reads its text up to one, so the text
    // is copied into a string first. A zero inside the text ends the item there.
    std::string copy(text);
    return owner_->Perform(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(copy.c_str()));
}

void TListBox::Target::ResetContent() { owner_->Perform(LB_RESETCONTENT, 0, 0); }

LRESULT TListBox::Target::GetCount() const { return owner_->Perform(LB_GETCOUNT, 0, 0); }

namespace {
// The one ordering for list box and combo box, used both by the full sorts and by the binary
// searches of the add messages. The two must agree: a search with another ordering would land in
// the wrong place of a sorted list. Texts that differ only in case count as equal.
int CompareNoCase(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive);
}
}  // namespace

// Carries out the list messages; Add, Insert, Delete, Clear and the Target methods all end up
// here. Text goes in and out as UTF-8. Messages that take an item index answer LB_ERR when it is
// out of range, and a message not handled here gives 0.
LRESULT TListBox::Perform(UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
        case LB_ADDSTRING: {
            QString text = QString::fromUtf8(reinterpret_cast<const char*>(lparam));
            int index = count();
            if (sorted_) {
                // Finds the place after the last item that is not greater, so equal texts stay in
                // the order they were added. With alpha, Beta, gamma and the new text beta: mid 1
                // is equal, lo becomes 2; mid 2 is greater, hi becomes 2; the item goes in at 2,
                // behind Beta.
                int lo = 0, hi = count();
                while (lo < hi) {
                    int mid = (lo + hi) / 2;
                    if (CompareNoCase(item(mid)->text(), text) <= 0)
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                index = lo;
            }
            insertItem(index, text);
            return index;
        }
        case LB_INSERTSTRING: {
            // Going through LONG keeps the sign of an index sent as 32 bits, so both 0xFFFFFFFF
            // and a full-width -1 arrive as -1. A negative index appends, and so does one equal to
            // the count; anything larger fails. The sort order is not consulted: the caller's
            // position wins.
            int index = static_cast<int>(static_cast<LONG>(wparam));
            if (index < 0) index = count();
            if (index > count()) return LB_ERR;
            insertItem(index, QString::fromUtf8(reinterpret_cast<const char*>(lparam)));
            return index;
        }
        case LB_DELETESTRING: {
            int index = static_cast<int>(static_cast<LONG>(wparam));
            if (index < 0 || index >= count()) return LB_ERR;
            // takeItem hands the item over to the caller, so it has to be deleted here. The answer
            // is the number of items left.
            delete takeItem(index);
            return count();
        }
        case LB_RESETCONTENT:
            clear();
            return 0;
        case LB_GETCOUNT:
            return count();
        case LB_GETTEXTLEN: {
            int index = static_cast<int>(static_cast<LONG>(wparam));
            if (index < 0 || index >= count()) return LB_ERR;
            // Counts UTF-8 bytes, not characters, and leaves out the closing zero. A buffer for
            // LB_GETTEXT needs one byte more than this.
            return static_cast<LRESULT>(item(index)->text().toUtf8().size());
        }
        case LB_GETTEXT: {
            int index = static_cast<int>(static_cast<LONG>(wparam));
            if (index < 0 || index >= count()) return LB_ERR;
            QByteArray bytes = item(index)->text().toUtf8();
            // Copies the closing zero as well, which QByteArray keeps behind its data. The
            // caller's buffer must hold the length plus one, as no size is passed: a single é
            // takes two bytes and so needs three.
            std::memcpy(reinterpret_cast<char*>(lparam), bytes.constData(),
                        static_cast<std::size_t>(bytes.size()) + 1);
            return bytes.size();
        }
        case LB_SETTABSTOPS: {
            // Stops arrive in dialog units, a quarter of the horizontal base unit each.
            const int* stops = reinterpret_cast<const int*>(lparam);
            int base_x = GetDialogBaseUnits() & 0xFFFF;
            std::vector<int> pixels;
            // Adding 2 before dividing by 4 rounds to the nearest pixel. With a base unit of 7, a
            // stop at 10 gives (70 + 2) / 4 = 18, where the exact value is 17.5. A null pointer or
            // a count of 0 leaves the list empty, which brings back the default spacing.
            for (WPARAM i = 0; stops && i < wparam; ++i)
                pixels.push_back((stops[i] * base_x + 2) / 4);
            SetDrawTabStops(std::move(pixels));
            return TRUE;
        }
        case LB_GETHORIZONTALEXTENT:
            return horizontal_extent_;
        case LB_SETHORIZONTALEXTENT:
            horizontal_extent_ = static_cast<int>(wparam);
            // The extent is the width that sizeHint reports, so the items must be laid out again
            // before the scroll bar can follow it.
            ExtentChanged();
            return 0;
        default:
            return 0;
    }
}

// An index outside the list gives an empty string, which cannot be told from an item whose text is
// empty.
std::string TListBox::Item(int index) const {
    const QListWidgetItem* it = item(index);
    return it ? it->text().toStdString() : std::string();
}

int TListBox::Add(const std::string& text) {
    // Returns the place the item really took, which in a sorted box is often not the last one.
    return static_cast<int>(Perform(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

void TListBox::Insert(int index, const std::string& text) {
    // The answer is dropped, so an index beyond the end inserts nothing and reports nothing, while
    // a negative one appends.
    Perform(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
}

void TListBox::Delete(int index) { Perform(LB_DELETESTRING, static_cast<WPARAM>(index), 0); }

void TListBox::Clear() { Perform(LB_RESETCONTENT, 0, 0); }

std::vector<std::string> TListBox::Items() const {
    std::vector<std::string> items;
    for (int i = 0; i < count(); ++i) items.push_back(item(i)->text().toStdString());
    return items;
}

// Sorts what is already there and makes later adds keep the order. Switching it off leaves the
// items where they are and only makes new ones go to the end.
void TListBox::SetSorted(bool sorted) {
    sorted_ = sorted;
    if (sorted) {
        // The items themselves move, so that their objects and marks go with them.
        std::vector<std::pair<QListWidgetItem*, bool>> items;
        QListWidgetItem* current = currentItem();
        while (count() > 0) {
            // The selection is kept by the view and not by the item, so it has to be read before
            // takeItem removes the item from the list.
            bool selected = item(0)->isSelected();
            items.emplace_back(takeItem(0), selected);
        }
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
            return CompareNoCase(a.first->text(), b.first->text()) < 0;
        });
        for (auto& [it, selected] : items) {
            // The item must be back in the list before it can be selected, hence this order.
            addItem(it);
            it->setSelected(selected);
        }
        // The pointer is still good because the items were moved and not recreated. NoUpdate moves
        // only the focus and leaves alone the selection just restored.
        if (current) setCurrentItem(current, QItemSelectionModel::NoUpdate);
    }
}

void TListBox::SetMultiSelect(bool multi) {
    setSelectionMode(multi ? QAbstractItemView::ExtendedSelection
                           : QAbstractItemView::SingleSelection);
}

void TListBox::SetDrawTabStops(std::vector<int> pixels) {
    draw_tabs_ = std::move(pixels);
    // Tab stops change how text is painted but not the size of an item, so a repaint is enough and
    // no new layout is needed.
    viewport()->update();
}

void TListBox::ExtentChanged() {
    // Makes the view ask the delegate for its sizes again; a repaint alone would keep the old
    // width.
    doItemsLayout();
    viewport()->update();
}

void TListBox::changeEvent(QEvent* event) {
    // The base class goes first, so that FontChanged finds its work with the font already done.
    QListWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) GuardEvent([this] { FontChanged(); });
}

namespace {
// The item data slot for the program's object pointer. It lies above Qt::UserRole, clear of the
// roles Qt uses for text, icon and font.
constexpr int kObjectRole = Qt::UserRole + 1;
}  // namespace

int TListBox::AddObject(const std::string& text, void* object) {
    // The object is attached at the index that Add returns, since a sorted box may place the text
    // anywhere.
    int index = Add(text);
    SetObjects(index, object);
    return index;
}

void* TListBox::Objects(int index) const {
    const QListWidgetItem* it = item(index);
    // The pointer is stored as a plain number. An item that never had an object holds no value,
    // which reads as 0 and so gives null, just like an index outside the list.
    return it ? reinterpret_cast<void*>(it->data(kObjectRole).value<quintptr>()) : nullptr;
}

void TListBox::SetObjects(int index, void* object) {
    if (QListWidgetItem* it = item(index))
        it->setData(kObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
}

bool TListBox::Selected(int index) const {
    const QListWidgetItem* it = item(index);
    return it && it->isSelected();
}

void TListBox::SetSelected(int index, bool selected) {
    if (QListWidgetItem* it = item(index)) it->setSelected(selected);
}

int TListBox::SelCount() const { return static_cast<int>(selectedItems().size()); }

void TListBox::SetStyle(TListBoxStyle style) {
    style_ = style;
    // The style decides the item height as well as the painting, so both layout and picture are
    // renewed.
    doItemsLayout();
    viewport()->update();
}

void TListBox::SetItemHeight(int height) {
    // Takes effect in owner-drawn style only; otherwise sizeHint goes by the font. The value is
    // kept for a later change of style.
    item_height_ = height;
    doItemsLayout();
    viewport()->update();
}

void TListBox::DrawItem(QPainter* painter, int index, const QRect& rect, TOwnerDrawState state) {
    if (!OnDrawItem) return;
    // The painter is lent by the paint call in progress, so canvas_ is valid only while the
    // handler runs and is null again afterwards. A handler must not keep it.
    canvas_ = painter;
    GuardEvent([&] { OnDrawItem(index, rect, state); });
    canvas_ = nullptr;
}

// ---- TComboBox ---------------------------------------------------------------------------------

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent) {
    // Has to come before the connections, because the line edit exists only while the box is
    // editable.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // activated and textEdited are sent for the user's actions only, unlike currentIndexChanged
    // and textChanged, so OnChange stays quiet when the program sets an item or a text.
    connect(this, &QComboBox::activated, this, &TComboBox::UserChanged);
    connect(lineEdit(), &QLineEdit::textEdited, this, &TComboBox::UserChanged);
}

TComboBox::~TComboBox() = default;

void TComboBox::UserChanged() {
    if (OnChange) GuardEvent(OnChange);
}

void TComboBox::SetStyle(TComboBoxStyle style) {
    style_ = style;
    int index = currentIndex();
    // Leaving the editable state deletes the line edit and coming back creates a new one, which
    // has no connection to UserChanged yet.
    setEditable(style == csDropDown);
    if (style == csDropDown) {
        setInsertPolicy(QComboBox::NoInsert);
        // If the box was editable before, the line edit is still the old one and already
        // connected; UniqueConnection then keeps OnChange from being called twice for each
        // keystroke.
        connect(lineEdit(), &QLineEdit::textEdited, this, &TComboBox::UserChanged,
                Qt::UniqueConnection);
    }
    setCurrentIndex(index);
}

void TComboBox::SetSorted(bool sorted) {
    sorted_ = sorted;
    if (!sorted) return;
    // Works on copies of the texts, since the box is emptied and filled again; the list box, by
    // contrast, moves its items.
    std::vector<std::string> items = Items();
    std::string current = ItemIndex() >= 0 ? Item(ItemIndex()) : std::string();
    std::stable_sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
        return CompareNoCase(QString::fromStdString(a), QString::fromStdString(b)) < 0;
    });
    QSignalBlocker block(this);
    QComboBox::clear();
    for (const std::string& text : items) addItem(QString::fromStdString(text));
    // The selected item is found again by its text, because its index may have changed. Among
    // identical texts the first one becomes current.
    setCurrentIndex(current.empty() ? -1 : IndexOf(current));
}

LRESULT TComboBox::Target::AddString(std::string_view text) {
    std::string copy(text);
    return owner_->Perform(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(copy.c_str()));
}

void TComboBox::Target::ResetContent() { owner_->Perform(CB_RESETCONTENT, 0, 0); }

LRESULT TComboBox::Target::GetCount() const { return owner_->Perform(CB_GETCOUNT, 0, 0); }

LRESULT TComboBox::Perform(UINT msg, WPARAM wparam, LPARAM lparam) {
    // Taken through LONG for the same reason as in the list box: -1 must stay negative. It means
    // something only for the messages that carry an index in wparam.
    const int index = static_cast<int>(static_cast<LONG>(wparam));
    QSignalBlocker block(this);  // changes by message are the program's, never the user's
    switch (msg) {
        case CB_ADDSTRING: {
            if (!lparam) return CB_ERR;
            QString text = QString::fromUtf8(reinterpret_cast<const char*>(lparam));
            int at = count();
            if (sorted_) {
                // The same search as in the list box: an equal text goes behind those already
                // there.
                int lo = 0, hi = count();
                while (lo < hi) {
                    int mid = (lo + hi) / 2;
                    if (CompareNoCase(itemText(mid), text) <= 0)
                        lo = mid + 1;
                    else
                        hi = mid;
                }
                at = lo;
            }
            insertItem(at, text);
            return at;
        }
        case CB_INSERTSTRING: {
            if (!lparam) return CB_ERR;
            // A negative index appends and one equal to the count does too. As in the list box,
            // sorting plays no part here.
            int at = index < 0 ? count() : index;
            if (at > count()) return CB_ERR;
            insertItem(at, QString::fromUtf8(reinterpret_cast<const char*>(lparam)));
            return at;
        }
        case CB_DELETESTRING:
            if (index < 0 || index >= count()) return CB_ERR;
            removeItem(index);
            return count();
        case CB_RESETCONTENT:
            QComboBox::clear();
            // Typed text need not belong to any item, so removing the items is not enough to empty
            // the field.
            if (isEditable()) clearEditText();
            return CB_OKAY;
        case CB_GETCOUNT:
            return count();
        case CB_GETCURSEL:
            return currentIndex();
        case CB_SETCURSEL:
            // An index out of range, -1 included, removes the selection. The answer is CB_ERR even
            // when that was the caller's intention.
            if (index < 0 || index >= count()) {
                setCurrentIndex(-1);
                return CB_ERR;
            }
            setCurrentIndex(index);
            return index;
        case CB_GETLBTEXTLEN:
            if (index < 0 || index >= count()) return CB_ERR;
            return static_cast<LRESULT>(itemText(index).toUtf8().size());
        case CB_GETLBTEXT: {
            if (index < 0 || index >= count() || !lparam) return CB_ERR;
            QByteArray bytes = itemText(index).toUtf8();
            // The closing zero is copied too, so the buffer needs one byte more than
            // CB_GETLBTEXTLEN reports.
            std::memcpy(reinterpret_cast<char*>(lparam), bytes.constData(),
                        static_cast<std::size_t>(bytes.size()) + 1);
            return bytes.size();
        }
        case CB_FINDSTRINGEXACT: {
            // Searches after the start index and wraps, without regard to case, as the platform
            // does.
            if (!lparam || count() == 0) return CB_ERR;
            QString text = QString::fromUtf8(reinterpret_cast<const char*>(lparam));
            // A start index out of range becomes -1, which makes the search begin at item 0.
            int start = index < 0 || index >= count() ? -1 : index;
            // Visits each item once, the start item last. With three items and start 1 the order
            // is 2, 0, 1; with start -1 it is 0, 1, 2.
            for (int i = 1; i <= count(); ++i) {
                int at = (start + i) % count();
                if (CompareNoCase(itemText(at), text) == 0) return at;
            }
            return CB_ERR;
        }
        default:
            return 0;
    }
}

std::string TComboBox::Item(int index) const {
    return index >= 0 && index < count() ? itemText(index).toStdString() : std::string();
}

int TComboBox::Add(const std::string& text) {
    return static_cast<int>(Perform(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

void TComboBox::Insert(int index, const std::string& text) {
    Perform(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
}

void TComboBox::Delete(int index) { Perform(CB_DELETESTRING, static_cast<WPARAM>(index), 0); }

void TComboBox::Clear() { Perform(CB_RESETCONTENT, 0, 0); }

int TComboBox::IndexOf(const std::string& text) const {
    // Case matters here, unlike in CB_FINDSTRINGEXACT: a text that differs in case is not found
    // and gives -1.
    return findText(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

void TComboBox::SetItem(int index, const std::string& text) {
    // Replaces the text in place; the item keeps its index, and an index outside the list is
    // ignored.
    if (index >= 0 && index < count()) setItemText(index, QString::fromStdString(text));
}

std::vector<std::string> TComboBox::Items() const {
    std::vector<std::string> items;
    for (int i = 0; i < count(); ++i) items.push_back(itemText(i).toStdString());
    return items;
}

void TComboBox::SetItemIndex(int index) {
    QSignalBlocker block(this);
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

std::string TComboBox::Text() const {
    // Without an edit field the text is that of the selected item, or empty when there is none.
    // With one it is whatever the field holds, whether or not an item has that text.
    if (style_ == csDropDownList)
        return currentIndex() >= 0 ? itemText(currentIndex()).toStdString() : std::string();
    return currentText().toStdString();
}

void TComboBox::SetText(const std::string& text) {
    QSignalBlocker block(this);
    if (style_ == csDropDownList)
        setCurrentIndex(IndexOf(text));
    else
        setEditText(QString::fromStdString(text));
}

void TComboBox::SetColor(TColor color) {
    color_ = color;
    QPalette p = palette();
    // Which of the two roles fills the box depends on whether it is editable and on the widget
    // style, so both get the colour.
    p.setColor(QPalette::Base, ColorToQColor(color));
    p.setColor(QPalette::Button, ColorToQColor(color));
    setPalette(p);
}
