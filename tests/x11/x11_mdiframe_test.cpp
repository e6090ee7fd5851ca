// An MDI frame on X as a person uses it: the menu bar the layer draws is
// shown above the client area; a click on "Окно" opens its popup and the
// keys choose "Рядом", which puts the two child windows side by side;
// Caps Lock lights the status bar's indicator.
#include "platform/kernel/strtable.h"
#include "platform/window/menures.h"
#include "platform/window/ncpaint.h"
#include "ui/framework/mdiframe.h"
#include "ui/framework/statusbar.h"
#include "ui/framework/wndclass.h"
#include "x11/x11_fixture.h"

namespace x11test {
namespace {

constexpr UINT kMainId = 0x1F60;

// Starts a person's keys (xdotool, in the background) when its menu loop
// first idles; a menu left open ends after five seconds.
class DemoFrame : public CGMDIFrame {
public:
    std::string keys;
    bool started = false;
    void OnEnterIdle(WPARAM w, LPARAM l) override
    {
        CGMDIFrame::OnEnterIdle(w, l);
        if (w != MSGF_MENU || started)
            return;
        started = true;
        SetTimer(m_hWnd, 77, 5000, nullptr);
        X11Sync();
        Shell("(sleep 0.2; xdotool key " + keys + ") >/dev/null 2>&1 &");
    }
    void OnTimer(WPARAM id, LPARAM l) override
    {
        if (id == 77)
            EndMenu();
        else
            CGMDIFrame::OnTimer(id, l);
    }
};

class X11MdiFrameTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        static const StringResource strings[] = {{CG_ID_INDICATOR_CAPS, "CAP"}, {CG_ID_INDICATOR_NUM, "NUM"}};
        RegisterStringResources(strings, 2);
        HMENU bar = CreateMenu();
        HMENU file = CreatePopupMenu();
        AppendMenuA(file, MF_STRING, CG_ID_CLOSE_MAIN, "&Выход");
        HMENU window = CreatePopupMenu();
        AppendMenuA(window, MF_STRING, CG_ID_WINDOW_CASCADE, "&Каскадом");
        AppendMenuA(window, MF_STRING, CG_ID_WINDOW_TILE_VERT, "&Рядом");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&Файл");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(window), "&Окно");
        RegisterMenuResource(MAKEINTRESOURCEA(kMainId), bar);
        DestroyMenu(bar);
        frame = new DemoFrame;
        ASSERT_TRUE(frame->LoadFrame(kMainId, WS_OVERLAPPEDWINDOW));
        status = new CGStatusBar;
        status->Create(nullptr, frame, CG_ID_VIEW_STATUS_BAR);
        status->AddPane(CGStatusPaneInfo{CG_ID_INDICATOR_CAPS, "CAP", 0, -1, CGSBPS_SUNKEN});
        MoveWindow(frame->m_hWnd, 40, 40, 600, 400, TRUE);
        ShowWindow(frame->m_hWnd, SW_SHOW);
        for (const char* title : {"Документ 1", "Документ 2"}) {
            auto* child = new CGMDIChild;
            ASSERT_TRUE(child->Create(nullptr, title, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                      RECT{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0}, frame, nullptr));
            children.push_back(child);
        }
        frame->SetFocus();
        Settle();
    }
    void TearDown() override
    {
        if (!IsSkipped() && IsLiveObject(frame) && frame->m_hWnd)
            frame->DestroyWindow();
        Settle();
    }
    // The screen point of the menu bar item's middle.
    POINT ItemPoint(int index)
    {
        RECT window{};
        GetWindowRect(frame->m_hWnd, &window);
        const winsys::NonClientLayout l = winsys::LayOutNonClient(
            static_cast<DWORD>(GetWindowLongA(frame->m_hWnd, GWL_STYLE)),
            static_cast<DWORD>(GetWindowLongA(frame->m_hWnd, GWL_EXSTYLE)), window.right - window.left,
            window.bottom - window.top, winsys::MenuBarHeight(frame->m_hWnd));
        const auto items = winsys::MenuBarItemRects(frame->m_hWnd, GetMenu(frame->m_hWnd), l.menuBar);
        const RECT& r = items.at(static_cast<size_t>(index));
        return POINT{window.left + (r.left + r.right) / 2, window.top + (r.top + r.bottom) / 2};
    }
    DemoFrame* frame = nullptr;
    CGStatusBar* status = nullptr;
    std::vector<CGMDIChild*> children;
};

TEST_F(X11MdiFrameTest, TheMenuBarShowsAndItsWindowMenuTilesTheChildren)
{
    const POINT item = ItemPoint(1);
    // The bar is on the screen in the menu colour, left of and right of the
    // items' texts.
    RECT window{};
    GetWindowRect(frame->m_hWnd, &window);
    EXPECT_EQ(ScreenPixel(POINT{window.right - 30, item.y}), Rgb(GetSysColor(COLOR_MENU)));
    int dark = 0;
    for (int x = item.x - 15; x < item.x + 15; ++x)
        for (int y = item.y - 5; y < item.y + 5; ++y)
            if ((ScreenPixel(POINT{x, y}) & 0xFF) < 0x60)
                ++dark;
    EXPECT_GT(dark, 5) << "the text of \"Окно\"";

    frame->keys = "Down Down Return";
    ASSERT_TRUE(Shell("xdotool mousemove " + Quoted(item) + " click 1 >/dev/null 2>&1 &"));
    RECT a{}, b{};
    EXPECT_TRUE(PumpUntil([&] {
        GetWindowRect(children[0]->m_hWnd, &a);
        GetWindowRect(children[1]->m_hWnd, &b);
        return a.top == b.top && (a.right == b.left || b.right == a.left);
    })) << "the children side by side";
    EXPECT_TRUE(frame->started) << "the popup opened from the bar";
}

TEST_F(X11MdiFrameTest, CapsLockLightsItsIndicator)
{
    status->OnIdleUpdateCmdUI(TRUE, 0);
    const bool before = (status->GetPaneStyle(0) & CGSBPS_DISABLED) == 0;
    ASSERT_TRUE(Shell("xdotool key Caps_Lock"));
    EXPECT_TRUE(PumpUntil([&] {
        status->OnIdleUpdateCmdUI(TRUE, 0);
        return ((status->GetPaneStyle(0) & CGSBPS_DISABLED) == 0) != before;
    }));
    Shell("xdotool key Caps_Lock");
    Settle();
}

}  // namespace
}  // namespace x11test
