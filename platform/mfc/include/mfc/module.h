// The module: one per shared object that links the class library (each has its own copy of this
// state). It holds the module's object and lock counts (DllCanUnloadNow), its class factories,
// its resources (strings, bitmaps, dialogs, declared as static tables in the module) and its one
// COleControlModule object.
//
// The module object's InitInstance runs on the module's first entry (DllGetClassObject,
// DllRegisterServer under AFX_MANAGE_STATE, ...), and ExitInstance when the module is unloaded
// or the process ends, before the module object is destroyed.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "mfc/object.h"
#include "win/ole.h"

class COleObjectFactory;

namespace mfc {

// One dialog item of a dialog resource (dialog units).
struct DialogItem {
    std::string window_class;  // "STATIC", "BUTTON", ...
    DWORD style;
    int x, y, cx, cy;
    int id;
    std::string text;
};

// A dialog resource: the page or dialog's font, size (dialog units) and items.
struct DialogTemplate {
    DWORD style;
    int cx, cy;
    std::string font;
    int point_size;
    std::vector<DialogItem> items;
};

// A bitmap resource, written as rows of palette letters: rows[y][x] indexes palette by the
// character's position in `keys`.
struct BitmapResource {
    int width;
    int height;
    std::string keys;               // one character per palette entry
    std::vector<DWORD> palette;     // COLORREFs, same order as keys
    std::vector<std::string> rows;  // height rows of width characters
};

// A version resource: the binary file and product versions (1.0.0.1 is 0x00010000, 0x00000001)
// and the string table of one language ("FileDescription", "FileVersion", ...).
struct VersionResource {
    WORD language;  // 2057 is English (United Kingdom)
    DWORD file_version_ms, file_version_ls;
    DWORD product_version_ms, product_version_ls;
    std::map<std::string, std::string> strings;
};

// The module's resource table. Define one static object in the module; it registers itself.
class ModuleResources {
public:
    ModuleResources(std::map<UINT, std::string> strings, std::map<UINT, BitmapResource> bitmaps,
                    std::map<UINT, DialogTemplate> dialogs,
                    std::map<UINT, VersionResource> versions = {});
    ~ModuleResources();
    ModuleResources(const ModuleResources&) = delete;
    ModuleResources& operator=(const ModuleResources&) = delete;

    std::map<UINT, std::string> strings;
    std::map<UINT, BitmapResource> bitmaps;
    std::map<UINT, DialogTemplate> dialogs;
    std::map<UINT, VersionResource> versions;
};

}  // namespace mfc

// The module object. Define one static instance of a class derived from it in the module.
class COleControlModule : public CObject {
public:
    COleControlModule();
    ~COleControlModule() override;
    COleControlModule(const COleControlModule&) = delete;
    COleControlModule& operator=(const COleControlModule&) = delete;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
};

// Objects alive and server locks of the calling module.
void AfxOleLockApp();
void AfxOleUnlockApp();
// TRUE when no object of the module lives and no lock is held.
BOOL AfxOleCanExitApp();
LONG AfxOleLockCount();

// The module this code is linked into: its handle (the load address) and file path.
HINSTANCE AfxGetInstanceHandle();
std::string AfxGetModuleFileName(HINSTANCE instance);
// The module's file name without folder and extension ("ACL" for ".../ACL.OCX").
const std::string& AfxGetAppName();

// Makes sure the module object has started; the entry points of a module begin with it.
void AfxEnsureModuleStarted();
struct AFX_MODULE_STATE {};
AFX_MODULE_STATE* AfxGetStaticModuleState();
#define AFX_MANAGE_STATE(state) \
    do {                        \
        (void)(state);          \
        AfxEnsureModuleStarted(); \
    } while (false)

// Resources of the calling module. AfxLoadString gives "" for a missing string.
std::string AfxLoadString(UINT id);
bool AfxHasString(UINT id);
const mfc::BitmapResource* AfxFindBitmap(UINT id);
const mfc::DialogTemplate* AfxFindDialog(UINT id);
const mfc::VersionResource* AfxFindVersion(UINT id);

// The module's class-object lookup and unload test, as DllGetClassObject and DllCanUnloadNow
// export them: CLASS_E_CLASSNOTAVAILABLE for a class the module has no factory for; S_OK when the
// module may be unloaded, else S_FALSE.
HRESULT AfxDllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv);
HRESULT AfxDllCanUnloadNow();

// A type library of the registry, kept per module, library identifier, version and locale. Each
// request checks that the library is still registered (TYPE_E_LIBNOTREGISTERED otherwise, and the
// kept copy is dropped), so type information always follows the registry.
HRESULT AfxLoadRegTypeLibCached(REFGUID libid, WORD major, WORD minor, LCID lcid, ITypeLib** lib);
