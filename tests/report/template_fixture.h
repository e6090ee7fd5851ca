// A template holding every object kind, texts with the characters the
// stored format must carry, and a field-by-field comparison of two views.
#pragma once

#include <string>
#include <vector>

#include "report/row_writers.h"
#include "report/templateview.h"

// Texts that must survive a save and a load.
inline constexpr const char* kAwkwardText = "a#b\r\nc\td\\e 'quoted' \"dq\" \\n \\# x=1;y";

void FillFixtureTemplate(CBlankovarTemplateView& view);
// Compares everything the template stores.
void ExpectSameTemplate(CBlankovarTemplateView& expected, CBlankovarTemplateView& actual);

// Rows kept in memory, read back in the order the database gives them.
struct MemoryRowSink : TemplateRowSink {
    struct Row {
        int32_t objtype;
        int32_t rnum;
        std::string properties;
        CBinary image;
    };
    std::vector<Row> rows;
    bool Write(const TemplateRow& row) override;
    // Ordered by objtype, rnum, then read into the target.
    void ReadInto(TemplateReadTarget& target);
};

// The value of a grid cell as type and text ("" for none).
std::pair<int32_t, std::string> CellValue(const CLVDocument& grid, CellId id);
inline std::pair<int32_t, std::string> CellValue(const CCListView& view, CellId id)
{
    return CellValue(view.Doc(), id);
}
