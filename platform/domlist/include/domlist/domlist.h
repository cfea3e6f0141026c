// Domlist: the names a user can pick an account domain from.
//
// GetTrustedDomains adds, to a list box (bListBox non-zero) or combo box (bListBox 0) given by
// its handle, one plain name per item: the computer's own name, then the domain it belongs to (a
// computer in a workgroup has none), then every domain that domain trusts, by name. The window is
// not cleared first. server is NULL or "" for the local computer, or "\\NAME" for a computer of
// the account directory.
//
// Returns 0, or the network-management status that kept the list from being built (2351 for a
// server the directory does not know, 87 for a server name over 255 bytes); then nothing is added.
#pragma once

#include "win/types.h"

#define DOMLIST_API WINPLAT_EXTERN_C __attribute__((visibility("default")))

DOMLIST_API DWORD WINAPI GetTrustedDomains(LPCSTR server, BOOL bListBox, HWND hwndList);
