#include "toolbar97/toolbar97.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QWidgetAction>

// ---- TDock97 -----------------------------------------------------------------------------------

TDock97::TDock97(TForm* form, TDockPosition position)
    : QObject(form), form_(form), position_(position) {}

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
    action_->releaseWidget(self_);
    self_->setParent(nullptr);
    QWidget* self = self_;
    (void)self;
    action_->deleteLater();
}

void TToolbarItem97::SetToolbar(TToolbar97* toolbar) {
    if (toolbar_) toolbar_->removeAction(action_);
    toolbar_ = toolbar;
    if (toolbar) {
        toolbar->addAction(action_);
        self_->show();
    }
}

// ---- TToolbar97 --------------------------------------------------------------------------------

TToolbar97::TToolbar97(QObject* owner, TForm* form) : QToolBar(form), owner_(owner) {
    setFloatable(true);
    setMovable(true);
    setIconSize(QSize(22, 22));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

TToolbar97::~TToolbar97() {
    // The controls belong to their owner: let them go, do not take them along.
    while (ControlCount() > 0) Item(0)->SetToolbar(nullptr);
}

std::string TToolbar97::Caption() const { return windowTitle().toStdString(); }

void TToolbar97::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
    setObjectName(QString::fromStdString(caption));
}

void TToolbar97::SetDockedTo(TDock97* dock) {
    dock_ = dock;
    if (dock) {
        bool hidden = isHidden();
        dock->Form()->addToolBar(dock->Area(), this);
        if (!hidden) show();
    }
}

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
    connect(this, &QToolButton::clicked, this, [this] {
        if (OnClick) GuardEvent(OnClick);
    });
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

void TToolbarSep97::paintEvent(QPaintEvent*) {
    QPainter p(this);
    int x = width() / 2 - 1;
    p.setPen(ColorToQColor(clBtnShadow));
    p.drawLine(x, 2, x, height() - 3);
    p.setPen(ColorToQColor(clBtnHighlight));
    p.drawLine(x + 1, 2, x + 1, height() - 3);
}
