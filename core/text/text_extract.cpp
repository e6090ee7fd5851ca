// Word, field and delimited-text extraction from plain texts.
#include <cstring>

#include "core/text/textutil.h"

namespace {
// strchr also finds the NUL that ends the set, so the test of c keeps the end of a text from
// counting as a separator.
bool InSet(const char* set, char c)
{
    return c && std::strchr(set, c) != nullptr;
}

bool Empty(const char* s)
{
    return !s || !*s;
}

// Heap copy of text[start, start + length) and the optional outputs.
char* Result(const char* text, int start, int length, int outLength, int* pos, int* len)
{
    // The outputs are set only once an item is found; the failing returns of the callers leave
    // them untouched.
    if (pos)
        *pos = start;
    if (len)
        *len = outLength;
    return StrDupN(text + start, length);
}

// Start index of the scan, or -1 when the offset lies past the end.
int ScanStart(const char* text, int offset)
{
    if (!text)
        return -1;
    if (offset < 0)
        offset = 0;
    // A negative offset counts as 0. An offset equal to the length passes and leaves an empty rest
    // to scan.
    return offset > static_cast<int>(std::strlen(text)) ? -1 : offset;
}
}  // namespace

char* GetWordText(const char* text, const char* seps, int n, int offset, int* pos, int* len)
{
    int i = ScanStart(text, offset);
    if (i < 0 || n <= 0)
        return nullptr;
    if (Empty(seps)) {
        for (int k = 1;; ++k) {
            while (text[i] && !IsNameChar(text[i]))
                ++i;
            if (!text[i])
                return nullptr;
            int start = i;
            while (IsNameChar(text[i]))
                ++i;
            if (k == n)
                return Result(text, start, i - start, i - start, pos, len);
        }
    }
    // Each word follows a separator and runs to the next one or the end.
    for (int k = 1;; ++k) {
        // Text before the first separator is no word: in "a,b,c" with ',' word 1 is "b". The scan
        // of a word stops on its closing separator, which also opens the next word, so "a,,b" has
        // an empty word 1.
        while (text[i] && !InSet(seps, text[i]))
            ++i;
        if (!text[i])
            return nullptr;
        int start = ++i;
        while (text[i] && !InSet(seps, text[i]))
            ++i;
        if (k == n)
            return Result(text, start, i - start, i - start, pos, len);
    }
}

// Unlike GetWordText with separators, this counts the text before the first separator as field 1.
// The reported length includes the closing separator, so pos + len is where the next field starts.
// In "a;b;" field 2 is "b" with pos 2 and len 2, and field 3 is null.
char* GetFieldText(const char* text, const char* seps, int n, int offset, int* pos, int* len)
{
    if (Empty(seps))
        return GetWordText(text, seps, n, offset, pos, len);
    int i = ScanStart(text, offset);
    if (i < 0 || n <= 0)
        return nullptr;
    for (int k = 1;; ++k) {
        int start = i;
        while (text[i] && !InSet(seps, text[i]))
            ++i;
        bool ended = text[i] != 0;
        if (k == n)
            return Result(text, start, i - start, i - start + (ended ? 1 : 0), pos, len);
        // A separator at the very end opens no further field.
        if (!ended || !text[i + 1])
            return nullptr;
        ++i;
    }
}

// The result begins with the separator text itself and runs over the name characters after it: "x
// id=abc y" with "id=" gives "id=abc". An empty sepText finds nothing, while a null one falls back
// to plain words.
char* GetWordByTextSep(const char* text, const char* sepText, int n, int offset, int* pos, int* len)
{
    if (!sepText)
        return GetWordText(text, nullptr, n, offset, pos, len);
    int i = ScanStart(text, offset);
    if (i < 0 || n <= 0 || !*sepText)
        return nullptr;
    int sepLen = static_cast<int>(std::strlen(sepText));
    for (int k = 1;; ++k) {
        const char* hit = std::strstr(text + i, sepText);
        if (!hit)
            return nullptr;
        int start = static_cast<int>(hit - text);
        i = start + sepLen;
        while (IsNameChar(text[i]))
            ++i;
        if (k == n)
            return Result(text, start, i - start, i - start, pos, len);
    }
}

// An item that meets no end character runs to the end of the text. When one set is empty, the
// other supplies the separators for GetWordText.
char* GetWordBetweenSets(const char* text, const char* startSet, const char* endSet, int n, int offset, int* pos,
                         int* len)
{
    if (Empty(startSet))
        return GetWordText(text, endSet, n, offset, pos, len);
    if (Empty(endSet))
        return GetWordText(text, startSet, n, offset, pos, len);
    int i = ScanStart(text, offset);
    if (i < 0 || n <= 0)
        return nullptr;
    for (int k = 1;; ++k) {
        while (text[i] && !InSet(startSet, text[i]))
            ++i;
        if (!text[i])
            return nullptr;
        int start = ++i;
        while (text[i] && !InSet(endSet, text[i]))
            ++i;
        if (k == n)
            return Result(text, start, i - start, i - start, pos, len);
        // The next search starts at the end character, which begins the next
        // item when it is a start character too ("a|b|c" with '|' and '|').
    }
}

// The markers are whole texts, and an item whose end marker is missing gives null, not the rest of
// the text. An empty begin starts at the next name character; an empty end stops after the last
// name character in a row. For "[[x]]" with "[[" and "]]", start is 2 and stop is 3, giving "x".
char* StrExtractText(const char* text, const char* begin, const char* end, int n, int offset, int* pos, int* len)
{
    int i = ScanStart(text, offset);
    if (i < 0 || !text[i] || n <= 0)
        return nullptr;
    int beginLen = begin ? static_cast<int>(std::strlen(begin)) : 0;
    int endLen = end ? static_cast<int>(std::strlen(end)) : 0;
    for (int k = 1;; ++k) {
        int start;
        if (beginLen) {
            const char* hit = std::strstr(text + i, begin);
            if (!hit)
                return nullptr;
            start = static_cast<int>(hit - text) + beginLen;
        } else {
            while (text[i] && !IsNameChar(text[i]))
                ++i;
            if (!text[i])
                return nullptr;
            start = i;
        }
        int stop;
        if (endLen) {
            const char* hit = std::strstr(text + start, end);
            if (!hit)
                return nullptr;
            stop = static_cast<int>(hit - text);
        } else {
            stop = start;
            while (IsNameChar(text[stop]))
                ++stop;
        }
        if (k == n)
            return Result(text, start, stop - start, stop - start, pos, len);
        // The next item is searched after this one's end.
        i = stop + endLen;
    }
}
