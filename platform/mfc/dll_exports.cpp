// The activation exports every control module takes from its class library.
#include "mfc/module.h"

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid,
                                                                             REFIID riid,
                                                                             LPVOID* ppv) {
    return AfxDllGetClassObject(clsid, riid, ppv);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    return AfxDllCanUnloadNow();
}
