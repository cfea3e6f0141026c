/*
 * Answers Windows metric queries: scroll bar thickness is a fixed 16, screen size comes from Qt's
 * primary screen, and without a screen or for another index the result is 0.
 */
#include "vcl/metrics.h"

#include <QGuiApplication>
#include <QScreen>

WINPLAT_EXTERN_C int WINAPI GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
            return 16;
        case SM_CXSCREEN:
        case SM_CYSCREEN:
            if (QScreen* screen = QGuiApplication::primaryScreen())
                return index == SM_CXSCREEN ? screen->geometry().width()
                                            : screen->geometry().height();
            return 0;
        default:
            return 0;
    }
}

// Width in the low word, height in the high word: 0x00100008.
WINPLAT_EXTERN_C LONG WINAPI GetDialogBaseUnits() { return 8 | (16 << 16); }
