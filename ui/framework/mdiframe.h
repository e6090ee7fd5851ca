// The MDI frame (its client window is the layer's "mdiclient", id 0xE900,
// children from 0xFF00) with the window menu found by its content, and
// the MDI child frame that lives inside it. Commands and keys reach the
// active child first.
#pragma once

#include "ui/framework/frame.h"

#include <memory>

// The window commands.
#define CG_ID_WINDOW_NEW 0xE130u
#define CG_ID_WINDOW_ARRANGE 0xE131u
#define CG_ID_WINDOW_CASCADE 0xE132u
#define CG_ID_WINDOW_TILE_HORZ 0xE133u
#define CG_ID_WINDOW_TILE_VERT 0xE134u
#define CG_ID_COMMAND_FAILED 0xF109u
#define CG_ID_FIRST_MDICHILD 0xFF00u

class CGMDIChild;

class CGMDIFrame : public CGFrame {
    CG_DECLARE_DYNCREATE(CGMDIFrame)
    CG_DECLARE_MESSAGE_MAP()

public:
    CGMDIFrame() = default;

    BOOL LoadFrame(UINT id, DWORD style = WS_OVERLAPPEDWINDOW | 0x8000u, CGWnd* parent = nullptr,
                   CGCreateContext* context = nullptr) override;
    // Class "CGFRAMEWINDOW" unless set; no other extras.
    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    // The window menu is the popup before the last one of the menu bar.
    BOOL OnCreateClient(CREATESTRUCTA* cs, CGCreateContext* context) override;
    virtual BOOL CreateClient(CREATESTRUCTA* cs, HMENU windowMenu);
    // The popup (searched from the right) holding a command 0xE130-0xE13F.
    virtual HMENU FindWindowMenu(HMENU menu) const;
    virtual int GetChildCount() const;
    virtual void OnUpdateMDIWindowCmd(CGCmdUI* state);
    virtual BOOL OnMDIWindowCmd(UINT id);
    // Without an active child: "Command failed." (string 0xF109).
    virtual void OnWindowNew();

    // The client's active child; a hidden child waiting to announce its
    // activation counts as none.
    CGMDIChild* GetActiveChild(BOOL* maximized = nullptr) const;
    CGFrame* GetActiveFrame() override;
    HWND GetClientHandle() const { return m_client; }
    void OnUpdateFrameMenu(HMENU menu) override;
    void DelayUpdateFrameMenu(HMENU menu) override;
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam) override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;

    BOOL OnCmdMsg(UINT id, int code, void* extra, CGHandlerInfo* handlerInfo) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;

    HWND m_client = nullptr;
    // The object attached to the client window (the frame's first pane);
    // it goes with the frame.
    std::unique_ptr<CGWnd> m_clientPane;
    const CGRuntimeClass* m_viewClass = nullptr;
    const CGRuntimeClass* m_childClass = nullptr;
};

class CGMDIChild : public CGFrame {
    CG_DECLARE_DYNCREATE(CGMDIChild)

public:
    CGMDIChild() = default;

    // Title from the string resource; a child of the MDI frame's client
    // (the application's main window when null). No menu of its own.
    BOOL LoadFrame(UINT id, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CGWnd* parent = nullptr,
                   CGCreateContext* context = nullptr) override;
    virtual BOOL Create(const char* className, const char* title, DWORD style, const RECT& rect, CGMDIFrame* parent,
                        CGCreateContext* context);
    // Installs the child's menu (or the given one) in the MDI frame, or
    // puts the frame's default menu back when no child is being activated.
    virtual void UpdateClientMenu(BOOL activate, CGWnd* activated, HMENU menu);
    CGMDIFrame* GetMDIFrame() const;
    CGWnd* GetMessageBar() override;
    void ActivateFrame(int showCommand = -1) override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    // A maximised active child without its own edge takes the client's
    // edge away; true when the client's edge changed.
    BOOL UpdateClientEdge(RECT* rect = nullptr);
    void MDIActivate();
    BOOL DestroyWindow() override;

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override { return CGFrame::PreCreateWindow(cs); }
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnMDIActivate(BOOL activate, HWND activated, HWND deactivated) override;
    int OnMouseActivate(HWND top, UINT hit, UINT message) override;
    BOOL OnNcActivate(BOOL active) override { return CGWnd::OnNcActivate(active); }
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    // The creation context comes from the MDI-creation record.
    int OnCreate(CREATESTRUCTA* cs) override;

    HMENU m_menu = nullptr;
    BOOL m_pendingActivation = FALSE;
};
