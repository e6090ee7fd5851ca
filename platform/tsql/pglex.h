// Character classes, quoted literals, dollar-quote tags and block comments of
// PostgreSQL's lexical rules, for the scanners that read rendered texts
// without a server.
#pragma once

#include <cstddef>
#include <string_view>

namespace tsql::pglex {

inline bool IsIdentStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

inline bool IsIdentChar(unsigned char c)
{
    return IsIdentStart(c) || (c >= '0' && c <= '9') || c == '$';
}

inline bool IsSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The end of the dollar-quote tag starting at i ("$tag$" or "$$"); npos when
// the '$' opens none.
inline size_t DollarTagEnd(std::string_view s, size_t i)
{
    size_t j = i + 1;
    if (j < s.size() && s[j] == '$')
        return j + 1;
    if (j >= s.size() || !IsIdentStart(static_cast<unsigned char>(s[j])))
        return std::string_view::npos;
    while (j < s.size() && IsIdentChar(static_cast<unsigned char>(s[j])) && s[j] != '$')
        ++j;
    return j < s.size() && s[j] == '$' ? j + 1 : std::string_view::npos;
}

// The end of the quoted literal or name starting at i (' or "), after its
// closing quote; npos when it is never closed. E'...' takes backslash
// escapes; any other literal doubles its quote.
inline size_t QuotedEnd(std::string_view s, size_t i)
{
    const char quote = s[i];
    const bool escapes = quote == '\'' && i > 0 && (s[i - 1] == 'E' || s[i - 1] == 'e') &&
                         (i < 2 || !IsIdentChar(static_cast<unsigned char>(s[i - 2])));
    size_t j = i + 1;
    while (j < s.size()) {
        if (escapes && s[j] == '\\') {
            j += 2;
            continue;
        }
        if (s[j] == quote) {
            if (j + 1 < s.size() && s[j + 1] == quote) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return std::string_view::npos;
}

// The end of the block comment starting at i ("/*"), nested ones included;
// npos when it is never closed.
inline size_t BlockCommentEnd(std::string_view s, size_t i)
{
    int depth = 1;
    size_t j = i + 2;
    while (j < s.size() && depth > 0) {
        if (s[j] == '/' && j + 1 < s.size() && s[j + 1] == '*') {
            ++depth;
            j += 2;
        } else if (s[j] == '*' && j + 1 < s.size() && s[j + 1] == '/') {
            --depth;
            j += 2;
        } else {
            ++j;
        }
    }
    return depth > 0 ? std::string_view::npos : j;
}

}  // namespace tsql::pglex
