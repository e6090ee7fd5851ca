// Property texts of report templates: items name=value separated by ';',
// with values that may be enclosed in '#' and carry backslash escapes.
#include <cstring>

#include "core/text/alloc.h"
#include "core/text/cstring.h"
#include "core/text/textutil.h"

namespace {
const char* SkipBlanks(const char* p)
{
    while (IsBlankChar(*p))
        ++p;
    return p;
}

// Decodes a backslash escape at p (p[0] == '\\'); returns the characters
// consumed, 0 when it is no escape.
int DecodeEscape(const char* p, CString& out)
{
    switch (p[1]) {
    case '#': out += '#'; return 2;
    case 'n': out.Append("\r\n", 2); return 2;
    case 't': out += '\t'; return 2;
    case '\\': out += '\\'; return 2;
    default: return 0;
    }
}

// Reads a #-enclosed value from just after the opening '#'.
const char* ReadHashValue(const char* p, CString& value)
{
    char quote = 0;
    while (*p) {
        char c = *p;
        if (c == '\\') {
            int used = DecodeEscape(p, value);
            if (used) {
                p += used;
                continue;
            }
            value += c;
            ++p;
            continue;
        }
        if (quote) {
            value += c;
            ++p;
            if (c == quote) {
                if (*p == quote) {
                    value += c;  // doubled quote: kept as two, stays open
                    ++p;
                } else {
                    quote = 0;
                }
            }
            continue;
        }
        if (c == '#')
            return p + 1;
        if (c == '\'' || c == '"')
            quote = c;
        value += c;
        ++p;
    }
    return p;
}
}  // namespace

const char* ParsePropertyPair(const char* text, CString& name, CString& value)
{
    name.Clear();
    value.Clear();
    if (!text)
        return nullptr;
    const char* p = SkipBlanks(text);
    const char* nameStart = p;
    while (IsNameChar(*p))
        ++p;
    name.SetString(nameStart, static_cast<int>(p - nameStart));
    p = SkipBlanks(p);
    if (*p != '=')
        return *p ? p + 1 : p;
    p = SkipBlanks(p + 1);
    if (*p == '#') {
        p = ReadHashValue(p + 1, value);
    } else {
        const char* end = std::strchr(p, ';');
        if (!end)
            end = p + std::strlen(p);
        value.SetString(p, static_cast<int>(end - p));
        p = end;
    }
    p = SkipBlanks(p);
    if (*p == ';')
        ++p;
    return p;
}

CString EscapePropertyValue(const char* text)
{
    if (!text)
        return CString();
    CString work(text);
    // Balance the quotes: a quote without a partner further on gets one at
    // the end, so that the quoted part cannot swallow the closing '#'.
    for (int i = 0; i < work.GetLength(); ++i) {
        char c = work.GetData()[i];
        if (c != '\'' && c != '"')
            continue;
        const char* close = std::strchr(work.GetData() + i + 1, c);
        if (!close) {
            work += c;
            break;
        }
        i = static_cast<int>(close - work.GetData());  // continue after the closing quote
    }
    static const char* const kSteps[][2] = {
        {"\\", "\\\\"}, {"\r\n", "\\n"}, {"\t", "\\t"}, {"#", "\\#"}, {"'", "''"},
    };
    for (const auto& step : kSteps)
        work.Replace(step[0], step[1]);
    return work;
}
