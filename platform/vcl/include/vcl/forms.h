// The application object, the screen and forms.
//
// One TApplication exists per windowed process; it owns the Qt application, the forms made with
// CreateForm (destroyed in the reverse order of their creation when it goes) and the help
// settings. No exception ever crosses the Qt event loop: whatever a handler throws is caught where
// Qt delivers the event and shown by HandleException in a message box captioned with Title.
//
// A TForm is a top-level window (a QMainWindow, so that docks and toolbars have their areas)
// whose controls live in its client area. ShowModal runs a local loop until ModalResult is set
// (by a button with a modal result, by Close, or by the close box) and returns it. Closing the
// application's main form ends the application's loop. A form's destruction handler (FormDestroy,
// then OnDestroy) runs once, before the form goes: when the application destroys its forms, or
// when a derived form's destructor calls DoDestroy.
#pragma once

#include <QIcon>
#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/controls.h"
#include "vcl/dialogs.h"

class QApplication;
class TButton;
class TMainMenu;

// WinHelp commands that the program passes to HelpCommand.
constexpr unsigned HELP_CONTEXT = 0x0001;
constexpr unsigned HELP_QUIT = 0x0002;
constexpr unsigned HELP_CONTENTS = 0x0003;
constexpr unsigned HELP_FINDER = 0x000B;
constexpr unsigned HELP_KEY = 0x0101;
constexpr unsigned HELP_COMMAND = 0x0102;
constexpr unsigned HELP_PARTIALKEY = 0x0105;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
// The buttons of a form's caption bar, one bit each.
using TBorderIcons = unsigned;
constexpr TBorderIcons biSystemMenu = 1;
constexpr TBorderIcons biMinimize = 2;
constexpr TBorderIcons biMaximize = 4;

enum TPosition { poDesigned, poDefault, poScreenCenter, poMainFormCenter };

class TForm : public QMainWindow {
  public:
    explicit TForm(QWidget* owner = nullptr);
    ~TForm() override;

    QWidget* Client() const { return client_; }

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientWidth(int width);
    void SetClientHeight(int height);
    TFormBorderStyle BorderStyle() const { return border_style_; }
    void SetBorderStyle(TFormBorderStyle style);
    TBorderIcons BorderIcons() const { return border_icons_; }
    void SetBorderIcons(TBorderIcons icons);
    void SetPosition(TPosition position) { position_ = position; }
    // The menu bar (the TMainMenu made on this form sets itself here).
    TMainMenu* Menu() const { return menu_; }
    void SetMenu(TMainMenu* menu) { menu_ = menu; }
    QIcon Icon() const { return windowIcon(); }
    void SetIcon(const QIcon& icon) { setWindowIcon(icon); }
    int Left() const { return x(); }
    void SetLeft(int left) { move(left, y()); }

    int ShowModal();
    bool Modal() const { return modal_; }
    int ModalResult() const { return modal_result_; }
    void SetModalResult(int result) { modal_result_ = result; }
    // As the close box: asks OnCloseQuery, then hides the form (a modal one ends with mrCancel).
    void Close();

    // The button that Enter presses and the one that Esc presses (none: the key does nothing).
    TButton* DefaultButton() const { return default_button_; }
    void SetDefaultButton(TButton* button) { default_button_ = button; }
    TButton* CancelButton() const { return cancel_button_; }
    void SetCancelButton(TButton* button) { cancel_button_ = button; }

    std::function<void(bool& can_close)> OnCloseQuery;
    std::function<void()> OnCreate;
    std::function<void()> OnShow;
    std::function<void()> OnDestroy;

    // Runs FormCreate and OnCreate; the application calls it after construction (CreateForm).
    void DoCreate();
    // Runs FormDestroy and OnDestroy, the first time only.
    void DoDestroy();

  protected:
    virtual void FormCreate() {}
    virtual void FormDestroy() {}
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void ApplyWindowFlags();

    QWidget* client_;
    TFormBorderStyle border_style_ = bsSizeable;
    TBorderIcons border_icons_ = biSystemMenu | biMinimize | biMaximize;
    TPosition position_ = poDesigned;
    bool modal_ = false;
    bool placed_ = false;
    int modal_result_ = mrNone;
    TButton* default_button_ = nullptr;
    TButton* cancel_button_ = nullptr;
    TMainMenu* menu_ = nullptr;
    bool destroyed_ = false;
};

class TApplication {
  public:
    TApplication(int& argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    std::string Title() const { return title_; }
    void SetTitle(const std::string& title);
    QIcon Icon() const { return icon_; }
    void SetIcon(const QIcon& icon);
    std::string HelpFile() const { return help_file_; }
    void SetHelpFile(const std::string& file) { help_file_ = file; }
    // Opens the help viewer; false (after a message box saying why) when the help file or the
    // topic cannot be shown.
    bool HelpCommand(unsigned command, std::uintptr_t data);
    bool HelpContext(int context);

    // The default exception handler: OnException when assigned, otherwise a message box with
    // the exception's text, captioned with Title.
    void HandleException(const std::exception& e);
    void HandleUnknownException();
    std::function<void(const std::exception&)> OnException;

    // Creates a form owned by the application; the first becomes the main form. The reference is
    // set before the form's creation handler runs; an exception that leaves that handler is
    // handled here and creation goes on.
    template <class T>
    void CreateForm(T*& reference) {
        reference = new T();
        Adopt(reference);
        try {
            reference->DoCreate();
        } catch (const std::exception& e) {
            HandleException(e);
        } catch (...) {
            HandleUnknownException();
        }
    }
    TForm* MainForm() const { return main_form_; }
    // The forms made with CreateForm, in their creation order.
    int FormCount() const { return static_cast<int>(forms_.size()); }
    TForm* Forms(int index) const;

    void Run();  // shows the main form and serves events until Terminate
    void Terminate();
    bool Terminated() const { return terminated_; }
    void ProcessMessages();
    QApplication* Qt() const { return qt_.get(); }

  private:
    void Adopt(TForm* form);

    std::unique_ptr<QApplication> qt_;
    std::unique_ptr<MessageBoxSink> previous_sink_;
    std::string title_;
    QIcon icon_;
    std::string help_file_;
    std::vector<TForm*> forms_;
    TForm* main_form_ = nullptr;
    bool terminated_ = false;
};

extern TApplication* Application;

// The screen: the cursor shown over every window, and the program's own registered cursors.
// Setting Cursor replaces the one shown: there is no nesting, so crDefault after any number of
// other cursors shows the default again.
class TScreen {
  public:
    TCursor Cursor() const { return cursor_; }
    void SetCursor(TCursor cursor);
    void SetCursors(TCursor index, const QCursor& cursor);  // registers cursor number index (> 0)
    QCursor Cursors(TCursor index) const { return CursorToQCursor(index); }

  private:
    TCursor cursor_ = crDefault;
};

extern TScreen* Screen;
