// The glow of the owner-drawn button: a light patch rising from the bottom
// edge under the cursor that tints the part towards the glow colour. The
// tint weight divides by (255 - the lowered red of the background); where
// that is 0 (red 31) the tint is 0 rather than a division by zero.
#pragma once

#include "platform/kernel/windef.h"

#include <cstdint>

enum class ButtonGlowMode { Focus, Hot, Pressed };

// The glow colour: `own` when not 0; else by the picture of strip 131
// (10 amber, 27 red, 38 green), else light blue.
COLORREF ButtonGlowColour(COLORREF own, int strip, int picture);

// Glows a part painted into `pixels` (0x00RRGGBB, rows from the top, w by
// h) around column x0 of the bottom row.
void ApplyButtonGlow(uint32_t* pixels, int w, int h, int x0, COLORREF background, COLORREF glow, ButtonGlowMode mode);
