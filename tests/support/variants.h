// VARIANT arguments written as a test reads them: I2(3), Text("T:\\"), Bool(true). Each returns
// a VARIANT by value; Text allocates a new BSTR that the variant owns (clear it with VariantClear,
// as Invoke's caller does with its arguments), Str borrows one that must outlive the call.
#pragma once

#include <string>

#include "win/ole.h"

inline VARIANT I2(SHORT v) {
    VARIANT r{};
    r.vt = VT_I2;
    r.iVal = v;
    return r;
}
inline VARIANT I4(LONG v) {
    VARIANT r{};
    r.vt = VT_I4;
    r.lVal = v;
    return r;
}
inline VARIANT UI1(BYTE v) {
    VARIANT r{};
    r.vt = VT_UI1;
    r.bVal = v;
    return r;
}
inline VARIANT R8(double v) {
    VARIANT r{};
    r.vt = VT_R8;
    r.dblVal = v;
    return r;
}
inline VARIANT Bool(bool v) {
    VARIANT r{};
    r.vt = VT_BOOL;
    r.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    return r;
}
inline VARIANT Empty() {
    VARIANT r{};
    r.vt = VT_EMPTY;
    return r;
}
inline VARIANT Null() {
    VARIANT r{};
    r.vt = VT_NULL;
    return r;
}
inline VARIANT Text(const std::string& v) {
    VARIANT r{};
    r.vt = VT_BSTR;
    r.bstrVal = winplat::bstr_from_utf8(v);
    return r;
}
inline VARIANT Str(const winplat::OleStr& s) {
    VARIANT r{};
    r.vt = VT_BSTR;
    r.bstrVal = s.get();
    return r;
}
