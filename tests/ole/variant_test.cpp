// VARIANT conversion as the dispatch surface applies it to arguments, and the ownership rules of
// copy and clear.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "counted.h"
#include "support/variants.h"
#include "win/ole.h"

namespace {

// The converted value as text, for comparing across types.
std::string Show(const VARIANT& v) {
    // Each value is prefixed with its type, so the right number in the wrong type still fails the
    // comparison. Types not listed show only their number.
    switch (v.vt) {
    case VT_EMPTY: return "empty";
    case VT_NULL: return "null";
    case VT_I2: return "i2:" + std::to_string(v.iVal);
    case VT_I4: return "i4:" + std::to_string(v.lVal);
    case VT_UI1: return "ui1:" + std::to_string(v.bVal);
    case VT_UI4: return "ui4:" + std::to_string(v.ulVal);
    case VT_R8: { char b[32]; std::snprintf(b, sizeof b, "r8:%g", v.dblVal); return b; }
    // VARIANT_TRUE is -1, so a conversion that stored 1 would show as "bool:bad" and not pass for
    // true.
    case VT_BOOL: return v.boolVal == VARIANT_TRUE ? "bool:true" : v.boolVal == 0 ? "bool:false" : "bool:bad";
    case VT_BSTR: return "bstr:" + winplat::utf8_from_bstr(v.bstrVal);
    default: return "vt" + std::to_string(v.vt);
    }
}

// One conversion to try. Text sources are kept as plain pointers because a BSTR has to be
// allocated, which the loop does; source stays empty in those rows.
struct Case {
    const char* source_text;  // for VT_BSTR sources
    VARIANT source;
    VARTYPE to;
    HRESULT hr;
    const char* expected;  // Show() of the result when hr is S_OK
};

TEST(VariantChangeType, ConvertsAmongTheTypesControlsUse) {
    // Halves round to the even neighbour: 2.5 gives 2 and -2.5 gives -2, while 0.5000001 gives 1.
    // True converts as its stored -1, which becomes 255 as VT_UI1, although a VT_I2 of -1
    // overflows there. Empty counts as zero or empty text, whereas Null is refused, and so is
    // empty text when a number is wanted.
    const Case cases[] = {
        {nullptr, I4(1003), VT_I2, S_OK, "i2:1003"},
        {nullptr, I4(40000), VT_I2, DISP_E_OVERFLOW, nullptr},
        {nullptr, I4(-32768), VT_I2, S_OK, "i2:-32768"},
        {nullptr, I2(-1), VT_UI1, DISP_E_OVERFLOW, nullptr},
        {nullptr, I2(-1), VT_UI4, DISP_E_OVERFLOW, nullptr},
        {nullptr, UI1(200), VT_I4, S_OK, "i4:200"},
        {nullptr, R8(2.5), VT_I4, S_OK, "i4:2"},
        {nullptr, R8(-2.5), VT_I4, S_OK, "i4:-2"},
        {nullptr, R8(0.5000001), VT_I4, S_OK, "i4:1"},
        {nullptr, R8(3e9), VT_I4, DISP_E_OVERFLOW, nullptr},
        {nullptr, R8(NAN), VT_I4, DISP_E_OVERFLOW, nullptr},
        {nullptr, Bool(true), VT_I4, S_OK, "i4:-1"},
        {nullptr, Bool(true), VT_UI1, S_OK, "ui1:255"},
        {nullptr, I4(0), VT_BOOL, S_OK, "bool:false"},
        {nullptr, I4(7), VT_BOOL, S_OK, "bool:true"},
        {nullptr, I4(-5), VT_BSTR, S_OK, "bstr:-5"},
        {nullptr, Bool(true), VT_BSTR, S_OK, "bstr:-1"},
        {nullptr, R8(0.1), VT_BSTR, S_OK, "bstr:0.1"},
        {nullptr, Empty(), VT_I4, S_OK, "i4:0"},
        {nullptr, Empty(), VT_BSTR, S_OK, "bstr:"},
        {nullptr, Null(), VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {nullptr, Null(), VT_BSTR, DISP_E_TYPEMISMATCH, nullptr},
        {" 42 ", {}, VT_I4, S_OK, "i4:42"},
        {"-17", {}, VT_I2, S_OK, "i2:-17"},
        {"2.5", {}, VT_I4, S_OK, "i4:2"},
        {"1e3", {}, VT_I4, S_OK, "i4:1000"},
        {"99999999999999999999", {}, VT_I4, DISP_E_OVERFLOW, nullptr},
        {"12abc", {}, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {"", {}, VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {"True", {}, VT_BOOL, S_OK, "bool:true"},
        {"false", {}, VT_BOOL, S_OK, "bool:false"},
        {"0", {}, VT_BOOL, S_OK, "bool:false"},
        {"yes", {}, VT_BOOL, DISP_E_TYPEMISMATCH, nullptr},
        {"C:\\data", {}, VT_BSTR, S_OK, "bstr:C:\\data"},
    };
    for (const Case& c : cases) {
        VARIANT src = c.source;
        // Declared outside the if so that the string outlives its use through src. src only
        // borrows the BSTR and must not be cleared, or it would be freed twice.
        winplat::OleStr text;
        if (c.source_text) {
            text = winplat::OleStr(std::string_view{c.source_text});
            src.vt = VT_BSTR;
            src.bstrVal = text.get();
        }
        SCOPED_TRACE(Show(src) + " -> vt " + std::to_string(c.to));
        VARIANT dest = I4(12345);  // left as it was on failure
        HRESULT hr = VariantChangeType(&dest, &src, 0, c.to);
        EXPECT_EQ(hr, c.hr);
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(Show(dest), c.expected);
        } else {
            EXPECT_EQ(Show(dest), "i4:12345");
        }
        // Needed for the rows that produce a BSTR, which dest then owns.
        VariantClear(&dest);
    }
}

TEST(VariantChangeType, TextOfBooleansOnRequest) {
    VARIANT t = Bool(true), dest;
    // The conversion replaces what the destination holds, so it must be a valid VARIANT first; a
    // random type could be taken for something to free.
    VariantInit(&dest);
    // The flag changes the text of true from "-1", as in the table above, to "True".
    ASSERT_EQ(VariantChangeType(&dest, &t, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
    EXPECT_EQ(Show(dest), "bstr:True");
    VariantClear(&dest);
}

TEST(VariantChangeType, InPlaceAndByReference) {
    // In place: the old BSTR is freed only after it was read.
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"381");
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I2), S_OK);
    EXPECT_EQ(Show(v), "i2:381");

    LONG target = 5;
    VARIANT ref{};
    ref.vt = VT_I4 | VT_BYREF;
    // The variant only points at target, so target has to live until the conversion has read
    // through it.
    ref.plVal = &target;
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(Show(out), "bstr:5");
    VariantClear(&out);
    // By-reference is accepted for a source but not as a target type, since the result would need
    // storage to point at.
    EXPECT_EQ(VariantChangeType(&out, &ref, 0, VT_I4 | VT_BYREF), DISP_E_BADVARTYPE);
    VARIANT bad{};
    bad.vt = 0x0FFF;
    // An unknown source type is reported with the same code as an unusable target type.
    EXPECT_EQ(VariantChangeType(&out, &bad, 0, VT_I4), DISP_E_BADVARTYPE);
}

TEST(VariantCopy, CopiesOwnAndClearReleases) {
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"Everyone");
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
    // Different pointers mean separate allocations, which is why the copy can still be read after
    // the original is cleared.
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    EXPECT_EQ(Show(copy), "bstr:Everyone");
    VariantClear(&text);
    EXPECT_EQ(text.vt, VT_EMPTY);
    EXPECT_EQ(Show(copy), "bstr:Everyone");

    // Can live on the stack because its Release only counts and does not delete. The count starts
    // at 1, is 2 while the copy holds a reference and returns to 1 when the copy is cleared. unk
    // took no reference of its own, so it is not cleared.
    Counted object;
    VARIANT unk{};
    unk.vt = VT_UNKNOWN;
    unk.punkVal = &object;
    ASSERT_EQ(VariantCopy(&copy, &unk), S_OK);  // frees the BSTR copy first
    EXPECT_EQ(object.refs, 2u);
    VariantClear(&copy);
    EXPECT_EQ(object.refs, 1u);

    // A reference owns nothing: clearing it leaves the value alone; VariantCopyInd copies the value.
    BSTR owned = SysAllocString(u"kept");
    VARIANT ref{};
    ref.vt = VT_BSTR | VT_BYREF;
    // Holds the address of the BSTR variable, not the string, so VariantCopyInd has to follow it
    // before allocating the copy.
    ref.pbstrVal = &owned;
    ASSERT_EQ(VariantCopyInd(&copy, &ref), S_OK);
    EXPECT_EQ(Show(copy), "bstr:kept");
    EXPECT_NE(copy.bstrVal, owned);
    VariantClear(&copy);
    ASSERT_EQ(VariantClear(&ref), S_OK);
    EXPECT_EQ(std::u16string(owned), u"kept");
    // Neither the copy nor the cleared reference took over the string, so the test still has to
    // free it.
    SysFreeString(owned);
}

}  // namespace
