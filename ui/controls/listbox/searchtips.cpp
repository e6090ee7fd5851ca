/*
 * A popup that holds a text and keeps its own size fitted to it. SetText stores the text, has
 * FitToText resize or hide the window, and then asks for a repaint, which OnDraw answers.
 * FitToText and OnDraw both measure through TextSize with the font set in the constructor, so
 * window and drawing work from the same size.
 */
#include "ui/controls/listbox/searchtips.h"

#include "ui/framework/dc.h"
#include "ui/framework/wndclass.h"

#include <algorithm>
#include <cstring>

CCListBox::CSearchTips::CSearchTips(CCListBox* owner) : m_list(owner)
{
    m_textFont.Set("MS Sans Serif", 8, false, false, false, false, 204);
    m_colors.SetColor(1, -18);  // COLOR_INFOBK
    m_colors.SetColor(2, -19);  // COLOR_INFOTEXT
    m_toolTipsEnabled = FALSE;
    CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "", WS_POPUP | WS_CLIPSIBLINGS | WS_BORDER, 0, 0, 10, 10, owner, 0,
             nullptr, CG_WNDCLASS_WINDOW);
}

CCListBox::CSearchTips::~CSearchTips()
{
    DestroyWindow();
}

void CCListBox::CSearchTips::SetText(const char* text)
{
    m_text = text ? text : "";
    FitToText();
    Invalidate(FALSE, TRUE);
}

SIZE CCListBox::CSearchTips::TextSize()
{
    // An empty text is measured as one space, so the size keeps the height of a line.
    return MeasureTextWithFont(&m_textFont.m_logFont, nullptr, m_text.IsEmpty() ? " " : m_text.GetText());
}

void CCListBox::CSearchTips::FitToText()
{
    if (!m_hWnd)
        return;
    const char* t = m_text.GetText();
    if (t[std::strspn(t, " \t")] == 0) {
        ShowWindow(m_hWnd, SW_HIDE);
        return;
    }
    SIZE size = TextSize();
    // A text 80 wide with m_maxWidth 50 gives a window 59 wide; the client area cuts off the rest.
    if (m_maxWidth > 0)
        size.cx = std::min<LONG>(size.cx, m_maxWidth);
    // The border takes a pixel on each side of the client area.
    SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, size.cx + 9, size.cy + 2 + 2, SWP_NOMOVE | SWP_NOACTIVATE);
}

void CCListBox::CSearchTips::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    HDC h = dc->GetSafeHdc();
    FillClientBackground(h);
    const SIZE size = TextSize();
    RECT r{3, 0, size.cx + 5, size.cy + 2};
    m_textFont.CreateFont(h);
    SetBkMode(h, TRANSPARENT);
    SetTextColor(h, m_colors.GetColor(2));
    DrawTextA(h, m_text, -1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    m_textFont.ReleaseFont(h);
}
