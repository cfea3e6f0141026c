// Shell functions of the windowed program: file information (display names, icons, attributes)
// and the folder browser, over the drive table. Paths in and out are NT paths ("C:\data").
//
// SHGetFileInfoA answers for drive roots ("C:\"), folders and files. Its icon indexes point into
// the system image lists that this library provides (small 16 x 16 and large 32 x 32 pictures of
// the drive kinds, closed and open folders and files); index 0 is never the icon of anything that
// exists. With SHGFI_SYSICONINDEX it returns the handle of the system list (a TImageList handle,
// see vcl/img_list.h; never destroy it), otherwise nonzero on success. It returns 0 with the
// structure cleared for a path that does not exist or a letter that is not mapped. An icon handed
// out with SHGFI_ICON belongs to the caller until DestroyIcon. Removable, CD-ROM and undetermined
// drives are not touched: they report SFGAO_HASSUBFOLDER without their media being read.
//
// SHBrowseForFolderA runs the modal folder browser (My Computer, its drives and their folders)
// and returns an item list for the chosen folder, allocated with CoTaskMemAlloc and owned by the
// caller, or null when the user cancelled. SHGetPathFromIDListA gives the item's NT path, or
// FALSE (and "") for an item that is no folder of the file system. The browser's window takes its
// messages (BFFM_SETSELECTIONA) through SendBrowserMessageA, the window table of the platform
// holding list boxes only. While the dialog hook is installed (vcl/dialogs.h) the browser is not
// shown: it is answered with the queued folder.
#pragma once

#include "win/types.h"

struct HICON__;
using HICON = HICON__*;

struct SHFILEINFOA {
    HICON hIcon;
    int iIcon;
    DWORD dwAttributes;
    CHAR szDisplayName[MAX_PATH];
    CHAR szTypeName[80];
};

constexpr UINT SHGFI_LARGEICON = 0x000;
constexpr UINT SHGFI_SMALLICON = 0x001;
constexpr UINT SHGFI_OPENICON = 0x002;
constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x010;
constexpr UINT SHGFI_ICON = 0x100;
constexpr UINT SHGFI_DISPLAYNAME = 0x200;
constexpr UINT SHGFI_TYPENAME = 0x400;
constexpr UINT SHGFI_ATTRIBUTES = 0x800;
constexpr UINT SHGFI_SYSICONINDEX = 0x4000;

constexpr DWORD SFGAO_FOLDER = 0x20000000;
constexpr DWORD SFGAO_FILESYSTEM = 0x40000000;
constexpr DWORD SFGAO_HASSUBFOLDER = 0x80000000;

DWORD_PTR WINAPI SHGetFileInfoA(LPCSTR path, DWORD file_attributes, SHFILEINFOA* info,
                                UINT info_size, UINT flags);
BOOL WINAPI DestroyIcon(HICON icon);

// The pictures of the system image list, by index.
enum TSystemIcon {
    siNone = 0,
    siFile = 1,
    siFolder = 2,
    siFolderOpen = 3,
    siDriveFixed = 4,
    siDriveRemovable = 5,
    siDriveCDROM = 6,
    siDriveRemote = 7,
    siDriveRAM = 8,
    siDriveUnknown = 9,
    siComputer = 10,
};

struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND hwnd, UINT msg, LPARAM lparam, LPARAM data);

struct BROWSEINFOA {
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot;
    LPSTR pszDisplayName;  // MAX_PATH characters: receives the chosen item's display name
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BFFM_INITIALIZED = 1;
constexpr UINT BFFM_SELCHANGED = 2;
constexpr UINT BFFM_SETSELECTIONA = 0x0466;
constexpr UINT BFFM_ENABLEOK = 0x0465;

LPITEMIDLIST WINAPI SHBrowseForFolderA(BROWSEINFOA* info);
BOOL WINAPI SHGetPathFromIDListA(LPCITEMIDLIST item, LPSTR path);
LRESULT WINAPI SendBrowserMessageA(HWND browser, UINT msg, WPARAM wparam, LPARAM lparam);
