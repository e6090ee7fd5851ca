/*
 * Scans field descriptions by hand in one forward pass, with one pointer that each step moves on.
 * A field is a run of name characters, blanks, one type letter and, for C and N, an optional size
 * in parentheses. Whatever else stands between fields is skipped as a separator, so commas are
 * customary rather than required. The word splitter shares the same idea of a name character, so
 * both read names alike.
 */
#include "core/dbase/dbfstructure.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/text/cstring.h"

namespace {

// Bytes from 0xC0 up, with 0xA8 and 0xB8, are the Russian letters of code page 1251. A zero byte
// is not a name character, so loops that test only this function stop at the end of the text.
bool IsNameChar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c >= 0xC0 || c == 0xA8 ||
           c == 0xB8 || c == '#' || c == '.' || c == '@' || c == '_';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string UpperText(const std::string& text)
{
    return std::string(CString(text.c_str()).Upper().GetText());
}

// The cut name made unique among the earlier fields: its first 8
// characters and one more than the highest number the earlier names that
// share those 8 carry from their ninth character on.
std::string UniqueCutName(const std::string& cut, const std::vector<CDbfFieldSpec>& earlier)
{
    // Names are compared in upper case, so two that differ only in case also clash.
    const std::string upper = UpperText(cut);
    bool clash = false;
    for (const CDbfFieldSpec& f : earlier)
        clash = clash || UpperText(f.name) == upper;
    if (!clash)
        return cut;
    const std::string stem = cut.substr(0, 8);
    const std::string upperStem = UpperText(stem);
    int highest = 0;
    for (const CDbfFieldSpec& f : earlier)
        if (f.name.size() >= 8 && UpperText(f.name.substr(0, 8)) == upperStem) {
            // A name of exactly 8 characters, or one with no digits from the ninth on, counts as
            // 0.
            const int n = std::atoi(f.name.c_str() + 8);
            highest = n > highest ? n : highest;
        }
    char digits[8];
    // With CUSTOMERNA already taken, a second CUSTOMERNA becomes CUSTOMER01 and a third
    // CUSTOMER02. The remainder keeps the number at two digits and the name at 10 characters.
    std::snprintf(digits, sizeof digits, "%02d", (highest + 1) % 100);
    return stem + digits;
}

// Digits after blanks (and '(' when allowed); -1 when there are none.
int32_t ReadNumber(const char*& p, bool skipParens)
{
    while (IsBlank(*p) || (skipParens && *p == '('))
        ++p;
    if (*p < '0' || *p > '9')
        return -1;
    int64_t n = 0;
    while (*p >= '0' && *p <= '9') {
        // The value stops growing at six digits, at most 999999, so a long run of digits cannot
        // overflow, while the pointer still passes all of them.
        if (n < 100000)
            n = n * 10 + (*p - '0');
        ++p;
    }
    return static_cast<int32_t>(n);
}

}  // namespace

int32_t ParseDbfStructure(const char* text, std::vector<CDbfFieldSpec>* fields)
{
    // Cleared before any check; after an error the list holds the fields read up to that point.
    fields->clear();
    if (!text || CString(text).IsBlank())
        return kDbfStructureError;
    const char* p = text;
    for (;;) {
        while (*p && !IsNameChar(static_cast<unsigned char>(*p)))
            ++p;
        // Running out of text while looking for a name is the one successful way out.
        if (!*p)
            return 0;
        const char* start = p;
        while (IsNameChar(static_cast<unsigned char>(*p)))
            ++p;
        if (static_cast<int32_t>(fields->size()) >= kDbfMaxFields)
            return kDbfStructureError;
        CDbfFieldSpec field;
        field.name.assign(start, static_cast<size_t>(p - start));
        if (field.name.size() > 10)
            field.name = UniqueCutName(field.name.substr(0, 10), *fields);
        while (IsBlank(*p))
            ++p;
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        // At the end of the text the pointer stays on the terminator; the letter is then 0 and
        // falls to the default case.
        if (*p)
            ++p;
        switch (letter) {
        case 'C':
        case 'N': {
            field.type = letter;
            // A separate pointer looks past the blanks, so text without a parenthesis is left for
            // the next field.
            const char* look = p;
            while (IsBlank(*look))
                ++look;
            int32_t length = 0;
            if (*look == '(') {
                p = look;
                // The pointer still stands on the parenthesis, which ReadNumber skips itself.
                length = ReadNumber(p, true);
                if (length < 0)
                    length = 0;
                if (letter == 'N') {
                    while (IsBlank(*p))
                        ++p;
                    if (*p == ',') {
                        ++p;
                        const int32_t decimals = ReadNumber(p, false);
                        field.decimals = decimals < 0 ? 0 : decimals;
                    }
                }
                while (IsBlank(*p))
                    ++p;
                if (*p != ')')
                    return kDbfStructureError;
                ++p;
            }
            // A missing or zero length takes the default: C alone is C(1), N alone is N(10).
            field.length = length > 0 ? length : letter == 'C' ? 1 : 10;
            // N(10,10) is refused because 10 decimals are not below the length 10; N(10,2) passes.
            if ((letter == 'C' && field.length > kDbfMaxCharLength) ||
                (letter == 'N' &&
                 (field.length > kDbfMaxNumericLength || (field.decimals > 0 && field.decimals >= field.length))))
                return kDbfUnknownFieldType;
            break;
        }
        case 'D':
            field.type = 'D';
            field.length = 8;
            break;
        case 'F':
            field.type = 'F';
            field.length = 8;
            break;
        case 'I':
            field.type = 'N';
            field.length = 10;
            break;
        case 'L':
            field.type = 'L';
            field.length = 1;
            break;
        case 'M':
            field.type = 'M';
            field.length = 10;
            break;
        default: return kDbfUnknownFieldType;
        }
        fields->push_back(field);
    }
}

std::vector<std::string> DbfFieldWords(const char* list)
{
    std::vector<std::string> words;
    const char* p = list ? list : "";
    while (*p) {
        while (*p && !IsNameChar(static_cast<unsigned char>(*p)))
            ++p;
        const char* start = p;
        while (IsNameChar(static_cast<unsigned char>(*p)))
            ++p;
        // Separators at the end of the list leave an empty run, which is not a word.
        if (p > start)
            words.push_back(UpperText(std::string(start, static_cast<size_t>(p - start))));
    }
    return words;
}
