// VARIANT life cycle and conversion. Conversions go through one intermediate value (integer,
// floating, boolean or text) so that every pair of supported types follows the same rules:
// integers are range-checked (DISP_E_OVERFLOW), floating values round half to even as automation
// does, VARIANT_TRUE is -1, and text is parsed as a decimal number or "True"/"False".
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "win/ole_ptr.h"
#include "win/oleauto.h"

namespace {

// 128 bits cover both the lowest signed and the highest unsigned 64-bit value, so one type and one
// range check serve every integer VARTYPE. __extension__ silences the pedantic warning about the
// non-standard type.
__extension__ typedef __int128 i128;

// Types that may stand without VT_BYREF or VT_ARRAY. The list is wider than what convert handles:
// VT_CY, VT_DATE and VT_DECIMAL can be cleared and copied bit for bit, but read_value answers
// DISP_E_TYPEMISMATCH for them.
bool is_plain_type(VARTYPE t) {
    switch (t) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY:
    case VT_DATE: case VT_BSTR: case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_UNKNOWN:
    case VT_DECIMAL: case VT_I1: case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8:
    case VT_INT: case VT_UINT:
        return true;
    default:
        return false;
    }
}

// VT_VARIANT is accepted only together with VT_BYREF, because is_plain_type does not list it.
// VT_BYREF with VT_EMPTY or VT_NULL is refused, as there would be nothing to point at.
bool is_valid_type(VARTYPE vt) {
    if (vt & VT_ARRAY) return false;
    if (vt & VT_BYREF) {
        VARTYPE base = vt & ~VT_BYREF;
        return base == VT_VARIANT || (base != VT_EMPTY && base != VT_NULL && is_plain_type(base));
    }
    return is_plain_type(vt);
}

// The value a VT_BYREF variant refers to, as a non-owning plain variant.
HRESULT dereference(const VARIANT* src, VARIANT* out) {
    // The result shares strings and interface pointers with src and adds no reference, so a caller
    // must copy or convert it and must not pass it to VariantClear.
    if (!(src->vt & VT_BYREF)) {
        *out = *src;
        return S_OK;
    }
    VARTYPE base = src->vt & ~VT_BYREF;
    VARIANT v{};
    v.vt = base;
    // byref shares its storage with pcVal, piVal, pvarVal and the other pointer members, so this
    // one test covers each dereference below.
    if (!src->byref) return E_INVALIDARG;
    switch (base) {
    case VT_I1: v.cVal = *src->pcVal; break;
    case VT_UI1: v.bVal = *src->pbVal; break;
    case VT_I2: v.iVal = *src->piVal; break;
    case VT_UI2: v.uiVal = *src->puiVal; break;
    case VT_I4: v.lVal = *src->plVal; break;
    case VT_UI4: v.ulVal = *src->pulVal; break;
    case VT_INT: v.intVal = *src->pintVal; break;
    case VT_UINT: v.uintVal = *src->puintVal; break;
    case VT_I8: v.llVal = *static_cast<LONGLONG*>(src->byref); break;
    case VT_UI8: v.ullVal = *static_cast<ULONGLONG*>(src->byref); break;
    case VT_R4: v.fltVal = *src->pfltVal; break;
    case VT_R8: v.dblVal = *src->pdblVal; break;
    case VT_DATE: v.date = *static_cast<DATE*>(src->byref); break;
    case VT_BOOL: v.boolVal = *src->pboolVal; break;
    case VT_ERROR: v.scode = *src->pscode; break;
    case VT_BSTR: v.bstrVal = *src->pbstrVal; break;
    case VT_UNKNOWN: v.punkVal = *src->ppunkVal; break;
    case VT_DISPATCH: v.pdispVal = *src->ppdispVal; break;
    case VT_VARIANT:
        // One level of indirection is followed. Refusing a second one keeps VT_BYREF out of the
        // result, which read_value and convert rely on when they switch on the bare type.
        if (src->pvarVal->vt & VT_BYREF) return E_INVALIDARG;
        v = *src->pvarVal;
        break;
    // VT_BYREF combined with VT_CY or VT_DECIMAL passes is_valid_type and ends here.
    default:
        return DISP_E_BADVARTYPE;
    }
    *out = v;
    return S_OK;
}

// Intermediate form between read_value and the to_ functions. Only the member that matches kind
// carries meaning. s is a view into the source string, so a Value must not outlive the VARIANT it
// was read from.
struct Value {
    enum Kind { empty, integer, floating, boolean, text } kind = empty;
    i128 i = 0;
    double d = 0;
    bool b = false;
    std::u16string_view s;
};

// Accepts surrounding white space, a sign, digits with an optional point, and an exponent. The
// result is integer or floating, never text, which is what ends the recursion in the to_
// functions. On failure out is left untouched.
bool parse_number(std::u16string_view text, Value* out) {
    std::string t;
    for (char16_t c : text) {
        // Numbers need ASCII only, and stopping here means the narrowing to char below loses
        // nothing.
        if (c > 0x7F) return false;
        t.push_back(static_cast<char>(c));
    }
    std::size_t a = 0, z = t.size();
    while (a < z && std::isspace(static_cast<unsigned char>(t[a]))) ++a;
    while (z > a && std::isspace(static_cast<unsigned char>(t[z - 1]))) --z;
    t = t.substr(a, z - a);
    if (t.empty()) return false;
    std::size_t p = 0;
    bool neg = false;
    if (t[p] == '+' || t[p] == '-') neg = t[p++] == '-';
    std::size_t digits = 0, int_start = p;
    while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p]))) ++p, ++digits;
    std::size_t int_end = p;
    bool fractional = false;
    if (p < t.size() && t[p] == '.') {
        fractional = true;
        ++p;
        while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p]))) ++p, ++digits;
    }
    // digits counts both sides of the point, so "5." and ".5" pass while "." and "-" fail.
    if (digits == 0) return false;
    if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) {
        // An exponent makes the value floating even when it is whole: "1e3" becomes 1000.0, not
        // the integer 1000.
        fractional = true;
        ++p;
        if (p < t.size() && (t[p] == '+' || t[p] == '-')) ++p;
        std::size_t exp_digits = 0;
        while (p < t.size() && std::isdigit(static_cast<unsigned char>(t[p]))) ++p, ++exp_digits;
        if (exp_digits == 0) return false;
    }
    if (p != t.size()) return false;
    // Thirty digits stay below 10^30, far under the i128 limit of about 1.7 * 10^38, so the loop
    // cannot overflow. Integers take this path because a double would lose digits above 2^53:
    // "9007199254740993" stays exact here. Longer digit runs become floating.
    if (!fractional && int_end - int_start <= 30) {
        i128 v = 0;
        for (std::size_t k = int_start; k < int_end; ++k) v = v * 10 + (t[k] - '0');
        out->kind = Value::integer;
        out->i = neg ? -v : v;
        return true;
    }
    out->kind = Value::floating;
    // The syntax is already checked, so no end pointer is needed, and strtod reads the sign
    // itself. A huge exponent such as "1e400" yields infinity, which to_integer later reports as
    // overflow.
    out->d = std::strtod(t.c_str(), nullptr);
    return true;
}

// Trims spaces and tabs only, a narrower set than the isspace trimming in parse_number, and leaves
// the comparison to same_member_name.
bool equals_ascii_nocase(std::u16string_view s, const char* word) {
    std::size_t a = 0, z = s.size();
    while (a < z && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (z > a && (s[z - 1] == ' ' || s[z - 1] == '\t')) --z;
    return winplat::same_member_name(s.substr(a, z - a), word);
}

// VT_NULL, VT_ERROR and the interface types are not readable as a Value. convert deals with those
// before it calls this, so here they would be a type mismatch.
HRESULT read_value(const VARIANT& v, Value* out) {
    switch (v.vt) {
    case VT_EMPTY: out->kind = Value::empty; return S_OK;
    case VT_I1: out->kind = Value::integer; out->i = v.cVal; return S_OK;
    case VT_UI1: out->kind = Value::integer; out->i = v.bVal; return S_OK;
    case VT_I2: out->kind = Value::integer; out->i = v.iVal; return S_OK;
    case VT_UI2: out->kind = Value::integer; out->i = v.uiVal; return S_OK;
    case VT_I4: out->kind = Value::integer; out->i = v.lVal; return S_OK;
    case VT_UI4: out->kind = Value::integer; out->i = v.ulVal; return S_OK;
    case VT_INT: out->kind = Value::integer; out->i = v.intVal; return S_OK;
    case VT_UINT: out->kind = Value::integer; out->i = v.uintVal; return S_OK;
    case VT_I8: out->kind = Value::integer; out->i = v.llVal; return S_OK;
    case VT_UI8: out->kind = Value::integer; out->i = v.ullVal; return S_OK;
    case VT_R4: out->kind = Value::floating; out->d = v.fltVal; return S_OK;
    case VT_R8: out->kind = Value::floating; out->d = v.dblVal; return S_OK;
    // Any non-zero boolVal counts as true, so a source holding 1 instead of -1 is normalised on
    // the way through.
    case VT_BOOL: out->kind = Value::boolean; out->b = v.boolVal != VARIANT_FALSE; return S_OK;
    case VT_BSTR: out->kind = Value::text; out->s = winplat::bstr_view(v.bstrVal); return S_OK;
    default: return DISP_E_TYPEMISMATCH;
    }
}

// lo and hi are inclusive limits of the target type. out is written only on success.
HRESULT to_integer(const Value& v, i128 lo, i128 hi, bool is_unsigned, i128* out) {
    i128 r = 0;
    switch (v.kind) {
    case Value::empty: r = 0; break;
    case Value::integer: r = v.i; break;
    // True is all bits set in the target: -1 for signed types, and the maximum for unsigned ones,
    // so VT_UI1 receives 255.
    case Value::boolean: r = v.b ? (is_unsigned ? hi : -1) : 0; break;
    case Value::floating: {
        if (std::isnan(v.d)) return DISP_E_OVERFLOW;
        // nearbyint follows the current rounding mode, which by default sends ties to even: 2.5
        // gives 2 and 3.5 gives 4.
        double rounded = std::nearbyint(v.d);
        // A double outside the range of i128 must not be cast, since that is undefined. These
        // rough limits lie just beyond the 64-bit ranges and also stop infinities; the exact check
        // against lo and hi comes after the switch.
        if (rounded < -1.8e19 || rounded > 1.9e19) return DISP_E_OVERFLOW;
        r = static_cast<i128>(rounded);
        break;
    }
    case Value::text: {
        Value n;
        if (!parse_number(v.s, &n)) return DISP_E_TYPEMISMATCH;
        // Recurses once, as n is integer or floating. "2.5" for VT_I4 therefore rounds to 2, just
        // like a VT_R8 source.
        return to_integer(n, lo, hi, is_unsigned, out);
    }
    }
    if (r < lo || r > hi) return DISP_E_OVERFLOW;
    *out = r;
    return S_OK;
}

// Integers beyond 2^53 are rounded to the nearest double without an error.
HRESULT to_double(const Value& v, double* out) {
    switch (v.kind) {
    case Value::empty: *out = 0; return S_OK;
    case Value::integer: *out = static_cast<double>(v.i); return S_OK;
    case Value::boolean: *out = v.b ? -1.0 : 0.0; return S_OK;
    case Value::floating: *out = v.d; return S_OK;
    case Value::text: {
        Value n;
        if (!parse_number(v.s, &n)) return DISP_E_TYPEMISMATCH;
        return to_double(n, out);
    }
    }
    return DISP_E_TYPEMISMATCH;
}

// The words are tried before the number. Any non-zero number is true, so "2" gives true, "0.0"
// gives false and "yes" is a type mismatch.
HRESULT to_bool(const Value& v, bool* out) {
    switch (v.kind) {
    case Value::empty: *out = false; return S_OK;
    case Value::integer: *out = v.i != 0; return S_OK;
    case Value::boolean: *out = v.b; return S_OK;
    case Value::floating: *out = v.d != 0; return S_OK;
    case Value::text: {
        if (equals_ascii_nocase(v.s, "true")) { *out = true; return S_OK; }
        if (equals_ascii_nocase(v.s, "false")) { *out = false; return S_OK; }
        Value n;
        if (!parse_number(v.s, &n)) return DISP_E_TYPEMISMATCH;
        return to_bool(n, out);
    }
    }
    return DISP_E_TYPEMISMATCH;
}

// Works on negative values directly, since the lowest i128 has no positive counterpart. The
// remainder takes the sign of v: -25 yields -5, then -2, whose negations build "25" before the
// sign goes in front.
std::string integer_text(i128 v) {
    if (v == 0) return "0";
    bool neg = v < 0;
    std::string s;
    while (v != 0) {
        int d = static_cast<int>(v % 10);
        s.insert(s.begin(), static_cast<char>('0' + (neg ? -d : d)));
        v /= 10;
    }
    if (neg) s.insert(s.begin(), '-');
    return s;
}

// On success the caller owns the new BSTR. A null result counts as out of memory, even for empty
// text.
HRESULT to_text(const Value& v, USHORT flags, BSTR* out) {
    std::string s;
    switch (v.kind) {
    case Value::empty: break;
    case Value::integer: s = integer_text(v.i); break;
    case Value::boolean:
        s = (flags & VARIANT_ALPHABOOL) ? (v.b ? "True" : "False") : (v.b ? "-1" : "0");
        break;
    case Value::floating: {
        char buf[64];
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3. Large values
        // switch to an exponent, so 1e20 prints as 1E+20. 64 bytes are ample for this format.
        std::snprintf(buf, sizeof buf, "%.15G", v.d);
        s = buf;
        break;
    }
    // Allocates by length rather than up to a terminator, so embedded NUL characters survive.
    case Value::text: {
        *out = SysAllocStringLen(v.s.data(), static_cast<UINT>(v.s.size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    }
    *out = winplat::bstr_from_utf8(s);
    return *out ? S_OK : E_OUTOFMEMORY;
}

template <class T>
constexpr i128 lo_of() { return static_cast<i128>(std::numeric_limits<T>::min()); }
template <class T>
constexpr i128 hi_of() { return static_cast<i128>(std::numeric_limits<T>::max()); }

// Converts a plain (dereferenced) source into a fresh variant of type vt.
HRESULT convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT* out) {
    // out is assigned only on success. Callers pass an uninitialised VARIANT and must not clear it
    // after a failure.
    VARIANT r{};
    r.vt = vt;
    // Handled first, so every source, VT_NULL included, converts to VT_EMPTY.
    if (vt == VT_EMPTY) { *out = r; return S_OK; }
    if (vt == VT_NULL) {
        if (src.vt != VT_NULL && src.vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
        *out = r;
        return S_OK;
    }
    if (src.vt == VT_NULL) return DISP_E_TYPEMISMATCH;
    if (vt == VT_ERROR) {
        if (src.vt != VT_ERROR) return DISP_E_TYPEMISMATCH;
        r.scode = src.scode;
        *out = r;
        return S_OK;
    }
    if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        if (src.vt != VT_UNKNOWN && src.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
        // A null interface pointer converts to a null pointer of the other type without any call.
        IUnknown* unk = src.vt == VT_UNKNOWN ? src.punkVal : src.pdispVal;
        if (!unk) {
            *out = r;
            return S_OK;
        }
        void* p = nullptr;
        HRESULT hr = unk->QueryInterface(vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch, &p);
        if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
        // QueryInterface has already added the reference that the result now owns. byref shares
        // storage with punkVal and pdispVal, so VariantClear finds and releases it.
        r.byref = p;
        *out = r;
        return S_OK;
    }
    Value v;
    HRESULT hr = read_value(src, &v);
    if (FAILED(hr)) return hr;
    i128 n = 0;
    switch (vt) {
    // In these cases a failed to_integer leaves n at 0, so the narrowing cast is harmless and hr
    // is tested once after the switch.
    case VT_I1: hr = to_integer(v, lo_of<CHAR>(), hi_of<CHAR>(), false, &n); r.cVal = static_cast<CHAR>(n); break;
    case VT_UI1: hr = to_integer(v, 0, hi_of<BYTE>(), true, &n); r.bVal = static_cast<BYTE>(n); break;
    case VT_I2: hr = to_integer(v, lo_of<SHORT>(), hi_of<SHORT>(), false, &n); r.iVal = static_cast<SHORT>(n); break;
    case VT_UI2: hr = to_integer(v, 0, hi_of<USHORT>(), true, &n); r.uiVal = static_cast<USHORT>(n); break;
    case VT_I4: hr = to_integer(v, lo_of<LONG>(), hi_of<LONG>(), false, &n); r.lVal = static_cast<LONG>(n); break;
    case VT_UI4: hr = to_integer(v, 0, hi_of<ULONG>(), true, &n); r.ulVal = static_cast<ULONG>(n); break;
    case VT_INT: hr = to_integer(v, lo_of<INT>(), hi_of<INT>(), false, &n); r.intVal = static_cast<INT>(n); break;
    case VT_UINT: hr = to_integer(v, 0, hi_of<UINT>(), true, &n); r.uintVal = static_cast<UINT>(n); break;
    case VT_I8: hr = to_integer(v, lo_of<LONGLONG>(), hi_of<LONGLONG>(), false, &n); r.llVal = static_cast<LONGLONG>(n); break;
    case VT_UI8: hr = to_integer(v, 0, hi_of<ULONGLONG>(), true, &n); r.ullVal = static_cast<ULONGLONG>(n); break;
    case VT_R8: hr = to_double(v, &r.dblVal); break;
    case VT_R4: {
        double d = 0;
        hr = to_double(v, &d);
        // A finite value too large for a float, such as 1e39, is an overflow, while infinity and
        // NaN pass through.
        if (SUCCEEDED(hr) && std::isfinite(d) && std::fabs(d) > FLT_MAX) hr = DISP_E_OVERFLOW;
        r.fltVal = static_cast<float>(d);
        break;
    }
    case VT_BOOL: {
        bool b = false;
        hr = to_bool(v, &b);
        r.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    }
    case VT_BSTR: hr = to_text(v, flags, &r.bstrVal); break;
    default: return DISP_E_BADVARTYPE;
    }
    if (FAILED(hr)) return hr;
    *out = r;
    return S_OK;
}

}  // namespace

// Overwrites without freeing, so it suits fresh memory; on a VARIANT that owns a string or an
// interface it would leak it.
WINPLAT_EXTERN_C WINPLAT_API void WINAPI VariantInit(VARIANTARG* v) {
    if (!v) return;
    std::memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}

WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI VariantClear(VARIANTARG* v) {
    if (!v) return E_INVALIDARG;
    if (!is_valid_type(v->vt)) return DISP_E_BADVARTYPE;
    // The switch uses the full vt, so a VT_BYREF type falls to default and what it points at is
    // left alone: such a variant does not own its target.
    switch (v->vt) {
    case VT_BSTR: SysFreeString(v->bstrVal); break;
    case VT_UNKNOWN: if (v->punkVal) v->punkVal->Release(); break;
    case VT_DISPATCH: if (v->pdispVal) v->pdispVal->Release(); break;
    default: break;
    }
    VariantInit(v);
    return S_OK;
}

WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI VariantCopy(VARIANTARG* dest, const VARIANTARG* src) {
    if (!dest || !src) return E_INVALIDARG;
    if (dest == src) return S_OK;
    if (!is_valid_type(src->vt)) return DISP_E_BADVARTYPE;
    VARIANT copy = *src;
    // Only a direct BSTR is duplicated. For VT_BYREF types the pointer itself is copied, and both
    // variants then refer to the same target.
    if (src->vt == VT_BSTR && src->bstrVal) {
        copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
        if (!copy.bstrVal) return E_OUTOFMEMORY;
    }
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) {
        // The duplicated string is the only thing acquired so far; AddRef has not happened yet, so
        // there is no reference to give back.
        if (copy.vt == VT_BSTR) SysFreeString(copy.bstrVal);
        return hr;
    }
    if ((copy.vt == VT_UNKNOWN || copy.vt == VT_DISPATCH) && copy.punkVal) copy.punkVal->AddRef();
    *dest = copy;
    return S_OK;
}

WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI VariantCopyInd(VARIANT* dest, const VARIANTARG* src) {
    if (!dest || !src) return E_INVALIDARG;
    if (!is_valid_type(src->vt)) return DISP_E_BADVARTYPE;
    // Borrowed from src, hence never cleared in this function.
    VARIANT plain;
    HRESULT hr = dereference(src, &plain);
    if (FAILED(hr)) return hr;
    // An owned copy is finished before dest is cleared, so dest may be the very variant that src
    // points at.
    VARIANT copy;
    VariantInit(&copy);
    hr = VariantCopy(&copy, &plain);
    if (FAILED(hr)) return hr;
    if (dest != src) {
        hr = VariantClear(dest);
        if (FAILED(hr)) {
            VariantClear(&copy);
            return hr;
        }
    }
    *dest = copy;
    return S_OK;
}

// The locale argument is unnamed and ignored: numbers and booleans convert the same way for each
// LCID. dest keeps its old value when the conversion fails.
WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI VariantChangeTypeEx(VARIANTARG* dest,
                                                                const VARIANTARG* src, LCID,
                                                                USHORT flags, VARTYPE vt) {
    if (!dest || !src) return E_INVALIDARG;
    if (!is_valid_type(src->vt) || (vt & (VT_BYREF | VT_ARRAY)) || !is_plain_type(vt))
        return DISP_E_BADVARTYPE;
    VARIANT plain;
    HRESULT hr = dereference(src, &plain);
    if (FAILED(hr)) return hr;
    VARIANT result;
    hr = convert(plain, flags, vt, &result);
    if (FAILED(hr)) return hr;
    // Clearing dest may free what src points at when they are the same: convert first.
    hr = VariantClear(dest);
    // dest holds a type VariantClear does not accept. The converted value has no owner yet and
    // must be released here.
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    *dest = result;
    return S_OK;
}

WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI VariantChangeType(VARIANTARG* dest,
                                                              const VARIANTARG* src, USHORT flags,
                                                              VARTYPE vt) {
    return VariantChangeTypeEx(dest, src, LOCALE_USER_DEFAULT, flags, vt);
}
