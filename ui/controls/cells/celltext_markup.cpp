// The markup tags of cell texts and the run array.
#include <cstdlib>
#include <cstring>

#include "core/text/charclass.h"
#include "ui/controls/cells/celltext.h"
#include "ui/framework/fontinfo.h"

namespace {

void SkipBlanks(const char** p)
{
    while (**p && IsBlankChar(static_cast<unsigned char>(**p)))
        ++*p;
}

bool StartsWith(const char* p, const char* prefix)
{
    // strncmp stops at the terminator, so text shorter than the prefix simply compares unequal.
    return std::strncmp(p, prefix, std::strlen(prefix)) == 0;
}

// Blanks, a closing parenthesis, blanks and "\}" when present.
void SkipTagEnd(const char** p)
{
    // Each part is optional, so a tag without its closing characters is accepted too.
    SkipBlanks(p);
    if (**p == ')')
        ++*p;
    SkipBlanks(p);
    if ((*p)[0] == '\\' && (*p)[1] == '}')
        *p += 2;
}

// True when another argument follows (not the end of the tag).
bool MoreArguments(const char** p)
{
    // Moves past the blanks even when the answer is false.
    SkipBlanks(p);
    return **p && **p != ')' && **p != '\\';
}

}  // namespace

int32_t CellMarkupReadNumber(const char** p)
{
    SkipBlanks(p);
    uint8_t value = 0;
    const char* s = *p;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s += 2;
        for (; IsNameChar(static_cast<unsigned char>(*s)); ++s) {
            const unsigned char c = g_upperCaseMap[static_cast<unsigned char>(*s)];
            const int digit = c >= 'A' && c <= 'F' ? c - 'A' + 10 : c - '0';
            // The 8-bit value wraps on overflow: 300 is read as 3, 30 and then 300 - 256 = 44. In
            // hexadecimal, FF gives 15 and then 255.
            value = static_cast<uint8_t>(value * 16 + digit);
        }
    } else {
        for (; IsNameChar(static_cast<unsigned char>(*s)); ++s)
            value = static_cast<uint8_t>(value * 10 + (g_upperCaseMap[static_cast<unsigned char>(*s)] - 48));
    }
    *p = s;
    // Taking the comma here puts the next call at its own argument. A missing argument reads as 0,
    // so "255,,0" yields 255, 0 and 0.
    SkipBlanks(p);
    if (**p == ',')
        ++*p;
    return value;
}

int32_t CellMarkupReadTag(const char** p, CellMarkupTag* tag)
{
    // Parsing moves a local pointer, and the caller's one is set at the end, so text that is no
    // tag stays unconsumed.
    const char* s = *p;
    int32_t kind = kTagNone;
    if (StartsWith(s, "{\\forecolor(")) {
        kind = kTagForeColor;
        // The step equals the length of the matched prefix and must change with it, here and in
        // the branches below.
        s += 12;
    } else if (StartsWith(s, "{\\backcolor(")) {
        kind = kTagBackColor;
        s += 12;
    } else if (StartsWith(s, "{\\font(")) {
        kind = kTagFont;
        s += 7;
    } else if (StartsWith(s, "{\\tabsize(")) {
        kind = kTagTabSize;
        s += 10;
    } else {
        return kTagNone;
    }
    *tag = CellMarkupTag{};
    if (kind == kTagForeColor || kind == kTagBackColor) {
        // Read in separate statements because C++ does not fix the order in which call arguments
        // are evaluated, and each read moves the pointer.
        const int32_t r = CellMarkupReadNumber(&s);
        const int32_t g = CellMarkupReadNumber(&s);
        const int32_t b = CellMarkupReadNumber(&s);
        tag->colour = RGB(r, g, b);
    } else if (kind == kTagTabSize) {
        // Between 0 and 255. A width of 0 makes the layout give tabs no width.
        tag->tabWidth = CellMarkupReadNumber(&s);
    } else {
        SkipBlanks(&s);
        size_t n = 0;
        // Quotes are dropped, and characters beyond the room in fontName are passed over without
        // being stored, so a long name is cut but the arguments behind it are still found.
        for (; *s && *s != ')' && *s != ',' && *s != '\\'; ++s)
            if (*s != '"' && *s != '\'' && n + 1 < sizeof tag->fontName)
                tag->fontName[n++] = *s;
        while (n > 0 && IsBlankChar(static_cast<unsigned char>(tag->fontName[n - 1])))
            --n;
        tag->fontName[n] = '\0';
        if (*s == ',') {
            ++s;
            // The order of the arguments in the tag. Those left out keep -1, which ApplyTag takes
            // as "unchanged": "Arial,12,1" sets size and bold alone.
            int32_t* fields[] = {&tag->size, &tag->bold, &tag->italic, &tag->underline, &tag->strikeOut};
            for (int32_t* field : fields) {
                if (!MoreArguments(&s))
                    break;
                *field = CellMarkupReadNumber(&s);
            }
            if (MoreArguments(&s))
                CellMarkupReadNumber(&s);  // an argument that is ignored
        }
    }
    SkipTagEnd(&s);
    *p = s;
    return kind;
}

CCellTextRun* AddCellTextRun(CCellTextRuns* runs, const char* text, int32_t length)
{
    if (runs->count == runs->capacity) {
        auto** grown =
            static_cast<CCellTextRun**>(std::realloc(runs->runs, sizeof(CCellTextRun*) * (runs->capacity + 10)));
        // When realloc fails the old array is still valid and stays with runs, so the caller can
        // free it.
        if (!grown)
            return nullptr;
        runs->runs = grown;
        runs->capacity += 10;
    }
    // Allocated with the C functions to match free in FreeCellTextRuns.
    auto* run = static_cast<CCellTextRun*>(std::calloc(1, sizeof(CCellTextRun)));
    char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (!run || !copy) {
        std::free(run);
        std::free(copy);
        return nullptr;
    }
    std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = '\0';
    *run = CCellTextRun{};
    run->text = copy;
    run->length = length;
    // Added once both allocations have succeeded, so the array holds no half-made run.
    runs->runs[runs->count++] = run;
    return run;
}

void FreeCellTextRuns(CCellTextRuns* runs)
{
    for (int32_t i = 0; i < runs->count; ++i) {
        std::free(runs->runs[i]->text);
        // May be null if copying the name failed in AddRun, which free accepts.
        std::free(runs->runs[i]->fontName);
        std::free(runs->runs[i]);
    }
    std::free(runs->runs);
    *runs = CCellTextRuns{};
}

LOGFONTA CellRunFont(const LOGFONTA& base, int32_t baseScale, const CCellTextRun& run)
{
    // Starting from the base keeps what a run does not set, such as the escapement.
    LOGFONTA lf = base;
    // Clearing the name first guarantees a terminator, since strncpy writes none when it fills its
    // limit.
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    if (run.fontName)
        std::strncpy(lf.lfFaceName, run.fontName, LF_FACESIZE - 1);
    // Converted from points with the base font's scale, so runs match the scale of the text around
    // them.
    lf.lfHeight = CGFontInfo::HeightFor(run.fontSize, baseScale);
    // A run knows just bold or not, so a base weight of 900 comes out as FW_BOLD.
    lf.lfWeight = run.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = run.italic;
    lf.lfUnderline = run.underline;
    lf.lfStrikeOut = run.strikeOut;
    lf.lfCharSet = static_cast<BYTE>(run.charset);
    return lf;
}
