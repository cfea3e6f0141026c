#include "acl_module.h"

#include "acl_ids.h"

// DllGetClassObject and DllCanUnloadNow come from the class library as they are.

namespace {
CAclModule theApp;
}  // namespace

BOOL CAclModule::InitInstance() { return COleControlModule::InitInstance(); }

int CAclModule::ExitInstance() { return COleControlModule::ExitInstance(); }

HRESULT DllRegisterServer() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (!AfxOleRegisterTypeLib(AfxGetInstanceHandle(), LIBID_ACLLib)) return SELFREG_E_TYPELIB;
    if (!COleObjectFactory::UpdateRegistryAll(TRUE)) return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT DllUnregisterServer() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // The library was registered under its own locale; removing it under any other would fail
    // and leave both classes behind.
    if (!AfxOleUnregisterTypeLib(LIBID_ACLLib, kAclLibMajor, kAclLibMinor, kAclLibLocale))
        return SELFREG_E_TYPELIB;
    if (!COleObjectFactory::UpdateRegistryAll(FALSE)) return SELFREG_E_CLASS;
    return S_OK;
}
