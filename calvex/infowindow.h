// CInfoWindow: the small information pop-up the host shows at a point
// (kz_showInfoWindow): a top-most tool window without frame or caption, its
// text ('#' starts a new line) drawn by the cell renderer on a gradient box
// with cut corners, sized to the text and kept on the screen. Esc, Enter, a
// click or losing the focus or the mouse capture close it; Ctrl+C and
// Ctrl+Insert copy the text. It deletes itself when its window is gone;
// one never shown (a blank text) stays hidden until the library's clean-up
// closes every one still there.
//
// The corners: the window region cuts them (as the tooltip's), so the
// window below shows through; the screen's pixels are not read.
#pragma once

#include "core/text/cstring.h"
#include "ui/framework/wnd.h"

class CInfoWindow : public CGWnd {
public:
    // Creates and shows the window; width or height -1 fits the text.
    CInfoWindow(const char* text, int x, int y, int width, int height);

    bool Create();
    void SetColors(COLORREF back, COLORREF text);
    void Layout(int width, int height);
    void Show();
    void Close();

    const CString& Text() const { return m_text; }
    SIZE ActualSize() const { return SIZE{m_width, m_height}; }
    POINT Position() const { return POINT{m_x, m_y}; }

    // Closes every information window still there (the library's clean-up).
    static void CloseAll();

protected:
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    void OnKillFocus(HWND newWnd) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnRButtonDown(UINT flags, int x, int y) override;
    void OnMButtonDown(UINT flags, int x, int y) override;
    void OnCaptureChanged(HWND newWnd) override;
    LRESULT OnKeyDown(WPARAM wParam, LPARAM lParam) override;
    void OnFontChanged() override;
    void PostNcDestroy() override;

private:
    ~CInfoWindow() override;
    void DrawText(HDC dc, const RECT& rect);
    // The text's size in the window's font (the cell renderer's measure).
    SIZE MeasureText();

    CString m_text;
    int m_x, m_y;
    int m_requestedWidth, m_requestedHeight;
    int m_width = 0, m_height = 0;
};
