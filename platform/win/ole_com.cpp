// In-process activation. Modules are kept in one table per process, keyed by the file named in
// the registry, so every class of a module and every activation share one loaded copy; a module
// leaves the table only through CoFreeUnusedLibraries, when it says it can be unloaded and no
// activation is running inside it.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "ole_registry.h"
#include "win/com.h"
#include "win/ole_ptr.h"

namespace {

// The table and the running activations share this record; `busy` is changed only under
// g_modules_mutex.
struct Module {
    std::string path;
    void* handle = nullptr;
    LPFNGETCLASSOBJECT get_class_object = nullptr;
    // Null when the module does not export DllCanUnloadNow; such a module stays loaded.
    LPFNCANUNLOADNOW can_unload_now = nullptr;
    int busy = 0;  // activations running inside the module
};

std::mutex g_modules_mutex;
std::map<std::string, std::shared_ptr<Module>>& modules() {
    static auto* table = new std::map<std::string, std::shared_ptr<Module>>;
    return *table;
}

// Initialisation state of one thread: `model` has a meaning only while `count` is above zero.
struct ThreadCom {
    int count = 0;
    DWORD model = 0;
};
thread_local ThreadCom t_com;

// Hands out the module with `busy` already raised, so each success needs one leave_module. The
// lock is held across dlopen, so two threads cannot load the same path twice; code that runs while
// the module loads must not activate classes itself, as the mutex is not recursive.
HRESULT load_module(const std::string& path, std::shared_ptr<Module>* out) {
    std::lock_guard lock(g_modules_mutex);
    auto& table = modules();
    if (auto it = table.find(path); it != table.end()) {
        *out = it->second;
        // Raised under the same lock that CoFreeUnusedLibraries takes, so the module cannot be
        // closed between this lookup and its use.
        ++it->second->busy;
        return S_OK;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    // RTLD_NOW makes unresolved symbols fail here instead of in a later call, and RTLD_LOCAL keeps
    // the equally named exports of different modules apart.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    auto* get = reinterpret_cast<LPFNGETCLASSOBJECT>(::dlsym(handle, "DllGetClassObject"));
    if (!get) {
        ::dlclose(handle);
        return CO_E_ERRORINDLL;
    }
    auto m = std::make_shared<Module>();
    m->path = path;
    m->handle = handle;
    m->get_class_object = get;
    m->can_unload_now = reinterpret_cast<LPFNCANUNLOADNOW>(::dlsym(handle, "DllCanUnloadNow"));
    m->busy = 1;
    table.emplace(path, m);
    *out = std::move(m);
    return S_OK;
}

void leave_module(Module& m) {
    std::lock_guard lock(g_modules_mutex);
    --m.busy;
}

// An empty path in the registry counts as an unregistered class.
HRESULT server_of(REFCLSID clsid, std::string* path) {
    std::string key = "CLSID\\" + winplat::guid_to_string(clsid) + "\\InprocServer32";
    if (!winplat::com_registry::read_string(HKEY_CLASSES_ROOT, key, nullptr, path) ||
        path->empty())
        return REGDB_E_CLASSNOTREG;
    return S_OK;
}

}  // namespace

WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI CoInitializeEx(LPVOID, DWORD coinit) {
    // Only the apartment bit is compared; other flags may differ between calls.
    DWORD model = coinit & COINIT_APARTMENTTHREADED;
    // A repeated call must ask for the same model and returns S_FALSE, which is a success and
    // needs its own CoUninitialize. Once the count is back at 0, the thread may choose another
    // model.
    if (t_com.count > 0) {
        if (t_com.model != model) return RPC_E_CHANGED_MODE;
        ++t_com.count;
        return S_FALSE;
    }
    t_com.count = 1;
    t_com.model = model;
    return S_OK;
}

WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI CoInitialize(LPVOID reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

WINPLAT_EXTERN_C WINPLAT_API void WINAPI CoUninitialize() {
    // Surplus calls are ignored, so the count cannot fall below zero. Modules stay loaded.
    if (t_com.count > 0) --t_com.count;
}

WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI CoGetClassObject(REFCLSID clsid, DWORD context,
                                                             LPVOID, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    if (t_com.count == 0) return CO_E_NOTINITIALIZED;
    if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    std::string path;
    HRESULT hr = server_of(clsid, &path);
    if (FAILED(hr)) return hr;
    std::shared_ptr<Module> module;
    hr = load_module(path, &module);
    if (FAILED(hr)) return hr;
    hr = module->get_class_object(clsid, riid, ppv);
    // From here on only the module's own DllCanUnloadNow speaks for the object just returned.
    leave_module(*module);
    if (FAILED(hr)) *ppv = nullptr;
    return hr;
}

WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer,
                                                             DWORD context, REFIID riid,
                                                             LPVOID* ppv) {
    if (!ppv) return E_INVALIDARG;
    *ppv = nullptr;
    winplat::ComRef<IClassFactory> factory;
    // The checks for initialisation, context and registration all happen in this call.
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, factory.put_void());
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(outer, riid, ppv);
    if (FAILED(hr)) *ppv = nullptr;
    return hr;
}

// Asks the modules while the table is locked, so a DllCanUnloadNow must not start an activation.
WINPLAT_EXTERN_C WINPLAT_API void WINAPI CoFreeUnusedLibraries() {
    std::lock_guard lock(g_modules_mutex);
    auto& table = modules();
    for (auto it = table.begin(); it != table.end();) {
        Module& m = *it->second;
        // `busy` is tested first, so a module is not asked while an activation runs inside it.
        if (m.busy == 0 && m.can_unload_now && m.can_unload_now() == S_OK) {
            ::dlclose(m.handle);
            // `m` refers to the record in this entry, so the handle is closed before the entry
            // goes.
            it = table.erase(it);
        } else {
            ++it;
        }
    }
}

WINPLAT_EXTERN_C WINPLAT_API LPVOID WINAPI CoTaskMemAlloc(SIZE_T size) {
    // Zero bytes become one, so a null result means only that memory ran out.
    return std::malloc(size ? size : 1);
}

WINPLAT_EXTERN_C WINPLAT_API void WINAPI CoTaskMemFree(LPVOID p) { std::free(p); }

WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI CLSIDFromProgID(LPCOLESTR progid, LPCLSID clsid) {
    if (!progid || !clsid) return E_INVALIDARG;
    *clsid = GUID_NULL;
    std::string name = winplat::Utf16ToUtf8(progid);
    std::string text;
    if (name.empty() ||
        !winplat::com_registry::read_string(HKEY_CLASSES_ROOT, name + "\\CLSID", nullptr, &text))
        return CO_E_CLASSSTRING;
    // guid_from_string writes only on success, so after a failure the caller finds GUID_NULL.
    return winplat::guid_from_string(text, clsid) ? S_OK : CO_E_CLASSSTRING;
}

WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progid) {
    if (!progid) return E_INVALIDARG;
    *progid = nullptr;
    std::string text;
    if (!winplat::com_registry::read_string(
            HKEY_CLASSES_ROOT, "CLSID\\" + winplat::guid_to_string(clsid) + "\\ProgID", nullptr,
            &text))
        return REGDB_E_CLASSNOTREG;
    std::u16string wide = winplat::Utf8ToUtf16(text);
    // Room for the terminator is included: a ProgID of 3 characters takes 4 units. The caller
    // frees the text with CoTaskMemFree.
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
    if (!out) return E_OUTOFMEMORY;
    std::char_traits<char16_t>::copy(out, wide.c_str(), wide.size() + 1);
    *progid = out;
    return S_OK;
}
