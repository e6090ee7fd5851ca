// Helpers of the widget panel tests: a panel whose cells measure to given
// sizes. Painting goes to the tests' Canvas (platform/gdi_canvas.h).
#pragma once

#include <map>
#include <string>

#include "forms/widget/widgetctrl.h"
#include "platform/gdi/wingdi.h"
#include "platform/gdi_canvas.h"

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

}  // namespace widgettest
