#include "acl_ctrl.h"

#include "acl_ids.h"
#include "win/kernel.h"

IMPLEMENT_DYNCREATE(CAclCtrl, COleControl)

namespace {

BOOL UpdateAclCtrlRegistry(BOOL bRegister) {
    if (bRegister)
        return AfxOleRegisterControlClass(AfxGetInstanceHandle(), CLSID_Acl, kAclCtrlProgId,
                                          IDS_ACL, IDB_ACL, afxRegApartmentThreading,
                                          kAclMiscStatus, LIBID_ACLLib, kAclLibMajor, kAclLibMinor);
    return AfxOleUnregisterClass(CLSID_Acl, kAclCtrlProgId);
}

// Joins the module's factories when the module is loaded.
COleObjectFactory g_aclCtrlFactory(CLSID_Acl, RUNTIME_CLASS(CAclCtrl), kAclCtrlProgId,
                                   &UpdateAclCtrlRegistry);

constexpr DWORD kAclCtrlVersion = MAKELONG(0, 1);  // 1.0

}  // namespace

CAclCtrl::CAclCtrl() { InitializeIIDs(&DIID__DAcl, &DIID__DAclEvents); }

CAclCtrl::~CAclCtrl() = default;

HRESULT CAclCtrl::GetClassID(LPCLSID clsid) {
    *clsid = CLSID_Acl;
    return S_OK;
}

UINT CAclCtrl::GetUserTypeNameID() { return IDS_ACL; }

DWORD CAclCtrl::GetMiscStatus() { return kAclMiscStatus; }

std::vector<CLSID> CAclCtrl::GetPropPageIDs() { return {CLSID_AclPropPage}; }

const mfc::DispatchMap& CAclCtrl::GetDispatchMap() const {
    static const mfc::DispatchMap map{
        mfc::DispProperty<&CAclCtrl::GetCount, nullptr, VT_I2>("Count", dispidCount),
        mfc::DispFunction<&CAclCtrl::AddItem, VT_I2, VT_BSTR, VT_I4>("AddItem", dispidAddItem),
        mfc::DispFunction<&CAclCtrl::DeleteItem, VT_I2, VT_I2>("DeleteItem", dispidDeleteItem),
        mfc::DispFunction<&CAclCtrl::SetPathName, VT_I4, VT_BSTR, VT_BOOL>("SetPathName",
                                                                           dispidSetPathName),
        mfc::DispFunction<&CAclCtrl::SetPrinterName, VT_I4, VT_BSTR>("SetPrinterName",
                                                                     dispidSetPrinterName),
        mfc::DispProperty<&CAclCtrl::GetRights, &CAclCtrl::SetRights, VT_I4, VT_I2>("Rights",
                                                                                    dispidRights),
        mfc::DispProperty<&CAclCtrl::GetNames, nullptr, VT_BSTR, VT_I2>("Names", dispidNames),
        mfc::DispProperty<&CAclCtrl::GetDetails, nullptr, VT_BSTR, VT_I2>("Details", dispidDetails),
    };
    return map;
}

UINT CAclCtrl::GetTypeInfoCount() { return 1; }

HRESULT CAclCtrl::GetTypeLib(LCID lcid, LPTYPELIB* lib) {
    return AfxLoadRegTypeLibCached(LIBID_ACLLib, kAclLibMajor, kAclLibMinor, lcid, lib);
}

void CAclCtrl::DoPropExchange(CPropExchange* pPX) {
    ExchangeVersion(pPX, kAclCtrlVersion);
    COleControl::DoPropExchange(pPX);
}

void CAclCtrl::OnResetState() { COleControl::OnResetState(); }

void CAclCtrl::OnDraw(CDC* pdc, const CRect& rcBounds, const CRect&) {
    pdc->FillRect(rcBounds, GetStockBrush(LTGRAY_BRUSH));

    CPen white(PS_SOLID, 1, RGB(255, 255, 255));
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = pdc->SelectObject(&white);
    pdc->MoveTo(rcBounds.left, rcBounds.top);
    pdc->LineTo(rcBounds.right, rcBounds.top);
    pdc->MoveTo(rcBounds.left, rcBounds.top);
    pdc->LineTo(rcBounds.left, rcBounds.bottom);
    pdc->SelectObject(&black);
    pdc->MoveTo(rcBounds.right - 1, rcBounds.top);
    pdc->LineTo(rcBounds.right - 1, rcBounds.bottom);
    pdc->MoveTo(rcBounds.left, rcBounds.bottom - 1);
    pdc->LineTo(rcBounds.right, rcBounds.bottom - 1);

    CRect inner = rcBounds;
    inner.DeflateRect(2, 2);
    pdc->DrawText("ACL", inner, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    pdc->SelectObject(oldPen);

    CBitmap bitmap;
    CDC memory;
    if (bitmap.LoadBitmap(IDB_ACL) && memory.CreateCompatibleDC(pdc)) {
        if (CBitmap* oldBitmap = memory.SelectObject(&bitmap)) {
            pdc->StretchBlt(inner.left, inner.top, inner.Width(), inner.Height(), &memory, 0, 0,
                            bitmap.Width(), bitmap.Height(), SRCCOPY);
            memory.SelectObject(oldBitmap);
        }
    }
    white.DeleteObject();
    black.DeleteObject();
    bitmap.DeleteObject();
    memory.DeleteDC();
}

template <class F>
auto CAclCtrl::Guard(F&& member) -> decltype(member()) {
    try {
        return member();
    } catch (const AclError& e) {
        // Hosts read the last error right after the call; nothing runs between here and Invoke's
        // return that touches it.
        SetLastError(e.lastError());
        ThrowError(static_cast<SCODE>(e.scode()), e.description());
    }
}

SHORT CAclCtrl::GetCount() {
    return Guard([&] { return m_acl.Count(); });
}

SHORT CAclCtrl::AddItem(const std::string& name, LONG Rights) {
    return Guard([&] { return m_acl.AddItem(name, Rights); });
}

SHORT CAclCtrl::DeleteItem(SHORT index) {
    return Guard([&] { return m_acl.DeleteItem(index); });
}

LONG CAclCtrl::SetPathName(const std::string& pathName, BOOL IsDir) {
    return Guard([&] { return m_acl.SetPathName(pathName, IsDir); });
}

LONG CAclCtrl::SetPrinterName(const std::string& name) {
    return Guard([&] { return m_acl.SetPrinterName(name); });
}

LONG CAclCtrl::GetRights(SHORT index) {
    return Guard([&] { return m_acl.GetRights(index); });
}

void CAclCtrl::SetRights(SHORT index, LONG value) {
    Guard([&] { m_acl.SetRights(index, value); });
}

std::string CAclCtrl::GetNames(SHORT index) {
    return Guard([&] { return m_acl.GetNames(index); });
}

std::string CAclCtrl::GetDetails(SHORT index) {
    return Guard([&] { return m_acl.GetDetails(index); });
}
