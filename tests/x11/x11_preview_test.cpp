// The print preview on X as a person uses it: the preview frame with its
// tool bar, the page on the screen, a click on "next page", a click on the
// page that zooms to full size, and Esc that closes the preview.
#include "platform/kernel/globalmem.h"
#include "platform/kernel/muldiv.h"
#include "ui/controls/button/button.h"
#include "ui/controls/toolbar/previewbar.h"
#include "ui/framework/app.h"
#include "ui/framework/preview.h"
#include "ui/framework/printers.h"
#include "ui/framework/wndclass.h"
#include "x11/x11_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace x11test {
namespace {

// Three pages, each a black inch square an inch from the printable corner.
class SquaresView : public CGView {
public:
    BOOL OnPreparePrinting(CGPrintInfo* info) override { return PrintSetupFromInfo(info); }
    int32_t GetLastPage(CGPrintInfo*) override { return 3; }
    void OnPrepareDC(CGDC* dc, CGPrintInfo* info) override
    {
        CGView::OnPrepareDC(dc, info);
        if (info)
            info->m_continuePrinting = info->m_currentPage <= 3;
    }
    void OnPrint(CGDC* dc, CGPrintInfo* info) override
    {
        const int dpi = GetDeviceCaps(dc->m_hAttribDC, LOGPIXELSX);
        RECT square{dpi, dpi, 2 * dpi, 2 * dpi};
        FillRect(dc->m_hDC, &square, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        shown.push_back(info->m_currentPage);
    }
    void OnEndPrinting(CGDC*, CGPrintInfo*) override { ++endPrinting; }
    std::vector<int32_t> shown;
    int endPrinting = 0;
};

class X11PreviewTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ini = std::filesystem::temp_directory_path() / ("x11-preview-" + std::to_string(getpid()) + ".ini");
        app = std::make_unique<CGWinApp>();
        app->m_strProfileName = ini.c_str();
        HGLOBAL names = nullptr, mode = nullptr;
        ASSERT_TRUE(GetPrinterDevice("PDF", &names, &mode));
        app->SetPrinterHandles(names, mode, TRUE);
        view.m_autoDelete = FALSE;
        InstallPreviewToolBar();
        preview = RunPrintPreview(&view);
        ASSERT_NE(preview, nullptr);
        frame = dynamic_cast<CGPreviewFrame*>(preview->GetParentFrame());
        ASSERT_NE(frame, nullptr);
        bar = dynamic_cast<CGPreviewToolBar*>(frame->m_toolBar);
        ASSERT_NE(bar, nullptr);
        frameWnd = frame->m_hWnd;
        frame->SetFocus();
        preview->SetFocus();
        Settle();
        PumpUntil([&] { return !view.shown.empty(); });
    }
    void TearDown() override
    {
        if (!IsSkipped() && IsWindow(frameWnd))
            DestroyWindow(frameWnd);
        Settle();
        SetPreviewToolBarFactory(nullptr);
        app.reset();
        std::error_code ec;
        std::filesystem::remove(ini, ec);
    }
    HWND Button(int index) const
    {
        return bar->GetItemControl(static_cast<int>(CGPreviewToolBar::kCommands[index]))->m_hWnd;
    }
    POINT OnPreview(int x, int y) const { return ScreenPoint(preview->m_hWnd, x, y); }

    std::filesystem::path ini;
    std::unique_ptr<CGWinApp> app;
    SquaresView view;
    CGPreviewView* preview = nullptr;
    CGPreviewFrame* frame = nullptr;
    CGPreviewToolBar* bar = nullptr;
    HWND frameWnd = nullptr;
};

TEST_F(X11PreviewTest, ButtonsPageClicksZoomAndEscCloses)
{
    // Seven buttons in their order, on the picture strip.
    ASSERT_EQ(bar->GetItemCount(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(static_cast<UINT>(bar->GetItem(i).id), CGPreviewToolBar::kCommands[i]);
    bar->OnUpdateCmdUI(frame, TRUE);
    Settle();
    EXPECT_FALSE(IsWindowEnabled(Button(0)));  // first
    EXPECT_FALSE(IsWindowEnabled(Button(1)));  // previous
    EXPECT_TRUE(IsWindowEnabled(Button(2)));   // one / two pages
    EXPECT_TRUE(IsWindowEnabled(Button(3)));   // next
    EXPECT_TRUE(IsWindowEnabled(Button(4)));   // last
    Shot(frameWnd, "preview-page1");
    if (const char* path = std::getenv("TAVRO_PREVIEW_X11_SHOT"))
        WriteWindowToPng(frameWnd, path);

    // The page on the screen: white paper, the inch square.
    const RECT page = preview->GetPageInfo(0).rect;
    const int n = preview->GetPageInfo(0).ratioNum, d = preview->GetPageInfo(0).ratioDen;
    ASSERT_GT(n, 0);
    EXPECT_EQ(ScreenPixel(OnPreview(page.left + 10, page.top + 10)), 0xFFFFFFu);
    const int middle = 1 + MulDiv(144, n, d);
    EXPECT_EQ(ScreenPixel(OnPreview(page.left + middle, page.top + middle)), 0x000000u);

    // "Next page" with the mouse.
    RECT next{};
    GetWindowRect(Button(3), &next);
    ASSERT_TRUE(ClickAt(POINT{(next.left + next.right) / 2, (next.top + next.bottom) / 2}));
    ASSERT_TRUE(PumpUntil([&] { return preview->GetCurrentPage() == 2; })) << "next page";
    bar->OnUpdateCmdUI(frame, TRUE);
    EXPECT_TRUE(IsWindowEnabled(Button(1)));

    // A click on the page zooms it to full size; the square is an inch of
    // 96 pixels then.
    ASSERT_TRUE(ClickAt(OnPreview((page.left + page.right) / 2, page.top + 20)));
    ASSERT_TRUE(PumpUntil([&] { return preview->GetZoomState() == 2; })) << "zoomed";
    preview->ScrollToDevicePosition(POINT{0, 0});
    preview->Invalidate(TRUE);
    Settle();
    PumpUntil([&] { return ScreenPixel(OnPreview(8 + 1 + 96 + 48, 8 + 1 + 96 + 48)) == 0; });
    EXPECT_EQ(ScreenPixel(OnPreview(8 + 1 + 96 + 2, 8 + 1 + 96 + 2)), 0x000000u);
    EXPECT_EQ(ScreenPixel(OnPreview(8 + 1 + 96 + 93, 8 + 1 + 96 + 93)), 0x000000u);
    EXPECT_EQ(ScreenPixel(OnPreview(8 + 1 + 96 + 99, 8 + 1 + 96 + 50)), 0xFFFFFFu);
    Shot(frameWnd, "preview-zoomed");

    // Esc closes the preview and its frame; the view ends printing.
    preview->SetFocus();
    Settle();
    ASSERT_TRUE(Shell("xdotool key Escape"));
    ASSERT_TRUE(PumpUntil([&] { return view.endPrinting == 1 && !IsWindow(frameWnd); })) << "closed";
}

}  // namespace
}  // namespace x11test
