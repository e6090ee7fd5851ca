// CDockControl: a dockable pane around one content window. Docked, it has a
// caption strip (a close button, a second button and two grip lines) on its
// left when its dock bar is horizontal and on its top when vertical; it spans
// its dock bar (or a fixed length) and is `m_depth` pixels deep. Pressed
// elsewhere it asks its frame to drag it; double-clicked it floats or docks
// again. The close button takes it out of the frame's layout.
#pragma once

#include "ui/framework/ctrlbar.h"

class CDockControl : public CControlBar {
    CG_DECLARE_DYNCREATE(CDockControl)

public:
    CDockControl();
    // Deletes the content window object.
    ~CDockControl() override;

    // Along the dock bar: its layout length (cut to the fixed length when
    // set); across: the depth.
    SIZE CalcFixedLayout(BOOL horizontal, int mode) override;
    // The client size of a mini frame at least 50 by 30 pixels for a window
    // of width by height (negative: the fixed layout's).
    SIZE CalcDynamicLayout(int width, int height, int mode) override;

    void OnSize(UINT type, int cx, int cy) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    void OnLButtonDblClk(UINT flags, int x, int y) override;
    void OnNcLButtonDown(UINT hitTest, int x, int y) override;
    void OnNcLButtonDblClk(UINT hitTest, int x, int y) override;

    // Docked in a dock bar, not floating.
    bool IsDocked() const { return m_dockBar && !m_floating; }

    CGWnd* m_content = nullptr;  // owned
    int m_fixedLength = 0;
    int m_depth = 160;
    bool m_closePressed = false;
    bool m_secondPressed = false;
    RECT m_closeButton{};
    RECT m_secondButton{};
    RECT m_gripLine1{};
    RECT m_gripLine2{};

private:
    void DrawButton(HDC dc, const RECT& r, bool pressed) const;
    void RepaintButtons();
};
