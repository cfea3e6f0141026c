// Whether the forms library of this build has its menus, status bar and file dialogs. The Warden
// window's menu, popups, status texts and file commands use them where they exist; without them
// those parts of the window are absent. Internal to the window's sources.
#pragma once

#if __has_include("vcl/menus.h")
#define WARDEN_HAVE_MENUS 1
#else
#define WARDEN_HAVE_MENUS 0
#endif
