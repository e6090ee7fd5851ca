// SQL LIKE matching of plain texts.
#include <bitset>
#include <cstring>
#include <vector>

#include "core/text/textutil.h"

namespace {
// Where a segment must sit, decided by the '%' signs around it: "ab%cd%ef" gives "ab" at the
// start, "cd" floating and "ef" at the end, while a pattern without '%' is one whole segment.
enum SegmentKind { kFloating = 0, kAtStart = 1, kAtEnd = 2, kWhole = 3 };

// One element matches exactly one character, so the element count of a segment is also the length
// of text it covers.
struct Element {
    enum Type { kLiteral, kAny, kSet } type;
    unsigned char ch = 0;
    bool negated = false;
    std::bitset<256> set;
};

struct Segment {
    int kind = kFloating;
    std::vector<Element> elements;
};

unsigned char Fold(unsigned char c, bool noCase)
{
    return noCase ? g_upperCaseMap[c] : c;
}

// Reads a set from just after '[' up to ']' or the end of the segment.
// Returns the position after it.
const char* ReadSet(const char* p, const char* end, bool noCase, Element& e)
{
    e.type = Element::kSet;
    if (p < end && *p == '^') {
        e.negated = true;
        ++p;
    }
    int added = 0;
    auto add = [&](unsigned char c) {
        if (added < 256) {
            e.set.set(Fold(c, noCase));
            ++added;
        }
    };
    while (p < end && *p != ']') {
        // A '-' forms a range only between two members; first or last in the set it stands for
        // itself. In "[a-d]" the 'a' is already added, so the loop adds 'b' to 'd'. The test of
        // added also ensures that p[-1] is a member and not the '[' or '^'.
        if (*p == '-' && added > 0 && p + 1 < end && p[1] != ']') {
            // Range from the character after the previous one up to the next,
            // compared as signed bytes.
            signed char from = static_cast<signed char>(p[-1]);
            signed char to = static_cast<signed char>(p[1]);
            for (int c = from + 1; c <= to; ++c)
                add(static_cast<unsigned char>(c));
            p += 2;
            continue;
        }
        add(static_cast<unsigned char>(*p++));
    }
    if (p < end)
        ++p;  // the ']'
    return p;
}

Segment Parse(const char* p, const char* end, int kind, bool noCase)
{
    Segment s;
    s.kind = kind;
    while (p < end) {
        Element e{};
        if (*p == '_') {
            e.type = Element::kAny;
            ++p;
        } else if (*p == '[') {
            p = ReadSet(p + 1, end, noCase, e);
        } else {
            e.type = Element::kLiteral;
            e.ch = Fold(static_cast<unsigned char>(*p++), noCase);
        }
        s.elements.push_back(std::move(e));
    }
    return s;
}

bool MatchAt(const Segment& s, const unsigned char* text, int length, int at, bool noCase)
{
    // This check keeps the reads below inside the text.
    if (at + static_cast<int>(s.elements.size()) > length)
        return false;
    for (const Element& e : s.elements) {
        unsigned char c = Fold(text[at++], noCase);
        switch (e.type) {
        case Element::kAny: break;
        case Element::kLiteral:
            if (c != e.ch)
                return false;
            break;
        case Element::kSet:
            // A plain set rejects a character whose bit is clear, a negated one a character whose
            // bit is set. Both sides were folded alike, so the bit test also holds without regard
            // to case.
            if (e.set.test(c) == e.negated)
                return false;
            break;
        }
    }
    return true;
}
}  // namespace

bool StrLike(const char* text, const char* pattern, bool noCase)
{
    if (!text || !pattern)
        return false;
    // Split the pattern at every '%'.
    std::vector<Segment> segments;
    int parts = 1;
    for (const char* p = pattern; *p; ++p)
        parts += *p == '%';
    const char* p = pattern;
    for (int i = 0; i < parts; ++i) {
        const char* end = std::strchr(p, '%');
        if (!end)
            end = p + std::strlen(p);
        int kind = parts == 1 ? kWhole : (i == 0 ? kAtStart : (i == parts - 1 ? kAtEnd : kFloating));
        // Empty pieces, as in "a%" or "%%", add no segment because they put no condition on the
        // text.
        if (end > p)
            segments.push_back(Parse(p, end, kind, noCase));
        p = *end ? end + 1 : end;
    }
    auto t = reinterpret_cast<const unsigned char*>(text);
    int length = static_cast<int>(std::strlen(text));
    int pos = 0;
    for (const Segment& s : segments) {
        int k = static_cast<int>(s.elements.size());
        switch (s.kind) {
        case kAtStart:
            if (!MatchAt(s, t, length, 0, noCase))
                return false;
            pos = k;
            break;
        case kWhole: return k == length && MatchAt(s, t, length, 0, noCase);
        case kAtEnd:
            // The end segment may not reuse characters already matched: "ab%bc" fails on "abc",
            // since 3 - 2 = 1 lies before pos 2.
            if (length - k < pos || !MatchAt(s, t, length, length - k, noCase))
                return false;
            pos = length;
            break;
        // The leftmost match is enough, without backtracking: it leaves the longest rest for the
        // segments that follow, so a later position could not succeed where this one fails.
        default: {
            int at = pos;
            while (at + k <= length && !MatchAt(s, t, length, at, noCase))
                ++at;
            if (at + k > length)
                return false;
            pos = at + k;
        }
        }
    }
    return true;
}

bool StrLikeNoCase(const char* text, const char* pattern)
{
    return StrLike(text, pattern, true);
}
