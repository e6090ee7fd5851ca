// The base of the grid's two small popups (the column filter window and
// the column chooser): a borderless top-level window of class
// "CGCONTROLBARWINDOW" owned by the grid, placed inside the maximised work
// area, painted as a rounded box in its back colour whose corners take
// the grid's background, closed when the focus goes elsewhere, deleted
// with its window. The grid is reached only through the live-object check.
#pragma once

#include <cstdint>

#include "ui/framework/wnd.h"

class CGridCtrl;
class CGImageList;

class CGridPopupWindow : public CGWnd {
public:
    // The grid while it lives, else null.
    CGridCtrl* Grid() const;
    // Where a popup of that size lands for a requested screen point:
    // clamped into 0 .. maximised size - 2 frames - size.
    static POINT ClampedOrigin(int x, int y, int width, int height);

protected:
    CGridPopupWindow(CGridCtrl* grid, COLORREF back, CGImageList* images);
    ~CGridPopupWindow() override;
    // Creates the hidden popup at the clamped place; false when it fails.
    bool CreatePopup(int x, int y, int width, int height);
    // Shows it and focuses `first` when the object still lives.
    void ShowAndFocus(CGWnd* first);
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    void OnKillFocus(HWND next) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void PostNcDestroy() override;
    // Next or previous control of the group after the focused one.
    void MoveFocus(bool previous);
    bool FocusIsInside(HWND window) const;
    // Closes the window (the object goes with it).
    void Close();
    // Extra painting over the rounded box.
    virtual void DrawExtras(HDC) {}

    CGridCtrl* m_grid;
    COLORREF m_back;
    CGImageList* m_images;
    int32_t m_strip = -1;
};
