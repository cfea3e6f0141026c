/*
 * Translates colours, cursors, mouse buttons and shift states between their VCL forms and Qt's,
 * and lays out aligned child widgets. Per-widget settings live in dynamic properties, so plain
 * QWidgets can carry them without a common base class. Setting an alignment gives the parent a
 * watcher object, which listens to the events of the parent and its aligned children and repeats
 * the layout when one of them changes.
 */
#include "vcl/controls.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QPalette>
#include <QVariant>
#include <QWidget>
#include <map>

// A colour without the system bits holds red in its lowest byte: 0xFF8000 gives red 0x00, green
// 0x80 and blue 0xFF. System colours are looked up in the application palette at the time of the
// call, and those without a case of their own get its Window colour.
QColor ColorToQColor(TColor color) {
    if (color & clSystemColor) {
        const QPalette palette = QGuiApplication::palette();
        switch (color) {
            case clWindow:
                return palette.color(QPalette::Base);
            case clBtnFace:
            default:
                // Forms paint the palette's Window colour; the face of a panel is the same.
                return palette.color(QPalette::Window);
        }
    }
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// Plain colours pass through unchanged. A system colour becomes the value it has now, so a stored
// result does not follow later palette changes.
TColor ColorToRGB(TColor color) {
    return (color & clSystemColor) ? QColorToColor(ColorToQColor(color)) : color;
}

// Packs red lowest, the reverse of ColorToQColor: red 255, green 128, blue 0 gives 255 + 128 * 256
// = 0x0080FF. Alpha is dropped.
TColor QColorToColor(const QColor& color) {
    return static_cast<TColor>(color.red() | (color.green() << 8) | (color.blue() << 16));
}

namespace vcl_detail {
// A local static is built on first use, so the table is ready even for callers that run during
// static initialisation. The reference lets callers add entries.
std::map<TCursor, QCursor>& RegisteredCursors() {
    static std::map<TCursor, QCursor> cursors;
    return cursors;
}
}  // namespace vcl_detail

// The built-in numbers are matched first, so an entry registered under one of them has no effect.
// A number found in neither place gives the arrow.
QCursor CursorToQCursor(TCursor cursor) {
    switch (cursor) {
        case crDefault:
        case crArrow:
            return QCursor(Qt::ArrowCursor);
        case crNone:
            return QCursor(Qt::BlankCursor);
        case crCross:
            return QCursor(Qt::CrossCursor);
        case crIBeam:
            return QCursor(Qt::IBeamCursor);
        case crSizeNESW:
            return QCursor(Qt::SizeBDiagCursor);
        case crSizeNS:
            return QCursor(Qt::SizeVerCursor);
        case crSizeNWSE:
            return QCursor(Qt::SizeFDiagCursor);
        case crSizeWE:
            return QCursor(Qt::SizeHorCursor);
        case crUpArrow:
            return QCursor(Qt::UpArrowCursor);
        case crHourGlass:
            return QCursor(Qt::WaitCursor);
        case crDrag:
            return QCursor(Qt::DragMoveCursor);
        case crNoDrop:
            return QCursor(Qt::ForbiddenCursor);
        case crHSplit:
            return QCursor(Qt::SplitHCursor);
        case crVSplit:
            return QCursor(Qt::SplitVCursor);
        default:
            break;
    }
    auto& cursors = vcl_detail::RegisteredCursors();
    auto it = cursors.find(cursor);
    return it != cursors.end() ? it->second : QCursor(Qt::ArrowCursor);
}

namespace {

// Holds the alignment as an int on the widget. A widget without the property reads as 0, which the
// code here relies on being alNone.
constexpr const char* kAlignProperty = "vclAlign";

// Watches a parent (resizes, children coming and going) and its aligned children (shown, hidden,
// resized), and lays the children out again. One per parent, owned by it.
class AlignWatcher final : public QObject {
  public:
    // Being a QObject child of the parent, the watcher is destroyed along with it.
    explicit AlignWatcher(QWidget* parent) : QObject(parent), parent_(parent) {
        parent->installEventFilter(this);
    }

    void Watch(QWidget* child) {
        // The mark keeps repeated calls from installing the filter again.
        if (!child->property("vclAlignWatched").toBool()) {
            child->setProperty("vclAlignWatched", true);
            child->installEventFilter(this);
        }
    }

    // Only widgets are given this filter, so the cast holds. A child that has since moved to
    // another parent is ignored. The result is false throughout, so the events still reach their
    // widgets.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent_) {
            switch (event->type()) {
                case QEvent::Resize:
                case QEvent::ChildRemoved:
                case QEvent::Show:
                    Realign();
                    break;
                default:
                    break;
            }
        } else if (static_cast<QWidget*>(watched)->parentWidget() == parent_) {
            switch (event->type()) {
                case QEvent::ShowToParent:
                case QEvent::HideToParent:
                case QEvent::Resize:
                    Realign();
                    break;
                default:
                    break;
            }
        }
        return false;
    }

    // Hands out the parent's contents from the outside in; rest is what is still free. In an area
    // of 200 x 100, a top child 20 high gets 200 x 20, a left child 50 wide then gets 50 x 80, and
    // the client child the remaining 150 x 80.
    void Realign() {
        if (busy_) return;  // setting a child's geometry reports back here
        busy_ = true;
        QRect rest = parent_->contentsRect();
        // The order decides the corners: top and bottom children span the full width, left and
        // right ones only the height left between them.
        const TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient};
        for (TAlign align : order) {
            // Children with the same alignment are placed in the parent's child order, so the
            // first one lies outermost.
            for (QObject* object : parent_->children()) {
                // Hidden children give up their space, and windows that merely belong to this
                // parent take no part.
                auto* child = qobject_cast<QWidget*>(object);
                if (!child || child->isWindow() || child->isHidden() || GetAlign(child) != align)
                    continue;
                QRect r;
                switch (align) {
                    case alTop:
                        r = QRect(rest.left(), rest.top(), rest.width(), child->height());
                        rest.setTop(rest.top() + child->height());
                        break;
                    case alBottom:
                        // QRect::bottom() is the last row inside, hence the + 1. With rows 0 to 99
                        // and a child 30 high, the child starts at 99 + 1 - 30 = 70 and rest ends
                        // at 69.
                        r = QRect(rest.left(), rest.bottom() + 1 - child->height(), rest.width(),
                                  child->height());
                        rest.setBottom(rest.bottom() - child->height());
                        break;
                    case alLeft:
                        r = QRect(rest.left(), rest.top(), child->width(), rest.height());
                        rest.setLeft(rest.left() + child->width());
                        break;
                    case alRight:
                        r = QRect(rest.right() + 1 - child->width(), rest.top(), child->width(),
                                  rest.height());
                        rest.setRight(rest.right() - child->width());
                        break;
                    default:
                        // Nothing is taken from rest, so several client children share the same
                        // area.
                        r = rest;
                        break;
                }
                // Earlier children may need more than there is: a top child 80 high in an area 50
                // high leaves a height of -30.
                if (r.width() < 0) r.setWidth(0);
                if (r.height() < 0) r.setHeight(0);
                // Skipping an unchanged geometry saves needless resize events.
                if (child->geometry() != r) child->setGeometry(r);
            }
        }
        busy_ = false;
    }

  private:
    QWidget* parent_;
    bool busy_ = false;
};

// Finds the watcher through a property on the parent. It is stored as a plain QObject pointer, and
// with create false a parent without one yields null.
AlignWatcher* WatcherOf(QWidget* parent, bool create) {
    auto* watcher =
        static_cast<AlignWatcher*>(parent->property("vclAlignWatcher").value<QObject*>());
    if (!watcher && create) {
        watcher = new AlignWatcher(parent);
        parent->setProperty("vclAlignWatcher", QVariant::fromValue<QObject*>(watcher));
    }
    return watcher;
}

}  // namespace

// A control without a parent just remembers its alignment; AlignControls on the later parent picks
// it up. Changing to alNone frees the space for the others, while the control keeps its last
// geometry.
void SetAlign(QWidget* control, TAlign align) {
    control->setProperty(kAlignProperty, static_cast<int>(align));
    if (QWidget* parent = control->parentWidget()) {
        AlignWatcher* watcher = WatcherOf(parent, true);
        watcher->Watch(control);
        watcher->Realign();
    }
}

TAlign GetAlign(const QWidget* control) {
    return static_cast<TAlign>(control->property(kAlignProperty).toInt());
}

void AlignControls(QWidget* parent) {
    AlignWatcher* watcher = WatcherOf(parent, false);
    if (!watcher) {
        // A parent with no aligned children is left without a watcher and its event filter.
        bool any = false;
        for (QObject* object : parent->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (child && GetAlign(child) != alNone) any = true;
        }
        if (!any) return;
        watcher = WatcherOf(parent, true);
    }
    // Catches children that got their alignment before they got this parent.
    for (QObject* object : parent->children())
        if (auto* child = qobject_cast<QWidget*>(object); child && GetAlign(child) != alNone)
            watcher->Watch(child);
    watcher->Realign();
}

#include <QMouseEvent>

TMouseButton MouseButtonOf(const QMouseEvent* event) {
    switch (event->button()) {
        case Qt::RightButton:
            return mbRight;
        case Qt::MiddleButton:
            return mbMiddle;
        // Also reached for events without a button, such as moves, which therefore report mbLeft.
        default:
            return mbLeft;
    }
}

TShiftState ShiftStateOf(const QInputEvent* event) {
    TShiftState state = 0;
    Qt::KeyboardModifiers mods = event->modifiers();
    if (mods & Qt::ShiftModifier) state |= ssShift;
    if (mods & Qt::AltModifier) state |= ssAlt;
    if (mods & Qt::ControlModifier) state |= ssCtrl;
    if (auto* mouse = dynamic_cast<const QMouseEvent*>(event)) {
        // On a release, buttons() no longer contains the button that was let go, so button() is
        // added to keep it in the state.
        Qt::MouseButtons buttons = mouse->buttons() | mouse->button();
        if (buttons & Qt::LeftButton) state |= ssLeft;
        if (buttons & Qt::RightButton) state |= ssRight;
        if (buttons & Qt::MiddleButton) state |= ssMiddle;
        if (mouse->type() == QEvent::MouseButtonDblClick) state |= ssDouble;
    }
    return state;
}

void SetControlCursor(QWidget* control, TCursor cursor) {
    // The number is kept because it cannot be recovered from the QCursor. For crDefault the
    // widget's own cursor is removed, and it shows its parent's again.
    control->setProperty("vclCursor", static_cast<int>(cursor));
    if (cursor == crDefault)
        control->unsetCursor();
    else
        control->setCursor(CursorToQCursor(cursor));
}

TCursor ControlCursor(const QWidget* control) {
    return static_cast<TCursor>(control->property("vclCursor").toInt());
}

bool ControlVisible(const QWidget* control) {
    if (control->isWindow()) return control->isVisible();
    // A child is shown with its window unless it was hidden itself.
    return !control->isHidden() || !control->testAttribute(Qt::WA_WState_ExplicitShowHide);
}
