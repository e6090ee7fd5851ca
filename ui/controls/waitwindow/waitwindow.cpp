/*
 * Places a message box by the top-right corner of the outermost frame's client area, or of the
 * screen when there is no visible anchor. Init does the set-up inside the constructor: it fixes
 * the anchor point once, creates a hidden window of no size, has UpdateLayout measure the text and
 * place the box, and only then shows it. UpdateLayout runs again when text or font change, and
 * OnDraw centres the text by the size it left in m_textSize.
 */
#include "ui/controls/waitwindow/waitwindow.h"

#include <algorithm>

#include "ui/framework/app.h"
#include "ui/framework/dc.h"
#include "ui/framework/drawprims.h"
#include "ui/framework/gdiutil.h"
#include "ui/framework/wndclass.h"

namespace {

constexpr COLORREF kFrame = RGB(0xC0, 0xC0, 0xC0);

// Space and the characters 9 to 13 (tab to carriage return) count as blank, and so does an empty
// text; a blank text keeps the box hidden.
bool IsBlank(const CString& text)
{
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] != ' ' && (text[i] < 9 || text[i] > 13))
            return false;
    return true;
}

}  // namespace

CWaitWindow::CWaitWindow(const char* text, CGWnd* anchor, int timeout, bool modal)
    : m_text(text ? text : ""),
      m_timeout(timeout),
      m_modal(modal)
{
    Init(anchor);
}

CWaitWindow::~CWaitWindow()
{
    if (m_hWnd)
        DestroyWindow();
}

void CWaitWindow::Init(CGWnd* anchor)
{
    if (!anchor)
        anchor = GetMainWindow();
    // The walk does not stop at the first frame, so the outermost one wins; with no frame above,
    // the given window stays the anchor.
    if (anchor)
        for (CGWnd* up = anchor->GetParentWnd(); up; up = up->GetParentWnd())
            if (up->IsFrameWnd())
                anchor = up;
    m_anchor = POINT{GetSystemMetrics(SM_CXSCREEN), 0};
    if (anchor && anchor->m_hWnd && IsWindowVisible(anchor->m_hWnd)) {
        RECT client{};
        ::GetClientRect(anchor->m_hWnd, &client);
        m_anchor = POINT{client.right, 0};
        ClientToScreen(anchor->m_hWnd, &m_anchor);
    }
    m_textFont.SetPointSize(9);
    static const CGColorValue kColours[CGColorSet::kRoles] = {-2, -10, -2, -12, -5, -3, -26, -26};
    m_colors.SetColors(kColours);
    if (!CreateEx(WS_EX_TOOLWINDOW, "", WS_POPUP, 0, 0, 0, 0, nullptr, 0, nullptr, CG_WNDCLASS_BUTTON))
        return;
    UpdateLayout();
    // A blank text starts neither the timer nor the modal loop, so even a modal constructor
    // returns at once.
    if (IsBlank(m_text))
        return;
    ShowWindow(m_hWnd, SW_SHOWNA);
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Paints now and not at the next message, since a busy caller may not pump messages for a
    // while.
    if (!m_paintSuspended)
        UpdateWindow(m_hWnd);
    if (m_timeout > 0)
        SetTimer(m_hWnd, kTimeoutTimer, static_cast<UINT>(m_timeout), nullptr);
    if (m_modal) {
        ::SetFocus(m_hWnd);
        SetCapture(m_hWnd);
        RunModalLoop();
        // Close leaves a modal window alive, so it is hidden here and destroyed by the destructor.
        if (m_hWnd)
            ShowWindow(m_hWnd, SW_HIDE);
    }
}

void CWaitWindow::SetText(const char* text)
{
    m_text = text ? text : "";
    UpdateLayout();
    if (m_hWnd && !IsBlank(m_text) && !IsWindowVisible(m_hWnd))
        ShowWindow(m_hWnd, SW_SHOWNA);
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CWaitWindow::UpdateLayout()
{
    if (!m_hWnd)
        return;
    const int ax = m_anchor.x, ay = m_anchor.y;
    if (IsBlank(m_text)) {
        ShowWindow(m_hWnd, SW_HIDE);
        SetWindowPos(m_hWnd, nullptr, ax, ay, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    HDC screen = CreateScreenDC();
    m_textFont.CreateFont(screen);
    SIZE extent{};
    GetTextExtentPoint32A(screen, m_text, m_text.GetLength(), &extent);
    RECT r{0, 0, std::min<LONG>(extent.cx, GetDeviceCaps(screen, HORZRES)), 0};
    // DT_CALCRECT only measures, and DT_NOPREFIX counts an ampersand as a character, just as
    // ExtTextOutA draws it.
    DrawTextA(screen, m_text, m_text.GetLength(), &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    m_textFont.ReleaseFont(screen);
    DeleteDC(screen);
    m_textSize = SIZE{r.right - r.left + 2, r.bottom - r.top + 2};
    // With the anchor at (1000, 0) and a text size of 102 by 18 the box spans 842 to 968 across
    // and 14 to 60 down: 126 by 46, the text plus 12 pixels at each side and 14 above and below.
    const RECT box{ax - m_textSize.cx - 56, ay + 14, ax - 32, ay + m_textSize.cy + 42};
    const int w = box.right - box.left, h = box.bottom - box.top;
    // The system owns the region once it is set, so it is not deleted here.
    SetWindowRgn(m_hWnd, CreateCutCornersRgn(w, h, 3), TRUE);
    SetWindowPos(m_hWnd, HWND_TOPMOST, box.left, box.top, w, h, SWP_NOACTIVATE);
}

void CWaitWindow::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc || !dc->m_hDC || !m_hWnd)
        return;
    RECT rc{};
    ::GetClientRect(m_hWnd, &rc);
    // Drawn off-screen, then copied.
    CGOffscreenDC off(dc->m_hDC, rc.right, rc.bottom);
    if (!off.IsValid())
        return;
    HDC mem = off.Get();
    const COLORREF back = m_colors.GetColor(1);
    FillSolidRect(mem, 0, 0, rc.right, rc.bottom, back);
    DrawGradientBox(mem, &rc, back, kFrame, GBOX_ALLCORNERS, true, 32, 18, true, false);
    m_textFont.CreateFont(mem);
    SetBkMode(mem, TRANSPARENT);
    SetTextColor(mem, m_colors.GetColor(2));
    POINT origin{};
    SetViewportOrgEx(mem, 12, 14, &origin);
    const RECT clip{0, 0, rc.right - 24, rc.bottom - 28};
    ExtTextOutA(mem, (rc.right - m_textSize.cx - 24) / 2, (rc.bottom - m_textSize.cy - 28) / 2, ETO_CLIPPED, &clip,
                m_text, static_cast<UINT>(m_text.GetLength()), nullptr);
    SetViewportOrgEx(mem, origin.x, origin.y, nullptr);
    m_textFont.ReleaseFont(mem);
    off.CopyTo(dc->m_hDC);
}

void CWaitWindow::Close()
{
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    if (m_modal)
        EndModalLoop(0);
    else
        DestroyWindow();
}

void CWaitWindow::OnLButtonDown(UINT, int, int)
{
    Close();
}

LRESULT CWaitWindow::OnKeyDown(WPARAM, LPARAM)
{
    Close();
    return 0;
}

void CWaitWindow::OnTimer(WPARAM id, LPARAM)
{
    if (id == kTimeoutTimer) {
        // A window timer repeats, and a modal window outlives Close, so the timer has to be
        // stopped first.
        KillTimer(m_hWnd, kTimeoutTimer);
        Close();
    }
}

void CWaitWindow::OnFontChanged()
{
    UpdateLayout();
    if (m_hWnd && IsWindowVisible(m_hWnd))
        InvalidateRect(m_hWnd, nullptr, TRUE);
}
