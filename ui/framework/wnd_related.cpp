// Moving and sizing a window object, the windows related to it (frames and
// top-level parents), and the layout of control bars around its client.
#include "ui/framework/wnd.h"
#include "ui/framework/wnd_dispatch.h"
#include "ui/framework/wnd_util.h"

#include <vector>

// Moves and sizes a window, finds the frames and top-level parents above it, and arranges control
// bars around its client area. The upward searches climb by window handle but answer with
// framework objects, so a window without one yields null. RepositionBars sends one shared layout
// record to the bars in turn; the rectangle still in it afterwards goes to the leftover child.
BOOL CGWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    if (!m_hWnd)
        return FALSE;
    // The current outer size: the usable client area and everything
    // around it (frame, embedded bars).
    RECT outer{};
    GetWindowRect(m_hWnd, &outer);
    // A negative width or height keeps the current one: for a window 300 by 200 outside, a request
    // of -1 by 50 gives 300 by 50.
    if (width < 0)
        width = outer.right - outer.left;
    if (height < 0)
        height = outer.bottom - outer.top;
    return ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

void CGWnd::SetHeight(int height)
{
    if (!m_hWnd)
        return;
    RECT outer{};
    GetWindowRect(m_hWnd, &outer);
    SetWindowPos(m_hWnd, nullptr, 0, 0, outer.right - outer.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CGWnd* CGWnd::GetParentFrame() const
{
    if (!m_hWnd)
        return nullptr;
    for (HWND h = GetParent(m_hWnd); h; h = GetParent(h)) {
        CGWnd* up = CGWnd::FromHandle(h);
        if (!up)
            return nullptr;
        if (up->IsFrameWnd())
            return up;
    }
    return nullptr;
}

CGWnd* CGWnd::GetTopLevelFrameWnd() const
{
    if (!m_hWnd)
        return nullptr;
    CGWnd* frame = IsFrameWnd() ? const_cast<CGWnd*>(this) : GetParentFrame();
    // The limit ends the climb even if the parent chain should loop.
    for (int guard = 0; frame && guard < 1000; ++guard) {
        CGWnd* above = frame->GetParentFrame();
        if (!above)
            break;
        frame = above;
    }
    return frame;
}

CGWnd* CGWnd::GetTopLevelParent() const
{
    if (!m_hWnd)
        return nullptr;
    return CGWnd::FromHandle(DispatchTopLevelParent(m_hWnd));
}

void CGWnd::RepositionBars(int mode, UINT firstId, UINT lastId, UINT leftoverId, RECT* rect, const RECT* client,
                           BOOL stretch)
{
    if (!m_hWnd)
        return;
    CGLayoutRecord layout;
    // Mode 1 only measures, so it opens no deferred batch and can return early without one to
    // close. If the batch cannot be opened, RepositionWindow moves windows directly.
    layout.deferred = mode == 1 ? nullptr : BeginDeferWindowPos(8);
    if (client)
        layout.rect = *client;
    else
        GetClientRect(&layout.rect);
    // The children are listed first: a bar may add or remove windows.
    std::vector<HWND> children;
    for (HWND c = GetWindow(m_hWnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        children.push_back(c);
    HWND leftover = nullptr;
    for (HWND c : children) {
        if (!IsWindow(c))
            continue;
        // Control ids are compared as 16-bit values, so a sign-extended id still matches the
        // range.
        const UINT id = static_cast<UINT>(GetDlgCtrlID(c)) & 0xFFFFu;
        if (leftoverId && id == leftoverId)
            leftover = c;
        else if (id >= firstId && id <= lastId && CGWnd::FromHandle(c))
            SendMessageA(c, CGM_LAYOUTBAR, 0, reinterpret_cast<LPARAM>(&layout));
    }
    if (mode == 1) {
        // Measuring reports either the rectangle left in the record or, without stretch, just the
        // accumulated size placed at the origin.
        if (rect)
            *rect = stretch ? layout.rect : RECT{0, 0, layout.size.cx, layout.size.cy};
        return;
    }
    if (leftover) {
        RECT rest = layout.rect;
        // In mode 2 rect is an input holding four margins, not a rectangle: margins 2,2,2,2 turn
        // 0,0,100,80 into 2,2,98,78.
        if (mode == 2 && rect) {
            rest.left += rect->left;
            rest.top += rect->top;
            rest.right -= rect->right;
            rest.bottom -= rect->bottom;
        }
        if (CGWnd* wnd = CGWnd::FromHandle(leftover)) {
            wnd->CalcWindowRect(&rest);
            RepositionWindow(&layout, leftover, rest);
        }
    }
    if (layout.deferred)
        EndDeferWindowPos(layout.deferred);
}
