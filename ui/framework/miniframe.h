// CGMiniFrame: the small tool window a floating control bar lives in. It
// sizes itself to the bar, snaps to sizes the bar accepts, hands caption
// drags and double clicks to the frame that owns the bar, and gives the bar
// back to that frame when it is closed.
#pragma once

#include "ui/framework/frame.h"

class CGMiniFrame : public CGFrame {
    CG_DECLARE_DYNCREATE(CGMiniFrame)

public:
    CGMiniFrame() = default;
    // Makes the window at once, hidden: a captioned, sizable tool window
    // owned by the owner frame's window (the frame shows it once it holds
    // its bar).
    CGMiniFrame(CGFrame* owner, CControlBar* bar, const char* title);

    // The window size for a bar client size, and back.
    SIZE WindowSizeFor(SIZE client) const;

    void RecalcLayout(BOOL notify = TRUE) override;
    void OnSizing(UINT edge, RECT* rect) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnNcLButtonDown(UINT hitTest, int x, int y) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnMouseMove(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    void OnNcLButtonUp(UINT hitTest, int x, int y) override;
    void OnLButtonDblClk(UINT flags, int x, int y) override;
    void OnNcLButtonDblClk(UINT hitTest, int x, int y) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    // The close box closes only this window; the bar goes back to its
    // frame.
    void OnClose() override;
    void OnDestroy() override;

    CControlBar* m_bar = nullptr;
    CGFrame* m_ownerFrame = nullptr;

private:
    void FinishMove();
};
