// CAclModule, the module object of ACL.OCX, and the module's registration exports
// DllRegisterServer and DllUnregisterServer (DllGetClassObject and DllCanUnloadNow are the class
// library's own).
//
// Registration writes the type library, then both classes (the control and its page);
// unregistration removes them in the same order. Either stops at the first failing step with
// SELFREG_E_TYPELIB or SELFREG_E_CLASS.
#pragma once

#include "mfc/mfc.h"

class CAclModule : public COleControlModule {
  public:
    BOOL InitInstance() override;
    int ExitInstance() override;
};

extern "C" {
WINPLAT_API HRESULT DllRegisterServer();
WINPLAT_API HRESULT DllUnregisterServer();
}
