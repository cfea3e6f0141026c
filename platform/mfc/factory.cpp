// Class factories. A reference to a factory counts as a lock on the module, so a host that keeps a
// factory keeps the code it points into loaded.
#include "mfc/factory.h"

#include <new>

#include "mfc/module.h"
#include "module_internal.h"

COleObjectFactory::COleObjectFactory(REFCLSID clsid, const CRuntimeClass* runtime_class,
                                     const char* progid, RegistryFn update_registry)
    : m_clsid(clsid), m_runtime_class(runtime_class), m_progid(progid),
      m_update_registry(update_registry) {
    RegisterFactory(this);
}

COleObjectFactory::~COleObjectFactory() { UnregisterFactory(this); }

BOOL COleObjectFactory::UpdateRegistry(BOOL bRegister) {
    return m_update_registry ? m_update_registry(bRegister) : TRUE;
}

BOOL COleObjectFactory::UpdateRegistryAll(BOOL bRegister) {
    BOOL ok = TRUE;
    for (COleObjectFactory* f : ModuleFactories())
        if (!f->UpdateRegistry(bRegister)) ok = FALSE;
    return ok;
}

COleObjectFactory* COleObjectFactory::Find(REFCLSID clsid) {
    for (COleObjectFactory* f : ModuleFactories())
        if (f->m_clsid == clsid) return f;
    return nullptr;
}

HRESULT COleObjectFactory::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG COleObjectFactory::AddRef() {
    AfxOleLockApp();
    return ++m_refs;
}

ULONG COleObjectFactory::Release() {
    ULONG n = --m_refs;
    AfxOleUnlockApp();
    return n;  // static object: never deleted
}

HRESULT COleObjectFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!m_runtime_class) return E_UNEXPECTED;
    AfxEnsureModuleStarted();
    CObject* object = nullptr;
    try {
        object = m_runtime_class->CreateObject();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
    if (!object) return E_OUTOFMEMORY;
    auto* target = dynamic_cast<CCmdTarget*>(object);
    if (!target) {
        delete object;
        return E_UNEXPECTED;
    }
    // The new object holds one reference for its creator; the caller's comes from the query.
    HRESULT hr = target->ExternalQueryInterface(riid, ppv);
    target->ExternalRelease();
    return hr;
}

HRESULT COleObjectFactory::LockServer(BOOL lock) {
    if (lock)
        AfxOleLockApp();
    else
        AfxOleUnlockApp();
    return S_OK;
}
