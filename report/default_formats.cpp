/*
 * Builds the six default output formats in memory and appends them to the caller's array.
 * AddDefaultDataFormats first allocates the format lines through Line and DateLine, then makes one
 * ReportDataFormat per table entry and hands that entry's lines over to it. An allocation that
 * fails shows up as a null pointer, which stops the later groups from being added. Lines that no
 * format took are deleted at the end.
 */
#include "report/default_formats.h"

#include <new>

#include "platform/kernel/trynew.h"
#include "report/template_model.h"

namespace {

// One line of a format: its type, precision, grouping and decimal
// separator; the rest keeps a new line's defaults.
DataFormatItem* Line(int32_t kind, int32_t precision, bool grouping, const char* separator)
{
    auto* line = TryNew<DataFormatItem>();
    if (!line)
        return nullptr;
    line->kind = kind;
    line->precision = precision;
    line->grouping = grouping ? 1 : 0;
    if (separator)
        line->SetDecimalSeparator(separator);
    return line;
}

// The two date formats differ only in the middle part and the separator: 8 with a blank serves "16
// Апреля 2001", 6 with a dot serves "16.04.2001".
DataFormatItem* DateLine(int32_t third, char separator)
{
    DataFormatItem* line = Line(6, 0, false, nullptr);
    if (!line)
        return nullptr;
    const int32_t parts[4] = {2, third, 11, 0};
    for (int i = 0; i < 4; ++i)
        line->dateParts[i] = parts[i];
    line->dateSeparators[0] = separator;
    line->dateSeparators[1] = separator;
    return line;
}

}  // namespace

int AddDefaultDataFormats(std::vector<std::unique_ptr<ReportDataFormat>>* formats)
{
    if (!formats)
        return 0;
    struct Group {
        const char* name;
        int32_t groupType;
        DataFormatItem* lines[2];
    };
    DataFormatItem* red = Line(3, 2, true, ".");
    if (red) {
        red->condition = 5;  // greater or equal
        red->operandNumber = 0;
    }
    DataFormatItem* redNegative = Line(3, 2, true, ".");
    if (redNegative)
        redNegative->foreColor = 255;
    Group groups[] = {
        {"1234,00", 1, {Line(3, 2, false, "."), nullptr}},  {"1 234,00", 1, {Line(3, 2, true, "."), nullptr}},
        {"1 234", 1, {Line(3, 0, true, "."), nullptr}},     {"[Красный]-1 234,00", 1, {red, redNegative}},
        {"16 Апреля 2001", 3, {DateLine(8, ' '), nullptr}}, {"16.04.2001", 3, {DateLine(6, '.'), nullptr}},
    };
    int added = 0;
    bool failed = false;
    for (Group& g : groups) {
        // A null first line means its allocation failed. A null second line is normal except in
        // groups[3], which needs both of its lines.
        if (!failed && g.lines[0] && (g.lines[1] || &g != &groups[3])) {
            auto format = std::unique_ptr<ReportDataFormat>(TryNew<ReportDataFormat>());
            if (format) {
                format->name = g.name;
                format->groupType = g.groupType;
                bool whole = true;
                // Taken by reference, so that nulling the pointer after a successful Add marks the
                // line as handed over and the cleanup loop below does not delete it a second time.
                for (DataFormatItem*& line : g.lines)
                    if (line && whole) {
                        whole = format->lines.Add(line);
                        if (whole)
                            line = nullptr;
                    }
                if (whole) {
                    formats->push_back(std::move(format));
                    ++added;
                    continue;
                }
            }
        }
        failed = true;
    }
    // Lines no group took.
    for (Group& g : groups)
        for (DataFormatItem* line : g.lines)
            delete line;
    return failed ? 0 : added;
}
