// What the output format dialogs know of format lines without a window:
// the fixed lists (groups, data types, conditions, colours, date parts),
// a line's one-line summary, colour names, and deep copies of formats.
#pragma once

#include <cstdint>
#include <memory>

#include "core/text/cstring.h"

struct DataFormatItem;
struct ReportDataFormat;

// The format groups 0-7, by code.
inline constexpr const char* kFormatGroups[] = {"Общий", "Числовой",   "Денежный",  "Дата",
                                                "Время", "Процентный", "Текстовый", "Дополнительные"};
inline constexpr int kFormatGroupCount = 8;
// The data types of the editor, by index.
inline constexpr const char* kFormatDataTypes[] = {"Числовой", "Символьный", "Дата/Время", "Логический"};
// The conditions, by code.
inline constexpr const char* kFormatConditions[] = {"нет условия",  "меньше чем",   "больше чем", "равно",
                                                    "меньше или =", "больше или =", "не равно"};
inline constexpr int kFormatConditionCount = 7;
// The date parts the editor offers, by code (0 none .. 19).
inline constexpr const char* kFormatDateParts[] = {"нет", "Д",     "ДД",    "ДДД", "ДДДД",     "М",          "ММ",
                                                   "МММ", "ММММ",  "МММММ", "ГГ",  "ГГГГ",     "Ч:М:С",      "ЧЧ:ММ:СС",
                                                   "М:С", "ММ:СС", "С",     "СС",  "Ч:М:С 12", "ЧЧ:ММ:СС 12"};
inline constexpr int kFormatDatePartCount = 20;

// A colour of the colour lists: its name and value (red in the low byte;
// -1 "авто").
struct FormatColour {
    const char* name;
    int32_t value;
};
inline constexpr FormatColour kFormatColours[] = {
    {"авто", -1},
    {"Черный", 0},
    {"Серый", 192 | 192 << 8 | 192 << 16},
    {"Синий", 128 | 128 << 8 | 255 << 16},
    {"Голубой", 0 | 255 << 8 | 255 << 16},
    {"Зеленый", 128 | 255 << 8 | 128 << 16},
    {"Розовый", 255 | 128 << 8 | 255 << 16},
    {"Красный", 255 | 128 << 8 | 128 << 16},
    {"Белый", 255 | 255 << 8 | 255 << 16},
    {"Желтый", 255 | 255 << 8 | 0 << 16},
};

// The name of a colour: "авто", a name of the list, else "RGB(r,g,b)"
// with red, green and blue in that order.
CString FormatColourName(int32_t colour);
// The editor's data type index of a line kind (2 -> 1, 6 -> 2, 5 -> 3,
// anything else 0) and back.
int FormatDataTypeOfKind(int32_t kind);
int32_t FormatKindOfDataType(int type);
// The line's summary in the editor's list.
CString DescribeFormatLine(const DataFormatItem& line);

// A field-by-field copy of a format (its lines through CopyFormatLine).
std::unique_ptr<ReportDataFormat> CopyDataFormat(const ReportDataFormat& from);
