// The grid's small popups: placement, the rounded box, focus loss.
#include "forms/grid/gridpopupwnd.h"

#include <algorithm>

#include "core/base/object.h"
#include "forms/grid/gridcell.h"
#include "forms/grid/gridctrl.h"
#include "platform/gdi/wingdi.h"
#include "platform/window/commctrl.h"
#include "platform/window/winuser.h"
#include "ui/framework/dc.h"
#include "ui/framework/drawprims.h"
#include "ui/framework/wndclass.h"

// Only stores what the popup needs; the window itself comes later, from CreatePopup. Without an
// image list m_strip keeps its -1.
CGridPopupWindow::CGridPopupWindow(CGridCtrl* grid, COLORREF back, CGImageList* images)
    : m_grid(grid),
      m_back(back),
      m_images(images)
{
    m_colors.SetColor(1, static_cast<CGColorValue>(back));
    if (images)
        m_strip = EnsureGridImageStrip(images);
}

CGridPopupWindow::~CGridPopupWindow() = default;

// The popup does not own the grid and may outlive it, so the pointer is tested at every use and
// callers must expect null.
CGridCtrl* CGridPopupWindow::Grid() const
{
    return m_grid && IsLiveObject(m_grid) ? m_grid : nullptr;
}

POINT CGridPopupWindow::ClampedOrigin(int x, int y, int width, int height)
{
    // With a maximised width of 1936, frames of 8 and a popup 350 wide, maxX is 1936 - 16 - 350 =
    // 1570: a request for 1800 lands at 1570, one for -20 at 0. A popup larger than the area makes
    // the limit negative; raising it to 0 keeps the range valid for std::clamp.
    const int maxX = GetSystemMetrics(SM_CXMAXIMIZED) - 2 * GetSystemMetrics(SM_CXFRAME) - width;
    const int maxY = GetSystemMetrics(SM_CYMAXIMIZED) - 2 * GetSystemMetrics(SM_CYFRAME) - height;
    return POINT{std::clamp(x, 0, std::max(0, maxX)), std::clamp(y, 0, std::max(0, maxY))};
}

// The window is created with no size and then moved into place, still hidden, so that controls can
// be added before ShowAndFocus.
bool CGridPopupWindow::CreatePopup(int x, int y, int width, int height)
{
    CGridCtrl* grid = Grid();
    if (!grid || !CreateEx(0, "", WS_POPUP, 0, 0, 0, 0, grid, 0, nullptr, CG_WNDCLASS_CONTROLBAR))
        return false;
    const POINT at = ClampedOrigin(x, y, width, height);
    MoveWindowClamped(at.x, at.y, width, height, FALSE);
    return true;
}

namespace {

// Every control inside tells its owner when the focus leaves it, so that a
// click outside the popup while a control holds the focus closes it too.
void WatchFocusLoss(HWND parent)
{
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        // A child unknown to the framework has no object to flag, but its own children are still
        // visited.
        if (CGWnd* control = CGWnd::FromHandle(child))
            control->m_notifyKillFocus = TRUE;
        WatchFocusLoss(child);
    }
}

}  // namespace

// Call it after all controls exist: those created later are not told to report their focus loss.
void CGridPopupWindow::ShowAndFocus(CGWnd* first)
{
    WatchFocusLoss(m_hWnd);
    ::ShowWindow(m_hWnd, SW_SHOW);
    UpdateWindow(m_hWnd);
    // UpdateWindow paints at once and can run other code, so the popup is checked again before the
    // focus moves.
    if (IsLiveObject(this) && first && first->GetSafeHwnd())
        ::SetFocus(first->m_hWnd);
}

void CGridPopupWindow::OnDraw(CGDC* dc, const RECT& client, const RECT&)
{
    HDC target = dc ? dc->GetSafeHdc() : nullptr;
    if (!target)
        return;
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    HDC memory = CreateCompatibleDC(target);
    // Made compatible with the target, not with the memory DC, whose initial bitmap is monochrome.
    HBITMAP bitmap = CreateCompatibleBitmap(target, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The corners the rounded box leaves show the grid's background.
    CGridCtrl* grid = Grid();
    HBRUSH corner = CreateSolidBrush(grid ? grid->GetBackColor() : GetSysColor(COLOR_WINDOW));
    const RECT all{0, 0, width, height};
    FillRect(memory, &all, corner);
    DeleteObject(corner);
    DrawGradientBox(memory, &all, m_back, RGB(0x80, 0x80, 0x80), GBOX_ALLCORNERS, true, 32, 18, true, false);
    // Painted into the memory bitmap, so its coordinates start at (0, 0) and it reaches the screen
    // together with the box.
    DrawExtras(memory);
    BitBlt(target, client.left, client.top, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

// A null window counts as outside, so focus lost to another application closes the popup.
bool CGridPopupWindow::FocusIsInside(HWND window) const
{
    return window && m_hWnd && (window == m_hWnd || ::IsChild(m_hWnd, window));
}

// Destroying the window also deletes the object through PostNcDestroy; a caller must not use
// members afterwards.
void CGridPopupWindow::Close()
{
    if (m_hWnd && IsWindow(m_hWnd))
        DestroyWindow();
}

void CGridPopupWindow::OnKillFocus(HWND next)
{
    CGWnd::OnKillFocus(next);
    if (!IsLiveObject(this) || FocusIsInside(next))
        return;
    // A drop-down of a child list is a popup of its own: still inside.
    if (next && ::GetWindow(next, GW_OWNER) && FocusIsInside(::GetWindow(next, GW_OWNER)))
        return;
    // The owner is told while the popup still exists; its handler may already destroy it, hence
    // the second check.
    NotifyOwner(NM_KILLFOCUS);
    if (IsLiveObject(this))
        Close();
}

BOOL CGridPopupWindow::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // The control has already lost the focus, so GetFocus names the new holder. OnKillFocus may
    // delete this object, which is why only the parameters are used after it. The cast is needed
    // because NM_ codes are negative and the field is unsigned.
    if (header && static_cast<int>(header->code) == NM_KILLFOCUS && !FocusIsInside(GetFocus()))
        OnKillFocus(GetFocus());
    if (result)
        *result = 1;
    return TRUE;
}

void CGridPopupWindow::MoveFocus(bool previous)
{
    HWND next = GetNextDlgGroupItem(m_hWnd, GetFocus(), previous ? TRUE : FALSE);
    if (next)
        ::SetFocus(next);
}

void CGridPopupWindow::PostNcDestroy()
{
    // The last message of the window has passed, so the object must come from `new` and nothing
    // may touch it after this.
    delete this;
}
