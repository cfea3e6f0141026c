/*
 * Measures items that contain tabs and keeps the horizontal extent in step with them. Setting
 * stops fills the dialog-unit and pixel arrays side by side, and HandStops then passes the first
 * to the list box message and the second to the drawing before remeasuring. Item changes come
 * through Perform, where the base class acts first and the extent is then widened, refitted or
 * cleared.
 */
#include "components/list_box_tabs.h"

#include <QFontMetrics>
#include <algorithm>

#include "components/half_even.h"
#include "vcl/metrics.h"

// Keeps a running x: each stretch between tabs is measured by itself and added, then a tab moves x
// on to a stop. Several stops must be in ascending order, because they are searched by bisection.
int TabbedTextWidth(std::string_view text, const std::vector<int>& stops, int default_spacing,
                    const std::function<int(std::string_view)>& measure) {
    if (default_spacing <= 0) default_spacing = 1;
    int x = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t tab = text.find('\t', start);
        x += measure(text.substr(
            start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        if (stops.size() <= 1) {
            int spacing = stops.empty() || stops[0] <= 0 ? default_spacing : stops[0];
            // Text that ends exactly on a stop moves to the next one: with a spacing of 40, x = 39
            // gives 40 but x = 40 gives 80.
            x = (x / spacing + 1) * spacing;
        } else {
            auto next = std::upper_bound(stops.begin(), stops.end(), x);
            if (next != stops.end())
                x = *next;
            else {
                int last = stops.back();
                // With a last stop of 100 and a default spacing of 40, x = 120 gives 100 + (20 /
                // 40 + 1) * 40 = 140.
                x = last + ((x - last) / default_spacing + 1) * default_spacing;
            }
        }
        start = tab + 1;
    }
    return x;
}

TListBoxTabs::TListBoxTabs(QWidget* parent) : TListBox(parent) {
    // Taken here rather than on the first drawing, so stops set before the box is shown convert.
    dialog_base_x_ = GetDialogBaseUnits() & 0xFFFF;
}

// With a base of 7, 10 units come to 17.5 and give 18, while 6 units come to 10.5 and give 10.
int TListBoxTabs::DialogToPixels(int dialog_units, int base_x) {
    // The integer product first, then the quarter.
    return static_cast<int>(RoundHalfEven(dialog_units * base_x * 0.25));
}

int TListBoxTabs::PixelsToDialog(int pixels, int base_x) {
    return base_x == 0 ? 0 : static_cast<int>(RoundHalfEven(pixels * 4.0 / base_x));
}

void TListBoxTabs::SetTabsDlg(const std::vector<int>& tabs) {
    // This is the index of the last stop, so an empty list gives -1: nothing is copied and
    // HandStops passes a count of 0.
    tab_high_ = std::min(static_cast<int>(tabs.size()) - 1, 40);
    for (int i = 0; i <= tab_high_; ++i) {
        tabs_dlg_[static_cast<std::size_t>(i)] = tabs[static_cast<std::size_t>(i)];
        tabs_pix_[static_cast<std::size_t>(i)] =
            DialogToPixels(tabs[static_cast<std::size_t>(i)], dialog_base_x_);
    }
    HandStops();
}

void TListBoxTabs::SetTabsPix(const std::vector<int>& tabs) {
    tab_high_ = std::min(static_cast<int>(tabs.size()) - 1, 40);
    for (int i = 0; i <= tab_high_; ++i) {
        int pix = tabs[static_cast<std::size_t>(i)];
        tabs_dlg_[static_cast<std::size_t>(i)] = PixelsToDialog(pix, dialog_base_x_);
        // The pixel value is kept as given, since converting back could shift it: with a base of
        // 7, 17 pixels become 10 units, which would return as 18.
        tabs_pix_[static_cast<std::size_t>(i)] = pix;
    }
    HandStops();
}

void TListBoxTabs::HandStops() {
    Perform(LB_SETTABSTOPS, static_cast<WPARAM>(tab_high_ + 1),
            reinterpret_cast<LPARAM>(tabs_dlg_.data()));
    // Drawn at the very pixels the extent is measured with.
    SetDrawTabStops(std::vector<int>(tabs_pix_.begin(), tabs_pix_.begin() + (tab_high_ + 1)));
    viewport()->update();
    FitScrollWidth();
}

int TListBoxTabs::ScrollWidth() const {
    return static_cast<int>(const_cast<TListBoxTabs*>(this)->Perform(LB_GETHORIZONTALEXTENT, 0, 0));
}

void TListBoxTabs::SetScrollWidth(int width) {
    Perform(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(width), 0);
}

int TListBoxTabs::TextExtent(const std::string& text) const {
    QFontMetrics metrics(font());
    int x_width = metrics.horizontalAdvance(QStringLiteral("X"));
    std::vector<int> stops(tabs_pix_.begin(), tabs_pix_.begin() + (tab_high_ + 1));
    int tabbed =
        TabbedTextWidth(text, stops, 8 * metrics.averageCharWidth(), [&](std::string_view part) {
            return metrics.horizontalAdvance(
                QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size())));
        });
    return x_width + (tabbed & 0xFFFF);
}

void TListBoxTabs::GrowScrollWidth(const std::string& text) {
    int extent = TextExtent(text);
    if (extent > ScrollWidth()) SetScrollWidth(extent);
}

void TListBoxTabs::FitScrollWidth() {
    int widest = 0;
    for (int i = 0; i < Count(); ++i) widest = std::max(widest, TextExtent(Item(i)));
    SetScrollWidth(widest);
}

LRESULT TListBoxTabs::Perform(UINT msg, WPARAM wparam, LPARAM lparam) {
    // The base class goes first because its result tells whether the item was accepted, and a
    // refit after a deletion must see only the remaining items.
    LRESULT result = TListBox::Perform(msg, wparam, lparam);
    switch (msg) {
        case LB_ADDSTRING:
        case LB_INSERTSTRING:
            if (result >= 0) GrowScrollWidth(reinterpret_cast<const char*>(lparam));
            break;
        case LB_DELETESTRING:
            // The deleted item may have been the widest, which only measuring the rest can tell.
            if (result >= 0) FitScrollWidth();
            break;
        case LB_RESETCONTENT:
            SetScrollWidth(0);
            break;
        default:
            break;
    }
    return result;
}

void TListBoxTabs::FontChanged() { FitScrollWidth(); }
