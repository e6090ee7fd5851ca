// The base of the bars a frame lays out around its client window: the
// status bar and the tool and dock bars. A bar knows its owning frame,
// whether it is docked (orientation and side) or floats in a mini frame,
// how large it wants to be, and takes its room from the frame's layout
// rectangle (CGM_LAYOUTBAR). At idle time it updates its commands' states.
#pragma once

#include "ui/framework/wnd.h"

class CGFrame;

#define CGM_QUERYDISABLE 0x036Cu
#define CGM_FLOATNOTIFY 0x036Du
#define CGM_TOPLEVELACTIVATE 0x036Eu
#define CGM_RESTORESTATUS 0x0375u
#define CGM_PROMPTCONTEXT 0x0376u
#define CGM_BARDRAGSTART (WM_USER + 101)
#define CGM_BARTOGGLEDOCK (WM_USER + 102)

// Layout modes of CalcFixedLayout and CalcDynamicLayout.
#define CGLM_QUERY 1  // the size only
#define CGLM_PLACE 2  // also places the contents

class CControlBar : public CGWindow {
    CG_DECLARE_DYNCREATE(CControlBar)
    CG_DECLARE_MESSAGE_MAP()

public:
    CControlBar();
    // Leaves the owner's list, destroys the window.
    ~CControlBar() override;

    // A bar that does not measure itself takes the whole length and no
    // depth: (32767, 0) horizontal, (0, 32767) vertical.
    virtual SIZE CalcFixedLayout(BOOL horizontal, int mode);
    virtual SIZE CalcDynamicLayout(int width, int height, int mode);
    virtual SIZE SetDockBar(int orientation, CControlBar* dockBar);
    virtual SIZE SetFloatingFrame(int width, int height, CGFrame* miniFrame);
    // Makes the window (class "CGCONTROLBARWINDOW") as a child of the
    // frame and enters the bar in the frame's list; id 0 takes the next
    // automatic id from 0xE900. True even when no window was made.
    virtual BOOL Create(const char* title, CGFrame* frame, UINT id, DWORD reserved = 0);
    // Delayed visibility, then (unless hidden) the commands' states.
    virtual void OnIdleUpdateCmdUI(BOOL disableIfNoHandler, BOOL unused);
    virtual void OnUpdateCmdUI(CGFrame*, BOOL) {}
    virtual void OnInitialUpdate();
    // Takes the bar's room from the layout record's rectangle.
    virtual LRESULT OnSizeParent(WPARAM wParam, CGLayoutRecord* layout);
    // 0x10000 + the tool's id, else 0x50000 + the bar's id, else 0.
    virtual LRESULT OnHelpHitTest(WPARAM wParam, POINT pt);

    // A floating bar destroys its mini frame (and so itself).
    BOOL DestroyWindow() override;
    void OnDestroy() override;
    void PostNcDestroy() override;

    // Shows or hides at the next idle update.
    void DelayShow(BOOL show);
    BOOL IsFloating() const { return m_floating; }
    BOOL IsHorizontal() const { return m_orientation == 1; }

    // Asks the owner frame to drag the bar from a client point
    // (CGM_BARDRAGSTART with the screen point).
    void RequestDrag(int x, int y);
    // The owner frame floats the bar or docks it again.
    void ToggleDocking();
    // A non-client press goes on to the parent window (a mini frame's
    // caption drags it).
    void ForwardNcLButtonDown(UINT hitTest, int x, int y);

    // Paints the non-client area: the etched outline, the background
    // (WM_ERASEBKGND) inside it and the gripper; the client area is left.
    void OnNcPaintBar();
    // The etched two-pixel outline; the rectangle shrinks by 2 each side.
    void DrawBorders(HDC dc, RECT& rect);
    // A raised 3-pixel line at rect.left + 2 between the borders.
    void DrawGripper(HDC dc, const RECT& rect);

    BOOL m_autoDelete = FALSE;
    CGFrame* m_ownerFrame = nullptr;
    CControlBar* m_dockBar = nullptr;
    CGFrame* m_miniFrame = nullptr;
    BOOL m_floating = FALSE;
    BOOL m_shownInDock = TRUE;
    int m_orientation = 1;  // 1 horizontal, 0 vertical
    int m_side = 0;         // 0 top, 1 bottom, 2 left, 3 right
    POINT m_floatPos{-1, -1};
    RECT m_layoutRect{};
    RECT m_floatRect{};
    RECT m_dockedRect{};
    CString m_title;
    int m_borderLeft = 6;
    int m_borderRight = 6;
    int m_borderTop = 1;
    int m_borderBottom = 1;
    DWORD m_delayedShow = 0;  // 1 hide, 2 show at the next idle update

private:
    LRESULT OnSizeParentMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnIdleUpdateMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnInitialUpdateMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnHelpHitTestMsg(WPARAM wParam, LPARAM lParam);
};

// The next automatic control-bar id: 0xE900, 0xE901, ...
UINT NextControlBarId();

// Whether the window itself is shown (WS_VISIBLE), whatever its parents:
// a bar docked before its frame is shown still takes its room.
bool HasVisibleStyle(HWND wnd);
