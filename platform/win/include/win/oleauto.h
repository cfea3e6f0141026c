// Automation: BSTR strings, VARIANT values, late-bound calls through IDispatch, type libraries.
//
// BSTR: UTF-16 text preceded by its byte length (32 bits) and followed by a zero; the pointer
// addresses the first character, so a BSTR passes wherever an LPCOLESTR does, and a null BSTR is
// the empty string. Whoever allocates one with SysAlloc* owns it until SysFreeString; a callee
// that returns one (a VT_BSTR result, an EXCEPINFO text) hands ownership to the caller.
//
// VARIANT: a tagged value. VariantClear frees what the value owns (a BSTR, a reference to an
// interface) and leaves VT_EMPTY; a VT_BYREF value owns nothing. VariantChangeType converts among
// the integer types, VT_BOOL, VT_R4/VT_R8 and VT_BSTR, dereferencing a VT_BYREF source; a value
// that does not fit is DISP_E_OVERFLOW, text that is no number DISP_E_TYPEMISMATCH, and on failure
// the destination is left as it was.
//
// IDispatch::Invoke takes its arguments right to left in DISPPARAMS::rgvarg. A failure inside the
// callee comes back as DISP_E_EXCEPTION with the EXCEPINFO filled (its texts belong to the caller).
//
// Type libraries live in the module they describe, as exported data (win/typelib_data.h).
// LoadTypeLib reads them from a module file, RegisterTypeLib writes HKCR\TypeLib\{libid}\<ver>
// (with the locale's win32 path, FLAGS and HELPDIR) and HKCR\Interface\{iid} for each dispatch
// interface, UnRegisterTypeLib removes what RegisterTypeLib wrote, and LoadRegTypeLib finds the
// library through those keys.
#pragma once

#include "win/com.h"
#include "win/guid.h"
#include "win/hresult.h"
#include "win/types.h"

using BSTR = OLECHAR*;
using LPBSTR = BSTR*;
using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;
using DISPID = LONG;
using MEMBERID = DISPID;
using LCID = DWORD;
using DATE = double;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

constexpr LCID LOCALE_NEUTRAL = 0x0000;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

// ---- BSTR ---------------------------------------------------------------------------------
WINPLAT_EXTERN_C WINPLAT_API BSTR WINAPI SysAllocString(const OLECHAR* text);
// text may be null: the string then holds len zero characters.
WINPLAT_EXTERN_C WINPLAT_API BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT len);
// bytes is a byte count; the result holds those bytes unconverted (null text: zero bytes).
WINPLAT_EXTERN_C WINPLAT_API BSTR WINAPI SysAllocStringByteLen(LPCSTR text, UINT bytes);
WINPLAT_EXTERN_C WINPLAT_API INT WINAPI SysReAllocString(BSTR* target, const OLECHAR* text);
WINPLAT_EXTERN_C WINPLAT_API INT WINAPI SysReAllocStringLen(BSTR* target, const OLECHAR* text,
                                                            UINT len);
WINPLAT_EXTERN_C WINPLAT_API void WINAPI SysFreeString(BSTR text);
WINPLAT_EXTERN_C WINPLAT_API UINT WINAPI SysStringLen(BSTR text);
WINPLAT_EXTERN_C WINPLAT_API UINT WINAPI SysStringByteLen(BSTR text);

// ---- VARIANT ------------------------------------------------------------------------------
enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_USERDEFINED = 29,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

struct IDispatch;

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        ULONGLONG ullVal;
        LONG lVal;
        ULONG ulVal;
        SHORT iVal;
        USHORT uiVal;
        CHAR cVal;
        BYTE bVal;
        INT intVal;
        UINT uintVal;
        float fltVal;
        double dblVal;
        DATE date;
        VARIANT_BOOL boolVal;
        SCODE scode;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        LONG* plVal;
        ULONG* pulVal;
        SHORT* piVal;
        USHORT* puiVal;
        CHAR* pcVal;
        BYTE* pbVal;
        INT* pintVal;
        UINT* puintVal;
        float* pfltVal;
        double* pdblVal;
        VARIANT_BOOL* pboolVal;
        SCODE* pscode;
        BSTR* pbstrVal;
        IUnknown** ppunkVal;
        IDispatch** ppdispVal;
        VARIANT* pvarVal;
        PVOID byref;
    };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;
using LPVARIANTARG = VARIANT*;

// VariantChangeType flags.
constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
constexpr USHORT VARIANT_ALPHABOOL = 0x02;   // VT_BOOL to text gives "True"/"False", not "-1"/"0"
constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x04;
constexpr USHORT VARIANT_LOCALBOOL = 0x10;

WINPLAT_EXTERN_C WINPLAT_API void WINAPI VariantInit(VARIANTARG* v);
WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI VariantClear(VARIANTARG* v);
// Clears dest, then makes it an independent copy of src (a new BSTR, one more reference to an
// interface). A VT_BYREF source is copied as the reference itself.
WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI VariantCopy(VARIANTARG* dest, const VARIANTARG* src);
// Like VariantCopy, but a VT_BYREF source is copied as the value it refers to.
WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI VariantCopyInd(VARIANT* dest, const VARIANTARG* src);
// dest may be src. vt must not carry VT_BYREF.
WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI VariantChangeType(VARIANTARG* dest,
                                                              const VARIANTARG* src, USHORT flags,
                                                              VARTYPE vt);
WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI VariantChangeTypeEx(VARIANTARG* dest,
                                                                const VARIANTARG* src, LCID lcid,
                                                                USHORT flags, VARTYPE vt);

// ---- IDispatch ----------------------------------------------------------------------------
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_PROPERTYPUT = -3;

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

struct DISPPARAMS {
    VARIANTARG* rgvarg;        // arguments, last argument first
    DISPID* rgdispidNamedArgs; // a property put names its value DISPID_PROPERTYPUT
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;               // 0 when scode holds the error
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    PVOID pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};
using LPEXCEPINFO = EXCEPINFO*;

inline constexpr IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ITypeInfo{0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_ITypeLib{0x00020402, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// The proxy class NT registers for dispatch interfaces.
inline constexpr CLSID CLSID_PSDispatch{0x00020420, 0x0000, 0x0000,
                                        {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct ITypeInfo;
struct ITypeLib;

struct IDispatch : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count,
                                                    LCID lcid, DISPID* ids) = 0;
    virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags,
                                             DISPPARAMS* params, VARIANT* result,
                                             EXCEPINFO* excep, UINT* arg_err) = 0;

protected:
    ~IDispatch() = default;
};
using LPDISPATCH = IDispatch*;

// ---- Type information ---------------------------------------------------------------------
enum TYPEKIND : int {
    TKIND_ENUM = 0,
    TKIND_RECORD = 1,
    TKIND_MODULE = 2,
    TKIND_INTERFACE = 3,
    TKIND_DISPATCH = 4,
    TKIND_COCLASS = 5,
    TKIND_ALIAS = 6,
    TKIND_UNION = 7,
};

enum SYSKIND : int { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 };

enum INVOKEKIND : int {
    INVOKE_FUNC = 1,
    INVOKE_PROPERTYGET = 2,
    INVOKE_PROPERTYPUT = 4,
    INVOKE_PROPERTYPUTREF = 8,
};

enum FUNCKIND : int { FUNC_VIRTUAL = 0, FUNC_PUREVIRTUAL = 1, FUNC_NONVIRTUAL = 2,
                      FUNC_STATIC = 3, FUNC_DISPATCH = 4 };
enum VARKIND : int { VAR_PERINSTANCE = 0, VAR_STATIC = 1, VAR_CONST = 2, VAR_DISPATCH = 3 };

// Library flags (TLIBATTR::wLibFlags, the FLAGS key).
constexpr WORD LIBFLAG_FRESTRICTED = 0x1;
constexpr WORD LIBFLAG_FCONTROL = 0x2;
constexpr WORD LIBFLAG_FHIDDEN = 0x4;

// Type flags (TYPEATTR::wTypeFlags).
constexpr WORD TYPEFLAG_FAPPOBJECT = 0x1;
constexpr WORD TYPEFLAG_FCANCREATE = 0x2;
constexpr WORD TYPEFLAG_FLICENSED = 0x4;
constexpr WORD TYPEFLAG_FHIDDEN = 0x10;
constexpr WORD TYPEFLAG_FCONTROL = 0x20;
constexpr WORD TYPEFLAG_FDUAL = 0x40;
constexpr WORD TYPEFLAG_FOLEAUTOMATION = 0x100;

// Implemented-interface flags of a coclass.
constexpr INT IMPLTYPEFLAG_FDEFAULT = 0x1;
constexpr INT IMPLTYPEFLAG_FSOURCE = 0x2;

// Variable flags.
constexpr WORD VARFLAG_FREADONLY = 0x1;

// Parameter flags.
constexpr USHORT PARAMFLAG_NONE = 0x0;
constexpr USHORT PARAMFLAG_FIN = 0x1;
constexpr USHORT PARAMFLAG_FOUT = 0x2;
constexpr USHORT PARAMFLAG_FRETVAL = 0x8;

using HREFTYPE = DWORD;

struct TYPEDESC {
    VARTYPE vt;
};
struct PARAMDESC {
    USHORT wParamFlags;
};
struct ELEMDESC {
    TYPEDESC tdesc;
    PARAMDESC paramdesc;
};

struct TLIBATTR {
    GUID guid;
    LCID lcid;
    SYSKIND syskind;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    WORD wLibFlags;
};

struct TYPEATTR {
    GUID guid;
    LCID lcid;
    MEMBERID memidConstructor;
    MEMBERID memidDestructor;
    TYPEKIND typekind;
    WORD cFuncs;
    WORD cVars;
    WORD cImplTypes;
    WORD wTypeFlags;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
};

struct FUNCDESC {
    MEMBERID memid;
    FUNCKIND funckind;
    INVOKEKIND invkind;
    SHORT cParams;
    SHORT cParamsOpt;
    ELEMDESC elemdescFunc;        // the result type
    ELEMDESC* lprgelemdescParam;  // cParams entries, owned by the FUNCDESC
    WORD wFuncFlags;
};

struct VARDESC {
    MEMBERID memid;
    VARKIND varkind;
    ELEMDESC elemdescVar;
    WORD wVarFlags;
};

constexpr MEMBERID MEMBERID_NIL = DISPID_UNKNOWN;

// Descriptions handed out by GetTypeAttr, GetFuncDesc and GetVarDesc belong to the type info and
// are given back with the matching Release* call.
struct ITypeInfo : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** attr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC** desc) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVarDesc(UINT index, VARDESC** desc) = 0;
    // The member's name, then its parameters' names (an unnamed parameter ends the list).
    virtual HRESULT STDMETHODCALLTYPE GetNames(MEMBERID memid, BSTR* names, UINT max,
                                               UINT* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT index, HREFTYPE* ref) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT index, INT* flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* names, UINT count,
                                                    MEMBERID* ids) = 0;
    // memid MEMBERID_NIL describes the type itself. Any out-pointer may be null.
    virtual HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc,
                                                       DWORD* help_context, BSTR* help_file) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib** lib, UINT* index) = 0;
    virtual void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR* attr) = 0;
    virtual void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC* desc) = 0;
    virtual void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC* desc) = 0;

protected:
    ~ITypeInfo() = default;
};
using LPTYPEINFO = ITypeInfo*;

struct ITypeLib : IUnknown {
    virtual UINT STDMETHODCALLTYPE GetTypeInfoCount() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, ITypeInfo** info) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoType(UINT index, TYPEKIND* kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLibAttr(TLIBATTR** attr) = 0;
    // index -1 describes the library itself. Any out-pointer may be null.
    virtual HRESULT STDMETHODCALLTYPE GetDocumentation(INT index, BSTR* name, BSTR* doc,
                                                       DWORD* help_context, BSTR* help_file) = 0;
    virtual void STDMETHODCALLTYPE ReleaseTLibAttr(TLIBATTR* attr) = 0;

protected:
    ~ITypeLib() = default;
};
using LPTYPELIB = ITypeLib*;

// Reads the type library exported by the module file (TYPE_E_CANTLOADLIBRARY when the file is not
// a module with one, TYPE_E_UNSUPFORMAT when its data is of another format). The library object
// keeps its own copy: the module may be unloaded afterwards.
WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI LoadTypeLib(LPCOLESTR file, ITypeLib** lib);
// Finds a registered library: major must match, the highest minor at or above the one asked for
// is taken; the locale falls back to its primary language, then to 0, then to any registered one.
// TYPE_E_LIBNOTREGISTERED when there is none.
WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI LoadRegTypeLib(REFGUID libid, WORD major, WORD minor,
                                                           LCID lcid, ITypeLib** lib);
// The registered module path (a BSTR the caller frees), found as LoadRegTypeLib finds it.
WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI QueryPathOfRegTypeLib(REFGUID libid, WORD major,
                                                                  WORD minor, LCID lcid,
                                                                  BSTR* path);
// help_dir null: the folder of full_path. TYPE_E_REGISTRYACCESS when a key cannot be written.
WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI RegisterTypeLib(ITypeLib* lib, LPCOLESTR full_path,
                                                            LPCOLESTR help_dir);
// Removes the locale's registration; the last locale of a version takes the version key, the
// library's interface keys and, when no version is left, the library key with it.
// TYPE_E_LIBNOTREGISTERED when that version and locale are not registered (nothing is removed).
WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI UnRegisterTypeLib(REFGUID libid, WORD major,
                                                              WORD minor, LCID lcid,
                                                              SYSKIND syskind);
