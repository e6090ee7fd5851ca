#include "ui/framework/wnd.h"

#include "ui/framework/formslink.h"

#include "core/value/oleobject.h"
#include "platform/kernel/msgbox.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/winerror.h"
#include "ui/framework/dc.h"
#include "ui/framework/formslink.h"
#include "ui/framework/menuitems.h"
#include "ui/framework/scrollbar/scrollctrl.h"
#include "ui/framework/tooltip.h"
#include "ui/framework/wnd_dispatch.h"
#include "ui/framework/wndclass.h"
#include "ui/framework/wndmap.h"

#include <atomic>
#include <cstdio>

CG_IMPLEMENT_DYNCREATE(CGWnd, CCmdTarget)
CG_IMPLEMENT_DYNCREATE(CGWindow, CGWnd)

CG_BEGIN_MESSAGE_MAP(CGWnd, CCmdTarget)
CG_END_MESSAGE_MAP()

namespace {

std::atomic<UINT> g_sysKeyMessage{0};
std::atomic<int> g_nextControlId{1};

// ---- the calling thread's services, with plain defaults ----

thread_local MSG t_currentMsg{};
thread_local UINT t_lastMouseMsg = 0;
thread_local POINT t_lastMousePt{-1, -1};

MSG* DefaultCurrentMessage()
{
    return &t_currentMsg;
}

// Without an application object the windows still see their messages
// first (a form's Tab, Esc and Ctrl+Enter), as under the application's pump.
BOOL DefaultPumpMessage()
{
    MSG* msg = GetWndThreadLink().currentMessage();
    if (!GetMessageA(msg, nullptr, 0, 0))
        return FALSE;
    if (WalkPreTranslateTree(nullptr, msg))
        return TRUE;
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

BOOL DefaultIsIdleMessage(const MSG* msg)
{
    if (msg->message == WM_PAINT || msg->message == WM_TIMER || msg->message == WM_SYSTIMER)
        return FALSE;
    if (msg->message == WM_MOUSEMOVE || msg->message == WM_NCMOUSEMOVE) {
        if (msg->message == t_lastMouseMsg && msg->pt.x == t_lastMousePt.x && msg->pt.y == t_lastMousePt.y)
            return FALSE;
        t_lastMouseMsg = msg->message;
        t_lastMousePt = msg->pt;
    }
    return TRUE;
}

void DefaultWindowGone(CGWnd*) {}

const CGWndThreadLink kDefaultLink = {&DefaultPumpMessage, &DefaultIsIdleMessage, &DefaultCurrentMessage,
                                      &DefaultWindowGone};
CGWndThreadLink g_link = kDefaultLink;

// ---- the creation hook of the calling thread ----

struct CreateHookState {
    HHOOK hook = nullptr;
    CGWnd* pending = nullptr;
};
thread_local CreateHookState t_createHook;

LRESULT CALLBACK CreateHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    CreateHookState& state = t_createHook;
    HWND hWnd = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_CREATEWND && hWnd && state.pending) {
        CGWnd* wnd = state.pending;
        // Only the first window created after arming belongs to the object.
        state.pending = nullptr;
        if (wnd->Attach(hWnd)) {
            wnd->PreSubclassWindow();
            LONG_PTR proc = reinterpret_cast<LONG_PTR>(wnd->m_frameworkWndProc);
            WNDPROC old = reinterpret_cast<WNDPROC>(IsWindowUnicode(hWnd) ? SetWindowLongW(hWnd, GWL_WNDPROC, proc)
                                                                          : SetWindowLongA(hWnd, GWL_WNDPROC, proc));
            if (old != wnd->m_frameworkWndProc)
                wnd->m_prevWndProc = old;
        }
    }
    return CallNextHookEx(state.hook, code, wParam, lParam);
}

}  // namespace

void SetWndThreadLink(const CGWndThreadLink* link)
{
    g_link = kDefaultLink;
    if (!link)
        return;
    if (link->pumpMessage)
        g_link.pumpMessage = link->pumpMessage;
    if (link->isIdleMessage)
        g_link.isIdleMessage = link->isIdleMessage;
    if (link->currentMessage)
        g_link.currentMessage = link->currentMessage;
    if (link->windowGone)
        g_link.windowGone = link->windowGone;
}

const CGWndThreadLink& GetWndThreadLink()
{
    return g_link;
}

void SetCreateHook(CGWnd* wnd)
{
    CreateHookState& state = t_createHook;
    if (state.pending == wnd)
        return;
    if (!state.hook)
        state.hook = SetWindowsHookExA(WH_CBT, &CreateHookProc, nullptr, GetCurrentThreadId());
    state.pending = wnd;
}

bool RemoveCreateHook()
{
    CreateHookState& state = t_createHook;
    if (state.hook) {
        UnhookWindowsHookEx(state.hook);
        state.hook = nullptr;
    }
    bool attached = state.pending == nullptr;
    state.pending = nullptr;
    return attached;
}

UINT GetInternalSysKeyMessage()
{
    return g_sysKeyMessage.load();
}

int NextAutoControlId()
{
    return g_nextControlId.fetch_add(1);
}

// ---- construction and attachment ------------------------------------------

CGWnd::CGWnd()
{
    InitDefaults();
}

CGWnd::CGWnd(HWND hWnd)
{
    InitDefaults();
    Attach(hWnd);
}

void CGWnd::InitDefaults()
{
    if (g_sysKeyMessage.load() == 0)
        g_sysKeyMessage.store(RegisterWindowMessageA("CG_INTERNAL_SYS_KEY_DOWN_0105"));
    m_cursor = LoadCursorA(nullptr, IDC_ARROW);
}

CGWnd::~CGWnd()
{
    delete m_toolTip;
    m_toolTip = nullptr;
    delete m_hScrollBar;
    m_hScrollBar = nullptr;
    delete m_vScrollBar;
    m_vScrollBar = nullptr;
    // A window destroyed with its object keeps its automation object for
    // the events of its destruction; the reference goes only once the
    // object has let go of this window object (below), or the object would
    // delete it a second time.
    IDispatch* held = m_windowObjectHeld ? m_windowObject : nullptr;
    m_windowObjectHeld = FALSE;
    if (m_hWnd && IsWindow(m_hWnd)) {
        NotifyOwner(CGN_DESTROYING);
        if (m_hWnd)
            ::DestroyWindow(m_hWnd);
    }
    if (CGWndMap* map = CGWndMap::Get()) {
        if (m_hWnd)
            map->RemoveHandle(m_hWnd);
        else
            map->RemoveObject(this);
    }
    m_hWnd = nullptr;
    // The automation object learns that its window is gone before the
    // window lets go of it (or the name leaves the form's metadata).
    if (const CGFormsLink* link = GetFormsLink(); link && link->windowGone)
        link->windowGone(this);
    NotifyWrappedDestroyed(this);  // also without the forms link
    m_windowObject = nullptr;
    if (held)
        held->Release();
    delete m_dropTarget;
    m_dropTarget = nullptr;
    delete m_menuItems;
    m_menuItems = nullptr;
    m_textFont.ReleaseIfCreated();
    m_captionFont.ReleaseIfCreated();
}

BOOL CGWnd::Attach(HWND hWnd)
{
    if (!hWnd || m_hWnd)
        return FALSE;
    CGWndMap* map = CGWndMap::Get();
    if (map && map->Lookup(hWnd))
        return FALSE;
    m_hWnd = hWnd;
    if (map)
        map->Insert(hWnd, this);
    // From now on the window keeps its automation object alive.
    if (m_windowObject && !m_windowObjectHeld) {
        m_windowObject->AddRef();
        m_windowObjectHeld = TRUE;
    }
    RECT rc{};
    ::GetClientRect(hWnd, &rc);
    m_clientSize = {rc.right - rc.left, rc.bottom - rc.top};
    return TRUE;
}

HWND CGWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (CGWndMap* map = CGWndMap::Get()) {
        if (hWnd)
            map->RemoveHandle(hWnd);
        else
            map->RemoveObject(this);
    }
    m_hWnd = nullptr;
    m_owner = nullptr;
    m_parent = nullptr;
    return hWnd;
}

BOOL CGWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd))
        return FALSE;
    PreSubclassWindow();
    WNDPROC old =
        reinterpret_cast<WNDPROC>(SetWindowLongA(hWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_frameworkWndProc)));
    if (!m_prevWndProc && old != m_frameworkWndProc)
        m_prevWndProc = old;
    return TRUE;
}

CGWnd* CGWnd::FromHandle(HWND hWnd)
{
    CGWndMap* map = CGWndMap::Get();
    return map && hWnd ? map->Lookup(hWnd) : nullptr;
}

// ---- creation -------------------------------------------------------------

BOOL CGWnd::Create(CGWnd* parent, DWORD style, UINT id, const char* text, const char* className)
{
    if (style == static_cast<DWORD>(-1))
        style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    return CreateEx(0, text ? text : "", style, 0, 0, 0, 0, parent, id, nullptr, className);
}

BOOL CGWnd::CreateEx(DWORD exStyle, const char* text, DWORD style, int x, int y, int width, int height, CGWnd* parent,
                     UINT id, LPVOID param, const char* className)
{
    if ((style & WS_CHILD) && id == 0)
        id = static_cast<UINT>(NextAutoControlId());
    m_controlId = static_cast<int>(id);
    m_parent = parent;
    if (!m_owner)
        m_owner = parent;
    if (style & WS_DISABLED)
        m_enabled = FALSE;
    return DoCreateWindowEx(exStyle, className, text, style, x, y, width, height, SafeHwnd(parent), id, param);
}

BOOL CGWnd::DoCreateWindowEx(DWORD exStyle, const char* className, const char* text, DWORD style, int x, int y,
                             int width, int height, HWND parent, UINT_PTR id, LPVOID param)
{
    CREATESTRUCTA cs{};
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = text;
    cs.style = static_cast<LONG>(style);
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.hwndParent = parent;
    cs.hMenu = reinterpret_cast<HMENU>(id);
    cs.hInstance = GetFrameworkStartup().instance;
    cs.lpCreateParams = param;
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    SetCreateHook(this);
    HWND hWnd = CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    DWORD error = GetLastError();
    RemoveCreateHook();
    if (!hWnd) {
        char text2[64];
        std::snprintf(text2, sizeof text2, "Ошибка создания окна № %u", static_cast<unsigned>(error));
        MessageBoxA(nullptr, text2, "Ошибка создания окна", MB_OK | MB_ICONWARNING);
        return FALSE;
    }
    return m_hWnd == hWnd;
}

BOOL CGWnd::PreCreateWindow(CREATESTRUCTA& cs)
{
    if (!cs.lpszClass)
        cs.lpszClass = CG_WNDCLASS_WINDOW;
    return TRUE;
}

// ---- destruction ----------------------------------------------------------

BOOL CGWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    delete m_hScrollBar;
    m_hScrollBar = nullptr;
    delete m_vScrollBar;
    m_vScrollBar = nullptr;
    delete m_toolTip;
    m_toolTip = nullptr;
    return ::DestroyWindow(m_hWnd);
}

void CGWnd::OnNcDestroy()
{
    HWND hWnd = m_hWnd;
    g_link.windowGone(this);
    delete m_dropTarget;
    m_dropTarget = nullptr;
    LONG_PTR proc = GetWindowLongA(hWnd, GWL_WNDPROC);
    Default();
    if (m_prevWndProc && GetWindowLongA(hWnd, GWL_WNDPROC) == proc)
        SetWindowLongA(hWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_prevWndProc));
    // The replaced procedure belonged to the window that is going; an
    // object created again must not call it.
    m_prevWndProc = nullptr;
    // The window is gone: it no longer keeps its automation object alive.
    // The reference goes after PostNcDestroy; when it was the last one, the
    // object deletes this window object with itself (if it still wraps it).
    IDispatch* held = m_windowObjectHeld ? m_windowObject : nullptr;
    m_windowObjectHeld = FALSE;
    Detach();
    PostNcDestroy();
    if (held && held->Release() == 0 && IsLiveObject(this) && m_windowObject == held)
        m_windowObject = nullptr;
}

void CGWnd::OnFinalRelease()
{
    if (m_hWnd)
        DestroyWindow();
    else
        PostNcDestroy();
}

// ---- other operations -----------------------------------------------------

BOOL CGWnd::EnableWindow(BOOL enable)
{
    m_enabled = enable;
    OnEnableChanged();
    if (!m_hWnd)
        return FALSE;
    return ::EnableWindow(m_hWnd, enable);
}

void CGWnd::SetEnabledState(BOOL enable)
{
    m_enabled = enable;
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

HWND CGWnd::SetFocus()
{
    if (!m_hWnd)
        return GetFocus();
    return ::SetFocus(m_hWnd);
}

void CGWnd::SetAlignment(int alignment)
{
    m_alignment = alignment;
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CGWnd::SetCheck(BOOL check)
{
    m_checked = check;
}

void CGWnd::CalcWindowRect(RECT* rect, UINT adjustType)
{
    if (!m_hWnd || !rect)
        return;
    DWORD exStyle = static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_EXSTYLE));
    if (adjustType == 0)
        exStyle &= ~WS_EX_CLIENTEDGE;
    AdjustWindowRectEx(rect, static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE)), FALSE, exStyle);
}

BOOL CGWnd::GetCursorClientPos(POINT* pt)
{
    POINT p{};
    GetCursorPos(&p);
    if (m_hWnd)
        ScreenToClient(m_hWnd, &p);
    if (pt)
        *pt = p;
    return m_hWnd && p.x >= 0 && p.y >= 0 && p.x <= m_clientSize.cx && p.y <= m_clientSize.cy;
}

BOOL CGWnd::PreTranslateInput(MSG* msg)
{
    // Keyboard and mouse messages go through the dialog keyboard interface
    // of this window (which dispatches what it does not take itself).
    if (!m_hWnd || !msg)
        return FALSE;
    const UINT m = msg->message;
    if ((m >= WM_KEYFIRST && m <= 0x0109u) || (m >= WM_MOUSEFIRST && m <= 0x020Eu))
        return IsDialogMessageA(m_hWnd, msg);
    return FALSE;
}

BOOL CGWnd::OnDrop(void*, DWORD, POINT)
{
    if (m_focusOnDrop)
        SetFocus();
    return FALSE;
}

DWORD CGWnd::OnDropEx(void*, DWORD, DWORD, POINT)
{
    if (m_focusOnDrop)
        SetFocus();
    return static_cast<DWORD>(-1);
}

// ---- commands and message maps -------------------------------------------

BOOL CGWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    int code = 0;
    if (lParam) {
        // A control's notification.
        if (m_commandsLocked)
            return TRUE;
        if (id == 0)
            return FALSE;
        code = static_cast<int>(HIWORD(wParam));
    } else {
        // A menu item or an accelerator.
        if (id == 0)
            return FALSE;
        CTestCmdUI state;
        state.m_id = id;
        OnCmdMsg(id, -1, &state, nullptr);
        if (!state.m_enabled)
            return TRUE;
    }
    return OnCmdMsg(id, code, nullptr, nullptr);
}

LRESULT CGWnd::OnMessageMapMsg(UINT message, WPARAM wParam, LPARAM lParam)
{
    for (const CGMessageMap* map = GetMessageMap(); map; map = map->baseMap ? map->baseMap() : nullptr) {
        if (const CGMessageMapEntry* e = FindMessageEntry(map->entries, message, 0, 0)) {
            CGHandlerArgs args{0, nullptr, wParam, lParam};
            if (e->signature == CGSig_Command)
                return e->handler(this, args);
            e->handler(this, args);
            return 1;
        }
    }
    return Default();
}

// ---- the modal loop ---------------------------------------------------------

int CGWnd::RunModalLoop(DWORD flags)
{
    if (!m_hWnd || !IsWindow(m_hWnd) || (m_stateFlags & CGWF_MODALLOOP))
        return m_modalResult;
    m_stateFlags |= CGWF_MODALLOOP | CGWF_CONTINUEMODAL;
    HWND hWnd = m_hWnd;
    HWND parent = GetParent(hWnd);
    bool idle = true;
    LONG idleCount = 0;
    bool showPending = (flags & CGMLF_SHOWONIDLE) && !(GetWindowLongA(hWnd, GWL_STYLE) & WS_VISIBLE);

    auto show = [&] {
        ShowWindow(hWnd, SW_SHOWNORMAL);
        if (!m_paintSuspended)
            UpdateWindow(hWnd);
        showPending = false;
    };
    auto finish = [&](int result) {
        if (IsLiveObject(this))
            m_stateFlags &= ~(CGWF_MODALLOOP | CGWF_CONTINUEMODAL);
        return result;
    };

    for (;;) {
        MSG* current = g_link.currentMessage();
        // Idle phase.
        while (idle && !PeekMessageA(current, nullptr, 0, 0, PM_NOREMOVE)) {
            if (showPending)
                show();
            if (!(flags & CGMLF_NOIDLEMSG) && parent && idleCount == 0)
                SendMessageA(parent, WM_ENTERIDLE, 0, reinterpret_cast<LPARAM>(hWnd));
            if (flags & CGMLF_NOIDLETICK) {
                idle = false;
                break;
            }
            if (SendMessageA(hWnd, CGM_IDLETICK, 0, idleCount++) == 0)
                idle = false;
            if (!IsLiveObject(this))
                return -1;
        }
        // Message phase.
        do {
            if (!g_link.pumpMessage()) {
                PostQuitMessage(0);
                return finish(-1);
            }
            if (!IsLiveObject(this))
                return -1;
            current = g_link.currentMessage();
            if (showPending && (current->message == WM_SYSTIMER || current->message == WM_SYSKEYDOWN))
                show();
            if (!(m_stateFlags & CGWF_CONTINUEMODAL))
                return finish(m_modalResult);
            if (g_link.isIdleMessage(current)) {
                idle = true;
                idleCount = 0;
            }
        } while (PeekMessageA(current, nullptr, 0, 0, PM_NOREMOVE));
    }
}

void CGWnd::EndModalLoop(int result)
{
    m_modalResult = result;
    if (m_stateFlags & CGWF_CONTINUEMODAL) {
        m_stateFlags &= ~CGWF_CONTINUEMODAL;
        if (m_hWnd)
            PostMessageA(m_hWnd, WM_NULL, 0, 0);
    }
}

BOOL CGWnd::ContinueModal() const
{
    return (m_stateFlags & CGWF_CONTINUEMODAL) != 0;
}
