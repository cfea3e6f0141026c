// Message boxes: MessageBoxA and the sink that shows them.
//
// MessageBoxA hands its request to the process's sink and returns the sink's answer (IDOK, IDYES,
// ...). A windowed program installs a sink that shows a modal box on its main thread and blocks
// the calling thread until the box is closed; with no sink installed (a console program) the text
// goes to standard error as "caption: text" and the answer is the default button, at once. Tests
// install a MessageBoxRecorder, which keeps every request and answers from a script.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "win/types.h"

// Buttons.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
constexpr UINT MB_TYPEMASK = 0xF;
// Icons.
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0xF0;
// Default button.
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFBUTTON4 = 0x300;
constexpr UINT MB_DEFMASK = 0xF00;
// Modality.
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

// owner may be null; text and caption may be null (caption null shows "Error" as NT does).
WINPLAT_EXTERN_C WINPLAT_API int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption,
                                                    UINT type);

struct MessageBoxRequest {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

// Returns the answer for the request (an ID* value). Called on the thread that called
// MessageBoxA; may block it.
using MessageBoxSink = std::function<int(const MessageBoxRequest&)>;

// Installs sink for the whole process and returns the one it replaces; an empty sink restores the
// console behaviour.
WINPLAT_API MessageBoxSink SetMessageBoxSink(MessageBoxSink sink);
// The answer of the default button of a box of this type (MB_DEFBUTTONn among its buttons).
WINPLAT_API int MessageBoxDefaultAnswer(UINT type);

// Records every box while it lives and answers each from the queued answers, or with the default
// button when none is queued. Installs itself on construction and puts the previous sink back
// when destroyed.
class MessageBoxRecorder {
public:
    MessageBoxRecorder()
        : previous_(SetMessageBoxSink([this](const MessageBoxRequest& r) { return record(r); })) {}
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;
    ~MessageBoxRecorder() { SetMessageBoxSink(std::move(previous_)); }

    void queue_answer(int answer) {
        std::lock_guard lock(mutex_);
        answers_.push_back(answer);
    }
    std::vector<MessageBoxRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    int record(const MessageBoxRequest& r) {
        std::lock_guard lock(mutex_);
        requests_.push_back(r);
        if (answers_.empty()) return MessageBoxDefaultAnswer(r.type);
        int answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    mutable std::mutex mutex_;
    std::vector<MessageBoxRequest> requests_;
    std::deque<int> answers_;
    MessageBoxSink previous_;
};
