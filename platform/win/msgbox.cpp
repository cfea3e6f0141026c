// MessageBoxA routed to the process's sink. The sink is copied out under the lock and called
// outside it: a windowed sink blocks the caller until the user answers, and other threads must
// still be able to show their own boxes or swap the sink meanwhile.
#include <cstdio>
#include <mutex>

#include "win/msgbox.h"

namespace {

std::mutex g_sink_mutex;
MessageBoxSink& sink_slot() {
    static MessageBoxSink sink;
    return sink;
}

}  // namespace

WINPLAT_API MessageBoxSink SetMessageBoxSink(MessageBoxSink sink) {
    std::lock_guard lock(g_sink_mutex);
    MessageBoxSink previous = std::move(sink_slot());
    sink_slot() = std::move(sink);
    return previous;
}

WINPLAT_API int MessageBoxDefaultAnswer(UINT type) {
    static constexpr int buttons[][3] = {
        {IDOK, 0, 0},                 // MB_OK
        {IDOK, IDCANCEL, 0},          // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE}, // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},      // MB_YESNOCANCEL
        {IDYES, IDNO, 0},             // MB_YESNO
        {IDRETRY, IDCANCEL, 0},       // MB_RETRYCANCEL
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE},  // MB_CANCELTRYCONTINUE
    };
    UINT set = type & MB_TYPEMASK;
    if (set >= sizeof buttons / sizeof buttons[0]) set = 0;
    UINT index = (type & MB_DEFMASK) >> 8;
    // A default beyond the box's buttons falls back to the first, as NT does.
    if (index >= 3 || buttons[set][index] == 0) index = 0;
    return buttons[set][index];
}

WINPLAT_EXTERN_C WINPLAT_API int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption,
                                                    UINT type) {
    MessageBoxRequest request{owner, text ? text : "", caption ? caption : "Error", type};
    MessageBoxSink sink;
    {
        std::lock_guard lock(g_sink_mutex);
        sink = sink_slot();
    }
    if (sink) return sink(request);
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    std::fflush(stderr);
    return MessageBoxDefaultAnswer(type);
}
