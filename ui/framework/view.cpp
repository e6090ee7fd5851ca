// CGView: creation rules, the paint entry, activation within the frame and
// the splitter's shared scroll bars.
#include "ui/framework/view.h"

#include "platform/window/scrollinfo.h"
#include "ui/framework/dc.h"
#include "ui/framework/frame.h"
#include "ui/framework/wndclass.h"

#include <cstring>

// Ties a child window to the frame around it, from creation to destruction. Painting enters
// through OnDraw with a CGDC, which prepares a wrapper and passes its HDC to the OnDraw a view
// overrides; printing reaches that same function through OnPrint. The frame holds the active view:
// a click sets it through OnMouseActivate, and OnDestroy clears it again. The pane's control id
// tells GetScrollBarCtrl which of the splitter's bars serves a view.
CG_IMPLEMENT_DYNCREATE(CGScrollBar, CGWnd)
CG_IMPLEMENT_DYNCREATE(CGView, CGWindow)

CGScrollBar::~CGScrollBar()
{
    if (m_hWnd)
        DestroyWindow();
}

CGView::CGView() = default;

CGView::~CGView() = default;

BOOL CGView::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!(cs.style & WS_CHILD))
        return FALSE;
    if (!cs.lpszClass)
        cs.lpszClass = CG_WNDCLASS_VIEW;
    if (cs.style & WS_BORDER) {
        cs.style &= ~static_cast<LONG>(WS_BORDER);
        cs.dwExStyle |= WS_EX_CLIENTEDGE;
    }
    return TRUE;
}

void CGView::CalcWindowRect(RECT* rect, UINT adjustType)
{
    if (adjustType == 0 || !m_hWnd || !rect) {
        CGWnd::CalcWindowRect(rect, adjustType);
        return;
    }
    const DWORD style = static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE));
    // The style goes in as 0, so only the extended style's edges widen the rectangle. The scroll
    // bars are added below, each one pixel narrower when WS_BORDER is set.
    AdjustWindowRectEx(rect, 0, FALSE, static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_EXSTYLE)));
    const int border = (style & WS_BORDER) ? 1 : 0;
    if (style & WS_VSCROLL)
        rect->right += GetSystemMetrics(SM_CXVSCROLL) - border;
    if (style & WS_HSCROLL)
        rect->bottom += GetSystemMetrics(SM_CYHSCROLL) - border;
}

void CGView::OnDraw(CGDC* dc, const RECT&, const RECT&)
{
    if (!dc || !dc->m_hDC)
        return;
    CGDC wrapper;
    wrapper.Attach(dc->m_hDC);
    wrapper.m_bPrinting = dc->m_bPrinting;
    OnPrepareDC(&wrapper, nullptr);
    OnDraw(wrapper.m_hDC);
    // The DC still belongs to the caller; without this the wrapper's destructor would delete it.
    wrapper.Detach();
}

void CGView::OnPrepareDC(CGDC*, CGPrintInfo* info)
{
    // From page 2 on, an unknown last page (0xFFFF) clears the flag and ends the print loop, so a
    // view without page ranges prints one page unless it overrides this or GetLastPage.
    if (info)
        info->m_continuePrinting = GetLastPage(info) != 0xFFFF || info->m_currentPage == 1;
}

void CGView::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

void CGView::OnActivateView(BOOL activate, CGView* activated, CGView*)
{
    if (!activate || activated != this || !m_hWnd)
        return;
    if (!HasFocusWithin(FALSE))
        ::SetFocus(m_hWnd);
}

void CGView::OnUpdate(CGView*, LPARAM, CObject*)
{
    Invalidate(TRUE);
}

void CGView::OnPrint(CGDC* dc, CGPrintInfo*)
{
    if (dc && dc->m_hDC)
        OnDraw(dc->m_hDC);
}

void CGView::OnEndPrintPreview(CGDC* dc, CGPrintInfo* info, POINT, CGView* preview)
{
    OnEndPrinting(dc, info);
    // OnEndPrinting is virtual and may already have destroyed the preview, so the pointer is
    // checked against the live objects before it is used.
    if (preview && IsLiveObject(preview) && preview->m_hWnd)
        preview->DestroyWindow();
}

int32_t CGView::GetLastPage(CGPrintInfo* info)
{
    return info ? LastPageOfRanges(info->m_pageRanges, info->m_pageRangeCount) : 0xFFFF;
}

int32_t CGView::GetFirstPage(CGPrintInfo* info)
{
    return info ? FirstPageOfRanges(info->m_pageRanges, info->m_pageRangeCount) : 1;
}

CGWnd* CGView::GetScrollBarCtrl(int bar) const
{
    if (!m_hWnd)
        return nullptr;
    const DWORD style = static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE));
    if ((bar == SB_HORZ && (style & WS_HSCROLL)) || (bar == SB_VERT && (style & WS_VSCROLL)) ||
        (bar != SB_HORZ && bar != SB_VERT))
        return nullptr;
    CGWnd* splitter = GetParentSplitter(this, TRUE);
    const UINT id = static_cast<UINT>(GetDlgCtrlID(m_hWnd));
    if (!splitter || id < 0xE900u || id > 0xE9FFu)
        return nullptr;
    // The low hex digit of the pane id picks the horizontal bar, the next digit the vertical one:
    // pane 0xE912 gets 0xEA02 for SB_HORZ and 0xEA11 for SB_VERT.
    const UINT barId = bar == SB_HORZ ? (0xEA00u | (id & 0xFu)) : (0xEA10u + ((id - 0xE900u) >> 4));
    return CGWnd::FromHandle(GetDlgItem(splitter->m_hWnd, static_cast<int>(barId)));
}

CGWnd* CGView::GetParentSplitter(const CGWnd* view, BOOL anyLevel)
{
    if (!view || !view->m_hWnd)
        return nullptr;
    HWND parent = GetParent(view->m_hWnd);
    char name[64] = {};
    if (!parent || !GetClassNameA(parent, name, sizeof name) || std::strcmp(name, CG_WNDCLASS_SPLITTER) != 0)
        return nullptr;
    if (!anyLevel)
        for (HWND up = parent; up; up = GetParent(up))
            if (IsIconic(up))
                return nullptr;
    return CGWnd::FromHandle(parent);
}

CGFrame* CGView::GetParentViewFrame() const
{
    return dynamic_cast<CGFrame*>(GetParentFrame());
}

void CGView::OnDestroy()
{
    // The frame must drop its pointer now, because PostNcDestroy may delete this object.
    if (CGFrame* frame = GetParentViewFrame(); frame && frame->GetActiveView() == this)
        frame->SetActiveView(nullptr, FALSE);
    Default();
}

int CGView::OnMouseActivate(HWND top, UINT hitTest, UINT message)
{
    const int answer = CGWindow::OnMouseActivate(top, hitTest, message);
    if (answer == MA_NOACTIVATE || answer == MA_NOACTIVATEANDEAT)
        return answer;
    CGFrame* frame = GetParentViewFrame();
    if (!frame)
        return answer;
    if (frame->GetActiveView() == this) {
        HWND focus = GetFocus();
        // The view is already the active one but the focus lies outside it, so only the focus step
        // is repeated.
        if (focus != m_hWnd && !IsChild(m_hWnd, focus))
            OnActivateView(TRUE, this, this);
    } else {
        frame->SetActiveView(this, TRUE);
    }
    return answer;
}

void CGView::PostNcDestroy()
{
    if (m_autoDelete)
        delete this;
}
