// CDockControl: the pane's layout, its caption strip and its buttons.
#include "ui/framework/dockcontrol.h"

#include "ui/framework/dc.h"
#include "ui/framework/dockbar.h"
#include "ui/framework/drawprims.h"
#include "ui/framework/frame.h"

#include <algorithm>

// Lays out, paints and handles the mouse for a dockable pane that wraps one content window. OnSize
// computes the button and grip rectangles for the current docking state, and OnDraw and the mouse
// handlers then rely on them, so a change between docked and floating needs a new OnSize before
// they are right. A button press takes the mouse capture and sets a flag; the release checks the
// flag and the position before it acts. Floating empties the rectangles, which turns a press in
// the client area into a drag request.
CG_IMPLEMENT_DYNCREATE(CDockControl, CControlBar)

namespace {

// Whether the button the system takes as the primary one is really down now.
bool PrimaryButtonDown()
{
    // GetAsyncKeyState reports the physical buttons, so with swapped buttons the primary one is
    // the right. Its top bit means down at this moment, whatever the message queue still holds.
    const int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    return (GetAsyncKeyState(button) & 0x8000) != 0;
}

}  // namespace

CDockControl::CDockControl()
{
    m_colors.SetColor(1, -2);  // button face
}

CDockControl::~CDockControl()
{
    // The member is cleared before the delete, so a call that reaches the pane during the
    // deletion, such as OnSize, finds no content.
    CGWnd* content = m_content;
    m_content = nullptr;
    if (content && IsLiveObject(content))
        delete content;
}

SIZE CDockControl::CalcFixedLayout(BOOL horizontal, int)
{
    const RECT room = m_dockBar && IsLiveObject(m_dockBar) ? m_dockBar->m_layoutRect : RECT{};
    int length = horizontal ? room.right - room.left : room.bottom - room.top;
    // The fixed length can only shorten: 200 in a room of 600 gives 200, in a room of 150 it gives
    // 150. Without a live dock bar the room is empty and the length is 0.
    if (m_fixedLength != 0)
        length = std::min(length, m_fixedLength);
    return horizontal ? SIZE{length, m_depth} : SIZE{m_depth, length};
}

SIZE CDockControl::CalcDynamicLayout(int width, int height, int)
{
    if (width < 0 || height < 0) {
        const SIZE fixed = CalcFixedLayout(IsHorizontal(), CGLM_QUERY);
        if (width < 0)
            width = fixed.cx;
        if (height < 0)
            height = fixed.cy;
    }
    width = std::max(width, 50);
    height = std::max(height, 30);
    // The minimum applies to the whole window, so the client size can be smaller. With frames 4
    // thick and a caption of 16, a window of 200 by 120 leaves 192 by 96.
    return SIZE{width - 2 * GetSystemMetrics(SM_CXFRAME),
                height - 2 * GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYSMCAPTION)};
}

void CDockControl::OnSize(UINT type, int cx, int cy)
{
    InvalidateSizeEdges();
    RECT content{4, 4, cx - 4, cy - 4};
    if (IsDocked() && IsHorizontal()) {
        // The caption strip runs down the left side.
        content.left = 18;
        m_closeButton = RECT{4, 4, 15, 15};
        m_secondButton = RECT{4, 18, 15, 29};
        m_gripLine1 = RECT{6, 33, 8, cy - 6};
        m_gripLine2 = RECT{10, 33, 12, cy - 6};
    } else if (IsDocked()) {
        // The caption strip runs along the top.
        content.top = 18;
        // Buttons are placed from the right edge, so they follow the width: at cx = 300 close
        // spans 283 to 294, the second button 268 to 281, and the grips end at 264.
        m_closeButton = RECT{cx - 17, 3, cx - 6, 14};
        m_secondButton = RECT{cx - 32, 3, cx - 19, 14};
        m_gripLine1 = RECT{6, 6, cx - 36, 8};
        m_gripLine2 = RECT{6, 10, cx - 36, 12};
    } else {
        // Floating there is no strip: no button can be hit.
        m_closeButton = m_secondButton = m_gripLine1 = m_gripLine2 = RECT{};
    }
    // Sizes are held at 0 or more, because a pane smaller than its margins gives a negative
    // difference: cx = 20 with the strip on the left gives 16 - 18.
    if (m_content && IsLiveObject(m_content) && m_content->m_hWnd)
        ::MoveWindow(m_content->m_hWnd, content.left, content.top, std::max<int>(0, content.right - content.left),
                     std::max<int>(0, content.bottom - content.top), TRUE);
    CControlBar::OnSize(type, cx, cy);
}

void CDockControl::DrawButton(HDC dc, const RECT& r, bool pressed) const
{
    const COLORREF light = m_colors.GetColor(6), black = RGB(0, 0, 0);
    Draw3dRect(dc, &r, pressed ? black : light, pressed ? light : black);
}

void CDockControl::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc || !dc->m_hDC || !m_hWnd)
        return;
    HDC hdc = dc->m_hDC;
    FillClientBackground(hdc);
    if (!IsDocked())
        return;
    DrawButton(hdc, m_closeButton, m_closePressed);
    const int l = m_closeButton.left, t = m_closeButton.top;
    const COLORREF black = RGB(0, 0, 0);
    // LineTo leaves out its end point, so both strokes cover the pixels 3 to 7 of the button and
    // cross at 5.
    DrawLine(hdc, l + 3, t + 3, l + 8, t + 8, black, 1);
    DrawLine(hdc, l + 3, t + 7, l + 8, t + 2, black, 1);
    DrawButton(hdc, m_secondButton, m_secondPressed);
    for (const RECT* grip : {&m_gripLine1, &m_gripLine2})
        Draw3dRect(hdc, grip, m_colors.GetColor(6), m_colors.GetColor(5));
    DrawClientBorder(hdc, m_borderStyle);
}

void CDockControl::RepaintButtons()
{
    InvalidateRect(m_hWnd, &m_closeButton, FALSE);
    InvalidateRect(m_hWnd, &m_secondButton, FALSE);
    SafeUpdateWindow();
}

void CDockControl::OnLButtonDown(UINT, int x, int y)
{
    const POINT pt{x, y};
    if (PtInRect(&m_closeButton, pt)) {
        // A press handled after the button has already come up is dropped, so no capture is taken
        // to wait for a release that has passed.
        if (!PrimaryButtonDown())
            return;
        m_closePressed = true;
        ::SetCapture(m_hWnd);
        RepaintButtons();
    } else if (PtInRect(&m_secondButton, pt)) {
        // Capture brings the release here even when the mouse has left the button. Releasing this
        // button only clears its pressed look.
        m_secondPressed = true;
        ::SetCapture(m_hWnd);
        RepaintButtons();
    } else {
        RequestDrag(x, y);
    }
}

void CDockControl::OnLButtonUp(UINT, int x, int y)
{
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    const POINT pt{x, y};
    // Both press and release must hit the button; sliding off before letting go cancels the close.
    if (IsDocked() && m_closePressed && PtInRect(&m_closeButton, pt)) {
        // Out of the layout: the window stays where it is, the owner decides
        // what becomes of it. The pane no longer names a dock bar, so that
        // nothing reaches a dock bar that may go before it.
        CControlBar* dockBar = m_dockBar;
        if (m_ownerFrame && IsLiveObject(m_ownerFrame))
            m_ownerFrame->RemoveControlBar(this);
        if (auto* dock = dynamic_cast<CDockBar*>(dockBar); dock && IsLiveObject(dock))
            dock->RemoveControlBar(this);
        m_dockBar = nullptr;
        return;
    }
    m_closePressed = false;
    m_secondPressed = false;
    RepaintButtons();
}

void CDockControl::OnLButtonDblClk(UINT, int x, int y)
{
    const POINT pt{x, y};
    // The second click of a fast pair on a button arrives here, and must not float the pane.
    if (IsDocked() && (PtInRect(&m_closeButton, pt) || PtInRect(&m_secondButton, pt)))
        return;
    ToggleDocking();
}

void CDockControl::OnNcLButtonDown(UINT hitTest, int x, int y)
{
    ForwardNcLButtonDown(hitTest, x, y);
}

void CDockControl::OnNcLButtonDblClk(UINT, int, int)
{
    ToggleDocking();
}
