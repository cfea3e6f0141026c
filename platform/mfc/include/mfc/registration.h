// Registration helpers: the registry entries of a control class, a property page and a type
// library, written under HKCR as an in-process server needs them.
//
// A control class gets:
//   CLSID\{clsid}                 = user type name (the module's string idTypeName)
//   CLSID\{clsid}\ProgID          = progid
//   CLSID\{clsid}\InprocServer32  = the module's file; ThreadingModel "Apartment" or "Free"
//   CLSID\{clsid}\Control         = ""
//   CLSID\{clsid}\MiscStatus      = "0";  MiscStatus\1 = misc status bits in decimal
//   CLSID\{clsid}\ToolboxBitmap32 = "<module file>, <idBitmap>"
//   CLSID\{clsid}\TypeLib         = {libid};  CLSID\{clsid}\Version = "<major>.<minor>"
//   CLSID\{clsid}\Insertable and {progid}\Insertable, only with afxRegInsertable
//   {progid}                      = user type name;  {progid}\CLSID = {clsid}
// A property page gets its class key (user type name) and InprocServer32 (with ThreadingModel);
// it has no program identifier. Registering twice gives the same entries. Unregistering removes
// the class key and the program identifier's key with everything below them; keys already gone
// are no failure. Results are TRUE on success, FALSE when a key could not be written or removed.
#pragma once

#include "win/ole.h"

constexpr int afxRegDefault = 0x0000;
constexpr int afxRegInsertable = 0x0001;
constexpr int afxRegApartmentThreading = 0x0002;
constexpr int afxRegFreeThreading = 0x0004;

BOOL AfxOleRegisterControlClass(HINSTANCE instance, REFCLSID clsid, LPCSTR progid,
                                UINT idTypeName, UINT idBitmap, int reg_flags, DWORD misc_status,
                                REFGUID libid, WORD major, WORD minor);
BOOL AfxOleRegisterPropertyPageClass(HINSTANCE instance, REFCLSID clsid, UINT idTypeName,
                                     int reg_flags = afxRegApartmentThreading);
// progid may be null (a class without one).
BOOL AfxOleUnregisterClass(REFCLSID clsid, LPCSTR progid);

// Registers the type library carried by the module file (file null: the module itself).
// help_dir null: the module's folder. The library must carry the identifier libid.
BOOL AfxOleRegisterTypeLib(HINSTANCE instance, REFGUID libid, LPCSTR file = nullptr,
                           LPCSTR help_dir = nullptr);
BOOL AfxOleUnregisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID lcid);
