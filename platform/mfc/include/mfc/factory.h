// Class factories of a module. Each is a static object of the module, created when the module is
// loaded and destroyed when it is unloaded; it joins the module's factory list on construction.
//
// CreateInstance makes a new object of the runtime class (it must derive from CCmdTarget) and
// asks it for the interface; aggregation is refused (CLASS_E_NOAGGREGATION). References to a
// factory and LockServer locks keep the module loaded. UpdateRegistry writes or removes the
// class's registry entries through the registration function given at construction.
#pragma once

#include <atomic>
#include <string>

#include "mfc/object.h"
#include "win/ole.h"

class COleObjectFactory : public IClassFactory {
public:
    // bRegister TRUE: write the class's entries; FALSE: remove them. TRUE on success.
    using RegistryFn = BOOL (*)(BOOL bRegister);

    COleObjectFactory(REFCLSID clsid, const CRuntimeClass* runtime_class, const char* progid,
                      RegistryFn update_registry);
    ~COleObjectFactory();
    COleObjectFactory(const COleObjectFactory&) = delete;
    COleObjectFactory& operator=(const COleObjectFactory&) = delete;

    REFCLSID GetClassID() const { return m_clsid; }
    const char* GetProgID() const { return m_progid; }
    const CRuntimeClass* GetRuntimeClass() const { return m_runtime_class; }

    virtual BOOL UpdateRegistry(BOOL bRegister);
    // Every factory of the calling module in turn; FALSE when any of them fails (the others
    // still run).
    static BOOL UpdateRegistryAll(BOOL bRegister);
    // The factory of the calling module for clsid, or null.
    static COleObjectFactory* Find(REFCLSID clsid);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    CLSID m_clsid;
    const CRuntimeClass* m_runtime_class;
    const char* m_progid;
    RegistryFn m_update_registry;
    std::atomic<ULONG> m_refs{0};
};
