// Invalid areas, WM_NCPAINT and WM_PAINT, and BeginPaint's DC (window DCs
// are made in windc.cpp). A window's invalid area is a region in its client
// coordinates; its frame has a flag of its own.
#include "platform/kernel/thread.h"
#include "platform/window/winstate.h"
#include "platform/window/winuser.h"

#include <algorithm>
#include <cstring>

using namespace winsys;

namespace {

// Moves the client rectangle to its own origin: a client of {10, 30, 210, 130} gives {0, 0, 200,
// 100}, the coordinates that invalid regions use.
RECT ClientBox(const Window& w)
{
    return RECT{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
}

}  // namespace

namespace {

void InvalidateVisible(HWND hWnd, const gdi::Region* part, UINT flags, bool knownVisible);

}  // namespace

// A null `part` stands for the whole client area. The outermost call tests the visibility of the
// whole parent chain; the recursion into children need not repeat it.
void winsys::InvalidateArea(HWND hWnd, const gdi::Region* part, UINT flags)
{
    InvalidateVisible(hWnd, part, flags, false);
}

namespace {

// The children's part of the work knows their parents are visible.
void InvalidateVisible(HWND hWnd, const gdi::Region* part, UINT flags, bool knownVisible)
{
    WindowPtr w = Find(hWnd);
    // A hidden window records nothing, neither invalidation nor validation. For a child reached
    // through its parent, its own WS_VISIBLE bit is enough.
    if (!w || (knownVisible ? !(w->style & WS_VISIBLE) : !IsWindowVisible(hWnd)))
        return;
    // Children are collected under the lock but visited after it is released, each with its own
    // region and flags.
    std::vector<std::pair<HWND, gdi::Region>> kids;
    std::vector<UINT> kidFlags;
    {
        std::lock_guard g(Lock());
        RECT box = ClientBox(*w);
        gdi::Region area = part ? part->Intersect(box) : gdi::Region::FromRect(box);
        if (flags & RDW_INVALIDATE) {
            PaintNeedsChanged();
            // With an empty area the erase request is dropped, but the frame and internal paint
            // flags below are still taken.
            if (!area.Empty()) {
                w->invalid = gdi::Region::Combine(w->invalid, area, RGN_OR);
                if (flags & RDW_ERASE)
                    w->erasePending = true;
            }
            if (flags & RDW_FRAME)
                w->frameInvalid = true;
            if (flags & RDW_INTERNALPAINT)
                w->internalPaint = true;
        } else if (flags & RDW_VALIDATE) {
            // Validation subtracts: an invalid strip from x 0 to 100 less 0 to 40 leaves 40 to
            // 100, and the pending erase stays until nothing is left.
            w->invalid = gdi::Region::Combine(w->invalid, area, RGN_DIFF);
            if (w->invalid.Empty())
                w->erasePending = false;
            // Only validating the whole window settles the frame, as a part in client coordinates
            // does not say that the frame was drawn.
            if ((flags & RDW_FRAME) && !part)
                w->frameInvalid = false;
            if (flags & RDW_NOINTERNALPAINT)
                w->internalPaint = false;
        }
        // RDW_ALLCHILDREN wins over RDW_NOCHILDREN; with neither, the parent's WS_CLIPCHILDREN
        // style keeps the children out.
        bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
        if (children)
            for (HWND k : w->children) {
                WindowPtr c = Find(k);
                if (!c || !(c->style & WS_VISIBLE))
                    continue;
                gdi::Region over = area.Intersect(c->window);
                if (over.Empty())
                    continue;
                // The parent's frame flag is not inherited. A child gets one only where the area
                // meets its window outside its client: for window {10, 10, 110, 60} and client
                // {12, 12, 108, 58}, the area {0, 0, 11, 100} overlaps at {10, 10, 11, 60}, which
                // is all frame.
                UINT childFlags = flags & ~RDW_FRAME;
                if ((flags & RDW_INVALIDATE) &&
                    !gdi::Region::Combine(over, gdi::Region::FromRect(c->client), RGN_DIFF).Empty())
                    childFlags |= RDW_FRAME;  // the part reaches the child's frame
                // From the parent's client coordinates to the child's. The overlap above becomes
                // {-2, -2, -1, 48}, which the child's own clipping empties, so just its frame is
                // marked.
                over.Offset(-c->client.left, -c->client.top);
                kids.emplace_back(k, std::move(over));
                kidFlags.push_back(childFlags);
            }
    }
    for (size_t i = 0; i < kids.size(); ++i)
        InvalidateVisible(kids[i].first, &kids[i].second, kidFlags[i], true);
    if (flags & RDW_INVALIDATE)
        Wake(w->thread);
}

bool RegionArgument(HRGN region, gdi::Region* out)
{
    return gdi::RegionOfHandle(region, out);
}

// Sends WM_NCPAINT when the frame is due.
void PaintFrameIfDue(HWND hWnd)
{
    WindowPtr w = Find(hWnd);
    if (!w)
        return;
    bool due;
    {
        std::lock_guard g(Lock());
        due = w->frameInvalid;
        // Cleared before the message is sent, so that a frame invalidated by the handler is kept
        // for the next round. The message goes out after the lock is released.
        w->frameInvalid = false;
    }
    if (due && IsWindowVisible(hWnd))
        SendMessageA(hWnd, WM_NCPAINT, 1, 0);
}

// A client DC limited to the window's invalid area (for WM_ERASEBKGND
// outside BeginPaint).
HDC InvalidAreaDC(HWND hWnd, const gdi::Region& area)
{
    return MakeWindowDC(hWnd, true, &area);
}

}  // namespace

namespace winsys {

// Takes no lock itself, so the caller must hold it. A pending erase alone does not count as a need
// to paint.
bool NeedsPaint(const Window& w)
{
    return !w.invalid.Empty() || w.frameInvalid || w.internalPaint;
}

HWND FindWindowToPaint(DWORD thread, HWND filter)
{
    std::lock_guard g(Lock());
    ThreadQueue* q = QueueIfExists(thread);
    if (!q)
        return nullptr;
    // Parents before their children, and among siblings the bottom one
    // first, so that the top of the z-order is painted last. The search
    // goes on from where it stopped while nothing was invalidated since
    // (a window it found stays first until it is painted), so that painting
    // many windows one after another costs one walk of the tree.
    std::vector<HWND>& stack = q->paintScan;
    uint64_t generation = PaintGeneration();
    // The saved stack is good only for the same generation and filter; otherwise the walk starts
    // again from the filter window or from all top-level windows.
    if (q->paintScanGeneration != generation || q->paintScanFilter != filter) {
        stack.clear();
        if (filter)
            stack.push_back(filter);
        else
            stack.assign(TopLevel().begin(), TopLevel().end());
        q->paintScanGeneration = generation;
        q->paintScanFilter = filter;
    }
    while (!stack.empty()) {
        HWND h = stack.back();
        Window* w = FindLocked(h);
        // The window is returned without being popped, so it comes up again until its invalid
        // state is cleared. Handles that no longer resolve are simply dropped.
        if (w && w->thread == thread && NeedsPaint(*w))
            return h;
        stack.pop_back();
        if (w)
            stack.insert(stack.end(), w->children.begin(), w->children.end());
    }
    return nullptr;
}

// Marks the frame alone, leaving the client area as it is. Visibility is tested later, in
// PaintFrameIfDue.
void InvalidateFrame(HWND hWnd)
{
    if (WindowPtr w = Find(hWnd)) {
        {
            std::lock_guard g(Lock());
            w->frameInvalid = true;
        }
        PaintNeedsChanged();
        Wake(w->thread);
    }
}

void FinishPaintMessage(HWND hWnd)
{
    // A procedure that did not validate would be asked again forever; a
    // frame it left alone is drawn now.
    PaintFrameIfDue(hWnd);
    if (WindowPtr w = Find(hWnd)) {
        std::lock_guard g(Lock());
        w->invalid = gdi::Region{};
        w->erasePending = false;
        w->internalPaint = false;
    }
}

// True while the window is between BeginPaint and EndPaint and a window of the calling thread in
// the same top-level tree still needs painting.
bool PaintGoesOn(HWND hWnd)
{
    WindowPtr w = FindAny(hWnd);
    if (!w)
        return false;
    {
        std::lock_guard g(Lock());
        if (!w->inPaint)
            return false;
    }
    HWND root = GetAncestor(hWnd, GA_ROOT);
    return root && FindWindowToPaint(GetCurrentThreadId(), root) != nullptr;
}

}  // namespace winsys

// `region` takes precedence over `rect`, and with both null the whole window is meant. A bad
// region handle fails before any state changes.
BOOL RedrawWindow(HWND hWnd, const RECT* rect, HRGN region, UINT flags)
{
    if (!Find(hWnd))
        return FALSE;
    gdi::Region part;
    bool whole = true;
    if (region) {
        if (!RegionArgument(region, &part))
            return FALSE;
        whole = false;
    } else if (rect) {
        part = gdi::Region::FromRect(*rect);
        whole = false;
    }
    InvalidateArea(hWnd, whole ? nullptr : &part, flags);
    if (flags & RDW_UPDATENOW) {
        // UpdateWindow would go on into the children, so here a single WM_PAINT is sent to this
        // window, and only when it needs one.
        if (flags & RDW_NOCHILDREN) {
            WindowPtr w = Find(hWnd);
            bool due = false;
            if (w) {
                std::lock_guard g(Lock());
                due = NeedsPaint(*w);
            }
            if (due)
                SendMessageA(hWnd, WM_PAINT, 0, 0);
        } else {
            UpdateWindow(hWnd);
        }
    } else if (flags & RDW_ERASENOW) {
        // The frame and the background now; WM_PAINT waits for the queue.
        PaintFrameIfDue(hWnd);
        RECT ignored;
        // Called for its side effect, the background erase; the invalid area stays for the later
        // WM_PAINT.
        GetUpdateRect(hWnd, &ignored, TRUE);
    }
    return TRUE;
}

BOOL InvalidateRect(HWND hWnd, const RECT* rect, BOOL erase)
{
    return RedrawWindow(hWnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL InvalidateRgn(HWND hWnd, HRGN region, BOOL erase)
{
    return RedrawWindow(hWnd, nullptr, region, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

// Children keep their own invalid areas, and the frame flag is untouched because RDW_FRAME is not
// passed.
BOOL ValidateRect(HWND hWnd, const RECT* rect)
{
    return RedrawWindow(hWnd, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL ValidateRgn(HWND hWnd, HRGN region)
{
    return RedrawWindow(hWnd, nullptr, region, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL GetUpdateRect(HWND hWnd, RECT* rect, BOOL erase)
{
    WindowPtr w = Find(hWnd);
    if (!w)
        return FALSE;
    gdi::Region area;
    bool pending;
    {
        std::lock_guard g(Lock());
        area = w->invalid;
        pending = w->erasePending;
    }
    RECT b = area.Box();
    if (rect)
        *rect = b;
    if (erase && pending && !area.Empty()) {
        {
            std::lock_guard g(Lock());
            // Cleared before WM_ERASEBKGND is sent, so that a BeginPaint that follows does not
            // erase the same area a second time.
            w->erasePending = false;
        }
        HDC dc = InvalidAreaDC(hWnd, area);
        SendMessageA(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        ReleaseDC(hWnd, dc);
    }
    return !area.Empty();
}

// `region` must already be a valid handle, since its contents are replaced. The result describes
// the area as copied before any erase.
int GetUpdateRgn(HWND hWnd, HRGN region, BOOL erase)
{
    WindowPtr w = Find(hWnd);
    gdi::Region area;
    if (!w || !RegionArgument(region, &area))
        return ERROR;
    {
        std::lock_guard g(Lock());
        area = w->invalid;
    }
    gdi::SetRegionOfHandle(region, area);
    if (erase) {
        RECT ignored;
        GetUpdateRect(hWnd, &ignored, TRUE);
    }
    return area.Kind();
}

int GetUpdateRects(HWND hWnd, RECT* rects, int maxCount)
{
    WindowPtr w = Find(hWnd);
    if (!w)
        return 0;
    std::lock_guard g(Lock());
    // BeginPaint empties `invalid`, so during painting the area is read from `painting`.
    const gdi::Region& area = w->inPaint ? w->painting : w->invalid;
    int n = static_cast<int>(area.rects.size());
    for (int i = 0; rects && i < n && i < maxCount; ++i)
        rects[i] = area.rects[static_cast<size_t>(i)];
    // The full count, even when fewer were copied: with 5 rectangles and `maxCount` 3, three are
    // written and 5 is returned. A null `rects` just asks for the count.
    return n;
}

BOOL UpdateWindow(HWND hWnd)
{
    if (!Find(hWnd))
        return FALSE;
    // Paints the window and then its children, each while it needs it.
    for (HWND h; (h = FindWindowToPaint(GetCurrentThreadId(), hWnd)) != nullptr;) {
        SendMessageA(h, WM_PAINT, 0, 0);
        FinishPaintMessage(h);
    }
    return TRUE;
}

HDC BeginPaint(HWND hWnd, PAINTSTRUCT* ps)
{
    WindowPtr w = Find(hWnd);
    if (!w || !ps)
        return nullptr;
    std::memset(ps, 0, sizeof *ps);
    PaintFrameIfDue(hWnd);
    // The WM_NCPAINT handler may have destroyed the window.
    if (!Find(hWnd))
        return nullptr;
    bool erase;
    {
        std::lock_guard g(Lock());
        ps->rcPaint = w->invalid.Box();
        erase = w->erasePending;
        w->erasePending = false;
        w->internalPaint = false;
        // The window is valid from here; the area stays readable through
        // GetUpdateRects until EndPaint.
        w->painting = std::move(w->invalid);
        // Areas invalidated from now on collect here, apart from the one being painted.
        w->invalid = gdi::Region{};
        w->inPaint = true;
    }
    HideCaret(hWnd);
    gdi::Region clip;
    {
        std::lock_guard g(Lock());
        clip = w->painting;
    }
    ps->hdc = InvalidAreaDC(hWnd, clip);
    ps->fErase = TRUE;
    // A nonzero answer means the handler erased the background, so fErase tells the painter there
    // is nothing left to erase.
    if (erase && !IsRectEmpty(&ps->rcPaint))
        ps->fErase = SendMessageA(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0) ? FALSE : TRUE;
    return ps->hdc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* ps)
{
    // The DC is given back even when the window has gone in the meantime; only then does the call
    // return FALSE.
    if (ps && ps->hdc)
        ReleaseDC(hWnd, ps->hdc);
    WindowPtr w = FindAny(hWnd);
    if (!w)
        return FALSE;
    {
        std::lock_guard g(Lock());
        w->painting = gdi::Region{};
        w->inPaint = false;
    }
    // Balances the HideCaret in BeginPaint, so each successful BeginPaint needs its EndPaint.
    ShowCaret(hWnd);
    return TRUE;
}
