// The EAN-13, EAN-8, UPC-A, Code 128 and PDF417 painters: codes they take
// and refuse, their bar groups, dimensions and pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi_canvas.h"
#include "ui/controls/cells/code128.h"
#include "ui/controls/cells/ean.h"
#include "ui/controls/cells/pdf417.h"
#include "ui/controls/cells/upca.h"

namespace {

std::string Names(const CEanSymbol& s)
{
    std::string out;
    for (const BarcodeBarGroup& g : s.m_groups)
        out += std::string(g.name.GetText()) + "|";
    return out;
}

std::string Modules(const CEanSymbol& s)
{
    std::string out;
    for (const BarcodeBarGroup& g : s.m_groups)
        out += g.pattern.GetText();
    return out;
}

std::vector<int32_t> Values(const Code128Encoder& e)
{
    std::vector<int32_t> v;
    for (const Code128Symbol& s : e.Symbols())
        v.push_back(s.value);
    return v;
}

}  // namespace

TEST(EanPainters, CodesTakenAndRefused)
{
    EAN13 ean;
    ASSERT_TRUE(ean.SetCode("400638133393", nullptr));
    EXPECT_EQ(std::string(ean.m_code.GetText()), "4006381333931");
    const std::string computed = Modules(ean);
    ASSERT_TRUE(ean.SetCode("4006381333931", nullptr));
    EXPECT_EQ(Modules(ean), computed);
    EXPECT_TRUE(ean.SetCode("4006381333930", nullptr));  // the check digit is not verified
    EXPECT_EQ(ean.m_digits[12], 0);
    ASSERT_TRUE(ean.SetCode("400638133393", "123"));  // add-ons of 2 or 5 digits only
    EXPECT_TRUE(ean.m_addOn.IsEmpty());
    for (const char* bad : {"40063813339", "40063813339312", "40063813339A", ""})
        EXPECT_FALSE(ean.SetCode(bad, nullptr)) << bad;
    EXPECT_FALSE(ean.SetCode(nullptr, nullptr));
    EXPECT_TRUE(ean.m_groups.empty());
    // An add-on with a letter is dropped when encoding; the main symbol stays.
    ASSERT_TRUE(ean.SetCode("400638133393", "1A"));
    EXPECT_TRUE(ean.m_addOn.IsEmpty());
    EXPECT_EQ(ean.ModuleCount(), 113);

    EAN8 ean8;
    ASSERT_TRUE(ean8.SetCode("9638507"));
    EXPECT_EQ(ean8.m_digits[7], 4);
    EXPECT_FALSE(ean8.SetCode("963850"));
    UPC_A upc;
    ASSERT_TRUE(upc.SetCode("03600029145", nullptr));
    EXPECT_EQ(upc.m_digits[11], 2);
    EXPECT_FALSE(upc.SetCode("0360002914", nullptr));
}

TEST(EanPainters, GroupsModuleCountsAndTexts)
{
    EAN13 ean;
    ASSERT_TRUE(ean.SetCode("4006381333931", nullptr));
    EXPECT_EQ(Names(ean),
              "EAN13_LEFT_FREE_ZONE|EAN13_SEPARATOR|Group A|Group B|Group A|Group A|Group B|Group B|EAN13_MIDDLE|"
              "Group C|Group C|Group C|Group C|Group C|Checksum (Group C)|EAN13_SEPARATOR|EAN13_RIGHT_FREE_ZONE|");
    EXPECT_EQ(ean.ModuleCount(), 113);
    ASSERT_EQ(ean.m_texts.size(), 3u);
    EXPECT_EQ(ean.m_texts[0].x, 2);
    EXPECT_EQ(ean.m_texts[1].x, 20);
    EXPECT_EQ(ean.m_texts[2].x, 66);
    EXPECT_EQ(std::string(ean.m_texts[1].text.GetText()), "006381");
    ean.m_quietZones = false;
    ean.Encode();
    EXPECT_EQ(ean.ModuleCount(), 95);
    EXPECT_EQ(ean.m_texts[0].x, -9);
    ASSERT_TRUE(ean.SetCode("4006381333931", "12"));
    EXPECT_EQ(ean.ModuleCount(), 95 + 7 + 20);  // the gap of 7 stands in for the quiet zone
    ean.m_quietZones = true;
    ASSERT_TRUE(ean.SetCode("4006381333931", "52495"));
    EXPECT_EQ(ean.ModuleCount(), 113 + 47 + 5);
    EXPECT_EQ(ean.m_texts.back().x, 66 + 57);
    EXPECT_NE(Names(ean).find("EAN13_STOP_ADDON|Group B|EAN13_SEP_ADDON|"), std::string::npos);

    EAN8 ean8;
    ASSERT_TRUE(ean8.SetCode("96385074"));
    EXPECT_EQ(ean8.ModuleCount(), 81);
    EXPECT_EQ(ean8.m_texts[1].x, 15);
    ean8.m_quietZones = false;
    ean8.Encode();
    EXPECT_EQ(ean8.ModuleCount(), 67);

    UPC_A upc;
    ASSERT_TRUE(upc.SetCode("036000291452", "90000"));
    EXPECT_EQ(upc.ModuleCount(), 113 + 47 + 5);
    EXPECT_EQ(upc.m_texts[0].x, 2);
    EXPECT_EQ(upc.m_texts[3].x, 2 + 20 + 42 + 42);
    EXPECT_EQ(upc.m_texts[4].x, upc.m_texts[3].x + 8);
    // 90000: check value (3 * 9) mod 10 = 7: parity ABABA.
    std::string addOnSets;
    bool inAddOn = false;
    for (const BarcodeBarGroup& g : upc.m_groups) {
        inAddOn = inAddOn || g.name == "UPC_A_STOP_ADDON";
        if (inAddOn && g.digit >= 0)
            addOnSets += g.name == "Group A" ? 'A' : 'B';
    }
    EXPECT_EQ(addOnSets, "ABABA");
}

TEST(EanPainters, DimensionsAndMagnification)
{
    EAN13 ean;
    ean.m_quietZones = false;
    ean.SetResolutionX(254);
    ean.SetResolutionY(254);
    ASSERT_TRUE(ean.SetCode("400638133393", nullptr));
    EXPECT_DOUBLE_EQ(ean.ModuleWidth(), 3.3);
    EXPECT_EQ(ean.TotalWidth(), 313);
    EXPECT_EQ(ean.BarHeight(), 228);
    EXPECT_EQ(ean.GuardBarHeight(), 245);
    EXPECT_EQ(ean.TextTop(), 230);
    EXPECT_EQ(ean.AddOnBarHeight(), 219);
    EXPECT_EQ(ean.AddOnBarTop(), 26);
    EXPECT_FALSE(ean.SetMagnification(2.5));
    EXPECT_EQ(ean.m_magnification, 1.0);
    EXPECT_TRUE(ean.SetMagnification(0.5));
    EXPECT_EQ(ean.TotalWidth(), 156);

    UPC_A upc;
    EXPECT_FALSE(upc.SetMagnification(0.5));
    EXPECT_TRUE(upc.SetMagnification(0.8));

    // Painted: the first bar of the guard after the 11-module quiet zone,
    // guard bars longer than the digits' bars.
    Canvas canvas(420, 300);
    ean.SetMagnification(1.0);
    ean.m_quietZones = true;
    ean.Encode();
    ean.Draw(canvas.dc, 0, 0);
    const COLORREF black = RGB(0, 0, 0);
    EXPECT_NE(canvas.At(35, 10), black);  // 10.6 modules of quiet zone
    EXPECT_EQ(canvas.At(37, 10), black);  // trunc(11 * 3.3) = 36
    EXPECT_EQ(canvas.At(37, 240), black);
    EXPECT_NE(canvas.At(37, 246), black);
    RECT ink = canvas.InkBox();
    EXPECT_EQ(ink.right, static_cast<LONG>(106 * 3.3));  // the right guard ends at module 106
}

TEST(Code128, EncodingRules)
{
    struct Case {
        const char* text;
        std::vector<int32_t> symbols;  // without check and stop
    } cases[] = {
        {"1234", {105, 102, 12, 34}},    {"12345", {105, 102, 12, 34, 100, 21}},
        {"123", {104, 102, 17, 18, 19}}, {"a1234b", {104, 102, 65, 99, 12, 34, 100, 66}},
        {"\t", {103, 102, 73}},          {"\xC0", {104, 102, 100, 32}},
        {"A", {104, 102, 33}},
    };
    for (const Case& c : cases) {
        Code128Encoder e;
        e.AddText(c.text);
        std::vector<int32_t> v = Values(e);
        ASSERT_GE(v.size(), 2u) << c.text;
        EXPECT_EQ(v.back(), -1) << c.text;  // the stop pattern
        EXPECT_EQ(std::vector<int32_t>(v.begin(), v.end() - 2), c.symbols) << c.text;
        EXPECT_EQ(v[v.size() - 2], e.m_checkValue) << c.text;
    }
    Code128Encoder a;
    a.AddText("A");
    EXPECT_EQ(a.m_checkValue, 66);
    // Texts joined by FNC1; the code set carries over.
    Code128Encoder two;
    two.AddText("AB");
    two.AddText("C");
    const std::vector<int32_t> joined = Values(two);
    EXPECT_EQ(std::vector<int32_t>(joined.begin(), joined.end() - 2),
              (std::vector<int32_t>{104, 102, 33, 34, 102, 35}));
    EXPECT_EQ(two.GetModuleCount(), 7 * 11 + 13);
}

TEST(Code128, BarsFillTheWidth)
{
    Code128Encoder e;
    e.AddText("ABC-12345");
    e.m_quietZones = false;
    // 50 mm at 120 dpi: resolution = dpi * width / (modules * m * 100).
    const double width = 5000;
    e.m_resolution = static_cast<int>(120 * width / (e.GetModuleCount() * 0.191 * 100));
    Canvas canvas(400, 60);
    e.Draw(canvas.dc, 10, 5, 40, RGB(0, 0, 128));
    RECT ink = canvas.InkBox();
    EXPECT_EQ(ink.left, 10);
    EXPECT_NEAR(ink.right - ink.left, 5000 * 120 / 2540, 3);
    EXPECT_EQ(canvas.At(10, 20), RGB(0, 0, 128));
    // With quiet zones the white field and the bars move right by ten modules.
    Canvas wide(500, 60);
    RECT field{0, 0, 500, 60};
    HBRUSH grey = CreateSolidBrush(RGB(200, 200, 200));
    FillRect(wide.dc, &field, grey);
    DeleteObject(grey);
    e.m_quietZones = true;
    e.Draw(wide.dc, 10, 5, 40, RGB(0, 0, 128));
    const int q = static_cast<int>(e.m_resolution * 10 * 0.191f / 25.4);
    EXPECT_EQ(wide.At(10, 20), RGB(255, 255, 255));
    EXPECT_EQ(wide.At(10 + q, 20), RGB(0, 0, 128));
    EXPECT_EQ(wide.At(9, 20), RGB(200, 200, 200));
}

TEST(Pdf417Painter, Widths)
{
    const int32_t zero[3][9] = {{3, 1, 1, 1, 1, 1, 3, 6}, {5, 1, 1, 1, 1, 1, 2, 5}, {2, 1, 1, 1, 1, 1, 5, 5}};
    for (int cluster = 0; cluster < 3; ++cluster)
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(PDF417CodewordWidths(0, cluster).w[k], zero[cluster][k]) << cluster << " " << k;
    const Pdf417Widths stop = PDF417CodewordWidths(931, 2);
    EXPECT_EQ(stop.w[0] + stop.w[1] + stop.w[2] + stop.w[3] + stop.w[4] + stop.w[5] + stop.w[6] + stop.w[7] + stop.w[8],
              18);
    EXPECT_EQ(PDF417CodewordWidths(930, 1).w[0], 8);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(PDF417CodewordWidths(999, 0).w[k], 0);
    // Every codeword of every cluster: four bars and four spaces over 17
    // modules, and the cluster number of its bar widths.
    for (int cluster = 0; cluster < 3; ++cluster)
        for (int32_t cw = 0; cw <= 928; ++cw) {
            const Pdf417Widths w = PDF417CodewordWidths(cw, cluster);
            int sum = 0;
            for (int k = 0; k < 8; ++k) {
                EXPECT_GE(w.w[k], 1);
                EXPECT_LE(w.w[k], 6);
                sum += w.w[k];
            }
            EXPECT_EQ(sum, 17);
            EXPECT_EQ((w.w[0] - w.w[2] + w.w[4] - w.w[6] + 9) % 9, cluster * 3) << cw;
        }
}

TEST(Pdf417Painter, DrawsRowsOfModules)
{
    CPDF417 p;
    p.m_text = "000\n";
    Canvas canvas(140, 30);
    p.Draw(canvas.dc, 10, 5, 104, 12, RGB(0, 0, 0));
    // Module width 104 / (17 + 35) = 2; start at x + 4.
    std::string row;
    for (int x = 10; x < 10 + 4 + 2 * (17 + 17 + 18) + 4; x += 2)
        row += canvas.At(x, 8) == RGB(0, 0, 0) ? '#' : '.';
    EXPECT_EQ(row, ".."
                   "########.#.#.#..."
                   "###.#.#.###......"
                   "#######.#...#.#..#"
                   "..");
    EXPECT_EQ(canvas.InkBox().top, 5);
    EXPECT_EQ(canvas.InkBox().bottom, 17);

    // No line feed: nothing. A last row without one: no stop pattern, and
    // not counted in the row height.
    Canvas none(140, 30);
    p.m_text = "000";
    p.Draw(none.dc, 10, 5, 104, 12, RGB(0, 0, 0));
    EXPECT_EQ(none.InkBox().right, 0);
    Canvas open(140, 60);
    p.m_text = "000\n000";
    p.Draw(open.dc, 10, 5, 104, 12, RGB(0, 0, 0));
    EXPECT_EQ(open.InkBox().bottom, 5 + 24);
    EXPECT_EQ(open.InkBox().right, 10 + 4 + 2 * 52);
    // Codewords above 931 paint nothing and leave x where it was.
    HDC dc = open.dc;
    HBRUSH brush = CreateSolidBrush(0);
    EXPECT_EQ(p.DrawCodeword(dc, 999, 0, 7, 0, 2, 6, brush), 7);
    EXPECT_EQ(p.DrawCodeword(dc, 930, 0, 7, 0, 2, 6, brush), 7 + 34);
    DeleteObject(brush);
}

TEST(Pdf417Painter, RowsAreAtLeastThreeModulesHigh)
{
    CPDF417 p;
    p.m_text = "000000\n000000\n000000\n";  // 2 codewords a row, 3 rows
    // Module 138 / (34 + 35) = 2, rows 6 / 3 = 2 high: the module becomes
    // 2 / 3 -> 1, and the rows 3 high.
    Canvas canvas(200, 40);
    p.Draw(canvas.dc, 0, 0, 138, 6, RGB(0, 0, 0));
    EXPECT_EQ(canvas.InkBox().bottom, 9);
    EXPECT_EQ(canvas.InkBox().right, 2 + 69);
    // Row clusters: rows 0, 1, 2 and 3 paint codeword 0 in clusters 0, 3, 6, 0.
    p.m_text = "000\n000\n000\n000\n";
    Canvas rows(80, 40);
    p.Draw(rows.dc, 0, 0, 52, 12, RGB(0, 0, 0));
    auto firstBar = [&](int y) {
        int x = 2 + 17;  // after the start pattern
        int n = 0;
        while (rows.At(x + n, y) == RGB(0, 0, 0))
            ++n;
        return n;
    };
    EXPECT_EQ(firstBar(1), 3);
    EXPECT_EQ(firstBar(4), 5);
    EXPECT_EQ(firstBar(7), 2);
    EXPECT_EQ(firstBar(10), 3);
}
