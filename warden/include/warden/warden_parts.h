// Pieces that the Warden window's sources share: the grid's column titles and tips, a relay of a
// widget's resize events to a handler, and the hookup of a popup menu to a control. Internal to
// the window's sources.
#pragma once

#include <QEvent>
#include <QObject>
#include <functional>
#include <utility>

class QWidget;
class TPopupMenu;

inline constexpr const char* kGridHeaders[9] = {"Name", "NS", " R", " W", " X",
                                                " D",   "CP", "TO", "ALL"};
inline constexpr const char* kGridColumnNames[9] = {
    "Item Name", "None Specified",    "Read",           "Write",          "Execute",
    "Delete",    "Change Permission", "Take Ownership", "All Permissions"};

// Calls the handler after each resize of the watched widget (its parent).
class ResizeRelay final : public QObject {
  public:
    ResizeRelay(QObject* watched, std::function<void()> handler)
        : QObject(watched), handler_(std::move(handler)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && handler_) handler_();
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> handler_;
};

// Opens popup where the user asks for the control's context menu.
void AttachPopup(QWidget* control, TPopupMenu* popup);

// The busy cursor of the windowed program.
void WardenBusy(bool busy);
