#include "core/text/sqltext.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "core/text/charclass.h"
#include "core/text/datetime.h"

namespace {

bool IsLetter(unsigned char c)
{
    return IsNameChar(c) && !IsDigitChar(c) && c != '_' && c != '#' && c != '@' && c != '.';
}

// A regular identifier: a letter, '_', '@' or '#' first, then letters,
// digits, '_', '@', '#' and '$'.
bool IsRegularName(std::string_view s)
{
    if (s.empty())
        return false;
    const unsigned char first = static_cast<unsigned char>(s[0]);
    if (!IsLetter(first) && first != '_' && first != '@' && first != '#')
        return false;
    for (const char ch : s.substr(1)) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (!IsLetter(c) && !IsDigitChar(c) && c != '_' && c != '@' && c != '#' && c != '$')
            return false;
    }
    return true;
}

// "[...]" with every inner ']' doubled, or "\"...\"" with every inner '"'
// doubled. The connection classes turn brackets outside literals into the
// driver's quote character, so a bracketed name must hold no '"' and a
// quoted one no bracket.
bool IsDelimitedName(std::string_view s)
{
    if (s.size() < 2)
        return false;
    const char open = s.front();
    const char close = open == '[' ? ']' : open == '"' ? '"' : '\0';
    if (!close || s.back() != close)
        return false;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        if (open == '[' ? s[i] == '"' : s[i] == '[' || s[i] == ']')
            return false;
        if (s[i] != close)
            continue;
        if (i + 2 >= s.size() || s[i + 1] != close)
            return false;
        ++i;
    }
    return true;
}

std::string Part(std::string_view part)
{
    size_t b = 0;
    size_t e = part.size();
    while (b < e && IsBlankChar(static_cast<unsigned char>(part[b])))
        ++b;
    while (e > b && IsBlankChar(static_cast<unsigned char>(part[e - 1])))
        --e;
    const std::string_view core = part.substr(b, e - b);
    if (core.empty() || IsRegularName(core) || IsDelimitedName(core))
        return std::string(part);
    // "name" with '"' doubled, and brackets doubled so that they stay
    // themselves when the connection rewrites brackets.
    std::string quoted = "\"";
    for (const char c : core) {
        quoted += c;
        if (c == '"' || c == '[' || c == ']')
            quoted += c;
    }
    quoted += '"';
    return std::string(part.substr(0, b)) + quoted + std::string(part.substr(e));
}

}  // namespace

CString SqlNameText(const char* name)
{
    const std::string_view text(name ? name : "");
    std::string out;
    size_t start = 0;
    char delimiter = '\0';  // the closing character of a delimited name being read
    for (size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : '\0';
        if (delimiter) {
            if (c == delimiter) {
                if (i + 1 < text.size() && text[i + 1] == delimiter)
                    ++i;
                else
                    delimiter = '\0';
            }
            if (i < text.size())
                continue;
        } else if (c == '[') {
            delimiter = ']';
            continue;
        } else if (c == '"') {
            delimiter = '"';
            continue;
        }
        if (i < text.size() && c != '.')
            continue;
        out += Part(text.substr(start, i - start));
        if (i < text.size())
            out += '.';
        start = i + 1;
    }
    return CString(out.c_str(), static_cast<int>(out.size()));
}

CString SqlDateTimeText(uint32_t date, int32_t time)
{
    const int32_t seconds = time / kMsPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d %02d:%02d:%02d", DateYear(date) % 10000, DateMonth(date) % 100,
                  DateDay(date) % 100, seconds / 3600 % 100, seconds / 60 % 60, seconds % 60);
    return CString(text);
}
