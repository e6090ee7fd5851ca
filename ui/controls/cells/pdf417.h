// PDF417 painter: paints a symbol whose codewords are already computed,
// given as decimal rows (three digits a codeword, each row with its row
// indicators and ended by a line feed), with the start and stop patterns
// added, into a rectangle.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "platform/gdi/wingdi.h"

// Module widths of one pattern: bar first, then alternating space and
// bar; the ninth is 0 for everything but the stop pattern.
struct Pdf417Widths {
    int32_t w[9] = {};
};

inline constexpr int32_t kPdf417StartPattern = 930;
inline constexpr int32_t kPdf417StopPattern = 931;

// The widths of a codeword in cluster index 0, 1 or 2 (the standard's
// clusters 0, 3 and 6); 930 is the start and 931 the stop pattern in any
// cluster; anything above 931 (or a cluster outside 0..2) all zeros.
Pdf417Widths PDF417CodewordWidths(int32_t codeword, int32_t cluster);
// The 17-module pattern of a codeword 0..928 in cluster index 0..2 as bits,
// the first module in bit 16; 0 outside.
uint32_t Pdf417Pattern(int32_t codeword, int32_t cluster);

class CPDF417 {
public:
    CPDF417() = default;
    virtual ~CPDF417() = default;

    // Paints the symbol of m_text into the rectangle, bars in `colour`;
    // spaces are left as they are. Nothing without a line feed.
    void Draw(HDC dc, int x, int y, int width, int height, COLORREF colour) const;
    // Paints one codeword (or 930 start, 931 stop) of row `row` and answers
    // the x just after it (x unchanged for one that paints nothing).
    int DrawCodeword(HDC dc, int32_t codeword, int32_t row, int x, int y, int moduleWidth, int rowHeight,
                     HBRUSH brush) const;

    CString m_text;
};
