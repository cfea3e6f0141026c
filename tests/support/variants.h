// VARIANT arguments written as a test reads them: I2(3), Text("T:\\"), Bool(true). Each returns
// a VARIANT by value; Text allocates a new BSTR that the variant owns (clear it with VariantClear,
// as Invoke's caller does with its arguments), Str borrows one that must outlive the call.
// InvokeInOrder passes such arguments in the order the test wrote them.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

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

// IDispatch::Invoke with `args` in declaration order (rgvarg holds them right to left) and, for a
// property put, the named DISPID_PROPERTYPUT. The arguments stay the caller's to clear.
inline HRESULT InvokeInOrder(IDispatch* object, DISPID id, WORD flags, std::vector<VARIANT> args,
                             VARIANT* result = nullptr, EXCEPINFO* excep = nullptr,
                             UINT* arg_err = nullptr) {
    std::reverse(args.begin(), args.end());
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
    if (flags & DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &put;
        params.cNamedArgs = 1;
    }
    return object->Invoke(id, IID_NULL, 0, flags, &params, result, excep, arg_err);
}
