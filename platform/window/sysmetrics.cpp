// System metrics and colours: the classic 96-dpi values, fixed, so that
// layouts and pixels are the same on every machine.
#include "platform/gdi/wingdi.h"
#include "platform/window/winstate.h"
#include "platform/window/winuser.h"

#include <mutex>

// Sizes that depend on the screen are worked out from the current screen values at each call; the
// others are constants. On an 800 by 600 screen SM_CYFULLSCREEN is 581, SM_CXMAXIMIZED 808 and
// SM_CXMAXTRACK 812.
int GetSystemMetrics(int index)
{
    int cx = winsys::ScreenWidthValue(), cy = winsys::ScreenHeightValue();
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN: return cx;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return cy;
    case SM_CXFULLSCREEN: return cx;
    // The 19 is the caption height returned for SM_CYCAPTION below; the two must change together.
    case SM_CYFULLSCREEN: return cy - 19;
    // The extra 8 equals two sizing frames of 4, one on each side.
    case SM_CXMAXIMIZED: return cx + 8;
    case SM_CYMAXIMIZED: return cy + 8;
    case SM_CXMAXTRACK: return cx + 12;
    case SM_CYMAXTRACK: return cy + 12;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    // SystemParametersInfoA takes its scroll bar sizes from these cases, so a change here reaches
    // programs by both ways.
    case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION:
    case SM_CYMENU: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 15;
    case SM_CXSIZE:
    case SM_CYSIZE: return 18;
    case SM_CXMIN:
    case SM_CXMINTRACK: return 112;
    case SM_CYMIN:
    // 27 equals the caption of 19 plus two frames of 4.
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS: return 1;
    case SM_SWAPBUTTON: return 0;
    }
    // An unknown index answers 0, which a caller cannot tell from a metric that is really 0, such
    // as SM_SWAPBUTTON.
    return 0;
}

UINT GetDoubleClickTime()
{
    // In milliseconds.
    return 500;
}

DWORD GetSysColor(int index)
{
    // The place in the table is the colour index, so the order must follow the COLOR_ constants.
    // The unused entry 25 holds its place so that COLOR_HOTLIGHT stays at 26; without it the later
    // colours would shift by one.
    static const DWORD kClassic[] = {
        RGB(212, 208, 200),  // COLOR_SCROLLBAR
        RGB(58, 110, 165),   // COLOR_BACKGROUND
        RGB(10, 36, 106),    // COLOR_ACTIVECAPTION
        RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
        RGB(212, 208, 200),  // COLOR_MENU
        RGB(255, 255, 255),  // COLOR_WINDOW
        RGB(0, 0, 0),        // COLOR_WINDOWFRAME
        RGB(0, 0, 0),        // COLOR_MENUTEXT
        RGB(0, 0, 0),        // COLOR_WINDOWTEXT
        RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
        RGB(212, 208, 200),  // COLOR_ACTIVEBORDER
        RGB(212, 208, 200),  // COLOR_INACTIVEBORDER
        RGB(128, 128, 128),  // COLOR_APPWORKSPACE
        RGB(10, 36, 106),    // COLOR_HIGHLIGHT
        RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
        RGB(212, 208, 200),  // COLOR_BTNFACE
        RGB(128, 128, 128),  // COLOR_BTNSHADOW
        RGB(128, 128, 128),  // COLOR_GRAYTEXT
        RGB(0, 0, 0),        // COLOR_BTNTEXT
        RGB(212, 208, 200),  // COLOR_INACTIVECAPTIONTEXT
        RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
        RGB(64, 64, 64),     // COLOR_3DDKSHADOW
        RGB(212, 208, 200),  // COLOR_3DLIGHT
        RGB(0, 0, 0),        // COLOR_INFOTEXT
        RGB(255, 255, 225),  // COLOR_INFOBK
        RGB(181, 181, 181),  // 25: unused
        RGB(0, 0, 128),      // COLOR_HOTLIGHT
        RGB(166, 202, 240),  // COLOR_GRADIENTACTIVECAPTION
        RGB(192, 192, 192),  // COLOR_GRADIENTINACTIVECAPTION
        RGB(10, 36, 106),    // COLOR_MENUHILIGHT
        RGB(212, 208, 200),  // COLOR_MENUBAR
    };
    // The limit follows the table's length. An index outside it gives 0, which is also the value
    // of black.
    if (index < 0 || index >= static_cast<int>(sizeof kClassic / sizeof kClassic[0]))
        return 0;
    return kClassic[index];
}

BOOL MessageBeep(UINT)
{
    // Reports success without making a sound.
    return TRUE;
}

HBRUSH GetSysColorBrush(int index)
{
    // COLOR_MENUBAR is 30, so this is 31, the length of the colour table above. A colour added
    // after it needs both to grow.
    constexpr int kCount = COLOR_MENUBAR + 1;
    if (index < 0 || index >= kCount)
        return nullptr;
    // Each brush is created on first use and then kept, so callers share one handle per colour and
    // must not delete it. The lock stops two threads from both creating the same brush. If
    // creation fails the slot stays null, and the next call tries again.
    static std::mutex lock;
    static HBRUSH brushes[kCount] = {};
    std::lock_guard g(lock);
    if (!brushes[index])
        brushes[index] = CreateSolidBrush(GetSysColor(index));
    return brushes[index];
}
