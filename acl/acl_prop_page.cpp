/*
 * Makes the property page creatable through COM: a static class factory ties its class ID to the
 * MFC runtime class, and one callback registers or unregisters that class.
 */
#include "acl_prop_page.h"

#include "acl_ids.h"

IMPLEMENT_DYNCREATE(CAclPropPage, COlePropertyPage)

namespace {

// The name string IDS_ACL_PPG is needed only when registering; removal goes by the class ID alone.
BOOL UpdateAclPropPageRegistry(BOOL bRegister) {
    if (bRegister)
        return AfxOleRegisterPropertyPageClass(AfxGetInstanceHandle(), CLSID_AclPropPage,
                                               IDS_ACL_PPG);
    return AfxOleUnregisterClass(CLSID_AclPropPage, nullptr);
}

COleObjectFactory g_aclPropPageFactory(CLSID_AclPropPage, RUNTIME_CLASS(CAclPropPage),
                                       kAclPropPageProgId, &UpdateAclPropPageRegistry);

}  // namespace

CAclPropPage::CAclPropPage() : COlePropertyPage(IDD_PROPPAGE_ACL, IDS_ACL_PPG_CAPTION) {}

CAclPropPage::~CAclPropPage() = default;

HRESULT CAclPropPage::GetClassID(LPCLSID clsid) {
    *clsid = CLSID_AclPropPage;
    return S_OK;
}

void CAclPropPage::DoDataExchange(CDataExchange* pDX) { DDP_PostProcessing(pDX); }
