/*
 * Provides the ANSI registry calls on top of the machine key store. Apart from RegCloseKey, each
 * entry point checks its arguments and passes a lambda to OnKey, which resolves the handle,
 * compares access rights and runs the store operation, while Guard turns exceptions into status
 * codes. Opened keys live in one process-wide, mutex-protected table from handle number to key id
 * and rights. RegCreateKeyExA and RegOpenKeyExA add entries, and RegCloseKey or a database reset
 * removes them. The three predefined roots are recognised by number and need no entry.
 */
#include "win/registry.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "../machine/db.h"
#include "machine/registry.h"
#include "machine/store.h"

namespace {

constexpr REGSAM kMaximumAllowed = 0x02000000;
constexpr REGSAM kGenericAll = 0x10000000;
// Length in characters without the terminator; RegSetValueExA refuses longer names.
constexpr std::size_t kMaxValueName = 16383;

// Holds only an id and the granted rights, nothing that keeps the key alive. A key can be deleted
// while handles to it are open, so Resolve checks its existence on each use.
struct OpenKey {
    machine::KeyId key;
    REGSAM access;
};

// mutex guards both open and next.
struct Handles {
    std::mutex mutex;
    std::unordered_map<ULONG_PTR, OpenKey> open;
    // Grows by 4 for each handle and is not rewound by a close or a reset, so a stale handle fails
    // the lookup instead of reaching a key opened later.
    ULONG_PTR next = 0x1000;
};

Handles& Table() {
    // Allocated once and never freed, so registry calls made while static objects are being
    // destroyed still find a live table. The lambda runs once, which also registers the reset
    // callback exactly once.
    static Handles* table = [] {
        auto* t = new Handles;
        // Handles name keys of one database: a reset for another machine directory ends them.
        machine::detail::OnReset([t] {
            std::lock_guard lock(t->mutex);
            t->open.clear();
        });
        return t;
    }();
    return *table;
}

// Prints the message of the first failure only. exchange lets a single thread win, so a broken
// store does not flood stderr, though each failing call still gets its status.
LSTATUS StoreFailure(const std::exception& e) {
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) std::fprintf(stderr, "%s\n", e.what());
    return static_cast<LSTATUS>(ERROR_REGISTRY_CORRUPT);
}

// Runs a registry operation, turning failures of the store into NT status values.
template <typename F>
LSTATUS Guard(F&& f) {
    // The specific handlers must stay ahead of std::exception, from which both derive; otherwise
    // every failure would be reported as a corrupt registry.
    try {
        return f();
    } catch (const std::invalid_argument&) {
        return static_cast<LSTATUS>(ERROR_BAD_PATHNAME);
    } catch (const std::bad_alloc&) {
        return static_cast<LSTATUS>(ERROR_NOT_ENOUGH_MEMORY);
    } catch (const std::exception& e) {
        return StoreFailure(e);
    }
}

// Expands the two catch-all bits when the handle is made, so OnKey can later test rights with a
// plain mask.
REGSAM Effective(REGSAM sam) {
    if (sam & (kMaximumAllowed | kGenericAll)) return KEY_ALL_ACCESS;
    return sam;
}

// Resolves a handle to its key; status is the NT error when it does not resolve.
std::optional<OpenKey> Resolve(HKEY h, LSTATUS& status) {
    auto v = reinterpret_cast<ULONG_PTR>(h);
    // The predefined roots carry full access and skip the existence check.
    if (v == 0x80000000u) return OpenKey{machine::HiveKey(machine::Hive::classes_root), KEY_ALL_ACCESS};
    if (v == 0x80000001u) return OpenKey{machine::HiveKey(machine::Hive::current_user), KEY_ALL_ACCESS};
    if (v == 0x80000002u) return OpenKey{machine::HiveKey(machine::Hive::local_machine), KEY_ALL_ACCESS};
    // The entry is copied out under the lock and the store is asked after its release, so the
    // table mutex is not held during a store call.
    OpenKey found{};
    {
        Handles& t = Table();
        std::lock_guard lock(t.mutex);
        auto it = t.open.find(v);
        if (it == t.open.end()) {
            status = static_cast<LSTATUS>(ERROR_INVALID_HANDLE);
            return std::nullopt;
        }
        found = it->second;
    }
    // The entry stays in the table, so a handle to a deleted key keeps reporting ERROR_KEY_DELETED
    // until it is closed.
    if (!machine::KeyExists(found.key)) {
        status = static_cast<LSTATUS>(ERROR_KEY_DELETED);
        return std::nullopt;
    }
    return found;
}

// Runs a registry operation on the key behind a handle, guarded as Guard does. The body does not
// run for a handle that does not resolve (its status is returned) or one opened without every
// right in `needed` (ERROR_ACCESS_DENIED).
template <typename F>
LSTATUS OnKey(HKEY h, REGSAM needed, F&& f) {
    return Guard([&]() -> LSTATUS {
        LSTATUS status = ERROR_SUCCESS;
        const std::optional<OpenKey> key = Resolve(h, status);
        if (!key) return status;
        // With needed at 0 this test passes for each handle. Callers use that when no right is
        // required or when the lambda checks one itself.
        if ((key->access & needed) != needed) return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
        return f(*key);
    });
}

// Each call makes a separate handle, even for a key that is already open, and each must be closed
// on its own.
HKEY NewHandle(machine::KeyId key, REGSAM access) {
    Handles& t = Table();
    std::lock_guard lock(t.mutex);
    ULONG_PTR v = t.next;
    t.next += 4;
    t.open[v] = OpenKey{key, Effective(access)};
    return reinterpret_cast<HKEY>(v);
}

// Null and empty are not bad: they stand for the key behind the handle. A caller that needs a real
// pointer has to test for null itself.
bool BadSubKey(const char* sub) {
    if (!sub || !*sub) return false;
    if (sub[0] == '\\') return true;
    return !machine::IsValidKeyPath(sub);
}

// Maps a null name to the empty one, so both forms address the same unnamed value.
std::string Name(const char* s) { return s ? std::string(s) : std::string(); }

// Copies a name into a caller buffer of *cch characters (terminator included).
bool CopyName(const std::string& name, LPSTR buf, LPDWORD cch) {
    // "abc" needs *cch to be at least 4 and sets it to 3, as the returned length leaves out the
    // terminator. On failure neither the buffer nor *cch changes.
    if (name.size() + 1 > *cch) return false;
    std::memcpy(buf, name.c_str(), name.size() + 1);
    *cch = static_cast<DWORD>(name.size());
    return true;
}

// Follows the registry size protocol. Without cb no data is wanted; without buf the call is a size
// query; a buffer that is too small gets the required size with ERROR_MORE_DATA and no partial
// data.
LSTATUS CopyData(const std::string& data, LPBYTE buf, LPDWORD cb) {
    if (!cb) return ERROR_SUCCESS;
    const auto size = static_cast<DWORD>(data.size());
    if (!buf) {
        *cb = size;
        return ERROR_SUCCESS;
    }
    if (*cb < size) {
        *cb = size;
        return static_cast<LSTATUS>(ERROR_MORE_DATA);
    }
    if (size) std::memcpy(buf, data.data(), size);
    *cb = size;
    return ERROR_SUCCESS;
}

}  // namespace

WINPLAT_EXTERN_C WINPLAT_API LSTATUS WINAPI RegCreateKeyExA(
    HKEY hKey, LPCSTR lpSubKey, DWORD /*Reserved*/, LPSTR /*lpClass*/, DWORD /*dwOptions*/,
    REGSAM samDesired, const LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, PHKEY phkResult,
    LPDWORD lpdwDisposition) {
    if (!phkResult || !lpSubKey) return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    *phkResult = nullptr;
    if (BadSubKey(lpSubKey)) return static_cast<LSTATUS>(ERROR_BAD_PATHNAME);
    // No right is demanded up front, because KEY_CREATE_SUB_KEY matters only if the key is absent.
    // Opening an existing key through this call works without it.
    return OnKey(hKey, 0, [&](const OpenKey& parent) -> LSTATUS {
        bool created = false;
        machine::KeyId key;
        if (*lpSubKey) {
            auto existing = machine::FindKey(parent.key, lpSubKey);
            if (existing) {
                key = *existing;
            } else {
                if (!(parent.access & KEY_CREATE_SUB_KEY))
                    return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
                key = machine::CreateKey(parent.key, lpSubKey, &created);
            }
        } else {
            // An empty subkey gives a second handle to the parent key, with its own rights.
            key = parent.key;
        }
        *phkResult = NewHandle(key, samDesired);
        // created starts as false and is passed only to CreateKey, so both paths that find a key
        // report REG_OPENED_EXISTING_KEY.
        if (lpdwDisposition) *lpdwDisposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    });
}

WINPLAT_EXTERN_C WINPLAT_API LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey,
                                                          DWORD /*ulOptions*/, REGSAM samDesired,
                                                          PHKEY phkResult) {
    // Unlike RegCreateKeyExA, a null lpSubKey is accepted here and treated as an empty path.
    if (!phkResult) return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    *phkResult = nullptr;
    if (BadSubKey(lpSubKey)) return static_cast<LSTATUS>(ERROR_BAD_PATHNAME);
    return OnKey(hKey, 0, [&](const OpenKey& parent) -> LSTATUS {
        auto key = machine::FindKey(parent.key, Name(lpSubKey));
        if (!key) return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
        *phkResult = NewHandle(*key, samDesired);
        return ERROR_SUCCESS;
    });
}

WINPLAT_EXTERN_C WINPLAT_API LSTATUS WINAPI RegCloseKey(HKEY hKey) {
    auto v = reinterpret_cast<ULONG_PTR>(hKey);
    // Closing a predefined root succeeds and does nothing.
    if (v >= 0x80000000u && v <= 0x80000002u) return ERROR_SUCCESS;
    Handles& t = Table();
    std::lock_guard lock(t.mutex);
    // Skips Resolve on purpose of the lookup alone: a handle whose key was deleted can still be
    // closed. A second close of the same handle finds no entry and returns ERROR_INVALID_HANDLE.
    return t.open.erase(v) ? ERROR_SUCCESS : static_cast<LSTATUS>(ERROR_INVALID_HANDLE);
}

WINPLAT_EXTERN_C WINPLAT_API LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName,
                                                           DWORD /*Reserved*/, DWORD dwType,
                                                           const BYTE* lpData, DWORD cbData) {
    // A null lpData is fine with a zero length and stores an empty value.
    if (!lpData && cbData) return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    std::string name = Name(lpValueName);
    if (name.size() > kMaxValueName) return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    return OnKey(hKey, KEY_SET_VALUE, [&](const OpenKey& key) -> LSTATUS {
        // The bytes are passed by length, whatever dwType says. A string therefore includes its
        // terminator only if the caller counted it in cbData.
        machine::SetValue(key.key, name, dwType,
                          std::string_view(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0));
        return ERROR_SUCCESS;
    });
}

WINPLAT_EXTERN_C WINPLAT_API LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName,
                                                             LPDWORD /*lpReserved*/,
                                                             LPDWORD lpType, LPBYTE lpData,
                                                             LPDWORD lpcbData) {
    if (lpData && !lpcbData) return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    return OnKey(hKey, KEY_QUERY_VALUE, [&](const OpenKey& key) -> LSTATUS {
        auto value = machine::GetValue(key.key, Name(lpValueName));
        if (!value) return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
        // The type is written before the data is copied, so a size query and a call that ends in
        // ERROR_MORE_DATA deliver it too.
        if (lpType) *lpType = value->type;
        return CopyData(value->data, lpData, lpcbData);
    });
}

WINPLAT_EXTERN_C WINPLAT_API LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName,
                                                          LPDWORD lpcchName,
                                                          LPDWORD /*lpReserved*/, LPSTR lpClass,
                                                          LPDWORD lpcchClass,
                                                          PFILETIME lpftLastWriteTime) {
    if (!lpName || !lpcchName) return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    return OnKey(hKey, KEY_ENUMERATE_SUB_KEYS, [&](const OpenKey& key) -> LSTATUS {
        // Callers count dwIndex up from 0 until ERROR_NO_MORE_ITEMS.
        auto name = machine::SubKeyAt(key.key, dwIndex);
        if (!name) return static_cast<LSTATUS>(ERROR_NO_MORE_ITEMS);
        // Done first, so a name buffer that is too small leaves the class and time outputs
        // untouched.
        if (!CopyName(*name, lpName, lpcchName)) return static_cast<LSTATUS>(ERROR_MORE_DATA);
        // No class or write time is taken from the store: the class is reported as empty and the
        // time as zero.
        if (lpClass && lpcchClass && *lpcchClass > 0) lpClass[0] = '\0';
        if (lpcchClass) *lpcchClass = 0;
        if (lpftLastWriteTime) *lpftLastWriteTime = FILETIME{0, 0};
        return ERROR_SUCCESS;
    });
}

WINPLAT_EXTERN_C WINPLAT_API LSTATUS WINAPI RegEnumValueA(HKEY hKey, DWORD dwIndex,
                                                          LPSTR lpValueName,
                                                          LPDWORD lpcchValueName,
                                                          LPDWORD /*lpReserved*/, LPDWORD lpType,
                                                          LPBYTE lpData, LPDWORD lpcbData) {
    if (!lpValueName || !lpcchValueName || (lpData && !lpcbData))
        return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    return OnKey(hKey, KEY_QUERY_VALUE, [&](const OpenKey& key) -> LSTATUS {
        auto value = machine::ValueAt(key.key, dwIndex);
        if (!value) return static_cast<LSTATUS>(ERROR_NO_MORE_ITEMS);
        // The name is copied before the data. If only the data does not fit, *lpcchValueName
        // already holds the shorter length and must be set back to the buffer size before a retry.
        if (!CopyName(value->name, lpValueName, lpcchValueName))
            return static_cast<LSTATUS>(ERROR_MORE_DATA);
        if (lpType) *lpType = value->type;
        return CopyData(value->data, lpData, lpcbData);
    });
}

WINPLAT_EXTERN_C WINPLAT_API LSTATUS WINAPI RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    if (!lpSubKey) return static_cast<LSTATUS>(ERROR_INVALID_PARAMETER);
    if (BadSubKey(lpSubKey)) return static_cast<LSTATUS>(ERROR_BAD_PATHNAME);
    return OnKey(hKey, 0, [&](const OpenKey& key) -> LSTATUS {
        switch (machine::DeleteKey(key.key, lpSubKey)) {
            case machine::DeleteKeyResult::deleted: return ERROR_SUCCESS;
            case machine::DeleteKeyResult::not_found: return static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
            // A key with subkeys is refused in the same way as a root; RegDeleteTreeA is the call
            // that goes through machine::DeleteTree instead.
            case machine::DeleteKeyResult::has_subkeys:
            case machine::DeleteKeyResult::is_root: return static_cast<LSTATUS>(ERROR_ACCESS_DENIED);
        }
        return static_cast<LSTATUS>(ERROR_INVALID_FUNCTION);
    });
}

// lpSubKey may be null here, unlike in RegDeleteKeyA, and then reaches DeleteTree as an empty
// path.
WINPLAT_EXTERN_C WINPLAT_API LSTATUS WINAPI RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) {
    if (BadSubKey(lpSubKey)) return static_cast<LSTATUS>(ERROR_BAD_PATHNAME);
    return OnKey(hKey, 0, [&](const OpenKey& key) -> LSTATUS {
        return machine::DeleteTree(key.key, Name(lpSubKey))
                   ? ERROR_SUCCESS
                   : static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
    });
}

// A null name addresses the unnamed value, and the handle needs KEY_SET_VALUE, the same right as
// for writing.
WINPLAT_EXTERN_C WINPLAT_API LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    return OnKey(hKey, KEY_SET_VALUE, [&](const OpenKey& key) -> LSTATUS {
        return machine::DeleteValue(key.key, Name(lpValueName))
                   ? ERROR_SUCCESS
                   : static_cast<LSTATUS>(ERROR_FILE_NOT_FOUND);
    });
}
