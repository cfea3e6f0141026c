/*
 * Delivers list box and combo box messages to objects of this process that stand in for windows.
 * Registering a target yields a handle, and SendMessageA looks that handle up, translates the
 * message for its window class into one of three operations and calls the target. The handle table
 * is shared by all threads under a mutex, but a target is called only on the thread that
 * registered it. WindowRegistration ties a registration to its own lifetime.
 */
#include "win/user.h"

#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "win/kernel.h"

namespace winplat {
namespace {

struct Window {
    WindowClass cls;
    // Not owned: the target has to stay alive until its handle is removed.
    ListTarget* target;
    std::thread::id owner;
};

// One table per process. Handles count up from a base that keeps them away from null and from
// small integers a caller might pass by mistake; they are never reused.
class WindowTable {
public:
    HWND add(WindowClass cls, ListTarget& target) {
        std::lock_guard lock(mutex_);
        const std::uintptr_t value = next_;
        // Handles go 0x10000, 0x10004, 0x10008 and so on.
        next_ += 4;
        windows_.emplace(value, Window{cls, &target, std::this_thread::get_id()});
        return reinterpret_cast<HWND>(value);
    }
    void remove(HWND hwnd) {
        std::lock_guard lock(mutex_);
        windows_.erase(reinterpret_cast<std::uintptr_t>(hwnd));
    }
    // Copies the entry out, so the lock is released before the target is called and a target may
    // itself register, remove or send without deadlock.
    bool find(HWND hwnd, Window& out) {
        std::lock_guard lock(mutex_);
        const auto it = windows_.find(reinterpret_cast<std::uintptr_t>(hwnd));
        if (it == windows_.end()) return false;
        out = it->second;
        return true;
    }

private:
    std::mutex mutex_;
    std::uintptr_t next_ = 0x10000;
    std::unordered_map<std::uintptr_t, Window> windows_;
};

WindowTable& table() {
    static WindowTable instance;
    return instance;
}

// The messages of one class, mapped onto the target's three operations.
enum class Op { None, Add, Reset, Count };

// The class has to be known first, because list boxes and combo boxes use different message
// numbers for the same operation.
Op op_for(WindowClass cls, UINT msg) {
    if (cls == WindowClass::ListBox) {
        switch (msg) {
            case LB_ADDSTRING: return Op::Add;
            case LB_RESETCONTENT: return Op::Reset;
            case LB_GETCOUNT: return Op::Count;
            default: return Op::None;
        }
    }
    switch (msg) {
        case CB_ADDSTRING: return Op::Add;
        case CB_RESETCONTENT: return Op::Reset;
        case CB_GETCOUNT: return Op::Count;
        default: return Op::None;
    }
}

}  // namespace

ListTarget::~ListTarget() = default;

HWND RegisterListTarget(WindowClass cls, ListTarget& target) { return table().add(cls, target); }

void UnregisterListTarget(HWND hwnd) { table().remove(hwnd); }

WindowRegistration::WindowRegistration(WindowClass cls, ListTarget& target)
    : hwnd_(RegisterListTarget(cls, target)) {}

WindowRegistration::~WindowRegistration() { UnregisterListTarget(hwnd_); }

}  // namespace winplat

WINPLAT_EXTERN_C WINPLAT_API LRESULT WINAPI SendMessageA(HWND hwnd, UINT msg, WPARAM /*wparam*/,
                                                         LPARAM lparam) {
    using namespace winplat;
    Window window{};
    if (!table().find(hwnd, window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    const Op op = op_for(window.cls, msg);
    // An unsupported message returns 0 and leaves the last error alone, whichever thread sends it,
    // since the owner is checked afterwards.
    if (op == Op::None) return 0;
    // LB_ERR and CB_ERR are the same value, as are the two ERRSPACE codes.
    if (window.owner != std::this_thread::get_id()) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return LB_ERR;
    }
    switch (op) {
        case Op::Add: {
            const char* text = reinterpret_cast<const char*>(lparam);
            // A null string is refused here, before strlen would read through it.
            if (text == nullptr) return LB_ERR;
            const LRESULT index = window.target->AddString(std::string_view(text, std::strlen(text)));
            // Any negative index from the target is reported as lack of space; other values go
            // back unchanged as the new item's position.
            return index < 0 ? LB_ERRSPACE : index;
        }
        case Op::Reset:
            window.target->ResetContent();
            return LB_OKAY;
        case Op::Count:
            return window.target->GetCount();
        case Op::None:
            break;
    }
    return 0;
}
