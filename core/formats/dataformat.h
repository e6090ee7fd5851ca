// Data formats of typed values: the format items of report cells and grid
// columns (conditions, colours, number pictures, grouping, texts before and
// after, date parts) and the formatting of a value through a list of them.
//
// The Format* routines return a zero-filled heap block of MemRealloc that
// the caller frees with MemRealloc(text, 0, false); null only when memory
// runs out (or, for FormatTypedValue, for a type without a text).
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "core/text/datetime.h"

struct CBTreeNode;

// Kinds of format items.
enum DataFormatKind : int32_t {
    kFormatNumber = 1,
    kFormatText = 2,
    kFormatNumber2 = 3,  // a second number kind, treated as kFormatNumber
    kFormatLogical = 5,
    kFormatDate = 6,
};

// Conditions: 0 none; 1 <, 2 >, 3 =, 4 <=, 5 >=, 6 <> (numbers, and texts
// compared without regard to case); texts also 7 starts with, 8 ends
// with, 9 contains.
enum DataFormatCondition : int32_t {
    kCondNone = 0,
    kCondLess = 1,
    kCondGreater = 2,
    kCondEqual = 3,
    kCondLessEqual = 4,
    kCondGreaterEqual = 5,
    kCondNotEqual = 6,
    kCondStartsWith = 7,
    kCondEndsWith = 8,
    kCondContains = 9,
};

// One format item. Stored templates keep each field under the property key
// in its comment. The item owns its five texts (heap blocks of MemRealloc).
struct DataFormatItem {
    int32_t kind = 0;                  // type
    int32_t condition = 0;             // cond_type
    double operandNumber = 0;          // cond_number
    char* operandText = nullptr;       // operand of text conditions
    int32_t precision = 0;             // precision: number of decimals
    uint8_t grouping = 0;              // triads: thousands separators
    uint8_t noSign = 0;                // sign: negative numbers without '-'
    int32_t foreColor = -1;            // fore_color, RGB; -1 not set
    int32_t backColor = -1;            // back_color
    char* decimalSeparator = nullptr;  // comma
    char* special = nullptr;           // special: number picture or letter mask
    char* textBefore = nullptr;        // text_before
    char* textAfter = nullptr;         // text_after
    int32_t dateParts[4] = {};         // date1-date4: FormatDateTimeLocale codes
    char dateSeparators[3] = {};       // date_d1-date_d3: 0 none

    // Zeroed, colours -1, the decimal separator of the user locale.
    DataFormatItem();
    DataFormatItem(const DataFormatItem&) = delete;
    DataFormatItem& operator=(const DataFormatItem&) = delete;
    ~DataFormatItem();

    // Each replaces one text with a copy (null clears it).
    void SetDecimalSeparator(const char* text);
    void SetSpecial(const char* text);
    void SetTextBefore(const char* text);
    void SetTextAfter(const char* text);
    void SetOperandText(const char* text);

    // Releases the texts and resets the item as constructed.
    void Reset();
};

// Ordered list of owned items.
class DataFormatList {
public:
    DataFormatList() = default;
    DataFormatList(const DataFormatList&) = delete;
    DataFormatList& operator=(const DataFormatList&) = delete;
    ~DataFormatList();

    // Appends (the list takes the item); the array grows by 2 entries.
    // False when memory runs out (the item is then the caller's).
    bool Add(DataFormatItem* item);
    // Deletes item i and closes the gap.
    void RemoveAt(int i);
    // Deletes every item; the array stays.
    void DeleteAll();

    int GetCount() const { return m_count; }
    DataFormatItem* GetAt(int i) const { return i >= 0 && i < m_count ? m_items[i] : nullptr; }

private:
    DataFormatItem** m_items = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};

// Makes `to` a copy of `from` (every field and text of the item).
void CopyFormatLine(DataFormatItem& to, const DataFormatItem& from);
// Replaces the items of `to` by copies of those of `from` (null: none);
// false for no target or when memory runs out.
bool CopyFormatList(DataFormatList* to, const DataFormatList* from);

// The item a value takes, or null (see the rules in dataformat.cpp).
const DataFormatItem* ChooseNumberFormat(const DataFormatList* list, double x);
const DataFormatItem* ChooseTextFormat(const DataFormatList* list, const char* text);
// The first item of one kind (logical and date values).
const DataFormatItem* ChooseKindFormat(const DataFormatList* list, int32_t kind);

// Heap text of a typed value: int, text (both text types), double, logical,
// date-time and binary ("0x" and hexadecimal digits); null for other types.
// fore and back (may be null) receive the chosen item's colours when they
// are set; otherwise they are left unchanged.
char* FormatTypedValue(const CBTreeNode* value, const DataFormatList* list, int32_t* fore, int32_t* back);
char* FormatDouble(double x, const DataFormatList* list, int32_t* fore, int32_t* back);
char* FormatInt(int32_t i, const DataFormatList* list, int32_t* fore, int32_t* back);
char* FormatText(const char* text, const DataFormatList* list, int32_t* fore, int32_t* back);
char* FormatLogical(bool flag, const DataFormatList* list, int32_t* fore, int32_t* back);
char* FormatDateValue(uint32_t date, int32_t time, const DataFormatList* list, int32_t* fore, int32_t* back);

// Text of one date part (codes 1-21, see dataformat_date.cpp); any other
// code gives an empty text. Returned by value, so that report threads can
// format at the same time.
CString FormatDateTimeLocale(int code, const CDateTime& value);
