/*
 * Turns format lines into short display text and copies whole formats. DescribeFormatLine joins
 * bracketed marks for colours, condition and attached text around a pattern chosen by the line's
 * data type, taking colour names from FormatColourName. The functions share no state and work on
 * nothing but their arguments and the fixed lists of the header.
 */
#include "report/format_lines.h"

#include <cstdio>
#include <string>

#include "core/formats/dataformat.h"
#include "core/text/textutil.h"
#include "report/template_model.h"

CString FormatColourName(int32_t colour)
{
    for (const FormatColour& c : kFormatColours)
        if (c.value == colour)
            return c.name;
    char text[48];
    // The low byte is red, so 255, which is not in the list, gives "RGB(255,0,0)".
    std::snprintf(text, sizeof text, "RGB(%d,%d,%d)", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    return text;
}

int FormatDataTypeOfKind(int32_t kind)
{
    switch (kind) {
    case kFormatText: return 1;
    case kFormatDate: return 2;
    case kFormatLogical: return 3;
    default: return 0;
    }
}

int32_t FormatKindOfDataType(int type)
{
    // Not a full inverse: the kinds that FormatDataTypeOfKind maps to 0 come back as
    // kFormatNumber2, as does an index outside 0-3.
    static constexpr int32_t kinds[] = {kFormatNumber2, kFormatText, kFormatDate, kFormatLogical};
    return type >= 0 && type < 4 ? kinds[type] : kFormatNumber2;
}

namespace {

std::string DatePartName(int32_t part)
{
    if (part >= 0 && part < kFormatDatePartCount)
        return kFormatDateParts[part];
    return std::to_string(part);
}

}  // namespace

CString DescribeFormatLine(const DataFormatItem& line)
{
    std::string text;
    if (line.foreColor != -1)
        text += std::string("[Т:") + FormatColourName(line.foreColor).GetText() + "]";
    if (line.backColor != -1)
        text += std::string("[Ф:") + FormatColourName(line.backColor).GetText() + "]";
    if (line.condition != 0) {
        char number[64];
        // A very large operand is cut to 63 characters instead of overrunning the buffer.
        std::snprintf(number, sizeof number, "%.2f", line.operandNumber);
        const char* name =
            line.condition > 0 && line.condition < kFormatConditionCount ? kFormatConditions[line.condition] : "?";
        text += std::string("[") + name + number + "]";
    }
    if (!IsBlankText(line.textBefore))
        text += "[ТД]";
    switch (FormatDataTypeOfKind(line.kind)) {
    case 0:
        if (!IsBlankText(line.special)) {
            text += line.special;
        } else {
            if (line.noSign)
                text += "-\\";
            // With grouping, precision 2 and a blank separator the pattern is "0 000,00".
            text += line.grouping ? "0 000" : "0";
            if (line.precision > 0) {
                text += IsBlankText(line.decimalSeparator) ? "," : line.decimalSeparator;
                text += std::string(static_cast<size_t>(line.precision), '0');
            }
        }
        break;
    case 1:
        if (!IsBlankText(line.special))
            text += line.special;
        break;
    case 2:
        for (int i = 0; i < 4; ++i) {
            // Separator i - 1 stands before part i. Parts 2, 6, 11, 0 with two dots give
            // "[ДД].[ММ].[ГГГГ][нет]".
            if (i > 0 && line.dateSeparators[i - 1] != 0)
                text += line.dateSeparators[i - 1];
            text += "[" + DatePartName(line.dateParts[i]) + "]";
        }
        break;
    default: break;
    }
    if (!IsBlankText(line.textAfter))
        text += "[ТП]";
    return text.c_str();
}

std::unique_ptr<ReportDataFormat> CopyDataFormat(const ReportDataFormat& from)
{
    auto to = std::make_unique<ReportDataFormat>();
    to->name = from.name;
    to->groupType = from.groupType;
    for (int i = 0; i < from.lines.GetCount(); ++i) {
        auto line = std::make_unique<DataFormatItem>();
        CopyFormatLine(*line, *from.lines.GetAt(i));
        // The list takes the line over only when Add succeeds; otherwise the unique_ptr still
        // frees it.
        if (to->lines.Add(line.get()))
            line.release();
    }
    return to;
}
