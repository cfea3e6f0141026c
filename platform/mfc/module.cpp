// Module state. Each module that links the class library has its own copy of this file's
// statics: the lock count that DllCanUnloadNow reports, the factory list, the resource tables
// and the type libraries loaded for its controls.
#include "mfc/module.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <tuple>

#include "mfc/factory.h"
#include "module_internal.h"

namespace {

// Orders kept type libraries by identifier first, then major, minor and locale. Versions 1.0 and
// 1.1 of one library, or one version in two locales, are therefore separate entries.
struct TypeLibKey {
    GUID libid;
    WORD major;
    WORD minor;
    LCID lcid;
    bool operator<(const TypeLibKey& o) const {
        return std::tie(libid, major, minor, lcid) < std::tie(o.libid, o.major, o.minor, o.lcid);
    }
};

// The mutex guards the factory list, the resource list and the type library map. It is not
// recursive, so code that holds it must not call a function here that locks it again, such as
// AfxLoadString. The lock count is atomic and is read without the mutex. The factory and resource
// lists hold plain pointers they do not own, while each entry in typelibs holds one reference.
struct State {
    std::atomic<LONG> locks{0};
    std::mutex mutex;
    std::vector<COleObjectFactory*> factories;
    std::vector<const mfc::ModuleResources*> resources;
    COleControlModule* app = nullptr;
    std::once_flag started;
    std::map<TypeLibKey, ITypeLib*> typelibs;
};

// Built on first use, because static factories, resource tables and the module object in other
// source files may be constructed before any static of this file. Their constructors call this, so
// the state is complete before they are and is destroyed after them, which lets their destructors
// still use it.
State& state() {
    static State s;
    return s;
}

// Runs ExitInstance when the module goes. It is created once the module object exists, so it is
// destroyed before it.
struct ExitGuard {
    ~ExitGuard() {
        State& s = state();
        // Runs before the mutex is taken, so an ExitInstance override can still load strings or
        // use other functions that lock it.
        if (s.app) s.app->ExitInstance();
        std::lock_guard lock(s.mutex);
        // Gives back the one reference the map holds for each library. References handed to
        // callers are their own to release.
        for (auto& [key, lib] : s.typelibs) lib->Release();
        s.typelibs.clear();
    }
};

// Its address, not its value, is what matters: dladdr maps it to the module that contains this
// copy of the code.
int g_anchor;  // an address inside this module

}  // namespace

namespace mfc {

ModuleResources::ModuleResources(std::map<UINT, std::string> s, std::map<UINT, BitmapResource> b,
                                 std::map<UINT, DialogTemplate> d,
                                 std::map<UINT, VersionResource> v)
    : strings(std::move(s)), bitmaps(std::move(b)), dialogs(std::move(d)), versions(std::move(v)) {
    State& st = state();
    std::lock_guard lock(st.mutex);
    // Tables are searched in the order they register, so when two define the same id the earlier
    // one wins.
    st.resources.push_back(this);
}

ModuleResources::~ModuleResources() {
    State& st = state();
    std::lock_guard lock(st.mutex);
    std::erase(st.resources, this);
}

}  // namespace mfc

void RegisterFactory(COleObjectFactory* f) {
    State& st = state();
    std::lock_guard lock(st.mutex);
    st.factories.push_back(f);
}

void UnregisterFactory(COleObjectFactory* f) {
    State& st = state();
    std::lock_guard lock(st.mutex);
    std::erase(st.factories, f);
}

// Returns a copy, so a caller can walk the factories without holding the mutex and may call
// functions that lock it. The pointers stay owned by the module's static objects and are valid
// only while those live.
std::vector<COleObjectFactory*> ModuleFactories() {
    State& st = state();
    std::lock_guard lock(st.mutex);
    return st.factories;
}

// Only records the object. InitInstance waits for AfxEnsureModuleStarted, since a virtual call
// from this constructor would not reach the derived class.
COleControlModule::COleControlModule() { state().app = this; }

COleControlModule::~COleControlModule() {
    State& s = state();
    // Clears the pointer only if it still names this object, so destroying one instance does not
    // detach another that registered later.
    if (s.app == this) s.app = nullptr;
}

BOOL COleControlModule::InitInstance() { return TRUE; }
int COleControlModule::ExitInstance() { return 0; }

void AfxOleLockApp() { ++state().locks; }
// Each call must pair with an earlier AfxOleLockApp. The count is not clamped at zero, and
// AfxOleCanExitApp tests for exactly zero, so an extra unlock would also make it answer FALSE.
void AfxOleUnlockApp() { --state().locks; }
BOOL AfxOleCanExitApp() { return state().locks.load() == 0 ? TRUE : FALSE; }
LONG AfxOleLockCount() { return state().locks.load(); }

HINSTANCE AfxGetInstanceHandle() {
    Dl_info info;
    if (::dladdr(&g_anchor, &info) && info.dli_fbase) return info.dli_fbase;
    return nullptr;
}

std::string AfxGetModuleFileName(HINSTANCE instance) {
    Dl_info info;
    std::string name;
    // dladdr accepts any address inside a loaded module, so a load address works as the handle. A
    // null instance means the module holding this code.
    if (::dladdr(instance ? instance : static_cast<void*>(&g_anchor), &info) && info.dli_fname)
        name = info.dli_fname;
    char resolved[PATH_MAX];
    if (name.empty()) {
        // The main program's entry has no name of its own.
        ssize_t n = ::readlink("/proc/self/exe", resolved, sizeof resolved - 1);
        // readlink does not write a terminating null, so the string is built from the returned
        // length.
        if (n > 0) return std::string(resolved, static_cast<std::size_t>(n));
        return name;
    }
    // Resolves symbolic links and relative parts to an absolute path. If that fails, the loader's
    // own name is returned unchanged.
    if (::realpath(name.c_str(), resolved)) return resolved;
    return name;
}

const std::string& AfxGetAppName() {
    // Named once: every raised error carries it, and the module's file does not move.
    static const std::string name = [] {
        std::string path = AfxGetModuleFileName(nullptr);
        std::size_t slash = path.find_last_of('/');
        std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
        // Cuts at the first dot, not the last: "libacl.so.1" gives "libacl". A name that begins
        // with a dot leaves nothing and falls back to "Module".
        std::size_t dot = file.find('.');
        std::string base = dot == std::string::npos ? file : file.substr(0, dot);
        return base.empty() ? std::string("Module") : base;
    }();
    return name;
}

void AfxEnsureModuleStarted() {
    State& s = state();
    // Concurrent first callers wait here until InitInstance has returned. InitInstance must not
    // reach this function itself, since it would wait on its own call. If it throws, the flag
    // stays unset and the next entry tries again.
    std::call_once(s.started, [&s] {
        if (s.app) s.app->InitInstance();
        // Created after InitInstance, so ExitInstance runs only in a module that was started.
        static ExitGuard guard;
    });
}

AFX_MODULE_STATE* AfxGetStaticModuleState() {
    static AFX_MODULE_STATE module_state;
    return &module_state;
}

namespace {

// The member pointer picks which of the four maps to search, and the result type follows from it.
// The result points into the table itself, so it stays valid after the lock is released for as
// long as that ModuleResources object lives and its map entry is not removed.
template <class Map>
const typename Map::mapped_type* find_resource(Map mfc::ModuleResources::*table, UINT id) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    for (const mfc::ModuleResources* r : s.resources) {
        const Map& m = r->*table;
        if (auto it = m.find(id); it != m.end()) return &it->second;
    }
    return nullptr;
}

}  // namespace

std::string AfxLoadString(UINT id) {
    const std::string* s = find_resource(&mfc::ModuleResources::strings, id);
    return s ? *s : std::string();
}

bool AfxHasString(UINT id) { return find_resource(&mfc::ModuleResources::strings, id) != nullptr; }

const mfc::BitmapResource* AfxFindBitmap(UINT id) {
    return find_resource(&mfc::ModuleResources::bitmaps, id);
}

const mfc::DialogTemplate* AfxFindDialog(UINT id) {
    return find_resource(&mfc::ModuleResources::dialogs, id);
}

const mfc::VersionResource* AfxFindVersion(UINT id) {
    return find_resource(&mfc::ModuleResources::versions, id);
}

HRESULT AfxDllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Must precede the lookup, so InitInstance has run before a client can get a factory and
    // create objects.
    AfxEnsureModuleStarted();
    COleObjectFactory* factory = COleObjectFactory::Find(clsid);
    if (!factory) return CLASS_E_CLASSNOTAVAILABLE;
    return factory->QueryInterface(riid, ppv);
}

HRESULT AfxDllCanUnloadNow() { return AfxOleCanExitApp() ? S_OK : S_FALSE; }

HRESULT AfxLoadRegTypeLibCached(REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** lib) {
    if (!lib) return E_POINTER;
    *lib = nullptr;
    State& s = state();
    TypeLibKey key{libid, major, minor, lcid};
    // Type information comes from the registered library: once it is unregistered, requests
    // fail even when an earlier one loaded it.
    BSTR path = nullptr;
    HRESULT registered = QueryPathOfRegTypeLib(libid, major, minor, lcid, &path);
    // Only the result code is needed. Freeing a null string is allowed, so the failure case needs
    // no test.
    SysFreeString(path);
    {
        std::lock_guard lock(s.mutex);
        auto it = s.typelibs.find(key);
        if (FAILED(registered)) {
            if (it != s.typelibs.end()) {
                // Drops only the map's reference; a caller still using the library keeps it alive
                // through its own.
                it->second->Release();
                s.typelibs.erase(it);
            }
            return registered;
        }
        if (it != s.typelibs.end()) {
            it->second->AddRef();
            *lib = it->second;
            return S_OK;
        }
    }
    ITypeLib* loaded = nullptr;
    // Loaded without the mutex, so a slow load does not block other users of the module state. Two
    // threads may therefore load the same library at once.
    HRESULT hr = LoadRegTypeLib(libid, major, minor, lcid, &loaded);
    if (FAILED(hr)) return hr;
    std::lock_guard lock(s.mutex);
    auto [it, inserted] = s.typelibs.emplace(key, loaded);
    // Another thread stored the same key first: this copy is dropped and the stored one is used.
    // When the insert succeeds, the reference from loading becomes the map's.
    if (!inserted) loaded->Release();
    // A separate reference for the caller, who must release it.
    it->second->AddRef();
    *lib = it->second;
    return S_OK;
}
