// Report cells painted onto an image surface, in one run:
//   text: 10,000 cells whose texts carry markup (a colour change and a
//     bold word), laid out and painted by CCell::Draw, beside the same
//     texts (markup removed) drawn with plain cairo in the same font and
//     colours, each piece where the cell put it;
//   barcodes: 1,000 barcode cells (EAN-13, Code 128 and PDF417 from
//     codeword rows) painted by CCell::Draw, beside plain cairo filling the
//     same bars as rectangles from bar lists made beforehand;
//   goal: each within 1.5 x of plain cairo (CPU time of this thread).
// An optional argument sets the number of text cells (barcode cells are a
// tenth of it).
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/bench_timing.h"
#include "bench/common/bench_size.h"
#include "core/barcode/pdf417encode.h"
#include "core/base/btree.h"
#include "platform/gdi/wingdi.h"
#include "platform/kernel/codepage.h"
#include "ui/controls/cells/cell.h"
#include "ui/controls/cells/cellpaintinfo.h"
#include "ui/framework/fontinfo.h"

namespace {

constexpr int kWidth = 1600, kHeight = 900;
// Eight columns of 200 fill the 1600 pixels of width, and 40 rows of 22 take 880 of the 900 in
// height, so a full grid of cells stays on the surface.
constexpr int kColumns = 8, kRows = 40, kCellW = 200, kCellH = 22;
int g_textCells = 10000, g_barcodeCells = 1000;  // set from the size argument

// The node points into text of the same object. A short std::string keeps its characters inside
// itself, so moving or copying a Value would leave the node pointing at the old place.
struct Value {
    std::string text;
    CBTreeNode node;
};

std::vector<Value>& MakeValues(std::vector<Value>& values, const std::vector<std::string>& texts)
{
    // The vector gets its full size before any pointer is taken; growing it later would move the
    // strings and break the nodes.
    values.resize(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        values[i].text = texts[i];
        values[i].node.type = CBTreeNode::kText;
        values[i].node.data = values[i].text.data();
        // The length is in bytes and leaves out the terminator.
        values[i].node.size = static_cast<int32_t>(values[i].text.size());
    }
    return values;
}

// "Счёт № N от DD.MM.2026, {red}сумма{black} S руб. {bold}оплачен"
void CellText(int i, std::string* markup, std::string pieces[3])
{
    // The markup is put together from the same three pieces that plain cairo draws, so both sides
    // paint the same letters. For i = 1 the number is 10007 and the sum 101,01. The first two
    // pieces end in a blank, as the markup adds none between them.
    char number[64], sum[64];
    std::snprintf(number, sizeof number, "Счёт %05d ", 10000 + i * 7);
    std::snprintf(sum, sizeof sum, "%d,%02d ", 100 + i % 9000, i % 100);
    pieces[0] = number;
    pieces[1] = std::string("сумма ") + sum;
    pieces[2] = "оплачен";
    *markup = pieces[0] + "{\\forecolor(200,0,0)\\}" + pieces[1] + "{\\forecolor(0,0,0)\\}{\\font(,9,1)\\}" + pieces[2];
}

// Owns the image and a device context drawing on it, so the cells (through dc) and plain cairo
// (through surface) paint the same pixels. A copy would release both twice.
struct Surface {
    Surface() : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight))
    {
        dc = CreateSurfaceDC(surface, 0, 0, nullptr);
    }
    ~Surface()
    {
        // The context draws on the surface, so it goes first.
        DeleteDC(dc);
        cairo_surface_destroy(surface);
    }
    void Clear()
    {
        // A short-lived cairo context of its own, so the white source colour does not carry over
        // into other drawing.
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    cairo_surface_t* surface;
    HDC dc;
};

// The median of five timings in the thread's CPU time: both sides run on
// this thread, and other work on the machine does not count against either.
template <class Run>
double MedianOf(Run run)
{
    run();  // caches warm
    // With the warming pass above, each side does its work six times, of which five are timed.
    return bench::MedianCpu(5, run);
}

}  // namespace

int main(int argc, char** argv)
{
    g_textCells = static_cast<int>(bench::SizeArgument(argc, argv, 10000));
    // At least one barcode cell is kept, so a size argument below 10 still gives that half of the
    // benchmark something to time.
    g_barcodeCells = std::max(1, g_textCells / 10);
    Surface s;
    CGFontInfo font;
    font.Set("Arial", 9, false, false, false, false, RUSSIAN_CHARSET);

    // ---- text cells ----
    std::vector<std::string> markup(g_textCells);
    std::vector<std::array<std::string, 3>> pieces(g_textCells);
    for (int i = 0; i < g_textCells; ++i) {
        std::string p[3];
        CellText(i, &markup[static_cast<size_t>(i)], p);
        // cairo_show_text takes UTF-8, while the cells get the text in code page 1251. The
        // conversion is done here so that it does not count in the peer's time.
        for (int k = 0; k < 3; ++k)
            pieces[static_cast<size_t>(i)][static_cast<size_t>(k)] = Cp1251ToUtf8(p[k]);
    }
    std::vector<Value> values;
    MakeValues(values, markup);
    std::vector<CCell> cells(g_textCells);
    for (int i = 0; i < g_textCells; ++i) {
        // Each cell is handed the address of a node, so values must stay in place and unresized
        // for as long as the cells are drawn.
        cells[static_cast<size_t>(i)].SetContent(&values[static_cast<size_t>(i)].node);
        cells[static_cast<size_t>(i)].SetAlignment(1);
    }
    CCellPaintInfo info;
    info.font = &font;
    info.textColor = 0;
    info.backColor = RGB(255, 255, 255);
    // 8 x 40 = 320 cells fill a frame; 10,000 cells therefore make 32 frames, the last one partly
    // filled.
    const int perFrame = kColumns * kRows;
    auto paintCells = [&] {
        for (int i = 0; i < g_textCells; ++i) {
            // A new frame starts on a white surface. The peer clears at the same indexes, so the
            // cost of clearing falls on both.
            if (i % perFrame == 0)
                s.Clear();
            // Cells run along the rows: i = 330 has slot 10, which is column 2 of row 1, at x =
            // 400 and y = 22.
            const int slot = i % perFrame;
            info.x = (slot % kColumns) * kCellW;
            info.y = (slot / kColumns) * kCellH;
            info.width = kCellW;
            info.height = kCellH;
            cells[static_cast<size_t>(i)].Draw(s.dc, 0, &info);
        }
    };
    // Where the cells put each piece: measured once, outside the timing.
    TEXTMETRICA tm{};
    // The same LOGFONT as the cells' base font is selected to learn its metrics, which the cairo
    // side needs to match size and baseline.
    HFONT regular = CreateFontIndirectA(&font.m_logFont);
    SelectObject(s.dc, regular);
    GetTextMetricsA(s.dc, &tm);
    SIZE head{}, sum{};
    char face[LF_FACESIZE] = {};
    // Asks for the face the context really selected, which can differ from the requested name when
    // a substitute is used; cairo is then given that same face.
    GetTextFaceA(s.dc, sizeof face, face);
    // Cairo's font size is the em size, which in GDI terms is the height less the internal
    // leading.
    const double em = tm.tmHeight - tm.tmInternalLeading;
    auto plainCairo = [&] {
        cairo_t* cr = cairo_create(s.surface);
        // Setting the size once is enough: choosing another face below leaves it as it is.
        cairo_set_font_size(cr, em);
        for (int i = 0; i < g_textCells; ++i) {
            if (i % perFrame == 0) {
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_paint(cr);
            }
            const int slot = i % perFrame;
            // Cairo places text by its baseline, not by its top, so the ascent is added to the
            // row's position. The 2 and 4 are the offsets of the text from the cell's left and top
            // edges.
            const double x = (slot % kColumns) * kCellW + 2, base = (slot / kColumns) * kCellH + 4 + tm.tmAscent;
            const auto& p = pieces[static_cast<size_t>(i)];
            cairo_select_font_face(cr, face, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
            cairo_set_source_rgb(cr, 0, 0, 0);
            // One move per cell is enough: cairo_show_text leaves the current point at the end of
            // what it drew, so the next piece follows on.
            cairo_move_to(cr, x, base);
            cairo_show_text(cr, p[0].c_str());
            // The same red as the markup's forecolor(200,0,0), as cairo counts colour parts from 0
            // to 1.
            cairo_set_source_rgb(cr, 200 / 255.0, 0, 0);
            cairo_show_text(cr, p[1].c_str());
            cairo_select_font_face(cr, face, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_show_text(cr, p[2].c_str());
        }
        cairo_destroy(cr);
        // Any drawing cairo still holds back is finished inside the timed work.
        cairo_surface_flush(s.surface);
    };
    (void)head;
    (void)sum;
    const double cellsTime = MedianOf(paintCells), cairoTime = MedianOf(plainCairo);

    // ---- barcode cells ----
    std::vector<std::string> codes(g_barcodeCells);
    for (int i = 0; i < g_barcodeCells; ++i) {
        char text[64];
        // The order of the three kinds must match the kinds array below, which is indexed by i % 3
        // as well.
        switch (i % 3) {
        case 0: {
            // An EAN-13 code: 12 digits and the check digit.
            std::snprintf(text, sizeof text, "460%09d", 100000 + i * 37);
            // Digits at odd indexes weigh 3 and the others 1. For i = 0 the digits 460000100000
            // sum to 4 + 18 + 1 = 23, so the check digit is 7. The outer % 10 turns a 10 into 0
            // when the sum is a multiple of ten.
            int sum3 = 0;
            for (int k = 0; k < 12; ++k)
                sum3 += (text[k] - '0') * (k % 2 ? 3 : 1);
            text[12] = static_cast<char>('0' + (10 - sum3 % 10) % 10);
            text[13] = '\0';
            codes[static_cast<size_t>(i)] = text;
            break;
        }
        case 1:
            std::snprintf(text, sizeof text, "ORD-%06d/%d", i * 13, i % 7);
            codes[static_cast<size_t>(i)] = text;
            break;
        default: {
            std::snprintf(text, sizeof text, "Накладная %d от 14.12.2026", i);
            int32_t code = 0;
            // The PDF417 encoding is done here, outside the timing; the cell receives the
            // resulting text, and its drawing is what gets measured.
            codes[static_cast<size_t>(i)] =
                Pdf417Encode(text, static_cast<int32_t>(std::strlen(text)), 'x', 2, 4, &code).GetText();
            break;
        }
        }
    }
    std::vector<Value> codeValues;
    MakeValues(codeValues, codes);
    std::vector<CCell> barcodes(g_barcodeCells);
    const int32_t kinds[3] = {kBarcodeEan, kBarcodeCode128, kBarcodePdf417};
    for (int i = 0; i < g_barcodeCells; ++i) {
        CCell& c = barcodes[static_cast<size_t>(i)];
        c.SetContentKind(kCellBarcode);
        // The kind of barcode is carried in the cell's flags.
        c.m_flags = static_cast<uint32_t>(kinds[i % 3]);
        c.SetContent(&codeValues[static_cast<size_t>(i)].node);
    }
    // 1600 / 320 gives 5 columns and 900 / 90 gives 10 rows, so 50 barcodes fill a frame and 1,000
    // make 20 frames.
    const int barW = 320, barH = 90, barsPerFrame = (kWidth / barW) * (kHeight / barH);
    // The timed cells, the reading of the bars and the peer all take their positions from here, so
    // the bars land in the same places. It changes the shared info, whose font and colours stay as
    // set for the text cells.
    auto placeBarcode = [&](int i) {
        const int slot = i % barsPerFrame;
        info.x = (slot % (kWidth / barW)) * barW;
        info.y = (slot / (kWidth / barW)) * barH;
        info.width = barW - 20;
        info.height = barH - 10;
        // A cell of 300 x 80 pixels gets a content rectangle of 6350 x 1693, the division dropping
        // the fraction.
        info.contentRect = RECT{0, 0, info.width * 2540 / 120, info.height * 2540 / 120};
    };
    auto paintBarcodes = [&] {
        for (int i = 0; i < g_barcodeCells; ++i) {
            if (i % barsPerFrame == 0)
                s.Clear();
            placeBarcode(i);
            barcodes[static_cast<size_t>(i)].Draw(s.dc, 0, &info);
        }
    };
    // The peer fills the same bars: they are read off one painting of each
    // cell (runs of dark pixels on the rows where bars change), outside the
    // timing.
    std::vector<std::vector<RECT>> bars(g_barcodeCells);
    for (int i = 0; i < g_barcodeCells; ++i) {
        // Each barcode is painted alone on a white surface, so the scan below can pick up only its
        // own pixels.
        s.Clear();
        placeBarcode(i);
        barcodes[static_cast<size_t>(i)].Draw(s.dc, 0, &info);
        // Cairo requires a flush before the pixels of an image surface are read directly.
        cairo_surface_flush(s.surface);
        const unsigned char* data = cairo_image_surface_get_data(s.surface);
        const int stride = cairo_image_surface_get_stride(s.surface);
        auto dark = [&](int x, int y) {
            // The top byte of an RGB24 pixel is unused and masked off. Only pure black counts, so
            // a grey edge pixel is not part of a bar.
            return (reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF) == 0;
        };
        // Vertical runs of equal rows merged into rectangles.
        std::vector<std::pair<int, int>> previous;
        int runTop = info.y;
        // Closes the block of equal rows from runTop up to, but not including, y, with one
        // rectangle for each span.
        auto flush = [&](int y) {
            for (auto [a, b] : previous)
                bars[static_cast<size_t>(i)].push_back(RECT{a, runTop, b, y});
        };
        // Goes one row past the cell. That row is left empty, so it differs from a last row with
        // bars and the final block is flushed too.
        for (int y = info.y; y < info.y + info.height + 1; ++y) {
            std::vector<std::pair<int, int>> row;
            const bool inside = y < info.y + info.height;
            for (int x = info.x; inside && x < std::min(kWidth, info.x + barW + 40); ++x)
                if (dark(x, y)) {
                    int e = x;
                    while (e < kWidth && dark(e, y))
                        ++e;
                    row.emplace_back(x - info.x, e - info.x);
                    // The pixel at e is already known not to be dark, so the loop's own step may
                    // pass over it.
                    x = e;
                }
            // While rows repeat, nothing is written, so a plain bar 80 pixels tall becomes one
            // rectangle instead of 80.
            if (row != previous) {
                flush(y);
                previous = row;
                runTop = y;
            }
        }
        // The tops and bottoms are made relative to the cell, as the spans already are, so the
        // peer can add the position back.
        for (RECT& r : bars[static_cast<size_t>(i)]) {
            r.top -= info.y;
            r.bottom -= info.y;
        }
    }
    auto plainBars = [&] {
        cairo_t* cr = cairo_create(s.surface);
        for (int i = 0; i < g_barcodeCells; ++i) {
            if (i % barsPerFrame == 0) {
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_paint(cr);
                // Black stays the source until the next frame's clearing, so it is set once per
                // frame.
                cairo_set_source_rgb(cr, 0, 0, 0);
            }
            placeBarcode(i);
            for (const RECT& r : bars[static_cast<size_t>(i)])
                cairo_rectangle(cr, info.x + r.left, info.y + r.top, r.right - r.left, r.bottom - r.top);
            // All bars of a cell go into one path and are filled together. Filling also empties
            // the path, so the next cell starts anew.
            cairo_fill(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(s.surface);
    };
    const double barcodeTime = MedianOf(paintBarcodes), barsTime = MedianOf(plainBars);

    // A peer time of zero gives NaN instead of a division by zero, and bench::Goal counts NaN as
    // missed.
    auto ratio = [](double a, double b) { return b > 0 ? a / b : std::numeric_limits<double>::quiet_NaN(); };
    std::printf("  text cells: %d cells with markup, CPU time, median of 5\n", g_textCells);
    std::printf("    CCell::Draw (layout and paint)     %8.1f ms  %8.0f cells/s\n", cellsTime * 1000,
                g_textCells / cellsTime);
    std::printf("    plain cairo, same pieces           %8.1f ms  %8.0f cells/s\n", cairoTime * 1000,
                g_textCells / cairoTime);
    bench::GoalAtMost("text cells, CCell::Draw / plain cairo", ratio(cellsTime, cairoTime), 1.5);
    std::printf("  barcode cells: %d (EAN-13, Code 128, PDF417), CPU time, median of 5\n", g_barcodeCells);
    std::printf("    CCell::Draw (encode, scale, paint) %8.1f ms  %8.0f cells/s\n", barcodeTime * 1000,
                g_barcodeCells / barcodeTime);
    std::printf("    plain cairo, same bars             %8.1f ms  %8.0f cells/s\n", barsTime * 1000,
                g_barcodeCells / barsTime);
    bench::GoalAtMost("barcode cells, CCell::Draw / plain cairo", ratio(barcodeTime, barsTime), 1.5);
    DeleteObject(regular);
    // The exit code is 0 whether the goals are met or missed; the printed goal lines carry the
    // verdict.
    return 0;
}
