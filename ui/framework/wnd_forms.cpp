// The forms identity of every window: the rectangle the forms engine keeps
// with its limits, creation on a form, the window state, the scroll bar
// mode, the automation object and the form's popup menu. What needs the
// forms engine itself (events, descriptions, scripts) goes through the
// forms link (formslink.h).
#include <algorithm>

#include "core/base/object.h"
#include "platform/ole/oleauto.h"
#include "ui/framework/formslink.h"
#include "ui/framework/menuitems.h"
#include "ui/framework/scrollbar/scrollctrl.h"
#include "ui/framework/wnd.h"

namespace {

const CGFormsLink* g_formsLink = nullptr;

int ClampToLimits(int value, int minimum, int maximum)
{
    if (minimum >= 0 && value < minimum)
        value = minimum;
    if (maximum >= 0 && value > maximum)
        value = maximum;
    return value;
}

bool WithinLimits(int value, int minimum, int maximum)
{
    return !(minimum >= 0 && value < minimum) && !(maximum >= 0 && value > maximum);
}

BOOL FireOn(CGWnd* receiver, int event, CGWnd* sender)
{
    if (!g_formsLink || !g_formsLink->fireEvent)
        return TRUE;
    return g_formsLink->fireEvent(receiver, event, sender);
}

}  // namespace

void SetFormsLink(const CGFormsLink* link)
{
    g_formsLink = link;
}

const CGFormsLink* GetFormsLink()
{
    return g_formsLink;
}

BOOL FireFormEventArgs(CGWnd* receiver, int event, CGWnd* sender, int count, const int* args)
{
    if (!g_formsLink || !g_formsLink->fireEventArgs || !receiver || !sender)
        return TRUE;
    return g_formsLink->fireEventArgs(receiver, event, sender, count, args);
}

BOOL CGWnd::CreateInForm(CGWnd* form, CGWnd* parent, BOOL show)
{
    m_ownerForm = form;
    m_owner = form;
    const DWORD style = m_windowStyle ? m_windowStyle : 0x56010000u;
    const bool showAfter = show && (style & WS_VISIBLE);
    const char* className = m_windowClassName.IsEmpty() ? nullptr : m_windowClassName.GetText();
    if (!CreateEx(m_windowExStyle, m_caption.GetText(), style & 0xEFFFFFFEu, m_createLeft, m_createTop, m_createWidth,
                  m_createHeight, parent, static_cast<UINT>(m_controlId), nullptr, className))
        return FALSE;
    if (!FireOn(form, kEventInit, this)) {
        if (IsLiveObject(this) && m_hWnd)
            DestroyWindow();
        return FALSE;
    }
    if (!IsLiveObject(this) || !m_hWnd)
        return FALSE;
    if (showAfter) {
        static const int kShow[3] = {SW_SHOWNOACTIVATE, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED};
        ::ShowWindow(m_hWnd, kShow[std::clamp(m_windowState, 0, 2)]);
    }
    return TRUE;
}

BOOL CGWnd::ApplyObjectDescriptions()
{
    if (!g_formsLink || !g_formsLink->applyObjectDescriptions)
        return FALSE;
    return g_formsLink->applyObjectDescriptions(this);
}

void CGWnd::RunExpression(UINT id, const char* text)
{
    if (g_formsLink && g_formsLink->runExpression)
        g_formsLink->runExpression(this, id, text);
}

BOOL CGWnd::MoveFocusToControl(CGWnd* control)
{
    if (!IsLiveObject(control) || !control->m_hWnd)
        return FALSE;
    control->SetFocus();
    return TRUE;
}

void CGWnd::ReportRect()
{
    if (IsLiveObject(m_ownerForm))
        m_ownerForm->ReportControlRect(m_objectName.GetText(), m_left, m_top, m_width, m_height);
}

BOOL CGWnd::MoveWindowClamped(int x, int y, int width, int height, BOOL repaint)
{
    if (width < 0 || height < 0) {
        int currentWidth = m_width;
        int currentHeight = m_height;
        if (m_hWnd) {
            RECT window{};
            RECT client{};
            ::GetWindowRect(m_hWnd, &window);
            ::GetClientRect(m_hWnd, &client);
            currentWidth = (window.right - window.left) - (client.right - client.left) + m_clientSize.cx;
            currentHeight = (window.bottom - window.top) - (client.bottom - client.top) + m_clientSize.cy;
        }
        if (width < 0)
            width = currentWidth;
        if (height < 0)
            height = currentHeight;
    }
    m_left = ClampToLimits(x, m_minLeft, m_maxLeft);
    m_top = ClampToLimits(y, m_minTop, m_maxTop);
    m_width = ClampToLimits(width, m_minWidth, m_maxWidth);
    m_height = ClampToLimits(height, m_minHeight, m_maxHeight);
    ReportRect();
    if (!m_hWnd)
        return FALSE;
    return ::MoveWindow(m_hWnd, m_left, m_top, m_width, m_height, repaint);
}

BOOL CGWnd::SetWindowPosClamped(HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    if (!(flags & SWP_NOMOVE)) {
        x = ClampToLimits(x, m_minLeft, m_maxLeft);
        y = ClampToLimits(y, m_minTop, m_maxTop);
        m_left = x;
        m_top = y;
        if (!(flags & SWP_NOSIZE)) {
            cx = ClampToLimits(cx, m_minWidth, m_maxWidth);
            cy = ClampToLimits(cy, m_minHeight, m_maxHeight);
            m_width = cx;
            m_height = cy;
        }
        ReportRect();
    }
    if (!m_hWnd)
        return FALSE;
    return ::SetWindowPos(m_hWnd, insertAfter, x, y, cx, cy, flags);
}

void CGWnd::SetRectClamped(int x, int y, int width, int height, BOOL moveNow, BOOL report)
{
    if (width < 0)
        width = m_width;
    if (height < 0)
        height = m_height;
    m_left = ClampToLimits(x, m_minLeft, m_maxLeft);
    m_top = ClampToLimits(y, m_minTop, m_maxTop);
    m_width = ClampToLimits(width, m_minWidth, m_maxWidth);
    m_height = ClampToLimits(height, m_minHeight, m_maxHeight);
    if (report)
        ReportRect();
    if (moveNow)
        MoveWindowClamped(m_left, m_top, m_width, m_height, TRUE);
}

BOOL CGWnd::SetLeftChecked(int value)
{
    if (!WithinLimits(value, m_minLeft, m_maxLeft))
        return FALSE;
    m_left = value;
    ReportRect();
    return TRUE;
}

BOOL CGWnd::SetTopChecked(int value)
{
    if (!WithinLimits(value, m_minTop, m_maxTop))
        return FALSE;
    m_top = value;
    ReportRect();
    return TRUE;
}

BOOL CGWnd::SetWidthChecked(int value)
{
    if (!WithinLimits(value, m_minWidth, m_maxWidth))
        return FALSE;
    m_width = value;
    ReportRect();
    return TRUE;
}

BOOL CGWnd::SetHeightChecked(int value)
{
    if (!WithinLimits(value, m_minHeight, m_maxHeight))
        return FALSE;
    m_height = value;
    ReportRect();
    return TRUE;
}

BOOL CGWnd::SetLeftAndMove(int value)
{
    if (!SetLeftChecked(value))
        return FALSE;
    MoveWindowClamped(m_left, m_top, m_width, m_height, TRUE);
    return TRUE;
}

BOOL CGWnd::SetTopAndMove(int value)
{
    if (!SetTopChecked(value))
        return FALSE;
    MoveWindowClamped(m_left, m_top, m_width, m_height, TRUE);
    return TRUE;
}

BOOL CGWnd::SetWidthAndMove(int value)
{
    if (!SetWidthChecked(value))
        return FALSE;
    MoveWindowClamped(m_left, m_top, m_width, m_height, TRUE);
    return TRUE;
}

BOOL CGWnd::SetHeightAndMove(int value)
{
    if (!SetHeightChecked(value))
        return FALSE;
    MoveWindowClamped(m_left, m_top, m_width, m_height, TRUE);
    return TRUE;
}

void CGWnd::StoreLeftInForm(int value)
{
    if (IsLiveObject(m_ownerForm))
        m_ownerForm->StoreControlDesignValue(m_objectName.GetText(), 0, value);
}

void CGWnd::StoreTopInForm(int value)
{
    if (IsLiveObject(m_ownerForm))
        m_ownerForm->StoreControlDesignValue(m_objectName.GetText(), 1, value);
}

void CGWnd::StoreWidthInForm(int value)
{
    if (IsLiveObject(m_ownerForm))
        m_ownerForm->StoreControlDesignValue(m_objectName.GetText(), 2, value);
}

void CGWnd::StoreHeightInForm(int value)
{
    if (IsLiveObject(m_ownerForm))
        m_ownerForm->StoreControlDesignValue(m_objectName.GetText(), 3, value);
}

void CGWnd::SetAnchor(int flags, double left, double top, double width, double height)
{
    if (!IsLiveObject(m_ownerForm))
        return;
    const double factors[4] = {left, top, width, height};
    const RECT rect{m_left, m_top, m_left + m_width, m_top + m_height};
    m_ownerForm->SetControlAnchor(m_objectName.GetText(), flags, factors, rect);
}

int CGWnd::GetAnchor() const
{
    return IsLiveObject(m_ownerForm) ? m_ownerForm->GetControlAnchor(m_objectName.GetText()) : 0;
}

int CGWnd::GetLayoutWidth() const
{
    return m_hWnd ? m_width : m_createWidth;
}

int CGWnd::GetLayoutHeight() const
{
    return m_hWnd ? m_height : m_createHeight;
}

void CGWnd::SetScrollBarsMode(int mode)
{
    m_scrollBarsMode = mode;
    if (mode & 1) {
        AddEmbeddedScrollBar(SB_VERT, FALSE);
    } else if (m_vScrollBar) {
        delete m_vScrollBar;
        m_vScrollBar = nullptr;
    }
    if (m_hScrollBar) {
        delete m_hScrollBar;
        m_hScrollBar = nullptr;
    }
    LayoutScrollBars(TRUE);
}

void CGWnd::SetWindowStateValue(int state)
{
    m_windowState = std::clamp(state, 0, 2);
    if (!m_hWnd)
        return;
    const bool zoomed = ::IsZoomed(m_hWnd) != FALSE;
    const bool iconic = ::IsIconic(m_hWnd) != FALSE;
    if (m_windowState == 0 && (zoomed || iconic))
        ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    else if (m_windowState == 1 && !iconic)
        ::ShowWindow(m_hWnd, SW_SHOWMINIMIZED);
    else if (m_windowState == 2 && !zoomed)
        ::ShowWindow(m_hWnd, SW_SHOWMAXIMIZED);
}

void CGWnd::SetWindowObject(IDispatch* object)
{
    if (object == m_windowObject)
        return;
    IDispatch* previous = m_windowObjectHeld ? m_windowObject : nullptr;
    m_windowObject = object;
    m_windowObjectHeld = FALSE;
    if (object && m_hWnd) {
        object->AddRef();
        m_windowObjectHeld = TRUE;
    }
    if (previous)
        previous->Release();
}

BOOL CGWnd::TrackFormPopupMenu()
{
    if (!m_hWnd)
        return FALSE;
    CGWnd* form = IsLiveObject(m_ownerForm) ? m_ownerForm : nullptr;
    if (!form) {
        SetFocus();
    } else {
        if (!form->MoveFocusToControl(this) || !IsLiveObject(this))
            return FALSE;
        if (!FireOn(form, kEventBeforeActivatePopup, this) || !IsLiveObject(this))
            return FALSE;
    }
    if (!RunPopupMenu())
        return FALSE;
    if (form && IsLiveObject(this) && IsLiveObject(form))
        FireOn(form, kEventAfterDeactivatePopup, this);
    return TRUE;
}
