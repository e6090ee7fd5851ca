// The combo box's mouse, keys, wheel, focus, size and painting.
#include "platform/window/stdctrls.h"
#include "ui/controls/combobox/combobox.h"
#include "ui/framework/dc.h"
#include "ui/framework/drawprims.h"

#include <algorithm>
#include <cstring>

namespace {

// The high bit of GetKeyState means held down, as of the message being handled.
bool KeyDown(int vk)
{
    return (GetKeyState(vk) & 0x8000) != 0;
}

}  // namespace

void CCComboBox::OnLButtonDown(UINT, int x, int)
{
    // Also the path by which MouseHook closes the list when the box itself is pressed.
    if (m_open) {
        CloseDropDown();
        return;
    }
    if (!m_enabled)
        return;
    OpenDropDown();
    // With a client width of 120 and a button width of 17, x below 101 is the text part and gives
    // the hot look; from 101 on the button looks pressed.
    m_state = x < m_clientSize.cx - m_buttonWidth - 2 ? 1 : 2;
    Invalidate(FALSE);
    // Capture is taken only while the button is still held, so that its release comes here even
    // outside the box and OnLButtonUp can end the pressed look.
    if (KeyDown(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON))
        SafeSetCapture();
}

void CCComboBox::OnLButtonUp(UINT, int, int)
{
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    if (m_enabled) {
        m_state = 8;
        Invalidate(FALSE);
    }
}

UINT CCComboBox::OnGetDlgCode(LPARAM message)
{
    const auto* msg = reinterpret_cast<const MSG*>(message);
    const bool listKey = msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE);
    // While the list is closed, Return and Escape are not claimed and stay with the dialog's
    // default and cancel buttons.
    return DLGC_WANTARROWS | DLGC_WANTCHARS | (m_open && listKey ? DLGC_WANTMESSAGE : 0);
}

void CCComboBox::OnSysKeyDown(WPARAM wParam, LPARAM lParam)
{
    // Alt with either arrow toggles the list; other system keys go to the base class.
    if (KeyDown(VK_MENU) && (wParam == VK_UP || wParam == VK_DOWN)) {
        if (m_open)
            CloseDropDown();
        else
            OpenDropDown();
        return;
    }
    CGControl::OnSysKeyDown(wParam, lParam);
}

LRESULT CCComboBox::OnKeyDown(WPARAM wParam, LPARAM lParam)
{
    if (!m_open && wParam == VK_DOWN && KeyDown(VK_CONTROL)) {
        OpenDropDown();
        return 0;
    }
    // The flag stops a loop: a key that comes back to the box while the list is handling it goes
    // to the base class instead of to the list again.
    if (m_list && !m_forwarding) {
        const int before = m_list->GetCurSel();
        m_forwarding = true;
        // The list's own key handling: arrows, pages, Enter and Escape. An
        // open list only browses: Enter chooses, Escape leaves the value.
        const bool open = m_open;
        if (EnsureListWindow())
            SendMessageA(m_list->m_hWnd, WM_KEYDOWN, wParam, lParam);
        // Handling the key can send notices to the owner, which may destroy the box; no member may
        // be touched after that.
        if (!IsLiveObject(this))
            return 0;
        m_forwarding = false;
        // Tests the state from before the key, since Enter may just have closed the list. Choose
        // has then sent its own notices, and AfterListMove would send CBN_SELENDOK again.
        if (!open)
            AfterListMove(before);
        return 0;
    }
    return CGControl::OnKeyDown(wParam, lParam);
}

void CCComboBox::OnChar(WPARAM wParam, LPARAM lParam)
{
    if (m_list && !m_forwarding && EnsureListWindow()) {
        const int before = m_list->GetCurSel();
        m_forwarding = true;
        SendMessageA(m_list->m_hWnd, WM_CHAR, wParam, lParam);
        if (!IsLiveObject(this))
            return;
        m_forwarding = false;
        // Unlike OnKeyDown, this reports a move even while the list is open, so a row found by
        // typing becomes the value at once.
        AfterListMove(before);
        return;
    }
    CGControl::OnChar(wParam, lParam);
}

void CCComboBox::OnMouseWheel(WPARAM wParam, LPARAM)
{
    // While the list is open, MouseHook sends the wheel to the list instead.
    if (!m_list || m_open)
        return;
    const int before = m_list->GetCurSel();
    // Each message moves one row whatever the size of the delta. Upwards, row 0 stays at 0 and no
    // selection (-1) becomes 0.
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    if (delta < 0)
        m_list->SetCurSel(before + 1, false);
    else if (delta > 0)
        m_list->SetCurSel(std::max(0, before - 1), false);
    m_list->EnsureVisible();
    AfterListMove(before);
}

void CCComboBox::OnSetFocus(HWND previous)
{
    CGControl::OnSetFocus(previous);
    // The base handler may run code that destroys the box, so it is checked before painting is
    // requested.
    if (IsLiveObject(this))
        Invalidate(FALSE);
}

void CCComboBox::OnKillFocus(HWND next)
{
    CGControl::OnKillFocus(next);
    if (IsLiveObject(this))
        Invalidate(FALSE);
}

// An entry is taken while no mouse button is held and the box shows its
// normal look, when the box is flat or the point lies inside it (as the
// list box takes one); only a flat box shows the hover look.
BOOL CCComboBox::OnMouseEnter(UINT flags, int x, int y)
{
    if (m_state != 8 || (flags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)))
        return FALSE;
    // Calls the base test by name, because this class's own HitTest accepts just the arrow button
    // when the box is not flat.
    if (!m_flat && !CGControl::HitTest(x, y))
        return FALSE;
    if (m_flat) {
        m_state = 1;
        Invalidate(FALSE);
    }
    return TRUE;
}

BOOL CCComboBox::OnMouseLeave(int, int)
{
    // Only the hot look ends here; a pressed button keeps its look until OnLButtonUp.
    if (m_state == 1) {
        m_state = 8;
        Invalidate(FALSE);
    }
    return TRUE;
}

BOOL CCComboBox::HitTest(int x, int y)
{
    if (m_flat)
        return CGControl::HitTest(x, y);
    // With a client area of 120 x 24 and a button width of 17 this is x 102 to 118 and y 1 to 22,
    // the area DrawButtonPart fills.
    return x >= m_clientSize.cx - m_buttonWidth - 1 && x <= m_clientSize.cx - 2 && y >= 1 && y <= m_clientSize.cy - 2;
}

void CCComboBox::AdjustHeight()
{
    if (!m_autoHeight || !m_hWnd)
        return;
    // A font 13 pixels high without external leading gives a box of 21.
    const int wanted = m_textFont.m_metrics.tmHeight + m_textFont.m_metrics.tmExternalLeading + 8;
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    // Resizing leads back through OnSize to this method; the comparison ends that recursion once
    // the height fits.
    if (r.bottom - r.top != wanted)
        SetWindowPos(m_hWnd, nullptr, 0, 0, r.right - r.left, wanted, SWP_NOZORDER | SWP_NOMOVE);
}

void CCComboBox::PlaceList()
{
    if (!m_list || !m_list->m_hWnd || !m_hWnd)
        return;
    // An empty list still gets the height of one row. Five rows of 16 pixels give 5 * 16 + 6 = 86.
    int rows = std::min(m_visibleRows, m_list->GetCount());
    if (rows <= 0)
        rows = 1;
    const int height = rows * m_list->GetRowHeight() + 6;
    RECT box{};
    ::GetWindowRect(m_hWnd, &box);
    int top = box.bottom;
    // Flips the list above the box when it doesn't fit below, unlike DropRect. OpenDropDown sets
    // the position anew before showing it.
    if (top + height > GetSystemMetrics(SM_CYSCREEN))
        top = box.top - height;
    SetWindowPos(m_list->m_hWnd, nullptr, box.left, top, box.right - box.left, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

void CCComboBox::OnSize(UINT type, int cx, int cy)
{
    CGControl::OnSize(type, cx, cy);
    // The height comes first, because PlaceList reads the box's window rectangle.
    AdjustHeight();
    PlaceList();
}

void CCComboBox::OnFontChanged()
{
    AdjustHeight();
    Invalidate(FALSE);
}

// ---- painting ------------------------------------------------------------------------------------

void CCComboBox::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc)
        return;
    const SIZE size = GetClientSize();
    // Everything is painted into a memory bitmap and copied in one step at the end, which avoids
    // flicker.
    CGOffscreenDC off(dc->GetSafeHdc(), size.cx, size.cy);
    if (!off.IsValid())
        return;
    HDC mem = off.Get();
    FillClientBackground(mem);
    const bool lit = (m_hasFocus || m_open) && m_enabled;
    if (lit && m_highlight) {
        const COLORREF h = GetSysColor(COLOR_HIGHLIGHT);
        DrawAlphaFrame(mem, 0, 0, size.cx, size.cy, 2, h, 40, h, 100);
    }
    DrawTextPart(mem);
    DrawButtonPart(mem);
    if (m_flat) {
        if (m_flatFrame)
            DrawAlphaFrame(mem, 0, 0, size.cx, size.cy, 1, 0, 0, m_colors.GetColor(5), 255);
    } else {
        DrawClientBorder(mem, 5);
    }
    off.CopyTo(dc->GetSafeHdc());
}

void CCComboBox::DrawTextPart(HDC dc)
{
    const SIZE size = GetClientSize();
    const bool enabled = m_enabled != FALSE;
    // An enabled box with the focus uses colours 7 and 8 only while m_highlight is off; with it
    // on, the frame from OnDraw marks the focus and the field keeps its plain colours.
    const bool plain = ((m_hasFocus || m_open) && enabled && m_highlight) || !m_hasFocus;
    COLORREF back = plain ? m_colors.GetColor(1) : m_colors.GetColor(7);
    COLORREF text = plain ? m_colors.GetColor(2) : m_colors.GetColor(8);
    if (!enabled) {
        back = m_colors.GetBackColorFor(false);
        text = m_colors.GetTextColorFor(false);
    }
    // The fill starts after the picture. A flat box keeps the background OnDraw has already
    // painted.
    if (!m_flat)
        FillSolidRect(dc, m_textOffset + 3, 3, size.cx - m_buttonWidth - 5 - m_textOffset, size.cy - 5, back);
    CGImageList* images = m_imageList ? m_imageList : GetSharedImageList();
    if (m_picture >= 0 && m_pictureStrip >= 0 &&
        images->LoadBitmapStrip(m_pictureModule, m_pictureStrip, m_pictureWidth, m_pictureHeight, back, 0)) {
        // The strip's cell width is known once it is loaded; storing it lets UpdatePicture use the
        // same width later.
        if (m_pictureWidth < 0)
            m_pictureWidth = images->GetCellWidth(m_pictureStrip);
        images->DrawImage(m_picture, dc, 3, 3, nullptr, true, m_pictureStrip, -2, false, 0);
    }
    m_textFont.CreateFont(dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, text);
    const int y = (size.cy - m_textFont.m_metrics.tmHeight) / 2;
    // The text is not clipped to its field. In a box that isn't flat, DrawButtonPart paints
    // afterwards and covers what runs under the button.
    TextOutA(dc, m_textOffset + 5, y, m_displayText, static_cast<int>(std::strlen(m_displayText)));
    m_textFont.ReleaseFont(dc);
}

void CCComboBox::DrawButtonPart(HDC dc)
{
    const SIZE size = GetClientSize();
    const int x = size.cx - m_buttonWidth - 1;
    if (!m_flat) {
        FillSolidRect(dc, x, 1, m_buttonWidth, size.cy - 2, GetSysColor(COLOR_BTNFACE));
        RECT frame{x, 1, x + m_buttonWidth, size.cy - 1};
        DrawBorder(dc, &frame, m_state == 2 ? 2 : 1);
    }
    DrawArrow(dc, x, 0);
}

void CCComboBox::DrawArrow(HDC dc, int x, int y)
{
    // The combo arrow: rows of 7, 5, 3 and 1 pixels, centred in the button.
    const SIZE size = GetClientSize();
    const COLORREF colour = m_enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
    // With a button width of 17 and x = 102 the arrow starts at 102 + 5 = 107. State 2 moves it
    // one pixel right and down, so it follows the pressed button.
    const int left = x + (m_buttonWidth - 7) / 2 + (m_state == 2 ? 1 : 0);
    const int top = y + (size.cy - 4 - 2) / 2 + 1 + (m_state == 2 ? 1 : 0);
    for (int row = 0; row < 4; ++row)
        FillSolidRect(dc, left + row, top + row, 7 - 2 * row, 1, colour);
}
