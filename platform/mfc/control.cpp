// The control base: identity, IDispatch over the dispatch map, verbs and persistence defaults.
#include "mfc/control.h"

#include "mfc/factory.h"
#include "mfc/module.h"

const CRuntimeClass COleControl::classInfo{"COleControl", nullptr, &CCmdTarget::classInfo};
const CRuntimeClass* COleControl::GetRuntimeClass() const { return &COleControl::classInfo; }

// Saving records the current version. Loading reports the stored one even when it is refused,
// which happens when it differs from the default and `convert` is false.
BOOL CPropExchange::ExchangeVersion(DWORD& version_loaded, DWORD default_version,
                                    BOOL convert) {
    if (!m_bLoading) {
        m_dwVersion = default_version;
        version_loaded = default_version;
        return TRUE;
    }
    version_loaded = m_dwVersion;
    return m_dwVersion == default_version || convert;
}

// The embedded dispatch object forwards its calls through `owner`, so this must be set before its
// pointer is handed out.
COleControl::COleControl() { m_xDispatch.owner = this; }

COleControl::~COleControl() { ReleasePages(); }

// Only the pointers are kept, so the IIDs must outlive the control. GetInterface and GetTypeInfo
// both allow for a null primary IID.
void COleControl::InitializeIIDs(const IID* dispatch, const IID* events) {
    m_piidPrimary = dispatch;
    m_piidEvents = events;
}

std::vector<CLSID> COleControl::GetPropPageIDs() { return {}; }

// With a count of 0, XDispatch::GetTypeInfo answers DISP_E_BADINDEX and never asks for the type
// library.
UINT COleControl::GetTypeInfoCount() { return 0; }

HRESULT COleControl::GetTypeLib(LCID, LPTYPELIB* lib) {
    if (lib) *lib = nullptr;
    return TYPE_E_LIBNOTREGISTERED;
}

void COleControl::DoPropExchange(CPropExchange*) {}
void COleControl::OnResetState() {}

BOOL COleControl::ExchangeVersion(CPropExchange* pPX, DWORD default_version, BOOL convert) {
    DWORD loaded = 0;
    return pPX->ExchangeVersion(loaded, default_version, convert);
}

void COleControl::OnDraw(CDC*, const CRect&, const CRect&) {}

HRESULT COleControl::DoVerb(LONG verb) {
    if (verb == OLEIVERB_PROPERTIES) return OnProperties() ? S_OK : E_FAIL;
    // This is a success code, so a caller testing only with FAILED() will not notice that the verb
    // was unknown.
    return OLEOBJ_S_INVALIDVERB;
}

// m_pages holds one reference to each page; clearing the list afterwards prevents a second
// release.
void COleControl::ReleasePages() {
    for (COlePropertyPage* page : m_pages) page->ExternalRelease();
    m_pages.clear();
}

// Pages from an earlier call are released first, so they do not pile up. If a later page cannot be
// made, those already created stay in m_pages until the next call or the destructor. With no page
// ids the result is TRUE.
BOOL COleControl::OnProperties() {
    ReleasePages();
    for (const CLSID& clsid : GetPropPageIDs()) {
        COleObjectFactory* factory = COleObjectFactory::Find(clsid);
        if (!factory || !factory->GetRuntimeClass()) return FALSE;
        CObject* object = factory->GetRuntimeClass()->CreateObject();
        auto* page = dynamic_cast<COlePropertyPage*>(object);
        if (!page) {
            // The object never entered m_pages, so ReleasePages would not free it. Deleting is
            // also fine when CreateObject gave null.
            delete object;
            return FALSE;
        }
        page->UpdateData(FALSE);
        m_pages.push_back(page);
    }
    return TRUE;
}

void COleControl::ThrowError(SCODE sc, std::string description, UINT help_context) {
    mfc::ThrowError(sc, std::move(description), help_context);
}

// Without `add_ref` the caller only borrows the pointer and must not release it.
IDispatch* COleControl::GetIDispatch(BOOL add_ref) {
    if (add_ref) ExternalAddRef();
    return &m_xDispatch;
}

// No reference is added here. IUnknown and IDispatch give the same address, as COM identity
// requires, and the cast to IDispatch* comes before the conversion to void* so that callers see
// the right vtable.
void* COleControl::GetInterface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch ||
        (m_piidPrimary && iid == *m_piidPrimary))
        return static_cast<IDispatch*>(&m_xDispatch);
    return nullptr;
}

// Queries and reference counts go to the control, so the embedded object has no lifetime of its
// own.
HRESULT COleControl::XDispatch::QueryInterface(REFIID riid, void** ppv) {
    return owner->ExternalQueryInterface(riid, ppv);
}

ULONG COleControl::XDispatch::AddRef() { return owner->ExternalAddRef(); }
ULONG COleControl::XDispatch::Release() { return owner->ExternalRelease(); }

HRESULT COleControl::XDispatch::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = owner->GetTypeInfoCount();
    return S_OK;
}

HRESULT COleControl::XDispatch::GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    // Only index 0 exists, and the primary IID is needed below to find the description in the
    // library.
    if (index != 0 || owner->GetTypeInfoCount() == 0 || !owner->m_piidPrimary)
        return DISP_E_BADINDEX;
    winplat::ComRef<ITypeLib> lib;
    HRESULT hr = owner->GetTypeLib(lcid, lib.put());
    if (FAILED(hr)) return hr;
    // GetTypeLib may succeed and still leave the pointer null, so the result code alone is not
    // enough.
    if (!lib) return TYPE_E_LIBNOTREGISTERED;
    return lib->GetTypeInfoOfGuid(*owner->m_piidPrimary, info);
}

HRESULT COleControl::XDispatch::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                              DISPID* ids) {
    if (!(riid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    return owner->GetDispatchMap().GetIDsOfNames(names, count, ids);
}

HRESULT COleControl::XDispatch::Invoke(DISPID id, REFIID riid, LCID, WORD flags,
                                       DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                                       UINT* arg_err) {
    if (!(riid == IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    // The object must outlive a member that makes the host drop its last reference.
    owner->ExternalAddRef();
    COleControl* self = owner;
    HRESULT hr = self->GetDispatchMap().Invoke(self, id, flags, params, result, excep, arg_err,
                                               AfxGetAppName());
    // This may destroy the control and the XDispatch embedded in it, so only the local `hr` is
    // used afterwards.
    self->ExternalRelease();
    return hr;
}
