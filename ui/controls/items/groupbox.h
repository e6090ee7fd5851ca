// CGroupBox: a windowless group box: an etched frame with a caption in its
// top edge, drawn by its owner; what it frames are the owner's controls.
#pragma once

#include "core/base/object.h"
#include "core/text/cstring.h"
#include "ui/framework/colorset.h"
#include "ui/framework/fontinfo.h"
#include "ui/framework/wnd.h"

class CGroupBox : public CObject {
    CG_DECLARE_DYNCREATE(CGroupBox)

public:
    CGroupBox() = default;
    CGroupBox(const char* text, const RECT& rect, CGWnd* owner);

    bool Invalidate(bool update);
    // Invalidates the current area (nothing while hidden), then stores the
    // flag; answers the new flag.
    bool SetVisible(bool visible);
    // The caption and the etched frame: the frame's top line lies m = (the
    // caption's height + 2) / 2 below the top, broken where the caption
    // stands; shadow lines outside, light lines one pixel inside. A
    // transparent box leaves the caption's background as it is. Nothing
    // while hidden or of zero size.
    void Draw(HDC dc);
    // Where the caption stands by the alignment (left for 1, 5, 6, 9-11;
    // centred for 0, 3, 4; right for 2, 7, 8), eight pixels in from the
    // side; empty without a caption.
    RECT CaptionRect(HDC dc) const;

    RECT m_rect{};
    bool m_visible = true;
    bool m_enabled = true;
    bool m_transparent = true;
    int m_alignment = 1;
    CGWnd* m_owner = nullptr;
    CString m_text;
    CGFontInfo m_font;
    CGShapeColors m_colors;
    // Minimum left, top, maximum left, top, minimum width, height, maximum
    // width, height; below 0 is none.
    int m_limits[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};
