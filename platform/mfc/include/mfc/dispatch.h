// Dispatch maps: the table from which a control's IDispatch is served, and the control errors.
//
// Each entry names a member (its name, dispatch identifier, kind, value and argument types) and
// binds it to C++ member functions. Argument types are given as VARTYPEs and checked at compile
// time against the member's parameters: VT_I2 is SHORT, VT_I4 is LONG, VT_BOOL arrives as a BOOL
// (1 or 0), VT_BSTR as UTF-8 text (std::string or const char*), VT_VARIANT as const VARIANT&.
// A VT_BSTR result may be returned as std::string or as a BSTR the member allocated.
//
//   static const mfc::DispatchMap map{
//       mfc::DispProperty<&CMyCtrl::GetCount, nullptr, VT_I2>("Count", 1),   // read-only
//       mfc::DispFunction<&CMyCtrl::AddItem, VT_I2, VT_BSTR, VT_I4>("AddItem", 2),
//       mfc::DispProperty<&CMyCtrl::GetRights, &CMyCtrl::SetRights, VT_I4, VT_I2>("Rights", 6),
//   };
//
// Invoke converts every argument with VariantChangeType (DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW,
// with the argument's rgvarg index in *arg_err), checks counts (DISP_E_BADPARAMCOUNT), named
// arguments (DISP_E_NONAMEDARGS; a put needs its value named DISPID_PROPERTYPUT, else
// DISP_E_PARAMNOTOPTIONAL) and kinds (DISP_E_MEMBERNOTFOUND). A put of a read-only property raises
// CTL_E_SETNOTSUPPORTED. A member that raises (ThrowError) makes Invoke return DISP_E_EXCEPTION
// with the EXCEPINFO filled; the thread's last-error value that the member left is still there
// when Invoke returns. The map never consults the registry.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "mfc/object.h"
#include "win/ole.h"

// The error space of controls: 0x800A0000 + n.
constexpr SCODE CUSTOM_CTL_SCODE(WORD n) { return MAKE_HRESULT(1, FACILITY_CONTROL, n); }

// What ThrowError raises. scode is the full error code (a small number already moved into the
// control error space).
class COleDispatchException : public std::exception {
public:
    COleDispatchException(SCODE scode, std::string description, UINT help_context = 0)
        : m_scError(scode), m_strDescription(std::move(description)),
          m_dwHelpContext(help_context) {}
    const char* what() const noexcept override { return m_strDescription.c_str(); }

    SCODE m_scError;
    std::string m_strDescription;
    UINT m_dwHelpContext;
};

namespace mfc {

// Raises a control error: a number below 0x10000 becomes 0x800A0000 + number, a full HRESULT stays
// as it is. The thread's last-error value is not touched, so a value set just before stays.
[[noreturn]] void ThrowError(SCODE sc, std::string description, UINT help_context = 0);

// Fills excep (when not null) for a raised error and returns DISP_E_EXCEPTION.
HRESULT FillExcepInfo(EXCEPINFO* excep, SCODE scode, std::string_view description,
                      std::string_view source, DWORD help_context);

// ---- entries -------------------------------------------------------------------------------
struct DispEntry {
    // args: the converted arguments in declaration order (a put's value last); result: where a
    // get or a method puts its value (VT_EMPTY when it has none).
    using Thunk = void (*)(CObject* self, VARIANT* args, VARIANT* result);

    const char* name;
    DISPID dispid;
    bool is_property;
    VARTYPE type;                 // a method's result (VT_EMPTY: none), a property's value
    std::vector<VARTYPE> params;  // a method's parameters, a property's index parameters
    Thunk get;                    // the method, or the property's getter (null: write-only)
    Thunk put;                    // the property's setter (null: read-only)
};

namespace detail {

template <VARTYPE VT>
struct VtType;
template <> struct VtType<VT_I2> { using type = SHORT; };
template <> struct VtType<VT_I4> { using type = LONG; };
template <> struct VtType<VT_UI1> { using type = BYTE; };
template <> struct VtType<VT_UI2> { using type = USHORT; };
template <> struct VtType<VT_UI4> { using type = ULONG; };
template <> struct VtType<VT_R4> { using type = float; };
template <> struct VtType<VT_R8> { using type = double; };
template <> struct VtType<VT_BOOL> { using type = BOOL; };
template <> struct VtType<VT_BSTR> { using type = std::string; };
template <> struct VtType<VT_VARIANT> { using type = const VARIANT*; };

template <VARTYPE VT, class P>
constexpr bool param_ok() {
    using B = std::remove_cvref_t<P>;
    if constexpr (VT == VT_BSTR)
        return std::is_same_v<B, std::string> || std::is_same_v<P, const char*>;
    else if constexpr (VT == VT_VARIANT)
        return std::is_same_v<P, const VARIANT&> || std::is_same_v<P, const VARIANT*>;
    else
        return std::is_same_v<B, typename VtType<VT>::type>;
}

template <VARTYPE VT, class R>
constexpr bool result_ok() {
    if constexpr (VT == VT_EMPTY)
        return std::is_void_v<R>;
    else if constexpr (VT == VT_BSTR)
        return std::is_same_v<std::remove_cvref_t<R>, std::string> || std::is_same_v<R, BSTR>;
    else if constexpr (VT == VT_VARIANT)
        return false;
    else
        return std::is_same_v<std::remove_cvref_t<R>, typename VtType<VT>::type>;
}

template <class>
struct MemberTraits;
template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...)> {
    using Class = C;
    using Ret = R;
    using Args = std::tuple<A...>;
};
template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...) const> : MemberTraits<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...) noexcept> : MemberTraits<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...) const noexcept> : MemberTraits<R (C::*)(A...)> {};

// The value of an argument already converted to VT.
std::string arg_text(const VARIANT& v);
template <VARTYPE VT>
typename VtType<VT>::type arg_value(VARIANT& v) {
    if constexpr (VT == VT_I2) return v.iVal;
    else if constexpr (VT == VT_I4) return v.lVal;
    else if constexpr (VT == VT_UI1) return v.bVal;
    else if constexpr (VT == VT_UI2) return v.uiVal;
    else if constexpr (VT == VT_UI4) return v.ulVal;
    else if constexpr (VT == VT_R4) return v.fltVal;
    else if constexpr (VT == VT_R8) return v.dblVal;
    else if constexpr (VT == VT_BOOL) return v.boolVal ? TRUE : FALSE;
    else if constexpr (VT == VT_BSTR) return arg_text(v);
    else if constexpr (VT == VT_VARIANT) return &v;
}

template <class P, class V>
decltype(auto) pass(V& value) {
    if constexpr (std::is_same_v<P, const char*>) return value.c_str();
    else if constexpr (std::is_same_v<P, const VARIANT&>) return static_cast<const VARIANT&>(*value);
    else return static_cast<V&>(value);
}

void set_text_result(VARIANT* out, const std::string& text);  // throws std::bad_alloc
template <VARTYPE VT, class R>
void set_result(VARIANT* out, R&& value) {
    out->vt = VT;
    if constexpr (VT == VT_I2) out->iVal = value;
    else if constexpr (VT == VT_I4) out->lVal = value;
    else if constexpr (VT == VT_UI1) out->bVal = value;
    else if constexpr (VT == VT_UI2) out->uiVal = value;
    else if constexpr (VT == VT_UI4) out->ulVal = value;
    else if constexpr (VT == VT_R4) out->fltVal = value;
    else if constexpr (VT == VT_R8) out->dblVal = value;
    else if constexpr (VT == VT_BOOL) out->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    else if constexpr (VT == VT_BSTR) {
        if constexpr (std::is_same_v<std::remove_cvref_t<R>, BSTR>) out->bstrVal = value;
        else set_text_result(out, value);
    }
}

template <class Args, VARTYPE... P, std::size_t... I>
constexpr bool params_match(std::index_sequence<I...>) {
    return (param_ok<P, std::tuple_element_t<I, Args>>() && ...);
}

template <auto Member, VARTYPE R, VARTYPE... P, std::size_t... I>
void call(CObject* self, VARIANT* args, VARIANT* result, std::index_sequence<I...>) {
    using T = MemberTraits<decltype(Member)>;
    using Args = typename T::Args;
    auto* obj = static_cast<typename T::Class*>(self);
    std::tuple<typename VtType<P>::type...> values{arg_value<P>(args[I])...};
    if constexpr (R == VT_EMPTY) {
        (obj->*Member)(pass<std::tuple_element_t<I, Args>>(std::get<I>(values))...);
    } else {
        set_result<R>(result,
                      (obj->*Member)(pass<std::tuple_element_t<I, Args>>(std::get<I>(values))...));
    }
}

template <auto Member, VARTYPE R, VARTYPE... P>
void thunk(CObject* self, VARIANT* args, VARIANT* result) {
    call<Member, R, P...>(self, args, result, std::index_sequence_for<std::integral_constant<VARTYPE, P>...>{});
}

template <auto Member, VARTYPE R, VARTYPE... P>
constexpr void check_member() {
    using T = MemberTraits<decltype(Member)>;
    static_assert(std::is_base_of_v<CObject, typename T::Class>,
                  "dispatch members belong to a CObject class");
    static_assert(std::tuple_size_v<typename T::Args> == sizeof...(P),
                  "the member takes another number of parameters");
    static_assert(params_match<typename T::Args, P...>(std::make_index_sequence<sizeof...(P)>{}),
                  "a parameter's C++ type does not match its VARTYPE");
    static_assert(result_ok<R, typename T::Ret>(), "the result's C++ type does not match its VARTYPE");
}

}  // namespace detail

// A method: Result is VT_EMPTY for a member returning void.
template <auto Method, VARTYPE Result, VARTYPE... Params>
DispEntry DispFunction(const char* name, DISPID dispid) {
    detail::check_member<Method, Result, Params...>();
    return DispEntry{name, dispid, false, Result, {Params...},
                     &detail::thunk<Method, Result, Params...>, nullptr};
}

// A property of type Type with optional index parameters. Getter: Type Get(Index...); Setter:
// void Set(Index..., Type). Either may be nullptr (read-only or write-only).
template <auto Getter, auto Setter, VARTYPE Type, VARTYPE... Index>
DispEntry DispProperty(const char* name, DISPID dispid) {
    DispEntry::Thunk get = nullptr;
    DispEntry::Thunk put = nullptr;
    if constexpr (!std::is_null_pointer_v<decltype(Getter)>) {
        detail::check_member<Getter, Type, Index...>();
        get = &detail::thunk<Getter, Type, Index...>;
    }
    if constexpr (!std::is_null_pointer_v<decltype(Setter)>) {
        detail::check_member<Setter, VT_EMPTY, Index..., Type>();
        put = &detail::thunk<Setter, VT_EMPTY, Index..., Type>;
    }
    return DispEntry{name, dispid, true, Type, {Index...}, get, put};
}

class DispatchMap {
public:
    DispatchMap(std::initializer_list<DispEntry> entries) : m_entries(entries) {}

    const DispEntry* Find(DISPID dispid) const;
    // Names compare without regard to ASCII letter case, as automation names do.
    const DispEntry* Find(std::u16string_view name) const;
    const std::vector<DispEntry>& Entries() const { return m_entries; }

    // IDispatch::GetIDsOfNames over the table: the first name is the member; further names
    // (parameters) are not known (DISPID_UNKNOWN, DISP_E_UNKNOWNNAME).
    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const;
    // IDispatch::Invoke of self's member. source fills EXCEPINFO::bstrSource.
    HRESULT Invoke(CObject* self, DISPID dispid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, UINT* arg_err, std::string_view source) const;

private:
    std::vector<DispEntry> m_entries;
};

}  // namespace mfc
