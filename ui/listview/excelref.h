// The place in a workbook that a report cell names through a link item:
// "B7", "SHEET2!AA3", "R10C2", "B(3 'ИТОГО')", "(1 'ИТОГО')(2 'МАЙ')", or
// the name of a workbook-level range.
#pragma once

#include <cstdint>
#include <string>

// A search of a caption: the row (or column) number n to look in and the
// caption; n 0 means no search.
struct LVCaptionSearch {
    int32_t number = 0;
    std::string caption;
};

struct LVExcelReference {
    std::string sheet;      // before the first '!' (not at the start); empty: the template sheet
    std::string reference;  // the rest, upper-cased: the range name when no cell results
    int32_t row = 0, column = 0;
    LVCaptionSearch columnSearch;  // the column whose row n holds the caption
    LVCaptionSearch rowSearch;     // the row whose column n holds the caption
    bool hasColumnSearch = false, hasRowSearch = false;

    // Column at most 255 and row at most 65535, neither 0.
    static bool IsValidCell(int32_t row, int32_t column)
    {
        return row > 0 && column > 0 && column <= 255 && row <= 65535;
    }
    // A plain cell address, no search needed.
    bool IsCell() const { return !hasColumnSearch && !hasRowSearch && IsValidCell(row, column); }
};

// Parses a reference (code page 1251; upper-cased here).
LVExcelReference ParseExcelReference(const char* text);
