// A computed report on an X display, used as a person reads one: a rubber
// band around two numbers puts their sum into the main window's status
// line, and Ctrl+F with a Russian text typed into the find dialog selects
// every cell that holds it.
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/kernel/codepage.h"
#include "platform/kernel/msgbox.h"
#include "report/picture_cells.h"
#include "report/reportview.h"
#include "support/pg_cluster.h"
#include "ui/framework/app.h"
#include "ui/framework/frame.h"
#include "ui/framework/statusbar.h"
#include "ui/framework/tooltip.h"
#include "ui/framework/wndclass.h"
#include "x11/x11_fixture.h"

namespace x11test {
namespace {

class X11ReportViewTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(Shell("setxkbmap -display " + ServerName() + " us,ru"));
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        app = std::make_unique<CGWinApp>();
        frame = new CGFrame;
        ASSERT_TRUE(frame->CreateFrame(nullptr, "Бланковар", WS_POPUP | WS_VISIBLE, RECT{0, 560, 760, 620}, nullptr,
                                       nullptr, 0, nullptr));
        status = new CGStatusBar;
        status->Create(nullptr, frame, CG_ID_VIEW_STATUS_BAR);
        frame->RecalcLayout();
        app->m_pMainWnd = frame;

        view = std::make_unique<CBlankovarView>("");
        view->ResetDocument(true, false);
        view->Doc().m_gridStep = 100;
        // 254 pixels per inch: one pixel is ten document units.
        view->Doc().m_zoomX = view->Doc().m_zoomY = 254;
        ASSERT_TRUE(view->CreateEx(0, "report", WS_POPUP | WS_VISIBLE, 100, 80, 640, 400, nullptr, 0));
        a = view->AddCell(RECT{1000, 1000, 3000, 2000});
        b = view->AddCell(RECT{4000, 1000, 6000, 2000});
        c = view->AddCell(RECT{1000, 2500, 3000, 3500});
        d = view->AddCell(RECT{4000, 2500, 6000, 3500});
        view->SetCellIntValue(a, 10, false);
        view->SetCellDoubleValue(b, 20.5, false);
        view->SetCellText(c, "Касса", false);
        view->SetCellText(d, "Итого по кассе", false);
        view->Report().m_ready = true;
        InvalidateRect(view->m_hWnd, nullptr, TRUE);
        Settle();
        GetWindowRect(view->m_hWnd, &window);
    }
    void TearDown() override
    {
        if (view && view->m_hWnd)
            view->DestroyWindow();
        view.reset();
        if (app)
            app->m_pMainWnd = nullptr;
        if (frame && frame->m_hWnd)
            frame->DestroyWindow();
        app.reset();
        Shell("setxkbmap -display " + ServerName() + " us");
        Settle();
    }
    POINT At(int x, int y) const { return POINT{window.left + x, window.top + y}; }
    std::string StatusText() const
    {
        char buffer[200] = {};
        GetWindowTextA(status->m_hWnd, buffer, sizeof buffer);
        return buffer;
    }

    std::unique_ptr<CGWinApp> app;
    CGFrame* frame = nullptr;
    CGStatusBar* status = nullptr;
    std::unique_ptr<CBlankovarView> view;
    CellId a = kNoCell, b = kNoCell, c = kNoCell, d = kNoCell;
    RECT window{};
};

TEST_F(X11ReportViewTest, ARubberBandShowsTheSumAndFindSelectsTheMatches)
{
    // A band from empty paper around the two numbers.
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(At(80, 60)) + " mousedown 1"));
    ASSERT_TRUE(PumpUntil([&] { return view->DragState().rubberBand; }));
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(At(300, 150))));
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(At(620, 210))));
    ASSERT_TRUE(PumpUntil([&] { return view->IsCellSelected(b); }));
    ASSERT_TRUE(Shell("xdotool mouseup 1"));
    ASSERT_TRUE(PumpUntil([&] { return !view->DragState().rubberBand; }));
    EXPECT_EQ(view->GetSelectionCount(), 2);
    ASSERT_TRUE(PumpUntil([&] { return StatusText() == "Выделено ячеек 2      Сумма 30.50"; })) << StatusText();
    Settle();
    Shot(frame->m_hWnd, "reportview_sum_status");
    Shot(view->m_hWnd, "reportview_sum");

    // Ctrl+F on the report; the dialog takes "касс" typed in Russian, the
    // option (after "Найти" and "Выход") is switched on with three Tabs and
    // space, Enter finds.
    ASSERT_TRUE(Shell("xdotool windowfocus " + std::to_string(X11WindowOf(view->m_hWnd))));
    ASSERT_TRUE(PumpUntil([&] { return HasXFocus(view->m_hWnd); }));
    // The dialog runs its own loop on this thread: a person's hands are a
    // second thread that waits for it to appear, gives it the keyboard as
    // a window manager would, and types.
    std::atomic<bool> typed{false};
    std::thread hands([&] {
        HWND dialog = nullptr;
        for (int i = 0; i < 1000 && !dialog; ++i) {
            dialog = FindWindowA(nullptr, "Найти");
            if (!dialog)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Its X window is made when it is first shown, a moment after the
        // window itself: "0" would give the keyboard to no window at all.
        unsigned long xid = 0;
        for (int i = 0; i < 1000 && dialog && !(xid = X11WindowOf(dialog)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!xid)
            return;
        const std::string id = std::to_string(xid);
        // The dialog exists a moment before the X server shows it; until
        // then it cannot take the keyboard.
        bool focused = false;
        for (int i = 0; i < 50 && !(focused = Shell("xdotool windowfocus --sync " + id)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        typed = focused && Shell("sleep 0.3 && xdotool type --delay 30 '" + Cp1251ToUtf8("касс") +
                                 "' && xdotool key Tab Tab Tab space && sleep 0.3 && xdotool key Return");
        // On a busy machine the Enter may come before the dialog reads keys
        // again: the hands press it once more while the dialog stays, sent
        // to the dialog's own window: when the first Enter closes it just
        // then, the second must not reach the report (whose Enter opens a
        // value entry window nobody would close). Hands that give up close
        // the dialog, so the test fails instead of waiting in the dialog's
        // loop for ever.
        const auto closes = [&](int tenths) {
            for (int i = 0; i < tenths * 10 && FindWindowA(nullptr, "Найти") == dialog; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return FindWindowA(nullptr, "Найти") != dialog;
        };
        if (typed && !closes(30))
            Shell("xdotool key --window " + id + " Return");
        if (!closes(100))
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_TRUE(Shell("xdotool key ctrl+f"));
    const bool found = PumpUntil([&] { return view->GetSelectionCount() == 2 && view->IsCellSelected(c); });
    hands.join();
    EXPECT_TRUE(typed);
    ASSERT_TRUE(found) << view->GetSelectionCount() << " cells selected, the search text \""
                       << view->m_searchText.GetText() << "\"";
    EXPECT_TRUE(view->IsCellSelected(d));
    EXPECT_EQ(view->GetFocusCell(), c);
    EXPECT_EQ(std::string(view->m_searchText.GetText()), "касс");
    ASSERT_TRUE(PumpUntil([&] { return StatusText() == "Выделено ячеек 2      Сумма 0"; })) << StatusText();
    Settle();
    // The found cells are painted selected.
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(At(590, 340)) == Rgb(CCell::kSelectionColor); }))
        << std::hex << ScreenPixel(At(590, 340));
    Shot(view->m_hWnd, "reportview_found");
}

TEST_F(X11ReportViewTest, TheMouseOverACellShowsItsHint)
{
    view->GetCell(d)->AddExtItem(2, "Лист2", "", "", "");
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(At(150, 300))));
    ASSERT_TRUE(PumpUntil([&] { return view->m_hintCell == c; }));
    EXPECT_FALSE(CTTip::Current() && CTTip::Current()->IsShown()) << "a cell without a hint shows none";
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(At(500, 300))));
    ASSERT_TRUE(PumpUntil([&] { return CTTip::Current() && CTTip::Current()->IsShown(); }));
    EXPECT_EQ(std::string(CTTip::Current()->GetText().GetText()), "Ссылка: Лист2");
    Settle();
    RECT tip{};
    GetWindowRect(CTTip::SharedWindow(), &tip);
    // The hint's text is on the screen inside its box.
    auto darkPixels = [&] {
        int dark = 0;
        for (int y = tip.top + 2; y < tip.bottom - 2; ++y)
            for (int x = tip.left + 2; x < tip.right - 2; x += 2)
                dark += ScreenPixel(POINT{x, y}) < 0x404040u;
        return dark;
    };
    EXPECT_TRUE(PumpUntil([&] { return darkPixels() > 20; })) << darkPixels();
    ScreenShot("reportview_hint");
    // Off the cells the hint goes.
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(At(350, 380))));
    EXPECT_TRUE(PumpUntil([&] { return !CTTip::Current() || !CTTip::Current()->IsShown(); }));
    EXPECT_EQ(view->m_hintCell, kNoCell);
}

TEST_F(X11ReportViewTest, PicturesMadeFromValuesShowInTheirCells)
{
    // A picture left red, right blue, made into picture bytes and, past the
    // budget, into a ".bmp" file; each shown by a cell of its own.
    const std::string png = testsupport::TempDir() + "/halves.png";
    ASSERT_TRUE(Shell("convert -size 100x50 xc:red xc:blue +append '" + png + "'"));
    view->Doc().m_images[0].pictureFromCell = 1;
    view->Doc().m_images[0].stretch = 2;
    CellId cells[2];
    for (int i = 0; i < 2; ++i) {
        if (i == 1)
            view->Report().m_pictureBytes = kPictureBudget;
        CEvalValue value;
        value.SetString(png.c_str());
        ASSERT_TRUE(view->Report().HasPictureValue(&value, 200, 100));
        cells[i] = view->AddCell(RECT{1000 + 3000 * i, 0, 3000 + 3000 * i, 900});
        view->SetCellImage(cells[i], 0);
        view->SetCellEvalValue(cells[i], value, false);
    }
    InvalidateRect(view->m_hWnd, nullptr, TRUE);
    Settle();
    Shot(view->m_hWnd, "reportview_pictures");
    for (int i = 0; i < 2; ++i) {
        RECT r{};
        view->GetCellDocRect(cells[i], &r);
        const int left = view->DocToViewX(r.left), right = view->DocToViewX(r.right), y = view->DocToViewY(r.top) + 45;
        // The picture fills the cell: red at its left edge, blue at its right.
        EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(At(left + 3, y)) == 0xFF0000u; }))
            << i << std::hex << " " << ScreenPixel(At(left + 3, y));
        EXPECT_EQ(ScreenPixel(At(right - 4, y)), 0x0000FFu) << i;
    }
}

}  // namespace
}  // namespace x11test
