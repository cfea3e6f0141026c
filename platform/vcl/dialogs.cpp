/*
 * Shows message boxes and file dialogs, or lets an installed hook answer them without opening a
 * window. Each request is described in a TShownDialog and offered to the hook, which takes the
 * next queued answer and records the request; without a hook, Qt's dialog runs. File names are NT
 * paths to the callers and Linux paths to Qt, so the open and save path converts in both
 * directions and repeats until a name passes the checks or the user cancels.
 */
#include "vcl/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <deque>
#include <mutex>

#include "rtl/sysutils.h"
#include "vcl/forms.h"
#include "win/files.h"
#include "win/nt_path.h"

namespace {

// The queues are used up from the front, one entry per dialog, while shown keeps growing until it
// is cleared. The mutex guards all the other fields.
struct HookState {
    std::mutex mutex;
    bool installed = false;
    std::deque<int> answers;
    std::deque<std::string> folders;
    std::deque<std::string> files;
    std::vector<TShownDialog> shown;
};

HookState& Hook() {
    static HookState state;
    return state;
}

struct ButtonInfo {
    TMsgDlgBtn button;
    const char* caption;
    int result;
    QMessageBox::ButtonRole role;
};

// The order matters: it sets the order in which buttons are added, which one is the default, and
// how a default index is counted.
constexpr ButtonInfo kButtons[] = {
    {mbYes, "&Yes", mrYes, QMessageBox::YesRole},
    {mbNo, "&No", mrNo, QMessageBox::NoRole},
    {mbOK, "OK", mrOk, QMessageBox::AcceptRole},
    {mbCancel, "Cancel", mrCancel, QMessageBox::RejectRole},
    {mbAbort, "&Abort", mrAbort, QMessageBox::RejectRole},
    {mbRetry, "&Retry", mrRetry, QMessageBox::AcceptRole},
    {mbIgnore, "&Ignore", mrIgnore, QMessageBox::AcceptRole},
    {mbAll, "&All", mrAll, QMessageBox::AcceptRole},
    {mbNoToAll, "N&o to All", mrNoToAll, QMessageBox::NoRole},
    {mbYesToAll, "Yes to &All", mrYesToAll, QMessageBox::YesRole},
    {mbHelp, "&Help", mrNone, QMessageBox::HelpRole},
};

const char* TypeCaption(TMsgDlgType type) {
    switch (type) {
        case mtWarning:
            return "Warning";
        case mtError:
            return "Error";
        case mtInformation:
            return "Information";
        case mtConfirmation:
            return "Confirm";
        default:
            return "";
    }
}

QMessageBox::Icon TypeIcon(TMsgDlgType type) {
    switch (type) {
        case mtWarning:
            return QMessageBox::Warning;
        case mtError:
            return QMessageBox::Critical;
        case mtInformation:
            return QMessageBox::Information;
        case mtConfirmation:
            return QMessageBox::Question;
        default:
            return QMessageBox::NoIcon;
    }
}

// The first of Yes, OK, Retry... that the box has is its default, as on NT.
int DefaultResult(TMsgDlgButtons buttons, int default_index) {
    // Counts only the buttons the box has, in table order and without Help. For Yes, No and
    // Cancel, index 1 gives mrNo. An index past the end falls back to the first button, and a box
    // without any of them gives mrNone.
    int index = 0;
    int first = mrNone;
    for (const ButtonInfo& info : kButtons) {
        if (!buttons.Contains(info.button) || info.button == mbHelp) continue;
        if (first == mrNone) first = info.result;
        if (index++ == default_index) return info.result;
    }
    return first;
}

int RunBox(QWidget* owner, TShownDialog box, int default_index) {
    // Worked out before the hook is asked, since the hook uses it when no answer is queued.
    int default_answer = DefaultResult(box.buttons, default_index);
    if (TDialogHook::Take(box, default_answer)) return box.answer;
    QMessageBox message(TypeIcon(box.type), QString::fromStdString(box.caption),
                        QString::fromStdString(box.text), QMessageBox::NoButton,
                        owner ? owner : QApplication::activeWindow());
    QAbstractButton* default_button = nullptr;
    // Remembers which result each added button stands for. With custom buttons the value returned
    // by exec() does not identify the button, so the clicked one is looked up here.
    std::vector<std::pair<QAbstractButton*, int>> results;
    for (const ButtonInfo& info : kButtons) {
        if (!box.buttons.Contains(info.button)) continue;
        QPushButton* b = message.addButton(QString::fromUtf8(info.caption), info.role);
        results.emplace_back(b, info.result);
        if (info.result == default_answer && !default_button) default_button = b;
    }
    if (default_button) message.setDefaultButton(static_cast<QPushButton*>(default_button));
    message.exec();
    for (auto& [button, result] : results)
        if (message.clickedButton() == button) return result;
    // Closed by its close box: the cancel-like answer, as NT gives IDCANCEL or the only button.
    if (box.buttons.Contains(mbCancel)) return mrCancel;
    // A Yes/No box without Cancel thus counts as refused when it is closed.
    if (box.buttons.Contains(mbNo)) return mrNo;
    return default_answer;
}

}  // namespace

int MessageDlg(const std::string& msg, TMsgDlgType type, TMsgDlgButtons buttons,
               int /*help_context*/) {
    TShownDialog box;
    box.caption = TypeCaption(type);
    box.text = msg;
    box.type = type;
    box.buttons = buttons;
    // Index 0 makes the first button in table order the default. The help context is accepted but
    // not used.
    return RunBox(nullptr, box, 0);
}

void ShowMessage(const std::string& msg) {
    TShownDialog box;
    // The title is empty as long as there is no Application object.
    box.caption = Application ? Application->Title() : std::string();
    box.text = msg;
    box.type = mtCustom;
    box.buttons = {mbOK};
    RunBox(nullptr, box, 0);
}

int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                   unsigned flags) {
    TShownDialog box;
    box.caption = caption;
    box.text = text;
    // The flags are split by digit: the lowest hex digit selects the buttons, the next the icon,
    // the third the default button. MB_YESNO, MB_ICONWARNING and MB_DEFBUTTON2 together are 0x134:
    // Yes and No, a warning, and index 1, so No is the default.
    switch (flags & 0xF0) {
        case MB_ICONERROR:
            box.type = mtError;
            break;
        case MB_ICONQUESTION:
            box.type = mtConfirmation;
            break;
        case MB_ICONWARNING:
            box.type = mtWarning;
            break;
        case MB_ICONINFORMATION:
            box.type = mtInformation;
            break;
        default:
            box.type = mtCustom;
            break;
    }
    switch (flags & 0xF) {
        case MB_OKCANCEL:
            box.buttons = {mbOK, mbCancel};
            break;
        case MB_ABORTRETRYIGNORE:
            box.buttons = {mbAbort, mbRetry, mbIgnore};
            break;
        case MB_YESNOCANCEL:
            box.buttons = {mbYes, mbNo, mbCancel};
            break;
        case MB_YESNO:
            box.buttons = {mbYes, mbNo};
            break;
        case MB_RETRYCANCEL:
            box.buttons = {mbRetry, mbCancel};
            break;
        // MB_OK and button codes without a case both give a single OK.
        default:
            box.buttons = {mbOK};
            break;
    }
    // Modal results and ID* numbers are the same values.
    return RunBox(owner, box, static_cast<int>((flags >> 8) & 0xF));
}

void TDialogHook::Install() {
    std::lock_guard lock(Hook().mutex);
    Hook().installed = true;
}

// Empties the queues and the record as well, so that nothing left over answers a dialog after the
// next Install.
void TDialogHook::Remove() {
    std::lock_guard lock(Hook().mutex);
    Hook().installed = false;
    Hook().answers.clear();
    Hook().folders.clear();
    Hook().files.clear();
    Hook().shown.clear();
}

bool TDialogHook::Installed() {
    std::lock_guard lock(Hook().mutex);
    return Hook().installed;
}

// Answers are used in the order they were pushed and are not checked against the buttons of the
// box.
void TDialogHook::PushAnswer(int modal_result) {
    std::lock_guard lock(Hook().mutex);
    Hook().answers.push_back(modal_result);
}

// Returns a copy made under the lock, which the caller can read while further dialogs are being
// recorded.
std::vector<TShownDialog> TDialogHook::Shown() {
    std::lock_guard lock(Hook().mutex);
    return Hook().shown;
}

void TDialogHook::ClearShown() {
    std::lock_guard lock(Hook().mutex);
    Hook().shown.clear();
}

// False means no hook is installed and the caller must show the box itself. Otherwise the box is
// answered without waiting: after one pushed mrNo, the first box gets mrNo and the next its
// default answer.
bool TDialogHook::Take(TShownDialog& box, int default_answer) {
    std::lock_guard lock(Hook().mutex);
    if (!Hook().installed) return false;
    if (Hook().answers.empty()) {
        box.answer = default_answer;
    } else {
        box.answer = Hook().answers.front();
        Hook().answers.pop_front();
    }
    // Recorded after the answer is filled in, so Shown() reports it too.
    Hook().shown.push_back(box);
    return true;
}

void TDialogHook::PushFolder(const std::string& folder) {
    std::lock_guard lock(Hook().mutex);
    Hook().folders.push_back(folder);
}

// The result says whether the hook handled the dialog, not whether a folder was chosen. An empty
// queue and a pushed empty string both count as Cancel and leave folder empty.
bool TDialogHook::TakeFolder(TShownDialog& box, std::string& folder) {
    std::lock_guard lock(Hook().mutex);
    if (!Hook().installed) return false;
    folder.clear();
    if (!Hook().folders.empty()) {
        folder = Hook().folders.front();
        Hook().folders.pop_front();
    }
    box.answer = folder.empty() ? mrCancel : mrOk;
    Hook().shown.push_back(box);
    return true;
}

void TDialogHook::PushFileName(const std::string& file_name) {
    std::lock_guard lock(Hook().mutex);
    Hook().files.push_back(file_name);
}

// Works as TakeFolder does, with a queue of its own; callers must test file_name to see a cancel.
bool TDialogHook::TakeFileName(TShownDialog& box, std::string& file_name) {
    std::lock_guard lock(Hook().mutex);
    if (!Hook().installed) return false;
    file_name.clear();
    if (!Hook().files.empty()) {
        file_name = Hook().files.front();
        Hook().files.pop_front();
    }
    box.answer = file_name.empty() ? mrCancel : mrOk;
    Hook().shown.push_back(box);
    return true;
}

// ---- file dialogs ------------------------------------------------------------------------------

std::string FilterToQt(const std::string& filter) {
    // Turns pairs of name and patterns into Qt's form: "Text|*.txt;*.log|All|*.*" becomes "Text
    // (*.txt *.log);;All (*.*)".
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t bar = filter.find('|', start);
        // With no further bar the length is npos, which takes the rest of the string.
        parts.push_back(filter.substr(start, bar == std::string::npos ? bar : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::string qt;
    // Stops before a last name that has no patterns, so an empty filter gives an empty result.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns = parts[i + 1];
        for (char& c : patterns)
            if (c == ';') c = ' ';
        if (!qt.empty()) qt += ";;";
        qt += parts[i] + " (" + patterns + ")";
    }
    return qt;
}

namespace {

// Keeps the closing backslash, so that a file directly on a drive gives the root "C:\" and not
// "C:". A bare file name gives an empty string.
std::string FolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of("\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Folders count as well as files, and Execute uses it for both.
bool Exists(const std::string& nt_path) {
    return !nt_path.empty() && GetFileAttributesA(nt_path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The NT path of a Linux path on one of the mapped drives; "" when it lies on none.
std::string HostToNt(const std::string& host) {
    // Bit 0 stands for drive A, bit 1 for B and so on. Drives are tried in letter order, and the
    // first one that contains the path wins.
    DWORD drives = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(drives & (1u << i))) continue;
        std::string letter(1, static_cast<char>('A' + i));
        winplat::NtPathResolution root = winplat::ResolveNtPath(letter + ":\\");
        if (root.error != ERROR_SUCCESS || root.linux_path.empty()) continue;
        const std::string& base = root.linux_path;
        // The slash makes the match end at a folder boundary: a drive at /data/c contains
        // /data/c/docs but not /data/cd.
        if (host != base && host.rfind(base + "/", 0) != 0) continue;
        // With the drive C at /data/c, the path /data/c/docs/a.txt leaves "/docs/a.txt", which
        // becomes "docs\a.txt" and then "C:\docs\a.txt".
        std::string rest = host.substr(base.size());
        for (char& c : rest)
            if (c == '/') c = '\\';
        if (!rest.empty() && rest[0] == '\\') rest.erase(0, 1);
        return letter + ":\\" + rest;
    }
    return std::string();
}

std::string NtToHost(const std::string& nt) {
    if (nt.empty()) return std::string();
    winplat::NtPathResolution r = winplat::ResolveNtPath(nt);
    return r.linux_path;
}

}  // namespace

TOpenDialog::TOpenDialog(QObject* owner) : QObject(owner) {}

// Gets one name, without checking it against the options; false means cancelled. A name from the
// hook is taken as an NT path and is not converted.
bool TOpenDialog::Choose(std::string& chosen) {
    TShownDialog box;
    box.caption = title_.empty() ? (Saving() ? "Save As" : "Open") : title_;
    box.file_name = file_name_;
    box.filter = filter_;
    if (TDialogHook::TakeFileName(box, chosen)) return !chosen.empty();
    // A person chooses among the folders of the mapped drives.
    std::string start = NtToHost(!file_name_.empty() ? file_name_ : initial_dir_);
    // When the file name gives no host path, the dialog starts in its folder if that one resolves.
    if (start.empty()) start = NtToHost(FolderOf(file_name_));
    QString filter = QString::fromStdString(FilterToQt(filter_));
    QString caption = QString::fromStdString(box.caption);
    QWidget* owner = QApplication::activeWindow();
    while (true) {
        // Qt's own overwrite question is switched off because Execute asks it, depending on
        // ofOverwritePrompt.
        QString file = Saving() ? QFileDialog::getSaveFileName(
                                      owner, caption, QString::fromStdString(start), filter,
                                      nullptr, QFileDialog::DontConfirmOverwrite)
                                : QFileDialog::getOpenFileName(
                                      owner, caption, QString::fromStdString(start), filter);
        if (file.isEmpty()) return false;
        // Empty when the file lies outside the mapped drives and so has no NT name; the user is
        // told and chooses again.
        chosen = HostToNt(file.toStdString());
        if (!chosen.empty()) return true;
        ShowMessageBox(owner,
                       file.toStdString() + "\nThis folder lies on no drive of this computer.",
                       box.caption, MB_OK | MB_ICONWARNING);
    }
}

// Each failed check shows a message and goes back to Choose. Under a hook that means the next
// queued name, and an empty queue ends the loop as a cancel. file_name_ changes only once a name
// has passed, so a cancel leaves the old one.
bool TOpenDialog::Execute() {
    std::string chosen;
    while (Choose(chosen)) {
        // Done before the checks, so that they test the final name: with the default "txt",
        // "report" becomes "report.txt" while "report.log" stays as it is.
        if (!default_ext_.empty() && ExtractFileExt(chosen).empty()) chosen += "." + default_ext_;
        std::string caption = title_.empty() ? (Saving() ? "Save As" : "Open") : title_;
        if (!Saving() && (options_ & ofFileMustExist) && !Exists(chosen)) {
            ShowMessageBox(
                nullptr,
                chosen + "\nFile not found.\nPlease verify the correct file name was given.",
                caption, MB_OK | MB_ICONWARNING);
            continue;
        }
        // A name without a folder part is not tested here.
        if ((options_ & (ofPathMustExist | ofFileMustExist)) && !FolderOf(chosen).empty() &&
            !Exists(FolderOf(chosen))) {
            ShowMessageBox(
                nullptr,
                chosen + "\nPath does not exist.\nPlease verify the correct path was given.",
                caption, MB_OK | MB_ICONWARNING);
            continue;
        }
        // Asked last, so the user is not asked to replace a file under a name that another check
        // would turn down.
        if (Saving() && (options_ & ofOverwritePrompt) && Exists(chosen) &&
            ShowMessageBox(nullptr, chosen + " already exists.\nDo you want to replace it?",
                           caption, MB_YESNO | MB_ICONWARNING) != IDYES)
            continue;  // No: the person chooses again
        file_name_ = chosen;
        return true;
    }
    return false;
}
