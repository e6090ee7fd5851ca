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
    void Draw(HDC dc);

    RECT m_rect{};
    bool m_visible = true;
    bool m_enabled = true;
    CGWnd* m_owner = nullptr;
    CString m_text;
    CGFontInfo m_font;
    CGShapeColors m_colors;
};
