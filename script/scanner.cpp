// The scanner: cuts one token off the text per call.
#include "script/scanner.h"

#include <climits>
#include <cstring>

#include "core/text/charclass.h"
#include "script/compiler.h"
#include "script/langtables.h"
#include "script/tokens.h"

bool SkipLineBreaks(const char*& text, int32_t& extra, int32_t* line)
{
    const char* start = text;
    while (*text == '\r' || *text == '\n') {
        if (text[0] == '\r' && text[1] == '\n')
            ++text;
        ++text;
        if (line)
            ++*line;
    }
    extra += static_cast<int32_t>(text - start);
    return text != start;
}

void SkipBlanks(const char*& text, int32_t& extra, int32_t* line)
{
    for (;;) {
        if (SkipLineBreaks(text, extra, line))
            continue;
        if (!IsBlankChar(static_cast<unsigned char>(*text)))
            return;
        ++text;
        ++extra;
    }
}

const char* SkipBlanksAndComments(const char*& text, int32_t& extra, int32_t* line)
{
    for (;;) {
        SkipBlanks(text, extra, line);
        if (!IsCommentStart(text))
            return text;
        if (text[1] == '*') {
            const char* p = text + 2;
            while (*p && !(p[0] == '*' && p[1] == '/')) {
                if (*p == '\r' || *p == '\n') {
                    int32_t n = 0;
                    SkipLineBreaks(p, n, line);
                } else {
                    ++p;
                }
            }
            if (*p)
                p += 2;
            extra += static_cast<int32_t>(p - text);
            text = p;
        } else {
            const char* p = text + 2;
            while (*p && *p != '\r' && *p != '\n')
                ++p;
            if (p[0] == '\r' && p[1] == '\n')
                p += 2;
            else if (*p)
                ++p;
            if (line && p[-1] != 0 && (p[-1] == '\n' || p[-1] == '\r'))
                ++*line;
            extra += static_cast<int32_t>(p - text);
            text = p;
        }
    }
}

bool CEvalCompiler::IsInCharSet(char c, const char* set)
{
    char upper = ToUpperChar(static_cast<unsigned char>(c));
    return upper != 0 && std::strchr(set, upper) != nullptr;
}

bool CEvalCompiler::IsOperatorChar(char c)
{
    return c != 0 && std::strchr("!$%&*+-/<=>^|", c) != nullptr;
}

int32_t CEvalCompiler::LookupBuiltin(const char* name)
{
    return CBuiltinNameTable::Lookup(name);
}

namespace {
inline bool NameAt(const char* p)
{
    return IsNameChar(static_cast<unsigned char>(*p));
}

inline bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Lower-cased comparison of n characters of text with a lower-case word.
bool LowerEquals(const char* text, const char* word, int n)
{
    for (int i = 0; i < n; ++i)
        if (ToLowerChar(static_cast<unsigned char>(text[i])) != word[i])
            return false;
    return true;
}

// Classifies a word that starts with a digit or with "." and a digit.
int32_t NumberClass(const char* word)
{
    if (word[0] == '0' && word[1] == 'X') {
        int digits = 0;
        for (const char* p = word + 2; *p; ++p, ++digits)
            if (!IsHex(*p))
                return kTokError;
        return digits > 8 ? kTokBinary : kTokHex;
    }
    bool integer = true;
    for (const char* p = word; *p; ++p) {
        if (*p == '.' || *p == 'D' || *p == 'E')
            integer = false;
        else if (*p < '0' || *p > '9')
            return kTokError;
    }
    if (integer) {
        // A decimal integer must fit the 32-bit long it becomes at run time.
        long long value = 0;
        for (const char* p = word; *p; ++p) {
            value = value * 10 + (*p - '0');
            if (value > INT_MAX)
                return kTokError;
        }
    }
    return kTokNumber;
}
}  // namespace

int32_t CEvalCompiler::ScanToken(char* out, const char* cursor, int32_t& extra, int32_t& precedence, int32_t& id,
                                 int32_t& tableIndex, int32_t& length, int32_t* line)
{
    extra = precedence = id = tableIndex = length = 0;
    if (!cursor)
        return kTokEnd;
    const char* p = cursor;
    SkipBlanksAndComments(p, extra, line);
    if (!*p || !out)
        return kTokEnd;
    const int32_t lead = extra;
    out[0] = 0;

    // An unterminated literal: its span runs to the end of its line.
    auto lineSpan = [p] {
        int32_t n = 0;
        while (p[n] && p[n] != '\r' && p[n] != '\n')
            ++n;
        return n;
    };
    // A failed token: the error span starts at the token, n characters long.
    auto fail = [&](int32_t n) {
        extra = lead;
        out[0] = 0;
        length = n > 0 ? n : 1;
        return kTokError;
    };

    // Date literal: "{", optional spaces, then a digit or "}".
    if (*p == '{') {
        const char* q = p + 1;
        while (*q == ' ' || static_cast<unsigned char>(*q) == 0xA0)
            ++q;
        if ((*q >= '0' && *q <= '9') || *q == '}') {
            const char* r = p + 1;
            int32_t n = 0;
            int32_t skipped = 1;  // the "{"
            while (*r && *r != '}') {
                if (*r == '\r' || *r == '\n') {
                    SkipLineBreaks(r, skipped, line);
                    while (*r && *r != '}' && IsBlankChar(static_cast<unsigned char>(*r)) && *r != '\r' && *r != '\n') {
                        ++r;
                        ++skipped;
                    }
                    continue;
                }
                out[n++] = ToUpperChar(static_cast<unsigned char>(*r++));
            }
            if (!*r)
                return fail(lineSpan());
            out[n] = 0;
            length = n;
            extra += skipped + 1;
            return kTokDate;
        }
    }

    // Logical literal: true, false, истина, ложь in any case.
    if (NameAt(p + 1) && NameAt(p + 2) && NameAt(p + 3)) {
        int total = 0;
        int value = -1;
        if (LowerEquals(p, "true", 4) && !NameAt(p + 4)) {
            total = 4;
            value = 1;
        } else if (LowerEquals(p, "ложь", 4) && !NameAt(p + 4)) {
            total = 4;
            value = 0;
        } else if (LowerEquals(p, "false", 5) && !NameAt(p + 5)) {
            total = 5;
            value = 0;
        } else if (LowerEquals(p, "истина", 6) && !NameAt(p + 6)) {
            total = 6;
            value = 1;
        }
        if (value >= 0) {
            out[0] = value ? '1' : '0';
            out[1] = 0;
            length = 1;
            extra += total - 1;
            return kTokLogical;
        }
    }

    if (*p == '(')
        return kTokOpenParen;
    if (*p == ';')
        return kTokSemicolon;

    // __sql and __null.
    if (p[0] == '_' && p[1] == '_') {
        if (LowerEquals(p + 2, "sql", 3) && !NameAt(p + 5)) {
            const char* q = p + 5;
            int32_t skipped = 0;
            int32_t peekLine = line ? *line : 0;
            SkipBlanksAndComments(q, skipped, &peekLine);
            if (*q == '(' || *q == '{') {
                std::memcpy(out, "__SQL", 6);
                length = 5;
                extra += skipped;
                if (line)
                    *line = peekLine;
                id = kKwSqlBlock;
                return *q == '(' ? kTokSqlBlockArgs : kTokSqlBlock;
            }
        } else if (LowerEquals(p + 2, "null", 4) && !NameAt(p + 6)) {
            std::memcpy(out, "__NULL", 7);
            length = 6;
            return kTokNull;
        }
    }

    // Keyword.
    if (IsInCharSet(*p, kKeywordFirstChars)) {
        int32_t n = 0;
        out[n++] = ToUpperChar(static_cast<unsigned char>(*p));
        if (NameAt(p))
            while (NameAt(p + n)) {
                out[n] = ToUpperChar(static_cast<unsigned char>(p[n]));
                ++n;
            }
        out[n] = 0;
        int index = FindKeyword(out);
        if (index >= 0) {
            tableIndex = index;
            id = kEvalKeywords[index].id;
            length = n;
            return kTokKeyword;
        }
        out[0] = 0;
    }

    // Operator run.
    if (IsOperatorChar(*p)) {
        int32_t n = 0;
        while (IsOperatorChar(p[n])) {
            out[n] = p[n];
            ++n;
        }
        out[n] = 0;
        length = n;
        int index = FindOperator(out);
        tableIndex = index;
        if (index >= 0) {
            id = kEvalOperators[index].id;
            precedence = kEvalOperators[index].precedence;
        }
        return kTokOperator;
    }

    // String literal.
    if (*p == '\'' || *p == '"') {
        const char quote = *p;
        const char* q = p + 1;
        int32_t n = 0;
        int32_t skipped = 1;
        for (;;) {
            if (!*q)
                return fail(lineSpan());
            if (*q == quote) {
                if (q[1] != quote)
                    break;
                out[n++] = quote;
                q += 2;
                ++skipped;
                continue;
            }
            if (*q == '\r' || *q == '\n') {
                if (q[0] == '\r' && q[1] == '\n')
                    out[n++] = *q++;
                out[n++] = *q++;
                if (line)
                    ++*line;
                continue;
            }
            out[n++] = *q++;
        }
        out[n] = 0;
        length = n;
        extra += skipped + 1;
        return kTokString;
    }

    // Word: name characters and colons.
    int32_t n = 0;
    while (NameAt(p + n) || p[n] == ':') {
        out[n] = ToUpperChar(static_cast<unsigned char>(p[n]));
        ++n;
    }
    out[n] = 0;
    length = n;
    if (n > 0 && IsInCharSet(out[0], kWordOperatorFirstChars)) {
        int index = FindOperator(out);
        if (index >= 0) {
            tableIndex = index;
            id = kEvalOperators[index].id;
            precedence = kEvalOperators[index].precedence;
            return kTokOperator;
        }
    }
    if (n == 0)
        return fail(1);
    const char* q = p + n;
    int32_t skipped = 0;
    int32_t peekLine = line ? *line : 0;
    SkipBlanksAndComments(q, skipped, &peekLine);
    auto take = [&](int32_t tokenClass) {
        extra += skipped;
        if (line)
            *line = peekLine;
        return tokenClass;
    };
    if (*q == '(') {
        id = kNotBuiltin;
        if (out[0] != ':')
            id = LookupBuiltin(out);
        return take(id == kNotBuiltin ? kTokUserCall : kTokBuiltin);
    }
    if (*q == '[')
        return take(kTokArrayElement);
    if ((out[0] >= '0' && out[0] <= '9') || (out[0] == '.' && out[1] >= '0' && out[1] <= '9')) {
        int32_t numberClass = NumberClass(out);
        if (numberClass == kTokError)
            return fail(n);
        return take(numberClass);
    }
    return take(kTokName);
}
