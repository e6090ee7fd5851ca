// Frame windows: creation from resources, the bar layout around the client
// window, command routing, activation and the modal state.
#include "ui/framework/frame.h"

#include "ui/framework/dc.h"
#include "ui/framework/view.h"

#include "platform/kernel/strtable.h"
#include "platform/window/accel.h"
#include "platform/window/menures.h"
#include "ui/framework/app.h"
#include "ui/framework/wnd_dispatch.h"
#include "ui/framework/wnd_util.h"
#include "ui/framework/wndutil.h"

#include <algorithm>

namespace {

// DDE messages: there is no DDE on this system, so a frame answers them
// as a frame whose program is no DDE server.
constexpr UINT kDdeInitiate = 0x03E0u;
constexpr UINT kDdeTerminate = 0x03E1u;
constexpr UINT kDdeExecute = 0x03E8u;

// The window lies below `top` in the parent and owner chain.
bool IsBelow(HWND top, HWND h)
{
    // The step limit ends the walk with false if the parent and owner links ever form a loop.
    for (int guard = 0; h && guard < 10000; ++guard) {
        // A window counts as below itself, so a caller that wants `top` left out has to test for
        // it separately.
        if (h == top)
            return true;
        h = GetParentOrOwner(h);
    }
    return false;
}

}  // namespace

CG_IMPLEMENT_DYNCREATE(CGFrame, CGWindow)

CG_BEGIN_MESSAGE_MAP(CGFrame, CGWindow)
CG_ON_COMMAND(CG_ID_CLOSE_MAIN, OnCloseMain)
CG_ON_MESSAGE(CGM_RESTORESTATUS, OnRestoreStatusMsg)
CG_ON_MESSAGE(CGM_STATUSTEXT, OnStatusTextMsg)
CG_ON_MESSAGE(CGM_PROMPTCONTEXT, OnPromptContextMsg)
CG_ON_MESSAGE(CGM_UPDATEUI, OnIdleUpdateMsg)
CG_ON_UPDATE_COMMAND_UI(CG_ID_VIEW_STATUS_BAR, OnUpdateControlBarMenu)
CG_ON_UPDATE_COMMAND_UI(CG_ID_VIEW_TOOLBAR, OnUpdateControlBarMenu)
CG_ON_UPDATE_COMMAND_UI(CG_ID_VIEW_REBAR, OnUpdateControlBarMenu)
CG_ON_COMMAND_EX(CG_ID_VIEW_STATUS_BAR, OnBarCheck)
CG_ON_COMMAND_EX(CG_ID_VIEW_TOOLBAR, OnBarCheck)
CG_ON_COMMAND_EX(CG_ID_VIEW_REBAR, OnBarCheck)
CG_ON_UPDATE_COMMAND_UI(CG_ID_INDICATOR_CAPS, OnUpdateKeyIndicator)
CG_ON_UPDATE_COMMAND_UI(CG_ID_INDICATOR_NUM, OnUpdateKeyIndicator)
CG_ON_UPDATE_COMMAND_UI(CG_ID_INDICATOR_SCRL, OnUpdateKeyIndicator)
CG_ON_UPDATE_COMMAND_UI(CG_ID_INDICATOR_KANA, OnUpdateKeyIndicator)
CG_ON_COMMAND(CG_ID_CONTEXT_HELP, OnContextHelp)
CG_ON_UPDATE_COMMAND_UI(CG_ID_CONTEXT_HELP, OnUpdateContextHelp)
CG_ON_MESSAGE(CGM_HELPHITTEST, OnHelpHitTestMsg)
CG_ON_MESSAGE(CGM_HELPREQUEST, OnCommandHelpMsg)
CG_ON_MESSAGE(kDdeInitiate, OnDDEInitiate)
CG_ON_MESSAGE(kDdeExecute, OnDDEExecute)
CG_ON_MESSAGE(kDdeTerminate, OnDDETerminate)
CG_END_MESSAGE_MAP()

CGFrame::CGFrame()
{
    m_colors.SetColor(1, -2);  // the button face
}

CGFrame::~CGFrame()
{
    // Bars still listed belong to the frame; their windows went with it.
    std::vector<CControlBar*> bars;
    // The list is emptied into a local one first, so a bar that takes itself off m_controlBars
    // while it is deleted cannot disturb the loop.
    bars.swap(m_controlBars);
    for (CControlBar* bar : bars) {
        if (IsLiveObject(bar)) {
            // Cleared before the delete, so the bar does not find its way back to a frame that is
            // already being destroyed.
            bar->m_ownerFrame = nullptr;
            delete bar;
        }
    }
    // Still filled when the frame goes during a modal state: without this the windows
    // BeginModalState disabled would stay disabled. Some may be gone by now, hence the IsWindow
    // test.
    for (HWND h : m_disabledWindows)
        if (IsWindow(h))
            ::EnableWindow(h, TRUE);
    if (m_accelerators)
        DestroyAcceleratorTable(m_accelerators);
}

// ---- creation ----------------------------------------------------------------

BOOL CGFrame::LoadFrame(UINT id, DWORD style, CGWnd* parent, CGCreateContext* context)
{
    m_resourceId = id;
    CString text;
    if (GetMessageString(id, text))
        m_title = text;
    const char* cls = GetIconWndClass(style, id);
    const RECT rect{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
    if (!CreateFrame(cls, m_title.GetText(), style, rect, parent, MAKEINTRESOURCEA(id), 0, context))
        return FALSE;
    // Remembered so that OnDestroy can put this menu back if another one is showing by then.
    m_defaultMenu = GetMenu(m_hWnd);
    LoadAccelTable(MAKEINTRESOURCEA(id));
    if (!context)
        SendMessageToDescendants(m_hWnd, CGM_FIRSTUPDATE, 0, 0, true);
    return TRUE;
}

BOOL CGFrame::CreateFrame(const char* className, const char* title, DWORD style, const RECT& rect, CGWnd* parent,
                          LPCSTR menuName, DWORD exStyle, CGCreateContext* context)
{
    HMENU menu = menuName ? LoadMenuA(nullptr, menuName) : nullptr;
    // A right edge of 0 with the left at CW_USEDEFAULT means "default width"; subtracting would
    // overflow, as CW_USEDEFAULT is the smallest int. LoadFrame's rectangle takes this path for
    // both sizes, while {10, 20, 310, 220} gives 300 by 200.
    const int width = rect.right == 0 && rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.right - rect.left;
    const int height = rect.bottom == 0 && rect.top == CW_USEDEFAULT ? CW_USEDEFAULT : rect.bottom - rect.top;
    // Set before the window is made, so that handlers running during creation already see it.
    m_parent = parent;
    if (!DoCreateWindowEx(exStyle, className, title, style, rect.left, rect.top, width, height,
                          parent ? parent->GetSafeHwnd() : nullptr, reinterpret_cast<UINT_PTR>(menu), context)) {
        if (menu)
            DestroyMenu(menu);
        return FALSE;
    }
    return TRUE;
}

BOOL CGFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = "CGFRAMEWINDOW";
    if (cs.style & 0x8000u)
        cs.style |= 0x4000u;
    // CreateView takes this edge off again when the view brings one of its own, which avoids a
    // double border.
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    return TRUE;
}

const char* CGFrame::GetIconWndClass(DWORD, UINT)
{
    // The program carries no icon resources: the default class serves.
    return nullptr;
}

int CGFrame::OnCreate(CREATESTRUCTA* cs)
{
    // The context given to CreateFrame arrives here as the creation parameter; it is null for a
    // frame made without one.
    return OnCreateFrame(cs, cs ? static_cast<CGCreateContext*>(cs->lpCreateParams) : nullptr);
}

int CGFrame::OnCreateFrame(CREATESTRUCTA*, CGCreateContext* context)
{
    // Returning -1 from the creation handler makes the window creation fail, and CreateFrame then
    // answers FALSE.
    if (Default() == -1)
        return -1;
    CREATESTRUCTA* cs = nullptr;
    if (!OnCreateClient(cs, context))
        return -1;
    // Posted rather than sent, so the idle prompt appears once messages are being dispatched and
    // creation is over. The layout follows OnCreateClient because it needs the client window to
    // place.
    PostMessageA(m_hWnd, CGM_STATUSTEXT, CG_IDLE_PROMPT, 0);
    RecalcLayout();
    return 0;
}

BOOL CGFrame::OnCreateClient(CREATESTRUCTA*, CGCreateContext* context)
{
    // A frame without a view class is valid: it simply has no client window, and creation goes on.
    if (!context || !context->m_newViewClass)
        return TRUE;
    // This records the view as the first pane; making it the active view takes a call of
    // SetActiveView.
    m_firstPane = CreateView(context, CG_ID_CLIENT);
    return m_firstPane != nullptr;
}

CGWnd* CGFrame::CreateView(CGCreateContext* context, UINT id)
{
    if (!context || !context->m_newViewClass)
        return nullptr;
    CObject* object = context->m_newViewClass->CreateObject();
    // The runtime class may describe something that is no window; such an object is deleted and
    // the creation of the frame fails.
    auto* view = dynamic_cast<CGWnd*>(object);
    if (!view) {
        delete object;
        return nullptr;
    }
    // The view starts at size 0 by 0 and gets its place from the RecalcLayout at the end of
    // OnCreateFrame.
    if (!view->CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, this, id, context)) {
        delete view;
        return nullptr;
    }
    if (GetWindowLongA(view->m_hWnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)
        ModifyStyleEx(m_hWnd, WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
    return view;
}

// ---- layout and bars -------------------------------------------------------------

void CGFrame::RecalcLayout(BOOL)
{
    // Resizing the frame below sends WM_SIZE, and OnSize calls this method again; the flag turns
    // that nested call into a no-op instead of a recursion.
    if (m_inLayout || !m_hWnd)
        return;
    // Bits 4 and 8 are dropped before the work, so one set during the layout survives it. Bit 1,
    // the waiting menu, is left alone.
    m_delayedUpdates &= ~(4u | 8u);
    m_inLayout = TRUE;
    if (GetWindowLongA(m_hWnd, GWL_STYLE) & 0x2000u) {
        // The bars are first measured in a practically unlimited area. The resulting `query` then
        // serves as the area for the real placement and, through CalcWindowRect, as the frame's
        // new size. If a 400 by 300 `query` becomes {-8, -31, 408, 308}, the frame is sized 416 by
        // 339; its position stays because of SWP_NOMOVE.
        const RECT all{0, 0, 32767, 32767};
        RECT query{};
        RepositionBars(1, 0, 0xFFFF, CG_ID_CLIENT, &query, &all, FALSE);
        RECT border = m_borderSpace;
        RepositionBars(2, 0, 0xFFFF, CG_ID_CLIENT, &border, &query, TRUE);
        RECT outer = query;
        CalcWindowRect(&outer);
        SetWindowPos(m_hWnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        // A copy is passed because the call takes a writable rectangle, and m_borderSpace has to
        // keep its value for the next layout.
        RECT border = m_borderSpace;
        RepositionBars(2, 0, 0xFFFF, CG_ID_CLIENT, &border, nullptr, FALSE);
    }
    // Any new way out of this method after the flag is set must clear it too, or the frame would
    // never lay itself out again.
    m_inLayout = FALSE;
}

CControlBar* CGFrame::GetControlBar(UINT id) const
{
    // The live test comes before the id is read, since the list may hold a pointer to a bar that
    // is gone. With duplicate ids the bar added first wins.
    for (CControlBar* bar : m_controlBars)
        if (IsLiveObject(bar) && static_cast<UINT>(bar->m_controlId) == id)
            return bar;
    return nullptr;
}

void CGFrame::AddControlBar(CControlBar* bar)
{
    // A bar must be listed once at most: RemoveControlBar erases a single entry, so a second one
    // would be left behind.
    if (bar && FindControlBarIndex(bar) < 0)
        m_controlBars.push_back(bar);
}

int CGFrame::FindControlBarIndex(const CControlBar* bar) const
{
    // Pointers are compared and not followed, so the search also works for a bar that is already
    // being destroyed.
    auto it = std::find(m_controlBars.begin(), m_controlBars.end(), bar);
    return it == m_controlBars.end() ? -1 : static_cast<int>(it - m_controlBars.begin());
}

void CGFrame::RemoveControlBar(CControlBar* bar)
{
    if (!bar)
        return;
    auto it = std::find(m_controlBars.begin(), m_controlBars.end(), bar);
    if (it != m_controlBars.end())
        m_controlBars.erase(it);
    // Runs even if the bar was not listed. A null bar, as RemoveControlBarById passes for an
    // unknown id, has returned before this.
    RecalcLayout();
}

void CGFrame::RemoveControlBarById(UINT id)
{
    RemoveControlBar(GetControlBar(id));
}

void CGFrame::ShowControlBar(CControlBar* bar, BOOL show)
{
    if (!IsLiveObject(bar) || !bar->m_hWnd)
        return;
    CGWnd* parentFrame = bar->GetParentFrame();
    // A docked bar's dock bar lays out (and shows) only the bars shown in it.
    if (bar->m_dockBar)
        bar->m_shownInDock = show;
    // The flags suppress moving, sizing, reordering and activation, so this call changes the
    // visibility alone.
    SetWindowPos(bar->m_hWnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    const bool floating = bar->m_floating && IsLiveObject(bar->m_miniFrame) && bar->m_miniFrame->m_hWnd;
    // Hiding a floating bar frees no room in the frame, so the layout is skipped. Showing a
    // floating bar, or showing or hiding a docked one, does lay out again.
    if (!(floating && !show))
        if (auto* frame = dynamic_cast<CGFrame*>(parentFrame))
            frame->RecalcLayout();
    // SW_SHOWNA shows the mini frame without activating it, so the user's current window keeps the
    // activation.
    if (floating)
        ShowWindow(bar->m_miniFrame->m_hWnd, show ? SW_SHOWNA : SW_HIDE);
}

void CGFrame::OnUpdateControlBarMenu(CGCmdUI* state)
{
    CControlBar* bar = GetControlBar(state->m_id);
    if (!bar || !bar->m_hWnd) {
        // With no such bar here, the update is passed on so that another handler can set the state
        // of the command.
        state->m_continueRouting = TRUE;
        return;
    }
    state->SetCheck(IsWindowVisible(bar->m_hWnd) ? 1 : 0);
}

BOOL CGFrame::OnBarCheck(UINT id)
{
    CControlBar* bar = GetControlBar(id);
    // FALSE reports the command as not handled, which lets it travel on.
    if (!bar || !bar->m_hWnd)
        return FALSE;
    ShowControlBar(bar, !IsWindowVisible(bar->m_hWnd));
    return TRUE;
}

// ---- views and activation -----------------------------------------------------------

void CGFrame::SetActiveView(CGWnd* view, BOOL notify)
{
    if (view == m_activeView)
        return;
    CGWnd* old = m_activeView;
    // Null while the old view is told, so that a view activated from inside that call can be
    // recognized afterwards and is not overwritten.
    m_activeView = nullptr;
    // The old view may have been deleted since it was set, and a dynamic_cast on a dead object is
    // undefined, so the live test has to come first.
    auto* oldView = IsLiveObject(old) ? dynamic_cast<CGView*>(old) : nullptr;
    auto* newView = dynamic_cast<CGView*>(view);
    if (oldView) {
        oldView->OnActivateView(FALSE, newView, oldView);
        // The old view made another one active while it was told.
        if (m_activeView)
            return;
    }
    m_activeView = view;
    // `notify` governs the new view's call alone; the old view is told in either case. A window
    // that is no CGView becomes active without being told.
    if (notify && newView)
        newView->OnActivateView(TRUE, newView, oldView);
}

void CGFrame::ActivateFrame(int showCommand)
{
    if (!m_hWnd)
        return;
    // -1 means "as needed": a hidden frame is shown normally, an iconic one restored. For a
    // visible, normal frame the value stays -1, and the frame is brought to the top without a
    // ShowWindow.
    if (showCommand == -1) {
        if (!IsWindowVisible(m_hWnd))
            showCommand = SW_SHOWNORMAL;
        else if (IsIconic(m_hWnd))
            showCommand = SW_RESTORE;
    }
    BringToTop(showCommand);
    if (showCommand != -1) {
        ShowWindow(m_hWnd, showCommand);
        BringToTop(showCommand);
    }
}

void CGFrame::BringToTop(int showCommand)
{
    // Commands that hide, minimize or show without activating must not change the window order. -1
    // is not among them and passes.
    if (!m_hWnd || showCommand == SW_HIDE || showCommand == SW_SHOWNOACTIVATE || showCommand == SW_MINIMIZE ||
        showCommand == SW_SHOWMINNOACTIVE || showCommand == SW_SHOWNA)
        return;
    // GetLastActivePopup returns the frame itself when it owns no popup; otherwise an open dialog
    // comes forward rather than the frame behind it.
    if (HWND popup = GetLastActivePopup(m_hWnd))
        BringWindowToTop(popup);
}

void CGFrame::BeginModalState()
{
    // Calls nest, and the first one does the disabling. The count rises even without a window, so
    // each call still needs its EndModalState.
    if (++m_modalCount != 1 || !m_hWnd)
        return;
    HWND top = DispatchTopLevelParent(m_hWnd);
    // The handles are collected first because the messages sent below may reorder or destroy
    // windows, which would derail a walk with GetWindow. That is also why each handle is tested
    // again.
    std::vector<HWND> tops;
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
        tops.push_back(h);
    for (HWND h : tops) {
        // Windows that are already disabled are skipped and not recorded, so EndModalState will
        // not enable something that was disabled for another reason.
        if (h == m_hWnd || !IsWindow(h) || !IsWindowEnabled(h) || !CGWnd::FromHandle(h) || !IsBelow(top, h))
            continue;
        // A window can answer nonzero to stay usable during the modal state.
        if (SendMessageA(h, CGM_QUERYDISABLE, 0, 0) == 0) {
            ::EnableWindow(h, FALSE);
            m_disabledWindows.push_back(h);
        }
    }
}

void CGFrame::EndModalState()
{
    // An unmatched call is ignored instead of driving the count below zero.
    if (m_modalCount == 0)
        return;
    if (--m_modalCount != 0)
        return;
    // Taken over before enabling: EnableWindow sends messages, and a handler that starts a new
    // modal state then records into a fresh list.
    std::vector<HWND> list;
    list.swap(m_disabledWindows);
    for (HWND h : list)
        if (IsWindow(h))
            ::EnableWindow(h, TRUE);
}

void CGFrame::NotifyFloatingWindows(DWORD flags)
{
    if (!m_hWnd)
        return;
    // A child frame stands for itself; any other frame passes the notice to its top-level frame,
    // whose caption then represents the group.
    CGWnd* target = (GetWindowLongA(m_hWnd, GWL_STYLE) & WS_CHILD) ? this : GetTopLevelFrameWnd();
    if (!target || !target->m_hWnd)
        return;
    if (flags & (4u | 8u)) {
        // A disabled target gets an inactive caption even when the flags ask for activation.
        if ((flags & 8u) || !IsWindowEnabled(target->m_hWnd)) {
            SendMessageA(target->m_hWnd, WM_NCACTIVATE, FALSE, 0);
        } else {
            // SendMessage returns after the message has been handled, so the flag is up for just
            // this one message.
            m_stateFlags |= CGWF_KEEPFLOATACTIVE;
            SendMessageA(target->m_hWnd, WM_NCACTIVATE, TRUE, 0);
            m_stateFlags &= ~CGWF_KEEPFLOATACTIVE;
        }
    }
    std::vector<HWND> tops;
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
        tops.push_back(h);
    // Flags without 4 or 8 touch no caption and come straight here; OnEnable's 32, for example,
    // reaches just the windows below the target.
    for (HWND h : tops)
        if (h != target->m_hWnd && IsWindow(h) && IsBelow(target->m_hWnd, h))
            SendMessageA(h, CGM_FLOATNOTIFY, flags, 0);
}

void CGFrame::OnActivate(UINT state, HWND other, BOOL minimized)
{
    Default();
    // The default handling can end with the window gone.
    if (!m_hWnd)
        return;
    CGWnd* mark = (GetWindowLongA(m_hWnd, GWL_STYLE) & WS_CHILD) ? this : GetTopLevelFrameWnd();
    // On activation this frame is judged, on deactivation the window taking over. If that is a
    // palette belonging to the same top-level frame, the frame stays active and 4 is sent. If it
    // is null or belongs elsewhere, the flag is cleared and 8 is sent.
    HWND judged = state != WA_INACTIVE ? m_hWnd : other;
    bool stays = false;
    if (mark && judged) {
        CGWnd* judgedWnd = CGWnd::FromHandle(judged);
        stays = judged == mark->m_hWnd || (judgedWnd && judgedWnd->GetTopLevelFrameWnd() == mark);
    }
    if (mark) {
        if (stays)
            mark->m_stateFlags |= CGWF_STAYACTIVE;
        else
            mark->m_stateFlags &= ~CGWF_STAYACTIVE;
    }
    // The flag has to be settled before this call, because it sends WM_NCACTIVATE and OnNcActivate
    // reads the flag to choose the caption.
    NotifyFloatingWindows(stays ? 4u : 8u);
    CGFrame* active = GetActiveFrame();
    // A frame without an active view of its own falls back on that of the active frame, which a
    // derived class can make a different one.
    CGWnd* shown = m_activeView ? m_activeView : (active ? active->m_activeView : nullptr);
    auto* view = IsLiveObject(shown) ? dynamic_cast<CGView*>(shown) : nullptr;
    if (!view)
        return;
    if (state != WA_INACTIVE && !minimized && other != view->m_hWnd)
        view->OnActivateView(TRUE, view, view);
    view->OnActivateFrame(state, this);
}

BOOL CGFrame::OnNcActivate(BOOL active)
{
    // While the activation stays within the group, the caption is drawn active whatever `active`
    // says.
    if (m_stateFlags & CGWF_STAYACTIVE) {
        DefWindowProc(WM_NCACTIVATE, TRUE, 0);
        return TRUE;
    }
    return CGWnd::OnNcActivate(active);
}

void CGFrame::OnEnable(BOOL enable)
{
    // A frame that must stay disabled takes the enabling back and drops the focus; the modal state
    // is not ended on this path.
    if (enable && (m_stateFlags & CGWF_STAYDISABLED)) {
        ::EnableWindow(m_hWnd, FALSE);
        ::SetFocus(nullptr);
        return;
    }
    Default();
    if (GetParent(m_hWnd))
        return;
    if (enable) {
        // The flag says that this handler began the modal state. One begun by a direct
        // BeginModalState call is left for its caller to end.
        if (m_stateFlags & CGWF_MODALDISABLED) {
            m_stateFlags &= ~CGWF_MODALDISABLED;
            EndModalState();
            if (GetActiveWindow() == m_hWnd)
                SendMessageA(m_hWnd, WM_ACTIVATE, WA_ACTIVE, 0);
        }
        if (m_stateFlags & CGWF_STAYACTIVE)
            SendMessageA(m_hWnd, WM_NCACTIVATE, TRUE, 0);
    } else if (m_modalCount == 0) {
        // Reached when no modal state runs yet; otherwise the flag stays clear, and enabling the
        // frame later does not end someone else's state.
        m_stateFlags |= CGWF_MODALDISABLED;
        BeginModalState();
    }
    NotifyFloatingWindows(enable ? 16u : 32u);
}

void CGFrame::OnSetFocus(HWND old)
{
    if (m_activeView && m_activeView->m_hWnd && IsChild(m_hWnd, m_activeView->m_hWnd))
        ::SetFocus(m_activeView->m_hWnd);
    else
        CGWnd::OnSetFocus(old);
}

void CGFrame::OnSize(UINT type, int, int)
{
    Default();
    // A minimized frame has no client area worth dividing, so its floating windows are told to
    // hide and the layout is skipped.
    if (type == SIZE_MINIMIZED)
        NotifyFloatingWindows(2u);
    else
        RecalcLayout();
}

// ---- routing and keys ------------------------------------------------------------------

BOOL CGFrame::OnCmdMsg(UINT id, int code, void* extra, CGHandlerInfo* handlerInfo)
{
    // The first handler to accept ends the routing, so a view can override a command that the
    // frame or the application also handles.
    if (IsLiveObject(m_activeView) && m_activeView->OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    if (CGWindow::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    if (CGWinThread* app = GetCurrentThreadApp())
        return app->OnCmdMsg(id, code, extra, handlerInfo);
    return FALSE;
}

BOOL CGFrame::PreTranslateFrameInput(MSG* msg)
{
    // Closing the list does not consume the click; it goes on to the window it was meant for.
    if (msg->message == WM_LBUTTONDOWN || msg->message == WM_NCLBUTTONDOWN)
        CloseFocusedComboDropDown(nullptr);
    // The base version is named on purpose: a virtual call would come back through
    // PreTranslateMessage to this method without end.
    return CGWindow::PreTranslateMessage(msg);
}

BOOL CGFrame::PreTranslateMessage(MSG* msg)
{
    if (PreTranslateFrameInput(msg))
        return TRUE;
    // Accelerators come after the window's own filtering. TRUE means that the key became a command
    // and must not be dispatched as a key as well.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && m_accelerators && m_hWnd)
        return TranslateAcceleratorA(m_hWnd, m_accelerators, msg) != 0;
    return FALSE;
}

LRESULT CGFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The frame's WM_DESTROY comes before its children's: from here on its
    // bars stay on its list, and the frame deletes them when it goes.
    if (message == WM_NCCREATE)
        m_windowGoing = FALSE;
    else if (message == WM_DESTROY)
        m_windowGoing = TRUE;
    LRESULT result = 0;
    // Docking and bar drag messages are taken here, and those handled never reach the message map.
    if (HandleDockMessage(message, wParam, lParam, &result))
        return result;
    return CGWindow::WindowProc(message, wParam, lParam);
}

void CGFrame::OnHScroll(UINT, int, HWND)
{
    // The view gets the original message parameters, still packed, rather than the decoded
    // arguments of this handler.
    if (IsLiveObject(m_activeView) && m_activeView->m_hWnd)
        SendMessageA(m_activeView->m_hWnd, WM_HSCROLL, m_currentMsg.wParam, m_currentMsg.lParam);
}

void CGFrame::OnVScroll(UINT, int, HWND)
{
    if (IsLiveObject(m_activeView) && m_activeView->m_hWnd)
        SendMessageA(m_activeView->m_hWnd, WM_VSCROLL, m_currentMsg.wParam, m_currentMsg.lParam);
}

void CGFrame::OnSysKeyDown(WPARAM wParam, LPARAM lParam)
{
    if (IsLiveObject(m_activeView) && m_activeView->m_hWnd)
        PostMessageA(m_activeView->m_hWnd, GetInternalSysKeyMessage(), wParam, lParam);
    Default();
}

BOOL CGFrame::OnEraseBkgnd(HDC dc)
{
    // With an active view the background is reported as erased without painting, which avoids
    // flicker; OnDraw later fills what the children leave open.
    if (m_activeView)
        return TRUE;
    return CGWindow::OnEraseBkgnd(dc);
}

// The frame fills only what its children leave open: a child (the view,
// a bar) that was painted before the frame keeps its picture.
void CGFrame::OnDraw(CGDC* dc, const RECT& client, const RECT& update)
{
    if (!dc || !dc->m_hDC)
        return;
    for (HWND child = GetWindow(m_hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        RECT r{};
        ::GetWindowRect(child, &r);
        // The rectangle is converted as two points from screen to client coordinates. With the
        // client area's origin at (100, 130), a child at (110, 160) to (310, 260) is cut out at
        // (10, 30) to (210, 130).
        MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        ExcludeClipRect(dc->m_hDC, r.left, r.top, r.right, r.bottom);
    }
    CGWindow::OnDraw(dc, client, update);
}

// ---- closing ------------------------------------------------------------------------

void CGFrame::OnClose()
{
    if (CGWinApp* app = dynamic_cast<CGWinApp*>(GetCurrentThreadApp()); app && app->m_pMainWnd == this)
        app->HideMainWindow();
    // Destroying the window leads to PostNcDestroy, which deletes the frame, so no member may be
    // used after this call.
    DestroyWindow();
}

void CGFrame::OnDestroy()
{
    // Windows destroys the menu attached to a window along with it. Putting the default one back
    // gets it freed and leaves the menu shown until now to its owner.
    if (m_defaultMenu && GetMenu(m_hWnd) != m_defaultMenu)
        SetMenu(m_hWnd, m_defaultMenu);
    if (GetMainWindow() == this)
        WinHelp(0, 2 /* HELP_QUIT */);
    Default();
}

void CGFrame::PostNcDestroy()
{
    // Frames must therefore be created with new, and nobody may delete one again after its window
    // has been destroyed.
    delete this;
}

void CGFrame::OnEndSession(BOOL ending, LPARAM)
{
    // `ending` is false when the shutdown was called off. Otherwise the process may be ended
    // before its message loop returns, so the main frame runs the exit work now.
    if (ending && GetMainWindow() == this)
        if (CGWinThread* app = GetCurrentThreadApp())
            app->ExitInstance();
}

void CGFrame::OnDropFiles(WPARAM)
{
    // Files dropped on a frame are not opened; the frame comes forward.
    ActivateFrame();
}

void CGFrame::OnCloseMain()
{
    // This closes the application's main window, which need not be the frame that received the
    // command.
    CloseMainWindow();
}

LRESULT CGFrame::OnPromptContextMsg(WPARAM, LPARAM)
{
    // The sender gets the address of the member, to read or write through, and may use it no
    // longer than the frame lives.
    return reinterpret_cast<LRESULT>(&m_promptContext);
}

LRESULT CGFrame::OnDDEInitiate(WPARAM, LPARAM)
{
    return 0;  // no DDE conversation is ever acknowledged
}

LRESULT CGFrame::OnDDEExecute(WPARAM, LPARAM)
{
    return 0;
}

LRESULT CGFrame::OnDDETerminate(WPARAM, LPARAM)
{
    return 0;
}

void CGFrame::SetTitle(const char* title)
{
    // The title is kept even without a window; a null title counts as empty.
    m_title = title ? title : "";
    if (m_hWnd)
        SetWindowTextA(m_hWnd, m_title.GetText());
}

LRESULT CloseMainWindow()
{
    CGWnd* main = GetMainWindow();
    if (!main || !main->GetSafeHwnd())
        return 0;
    // The message is handled before this returns, so a main frame that closes may already be
    // deleted here, along with a caller that was that frame.
    return SendMessageA(main->GetSafeHwnd(), WM_CLOSE, 0, 0);
}
