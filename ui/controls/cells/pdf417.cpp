/*
 * Paints a PDF417 symbol from text that already holds the codewords as three-digit numbers, one
 * line per row. Draw derives the module size and row height from the space given, then reads the
 * text once, adding a start and a stop pattern to the rows. Each codeword is turned into
 * alternating bar and space widths, and DrawCodeword returns the position at which the next one
 * begins.
 */
#include "ui/controls/cells/pdf417.h"

#include <algorithm>

Pdf417Widths PDF417CodewordWidths(int32_t codeword, int32_t cluster)
{
    Pdf417Widths out;
    if (codeword == kPdf417StartPattern) {
        const int32_t start[8] = {8, 1, 1, 1, 1, 1, 1, 3};
        std::copy(start, start + 8, out.w);
        return out;
    }
    if (codeword == kPdf417StopPattern) {
        // The stop pattern has a ninth element, a closing bar, and takes 18 modules where the
        // others take 17.
        const int32_t stop[9] = {7, 1, 1, 3, 1, 1, 1, 2, 1};
        std::copy(stop, stop + 9, out.w);
        return out;
    }
    const uint32_t pattern = Pdf417Pattern(codeword, cluster);
    if (!pattern)
        return out;
    // Seven alternating runs from the first bar; the closing space takes
    // what is left of the 17 modules.
    int32_t bit = 16, counted = 0;
    // Bit 16 is the leftmost module. 11101010111000000 gives the runs 3, 1, 1, 1, 1, 1, 3,
    // together 11, which leaves 6 for the closing space.
    for (int k = 0; k < 7; ++k) {
        const uint32_t want = k % 2 == 0 ? 1u : 0u;
        int32_t run = 0;
        while (bit >= 0 && ((pattern >> bit) & 1u) == want) {
            ++run;
            --bit;
        }
        out.w[k] = run;
        counted += run;
    }
    out.w[7] = bit >= 0 && !((pattern >> bit) & 1u) ? 17 - counted : 0;
    return out;
}

int CPDF417::DrawCodeword(HDC dc, int32_t codeword, int32_t row, int x, int y, int moduleWidth, int rowHeight,
                          HBRUSH brush) const
{
    // The bar patterns repeat in three clusters, picked by the row number.
    const Pdf417Widths widths = PDF417CodewordWidths(codeword, row % 3);
    bool any = false;
    for (int k = 0; k < 8; ++k)
        any = any || widths.w[k] != 0;
    // A codeword without widths takes no space, so the next one is drawn in its place.
    if (!any)
        return x;
    const int elements = widths.w[8] ? 9 : 8;
    int32_t start = 0;
    for (int k = 0; k < elements; ++k) {
        const int32_t end = start + widths.w[k];
        if (k % 2 == 0) {
            const RECT r{x + moduleWidth * start, y, x + moduleWidth * end, y + rowHeight};
            FillRect(dc, &r, brush);
        }
        start = end;
    }
    return x + moduleWidth * start;
}

void CPDF417::Draw(HDC dc, int x, int y, int width, int height, COLORREF colour) const
{
    const char* text = m_text.GetText();
    const int32_t length = m_text.GetLength();
    int32_t firstRow = -1, rows = 0;
    for (int32_t i = 0; i < length; ++i)
        if (text[i] == '\n') {
            if (firstRow < 0)
                firstRow = i;
            ++rows;
        }
    // Rows are counted by their line breaks. Text without one draws nothing, which also keeps the
    // division by rows valid.
    if (rows == 0)
        return;
    const int codewords = firstRow / 3;
    // The first row sets the column count for the whole symbol; 35 is the start pattern's 17
    // modules plus the stop pattern's 18. Twelve digits are 4 codewords, or 103 modules, so a
    // width of 320 gives modules of 3.
    int module = std::max(1, width / (codewords * 17 + 35));
    int rowHeight = height / rows;
    // Rows are kept at least three modules high, first by narrowing the modules. With a row height
    // of 2 the module becomes 1 and the row 3, so the symbol grows taller than `height`.
    if (rowHeight < 3 * module) {
        module = std::max(1, rowHeight / 3);
        if (rowHeight < 3 * module)
            rowHeight = 3 * module;
    }
    HBRUSH brush = CreateSolidBrush(colour);
    const int left = x + 2 * module;
    int px = left, py = y;
    int32_t row = 0;
    bool rowStarted = false;
    int32_t value = 0, digits = 0;
    for (int32_t i = 0; i < length; ++i) {
        const char c = text[i];
        // This runs before the test for a line break, so an empty line still gets its start and
        // stop patterns.
        if (!rowStarted) {
            px = DrawCodeword(dc, kPdf417StartPattern, row, px, py, module, rowHeight, brush);
            rowStarted = true;
        }
        if (c == '\n') {
            px = DrawCodeword(dc, kPdf417StopPattern, row, px, py, module, rowHeight, brush);
            px = left;
            py += rowHeight;
            ++row;
            rowStarted = false;
            // Digits of an unfinished codeword are dropped at the end of a row and do not leak
            // into the next.
            value = digits = 0;
            continue;
        }
        // Other characters than digits are outside the format and skipped.
        if (c < '0' || c > '9')
            continue;
        value = value * 10 + (c - '0');
        if (++digits == 3) {
            px = DrawCodeword(dc, value, row, px, py, module, rowHeight, brush);
            value = digits = 0;
        }
    }
    DeleteObject(brush);
}
