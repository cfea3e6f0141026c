/*
 * Wraps an access-list ActiveX control in typed C++ methods that call it through IDispatch. Each
 * method packs its arguments into variants, gets the interface from GetInterface, which connects
 * on first use, and calls DispInvoke with the member's dispatch id. Property reads then unpack the
 * result, converting it if the control answers with another type. Failures along the way surface
 * as EOleSysError, and AclErrorNumber extracts the control's own error number from one.
 */
#include "engine/acl_lib_tlb.h"

namespace {

const TControlData kAclControlData{CLSID_Acl, 0, nullptr, 0, 300};

VARIANTARG ShortArg(std::int16_t value) {
    VARIANTARG v;
    VariantInit(&v);
    // The tag must match the union member filled in, because the receiver reads the value by the
    // tag alone.
    v.vt = VT_I2;
    v.iVal = value;
    return v;
}

VARIANTARG LongArg(std::int32_t value) {
    VARIANTARG v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// A BSTR argument that the call borrows; the caller's OleStr keeps and frees it.
VARIANTARG BstrArg(const winplat::OleStr& text) {
    VARIANTARG v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text.get();
    return v;
}

winplat::OleStr MakeBstr(std::u16string_view text) {
    winplat::OleStr s(text);
    // COM treats a null BSTR as an empty string, so without this check a failed allocation would
    // pass for an empty name.
    if (s.get() == nullptr) throw EOleSysError(OleErrorMessage(E_OUTOFMEMORY), E_OUTOFMEMORY);
    return s;
}

}  // namespace

std::int32_t AclErrorNumber(HRESULT code) {
    const auto bits = static_cast<std::uint32_t>(code);
    // Only codes of the form 0x800Axxxx carry a control's number, in the low 16 bits: 0x800A0046
    // gives 70, while 0x8007000E gives 0.
    return (bits & 0xFFFF0000u) == 0x800A0000u ? static_cast<std::int32_t>(bits & 0xFFFFu) : 0;
}

std::int32_t AclErrorNumber(const EOleSysError& error) { return AclErrorNumber(error.ErrorCode); }

TAccessList::TAccessList() : TOleControl(kAclControlData) {}
TAccessList::~TAccessList() = default;

void TAccessList::ConnectInterface() {
    IDispatch* control = DefaultDispatch();
    if (control == nullptr) throw EOleSysError(OleErrorMessage(E_POINTER), E_POINTER);
    OleCheck(control->QueryInterface(DIID__DAcl, intf_.put_void()));
}

IDispatch* TAccessList::GetInterface() {
    // The interface is kept in intf_ after the first call. The returned pointer is borrowed, so
    // callers must not release it.
    if (!intf_) ConnectInterface();
    return intf_.get();
}

void TAccessList::AddItem(std::u16string_view Name, std::int32_t Rights) {
    // The argument only borrows this string, so it has to live until DispInvoke returns.
    const winplat::OleStr name = MakeBstr(Name);
    VARIANTARG args[2] = {BstrArg(name), LongArg(Rights)};
    winplat::OleVariant dropped;
    DispInvoke(GetInterface(), DISPID_Acl_AddItem, DISPATCH_METHOD, args, 2, &dropped);
}

void TAccessList::DeleteItem(std::int16_t Index) {
    VARIANTARG args[1] = {ShortArg(Index)};
    winplat::OleVariant dropped;
    DispInvoke(GetInterface(), DISPID_Acl_DeleteItem, DISPATCH_METHOD, args, 1, &dropped);
}

void TAccessList::SetPathName(std::u16string_view PathName, bool IsDir) {
    const winplat::OleStr path = MakeBstr(PathName);
    VARIANTARG flag;
    VariantInit(&flag);
    flag.vt = VT_BOOL;
    // COM's true is -1, with all bits set, so a plain C++ true, which is 1, would not do.
    flag.boolVal = IsDir ? VARIANT_TRUE : VARIANT_FALSE;
    VARIANTARG args[2] = {BstrArg(path), flag};
    winplat::OleVariant dropped;
    DispInvoke(GetInterface(), DISPID_Acl_SetPathName, DISPATCH_METHOD, args, 2, &dropped);
}

std::int32_t TAccessList::GetRights(std::int16_t Index) {
    VARIANTARG args[1] = {ShortArg(Index)};
    winplat::OleVariant result;
    DispInvoke(GetInterface(), DISPID_Acl_Rights, DISPATCH_PROPERTYGET, args, 1, &result);
    if (result.vt == VT_I4) return result.lVal;  // what the control returns: no conversion
    winplat::OleVariant value;
    // Another numeric type is widened or parsed here; a value that cannot become a 32-bit integer
    // raises an error instead of returning 0.
    OleCheck(VariantChangeType(&value, &result, 0, VT_I4));
    return value.lVal;
}

void TAccessList::SetRights(std::int16_t Index, std::int32_t Value) {
    // The index comes first and the new value last, and a property write has no result to collect.
    VARIANTARG args[2] = {ShortArg(Index), LongArg(Value)};
    DispInvoke(GetInterface(), DISPID_Acl_Rights, DISPATCH_PROPERTYPUT, args, 2, nullptr);
}

std::u16string TAccessList::GetNames(std::int16_t Index) {
    VARIANTARG args[1] = {ShortArg(Index)};
    winplat::OleVariant result;
    DispInvoke(GetInterface(), DISPID_Acl_Names, DISPATCH_PROPERTYGET, args, 1, &result);
    // What the control returns needs no conversion, which would copy the string once more.
    if (result.vt == VT_BSTR) return std::u16string(winplat::bstr_view(result.bstrVal));
    winplat::OleVariant value;
    OleCheck(VariantChangeType(&value, &result, 0, VT_BSTR));
    // The text is copied out because the variant frees its BSTR on return.
    return std::u16string(winplat::bstr_view(value.bstrVal));
}

std::int16_t TAccessList::Count() {
    // The published property, read through the host's generic 16-bit getter on the default
    // interface, after the typed interface is connected like every other member.
    GetInterface();
    return GetSmallintProp(DISPID_Acl_Count);
}
