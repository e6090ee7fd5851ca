// Barcodes in cells: the kind (or the automatic choice), scaling to the
// cell's content rectangle for screen or printer, the system's own
// painters, Data Matrix and QR symbols through libzint, and plain text for
// what cannot be encoded.
#include <zint.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/kernel/muldiv.h"
#include "ui/controls/cells/cell.h"
#include "ui/controls/cells/cellpaintinfo.h"
#include "ui/controls/cells/code128.h"
#include "ui/controls/cells/ean.h"
#include "ui/controls/cells/pdf417.h"
#include "ui/controls/cells/upca.h"
#include "ui/framework/fontinfo.h"

namespace {

// Paints a cell's text as a barcode, reaching the painter through one switch on the kind. EAN and
// UPC-A symbols are encoded twice, once to learn their size and once at the resolution that makes
// them fill the content rectangle; Code 128 computes its resolution directly from its module
// count. The matrix kinds are rendered to a bitmap, which is lent to the paint info as if it were
// the cell's picture and goes through DrawImage. A text that an EAN or UPC-A encoder refuses is
// handed to DrawText instead.
constexpr double kEncodingResolution = 10000000.0;
constexpr uint32_t kFlagHumanReadable = 1u << 7;

// The length of the main code of a text that may carry a 2- or 5-digit
// add-on: a text longer than the full code splits after the full code when
// the rest has 2 or 5 characters, else one character before it.
size_t MainCodeLength(size_t n, size_t full)
{
    // With full = 13, 15 characters split as 13 + 2 and 18 as 13 + 5, while 14 split as 12 + 2 and
    // 17 as 12 + 5. Other lengths are split too (16 gives 12 + 4), and it is left to SetCode to
    // refuse them.
    if (n <= full)
        return n;
    return n == full + 2 || n == full + 5 ? full : full - 1;
}

bool AllDigits(const char* text, size_t n)
{
    // An empty text passes as all digits, and with n = 0 the pointer is not read, so
    // ChooseBarcodeKind may pass a null text.
    for (size_t i = 0; i < n; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

const LOGFONTA& CellFont(const CCellPaintInfo* info)
{
    // Static, because the function returns a reference into it that must outlive the call.
    static const CGFontInfo systemFont;
    return (info->font ? *info->font : systemFont).m_logFont;
}

// Device resolutions the symbol is scaled for: the reference DC's when
// printing (at least 0.1), else 120 dots per inch.
double Dpi(const CCellPaintInfo* info, int index)
{
    if (!info->printing || !info->referenceDC)
        return 120;
    return std::max(0.1, static_cast<double>(GetDeviceCaps(info->referenceDC, index)));
}

// Scales an EAN or UPC-A symbol to the content rectangle and paints it.
void ScaleAndDraw(CEanSymbol& symbol, HDC dc, const RECT* cell, const CCellPaintInfo* info, bool readable)
{
    // The content rectangle is in hundredths of a millimetre, hence the 2540 per inch below and
    // the factors of 100 at the scales.
    const double width = info->contentRect.right - info->contentRect.left;
    double height = info->contentRect.bottom - info->contentRect.top;
    if (readable) {
        // The line of digits takes its height from the bars. It must be measured on the same
        // device whose resolution converts it: 20 pixels at 120 dots per inch become MulDiv(20,
        // 2540, 120) = 423, or 4.23 mm.
        HDC measureDC = info->printing && info->referenceDC ? info->referenceDC : dc;
        const SIZE digits = MeasureTextWithFont(&CellFont(info), measureDC, nullptr);
        const int dpiY =
            info->printing && info->referenceDC ? GetDeviceCaps(info->referenceDC, LOGPIXELSY) : info->screenDpiY;
        height -= MulDiv(digits.cy, 2540, dpiY);
    }
    symbol.m_quietZones = readable;
    // The first encoding serves as a measurement. At so high a resolution, rounding to whole dots
    // hardly matters, and dividing the dots by the resolution gives inches, times 25.4
    // millimetres.
    symbol.m_resolutionX = kEncodingResolution;
    symbol.m_resolutionY = kEncodingResolution;
    symbol.m_magnification = 1.0;
    symbol.Encode();
    const double barMm = symbol.BarHeight() * 25.4 / kEncodingResolution;
    const double widthMm = symbol.TotalWidth() * 25.4 / kEncodingResolution;
    // Both sizes are divisors below. Callers still count this as painted, so no plain text
    // replaces the symbol.
    if (barMm <= 0 || widthMm <= 0)
        return;
    // Content 5000 wide is 50 mm; a symbol measured at 25 mm gives sx = 2. At 120 dots per inch it
    // is then encoded for 240, which takes twice the dots. The two directions scale independently,
    // so the symbol's proportions may change.
    const double sx = width / (widthMm * 100), sy = height / (barMm * 100);
    symbol.m_resolutionX = static_cast<int>(Dpi(info, LOGPIXELSX) * sx);
    symbol.m_resolutionY = static_cast<int>(Dpi(info, LOGPIXELSY) * sy);
    // The size follows from the resolution at encoding, so the new values need a second pass
    // before Draw.
    symbol.Encode();
    if (readable) {
        symbol.m_showText = true;
        symbol.SetFont(&CellFont(info));
    }
    symbol.Draw(dc, cell->left, cell->top);
}

// A 24-bit BMP file image of a Zint bitmap (rows of red, green, blue).
std::vector<uint8_t> BitmapFileImage(const zint_symbol* z)
{
    const int w = z->bitmap_width, h = z->bitmap_height;
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels need 15 bytes and take 16.
    const int stride = (w * 3 + 3) / 4 * 4;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    const size_t size = sizeof file + sizeof info + static_cast<size_t>(stride) * h;
    // Stored low byte first, this is the "BM" signature that opens a BMP file.
    file.bfType = 0x4D42;
    file.bfSize = static_cast<DWORD>(size);
    file.bfOffBits = sizeof file + sizeof info;
    info.biSize = sizeof info;
    info.biWidth = w;
    info.biHeight = h;
    info.biPlanes = 1;
    info.biBitCount = 24;
    // Zero filling also gives the padding at the row ends a defined value.
    std::vector<uint8_t> out(size, 0);
    std::memcpy(out.data(), &file, sizeof file);
    std::memcpy(out.data() + sizeof file, &info, sizeof info);
    uint8_t* pixels = out.data() + file.bfOffBits;
    for (int y = 0; y < h; ++y) {
        const unsigned char* src = z->bitmap + static_cast<size_t>(y) * w * 3;
        // A positive biHeight means rows run from the bottom up, so of 3 rows the bitmap's first
        // is written last, at index 2.
        uint8_t* row = pixels + static_cast<size_t>(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            // BMP pixels are blue, green, red, so the outer two bytes change places.
            row[x * 3 + 0] = src[x * 3 + 2];
            row[x * 3 + 1] = src[x * 3 + 1];
            row[x * 3 + 2] = src[x * 3 + 0];
        }
    }
    return out;
}

}  // namespace

int32_t CCell::ChooseBarcodeKind(const char* text)
{
    // A null text counts as empty and ends at Code 128.
    const size_t n = text ? std::strlen(text) : 0;
    if (!AllDigits(text, n))
        return kBarcodeCode128;
    int d[13];
    // Stops at 13 to stay inside the array. Digits past n stay unset, so each branch below reads d
    // only after testing the exact length.
    for (size_t i = 0; i < n && i < 13; ++i)
        d[i] = text[i] - '0';
    if (n == 12) {
        // For 036000291452 the sums are 14 and 16, 3 * 14 + 16 = 58, and 10 - 8 = 2 matches the
        // last digit. The outer % 10 turns a result of 10 into 0.
        const int odd = d[0] + d[2] + d[4] + d[6] + d[8] + d[10], even = d[1] + d[3] + d[5] + d[7] + d[9];
        return d[11] == (10 - (3 * odd + even) % 10) % 10 ? kBarcodeUpcA : kBarcodeCode128;
    }
    if (n == 13) {
        // Here the check digit is part of the sum, which must be a multiple of 10: 4006381333931
        // gives 20 + 3 * 23 + 1 = 90.
        int sum = d[12];
        for (int i = 0; i < 12; ++i)
            sum += i % 2 ? 3 * d[i] : d[i];
        return sum % 10 == 0 ? kBarcodeEan : kBarcodeCode128;
    }
    if (n == 8) {
        // With 8 digits the weight 3 falls on the first digit, not the second: 96385074 gives 3 *
        // 24 + 18 = 90.
        const int sum = 3 * (d[0] + d[2] + d[4] + d[6]) + d[1] + d[3] + d[5] + d[7];
        return sum % 10 == 0 ? kBarcodeEan : kBarcodeCode128;
    }
    return kBarcodeCode128;
}

void CCell::DrawBarcode(const char* text, HDC dc, const RECT* cell, const RECT* picture, CCellPaintInfo* info) const
{
    (void)picture;
    if (!text || !*text || !dc || !cell || !info)
        return;
    // A kind set on the cell is used without the check digit test above; that test guides the
    // automatic choice alone.
    int32_t kind = GetBarcodeKind();
    if (kind == kBarcodeAuto)
        kind = ChooseBarcodeKind(text);
    // Only the EAN and UPC-A painters report a refusal; the others return nothing and count as
    // painted. An unlisted kind ends as plain text.
    bool painted = true;
    switch (kind) {
    case kBarcodeEan: painted = DrawEAN(text, dc, cell, info); break;
    case kBarcodeUpcA: painted = DrawUPCA(text, dc, cell, info); break;
    case kBarcodeCode128: DrawCode128(text, dc, cell, info); break;
    case kBarcodePdf417: DrawPDF417(text, dc, cell, info); break;
    case kBarcodeDataMatrix: DrawDataMatrix(text, dc, cell, info); break;
    case kBarcodeQr: DrawQRCode(text, dc, cell, info); break;
    case kBarcodeMicroQr: DrawMicroQR(text, dc, cell, info); break;
    default: painted = false; break;
    }
    if (!painted) {
        const RECT none{0, 0, 0, 0};
        DrawText(text, dc, cell, &none, info);
    }
}

bool CCell::DrawEAN(const char* text, HDC dc, const RECT* cell, CCellPaintInfo* info) const
{
    const size_t n = std::strlen(text);
    const bool readable = m_flags & kFlagHumanReadable;
    // 7 or 8 characters go whole to EAN-8; other lengths are tried as EAN-13 with an optional
    // add-on.
    if (n == 7 || n == 8) {
        EAN8 ean;
        if (!ean.SetCode(text))
            return false;
        ScaleAndDraw(ean, dc, cell, info, readable);
        return true;
    }
    const size_t main = MainCodeLength(n, 13);
    // The main code must be copied to end it early, while the add-on can point into the text,
    // whose end it shares.
    const CString code(text, static_cast<int>(main));
    EAN13 ean;
    if (!ean.SetCode(code, n > main ? text + main : nullptr))
        return false;
    ScaleAndDraw(ean, dc, cell, info, readable);
    return true;
}

bool CCell::DrawUPCA(const char* text, HDC dc, const RECT* cell, CCellPaintInfo* info) const
{
    const size_t n = std::strlen(text);
    // 14 characters split as 12 + 2, 13 as 11 + 2.
    const size_t main = MainCodeLength(n, 12);
    const CString code(text, static_cast<int>(main));
    UPC_A upc;
    if (!upc.SetCode(code, n > main ? text + main : nullptr))
        return false;
    ScaleAndDraw(upc, dc, cell, info, m_flags & kFlagHumanReadable);
    return true;
}

void CCell::DrawCode128(const char* text, HDC dc, const RECT* cell, CCellPaintInfo* info) const
{
    Code128Encoder code;
    code.AddText(text);
    const double width = info->contentRect.right - info->contentRect.left;
    // 100 modules of 0.25 mm make 25 mm, so content 5000 wide gives s = 2. Only the width is
    // scaled this way; the height is the cell's own.
    const double s = width / (code.GetModuleCount() * code.m_moduleWidth * 100);
    code.m_resolution = static_cast<int>(Dpi(info, LOGPIXELSX) * s);
    code.m_quietZones = m_flags & kFlagHumanReadable;
    code.Draw(dc, cell->left, cell->top, cell->bottom - cell->top, info->textColor);
}

void CCell::DrawPDF417(const char* text, HDC dc, const RECT* cell, CCellPaintInfo* info) const
{
    CPDF417 symbol;
    symbol.m_text = text;
    // Unlike the linear codes, this symbol is given the cell rectangle for its size, not the
    // content rectangle.
    symbol.Draw(dc, cell->left, cell->top, cell->right - cell->left, cell->bottom - cell->top, info->textColor);
}

void CCell::DrawZintSymbol(const char* text, HDC dc, const RECT* cell, CCellPaintInfo* info, int32_t symbology) const
{
    if (!text || !*text)
        return;
    zint_symbol* z = ZBarcode_Create();
    if (!z)
        return;
    z->symbology = symbology;
    z->option_1 = 0;
    z->option_2 = 0;
    // The buffer can be rendered only after a successful encoding. Any nonzero result, Zint's
    // warnings included, leaves the cell without a symbol.
    if (ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(text), static_cast<int>(std::strlen(text))) == 0 &&
        ZBarcode_Buffer(z, 0) == 0 && z->bitmap && z->bitmap_width > 0 && z->bitmap_height > 0) {
        // info->pictureData will point into this vector, so it has to live until DrawImage returns
        // and the old pointer is back.
        const std::vector<uint8_t> image = BitmapFileImage(z);
        const CCellPaintInfo saved = *info;
        info->pictureData = image.data();
        info->pictureSize = image.size();
        info->pictureNumber = 0;
        // With strip -1 the picture number names the strip, so PrepareImage loads the image as
        // strip 0.
        info->pictureStrip = -1;
        info->pictureIsFileImage = true;
        // Mode 1 keeps the proportions, so square modules stay square in an oblong cell.
        info->stretchMode = 1;
        DrawImage(dc, cell, info, nullptr);
        info->pictureData = saved.pictureData;
        info->pictureSize = saved.pictureSize;
        info->pictureNumber = saved.pictureNumber;
        info->pictureStrip = saved.pictureStrip;
        info->pictureIsFileImage = saved.pictureIsFileImage;
        info->stretchMode = saved.stretchMode;
    }
    // Reached whether or not encoding worked, so the symbol is released on both paths.
    ZBarcode_Delete(z);
}

void CCell::DrawDataMatrix(const char* text, HDC dc, const RECT* cell, CCellPaintInfo* info) const
{
    DrawZintSymbol(text, dc, cell, info, BARCODE_DATAMATRIX);
}

void CCell::DrawQRCode(const char* text, HDC dc, const RECT* cell, CCellPaintInfo* info) const
{
    DrawZintSymbol(text, dc, cell, info, BARCODE_QRCODE);
}

void CCell::DrawMicroQR(const char* text, HDC dc, const RECT* cell, CCellPaintInfo* info) const
{
    DrawZintSymbol(text, dc, cell, info, BARCODE_MICROQR);
}
