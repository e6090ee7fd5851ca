// The print preview: the preview DC's mapping, saving, escapes and text
// layout, and the preview window on a real PDF printer DC: paging, the
// one/two pages switch and its setting, zooming, the page scroll bar, the
// commands' states, Esc and the page notification; the preview's text
// lines against pdftotext of the same view printed.
#include "wnd_fixture.h"

#include "platform/kernel/codepage.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/muldiv.h"
#include "platform/print/printdc.h"
#include "support/pdf_tools.h"
#include "ui/framework/app.h"
#include "ui/framework/preview.h"
#include "ui/framework/printers.h"
#include "ui/framework/printparams.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// ---- the rounded product quotient -------------------------------------------------

TEST(MultMultDivDiv, RoundsToNearestAndSaturatesOnZero)
{
    struct Case {
        int f, a, b, c, d, want;
    };
    const Case cases[] = {
        {1, 600, 96, 1, 600, 96},      // an inch of a 600-dpi printer on a 96-dpi screen
        {1, 16384, 96, 1, 600, 2621},  // 2621.44
        {1, 16384, 96, 1, 300, 5243},  // 5242.88
        {1, 5, 1, 2, 1, 3},            // halves go away from zero
        {-1, 5, 1, 2, 1, -3},
        {1, 7, 1, 2, 1, 4},
        {3, 1, 1, 4, 1, 1},                                      // 0.75
        {1, 1, 1, 4, 1, 0},                                      // 0.25
        {2000000, 2000000, 2000000, 1000000, 1000000, 8000000},  // beyond 64 bits in between
        {1, 1, 1, 0, 5, INT_MAX},
        {0, 1, 1, 0, 1, INT_MAX},
        {-1, 1, 1, 1, 0, INT_MIN},
        {INT_MAX, INT_MAX, 1, 1, 1, INT_MAX},  // clamped
    };
    for (const Case& c : cases)
        EXPECT_EQ(MultMultDivDiv(c.f, c.a, c.b, c.c, c.d), c.want)
            << c.f << " " << c.a << " " << c.b << " " << c.c << " " << c.d;
}

// ---- the preview DC ------------------------------------------------------------------

// A memory DC standing for a printer: its resolution and page.
HDC MakePrinterCanvas(int dpi, int width, int height, int offset)
{
    HDC screen = CreateScreenDC();
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
    SelectObject(dc, bitmap);
    DeleteDC(screen);
    SetDCResolution(dc, dpi, dpi);
    SetDCPrinterGeometry(dc, width, height, offset, offset);
    return dc;
}

// A 96-dpi screen canvas of w x h, white.
struct ScreenCanvas {
    ScreenCanvas(int w, int h)
    {
        HDC screen = CreateScreenDC();
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, w, h);
        old = SelectObject(dc, bitmap);
        DeleteDC(screen);
        RECT all{0, 0, w, h};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~ScreenCanvas()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // The rightmost pixel darker than light gray in rows y0..y1; -1 none.
    int RightmostInk(int y0, int y1, int width) const
    {
        for (int x = width - 1; x >= 0; --x)
            for (int y = y0; y <= y1; ++y)
                if ((GetPixel(dc, x, y) & 0xFF) < 0xA0)
                    return x;
        return -1;
    }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

// A preview DC between a printer canvas and a screen canvas.
struct PreviewPair {
    PreviewPair(int dpi, int width, int height, int offset, int screenWidth, int screenHeight)
        : printer(MakePrinterCanvas(dpi, width, height, offset)),
          screen(screenWidth, screenHeight)
    {
        dc.SetAttributeDC(printer);
        dc.SetOutputDC(screen.dc);
    }
    ~PreviewPair()
    {
        dc.ReleaseOutputDC();
        dc.ReleaseAttributeDC();
        DeleteDC(printer);
    }
    HDC printer;
    ScreenCanvas screen;
    CGPreviewDC dc;
};

TEST(PreviewDC, OneToOneMapsAPrinterInchToNinetySixPixels)
{
    PreviewPair pair(600, 4960, 7016, 0, 300, 300);
    HDC printer = pair.printer;
    ScreenCanvas& screen = pair.screen;
    CGPreviewDC& dc = pair.dc;
    dc.SetScaleRatio(1, 1);
    dc.SetTopLeftOffset(POINT{0, 0});
    const POINT inch = dc.PrinterDPtoScreenDP(POINT{600, 1200});
    EXPECT_EQ(inch.x, 96);
    EXPECT_EQ(inch.y, 192);
    // Drawing in printer units lands in screen pixels.
    POINT corner{600, 600};
    LPtoDP(screen.dc, &corner, 1);
    EXPECT_EQ(corner.x, 96);
    EXPECT_EQ(corner.y, 96);
    // Half the zoom, half the size; the page offset moves the origin.
    dc.SetScaleRatio(1, 2);
    dc.SetTopLeftOffset(POINT{10, 20});
    corner = POINT{600, 600};
    LPtoDP(screen.dc, &corner, 1);
    EXPECT_EQ(corner.x, 58);
    EXPECT_EQ(corner.y, 68);
    // A mapping mode set on the preview DC reaches the printer and the
    // screen: a hundredth of an inch (MM_LOENGLISH, y up).
    dc.SetScaleRatio(1, 1);
    dc.SetTopLeftOffset(POINT{0, 0});
    dc.SetMapMode(MM_LOENGLISH);
    EXPECT_EQ(GetMapMode(printer), MM_LOENGLISH);
    corner = POINT{100, -100};
    LPtoDP(screen.dc, &corner, 1);
    EXPECT_NEAR(corner.x, 96, 1);
    EXPECT_NEAR(corner.y, 96, 1);
}

TEST(PreviewDC, SaveAndRestoreTakeBothDCsOrOnlyThePrinter)
{
    PreviewPair pair(300, 2480, 3508, 0, 100, 100);
    HDC printer = pair.printer;
    ScreenCanvas& screen = pair.screen;
    CGPreviewDC& dc = pair.dc;
    const int level = dc.SaveDC();
    EXPECT_GT(level, 0);
    dc.SetBkMode(TRANSPARENT);
    dc.SetMapMode(MM_LOMETRIC);
    EXPECT_EQ(GetMapMode(printer), MM_LOMETRIC);
    EXPECT_TRUE(dc.RestoreDC(-1));
    EXPECT_EQ(GetMapMode(printer), MM_TEXT);
    EXPECT_EQ(GetBkMode(printer), OPAQUE);
    EXPECT_EQ(GetBkMode(screen.dc), OPAQUE);
    EXPECT_EQ(GetMapMode(screen.dc), MM_ANISOTROPIC);  // the mirror of the printer's mapping

    // Without a screen DC only the printer is saved and restored.
    dc.ReleaseOutputDC();
    dc.SaveDC();
    dc.SetMapMode(MM_HIENGLISH);
    SetBkMode(screen.dc, TRANSPARENT);
    EXPECT_TRUE(dc.RestoreDC(-1));
    EXPECT_EQ(GetMapMode(printer), MM_TEXT);
    EXPECT_EQ(GetBkMode(screen.dc), TRANSPARENT);
}

TEST(PreviewDC, DrawingEscapesAreSwallowedQueriesReachThePrinter)
{
    PreviewPair pair(300, 2480, 3508, 50, 10, 10);
    HDC printer = pair.printer;
    CGPreviewDC& dc = pair.dc;
    POINT offset{0, 0};
    EXPECT_EQ(dc.Escape(GETPRINTINGOFFSET, 0, nullptr, &offset), 1);
    EXPECT_EQ(offset.x, 50);
    EXPECT_EQ(offset.y, 50);
    POINT size{0, 0};
    EXPECT_EQ(dc.Escape(GETPHYSPAGESIZE, 0, nullptr, &size), 1);
    EXPECT_EQ(size.x, 2480);
    const char raw[] = "\x04\x00PS!!";
    EXPECT_EQ(dc.Escape(PASSTHROUGH, sizeof raw, raw, nullptr), 0);
    EXPECT_EQ(dc.Escape(4107, 0, nullptr, nullptr), 0);
    // The plain DC passes the query to its printer too.
    CGDC plain;
    plain.Attach(printer);
    offset = POINT{0, 0};
    EXPECT_EQ(plain.Escape(GETPRINTINGOFFSET, 0, nullptr, &offset), 1);
    EXPECT_EQ(offset.x, 50);
    plain.Detach();
}

TEST(PreviewDC, TextKeepsThePrinterExtentAndTabStops)
{
    PreviewPair pair(300, 2480, 3508, 0, 900, 200);
    HDC printer = pair.printer;
    ScreenCanvas& screen = pair.screen;
    CGPreviewDC& dc = pair.dc;
    dc.SetTopLeftOffset(POINT{0, 0});
    HFONT font = CreateFontA(-50, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    dc.SelectFont(font);
    ASSERT_NE(dc.GetScreenFont(), nullptr);
    for (const char* text : {"Итого по счёту", "WWW iii WWW", "Mill 1 2 3 4 5 6 7 8 9 0", "a"}) {
        SIZE printed{0, 0};
        GetTextExtentPoint32A(printer, text, static_cast<int>(strlen(text)), &printed);
        const auto layout = dc.LayoutText(0, text, static_cast<int>(strlen(text)), false, 0, nullptr, 0);
        EXPECT_EQ(layout.extent.cx, printed.cx) << text;
        int sum = layout.x;
        for (int a : layout.advances)
            sum += a;
        EXPECT_NEAR(sum, printed.cx, 1) << text;
    }
    // A tab goes to the given stop and is not drawn.
    const int stop = 600;
    const auto tabbed = dc.LayoutText(0, "ab\tcd", 5, true, 1, &stop, 0);
    EXPECT_EQ(tabbed.chars, "abcd");
    SIZE cd{0, 0};
    GetTextExtentPoint32A(printer, "cd", 2, &cd);
    EXPECT_EQ(tabbed.extent.cx, stop + cd.cx);
    // The drawn text ends on the screen where it ends on the printer.
    const char line[] = "The quick brown fox jumps over the lazy dog";
    SIZE printed{0, 0};
    GetTextExtentPoint32A(printer, line, static_cast<int>(strlen(line)), &printed);
    ASSERT_TRUE(dc.TextOut(0, 0, line, static_cast<int>(strlen(line))));
    dc.ReleaseOutputDC();
    EXPECT_EQ(GetMapMode(screen.dc), MM_TEXT);
    const int expected = MulDiv(printed.cx, 96, 300);
    EXPECT_NEAR(screen.RightmostInk(0, 30, 900), expected, 4);
    dc.SelectStockObject(DEVICE_DEFAULT_FONT);
    DeleteObject(font);
}

// ---- the preview window ---------------------------------------------------------------

// A view of `pages` pages: each a filled inch square one inch from the
// printable corner and its page number, and optionally wrapped text.
class PagesView : public CGView {
public:
    BOOL OnPreparePrinting(CGPrintInfo* info) override { return PrintSetupFromInfo(info); }
    int32_t GetLastPage(CGPrintInfo*) override { return pages; }
    void OnPrepareDC(CGDC* dc, CGPrintInfo* info) override
    {
        CGView::OnPrepareDC(dc, info);
        if (info)
            info->m_continuePrinting = info->m_currentPage <= pages;
    }
    void OnBeginPrinting(CGDC*, CGPrintInfo*) override { ++beginPrinting; }
    void OnEndPrinting(CGDC*, CGPrintInfo*) override { ++endPrinting; }
    void OnPrint(CGDC* dc, CGPrintInfo* info) override
    {
        printed.push_back(info->m_currentPage);
        const int dpi = GetDeviceCaps(dc->m_hAttribDC, LOGPIXELSX);
        RECT square{dpi, dpi, 2 * dpi, 2 * dpi};
        FillRect(dc->m_hDC, &square, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        if (text.empty())
            return;
        HFONT font = CreateFontA(-MulDiv(12, dpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        auto* preview = dynamic_cast<CGPreviewDC*>(dc);
        HGDIOBJ old = preview ? preview->SelectFont(font) : dc->SelectObject(font);
        lines.clear();
        // Words wrapped at the printer's widths, two inches wide.
        std::istringstream words(text);
        std::string word, line;
        const auto flush = [&] {
            if (!line.empty())
                lines.push_back(line);
            line.clear();
        };
        while (words >> word) {
            const std::string tried = line.empty() ? word : line + " " + word;
            if (dc->GetTextExtent(tried.c_str()).cx > 2 * dpi)
                flush(), line = word;
            else
                line = tried;
        }
        flush();
        TEXTMETRICA tm{};
        GetTextMetricsA(dc->m_hAttribDC, &tm);
        lineTop = 3 * dpi;
        lineHeight = tm.tmHeight + tm.tmExternalLeading;
        for (size_t i = 0; i < lines.size(); ++i)
            dc->TextOut(dpi, lineTop + static_cast<int>(i) * lineHeight, lines[i].c_str(),
                        static_cast<int>(lines[i].size()));
        if (preview)
            preview->SelectFont(static_cast<HFONT>(old));
        else
            dc->SelectObject(old);
        DeleteObject(font);
    }

    int32_t pages = 3;
    int beginPrinting = 0, endPrinting = 0;
    std::vector<int32_t> printed;
    std::string text;
    std::vector<std::string> lines;
    int lineTop = 0, lineHeight = 0;
};

// The owner of the preview (and the main window): records its
// notifications, status texts and commands.
class PreviewOwner : public CGWnd {
public:
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override
    {
        codes.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
        *result = 0;
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == 0x0362u && lParam)
            status.push_back(reinterpret_cast<const char*>(lParam));
        if (message == WM_COMMAND)
            commands.push_back(LOWORD(wParam));
        return CGWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> codes;
    std::vector<std::string> status;
    std::vector<UINT> commands;
};

// Records what a command-state update sets.
class RecordingCmdUI : public CGCmdUI {
public:
    void Enable(BOOL on) override { enabled = on; }
    void SetText(const char* t) override { text = t ? t : ""; }
    BOOL enabled = TRUE;
    std::string text;
};

class PreviewWindow : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        ini = fs::temp_directory_path() / ("preview-" + std::to_string(getpid()) + ".ini");
        fs::remove(ini);
        app = std::make_unique<CGWinApp>();
        app->m_strProfileName = ini.c_str();
        ASSERT_TRUE(GetPrinterDevice("PDF", &devNames, &devMode));
        view.m_autoDelete = FALSE;
        ASSERT_TRUE(owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 520, nullptr, 0));
    }
    void TearDown() override
    {
        if (preview && IsLiveObject(preview) && preview->m_hWnd)
            preview->DestroyWindow();
        if (owner.m_hWnd)
            owner.DestroyWindow();
        FreeGlobalBlock(devNames);
        FreeGlobalBlock(devMode);
        app.reset();
        fs::remove(ini);
        FrameworkWindowTest::TearDown();
    }
    // A preview pane filling the owner, opened at `page`.
    bool Open(int32_t page = 1)
    {
        preview = new CGPreviewView;
        if (!preview->CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, 620, 500, &owner,
                               CG_ID_CLIENT))
            return false;
        preview->SetOwner(&owner);
        return preview->OpenPreview(&view, devMode, devNames, page);
    }
    void Paint()
    {
        preview->Invalidate(TRUE);
        UpdateWindow(preview->m_hWnd);
    }
    COLORREF Pixel(int x, int y) const
    {
        HDC dc = GetDC(preview->m_hWnd);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(preview->m_hWnd, dc);
        return c;
    }
    RecordingCmdUI Update(void (CGPreviewView::*handler)(CGCmdUI*))
    {
        RecordingCmdUI ui;
        (preview->*handler)(&ui);
        return ui;
    }

    fs::path ini;
    std::unique_ptr<CGWinApp> app;
    HGLOBAL devNames = nullptr, devMode = nullptr;
    PagesView view;
    PreviewOwner owner;
    CGPreviewView* preview = nullptr;
};

TEST_F(PreviewWindow, OpensDrawsAndPagesThroughTheView)
{
    ASSERT_TRUE(Open());
    EXPECT_EQ(view.beginPrinting, 1);
    EXPECT_EQ(preview->GetPagesShown(), 1);
    EXPECT_TRUE(preview->GetPrintInfo()->m_preview);
    EXPECT_EQ(preview->GetPrintInfo()->m_params->flags & (PD_PRINTSETUP | 0x100u), PD_PRINTSETUP);
    Paint();
    EXPECT_EQ(view.printed, (std::vector<int32_t>{1}));
    // An A4 page of the 300-dpi PDF printer: 794 x 1123 screen pixels,
    // fitted into the height (500 - 16), centred.
    const auto& page = preview->GetPageInfo(0);
    EXPECT_EQ(page.screenSize.cx, 794);
    EXPECT_EQ(page.screenSize.cy, 1123);
    EXPECT_EQ(page.fitNum, 484);
    EXPECT_EQ(page.fitDen, 1123);
    EXPECT_EQ(page.rect.bottom - page.rect.top, 3 + MulDiv(1123, 484, 1123));
    // Frame, white paper, the inch square at an inch from the corner.
    const int squareAt = page.rect.left + 1 + MulDiv(96, 484, 1123) + MulDiv(48, 484, 1123);
    const int squareY = page.rect.top + 1 + MulDiv(96, 484, 1123) + MulDiv(48, 484, 1123);
    EXPECT_EQ(Pixel(squareAt, squareY), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(page.rect.left + 10, page.rect.top + 10), RGB(255, 255, 255));
    EXPECT_EQ(Pixel(page.rect.left, page.rect.top + 50), GetSysColor(COLOR_WINDOWFRAME));

    owner.codes.clear();
    preview->OnNextPage();
    EXPECT_EQ(preview->GetCurrentPage(), 2);
    EXPECT_EQ(owner.codes, (std::vector<int>{CG_PREVIEW_PAGE_CHANGED}));
    preview->OnLastPage();
    EXPECT_EQ(preview->GetCurrentPage(), 3);
    preview->OnNextPage();  // clamped to the last page
    EXPECT_EQ(preview->GetCurrentPage(), 3);
    EXPECT_FALSE(Update(&CGPreviewView::OnUpdateNextPage).enabled);
    EXPECT_TRUE(Update(&CGPreviewView::OnUpdatePrevPage).enabled);
    preview->OnFirstPage();
    EXPECT_EQ(preview->GetCurrentPage(), 1);
    EXPECT_FALSE(Update(&CGPreviewView::OnUpdatePrevPage).enabled);
    // The vertical bar's lines page in zoom state 0.
    SendMessageA(preview->m_hWnd, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(preview->GetCurrentPage(), 2);
    SendMessageA(preview->m_hWnd, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(preview->GetCurrentPage(), 3);
    Paint();
    EXPECT_EQ(view.printed.back(), 3);
}

TEST_F(PreviewWindow, OnePageDocumentDisablesNavigation)
{
    view.pages = 1;
    ASSERT_TRUE(Open());
    EXPECT_FALSE(Update(&CGPreviewView::OnUpdateNextPage).enabled);
    EXPECT_FALSE(Update(&CGPreviewView::OnUpdatePrevPage).enabled);
    const RecordingCmdUI numPage = Update(&CGPreviewView::OnUpdateNumPageChange);
    EXPECT_FALSE(numPage.enabled);
    EXPECT_EQ(numPage.text, "&Две страницы");
    EXPECT_TRUE(Update(&CGPreviewView::OnUpdateZoomIn).enabled);
    EXPECT_FALSE(Update(&CGPreviewView::OnUpdateZoomOut).enabled);
    // Two pages shown keep the switch back enabled.
    preview->OnNumPageChange();
    const RecordingCmdUI back = Update(&CGPreviewView::OnUpdateNumPageChange);
    EXPECT_TRUE(back.enabled);
    EXPECT_EQ(back.text, "&Одна страница");
    // The second place is beyond the document: only one page is drawn.
    Paint();
    EXPECT_EQ(view.printed, (std::vector<int32_t>{1}));
}

TEST_F(PreviewWindow, TwoPagesAreRememberedForTheNextPreview)
{
    ASSERT_TRUE(Open());
    preview->OnNumPageChange();
    EXPECT_EQ(preview->GetPagesShown(), 2);
    EXPECT_EQ(app->m_nPreviewPages, 2);
    EXPECT_EQ(app->GetSettingInt("Settings", "PreviewPages", 0), 2);
    Paint();
    EXPECT_EQ(view.printed, (std::vector<int32_t>{1, 2}));
    // Side by side, the second to the right of the first.
    EXPECT_GT(preview->GetPageInfo(1).rect.left, preview->GetPageInfo(0).rect.right);
    // Next is enabled while the second place has not reached the end.
    EXPECT_TRUE(Update(&CGPreviewView::OnUpdateNextPage).enabled);
    preview->OnNextPage();
    EXPECT_FALSE(Update(&CGPreviewView::OnUpdateNextPage).enabled);
    preview->DestroyWindow();

    // A new application object reads the setting back.
    app = std::make_unique<CGWinApp>();
    app->m_strProfileName = ini.c_str();
    ASSERT_TRUE(Open());
    EXPECT_EQ(preview->GetPagesShown(), 2);
}

TEST_F(PreviewWindow, ZoomStatesAndClicks)
{
    ASSERT_TRUE(Open());
    Paint();
    const int n = preview->GetPageInfo(0).fitNum, d = preview->GetPageInfo(0).fitDen;
    ASSERT_LT(n, d);
    preview->OnZoomIn();
    EXPECT_EQ(preview->GetZoomState(), 1);
    EXPECT_EQ(preview->GetPageInfo(0).ratioNum, (n + d) / 2);
    EXPECT_EQ(preview->GetPageInfo(0).ratioDen, d);
    preview->OnZoomIn();
    EXPECT_EQ(preview->GetZoomState(), 2);
    const auto& full = preview->GetPageInfo(0);
    EXPECT_EQ(full.ratioNum, 1);
    EXPECT_EQ(full.ratioDen, 1);
    EXPECT_EQ(full.rect.left, 8);
    EXPECT_EQ(full.rect.top, 8);
    EXPECT_EQ(full.rect.right, 11 + 794);
    EXPECT_EQ(full.rect.bottom, 11 + 1123);
    EXPECT_FALSE(Update(&CGPreviewView::OnUpdateZoomIn).enabled);
    EXPECT_FALSE(Update(&CGPreviewView::OnUpdateNumPageChange).enabled);
    preview->OnZoomOut();
    preview->OnZoomOut();
    EXPECT_EQ(preview->GetZoomState(), 0);

    // A click on the page zooms to full size centred on it; the inch
    // square is then 96 pixels wide.
    Paint();
    const RECT page = preview->GetPageInfo(0).rect;
    const POINT at{(page.left + page.right) / 2, (page.top + page.bottom) / 2};
    SendMessageA(preview->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    EXPECT_EQ(preview->GetZoomState(), 2);
    const POINT scroll = preview->GetDeviceScrollPosition();
    EXPECT_GT(scroll.y, 0);
    preview->ScrollToDevicePosition(POINT{0, 0});
    Paint();
    const int left = 8 + 1 + 96;  // page frame, printable corner, an inch
    EXPECT_EQ(Pixel(left + 2, left + 2), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(left + 93, left + 93), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(left + 98, left + 50), RGB(255, 255, 255));
    EXPECT_EQ(Pixel(left - 3, left + 50), RGB(255, 255, 255));
    // Clicking again returns to whole pages.
    SendMessageA(preview->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    EXPECT_EQ(preview->GetZoomState(), 0);
}

TEST_F(PreviewWindow, ManyPagesDisableThePageBarButButtonsStillPage)
{
    view.pages = 40000;
    ASSERT_TRUE(Open());
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    EXPECT_FALSE(GetWindowLongA(preview->m_hWnd, GWL_STYLE) & WS_VSCROLL);
    preview->OnNextPage();
    EXPECT_EQ(preview->GetCurrentPage(), 2);
    preview->OnLastPage();
    EXPECT_EQ(preview->GetCurrentPage(), 40000);

    // A small document gets the bar with its pages as range.
    preview->DestroyWindow();
    view.pages = 12;
    ASSERT_TRUE(Open(5));
    EXPECT_TRUE(GetWindowLongA(preview->m_hWnd, GWL_STYLE) & WS_VSCROLL);
    int low = 0, high = 0;
    preview->GetScrollRange(SB_VERT, &low, &high);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 12);
    EXPECT_EQ(preview->GetScrollPos(SB_VERT), 5);
    SendMessageA(preview->m_hWnd, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(preview->GetCurrentPage(), 7);  // (12 - 1 + 9) / 10 pages
}

TEST_F(PreviewWindow, EscClosesAndTheViewEndsPrinting)
{
    ASSERT_TRUE(Open());
    HWND window = preview->m_hWnd;
    SendMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(view.endPrinting, 1);
    EXPECT_FALSE(IsWindow(window));
    preview = nullptr;
}

TEST_F(PreviewWindow, StatusTextWheelAndPrintCommand)
{
    app->m_pMainWnd = &owner;
    ASSERT_TRUE(Open());
    preview->GetPrintInfo()->m_pageDescription = "Страница %u\nСтраницы %u-%u";
    Paint();
    ASSERT_FALSE(owner.status.empty());
    EXPECT_EQ(owner.status.back(), "Страница 1");
    preview->OnNumPageChange();
    Paint();
    EXPECT_EQ(owner.status.back(), "Страницы 1-2");
    // The wheel turned down shows the next page, up the previous one.
    SendMessageA(preview->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(preview->GetCurrentPage(), 2);
    SendMessageA(preview->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(preview->GetCurrentPage(), 1);
    // Print closes the preview (the view ends printing) and asks the main
    // window to print.
    HWND window = preview->m_hWnd;
    SendMessageA(window, WM_COMMAND, CG_ID_PREVIEW_PRINT, 0);
    EXPECT_FALSE(IsWindow(window));
    preview = nullptr;
    EXPECT_EQ(view.endPrinting, 1);
    EXPECT_EQ(owner.commands, (std::vector<UINT>{CG_ID_FILE_PRINT}));
    app->m_pMainWnd = nullptr;
}

TEST_F(PreviewWindow, ReopenKeepsThePage)
{
    ASSERT_TRUE(Open(2));
    EXPECT_EQ(preview->GetCurrentPage(), 2);
    HGLOBAL names = nullptr, mode = nullptr;
    ASSERT_TRUE(GetPrinterDevice("PDF", &names, &mode));
    SetDevModeField(mode, DM_ORIENTATION, DMORIENT_LANDSCAPE, false);
    ASSERT_TRUE(preview->ReopenPreview(mode, names));
    EXPECT_EQ(preview->GetCurrentPage(), 2);
    EXPECT_EQ(view.beginPrinting, 2);
    Paint();
    // Landscape: wider than high.
    EXPECT_GT(preview->GetPageInfo(0).screenSize.cx, preview->GetPageInfo(0).screenSize.cy);
    preview->DestroyWindow();
    preview = nullptr;
    FreeGlobalBlock(names);
    FreeGlobalBlock(mode);
}

TEST_F(PreviewWindow, TextLinesMatchThePrintedDocument)
{
    char tmpl[] = "/tmp/preview-pdf-XXXXXX";
    const std::string folder = mkdtemp(tmpl);
    setenv("TAVRO_PDF_FOLDER", folder.c_str(), 1);
    view.pages = 1;
    view.text = "Сумма прописью: сто двадцать три рубля сорок пять копеек, включая налог на добавленную "
                "стоимость по ставке двадцать процентов";
    auto params = std::make_shared<PrintParams>();
    ASSERT_TRUE(GetPrinterDevice("PDF", &params->hDevNames, &params->hDevMode));
    view.m_printParams = params;
    ASSERT_TRUE(view.DoFilePrint(TRUE));
    const std::vector<std::string> printedLines = view.lines;
    ASSERT_GE(printedLines.size(), 3u);
    const std::string pdf = LastPrintedFile();
    ASSERT_FALSE(pdf.empty());
    // pdftotext gives the same lines (it speaks UTF-8; the view CP1251).
    std::istringstream text(testsupport::PdfText(pdf));
    std::vector<std::string> pdfLines;
    for (std::string line; std::getline(text, line);)
        if (!line.empty() && line != "\f")
            pdfLines.push_back(line);
    ASSERT_EQ(pdfLines.size(), printedLines.size());
    for (size_t i = 0; i < pdfLines.size(); ++i)
        EXPECT_EQ(pdfLines[i], Cp1251ToUtf8(printedLines[i])) << "line " << i;

    ASSERT_TRUE(Open());
    preview->OnZoomIn();
    preview->OnZoomIn();  // 1:1
    preview->ScrollToDevicePosition(POINT{0, 0});
    Paint();
    EXPECT_EQ(view.lines, printedLines);
    // Each line ends on the screen where it ends on the printed page
    // rendered at the screen's resolution (the page sits at 9, 9).
    const testsupport::GrayImage paper = testsupport::PdfPageGray(pdf, 1, 96);
    ASSERT_GT(paper.width, 600);
    HDC dc = GetDC(preview->m_hWnd);
    for (size_t i = 0; i < printedLines.size(); ++i) {
        const int top = MulDiv(view.lineTop + static_cast<int>(i) * view.lineHeight, 96, 300);
        const int bottom = MulDiv(view.lineTop + static_cast<int>(i + 1) * view.lineHeight, 96, 300) - 2;
        int onScreen = -1, onPaper = -1;
        for (int x = 590; x >= 0 && onScreen < 0; --x)
            for (int y = top; y <= bottom; ++y)
                if ((GetPixel(dc, x + 9, y + 9) & 0xFF) < 0xA0) {
                    onScreen = x;
                    break;
                }
        for (int x = 590; x >= 0 && onPaper < 0; --x)
            for (int y = top; y <= bottom; ++y)
                if (paper.At(x, y) < 0xA0) {
                    onPaper = x;
                    break;
                }
        EXPECT_GT(onPaper, 96) << "line " << i;
        EXPECT_NEAR(onScreen, onPaper, 2) << "line " << i;
    }
    ReleaseDC(preview->m_hWnd, dc);
    const char* shot = std::getenv("TAVRO_PREVIEW_SHOT");
    if (shot)
        WriteWindowToPng(preview->m_hWnd, shot);
    unsetenv("TAVRO_PDF_FOLDER");
    std::error_code ec;
    fs::remove_all(folder, ec);
}

}  // namespace
