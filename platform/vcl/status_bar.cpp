/*
 * Shows either one line of simple text or a row of panels in a Qt status bar. Text goes straight
 * to a label, while changes of mode, panel count or width are stored first and then applied by
 * UpdateLayout, which derives visibility and widths from that state.
 */
#include <QLabel>
#include <QMainWindow>

#include "vcl/com_ctrls.h"

void TStatusPanel::SetText(const std::string& text) {
    text_ = text;
    label_->setText(QString::fromStdString(text));
}

void TStatusPanel::SetWidth(int width) {
    width_ = width;
    owner_->UpdateLayout();
}

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent), simple_(new QLabel(this)) {
    setSizeGripEnabled(false);
    simple_->setObjectName("SimpleText");
    addWidget(simple_, 1);
    if (auto* window = dynamic_cast<QMainWindow*>(parent)) window->setStatusBar(this);
    UpdateLayout();
}

TStatusBar::~TStatusBar() = default;

void TStatusBar::SetSimplePanel(bool simple) {
    simple_panel_ = simple;
    UpdateLayout();
}

void TStatusBar::SetSimpleText(const std::string& text) {
    simple_text_ = text;
    simple_->setText(QString::fromStdString(text));
}

TStatusPanel* TStatusBar::Panels(int index) const {
    return index >= 0 && index < PanelCount() ? panels_[static_cast<std::size_t>(index)].get()
                                              : nullptr;
}

// The width is stored directly, not through SetWidth, so the layout runs once, after the panel is
// in the list. The former last panel then gets its fixed width.
TStatusPanel* TStatusBar::AddPanel(int width) {
    auto* label = new QLabel(this);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setObjectName(QString("Panel%1").arg(PanelCount()));
    addWidget(label);
    panels_.push_back(std::unique_ptr<TStatusPanel>(new TStatusPanel(this, label)));
    panels_.back()->width_ = width;
    UpdateLayout();
    return panels_.back().get();
}

void TStatusBar::ClearPanels() {
    for (auto& panel : panels_) {
        // The label is reached through its panel, so it must go before panels_ is cleared.
        removeWidget(panel->label_);
        delete panel->label_;
    }
    panels_.clear();
    UpdateLayout();
}

void TStatusBar::UpdateLayout() {
    // A bar without panels shows the simple text even when simple mode is off.
    simple_->setVisible(simple_panel_ || panels_.empty());
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        QLabel* label = panels_[i]->label_;
        label->setVisible(!simple_panel_);
        // The last panel takes what is left, as the platform's last part does.
        if (i + 1 == panels_.size()) {
            // The maximum is lifted because an earlier layout may have fixed it. Widths 50 and 80
            // give a first panel of exactly 50 and a last one of at least 80.
            label->setMinimumWidth(panels_[i]->width_);
            label->setMaximumWidth(QWIDGETSIZE_MAX);
        } else {
            label->setFixedWidth(panels_[i]->width_);
        }
    }
}

std::string TStatusBar::Shown() const {
    if (simple_panel_ || panels_.empty()) return simple_text_;
    std::string shown;
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        // Empty panels keep their place: "a", "" and "c" give "a||c".
        if (i) shown += "|";
        shown += panels_[i]->text_;
    }
    return shown;
}
