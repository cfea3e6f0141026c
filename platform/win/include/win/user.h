// Windows of the user-interface subset: list boxes and combo boxes reached by handle.
//
// A window here is a target that something else owns (a widget of the forms library, or a plain
// object in a test) and registers with the layer; the layer hands out an opaque HWND for it and
// routes SendMessageA to it. The table lives once per process in libwinplat, so a handle that the
// program registered means the same window inside Roster or any other module.
//
// Ownership: the registrant keeps the target alive until it unregisters the handle (or until the
// WindowRegistration that holds it is destroyed); the layer never deletes a target. A target is
// bound to the thread that registered it: messages are served only on that thread, as a window's
// messages are served by the thread that created it. Handles are never reused, so a stale handle
// reaches no other window.
//
// Results follow NT: LB_ADDSTRING/CB_ADDSTRING give the new item's index, LB_GETCOUNT/CB_GETCOUNT
// the number of items, LB_ERR/CB_ERR (-1) on failure and LB_ERRSPACE/CB_ERRSPACE (-2) when the
// target cannot take another item. A handle that names no window gives 0 with last error 1400
// (ERROR_INVALID_WINDOW_HANDLE); a message the window's class does not handle gives 0, as the
// default window procedure does. A send from a thread other than the owner's is refused with
// LB_ERR/CB_ERR and last error 1444 (ERROR_INVALID_THREAD_ID): the targets are not thread-safe.
#pragma once

#include <string_view>

#include "win/types.h"

constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_GETCOUNT = 0x0146;

constexpr LRESULT LB_OKAY = 0;
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT LB_ERRSPACE = -2;
constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT CB_ERRSPACE = -2;

WINPLAT_EXTERN_C WINPLAT_API LRESULT WINAPI SendMessageA(HWND hwnd, UINT msg, WPARAM wparam,
                                                         LPARAM lparam);

namespace winplat {

// The kind of window a target is; it decides which messages the window handles.
enum class WindowClass { ListBox, ComboBox };

// What a list box or combo box must offer to receive messages. Called only on the owner thread.
class WINPLAT_API ListTarget {
public:
    virtual ~ListTarget();
    // Appends (or, in a sorted box, sorts in) one item; returns its index, or a negative value
    // when the item could not be taken (reported as LB_ERRSPACE/CB_ERRSPACE).
    virtual LRESULT AddString(std::string_view text) = 0;
    virtual void ResetContent() = 0;
    virtual LRESULT GetCount() const = 0;
};

// Registers target as a window of the given class, owned by the calling thread.
WINPLAT_API HWND RegisterListTarget(WindowClass cls, ListTarget& target);
// Removes the window; later sends to the handle fail as for any unknown handle. Unknown handles
// are ignored. Call it on the owner thread, before the target goes away.
WINPLAT_API void UnregisterListTarget(HWND hwnd);

// Holds one registration for the lifetime of the object.
class WINPLAT_API WindowRegistration {
public:
    WindowRegistration(WindowClass cls, ListTarget& target);
    ~WindowRegistration();
    WindowRegistration(const WindowRegistration&) = delete;
    WindowRegistration& operator=(const WindowRegistration&) = delete;
    HWND handle() const { return hwnd_; }

private:
    HWND hwnd_;
};

}  // namespace winplat
