// CDockBar: one side of a frame where control bars dock. It holds the
// docked bars in rows (columns on the left and right), keeps each bar where
// the user dropped it while it fits, wraps a bar that does not fit into a
// new row, and takes its own room from the frame's layout like any bar.
#pragma once

#include "ui/framework/ctrlbar.h"

#include <vector>

class CDockBar : public CControlBar {
    CG_DECLARE_DYNCREATE(CDockBar)

public:
    CDockBar();
    // Every bar that still names this dock bar forgets it.
    ~CDockBar() override;

    // Class "CGCONTROLBARWINDOW", an empty rectangle, child of the frame.
    BOOL CreateDockBar(CGFrame* frame, DWORD style, UINT id);

    // The index of the bar (skipping `skip`), or -1.
    int FindBar(const CControlBar* bar, int skip = -1) const;
    // The bar at the index; null for a row break.
    CControlBar* GetBarAt(int index) const;
    int CountShownBars() const;
    // Where a bar dropped at the rectangle (client coordinates) goes: after
    // the last bar of the row starting before it, or into a new first or
    // last row. Answers the bar's index.
    int InsertBar(CControlBar* bar, const RECT& rect, POINT centre);
    // Takes the bar out (an emptied row goes with it) and lays the frame
    // out again.
    void RemoveControlBar(CControlBar* bar, int skip = -1);
    // Docks the bar at the rectangle (screen coordinates; empty: its own
    // size at the start of the first row).
    void DockControlBar(CControlBar* bar, const RECT* rect);

    // The rows: bars keep their places, a bar past the row end wraps.
    SIZE CalcFixedLayout(BOOL horizontal, int mode) override;
    // A hidden dock bar takes no room; a visible one lays its rows out in
    // the room left.
    LRESULT OnSizeParent(WPARAM wParam, CGLayoutRecord* layout) override;
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;

    // Bars and row breaks (null); always starts with a null, every row
    // ends with one.
    std::vector<CControlBar*> m_rows;

private:
    void RelayoutFrame() const;
};
