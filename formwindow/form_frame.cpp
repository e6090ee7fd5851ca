// The form's own frame (caption with its picture, buttons, hit testing, sizing minimum,
// activation look), its separators (placing them from their pane sizes,
// the cursor over them, dragging them) and its layout windows.
#include <algorithm>

#include "core/base/object.h"
#include "forms/formresources.h"
#include "forms/libraryres.h"
#include "forms/metadata.h"
#include "formwindow/form.h"
#include "formwindow/formcontrols.h"
#include "formwindow/framedraw.h"
#include "formwindow/layout.h"
#include "formwindow/layoutbounds.h"
#include "formwindow/separator.h"
#include "ui/framework/gdiutil.h"
#include "ui/framework/imagelist.h"

namespace {

// The flags are collected anew for each paint, measurement and hit test, so a changed member takes
// effect at the next one without anything to keep in step.
FormFrameFlags FrameFlagsOf(const CForm* form)
{
    FormFrameFlags f;
    f.titlebar = form->m_titlebar != FALSE;
    f.closable = form->m_closable != FALSE;
    f.maxButton = form->m_maxButton != FALSE;
    f.minButton = form->m_minButton != FALSE;
    f.sizable = form->m_sizable != FALSE;
    f.thickFrame = form->m_thickFrame != FALSE;
    f.border = form->m_border != FALSE;
    f.moveable = form->m_moveable != FALSE;
    return f;
}

// The caption picture's image list: the form resources' when they hold
// the set (a set of theirs by name, or one they load by number), else the
// shared one with the library's strip of that number. Null when the form
// shows no picture.
CGImageList* CaptionImages(const CForm* form)
{
    const int32_t set = form->m_captionImageSet;
    // Picture number 0 is a valid one, while a set number of 0 or less means no set.
    if (form->m_captionImage < 0 || set <= 0)
        return nullptr;
    if (CFormResources* resources = form->m_metadata ? form->m_metadata->GetResources() : nullptr) {
        CGImageList& own = resources->GetImageList();
        // A strip already in the list is used as it is; loading is tried only when the search
        // fails.
        if (own.FindStrip(set) >= 0 || resources->LoadBuiltinImageSet(set, kLibraryStripCell, kLibraryStripCell)) {
            // A set read without a cell size is one picture as wide as the
            // strip: the caption takes it as a row of 17-pixel cells.
            const CGImageStrip* strip = own.GetStrip(own.FindStrip(set));
            // A strip 68 pixels wide that was read as one cell of 68 becomes four cells of 17.
            // Afterwards its cell width differs from its width, so the change is not made twice,
            // and a strip no wider than 17 is left alone.
            if (strip && strip->cellWidth == strip->width && strip->width > kLibraryStripCell) {
                own.SetCellWidth(kLibraryStripCell, set);
                own.SetCellHeight(kLibraryStripCell, set);
            }
            return &own;
        }
    }
    CGImageList* shared = GetSharedImageList();
    if (shared &&
        shared->LoadBitmapStrip(LibraryModuleHandle(), set, kLibraryStripCell, kLibraryStripCell, CLR_INVALID, 0))
        return shared;
    return nullptr;
}

FormCaptionState CaptionStateOf(const CForm* form)
{
    FormCaptionState s;
    s.images = CaptionImages(form);
    s.imageSet = form->m_captionImageSet;
    s.image = form->m_captionImage;
    s.imageStyle = form->m_captionImageStyle;
    s.hover[kCaptionClose] = form->m_closeHover != FALSE;
    s.hover[kCaptionMaximise] = form->m_maxHover != FALSE;
    s.hover[kCaptionMinimise] = form->m_minHover != FALSE;
    s.pressed[kCaptionClose] = form->m_closePressed != FALSE;
    s.pressed[kCaptionMaximise] = form->m_maxPressed != FALSE;
    s.pressed[kCaptionMinimise] = form->m_minPressed != FALSE;
    HWND h = form->GetSafeHwnd();
    // Maximised and minimised are asked of the window each time instead of being stored, so they
    // cannot fall behind a change made by the system.
    s.maximised = h && IsZoomed(h);
    s.minimised = h && IsIconic(h);
    return s;
}

// The form draws and measures its non-client area itself only when neither the system nor the host
// provides the frame. Most of the frame messages below test this and hand over to CGView
// otherwise.
bool OwnFrame(const CForm* form)
{
    return !form->m_systemFrame && !form->m_externalFrame;
}

bool IsCaptionButton(LRESULT hit)
{
    return hit == HTCLOSE || hit == HTMAXBUTTON || hit == HTMINBUTTON;
}

void RedrawFrame(CForm* form)
{
    // A region argument of 1 stands for the whole frame in WM_NCPAINT. The message is sent, not
    // posted, so the frame is up to date when this returns.
    if (form->GetSafeHwnd())
        SendMessageA(form->GetSafeHwnd(), WM_NCPAINT, 1, 0);
}

// A missing list, entry or separator object all come back as null, so the callers' loops need only
// one test.
CFormSeparator* SeparatorOf(CFormControlsArray* controls, int32_t list, int32_t index)
{
    CFormControl* entry = controls ? controls->GetSeparator(list, index) : nullptr;
    return entry ? entry->GetSeparator() : nullptr;
}

}  // namespace

// ---- frame ---------------------------------------------------------------------

FormFrameMetrics CForm::GetFrameMetrics() const
{
    return GetFormFrameMetrics(FrameFlagsOf(this));
}

RECT CForm::GetCaptionButtonRect(int part) const
{
    // Without a window the outer rectangle stays empty, and the button is placed for a width of 0.
    RECT outer{};
    if (m_hWnd)
        ::GetWindowRect(m_hWnd, &outer);
    return FormCaptionButtonRect(GetFrameMetrics(), part, outer.right - outer.left);
}

void CForm::ResetCaptionButtons()
{
    // OnNcHitTest calls this for nearly every mouse position off the buttons, so the frame is
    // redrawn only when a flag was really set; otherwise it would repaint with each movement.
    const bool any = m_closeHover || m_maxHover || m_minHover || m_closePressed || m_maxPressed || m_minPressed;
    m_closeHover = m_maxHover = m_minHover = FALSE;
    m_closePressed = m_maxPressed = m_minPressed = FALSE;
    if (any)
        RedrawFrame(this);
}

void CForm::DrawCaption(HDC dc, const RECT& caption)
{
    // Only the width of the rectangle is passed on; its position has no effect.
    DrawFormCaptionContents(this, dc, FrameFlagsOf(this), caption.right - caption.left, m_active != FALSE,
                            m_caption.GetText(), CaptionStateOf(this));
}

static void PaintOwnFrame(CForm* form, bool active)
{
    HWND h = form->GetSafeHwnd();
    if (!h || !OwnFrame(form))
        return;
    // The window DC covers the frame and has its origin at the window's corner; a client DC would
    // clip all of it away.
    HDC dc = GetWindowDC(h);
    const COLORREF background = form->m_disabledLook ? form->m_colors.GetColor(3) : form->m_colors.GetColor(1);
    PaintFormFrame(form, dc, FrameFlagsOf(form), active, background, form->m_caption.GetText(), CaptionStateOf(form));
    ReleaseDC(h, dc);
}

void CForm::PaintActiveFrame()
{
    PaintOwnFrame(this, true);
}

void CForm::PaintInactiveFrame()
{
    PaintOwnFrame(this, false);
}

LRESULT CForm::HitTestFrame(int screenX, int screenY)
{
    // With an external frame the whole window is client area, so no part of it moves, sizes or
    // closes the form.
    if (m_externalFrame)
        return HTCLIENT;
    RECT outer{};
    ::GetWindowRect(m_hWnd, &outer);
    // The test works in window coordinates: for a form at screen x 300, the screen point 310 is
    // tested as 10.
    return HitTestFormFrame(FrameFlagsOf(this), screenX - outer.left, screenY - outer.top, outer.right - outer.left,
                            outer.bottom - outer.top);
}

void CForm::SetFullWindowRegion()
{
    // A maximised window is left out because MaximiseByPlacement takes its region away on purpose.
    if (!m_titlebar || m_externalFrame || !m_hWnd || IsZoomed(m_hWnd))
        return;
    RECT outer{};
    ::GetWindowRect(m_hWnd, &outer);
    // The system owns the region once it is set, so it is not deleted here. It is set without a
    // redraw because OnNcPaint calls this, and a redraw would ask for the next paint from inside
    // the present one.
    SetWindowRgn(m_hWnd, CreateRectRgn(0, 0, outer.right - outer.left, outer.bottom - outer.top), FALSE);
}

// Going external removes the form's own region. In both directions SWP_FRAMECHANGED makes the
// system send WM_NCCALCSIZE, so that OnNcCalcSize gives the client area its new extent although
// the window neither moves nor changes size.
void CForm::SetExternalFrame(BOOL on)
{
    m_externalFrame = on;
    if (!m_hWnd)
        return;
    if (on)
        SetWindowRgn(m_hWnd, nullptr, TRUE);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CForm::MaximiseByPlacement()
{
    if (!m_hWnd)
        return;
    // The region still has the size of the normal window and would cut off the maximised one, so
    // it goes first.
    SetWindowRgn(m_hWnd, nullptr, TRUE);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    // The placement is read before it is written, so the normal position survives and
    // RestoreByPlacement can return to it. The call fails unless the length is filled in.
    GetWindowPlacement(m_hWnd, &placement);
    placement.showCmd = SW_MAXIMIZE;
    SetWindowPlacement(m_hWnd, &placement);
}

void CForm::RestoreByPlacement()
{
    if (!m_hWnd)
        return;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    GetWindowPlacement(m_hWnd, &placement);
    placement.showCmd = SW_SHOWNORMAL;
    SetWindowPlacement(m_hWnd, &placement);
    // Only the size of the normal position is used: from (100, 100) to (500, 400) the region
    // becomes 400 by 300, starting at the window's own corner.
    const RECT& normal = placement.rcNormalPosition;
    SetWindowRgn(m_hWnd, CreateRectRgn(0, 0, normal.right - normal.left, normal.bottom - normal.top), TRUE);
}

// The button went down in the frame but, with the capture held, comes up as a client message, so
// the client point is turned into a screen point for the frame test. A command results only when
// the release falls on the button that was pressed; anywhere else the press is simply dropped.
void CForm::ReleaseCaptionButton(int x, int y)
{
    POINT pt{x, y};
    ClientToScreen(m_hWnd, &pt);
    const LRESULT hit = HitTestFrame(pt.x, pt.y);
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    UINT command = 0;
    bool endRun = false;
    if (hit == HTCLOSE && m_closePressed) {
        if (m_stateFlags & CGWF_MODALLOOP)
            endRun = true;
        else
            command = SC_CLOSE;
    } else if (hit == HTMAXBUTTON && m_maxPressed) {
        // The same button serves both ways, so the window's present state picks between restoring
        // and enlarging.
        command = IsZoomed(m_hWnd) ? SC_RESTORE : SC_MAXIMIZE;
    } else if (hit == HTMINBUTTON && m_minPressed) {
        command = IsIconic(m_hWnd) ? SC_RESTORE : SC_MINIMIZE;
    }
    // The flags are cleared and the frame is redrawn before anything is carried out, because
    // ending the run or closing can take the window away.
    m_closeHover = m_maxHover = m_minHover = FALSE;
    m_closePressed = m_maxPressed = m_minPressed = FALSE;
    RedrawFrame(this);
    if (endRun) {
        // The close button of a modal run ends it with 0, without a close
        // request (no EVENT_CLOSE).
        EndModalLoop(0);
        return;
    }
    // Enlarging and restoring go through the placement functions, which keep the window region in
    // step. Minimise and close are posted, so they run only after this mouse message has been
    // finished.
    if (command == SC_MAXIMIZE)
        MaximiseByPlacement();
    else if (command == SC_RESTORE)
        RestoreByPlacement();
    else if (command)
        PostMessageA(m_hWnd, WM_SYSCOMMAND, command, 0);
}

void CForm::SetActiveLook(BOOL active)
{
    m_active = active;
    if (active)
        PaintActiveFrame();
    else
        PaintInactiveFrame();
    // A hidden form is shown without being activated first. The focus set afterwards leads to
    // OnSetFocus, which passes it on to a control.
    if (active && m_hWnd) {
        if (!IsWindowVisible(m_hWnd))
            ShowWindow(m_hWnd, SW_SHOWNA);
        ::SetFocus(m_hWnd);
    }
}

// ---- frame messages ---------------------------------------------------------------

LRESULT CForm::OnNcCalcSize(BOOL calcValid, LPARAM lParam)
{
    if (!OwnFrame(this) || !lParam)
        return CGView::OnNcCalcSize(calcValid, lParam);
    RECT* r = reinterpret_cast<RECT*>(lParam);  // the first rectangle of either form
    const FormFrameMetrics m = GetFrameMetrics();
    // The caption height alone is taken off the top, frameY only off the bottom. With a caption of
    // 26 and frames of 4, a window of 400 by 300 keeps a client area of 392 by 270.
    r->left += m.frameX;
    r->right -= m.frameX;
    r->top += m.caption;
    r->bottom -= m.frameY;
    // A window smaller than its frame would give a rectangle turned inside out; it collapses to an
    // empty one instead.
    if (r->right < r->left)
        r->right = r->left;
    if (r->bottom < r->top)
        r->bottom = r->top;
    return 0;
}

LRESULT CForm::OnNcHitTest(UINT x, UINT y)
{
    if (m_systemFrame)
        return CGView::OnNcHitTest(x, y);
    // Screen coordinates are negative on a monitor to the left of or above the main one, but
    // arrive here unsigned. The cast brings the sign back: 65436 becomes -100.
    const LRESULT hit = HitTestFrame(static_cast<short>(x), static_cast<short>(y));
    if (m_externalFrame)
        return hit;
    BOOL* hover = hit == HTCLOSE       ? &m_closeHover
                  : hit == HTMAXBUTTON ? &m_maxHover
                  : hit == HTMINBUTTON ? &m_minHover
                                       : nullptr;
    if (!hover) {
        // A button held down with the capture must keep its pressed flag while the mouse is off
        // it, since ReleaseCaptionButton decides by that flag. In every other case leaving the
        // buttons clears their look.
        if (!(GetCapture() == m_hWnd && (m_closePressed || m_maxPressed || m_minPressed)))
            ResetCaptionButtons();
        return hit;
    }
    // Staying on the same button changes nothing, so the frame is drawn only when the mouse
    // arrives on it.
    if (*hover)
        return hit;
    m_closeHover = m_maxHover = m_minHover = FALSE;
    *hover = TRUE;
    RedrawFrame(this);
    // Asking for the leave hit-tests the window again: not from in there.
    static bool asking = false;
    if (!asking) {
        asking = true;
        // A leave request is used up by one notice, so it is made again each time another button
        // becomes the hovered one.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_NONCLIENT, m_hWnd, 0};
        TrackMouseEvent(&track);
        asking = false;
    }
    return hit;
}

void CForm::OnNcPaint(HRGN region)
{
    if (!OwnFrame(this)) {
        CGView::OnNcPaint(region);
        return;
    }
    // The region is matched to the present size before drawing, as one left from a smaller window
    // would clip the frame.
    SetFullWindowRegion();
    if (m_active)
        PaintActiveFrame();
    else
        PaintInactiveFrame();
}

BOOL CForm::OnNcActivate(BOOL active)
{
    if (!OwnFrame(this))
        return CGView::OnNcActivate(active);
    // The base class is not called because the default handling would draw the system's caption
    // over the form's own. TRUE lets the change of activation go ahead.
    m_active = active;
    if (active)
        PaintActiveFrame();
    else
        PaintInactiveFrame();
    return TRUE;
}

void CForm::OnNcMouseMove(UINT hit, int x, int y)
{
    CGView::OnNcMouseMove(hit, x, y);
}

void CForm::OnNcLButtonDown(UINT hit, int x, int y)
{
    if (!OwnFrame(this)) {
        CGView::OnNcLButtonDown(hit, x, y);
        return;
    }
    if (IsCaptionButton(hit)) {
        // The leave request made in OnNcHitTest is called off, as the capture follows the mouse
        // from here on.
        TRACKMOUSEEVENT cancel{sizeof(TRACKMOUSEEVENT), TME_CANCEL | TME_LEAVE | TME_NONCLIENT, m_hWnd, 0};
        TrackMouseEvent(&cancel);
        // With the capture the release reaches OnLButtonUp even when it happens outside the
        // window, and from there ReleaseCaptionButton. The base class is left out, since the
        // default handling would run a button tracking loop of its own.
        SetCapture(m_hWnd);
        m_closePressed = hit == HTCLOSE;
        m_maxPressed = hit == HTMAXBUTTON;
        m_minPressed = hit == HTMINBUTTON;
        RedrawFrame(this);
        return;
    }
    // Stopping here keeps the system from starting its move loop, which is all that makes the form
    // immovable by its caption.
    if (hit == HTCAPTION && !m_moveable)
        return;
    CGView::OnNcLButtonDown(hit, x, y);
}

void CForm::OnNcLButtonDblClk(UINT hit, int x, int y)
{
    // A second quick click on a caption button is a press like the first.
    if (OwnFrame(this) && IsCaptionButton(hit)) {
        OnNcLButtonDown(hit, x, y);
        return;
    }
    // The placement functions are used instead of the default handling so that the window region
    // changes along with the size.
    if (OwnFrame(this) && hit == HTCAPTION && m_maxButton) {
        if (IsZoomed(m_hWnd))
            RestoreByPlacement();
        else
            MaximiseByPlacement();
        return;
    }
    CGView::OnNcLButtonDblClk(hit, x, y);
}

void CForm::OnSizing(UINT edge, RECT* rect)
{
    // The rectangle is corrected in place, which is how WM_SIZING takes a limit.
    ApplyFormSizingMinimum(FrameFlagsOf(this), edge, rect);
    CGView::OnSizing(edge, rect);
}

void CForm::OnSize(UINT type, int cx, int cy)
{
    CGView::OnSize(type, cx, cy);
    // A minimised form reports a client area of no size; laying out for that would squeeze the
    // controls and panes together.
    if (type != SIZE_RESTORED && type != SIZE_MAXIMIZED)
        return;
    if (m_hWnd) {
        RECT outer{};
        ::GetWindowRect(m_hWnd, &outer);
        // These members hold the outer size with the frame, whereas cx and cy are the client area,
        // which the layout below needs.
        m_width = outer.right - outer.left;
        m_height = outer.bottom - outer.top;
    }
    if (m_controls)
        m_controls->ReanchorLayout(cx, cy, -1, TRUE);
    // This comes last because it ends by recalculating the layout for the new size.
    LayoutSeparators(cx, cy);
}

// ---- separators ----------------------------------------------------------------

int32_t CForm::HitTestSeparator(int x, int y, int32_t* orientation)
{
    // The horizontal list is searched first, so where two separators cross, the horizontal one is
    // taken. The result is an index within its own list and means something only together with
    // *orientation, which a miss leaves untouched.
    for (int32_t list = 0; list < 2; ++list)
        for (int32_t i = 0; m_controls && i < m_controls->GetSeparatorCount(list); ++i)
            if (CFormSeparator* s = SeparatorOf(m_controls, list, i); s && s->HitTest(x, y)) {
                if (orientation)
                    *orientation = list;
                return i;
            }
    return -1;
}

void CForm::DrawDragLine()
{
    if (!m_hWnd)
        return;
    HDC dc = GetDC(m_hWnd);
    HGDIOBJ old = SelectObject(dc, GetHalftoneBrush());
    const RECT& t = m_drag.track;
    // PATINVERT combines the brush with the screen by exclusive or, so drawing a second time at
    // the same place restores the pixels. Every call that shows the line therefore needs a second
    // one with an unchanged track to remove it. A side of 0 is drawn as 1.
    PatBlt(dc, t.left, t.top, std::max<int>(t.right - t.left, 1), std::max<int>(t.bottom - t.top, 1), PATINVERT);
    SelectObject(dc, old);
    ReleaseDC(m_hWnd, dc);
}

BOOL CForm::BeginSeparatorDrag(int32_t orientation, int32_t index)
{
    CFormSeparator* s = SeparatorOf(m_controls, orientation ? 1 : 0, index);
    // A second drag is refused while one is running, because its track would overwrite the one
    // needed to erase the line on the screen.
    if (!s || m_drag.state || !m_hWnd)
        return FALSE;
    ::GetClientRect(m_hWnd, &m_drag.bounds);
    s->GetRect(&m_drag.track);
    // An invisible separator still shows where it goes.
    if (orientation && m_drag.track.right - m_drag.track.left < CFormSeparator::kThickness)
        m_drag.track.right = m_drag.track.left + CFormSeparator::kThickness;
    if (!orientation && m_drag.track.bottom - m_drag.track.top < CFormSeparator::kThickness)
        m_drag.track.bottom = m_drag.track.top + CFormSeparator::kThickness;
    POINT pt{};
    GetCursorPos(&pt);
    ScreenToClient(m_hWnd, &pt);
    // The capture is taken while the state is still 0, so a capture message caused by this call is
    // not read as a cancelled drag.
    SetCapture(m_hWnd);
    m_drag.state = 1;
    m_drag.orientation = orientation ? 1 : 0;
    m_drag.index = index;
    // Only the coordinate across the separator counts: x for a vertical one, y for a horizontal
    // one.
    m_drag.start = m_drag.current = orientation ? pt.x : pt.y;
    DrawDragLine();
    return TRUE;
}

void CForm::EndSeparatorDrag(BOOL apply)
{
    if (!m_drag.state)
        return;
    m_drag.state = 0;  // first: the capture change below must not cancel again
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    // This second drawing at the last position wipes the line, whether the drag is applied or
    // cancelled.
    DrawDragLine();
    CFormSeparator* s = SeparatorOf(m_controls, m_drag.orientation, m_drag.index);
    const int delta = m_drag.current - m_drag.start;
    m_drag.index = -1;
    if (!apply || !s)
        return;
    // A separator's width or height is the size of the pane before it. With a pane of 120, a drag
    // from 200 to 170 gives a delta of -30 and a pane of 90; a delta of -150 would give -30 and is
    // held at 0.
    if (m_drag.orientation)
        s->SetWidth(std::max(0, s->m_width + delta));
    else
        s->SetHeight(std::max(0, s->m_height + delta));
    // All separators are placed again, as those after the moved one shift with it.
    LayoutSeparators(-1, -1);
}

void CForm::OnLButtonDown(UINT flags, int x, int y)
{
    int32_t orientation = 0;
    if (!m_drag.state && (flags & MK_LBUTTON)) {
        const int32_t index = HitTestSeparator(x, y, &orientation);
        if (index >= 0 && BeginSeparatorDrag(orientation, index))
            return;
    }
    CGView::OnLButtonDown(flags, x, y);
}

void CForm::OnMouseMove(UINT flags, int x, int y)
{
    if (!m_drag.state) {
        CGView::OnMouseMove(flags, x, y);
        return;
    }
    // The capture has gone elsewhere, so the release may never arrive here; the drag is given up
    // without changing a pane.
    if (GetCapture() != m_hWnd) {
        EndSeparatorDrag(FALSE);
        return;
    }
    const RECT& b = m_drag.bounds;
    // The position is held within the client area as it was when the drag began, so the line stops
    // at the edge while the mouse goes on.
    const int position = m_drag.orientation ? std::clamp<int>(x, b.left, b.right) : std::clamp<int>(y, b.top, b.bottom);
    if (position == m_drag.current)
        return;
    // The line is erased at the old place before the track moves and drawn again after it. In any
    // other order a stray line would stay on the screen.
    DrawDragLine();
    const int moved = position - m_drag.current;
    if (m_drag.orientation)
        OffsetRect(&m_drag.track, moved, 0);
    else
        OffsetRect(&m_drag.track, 0, moved);
    m_drag.current = position;
    DrawDragLine();
}

void CForm::OnLButtonUp(UINT flags, int x, int y)
{
    // A drag and a pressed caption button both end in this message because both hold the capture.
    // Anything else is an ordinary release and goes to the base class.
    if (m_drag.state) {
        EndSeparatorDrag(TRUE);
        return;
    }
    if (GetCapture() == m_hWnd && (m_closePressed || m_maxPressed || m_minPressed)) {
        ReleaseCaptionButton(x, y);
        return;
    }
    CGView::OnLButtonUp(flags, x, y);
}

void CForm::OnCaptureChanged(HWND wnd)
{
    // The argument is the window that gains the capture, so anything but the form means it was
    // lost. EndSeparatorDrag resets the state before it releases the capture, so its own release
    // does not come back in here as a cancel.
    if (m_drag.state && wnd != m_hWnd)
        EndSeparatorDrag(FALSE);
    CGView::OnCaptureChanged(wnd);
}

BOOL CForm::OnSetCursor(HWND wnd, UINT hit, UINT message)
{
    if (wnd == m_hWnd && hit == HTCLIENT) {
        POINT pt{};
        GetCursorPos(&pt);
        ScreenToClient(m_hWnd, &pt);
        int32_t orientation = 0;
        if (HitTestSeparator(pt.x, pt.y, &orientation) >= 0) {
            // A vertical separator moves sideways and gets the left-right arrow, a horizontal one
            // the up-down arrow. TRUE stops the default handling from setting the cursor back.
            SetCursor(LoadCursorA(nullptr, orientation ? IDC_SIZEWE : IDC_SIZENS));
            return TRUE;
        }
    }
    return CGView::OnSetCursor(wnd, hit, message);
}

void CForm::LayoutSeparators(int width, int height)
{
    if (!m_controls)
        return;
    // Each value is filled in on its own, so one may be given and the other left at -1. Without a
    // window the missing one becomes 0.
    if (width == -1 || height == -1) {
        RECT client{};
        if (m_hWnd)
            ::GetClientRect(m_hWnd, &client);
        if (width == -1)
            width = client.right;
        if (height == -1)
            height = client.bottom;
    }
    const int32_t horizontal = m_controls->GetSeparatorCount(0);
    const int32_t vertical = m_controls->GetSeparatorCount(1);
    // Each separator follows the pane before it.
    int sum = 0;
    // The sum runs over panes and separators alike. With pane heights of 100 and 50 and a
    // thickness of 4, the first separator lies at 100 and the second at 100 + 4 + 50 = 154.
    for (int32_t i = 0; i < horizontal; ++i)
        if (CFormSeparator* s = SeparatorOf(m_controls, 0, i)) {
            sum += s->m_height;
            s->m_top = sum;
            sum += SeparatorThicknessOf(s);
        }
    sum = 0;
    for (int32_t i = 0; i < vertical; ++i)
        if (CFormSeparator* s = SeparatorOf(m_controls, 1, i)) {
            sum += s->m_width;
            s->m_left = sum;
            sum += SeparatorThicknessOf(s);
        }
    // Each spans between the separators its anchors name.
    for (int32_t i = 0; i < vertical; ++i)
        if (CFormSeparator* s = SeparatorOf(m_controls, 1, i)) {
            // The horizontal positions must be known by now, as the span is taken from them.
            // Between one at 100 with thickness 4 and one at 300, a vertical separator starts at
            // 104 and is 196 high. An anchor that leads to no separator stands for the client
            // edge.
            const CFormSeparator* from = SeparatorOf(m_controls, 0, s->m_startAnchor);
            const CFormSeparator* to = SeparatorOf(m_controls, 0, s->m_endAnchor);
            const int top = from ? from->m_top + SeparatorThicknessOf(from) : 0;
            const int bottom = to ? to->m_top : height;
            // The -1 keeps the width, which is the pane's size and not the drawn thickness.
            // Anchors in the wrong order give a height of 0, not a negative one.
            s->SetRect(s->m_left, top, -1, std::max(0, bottom - top), TRUE);
        }
    for (int32_t i = 0; i < horizontal; ++i)
        if (CFormSeparator* s = SeparatorOf(m_controls, 0, i)) {
            // The same rule turned round: the left and right ends come from the vertical
            // separators placed above.
            const CFormSeparator* from = SeparatorOf(m_controls, 1, s->m_startAnchor);
            const CFormSeparator* to = SeparatorOf(m_controls, 1, s->m_endAnchor);
            const int left = from ? from->m_left + SeparatorThicknessOf(from) : 0;
            const int right = to ? to->m_left : width;
            s->SetRect(left, s->m_top, std::max(0, right - left), -1, TRUE);
        }
    if (m_hWnd && !m_paintSuspended)
        InvalidateRect(m_hWnd, nullptr, TRUE);
    // The layout is recalculated last, when every separator has its final place.
    if (m_layout)
        m_layout->Recalculate(width, height);
}

BOOL CForm::LayoutOnCreate()
{
    // A layout that builds nothing ends here, before any separator is placed or window created.
    if (!m_layout || m_layout->Build() <= 0)
        return FALSE;
    for (int32_t list = 0; list < 2; ++list)
        for (int32_t i = 0; i < m_controls->GetSeparatorCount(list); ++i)
            if (CFormControl* entry = m_controls->GetSeparator(list, i); entry && entry->GetSeparator()) {
                entry->GetSeparator()->m_host = this;
                // The design values are applied with both redraw arguments off, as
                // LayoutSeparators below works out the final places from the pane sizes.
                entry->SetRect(entry->m_designLeft, entry->m_designTop, entry->m_designWidth, entry->m_designHeight,
                               FALSE, FALSE);
            }
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    LayoutSeparators(client.right, client.bottom);
    // The windows are created only now, after LayoutSeparators has recalculated the layout for the
    // client area.
    m_layout->CreateWindows();
    return TRUE;
}

// ---- layout windows ---------------------------------------------------------------

CFormLayoutWindow* CForm::GetLayoutWindow(int32_t index)
{
    return m_layout ? m_layout->GetWindow(index) : nullptr;
}

void CForm::RedrawLayoutWindows()
{
    for (int32_t i = 0; m_layout && i < m_layout->GetCount(); ++i)
        if (CFormLayoutWindow* w = m_layout->GetWindow(i); w && w->GetSafeHwnd()) {
            if (m_controls)
                m_controls->InvalidateLayout(i);
            // The control windows inside are redrawn too. Nothing is painted at once: the areas
            // are marked and wait for the next paint message.
            RedrawWindow(w->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        }
}

CFormControl* CForm::ControlFromPoint(int x, int y)
{
    for (int32_t i = 0; m_layout && m_controls && i < m_layout->GetCount(); ++i) {
        CFormLayoutWindow* w = m_layout->GetWindow(i);
        // The right and bottom edges do not belong to the window, so a point on the border of two
        // neighbours falls into only one of them.
        if (!w || x < w->m_left || y < w->m_top || x >= w->m_left + w->m_width || y >= w->m_top + w->m_height)
            continue;
        // The point is moved into the layout's own coordinates: with m_left 200 and m_hOffset -50,
        // a client x of 230 becomes 80. The first window holding the point decides, even when it
        // has no control there.
        return m_controls->HitTest(i, x - w->m_left - w->m_hOffset, y - w->m_top - w->m_vOffset);
    }
    return nullptr;
}

BOOL CForm::EnsureControlVisible(CFormControl* entry, int code)
{
    // No entry, or an entry whose layout has no window object, gives FALSE without scrolling.
    CFormLayoutWindow* w = entry ? GetLayoutWindow(entry->m_layout) : nullptr;
    if (!w)
        return FALSE;
    // The entry's present rectangle is used, not its design values, so a control moved by its
    // anchors is brought into view where it is now.
    return w->EnsureVisible(entry->m_left, entry->m_top, entry->m_width, entry->m_height, code);
}
