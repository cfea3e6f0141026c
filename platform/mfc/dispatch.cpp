// Serving IDispatch from a dispatch map.
#include "mfc/dispatch.h"

#include <new>
#include <string>
#include <string_view>

#include "win/kernel.h"

namespace mfc {

[[noreturn]] void ThrowError(SCODE sc, std::string description, UINT help_context) {
    // Controls raise their own numbers as plain small values; hosts see them in the control
    // error space, where the low 16 bits still give the number.
    if ((static_cast<DWORD>(sc) & 0xFFFF0000u) == 0) sc = CUSTOM_CTL_SCODE(static_cast<WORD>(sc));
    throw COleDispatchException(sc, std::move(description), help_context);
}

HRESULT FillExcepInfo(EXCEPINFO* excep, SCODE scode, std::string_view description,
                      std::string_view source, DWORD help_context) {
    if (excep) {
        *excep = EXCEPINFO{};
        excep->scode = scode;
        excep->bstrSource = winplat::bstr_from_utf8(source);
        excep->bstrDescription = winplat::bstr_from_utf8(description);
        excep->dwHelpContext = help_context;
    }
    return DISP_E_EXCEPTION;
}

namespace detail {

std::string arg_text(const VARIANT& v) { return winplat::utf8_from_bstr(v.bstrVal); }

void set_text_result(VARIANT* out, const std::string& text) {
    BSTR s = winplat::bstr_from_utf8(text);
    if (!s) throw std::bad_alloc();
    out->vt = VT_BSTR;
    out->bstrVal = s;
}

}  // namespace detail

namespace {

// The converted arguments of one call, cleared on every way out. Members take a handful of
// arguments, so they live on the stack; more go to the heap.
class Arguments {
public:
    explicit Arguments(std::size_t n) : n_(n) {
        if (n > kInline) heap_.resize(n);
        for (std::size_t i = 0; i < n; ++i) VariantInit(&data()[i]);
    }
    ~Arguments() {
        for (std::size_t i = 0; i < n_; ++i) VariantClear(&data()[i]);
    }
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;
    VARIANT* data() { return n_ > kInline ? heap_.data() : inline_; }
    VARIANT& operator[](std::size_t i) { return data()[i]; }

private:
    static constexpr std::size_t kInline = 8;
    std::size_t n_;
    VARIANT inline_[kInline];
    std::vector<VARIANT> heap_;
};

}  // namespace

const DispEntry* DispatchMap::Find(DISPID dispid) const {
    for (const DispEntry& e : m_entries)
        if (e.dispid == dispid) return &e;
    return nullptr;
}

const DispEntry* DispatchMap::Find(std::u16string_view name) const {
    for (const DispEntry& e : m_entries)
        if (winplat::same_member_name(name, e.name)) return &e;
    return nullptr;
}

HRESULT DispatchMap::GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const {
    if (!names || !ids || count == 0 || !names[0]) return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    const DispEntry* e = Find(std::u16string_view(names[0]));
    if (!e) return DISP_E_UNKNOWNNAME;
    ids[0] = e->dispid;
    // Members take no named arguments, so no parameter name is known.
    return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT DispatchMap::Invoke(CObject* self, DISPID dispid, WORD flags, DISPPARAMS* params,
                            VARIANT* result, EXCEPINFO* excep, UINT* arg_err,
                            std::string_view source) const {
    const DispEntry* e = Find(dispid);
    if (!e) return DISP_E_MEMBERNOTFOUND;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!params) params = &none;
    if ((params->cArgs && !params->rgvarg) || (params->cNamedArgs && !params->rgdispidNamedArgs))
        return E_INVALIDARG;

    std::size_t count = e->params.size();  // arguments the member takes, a put's value included
    DispEntry::Thunk thunk = nullptr;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (!e->is_property) return DISP_E_MEMBERNOTFOUND;
        if (params->cNamedArgs == 0) return DISP_E_PARAMNOTOPTIONAL;
        if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_NONAMEDARGS;
        if (params->cArgs != e->params.size() + 1) return DISP_E_BADPARAMCOUNT;
        if (!e->put)
            return FillExcepInfo(excep, CTL_E_SETNOTSUPPORTED, "Property is read-only", source, 0);
        ++count;
        thunk = e->put;
    } else {
        WORD accepted = e->is_property ? (DISPATCH_PROPERTYGET | DISPATCH_METHOD) : DISPATCH_METHOD;
        if (!(flags & accepted)) return DISP_E_MEMBERNOTFOUND;
        if (params->cNamedArgs) return DISP_E_NONAMEDARGS;
        if (params->cArgs != e->params.size()) return DISP_E_BADPARAMCOUNT;
        if (!e->get)
            return FillExcepInfo(excep, CTL_E_GETNOTSUPPORTED, "Property is write-only", source,
                                 0);
        thunk = e->get;
    }

    // Declaration order runs opposite to rgvarg; a put's value is rgvarg[0] either way.
    Arguments args(count);
    for (std::size_t i = 0; i < count; ++i) {
        UINT position = params->cArgs - 1 - static_cast<UINT>(i);
        const VARIANT* src = &params->rgvarg[position];
        VARTYPE type = i < e->params.size() ? e->params[i] : e->type;
        HRESULT hr = type == VT_VARIANT ? VariantCopyInd(&args[i], src)
                                        : VariantChangeType(&args[i], src, 0, type);
        // Members take text as UTF-8; a string that has none (a lone surrogate) is refused, not
        // handed on with U+FFFD in its place, where it would name another object or account.
        std::string text;
        if (SUCCEEDED(hr) && type == VT_BSTR && args[i].bstrVal != nullptr &&
            !winplat::StrictUtf16ToUtf8(
                std::u16string_view(args[i].bstrVal, SysStringLen(args[i].bstrVal)), text))
            hr = DISP_E_TYPEMISMATCH;
        if (FAILED(hr)) {
            if (arg_err) *arg_err = position;
            return hr;
        }
    }

    VARIANT out;
    VariantInit(&out);
    bool raised = true;
    SCODE scode = S_OK;
    std::string description;
    UINT help = 0;
    try {
        thunk(self, args.data(), &out);
        raised = false;
    } catch (const COleDispatchException& ex) {
        scode = ex.m_scError;
        description = ex.m_strDescription;
        help = ex.m_dwHelpContext;
    } catch (const std::bad_alloc&) {
        scode = E_OUTOFMEMORY;
        description = "Out of memory";
    } catch (const std::exception& ex) {
        scode = E_FAIL;
        description = ex.what();
    } catch (...) {
        scode = E_UNEXPECTED;
        description = "Unexpected failure";
    }
    if (raised) {
        // The member may have set the thread's last error just before raising; keep it for the
        // caller whatever the clean-up does.
        DWORD last_error = GetLastError();
        VariantClear(&out);
        HRESULT hr = FillExcepInfo(excep, scode, description, source, help);
        SetLastError(last_error);
        return hr;
    }
    if (result)
        *result = out;
    else
        VariantClear(&out);
    return S_OK;
}

}  // namespace mfc
