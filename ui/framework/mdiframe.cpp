// The MDI frame and its child frames on the layer's MDI client.
#include "ui/framework/mdiframe.h"

#include "platform/kernel/msgbox.h"
#include "platform/kernel/strtable.h"
#include "platform/window/accel.h"
#include "platform/window/mdi.h"
#include "ui/framework/app.h"
#include "ui/framework/view.h"
#include "ui/framework/wndutil.h"

namespace {

// Shown by OnWindowNew through its id. The count passed to the registration below must grow with
// this array.
const StringResource kMdiStrings[] = {{CG_ID_COMMAND_FAILED, "Command failed."}};
const bool kMdiStringsRegistered = RegisterStringResources(kMdiStrings, 1);

}  // namespace

CG_IMPLEMENT_DYNCREATE(CGMDIFrame, CGFrame)

CG_BEGIN_MESSAGE_MAP(CGMDIFrame, CGFrame)
CG_ON_UPDATE_COMMAND_UI_RANGE(CG_ID_WINDOW_NEW, CG_ID_WINDOW_TILE_VERT, OnUpdateMDIWindowCmd)
CG_ON_COMMAND_EX_RANGE(CG_ID_WINDOW_ARRANGE, CG_ID_WINDOW_TILE_VERT, OnMDIWindowCmd)
CG_ON_COMMAND(CG_ID_WINDOW_NEW, OnWindowNew)
CG_END_MESSAGE_MAP()

BOOL CGMDIFrame::LoadFrame(UINT id, DWORD style, CGWnd* parent, CGCreateContext* context)
{
    if (!CGFrame::LoadFrame(id, style, parent, context))
        return FALSE;
    // Read back only once the base call has succeeded. From then on it is the menu to return to
    // when no child supplies one, and OnCreateClient no longer searches the bar.
    m_defaultMenu = GetMenu(m_hWnd);
    return TRUE;
}

BOOL CGMDIFrame::PreCreateWindow(CREATESTRUCTA& cs)
{
    // A class name the caller has already set is kept.
    if (!cs.lpszClass)
        cs.lpszClass = "CGFRAMEWINDOW";
    // The frame's own background never covers the MDI client: its
    // children (the child frames and their views) are not asked to paint
    // again when the frame is, so painting over them would leave them
    // blank or show stale pictures.
    cs.style |= WS_CLIPCHILDREN;
    return TRUE;
}

BOOL CGMDIFrame::OnCreateClient(CREATESTRUCTA* cs, CGCreateContext*)
{
    // The window menu lists the children: the menu that holds the window
    // commands, else the one before the last (the last being Help).
    HMENU windowMenu = nullptr;
    // A null m_defaultMenu means LoadFrame has not finished, so the popup is looked up in the
    // window's own bar. Otherwise the client starts without a window menu.
    if (!m_defaultMenu) {
        HMENU bar = GetMenu(m_hWnd);
        windowMenu = FindWindowMenu(bar);
        // With five entries on the bar n is 5 and the fallback takes index 3, the fourth. A bar
        // with one entry gives -1 and no bar gives -3, and both skip the fallback.
        const int n = bar ? GetMenuItemCount(bar) : -1;
        if (!windowMenu && n - 2 >= 0)
            windowMenu = GetSubMenu(bar, n - 2);
    }
    return CreateClient(cs, windowMenu);
}

BOOL CGMDIFrame::CreateClient(CREATESTRUCTA*, HMENU windowMenu)
{
    // Scroll bar styles set on the frame are meant for the client: they are taken off the frame
    // here and handed to the client window below.
    DWORD scroll = static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE)) & (WS_HSCROLL | WS_VSCROLL);
    if (scroll)
        ModifyStyle(m_hWnd, scroll, 0, SWP_FRAMECHANGED | SWP_NOREDRAW);
    // The client numbers its children upward from this id. It lies above 0xF000, which is what
    // lets OnCommand recognise a pick from the window list.
    CLIENTCREATESTRUCT ccs{windowMenu, CG_ID_FIRST_MDICHILD};
    // Created with no size; CGMDIChild::Create runs the layout before it adds a child.
    m_client =
        CreateWindowExA(WS_EX_CLIENTEDGE, "mdiclient", nullptr,
                        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | MDIS_ALLCHILDSTYLES | scroll, 0, 0,
                        0, 0, m_hWnd, reinterpret_cast<HMENU>(static_cast<uintptr_t>(CG_ID_CLIENT)), nullptr, &ccs);
    if (!m_client)
        return FALSE;
    // At the bottom of the Z order the client stays beneath its sibling windows in the frame.
    SetWindowPos(m_client, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // m_clientPane owns the object, while m_firstPane only borrows it and must not outlive it.
    m_clientPane = std::make_unique<CGWnd>();
    m_clientPane->Attach(m_client);
    m_firstPane = m_clientPane.get();
    return TRUE;
}

// Walks the bar from right to left and returns the first popup with an id from 0xE130 to 0xE13F, a
// wider range than the five commands defined. An entry that opens a submenu reports its id as
// 0xFFFFFFFF, so it never matches.
HMENU CGMDIFrame::FindWindowMenu(HMENU menu) const
{
    if (!menu)
        return nullptr;
    for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
        HMENU popup = GetSubMenu(menu, i);
        if (!popup)
            continue;
        const int n = GetMenuItemCount(popup);
        for (int k = 0; k < n; ++k) {
            const UINT id = GetMenuItemID(popup, k);
            if (id >= CG_ID_WINDOW_NEW && id <= 0xE13Fu)
                return popup;
        }
    }
    return nullptr;
}

int CGMDIFrame::GetChildCount() const
{
    int n = 0;
    // Walks the client's direct children along the sibling chain, so hidden ones count too.
    // Without a client the count is 0.
    for (HWND c = m_client ? GetWindow(m_client, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT))
        ++n;
    return n;
}

CGMDIChild* CGMDIFrame::GetActiveChild(BOOL* maximized) const
{
    BOOL max = FALSE;
    HWND h = m_client
                 ? reinterpret_cast<HWND>(SendMessageA(m_client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&max)))
                 : nullptr;
    // A handle without a CGMDIChild object behind it gives null, the same answer as no active
    // child.
    auto* child = dynamic_cast<CGMDIChild*>(CGWnd::FromHandle(h));
    // The client can still call a hidden child active when it found no other to move on to;
    // ActivateFrame marks that case with m_pendingActivation. Commands, keys and menus must then
    // act as if no child were open.
    if (child && child->m_pendingActivation && !IsWindowVisible(child->m_hWnd)) {
        child = nullptr;
        max = FALSE;
    }
    if (maximized)
        *maximized = child ? max : FALSE;
    return child;
}

CGFrame* CGMDIFrame::GetActiveFrame()
{
    return GetActiveChild();
}

void CGMDIFrame::OnUpdateMDIWindowCmd(CGCmdUI* state)
{
    state->Enable(GetActiveChild() != nullptr);
}

BOOL CGMDIFrame::OnMDIWindowCmd(UINT id)
{
    // The ids become messages to the client, which does the arranging itself. An id outside the
    // four cases returns FALSE, so it counts as not handled.
    UINT message = 0;
    WPARAM how = 0;
    switch (id) {
    case CG_ID_WINDOW_ARRANGE: message = WM_MDIICONARRANGE; break;
    case CG_ID_WINDOW_CASCADE: message = WM_MDICASCADE; break;
    case CG_ID_WINDOW_TILE_HORZ:
        message = WM_MDITILE;
        how = MDITILE_HORIZONTAL;
        break;
    case CG_ID_WINDOW_TILE_VERT:
        message = WM_MDITILE;
        how = MDITILE_VERTICAL;
        break;
    default: return FALSE;
    }
    SendMessageA(m_client, message, how, 0);
    return TRUE;
}

void CGMDIFrame::OnWindowNew()
{
    if (!GetActiveChild())
        ShowMessageById(CG_ID_COMMAND_FAILED, MB_OK);
}

void CGMDIFrame::OnUpdateFrameMenu(HMENU menu)
{
    // An active child decides, since its own menu may have to stand in for the given one. Only
    // without a child does the frame set the menu itself, falling back to the default for null.
    if (CGMDIChild* child = GetActiveChild()) {
        child->UpdateClientMenu(TRUE, child, menu);
        return;
    }
    if (m_client)
        SendMessageA(m_client, WM_MDISETMENU, reinterpret_cast<WPARAM>(menu ? menu : m_defaultMenu), 0);
}

void CGMDIFrame::DelayUpdateFrameMenu(HMENU menu)
{
    // The menu is swapped at once; only the redraw of the bar waits. Bit 0 of m_delayedUpdates
    // tells OnIdleUpdateCmdUI to do it, so several changes in a row cost one redraw.
    OnUpdateFrameMenu(menu);
    m_delayedUpdates |= 1u;
}

LRESULT CGMDIFrame::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam)
{
    if (m_delayedUpdates & 1u) {
        DrawMenuBar(m_hWnd);
        m_delayedUpdates &= ~1u;
    }
    return CGFrame::OnIdleUpdateCmdUI(wParam, lParam);
}

void CGMDIFrame::OnUpdateFrameTitle(BOOL)
{
    // Style bit 0x8000 is the switch for title updates. CGMDIChild::DestroyWindow clears it for a
    // while to hold them back.
    if (m_hWnd && (GetWindowLongA(m_hWnd, GWL_STYLE) & 0x8000u))
        SetWindowTextIfChanged(m_hWnd, m_title.GetText());
}

BOOL CGMDIFrame::OnCmdMsg(UINT id, int code, void* extra, CGHandlerInfo* handlerInfo)
{
    // The active child is asked first, so its handler wins over one in the frame for the same
    // command.
    if (CGMDIChild* child = GetActiveChild(); child && child->OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    return CGFrame::OnCmdMsg(id, code, extra, handlerInfo);
}

BOOL CGMDIFrame::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A nonzero answer means the child has dealt with the command; zero lets the frame try.
    if (CGMDIChild* child = GetActiveChild(); child && child->m_hWnd)
        if (SendMessageA(child->m_hWnd, WM_COMMAND, wParam, lParam))
            return TRUE;
    if (CGFrame::OnCommand(wParam, lParam))
        return TRUE;
    // Commands from 0xF000 up that come from no control go to the frame procedure. This is how a
    // pick from the window list, such as 0xFF01 for the second child, activates that child.
    if (lParam == 0 && LOWORD(wParam) >= 0xF000u) {
        DefWindowProc(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return FALSE;
}

BOOL CGMDIFrame::PreTranslateMessage(MSG* msg)
{
    // The order sets who wins a key: the frame's input step, then the active child with its
    // accelerators, then the frame's accelerators, and last the MDI system keys such as Ctrl+F6.
    if (PreTranslateFrameInput(msg))
        return TRUE;
    if (CGMDIChild* child = GetActiveChild(); child && child->PreTranslateMessage(msg))
        return TRUE;
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) {
        if (m_accelerators && TranslateAcceleratorA(m_hWnd, m_accelerators, msg))
            return TRUE;
        // The system keys are tried only while the frame itself has no active view, and only when
        // a key goes down.
        if (!m_activeView && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN))
            return TranslateMDISysAccel(m_client, msg);
    }
    return FALSE;
}

LRESULT CGMDIFrame::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // An MDI frame needs this procedure in place of the ordinary one: it takes the client handle
    // and looks after the child list and the menu of a maximised child.
    return DefFrameProcA(m_hWnd, m_client, message, wParam, lParam);
}

void CGMDIFrame::OnSize(UINT type, int, int)
{
    // The message is not passed on to the frame procedure, which would stretch the client over the
    // whole frame. A minimised frame has no area to lay out.
    if (type != SIZE_MINIMIZED)
        RecalcLayout();
}

void CGMDIFrame::OnDestroy()
{
    CGFrame::OnDestroy();
    // A window's menu is destroyed together with the window. Putting the default menu back lets it
    // go with the frame and keeps a child's menu from being destroyed in its place.
    if (m_client && IsWindow(m_client) && m_defaultMenu && GetMenu(m_hWnd) != m_defaultMenu)
        SendMessageA(m_client, WM_MDISETMENU, reinterpret_cast<WPARAM>(m_defaultMenu), 0);
}

// ---- MDI child -------------------------------------------------------------------

CG_IMPLEMENT_DYNCREATE(CGMDIChild, CGFrame)

BOOL CGMDIChild::LoadFrame(UINT id, DWORD style, CGWnd* parent, CGCreateContext* context)
{
    // The title stays as it was when there is no string for the id. The zero right and bottom
    // passed below ask Create for a default size, and a parent that is not an MDI frame arrives
    // there as null.
    m_resourceId = id;
    CString text;
    if (GetMessageString(id, text))
        m_title = text;
    const char* cls = GetIconWndClass(style | WS_CHILD, id);
    return Create(cls, m_title.GetText(), style | WS_CHILD, RECT{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0},
                  dynamic_cast<CGMDIFrame*>(parent), context);
}

BOOL CGMDIChild::Create(const char* className, const char* title, DWORD style, const RECT& rect, CGMDIFrame* parent,
                        CGCreateContext* context)
{
    if (!parent)
        parent = dynamic_cast<CGMDIFrame*>(GetMainWindow());
    // No window will exist to bring PostNcDestroy about, so the failure paths before creation call
    // it themselves. The object may not be usable after a FALSE return.
    if (!parent || !parent->m_client) {
        PostNcDestroy();
        return FALSE;
    }
    // The client must have its real size before it works out a default place for the child.
    parent->RecalcLayout();
    CREATESTRUCTA cs{};
    cs.lpszClass = className;
    cs.lpszName = title;
    cs.style = static_cast<LONG>(style);
    cs.x = rect.left;
    cs.y = rect.top;
    // A right or bottom edge of 0 stands for the default size. Otherwise the edges become a width
    // and height: left 10 and right 310 give 300.
    cs.cx = rect.right == 0 ? CW_USEDEFAULT : rect.right - rect.left;
    cs.cy = rect.bottom == 0 ? CW_USEDEFAULT : rect.bottom - rect.top;
    cs.hwndParent = parent->m_hWnd;
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    // The child is created hidden and not maximised, whatever the style says; both are applied
    // further down, once the window is complete. The context travels in the last field, where
    // OnCreate picks it up.
    MDICREATESTRUCTA mcs{cs.lpszClass,
                         cs.lpszName,
                         nullptr,
                         cs.x,
                         cs.y,
                         cs.cx,
                         cs.cy,
                         static_cast<DWORD>(cs.style) & ~(WS_VISIBLE | WS_MAXIMIZE),
                         reinterpret_cast<LPARAM>(context)};
    m_parent = parent;
    // The client creates the window, so the hook is what ties this object to it during the
    // message. It has to be removed straight afterwards, or a later window could be caught by it.
    SetCreateHook(this);
    HWND h = reinterpret_cast<HWND>(SendMessageA(parent->m_client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    const bool attached = RemoveCreateHook();
    if (!h) {
        // Once the object was attached, the end of its window brings the cleanup; calling it here
        // too would run it twice.
        if (!attached)
            PostNcDestroy();
        return FALSE;
    }
    // The MDI creation record has no field for extended styles, so they are added afterwards.
    if (cs.dwExStyle)
        ModifyStyleEx(h, 0, cs.dwExStyle, SWP_FRAMECHANGED);
    if (static_cast<DWORD>(cs.style) & WS_VISIBLE) {
        BringWindowToTop(h);
        if (cs.style & WS_MINIMIZE)
            ShowWindow(h, SW_SHOWMINIMIZED);
        else if (cs.style & WS_MAXIMIZE)
            SendMessageA(parent->m_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(h), 0);
        // Shown without activation, because the activation has to go through the client, which
        // then informs both the old and the new child.
        ShowWindow(h, SW_SHOWNA);
        SendMessageA(parent->m_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(h), 0);
        if (cs.style & WS_MAXIMIZE)
            SendMessageA(parent->m_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(h), 0);
        SendMessageA(parent->m_client, WM_MDIREFRESHMENU, 0, 0);
    }
    return TRUE;
}

CGMDIFrame* CGMDIChild::GetMDIFrame() const
{
    if (!m_hWnd)
        return nullptr;
    // The child's parent is the client window and the frame is one level further up. Callers must
    // expect null, as before the window exists.
    HWND client = GetParent(m_hWnd);
    return client ? dynamic_cast<CGMDIFrame*>(CGWnd::FromHandle(GetParent(client))) : nullptr;
}

CGWnd* CGMDIChild::GetMessageBar()
{
    CGMDIFrame* frame = GetMDIFrame();
    return frame ? frame->GetMessageBar() : nullptr;
}

void CGMDIChild::UpdateClientMenu(BOOL activate, CGWnd* activated, HMENU menu)
{
    CGMDIFrame* frame = GetMDIFrame();
    if (!frame || !frame->m_client)
        return;
    // A null menu means the child's own. If it has none either, the menu in place stays and only
    // the window list is refreshed.
    if (!menu)
        menu = m_menu;
    if (!menu) {
        SendMessageA(frame->m_client, WM_MDIREFRESHMENU, 0, 0);
        return;
    }
    // An activated child installs its menu along with the popup that lists the windows. If no
    // child follows, the default menu returns. If another follows, it installs its own menu, so a
    // refresh is enough here.
    if (activate)
        SendMessageA(frame->m_client, WM_MDISETMENU, reinterpret_cast<WPARAM>(menu),
                     reinterpret_cast<LPARAM>(frame->FindWindowMenu(menu)));
    else if (!activated)
        SendMessageA(frame->m_client, WM_MDISETMENU, reinterpret_cast<WPARAM>(frame->m_defaultMenu), 0);
    else
        SendMessageA(frame->m_client, WM_MDIREFRESHMENU, 0, 0);
}

BOOL CGMDIChild::UpdateClientEdge(RECT* rect)
{
    CGMDIFrame* frame = GetMDIFrame();
    if (!frame || !frame->m_client)
        return FALSE;
    BOOL maximized = FALSE;
    CGMDIChild* active = frame->GetActiveChild(&maximized);
    // Only the active child decides about the edge; if there is none, whichever child calls may
    // restore it.
    if (active && active != this)
        return FALSE;
    const bool ownEdge = m_hWnd && (GetWindowLongA(m_hWnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    // The edge goes only when the active child is maximised and has no edge of its own. With no
    // active child it comes back.
    const bool keep = !active || ownEdge || !maximized;
    const bool changed = keep ? ModifyStyleEx(frame->m_client, 0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED)
                              : ModifyStyleEx(frame->m_client, WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
    if (!changed)
        return FALSE;
    // A changed edge alters the client's inner area, so the client and its children are repainted
    // and the caller gets the new area.
    RedrawWindow(frame->m_client, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE | RDW_FRAME);
    if (rect)
        ::GetClientRect(frame->m_client, rect);
    return TRUE;
}

void CGMDIChild::MDIActivate()
{
    if (m_hWnd)
        SendMessageA(GetParent(m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CGMDIChild::OnMDIActivate(BOOL activate, HWND activated, HWND deactivated)
{
    // Cleared first, because UpdateClientEdge below asks GetActiveChild, which leaves out a hidden
    // child while the flag is set.
    m_pendingActivation = FALSE;
    UpdateClientEdge();
    // The child's view hears of it: it gives up or takes the focus with
    // its child frame.
    auto* view = IsLiveObject(m_activeView) ? dynamic_cast<CGView*>(m_activeView) : nullptr;
    auto* other = dynamic_cast<CGView*>(CGWnd::FromHandle(deactivated));
    // The old view is told before the title changes, the new one after.
    if (!activate && view)
        view->OnActivateView(FALSE, view, other);
    OnUpdateFrameTitle(activate || activated != nullptr);
    CGMDIFrame* mdiFrame = GetMDIFrame();
    // The view is checked again because the calls above may have destroyed it. It is activated
    // only while the frame is the active window, so a frame in the background does not pull the
    // focus over.
    if (activate && view && IsLiveObject(view) && mdiFrame && mdiFrame->m_hWnd && GetActiveWindow() == mdiFrame->m_hWnd)
        view->OnActivateView(TRUE, view, other);
    UpdateClientMenu(activate, CGWnd::FromHandle(activated), nullptr);
    if (mdiFrame && mdiFrame->m_hWnd)
        DrawMenuBar(mdiFrame->m_hWnd);
}

int CGMDIChild::OnMouseActivate(HWND, UINT, UINT)
{
    const int answer = static_cast<int>(Default());
    // Default processing may refuse the activation, and then the click must not bring this child
    // forward.
    if (answer == MA_NOACTIVATE || answer == MA_NOACTIVATEANDEAT)
        return answer;
    CGMDIFrame* frame = GetMDIFrame();
    if (frame && frame->GetActiveChild() != this)
        MDIActivate();
    return answer;
}

void CGMDIChild::ActivateFrame(int showCommand)
{
    CGMDIFrame* frame = GetMDIFrame();
    if (!m_hWnd || !frame)
        return;
    const bool wasVisible = IsWindowVisible(m_hWnd);
    // With -1 the current state picks the command: a maximised active child makes this one
    // maximised too, and an iconic child stays an icon. Otherwise -1 goes on to the base class.
    if (showCommand == -1) {
        BOOL maximized = FALSE;
        frame->GetActiveChild(&maximized);
        if (maximized || (GetWindowLongA(m_hWnd, GWL_STYLE) & WS_MAXIMIZE))
            showCommand = SW_SHOWMAXIMIZED;
        else if (IsIconic(m_hWnd))
            showCommand = SW_SHOWMINIMIZED;
    }
    CGFrame::ActivateFrame(showCommand);
    if (showCommand == SW_SHOWMAXIMIZED)
        SendMessageA(frame->m_client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(m_hWnd), 0);
    SendMessageA(frame->m_client, WM_MDIREFRESHMENU, 0, 0);
    const bool visible = IsWindowVisible(m_hWnd);
    if (visible == wasVisible)
        return;
    // The client already held this child as active while it was hidden, so it sends no activation
    // of its own; it is announced here.
    if (visible && m_pendingActivation) {
        OnMDIActivate(TRUE, m_hWnd, nullptr);
    } else if (!visible) {
        HWND active = reinterpret_cast<HWND>(SendMessageA(frame->m_client, WM_MDIGETACTIVE, 0, 0));
        if (active == m_hWnd) {
            // A hidden child should not stay active, so the client is asked to move on. If it
            // still names this child, there was no other to take over.
            SendMessageA(frame->m_client, WM_MDINEXT, 0, 0);
            if (reinterpret_cast<HWND>(SendMessageA(frame->m_client, WM_MDIGETACTIVE, 0, 0)) == m_hWnd) {
                OnMDIActivate(FALSE, nullptr, m_hWnd);
                // Set after the call, since OnMDIActivate clears the flag. It makes GetActiveChild
                // report no child until this one is shown again.
                m_pendingActivation = TRUE;
            }
        }
    }
}

void CGMDIChild::OnUpdateFrameTitle(BOOL addToTitle)
{
    if (CGMDIFrame* frame = GetMDIFrame())
        frame->OnUpdateFrameTitle(addToTitle);
    if (m_hWnd && (GetWindowLongA(m_hWnd, GWL_STYLE) & 0x8000u) && addToTitle)
        SetWindowTextIfChanged(m_hWnd, m_title.GetText());
}

BOOL CGMDIChild::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    CGMDIFrame* frame = GetMDIFrame();
    const DWORD style = frame && frame->m_hWnd ? static_cast<DWORD>(GetWindowLongA(frame->m_hWnd, GWL_STYLE)) : 0;
    // Clearing bit 0x8000 stops title updates while the window goes down; the saved style is put
    // back afterwards and the title set once.
    if (frame && frame->m_hWnd)
        SetWindowLongA(frame->m_hWnd, GWL_STYLE, static_cast<LONG>(style & ~0x8000u));
    HWND client = GetParent(m_hWnd);
    // The client has to destroy the child so that its list and activation stay right. Nothing
    // below reads a member of this object, which may be gone by then, and the frame is checked
    // before use for the same reason.
    SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(m_hWnd), 0);
    if (IsLiveObject(frame) && frame->m_hWnd && IsWindow(frame->m_hWnd)) {
        SetWindowLongA(frame->m_hWnd, GWL_STYLE, static_cast<LONG>(style));
        frame->OnUpdateFrameTitle(TRUE);
    }
    return TRUE;
}

BOOL CGMDIChild::PreTranslateMessage(MSG* msg)
{
    if (PreTranslateFrameInput(msg))
        return TRUE;
    CGMDIFrame* frame = GetMDIFrame();
    // The child's accelerators are translated for the frame's window. The command thus enters at
    // the frame's OnCommand, which offers it to the active child first.
    if (m_accelerators && frame && msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST)
        return TranslateAcceleratorA(frame->m_hWnd, m_accelerators, msg) != 0;
    return FALSE;
}

LRESULT CGMDIChild::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefMDIChildProcA(m_hWnd, message, wParam, lParam);
}

void CGMDIChild::OnSize(UINT type, int cx, int cy)
{
    CGFrame::OnSize(type, cx, cy);
    // The frame's title is brought up to date with each size change, which includes maximising and
    // restoring.
    if (CGMDIFrame* frame = GetMDIFrame())
        frame->OnUpdateFrameTitle(TRUE);
}

int CGMDIChild::OnCreate(CREATESTRUCTA* cs)
{
    // For an MDI child the creation parameter points to the MDI creation record, and the context
    // Create stored is in that record's lParam. A window created by other means with a different
    // parameter would be misread here.
    auto* mcs = cs ? static_cast<const MDICREATESTRUCTA*>(cs->lpCreateParams) : nullptr;
    return OnCreateFrame(cs, mcs ? reinterpret_cast<CGCreateContext*>(mcs->lParam) : nullptr);
}

void CGMDIChild::OnDestroy()
{
    // Done before the base class runs, while the window handle still leads to the frame.
    UpdateClientEdge();
    CGFrame::OnDestroy();
}
