// CAclCtrl, the access-list control (coclass Acl): the COM face of one `AclObject`.
//
// It answers the class's fixed queries (class identifier, user type name, misc status, its one
// property page, its type library through the registry), exchanges only its version as
// persistent state, draws its design-time face, and serves `_DAcl` from its dispatch map. Each
// dispatch member forwards to the AclObject; an `AclError` becomes the control error of the same
// number and description, with the thread's last error set just before it is raised.
#pragma once

#include <string>

#include "acl_object.h"
#include "mfc/mfc.h"

class CAclCtrl : public COleControl {
    DECLARE_DYNCREATE(CAclCtrl)

  public:
    CAclCtrl();
    ~CAclCtrl() override;

    HRESULT GetClassID(LPCLSID clsid) override;
    UINT GetUserTypeNameID() override;
    DWORD GetMiscStatus() override;
    std::vector<CLSID> GetPropPageIDs() override;
    const mfc::DispatchMap& GetDispatchMap() const override;
    UINT GetTypeInfoCount() override;
    HRESULT GetTypeLib(LCID lcid, LPTYPELIB* lib) override;
    void DoPropExchange(CPropExchange* pPX) override;
    void OnResetState() override;
    void OnDraw(CDC* pdc, const CRect& rcBounds, const CRect& rcInvalid) override;

    // _DAcl.
    SHORT GetCount();
    SHORT AddItem(const std::string& name, LONG Rights);
    SHORT DeleteItem(SHORT index);
    LONG SetPathName(const std::string& pathName, BOOL IsDir);
    LONG SetPrinterName(const std::string& name);
    LONG GetRights(SHORT index);
    void SetRights(SHORT index, LONG value);
    std::string GetNames(SHORT index);
    std::string GetDetails(SHORT index);

  private:
    // Runs one member, turning the control's errors into raised control errors.
    template <class F>
    auto Guard(F&& member) -> decltype(member());

    AclObject m_acl;
};
