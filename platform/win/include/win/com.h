// Component objects: IUnknown, class factories and in-process activation.
//
// Interfaces are abstract classes whose objects count their own references: AddRef and Release
// return the new count, and the object deletes itself when it reaches zero. Whoever receives an
// interface pointer through an out-parameter owns one reference and must Release it.
//
// Activation reads HKCR\CLSID\{clsid}\InprocServer32 (the default value is the module's file),
// loads that shared object once per process, calls its DllGetClassObject and asks the factory for
// the object. A class without that key is REGDB_E_CLASSNOTREG; a module that cannot be loaded is
// HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND); a module without the entry point is CO_E_ERRORINDLL.
// Every thread that activates objects calls CoInitialize[Ex] first (CO_E_NOTINITIALIZED
// otherwise); apartments are not enforced beyond that count, so an object created on one thread
// may be called from another, one at a time.
#pragma once

#include "win/guid.h"
#include "win/hresult.h"
#include "win/types.h"

#define STDMETHODCALLTYPE

inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

struct IClassFactory : IUnknown {
    // outer must be null (no aggregation: CLASS_E_NOAGGREGATION otherwise).
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;
    // Keeps the module loaded while a lock is held, whatever DllCanUnloadNow would otherwise say.
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

// Class contexts; only in-process servers exist.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD CLSCTX_ALL = CLSCTX_SERVER | CLSCTX_INPROC_HANDLER;

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// S_OK for the thread's first call, S_FALSE for a nested one (still to be balanced by
// CoUninitialize), RPC_E_CHANGED_MODE when the thread was initialised with the other model.
WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI CoInitialize(LPVOID reserved);
WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD coinit);
WINPLAT_EXTERN_C WINPLAT_API void WINAPI CoUninitialize();

WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI CoGetClassObject(REFCLSID clsid, DWORD context,
                                                             LPVOID server_info, REFIID riid,
                                                             LPVOID* ppv);
WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer,
                                                             DWORD context, REFIID riid,
                                                             LPVOID* ppv);
// Unloads every module whose DllCanUnloadNow answers S_OK; the next activation loads it again.
WINPLAT_EXTERN_C WINPLAT_API void WINAPI CoFreeUnusedLibraries();

WINPLAT_EXTERN_C WINPLAT_API LPVOID WINAPI CoTaskMemAlloc(SIZE_T size);
WINPLAT_EXTERN_C WINPLAT_API void WINAPI CoTaskMemFree(LPVOID p);

// ProgID lookups through HKCR\{progid}\CLSID and HKCR\CLSID\{clsid}\ProgID. The ProgID text of
// ProgIDFromCLSID is allocated with CoTaskMemAlloc and belongs to the caller.
WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI CLSIDFromProgID(LPCOLESTR progid, LPCLSID clsid);
WINPLAT_EXTERN_C WINPLAT_API HRESULT WINAPI ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progid);

// The entry points a module exports for activation.
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID, REFIID, LPVOID*);
using LPFNCANUNLOADNOW = HRESULT (*)();
using LPFNREGISTERSERVER = HRESULT (*)();
