/*
 * Turns a display-format text such as "TYPE=N;PREC=2;" into one new format item and appends it to
 * the caller's list. ParseFormatSpec cuts the text into pairs and upper-cases both halves;
 * ApplyPair picks the field by key and converts the value. Words for conditions and date parts are
 * stored as their table position plus one, so the order of both tables is part of the format.
 * Pairs take effect in text order, and TYPE has to come before VALUE because the kind decides how
 * the operand is stored.
 */
#include "forms/formatspec.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "core/formats/dataformat.h"
#include "core/text/charclass.h"
#include "core/text/conversions.h"
#include "core/text/cstring.h"
#include "platform/kernel/locale.h"

namespace {

// The date part words, numbered from 1.
const char* const kDateWords[] = {"Д",     "ДД",    "ДДД", "ДДДД",     "М",           "ММ",       "МММ",
                                  "ММММ",  "МММММ", "ГГ",  "ГГГГ",     "Ч:М:С",       "ЧЧ:ММ:СС", "М:С",
                                  "ММ:СС", "С",     "СС",  "Ч:М:С 12", "ЧЧ:ММ:СС 12", "DATELONG", "DATESHORT"};

const char* const kConditions[] = {"<", ">", "=", "<=", ">=", "<>", "BEG", "END", "CON"};

// "r,g,b": each component accumulated as an 8-bit value.
int32_t ReadColor(const CString& value)
{
    // Characters other than digits and commas are skipped, and missing components stay 0. The
    // 8-bit store wraps: "300" goes 3, 30, then 300 - 256 = 44.
    uint8_t parts[3] = {0, 0, 0};
    int index = 0;
    for (const char* p = value.GetText(); *p && index < 3; ++p) {
        if (*p == ',') {
            ++index;
            continue;
        }
        if (*p >= '0' && *p <= '9')
            parts[index] = static_cast<uint8_t>(parts[index] * 10 + (*p - '0'));
    }
    // Red goes in the low byte, as in a COLORREF: "255,128,0" gives 255 + 32768 = 33023.
    return parts[0] + parts[1] * 256 + parts[2] * 65536;
}

char LocaleDateSeparator()
{
    char buffer[8] = {};
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDATE, buffer, sizeof buffer) <= 0)
        return '.';
    return buffer[0];
}

// The digit of a key made of `stem` and one digit in 1..max, or 0.
int KeyDigit(const CString& key, const char* stem, int max)
{
    const int n = static_cast<int>(std::strlen(stem));
    // The exact length keeps the stems apart: "DATES1" has six characters, so it cannot match
    // "DATE" plus one digit.
    if (key.GetLength() != n + 1 || std::strncmp(key.GetText(), stem, static_cast<size_t>(n)) != 0)
        return 0;
    const int d = key.GetText()[n] - '0';
    return d >= 1 && d <= max ? d : 0;
}

void ApplyPair(DataFormatItem& item, const CString& key, const CString& value)
{
    if (key == "TYPE") {
        switch (value.GetText()[0]) {
        case 'C': item.kind = 2; break;
        case 'N': item.kind = 3; break;
        case 'D': item.kind = 6; break;
        case 'L': item.kind = 5; break;
        default: item.kind = 0; break;
        }
    } else if (key == "COND") {
        // An unknown word leaves the condition as it was; ">=" at index 4 is stored as 5.
        for (int i = 0; i < 9; ++i) {
            if (value == kConditions[i])
                item.condition = i + 1;
        }
    } else if (key == "VALUE") {
        // With "VALUE=5;TYPE=C" the kind is not yet 2 here, so the operand goes in as a number.
        if (item.kind == 2)
            item.SetOperandText(value.GetText());
        else
            item.operandNumber = StrToDouble(value.GetText());
    } else if (key == "PREC") {
        item.precision = TextToInt(value.GetText());
    } else if (key == "TRIADS") {
        item.grouping = TextToInt(value.GetText()) != 0;
    } else if (key == "NOSIGN") {
        item.noSign = TextToInt(value.GetText()) != 0;
    } else if (key == "COMMA") {
        item.SetDecimalSeparator(value.GetText());
    } else if (key == "SPEC") {
        item.SetSpecial(value.GetText());
    } else if (key == "BEFORE") {
        item.SetTextBefore(value.GetText());
    } else if (key == "AFTER") {
        item.SetTextAfter(value.GetText());
    } else if (key == "FC") {
        item.foreColor = ReadColor(value);
    } else if (key == "BC") {
        item.backColor = ReadColor(value);
    } else if (const int part = KeyDigit(key, "DATE", 4)) {
        // "DATE2=ММ" finds the word at index 5 and stores 6 in dateParts[1].
        for (int i = 0; i < 21; ++i) {
            if (value == kDateWords[i])
                item.dateParts[part - 1] = i + 1;
        }
    } else if (const int gap = KeyDigit(key, "DATES", 3)) {
        item.dateSeparators[gap - 1] = LocaleDateSeparator();
    }
}

}  // namespace

bool ParseFormatSpec(DataFormatList* list, const char* text)
{
    if (!list || !text)
        return false;
    std::unique_ptr<DataFormatItem> item(new (std::nothrow) DataFormatItem);
    if (!item)
        return false;
    const char* p = text;
    while (*p) {
        const char* keyEnd = p;
        while (*keyEnd && *keyEnd != '=')
            ++keyEnd;
        CString key(p, static_cast<int>(keyEnd - p));
        // Without a '=' the value starts on the terminator and is empty, so nothing past the text
        // is read.
        const char* valueStart = *keyEnd ? keyEnd + 1 : keyEnd;
        const char* valueEnd = valueStart;
        while (*valueEnd && *valueEnd != ';')
            ++valueEnd;
        CString value(valueStart, static_cast<int>(valueEnd - valueStart));
        ApplyPair(*item, key.Upper(), value.Upper());
        p = *valueEnd ? valueEnd + 1 : valueEnd;
    }
    if (!list->Add(item.get()))
        return false;
    // The list holds the item from here on; before a successful Add, the unique_ptr frees it. An
    // empty text still appends an item with its start values.
    item.release();
    return true;
}
