// Barcodes painted by the system's own painters, read back by independent
// readers: zbarimg for EAN, UPC-A and Code 128, ZXing for PDF417; PDF417
// symbols are also compared with libzint's module by module.
#include <gtest/gtest.h>

#include <zint.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "core/barcode/pdf417encode.h"
#include "decoders.h"
#include "ui/controls/cells/code128.h"
#include "ui/controls/cells/ean.h"
#include "ui/controls/cells/pdf417.h"
#include "ui/controls/cells/upca.h"

namespace {

// Paints each symbol on a canvas, saves it as an image and gives it to an external reader, so an
// error shared by encoder and painter still shows as text that does not read back. The reader's
// lines are sorted here, so a code and its add-on compare the same whichever is reported first.
// The last test uses no reader and compares painted pixels with libzint's modules.
std::vector<std::string> SortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Paints at 254 units per inch (modules of 3.3 pixels), with quiet zones.
template <class Symbol>
std::string PaintAndRead(Symbol& symbol, const std::string& name, const std::string& options)
{
    Canvas canvas(640, 340);
    // At 254 units per inch a millimetre is 10 pixels, so the nominal EAN module of 0.33 mm gives
    // the 3.3 pixels. Both resolutions are set before Draw, which paints with them.
    symbol.SetResolutionX(254);
    symbol.SetResolutionY(254);
    symbol.Draw(canvas.dc, 30, 60);
    return ZbarRead(SaveCanvas(canvas, name), options);
}

std::string Code128Read(const std::vector<std::string>& texts, const std::string& name, bool bytes)
{
    Code128Encoder code;
    for (const std::string& t : texts)
        code.AddText(t.c_str());
    code.m_resolution = 400;  // 3 pixels a module
    // The width follows the module count, so the canvas can be made only after all texts are
    // added. Painting starts at x = 20, and the rest of the 160 extra pixels stays blank on the
    // right.
    Canvas canvas(code.GetModuleCount() * 3 + 160, 120);
    code.Draw(canvas.dc, 20, 10, 100, RGB(0, 0, 0));
    const std::string png = SaveCanvas(canvas, name);
    return bytes ? RunCommand("ZXingReader -bytes -format Code128 '" + png + "' 2>/dev/null") : ZbarRead(png);
}

// A PDF417 symbol painted from the encoder's rows with modules of `module`
// pixels.
struct PaintedPdf417 {
    // The text is encoded twice with the same arguments: once into the rows that the painter
    // draws, and once into the symbol whose column and row counts give the size.
    PaintedPdf417(const std::string& text, int32_t level, int32_t columns, int module)
    {
        int32_t code = -1;
        CString rows = Pdf417Encode(text.data(), static_cast<int32_t>(text.size()), 'x', level, columns, &code);
        EXPECT_TRUE(code == 0 || code == 10) << code;
        Pdf417EncodeSymbol(reinterpret_cast<const unsigned char*>(text.data()), text.size(), level, columns, &symbol);
        // A codeword is 17 modules wide; the 2 stands for the row indicators on either side, and
        // the start and stop patterns take 17 + 18 = 35. Four columns make (4 + 2) * 17 + 35 = 137
        // modules.
        width = ((symbol.columns + 2) * 17 + 35) * module;
        canvas = std::make_unique<Canvas>(width + 40, symbol.rows * 3 * module + 40);
        painter.m_text = rows;
        painter.Draw(canvas->dc, 20, 20, width, symbol.rows * 3 * module, RGB(0, 0, 0));
    }
    Pdf417Symbol symbol;
    int width = 0;
    std::unique_ptr<Canvas> canvas;
    CPDF417 painter;
};

}  // namespace

TEST(BarcodeDecode, EanAndUpcReadBackWithTheirAddOns)
{
    // Codes one digit short get their check digit: for 9638507 the weighted sum is 3 * 24 + 14 =
    // 86, so 4 is added. Complete codes read back as given. The expected lines must be in sorted
    // order.
    struct Case {
        const char* kind;
        const char* code;
        const char* addOn;
        std::vector<std::string> read;
    } cases[] = {
        {"ean13", "400638133393", nullptr, {"4006381333931"}},
        {"ean13", "5901234123457", "12", {"12", "5901234123457"}},
        {"ean13", "9780201379624", "52495", {"52495", "9780201379624"}},
        {"ean8", "9638507", nullptr, {"96385074"}},
        {"ean8", "55123457", nullptr, {"55123457"}},
        {"upca", "03600029145", nullptr, {"036000291452"}},
        {"upca", "012345678905", "07", {"012345678905", "07"}},
        {"upca", "036000291452", "90000", {"036000291452", "90000"}},
    };
    // A UPC-A symbol is also an EAN-13 with a leading 0, so upca is enabled to have its 12 digits
    // reported.
    const std::string options = "-Sean2.enable -Sean5.enable -Supca.enable";
    for (const Case& c : cases) {
        std::string read;
        const std::string name = std::string(c.kind) + "_" + c.code;
        if (std::string(c.kind) == "ean13") {
            EAN13 ean;
            ASSERT_TRUE(ean.SetCode(c.code, c.addOn));
            read = PaintAndRead(ean, name, options);
        } else if (std::string(c.kind) == "ean8") {
            EAN8 ean;
            ASSERT_TRUE(ean.SetCode(c.code));
            read = PaintAndRead(ean, name, options);
        } else {
            UPC_A upc;
            ASSERT_TRUE(upc.SetCode(c.code, c.addOn));
            read = PaintAndRead(upc, name, options);
        }
        EXPECT_EQ(SortedLines(read), c.read) << name;
    }
}

TEST(BarcodeDecode, Code128ReadsBackEverySymbolValue)
{
    std::string printable;
    for (int c = 32; c < 127; ++c)
        printable += static_cast<char>(c);
    std::string pairs;
    // Writes the pairs 00 to 99 one after another, 200 digits in all.
    for (int v = 0; v < 100; ++v)
        pairs += std::to_string(v / 10) + std::to_string(v % 10);
    EXPECT_EQ(Code128Read({printable}, "c128_printable", false), printable);
    EXPECT_EQ(Code128Read({pairs}, "c128_pairs", false), pairs);
    EXPECT_EQ(Code128Read({"a1234b"}, "c128_mixed", false), "a1234b");
    // Set A (control characters), DEL and FNC4 bytes; texts joined by FNC1
    // (the reader's group separator).
    std::string controls;
    // Starts at 1 because AddText is given a C string, which a zero byte would end.
    for (int c = 1; c < 32; ++c)
        controls += static_cast<char>(c);
    EXPECT_EQ(Code128Read({"A" + controls + "Z\x7F"}, "c128_controls", true), "A" + controls + "Z\x7F");
    EXPECT_EQ(Code128Read({"\xC0\xE9x"}, "c128_fnc4", true), "\xC0\xE9x");
    // The literal is split after \x1D because the escape would otherwise swallow the hex digits
    // 10ABC that follow.
    EXPECT_EQ(Code128Read({"0101234", "10ABC"}, "c128_gs1", false), std::string("0101234\x1D") + "10ABC");
}

TEST(BarcodeDecode, Pdf417ReadsBackItsBytes)
{
    // The fifth text begins with a zero byte, so its length of 5 is passed explicitly; the plain
    // constructor would stop at once.
    const std::string texts[] = {
        "HELLO WORLD",
        "Invoice #12345, total: 1 500.00 RUB; paid! (see [note] ~ok?)",
        std::string(120, '7'),
        "Счёт-фактура № 17 от 01.02.2024",
        std::string("\x00\x01\xFE\xFF\x80", 5) + "abc123456789012345",
        "mixed CASE text\twith\r\nline breaks",
    };
    int i = 0;
    for (const std::string& text : texts) {
        PaintedPdf417 p(text, -1, 0, 3);
        const std::string png = SaveCanvas(*p.canvas, "pdf417_" + std::to_string(i++));
        EXPECT_EQ(RunCommand("ZXingReader -bytes -format PDF417 '" + png + "' 2>/dev/null"), text) << text;
    }
}

TEST(BarcodeDecode, Pdf417MatchesZintModuleByModule)
{
    const std::string texts[] = {std::string(90, '3') + "1415926535", "HELLO WORLD 2024", "ABCDEFGHIJ"};
    for (const std::string& text : texts) {
        // Level and columns are fixed here and for zint alike, so that both build the same layout.
        // One pixel per module lets pixels be compared directly.
        PaintedPdf417 p(text, 3, 4, 1);
        zint_symbol* z = ZBarcode_Create();
        z->symbology = BARCODE_PDF417;
        z->option_1 = 3;
        z->option_2 = 4;
        // Codes below ZINT_ERROR are warnings and still leave a usable symbol.
        ASSERT_LT(
            ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size())),
            ZINT_ERROR);
        // Rows and width are checked first because the loops below use zint's size to index the
        // painted canvas.
        ASSERT_EQ(z->rows, p.symbol.rows) << text;
        ASSERT_EQ(z->width, p.width) << text;  // the painter adds two modules on the left
        int differing = 0;
        for (int r = 0; r < z->rows; ++r)
            for (int x = 0; x < z->width; ++x) {
                // Eight modules share a byte, lowest bit first: module 10 is bit 2 of byte 1.
                const bool zintBar = (z->encoded_data[r][x >> 3] >> (x & 7)) & 1;
                // Each row is 3 pixels high and its middle one is sampled: row 2 is read at y = 20
                // + 6 + 1 = 27.
                const bool ourBar = p.canvas->At(20 + 2 + x, 20 + r * 3 + 1) == RGB(0, 0, 0);
                differing += zintBar != ourBar;
            }
        EXPECT_EQ(differing, 0) << text;
        ZBarcode_Delete(z);
    }
}
