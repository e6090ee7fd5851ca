// The state of one grid description text while it is applied: the
// column being described, the requested heights and grid lines, the
// permanent filter being read and the block the reader is in.
#pragma once

#include <cstdint>

#include "core/cursor/datacursor.h"
#include "forms/elements.h"
#include "forms/grid/columndesc.h"

class CGridCtrl;
class CMetaData;

// What exists only while one description text is applied.
struct GridDescriptionContext {
    explicit GridDescriptionContext(CGridCtrl* grid, CMetaData* metadata) : columnReader(nullptr, metadata)
    {
        (void)grid;
    }
    bool columnMode = false;
    GridColumn* column = nullptr;
    ColumnDescriptionReader columnReader;
    int32_t rowHeight = -1;
    int32_t headerHeight = -1;
    int32_t gridLines = 3;
    int32_t gridLineWidth = 1;
    DataCursorFilter filter;
    // 0 grid, 1 PermanentFilter, 2 PrintPageHeader, 3 PrintPageFooter, 4/5
    // their Font, 6/7 their Image.
    int32_t block = 0;
    MemberState members;
    MenuState menu;
};
