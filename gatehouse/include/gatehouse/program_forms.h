// The windows of Gatehouse, as start-up makes them: frmMain, frmAppWarden, frmGetAccounts,
// frmProgress, frmSnapMode, frmSnapParas, frmLibrary, frmAsk, in this order (the account picker
// takes the Warden window's image list and server name, so it comes after it). The application
// destroys them in the reverse order at exit.
//
// The permission manager comes from the warden library through the module procedures of its
// Warden unit (warden/warden.h: TfrmAppWarden, frmAppWarden, GetAppTitle, GetAppBitmap,
// GetAppIcon, AttachApp, MergeAppMenu, DockAppToolbars, DetachApp), handed to frmMain as its
// module once the Warden window exists. Each dialog comes from the header of its own unit
// (warden/get_accounts.h, snap_mode.h, snap_paras.h, snap_lib.h, ask.h, each declaring its form
// class and global); a build without the warden library, or without a dialog's unit, leaves
// those windows out.
#pragma once

#include <vector>

#include "gatehouse/start_up.h"

std::vector<TFormStep> GatehouseForms();
