// CAclPropPage, the control's one property page ("General"). The control has no design-time
// properties, so the page shows a single sentence and binds nothing.
#pragma once

#include "mfc/mfc.h"

class CAclPropPage : public COlePropertyPage {
    DECLARE_DYNCREATE(CAclPropPage)

  public:
    CAclPropPage();
    ~CAclPropPage() override;

    HRESULT GetClassID(LPCLSID clsid) override;
    void DoDataExchange(CDataExchange* pDX) override;
};
