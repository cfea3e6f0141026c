#include "vcl/std_ctrls.h"

#include <QEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cstring>

#include "vcl/forms.h"
#include "vcl/metrics.h"

// ---- TLabel ------------------------------------------------------------------------------------

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

std::string TLabel::Caption() const { return text().toStdString(); }

void TLabel::SetCaption(const std::string& caption) {
    setText(QString::fromStdString(caption));
    if (auto_size_) adjustSize();
}

void TLabel::SetAutoSize(bool auto_size) {
    auto_size_ = auto_size;
    if (auto_size) adjustSize();
}

// ---- TButton -----------------------------------------------------------------------------------

namespace {
TForm* FormOf(const QWidget* widget) { return dynamic_cast<TForm*>(widget->window()); }
}  // namespace

TButton::TButton(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, &TButton::Clicked);
}

std::string TButton::Caption() const { return text().toStdString(); }

void TButton::SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }

bool TButton::Default() const {
    TForm* form = FormOf(this);
    return form && form->DefaultButton() == this;
}

void TButton::SetDefault(bool is_default) {
    setDefault(is_default);
    if (TForm* form = FormOf(this)) {
        if (is_default)
            form->SetDefaultButton(this);
        else if (form->DefaultButton() == this)
            form->SetDefaultButton(nullptr);
    }
}

void TButton::SetCancel(bool is_cancel) {
    if (TForm* form = FormOf(this)) {
        if (is_cancel)
            form->SetCancelButton(this);
        else if (form->CancelButton() == this)
            form->SetCancelButton(nullptr);
    }
}

void TButton::Clicked() {
    if (modal_result_ != 0)
        if (TForm* form = FormOf(this)) form->SetModalResult(modal_result_);
    if (OnClick) GuardEvent(OnClick);
}

// ---- TListBox ----------------------------------------------------------------------------------

namespace {

// Draws items with their tabs expanded at the list box's stops, and gives every item the
// horizontal extent as its width, so the view scrolls sideways exactly when the extent is wider
// than the box.
class TabbedItemDelegate final : public QStyledItemDelegate {
  public:
    explicit TabbedItemDelegate(TListBox* owner) : QStyledItemDelegate(owner), owner_(owner) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        QString text = opt.text;
        opt.text.clear();
        QStyledItemDelegate::paint(painter, opt, index);
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(
            opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        QTextOption to(Qt::AlignLeft | Qt::AlignVCenter);
        to.setWrapMode(QTextOption::NoWrap);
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
        QRect r = opt.rect.adjusted(2, 0, 0, 0);
        painter->drawText(QRectF(r), text, to);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize base = QStyledItemDelegate::sizeHint(option, index);
        return QSize(owner_->Perform(LB_GETHORIZONTALEXTENT, 0, 0), base.height());
    }

  private:
    TListBox* owner_;
};

}  // namespace

TListBox::TListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new TabbedItemDelegate(this));
    setUniformItemSizes(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::StyledPanel);
    connect(this, &QListWidget::itemClicked, this, [this] {
        if (OnClick) GuardEvent(OnClick);
    });
}

TListBox::~TListBox() = default;

LRESULT TListBox::Target::AddString(std::string_view text) {
    std::string copy(text);
    return owner_->Perform(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(copy.c_str()));
}

void TListBox::Target::ResetContent() { owner_->Perform(LB_RESETCONTENT, 0, 0); }

LRESULT TListBox::Target::GetCount() const { return owner_->Perform(LB_GETCOUNT, 0, 0); }

namespace {
int CompareNoCase(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive);
}
}  // namespace

LRESULT TListBox::Perform(UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
        case LB_ADDSTRING: {
            QString text = QString::fromUtf8(reinterpret_cast<const char*>(lparam));
            int index = count();
            if (sorted_) {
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
            int index = static_cast<int>(static_cast<LONG>(wparam));
            if (index < 0) index = count();
            if (index > count()) return LB_ERR;
            insertItem(index, QString::fromUtf8(reinterpret_cast<const char*>(lparam)));
            return index;
        }
        case LB_DELETESTRING: {
            int index = static_cast<int>(static_cast<LONG>(wparam));
            if (index < 0 || index >= count()) return LB_ERR;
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
            return static_cast<LRESULT>(item(index)->text().toUtf8().size());
        }
        case LB_GETTEXT: {
            int index = static_cast<int>(static_cast<LONG>(wparam));
            if (index < 0 || index >= count()) return LB_ERR;
            QByteArray bytes = item(index)->text().toUtf8();
            std::memcpy(reinterpret_cast<char*>(lparam), bytes.constData(),
                        static_cast<std::size_t>(bytes.size()) + 1);
            return bytes.size();
        }
        case LB_SETTABSTOPS: {
            // Stops arrive in dialog units, a quarter of the horizontal base unit each.
            const int* stops = reinterpret_cast<const int*>(lparam);
            int base_x = GetDialogBaseUnits() & 0xFFFF;
            std::vector<int> pixels;
            for (WPARAM i = 0; stops && i < wparam; ++i)
                pixels.push_back((stops[i] * base_x + 2) / 4);
            SetDrawTabStops(std::move(pixels));
            return TRUE;
        }
        case LB_GETHORIZONTALEXTENT:
            return horizontal_extent_;
        case LB_SETHORIZONTALEXTENT:
            horizontal_extent_ = static_cast<int>(wparam);
            ExtentChanged();
            return 0;
        default:
            return 0;
    }
}

std::string TListBox::Item(int index) const {
    const QListWidgetItem* it = item(index);
    return it ? it->text().toStdString() : std::string();
}

int TListBox::Add(const std::string& text) {
    return static_cast<int>(Perform(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

void TListBox::Insert(int index, const std::string& text) {
    Perform(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
}

void TListBox::Delete(int index) { Perform(LB_DELETESTRING, static_cast<WPARAM>(index), 0); }

void TListBox::Clear() { Perform(LB_RESETCONTENT, 0, 0); }

std::vector<std::string> TListBox::Items() const {
    std::vector<std::string> items;
    for (int i = 0; i < count(); ++i) items.push_back(item(i)->text().toStdString());
    return items;
}

void TListBox::SetSorted(bool sorted) {
    sorted_ = sorted;
    if (sorted) {
        std::vector<std::string> items = Items();
        std::stable_sort(
            items.begin(), items.end(), [](const std::string& a, const std::string& b) {
                return CompareNoCase(QString::fromStdString(a), QString::fromStdString(b)) < 0;
            });
        QListWidget::clear();
        for (const std::string& s : items) addItem(QString::fromStdString(s));
    }
}

void TListBox::SetMultiSelect(bool multi) {
    setSelectionMode(multi ? QAbstractItemView::ExtendedSelection
                           : QAbstractItemView::SingleSelection);
}

void TListBox::SetDrawTabStops(std::vector<int> pixels) {
    draw_tabs_ = std::move(pixels);
    viewport()->update();
}

void TListBox::ExtentChanged() {
    doItemsLayout();
    viewport()->update();
}

void TListBox::changeEvent(QEvent* event) {
    QListWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) GuardEvent([this] { FontChanged(); });
}
