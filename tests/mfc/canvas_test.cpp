// Design-time drawing onto the raster canvas, and the Properties verb, with a control built into
// the test itself.
#include <gtest/gtest.h>

#include "mfc/mfc.h"

namespace {

constexpr UINT IDB_FACE = 7;
constexpr UINT IDS_CAPTION = 300;
// The page's string and its dialog template can both be 300, because g_resources keeps strings,
// bitmaps and dialogs in separate lists.
constexpr UINT IDD_PAGE = 300;
constexpr CLSID kPageClsid{0xB7A10002, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);
constexpr COLORREF kGrey = RGB(192, 192, 192), kWhite = RGB(255, 255, 255), kBlack = 0;

// No code here names this object; its entries are reached by id, as in LoadBitmap(IDB_FACE). In
// the bitmap entry the letters "r" and "b" pair in order with kRed and kBlue, and each row string
// spells one line of pixels.
const mfc::ModuleResources g_resources{
    {{IDS_CAPTION, "General"}},
    // Left half red, right half blue.
    {{IDB_FACE, {2, 2, "rb", {kRed, kBlue}, {"rb", "rb"}}}},
    {{IDD_PAGE,
      {0, 250, 62, "MS Sans Serif", 8,
       {{"STATIC", 0, 42, 23, 165, 16, -1,
         "There are no design time properties for this control."}}}}}};

class CTestPage : public COlePropertyPage {
    DECLARE_DYNCREATE(CTestPage)
public:
    CTestPage() : COlePropertyPage(IDD_PAGE, IDS_CAPTION) {}
    HRESULT GetClassID(LPCLSID clsid) override {
        *clsid = kPageClsid;
        return S_OK;
    }
};
IMPLEMENT_DYNCREATE(CTestPage, COlePropertyPage)
COleObjectFactory g_page_factory(kPageClsid, RUNTIME_CLASS(CTestPage), nullptr, nullptr);

// Draws as a control does at design time: grey face, white top and left edge, black right and
// bottom edge, a label, and the face bitmap over the inner rectangle.
class CPaintCtrl : public COleControl {
public:
    // Cleared by a test that needs to see the label, since the bitmap covers the whole inner
    // rectangle.
    bool with_bitmap = true;

    HRESULT GetClassID(LPCLSID clsid) override {
        *clsid = GUID_NULL;
        return S_OK;
    }
    UINT GetUserTypeNameID() override { return 0; }
    DWORD GetMiscStatus() override { return 0; }
    // Ties the control to CTestPage: g_page_factory is registered under the same class id, so the
    // Properties verb can create the page.
    std::vector<CLSID> GetPropPageIDs() override { return {kPageClsid}; }
    const mfc::DispatchMap& GetDispatchMap() const override {
        static const mfc::DispatchMap map{};
        return map;
    }
    IUnknown* Unknown() { return GetControllingUnknown(); }

    // Later steps paint over earlier ones. The black lines come after the white ones, so they own
    // the two shared corners: with a 40 by 30 rectangle, (39, 0) and (0, 29) end up black.
    void OnDraw(CDC* pdc, const CRect& r, const CRect&) override {
        pdc->FillRect(r, GetStockBrush(LTGRAY_BRUSH));
        CPen white(PS_SOLID, 1, kWhite), black(PS_SOLID, 1, kBlack);
        CPen* old = pdc->SelectObject(&white);
        pdc->MoveTo(r.left, r.top);
        // LineTo leaves out its end point, so drawing to r.right colours the last column, r.right
        // - 1, and nothing beyond it.
        pdc->LineTo(r.right, r.top);
        pdc->MoveTo(r.left, r.top);
        pdc->LineTo(r.left, r.bottom);
        pdc->SelectObject(&black);
        // The right and bottom of a rectangle lie just outside it, so for a width of 40 the edge
        // belongs in column 39.
        pdc->MoveTo(r.right - 1, r.top);
        pdc->LineTo(r.right - 1, r.bottom);
        pdc->MoveTo(r.left, r.bottom - 1);
        pdc->LineTo(r.right, r.bottom - 1);
        CRect inner = r;
        // Two pixels per side leave one ring of grey between edge and bitmap: 0..40 by 0..30
        // becomes 2..38 by 2..28.
        inner.DeflateRect(2, 2);
        pdc->DrawText("ACL", inner, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // The pens are locals, so the caller's pen must go back before they are destroyed. Doing
        // it here also covers the early return below.
        pdc->SelectObject(old);
        CBitmap bitmap;
        if (!with_bitmap || !bitmap.LoadBitmap(IDB_FACE)) return;
        CDC memory;
        memory.CreateCompatibleDC(pdc);
        CBitmap* previous = memory.SelectObject(&bitmap);
        // The 2 by 2 source grows to 36 by 26, so each source pixel becomes 18 wide and 13 high:
        // red fills columns 2 to 19, blue 20 to 37.
        pdc->StretchBlt(inner.left, inner.top, inner.Width(), inner.Height(), &memory, 0, 0,
                        bitmap.Width(), bitmap.Height(), SRCCOPY);
        // Takes the bitmap out of the memory context before both locals are destroyed.
        memory.SelectObject(previous);
    }
};

TEST(Canvas, DesignTimeFaceWithBitmapOverTheInnerRectangle) {
    CPaintCtrl* ctrl = new CPaintCtrl;
    CDC dc(40, 30);
    CRect bounds{0, 0, 40, 30};
    ctrl->OnDraw(&dc, bounds, bounds);
    EXPECT_EQ(dc.GetPixel(5, 0), kWhite);    // top edge
    EXPECT_EQ(dc.GetPixel(0, 10), kWhite);   // left edge
    EXPECT_EQ(dc.GetPixel(39, 10), kBlack);  // right edge
    EXPECT_EQ(dc.GetPixel(10, 29), kBlack);  // bottom edge
    EXPECT_EQ(dc.GetPixel(1, 1), kGrey);     // between the edges and the inner rectangle
    EXPECT_EQ(dc.GetPixel(2, 2), kRed);      // the bitmap's left half ...
    EXPECT_EQ(dc.GetPixel(19, 15), kRed);
    EXPECT_EQ(dc.GetPixel(20, 15), kBlue);   // ... and its right half, stretched
    EXPECT_EQ(dc.GetPixel(37, 27), kBlue);
    EXPECT_EQ(dc.GetPixel(38, 28), kGrey);
    // The control starts with one reference, held by its creator. Releasing it destroys the
    // object, so the tests never call delete.
    ctrl->Unknown()->Release();
}

TEST(Canvas, WithoutTheBitmapTheCentredLabelShows) {
    CPaintCtrl* ctrl = new CPaintCtrl;
    ctrl->with_bitmap = false;
    CDC dc(40, 30);
    CRect bounds{0, 0, 40, 30};
    ctrl->OnDraw(&dc, bounds, bounds);
    // "ACL" is 17 pixels wide and 7 high, centred in the inner rectangle (2..38, 2..28).
    int ink_left = 40, ink_right = -1, ink_top = 30, ink_bottom = -1;
    // Scanning just the inner rectangle keeps the black edges out of the count. The limits start
    // inverted, so a missing label leaves 40 and -1 and fails the checks.
    for (int y = 2; y < 28; ++y)
        for (int x = 2; x < 38; ++x)
            if (dc.GetPixel(x, y) == kBlack) {
                ink_left = std::min(ink_left, x);
                ink_right = std::max(ink_right, x);
                ink_top = std::min(ink_top, y);
                ink_bottom = std::max(ink_bottom, y);
            }
    // Centring rounds down: (36 - 17) / 2 gives 9, so the text starts at 2 + 9 = 11 and ends at
    // 27. Vertically (26 - 7) / 2 also gives 9, hence rows 11 to 17.
    EXPECT_EQ(ink_left, 11);
    EXPECT_EQ(ink_right, 27);
    EXPECT_EQ(ink_top, 11);
    EXPECT_EQ(ink_bottom, 17);
    ctrl->Unknown()->Release();
}

TEST(Canvas, LinesLeaveOutTheirEndPointAndDrawingIsClipped) {
    CDC dc(5, 5);
    // No pen has been selected, so the context's initial black pen draws, on a surface that starts
    // out white.
    dc.MoveTo(0, 2);
    dc.LineTo(10, 2);  // runs off the surface
    EXPECT_EQ(dc.GetPixel(4, 2), kBlack);
    dc.MoveTo(1, 0);
    dc.LineTo(1, 3);
    EXPECT_EQ(dc.GetPixel(1, 2), kBlack);
    EXPECT_EQ(dc.GetPixel(1, 3), kWhite);
    // Only columns 0 and 1 of row 0 lie on the surface; the negative part is cut off, and column 2
    // is already outside the rectangle.
    dc.FillRect({-3, -3, 2, 1}, GetStockBrush(BLACK_BRUSH));
    EXPECT_EQ(dc.GetPixel(0, 0), kBlack);
    EXPECT_EQ(dc.GetPixel(2, 0), kWhite);
    CBitmap missing;
    EXPECT_FALSE(missing.LoadBitmap(99));
}

TEST(PropertyVerb, ShowsTheOnePageWithItsCaptionAndText) {
    CPaintCtrl* ctrl = new CPaintCtrl;
    EXPECT_EQ(ctrl->DoVerb(OLEIVERB_PROPERTIES), S_OK);
    ASSERT_EQ(ctrl->GetShownPropertyPages().size(), 1u);
    // The pointer is borrowed from the control's list, so it is used only while the control is
    // alive.
    const COlePropertyPage* page = ctrl->GetShownPropertyPages()[0];
    EXPECT_EQ(page->GetCaption(), "General");
    const mfc::DialogTemplate* dialog = page->GetDialogTemplate();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->cx, 250);
    ASSERT_EQ(dialog->items.size(), 1u);
    EXPECT_EQ(dialog->items[0].text, "There are no design time properties for this control.");
    EXPECT_EQ(ctrl->DoVerb(OLEIVERB_PRIMARY), OLEOBJ_S_INVALIDVERB);
    // Objects of the module count until the last reference goes.
    EXPECT_GT(AfxOleLockCount(), 0);
    ctrl->Unknown()->Release();
    // The count covers the whole module, so a control leaked by an earlier test in the same
    // process would make this fail too.
    EXPECT_EQ(AfxDllCanUnloadNow(), S_OK);
}

}  // namespace
