// A tool bar on X as a person moves it: pressed and dragged into the
// middle of its frame it floats in a mini frame of its own; double-clicked
// there it docks at the top again; dragged to the left edge it docks there,
// standing upright.
#include "platform/kernel/strtable.h"
#include "ui/controls/button/button.h"
#include "ui/controls/toolbar/toolbar.h"
#include "ui/framework/dockbar.h"
#include "ui/framework/frame.h"
#include "ui/framework/statusbar.h"
#include "ui/framework/tooltip.h"
#include "ui/framework/wndclass.h"
#include "x11/x11_fixture.h"

namespace x11test {
namespace {

class X11ToolBarTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        frame = new CGFrame;
        ASSERT_TRUE(frame->CreateEx(0, "Документы", WS_OVERLAPPEDWINDOW, 40, 40, 500, 320, nullptr, 0));
        frame->LayoutDockBars();
        bar = new CToolBar;
        bar->Create("Панель", frame, CG_ID_VIEW_TOOLBAR);
        for (const char* caption : {"Один", "Два"}) {
            const int count = bar->InsertControl(CToolBar::kButton, 0, 60, 24, 0, 1);
            static_cast<CCButton*>(bar->GetItem(count - 1).control)->InitPushButton(caption, nullptr, -1);
        }
        frame->DockControlBar(bar, frame->GetDockBar(0));
        ShowWindow(frame->m_hWnd, SW_SHOW);
        frame->SetFocus();
        Settle();
    }
    void TearDown() override
    {
        if (!IsSkipped() && IsLiveObject(frame) && frame->m_hWnd)
            frame->DestroyWindow();
        Settle();
    }
    // A screen point of the bar's client area.
    POINT OnBar(int x, int y) const
    {
        POINT p{x, y};
        ClientToScreen(bar->m_hWnd, &p);
        return p;
    }
    // Presses at `from`, waits for the frame to take up the drag, moves in
    // steps to `to` and lets go.
    bool Drag(POINT from, POINT to) const
    {
        if (!Shell("xdotool mousemove " + Quoted(from) + " mousedown 1"))
            return false;
        const bool started = PumpUntil([&] { return frame->IsDraggingBar(); });
        std::string steps = "xdotool";
        for (int i = 1; i <= 4; ++i) {
            const POINT p{from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4};
            steps += " mousemove " + Quoted(p);
        }
        steps += " mouseup 1";
        return Shell(steps) && started;
    }
    // Screen pixels of the rectangle (every second one) that are not `fill`.
    static int InkIn(const RECT& r, uint32_t fill)
    {
        int ink = 0;
        for (int y = r.top; y < r.bottom; y += 2)
            for (int x = r.left; x < r.right; x += 2)
                ink += ScreenPixel(POINT{x, y}) != fill ? 1 : 0;
        return ink;
    }
    CGFrame* frame = nullptr;
    CToolBar* bar = nullptr;
};

TEST_F(X11ToolBarTest, DragFloatsDoubleClickDocksAndTheEdgesDock)
{
    RECT frameRect{};
    GetWindowRect(frame->m_hWnd, &frameRect);
    const POINT middle{(frameRect.left + frameRect.right) / 2, (frameRect.top + frameRect.bottom) / 2};
    RECT docked{};
    GetWindowRect(bar->m_hWnd, &docked);
    const uint32_t fill = ScreenPixel(POINT{frameRect.right - 40, frameRect.bottom - 40});
    EXPECT_GT(InkIn(docked, fill), 50) << "the docked bar is on the screen";
    ASSERT_TRUE(Drag(OnBar(6, 10), middle)) << "drag start";
    ASSERT_TRUE(PumpUntil([&] { return bar->m_floating && !frame->IsDraggingBar(); })) << "floating";
    HWND mini = bar->m_miniFrame->m_hWnd;
    RECT floating{};
    GetWindowRect(mini, &floating);
    EXPECT_NEAR(floating.left, middle.x - 2, 2);
    EXPECT_TRUE(IsWindowVisible(mini));
    Settle();
    EXPECT_EQ(InkIn(docked, fill), 0) << "the frame shows nothing where the bar was docked";
    EXPECT_GT(InkIn(floating, fill), 50) << "the mini frame is on the screen";
    EXPECT_EQ(DifferingPixels(mini, false), 0);
    Shot(mini, "toolbar-floating");

    // A double click on the floating bar docks it at the top again.
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(OnBar(1, 1)) + " click --repeat 2 --delay 80 1"));
    ASSERT_TRUE(PumpUntil([&] { return !bar->m_floating && bar->m_dockBar == frame->GetDockBar(0); }))
        << "docked again";
    EXPECT_FALSE(IsWindow(mini));

    // Dragged onto the left edge: docked upright there.
    const POINT left{frameRect.left + 8, middle.y};
    ASSERT_TRUE(Drag(OnBar(6, 10), left)) << "drag start";
    ASSERT_TRUE(PumpUntil([&] { return bar->m_dockBar == frame->GetDockBar(2) && !frame->IsDraggingBar(); }))
        << "docked on the left";
    RECT upright{};
    GetWindowRect(bar->m_hWnd, &upright);
    EXPECT_GT(upright.bottom - upright.top, upright.right - upright.left);
    Settle();
    EXPECT_GT(InkIn(upright, fill), 50) << "the upright bar is on the screen";
    EXPECT_EQ(DifferingPixels(frame->m_hWnd, true), 0);
    Shot(frame->m_hWnd, "toolbar-left");
}

// The mouse resting on a tool button shows its tip beside it, and the
// frame's message bar shows the prompt of its command (the tip when the
// command has none); leaving the button brings the idle prompt back.
TEST_F(X11ToolBarTest, ARestingMouseShowsTheTipAndTheCommandsPrompt)
{
    static const StringResource kRows[] = {
        {CG_IDLE_PROMPT, "Готово"},
        {40501, "Вставка метки: текст выводится в отчет как есть"},
    };
    ASSERT_TRUE(RegisterStringResources(kRows, 2));
    auto* status = new CGStatusBar;
    ASSERT_TRUE(status->Create(nullptr, frame, CG_ID_VIEW_STATUS_BAR));
    HWND messageBar = status->m_hWnd;
    bar->SetOwner(frame);
    struct Tool {
        int id;
        const char* tip;
        const char* prompt;
    };
    const Tool tools[] = {
        {40501, "Вставка метки", "Вставка метки: текст выводится в отчет как есть"},
        {40502, "Вставка ячейки#с выражением", "Вставка ячейки с выражением"},
    };
    for (const Tool& t : tools) {
        bar->InsertControl(CToolBar::kButton, t.id, 28, 28, 0, 1);
        static_cast<CCButton*>(bar->GetItemControl(t.id))->InitToolButton(-1, -1, -1, t.tip);
    }
    frame->RecalcLayout();
    Settle();
    auto text = [&] {
        char buffer[256] = "";
        GetWindowTextA(messageBar, buffer, sizeof buffer);
        return std::string(buffer);
    };
    for (const Tool& t : tools) {
        HWND button = bar->GetItemControl(t.id)->m_hWnd;
        RECT r{};
        GetClientRect(button, &r);
        POINT at{r.right / 2, r.bottom / 2};
        ClientToScreen(button, &at);
        ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(POINT{at.x - 2, at.y}) + " sleep 0.1 mousemove " + Quoted(at)));
        EXPECT_TRUE(PumpUntil([&] { return text() == t.prompt; })) << t.id << ": " << text();
        EXPECT_TRUE(PumpUntil([&] {
            CTTip* tip = CTTip::Current();
            return tip && tip->IsShown() && IsWindowVisible(CTTip::SharedWindow());
        })) << t.id
            << ": no tip";
        CString shown = CTTip::Current() ? CTTip::Current()->GetText() : CString();
        CString wanted(t.tip);
        wanted.ReplaceChar('#', '\n');
        EXPECT_EQ(shown, wanted);
        Shot(frame->m_hWnd, t.id == 40501 ? "toolbar-tip" : "toolbar-tip2");
    }
    // Away from the buttons: the idle prompt again.
    RECT frameRect{};
    GetWindowRect(frame->m_hWnd, &frameRect);
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(POINT{frameRect.left + 250, frameRect.top + 200})));
    EXPECT_TRUE(PumpUntil([&] { return text() == "Готово"; })) << text();
}

}  // namespace
}  // namespace x11test
