// The compiled-in form of a type library.
//
// A module that describes its classes exports one constant TYPELIB_DATA under the name
// TYPELIB_RESOURCE_SYMBOL ("TypeLibResource1"), the place a resource compiler would have put
// TYPELIB 1. LoadTypeLib opens the module, checks magic and format, and copies the tables, so the
// data only has to live as long as the module. All texts are UTF-8 and may be null where the
// comment says so; counts give the length of the arrays beside them.
//
//   extern "C" WINPLAT_API const TYPELIB_DATA TypeLibResource1 = {
//       TYPELIB_DATA_MAGIC, TYPELIB_DATA_FORMAT, libid, 1, 0, 0x409, SYS_WIN32,
//       LIBFLAG_FCONTROL, "MyLib", "My library", "my.hlp", 0, types, 2, imports, 1};
#pragma once

#include "win/oleauto.h"

inline constexpr DWORD TYPELIB_DATA_MAGIC = 0x42494C54;  // "TLIB"
inline constexpr DWORD TYPELIB_DATA_FORMAT = 1;
#define TYPELIB_RESOURCE_SYMBOL "TypeLibResource1"

struct TYPELIB_PARAM_DATA {
    const char* name;  // null: an unnamed parameter (a property put's value)
    VARTYPE vt;
    USHORT flags;      // PARAMFLAG_*
};

struct TYPELIB_FUNC_DATA {
    const char* name;
    MEMBERID memid;
    INVOKEKIND invkind;
    VARTYPE result;    // VT_VOID or VT_EMPTY for none
    const TYPELIB_PARAM_DATA* params;
    UINT param_count;
    const char* help_string;  // may be null
    DWORD help_context;
};

// A dispatch property declared as a property rather than a get/put pair.
struct TYPELIB_VAR_DATA {
    const char* name;
    MEMBERID memid;
    VARTYPE vt;
    WORD flags;        // VARFLAG_*
    const char* help_string;  // may be null
    DWORD help_context;
};

// An interface a coclass implements; the GUID names another type of the same library.
struct TYPELIB_IMPL_DATA {
    GUID iid;
    INT flags;         // IMPLTYPEFLAG_*
};

struct TYPELIB_TYPE_DATA {
    TYPEKIND kind;     // TKIND_DISPATCH, TKIND_INTERFACE or TKIND_COCLASS
    GUID guid;
    const char* name;
    const char* help_string;  // may be null
    DWORD help_context;
    WORD type_flags;   // TYPEFLAG_*
    WORD major;
    WORD minor;
    const TYPELIB_FUNC_DATA* funcs;
    UINT func_count;
    const TYPELIB_VAR_DATA* vars;
    UINT var_count;
    const TYPELIB_IMPL_DATA* impls;
    UINT impl_count;
};

struct TYPELIB_DATA {
    DWORD magic;       // TYPELIB_DATA_MAGIC
    DWORD format;      // TYPELIB_DATA_FORMAT
    GUID libid;
    WORD major;
    WORD minor;
    LCID lcid;
    SYSKIND syskind;
    WORD lib_flags;    // LIBFLAG_*
    const char* name;
    const char* help_string;  // may be null
    const char* help_file;    // may be null
    DWORD help_context;
    const TYPELIB_TYPE_DATA* types;
    UINT type_count;
    const char* const* imports;  // names of imported libraries ("stdole2.tlb"); may be null
    UINT import_count;
};
