// The reference parser of the template export: sheet prefix, column letters
// with row digits or a caption search, two caption searches, R…C…, or
// else a range name.
#include "ui/listview/excelref.h"

#include "core/text/cstring.h"

namespace {

bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0xA0;
}

bool IsLetter(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

void SkipBlanks(const std::string& s, size_t* at)
{
    while (*at < s.size() && IsBlank(static_cast<unsigned char>(s[*at])))
        ++*at;
}

// One search group "(" n 'caption' ")" at `at`; `at` ends on the ")" (or
// where the caption ran out).
LVCaptionSearch ReadSearch(const std::string& s, size_t* at)
{
    LVCaptionSearch out;
    if (*at < s.size() && s[*at] == '(')
        ++*at;
    SkipBlanks(s, at);
    int64_t n = 0;
    while (*at < s.size() && IsDigit(s[*at])) {
        n = n * 10 + (s[*at] - '0');
        if (n > 0x7FFFFFFF)
            n = 0x7FFFFFFF;
        ++*at;
    }
    SkipBlanks(s, at);
    out.number = static_cast<int32_t>(n);
    if (*at < s.size() && (s[*at] == '\'' || s[*at] == '"')) {
        const char quote = s[*at];
        const size_t start = *at + 1;
        size_t end = s.find(quote, start);
        if (end == std::string::npos)
            end = s.size();
        out.caption = s.substr(start, end - start);
        *at = end < s.size() ? end + 1 : end;
    }
    return out;
}

// Decimal digits from `at` to the end; 0 when anything else follows.
int32_t DigitsToEnd(const std::string& s, size_t at)
{
    if (at >= s.size())
        return 0;
    int64_t n = 0;
    for (; at < s.size(); ++at) {
        if (!IsDigit(s[at]))
            return 0;
        n = n * 10 + (s[at] - '0');
        if (n > 0x7FFFFFFF)
            return 0;
    }
    return static_cast<int32_t>(n);
}

}  // namespace

LVExcelReference ParseExcelReference(const char* text)
{
    LVExcelReference out;
    std::string s = CString(text ? text : "").Upper().GetText();
    const size_t bang = s.find('!');
    if (bang != std::string::npos && bang > 0) {
        out.sheet = s.substr(0, bang);
        s = s.substr(bang + 1);
    }
    out.reference = s;
    if (s.empty())
        return out;
    size_t at = 0;
    if (s[0] == '(') {
        out.columnSearch = ReadSearch(s, &at);
        out.hasColumnSearch = true;
        if (at < s.size() && s[at] == ')')
            ++at;
        SkipBlanks(s, &at);
        if (at < s.size() && s[at] == '(') {
            out.rowSearch = ReadSearch(s, &at);
            out.hasRowSearch = true;
        }
    } else if (IsLetter(s[0])) {
        out.column = s[0] - 'A' + 1;
        at = 1;
        if (s.size() > 1 && IsLetter(s[1])) {
            out.column = 26 * out.column + (s[1] - 'A' + 1);
            at = 2;
        }
        SkipBlanks(s, &at);
        if (at < s.size() && s[at] == '(') {
            out.rowSearch = ReadSearch(s, &at);
            out.hasRowSearch = true;
        } else {
            out.row = DigitsToEnd(s, at);
        }
    }
    // R…C…, when no cell came out of the letters.
    if (!out.hasColumnSearch && !out.hasRowSearch && (out.row == 0 || out.column == 0) && s[0] == 'R') {
        const size_t c = s.find('C', 1);
        int32_t row = 0, column = 0;
        if (c != std::string::npos) {
            bool digits = c > 1;
            for (size_t i = 1; i < c; ++i)
                digits = digits && IsDigit(s[i]);
            row = digits ? DigitsToEnd(s.substr(0, c), 1) : 0;
            column = DigitsToEnd(s, c + 1);
        }
        out.row = row;
        out.column = column;
    }
    // A search finding nothing (n 0 or no caption) leaves the name.
    auto empty = [](const LVCaptionSearch& search) {
        return search.number == 0 || search.caption.find_first_not_of(" \t\r\n\v\f\xA0") == std::string::npos;
    };
    if ((out.hasColumnSearch && empty(out.columnSearch)) || (out.hasRowSearch && empty(out.rowSearch))) {
        out.hasColumnSearch = out.hasRowSearch = false;
        out.row = out.column = 0;
    }
    if (out.hasColumnSearch && !out.hasRowSearch) {
        out.hasColumnSearch = false;  // the row stays 0: a range name
        out.row = out.column = 0;
    }
    return out;
}
