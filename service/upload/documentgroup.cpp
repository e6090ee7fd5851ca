/*
 * Turns staged rows into SQL text and plain values for the document builders. A group becomes a
 * WHERE clause, the current row of a lines query becomes an EQDocumentLine, and a barcode text
 * becomes separate words. ReadDocumentLine escapes its texts through StagedText, while
 * GroupCondition pastes the group's texts as they come.
 */
#include "service/upload/documentgroup.h"

#include <cstdio>
#include <cstdlib>

#include "core/tables/table.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"

CString GroupCondition(const EQDocumentGroup& g, bool upToSklad)
{
    CString sql = "\t\t\t\t\t\t\t\t\t\t\tWHERE\tdoccode\t\t= '" + g.doccode + "'\t\t\t\t\t\tAND\t\t\tdate\t\t= '" +
                  g.dateText + "'\t\t\t\tAND\t\t\tkkmcode\t\t= '" + g.kkmcode + "'\t\t\tAND\t\t\tfr_code\t\t= '" +
                  IntToString(g.frCode) + "'\t\t\tAND\t\t\tksnum\t\t= '" + IntToString(g.ksnum) +
                  "'\t\t\tAND\t\t\tfirm\t\t= '" + g.firm + "'\t\t\tAND\t\t\tsklad\t\t= '" + g.sklad;
    // With upToSklad the sklad literal is left open, so the caller must close it before adding
    // anything.
    if (!upToSklad)
        sql += "'\t\t\tAND\t\t\tkskod\t\t= '" + g.kskod + "'";
    return sql;
}

std::vector<CString> SplitBarcodes(const char* text)
{
    const char separator = '\xA4';  // "¤" in code page 1251
    std::vector<CString> out;
    if (!text)
        return out;
    const char* p = text;
    for (;;) {
        // Skipping whole runs keeps "A¤¤B" at two words; at the end of the text the word is empty,
        // which ends the loop.
        while (*p == separator)
            ++p;
        const char* start = p;
        while (*p && *p != separator)
            ++p;
        const CString word(start, static_cast<int>(p - start));
        if (IsBlankText(word))
            break;
        out.push_back(SqlEscapeText(word, 150));
    }
    return out;
}

CString StagedText(const CString& text)
{
    return SqlEscapeText(text);
}

CString QuantityText(double x)
{
    return DoubleToString(x, 5);
}

CString AmountText(double x)
{
    return DoubleToString(x, 8);
}

CString ExactNumberText(double x)
{
    // The shortest text that reads back as the same double.
    char buffer[40];
    // 0.1 already passes at 15 digits, while 0.1 + 0.2 needs 17 and gives 0.30000000000000004. 17
    // digits are enough for any finite double.
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, x);
        if (std::strtod(buffer, nullptr) == x)
            break;
    }
    return buffer;
}

CString TableText(CTable& table, const char* name)
{
    CEvalValue value;
    table.GetFieldAsValue(table.GetFieldIndex(name), &value);
    CString text;
    value.Format(text);
    text.TrimRight();
    return text;
}

double TableDouble(CTable& table, const char* name)
{
    CEvalValue value;
    table.GetFieldAsValue(table.GetFieldIndex(name), &value);
    return value.GetDouble();
}

const char* BarcodeSign(double kolp)
{
    // Zero takes the positive sign.
    return kolp >= 0 ? "1" : "-1";
}

EQDocumentLine ReadDocumentLine(CTable& lines)
{
    EQDocumentLine line;
    const auto text = [&](const char* name) {
        return lines.GetFieldIndex(name) >= 0 ? StagedText(TableText(lines, name)) : CString();
    };
    // A column the query lacks reads as 0, just like a stored zero, so the line cannot tell the
    // two apart.
    const auto number = [&](const char* name) {
        return lines.GetFieldIndex(name) >= 0 ? TableDouble(lines, name) : 0.0;
    };
    line.nn = text("nn");
    line.sCode = text("s_code");
    line.nnname = text("nnname");
    line.ed = text("ed");
    line.kodn = text("kodn");
    line.alcocode = text("alcocode");
    line.type = text("type");
    line.kolp = number("kolp");
    line.summa = number("summa");
    line.summasale = number("summasale");
    line.summabn = number("summabn");
    line.cena = number("cena");
    line.koef = number("koef_e");
    return line;
}
