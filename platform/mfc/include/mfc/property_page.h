// Property pages of a control: a COM object (runtime class, class factory) that describes one page
// by its dialog resource and caption string. The page binds values through DoDataExchange; a
// host that shows pages reads the dialog and caption and calls DoDataExchange to load and save.
#pragma once

#include <string>

#include "mfc/module.h"
#include "mfc/object.h"
#include "win/ole.h"

class CDataExchange {
public:
    explicit CDataExchange(BOOL save_and_validate) : m_bSaveAndValidate(save_and_validate) {}
    BOOL m_bSaveAndValidate;
};

// Ends a page's data exchange; pages call it last.
void DDP_PostProcessing(CDataExchange* pDX);

class COlePropertyPage : public CCmdTarget {
public:
    static const CRuntimeClass classInfo;
    const CRuntimeClass* GetRuntimeClass() const override;

    COlePropertyPage(UINT idDlg, UINT idCaption);
    ~COlePropertyPage() override;

    UINT GetDialogID() const { return m_idDlg; }
    UINT GetCaptionID() const { return m_idCaption; }
    // The caption string and dialog resource of the page's module (empty / null when missing).
    std::string GetCaption() const { return AfxLoadString(m_idCaption); }
    const mfc::DialogTemplate* GetDialogTemplate() const { return AfxFindDialog(m_idDlg); }

    virtual void DoDataExchange(CDataExchange* pDX);
    virtual HRESULT GetClassID(LPCLSID clsid) = 0;
    // Loads (FALSE) or saves (TRUE) the page's values.
    BOOL UpdateData(BOOL save_and_validate);

    IUnknown* GetControllingUnknown() override { return &m_xUnknown; }
    void* GetInterface(REFIID iid) override;

private:
    struct XUnknown : IUnknown {
        COlePropertyPage* owner = nullptr;
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
            return owner->ExternalQueryInterface(riid, ppv);
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return owner->ExternalAddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return owner->ExternalRelease(); }
    };

    UINT m_idDlg;
    UINT m_idCaption;
    XUnknown m_xUnknown;
};
