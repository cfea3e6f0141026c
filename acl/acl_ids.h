// Identity of the access-list control: the identifiers of its type library, interfaces and
// classes, the program identifiers, the dispatch identifiers of `_DAcl` and the control's fixed
// registration values. Hosts bind to the class identifier; the values never change.
#pragma once

#include "win/ole.h"

// {4A9E04B5-F1E3-11D0-B4B6-00004B405107} and its neighbours.
inline constexpr GUID LIBID_ACLLib{
    0x4A9E04B5, 0xF1E3, 0x11D0, {0xB4, 0xB6, 0x00, 0x00, 0x4B, 0x40, 0x51, 0x07}};
inline constexpr IID DIID__DAcl{
    0x4A9E04B6, 0xF1E3, 0x11D0, {0xB4, 0xB6, 0x00, 0x00, 0x4B, 0x40, 0x51, 0x07}};
inline constexpr IID DIID__DAclEvents{
    0x4A9E04B7, 0xF1E3, 0x11D0, {0xB4, 0xB6, 0x00, 0x00, 0x4B, 0x40, 0x51, 0x07}};
inline constexpr CLSID CLSID_Acl{
    0x4A9E04B8, 0xF1E3, 0x11D0, {0xB4, 0xB6, 0x00, 0x00, 0x4B, 0x40, 0x51, 0x07}};
inline constexpr CLSID CLSID_AclPropPage{
    0x4A9E04B9, 0xF1E3, 0x11D0, {0xB4, 0xB6, 0x00, 0x00, 0x4B, 0x40, 0x51, 0x07}};

inline constexpr WORD kAclLibMajor = 1;
inline constexpr WORD kAclLibMinor = 0;
inline constexpr LCID kAclLibLocale = 0x409;

inline constexpr const char* kAclCtrlProgId = "ACL.AclCtrl.2";
inline constexpr const char* kAclPropPageProgId = "ACL.AclPropPage.1";

// Dispatch identifiers of `_DAcl`.
inline constexpr DISPID dispidCount = 1;
inline constexpr DISPID dispidAddItem = 2;
inline constexpr DISPID dispidDeleteItem = 3;
inline constexpr DISPID dispidSetPathName = 4;
inline constexpr DISPID dispidSetPrinterName = 5;
inline constexpr DISPID dispidRights = 6;
inline constexpr DISPID dispidNames = 7;
inline constexpr DISPID dispidDetails = 8;

// OLEMISC_SETCLIENTSITEFIRST | INVISIBLEATRUNTIME | INSIDEOUT | CANTLINKINSIDE |
// RECOMPOSEONRESIZE.
inline constexpr DWORD kAclMiscStatus = 0x20491;
// Apartment threading, not insertable.
inline constexpr DWORD kAclRegFlags = 2;

// String resources.
inline constexpr UINT IDS_ACL = 1;
inline constexpr UINT IDS_ACL_PPG = 2;
inline constexpr UINT IDS_ACL_PPG_CAPTION = 200;
inline constexpr UINT IDB_ACL = 1;
inline constexpr UINT IDD_PROPPAGE_ACL = 200;
inline constexpr UINT VS_VERSION_INFO = 1;
