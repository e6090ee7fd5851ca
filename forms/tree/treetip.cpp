/*
 * Shows a popup that carries one string at its full width. Show stores the text, font and colours,
 * measures the text, then creates the window or moves the existing one, and OnDraw later paints
 * from those stored values. Hide keeps the window for the next Show, and the destructor destroys
 * it.
 */
#include "forms/tree/treetip.h"

#include "ui/framework/dc.h"
#include "ui/framework/drawprims.h"

CTreeTip::~CTreeTip()
{
    if (m_hWnd && IsWindow(m_hWnd))
        DestroyWindow();
}

bool CTreeTip::Show(CGWnd* tree, const char* text, int x, int y, int height, const LOGFONTA& font, COLORREF textColour,
                    COLORREF backColour, COLORREF frameColour)
{
    if (!tree || !tree->m_hWnd)
        return false;
    m_text = text ? text : "";
    m_font.m_logFont = font;
    m_textColour = textColour;
    m_backColour = backColour;
    m_frameColour = frameColour;
    // The width of the whole text in the cell's font.
    HDC screen = CreateCompatibleDC(nullptr);
    m_font.CreateFont(screen);
    SIZE extent{};
    GetTextExtentPoint32A(screen, m_text.GetText(), m_text.GetLength(), &extent);
    m_font.ReleaseFont(screen);
    DeleteDC(screen);
    // A text 100 pixels wide gives a window of 106; placing it at x - kPadding keeps the text
    // itself starting at x.
    const int width = extent.cx + 2 * kPadding;
    if (!m_hWnd || !IsWindow(m_hWnd)) {
        // The old window is gone, so its handle is dropped before a new one is made.
        m_hWnd = nullptr;
        if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "", WS_POPUP, x - kPadding, y, width, height, nullptr, 0))
            return false;
    }
    // Mouse input over the tip belongs to the tree under it.
    m_redirectMouse = TRUE;
    m_mouseTarget = tree->m_hWnd;
    SetWindowPos(m_hWnd, HWND_TOPMOST, x - kPadding, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // The window is reused, so a changed text needs a repaint even at the same place and size. No
    // erase is asked for, because OnDraw fills the whole client area.
    InvalidateRect(m_hWnd, nullptr, FALSE);
    return true;
}

void CTreeTip::Hide()
{
    if (m_hWnd && IsWindow(m_hWnd) && IsWindowVisible(m_hWnd))
        ShowWindow(m_hWnd, SW_HIDE);
}

bool CTreeTip::IsShown() const
{
    return m_hWnd && IsWindow(m_hWnd) && IsWindowVisible(m_hWnd);
}

void CTreeTip::OnDraw(CGDC* dc, const RECT& client, const RECT&)
{
    HDC target = dc ? dc->GetSafeHdc() : nullptr;
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    if (!target || w <= 0 || h <= 0)
        return;
    FillSolidRect(target, 0, 0, w, h, m_backColour);
    RECT frame{0, 0, w, h};
    Draw3dRect(target, &frame, m_frameColour, m_frameColour);
    m_font.CreateFont(target);
    SetBkMode(target, TRANSPARENT);
    SetTextColor(target, m_textColour);
    RECT text{kPadding, 0, w - kPadding + 1, h};
    // DT_NOPREFIX draws an ampersand as itself, matching the width measured in Show.
    DrawTextA(target, m_text.GetText(), m_text.GetLength(), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    m_font.ReleaseFont(target);
}
