/*
 * Runs one document window that hosts a view and the panes around it: rulers with a corner button,
 * or splitter bars with frozen panes. CreateDocumentWindow parks the view in m_pendingView, and
 * OnCreate, which runs inside Create, makes the view's window, takes the view over and builds the
 * panes. From then on window messages carry scroll, zoom, paper and band values to the rulers and
 * split positions to MoveSplit, and RecalcPanes places everything. Closing goes through
 * QueryClose, which can lead to SaveDocument and can keep the window open.
 */
#include "designer/childframe.h"

#include <algorithm>

#include "designer/app.h"
#include "designer/mainframe.h"
#include "designer/panes.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/winuser.h"
#include "report/reportview.h"
#include "report/templateview.h"
#include "ui/controls/button/button.h"
#include "ui/framework/wnd.h"

namespace {

constexpr UINT kRulerOriginMessage = 1128;
constexpr UINT kZoomMessage = 1147;
constexpr UINT kSplitXMessage = 1176;
constexpr UINT kSplitYMessage = 1177;
// These two are sent to the view, not handled here: MoveSplit sends one when its split leaves 0.
constexpr UINT kFreezeColumnsMessage = 1178;
constexpr UINT kFreezeRowsMessage = 1179;

CBv_MainFrame* MainFrameOf(const CGMDIChild* child)
{
    return dynamic_cast<CBv_MainFrame*>(child->GetMDIFrame());
}

}  // namespace

CG_BEGIN_MESSAGE_MAP(CBv_ChildFrame, CGMDIChild)
CG_ON_MESSAGE(kQueryCloseMessage, QueryClose)
CG_ON_MESSAGE(kHoldsTemplateMessage, HoldsTemplate)
CG_ON_MESSAGE(kIsTemplateWindowMessage, AnswerIsTemplate)
CG_ON_MESSAGE(CCListView::kRulerScrollMessage, OnRulerScroll)
CG_ON_MESSAGE(kRulerOriginMessage, OnRulerOrigin)
CG_ON_MESSAGE(CCListView::kRulerPaperMessage, OnRulerPaper)
CG_ON_MESSAGE(CBlankovarTemplateView::kRulerBandMessage, OnRulerBand)
CG_ON_MESSAGE(CBlankovarTemplateView::kRulerClearMessage, OnRulerClear)
CG_ON_MESSAGE(kZoomMessage, OnZoom)
CG_ON_MESSAGE(kSplitXMessage, OnSplitX)
CG_ON_MESSAGE(kSplitYMessage, OnSplitY)
CG_ON_COMMAND(57642, OnSelectAll)
CG_ON_COMMAND(kCornerButtonId, OnSelectAll)
CG_END_MESSAGE_MAP()

CBv_ChildFrame::CBv_ChildFrame() = default;

CBv_ChildFrame::~CBv_ChildFrame()
{
    // The panes were given a pointer to the view, so they go first. OnCreate clears m_pendingView
    // when it fills m_view, so the two deletes below do not meet the same view.
    DestroyPanes();
    // A view whose window was never made is still ours.
    delete m_pendingView;
    if (m_ownsView)
        delete m_view;
}

void CBv_ChildFrame::DestroyPanes()
{
    // Deleting null does nothing, so a set of panes that CreatePanes left half made is handled as
    // well. The pointers are cleared afterwards because the layout and the message handlers take a
    // non-null pointer for a live pane.
    delete m_hRuler;
    delete m_vRuler;
    delete m_corner;
    delete m_hSplitter;
    delete m_vSplitter;
    delete m_topFixed;
    delete m_leftFixed;
    m_hRuler = m_vRuler = nullptr;
    m_corner = nullptr;
    m_hSplitter = m_vSplitter = nullptr;
    m_topFixed = m_leftFixed = nullptr;
}

int CBv_ChildFrame::BandWidth()
{
    return GetSystemMetrics(SM_CXEDGE) + 20;
}

CBlankovarTemplateView* CBv_ChildFrame::TemplateView() const
{
    // The flag is tested before the type, so at most one of TemplateView and ReportView is
    // non-null. Both are null until OnCreate has set m_view.
    return m_isTemplate ? dynamic_cast<CBlankovarTemplateView*>(m_view) : nullptr;
}

CBlankovarView* CBv_ChildFrame::ReportView() const
{
    return m_isTemplate ? nullptr : dynamic_cast<CBlankovarView*>(m_view);
}

bool CBv_ChildFrame::CreateDocumentWindow(CGMDIFrame* mainFrame, CCListView* view, bool isTemplate, const char* title)
{
    // Both members must be set before Create: OnCreate runs inside it and takes the view from
    // m_pendingView, and CreatePanes reads m_isTemplate through TemplateView.
    m_isTemplate = isTemplate;
    m_pendingView = view;
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW;
    RECT area{0, 0, 600, 400};
    if (mainFrame && mainFrame->GetClientHandle())
        ::GetClientRect(mainFrame->GetClientHandle(), &area);
    return Create(nullptr, title ? title : "", style, area, mainFrame, nullptr) && m_view;
}

int CBv_ChildFrame::OnCreate(CREATESTRUCTA* cs)
{
    if (CGMDIChild::OnCreate(cs) == -1)
        return -1;
    CCListView* view = m_pendingView;
    if (!view)
        return -1;
    // The view starts with no size and gets its place from RecalcPanes below. Until this call
    // succeeds m_pendingView still holds the view, so the destructor deletes it after a failure.
    if (!view->CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0, 0, 0, 0, this, CG_ID_CLIENT))
        return -1;
    // The window owns the view from now on.
    m_pendingView = nullptr;
    m_view = view;
    const auto* report = dynamic_cast<CBlankovarView*>(view);
    m_ownsView = !(report && report->m_deleteWithWindow);
    SetActiveView(view);
    if (!CreatePanes())
        return -1;
    RecalcPanes(true);
    return 0;
}

bool CBv_ChildFrame::CreatePanes()
{
    HWND viewWnd = m_view->GetSafeHwnd();
    // The view's own answer picks the panes, not m_isTemplate. Only one of the two sets is made,
    // and RecalcPanes tells them apart by which pointers are set.
    if (::SendMessageA(viewWnd, CCListView::kIsDesignViewMessage, 0, 0)) {
        m_hRuler = new CBlankovarRuler;
        m_vRuler = new CBlankovarRuler;
        m_vRuler->SetVertical(true);
        m_corner = new CCButton;
        if (!m_hRuler->CreateRuler(this, m_view) || !m_vRuler->CreateRuler(this, m_view) ||
            !m_corner->CreateButton(this, kCornerButtonId))
            return false;
        const CLVDocument& doc = m_view->Doc();
        m_hRuler->SetSkipPosition(doc.m_page.paperWidth);
        m_vRuler->SetSkipPosition(doc.m_page.paperHeight);
        m_view->m_ruler = m_hWnd;
        ::ShowWindow(m_hRuler->GetSafeHwnd(), SW_SHOW);
        ::ShowWindow(m_vRuler->GetSafeHwnd(), SW_SHOW);
        // The sections the template already has.
        if (CBlankovarTemplateView* t = TemplateView()) {
            // Both rulers must exist by now, since OnRulerBand refuses a band whose ruler is null.
            t->SendSectionBands(false);
            t->SendSectionBands(true);
        }
        return true;
    }
    m_vSplitter = new CBlankovarSplitter(true, m_view);
    m_hSplitter = new CBlankovarSplitter(false, m_view);
    m_leftFixed = new CBlankovarFixed(true, m_view);
    m_topFixed = new CBlankovarFixed(false, m_view);
    if (!m_vSplitter->CreateSplitter(this) || !m_hSplitter->CreateSplitter(this) || !m_leftFixed->CreatePane(this) ||
        !m_topFixed->CreatePane(this))
        return false;
    for (CGWnd* pane : {static_cast<CGWnd*>(m_vSplitter), static_cast<CGWnd*>(m_hSplitter),
                        static_cast<CGWnd*>(m_leftFixed), static_cast<CGWnd*>(m_topFixed)})
        ::ShowWindow(pane->GetSafeHwnd(), SW_SHOW);
    m_view->m_ruler = m_hWnd;
    return true;
}

void CBv_ChildFrame::RecalcLayout(BOOL)
{
    // The base class's layout is not called: this window places its children itself.
    RecalcPanes(true);
}

void CBv_ChildFrame::RecalcPanes(bool moveView)
{
    if (!m_hWnd)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int cw = client.right, ch = client.bottom;
    // Passes over a pane that has no window and turns a negative size, as a very small client area
    // gives, into 0.
    auto place = [](CGWnd* wnd, int x, int y, int w, int h) {
        if (wnd && wnd->GetSafeHwnd())
            ::MoveWindow(wnd->GetSafeHwnd(), x, y, std::max(0, w), std::max(0, h), TRUE);
    };
    RECT viewRect{};
    if (m_hRuler) {
        // With an SM_CXEDGE of 2 the band is 22 pixels. In a client area of 600 by 400 the
        // horizontal ruler is then 578 by 22, the vertical one 22 by 378, and the corner button
        // fills the 22 by 22 square where they meet.
        const int w = BandWidth();
        place(m_hRuler, w, 0, cw - w, w);
        place(m_vRuler, 0, w, w, ch - w);
        place(m_corner, 0, 0, w, w);
        viewRect = RECT{w, w, cw, ch};
    } else if (m_hSplitter) {
        // With a client area of 600 by 400 and splits at 100 and 50, the horizontal bar is 500 by
        // 5 and the vertical one 5 by 350, both starting at (100, 50). The left pane is 100 by 345
        // at (0, 55), the top pane 495 by 50 at (105, 0), and the view takes the rest from (105,
        // 55).
        const int x = m_splitX, y = m_splitY, t = kSplitterThickness;
        place(m_hSplitter, x, y, cw - x, t);
        place(m_vSplitter, x, y, t, ch - y);
        place(m_leftFixed, 0, y + t, x, ch - y - t);
        place(m_topFixed, x + t, 0, cw - x - t, y);
        viewRect = RECT{x + t, y + t, cw, ch};
    } else {
        viewRect = client;
    }
    if (moveView && m_view && m_view->GetSafeHwnd())
        ::MoveWindow(m_view->GetSafeHwnd(), viewRect.left, viewRect.top,
                     std::max<int>(0, viewRect.right - viewRect.left), std::max<int>(0, viewRect.bottom - viewRect.top),
                     TRUE);
}

void CBv_ChildFrame::OnSize(UINT type, int cx, int cy)
{
    CGMDIChild::OnSize(type, cx, cy);
    RecalcPanes(true);
}

void CBv_ChildFrame::MoveSplit(bool x, int screen)
{
    // Only one axis is wanted, so the value fills both and the other result is ignored.
    POINT point{screen, screen};
    ::ScreenToClient(m_hWnd, &point);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int coordinate = x ? point.x : point.y;
    int& split = x ? m_splitX : m_splitY;
    // A position within the bar's thickness of the edge closes the split, and a wider one is held
    // to half the client area. In a client area 600 wide, 5 gives 0, 6 gives 6 and 400 gives 300.
    if (coordinate > kSplitterThickness) {
        // Sent only when the split opens from 0, before the new position is stored. Dragging an
        // open split further does not send it again.
        if (split == 0 && m_view && m_view->GetSafeHwnd())
            ::SendMessageA(m_view->GetSafeHwnd(), x ? kFreezeColumnsMessage : kFreezeRowsMessage, 0, 0);
        split = std::min(coordinate, (x ? client.right : client.bottom) / 2);
    } else {
        split = 0;
    }
    RecalcPanes(true);
    if (m_leftFixed)
        ::InvalidateRect(m_leftFixed->GetSafeHwnd(), nullptr, TRUE);
    if (m_topFixed)
        ::InvalidateRect(m_topFixed->GetSafeHwnd(), nullptr, TRUE);
}

LRESULT CBv_ChildFrame::OnSplitX(WPARAM x, LPARAM)
{
    // The cast through 32 bits keeps the sign: screen coordinates are negative on a monitor to the
    // left of the primary one.
    MoveSplit(true, static_cast<int>(static_cast<int32_t>(x)));
    return 0;
}

LRESULT CBv_ChildFrame::OnSplitY(WPARAM y, LPARAM)
{
    MoveSplit(false, static_cast<int>(static_cast<int32_t>(y)));
    return 0;
}

LRESULT CBv_ChildFrame::HoldsTemplate(WPARAM, LPARAM code)
{
    const char* text = reinterpret_cast<const char*>(code);
    // A window whose template has no code yet matches nothing, not even a blank code.
    if (!m_isTemplate || !text || m_templateCode.IsBlank())
        return 0;
    return m_templateCode.CompareNoCase(text) == 0 ? 1 : 0;
}

LRESULT CBv_ChildFrame::AnswerIsTemplate(WPARAM, LPARAM)
{
    return m_isTemplate ? 1 : 0;
}

LRESULT CBv_ChildFrame::OnRulerScroll(WPARAM, LPARAM pair)
{
    // The message carries a pointer to two integers, the horizontal value first. The rulers are
    // made as a pair, so testing m_hRuler covers both. The origin and paper handlers work the same
    // way.
    const auto* p = reinterpret_cast<const int32_t*>(pair);
    if (p && m_hRuler) {
        m_hRuler->SetScrollPosition(p[0]);
        m_vRuler->SetScrollPosition(p[1]);
    }
    for (CBlankovarFixed* pane : {m_leftFixed, m_topFixed})
        if (pane && pane->GetSafeHwnd())
            ::InvalidateRect(pane->GetSafeHwnd(), nullptr, TRUE);
    return 0;
}

LRESULT CBv_ChildFrame::OnRulerOrigin(WPARAM, LPARAM pair)
{
    const auto* p = reinterpret_cast<const int32_t*>(pair);
    if (p && m_hRuler) {
        m_hRuler->SetPixelOffset(p[0]);
        m_vRuler->SetPixelOffset(p[1]);
    }
    return 0;
}

LRESULT CBv_ChildFrame::OnRulerPaper(WPARAM, LPARAM pair)
{
    const auto* p = reinterpret_cast<const int32_t*>(pair);
    if (p && m_hRuler) {
        m_hRuler->SetSkipPosition(p[0]);
        m_vRuler->SetSkipPosition(p[1]);
    }
    return 0;
}

// The flag is the section's: vertical sections are bands of columns, so
// they mark the horizontal ruler, and rows the vertical one.
CBlankovarRuler* CBv_ChildFrame::RulerOfSections(bool verticalSections) const
{
    return verticalSections ? m_hRuler : m_vRuler;
}

LRESULT CBv_ChildFrame::OnRulerBand(WPARAM vertical, LPARAM band)
{
    CBlankovarRuler* ruler = RulerOfSections(vertical != 0);
    const auto* b = reinterpret_cast<const int32_t*>(band);
    // The band is three integers handed to the ruler unchanged. The sender gets 1 only if the
    // ruler took the band; a report window has no rulers and answers 0.
    if (!ruler || !b || !ruler->InsertBand(b[0], b[1], b[2]))
        return 0;
    ::InvalidateRect(ruler->GetSafeHwnd(), nullptr, TRUE);
    return 1;
}

LRESULT CBv_ChildFrame::OnRulerClear(WPARAM vertical, LPARAM)
{
    CBlankovarRuler* ruler = RulerOfSections(vertical != 0);
    if (ruler) {
        ruler->ClearBands();
        ::InvalidateRect(ruler->GetSafeHwnd(), nullptr, TRUE);
    }
    return 0;
}

LRESULT CBv_ChildFrame::OnZoom(WPARAM zoom, LPARAM)
{
    const int32_t percent = static_cast<int32_t>(zoom);
    // Zooms below 10 percent are ignored and the rulers keep the zoom they had.
    if (percent > 9 && m_hRuler) {
        m_hRuler->SetZoom(percent);
        m_vRuler->SetZoom(percent);
    }
    return 0;
}

void CBv_ChildFrame::OnSelectAll()
{
    if (m_view && m_view->GetSafeHwnd()) {
        ::SendMessageA(m_view->GetSafeHwnd(), CCListView::kSelectAllMessage, 0, 0);
        ::SetFocus(m_view->GetSafeHwnd());
    }
}

bool CBv_ChildFrame::SaveDocument(const char* name, const char* code, bool asTemplate)
{
    if (!asTemplate) {
        CBlankovarView* report = ReportView();
        // An empty name goes on as null, so SaveAs sees one form of "no name" and not two.
        return report && report->SaveAs(name && *name ? name : nullptr);
    }
    CBlankovarTemplateView* view = TemplateView();
    if (!view)
        return false;
    // The code that comes back is kept, not the one passed in. A blank one means that the template
    // was not saved.
    const CString saved = view->SaveTemplate(name, code);
    m_templateCode = saved;
    // The saved template has named its document and the window's caption.
    if (!saved.IsBlank())
        m_templateName = name;
    // A failed save keeps the template modified.
    return !saved.IsBlank() && !view->IsModified();
}

int CBv_ChildFrame::AskSaveChanges(const char* caption)
{
    CBlankovarApp* app = GetBlankovarApp();
    // Without an application there is nobody to ask. The answer is then Cancel, so QueryClose
    // keeps the window and its edits.
    return app ? app->Ask("Сохранить изменения?", caption, MB_YESNOCANCEL | MB_ICONQUESTION) : IDCANCEL;
}

bool CBv_ChildFrame::AskTemplateName(CString* name, CString* code)
{
    CBlankovarApp* app = GetBlankovarApp();
    return app && app->AskTemplate(true, name, code);
}

LRESULT CBv_ChildFrame::QueryClose(WPARAM, LPARAM)
{
    CBlankovarTemplateView* view = TemplateView();
    // Only a modified template is asked about; a report window may always close.
    if (!view || !view->IsModified())
        return 1;
    char title[512] = {};
    ::GetWindowTextA(m_hWnd, title, sizeof title);
    const CString caption = CString("Сохранение ") + title;
    const int answer = AskSaveChanges(caption);
    if (answer == IDCANCEL)
        return 0;
    if (answer == IDNO)
        return 1;
    // The name kept by this window goes first, and the document's own name serves while that is
    // empty.
    CString name = m_templateName.IsEmpty() ? view->TemplateDoc().m_templateName : m_templateName;
    CString code = m_templateCode;
    if (code.IsBlank()) {
        // A cancelled dialog or a blank name keeps the window open, and neither member has been
        // changed by then.
        if (!AskTemplateName(&name, &code) || name.IsBlank())
            return 0;
        m_templateCode = code;
        m_templateName = name;
    }
    HWND viewWnd = view->GetSafeHwnd();
    ::ShowWindow(viewWnd, SW_HIDE);
    if (CGMDIFrame* frame = GetMDIFrame())
        ::SendMessageA(frame->GetSafeHwnd(), CGM_STATUSTEXT, 0, reinterpret_cast<LPARAM>(""));
    // The view was hidden for the save and stays hidden on success, since the caller may now close
    // the window.
    if (SaveDocument(name, code, true))
        return 1;
    // The edits stay: the window stays open with its view shown again.
    ::ShowWindow(viewWnd, SW_SHOW);
    return 0;
}

void CBv_ChildFrame::OnClose()
{
    // The question comes before anything is closed, so Cancel or a failed save leaves the window
    // as it was.
    if (!QueryClose())
        return;
    CBv_MainFrame* main = MainFrameOf(this);
    const bool onlyReport = !m_isTemplate && main && main->GetChildCount() == 1;
    if (onlyReport) {
        // Closing the designer's last window, a report, ends the designer.
        ::PostMessageA(main->GetSafeHwnd(), WM_CLOSE, 0, 0);
        // The message is posted, not sent, so this handler returns before the main frame starts to
        // close. This window is left for that close to take down.
        return;
    }
    // Closing can end this object, so from here on only the local main is used and no member is
    // touched. The main frame's window is checked as well before it is called.
    CGMDIChild::OnClose();
    if (main && IsWindow(main->GetSafeHwnd()))
        main->UpdateErrorListState();
}

void CBv_ChildFrame::OnMDIActivate(BOOL activate, HWND activated, HWND deactivated)
{
    CGMDIChild::OnMDIActivate(activate, activated, deactivated);
    if (activate)
        if (CBv_MainFrame* main = MainFrameOf(this))
            main->UpdateErrorListState();
}

void CBv_ChildFrame::OnDestroy()
{
    // An owned view outlives this window until the destructor runs, so it must not keep the handle
    // of a destroyed window.
    if (m_view)
        m_view->m_ruler = nullptr;
    CGMDIChild::OnDestroy();
}
