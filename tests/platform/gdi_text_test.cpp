// Fonts and text: metrics, widths, and drawn text matching measured text;
// ExtTextOut options and DrawText formats.
#include "gdi_canvas.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// These tests hold what GDI reports about text against what it draws. TextCanvas keeps a font
// selected in a canvas's DC for its lifetime, so a test measures and draws through the same DC and
// then compares the numbers with the ink box of the pixels. Where a position must be exact, the
// text is drawn in OPAQUE mode, because the filled cell has sharp edges while glyphs have side
// bearings and soft borders. Tests that draw several times on one canvas clear it in between, or
// the ink boxes would add up.
const COLORREF kTextWhite = RGB(255, 255, 255);
const COLORREF kTextBlack = RGB(0, 0, 0);

// A negative height asks for the character height without internal leading, a positive one for the
// height of the whole cell. The caller owns the font.
HFONT MakeFont(const char* face, int height, int weight = FW_NORMAL)
{
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    // Copies at most LF_FACESIZE - 1 characters; the zeroed structure supplies the terminator when
    // the name is cut.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

// A Canvas with its own font selected. The base is built first and destroyed last, so the DC is
// valid in both the constructor and the destructor.
struct TextCanvas : Canvas {
    TextCanvas(int w, int h, const char* face = "Arial", int height = -17) : Canvas(w, h)
    {
        font = MakeFont(face, height);
        oldFont = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
    }
    ~TextCanvas()
    {
        // The previous font goes back first, because a font still selected in a DC must not be
        // deleted.
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    // Describes whichever font is selected at the moment, not necessarily the member font; the
    // bold check relies on that.
    TEXTMETRICA Metrics()
    {
        TEXTMETRICA tm{};
        GetTextMetrics(dc, &tm);
        return tm;
    }
    // Measures in logical units with the font now selected, taking one byte as one character.
    SIZE Extent(const char* s)
    {
        SIZE z{};
        GetTextExtentPoint32(dc, s, static_cast<int>(std::strlen(s)), &z);
        return z;
    }
    HFONT font;
    HGDIOBJ oldFont;
};

TEST(GdiFont, MetricsFollowTheRequestedHeight)
{
    struct Case {
        const char* face;
        int height;
    } cases[] = {{"Arial", -17},       {"MS Sans Serif", -11}, {"Times New Roman", -25},
                 {"Courier New", -13}, {"Tahoma", 20},         {"", -12}};
    for (const Case& k : cases) {
        TextCanvas c(4, 4, k.face, k.height);
        TEXTMETRICA tm = c.Metrics();
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent) << k.face;
        if (k.height < 0) {
            // Without internal leading the cell is exactly as high as requested: -17 must give 17.
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -k.height) << k.face;
        } else {
            // A positive height is matched against the whole cell, with one unit allowed for
            // rounding.
            EXPECT_NEAR(tm.tmHeight, k.height, 1) << k.face;
        }
        EXPECT_GT(tm.tmAveCharWidth, 0) << k.face;
        EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth) << k.face;
        // MakeFont asks for DEFAULT_CHARSET, which has to resolve to the Russian set.
        EXPECT_EQ(tm.tmCharSet, RUSSIAN_CHARSET) << k.face;
        char face[LF_FACESIZE];
        GetTextFace(c.dc, sizeof face, face);
        EXPECT_STREQ(face, k.face);
    }
}

TEST(GdiFont, PitchAndWidths)
{
    TextCanvas mono(4, 4, "Courier New", -13), prop(4, 4, "Arial", -13);
    // Variable pitch is the bit set.
    EXPECT_EQ(mono.Metrics().tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
    EXPECT_EQ(prop.Metrics().tmPitchAndFamily & TMPF_FIXED_PITCH, TMPF_FIXED_PITCH);
    int w[256];
    // w[0] belongs to character 0x20, so w[i] is the width of 0x20 + i and 0xE0 entries reach
    // 0xFF.
    ASSERT_TRUE(GetCharWidth32(mono.dc, 0x20, 0xFF, w));
    for (int i = 0; i < 0xE0; ++i)
        EXPECT_EQ(w[i], w[0]) << i;
    // A range of one character writes one entry, so the array is reused here as separate slots.
    ASSERT_TRUE(GetCharWidth32(prop.dc, 'i', 'i', &w[0]));
    ASSERT_TRUE(GetCharWidth32(prop.dc, 'W', 'W', &w[1]));
    EXPECT_LT(w[0], w[1]);
    // Cyrillic letters of code page 1251 have real glyphs.
    ASSERT_TRUE(GetCharWidth32(prop.dc, 0xC6, 0xC6, &w[2]));  // Ж
    EXPECT_GT(w[2], w[0]);
    // A range whose last character comes before its first must be refused.
    EXPECT_FALSE(GetCharWidth32(prop.dc, 10, 5, w));

    // A bold font is wider.
    HFONT bold = MakeFont("Arial", -13, FW_BOLD);
    SelectObject(prop.dc, bold);
    // The temporary canvas supplies the same face and height in normal weight and lives until the
    // end of this statement.
    EXPECT_GT(prop.Extent("Hello world").cx, TextCanvas(4, 4, "Arial", -13).Extent("Hello world").cx);
    EXPECT_EQ(prop.Metrics().tmWeight, FW_BOLD);
    // Puts the member font back so that the bold one can be deleted and the destructor finds the
    // state it expects.
    SelectObject(prop.dc, prop.font);
    DeleteObject(bold);
}

TEST(GdiFont, ExtentIsTheSumOfWidthsAndOfAbcParts)
{
    TextCanvas c(4, 4);
    const char* text = "Отчёт за 2024 год, page 7";
    int sum = 0, abcSum = 0;
    for (const char* p = text; *p; ++p) {
        // Bytes above 0x7F may be negative as plain char, so they pass through unsigned char
        // before widening.
        UINT ch = static_cast<unsigned char>(*p);
        int w;
        ABC abc;
        GetCharWidth32(c.dc, ch, ch, &w);
        GetCharABCWidths(c.dc, ch, ch, &abc);
        sum += w;
        // abcA and abcC may be negative while abcB is unsigned; the cast keeps the sum signed.
        abcSum += abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
    }
    SIZE z = c.Extent(text);
    // Equality means the extent contains no kerning between neighbouring characters.
    EXPECT_EQ(z.cx, sum);
    EXPECT_EQ(z.cx, abcSum);
    EXPECT_EQ(z.cy, c.Metrics().tmHeight);
    int fit = 0, dx[64];
    // dx receives running widths from the start of the text, and fit the number of characters
    // within half the full width. So dx[fit - 1] is the last that fits and dx[fit] the first that
    // does not.
    GetTextExtentExPointA(c.dc, text, static_cast<int>(std::strlen(text)), sum / 2, &fit, dx, &z);
    EXPECT_GT(fit, 0);
    EXPECT_LE(dx[fit - 1], sum / 2);
    EXPECT_GT(dx[fit], sum / 2);
    EXPECT_EQ(c.Extent("").cx, 0);
}

TEST(GdiText, DrawnTextStaysInsideItsMeasuredBox)
{
    struct Case {
        const char* face;
        int height;
        const char* text;
    } cases[] = {{"Arial", -17, "Ведомость"},
                 {"Times New Roman", -20, "Hxg|"},
                 {"Courier New", -13, "WWWW"},
                 {"MS Sans Serif", -11, "Итого: 1 234,56"}};
    for (const Case& k : cases) {
        TextCanvas c(200, 60, k.face, k.height);
        SIZE z = c.Extent(k.text);
        ASSERT_TRUE(TextOut(c.dc, 10, 10, k.text, static_cast<int>(std::strlen(k.text))));
        RECT ink = c.InkBox();
        EXPECT_GE(ink.left, 10) << k.face;
        // The first glyph may start up to three pixels into its cell because of its left bearing.
        EXPECT_LE(ink.left, 13) << k.face;
        EXPECT_GE(ink.top, 10) << k.face;
        EXPECT_LE(ink.right, 10 + z.cx + 1) << k.face;  // antialiasing may touch one more column
        // Likewise the last glyph may end a few pixels short of the advance width, but a larger
        // gap means drawing and measuring disagree.
        EXPECT_GE(ink.right, 10 + z.cx - 4) << k.face;
        EXPECT_LE(ink.bottom, 10 + z.cy + 1) << k.face;
    }
}

TEST(GdiText, AlignmentMovesTheReferencePoint)
{
    TextCanvas c(200, 60);
    const char* t = "Align";
    SIZE z = c.Extent(t);
    TEXTMETRICA tm = c.Metrics();
    struct Case {
        UINT align;
        int left, top;  // expected cell origin for reference point (100, 30)
    } cases[] = {
        {TA_LEFT | TA_TOP, 100, 30},
        {TA_RIGHT | TA_TOP, 100 - z.cx, 30},
        {TA_CENTER | TA_TOP, 100 - z.cx / 2, 30},
        {TA_LEFT | TA_BASELINE, 100, 30 - tm.tmAscent},
        {TA_LEFT | TA_BOTTOM, 100, 30 - tm.tmHeight},
    };
    SetBkMode(c.dc, OPAQUE);
    SetBkColor(c.dc, RGB(0, 255, 0));
    for (const Case& k : cases) {
        // Without this the ink box would also take in the cells of earlier cases.
        c.Clear(kTextWhite);
        SetTextAlign(c.dc, k.align);
        TextOut(c.dc, 100, 30, t, 5);
        // The opaque cell shows exactly where the text was put.
        RECT ink = c.InkBox();
        EXPECT_EQ(ink.left, k.left) << k.align;
        EXPECT_EQ(ink.top, k.top) << k.align;
        EXPECT_EQ(ink.right, k.left + z.cx) << k.align;
        EXPECT_EQ(ink.bottom, k.top + tm.tmHeight) << k.align;
    }
}

TEST(GdiText, ExtTextOutOpaqueAndClipped)
{
    TextCanvas c(100, 40);
    SetBkColor(c.dc, RGB(0, 0, 255));
    RECT r{5, 5, 30, 25};
    // Opaque without text: exactly the rectangle.
    ExtTextOut(c.dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    // The map shows columns 3 to 7 of rows 3 to 5. The rectangle starts at (5,5), so it marks the
    // last three columns of the last row.
    EXPECT_EQ(c.Map(RGB(0, 0, 255), 3, 3, 8, 6), ".....\n.....\n..###\n");
    RECT ink = c.InkBox();
    EXPECT_EQ(ink.right, 30);
    EXPECT_EQ(ink.bottom, 25);
    // Clipped text never leaves the rectangle.
    c.Clear(kTextWhite);
    // The text starts at y = 0, above the rectangle's top of 5, and eight wide letters run past
    // its right edge, so the clip has work to do on both sides.
    ExtTextOut(c.dc, 10, 0, ETO_CLIPPED, &r, "WWWWWWWW", 8, nullptr);
    ink = c.InkBox();
    EXPECT_GE(ink.left, 10);
    EXPECT_GE(ink.top, 5);
    EXPECT_LE(ink.right, 30);
    EXPECT_LE(ink.bottom, 25);
    // Explicit advances spread the characters.
    c.Clear(kTextWhite);
    // The letters start at 0, 30 and 60, so ink must reach column 60; the last advance moves
    // nothing visible.
    int dx[3] = {30, 30, 30};
    ExtTextOut(c.dc, 0, 0, 0, nullptr, "iii", 3, dx);
    EXPECT_GE(c.InkBox().right, 60);
}

TEST(GdiText, OpaqueRectanglesWithNegativeExtentsPaintTheEdgeBeforeThem)
{
    // A 3-D frame of 10 by 10 drawn as four opaque fills, the last two
    // with negative extents: only rows 0 and 9 and columns 0 and 9.
    Canvas c(12, 12);
    SetBkColor(c.dc, kTextBlack);
    // A negative extent puts right before left or bottom before top, and the rectangle is passed
    // on in that order.
    auto fill = [&](int x, int y, int cx, int cy) {
        RECT r{x, y, x + cx, y + cy};
        ExtTextOut(c.dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    };
    fill(0, 0, 9, 1);
    fill(0, 0, 1, 9);
    // Left is 10 and right is 9, which must paint column 9. The first two fills stop short of 9,
    // so this one and the next also supply the remaining corners.
    fill(10, 0, -1, 10);
    fill(0, 10, 10, -1);
    EXPECT_EQ(c.Map(kTextBlack, 0, 0, 11, 11), "##########.\n"
                                               "#........#.\n"
                                               "#........#.\n"
                                               "#........#.\n"
                                               "#........#.\n"
                                               "#........#.\n"
                                               "#........#.\n"
                                               "#........#.\n"
                                               "#........#.\n"
                                               "##########.\n"
                                               "...........\n");
}

TEST(GdiText, DrawTextCalcRect)
{
    TextCanvas c(10, 10);
    int lh = c.Metrics().tmHeight;
    SIZE one = c.Extent("Сумма прописью");
    // The height starts at zero; DT_CALCRECT draws nothing and writes the measured size into the
    // rectangle.
    RECT r{10, 20, 500, 20};
    EXPECT_EQ(DrawText(c.dc, "Сумма прописью", -1, &r, DT_CALCRECT | DT_SINGLELINE), lh);
    EXPECT_EQ(r.right, 10 + one.cx);
    EXPECT_EQ(r.bottom, 20 + lh);

    // Two paragraphs, the longer line decides the width.
    r = RECT{0, 0, 500, 0};
    // The pair \r\n counts as one line break, so the result is two lines, not three.
    EXPECT_EQ(DrawText(c.dc, "ab\r\nlonger line", -1, &r, DT_CALCRECT), 2 * lh);
    EXPECT_EQ(r.right, c.Extent("longer line").cx);

    // Word breaking at spaces inside the width.
    int wordW = c.Extent("word").cx, spaceW = c.Extent(" ").cx;
    // Exactly room for two words and the space between them, so five words wrap as 2 + 2 + 1.
    r = RECT{0, 0, 2 * wordW + spaceW, 0};
    EXPECT_EQ(DrawText(c.dc, "word word word word word", -1, &r, DT_CALCRECT | DT_WORDBREAK), 3 * lh);
    // The space at which a line breaks does not count towards its width.
    EXPECT_EQ(r.right, 2 * wordW + spaceW);
    // A word longer than the line is not broken...
    r = RECT{0, 0, wordW / 2, 0};
    EXPECT_EQ(DrawText(c.dc, "word", -1, &r, DT_CALCRECT | DT_WORDBREAK), lh);
    // The rectangle grows beyond the requested width to hold the whole word.
    EXPECT_EQ(r.right, wordW);
    // ...except in edit-control mode.
    r = RECT{0, 0, wordW / 2, 0};
    // Here the word may be split between characters, and half its width needs at least two lines.
    EXPECT_GE(DrawText(c.dc, "word", -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL), 2 * lh);
    // Prefix characters are not measured.
    r = RECT{0, 0, 500, 0};
    DrawText(c.dc, "&File", -1, &r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r.right, c.Extent("File").cx);
    r = RECT{0, 0, 500, 0};
    // With DT_NOPREFIX the ampersand is an ordinary character and adds its own width.
    DrawText(c.dc, "&File", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(r.right, c.Extent("&File").cx);
}

TEST(GdiText, DrawTextPlacesLinesByItsFlags)
{
    TextCanvas c(200, 60);
    SetBkMode(c.dc, OPAQUE);
    SetBkColor(c.dc, RGB(0, 255, 0));
    const char* t = "Mid";
    SIZE z = c.Extent(t);
    int lh = c.Metrics().tmHeight;
    RECT box{20, 10, 180, 50};
    struct Case {
        UINT format;
        int left, top;
    } cases[] = {
        {DT_SINGLELINE, 20, 10},
        {DT_SINGLELINE | DT_RIGHT, 180 - z.cx, 10},
        {DT_SINGLELINE | DT_CENTER | DT_VCENTER, 20 + (160 - z.cx) / 2, 10 + (40 - lh) / 2},
        {DT_SINGLELINE | DT_BOTTOM, 20, 50 - lh},
    };
    for (const Case& k : cases) {
        c.Clear(kTextWhite);
        // DrawText gets a fresh copy, so box stays the same for each case.
        RECT r = box;
        int h = DrawText(c.dc, t, -1, &r, k.format);
        RECT ink = c.InkBox();
        EXPECT_EQ(ink.left, k.left) << k.format;
        EXPECT_EQ(ink.top, k.top) << k.format;
        EXPECT_EQ(ink.right, k.left + z.cx) << k.format;
        // With DT_VCENTER or DT_BOTTOM the result runs from the top of the box to the bottom of
        // the text. For DT_BOTTOM that is (50 - lh) - 10 + lh = 40, the full box height; otherwise
        // it is one line height.
        int expected = (k.format & (DT_VCENTER | DT_BOTTOM)) ? k.top - 10 + lh : lh;
        EXPECT_EQ(h, expected) << k.format;
    }
}

TEST(GdiText, DrawTextEllipsisAndClipping)
{
    TextCanvas c(200, 40);
    const char* t = "Очень длинное наименование контрагента";
    RECT r{0, 0, 80, 20};
    DrawText(c.dc, t, -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS);
    RECT ink = c.InkBox();
    EXPECT_LE(ink.right, 80);
    // The shortened text must still fill more than half the width, so dropping nearly all of it
    // would fail.
    EXPECT_GT(ink.right, 40);
    // The last glyphs drawn are the dots: three separate blobs near the end.
    c.Clear(kTextWhite);
    DrawText(c.dc, t, -1, &r, DT_SINGLELINE);  // clipped, not shortened
    EXPECT_LE(c.InkBox().right, 80);
    c.Clear(kTextWhite);
    DrawText(c.dc, t, -1, &r, DT_SINGLELINE | DT_NOCLIP);
    // The full text is wider than 80, which shows that the limit above came from clipping.
    EXPECT_GT(c.InkBox().right, 80);
}

TEST(GdiText, PrefixUnderlinesOneCharacter)
{
    TextCanvas c(100, 40);
    RECT r{0, 0, 100, 40};
    DrawText(c.dc, "&W", -1, &r, DT_SINGLELINE);
    RECT withMark = c.InkBox();
    c.Clear(kTextWhite);
    DrawText(c.dc, "W", -1, &r, DT_SINGLELINE);
    RECT plain = c.InkBox();
    // W has no descender, so ink below its bottom edge can come from the underline alone.
    EXPECT_GT(withMark.bottom, plain.bottom);
    c.Clear(kTextWhite);
    DrawText(c.dc, "&W", -1, &r, DT_SINGLELINE | DT_HIDEPREFIX);
    // DT_HIDEPREFIX removes the ampersand as before but draws no underline.
    EXPECT_EQ(c.InkBox().bottom, plain.bottom);
}

TEST(GdiText, ScaledMappingScalesTheFont)
{
    TextCanvas c(10, 10);
    SIZE plain = c.Extent("Scale");
    // The extents below take effect in a mode that allows them to be set; in MM_TEXT they would be
    // ignored.
    SetMapMode(c.dc, MM_ANISOTROPIC);
    SetWindowExtEx(c.dc, 1, 1, nullptr);
    // One logical unit now spans two device pixels, while the font stays selected throughout.
    SetViewportExtEx(c.dc, 2, 2, nullptr);
    // Logical sizes stay about the same: the font grows on the device.
    SIZE scaled = c.Extent("Scale");
    // Widths are rounded at the doubled size and then divided by two, so a small difference is
    // allowed.
    EXPECT_NEAR(scaled.cx, plain.cx, 2);
    EXPECT_NEAR(scaled.cy, plain.cy, 1);
}

TEST(GdiText, TabbedTextUsesStops)
{
    TextCanvas c(10, 10);
    int stops[1] = {100};
    DWORD e = GetTabbedTextExtent(c.dc, "a\tb", 3, 1, stops);
    // "a" ends before the stop at 100, so the tab moves "b" there. The result packs the width into
    // the low word and the height into the high word.
    EXPECT_EQ(LOWORD(e), 100 + c.Extent("b").cx);
    EXPECT_EQ(HIWORD(e), c.Metrics().tmHeight);
}

}  // namespace
