/*
 * Wraps Qt widgets so that captions and text are plain std::string values and user actions reach
 * optional handlers such as OnClick. Handlers are tested for being set and then run through
 * GuardEvent. Buttons also look up the form that holds them, which keeps track of the default and
 * cancel buttons and receives the modal result.
 */
#include "vcl/std_ctrls.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "vcl/forms.h"

// ---- TLabel ------------------------------------------------------------------------------------

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
    // Without this, Qt would guess the format and could render a caption such as "<b>x</b>" as
    // rich text.
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

std::string TLabel::Caption() const { return caption_; }

// A label's "&" marks the letter of its keyboard shortcut and "&&" stands for one "&"; neither
// marker is part of the text shown.
std::string LabelDisplayText(const std::string& caption) {
    std::string shown;
    shown.reserve(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            // A lone "&" at the end marks no letter and is dropped. Otherwise the character after
            // the marker is copied unread, so "A && &B" becomes "A & B".
            if (i + 1 == caption.size()) break;
            ++i;
        }
        shown += caption[i];
    }
    return shown;
}

void TLabel::SetCaption(const std::string& caption) {
    // The raw caption is kept because the markers cannot be recovered from the shown text;
    // Caption() returns it with them.
    caption_ = caption;
    setText(QString::fromStdString(LabelDisplayText(caption)));
    if (auto_size_) adjustSize();
}

void TLabel::SetAutoSize(bool auto_size) {
    auto_size_ = auto_size;
    if (auto_size) adjustSize();
}

void TLabel::SetWordWrap(bool wrap) { setWordWrap(wrap); }

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // Qt sends the release to the widget that was pressed, even when the pointer has left it, so
    // the position test lets a user cancel a click by dragging off the label.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        OnClick)
        GuardEvent(OnClick);
}

// ---- TEdit -------------------------------------------------------------------------------------

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
    // textChanged also fires for changes made by code, so SetText with a different text runs
    // OnChange too.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange) GuardEvent(OnChange);
    });
}

std::string TEdit::Text() const { return text().toStdString(); }

void TEdit::SetText(const std::string& text) { setText(QString::fromStdString(text)); }

void TEdit::SetColor(TColor color) {
    color_ = color;
    QPalette p = palette();
    p.setColor(QPalette::Base, ColorToQColor(color));
    setPalette(p);
}

void TEdit::keyPressEvent(QKeyEvent* event) {
    // Keys that produce a character, Backspace included; Delete and the cursor keys produce none.
    QString text = event->text();
    // Control characters other than '\r' fail this test and go straight to QLineEdit without
    // reaching OnKeyPress.
    bool character =
        event->key() == Qt::Key_Backspace || (!text.isEmpty() && event->key() != Qt::Key_Delete &&
                                              (text.at(0).isPrint() || text.at(0) == QChar('\r')));
    if (character && OnKeyPress) {
        char key = event->key() == Qt::Key_Backspace ? '\b' : text.toLatin1().at(0);
        GuardEvent([&] { OnKeyPress(key); });
        // A handler swallows the key by setting it to 0; the edit then never sees the event and
        // its text stays as it was.
        if (key == 0) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

// ---- TCheckBox ---------------------------------------------------------------------------------

TCheckBox::TCheckBox(QWidget* parent) : QCheckBox(parent) {
    // toggled follows the state rather than the mouse, so a change of the check state by code runs
    // OnClick as well.
    connect(this, &QCheckBox::toggled, this, [this] {
        if (OnClick) GuardEvent(OnClick);
    });
}

std::string TCheckBox::Caption() const { return text().toStdString(); }

void TCheckBox::SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }

// ---- TGroupBox ---------------------------------------------------------------------------------

TGroupBox::TGroupBox(QWidget* parent) : QGroupBox(parent) {}

std::string TGroupBox::Caption() const { return title().toStdString(); }

void TGroupBox::SetCaption(const std::string& caption) {
    setTitle(QString::fromStdString(caption));
}

// ---- TButton -----------------------------------------------------------------------------------

namespace {
// Gives null while the widget's top-level window is not a TForm, so callers must test the result.
TForm* FormOf(const QWidget* widget) { return dynamic_cast<TForm*>(widget->window()); }
}  // namespace

TButton::TButton(QWidget* parent) : QPushButton(parent) {
    // Keeps Qt from treating the button as a default candidate in a dialog just because it has the
    // focus.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, &TButton::Clicked);
}

std::string TButton::Caption() const { return text().toStdString(); }

void TButton::SetCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }

bool TButton::Default() const {
    TForm* form = FormOf(this);
    return form && form->DefaultButton() == this;
}

// Clearing touches the form only if this button is its current default, so switching one button
// off cannot unseat another. The form is told only if the button is already inside it.
void TButton::SetDefault(bool is_default) {
    setDefault(is_default);
    if (TForm* form = FormOf(this)) {
        if (is_default)
            form->SetDefaultButton(this);
        else if (form->DefaultButton() == this)
            form->SetDefaultButton(nullptr);
    }
}

// Only the form records the cancel button, so a call made before the button is inside a form has
// no effect.
void TButton::SetCancel(bool is_cancel) {
    if (TForm* form = FormOf(this)) {
        if (is_cancel)
            form->SetCancelButton(this);
        else if (form->CancelButton() == this)
            form->SetCancelButton(nullptr);
    }
}

void TButton::Clicked() {
    // Zero means the button carries no modal result. Any other value is handed to the form before
    // OnClick runs, so the handler finds it already set.
    if (modal_result_ != 0)
        if (TForm* form = FormOf(this)) form->SetModalResult(modal_result_);
    if (OnClick) GuardEvent(OnClick);
}
