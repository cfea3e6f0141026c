// Docking toolbars: docks on the four sides of a form, toolbars that dock there, float or hide,
// and the buttons and separators on them.
//
// A TDock97 is one side of a form's tool bar area. A TToolbar97 docks on the dock its DockedTo
// names (none: it floats); its controls are its buttons and separators, in order. A button or
// separator belongs to its owner (usually a form), not to the toolbar it sits on, and moves to
// another toolbar with SetToolbar, keeping its glyph, hint, enabled state and click event; a
// toolbar that is destroyed lets its controls go rather than destroying them.
//
// A toolbar's Visible is its own setting, whether or not its form is on screen: hiding it (from
// the program, or by the user closing a floating toolbar) clears it, showing sets it. Docking a
// toolbar on a dock of another form moves it to that form with its controls; DockedTo null floats
// it as a small window of its own over its form. Its Name is its component name (the object
// name); Caption is the title shown when it floats. ToolbarsOf lists the toolbars of an owner in
// their creation order, as a form's components are listed.
//
// A button with a GroupIndex other than 0 stays down when clicked, and the other buttons of its
// toolbar with that GroupIndex come up.
#pragma once

#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "vcl/forms.h"

class QMenu;
class QWidgetAction;
class TToolbar97;

enum TDockPosition { dpTop, dpBottom, dpLeft, dpRight };

class TDock97 final : public QObject {
  public:
    TDock97(TForm* form, TDockPosition position);
    ~TDock97() override;
    TForm* Form() const { return form_; }
    TDockPosition Position() const { return position_; }
    Qt::ToolBarArea Area() const;
    bool BoundLines() const { return bound_lines_; }
    void SetBoundLines(bool lines) { bound_lines_ = lines; }
    QMenu* PopupMenu() const { return popup_; }
    void SetPopupMenu(QMenu* popup) { popup_ = popup; }
    // The toolbars docked here, in their order on the dock.
    const std::vector<TToolbar97*>& Toolbars() const { return toolbars_; }

  private:
    friend class TToolbar97;
    TForm* form_;
    TDockPosition position_;
    std::vector<TToolbar97*> toolbars_;
    bool bound_lines_ = false;
    QMenu* popup_ = nullptr;
};

// What buttons and separators share: their place on a toolbar.
class TToolbarItem97 {
  public:
    TToolbar97* Toolbar() const { return toolbar_; }
    // Appends the control to toolbar (taking it off the one it was on); null takes it off.
    void SetToolbar(TToolbar97* toolbar);
    QWidgetAction* Action() const { return action_; }
    // Whether the control takes its place on a toolbar; it keeps this on every toolbar.
    bool Visible() const;
    void SetVisible(bool visible);

  protected:
    TToolbarItem97(QWidget* self, QObject* owner);
    ~TToolbarItem97();

  private:
    friend class TToolbar97;
    QWidget* self_;
    QWidgetAction* action_;
    TToolbar97* toolbar_ = nullptr;
};

class TToolbar97 final : public QToolBar {
  public:
    TToolbar97(QObject* owner, TForm* form);
    ~TToolbar97() override;

    std::string Name() const { return objectName().toStdString(); }
    void SetName(const std::string& name) { setObjectName(QString::fromStdString(name)); }
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    TDock97* DockedTo() const { return dock_; }
    // Docks the toolbar at the end of dock (a dock of another form moves it there); null floats it.
    void SetDockedTo(TDock97* dock);
    bool Floating() const { return dock_ == nullptr && isWindow(); }
    // The place on its dock, 0 first; setting it moves the toolbar there.
    int DockPos() const;
    void SetDockPos(int pos);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool CloseButton() const { return close_button_; }
    void SetCloseButton(bool close_button);
    TForm* Form() const { return form_; }

    // The toolbars owner has made, in creation order; the one of that name, or null.
    static std::vector<TToolbar97*> ToolbarsOf(const QObject* owner);
    static TToolbar97* FindToolbar(const QObject* owner, const std::string& name);
    QMenu* PopupMenu() const { return popup_; }
    void SetPopupMenu(QMenu* popup) { popup_ = popup; }
    QObject* Owner() const { return owner_; }

    int ControlCount() const;
    QWidget* Controls(int index) const;
    TToolbarItem97* Item(int index) const;

  protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

  private:
    friend class TDock97;
    void Undock();

    QObject* owner_;
    TForm* form_;
    int tag_ = 0;
    TDock97* dock_ = nullptr;
    QMenu* popup_ = nullptr;
    bool visible_ = true;
    bool close_button_ = true;
};

class TToolbarButton97 final : public QToolButton, public TToolbarItem97 {
  public:
    explicit TToolbarButton97(QObject* owner);
    QPixmap Glyph() const { return glyph_; }
    void SetGlyph(const QPixmap& glyph);
    int NumGlyphs() const { return num_glyphs_; }
    void SetNumGlyphs(int count);
    std::string Hint() const;
    void SetHint(const std::string& hint);
    bool ShowHint() const { return show_hint_; }
    void SetShowHint(bool show);
    int GroupIndex() const { return group_index_; }
    void SetGroupIndex(int index);
    bool Down() const { return isChecked(); }
    void SetDown(bool down);
    std::function<void()> OnClick;

  protected:
    bool event(QEvent* event) override;

  private:
    void UpdateIcon();
    void Clicked();
    QPixmap glyph_;
    int num_glyphs_ = 1;
    bool show_hint_ = false;
    int group_index_ = 0;
};

class TToolbarSep97 final : public QWidget, public TToolbarItem97 {
  public:
    explicit TToolbarSep97(QObject* owner);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool Across() const;  // on a vertical toolbar
};
