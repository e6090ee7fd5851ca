// SystemParametersInfoA: the desktop settings programs read. The values are
// the classic desktop's at 96 dpi, fixed like the system metrics, so that
// layouts are the same on every machine.
#pragma once

#include "platform/gdi/wingdi.h"
#include "platform/window/winuser.h"

#define SPI_GETWORKAREA 0x0030u
#define SPI_GETICONTITLELOGFONT 0x001Fu
#define SPI_GETNONCLIENTMETRICS 0x0029u
#define SPI_GETWHEELSCROLLLINES 0x0068u
#define SPI_SETWHEELSCROLLLINES 0x0069u
// The wheel setting that scrolls a page per notch.
#define WHEEL_PAGESCROLL 0xFFFFFFFFu

struct NONCLIENTMETRICSA {
    UINT cbSize;
    int iBorderWidth;
    int iScrollWidth;
    int iScrollHeight;
    int iCaptionWidth;
    int iCaptionHeight;
    LOGFONTA lfCaptionFont;
    int iSmCaptionWidth;
    int iSmCaptionHeight;
    LOGFONTA lfSmCaptionFont;
    int iMenuWidth;
    int iMenuHeight;
    LOGFONTA lfMenuFont;
    LOGFONTA lfStatusFont;
    LOGFONTA lfMessageFont;
    int iPaddedBorderWidth;  // absent from the older, 340-byte form
};
static_assert(sizeof(NONCLIENTMETRICSA) == 344, "NONCLIENTMETRICSA has Win32's layout");
// The size of the structure before iPaddedBorderWidth was added.
#define NONCLIENTMETRICSA_OLD_SIZE 340u

// SPI_GETNONCLIENTMETRICS: pvParam points to a NONCLIENTMETRICSA whose
// cbSize is 340 or 344 (filled up to that size); uiParam is 0 or either
// size. SPI_GETICONTITLELOGFONT: a LOGFONTA. SPI_GETWORKAREA: a RECT (the
// whole screen: there is no task bar). SPI_GETWHEELSCROLLLINES: a UINT (3 until
// SPI_SETWHEELSCROLLLINES stores uiParam for the process; WHEEL_PAGESCROLL
// scrolls a page).
// Other actions fail with ERROR_INVALID_PARAMETER, and so do a null pvParam
// (SPI_SETWHEELSCROLLLINES needs none) and a wrong size.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* pvParam, UINT winIni);
