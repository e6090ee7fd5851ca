/*
 * Shows the progress of long work in a window that the constructor creates and displays at once.
 * SetPos stores the new state, invalidates just the parts that changed, has them painted before it
 * returns and then pumps waiting messages. OnDraw builds the whole picture offscreen from the
 * stored text, percentage and block settings, so a change shows only after its rectangle has been
 * invalidated.
 */
#include "ui/controls/progress/progressbar.h"

#include "ui/controls/progress/progressblocks.h"

#include "ui/framework/app.h"
#include "ui/framework/dc.h"
#include "ui/framework/drawprims.h"
#include "ui/framework/wndclass.h"

#include <algorithm>
#include <cstdint>
#include <string>

CProgressBar::CProgressBar(const char* title, CGWnd* parent, int range, DWORD style, DWORD exStyle, bool compact)
    : m_range(range),
      m_blockColour(GetSysColor(COLOR_ACTIVECAPTION)),
      m_title(title ? title : "")
{
    if (parent)
        parent = parent->GetTopLevelFrameWnd();
    // WS_CAPTION is made of two bits, so both are compared; a window with only a border gets no
    // caption height.
    int height = 90 + ((style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0);
    int x, y;
    if (parent && parent->m_hWnd && IsWindowVisible(parent->m_hWnd)) {
        RECT client{};
        ::GetClientRect(parent->m_hWnd, &client);
        POINT p{(client.right - kWidth) / 2, (client.bottom - height) / 2};
        // A popup is placed in screen coordinates, a child in its parent's client area.
        if (style & WS_POPUP)
            ClientToScreen(parent->m_hWnd, &p);
        x = p.x;
        y = p.y;
    } else {
        x = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    }
    // Done after the centring, so a compact window keeps the top edge of the taller one.
    if (compact)
        height -= 25;
    m_textFont.SetPointSize(9);
    // If creation fails the object stays without a window; SetPos and SetText check m_hWnd and
    // still record their values.
    if (!CreateEx(exStyle, m_title, style, x, y, kWidth, height, parent, 0, nullptr, CG_WNDCLASS_BUTTON)) {
        OnDestroy();
        return;
    }
    const CGColorValue colours[CGColorSet::kRoles] = {-2, -10, -2, -12, -5, -3, kCGDefaultColor, kCGDefaultColor};
    m_colors.SetColors(colours);
    if (compact) {
        m_blockColour = RGB(64, 192, 64);
        m_blockWidth = 8;
        m_textFont.SetBold(true);
        m_textFont.SetPointSize(8);
        const SIZE client = GetClientSize();
        m_textRect = RECT{5, 5, client.cx - 8, 25};
        m_barRect = RECT{5, 35, client.cx - 8, 47};
    }
    ShowWindow(m_hWnd, SW_RESTORE);
    Refresh();
}

int CProgressBar::PercentOf(int position, int range)
{
    // In 32 bits a position of 30,000,000 times 100 would overflow. The clamp also turns negative
    // results into 0.
    const int64_t percent = range == 0 ? position : static_cast<int64_t>(position) * 100 / range;
    return static_cast<int>(std::clamp<int64_t>(percent, 0, 100));
}

// Counts over the bar's full width, while drawing starts one pixel in and ends three early. At 100
// % the standard bar gives 320 x 100 / 1200 = 26, and block 26 is cut to 4 pixels.
int CProgressBar::LastBlock() const
{
    return LastProgressBlock(m_barRect.right - m_barRect.left, m_percent, m_blockWidth, 2);
}

// UpdateWindow paints only what is already invalid, so callers invalidate first.
void CProgressBar::Refresh()
{
    if (m_hWnd && !m_paintSuspended)
        UpdateWindow(m_hWnd);
}

void CProgressBar::SetText(const char* text)
{
    m_stepText = text ? text : "";
    if (m_hWnd)
        InvalidateRect(m_hWnd, &m_textRect, TRUE);
    Refresh();
}

void CProgressBar::SetPos(int position, const char* stepText, const char* title)
{
    position = std::min(m_range, position);
    bool changed = position != m_position;
    m_position = position;
    bool caption = false;
    if (stepText) {
        m_stepText = stepText;
        if (m_hWnd)
            InvalidateRect(m_hWnd, &m_textRect, TRUE);
        changed = true;
    }
    if (title) {
        m_title = title;
        caption = changed = true;
    }
    const int percent = PercentOf(m_position, m_range);
    // Small steps may leave the bar alone: in a range of 1000, going from 500 to 505 stays at 50
    // %.
    if (percent != m_percent) {
        m_percent = percent;
        if (m_hWnd)
            InvalidateRect(m_hWnd, &m_barRect, TRUE);
        caption = changed = true;
    }
    // Until the percentage first leaves 0 or a title is passed, the caption is the plain title.
    if (caption && m_hWnd) {
        const std::string text = std::string(m_title.GetText()) + " (" + std::to_string(m_percent) + "%)";
        SetWindowTextA(m_hWnd, text.c_str());
    }
    if (changed) {
        Refresh();
        // Message handlers can run in here before SetPos returns, so the caller's state must be
        // consistent by then.
        PumpWaitingMessages(TRUE);
    }
}

void CProgressBar::OnFontChanged()
{
    if (m_hasFocus)
        Invalidate(FALSE);
}

void CProgressBar::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    const SIZE size = GetClientSize();
    CGOffscreenDC off(dc->GetSafeHdc(), size.cx, size.cy);
    if (!off.IsValid())
        return;
    HDC mem = off.Get();
    FillClientBackground(mem);
    DrawBorder(mem, &m_barRect, 6);
    m_textFont.CreateFont(mem);
    SetBkMode(mem, TRANSPARENT);
    SetTextColor(mem, m_colors.GetColor(2));
    RECT text = m_textRect;
    DrawTextA(mem, m_stepText, -1, &text, DT_SINGLELINE | DT_VCENTER);
    m_textFont.ReleaseFont(mem);

    const RECT inner{m_barRect.left + 1, m_barRect.top + 1, m_barRect.right - 3, m_barRect.bottom - 1};
    DrawProgressBlocks(mem, inner, LastBlock(), m_blockWidth, 2, m_barRect.bottom - m_barRect.top - 3, m_blockColour);
    off.CopyTo(dc->GetSafeHdc());
}
