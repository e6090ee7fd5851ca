#include "core/text/sqltext.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "core/text/charclass.h"
#include "core/text/datetime.h"
#include "core/text/textutil.h"

namespace {

// A regular identifier: a letter, '_', '@' or '#' first, then letters,
// digits, '_', '@', '#' and '$'.
bool IsRegularName(std::string_view s)
{
    std::string name(s);
    for (size_t i = 1; i < name.size(); ++i)
        if (name[i] == '$')
            name[i] = '_';
    return IsIdentifier(name.c_str());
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
    const std::string_view core = TrimBlanks(part);
    const size_t b = static_cast<size_t>(core.data() - part.data());
    const size_t e = b + core.size();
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
