// Interim definitions of the form window's operations whose code has not
// landed yet: the window's creation, modal run, messages and focus, its
// frame, the layout windows and the separators. Each answers failure (or
// takes the framework's default handling) so that a form can be built and
// its description read; the real definitions replace these one file at a
// time (this file goes when the last of them has moved out).
#include "forms/window/form.h"
#include "forms/window/formcontrols.h"
#include "forms/window/layout.h"
#include "forms/window/separator.h"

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
int CForm::Run(BOOL)
{
    return -1;
}
CFormLayoutWindow* CForm::GetLayoutWindow(int32_t)
{
    return nullptr;
}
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
    return {};
}
RECT CForm::GetCaptionButtonRect(int) const
{
    return {};
}
void CForm::ResetCaptionButtons() {}
void CForm::DrawCaption(HDC, const RECT&) {}
void CForm::PaintActiveFrame() {}
void CForm::PaintInactiveFrame() {}
LRESULT CForm::HitTestFrame(int, int)
{
    return HTNOWHERE;
}
void CForm::SetFullWindowRegion() {}
void CForm::SetExternalFrame(BOOL on)
{
    m_externalFrame = on;
}
void CForm::MaximiseByPlacement() {}
void CForm::RestoreByPlacement() {}
void CForm::ReleaseCaptionButton(int, int) {}
int32_t CForm::HitTestSeparator(int, int, int32_t*)
{
    return -1;
}
void CForm::DrawDragLine() {}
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

// ---- separators -----------------------------------------------------------------
CG_IMPLEMENT_DYNAMIC(CFormSeparator, CObject)

CFormSeparator::CFormSeparator(const char* objectId, const char* objectName, CMetaData* metadata)
    : m_objectId(objectId ? objectId : ""), m_objectName(objectName ? objectName : ""), m_metadata(metadata)
{
}
CFormSeparator::~CFormSeparator()
{
    SetObject(nullptr);
}
void CFormSeparator::SetRect(int left, int top, int width, int height, BOOL)
{
    m_left = left;
    m_top = top;
    if (width >= 0)
        m_width = width;
    if (height >= 0)
        m_height = height;
}
BOOL CFormSeparator::SetLeft(int)
{
    return FALSE;
}
BOOL CFormSeparator::SetTop(int)
{
    return FALSE;
}
BOOL CFormSeparator::SetWidth(int)
{
    return FALSE;
}
BOOL CFormSeparator::SetHeight(int)
{
    return FALSE;
}
BOOL CFormSeparator::GetRect(RECT*) const
{
    return FALSE;
}
BOOL CFormSeparator::HitTest(int, int) const
{
    return FALSE;
}
void CFormSeparator::ExcludeFromRegion(HRGN) const {}
void CFormSeparator::Invalidate(BOOL) {}
void CFormSeparator::Paint(HDC) {}
void CFormSeparator::SetObject(IDispatch* object)
{
    if (object)
        object->AddRef();
    if (m_object)
        m_object->Release();
    m_object = object;
}
BOOL CFormSeparator::ApplyDescription(const char*, int)
{
    return FALSE;
}
void CFormSeparator::SetProperty(DescriptionRecord*, const char*, int, const char*, const char*, int, CTagTextParser*)
{
}

// ---- layout ------------------------------------------------------------------------
CG_IMPLEMENT_DYNAMIC(CFormLayout, CObject)
CG_IMPLEMENT_DYNAMIC(CFormLayoutWindow, CGWnd)

CFormLayout::CFormLayout(CForm* form, CFormControlsArray* controls) : m_form(form), m_controls(controls) {}
CFormLayout::~CFormLayout()
{
    for (CFormLayoutWindow* window : m_windows)
        delete window;
}
int32_t CFormLayout::Build()
{
    return -1;
}
void CFormLayout::CreateWindows() {}
void CFormLayout::Recalculate(int, int) {}
CFormLayoutWindow* CFormLayout::GetWindow(int32_t index) const
{
    return index >= 0 && index < GetCount() ? m_windows[static_cast<size_t>(index)] : nullptr;
}

CFormLayoutWindow::CFormLayoutWindow(int32_t index, int32_t leftBound, int32_t topBound, int32_t rightBound,
                                     int32_t bottomBound, CFormControlsArray* controls)
    : m_index(index), m_leftBound(leftBound), m_topBound(topBound), m_rightBound(rightBound),
      m_bottomBound(bottomBound), m_controls(controls)
{
}
CFormLayoutWindow::~CFormLayoutWindow() = default;
BOOL CFormLayoutWindow::Create(CForm*)
{
    return FALSE;
}
void CFormLayoutWindow::UpdateScrollBars() {}
BOOL CFormLayoutWindow::EnsureVisible(int, int, int, int, int)
{
    return FALSE;
}
int CFormLayoutWindow::ContentWidth() const
{
    return 0;
}
int CFormLayoutWindow::ContentHeight() const
{
    return 0;
}
LRESULT CFormLayoutWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CGWnd::WindowProc(message, wParam, lParam);
}
void CFormLayoutWindow::OnSize(UINT type, int cx, int cy)
{
    CGWnd::OnSize(type, cx, cy);
}
void CFormLayoutWindow::OnPaint()
{
    CGWnd::OnPaint();
}
void CFormLayoutWindow::OnHScroll(UINT code, int position, HWND bar)
{
    CGWnd::OnHScroll(code, position, bar);
}
void CFormLayoutWindow::OnVScroll(UINT code, int position, HWND bar)
{
    CGWnd::OnVScroll(code, position, bar);
}
void CFormLayoutWindow::OnMouseWheel(WPARAM wParam, LPARAM lParam)
{
    CGWnd::OnMouseWheel(wParam, lParam);
}
