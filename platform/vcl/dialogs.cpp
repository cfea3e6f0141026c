#include "vcl/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <deque>
#include <mutex>

#include "vcl/forms.h"

namespace {

struct HookState {
    std::mutex mutex;
    bool installed = false;
    std::deque<int> answers;
    std::deque<std::string> folders;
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
    int default_answer = DefaultResult(box.buttons, default_index);
    if (TDialogHook::Take(box, default_answer)) return box.answer;
    QMessageBox message(TypeIcon(box.type), QString::fromStdString(box.caption),
                        QString::fromStdString(box.text), QMessageBox::NoButton,
                        owner ? owner : QApplication::activeWindow());
    QAbstractButton* default_button = nullptr;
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
    return RunBox(nullptr, box, 0);
}

void ShowMessage(const std::string& msg) {
    TShownDialog box;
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

void TDialogHook::Remove() {
    std::lock_guard lock(Hook().mutex);
    Hook().installed = false;
    Hook().answers.clear();
    Hook().folders.clear();
    Hook().shown.clear();
}

bool TDialogHook::Installed() {
    std::lock_guard lock(Hook().mutex);
    return Hook().installed;
}

void TDialogHook::PushAnswer(int modal_result) {
    std::lock_guard lock(Hook().mutex);
    Hook().answers.push_back(modal_result);
}

std::vector<TShownDialog> TDialogHook::Shown() {
    std::lock_guard lock(Hook().mutex);
    return Hook().shown;
}

void TDialogHook::ClearShown() {
    std::lock_guard lock(Hook().mutex);
    Hook().shown.clear();
}

bool TDialogHook::Take(TShownDialog& box, int default_answer) {
    std::lock_guard lock(Hook().mutex);
    if (!Hook().installed) return false;
    if (Hook().answers.empty()) {
        box.answer = default_answer;
    } else {
        box.answer = Hook().answers.front();
        Hook().answers.pop_front();
    }
    Hook().shown.push_back(box);
    return true;
}

void TDialogHook::PushFolder(const std::string& folder) {
    std::lock_guard lock(Hook().mutex);
    Hook().folders.push_back(folder);
}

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
