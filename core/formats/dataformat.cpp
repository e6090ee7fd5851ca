// Format items and lists, and the choice of the item a value takes.
#include "core/formats/dataformat.h"

#include <cstring>
#include <new>

#include "core/base/btree.h"
#include "core/formats/dataformat_detail.h"
#include "core/text/alloc.h"
#include "core/text/charclass.h"
#include "core/text/datetime.h"
#include "core/text/textutil.h"

namespace dataformat_detail {

// Takes a null item as well as null outputs, so callers can pass on their own optional pointers.
// The range tests reject -1 (not set) and anything above 24 bits, and a rejected colour leaves the
// caller's preset value in place.
void ReportColors(const DataFormatItem* item, int32_t* fore, int32_t* back)
{
    if (!item)
        return;
    if (fore && item->foreColor >= 0 && item->foreColor <= 0xFFFFFF)
        *fore = item->foreColor;
    if (back && item->backColor >= 0 && item->backColor <= 0xFFFFFF)
        *back = item->backColor;
}

// Moves a result built in a std::string into the kind of block that callers of the Format*
// routines free with MemRealloc.
char* ToHeapText(const std::string& text)
{
    return StrDupN(text.data(), static_cast<int>(text.size()));
}

std::string LocaleText(LCTYPE type)
{
    char buffer[128] = {};
    // The call returns 0 on failure, which includes a value longer than the buffer, so such an
    // item comes back as an empty text, not a cut one.
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, sizeof buffer) <= 0)
        return std::string();
    return buffer;
}

}  // namespace dataformat_detail

using namespace dataformat_detail;

// ---- Items ----

DataFormatItem::DataFormatItem()
{
    // The member initializers have already made every text pointer null, which ReplaceText relies
    // on when it looks at the old value.
    SetDecimalSeparator(LocaleText(LOCALE_SDECIMAL).c_str());
}

DataFormatItem::~DataFormatItem()
{
    // Reset ends by allocating the locale's decimal separator again, so the destructor has to
    // release that text once more afterwards; without the second step each destroyed item would
    // leak it.
    Reset();
    SetDecimalSeparator(nullptr);
}

void DataFormatItem::Reset()
{
    SetOperandText(nullptr);
    SetDecimalSeparator(nullptr);
    SetSpecial(nullptr);
    SetTextBefore(nullptr);
    SetTextAfter(nullptr);
    kind = 0;
    condition = 0;
    operandNumber = 0;
    precision = 0;
    grouping = 0;
    noSign = 0;
    foreColor = -1;
    backColor = -1;
    std::memset(dateParts, 0, sizeof dateParts);
    std::memset(dateSeparators, 0, sizeof dateSeparators);
    // Comes last because the separator was cleared above with the other texts; a reset item
    // therefore matches a newly constructed one, including the locale in force at this moment.
    SetDecimalSeparator(LocaleText(LOCALE_SDECIMAL).c_str());
}

namespace {
// Common path of the five setters. A null text frees the old block (MemRealloc to size 0) and
// nulls the pointer, so clearing twice is harmless.
void ReplaceText(char** field, const char* text)
{
    if (text) {
        CopyStringField(field, text);
    } else if (*field) {
        MemRealloc(*field, 0, false);
        *field = nullptr;
    }
}
}  // namespace

void DataFormatItem::SetDecimalSeparator(const char* text)
{
    ReplaceText(&decimalSeparator, text);
}
void DataFormatItem::SetSpecial(const char* text)
{
    ReplaceText(&special, text);
}
void DataFormatItem::SetTextBefore(const char* text)
{
    ReplaceText(&textBefore, text);
}
void DataFormatItem::SetTextAfter(const char* text)
{
    ReplaceText(&textAfter, text);
}
void DataFormatItem::SetOperandText(const char* text)
{
    ReplaceText(&operandText, text);
}

// ---- Lists ----

DataFormatList::~DataFormatList()
{
    // The items must go first, since DeleteAll reads the pointers from the array that the next
    // line frees.
    DeleteAll();
    MemRealloc(m_items, 0, false);
    m_items = nullptr;
    m_capacity = 0;
}

bool DataFormatList::Add(DataFormatItem* item)
{
    if (!item)
        return false;
    // The array grows only when full, and m_count moves only after that has succeeded, so a failed
    // call leaves the list as it was and the item with the caller.
    if (m_count >= m_capacity && !GrowArray(&m_items, m_count, &m_capacity, 2, true))
        return false;
    m_items[m_count++] = item;
    return true;
}

void DataFormatList::RemoveAt(int i)
{
    if (i < 0 || i >= m_count)
        return;
    delete m_items[i];
    // Moves the pointers behind the gap down by one: with 5 items and i = 1, three pointers move
    // (5 - 1 - 1), and the stale copy in slot 4 is then nulled. Removing the last item moves 0
    // bytes.
    std::memmove(m_items + i, m_items + i + 1, sizeof(DataFormatItem*) * static_cast<size_t>(m_count - i - 1));
    m_items[--m_count] = nullptr;
}

void DataFormatList::DeleteAll()
{
    for (int i = 0; i < m_count; ++i) {
        delete m_items[i];
        m_items[i] = nullptr;
    }
    m_count = 0;
}

// ---- Choice of the item ----

namespace {

bool IsNumberKind(int32_t kind)
{
    return kind == kFormatNumber || kind == kFormatNumber2;
}

// Comparisons are exact, with no tolerance for rounding. The conditions that apply to texts alone
// (7 to 9) end in the default and never hold for a number.
bool NumberConditionHolds(int32_t condition, double x, double operand)
{
    switch (condition) {
    case kCondLess: return x < operand;
    case kCondGreater: return x > operand;
    case kCondEqual: return x == operand;
    case kCondLessEqual: return x <= operand;
    case kCondGreaterEqual: return x >= operand;
    case kCondNotEqual: return x != operand;
    default: return false;
    }
}

// Case-insensitive comparison through the upper-case map.
int CompareNoCase(const char* a, const char* b)
{
    // Stops at the first pair of bytes that differ after mapping, or at the common end. The order
    // is that of the mapped byte codes, not the locale's collation.
    for (;; ++a, ++b) {
        unsigned char ca = g_upperCaseMap[static_cast<unsigned char>(*a)];
        unsigned char cb = g_upperCaseMap[static_cast<unsigned char>(*b)];
        if (ca != cb || !ca)
            return ca < cb ? -1 : ca > cb ? 1 : 0;
    }
}

// Compares exactly n bytes and does not look for a terminator, so the caller must make sure that
// both texts have that many.
bool SameNoCase(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (!SameCharNoCase(static_cast<unsigned char>(a[i]), static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool TextConditionHolds(int32_t condition, const char* text, const char* operand)
{
    if (!operand)
        operand = "";
    size_t n = std::strlen(text);
    size_t m = std::strlen(operand);
    switch (condition) {
    case kCondNone: return true;
    case kCondLess: return CompareNoCase(text, operand) < 0;
    case kCondGreater: return CompareNoCase(text, operand) > 0;
    case kCondEqual: return CompareNoCase(text, operand) == 0;
    case kCondLessEqual: return CompareNoCase(text, operand) <= 0;
    case kCondGreaterEqual: return CompareNoCase(text, operand) >= 0;
    case kCondNotEqual: return CompareNoCase(text, operand) != 0;
    // The length test comes first because SameNoCase would otherwise read past the end of a short
    // text, and for the ending text + n - m would point before its start. An empty operand (m = 0)
    // matches every text in both cases.
    case kCondStartsWith: return n >= m && SameNoCase(text, operand, m);
    case kCondEndsWith: return n >= m && SameNoCase(text + n - m, operand, m);
    case kCondContains: return StrStrNoCase(text, operand) != nullptr;
    default: return false;
    }
}

}  // namespace

// Number items in list order: a conditional item is taken when its
// condition holds; an item without condition after a conditional one is the
// fallback; items without condition before any conditional one follow the
// section rule (positive, negative, zero, then any value).
const DataFormatItem* ChooseNumberFormat(const DataFormatList* list, double x)
{
    if (!list)
        return nullptr;
    // Counts all number items, conditional ones too, before choosing, because the section rule
    // below depends on how many there are.
    int total = 0;
    for (int i = 0; i < list->GetCount(); ++i)
        if (IsNumberKind(list->GetAt(i)->kind))
            ++total;
    bool conditionSeen = false;
    int section = 0;
    for (int i = 0; i < list->GetCount(); ++i) {
        const DataFormatItem* item = list->GetAt(i);
        if (!IsNumberKind(item->kind))
            continue;
        if (item->condition != kCondNone) {
            // Set even when the condition fails: from here on the first item without a condition
            // takes whatever the conditional ones before it refused.
            conditionSeen = true;
            if (NumberConditionHolds(item->condition, x, item->operandNumber))
                return item;
            continue;
        }
        if (conditionSeen)
            return item;
        // Worked case with three items and no conditions: 5 takes the first, -5 the second, 0 the
        // third. With two items, 0 fails x > 0 and takes the second because total is 2; a single
        // item takes every value. NaN fails all three comparisons, so with three items it gets
        // null.
        switch (++section) {
        case 1:
            if (x > 0 || total == 1)
                return item;
            break;
        case 2:
            if (x < 0 || total == 2)
                return item;
            break;
        case 3:
            if (x == 0)
                return item;
            break;
        default: return item;
        }
    }
    return nullptr;
}

// The first match in list order wins, so a text item without a condition hides all text items
// after it. Items of other kinds are skipped.
const DataFormatItem* ChooseTextFormat(const DataFormatList* list, const char* text)
{
    if (!list)
        return nullptr;
    if (!text)
        text = "";
    for (int i = 0; i < list->GetCount(); ++i) {
        const DataFormatItem* item = list->GetAt(i);
        if (item->kind == kFormatText && TextConditionHolds(item->condition, text, item->operandText))
            return item;
    }
    return nullptr;
}

const DataFormatItem* ChooseKindFormat(const DataFormatList* list, int32_t kind)
{
    if (!list)
        return nullptr;
    for (int i = 0; i < list->GetCount(); ++i)
        if (list->GetAt(i)->kind == kind)
            return list->GetAt(i);
    return nullptr;
}

// ---- Typed values ----

char* FormatTypedValue(const CBTreeNode* value, const DataFormatList* list, int32_t* fore, int32_t* back)
{
    if (!value)
        return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(value->data);
    int size = value->size;
    // The skip flag is masked off so that a flagged value is formatted like an unflagged one of
    // the same type.
    switch (value->type & ~CBTreeNode::kSkipFlag) {
    case CBTreeNode::kInt: {
        int32_t i = 0;
        // Data shorter than the type needs is not read, and the value stays 0. The copy through
        // memcpy also avoids any demand on the alignment of the stored bytes.
        if (bytes && size >= 4)
            std::memcpy(&i, bytes, 4);
        return FormatInt(i, list, fore, back);
    }
    case CBTreeNode::kText:
    case CBTreeNode::kTextNoCase: {
        std::string text;
        // The stored bytes need not end in a zero: strnlen stops at the first zero or at size,
        // whichever comes first, and the std::string supplies the terminator that FormatText
        // needs.
        if (bytes && size > 0)
            text.assign(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), size));
        return FormatText(text.c_str(), list, fore, back);
    }
    case CBTreeNode::kDouble: {
        double x = 0;
        if (bytes && size >= 8)
            std::memcpy(&x, bytes, 8);
        return FormatDouble(x, list, fore, back);
    }
    case CBTreeNode::kLogical: return FormatLogical(bytes && size >= 1 && bytes[0] != 0, list, fore, back);
    case CBTreeNode::kDateTime: {
        CDateTime d;
        if (bytes && size >= 8)
            std::memcpy(&d, bytes, 8);
        return FormatDateValue(d.date, d.time, list, fore, back);
    }
    // Binary values bypass the list, so the colours stay untouched; the size is forced to 0 when
    // there are no bytes to read.
    case CBTreeNode::kBinary: return BytesToHexText(bytes, bytes ? size : 0);
    default: return nullptr;
    }
}

void CopyFormatLine(DataFormatItem& to, const DataFormatItem& from)
{
    to.Reset();
    to.kind = from.kind;
    to.condition = from.condition;
    to.operandNumber = from.operandNumber;
    to.SetOperandText(from.operandText);
    to.precision = from.precision;
    to.grouping = from.grouping;
    to.noSign = from.noSign;
    to.foreColor = from.foreColor;
    to.backColor = from.backColor;
    // Reset has just put the locale's separator here. A null in the source clears it again, so the
    // copy also falls back to the locale when a number is formatted.
    to.SetDecimalSeparator(from.decimalSeparator);
    to.SetSpecial(from.special);
    to.SetTextBefore(from.textBefore);
    to.SetTextAfter(from.textAfter);
    for (int i = 0; i < 4; ++i)
        to.dateParts[i] = from.dateParts[i];
    for (int i = 0; i < 3; ++i)
        to.dateSeparators[i] = from.dateSeparators[i];
}

bool CopyFormatList(DataFormatList* to, const DataFormatList* from)
{
    if (!to)
        return false;
    // The old items are gone before the first copy is made, so a failure further down leaves the
    // target with only the copies finished by then.
    to->DeleteAll();
    const int n = from ? from->GetCount() : 0;
    for (int i = 0; i < n; ++i) {
        auto* item = new (std::nothrow) DataFormatItem;
        if (!item)
            return false;
        CopyFormatLine(*item, *from->GetAt(i));
        if (!to->Add(item)) {
            // A failed Add does not take the item, so it is still owned here.
            delete item;
            return false;
        }
    }
    return true;
}
