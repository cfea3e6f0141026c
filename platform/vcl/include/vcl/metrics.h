// System metrics of the user interface, with the values of the classic desktop the program's
// layouts were made for: a scroll bar 16 pixels thick and dialog base units of 8 x 16 pixels.
// Fixed, so that layout arithmetic (minimum pane sizes, tab stops in dialog units) gives the same
// pixels on every machine.
#pragma once

#include "win/types.h"

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;

WINPLAT_EXTERN_C int WINAPI GetSystemMetrics(int index);
// Low word: horizontal base unit; high word: vertical base unit.
WINPLAT_EXTERN_C LONG WINAPI GetDialogBaseUnits();
