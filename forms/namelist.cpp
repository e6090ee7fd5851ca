/*
 * Cuts a parameter text into its names, in order, keeping duplicates; null gives an empty list.
 */
#include "forms/namelist.h"

#include "core/text/charclass.h"

std::vector<CString> ReadNameList(const char* text)
{
    std::vector<CString> names;
    if (!text)
        return names;
    const char* p = text;
    while (*p) {
        while (*p && !IsNameChar(static_cast<unsigned char>(*p)))
            ++p;
        const char* start = p;
        while (*p && IsNameChar(static_cast<unsigned char>(*p)))
            ++p;
        // Separators at the end of the text leave an empty run, which is not a name.
        if (p > start)
            names.emplace_back(start, static_cast<int>(p - start));
    }
    return names;
}
