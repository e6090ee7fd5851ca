// Interim definitions of the form window's operations whose code has not
// landed yet: the window's creation, modal run, messages and focus, its
// frame, the layout windows and the separators. Each answers failure (or
// takes the framework's default handling) so that a form can be built and
// its description read; the real definitions replace these one file at a
// time (this file goes when the last of them has moved out).
#include "forms/window/form.h"
#include "forms/window/formcontrols.h"

// ---- CForm: creation, modal run, focus ------------------------------------
CG_BEGIN_MESSAGE_MAP(CForm, CGView)
CG_END_MESSAGE_MAP()

BOOL CForm::CreateWithParentObject(CGWnd*, const char*, const char*, UINT, DWORD, DWORD, const CEvalValue*)
{
    return FALSE;
}
BOOL CForm::CreateFormWindow(CGWnd*, const char*, const char*, UINT, DWORD, DWORD, const CEvalValue*)
{
    return FALSE;
}
// Returns -1 at once: no message loop runs and no window is shown, so a caller must take -1 as
// "not run" and not as a dialog result.
int CForm::Run(BOOL)
{
    return -1;
}
CFormLayoutWindow* CForm::GetLayoutWindow(int32_t)
{
    return nullptr;
}
// Goes straight to the view's focus handling without consulting AllowControlFocus or
// CanEnterControl here.
BOOL CForm::MoveFocusToControl(CGWnd* control)
{
    return CGView::MoveFocusToControl(control);
}
BOOL CForm::AllowControlFocus(CGWnd*, HWND)
{
    return TRUE;
}
BOOL CForm::AllowControlFocusLeave(CGWnd*, HWND)
{
    return TRUE;
}
// Answers -1 like Run and leaves the CEvalValue untouched, so the caller must not read a result
// from it.
int CForm::ShowModalAndGetProperty(const char*, DWORD, DWORD, UINT, CGWnd*, const char*, CEvalValue*)
{
    return -1;
}
BOOL CForm::CreateAutomationObject()
{
    return FALSE;
}
BOOL CForm::CanLeaveControl(CGWnd*)
{
    return TRUE;
}
BOOL CForm::CanEnterControl(CGWnd*)
{
    return TRUE;
}
BOOL CForm::SetFocusToWindow(CGWnd*)
{
    return FALSE;
}
void CForm::RestoreFocus(CGWnd*) {}
void CForm::FocusFirstControlOfPage(CGWnd*, int32_t) {}
void CForm::UpdatePageItems(CGWnd*) {}
void CForm::FireBarcodeEvent(const char*) {}

// ---- CForm: frame and separators --------------------------------------------
FormFrameMetrics CForm::GetFrameMetrics() const
{
    // Value initialisation gives zero for each plain metric that has no default of its own, so
    // callers can read the result without checking it first.
    return {};
}
RECT CForm::GetCaptionButtonRect(int) const
{
    // An all-zero rectangle is empty, so PtInRect finds no point inside it, not even 0,0.
    return {};
}
void CForm::ResetCaptionButtons() {}
void CForm::DrawCaption(HDC, const RECT&) {}
void CForm::PaintActiveFrame() {}
void CForm::PaintInactiveFrame() {}
// HTNOWHERE is returned whatever the point; OnNcHitTest does not call this and takes its answer
// from CGView.
LRESULT CForm::HitTestFrame(int, int)
{
    return HTNOWHERE;
}
void CForm::SetFullWindowRegion() {}
// Only records the flag. Neither the window region nor the frame is touched, so a caller that
// needs a visible change has to trigger it separately.
void CForm::SetExternalFrame(BOOL on)
{
    m_externalFrame = on;
}
void CForm::MaximiseByPlacement() {}
void CForm::RestoreByPlacement() {}
void CForm::ReleaseCaptionButton(int, int) {}
// -1 means no separator, as 0 is a valid index. The output pointer is not written, so its value
// counts only after a non-negative answer.
int32_t CForm::HitTestSeparator(int, int, int32_t*)
{
    return -1;
}
void CForm::DrawDragLine() {}
// FALSE means that no drag state or mouse capture was taken, which is why EndSeparatorDrag has
// nothing to undo.
BOOL CForm::BeginSeparatorDrag(int32_t, int32_t)
{
    return FALSE;
}
void CForm::EndSeparatorDrag(BOOL) {}
void CForm::LayoutSeparators(int, int) {}
BOOL CForm::LayoutOnCreate()
{
    return FALSE;
}
void CForm::RedrawLayoutWindows() {}
CFormControl* CForm::ControlFromPoint(int, int)
{
    return nullptr;
}
BOOL CForm::EnsureControlVisible(CFormControl*, int)
{
    return FALSE;
}
// Stores the state without repainting. OnNcActivate does not call this, so m_active changes only
// through callers of this method.
void CForm::SetActiveLook(BOOL active)
{
    m_active = active;
}

// ---- CForm: messages ----------------------------------------------------------
LRESULT CForm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CGView::WindowProc(message, wParam, lParam);
}
BOOL CForm::PreCreateWindow(CREATESTRUCTA& cs)
{
    return CGView::PreCreateWindow(cs);
}
BOOL CForm::PreTranslateMessage(MSG* msg)
{
    return CGView::PreTranslateMessage(msg);
}
// Unlike its neighbours this does not forward to CGView, and it does not delete the form. The
// object outlives its window and belongs to whoever created it; the destructor calls DestroyWindow
// itself, so a delete from here could re-enter it.
void CForm::PostNcDestroy() {}
void CForm::OnDestroy()
{
    CGView::OnDestroy();
}
void CForm::OnNcDestroy()
{
    CGView::OnNcDestroy();
}
void CForm::OnClose()
{
    CGView::OnClose();
}
// Only the view handles the new size: separators and anchored controls are not laid out again from
// here.
void CForm::OnSize(UINT type, int cx, int cy)
{
    CGView::OnSize(type, cx, cy);
}
void CForm::OnMove(int x, int y)
{
    CGView::OnMove(x, y);
}
void CForm::OnActivate(UINT state, HWND other, BOOL minimized)
{
    CGView::OnActivate(state, other, minimized);
}
void CForm::OnSetFocus(HWND previous)
{
    CGView::OnSetFocus(previous);
}
void CForm::OnKillFocus(HWND next)
{
    CGView::OnKillFocus(next);
}
void CForm::OnPaint()
{
    CGView::OnPaint();
}
void CForm::OnSizing(UINT edge, RECT* rect)
{
    CGView::OnSizing(edge, rect);
}
LRESULT CForm::OnNcCalcSize(BOOL calcValid, LPARAM lParam)
{
    return CGView::OnNcCalcSize(calcValid, lParam);
}
LRESULT CForm::OnNcHitTest(UINT x, UINT y)
{
    return CGView::OnNcHitTest(x, y);
}
void CForm::OnNcPaint(HRGN region)
{
    CGView::OnNcPaint(region);
}
BOOL CForm::OnNcActivate(BOOL active)
{
    return CGView::OnNcActivate(active);
}
void CForm::OnNcMouseMove(UINT hit, int x, int y)
{
    CGView::OnNcMouseMove(hit, x, y);
}
void CForm::OnNcLButtonDown(UINT hit, int x, int y)
{
    CGView::OnNcLButtonDown(hit, x, y);
}
void CForm::OnNcLButtonDblClk(UINT hit, int x, int y)
{
    CGView::OnNcLButtonDblClk(hit, x, y);
}
BOOL CForm::OnSetCursor(HWND wnd, UINT hit, UINT message)
{
    return CGView::OnSetCursor(wnd, hit, message);
}
void CForm::OnLButtonDown(UINT flags, int x, int y)
{
    CGView::OnLButtonDown(flags, x, y);
}
void CForm::OnLButtonUp(UINT flags, int x, int y)
{
    CGView::OnLButtonUp(flags, x, y);
}
void CForm::OnMouseMove(UINT flags, int x, int y)
{
    CGView::OnMouseMove(flags, x, y);
}
// No separator drag has to be cancelled when capture is lost, since BeginSeparatorDrag never
// starts one.
void CForm::OnCaptureChanged(HWND wnd)
{
    CGView::OnCaptureChanged(wnd);
}
BOOL CForm::OnCommand(WPARAM wParam, LPARAM lParam)
{
    return CGView::OnCommand(wParam, lParam);
}
DWORD CForm::OnDragOver(void* dataObject, DWORD keys, POINT pt)
{
    return CGView::OnDragOver(dataObject, keys, pt);
}
BOOL CForm::OnDrop(void* dataObject, DWORD effect, POINT pt)
{
    return CGView::OnDrop(dataObject, effect, pt);
}
