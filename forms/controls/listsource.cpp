/*
 * Reads the list-filling keys of a description and applies the column layout. ApplyListSourceKey
 * stores the key texts in the pending record while the description is read. The stored widths text
 * later goes to ApplyColumnLayout, which has ParseColumnWidths turn it into one width per column.
 */
#include "forms/controls/listsource.h"

#include "core/text/textutil.h"
#include "forms/vocabulary.h"
#include "script/evaluate.h"
#include "ui/controls/listbox/listbox.h"

int32_t SourceContextTypeFromText(const char* value)
{
    if (!value)
        return 0;
    // As typed: the Latin and Cyrillic capitals only, no case folding.
    static const char kCyrillicEs[] = "С";
    static const char kCyrillicDe[] = "Д";
    // Only the first character counts, and case matters: "Sub" gives 0, while "sub" goes to
    // DescriptionInt.
    const char first = value[0];
    if (first == 'S' || first == 'D' || first == kCyrillicEs[0] || first == kCyrillicDe[0])
        return 0;
    return DescriptionInt(value);
}

std::vector<int32_t> ParseColumnWidths(const char* text, int32_t count)
{
    std::vector<int32_t> widths;
    if (count <= 0)
        return widths;
    const char* p = text ? text : "";
    // With a count of 3, "100;50" gives 100, 50 and 0, and "12.5" gives 12, 5 and 0, since a point
    // separates like any other character that is not a digit.
    while (static_cast<int32_t>(widths.size()) < count) {
        while (*p && !(*p >= '0' && *p <= '9'))
            ++p;
        if (!*p) {
            widths.push_back(0);  // the end reached while skipping: one more width 0
            break;
        }
        int64_t n = 0;
        while (*p >= '0' && *p <= '9') {
            // Growth stops once n reaches the int32 maximum, so the 64-bit n can't overflow
            // however many digits follow: 3000000000 is stored as 2147483647.
            if (n < 0x7fffffff)
                n = n * 10 + (*p - '0');
            ++p;
        }
        widths.push_back(static_cast<int32_t>(n > 0x7fffffff ? 0x7fffffff : n));
    }
    widths.resize(static_cast<size_t>(count), 0);
    return widths;
}

void ApplyColumnLayout(CCListBox* list, int32_t count, const char* widths)
{
    // The count is set even when the widths text is blank. With a count of 3, a text of "80" sets
    // the widths 80, 0 and 0.
    if (!list || count <= 0 || !list->SetColumnCount(count) || IsBlankText(widths))
        return;
    const std::vector<int32_t> parsed = ParseColumnWidths(widths, count);
    for (size_t i = 0; i < parsed.size(); ++i)
        list->SetColumnWidth(static_cast<int>(i), parsed[i]);
}

bool ApplyListSourceKey(ListSourceRecord* record, const char* key, const char* value, CEvaluate* evaluator)
{
    if (!record || !key)
        return false;
    struct TextKey {
        const char* key;
        CString ListSourceRecord::*field;
    };
    static const TextKey kTextKeys[] = {
        {"SourceCodeField", &ListSourceRecord::codeField},    {"SourceNameField", &ListSourceRecord::nameField},
        {"SourceEmptyText", &ListSourceRecord::emptyText},    {"SourceEmptyCode", &ListSourceRecord::emptyCode},
        {"SourceContext", &ListSourceRecord::context},        {"SourceOrder", &ListSourceRecord::order},
        {"SourceAddCondition", &ListSourceRecord::condition}, {"SourceParameters", &ListSourceRecord::parameters},
        {"ColumnWidths", &ListSourceRecord::columnWidths},
    };
    if (SameTextNoCase(key, "Value")) {
        // Evaluated when the key is read, not when the list is filled; without an evaluator the
        // value becomes empty.
        if (value && value[0] == '=')
            record->value = evaluator ? evaluator->EvaluateString(value + 1) : CString();
        else
            record->value = value ? value : "";
        return true;
    }
    if (SameTextNoCase(key, "SourceContextType")) {
        record->contextType = SourceContextTypeFromText(value);
        return true;
    }
    for (const TextKey& k : kTextKeys)
        if (SameTextNoCase(key, k.key)) {
            record->*k.field = value ? value : "";
            return true;
        }
    return false;
}
