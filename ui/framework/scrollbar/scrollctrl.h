// The framework's own scroll bar: a control that a window places along its
// right edge (vertical) or bottom edge (horizontal) instead of the system
// bars. It answers the messages of a scroll-bar control (SBM_*), so that
// the scroll functions called with SB_CTL on its window work, reports
// scrolling to its parent with WM_VSCROLL / WM_HSCROLL, draws itself with
// gradients, and in auto-hide mode fades in only when the mouse comes near
// the parent's edge and fades out after it left.
#pragma once

#include "platform/window/scrollinfo.h"
#include "ui/framework/control.h"
#include "ui/framework/scrollbar/scrollgeometry.h"

// Private messages of the bar.
#define CGM_SCROLLBARSHOW (WM_USER + 145)

class CScrollCtrl : public CGControl {
    CG_DECLARE_MESSAGE_MAP()

public:
    static constexpr int kVerticalId = 60929;
    static constexpr int kHorizontalId = 60930;
    // Timers: 2 the control's hover check, 3 and 4 the auto-repeat, 5 the
    // arrow highlight fade, 6 the show fade, 7 and 8 the hide fade.
    static constexpr UINT_PTR kRepeatFirstTimer = 3;
    static constexpr UINT_PTR kRepeatTimer = 4;
    static constexpr UINT_PTR kHoverFadeTimer = 5;
    static constexpr UINT_PTR kShowFadeTimer = 6;
    static constexpr UINT_PTR kHideDelayTimer = 7;
    static constexpr UINT_PTR kHideFadeTimer = 8;
    static constexpr UINT kFadeStep = 25;
    static constexpr UINT kHideDelay = 300;

    // Creates the bar's window as a hidden child of the parent (1 vertical,
    // 0 horizontal), along its right or bottom edge.
    CScrollCtrl(CGWnd* parent, int orientation);
    ~CScrollCtrl() override;

    // ---- the scroll-bar control's operations (also reached by SBM_*) ----
    // The record must be 28 bytes; takes range, page, position and track
    // position by the mask; answers the position.
    int SetScrollInfo(BOOL redraw, const SCROLLINFO* info);
    BOOL GetScrollInfo(SCROLLINFO* info) const;
    int SetScrollPos(int position, BOOL redraw);
    int GetScrollPos() const { return m_geo.position; }
    int SetScrollRange(int minimum, int maximum, BOOL redraw);
    void GetScrollRange(int* minimum, int* maximum) const;
    // The record must be 60 bytes.
    BOOL GetScrollBarInfo(SCROLLBARINFO* info) const;
    // ESB_* code: 0 both arrows work, 1 not up/left, 2 not down/right, 3
    // neither.
    BOOL EnableArrows(UINT code);
    // Fades an auto-hidden bar in.
    void ShowAnimated();
    void SetAutoHide(BOOL on);
    BOOL IsAutoHide() const { return m_autoHide; }

    // Along the parent's right (vertical) or bottom edge of a parent client
    // area of w by h, leaving the other bar's end free.
    void PlaceInParent(int width, int height, HWND parent);
    // The parent's messages pass here first while auto-hide is on; true
    // when the bar took the message.
    BOOL FilterParentMessage(const MSG* msg);
    // Keeps the information consistent, shows or hides the bar when asked
    // and repaints with `redraw`.
    void Validate(BOOL redraw, BOOL show);

    const CScrollGeometry& Geometry() const { return m_geo; }
    bool IsVertical() const { return m_geo.vertical; }
    // The hit code of a client point (CScrollGeometry::Part).
    int PartAt(int x, int y) const;
    // The thumb's start and length along the bar; false when there is none.
    bool ThumbExtent(int* start, int* length) const;
    int PressedPart() const { return m_pressedPart; }
    bool IsDragging() const { return m_geo.dragging; }
    bool IsShowing() const { return m_showing; }
    bool IsHiding() const { return m_hiding; }
    int ShowAlpha() const { return m_showAlpha; }
    int HoverAlpha() const { return m_hoverAlpha; }
    // The last visibility the window reported.
    BOOL IsBarVisible() const { return m_visible; }
    int m_repeatDelay = 300;
    int m_edgeDistance = 5;
    int m_offset = 0;
    // Arrow pictures from the control's image list: the set (strip id) and
    // the up/left, down/right pictures enabled and disabled; -1 draws the
    // built-in 7 x 7 glyphs.
    int m_arrowSet = -1;
    int m_arrowPictures[4] = {-1, -1, -1, -1};

protected:
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    BOOL OnEraseBkgnd(HDC) override { return TRUE; }
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnLButtonDblClk(UINT flags, int x, int y) override { OnLButtonDown(flags, x, y); }
    void OnLButtonUp(UINT flags, int x, int y) override;
    void OnMouseMove(UINT flags, int x, int y) override;
    void OnMouseWheel(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(WPARAM id, LPARAM lParam) override;
    BOOL OnMouseEnter(UINT flags, int x, int y) override;
    BOOL OnMouseLeave(int x, int y) override;
    void OnShowWindow(BOOL show, LPARAM status) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnWindowPosChanging(WINDOWPOS* pos) override;
    int OnMouseActivate(HWND, UINT, UINT) override { return MA_NOACTIVATE; }
    void PostNcDestroy() override {}

private:
    LRESULT OnSetScrollInfoMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetScrollInfoMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetPosMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetRangeMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetRangeRedrawMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetPosMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetRangeMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetScrollBarInfoMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnEnableArrowsMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnShowAnimatedMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetAutoHideMsg(WPARAM wParam, LPARAM lParam);

    int Length() const;
    int Thickness() const;
    int ArrowLength() const;
    // WM_VSCROLL / WM_HSCROLL to the parent; its answer.
    LRESULT SendScroll(UINT code, int position);
    // A line or page request: the parent's non-zero answer lets the bar
    // move itself by `step`.
    void Scroll(UINT code, int step);
    void ShowPlain();
    void HidePlain();
    void StopFades();
    void ClearPressed();
    void Paint(HDC dc, int width, int height);
    void PaintArrow(HDC dc, const RECT& r, bool first, bool active, bool pressed);
    void TakeSnapshot();
    void DropSnapshot();

    CGWnd* m_parentWnd;
    CScrollGeometry m_geo;
    bool m_disableNoScroll = false;
    int m_pressedPart = 0;
    bool m_upPressed = false, m_downPressed = false, m_pageUpPressed = false, m_pageDownPressed = false;
    int m_dragOffset = 0;
    bool m_thumbValid = false;
    int m_hoverAlpha = 255;
    int m_showAlpha = 0;
    int m_fadeDirection = 0;  // 1 in, 2 out
    bool m_showing = false, m_hiding = false;
    BOOL m_autoHide = FALSE;
    BOOL m_visible = FALSE;
    int m_hot = 8;  // 1 hot, 8 normal
    bool m_destroying = false;
    HBITMAP m_snapshot = nullptr;
};
