// The pictures of the grid's strip "GRIDCTRLIMAGELIST": 36 pictures of
// 16 x 16 pixels, 32 bits with alpha, drawn from character maps. Pictures
// come in pairs (normal, then pressed or unavailable); places no command
// uses stay see-through.
#include <cstdint>
#include <cstring>
#include <vector>

#include "forms/grid/gridcell.h"
#include "platform/gdi/wingdi.h"

namespace {

// The strip is 36 * 16 = 576 pixels wide and 16 high, so a picture's index must lie between 0 and
// 35.
constexpr int kStripCount = 36, kStripSide = 16;

// 16 rows of up to 16 characters, top row first; a character names a
// colour (StripColour), a space is see-through.
using StripRows = const char* const[kStripSide];

// Colours are 0xAARRGGBB with full alpha. A character without a case gives 0, just as a space
// does, so a mistyped letter or a capital shows up as a hole in the picture and not as an error.
uint32_t StripColour(char c)
{
    switch (c) {
    case 'b': return 0xFF204080u;  // blue: the funnel, column heads
    case 'c': return 0xFF6890C8u;  // light blue: a table row
    case 'r': return 0xFFC02828u;  // red: remove, close
    case 'g': return 0xFF208030u;  // green: confirm, take
    case 'k': return 0xFF303030u;  // dark outlines
    case 'y': return 0xFF909090u;  // grey
    case 'w': return 0xFFFFFFFFu;  // white: paper, box faces
    case 'o': return 0xFFB07838u;  // brown: the clipboard
    default: return 0;
    }
}

// Trailing spaces may be left off, since drawing stops at each string's end, but all 16 strings
// must be present: a missing one would compile as a null pointer, and MakeGridStripDib calls
// strlen on each row.
StripRows kFunnel = {"",
                     "",
                     " bbbbbbbbbbbbbb",
                     "  bbbbbbbbbbbb",
                     "   bbbbbbbbbb",
                     "    bbbbbbbb",
                     "     bbbbbb",
                     "      bbbb",
                     "      bbbb",
                     "      bbbb",
                     "      bbbb",
                     "      bbbb",
                     "      bbbb",
                     "       bb",
                     "",
                     ""};
// The funnel is narrower than kFunnel and pushed to the left edge, columns 0 to 10, which leaves
// the lower right, columns 9 to 14, for the red cross.
StripRows kRemoveFilter = {"",
                           "bbbbbbbbbbb",
                           " bbbbbbbbb",
                           "  bbbbbbb",
                           "   bbbbb",
                           "    bbb",
                           "    bbb",
                           "    bbb  r    r",
                           "    bbb  rr  rr",
                           "    bbb   rrrr",
                           "    bbb    rr",
                           "     b    rrrr",
                           "         rr  rr",
                           "         r    r",
                           "",
                           ""};
StripRows kClose = {"",
                    "",
                    "  rr        rr",
                    "  rrr      rrr",
                    "   rrr    rrr",
                    "    rrr  rrr",
                    "     rrrrrr",
                    "      rrrr",
                    "      rrrr",
                    "     rrrrrr",
                    "    rrr  rrr",
                    "   rrr    rrr",
                    "  rrr      rrr",
                    "  rr        rr",
                    "",
                    ""};
StripRows kTick = {"",
                   "",
                   "",
                   "             gg",
                   "            ggg",
                   "           ggg",
                   "          ggg",
                   "  gg     ggg",
                   "  ggg   ggg",
                   "   ggg ggg",
                   "    ggggg",
                   "     ggg",
                   "      g",
                   "",
                   "",
                   ""};
StripRows kCut = {"",
                  "    k      k",
                  "    k      k",
                  "    kk    kk",
                  "     k    k",
                  "     kk  kk",
                  "      k  k",
                  "      kkkk",
                  "       kk",
                  "      rrrr",
                  "   rrrr  rrrr",
                  "  r   r  r   r",
                  "  r   r  r   r",
                  "  r   r  r   r",
                  "   rrr    rrr",
                  ""};
// A map has a single layer, so the overlap of the two sheets is written out by hand: the lower
// sheet's characters replace the upper one's where they meet. White is opaque and hides the
// toolbar behind the paper, while a space lets it through.
StripRows kCopy = {"",
                   " kkkkkkk",
                   " kwwwwwk",
                   " kwkkkwk",
                   " kwwwwkkkkkkk",
                   " kwkkkkwwwwwkk",
                   " kwwwwkwkkkwwk",
                   " kwkkkkwwwwwwk",
                   " kwwwwkwkkkkwk",
                   " kkkkkkwwwwwwk",
                   "      kwkkkkwk",
                   "      kwwwwwwk",
                   "      kwkkkkwk",
                   "      kwwwwwwk",
                   "      kkkkkkkk",
                   ""};
StripRows kClear = {"",
                    "",
                    "         kkkk",
                    "        krrrrk",
                    "       krrrrrrk",
                    "      krrrrrrk",
                    "     kwkrrrrk",
                    "    kwwwkrrk",
                    "   kwwwwwkk",
                    "   kwwwwwk",
                    "    kwwwk",
                    "     kkk",
                    "",
                    "  kkkkkkkkkkkk",
                    "",
                    ""};
StripRows kPaste = {"",
                    "      kkkk",
                    "  oookyyyykooo",
                    "  oookkkkkkooo",
                    "  oooooooooooo",
                    "  ooo kkkkkkkkk",
                    "  ooo kwwwwwwwk",
                    "  ooo kwkkkkkwk",
                    "  ooo kwwwwwwwk",
                    "  ooo kwkkkkkwk",
                    "  ooo kwwwwwwwk",
                    "  ooo kwkkkkwwk",
                    "  ooo kwwwwwwwk",
                    "  oooookkkkkkkk",
                    "",
                    ""};
// The red bar, columns 2 to 13, is wider than the table column at 5 to 10 and replaces two of its
// rows, so it reads as a stroke across it.
StripRows kHideColumn = {"",
                         "     bbbbbb",
                         "     bbbbbb",
                         "     kwwwwk",
                         "     kwwwwk",
                         "     kwwwwk",
                         "  rrrrrrrrrrrr",
                         "  rrrrrrrrrrrr",
                         "     kwwwwk",
                         "     kwwwwk",
                         "     kwwwwk",
                         "     kwwwwk",
                         "     kkkkkk",
                         "",
                         "",
                         ""};
// The three columns are four pixels wide and stand at 1, 6 and 11; the gaps at 5 and 10 are
// see-through.
StripRows kColumns = {"",
                      " bbbb bbbb bbbb",
                      " bbbb bbbb bbbb",
                      " kwwk kwwk kwwk",
                      " kwwk kwwk kwwk",
                      " kwwk kwwk kwwk",
                      " kwwk kwwk kwwk",
                      " kwwk kwwk kwwk",
                      " kwwk kwwk kwwk",
                      " kwwk kwwk kwwk",
                      " kwwk kwwk kwwk",
                      " kwwk kwwk kwwk",
                      " kkkk kkkk kkkk",
                      "",
                      "",
                      ""};
// The box takes rows and columns 2 to 13, exactly as in kUnchecked, so changing from one picture
// to the other moves only the tick. Keep the two outlines equal when editing either.
StripRows kChecked = {"",
                      "",
                      "  kkkkkkkkkkkk",
                      "  kwwwwwwwwwwk",
                      "  kwwwwwwwwkwk",
                      "  kwwwwwwwkkwk",
                      "  kwwwwwwkkkwk",
                      "  kwkwwwkkkwwk",
                      "  kwkkwkkkwwwk",
                      "  kwkkkkkwwwwk",
                      "  kwwkkkwwwwwk",
                      "  kwwwkwwwwwwk",
                      "  kwwwwwwwwwwk",
                      "  kkkkkkkkkkkk",
                      "",
                      ""};
StripRows kUnchecked = {"",
                        "",
                        "  kkkkkkkkkkkk",
                        "  kwwwwwwwwwwk",
                        "  kwwwwwwwwwwk",
                        "  kwwwwwwwwwwk",
                        "  kwwwwwwwwwwk",
                        "  kwwwwwwwwwwk",
                        "  kwwwwwwwwwwk",
                        "  kwwwwwwwwwwk",
                        "  kwwwwwwwwwwk",
                        "  kwwwwwwwwwwk",
                        "  kwwwwwwwwwwk",
                        "  kkkkkkkkkkkk",
                        "",
                        ""};
StripRows kFromRecord = {"",
                         " kkkkkkkkkkkkkk",
                         " kwwwwwwwwwwwwk",
                         " kwkkkkkkkwwwwk",
                         " kwwwwwwwwwwwwk",
                         " kkkkkkkkkkkkkk",
                         "       gg",
                         "      gggg",
                         "     gggggg",
                         "       gg",
                         "       gg",
                         " cccccccccccccc",
                         " cbbbbbbbbbbbbc",
                         " cccccccccccccc",
                         "",
                         ""};

// Places one character map in the strip. Several entries may share a map, which is how a normal
// picture and its grey partner are made from the same drawing.
struct StripPicture {
    int index;
    // Points to the whole array and not to its first string, so the count of 16 rows stays part of
    // the type.
    const StripRows* rows;
    bool grey;  // an unavailable command's picture
};

// The order of entries does not matter, as each carries its own index, but an index must not
// repeat: a later picture overwrites only up to the end of each of its strings, so remains of the
// earlier one would show. Places 14, 15 and 25 to 33 have no entry. Pairs such as 4 and 5 use the
// same picture twice without greying.
const StripPicture kPictures[] = {
    {0, &kFunnel, false},      {1, &kFunnel, true},      {2, &kRemoveFilter, false}, {3, &kRemoveFilter, false},
    {4, &kClose, false},       {5, &kClose, false},      {6, &kTick, false},         {7, &kTick, false},
    {8, &kCut, false},         {9, &kCut, true},         {10, &kCopy, false},        {11, &kCopy, true},
    {12, &kClear, false},      {13, &kClear, true},      {16, &kPaste, false},       {17, &kPaste, true},
    {18, &kHideColumn, false}, {19, &kHideColumn, true}, {20, &kColumns, false},     {21, &kColumns, true},
    {22, &kChecked, false},    {23, &kChecked, false},   {24, &kUnchecked, false},   {34, &kFromRecord, false},
    {35, &kFromRecord, false},
};

// The colour's grey of the same lightness, lightened: a picture of a
// command that cannot run now.
uint32_t Greyed(uint32_t argb)
{
    const uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    // The weights add up to 100, so the lightness stays within 0 to 255.
    const uint32_t light = (r * 30 + g * 59 + b * 11) / 100;
    // Squeezes 0 to 255 into 96 to 255, so black turns mid-grey and white stays white. For 'b',
    // 0xFF204080, the lightness is 6144 / 100 = 61, the grey is 96 + 38 = 134, and the result is
    // 0xFF868686.
    const uint32_t grey = 96 + light * 159 / 255;
    return (argb & 0xFF000000u) | (grey << 16) | (grey << 8) | grey;
}

}  // namespace

// Builds a packed bitmap in memory: the info header with the pixels straight after it. There is no
// file header, and 32-bit pixels need no colour table. The size is 40 + 576 * 16 * 4 = 36904
// bytes.
std::vector<uint8_t> MakeGridStripDib()
{
    const int width = kStripCount * kStripSide;
    // Everything starts at zero, which is fully transparent; this is what keeps the places without
    // an entry empty.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * kStripSide, 0);
    for (const StripPicture& picture : kPictures)
        for (int y = 0; y < kStripSide; ++y) {
            const char* row = (*picture.rows)[y];
            const int n = static_cast<int>(std::strlen(row));
            // Two limits apply: the string's end for short rows, and the side for long ones, which
            // would otherwise spill into the next picture. As an example, kTick has its first
            // green pixel at y = 3, x = 13; with index 6 it lands in buffer row 15 - 3 = 12,
            // column 6 * 16 + 13 = 109.
            for (int x = 0; x < kStripSide && x < n; ++x) {
                // Zero is kept out of Greyed below, which would turn it into 0x00606060;
                // see-through pixels thus stay zero in all four bytes.
                const uint32_t argb = StripColour(row[x]);
                // Bottom-up rows.
                pixels[static_cast<size_t>(kStripSide - 1 - y) * width + picture.index * kStripSide + x] =
                    picture.grey && argb ? Greyed(argb) : argb;
            }
        }
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    // A positive height declares the rows bottom-up, which must agree with the flipped row index
    // in the loop above.
    header.biHeight = kStripSide;
    header.biPlanes = 1;
    header.biBitCount = 32;
    // No padding is counted: a row of 32-bit pixels is always a multiple of four bytes long, as
    // bitmaps require.
    header.biSizeImage = static_cast<DWORD>(pixels.size() * 4);
    std::vector<uint8_t> dib(sizeof header + pixels.size() * 4);
    std::memcpy(dib.data(), &header, sizeof header);
    // The words can be copied as they are, because 0xAARRGGBB on a little-endian machine lies in
    // memory as blue, green, red, alpha, the order a 32-bit bitmap uses.
    std::memcpy(dib.data() + sizeof header, pixels.data(), pixels.size() * 4);
    return dib;
}
