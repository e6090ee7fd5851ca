/*
 * Sorts the bytes of typed text into classes and converts between a text and its display form.
 * EscapeControlChars, DisplayIndexOf and TextIndexOfDisplay share one test for control bytes,
 * which keeps the shown string and the indexes in step; a new escape width must reach all three.
 * The functions keep no state between calls.
 */
#include "ui/controls/textbox/textchars.h"

#include "core/text/charclass.h"
#include "platform/kernel/hexdigit.h"

bool IsLetterChar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 192;
}

bool IsWordChar(unsigned char c)
{
    return IsLetterChar(c) || IsDigitChar(c);
}

namespace {

// Byte 0 is not included, so it takes a single display character.
bool IsControl(unsigned char c)
{
    return c >= 1 && c <= 31;
}

}  // namespace

std::string EscapeControlChars(const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (IsControl(c)) {
            out += '#';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int DisplayIndexOf(const std::string& text, int n)
{
    int d = 0;
    for (int i = 0; i < n && i < static_cast<int>(text.size()); ++i)
        d += IsControl(static_cast<unsigned char>(text[i])) ? 3 : 1;
    return d;
}

int TextIndexOfDisplay(const std::string& text, int display)
{
    int d = 0, i = 0;
    for (; i < static_cast<int>(text.size()); ++i) {
        int w = IsControl(static_cast<unsigned char>(text[i])) ? 3 : 1;
        // For a tab followed by "b", display position 2 gives index 0, 3 gives 1 and 4 gives 2.
        if (d + w > display)
            break;
        d += w;
    }
    return i;
}

std::string UnescapeHexRange(const std::string& text, int from, int to)
{
    std::string out;
    out.reserve(text.size());
    const int n = static_cast<int>(text.size());
    for (int i = 0; i < n; ++i) {
        // Only the '#' must lie in the range; its digits may follow after `to`. "a#41" with the
        // range 1 to 2 becomes "aA".
        if (text[i] == '#' && i >= from && i < to && i + 2 < n) {
            int hi = HexDigitValue(text[i + 1]);
            int lo = HexDigitValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The caret must lie between 0 and the text's length. In "ab, cd", caret 4 skips the space and
// comma, then goes back over "ab" to 0.
int FindWordStart(const std::string& text, int caret)
{
    int i = caret;
    while (i > 0 && !IsNameChar(static_cast<unsigned char>(text[i - 1])))
        --i;
    while (i > 0 && IsNameChar(static_cast<unsigned char>(text[i - 1])))
        --i;
    return i;
}

int FindWordEnd(const std::string& text, int caret)
{
    const int n = static_cast<int>(text.size());
    int i = caret;
    while (i < n && !IsNameChar(static_cast<unsigned char>(text[i])))
        ++i;
    while (i < n && IsNameChar(static_cast<unsigned char>(text[i])))
        ++i;
    return i;
}
