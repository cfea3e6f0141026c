// A list box whose items may hold tabs: they are expanded at stops that the owner sets in dialog
// units or in pixels, and the list box's horizontal scrolling extent is kept as wide as its
// widest item measured with those stops (plus the width of "X"), so the box scrolls sideways
// exactly when an item is wider than it.
//
// Adding or inserting an item measures that item only and can only widen the extent; deleting an
// item or changing the font measures all items; clearing the list sets the extent to 0. Up to 41
// stops are kept; more are ignored. The dialog base unit is taken when the list box is created.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/std_ctrls.h"

// The width of text with its tabs expanded, as the platform's tabbed-text measuring does: with no
// stop, tabs stand every default_spacing pixels; with one, every multiple of it; with several, at
// each stop in turn, and past the last stop every default_spacing pixels on from it.
int TabbedTextWidth(std::string_view text, const std::vector<int>& stops, int default_spacing,
                    const std::function<int(std::string_view)>& measure);

class TListBoxTabs final : public TListBox {
  public:
    explicit TListBoxTabs(QWidget* parent);

    void SetTabsDlg(const std::vector<int>& tabs);
    void SetTabsPix(const std::vector<int>& tabs);
    int ScrollWidth() const;
    void SetScrollWidth(int width);
    int TabStopPix(int i) const { return tabs_pix_[static_cast<std::size_t>(i)]; }
    int TabStopDlg(int i) const { return tabs_dlg_[static_cast<std::size_t>(i)]; }
    int TabHigh() const { return tab_high_; }
    int DialogBaseX() const { return dialog_base_x_; }
    int TextExtent(const std::string& text) const;
    // The conversions of a stop for a horizontal dialog base unit (0: no conversion, 0).
    static int DialogToPixels(int dialog_units, int base_x);
    static int PixelsToDialog(int pixels, int base_x);
    void FitScrollWidth();
    void GrowScrollWidth(const std::string& text);

    LRESULT Perform(UINT msg, WPARAM wparam, LPARAM lparam) override;

  protected:
    void FontChanged() override;

  private:
    void HandStops();

    int dialog_base_x_ = 0;
    std::array<int, 41> tabs_dlg_{};
    std::array<int, 41> tabs_pix_{};
    int tab_high_ = 0;
};
