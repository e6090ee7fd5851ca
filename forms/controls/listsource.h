// The pending source description of a combo box or a list box: what one
// description text says about filling the list (source kind and text, the
// fields, the empty row, the column layout and the value to select). The
// control creates it when a description begins and applies and frees it
// when the description ends.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/cstring.h"

class CCListBox;
class CEvaluate;

// The bits of a source type.
enum ListSourceBits : uint32_t {
    kListSourceBook = 1,        // a reference book (dictionary) through the data source
    kListSourceList = 2,        // a source list of (code, name) pairs
    kListSourceQuery = 4,       // a query
    kListSourceEvaluate = 128,  // the source and the branch list are expressions
};

struct ListSourceRecord {
    // Combo box: the column count. List box: the bound column.
    int32_t first = 0;
    // Combo box: the bound column. List box: unused.
    int32_t second = -1;
    CString columnWidths;
    CString value;
    uint32_t sourceType = 0;
    CString source;
    CString codeField{"code"};
    CString nameField{"name"};
    CString emptyText;
    CString emptyCode;
    CString context;
    int32_t contextType = -1;
    CString order;
    CString condition;
    CString parameters;

    static ListSourceRecord ForComboBox() { return ListSourceRecord{}; }
    static ListSourceRecord ForListBox()
    {
        ListSourceRecord r;
        r.first = -1;
        r.second = 1;
        return r;
    }
};

// SourceContextType: a value whose first character, as typed, is "S", "С",
// "D" or "Д" gives 0; otherwise the description's integer reading.
int32_t SourceContextTypeFromText(const char* value);

// The column widths text read from its start: every run of decimal digits
// is the next column's width, anything else separates them; reaching the
// end while skipping separators gives one more width 0. Columns without a
// number, up to `count`, get 0. Never more than `count` widths.
std::vector<int32_t> ParseColumnWidths(const char* text, int32_t count);

// The column count set on the list and, when that succeeds and the widths
// text is not blank, each column's width.
void ApplyColumnLayout(CCListBox* list, int32_t count, const char* widths);

// The keys both lists share for their pending description: Value (a text,
// or "=" and a text expression of the evaluator), SourceCodeField,
// SourceNameField, SourceEmptyText, SourceEmptyCode, SourceContext,
// SourceContextType, SourceOrder, SourceAddCondition, SourceParameters and
// ColumnWidths. False for any other key.
bool ApplyListSourceKey(ListSourceRecord* record, const char* key, const char* value, CEvaluate* evaluator);
