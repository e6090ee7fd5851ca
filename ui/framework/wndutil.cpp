/*
 * Works on bare window handles, mostly by asking the window or the system for its present state
 * and acting on the answer. Style bits and texts are compared before they are written, positions
 * are computed from current rectangles, and children are found by walking the z-order. The
 * clipboard functions do all their work between opening and closing the clipboard.
 */
#include "ui/framework/wndutil.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/kernel/codepage.h"
#include "platform/kernel/globalmem.h"
#include "platform/window/sysparams.h"
#include "ui/framework/wnd.h"

bool ModifyWindowLongBits(UINT swpFlags, DWORD remove, HWND hWnd, int index, DWORD add)
{
    if (!hWnd || !IsWindow(hWnd))
        return false;
    const DWORD old = static_cast<DWORD>(GetWindowLongA(hWnd, index));
    // Removal comes first, so a bit in both masks ends up set: old 5, remove 4, add 2 gives 3.
    const DWORD value = (old & ~remove) | add;
    if (value == old)
        return false;
    SetWindowLongA(hWnd, index, static_cast<LONG>(value));
    // Windows caches frame data, so a changed frame style shows only when the caller's flags
    // include SWP_FRAMECHANGED.
    if (swpFlags)
        SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, swpFlags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

bool ModifyStyle(HWND hWnd, DWORD remove, DWORD add, UINT swpFlags)
{
    return ModifyWindowLongBits(swpFlags, remove, hWnd, GWL_STYLE, add);
}

bool ModifyStyleEx(HWND hWnd, DWORD remove, DWORD add, UINT swpFlags)
{
    return ModifyWindowLongBits(swpFlags, remove, hWnd, GWL_EXSTYLE, add);
}

// Comparing first spares the window a WM_SETTEXT and the redraw it may cause. A null text counts
// as an empty one.
void SetWindowTextIfChanged(HWND hWnd, const char* text)
{
    if (!hWnd)
        return;
    if (!text)
        text = "";
    const size_t length = std::strlen(text);
    if (length <= 256) {
        char current[256];
        const int got = GetWindowTextA(hWnd, current, sizeof current);
        if (got >= 0 && static_cast<size_t>(got) == length && std::memcmp(current, text, length) == 0)
            return;
    }
    SetWindowTextA(hWnd, text);
}

void CopyTextToClipboard(HWND owner, const char* text)
{
    if (!text || !OpenClipboard(owner))
        return;
    // Besides discarding the old contents, this makes `owner` the clipboard's owner, so it has to
    // come before the data is set.
    EmptyClipboard();
    const size_t length = std::strlen(text);
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, length + 1)) {
        std::memcpy(GlobalLock(block), text, length + 1);
        GlobalUnlock(block);
        // On success the block belongs to the system and must not be freed or touched; only a
        // refused block is still ours.
        if (!SetClipboardData(CF_TEXT, block))
            GlobalFree(block);
    }
    // The length passed includes the terminator, so the count and the converted text include it
    // too.
    const int wide = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length) + 1, nullptr, 0);
    if (wide > 0)
        if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<size_t>(wide) * sizeof(WCHAR))) {
            MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length) + 1, static_cast<LPWSTR>(GlobalLock(block)),
                                wide);
            GlobalUnlock(block);
            if (!SetClipboardData(CF_UNICODETEXT, block))
                GlobalFree(block);
        }
    CloseClipboard();
}

std::string ReadClipboardText(HWND owner)
{
    std::string text;
    if (!OpenClipboard(owner))
        return text;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(h))) {
            // Copied while the clipboard is open: the block stays the clipboard's property and may
            // vanish after the close.
            text.assign(p, strnlen(p, GlobalSize(h)));
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return text;
}

void CenterWindowOver(HWND hWnd, HWND over, int width, int height)
{
    if (!hWnd || !IsWindow(hWnd))
        return;
    const bool child = static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE)) & WS_CHILD;
    HWND parent = child ? GetParent(hWnd) : nullptr;
    if (!over) {
        over = child ? parent : GetWindow(hWnd, GW_OWNER);
        if (over)
            if (const LRESULT target = SendMessageA(over, CGM_CENTERTARGET, 0, 0))
                over = reinterpret_cast<HWND>(target);
    }
    RECT bounds{}, area{};
    // A child is positioned in its parent's client coordinates, so both rectangles are brought
    // into them; for other windows both are in screen coordinates.
    if (child) {
        GetClientRect(parent, &bounds);
        area = bounds;
        if (over) {
            GetClientRect(over, &area);
            // The rectangle is mapped as two points, its top-left and bottom-right corners.
            MapWindowPoints(over, parent, reinterpret_cast<POINT*>(&area), 2);
        }
    } else {
        // The whole screen stands in if the work area cannot be read.
        bounds = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &bounds, 0);
        area = bounds;
        // A minimised window's rectangle lies far off the screen and would be useless as a centre.
        if (over && IsWindowVisible(over) && !IsIconic(over))
            GetWindowRect(over, &area);
    }
    RECT rc{};
    GetWindowRect(hWnd, &rc);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    int x = (area.left + area.right) / 2 - w / 2;
    int y = (area.top + area.bottom) / 2 - h / 2;
    if (x < bounds.left)
        x = bounds.left;
    else if (x + w > bounds.right)
        x = bounds.right - w;
    if (y < bounds.top)
        y = bounds.top;
    else if (y + h > bounds.bottom)
        y = bounds.bottom - h;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    int cx = 0, cy = 0;
    if (width >= 0 && height >= 0) {
        // Half the size difference keeps the centre: x 100 with old width 200 and new width 300
        // gives 50. A negative result becomes 0.
        x = std::max(0, x + (w - width) / 2);
        y = std::max(0, y + (h - height) / 2);
        cx = width;
        cy = height;
    } else {
        flags |= SWP_NOSIZE;
    }
    SetWindowPos(hWnd, nullptr, x, y, cx, cy, flags);
}

void SendMessageToDescendants(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, bool deep)
{
    // The children are listed first: a handler may destroy or add windows.
    std::vector<HWND> children;
    for (HWND c = GetWindow(hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        children.push_back(c);
    for (HWND c : children) {
        // An earlier sibling's handler may have destroyed this window; the test is repeated below
        // because the message itself may destroy it too.
        if (!IsWindow(c))
            continue;
        SendMessageA(c, message, wParam, lParam);
        if (deep && IsWindow(c))
            SendMessageToDescendants(c, message, wParam, lParam, true);
    }
}

HWND ChildWindowFromPointVisible(HWND hWnd, POINT client)
{
    if (!hWnd)
        return nullptr;
    POINT screen = client;
    // Window rectangles are in screen coordinates, so the point is converted once for all
    // comparisons.
    ClientToScreen(hWnd, &screen);
    for (HWND c = GetWindow(hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        // Only the low 16 bits count, so an id of -1 is passed over as well as 0xFFFF.
        if (!IsWindowVisible(c) || (GetDlgCtrlID(c) & 0xFFFF) == 0xFFFF)
            continue;
        RECT r{};
        GetWindowRect(c, &r);
        if (PtInRect(&r, screen))
            return c;
    }
    return nullptr;
}

int GetWheelScrollLines()
{
    UINT lines = 0;
    // The "one page per notch" setting is the largest UINT and arrives here as -1, so callers must
    // expect a negative answer.
    return SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0) ? static_cast<int>(lines) : 3;
}
