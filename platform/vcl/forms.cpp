/*
 * Runs a windowed program on top of Qt: its application object, its forms and their modal loops,
 * and the screen cursor. The TApplication constructor creates the Qt application, sets the global
 * pointer and installs the hooks for message boxes and worker threads. Forms are handed over
 * through Adopt, the first becoming the main form, and Run then processes events until Terminate
 * sets a flag. ShowModal runs a loop of the same kind inside it and watches that flag too.
 * Exceptions that reach the event dispatcher end in HandleException, and the destructor destroys
 * the forms in reverse order before it takes the hooks down.
 */
#include "vcl/forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>
#include <map>

#include "rtl/thread.h"
#include "vcl/std_ctrls.h"
#include "win/winhelp.h"

// Set by the TApplication constructor and cleared at the end of its destructor. Code that can run
// outside that span has to test it for null.
TApplication* Application = nullptr;
namespace {
TScreen g_screen;
}
TScreen* Screen = &g_screen;

namespace vcl_detail {
// Returns the map by reference, so SetCursors writes straight into the shared table.
std::map<TCursor, QCursor>& RegisteredCursors();
}

namespace {

// Catches whatever an event handler throws, where Qt delivers the event, and hands it to the
// application's default handler: an exception that crossed Qt's event loop would end the program.
class GuardedApplication final : public QApplication {
  public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            // The Qt application outlives the body of the TApplication destructor, so Application
            // can be null here. The exception is then swallowed without a message.
            if (Application) Application->HandleException(e);
        } catch (...) {
            if (Application) Application->HandleUnknownException();
        }
        // An event whose handler threw is reported to Qt as not handled.
        return false;
    }
};

// Tells which styles the user may not resize. For these the size has to be set with setFixedSize,
// because resize cannot go past equal minimum and maximum sizes.
bool FixedBorder(TFormBorderStyle style) {
    return style == bsSingle || style == bsDialog || style == bsNone || style == bsToolWindow;
}

}  // namespace

// ---- TForm -------------------------------------------------------------------------------------

TForm::TForm(QWidget* owner) : QMainWindow(owner, Qt::Window), client_(new QWidget(this)) {
    setCentralWidget(client_);
    client_->setObjectName("Client");
    // Closing must not delete the form: the application holds a pointer to it and deletes it in
    // its own destructor.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

// Does not call DoDestroy. Whoever deletes a form has to call that first, as the TApplication
// destructor does, if the destruction handlers are to run.
TForm::~TForm() = default;

std::string TForm::Caption() const { return windowTitle().toStdString(); }

void TForm::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

namespace {
// The height that menus and docked toolbars take from the window, worked out from their size
// hints so that it is right before the window is first laid out.
QSize NonClientSize(const QMainWindow* form) {
    int w = 0;
    int h = 0;
    // isHidden tells whether the widget itself was hidden. isVisible would be false for every
    // child of a window not shown yet, and the menu would then be left out.
    if (QWidget* menu = form->menuWidget(); menu && !menu->isHidden())
        h += menu->sizeHint().height();
    if (QStatusBar* status = form->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
        status && !status->isHidden())
        h += status->sizeHint().height();
    int top = 0, bottom = 0, left = 0, right = 0;
    // Bars in one area are counted as lying side by side, so the largest hint decides: top bars of
    // 30 and 26 take 30. Floating bars take no room from the window.
    for (QToolBar* bar : form->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (bar->isHidden() || bar->isFloating()) continue;
        QSize hint = bar->sizeHint();
        switch (form->toolBarArea(bar)) {
            case Qt::TopToolBarArea:
                top = std::max(top, hint.height());
                break;
            case Qt::BottomToolBarArea:
                bottom = std::max(bottom, hint.height());
                break;
            case Qt::LeftToolBarArea:
                left = std::max(left, hint.width());
                break;
            case Qt::RightToolBarArea:
                right = std::max(right, hint.width());
                break;
            default:
                break;
        }
    }
    // A menu of 22, a status bar of 20 and a top toolbar of 30 give a height of 72 and a width of
    // 0.
    return QSize(w + left + right, h + top + bottom);
}
}  // namespace

int TForm::ClientWidth() const { return width() - NonClientSize(this).width(); }
int TForm::ClientHeight() const { return height() - NonClientSize(this).height(); }

// The window is made wider than asked by whatever the side toolbars take: 400 with a left bar of
// 40 gives a window of 440. SetClientHeight does the same for the height.
void TForm::SetClientWidth(int width) {
    QSize size(width + NonClientSize(this).width(), height());
    if (FixedBorder(border_style_))
        setFixedSize(size);
    else
        resize(size);
    // Gives the client its new width at once, without waiting for the layout to run.
    client_->resize(width, client_->height());
}

void TForm::SetClientHeight(int height) {
    QSize size(width(), height + NonClientSize(this).height());
    if (FixedBorder(border_style_))
        setFixedSize(size);
    else
        resize(size);
    client_->resize(client_->width(), height);
}

// Changing window flags hides a window in Qt, so its visibility is read first and a shown form is
// shown again at the end.
void TForm::SetBorderStyle(TFormBorderStyle style) {
    bool shown = isVisible();
    border_style_ = style;
    ApplyWindowFlags();
    if (FixedBorder(style))
        setFixedSize(size());
    else {
        // Lifts the limits that setFixedSize left behind, without which a form that had a fixed
        // border could not be resized.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    if (shown) show();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
    bool shown = isVisible();
    border_icons_ = icons;
    ApplyWindowFlags();
    if (shown) show();
}

// Builds the flags from nothing on each call, from the border style and the icons together.
// CustomizeWindowHint switches off Qt's default title bar buttons, so the ones added below are
// those that were asked for. A dialog gets no minimise or maximise button, whatever border_icons_
// holds, and bsNone ignores the icons altogether.
void TForm::ApplyWindowFlags() {
    Qt::WindowFlags flags = Qt::Window;
    if (border_style_ == bsNone) {
        flags |= Qt::FramelessWindowHint;
    } else {
        if (border_style_ == bsDialog || border_style_ == bsSingle)
            flags |= Qt::MSWindowsFixedSizeDialogHint;
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (border_icons_ & biSystemMenu)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if ((border_icons_ & biMinimize) && border_style_ != bsDialog)
            flags |= Qt::WindowMinimizeButtonHint;
        if ((border_icons_ & biMaximize) && border_style_ != bsDialog)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    setWindowFlags(flags);
}

void TForm::DoCreate() {
    FormCreate();
    if (OnCreate) OnCreate();
}

void TForm::DoDestroy() {
    if (destroyed_) return;
    // Set before the handlers run, so a second call, even one made from inside them, does nothing.
    destroyed_ = true;
    FormDestroy();
    if (OnDestroy) OnDestroy();
}

// Shows the form and processes events here until modal_result_ is no longer mrNone, then hides the
// form and returns that value. A result left from an earlier showing is cleared first, or the loop
// would end at once.
int TForm::ShowModal() {
    modal_result_ = mrNone;
    modal_ = true;
    if (isVisible()) hide();  // modality takes effect only when the window is shown anew
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    while (modal_result_ == mrNone) {
        // Ending the application also has to end this loop, or Run would never get back control to
        // see the flag. The caller gets mrCancel.
        if (Application && Application->Terminated()) {
            modal_result_ = mrCancel;
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    int result = modal_result_;
    hide();
    setWindowModality(Qt::NonModal);
    modal_ = false;
    return result;
}

// OnCloseQuery may refuse by setting its argument to false. A modal form is not hidden here: the
// result ends the loop in ShowModal, which does the hiding.
void TForm::Close() {
    bool can_close = true;
    if (OnCloseQuery) OnCloseQuery(can_close);
    if (!can_close) return;
    if (modal_) {
        modal_result_ = mrCancel;
        return;
    }
    hide();
    // The main form closing is the end of the application, as its close box says.
    if (Application && Application->MainForm() == this) Application->Terminate();
}

void TForm::closeEvent(QCloseEvent* event) {
    // The close box: the window stays a live object either way; only visibility changes.
    event->ignore();
    GuardEvent([this] { Close(); });
}

void TForm::keyPressEvent(QKeyEvent* event) {
    TButton* target = nullptr;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        target = default_button_;
    else if (event->key() == Qt::Key_Escape)
        target = cancel_button_;
    // isVisibleTo asks whether the button would show if the form did, so a button on a hidden
    // panel is passed over. Enter without a usable default button goes on to QMainWindow.
    if (target && target->isVisibleTo(this) && target->isEnabled()) {
        target->click();  // its handler is guarded by the button
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        event->accept();  // no cancel button: Esc does nothing
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Centres the form at its first showing, so later ones keep the place the user gave it. In an
    // area of 1920 x 1040 at the origin, a form of 800 x 600 goes to (559, 219).
    if (!placed_ && position_ == poScreenCenter) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect area = screen->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
    placed_ = true;
    if (OnShow) GuardEvent(OnShow);
}

// ---- TApplication ------------------------------------------------------------------------------

namespace {
// MessageBoxA of the windowed program: a modal box of this library on the main thread. Called from
// a worker, it blocks that worker until the box is closed, as on NT.
int ShowPlatformBox(const MessageBoxRequest& request) {
    QCoreApplication* app = QCoreApplication::instance();
    auto show = [&request] {
        return ShowMessageBox(nullptr, request.text, request.caption, request.type);
    };
    // A blocking queued call to the thread that makes it would wait for itself for ever, so the
    // main thread shows the box directly.
    if (!app || QThread::currentThread() == app->thread()) return show();
    int answer = IDCANCEL;
    QMetaObject::invokeMethod(app, show, Qt::BlockingQueuedConnection, &answer);
    return answer;
}
}  // namespace

TApplication::TApplication(int& argc, char** argv)
    : qt_(std::make_unique<GuardedApplication>(argc, argv)) {
    Application = this;
    // Forms are hidden rather than destroyed, and hiding the last one must not end the program.
    // That is left to Terminate.
    qt_->setQuitOnLastWindowClosed(false);
    // The program's named pictures (resources.h) are compiled in under this folder.
    QDir::addSearchPath("resources", ":/resources");
    // Keeps the sink that was in place before, which the destructor puts back.
    previous_sink_ = std::make_unique<MessageBoxSink>(SetMessageBoxSink(ShowPlatformBox));
    // A worker's synchronised call wakes the loop, which serves the queue on the main thread.
    QCoreApplication* app = qt_.get();
    SetWakeMainThread([app] {
        QMetaObject::invokeMethod(
            app, [] { GuardEvent([] { CheckSynchronize(); }); }, Qt::QueuedConnection);
    });
}

TApplication::~TApplication() {
    // Each form's destruction handler runs while the forms made before it still exist.
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) {
        try {
            (*it)->DoDestroy();
        } catch (const std::exception& e) {
            HandleException(e);
        } catch (...) {
            HandleUnknownException();
        }
        // Runs even if the destruction handler threw. The forms are widgets, so they have to be
        // gone before the Qt application, which is released after this body.
        delete *it;
    }
    forms_.clear();
    // Taken down while the Qt application still exists, because the installed function posts to
    // it.
    SetWakeMainThread(nullptr);
    WinHelpA(nullptr, nullptr, HELP_QUIT, 0);
    SetMessageBoxSink(std::move(*previous_sink_));
    Application = nullptr;
}

void TApplication::SetTitle(const std::string& title) {
    title_ = title;
    qt_->setApplicationDisplayName(QString());
    qt_->setApplicationName(QString::fromStdString(title));
}

void TApplication::SetIcon(const QIcon& icon) {
    icon_ = icon;
    qt_->setWindowIcon(icon);
}

// Returns false when the help system refuses the command, after telling the user why.
bool TApplication::HelpCommand(unsigned command, std::uintptr_t data) {
    if (WinHelpA(nullptr, help_file_.c_str(), command, data)) return true;
    ShowMessageBox(nullptr, WinHelpLastFailure(), title_, MB_OK | MB_ICONERROR);
    return false;
}

bool TApplication::HelpContext(int context) {
    return HelpCommand(HELP_CONTEXT, static_cast<std::uintptr_t>(context));
}

// OnException takes the place of the message box when it is set. Otherwise the text is shown with
// a full stop added if it lacks one: "Disk full" becomes "Disk full.", and an empty text stays
// empty.
void TApplication::HandleException(const std::exception& e) {
    if (OnException) {
        OnException(e);
        return;
    }
    std::string text = e.what();
    if (!text.empty() && text.back() != '.') text += '.';
    ShowMessageBox(nullptr, text, title_, MB_OK | MB_ICONERROR);
}

// Wraps the unknown exception in a std::exception, so that OnException or the box handles it like
// any other.
void TApplication::HandleUnknownException() {
    struct Unknown : std::exception {
        const char* what() const noexcept override { return "Unknown exception"; }
    };
    HandleException(Unknown());
}

TForm* TApplication::Forms(int index) const {
    return index >= 0 && index < FormCount() ? forms_[static_cast<std::size_t>(index)] : nullptr;
}

// Takes over the form, which the destructor deletes. The order of these calls matters: the first
// form becomes the main one, and destruction runs backwards through the list.
void TApplication::Adopt(TForm* form) {
    forms_.push_back(form);
    if (!main_form_) main_form_ = form;
}

// Waits inside processEvents while there is nothing to do. If Terminate was called beforehand, the
// loop is not entered.
void TApplication::Run() {
    if (main_form_) main_form_->show();
    while (!terminated_)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Sets the flag that Run and ShowModal test between rounds of events. Without the posted event a
// loop waiting for input would not notice it until something else happened. Qt deletes the event
// after delivery.
void TApplication::Terminate() {
    terminated_ = true;
    QCoreApplication::postEvent(qt_.get(), new QEvent(QEvent::User));  // wakes the loop
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(); }

// ---- TScreen -----------------------------------------------------------------------------------

void TScreen::SetCursor(TCursor cursor) {
    if (cursor == cursor_) return;
    // Qt keeps override cursors on a stack. The previous one is taken off before the next goes on,
    // so that a return to crDefault leaves none of them behind.
    if (cursor_ != crDefault && QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    cursor_ = cursor;
    if (cursor != crDefault) QGuiApplication::setOverrideCursor(CursorToQCursor(cursor));
}

void TScreen::SetCursors(TCursor index, const QCursor& cursor) {
    vcl_detail::RegisteredCursors()[index] = cursor;
}

// A null pointer stands for an exception that is not a std::exception. Without an application the
// report is dropped.
void ReportEventException(const std::exception* e) {
    if (!Application) return;
    if (e)
        Application->HandleException(*e);
    else
        Application->HandleUnknownException();
}
