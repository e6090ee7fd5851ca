// Inline markup of cell texts and their layout: the text is cut into
// styled runs (text colour, back colour, font and tab width changed by
// tags), measured, wrapped into lines in the text rectangle and placed by
// the cell's alignment, with justified lines and tab stops.
#pragma once

#include <cstdint>

#include "platform/gdi/wingdi.h"

struct CCellPaintInfo;

// A rectangle as left, top, width and height.
struct CellTextRect {
    int32_t left = 0, top = 0, width = 0, height = 0;
};

struct CCellTextRun {
    char* text = nullptr;  // a private copy
    int32_t length = 0;
    int32_t x = 0, y = 0;
    int32_t width = 0, height = 0;
    int32_t line = 0;
    COLORREF textColor = 0, backColor = 0;
    int32_t tabWidth = 40;
    char* fontName = nullptr;  // a private copy
    int32_t fontSize = 0;      // points
    bool bold = false, italic = false, underline = false, strikeOut = false;
    int32_t charset = 0;
    bool fontChanged = false;     // rebuild the font before measuring or drawing it
    bool lineBreakAfter = false;  // a carriage return follows it

    bool IsTabs() const { return length > 0 && text[0] == '\t'; }
};

// A growable array of run pointers.
struct CCellTextRuns {
    CCellTextRun** runs = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

// Tag kinds CellMarkupReadTag answers.
inline constexpr int32_t kTagNone = 0;
inline constexpr int32_t kTagForeColor = 1;
inline constexpr int32_t kTagFont = 2;
inline constexpr int32_t kTagBackColor = 3;
inline constexpr int32_t kTagTabSize = 4;

struct CellMarkupTag {
    COLORREF colour = 0;
    int32_t tabWidth = 0;
    char fontName[LF_FACESIZE] = {};
    int32_t size = -1, bold = -1, italic = -1, underline = -1, strikeOut = -1;
};

// Reads one number at *p (letters and digits, each worth its upper-case
// code less 48, "0x" for hexadecimal) into 8 bits, then skips blanks and
// one comma.
int32_t CellMarkupReadNumber(const char** p);
// The tag at *p (which points at "{"): its kind and values, *p moved past
// it; kTagNone and nothing consumed when no tag starts there.
int32_t CellMarkupReadTag(const char** p, CellMarkupTag* tag);

// Appends a run; null when memory runs out.
CCellTextRun* AddCellTextRun(CCellTextRuns* runs, const char* text, int32_t length);
void FreeCellTextRuns(CCellTextRuns* runs);

// The font a run is drawn with: the base font with the run's face, size,
// weight, slant, underline, strike-out and character set.
LOGFONTA CellRunFont(const LOGFONTA& base, int32_t baseScale, const CCellTextRun& run);

// Lays the text out in `rect` (changed in place by CCell::ShrinkForImage
// with the picture rectangle, relative to the cell) for the alignment
// code: every run measured with the DC, numbered by line and placed. The
// base font must be selected into the DC; it is selected again at the
// end. False when memory runs out (the runs are then freed).
bool CellLayoutText(HDC dc, CellTextRect* rect, const RECT* picture, const char* text, const CCellPaintInfo* info,
                    int32_t alignment, CCellTextRuns* runs, int32_t* widest, int32_t* totalHeight);
