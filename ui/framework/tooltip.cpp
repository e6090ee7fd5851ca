/*
 * Shows tooltips through one popup window that the tooltip objects take turns holding.
 * SetFocus(true) hides the current tip, attaches the window to this object and starts the delay
 * timer. When that fires, OnTimer places the tip near the cursor, shows it and starts a second
 * timer that ends in Hide, which detaches the window for the next object. The shared state records
 * the current tip and counts the live objects: a constructor creates the window if there is none,
 * and the last destructor closes it.
 */
#include "ui/framework/tooltip.h"

#include <algorithm>
#include <cstring>

#include "ui/framework/dc.h"
#include "ui/framework/drawprims.h"
#include "ui/framework/gdiutil.h"
#include "ui/framework/wndclass.h"

namespace {

// The user-interface thread's shared tooltip state.
struct Shared {
    CTTip* current = nullptr;
    HWND window = nullptr;
    int live = 0;
};
Shared g_shared;

}  // namespace

CTTip* CTTip::Current()
{
    return g_shared.current;
}

HWND CTTip::SharedWindow()
{
    // The stored handle can outlive its window; a stale one counts as none, and the next
    // constructor then creates a new window.
    return g_shared.window && IsWindow(g_shared.window) ? g_shared.window : nullptr;
}

CTTip::CTTip(CGWnd* owner) : m_tipOwner(owner), m_textColour(GetSysColor(COLOR_INFOTEXT))
{
    m_textFont.Set("Verdana", 8, false, false, false, false, DEFAULT_CHARSET);
    m_colors.SetColor(1, static_cast<CGColorValue>(kBackground));
    m_colors.SetColor(2, static_cast<CGColorValue>(m_textColour));
    // The window starts hidden and without size, and its styles keep it on top without taking the
    // activation.
    if (!SharedWindow())
        g_shared.window = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, CG_WNDCLASS_CONTROLBAR,
                                          "", WS_POPUP | WS_CLIPSIBLINGS, 0, 0, 0, 0, nullptr, nullptr,
                                          GetFrameworkStartup().instance, nullptr);
    ++g_shared.live;
}

CTTip::~CTTip()
{
    if (g_shared.current == this)
        g_shared.current = nullptr;
    if (m_hWnd) {
        KillTimer(m_hWnd, kDelayTimer);
        KillTimer(m_hWnd, kVisibleTimer);
        ShowWindow(m_hWnd, SW_HIDE);
    }
    // Detaching comes before WM_CLOSE below, so that the closing messages are not routed to an
    // object that is being destroyed.
    Detach();
    if (--g_shared.live == 0 && SharedWindow()) {
        SendMessageA(g_shared.window, WM_CLOSE, 0, 0);
        g_shared.window = nullptr;
    }
}

void CTTip::Detach()
{
    // The shared window stays; only this object lets go of it.
    if (m_hWnd && CGWnd::FromHandle(m_hWnd) == this)
        CGWnd::Detach();
    m_hWnd = nullptr;
}

HWND CTTip::SetFocus()
{
    SetFocus(true);
    return GetFocus();
}

// Passing true only asks for the tip; OnTimer makes it visible after the delay. With an empty text
// another object's tip is still hidden, but no new one starts.
void CTTip::SetFocus(bool show)
{
    if (!show) {
        Hide();
        return;
    }
    if (g_shared.current && g_shared.current != this)
        g_shared.current->Hide();
    if (m_text.IsEmpty())
        return;
    HWND shared = SharedWindow();
    if (!shared)
        return;
    if (m_hWnd != shared) {
        // Another tooltip object may still hold the window.
        if (CGWnd* holder = CGWnd::FromHandle(shared); holder && holder != this)
            static_cast<CTTip*>(holder)->Hide();
        Detach();
        Attach(shared);
    }
    // Each request resets size, margins and style, so SetSize, SetMargins and SetStyle affect a
    // tip only when called after this method.
    m_fixedWidth = m_fixedHeight = -1;
    m_marginH = 8;
    m_marginV = 6;
    m_style = 0;
    SetWindowPos(m_hWnd, nullptr, m_x, m_y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateLayout();
    SetTimer(m_hWnd, kDelayTimer, m_showDelay, nullptr);
    m_waiting = true;
    // Set while the delay is still running: it means requested, not visible.
    m_shown = true;
    g_shared.current = this;
}

// May be called in any state, even without a window. The timers must be stopped before Detach,
// which clears the handle they are stopped through.
void CTTip::Hide()
{
    if (m_hWnd) {
        if (m_waiting)
            KillTimer(m_hWnd, kDelayTimer);
        if (m_visibleTimer)
            KillTimer(m_hWnd, kVisibleTimer);
        ShowWindow(m_hWnd, SW_HIDE);
    }
    m_waiting = m_visibleTimer = false;
    m_shown = false;
    if (g_shared.current == this)
        g_shared.current = nullptr;
    Detach();
    // The owner may have been destroyed before its tooltip, so it is checked before being written
    // to.
    if (IsLiveObject(m_tipOwner))
        m_tipOwner->m_toolTipState = 8;
}

void CTTip::SetText(const char* text)
{
    m_text = text ? text : "";
    UpdateLayout();
    if (m_shown && m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CTTip::SetPosition(int x, int y)
{
    m_x = x;
    m_y = y;
}

// A negative value means measured: a width of 200 with a height of -1 fixes the width and takes
// the height from the text.
void CTTip::SetSize(int width, int height)
{
    m_fixedWidth = width;
    m_fixedHeight = height;
    UpdateLayout();
}

void CTTip::SetMargins(int horizontal, int vertical)
{
    m_marginH = horizontal;
    m_marginV = vertical;
    UpdateLayout();
}

void CTTip::SetStyle(int style)
{
    m_style = style;
    if (m_shown && m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CTTip::SetColors(COLORREF background, COLORREF text)
{
    m_colors.SetColor(1, static_cast<CGColorValue>(background));
    m_colors.SetColor(2, static_cast<CGColorValue>(text));
    m_textColour = text;
    if (m_shown && m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Moves the position back from the right and bottom edges: on a screen 1920 wide, a tip 200 wide
// at 1800 moves to 1720. A tip larger than the screen starts at 0.
void CTTip::ClampToScreen(int* x, int* y) const
{
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    if (*x + m_size.cx > screenW)
        *x = std::max(0, screenW - m_size.cx);
    if (*y + m_size.cy > screenH)
        *y = std::max(0, screenH - m_size.cy);
}

// Measures the text and, if a window is attached, resizes it. A text of 100 by 13 with margins of
// 8 and 6 gives 116 by 25. Without a window only m_size is updated.
void CTTip::UpdateLayout()
{
    if (m_text.IsEmpty()) {
        if (m_hWnd)
            SetWindowPos(m_hWnd, nullptr, m_x, m_y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
        return;
    }
    HDC screen = CreateScreenDC();
    m_textFont.CreateFont(screen);
    SIZE extent{};
    GetTextExtentPoint32A(screen, m_text, m_text.GetLength(), &extent);
    RECT r{0, 0, extent.cx, 0};
    DrawTextA(screen, m_text, m_text.GetLength(), &r, DT_CALCRECT | DT_NOPREFIX);
    m_textFont.ReleaseFont(screen);
    DeleteDC(screen);
    // A text of several lines is as wide as its widest line.
    const int textW = std::strchr(m_text, '\n') ? r.right - r.left : std::max<int>(extent.cx, r.right - r.left);
    const int textH = r.bottom - r.top;
    m_size.cx = m_fixedWidth >= 0 ? m_fixedWidth : textW + 2 * m_marginH;
    m_size.cy = m_fixedHeight >= 0 ? m_fixedHeight : textH + 2 * m_marginV;
    if (!m_hWnd)
        return;
    ClampToScreen(&m_x, &m_y);
    SetWindowPos(m_hWnd, HWND_TOPMOST, m_x, m_y, m_size.cx, m_size.cy, SWP_NOACTIVATE);
    // The system owns the region once it is set, so it is not deleted here.
    SetWindowRgn(m_hWnd, CreateCutCornersRgn(m_size.cx, m_size.cy, 2), TRUE);
}

void CTTip::OnTimer(WPARAM id, LPARAM)
{
    if (id == kVisibleTimer) {
        Hide();
        return;
    }
    if (id != kDelayTimer)
        return;
    // The owner can be destroyed or hidden during the delay, and its tip must then not appear.
    const bool ownerShown = IsLiveObject(m_tipOwner) && m_tipOwner->m_hWnd && IsWindowVisible(m_tipOwner->m_hWnd);
    if (!ownerShown || !m_shown || !m_hWnd) {
        Hide();
        return;
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    // Resting over the tooltip itself: it stays where it is.
    RECT own{};
    GetWindowRect(m_hWnd, &own);
    // The delay timer is left running here, so the test is repeated at each tick.
    if (PtInRect(&own, cursor))
        return;
    m_x = cursor.x;
    // Half the cursor height keeps the tip clear of the pointer: 16 pixels for a cursor 32 high,
    // and never less than 10.
    m_y = cursor.y + std::max(10, GetSystemMetrics(SM_CYCURSOR) / 2);
    // Sizes and clamps the window while it is still hidden, so it appears directly in its final
    // place.
    UpdateLayout();
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Windows timers repeat until killed; without this the tip would be placed again at each
    // delay.
    KillTimer(m_hWnd, kDelayTimer);
    m_waiting = false;
    m_visibleTimer = true;
    SetTimer(m_hWnd, kVisibleTimer, kVisibleTime, nullptr);
}

void CTTip::OnFontChanged()
{
    UpdateLayout();
    if (m_shown && m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CTTip::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc || !dc->m_hDC || !m_hWnd)
        return;
    RECT rc{};
    ::GetClientRect(m_hWnd, &rc);
    if (rc.right <= 0 || rc.bottom <= 0)
        return;
    // Drawn off-screen, then copied at once.
    CGOffscreenDC off(dc->m_hDC, rc.right, rc.bottom);
    if (!off.IsValid())
        return;
    HDC mem = off.Get();
    const COLORREF back = m_colors.GetColor(1);
    FillSolidRect(mem, 0, 0, rc.right, rc.bottom, back);
    if (m_style == 0)
        DrawGradientBox(mem, &rc, back, kFrame, GBOX_ALLCORNERS, true, 32, 18, true, false);
    else
        DrawGradientBox(mem, &rc, back, kFrame, GBOX_ALLCORNERS, false, 0, 5, true, false);
    m_textFont.CreateFont(mem);
    SetBkMode(mem, TRANSPARENT);
    SetTextColor(mem, m_textColour);
    RECT text{0, 0, rc.right - 2 * m_marginH, 0};
    DrawTextA(mem, m_text, m_text.GetLength(), &text, DT_CALCRECT | DT_NOPREFIX);
    const int tw = text.right - text.left, th = text.bottom - text.top;
    const int x = (rc.right - tw) / 2, y = (rc.bottom - th) / 2;
    // Centres the text but stops it at the right and bottom margins: 100 by 13 in a client of 116
    // by 25 starts at 8, 6 and ends at 108, 19.
    RECT place{x, y, std::min<int>(x + tw, rc.right - m_marginH), std::min<int>(y + th, rc.bottom - m_marginV)};
    DrawTextA(mem, m_text, m_text.GetLength(), &place, DT_NOPREFIX);
    m_textFont.ReleaseFont(mem);
    off.CopyTo(dc->m_hDC);
}
