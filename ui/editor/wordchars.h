// Character tests of the editing component.
#pragma once

#include "core/text/charclass.h"

#include <string>

// Word characters for word moves and SCI_WORDSTARTPOSITION: letters,
// digits, '_' and every byte from 0x80 on.
inline bool IsEditorWordChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

// Characters of a dotted name (message 2520): letters of both alphabets,
// digits, '_', '#' and '.'.
inline bool IsDottedWordChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0xC0 || c == 0xA8 ||
           c == 0xB8 || c == '_' || c == '#' || c == '.';
}

// True when text starts with prefix through the upper-case map.
inline bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (prefix.size() > text.size())
        return false;
    for (size_t n = 0; n < prefix.size(); ++n)
        if (!SameCharNoCase(static_cast<unsigned char>(text[n]), static_cast<unsigned char>(prefix[n])))
            return false;
    return true;
}
