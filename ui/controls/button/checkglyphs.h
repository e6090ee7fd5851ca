// The built-in 17 by 17 glyphs of check boxes and radio buttons: tables of
// per-pixel shade amounts applied to a background already painted
// (negative darkens, positive lightens, 255 gives white), so that the box
// takes the colours of whatever lies under it. Buttons name them by the
// picture numbers -2 to -9; the list draws its check boxes with -2 and -3.
#pragma once

#include "platform/gdi/wingdi.h"

#include <cstdint>

constexpr int kCheckGlyphSize = 17;

enum CheckGlyph : int {
    kGlyphCheckEmpty = -2,
    kGlyphCheckMarked = -3,
    kGlyphCheckEmptyDisabled = -4,
    kGlyphCheckMarkedDisabled = -5,
    kGlyphRadioEmpty = -6,
    kGlyphRadioMarked = -7,
    kGlyphRadioEmptyDisabled = -8,
    kGlyphRadioMarkedDisabled = -9,
};

// The disabled twin of a built-in glyph (-2 -> -4, -3 -> -5, -6 -> -8,
// -7 -> -9); any other picture number is its own twin.
int DisabledCheckGlyph(int glyph);
// The amounts of a glyph, rows from the bottom up (ApplyShadeMask's order);
// null for a number outside -9..-2.
const int32_t* CheckGlyphAmounts(int glyph);
// Shades the glyph into the DC with its top-left corner at (x, y); false
// for an unknown number.
bool DrawCheckGlyph(HDC dc, int x, int y, int glyph);
