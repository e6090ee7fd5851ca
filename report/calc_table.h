// The calculation table of one report run: a row per report variable that
// accumulates and per template cell that shows a total, with the running
// state of each.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/cstring.h"
#include "core/value/evalvalue.h"

// The fields of one row of "calcTable (name char, expr_ char, oper int,
// value char, initval char, groupby int, cond_ char, nupdate int,summa
// float, kolp int)".
struct CalcRow {
    CString name;      // a variable's name, or "CELL#" and the cell's index
    CString expr_;     // what is accumulated
    int32_t oper = 0;  // 1 sum, 2 count, 3 average, 4 minimum, 5 maximum
    CString value;     // the result as a text of the language
    CString initval;   // a variable's initial value
    int32_t groupby = 0;
    CString cond_;
    int32_t nupdate = 0;
    double summa = 0;
    int32_t kolp = 0;           // values accumulated since the last reset
    CEvalValue kept;            // the string or date-time kept by a cell's minimum or maximum
    bool summaPending = false;  // `value` is yet to be written from `summa`

    // Writes a pending `summa` into `value` (8 decimals).
    void WriteSumma();

    bool IsCellRow() const { return name.Left(5) == kCellPrefix; }
    // Empties the result and the running state.
    void Reset();
    static constexpr const char* kCellPrefix = "CELL#";
};

struct CalcTable {
    static constexpr const char* kDefinition =
        "calcTable (name char, expr_ char, oper int, value char, initval char, groupby int, cond_ char, nupdate "
        "int,summa float, kolp int)";
    std::vector<CalcRow> rows;
    // The row of that name, or null.
    CalcRow* Find(const char* name);
};

// The value of a text that is a plain decimal number ("-12", "3.50000000"),
// typed as the language types such a literal; false for any other text.
bool ReadPlainNumber(const char* text, CEvalValue* out);

// Texts of the language that read back as the value: a string between
// apostrophes (an apostrophe doubled; or between double quotes, a double
// quote doubled), a date-time between braces.
CString ScriptStringLiteral(const char* text, char quote = '\'');
CString ScriptDateLiteral(const CDateTime& date);
