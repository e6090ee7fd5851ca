/*
 * Keeps the range, page and positions of scroll bars in one map keyed by window and bar, guarded
 * by one mutex. Calls for a window's own bars reach the map directly, while SB_CTL calls are sent
 * as SBM_ messages that the control may answer itself; DefScrollBarMessage is the fallback that
 * answers them from the same map. The position and range helpers fill a SCROLLINFO with a single
 * mask bit and take the same two routes, so a store into the map is clamped whichever way it came.
 * Showing and enabling bars leaves the map alone and works through window styles, visibility or
 * messages.
 */
#include "platform/window/scrollinfo.h"

#include "platform/window/winstate.h"
#include "platform/window/winuser.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace {

// A new entry has the range 0..0, so a position stored before any range is clamped to 0. Set the
// range first, or in the same call.
struct BarState {
    int minPos = 0;
    int maxPos = 0;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
};

std::mutex g_lock;
// Handles are never reused, so a destroyed window's entry only lingers.
std::map<std::pair<HWND, int>, BarState> g_bars;

void Clamp(BarState& s)
{
    // maxPos is inclusive and the page covers its own first unit: range 0..99 with page 10 ends at
    // 90, where the page shows 90..99. A page longer than the range, such as 200, would give -100
    // and is held at minPos.
    const int last = s.page > 0 ? std::max(s.minPos, s.maxPos - static_cast<int>(s.page) + 1) : s.maxPos;
    // std::clamp requires its lower bound not to exceed the upper one. The inner max keeps that
    // true for a reversed range: 10..5 without a page puts the position at 10.
    s.pos = std::clamp(s.pos, s.minPos, std::max(s.minPos, last));
}

// SB_BOTH is refused here, since state is kept for one bar at a time.
bool ValidBar(HWND hWnd, int bar)
{
    return IsWindow(hWnd) && bar >= SB_HORZ && bar <= SB_CTL;
}

int StoreScrollInfo(HWND hWnd, int bar, LPCSCROLLINFO info, BOOL redraw)
{
    if (!info || !ValidBar(hWnd, bar))
        return 0;
    // The window's own bars are part of its frame, drawn anew at the next
    // paint.
    if (redraw && bar != SB_CTL)
        winsys::InvalidateFrame(hWnd);
    // Taken only after InvalidateFrame has returned, so no window code runs while the map is
    // locked.
    std::lock_guard<std::mutex> guard(g_lock);
    // Creates the entry on the first store, whatever the mask holds; from then on LoadScrollInfo
    // succeeds for this bar.
    BarState& s = g_bars[{hWnd, bar}];
    if (info->fMask & SIF_RANGE) {
        s.minPos = info->nMin;
        s.maxPos = info->nMax;
    }
    if (info->fMask & SIF_PAGE)
        s.page = info->nPage;
    if (info->fMask & SIF_POS)
        s.pos = info->nPos;
    if (info->fMask & SIF_TRACKPOS)
        s.trackPos = info->nTrackPos;
    // Clamping waits until all named fields are in, so a new position is judged by the range and
    // page of the same call. It also runs when no position was given: with no page, a bar at 80 in
    // 0..99 drops to 49 when its range becomes 0..49.
    Clamp(s);
    return s.pos;
}

BOOL LoadScrollInfo(HWND hWnd, int bar, LPSCROLLINFO info)
{
    if (!info || !ValidBar(hWnd, bar))
        return FALSE;
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_bars.find({hWnd, bar});
    // A bar never stored fails and leaves *info as it was. The callers below rely on that when
    // they start from zeroed fields.
    if (it == g_bars.end())
        return FALSE;
    const BarState& s = it->second;
    if (info->fMask & SIF_RANGE) {
        info->nMin = s.minPos;
        info->nMax = s.maxPos;
    }
    if (info->fMask & SIF_PAGE)
        info->nPage = s.page;
    if (info->fMask & SIF_POS)
        info->nPos = s.pos;
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = s.trackPos;
    return TRUE;
}

}  // namespace

int SetScrollInfo(HWND hWnd, int bar, LPCSCROLLINFO info, BOOL redraw)
{
    if (bar == SB_CTL)
        return info && IsWindow(hWnd)
                   ? static_cast<int>(SendMessageA(hWnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)))
                   : 0;
    return StoreScrollInfo(hWnd, bar, info, redraw);
}

BOOL GetScrollInfo(HWND hWnd, int bar, LPSCROLLINFO info)
{
    if (bar == SB_CTL)
        return info && IsWindow(hWnd) && SendMessageA(hWnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) != 0;
    return LoadScrollInfo(hWnd, bar, info);
}

// True means the message was answered and *result is set; for other messages *result is left
// untouched.
bool winsys::DefScrollBarMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    SCROLLINFO si{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
    switch (msg) {
    case SBM_SETSCROLLINFO:
        *result = StoreScrollInfo(hWnd, SB_CTL, reinterpret_cast<LPCSCROLLINFO>(lParam), static_cast<BOOL>(wParam));
        return true;
    case SBM_GETSCROLLINFO: *result = LoadScrollInfo(hWnd, SB_CTL, reinterpret_cast<LPSCROLLINFO>(lParam)); return true;
    case SBM_SETPOS:
        si.fMask = SIF_POS;
        si.nPos = static_cast<int>(wParam);
        *result = StoreScrollInfo(hWnd, SB_CTL, &si, static_cast<BOOL>(lParam));
        return true;
    case SBM_GETPOS:
        si.fMask = SIF_POS;
        *result = LoadScrollInfo(hWnd, SB_CTL, &si) ? si.nPos : 0;
        return true;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW:
        si.fMask = SIF_RANGE;
        si.nMin = static_cast<int>(wParam);
        si.nMax = static_cast<int>(lParam);
        *result = StoreScrollInfo(hWnd, SB_CTL, &si, msg == SBM_SETRANGEREDRAW);
        return true;
    case SBM_GETRANGE:
        si.fMask = SIF_RANGE;
        // The return value is not needed: for a bar never stored si keeps its zeros, and the range
        // is reported as 0..0. Either pointer may be null.
        LoadScrollInfo(hWnd, SB_CTL, &si);
        if (wParam)
            *reinterpret_cast<int*>(wParam) = si.nMin;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = si.nMax;
        *result = 0;
        return true;
    default: return false;
    }
}

BOOL EnableScrollBar(HWND hWnd, UINT bar, UINT arrows)
{
    if (bar != SB_CTL || !IsWindow(hWnd))
        return FALSE;
    return SendMessageA(hWnd, SBM_ENABLE_ARROWS, arrows, 0) != 0;
}

BOOL ShowScrollBar(HWND hWnd, int bar, BOOL show)
{
    if (!IsWindow(hWnd))
        return FALSE;
    if (bar == SB_CTL) {
        // ShowWindow tells whether the window was visible before, not whether the call worked, so
        // its result is not passed on.
        ShowWindow(hWnd, show ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    DWORD bits = 0;
    if (bar == SB_HORZ || bar == SB_BOTH)
        bits |= WS_HSCROLL;
    if (bar == SB_VERT || bar == SB_BOTH)
        bits |= WS_VSCROLL;
    // No bits means that bar named none of the known bars; the style is then not touched.
    if (!bits)
        return FALSE;
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE));
    const DWORD next = show ? (style | bits) : (style & ~bits);
    // An unchanged style skips the frame work. Otherwise SWP_FRAMECHANGED is needed, because a new
    // style alone does not make the window recalculate its client area; the other flags keep
    // place, size, order and activation.
    if (next != style) {
        SetWindowLongA(hWnd, GWL_STYLE, static_cast<LONG>(next));
        SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    return TRUE;
}

BOOL GetScrollBarInfo(HWND hWnd, LONG object, SCROLLBARINFO* info)
{
    if (!info || object != OBJID_CLIENT || !IsWindow(hWnd))
        return FALSE;
    return SendMessageA(hWnd, SBM_GETSCROLLBARINFO, 0, reinterpret_cast<LPARAM>(info)) != 0;
}

int SetScrollPos(HWND hWnd, int bar, int pos, BOOL redraw)
{
    // Read before the store, because SetScrollInfo answers the new position and the old one would
    // be lost.
    const int previous = GetScrollPos(hWnd, bar);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(hWnd, bar, &si, redraw);
    return previous;
}

int GetScrollPos(HWND hWnd, int bar)
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(hWnd, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hWnd, int bar, int minPos, int maxPos, BOOL redraw)
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, minPos, maxPos, 0, 0, 0};
    // Success rests on ValidBar, since the 0 that SetScrollInfo may answer is also an ordinary
    // position. The comma operator drops that value and yields TRUE.
    return ValidBar(hWnd, bar) && (SetScrollInfo(hWnd, bar, &si, redraw), TRUE);
}

BOOL GetScrollRange(HWND hWnd, int bar, int* minPos, int* maxPos)
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(hWnd, bar, &si))
        return FALSE;
    if (minPos)
        *minPos = si.nMin;
    if (maxPos)
        *maxPos = si.nMax;
    return TRUE;
}
