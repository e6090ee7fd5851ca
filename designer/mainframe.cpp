/*
 * Runs the designer's top-level window: it prepares the window class and menu, creates the bars,
 * opens templates and reports as MDI children, and answers commands and private messages. Most
 * command handlers start from the active child, take its view through ActiveListView and then call
 * the view or ask it by SendMessage. Whether a report wants the error list is kept in its child's
 * m_showErrorList, and ShowErrorList makes the one docked list follow that flag. Work that has to
 * wait for the window, such as building the palette or resetting the zoom box, is posted and comes
 * back through WindowProc.
 */
#include "designer/mainframe.h"

#include "core/logs/errorlog.h"
#include "designer/app.h"
#include "designer/childframe.h"
#include "designer/errorlist.h"
#include "designer/message_windows.h"
#include "platform/window/winuser.h"
#include "report/reportview.h"
#include "report/templateview.h"
#include "ui/controls/button/button.h"
#include "ui/controls/checkedit/checkeditbox.h"
#include "ui/controls/toolbar/toolbar.h"
#include "ui/framework/imagelist.h"
#include "ui/framework/statusbar.h"
#include "ui/framework/wndclass.h"

// The menu bar and the status prompts (mainframe_bars.cpp).
HMENU BuildMainMenu(CGWnd* frame);
void RegisterMainFramePrompts();

namespace {

// Both go to the button's own window, not to the tool bar; the second carries the new state, 1 or
// 0, in wParam.
constexpr UINT kButtonIsChecked = 1133;
constexpr UINT kButtonSetChecked = 1134;

// The first command of bar 1 the active view decides.
constexpr UINT kFirstViewDecided = 57603;

}  // namespace

// The ranges of a single number use the range form so that OnRecreateToolBar gets the command id,
// from which it picks the bar.
CG_BEGIN_MESSAGE_MAP(CBv_MainFrame, CGMDIFrame)
CG_ON_COMMAND(40010, OnRebuildToolBars)
CG_ON_COMMAND_RANGE(40086, 40086, OnRecreateToolBar)
CG_ON_COMMAND_RANGE(40088, 40088, OnRecreateToolBar)
CG_ON_COMMAND_RANGE(40091, 40091, OnRecreateToolBar)
CG_ON_COMMAND_RANGE(40095, 40095, OnRecreateToolBar)
CG_ON_COMMAND(40089, OnRestoreMain)
CG_ON_COMMAND(40096, OnCloseMain)
CG_ON_COMMAND_RANGE(40093, 40094, OnExportCommand)
CG_ON_COMMAND_RANGE(40210, 40212, OnExportCommand)
CG_ON_COMMAND(40097, OnToggleErrorList)
CG_ON_COMMAND(40199, OnToggleChanges)
CG_ON_COMMAND(40201, OnCheckEditBox)
CG_ON_COMMAND(57664, OnAbout)
CG_ON_CONTROL(CBN_SELENDOK, kZoomBoxId, OnZoomChosen)
CG_END_MESSAGE_MAP()

CBv_MainFrame::CBv_MainFrame()
{
    // Done before the window exists, so the prompts and the accelerator table are registered by
    // the time it is created.
    RegisterMainFramePrompts();
}

CBv_MainFrame::~CBv_MainFrame() = default;

// Copies the framework's frame class and changes only the name, so everything else about the class
// stays as it was. After the first registration the opening query finds it. Null means that the
// framework's class was not found or the registration failed.
const char* CBv_MainFrame::GetIconWndClass(DWORD, UINT)
{
    // The framework's frame class under the designer's own name.
    WNDCLASSA existing{};
    if (GetClassInfoA(nullptr, kClassName, &existing))
        return kClassName;
    WNDCLASSA wc{};
    if (!GetClassInfoA(nullptr, CG_WNDCLASS_FRAME, &wc))
        return nullptr;
    wc.lpszClassName = kClassName;
    return RegisterClassA(&wc) ? kClassName : nullptr;
}

BOOL CBv_MainFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!CGMDIFrame::PreCreateWindow(cs))
        return FALSE;
    // The strip is loaded only when the shared list does not hold it yet. The 17 by 17 cells match
    // the cell size BuildMainMenu sets for the items.
    if (CGImageList* images = GetSharedImageList(); images && images->FindStrip(kMenuStrip) < 0)
        images->LoadBitmapStrip(nullptr, kMenuStrip, 17, 17, GetSysColor(COLOR_MENU), 0);
    // A menu handed in by the caller is kept.
    if (!cs.hMenu)
        cs.hMenu = BuildMainMenu(this);
    return TRUE;
}

// Returning -1 makes the creation of the window fail, so a missing status bar is fatal, while the
// results of building the tool bars are not looked at.
int CBv_MainFrame::OnCreate(CREATESTRUCTA* cs)
{
    if (CGMDIFrame::OnCreate(cs) == -1)
        return -1;
    m_statusBar = new CGStatusBar;
    if (!m_statusBar->Create(nullptr, this, kStatusBarId)) {
        delete m_statusBar;
        // Cleared so that StatusBar() does not hand out the deleted object.
        m_statusBar = nullptr;
        return -1;
    }
    // The panes' pictures come from the standard strip.
    m_statusBar->SetImageResource(kStatusBarStrip);
    // The dock bars are laid out before any tool bar is built, because BuildToolBar docks each new
    // bar through GetDockBar.
    LayoutDockBars();
    BuildToolBar(4);
    RebuildToolBars();
    // The colour palette floats over the shown window: it is made once the
    // window is up.
    ::PostMessageA(m_hWnd, kBuildPaletteMessage, 0, 0);
    RecalcLayout();
    return 0;
}

// The cast gives null when no child is active and also when the active child is some other kind of
// MDI window.
CBv_ChildFrame* CBv_MainFrame::ActiveDocument() const
{
    return dynamic_cast<CBv_ChildFrame*>(GetActiveChild());
}

// Yields the document's own view, which differs from GetActiveView while a print preview is shown.
CCListView* CBv_MainFrame::ActiveListView() const
{
    CBv_ChildFrame* child = ActiveDocument();
    return child ? child->View() : nullptr;
}

// Makes the view, wraps it in a child window, activates that, and only then loads the template or
// starts the report. A null or empty code gives an empty document. If loading or starting fails,
// the window already made is destroyed again, so the caller gets either a usable child or null.
CGMDIChild* CBv_MainFrame::OpenDocument(DocumentKind kind, const char* code, const char* parameters)
{
    // Cleared first, so after a success LastOpenError holds no reason from an earlier attempt.
    m_openError.Empty();
    CBlankovarApp* app = GetBlankovarApp();
    CCListView* view = nullptr;
    CBlankovarView* report = nullptr;
    CBlankovarTemplateView* templ = nullptr;
    if (kind == kTemplateDocument) {
        templ = new CBlankovarTemplateView(app ? &app->Database() : nullptr);
        templ->m_runEvaluator = app ? app->Evaluator() : nullptr;
        view = templ;
    } else {
        report = new CBlankovarView(app ? app->GetConnectionString().GetText() : "");
        report->m_deleteWithWindow = true;
        // The caption's first part once the report is computed.
        if (app)
            report->Report().m_appDatabaseName = app->DatabaseName();
        view = report;
    }
    auto* child = new CBv_ChildFrame;
    // A template window's caption is its view's (the program's title and
    // the template's name); a report window's names the report once the
    // run has read its template.
    if (!child->CreateDocumentWindow(this, view, kind == kTemplateDocument,
                                     kind == kTemplateDocument ? nullptr : "Отчет")) {
        // A document window that could not be made has deleted itself and
        // the view with it (its PostNcDestroy); nothing stays half-open.
        m_openError = "the document window could not be made";
        return nullptr;
    }
    ::SendMessageA(m_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child->GetSafeHwnd()), 0);
    // An empty new template must not start out marked as changed.
    if (templ)
        templ->SetModified(false);
    if (!code || !*code) {
        ::PostMessageA(m_hWnd, kZoomMessage, 100, 0);
        return child;
    }
    if (templ) {
        if (!templ->LoadTemplate(code)) {
            child->DestroyWindow();
            m_openError = CString("the template ") + code + " could not be read";
            return nullptr;
        }
        // The code stored in the template wins over the requested one, which serves only when the
        // template carries none.
        child->m_templateCode = templ->TemplateDoc().m_code.IsEmpty() ? CString(code) : templ->TemplateDoc().m_code;
        child->m_templateName = templ->TemplateDoc().m_templateName;
        templ->SendSectionBands(false);
        templ->SendSectionBands(true);
    } else {
        if (app) {
            app->m_startupReportView = report;
            app->m_startupReportFrame = child;
        }
        if (!StartReportGeneration(report, code, parameters)) {
            child->DestroyWindow();
            m_openError = CString("the report ") + code + " could not be started";
            return nullptr;
        }
        // Until the entry text has decided, at most about a second, with
        // the run's messages handled meanwhile.
        for (int round = 0; round < 100 && report->GetGenerationState() == -1 && !report->HasGenerationEnded();
             ++round) {
            MSG msg;
            // Each message is looked at before it is removed. A key, mouse or quit message stays
            // queued for the main loop and ends this round's pumping, so user input does not reach
            // a document that is still opening: WM_PAINT is dispatched here, WM_LBUTTONDOWN waits.
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
                if ((msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
                    (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) || msg.message == WM_QUIT)
                    break;
                PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            // A hundred rounds of 10 ms make up the second. When it runs out, the window is
            // returned while the run goes on.
            report->WaitForGeneration(10);
        }
    }
    view->UpdateScrollBars();
    view->InvalidateClientRect(nullptr, true);
    return child;
}

// GW_CHILD starts at the top of the Z order and GW_HWNDNEXT goes down, so the first child to
// answer nonzero is the topmost match.
HWND CBv_MainFrame::FindTemplateWindow(const char* code) const
{
    if (!m_client || !code)
        return nullptr;
    for (HWND child = GetWindow(m_client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (::SendMessageA(child, kHoldsTemplateMessage, 0, reinterpret_cast<LPARAM>(code)))
            return child;
    return nullptr;
}

// Setting the window topmost and at once back to normal lifts it above other windows without
// pinning it there.
void CBv_MainFrame::BringToFront()
{
    if (!m_hWnd)
        return;
    ::ShowWindow(m_hWnd, SW_SHOWMAXIMIZED);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetForegroundWindow(m_hWnd);
}

// ---- tool bar state ----

bool CBv_MainFrame::IsButtonChecked(UINT id) const
{
    // The first bar that has the id answers; bars not built at the moment are skipped.
    for (int bar = 1; bar <= 4; ++bar)
        if (CToolBar* b = ToolBar(bar))
            if (CGWnd* button = b->GetItemControl(static_cast<int>(id)))
                return ::SendMessageA(button->GetSafeHwnd(), kButtonIsChecked, 0, 0) != 0;
    return false;
}

// Goes through all four bars without stopping at a match; an id that no bar has changes nothing.
void CBv_MainFrame::SetButtonChecked(UINT id, bool checked)
{
    for (int bar = 1; bar <= 4; ++bar)
        if (CToolBar* b = ToolBar(bar))
            if (CGWnd* button = b->GetItemControl(static_cast<int>(id)))
                ::SendMessageA(button->GetSafeHwnd(), kButtonSetChecked, checked ? 1 : 0, 0);
}

void CBv_MainFrame::UpdateToolBarButtons()
{
    CCListView* view = ActiveListView();
    HWND viewWnd = view ? view->GetSafeHwnd() : nullptr;
    for (int number = 1; number <= 4; ++number) {
        CToolBar* bar = ToolBar(number);
        if (!bar)
            continue;
        // On bar 1 the buttons before 57603, that is 57600 and 57601, are left as they are. On the
        // other bars the view decides from the first item.
        bool decided = number != 1;
        for (int i = 0; i < bar->GetItemCount(); ++i) {
            const CToolBar::Item& item = bar->GetItem(i);
            // The switch goes by position, not by number: 40063 is smaller than 57603 but stands
            // after it, so the view decides it.
            if (static_cast<UINT>(item.id) == kFirstViewDecided)
                decided = true;
            if (!decided || !item.control || item.kind != CToolBar::kButton)
                continue;
            // Without a view every button in the decided part is disabled.
            const bool enabled =
                viewWnd && ::SendMessageA(viewWnd, kIsCommandEnabledMessage, static_cast<WPARAM>(item.id), 0) != 0;
            // This runs on idle passes, so EnableWindow is called only when the state really
            // changes.
            if ((::IsWindowEnabled(item.control->GetSafeHwnd()) != FALSE) != enabled)
                item.control->EnableWindow(enabled);
        }
    }
}

// The base class goes first, so the view's answers have the last word on these buttons.
LRESULT CBv_MainFrame::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CGMDIFrame::OnIdleUpdateCmdUI(wParam, lParam);
    UpdateToolBarButtons();
    return result;
}

// ---- error list ----

CBv_DockErrorList* CBv_MainFrame::ErrorList() const
{
    // Looked up by id each time, so no member can go on pointing to a list that ShowErrorList has
    // deleted.
    return dynamic_cast<CBv_DockErrorList*>(GetControlBar(kErrorListBar));
}

// Creates, rebinds or removes the docked list to suit the given view. A null view, a view that is
// not a report and a child whose flag is off all lead to removal.
void CBv_MainFrame::ShowErrorList(CCListView* view)
{
    auto* report = dynamic_cast<CBlankovarView*>(view);
    auto* child = report ? dynamic_cast<CBv_ChildFrame*>(report->GetParentFrame()) : nullptr;
    CBv_DockErrorList* list = ErrorList();
    if (!report || !child || !child->m_showErrorList) {
        if (list) {
            // The window goes first, then the frame's entry for the bar, and the object last, as
            // in BuildToolBar; RemoveControlBar still needs the pointer.
            list->DestroyWindow();
            RemoveControlBar(list);
            delete list;
            RecalcLayout();
        }
        return;
    }
    if (!list) {
        list = new CBv_DockErrorList;
        if (!list->Create("Журнал ошибок", this, kErrorListBar)) {
            delete list;
            return;
        }
        DockControlBar(list, GetDockBar(1));
        RecalcLayout();
    }
    // Also done for a list that was already open, which is how it moves to another report's log.
    list->Bind(report->Report().m_errorLog);
}

void CBv_MainFrame::UpdateErrorListState()
{
    CCListView* view = ActiveListView();
    HWND viewWnd = view ? view->GetSafeHwnd() : nullptr;
    const bool isReport = viewWnd && ::SendMessageA(viewWnd, kIsReportViewMessage, 0, 0) == 1;
    auto* report = isReport ? dynamic_cast<CBlankovarView*>(view) : nullptr;
    CBv_ChildFrame* child = ActiveDocument();
    ShowErrorList(report);
    SetButtonChecked(40097, report && child && child->m_showErrorList);
    // The button means that changes are allowed, so it is the reverse of read-only.
    SetButtonChecked(40199, report && !report->IsReadOnly());
}

void CBv_MainFrame::OnReportFinished(HWND reportWindow)
{
    auto* report = dynamic_cast<CBlankovarView*>(CGWnd::FromHandle(reportWindow));
    auto* child = report ? dynamic_cast<CBv_ChildFrame*>(report->GetParentFrame()) : nullptr;
    // The handle may no longer lead to a report inside a document window; then there is nothing to
    // update.
    if (!child)
        return;
    const CErrorLog* log = report->Report().m_errorLog;
    // The flag is only ever set here, so a run without messages does not close a list the user has
    // opened.
    if (log && log->GetCount() > 0)
        child->m_showErrorList = true;
    report->InvalidateClientRect(nullptr, true);
    // A report in the background just keeps its flag and leaves the list of the active one alone.
    if (child == ActiveDocument())
        UpdateErrorListState();
}

void CBv_MainFrame::OnToggleErrorList()
{
    auto* report = dynamic_cast<CBlankovarView*>(ActiveListView());
    CBv_ChildFrame* child = ActiveDocument();
    if (!report || !child) {
        SetButtonChecked(40097, false);
        return;
    }
    // The button's check state is taken as the wanted state; the flag is not flipped here.
    child->m_showErrorList = IsButtonChecked(40097);
    ShowErrorList(report);
}

void CBv_MainFrame::OnToggleChanges()
{
    auto* report = dynamic_cast<CBlankovarView*>(ActiveListView());
    if (!report) {
        SetButtonChecked(40199, false);
        return;
    }
    report->SetReadOnly(!IsButtonChecked(40199));
    // A report without pages has nothing to redraw.
    if (report->Doc().GetPageCount() > 0)
        report->InvalidateClientRect(nullptr, true);
}

// ---- commands ----

void CBv_MainFrame::ShowNoActiveReport()
{
    if (CBlankovarApp* app = GetBlankovarApp())
        app->ShowMessage("Нет активного отчета", "Запуск Excel/Internet explorer", MB_ICONINFORMATION);
}

void CBv_MainFrame::OnExportCommand(UINT id)
{
    CCListView* view = ActiveListView();
    if (!view) {
        ShowNoActiveReport();
        return;
    }
    switch (id) {
    case 40093: view->ExportToExcel(); break;
    case 40210: view->ExportToOpenOffice(nullptr); break;
    case 40211: view->ExportToOpenOffice("HTML (StarWriter)"); break;
    case 40212: view->ExportToOpenOffice("HTML (StarCalc)"); break;
    case 40094: view->ExportToInternetExplorer(); break;
    default: break;
    }
}

void CBv_MainFrame::OnCheckEditBox()
{
    CString error;
    RunCheckEditBox(this, &error);
}

void CBv_MainFrame::OnAbout()
{
    CBlankovarApp* app = GetBlankovarApp();
    CR_DemoInfo about(this, app ? &app->Database() : nullptr, TAVRO_DESIGNER_VERSION);
    about.DoModal();
}

void CBv_MainFrame::OnRebuildToolBars()
{
    RebuildToolBars();
}

// The message map lets four ids through, so the last branch stands for 40095, the layout bar.
void CBv_MainFrame::OnRecreateToolBar(UINT id)
{
    BuildToolBar(id == 40086 ? 1 : id == 40088 ? 2 : id == 40091 ? 3 : 4);
}

void CBv_MainFrame::OnRestoreMain()
{
    ::ShowWindow(m_hWnd, SW_RESTORE);
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Posted, not sent, so this command handler has returned before closing begins.
void CBv_MainFrame::OnCloseMain()
{
    ::PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
}

void CBv_MainFrame::OnClose()
{
    // Every document window must agree.
    if (m_client)
        for (HWND child = GetWindow(m_client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            CGWnd* wnd = CGWnd::FromHandle(child);
            // Windows without a frame object behind them are skipped: they would answer 0 to the
            // unknown query, which would count as a refusal.
            if (!wnd || !wnd->IsFrameWnd())
                continue;
            // The first refusal ends the loop, and the main window stays open.
            if (!::SendMessageA(child, CBv_ChildFrame::kQueryCloseMessage, 0, 0))
                return;
        }
    CGMDIFrame::OnClose();
}

// An active view other than the document's own is taken for the preview, so Esc in the normal view
// posts nothing. The key goes on to the base class either way.
LRESULT CBv_MainFrame::OnKeyDown(WPARAM key, LPARAM flags)
{
    // Esc closes a print preview.
    if (key == VK_ESCAPE)
        if (CBv_ChildFrame* child = ActiveDocument())
            if (CGWnd* view = child->GetActiveView(); view && view != child->View() && view->GetSafeHwnd())
                ::PostMessageA(view->GetSafeHwnd(), WM_COMMAND, 58112, 0);
    return CGMDIFrame::OnKeyDown(key, flags);
}

LRESULT CBv_MainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    CBlankovarApp* app = GetBlankovarApp();
    if (message == CBlankovarApp::kHandOverMessage) {
        if (app)
            app->HandlePendingHandOver();
        return 0;
    }
    if (message == CBlankovarApp::kBringToFrontMessage) {
        BringToFront();
        return 0;
    }
    if (message == kBuildPaletteMessage) {
        // Command 40091 may have built the palette before this message arrived; then it is left
        // alone.
        if (!ToolBar(3))
            BuildToolBar(3);
        return 0;
    }
    if (message == kZoomMessage) {
        // The low 32 bits are read as a signed number, so a value sent as -1 arrives as -1.
        SetZoomText(static_cast<int>(static_cast<int32_t>(wParam)));
        return 0;
    }
    // The number is held in a variable of the application; testing it for zero keeps WM_NULL,
    // which is 0, from matching while it is unset.
    if (app && app->m_frameMessage && message == app->m_frameMessage)
        return app->ReceiveHandOver(handover::kNewReportWindow, std::string());
    return CGMDIFrame::WindowProc(message, wParam, lParam);
}
