// The base of the framework's owner-drawn controls. It turns mouse and key
// input into WM_NOTIFY notices to the owner (the CGN_* codes), sends
// commands to the owner in WM_COMMAND, shows the window's tooltip while the
// mouse rests on the control, and follows the mouse entering and leaving
// the control with a hover timer (timer 2, every 50 ms).
#pragma once

#include "ui/framework/imagelist.h"
#include "ui/framework/wnd.h"

class CGControl : public CGWindow {
    CG_DECLARE_DYNCREATE(CGControl)

public:
    static constexpr UINT_PTR kHoverTimer = 2;
    static constexpr UINT kHoverInterval = 50;
    // Pixels the mouse may move away from where the tooltip appeared
    // before it is hidden.
    static constexpr int kToolTipSlack = 10;

    CGControl();

    virtual void OnUnusedControlOperation(int) {}
    // WM_COMMAND to the owner's window (else the parent object's): the
    // command-id override (else the control id) in the low word, the code
    // in the high word, lParam the control window (`control` null: this
    // one). -1 without owner and parent object, 0 when that object has no
    // window.
    virtual LRESULT SendCommandToOwner(int code, HWND control = nullptr);
    // The mouse came in: true starts hovering. False here.
    virtual BOOL OnMouseEnter(UINT flags, int x, int y);
    // The mouse left: true stops hovering. True here.
    virtual BOOL OnMouseLeave(int x, int y);
    // Whether the client point lies on the control, edges included.
    virtual BOOL HitTest(int x, int y);

    void SetFlat(BOOL flat);
    void SetFlatFrame(BOOL frame);
    // SetCapture; without a window, the current capture.
    HWND SafeSetCapture();
    bool IsHovering() const { return m_hovering; }
    bool IsCursorInside() const { return m_cursorInside; }

    int m_kind = 0;
    BOOL m_flat = FALSE;
    BOOL m_buttonFlag = FALSE;
    BOOL m_flatFrame = FALSE;
    bool m_hovering = false;
    bool m_cursorInside = false;
    bool m_entryAccepted = false;  // the control took the last hover entry
    int m_controlValue = 0;
    CGColorValue m_fillColour = -1;
    int m_imageTransparency = -2;
    int m_wheelScrollLines;
    CGImageList m_images;

protected:
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnMButtonDown(UINT flags, int x, int y) override;
    void OnRButtonDown(UINT flags, int x, int y) override;
    void OnLButtonDblClk(UINT flags, int x, int y) override;
    void OnMButtonDblClk(UINT flags, int x, int y) override;
    void OnRButtonDblClk(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    void OnRButtonUp(UINT flags, int x, int y) override;
    void OnMButtonUp(UINT flags, int x, int y) override;
    void OnNcLButtonDown(UINT hit, int x, int y) override;
    void OnNcRButtonDown(UINT hit, int x, int y) override;
    void OnNcMButtonDown(UINT hit, int x, int y) override;
    void OnNcLButtonUp(UINT hit, int x, int y) override;
    void OnNcRButtonUp(UINT hit, int x, int y) override;
    void OnNcMButtonUp(UINT hit, int x, int y) override;
    void OnNcLButtonDblClk(UINT hit, int x, int y) override;
    void OnNcRButtonDblClk(UINT hit, int x, int y) override;
    void OnNcMButtonDblClk(UINT hit, int x, int y) override;
    void OnSetFocus(HWND previous) override;
    void OnSysKeyDown(WPARAM wParam, LPARAM lParam) override;
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam) override;
    void OnWinIniChange(WPARAM wParam, LPARAM lParam) override;
    void OnEnableChanged() override;
    void OnMouseMove(UINT flags, int x, int y) override;
    void OnTimer(WPARAM id, LPARAM lParam) override;

private:
    // The default handling, then the notice (unless the control went).
    void DefaultThenNotify(int code);
};
