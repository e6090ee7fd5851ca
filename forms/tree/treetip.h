// The tip of a tree row whose first text is cut: a borderless popup laid
// over the row at the place of its text, as high as the row, showing the
// whole text in the cell's font and colours. It never takes the focus or
// activation, and the mouse goes through it to the tree.
#pragma once

#include "core/text/cstring.h"
#include "ui/framework/fontinfo.h"
#include "ui/framework/wnd.h"

class CTreeTip : public CGWnd {
public:
    // Padding left and right of the text.
    static constexpr int kPadding = 3;

    CTreeTip() = default;
    ~CTreeTip() override;
    CTreeTip(const CTreeTip&) = delete;
    CTreeTip& operator=(const CTreeTip&) = delete;

    // Shows the text with its left edge at (x, y) of the screen, the
    // window as high as `height` and as wide as the text and its padding;
    // the window is made on the first call (a top-level popup, so that it
    // may reach past the tree). False when it cannot be made.
    bool Show(CGWnd* tree, const char* text, int x, int y, int height, const LOGFONTA& font, COLORREF textColour,
              COLORREF backColour, COLORREF frameColour);
    void Hide();
    bool IsShown() const;
    const CString& GetText() const { return m_text; }

protected:
    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    BOOL OnEraseBkgnd(HDC) override { return TRUE; }
    int OnMouseActivate(HWND, UINT, UINT) override { return MA_NOACTIVATE; }

private:
    CString m_text;
    CGFontInfo m_font;
    COLORREF m_textColour = 0;
    COLORREF m_backColour = 0;
    COLORREF m_frameColour = 0;
};
