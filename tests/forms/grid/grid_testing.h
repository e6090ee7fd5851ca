// Helpers the grid tests share.
#pragma once

#include <cstdlib>
#include <string>

#include "core/cursor/datacursor.h"
#include "core/text/cstring.h"
#include "forms/grid/gridctrl.h"

namespace gridtest {

inline std::string Text(const CString& s)
{
    return s.GetText();
}

// A file of the grid tests' folder.
inline std::string DataPath(const std::string& name)
{
    const char* dir = std::getenv("TAVRO_TEST_DATA");
    return std::string(dir ? dir : "tests/forms/grid") + "/" + name;
}

// A window-less grid over three goods (name, qty 0..2) with the given
// names: no margins, a fixed column of 20, header and rows of 20, three
// displayed rows, the evaluator given. False when the cursor fails.
inline bool MakeGoodsGrid(CGridCtrl* grid, CEvaluate* evaluator, const char* const names[3])
{
    auto* cursor = new CDataCursor;
    if (cursor->Create("goods(name char(30), qty int)") != 0) {
        delete cursor;
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        cursor->AppendBlank();
        cursor->Go(i);
        cursor->SetText(0, names[i]);
        cursor->SetInt(1, i);
    }
    grid->m_evaluator = evaluator;
    grid->SetDataCursor(cursor, true);
    grid->SetMargins(0, 0);
    grid->SetFixedColumnWidth(20);
    grid->SetHeaderHeight(20);
    grid->SetRowHeight(20);
    grid->SetClientSize(400, 200);
    grid->SetDisplayedRowCount(3);
    return true;
}

}  // namespace gridtest
