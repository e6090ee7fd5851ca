// The frame window: the top-level window (or MDI child) with a menu, an
// accelerator table and a title, that shows command prompts in its message
// bar (the descendant with id 0xE801), owns its control bars and lays them
// out around its client window (id 0xE900), routes commands to its active
// view, then itself, then the application, and disables the program's
// other windows while it is disabled (a modal state).
#pragma once

#include "ui/framework/ctrlbar.h"

#include <vector>

struct HACCEL__;
class CDockBar;
class CGMiniFrame;

// Framework command and string ids.
#define CG_IDLE_PROMPT 0xE001u
#define CG_HELP_PROMPT 0xE002u
#define CG_ID_INDICATOR_CAPS 0xE701u
#define CG_ID_INDICATOR_NUM 0xE702u
#define CG_ID_INDICATOR_SCRL 0xE703u
#define CG_ID_INDICATOR_KANA 0xE706u
#define CG_ID_VIEW_TOOLBAR 0xE800u
#define CG_ID_VIEW_STATUS_BAR 0xE801u
#define CG_ID_VIEW_REBAR 0xE804u
#define CG_ID_CLIENT 0xE900u
#define CG_ID_CLOSE_MAIN 40001u
#define CG_ID_CONTEXT_HELP 0xE145u

// Frame bits of the window state flags.
#define CGWF_STAYDISABLED 0x04u
#define CGWF_STAYACTIVE 0x20u
#define CGWF_NOPROMPTRESTORE 0x40u
#define CGWF_MODALDISABLED 0x80u
#define CGWF_KEEPFLOATACTIVE 0x200u

// What a frame is created with: the class of its view.
struct CGCreateContext {
    const CGRuntimeClass* m_newViewClass = nullptr;
};

class CGFrame : public CGWindow {
    CG_DECLARE_DYNCREATE(CGFrame)
    CG_DECLARE_MESSAGE_MAP()

public:
    CGFrame();
    // Deletes the control bars still listed (those the frame's window
    // took with it among them).
    ~CGFrame() override;

    // ---- creation ------------------------------------------------------
    // Title from the string resource `id` (its first line), the window with
    // the menu resource `id`, the accelerators of `id`; without a context,
    // CGM_FIRSTUPDATE to every descendant.
    virtual BOOL LoadFrame(UINT id, DWORD style = WS_OVERLAPPEDWINDOW | 0x8000u, CGWnd* parent = nullptr,
                           CGCreateContext* context = nullptr);
    // With the named menu (none for null); a menu loaded here is destroyed
    // when the window cannot be made.
    BOOL CreateFrame(const char* className, const char* title, DWORD style, const RECT& rect, CGWnd* parent,
                     LPCSTR menuName, DWORD exStyle, CGCreateContext* context);
    // Class "CGFRAMEWINDOW" unless set; style 0x8000 adds 0x4000; the
    // extended style gets WS_EX_CLIENTEDGE.
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    // The class for a window with the icon of `id`: null (the default
    // class) when there is no such icon.
    virtual const char* GetIconWndClass(DWORD style, UINT id);
    virtual int OnCreateFrame(CREATESTRUCTA* cs, CGCreateContext* context);
    virtual BOOL OnCreateClient(CREATESTRUCTA* cs, CGCreateContext* context);
    virtual CGWnd* CreateView(CGCreateContext* context, UINT id);
    BOOL IsFrameWnd() const override { return TRUE; }

    // ---- layout and bars -------------------------------------------------
    // The bars around the client window (id 0xE900), less the border
    // space; style 0x2000 sizes the frame to its bars. A nested call
    // returns at once.
    virtual void RecalcLayout(BOOL notify = TRUE);
    CControlBar* GetControlBar(UINT id) const;
    void AddControlBar(CControlBar* bar);
    int FindControlBarIndex(const CControlBar* bar) const;
    void RemoveControlBar(CControlBar* bar);
    void RemoveControlBarById(UINT id);
    // Shows or hides the bar; a floating bar's mini frame follows, and a
    // bar hidden while it floats does not lay the frame out again.
    void ShowControlBar(CControlBar* bar, BOOL show);
    // Checks the command of a listed bar while it is visible.
    void OnUpdateControlBarMenu(CGCmdUI* state);
    // Shows the hidden bar with the id, hides the visible one.
    BOOL OnBarCheck(UINT id);

    // ---- docking (dock_frame.cpp) ------------------------------------------
    // Makes the missing dock bars: top, bottom, left, right (ids 1 to 4).
    void LayoutDockBars();
    CDockBar* GetDockBar(int side) const;
    // Docks the bar into the dock bar (null: the bottom one) at the screen
    // rectangle (null or empty: its own size at the dock bar's start).
    void DockControlBar(CControlBar* bar, CDockBar* dockBar = nullptr, const RECT* rect = nullptr);
    void DockControlBarAtSide(CControlBar* bar, int side, const RECT* rect = nullptr);
    // Floats the bar at the screen point (both below 1: where it last
    // floated, else its docked corner) in a mini frame of its own.
    void FloatControlBar(CControlBar* bar, int x, int y);
    // A floating bar docks again where it was; a docked one floats.
    void ToggleBarDocking(CControlBar* bar);
    void ToggleDockingById(UINT id);
    virtual CGMiniFrame* CreateFloatingFrame(const char* title);
    // The mini frame holding the bar is going: the bar forgets it, is
    // hidden and returns to its dock bar.
    void OnFloatingFrameGone(CControlBar* bar, CGMiniFrame* miniFrame);
    // Dragging a bar with the mouse (the frame holds the capture).
    void StartBarDrag(UINT id, int x, int y);
    void MoveBarDrag(int x, int y);
    void EndBarDrag();
    // The first side (top, bottom, left, right) whose dock area meets the
    // screen rectangle.
    BOOL HitTestDockBars(const RECT& rect, CDockBar** dockBar) const;
    BOOL IsDraggingBar() const { return m_barDragging; }
    const RECT& GetBarDragRect() const { return m_barDragRect; }
    int GetBarDragThickness() const { return m_barDragThickness; }

    // ---- views and activation --------------------------------------------
    virtual CGFrame* GetActiveFrame() { return this; }
    CGWnd* GetActiveView() const { return m_activeView; }
    void SetActiveView(CGWnd* view, BOOL notify = TRUE);
    virtual void ActivateFrame(int showCommand = -1);
    void BringToTop(int showCommand);
    void BeginModalState();
    void EndModalState();
    BOOL InModalState() const { return m_modalCount > 0; }
    // 4 activate, 8 deactivate, 16 enable, 32 disable, 2 hide: the frame's
    // caption and the program's floating windows below it follow.
    void NotifyFloatingWindows(DWORD flags);

    // ---- menus, prompts and titles -----------------------------------------
    virtual void OnUpdateFrameMenu(HMENU menu);
    virtual void DelayUpdateFrameMenu(HMENU menu);
    BOOL LoadAccelTable(LPCSTR name);
    HACCEL__* GetAccelTable() const { return m_accelerators; }
    // The string resource's text before its first line break; false when
    // there is no such string.
    virtual BOOL GetMessageString(UINT id, CString& text) const;
    virtual CGWnd* GetMessageBar();
    virtual BOOL IsTracking() const;
    void ShowPrompt(UINT id);
    virtual LRESULT OnSetMessageString(WPARAM id, LPARAM text);
    virtual LRESULT SetMessageText(WPARAM wParam, LPARAM lParam);
    virtual LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    virtual void OnUpdateFrameTitle(BOOL) {}
    virtual void OnUpdateKeyIndicator(CGCmdUI* state);
    // The second line of the command's string resource as the tip.
    virtual BOOL OnToolTipText(UINT id, NMHDR* notify, LRESULT* result);
    void SetTitle(const char* title);
    const CString& GetTitle() const { return m_title; }
    UINT GetTrackedCommand() const { return m_trackedCommand; }
    UINT GetLastPrompt() const { return m_lastPrompt; }
    // Help mode: 0 off, 2 requested (the command comes again), 1 while
    // the help loop runs.
    int GetHelpMode() const { return m_helpMode; }

    // ---- context help (ctxhelp.cpp) ---------------------------------------
    // The context-help command (0xE145): the next click chooses the help.
    void OnContextHelp();
    // The help cursor exists and something handles the command.
    BOOL CanEnterHelpMode();
    // Captures the mouse for the window under the screen point when it lies
    // in this frame's active top-level window (*inside true).
    HWND SetHelpCapture(POINT pt, BOOL* inside);
    // One message of the help loop; false ends the loop with *context.
    BOOL ProcessHelpMessage(MSG* msg, DWORD* context);
    void ExitHelpMode();
    // Shows the help of the context (0: the tracked command's, else the
    // frame's).
    virtual BOOL OnCommandHelp(WPARAM wParam, LPARAM context);
    void OnUpdateContextHelp(CGCmdUI* state);
    void OnHelp() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnSysCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnSetCursor(HWND wnd, UINT hitTest, UINT message) override;
    void OnActivateTopLevel(WPARAM wParam, LPARAM lParam) override;
    // CGM_HELPHITTEST up the parents from the window; -1 when none answers.
    static DWORD FindHelpContextAtPoint(HWND wnd, POINT screen);
    // 0x40000 + the hit code; -1 above 21.
    static DWORD NonClientHelpContext(UINT hitTest);
    // Dropped files are not opened: the frame activates itself.
    void OnDropFiles(WPARAM drop) override;

    // ---- routing and keys --------------------------------------------------
    BOOL OnCmdMsg(UINT id, int code, void* extra, CGHandlerInfo* handlerInfo) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // What every frame does first: a button press closes the focused combo
    // box's list, then the window's own filtering (true: consumed).
    BOOL PreTranslateFrameInput(MSG* msg);

    // ---- handlers ------------------------------------------------------------
    int OnCreate(CREATESTRUCTA* cs) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    void OnClose() override;
    void PostNcDestroy() override;
    void OnSetFocus(HWND old) override;
    void OnActivate(UINT state, HWND other, BOOL minimized) override;
    BOOL OnNcActivate(BOOL active) override;
    void OnEnable(BOOL enable) override;
    void OnMenuSelect(UINT id, UINT flags, HMENU menu) override;
    void OnEnterIdle(WPARAM reason, LPARAM window) override;
    void OnInitMenuPopup(HMENU menu, UINT index, BOOL systemMenu) override;
    void OnHScroll(UINT, int, HWND) override;
    void OnVScroll(UINT, int, HWND) override;
    void OnSysKeyDown(WPARAM wParam, LPARAM lParam) override;
    BOOL OnEraseBkgnd(HDC dc) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    void OnEndSession(BOOL ending, LPARAM) override;
    BOOL OnQueryEndSession(LPARAM) override { return TRUE; }

    int m_helpMode = 0;
    CString m_title;
    DWORD m_delayedUpdates = 0;  // 1: a menu waits for the idle update
    HMENU m_defaultMenu = nullptr;
    BOOL m_autoMenuEnable = TRUE;
    int m_modalCount = 0;
    BOOL m_inLayout = FALSE;
    UINT m_trackedCommand = 0;
    UINT m_resourceId = 0;
    UINT m_lastPrompt = 0;
    RECT m_borderSpace{};
    std::vector<HWND> m_disabledWindows;
    HMENU m_pendingMenu = nullptr;
    HACCEL__* m_accelerators = nullptr;
    CGWnd* m_activeView = nullptr;
    CGWnd* m_firstPane = nullptr;
    // Owned: a bar leaves the list when its window is destroyed on its own
    // (its creator then deletes it) or when it is deleted.
    std::vector<CControlBar*> m_controlBars;
    BOOL m_windowGoing = FALSE;  // the frame's window is being destroyed
    CDockBar* m_dockBars[4] = {};
    // The bar drag.
    BOOL m_barDragging = FALSE;
    CControlBar* m_dragBar = nullptr;
    CDockBar* m_dragTarget = nullptr;
    BOOL m_overDock = FALSE;
    int m_dragOrientation = 1;
    SIZE m_horzShape{};
    SIZE m_vertShape{};
    SIZE m_floatShape{};
    RECT m_barDragRect{};
    int m_barDragThickness = 0;
    POINT m_barDragLast{};

private:
    LRESULT OnStatusTextMsg(WPARAM wParam, LPARAM lParam) { return OnSetMessageString(wParam, lParam); }
    LRESULT OnRestoreStatusMsg(WPARAM wParam, LPARAM lParam) { return SetMessageText(wParam, lParam); }
    LRESULT OnIdleUpdateMsg(WPARAM wParam, LPARAM lParam) { return OnIdleUpdateCmdUI(wParam, lParam); }
    LRESULT OnPromptContextMsg(WPARAM, LPARAM);
    LRESULT OnDDEInitiate(WPARAM wParam, LPARAM lParam);
    LRESULT OnDDEExecute(WPARAM wParam, LPARAM lParam);
    LRESULT OnDDETerminate(WPARAM wParam, LPARAM lParam);
    void OnCloseMain();
    LRESULT OnHelpHitTestMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnCommandHelpMsg(WPARAM wParam, LPARAM lParam) { return OnCommandHelp(wParam, lParam); }
    CGFrame* HelpModeFrame();
    // The drag messages of bars and the mouse while a bar is dragged.
    BOOL HandleDockMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    DWORD m_promptContext = 0;
};

// WM_CLOSE to the application's main window; 0 when there is none.
LRESULT CloseMainWindow();
