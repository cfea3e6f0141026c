// Property pages: the page object and its data exchange.
#include "mfc/property_page.h"

const CRuntimeClass COlePropertyPage::classInfo{"COlePropertyPage", nullptr,
                                                &CCmdTarget::classInfo};
const CRuntimeClass* COlePropertyPage::GetRuntimeClass() const {
    return &COlePropertyPage::classInfo;
}

void DDP_PostProcessing(CDataExchange*) {}

COlePropertyPage::COlePropertyPage(UINT idDlg, UINT idCaption)
    : m_idDlg(idDlg), m_idCaption(idCaption) {
    // The embedded IUnknown has no count of its own; it forwards to the page through this pointer,
    // which must be set before the interface is handed out.
    m_xUnknown.owner = this;
}

COlePropertyPage::~COlePropertyPage() = default;

void COlePropertyPage::DoDataExchange(CDataExchange* pDX) { DDP_PostProcessing(pDX); }

// Returns TRUE whatever DoDataExchange does, since that function reports no result.
BOOL COlePropertyPage::UpdateData(BOOL save_and_validate) {
    CDataExchange dx(save_and_validate);
    DoDataExchange(&dx);
    return TRUE;
}

void* COlePropertyPage::GetInterface(REFIID iid) {
    // Cast first, so the void pointer holds the exact IUnknown address callers will use.
    if (iid == IID_IUnknown) return static_cast<IUnknown*>(&m_xUnknown);
    return nullptr;
}
