// Helpers of the widget panel tests: a panel whose cells measure to given
// sizes, and an off-screen surface to paint into and probe.
#pragma once

#include <map>
#include <string>

#include "forms/widget/widgetctrl.h"
#include "platform/gdi/wingdi.h"

namespace widgettest {

// A panel whose cell i needs the size set for it (others the painter's).
class MeasuredPanel : public CWidgetCtrl {
public:
    std::map<int32_t, SIZE> sizes;

protected:
    SIZE MeasureCell(HDC dc, CWidgetCell* cell, CCellPaintInfo* info) override
    {
        for (int32_t i = 0; i < GetCellCount(); ++i)
            if (GetCell(i) == cell && sizes.count(i))
                return sizes[i];
        return CWidgetCtrl::MeasureCell(dc, cell, info);
    }
};

// A memory DC over a bitmap.
struct Surface {
    Surface(int width, int height)
    {
        screen = CreateScreenDC();
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, width, height);
        old = SelectObject(dc, bitmap);
    }
    ~Surface()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        DeleteDC(screen);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    HDC screen;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

}  // namespace widgettest
