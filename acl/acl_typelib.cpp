// The type library ACLLib, compiled into the module where a resource compiler would have put
// TYPELIB 1. LoadTypeLib on ACL.OCX reads this data.
#include "acl_ids.h"
#include "win/typelib_data.h"

namespace {

// Shared by the Rights getter, DeleteItem, Names and Details, so a change here changes the
// signature of all four.
constexpr TYPELIB_PARAM_DATA kIndex[] = {{"index", VT_I2, PARAMFLAG_FIN}};
// The value of a property put has no name.
constexpr TYPELIB_PARAM_DATA kRightsPut[] = {{"index", VT_I2, PARAMFLAG_FIN},
                                             {nullptr, VT_I4, PARAMFLAG_FIN}};
constexpr TYPELIB_PARAM_DATA kAddItem[] = {{"name", VT_BSTR, PARAMFLAG_FIN},
                                           {"Rights", VT_I4, PARAMFLAG_FIN}};
// VT_BOOL is a 16-bit VARIANT_BOOL whose true is -1, while AclObject::SetPathName takes a 32-bit
// BOOL.
constexpr TYPELIB_PARAM_DATA kSetPathName[] = {{"pathName", VT_BSTR, PARAMFLAG_FIN},
                                               {"IsDir", VT_BOOL, PARAMFLAG_FIN}};
constexpr TYPELIB_PARAM_DATA kSetPrinterName[] = {{"name", VT_BSTR, PARAMFLAG_FIN}};

// In library order.
constexpr TYPELIB_FUNC_DATA kDAclFuncs[] = {
    {"Rights", dispidRights, INVOKE_PROPERTYGET, VT_I4, kIndex, 1, nullptr, 0},
    {"Rights", dispidRights, INVOKE_PROPERTYPUT, VT_VOID, kRightsPut, 2, nullptr, 0},
    {"AddItem", dispidAddItem, INVOKE_FUNC, VT_I2, kAddItem, 2, nullptr, 0},
    {"DeleteItem", dispidDeleteItem, INVOKE_FUNC, VT_I2, kIndex, 1, nullptr, 0},
    {"Names", dispidNames, INVOKE_PROPERTYGET, VT_BSTR, kIndex, 1, nullptr, 0},
    {"SetPathName", dispidSetPathName, INVOKE_FUNC, VT_I4, kSetPathName, 2, nullptr, 0},
    {"Details", dispidDetails, INVOKE_PROPERTYGET, VT_BSTR, kIndex, 1, nullptr, 0},
    {"SetPrinterName", dispidSetPrinterName, INVOKE_FUNC, VT_I4, kSetPrinterName, 1, nullptr, 0},
};

// Count is described as a variable of the dispatch interface, so it has no row among the
// functions; clients still read it through its dispid as a property get.
constexpr TYPELIB_VAR_DATA kDAclVars[] = {
    {"Count", dispidCount, VT_I2, 0, nullptr, 0},
};

// The two default flags do not conflict: the first marks the default incoming interface, the
// second, with FSOURCE, the default outgoing one, which the control calls and its host implements.
constexpr TYPELIB_IMPL_DATA kAclImpls[] = {
    {DIID__DAcl, IMPLTYPEFLAG_FDEFAULT},
    {DIID__DAclEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};

// The tables are passed as bare pointers, so each length beside them is kept by hand: a ninth row
// in kDAclFuncs needs the 8 raised to 9. The event interface declares no members, hence its null
// tables with zero counts.
constexpr TYPELIB_TYPE_DATA kTypes[] = {
    {TKIND_DISPATCH, DIID__DAcl, "_DAcl", "Dispatch interface for Acl Control", 0, TYPEFLAG_FHIDDEN,
     0, 0, kDAclFuncs, 8, kDAclVars, 1, nullptr, 0},
    {TKIND_DISPATCH, DIID__DAclEvents, "_DAclEvents", "Event interface for Acl Control", 0, 0, 0, 0,
     nullptr, 0, nullptr, 0, nullptr, 0},
    {TKIND_COCLASS, CLSID_Acl, "Acl", "Acl Control", 0, TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, 0,
     0, nullptr, 0, nullptr, 0, kAclImpls, 2},
};

// The standard OLE library describes IDispatch, on which both dispatch interfaces rest.
constexpr const char* kImports[] = {"stdole2.tlb"};

}  // namespace

// The C linkage gives this constant external linkage and an unmangled name, so it can be found by
// name. The 3 and the last 1 are the lengths of kTypes and kImports. Everything it points to has
// static storage and stays valid while the module is loaded.
extern "C" WINPLAT_API const TYPELIB_DATA TypeLibResource1 = {TYPELIB_DATA_MAGIC,
                                                              TYPELIB_DATA_FORMAT,
                                                              LIBID_ACLLib,
                                                              kAclLibMajor,
                                                              kAclLibMinor,
                                                              kAclLibLocale,
                                                              SYS_WIN32,
                                                              LIBFLAG_FCONTROL,
                                                              "ACLLib",
                                                              "Acl ActiveX Control module",
                                                              "Acl.hlp",
                                                              0,
                                                              kTypes,
                                                              3,
                                                              kImports,
                                                              1};
