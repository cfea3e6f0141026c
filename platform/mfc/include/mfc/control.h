// COleControl: the base of an in-process control. A control class derives from it, declares its
// dispatch map, answers its fixed queries (class identifier, user type name, misc status,
// property pages, type library) and draws itself at design time onto a CDC.
//
// The object's IUnknown and IDispatch are one interface pointer; QueryInterface also answers the
// control's own dispatch interface identifier (InitializeIIDs). GetIDsOfNames and Invoke are
// served from the dispatch map (mfc/dispatch.h) and never read the registry; GetTypeInfo goes
// through GetTypeLib. Members raise errors with ThrowError, which the dispatch surface returns
// as DISP_E_EXCEPTION with the EXCEPINFO filled; the last-error value the member set just before
// raising is intact when Invoke returns.
#pragma once

#include <string>
#include <vector>

#include "mfc/canvas.h"
#include "mfc/dispatch.h"
#include "mfc/object.h"
#include "mfc/property_page.h"
#include "win/ole.h"

// OLE misc status bits.
constexpr DWORD OLEMISC_RECOMPOSEONRESIZE = 0x1;
constexpr DWORD OLEMISC_ONLYICONIC = 0x2;
constexpr DWORD OLEMISC_INSERTNOTREPLACE = 0x4;
constexpr DWORD OLEMISC_STATIC = 0x8;
constexpr DWORD OLEMISC_CANTLINKINSIDE = 0x10;
constexpr DWORD OLEMISC_CANLINKBYOLE1 = 0x20;
constexpr DWORD OLEMISC_ISLINKOBJECT = 0x40;
constexpr DWORD OLEMISC_INSIDEOUT = 0x80;
constexpr DWORD OLEMISC_ACTIVATEWHENVISIBLE = 0x100;
constexpr DWORD OLEMISC_RENDERINGISDEVICEINDEPENDENT = 0x200;
constexpr DWORD OLEMISC_INVISIBLEATRUNTIME = 0x400;
constexpr DWORD OLEMISC_ALWAYSRUN = 0x800;
constexpr DWORD OLEMISC_ACTSLIKEBUTTON = 0x1000;
constexpr DWORD OLEMISC_ACTSLIKELABEL = 0x2000;
constexpr DWORD OLEMISC_NOUIACTIVATE = 0x4000;
constexpr DWORD OLEMISC_ALIGNABLE = 0x8000;
constexpr DWORD OLEMISC_SIMPLEFRAME = 0x10000;
constexpr DWORD OLEMISC_SETCLIENTSITEFIRST = 0x20000;

// Standard verbs.
constexpr LONG OLEIVERB_PRIMARY = 0;
constexpr LONG OLEIVERB_SHOW = -1;
constexpr LONG OLEIVERB_PROPERTIES = -7;

constexpr HRESULT OLEOBJ_S_INVALIDVERB = 0x00040180;

// Exchange of a control's persistent state with a store (load or save).
class CPropExchange {
public:
    CPropExchange(BOOL loading, DWORD stored_version)
        : m_bLoading(loading), m_dwVersion(stored_version) {}
    BOOL IsLoading() const { return m_bLoading; }
    DWORD GetVersion() const { return m_dwVersion; }
    // Loading: the stored version is taken (TRUE) when it equals default_version or convert is
    // set; saving: default_version is stored.
    BOOL ExchangeVersion(DWORD& version_loaded, DWORD default_version, BOOL convert);

private:
    BOOL m_bLoading;
    DWORD m_dwVersion;
};

constexpr DWORD MAKELONG(WORD low, WORD high) {
    return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16);
}

class COleControl : public CCmdTarget {
public:
    static const CRuntimeClass classInfo;
    const CRuntimeClass* GetRuntimeClass() const override;

    COleControl();
    ~COleControl() override;

    // The control's dispatch interface and event interface identifiers.
    void InitializeIIDs(const IID* dispatch, const IID* events);
    const IID* GetPrimaryDispatchIID() const { return m_piidPrimary; }
    const IID* GetEventIID() const { return m_piidEvents; }

    // Fixed queries of the class.
    virtual HRESULT GetClassID(LPCLSID clsid) = 0;
    virtual UINT GetUserTypeNameID() = 0;
    virtual DWORD GetMiscStatus() = 0;
    virtual std::vector<CLSID> GetPropPageIDs();
    virtual const mfc::DispatchMap& GetDispatchMap() const = 0;
    std::string GetUserTypeName() { return AfxLoadString(GetUserTypeNameID()); }

    // Type information: the number of type infos (0 by default) and the library they come from.
    virtual UINT GetTypeInfoCount();
    virtual HRESULT GetTypeLib(LCID lcid, LPTYPELIB* lib);

    // Persistence: a control exchanges its version and then calls the base.
    virtual void DoPropExchange(CPropExchange* pPX);
    virtual void OnResetState();
    BOOL ExchangeVersion(CPropExchange* pPX, DWORD default_version, BOOL convert = TRUE);

    // Design-time drawing. The base draws nothing.
    virtual void OnDraw(CDC* pdc, const CRect& bounds, const CRect& invalid);

    // Verbs: OLEIVERB_PROPERTIES runs OnProperties; others are OLEOBJ_S_INVALIDVERB.
    HRESULT DoVerb(LONG verb);
    // Creates the pages of GetPropPageIDs through the module's factories and keeps them as the
    // pages on show (there is no property frame to put them in). FALSE when a page is missing.
    virtual BOOL OnProperties();
    const std::vector<COlePropertyPage*>& GetShownPropertyPages() const { return m_pages; }

    // Raises a control error (mfc::ThrowError); the EXCEPINFO's source is the module's name.
    [[noreturn]] void ThrowError(SCODE sc, std::string description, UINT help_context = 0);

    // The object's IDispatch (also its IUnknown); with add_ref a new reference.
    IDispatch* GetIDispatch(BOOL add_ref);

    IUnknown* GetControllingUnknown() override { return &m_xDispatch; }
    void* GetInterface(REFIID iid) override;

private:
    struct XDispatch : IDispatch {
        COleControl* owner = nullptr;
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
        ULONG STDMETHODCALLTYPE AddRef() override;
        ULONG STDMETHODCALLTYPE Release() override;
        HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
        HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
        HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count,
                                                LCID lcid, DISPID* ids) override;
        HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags,
                                         DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                                         UINT* arg_err) override;
    };
    void ReleasePages();

    XDispatch m_xDispatch;
    const IID* m_piidPrimary = nullptr;
    const IID* m_piidEvents = nullptr;
    std::vector<COlePropertyPage*> m_pages;
};
