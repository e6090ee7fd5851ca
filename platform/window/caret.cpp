// The caret: one per thread, drawn by inverting its pixels on its window and
// blinking on a system timer of the window manager's own while shown.
#include "platform/gdi/wingdi.h"
#include "platform/kernel/thread.h"
#include "platform/window/winstate.h"

using namespace winsys;

namespace {

// The timer id used both to start and to stop the blinking, always together with the caret's
// window.
constexpr UINT_PTR kCaretTimer = 0xFFFF;

// Inverts the caret's pixels on its window: drawing it and taking it away
// are the same operation.
void InvertCaret(Caret& c)
{
    HDC dc = GetDC(c.hwnd);
    if (!dc)
        return;
    // The value 1 is a marker for the grey caret, not a bitmap handle, so it must be caught before
    // the branch that selects the bitmap.
    if (c.bitmap == reinterpret_cast<HBITMAP>(1)) {
        // The grey caret: every other pixel.
        static HBRUSH grey = [] {
            const WORD rows[8] = {0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA};
            HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
            HBRUSH b = CreatePatternBrush(bits);
            DeleteObject(bits);
            return b;
        }();
        HGDIOBJ old = SelectObject(dc, grey);
        // A monochrome pattern brush takes the text colour for 0 bits and the background colour
        // for 1 bits. Inverting with black changes nothing and with white flips the pixel, so half
        // of the pixels flip.
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, RGB(255, 255, 255));
        PatBlt(dc, c.pos.x, c.pos.y, c.width, c.height, PATINVERT);
        SelectObject(dc, old);
    } else if (c.bitmap) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, c.bitmap);
        BitBlt(dc, c.pos.x, c.pos.y, c.width, c.height, mem, 0, 0, SRCINVERT);
        SelectObject(mem, old);
        DeleteDC(mem);
    } else {
        PatBlt(dc, c.pos.x, c.pos.y, c.width, c.height, DSTINVERT);
    }
    ReleaseDC(c.hwnd, dc);
    // Reached only when something was drawn; without a DC the flag keeps its value.
    c.on = !c.on;
}

void CaretOff(Caret& c)
{
    // Inverting a caret that is already off would draw it, hence the test of the flag.
    if (c.on && IsWindow(c.hwnd))
        InvertCaret(c);
    c.on = false;
}

// Shows the caret now and blinks it from here.
void CaretOnAndBlink(Caret& c)
{
    if (!c.on)
        InvertCaret(c);
    SetSystemTimer(c.hwnd, kCaretTimer, GetCaretBlinkTime(), [](HWND hWnd, UINT, UINT_PTR, DWORD) {
        // The caret is looked up anew at each tick, since by then it may be hidden or belong to
        // another window.
        Caret& own = CurrentQueue().caret;
        if (own.hwnd == hWnd && own.hideCount == 0 && IsWindow(hWnd))
            InvertCaret(own);
    });
}

}  // namespace

BOOL CreateCaret(HWND hWnd, HBITMAP bitmap, int width, int height)
{
    WindowPtr w = Find(hWnd);
    if (!w || w->thread != GetCurrentThreadId())
        return FALSE;
    // The old caret must leave the screen before its record is overwritten. This precedes the
    // bitmap check, so a bitmap that GetObjectA refuses leaves the thread with no caret.
    DestroyCaret();
    if (bitmap && bitmap != reinterpret_cast<HBITMAP>(1)) {
        BITMAP bm{};
        if (!GetObjectA(bitmap, sizeof bm, &bm))
            return FALSE;
        width = bm.bmWidth;
        height = bm.bmHeight;
    }
    ThreadQueue& q = CurrentQueue();
    // The hide count starts at 1: a new caret is invisible until the first ShowCaret brings it to
    // 0.
    q.caret = Caret{hWnd,
                    width ? width : GetSystemMetrics(SM_CXBORDER),
                    height ? height : GetSystemMetrics(SM_CYBORDER),
                    POINT{0, 0},
                    1,
                    false,
                    bitmap};
    return TRUE;
}

BOOL DestroyCaret()
{
    ThreadQueue& q = CurrentQueue();
    if (!q.caret.hwnd)
        return FALSE;
    // Erasing and stopping the timer need the window and position, so both come before the reset.
    CaretOff(q.caret);
    KillSystemTimer(q.caret.hwnd, kCaretTimer);
    q.caret = Caret{};
    return TRUE;
}

BOOL ShowCaret(HWND hWnd)
{
    Caret& c = CurrentQueue().caret;
    if (!c.hwnd || (hWnd && hWnd != c.hwnd) || c.hideCount == 0)
        return FALSE;
    // Hides add up: after two HideCaret calls only the second ShowCaret draws the caret again.
    if (--c.hideCount == 0)
        CaretOnAndBlink(c);
    return TRUE;
}

BOOL HideCaret(HWND hWnd)
{
    Caret& c = CurrentQueue().caret;
    if (!c.hwnd || (hWnd && hWnd != c.hwnd))
        return FALSE;
    if (c.hideCount++ == 0) {
        CaretOff(c);
        KillSystemTimer(c.hwnd, kCaretTimer);
    }
    return TRUE;
}

BOOL SetCaretPos(int x, int y)
{
    Caret& c = CurrentQueue().caret;
    if (!c.hwnd)
        return FALSE;
    if (c.pos.x == x && c.pos.y == y)
        return TRUE;
    // Erased while pos still holds the old place; inverting at the new one would leave the old
    // image behind.
    CaretOff(c);
    c.pos = POINT{x, y};
    if (c.hideCount == 0)
        CaretOnAndBlink(c);
    return TRUE;
}

BOOL GetCaretPos(POINT* pt)
{
    if (!pt)
        return FALSE;
    *pt = CurrentQueue().caret.pos;
    return TRUE;
}

UINT GetCaretBlinkTime()
{
    // The time between two inversions, so a full on-and-off cycle takes 2 * 530 = 1060 ms.
    return 530;
}
