// Root classes: run-time class records and the reference count of COM objects.
#include "mfc/object.h"

#include "mfc/module.h"

// The null base ends the walk in IsDerivedFrom, and the null creator makes CreateObject return
// null.
const CRuntimeClass CObject::classInfo{"CObject", nullptr, nullptr};
const CRuntimeClass* CObject::GetRuntimeClass() const { return &CObject::classInfo; }

const CRuntimeClass CCmdTarget::classInfo{"CCmdTarget", nullptr, &CObject::classInfo};
const CRuntimeClass* CCmdTarget::GetRuntimeClass() const { return &CCmdTarget::classInfo; }

CCmdTarget::CCmdTarget() { AfxOleLockApp(); }
CCmdTarget::~CCmdTarget() { AfxOleUnlockApp(); }

ULONG CCmdTarget::ExternalAddRef() { return ++m_dwRef; }

ULONG CCmdTarget::ExternalRelease() {
    // The count is kept in a local because OnFinalRelease normally deletes the object, after which
    // no member may be read.
    ULONG n = --m_dwRef;
    if (n == 0) OnFinalRelease();
    return n;
}

HRESULT CCmdTarget::ExternalQueryInterface(REFIID iid, void** ppv) {
    if (!ppv) return E_POINTER;
    void* p = GetInterface(iid);
    if (!p) {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // GetInterface returns its pointer without a reference, so the caller's is added here, and
    // only once the interface is known to exist.
    ExternalAddRef();
    *ppv = p;
    return S_OK;
}

void* CCmdTarget::GetInterface(REFIID) { return nullptr; }

void CCmdTarget::OnFinalRelease() { delete this; }
