// Message boxes of the windowed program, all through this one layer.
//
// MessageDlg shows a modal box with an icon by type and the given buttons and returns the modal
// result of the button pressed; MessageBox is the flag-driven form (MB_* in, ID* out) that the
// application object and the platform's MessageBoxA sink use. Tests install TDialogHook: while it
// is installed nothing is shown; each box is recorded and answered with the next queued answer,
// or with its default button when none is queued, so a GUI test never waits for a person.
//
// TOpenDialog and TSaveDialog ask for a file by NT path ("C:\Data\a.snp"): the dialog shows the
// mapped drives' folders and gives back the NT path of the choice. Under the hook the next queued
// file name is the choice ("" or none queued: cancelled); a save dialog with ofOverwritePrompt
// then asks whether to replace an existing file through a message box, and a No takes the next
// queued name, as the person would choose again. DefaultExt is appended to a name without one.
#pragma once

#include <QObject>
#include <initializer_list>
#include <string>
#include <vector>

#include "win/msgbox.h"

class QWidget;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp
};

// A set of buttons, one bit per TMsgDlgBtn.
class TMsgDlgButtons {
  public:
    TMsgDlgButtons() = default;
    TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
        for (TMsgDlgBtn b : buttons) bits_ |= 1u << b;
    }
    bool Contains(TMsgDlgBtn b) const { return (bits_ >> b) & 1u; }
    bool operator==(const TMsgDlgButtons&) const = default;

  private:
    unsigned bits_ = 0;
};

// Modal results, shared with forms and buttons.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrAll = 8;
constexpr int mrNoToAll = 9;
constexpr int mrYesToAll = 10;

int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons, int help_context);
void ShowMessage(const std::string& msg);

// The flag form takes MB_* flags and answers ID* results (win/msgbox.h).
int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                   unsigned flags);

// What a recorded box looked like.
struct TShownDialog {
    std::string caption;
    std::string text;
    TMsgDlgType type = mtCustom;
    TMsgDlgButtons buttons;
    int answer = mrNone;
    std::string folder;     // the folder browser: the folder selected when it opened
    std::string file_name;  // file dialogs: the file name they opened with
    std::string filter;     // file dialogs: the filter
};

class TDialogHook {
  public:
    static void Install();  // from now on, record and answer instead of showing
    static void Remove();   // show boxes again; clears the queue and the record
    static bool Installed();
    static void PushAnswer(int modal_result);  // the answer to the next box
    // The folder the next folder browser returns: an NT path, "" to cancel, or "*" to pick the
    // computer itself (no folder of the file system). No folder queued: the browser is cancelled.
    static void PushFolder(const std::string& folder);
    // The file the next open or save dialog returns (an NT path); "" cancels.
    static void PushFileName(const std::string& file_name);
    static std::vector<TShownDialog> Shown();  // every box since Install, oldest first
    static void ClearShown();

    // Used by the layer itself: true and the answer when the hook takes this box.
    static bool Take(TShownDialog& box, int default_answer);
    static bool TakeFolder(TShownDialog& box, std::string& folder);
    static bool TakeFileName(TShownDialog& box, std::string& file_name);
};

using TOpenOptions = unsigned;
constexpr TOpenOptions ofOverwritePrompt = 1;
constexpr TOpenOptions ofHideReadOnly = 2;
constexpr TOpenOptions ofPathMustExist = 4;
constexpr TOpenOptions ofFileMustExist = 8;

class TOpenDialog : public QObject {
  public:
    explicit TOpenDialog(QObject* owner);
    std::string FileName() const { return file_name_; }
    void SetFileName(const std::string& name) { file_name_ = name; }
    // "Description|pattern;pattern|Description|pattern..."
    std::string Filter() const { return filter_; }
    void SetFilter(const std::string& filter) { filter_ = filter; }
    std::string Title() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }
    std::string DefaultExt() const { return default_ext_; }  // without the dot
    void SetDefaultExt(const std::string& ext) { default_ext_ = ext; }
    std::string InitialDir() const { return initial_dir_; }
    void SetInitialDir(const std::string& dir) { initial_dir_ = dir; }
    TOpenOptions Options() const { return options_; }
    void SetOptions(TOpenOptions options) { options_ = options; }

    // True and FileName set when the user chose a file; false and FileName kept when cancelled.
    bool Execute();

  protected:
    virtual bool Saving() const { return false; }

  private:
    bool Choose(std::string& chosen);

    std::string file_name_;
    std::string filter_;
    std::string title_;
    std::string default_ext_;
    std::string initial_dir_;
    TOpenOptions options_ = 0;
};

class TSaveDialog final : public TOpenDialog {
  public:
    using TOpenDialog::TOpenDialog;

  protected:
    bool Saving() const override { return true; }
};

// The Qt filter list for a filter of the form above ("Snapshot Files (*.snp)|*.snp" gives
// "Snapshot Files (*.snp) (*.snp)").
std::string FilterToQt(const std::string& filter);
