#include "forms/namelist.h"

bool IsFormsNameChar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 192 || c == 168 ||
           c == 184 || c == '#' || c == '.' || c == '@' || c == '_';
}

std::vector<CString> ReadNameList(const char* text)
{
    std::vector<CString> names;
    if (!text)
        return names;
    const char* p = text;
    while (*p) {
        while (*p && !IsFormsNameChar(static_cast<unsigned char>(*p)))
            ++p;
        const char* start = p;
        while (*p && IsFormsNameChar(static_cast<unsigned char>(*p)))
            ++p;
        if (p > start)
            names.emplace_back(start, static_cast<int>(p - start));
    }
    return names;
}
