// The probe control module: one control with a member of each argument shape the platform
// passes, a property page, resources and a type library, registered through the class library
// like any control module.
#include <string>
#include <utility>
#include <vector>

#include "mfc/mfc.h"
#include "probe_ids.h"
#include "win/kernel.h"
#include "win/typelib_data.h"

namespace {

constexpr UINT IDS_PROBE = 1;
constexpr UINT IDS_PROBE_PAGE = 2;
constexpr UINT IDS_PROBE_PAGE_CAPTION = 200;
constexpr UINT IDB_PROBE = 1;
constexpr UINT IDD_PROBE_PAGE = 200;

// In the bitmap "." stands for red and "#" for blue, which makes a checkerboard of four 2 by 2
// blocks with red at the top left.
const mfc::ModuleResources g_resources{
    {{IDS_PROBE, "Probe Control"},
     {IDS_PROBE_PAGE, "Probe Property Page"},
     {IDS_PROBE_PAGE_CAPTION, "General"}},
    {{IDB_PROBE,
      {4, 4, ".#", {RGB(255, 0, 0), RGB(0, 0, 255)}, {"..##", "..##", "##..", "##.."}}}},
    {{IDD_PROBE_PAGE,
      {0, 250, 62, "MS Sans Serif", 8,
       {{"STATIC", 0, 42, 23, 165, 16, -1, "Nothing to set."}}}}}};

}  // namespace

class CProbeCtrl : public COleControl {
    DECLARE_DYNCREATE(CProbeCtrl)
public:
    // Dispatch interface first, event interface second. Both ids must agree with those in kTypes
    // and kImpls, or the type information would describe other interfaces than the control offers.
    CProbeCtrl() { InitializeIIDs(&kProbeDispatchIID, &kProbeEventsIID); }

    HRESULT GetClassID(LPCLSID clsid) override {
        *clsid = kProbeClsid;
        return S_OK;
    }
    UINT GetUserTypeNameID() override { return IDS_PROBE; }
    // UpdateProbeRegistry writes the same flags to the registry, so a change here has to be made
    // there as well.
    DWORD GetMiscStatus() override { return OLEMISC_INVISIBLEATRUNTIME | OLEMISC_SETCLIENTSITEFIRST; }
    std::vector<CLSID> GetPropPageIDs() override { return {kProbePageClsid}; }
    UINT GetTypeInfoCount() override { return 1; }
    HRESULT GetTypeLib(LCID lcid, LPTYPELIB* lib) override {
        // Version 1.0 must match the version in TypeLibResource1. The load goes through the
        // registry, so it fails once the library has been unregistered.
        return AfxLoadRegTypeLibCached(kProbeLibId, 1, 0, lcid, lib);
    }

    // Each entry names the C++ member, then its result type, then its parameter types. These must
    // fit the C++ signatures and agree with kFuncs and kVars, which describe the same members to
    // callers. A null setter makes a property read-only. The map is built on the first call and
    // shared by all instances.
    const mfc::DispatchMap& GetDispatchMap() const override {
        static const mfc::DispatchMap map{
            mfc::DispProperty<&CProbeCtrl::GetCount, nullptr, VT_I2>("Count", kProbeCount),
            mfc::DispFunction<&CProbeCtrl::Add, VT_I2, VT_BSTR, VT_I4>("Add", kProbeAdd),
            mfc::DispFunction<&CProbeCtrl::Fail, VT_EMPTY, VT_I2, VT_I4>("Fail", kProbeFail),
            mfc::DispFunction<&CProbeCtrl::Flag, VT_I4, VT_BSTR, VT_BOOL>("Flag", kProbeFlag),
            mfc::DispProperty<&CProbeCtrl::GetValue, &CProbeCtrl::SetValue, VT_I4, VT_I2>(
                "Value", kProbeValue),
            mfc::DispProperty<&CProbeCtrl::GetName, nullptr, VT_BSTR, VT_I2>("Name", kProbeName),
            mfc::DispFunction<&CProbeCtrl::Kind, VT_I2, VT_VARIANT>("Kind", kProbeKind),
        };
        return map;
    }

private:
    SHORT GetCount() const { return static_cast<SHORT>(m_items.size()); }
    SHORT Add(const std::string& name, LONG value) {
        // Items are only ever appended and names may repeat, so an index stays valid for the life
        // of the control.
        m_items.emplace_back(name, value);
        return GetCount();
    }
    void Fail(SHORT number, LONG last_error) {
        // Must come first, because ThrowError leaves the function by an exception.
        SetLastError(static_cast<DWORD>(last_error));
        ThrowError(number, "Probe failure " + std::to_string(number));
    }
    LONG Flag(const char* text, BOOL flag) {
        // Counts UTF-8 bytes, not characters, so a letter outside ASCII adds more than one.
        LONG n = static_cast<LONG>(std::string(text).size());
        // Compares with the exact values, so a flag that reaches the member without being
        // normalised to 1 or 0 shows up as 0: "abc" gives 3, -3 or 0.
        return flag == TRUE ? n : flag == FALSE ? -n : 0;
    }
    // Returns only when 0 <= index < count; otherwise it throws. GetValue, SetValue and GetName
    // call it before they touch m_items, so the unchecked [] and the cast of a signed index are
    // never reached with a bad value.
    void Check(SHORT index) const {
        if (index < 0 || index >= GetCount()) {
            // 0x800A0000 plus 381 (0x17D), the same code the caller finds in the exception record.
            SetLastError(0x800A017D);
            mfc::ThrowError(381, "Index out of range");
        }
    }
    LONG GetValue(SHORT index) const {
        Check(index);
        return m_items[static_cast<std::size_t>(index)].second;
    }
    void SetValue(SHORT index, LONG value) {
        Check(index);
        m_items[static_cast<std::size_t>(index)].second = value;
    }
    std::string GetName(SHORT index) const {
        Check(index);
        return m_items[static_cast<std::size_t>(index)].first;
    }
    // A VT_VARIANT parameter is passed without conversion to a fixed type, so vt still tells what
    // the caller sent.
    SHORT Kind(const VARIANT& v) { return static_cast<SHORT>(v.vt); }

    // The position in the vector is the index callers use; first is the name and second the value.
    std::vector<std::pair<std::string, LONG>> m_items;
};
IMPLEMENT_DYNCREATE(CProbeCtrl, COleControl)

class CProbePropPage : public COlePropertyPage {
    DECLARE_DYNCREATE(CProbePropPage)
public:
    CProbePropPage() : COlePropertyPage(IDD_PROBE_PAGE, IDS_PROBE_PAGE_CAPTION) {}
    HRESULT GetClassID(LPCLSID clsid) override {
        *clsid = kProbePageClsid;
        return S_OK;
    }
};
IMPLEMENT_DYNCREATE(CProbePropPage, COlePropertyPage)

namespace {

// UpdateRegistryAll calls this through g_probe_factory, with TRUE to register and FALSE to remove.
BOOL UpdateProbeRegistry(BOOL reg) {
    if (!reg) return AfxOleUnregisterClass(kProbeClsid, kProbeProgId);
    return AfxOleRegisterControlClass(AfxGetInstanceHandle(), kProbeClsid, kProbeProgId, IDS_PROBE,
                                      IDB_PROBE, afxRegApartmentThreading,
                                      OLEMISC_INVISIBLEATRUNTIME | OLEMISC_SETCLIENTSITEFIRST,
                                      kProbeLibId, 1, 0);
}

// The page is created by class id alone, so it has no program id to write or remove.
BOOL UpdatePageRegistry(BOOL reg) {
    if (!reg) return AfxOleUnregisterClass(kProbePageClsid, nullptr);
    return AfxOleRegisterPropertyPageClass(AfxGetInstanceHandle(), kProbePageClsid,
                                           IDS_PROBE_PAGE);
}

// Constructing these two globals adds them to the module's factory list, which UpdateRegistryAll
// walks. A class without such an object would be neither registered nor creatable.
COleObjectFactory g_probe_factory(kProbeClsid, RUNTIME_CLASS(CProbeCtrl), kProbeProgId,
                                  &UpdateProbeRegistry);
COleObjectFactory g_page_factory(kProbePageClsid, RUNTIME_CLASS(CProbePropPage), nullptr,
                                 &UpdatePageRegistry);

class CProbeModule : public COleControlModule {};
// The class library expects one module object, constructed when the module is loaded.
CProbeModule g_module;

// The type library.
constexpr TYPELIB_PARAM_DATA kIndex[] = {{"index", VT_I2, PARAMFLAG_FIN}};
// For a put, the new value follows the index as the last parameter and carries no name.
constexpr TYPELIB_PARAM_DATA kValuePut[] = {{"index", VT_I2, PARAMFLAG_FIN},
                                            {nullptr, VT_I4, PARAMFLAG_FIN}};
constexpr TYPELIB_PARAM_DATA kAdd[] = {{"name", VT_BSTR, PARAMFLAG_FIN},
                                       {"value", VT_I4, PARAMFLAG_FIN}};
constexpr TYPELIB_PARAM_DATA kFail[] = {{"number", VT_I2, PARAMFLAG_FIN},
                                        {"lastError", VT_I4, PARAMFLAG_FIN}};
constexpr TYPELIB_PARAM_DATA kFlag[] = {{"text", VT_BSTR, PARAMFLAG_FIN},
                                        {"flag", VT_BOOL, PARAMFLAG_FIN}};
constexpr TYPELIB_PARAM_DATA kKind[] = {{"v", VT_VARIANT, PARAMFLAG_FIN}};
// The number after each parameter array is its length, written by hand, so it must change with the
// array. Value needs two rows because get and put differ in parameters and result.
constexpr TYPELIB_FUNC_DATA kFuncs[] = {
    {"Value", kProbeValue, INVOKE_PROPERTYGET, VT_I4, kIndex, 1, nullptr, 0},
    {"Value", kProbeValue, INVOKE_PROPERTYPUT, VT_VOID, kValuePut, 2, nullptr, 0},
    {"Add", kProbeAdd, INVOKE_FUNC, VT_I2, kAdd, 2, "Adds an item", 0},
    {"Fail", kProbeFail, INVOKE_FUNC, VT_VOID, kFail, 2, nullptr, 0},
    {"Flag", kProbeFlag, INVOKE_FUNC, VT_I4, kFlag, 2, nullptr, 0},
    {"Name", kProbeName, INVOKE_PROPERTYGET, VT_BSTR, kIndex, 1, nullptr, 0},
    {"Kind", kProbeKind, INVOKE_FUNC, VT_I2, kKind, 1, nullptr, 0},
};
// Count is listed as a variable, not a function, although the control serves it through a getter.
// Both forms use the same id, so callers see no difference.
constexpr TYPELIB_VAR_DATA kVars[] = {{"Count", kProbeCount, VT_I2, 0, nullptr, 0}};
// Both interfaces are defaults in their own direction: the first is the one the control
// implements, the second, marked as a source, is the one it calls.
constexpr TYPELIB_IMPL_DATA kImpls[] = {{kProbeDispatchIID, IMPLTYPEFLAG_FDEFAULT},
                                        {kProbeEventsIID,
                                         IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
// The counts beside kFuncs, kVars and kImpls (7, 1 and 2) must match those arrays, since a bare
// pointer carries no length.
constexpr TYPELIB_TYPE_DATA kTypes[] = {
    {TKIND_DISPATCH, kProbeDispatchIID, "_DProbe", "Dispatch interface for Probe Control", 0,
     TYPEFLAG_FHIDDEN, 1, 0, kFuncs, 7, kVars, 1, nullptr, 0},
    {TKIND_DISPATCH, kProbeEventsIID, "_DProbeEvents", "Event interface for Probe Control", 0,
     0, 1, 0, nullptr, 0, nullptr, 0, nullptr, 0},
    {TKIND_COCLASS, kProbeClsid, "Probe", "Probe Control", 0,
     TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, 1, 0, nullptr, 0, nullptr, 0, kImpls, 2},
};
constexpr const char* kImports[] = {"stdole2.tlb"};

}  // namespace

// The description is plain data that points into the tables above, exported under an undecorated
// name. The 3 and the 1 are the lengths of kTypes and kImports.
extern "C" WINPLAT_API const TYPELIB_DATA TypeLibResource1 = {
    TYPELIB_DATA_MAGIC, TYPELIB_DATA_FORMAT, kProbeLibId, 1, 0, kProbeLcid, SYS_WIN32,
    LIBFLAG_FCONTROL, "ProbeLib", "Probe ActiveX Control module", "Probe.hlp", 0, kTypes, 3,
    kImports, 1};

extern "C" WINPLAT_API HRESULT DllRegisterServer() {
    // Switches to this module's own state first, so that the instance handle, the resources and
    // the factory list used below are this module's and not the host's.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // The library goes first, and a failure returns before any class is written. The two error
    // codes tell the caller which half failed.
    if (!AfxOleRegisterTypeLib(AfxGetInstanceHandle(), kProbeLibId)) return SELFREG_E_TYPELIB;
    if (!COleObjectFactory::UpdateRegistryAll(TRUE)) return SELFREG_E_CLASS;
    return S_OK;
}

extern "C" WINPLAT_API HRESULT DllUnregisterServer() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // Version and language must be the ones the library was registered with, as together with the
    // id they select the entry to remove.
    if (!AfxOleUnregisterTypeLib(kProbeLibId, 1, 0, kProbeLcid)) return SELFREG_E_TYPELIB;
    if (!COleObjectFactory::UpdateRegistryAll(FALSE)) return SELFREG_E_CLASS;
    return S_OK;
}
