// What the control shows in a design environment: its face, its one property page, and the
// fixed answers of its class. The test links the control's code as its own module.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "acl_ctrl.h"
#include "acl_ids.h"
#include "acl_prop_page.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kLightGrey = RGB(192, 192, 192);

TEST(AclDesign, DrawsTheGreyFaceWithEdgesAndThePictureOverTheInside) {
    CAclCtrl ctrl;
    CDC dc(70, 50);
    const CRect bounds{3, 2, 67, 48};
    ctrl.OnDraw(&dc, bounds, bounds);
    EXPECT_EQ(dc.GetPixel(0, 0), kWhite) << "outside the bounds nothing is drawn";
    EXPECT_EQ(dc.GetPixel(10, 2), kWhite) << "top edge";
    EXPECT_EQ(dc.GetPixel(3, 20), kWhite) << "left edge";
    EXPECT_EQ(dc.GetPixel(66, 20), kBlack) << "right edge";
    EXPECT_EQ(dc.GetPixel(30, 47), kBlack) << "bottom edge";
    EXPECT_EQ(dc.GetPixel(4, 3), kLightGrey) << "the ground between edge and picture";
    // The picture is stretched over the inner rectangle (the bounds less 2 on every side): its
    // top-left corner is ground, its lower half the black box with the white letters.
    EXPECT_EQ(dc.GetPixel(5, 4), kLightGrey);
    const CRect inner{5, 4, 65, 46};
    auto at = [&](int bx, int by) {  // a pixel of the 32 x 32 picture, mapped into inner
        return dc.GetPixel(inner.left + (2 * bx + 1) * inner.Width() / 64,
                           inner.top + (2 * by + 1) * inner.Height() / 64);
    };
    EXPECT_EQ(at(3, 28), kBlack);
    EXPECT_EQ(at(6, 21), kWhite);           // the A's left stroke
    EXPECT_EQ(at(8, 6), RGB(255, 0, 0));    // the red square
    EXPECT_EQ(at(18, 14), RGB(0, 255, 0));  // the green one
}

TEST(AclDesign, ThePropertiesVerbShowsOneEmptyPage) {
    CAclCtrl ctrl;
    EXPECT_EQ(ctrl.DoVerb(OLEIVERB_PROPERTIES), S_OK);
    const auto& pages = ctrl.GetShownPropertyPages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]->GetCaption(), "General");
    CLSID page{};
    EXPECT_EQ(pages[0]->GetClassID(&page), S_OK);
    EXPECT_EQ(page, CLSID_AclPropPage);
    const mfc::DialogTemplate* dialog = pages[0]->GetDialogTemplate();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->cx, 250);
    EXPECT_EQ(dialog->cy, 62);
    EXPECT_EQ(dialog->font, "MS Sans Serif");
    EXPECT_EQ(dialog->point_size, 8);
    ASSERT_EQ(dialog->items.size(), 1u);
    EXPECT_EQ(dialog->items[0].window_class, "STATIC");
    EXPECT_EQ(dialog->items[0].text, "There are no design time properties for this control.");
    EXPECT_EQ(dialog->items[0].id, -1);
    EXPECT_EQ(pages[0]->UpdateData(TRUE), TRUE);
}

TEST(AclDesign, AnswersItsFixedQueries) {
    CAclCtrl ctrl;
    CLSID clsid{};
    EXPECT_EQ(ctrl.GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_Acl);
    EXPECT_EQ(ctrl.GetUserTypeName(), "Acl Control");
    EXPECT_EQ(ctrl.GetMiscStatus(), 0x20491u);
    EXPECT_EQ(ctrl.GetPropPageIDs(), (std::vector<CLSID>{CLSID_AclPropPage}));
    EXPECT_EQ(ctrl.GetTypeInfoCount(), 1u);
    EXPECT_STREQ(ctrl.GetRuntimeClass()->m_lpszClassName, "CAclCtrl");
    CAclPropPage page;
    EXPECT_STREQ(page.GetRuntimeClass()->m_lpszClassName, "CAclPropPage");

    // The module's version, 1.0.0.1, in English (United Kingdom).
    const mfc::VersionResource* version = AfxFindVersion(VS_VERSION_INFO);
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->language, 2057);
    EXPECT_EQ(version->file_version_ms, 0x00010000u);
    EXPECT_EQ(version->file_version_ls, 0x00000001u);
    EXPECT_EQ(version->product_version_ms, 0x00010000u);
    EXPECT_EQ(version->product_version_ls, 0x00000001u);
    EXPECT_EQ(version->strings, (std::map<std::string, std::string>{
                                    {"FileDescription", "Acl ActiveX Control Module"},
                                    {"FileVersion", "1, 0, 0, 1"},
                                    {"InternalName", "ACL"},
                                    {"OriginalFilename", "ACL.OCX"},
                                    {"ProductName", "Acl ActiveX Control Module"},
                                    {"ProductVersion", "1, 0, 0, 1"},
                                }));

    // The only persistent state is the version 1.0; data of another version is converted.
    CPropExchange save(FALSE, 0);
    ctrl.DoPropExchange(&save);
    EXPECT_EQ(save.GetVersion(), 0x00010000u);
    CPropExchange load(TRUE, 0x00020003);
    ctrl.DoPropExchange(&load);
    EXPECT_EQ(load.GetVersion(), 0x00020003u);
}

}  // namespace
