/*
 * Toolbars that dock at the edges of a form or float beside it, built on Qt's main window
 * toolbars. A dock keeps an ordered list of its bars and each docked bar points back to its dock,
 * so both sides change together in docking, undocking and destruction. Controls reach a bar
 * through a widget action, which carries their place and visibility. The bar remembers its wanted
 * visibility apart from Qt's state, and a file-wide counter marks the moves during which Qt's show
 * and hide events are ignored.
 */
#include "toolbar97/toolbar97.h"

#include <QContextMenuEvent>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QWidgetAction>
#include <algorithm>

// ---- TDock97 -----------------------------------------------------------------------------------

TDock97::TDock97(TForm* form, TDockPosition position)
    : QObject(form), form_(form), position_(position) {}

TDock97::~TDock97() {
    // Bars can outlive their dock; without this their later Undock would reach into a destroyed
    // list.
    for (TToolbar97* bar : toolbars_) bar->dock_ = nullptr;
}

Qt::ToolBarArea TDock97::Area() const {
    switch (position_) {
        case dpBottom:
            return Qt::BottomToolBarArea;
        case dpLeft:
            return Qt::LeftToolBarArea;
        case dpRight:
            return Qt::RightToolBarArea;
        default:
            return Qt::TopToolBarArea;
    }
}

// ---- TToolbarItem97 ----------------------------------------------------------------------------

TToolbarItem97::TToolbarItem97(QWidget* self, QObject* owner)
    : self_(self), action_(new QWidgetAction(owner)) {}

TToolbarItem97::~TToolbarItem97() {
    // The control goes first; its action, which held it, must not try to delete it again.
    if (toolbar_) toolbar_->removeAction(action_);
    // The action holds the control as its default widget, so the loan and the parent link both end
    // before the control is gone.
    action_->releaseWidget(self_);
    self_->setParent(nullptr);
    QWidget* self = self_;
    (void)self;
    // Deleting a widget action deletes its default widget too, which here is the control being
    // destroyed. The deferred delete lets the control finish first.
    action_->deleteLater();
}

void TToolbarItem97::SetToolbar(TToolbar97* toolbar) {
    // A widget action lends its default widget to one container at a time, so the old toolbar has
    // to give it back before the new one asks. A null toolbar just detaches the control.
    if (toolbar_) toolbar_->removeAction(action_);
    toolbar_ = toolbar;
    if (toolbar) {
        toolbar->addAction(action_);
        self_->show();
    }
}

// Qt lays out a toolbar's widgets by the visibility of their actions, so the action is asked and
// set, not the control.
bool TToolbarItem97::Visible() const { return action_->isVisible(); }

void TToolbarItem97::SetVisible(bool visible) { action_->setVisible(visible); }

// ---- TToolbar97 --------------------------------------------------------------------------------

namespace {
// Every toolbar in creation order: the order in which a form's components are listed.
std::vector<TToolbar97*>& AllToolbars() {
    // Built on first use, so it exists however early the first toolbar is created.
    static std::vector<TToolbar97*> toolbars;
    return toolbars;
}

// Moves of a toolbar between forms and docks show and hide it on the way; those are not the
// user's or the program's choice of its visibility.
int g_moving = 0;
// A count, not a flag: when guards overlap, the end of the inner one leaves the outer in force.
struct Moving {
    Moving() { ++g_moving; }
    ~Moving() { --g_moving; }
};
}  // namespace

TToolbar97::TToolbar97(QObject* owner, TForm* form) : QToolBar(form), owner_(owner), form_(form) {
    setFloatable(true);
    setMovable(true);
    setIconSize(QSize(22, 22));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    AllToolbars().push_back(this);
}

// Each pass detaches the control at index 0 and the rest move up, until none is left. The dock and
// the list of all toolbars hold plain pointers, so the bar leaves both.
TToolbar97::~TToolbar97() {
    // The controls belong to their owner: let them go, do not take them along.
    while (ControlCount() > 0) Item(0)->SetToolbar(nullptr);
    Undock();
    auto& all = AllToolbars();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

std::vector<TToolbar97*> TToolbar97::ToolbarsOf(const QObject* owner) {
    std::vector<TToolbar97*> owned;
    for (TToolbar97* bar : AllToolbars())
        if (bar->owner_ == owner) owned.push_back(bar);
    return owned;
}

TToolbar97* TToolbar97::FindToolbar(const QObject* owner, const std::string& name) {
    // The match is exact, case included; of two bars with one owner and name, the older is found.
    for (TToolbar97* bar : AllToolbars())
        if (bar->owner_ == owner && bar->Name() == name) return bar;
    return nullptr;
}

std::string TToolbar97::Caption() const { return windowTitle().toStdString(); }

void TToolbar97::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

void TToolbar97::Undock() {
    if (!dock_) return;
    auto& bars = dock_->toolbars_;
    bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
    dock_ = nullptr;
}

// Null makes the bar float. The old dock and window are left before the new parent is set, and a
// docked bar goes to the end of its dock's list, even when it was already there.
void TToolbar97::SetDockedTo(TDock97* dock) {
    Moving moving;
    Undock();
    if (auto* window = qobject_cast<QMainWindow*>(parentWidget());
        window && window->toolBarArea(this) != Qt::NoToolBarArea)
        window->removeToolBar(this);
    if (dock) {
        form_ = dock->Form();
        setParent(form_);  // a floating toolbar stops being a window of its own
        form_->addToolBar(dock->Area(), this);
        dock_ = dock;
        dock->toolbars_.push_back(this);
    } else {
        // Window flags are fixed as the bar becomes a window, so the close button is decided here
        // from close_button_.
        Qt::WindowFlags flags = Qt::Tool | Qt::WindowTitleHint;
        if (!close_button_)
            flags |= Qt::CustomizeWindowHint;
        else
            flags |= Qt::WindowCloseButtonHint;
        setParent(form_, flags);
        if (form_) move(form_->geometry().topLeft() + QPoint(40, 40));
    }
    // Changing the parent hides a widget; the remembered choice is put back.
    setVisible(visible_);
}

int TToolbar97::DockPos() const {
    if (!dock_) return -1;
    const auto& bars = dock_->toolbars_;
    return static_cast<int>(std::find(bars.begin(), bars.end(), this) - bars.begin());
}

void TToolbar97::SetDockPos(int pos) {
    if (!dock_) return;
    Moving moving;
    auto& bars = dock_->toolbars_;
    bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
    // The bar is already out of the list, so its size is the last valid place. With three bars two
    // remain: 7 becomes 2, the end, and -1 becomes 0.
    pos = std::clamp(pos, 0, static_cast<int>(bars.size()));
    bars.insert(bars.begin() + pos, this);
    // Adding a toolbar again puts it last: adding all in order lays the dock out in order.
    for (TToolbar97* bar : bars) {
        bool shown = bar->visible_;
        dock_->Form()->addToolBar(dock_->Area(), bar);
        bar->setVisible(shown);
    }
}

void TToolbar97::SetVisible(bool visible) {
    // Stored by hand, because the guard below keeps event() from recording the change.
    visible_ = visible;
    Moving moving;
    setVisible(visible);
}

void TToolbar97::SetCloseButton(bool close_button) {
    close_button_ = close_button;
    if (Floating()) SetDockedTo(nullptr);  // takes the new title bar
}

bool TToolbar97::event(QEvent* event) {
    // Visible follows what is done to the toolbar itself, never its form being shown or hidden.
    if (g_moving == 0) {
        // This catches changes made past SetVisible, such as the user closing a floating bar.
        if (event->type() == QEvent::HideToParent) visible_ = false;
        if (event->type() == QEvent::ShowToParent) visible_ = true;
    }
    return QToolBar::event(event);
}

// Counts widget actions only, as Controls does, so both agree on indexes. With a plain action
// followed by two controls the count is 2, and index 0 is the first control.
int TToolbar97::ControlCount() const {
    int count = 0;
    for (QAction* action : actions())
        if (qobject_cast<QWidgetAction*>(action)) ++count;
    return count;
}

TToolbarItem97* TToolbar97::Item(int index) const {
    QWidget* control = Controls(index);
    if (auto* button = dynamic_cast<TToolbarButton97*>(control)) return button;
    if (auto* sep = dynamic_cast<TToolbarSep97*>(control)) return sep;
    return nullptr;
}

QWidget* TToolbar97::Controls(int index) const {
    int i = 0;
    for (QAction* action : actions()) {
        auto* widget_action = qobject_cast<QWidgetAction*>(action);
        if (!widget_action) continue;
        if (i++ == index) return widget_action->defaultWidget();
    }
    return nullptr;
}

void TToolbar97::contextMenuEvent(QContextMenuEvent* event) {
    // The bar's own menu wins over its dock's. The event is accepted even without a menu, so it
    // does not travel on to the form.
    QMenu* popup = popup_ ? popup_ : dock_ ? dock_->PopupMenu() : nullptr;
    if (popup) popup->popup(event->globalPos());
    event->accept();
}

// ---- TToolbarButton97 --------------------------------------------------------------------------

TToolbarButton97::TToolbarButton97(QObject* owner)
    : QToolButton(nullptr), TToolbarItem97(this, owner) {
    Action()->setDefaultWidget(this);
    setAutoRaise(true);
    setIconSize(QSize(22, 22));
    connect(this, &QToolButton::clicked, this, &TToolbarButton97::Clicked);
}

void TToolbarButton97::Clicked() {
    if (group_index_ != 0) SetDown(true);  // a grouped button stays down when clicked again
    if (OnClick) GuardEvent(OnClick);
}

void TToolbarButton97::SetGroupIndex(int index) {
    group_index_ = index;
    setCheckable(index != 0);
}

void TToolbarButton97::SetDown(bool down) {
    if (group_index_ == 0) return;
    // Releasing a button may leave its group with none down. Pressing one releases the others of
    // its group on the same toolbar; setChecked sends no click, so their OnClick does not run.
    setChecked(down);
    if (!down || !Toolbar()) return;
    for (int i = 0; i < Toolbar()->ControlCount(); ++i)
        if (auto* other = dynamic_cast<TToolbarButton97*>(Toolbar()->Controls(i));
            other && other != this && other->group_index_ == group_index_)
            other->setChecked(false);
}

void TToolbarButton97::SetGlyph(const QPixmap& glyph) {
    glyph_ = glyph;
    UpdateIcon();
}

void TToolbarButton97::SetNumGlyphs(int count) {
    num_glyphs_ = std::max(1, count);
    UpdateIcon();
}

void TToolbarButton97::UpdateIcon() {
    // A strip of glyphs side by side: the first for the enabled state, the second for disabled.
    QIcon icon;
    if (!glyph_.isNull()) {
        // SetNumGlyphs keeps the divisor at 1 or more. A strip 44 wide with two glyphs gives w =
        // 22: the enabled picture starts at 0, the disabled one at 22.
        int w = glyph_.width() / num_glyphs_;
        icon.addPixmap(glyph_.copy(0, 0, w, glyph_.height()), QIcon::Normal);
        if (num_glyphs_ >= 2)
            icon.addPixmap(glyph_.copy(w, 0, w, glyph_.height()), QIcon::Disabled);
        setIconSize(QSize(w, glyph_.height()));
    }
    setIcon(icon);
}

std::string TToolbarButton97::Hint() const { return toolTip().toStdString(); }

void TToolbarButton97::SetHint(const std::string& hint) {
    setToolTip(QString::fromStdString(hint));
}

void TToolbarButton97::SetShowHint(bool show) { show_hint_ = show; }

bool TToolbarButton97::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && !show_hint_) return true;  // hints only when asked for
    return QToolButton::event(event);
}

// ---- TToolbarSep97 -----------------------------------------------------------------------------

TToolbarSep97::TToolbarSep97(QObject* owner) : QWidget(nullptr), TToolbarItem97(this, owner) {
    Action()->setDefaultWidget(this);
}

bool TToolbarSep97::Across() const {
    // Until it is placed on a toolbar the separator counts as upright.
    auto* bar = qobject_cast<const QToolBar*>(parentWidget());
    return bar && bar->orientation() == Qt::Vertical;
}

QSize TToolbarSep97::sizeHint() const {
    // On a toolbar docked at a side the buttons stand one below the other: the bar runs across.
    return Across() ? QSize(22, 6) : QSize(6, 22);
}

void TToolbarSep97::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (Across()) {
        // A shadow line with a highlight beside it looks engraved. At 22 by 6, y is 2: shadow in
        // row 2, highlight in row 3, both from x 2 to 19.
        int y = height() / 2 - 1;
        p.setPen(ColorToQColor(clBtnShadow));
        p.drawLine(2, y, width() - 3, y);
        p.setPen(ColorToQColor(clBtnHighlight));
        p.drawLine(2, y + 1, width() - 3, y + 1);
        return;
    }
    int x = width() / 2 - 1;
    p.setPen(ColorToQColor(clBtnShadow));
    p.drawLine(x, 2, x, height() - 3);
    p.setPen(ColorToQColor(clBtnHighlight));
    p.drawLine(x + 1, 2, x + 1, height() - 3);
}
