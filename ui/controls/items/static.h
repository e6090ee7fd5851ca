// CStatic: a windowless label: a text with its rectangle, alignment (the
// codes 0..8), font and colours, drawn by the dialog or window that owns
// it into its own DC. AutoSize makes the rectangle follow the text.
#pragma once

#include "core/base/object.h"
#include "core/text/cstring.h"
#include "ui/framework/colorset.h"
#include "ui/framework/fontinfo.h"
#include "ui/framework/wnd.h"

class CStatic : public CObject {
    CG_DECLARE_DYNCREATE(CStatic)

public:
    CStatic() = default;
    CStatic(const char* text, int left, int top, bool autoSize, int alignment, int width, int height,
            const CGFontInfo* font, CGWnd* owner);

    // With auto size and redraw the old rectangle is invalidated first.
    void SetText(const char* text, bool redraw = true);
    const CString& GetText() const { return m_text; }
    void SetFlag(bool enabled);
    // Nothing without an owner or while hidden; answers whether it did.
    bool Invalidate(bool update);
    // -1 keeps the width or height; with `clamp` each value keeps within
    // its limits (limits below 0 are none).
    void SetRect(int left, int top, int width, int height, bool clamp);
    RECT GetRect() const { return RECT{m_left, m_top, m_left + m_width, m_top + m_height}; }
    // Invalidates the current area (nothing while hidden), then stores the
    // flag; answers the new flag.
    bool SetVisible(bool visible);
    void SetTextColor(CGColorValue colour);
    void Draw(HDC dc) { DrawEx(dc, m_transparent); }
    void DrawEx(HDC dc, bool transparent);
    // The label as its owner paints it: a transparent label above layer 0
    // writes its text over what is already painted beneath it; any other
    // fills its rectangle with its background colour (with `background`
    // when transparent) first. The text keeps inside the rectangle.
    // Nothing while hidden or of zero size.
    void Paint(HDC dc, COLORREF background);
    // Painted over the rest (layer above 0): such a label never takes its
    // area out of its owner's background.
    bool IsOverlay() const { return m_layer > 0; }
    void AutoSize();
    // The DrawText flags of an alignment code.
    static UINT AlignmentFlags(int alignment);

    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    // The margins: the text area is the rectangle less them, and auto size
    // adds them to the text's extent.
    int m_offsetLeft = 0, m_offsetTop = 0, m_offsetRight = 0, m_offsetBottom = 0;
    int m_alignment = 1;
    // Labels above layer 0 are painted over what lies beneath them.
    int m_layer = 0;
    bool m_autoSize = false;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_transparent = true;
    CGWnd* m_owner = nullptr;
    CString m_text;
    CGFontInfo m_font;
    CGShapeColors m_colors;
    // Minimum left, top, maximum left, top, minimum width, height, maximum
    // width, height; -1 is none.
    int m_limits[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};
