// The button glow: its colours, the weights of the three modes on a known
// pixel, and a background whose red channel is 31 (the weight's divisor is
// 0 there), which must leave sound pixels rather than garbage.
#include "ui/controls/button/buttonglow.h"

#include "platform/gdi/wingdi.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ButtonGlowTest, ColoursByPicture)
{
    EXPECT_EQ(ButtonGlowColour(0, 131, 10), RGB(228, 126, 0));
    EXPECT_EQ(ButtonGlowColour(0, 131, 27), RGB(214, 58, 31));
    EXPECT_EQ(ButtonGlowColour(0, 131, 38), RGB(156, 218, 0));
    EXPECT_EQ(ButtonGlowColour(0, 131, 11), RGB(48, 213, 254));
    EXPECT_EQ(ButtonGlowColour(0, 99, 10), RGB(48, 213, 254));
    EXPECT_EQ(ButtonGlowColour(RGB(1, 2, 3), 131, 10), RGB(1, 2, 3));
}

TEST(ButtonGlowTest, WeightsOfTheModes)
{
    // Background grey 132: lowered 100, divisor 155; a pixel of 131 gives
    // k = 1 - (393 - 300) / 3 / 155 = 0.8.
    const COLORREF back = RGB(132, 132, 132), glow = RGB(255, 0, 0);
    uint32_t px = 0x838383;
    ApplyButtonGlow(&px, 1, 1, 0, back, glow, ButtonGlowMode::Pressed);  // w = 0.24
    EXPECT_EQ(px, (static_cast<uint32_t>(131 * 0.76 + 255 * 0.24) << 16) | (99u << 8) | 99u);
    px = 0x838383;
    ApplyButtonGlow(&px, 1, 1, 0, back, glow, ButtonGlowMode::Focus);  // w = 0.08
    EXPECT_EQ(px, (static_cast<uint32_t>(131 * 0.92 + 255 * 0.08) << 16) | (120u << 8) | 120u);
    // Hot, under the cursor (t = 0): lifted by 40, no tint.
    px = 0x838383;
    ApplyButtonGlow(&px, 1, 1, 0, back, glow, ButtonGlowMode::Hot);
    EXPECT_EQ(px, 0xABABABu);
}

TEST(ButtonGlowTest, ARedChannelOf31LeavesSoundPixels)
{
    const COLORREF back = RGB(31, 120, 200);
    std::vector<uint32_t> part(40 * 20, 0x1F78C8);
    for (ButtonGlowMode mode : {ButtonGlowMode::Pressed, ButtonGlowMode::Focus}) {
        std::vector<uint32_t> pixels = part;
        ApplyButtonGlow(pixels.data(), 40, 20, 10, back, RGB(48, 213, 254), mode);
        EXPECT_EQ(pixels, part);  // no tint where the weight cannot be taken
    }
    std::vector<uint32_t> hot = part;
    ApplyButtonGlow(hot.data(), 40, 20, 10, back, RGB(48, 213, 254), ButtonGlowMode::Hot);
    EXPECT_EQ(hot[19 * 40 + 10], 0x47A0F0u);  // under the cursor: only lifted by 40
    EXPECT_EQ(hot[0], 0x1F78C8u);             // far away: unchanged
}
