// CSeparator: a small control that draws a vertical separator line between
// groups of tool-bar buttons: two lines one pixel apart in the middle,
// sunken (border style 1), raised (2), in the text colour (3) or with the
// DC's current pen.
#pragma once

#include "ui/framework/control.h"

class CSeparator : public CGControl {
    CG_DECLARE_DYNCREATE(CSeparator)

public:
    CSeparator() = default;
    // Button-face colours; the window is made as a child of `parent`
    // without an id.
    explicit CSeparator(CGWnd* parent);

    void OnDraw(CGDC* dc, const RECT& client, const RECT& update) override;
    void DrawSeparator(HDC dc);
};
