/*
 * Converts, tests, copies, searches, replaces and trims plain NUL-terminated texts. New texts are
 * allocated through NewText and belong to the caller, while the case, character-replacement and
 * right-trim routines edit the given buffer and return it. The exact and case-blind substring
 * routines share one template for finding the nth occurrence and one for replacing, and differ
 * only in the finder they pass. No state is kept between calls.
 */
#include "core/text/textutil.h"

#include <cstring>

#include "core/text/alloc.h"
#include "platform/kernel/codepage.h"

namespace {
// The block has room for the terminator and comes zero-filled, so StrDupN can copy n characters
// without writing a NUL.
char* NewText(size_t n)
{
    return static_cast<char*>(MemRealloc(nullptr, n + 1, true));
}

int Len(const char* s)
{
    return static_cast<int>(std::strlen(s));
}

// Converts a NUL-terminated text into a buffer of n elements: what fits, then
// a terminator. Returns the elements written with the terminator.
template <class In, class Out, class Conv>
int ConvertInto(Out* buf, const In* text, int n, Conv conv)
{
    int len = 0;
    while (text[len])
        ++len;
    // A null buffer is a size query: nothing is written and the full length plus terminator comes
    // back. Otherwise the text is cut to fit: "abcdef" with n = 4 stores "abc" and a NUL and
    // returns 4.
    if (!buf)
        return len + 1;
    if (n <= 0)
        return 0;
    int count = len < n - 1 ? len : n - 1;
    for (int i = 0; i < count; ++i)
        buf[i] = conv(text[i]);
    buf[count] = 0;
    return count + 1;
}

char16_t ToWide(char c)
{
    return Cp1251ToUnicode(static_cast<unsigned char>(c));
}

char ToAnsi(char16_t u)
{
    bool ok = false;
    char c = Cp1251FromUnicode(u, &ok);
    return ok ? c : '?';
}
}  // namespace

// ---------------------------------------------------------------- conversion

void AnsiToWide(char16_t* wbuf, const char* text, int n)
{
    if (!wbuf || !text || n < 0)
        return;
    ConvertInto(wbuf, text, n + 1, ToWide);
    // n leaves out the terminator, so wbuf must hold n + 1 elements. After a shorter text, the
    // elements between its own NUL and wbuf[n] keep their old contents.
    wbuf[n] = 0;
}

void WideToAnsi(char* buf, const char16_t* wtext, int n)
{
    if (!buf || !wtext || n < 0)
        return;
    ConvertInto(buf, wtext, n + 1, ToAnsi);
    buf[n] = 0;
}

// Here n is the whole buffer size, terminator included, unlike in AnsiToWide.
int AnsiToWideCP(char16_t* buf, const char* text, int n)
{
    if (!text)
        return 0;
    return ConvertInto(buf, text, n, ToWide);
}

int WideToAnsiCP(char* buf, const char16_t* text, int n)
{
    if (!text)
        return 0;
    return ConvertInto(buf, text, n, ToAnsi);
}

// ---------------------------------------------------------------- tests and copies

bool IsBlankText(const char* text)
{
    if (!text)
        return true;
    for (; *text; ++text) {
        if (!IsBlankChar(*text))
            return false;
    }
    return true;
}

// The result stays a view into the same characters even when it is empty, so a caller can subtract
// data pointers to get offsets, as Part in sqltext.cpp does.
std::string_view TrimBlanks(std::string_view text)
{
    size_t b = 0;
    size_t e = text.size();
    while (b < e && IsBlankChar(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && IsBlankChar(static_cast<unsigned char>(text[e - 1])))
        --e;
    return text.substr(b, e - b);
}

bool IsIdentifier(const char* text)
{
    // IsBlankText goes first because it also catches null and empty texts before text[0] is read.
    if (IsBlankText(text) || !IsNameChar(text[0]) || IsDigitChar(text[0]))
        return false;
    for (; *text; ++text) {
        if (!IsNameChar(*text) || *text == '.')
            return false;
    }
    return true;
}

char* StrUpper(char* text)
{
    if (text) {
        for (char* p = text; *p; ++p)
            *p = ToUpperChar(*p);
    }
    return text;
}

char* StrLower(char* text)
{
    if (text) {
        for (char* p = text; *p; ++p)
            *p = ToLowerChar(*p);
    }
    return text;
}

char* StrDup(const char* text)
{
    return text ? StrDupN(text, Len(text)) : nullptr;
}

// Copies n bytes without looking for a NUL, so n must not exceed what the source holds.
char* StrDupN(const char* text, int n)
{
    if (!text)
        return nullptr;
    if (n < 0)
        n = 0;
    char* p = NewText(static_cast<size_t>(n));
    if (p)
        std::memcpy(p, text, static_cast<size_t>(n));
    return p;
}

char* CopyStringField(char** field, const char* text)
{
    if (!field)
        return nullptr;
    char* copy = StrDup(text);
    if (text && !copy)
        return nullptr;  // out of memory: the field keeps its old text
    // The old text is released only after the copy exists, so text may point into *field itself. A
    // null text leaves the field null.
    MemRealloc(*field, 0, false);
    *field = copy;
    return copy;
}

// ---------------------------------------------------------------- search

int StrAtChar(char ch, const char* text, int n)
{
    if (!text || !ch)
        return 0;
    if (n <= 0)
        n = 1;
    // Positions are 1-based so that 0 can mean "not found": the second 'b' of "abcabc" is at 5.
    for (const char* p = text; *p; ++p) {
        if (*p == ch && --n == 0)
            return static_cast<int>(p - text) + 1;
    }
    return 0;
}

int StrAtCharNoCase(char ch, const char* text, int)
{
    if (!text || !ch)
        return 0;
    for (const char* p = text; *p; ++p) {
        if (SameCharNoCase(*p, ch))
            return static_cast<int>(p - text) + 1;
    }
    return 0;
}

namespace {
// An empty sub is found at the start, as strstr finds it, whatever n is:
// the next search would start at the same place.
template <class Finder>
int NthOccurrence(const char* sub, const char* text, int n, Finder find)
{
    if (!sub || !text)
        return 0;
    if (!*sub)
        return 1;
    if (n <= 0)
        n = 1;
    int subLen = Len(sub);
    const char* p = text;
    for (;;) {
        const char* hit = find(p, sub);
        if (!hit)
            return 0;
        if (--n == 0)
            return static_cast<int>(hit - text) + 1;
        // Going on behind the whole hit means occurrences do not overlap: in "aaaa" the second
        // "aa" is at 3, not 2.
        p = hit + subLen;
    }
}

const char* FindExact(const char* text, const char* sub)
{
    return std::strstr(text, sub);
}
}  // namespace

int StrAt(const char* sub, const char* text, int n)
{
    return NthOccurrence(sub, text, n, FindExact);
}

int StrAtNoCase(const char* sub, const char* text, int n)
{
    return NthOccurrence(sub, text, n, StrStrNoCase);
}

bool StrStartsNoCase(const char* text, const char* prefix)
{
    if (!text || !prefix)
        return false;
    for (; *prefix; ++text, ++prefix)
        if (!*text || !SameCharNoCase(static_cast<unsigned char>(*text), static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

bool SameTextNoCase(const char* a, const char* b)
{
    // With equal lengths the prefix test becomes a test of the whole text. Two null pointers do
    // not count as the same.
    return a && b && std::strlen(a) == std::strlen(b) && StrStartsNoCase(a, b);
}

const char* StrStrNoCase(const char* text, const char* sub)
{
    if (!text || !sub)
        return nullptr;
    if (!*sub)
        return text;
    for (const char* p = text; *p; ++p) {
        int i = 0;
        while (sub[i] && p[i] && SameCharNoCase(p[i], sub[i]))
            ++i;
        if (!sub[i])
            return p;
        // The text ran out before sub did, and later starting points have even fewer characters
        // left, so the search can stop.
        if (!p[i])
            return nullptr;
    }
    return nullptr;
}

// ---------------------------------------------------------------- replacement

namespace {
// The first pass measures, the second copies. Both must take the same decision for each hit, or
// the copy would not fit the block; a change to the replace condition or the early break belongs
// in both loops. With first = 2 and count = 1, replacing "a" by "b" in "a-a-a" gives "a-b-a".
template <class Finder>
char* ReplaceWith(const char* text, const char* from, const char* to, int first, int count, Finder find)
{
    if (!text || !from || !to)
        return nullptr;
    if (!*from)
        return StrDup(text);
    if (first <= 0)
        first = 1;
    int fromLen = Len(from);
    int toLen = Len(to);
    // First pass: the length of the result.
    size_t size = 0;
    int number = 0;
    int done = 0;
    const char* p = text;
    while (const char* hit = find(p, from)) {
        ++number;
        bool replace = number >= first && (count <= 0 || done < count);
        size += static_cast<size_t>(hit - p) + (replace ? toLen : fromLen);
        done += replace;
        p = hit + fromLen;
        if (count > 0 && done >= count)
            break;
    }
    size += std::strlen(p);
    char* out = NewText(size);
    if (!out)
        return nullptr;
    // Second pass: the copy.
    char* o = out;
    number = done = 0;
    p = text;
    while (const char* hit = find(p, from)) {
        ++number;
        bool replace = number >= first && (count <= 0 || done < count);
        std::memcpy(o, p, static_cast<size_t>(hit - p));
        o += hit - p;
        // A skipped hit is copied from the text and not from the search text, which keeps its own
        // case in a case-blind search.
        const char* what = replace ? to : hit;
        int whatLen = replace ? toLen : fromLen;
        std::memcpy(o, what, static_cast<size_t>(whatLen));
        o += whatLen;
        done += replace;
        p = hit + fromLen;
        if (count > 0 && done >= count)
            break;
    }
    std::strcpy(o, p);
    return out;
}
}  // namespace

char* StrReplace(const char* text, const char* from, const char* to, int first, int count)
{
    return ReplaceWith(text, from, to, first, count, FindExact);
}

char* StrReplaceNoCase(const char* text, const char* from, const char* to, int first, int count)
{
    return ReplaceWith(text, from, to, first, count, StrStrNoCase);
}

char* StrReplaceChar(char* text, char a, char b)
{
    if (text) {
        for (char* p = text; *p; ++p) {
            if (*p == a)
                *p = b;
        }
    }
    return text;
}

char* StrTrimRight(char* text)
{
    if (text) {
        int n = Len(text);
        while (n > 0 && IsBlankChar(text[n - 1]))
            --n;
        text[n] = 0;
    }
    return text;
}

char* StrCutTrimRight(char* text, int n)
{
    if (!text)
        return nullptr;
    // -1 means no cut, only the trim; other negative values empty the text. Cutting comes first,
    // so blanks it exposes go too: "ab  cd" cut at 4 ends as "ab".
    if (n != -1) {
        if (n < 0)
            n = 0;
        if (n < Len(text))
            text[n] = 0;
    }
    return StrTrimRight(text);
}
