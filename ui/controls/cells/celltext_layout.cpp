// Layout of a cell text: runs, measuring and wrapping, vertical and
// horizontal placement with justified lines and tab stops.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/text/charclass.h"
#include "ui/controls/cells/cell.h"
#include "ui/controls/cells/cellpaintinfo.h"
#include "ui/controls/cells/celltext.h"
#include "ui/framework/fontinfo.h"

namespace {

// The attributes in force while the text is scanned.
struct LayoutState {
    COLORREF textColor = 0, backColor = 0;
    // In force until a tab size tag replaces it.
    int32_t tabWidth = 40;
    char fontName[LF_FACESIZE] = {};
    int32_t fontSize = 0;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    int32_t charset = 0;
    // Raised by a font tag and handed to the next run added. It starts false because the first
    // runs use the base font already in the DC.
    bool fontChanged = false;
};

bool IsBlankRunChar(unsigned char c)
{
    // The no-break space 0xA0 ends a word just like a space, so a line may wrap after it.
    // EndsWithSpace does not count it as a gap for justifying.
    return c == ' ' || c == 0xA0;
}

bool IsControl(unsigned char c)
{
    // Tab, line feed, vertical tab, form feed and carriage return.
    return c >= 9 && c <= 13;
}

bool AddRun(CCellTextRuns* runs, const char* text, int32_t length, LayoutState* state)
{
    CCellTextRun* run = AddCellTextRun(runs, text, length);
    if (!run)
        return false;
    run->textColor = state->textColor;
    run->backColor = state->backColor;
    run->tabWidth = state->tabWidth;
    // A copy made with strdup, because FreeCellTextRuns releases it with free. If it fails, the
    // run is already in the array with a null name, and the caller frees the whole array.
    run->fontName = strdup(state->fontName);
    if (!run->fontName)
        return false;
    run->fontSize = state->fontSize;
    run->bold = state->bold;
    run->italic = state->italic;
    run->underline = state->underline;
    run->strikeOut = state->strikeOut;
    run->charset = state->charset;
    run->fontChanged = state->fontChanged;
    // One run rebuilds the font and the following ones go on with it.
    state->fontChanged = false;
    return true;
}

void ApplyTag(int32_t kind, const CellMarkupTag& tag, LayoutState* state)
{
    switch (kind) {
    case kTagForeColor: state->textColor = tag.colour; break;
    case kTagBackColor: state->backColor = tag.colour; break;
    case kTagTabSize: state->tabWidth = tag.tabWidth; break;
    case kTagFont:
        // An empty name, a size of 0 or less and a flag of -1 all mean "not given" and leave the
        // present attribute as it is, so a font tag can change the size alone.
        if (tag.fontName[0])
            std::memcpy(state->fontName, tag.fontName, sizeof state->fontName);
        if (tag.size > 0)
            state->fontSize = tag.size;
        if (tag.bold >= 0)
            state->bold = tag.bold != 0;
        if (tag.italic >= 0)
            state->italic = tag.italic != 0;
        if (tag.underline >= 0)
            state->underline = tag.underline != 0;
        if (tag.strikeOut >= 0)
            state->strikeOut = tag.strikeOut != 0;
        state->fontChanged = true;
        break;
    default: break;
    }
}

// Cuts the text into runs.
bool SplitRuns(const char* text, LayoutState* state, CCellTextRuns* runs)
{
    const char* p = text;
    // Takes CR or CR LF as one break and flags the run before it. For two breaks in a row, the
    // main loop adds an empty run between them, which carries the second one.
    auto markBreak = [&](const char** at) {
        if (**at == '\r') {
            if (runs->count > 0)
                runs->runs[runs->count - 1]->lineBreakAfter = true;
            ++*at;
            if (**at == '\n')
                ++*at;
        }
    };
    while (*p) {
        if (*p == '\t') {
            const char* start = p;
            // Neighbouring tabs share one run that holds nothing else, which is why IsTabs can
            // look at the first character alone and layout can multiply by the length.
            while (*p == '\t')
                ++p;
            if (!AddRun(runs, start, static_cast<int32_t>(p - start), state))
                return false;
            markBreak(&p);
            continue;
        }
        const char* start = p;
        CellMarkupTag tag;
        for (;;) {
            const auto c = static_cast<unsigned char>(*p);
            if (!c)
                break;
            if (IsControl(c) || IsBlankRunChar(c))
                break;
            if (c == '{') {
                const char* at = p;
                const int32_t kind = CellMarkupReadTag(&at, &tag);
                // A brace that starts no known tag falls through and is kept as ordinary text.
                if (kind != kTagNone) {
                    // The text before the tag is stored first, so it keeps the old attributes. It
                    // may be empty, and then the run can still carry a pending font change.
                    if (!AddRun(runs, start, static_cast<int32_t>(p - start), state))
                        return false;
                    ApplyTag(kind, tag, state);
                    p = at;
                    // Null tells the code after the loop that the run is stored and scanning
                    // resumes behind the tag.
                    start = nullptr;
                    break;
                }
            }
            ++p;
        }
        if (!start)
            continue;  // a tag ended the run
        if (!*p) {
            if (p > start && !AddRun(runs, start, static_cast<int32_t>(p - start), state))
                return false;
            break;
        }
        // Blanks and control characters (not CR or tab) stay with the run.
        while (*p && (IsBlankRunChar(static_cast<unsigned char>(*p)) ||
                      (IsControl(static_cast<unsigned char>(*p)) && *p != '\r' && *p != '\t')))
            ++p;
        // Trailing blanks belong to the word before them, so "ab  cd" becomes "ab  " and "cd", and
        // lines wrap between such runs.
        if (!AddRun(runs, start, static_cast<int32_t>(p - start), state))
            return false;
        markBreak(&p);
    }
    return true;
}

struct Line {
    // A last of -1 marks a line without runs, as after a carriage return at the very end of the
    // text.
    int32_t first = 0, last = -1;  // run indexes
    int32_t height = 0, width = 0;
    // Number of runs ending in a space, the places where a justified line can be widened.
    int32_t gaps = 0;
    bool endsWithBreak = false;
};

bool EndsWithSpace(const CCellTextRun* run)
{
    return run->length > 0 && run->text[run->length - 1] == ' ';
}

int32_t Mod(int32_t a, int32_t m)
{
    // The result is 0 to m - 1 for a negative position too: -3 with 40 gives 37, where % alone
    // gives -3. m must not be 0, and the caller tests the tab width first.
    return ((a % m) + m) % m;
}

}  // namespace

void CCell::ShrinkForImage(CellTextRect* text, const RECT* picture, int32_t alignment)
{
    if (!text || !picture || picture->right - picture->left <= 0 || picture->bottom - picture->top <= 0)
        return;
    // For a picture from 0, 0 to 16, 16, p is 20 and q is 18. Alignments 0 and 3 then start the
    // text 18 lower, 2 and 8 take 20 off its width, and 1 moves its left edge by 20. An empty or
    // missing picture changes nothing.
    const int32_t p = picture->right - picture->left + 4, q = picture->bottom + 2;
    switch (alignment) {
    case 0:
    case 3:
        text->top += q;
        text->height -= q;
        break;
    case 4: text->height -= picture->bottom - picture->top + 2; break;
    case 2:
    case 8: text->width -= p; break;
    case 5:
        text->height -= q;
        text->left += picture->right + 4;
        text->width -= picture->right + 4;
        break;
    case 7:
        text->height -= q;
        text->width -= p;
        break;
    case 1:
    case 6:
    case 9:
    case 10:
    case 11:
        text->left += picture->right + 4;
        text->width -= picture->right + 4;
        break;
    default: break;
    }
}

// Works in passes: cut the text into runs, measure them and give each a line number, sum up the
// lines, then set positions. Alignment needs the finished line widths and the total height, so no
// run can be placed while wrapping.
bool CellLayoutText(HDC dc, CellTextRect* rect, const RECT* picture, const char* text, const CCellPaintInfo* info,
                    int32_t alignment, CCellTextRuns* runs, int32_t* widest, int32_t* totalHeight)
{
    *runs = CCellTextRuns{};
    *widest = *totalHeight = 0;
    if (!text || !info)
        return false;
    static const CGFontInfo systemFont;
    const CGFontInfo& font = info->font ? *info->font : systemFont;
    LayoutState state;
    state.textColor = info->textColor;
    state.backColor = info->backColor;
    // One byte less than the array is copied, so the zero from its initialiser still ends the
    // name.
    std::memcpy(state.fontName, font.m_logFont.lfFaceName, LF_FACESIZE - 1);
    state.fontSize = font.m_points;
    state.bold = font.m_logFont.lfWeight >= FW_BOLD;
    state.italic = font.m_logFont.lfItalic;
    state.underline = font.m_logFont.lfUnderline;
    state.charset = font.m_logFont.lfCharSet;
    if (!SplitRuns(text, &state, runs)) {
        FreeCellTextRuns(runs);
        return false;
    }
    // Has to come before the width is read, since wrapping uses what the picture leaves.
    CCell::ShrinkForImage(rect, picture, alignment);
    const int32_t w = rect->width;

    // Measuring and wrapping.
    HGDIOBJ baseFont = GetCurrentObject(dc, OBJ_FONT);
    HFONT made = nullptr;
    // Width and height used so far on the open line, and that line's index.
    int32_t s = 0, h = 0, line = 0;
    auto closeLine = [&] {
        *totalHeight += h;
        *widest = std::max(*widest, s);
        ++line;
        s = h = 0;
    };
    for (int32_t i = 0; i < runs->count; ++i) {
        CCellTextRun* run = runs->runs[i];
        if (run->fontChanged) {
            const LOGFONTA lf = CellRunFont(font.m_logFont, font.m_scale, *run);
            HFONT next = CreateFontIndirectA(&lf);
            if (next) {
                SelectObject(dc, next);
                if (made)
                    DeleteObject(made);
                made = next;
            }
        }
        SIZE size{};
        GetTextExtentPoint32A(dc, run->text, run->length, &size);
        // Tabs count at full width while wrapping, because their real width depends on the
        // position, which is known only at placement.
        run->width = run->IsTabs() ? run->tabWidth * run->length : size.cx;
        run->height = size.cy;
        // A run that does not fit goes to the next line; on an empty line
        // it stays, closes the line and the next run starts a new one.
        const bool overflow = s + run->width > w;
        // With a width of 100 and 80 used, a run of 30 would reach 110, so it gets the next line
        // number, the open line closes at 80 and the new one begins with 30.
        const bool next = s > 0 && overflow;
        run->line = next ? line + 1 : line;
        // Taken before the line closes: an oversized run alone on its line closes it at once and
        // does not reach the second update below.
        if (!next)
            h = std::max(h, run->height);
        if (overflow)
            closeLine();
        // True for a run that fitted and for one just moved to the new line.
        if (run->line == line) {
            s += run->width;
            h = std::max(h, run->height);
        }
        if (run->lineBreakAfter)
            closeLine();
    }
    // Closes the line still open, so even a text without runs yields one line and the vector below
    // is not empty.
    closeLine();
    // The base font must replace the made one before that is deleted, and the caller expects it
    // back.
    SelectObject(dc, baseFont);
    if (made)
        DeleteObject(made);

    // Lines.
    std::vector<Line> lines(static_cast<size_t>(line));
    for (int32_t i = 0; i < runs->count; ++i) {
        const CCellTextRun* run = runs->runs[i];
        Line& l = lines[static_cast<size_t>(run->line)];
        // Line numbers never fall from run to run, so the runs of a line are neighbours and first
        // and last describe them fully.
        if (l.last < 0)
            l.first = i;
        l.last = i;
        l.height = std::max(l.height, run->height);
        l.width += run->width;
        l.gaps += EndsWithSpace(run);
        // Overwritten by each run, so the line's last run decides.
        l.endsWithBreak = run->lineBreakAfter;
    }

    // Vertical placement of the block.
    int32_t top = rect->top;
    // Codes 3, 5, 7 and 9 place the block at the top, 4, 6, 8 and 11 at the bottom, and 0, 1, 2
    // and 10 in the middle. For a height of 100 and text of 40 the offsets are 0, 60 and 30. Text
    // taller than the area gets a negative offset in the last two groups.
    switch (alignment) {
    case 3:
    case 5:
    case 7:
    case 9: break;
    case 4:
    case 6:
    case 8:
    case 11: top = rect->top + rect->height - *totalHeight; break;
    case 0:
    case 1:
    case 2:
    case 10: top = rect->top + (rect->height - *totalHeight) / 2; break;
    default: break;
    }

    // Horizontal placement, line by line.
    const bool justified = alignment == 9 || alignment == 10 || alignment == 11;
    for (const Line& l : lines) {
        if (l.last < 0) {
            top += l.height;
            continue;
        }
        // A line ended by a carriage return keeps its natural spacing.
        const bool spread = justified && !l.endsWithBreak;
        double x;
        switch (alignment) {
        case 0:
        case 3:
        case 4: x = rect->left + (rect->width - l.width) / 2; break;
        case 2:
        case 7:
        case 8: x = rect->left + rect->width - l.width - 2; break;
        default: x = rect->left; break;
        }
        // Free width per gap: 100 units, a line of 76 and 4 gaps give 6. The maximum avoids
        // dividing by zero in a line without gaps.
        double share = spread ? static_cast<double>(rect->width - l.width) / std::max(l.gaps, 1) : 0;
        int32_t position = static_cast<int32_t>(x);
        for (int32_t i = l.first; i <= l.last; ++i) {
            CCellTextRun* run = runs->runs[i];
            if (run->IsTabs()) {
                // Tab stops at multiples of the tab width from device x 0;
                // a tab width of 0 gives tabs of no width.
                const int32_t full = run->width;
                // At position 50 with a tab width of 40, one tab gets 40 - 10 = 30 and ends at 80;
                // two tabs get 70 and end at 120.
                run->width = run->tabWidth > 0 ? run->tabWidth * run->length - Mod(position, run->tabWidth) : 0;
                // The width the tab gave up goes to the gaps that follow: 10 freed units with 3
                // gaps in the line raise the share by 5.
                if (spread)
                    share += static_cast<double>(full - run->width) / std::max(l.gaps - 1, 1);
            }
            // Shares are cut to whole units, so the last run is set against the right edge
            // directly instead of inheriting the lost fractions.
            if (spread && i == l.last && l.gaps > 1 && i != runs->count - 1)
                position = rect->left + rect->width - run->width;
            run->x = position;
            // Runs of different heights are centred on each other: one of 12 in a line of 20 sits
            // 4 lower.
            run->y = top + (l.height - run->height) / 2;
            position += run->width;
            if (spread && EndsWithSpace(run))
                position += static_cast<int32_t>(share);
        }
        top += l.height;
    }
    return true;
}
