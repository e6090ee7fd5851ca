// Barcode cells: the automatic choice, add-on splitting, scaling to the
// content rectangle, plain text for what cannot be encoded, and every kind
// read back by an independent reader.
#include <gtest/gtest.h>

#include <string>

#include "cell_fixture.h"
#include "core/barcode/pdf417encode.h"
#include "decoders.h"

namespace {

// A barcode cell of the kind at (20, 20) on a white canvas with room
// around it for quiet zones.
struct BarcodeCell {
    BarcodeCell(int32_t kind, const std::string& text, int w, int h, bool readable = false)
        : value(text),
          canvas(w + 80, h + 80)
    {
        cell.SetContentKind(kCellBarcode);
        cell.m_flags = static_cast<uint32_t>(kind) | (readable ? 0x80u : 0u);
        cell.SetContent(&value.node);
        f.At(20, 20, w, h);
        f.info.backColor = RGB(255, 255, 255);
    }
    void Draw() { cell.Draw(canvas.dc, 0, &f.info); }
    std::string Png(const std::string& name) { return SaveCanvas(canvas, name); }
    TextValue value;
    PaintFixture f;
    CCell cell;
    Canvas canvas;
};

}  // namespace

TEST(CellBarcode, AutomaticChoice)
{
    struct Case {
        const char* text;
        int32_t kind;
    } cases[] = {
        {"4006381333931", kBarcodeEan},    {"4006381333932", kBarcodeCode128}, {"036000291452", kBarcodeUpcA},
        {"036000291453", kBarcodeCode128}, {"96385074", kBarcodeEan},          {"96385075", kBarcodeCode128},
        {"9638507A", kBarcodeCode128},     {"12345", kBarcodeCode128},         {"", kBarcodeCode128},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCell::ChooseBarcodeKind(c.text), c.kind) << c.text;
}

TEST(CellBarcode, EveryKindReadsBack)
{
    struct Case {
        int32_t kind;
        std::string text;
        int w, h;
        const char* reader;  // zbar, dmtx, zxing:<format>
        std::string read;
    } cases[] = {
        {kBarcodeEan, "400638133393112", 320, 110, "zbar", "12\n4006381333931"},
        {kBarcodeEan, "40063813339312", 320, 110, "zbar", "12\n4006381333931"},
        {kBarcodeEan, "96385074", 200, 90, "zbar", "96385074"},
        {kBarcodeUpcA, "03600029145290000", 320, 110, "zbar", "036000291452\n90000"},
        {kBarcodeAuto, "4006381333931", 300, 100, "zbar", "4006381333931"},
        {kBarcodeAuto, "Invoice 17/2024", 420, 80, "zbar", "Invoice 17/2024"},
        {kBarcodeCode128, "ABC-12345678", 300, 80, "zbar", "ABC-12345678"},
        {kBarcodeDataMatrix, "Data Matrix 2024", 120, 120, "dmtx", "Data Matrix 2024"},
        {kBarcodeQr, "https://example.com/?q=17", 150, 150, "zbar", "https://example.com/?q=17"},
        {kBarcodeMicroQr, "12345", 100, 100, "zxing:MicroQRCode", "12345"},
    };
    int i = 0;
    for (const Case& c : cases) {
        BarcodeCell b(c.kind, c.text, c.w, c.h, c.kind <= kBarcodeUpcA);
        b.Draw();
        const std::string png = b.Png("cell_barcode_" + std::to_string(i++));
        std::string read;
        const std::string reader = c.reader;
        if (reader == "zbar")
            read = ZbarRead(png, "-Sean2.enable -Sean5.enable -Supca.enable");
        else if (reader == "dmtx")
            read = DmtxRead(png);
        else
            read = RunCommand("ZXingReader -bytes -format " + reader.substr(6) + " '" + png + "' 2>/dev/null");
        // Readers list add-ons as symbols of their own, in either order.
        if (read.find('\n') != std::string::npos && read != c.read) {
            const size_t nl = read.find('\n');
            read = read.substr(nl + 1) + "\n" + read.substr(0, nl);
        }
        EXPECT_EQ(read, c.read) << c.kind << " " << c.text << " " << png;
    }

    // PDF417 cells paint codeword rows.
    int32_t code = -1;
    const CString rows = Pdf417Encode("Накладная 17", 12, 'x', 2, 4, &code);
    BarcodeCell pdf(kBarcodePdf417, rows.GetText(), (6 * 17 + 35) * 2, 60);
    pdf.Draw();
    EXPECT_EQ(RunCommand("ZXingReader -bytes -format PDF417 '" + pdf.Png("cell_pdf417") + "' 2>/dev/null"),
              "Накладная 17");
}

TEST(CellBarcode, SymbolsFillTheContentRectangle)
{
    // EAN-13 fills the cell's width, quiet zones included.
    BarcodeCell ean(kBarcodeEan, "4006381333931", 226, 80, true);
    ean.Draw();
    int first = -1, last = -1;
    for (int x = 0; x < ean.canvas.w; ++x)
        if (ean.canvas.At(x, 25) == RGB(0, 0, 0)) {
            first = first < 0 ? x : first;
            last = x;
        }
    EXPECT_NEAR(first, 20 + 226 * 11 / 113, 2);      // after the 11-module quiet zone
    EXPECT_NEAR(last + 1, 20 + 226 * 106 / 113, 2);  // the last bar ends at module 106 of 113
    // Code 128 without quiet zones spans the width; with them it passes the
    // cell's right edge, which the clip lets through.
    BarcodeCell code(kBarcodeCode128, "CODE128", 200, 40);
    code.Draw();
    EXPECT_EQ(code.canvas.InkBox().left, 20);
    EXPECT_NEAR(code.canvas.InkBox().right, 220, 2);
    BarcodeCell quiet(kBarcodeCode128, "CODE128", 200, 40, true);
    quiet.Draw();
    EXPECT_GT(quiet.canvas.InkBox().right, 225);
    // For a 300-dpi printer the same content rectangle gives 2.5 times the
    // pixels.
    BarcodeCell printed(kBarcodeCode128, "CODE128", 200, 40);
    Canvas printer(700, 200);
    SetDCResolution(printer.dc, 300, 300);
    printed.f.info.printing = true;
    printed.f.info.referenceDC = printer.dc;
    printed.f.info.height = 100;
    printed.cell.Draw(printer.dc, 0, &printed.f.info);
    EXPECT_NEAR(printer.InkBox().right - printer.InkBox().left, 500, 3);
    EXPECT_EQ(ZbarRead(SaveCanvas(printer, "cell_code128_printed")), "CODE128");
}

TEST(CellBarcode, WhatCannotBeEncodedIsText)
{
    // A refused EAN code and an unknown kind are drawn as cell text.
    auto asText = [](const std::string& text) {
        PaintFixture f;
        TextValue value(text);
        CCell cell;
        cell.SetContent(&value.node);
        f.At(20, 20, 200, 40);
        Canvas canvas(280, 120);
        cell.Draw(canvas.dc, 0, &f.info);
        return canvas.InkBox();
    };
    for (int32_t kind : {0, 1, 9}) {
        BarcodeCell b(kind, "12345", 200, 40);
        b.Draw();
        const RECT drawn = b.canvas.InkBox(), text = asText("12345");
        EXPECT_EQ(drawn.left, text.left) << kind;
        EXPECT_EQ(drawn.right, text.right) << kind;
        EXPECT_EQ(drawn.bottom, text.bottom) << kind;
    }
    // A symbol Zint refuses (Micro QR holds at most 35 digits): background
    // and borders only.
    BarcodeCell b(kBarcodeMicroQr, std::string(60, '7'), 100, 100);
    b.f.info.fillBackground = true;
    b.f.info.backColor = RGB(250, 240, 200);
    b.f.info.leftBorder = RGB(0, 0, 200);
    b.cell.SetBorderStyle(0, 1);
    b.Draw();
    for (int y = 0; y < b.canvas.h; ++y)
        for (int x = 0; x < b.canvas.w; ++x) {
            const COLORREF c = b.canvas.At(x, y);
            ASSERT_TRUE(c == RGB(255, 255, 255) || c == RGB(250, 240, 200) || c == RGB(0, 0, 200)) << x << "," << y;
        }
}
