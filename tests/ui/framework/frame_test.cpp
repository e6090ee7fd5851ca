// Frame windows: creation from resources, the layout of bars around the
// client window, prompts in the message bar, command routing and the
// idle update of menus and bars, key indicators and the modal state.
#include "platform/kernel/strtable.h"
#include "platform/window/accel.h"
#include "platform/window/menures.h"
#include "platform/window/toolinfo.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/framework/frame.h"
#include "ui/framework/statusbar.h"

#include <memory>
#include <string>

namespace {

constexpr UINT kFrameId = 0x1F40;
constexpr UINT kOpen = 0x7000;
constexpr UINT kNoHandler = 0x7001;

const StringResource kStrings[] = {
    {kFrameId, "Касса\nдокумент"},
    {kOpen, "Открыть документ\nОткрыть"},
    {CG_IDLE_PROMPT, "Готово"},
    {0xEF00u + (0xF060u - 0xF000u) / 16u, "Закрыть окно"},
};
const bool kRegistered = RegisterStringResources(kStrings, 4);

// A frame that handles one command and counts it.
class TestFrame : public CGFrame {
    CG_DECLARE_MESSAGE_MAP()

public:
    int opened = 0;
    void OnOpen() { ++opened; }
};

CG_BEGIN_MESSAGE_MAP(TestFrame, CGFrame)
CG_ON_COMMAND(kOpen, OnOpen)
CG_END_MESSAGE_MAP()

// A bar of a fixed depth on one side.
class SideBar : public CControlBar {
public:
    SIZE want{0, 0};
    SIZE CalcFixedLayout(BOOL, int) override { return want; }
};

class FrameTest : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        ASSERT_TRUE(kRegistered);
        HMENU bar = CreateMenu();
        HMENU file = CreatePopupMenu();
        AppendMenuA(file, MF_STRING, kOpen, "&Открыть");
        AppendMenuA(file, MF_STRING, kNoHandler, "&Печать");
        AppendMenuA(file, MF_STRING, CG_ID_VIEW_STATUS_BAR, "&Строка состояния");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&Файл");
        RegisterMenuResource(MAKEINTRESOURCEA(kFrameId), bar);
        DestroyMenu(bar);
        const ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'O', static_cast<WORD>(kOpen)}};
        RegisterAcceleratorResource(MAKEINTRESOURCEA(kFrameId), keys, 1);
        frame = new TestFrame;
        ASSERT_TRUE(frame->LoadFrame(kFrameId, WS_OVERLAPPEDWINDOW | 0x8000u));
        MoveWindow(frame->m_hWnd, 0, 0, 400, 300, TRUE);
        ShowWindow(frame->m_hWnd, SW_SHOW);
        status = new CGStatusBar;
        status->Create(nullptr, frame, CG_ID_VIEW_STATUS_BAR);
    }

    void TearDown() override
    {
        if (IsLiveObject(frame) && frame->m_hWnd)
            frame->DestroyWindow();
        FrameworkWindowTest::TearDown();
    }

    std::string StatusText() const
    {
        char buffer[100] = {};
        GetWindowTextA(status->m_hWnd, buffer, sizeof buffer);
        return buffer;
    }

    TestFrame* frame = nullptr;
    CGStatusBar* status = nullptr;
};

}  // namespace

TEST_F(FrameTest, LoadFrameTakesTitleMenuAndAcceleratorsFromTheResourceId)
{
    EXPECT_EQ(std::string(frame->GetTitle().GetText()), "Касса");
    char caption[64] = {};
    GetWindowTextA(frame->m_hWnd, caption, sizeof caption);
    EXPECT_STREQ(caption, "Касса");
    ASSERT_TRUE(GetMenu(frame->m_hWnd));
    EXPECT_EQ(frame->m_defaultMenu, GetMenu(frame->m_hWnd));
    EXPECT_TRUE(GetWindowLongA(frame->m_hWnd, GWL_STYLE) & 0x4000u) << "0x8000 adds 0x4000";
    EXPECT_TRUE(GetWindowLongA(frame->m_hWnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    char cls[64] = {};
    GetClassNameA(frame->m_hWnd, cls, sizeof cls);
    EXPECT_STREQ(cls, "CGFRAMEWINDOW");

    // The accelerator reaches the handler through PreTranslateMessage.
    SetActiveWindow(frame->m_hWnd);
    InjectKey(VK_CONTROL, true);
    DrainQueue();  // the thread's key state follows the messages it takes
    MSG key{frame->m_hWnd, WM_KEYDOWN, 'O', 0, 0, {}};
    EXPECT_TRUE(frame->PreTranslateMessage(&key));
    InjectKey(VK_CONTROL, false);
    DrainQueue();
    EXPECT_EQ(frame->opened, 1);

    // Without resources: no title, no menu, but a window.
    auto* bare = new CGFrame;
    EXPECT_TRUE(bare->LoadFrame(0x1234, WS_OVERLAPPEDWINDOW));
    EXPECT_EQ(GetMenu(bare->m_hWnd), nullptr);
    EXPECT_TRUE(bare->GetTitle().IsEmpty());
    bare->DestroyWindow();
}

TEST_F(FrameTest, BarsTakeTheirSidesAndTheClientGetsTheRest)
{
    // A plain window object does not delete itself: the test owns it.
    auto client = std::make_unique<CGWnd>();
    ASSERT_TRUE(client->CreateEx(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, frame, CG_ID_CLIENT));
    auto* top = new SideBar;
    top->want = SIZE{32767, 30};
    top->Create(nullptr, frame, 3);
    auto* left = new SideBar;
    left->want = SIZE{40, 32767};
    left->m_orientation = 0;
    left->m_side = 2;
    left->Create(nullptr, frame, 4);
    frame->RecalcLayout();
    RECT area{};
    ::GetClientRect(frame->m_hWnd, &area);
    auto rectOf = [&](HWND h) {
        RECT r{};
        GetWindowRect(h, &r);
        MapWindowPoints(nullptr, frame->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    const RECT s = rectOf(status->m_hWnd);
    EXPECT_EQ(s.bottom, area.bottom) << "the status bar lies at the bottom";
    EXPECT_EQ(s.right - s.left, area.right) << "stretched to the frame's width";
    const int statusHeight = s.bottom - s.top;
    EXPECT_GT(statusHeight, 10);
    const RECT t = rectOf(top->m_hWnd);
    EXPECT_EQ(t.top, 0);
    EXPECT_EQ(t.bottom, 30);
    EXPECT_EQ(t.right, area.right) << "cut to the remaining width";
    const RECT l = rectOf(left->m_hWnd);
    EXPECT_EQ(l.left, 0);
    EXPECT_EQ(l.top, 30);
    EXPECT_EQ(l.right, 40);
    const RECT c = rectOf(client->m_hWnd);
    EXPECT_EQ(c.left, 40);
    EXPECT_EQ(c.top, 30);
    EXPECT_EQ(c.right, area.right);
    EXPECT_EQ(c.bottom, area.bottom - statusHeight);

    // A horizontal bar on a vertical side counts but takes no room.
    auto* odd = new SideBar;
    odd->want = SIZE{50, 20};
    odd->m_side = 3;
    odd->Create(nullptr, frame, 5);
    frame->RecalcLayout();
    EXPECT_EQ(rectOf(client->m_hWnd).right, area.right);

    // Hiding the status bar through its command gives its room back; the
    // menu item is checked while it shows.
    EXPECT_EQ(frame->GetControlBar(CG_ID_VIEW_STATUS_BAR), status);
    SendMessageA(frame->m_hWnd, WM_COMMAND, CG_ID_VIEW_STATUS_BAR, 0);
    EXPECT_FALSE(IsWindowVisible(status->m_hWnd));
    EXPECT_EQ(rectOf(client->m_hWnd).bottom, area.bottom);
    SendMessageA(frame->m_hWnd, WM_COMMAND, CG_ID_VIEW_STATUS_BAR, 0);
    EXPECT_TRUE(IsWindowVisible(status->m_hWnd));

    // A bar destroyed leaves the list; the frame deletes the ones left.
    top->DestroyWindow();
    EXPECT_EQ(frame->GetControlBar(3), nullptr);
    delete top;
    EXPECT_EQ(frame->FindControlBarIndex(left), 1);
}

TEST_F(FrameTest, SizeToBarsStyleFitsTheFrameAroundItsBars)
{
    auto* fit = new CGFrame;
    ASSERT_TRUE(fit->CreateFrame(nullptr, "fit", WS_POPUP | WS_VISIBLE | 0x2000u, RECT{0, 0, 300, 300}, nullptr,
                                 nullptr, 0, nullptr));
    auto* bar = new SideBar;
    bar->want = SIZE{120, 25};
    bar->Create(nullptr, fit, 3);
    fit->RecalcLayout();
    // The window rectangle for the bars' size (the frame's client edge is
    // not added by CalcWindowRect).
    RECT r{};
    GetWindowRect(fit->m_hWnd, &r);
    EXPECT_EQ(r.right - r.left, 120);
    EXPECT_EQ(r.bottom - r.top, 25);
    fit->DestroyWindow();
}

TEST_F(FrameTest, NestedLayoutReturnsAtOnce)
{
    struct Reentrant : SideBar {
        CGFrame* frame = nullptr;
        int calls = 0;
        SIZE CalcFixedLayout(BOOL h, int m) override
        {
            ++calls;
            frame->RecalcLayout();  // nested: returns at once
            return SideBar::CalcFixedLayout(h, m);
        }
    };
    auto* bar = new Reentrant;
    bar->want = SIZE{32767, 10};
    bar->frame = frame;
    bar->Create(nullptr, frame, 3);
    bar->calls = 0;
    frame->RecalcLayout();
    EXPECT_EQ(bar->calls, 1);
}

TEST_F(FrameTest, PromptsFollowTheMenuAndTheIdlePromptComesBack)
{
    DrainQueue();  // the posted idle prompt
    EXPECT_EQ(StatusText(), "Готово");
    EXPECT_EQ(frame->GetLastPrompt(), CG_IDLE_PROMPT);
    EXPECT_FALSE(frame->IsTracking());

    HMENU file = GetSubMenu(GetMenu(frame->m_hWnd), 0);
    SendMessageA(frame->m_hWnd, WM_MENUSELECT, MAKEWPARAM(kOpen, 0), reinterpret_cast<LPARAM>(file));
    EXPECT_EQ(frame->GetTrackedCommand(), kOpen);
    EXPECT_TRUE(frame->IsTracking());
    SendMessageA(frame->m_hWnd, WM_ENTERIDLE, 2, 0);
    EXPECT_EQ(StatusText(), "Открыть документ") << "the first line of the string";

    // A system command's prompt.
    SendMessageA(frame->m_hWnd, WM_MENUSELECT, MAKEWPARAM(0xF060, 0x2000), 0);
    EXPECT_EQ(frame->GetTrackedCommand(), 0xEF06u);
    SendMessageA(frame->m_hWnd, CGM_UPDATEUI, 1, 0);
    EXPECT_EQ(StatusText(), "Закрыть окно");
    // A popup or separator tracks nothing; ids above 0xFEFF are 0xEF1F.
    SendMessageA(frame->m_hWnd, WM_MENUSELECT, MAKEWPARAM(0, MF_POPUP), reinterpret_cast<LPARAM>(file));
    EXPECT_EQ(frame->GetTrackedCommand(), 0u);
    SendMessageA(frame->m_hWnd, WM_MENUSELECT, MAKEWPARAM(0xFF01, 0), reinterpret_cast<LPARAM>(file));
    EXPECT_EQ(frame->GetTrackedCommand(), 0xEF1Fu);
    // While a prompt shows, a restore request is ignored.
    SendMessageA(frame->m_hWnd, CGM_RESTORESTATUS, CG_IDLE_PROMPT, 0);
    EXPECT_EQ(frame->GetLastPrompt(), 0xEF06u);
    // Closing the menu shows the idle prompt at once.
    SendMessageA(frame->m_hWnd, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_EQ(StatusText(), "Готово");
    EXPECT_EQ(frame->GetTrackedCommand(), CG_IDLE_PROMPT);
    // A text given directly.
    SendMessageA(frame->m_hWnd, CGM_STATUSTEXT, 0, reinterpret_cast<LPARAM>("Печать..."));
    EXPECT_EQ(StatusText(), "Печать...");
}

TEST_F(FrameTest, MenuUpdateDisablesCommandsWithoutHandlersAndChecksVisibleBars)
{
    HMENU file = GetSubMenu(GetMenu(frame->m_hWnd), 0);
    SendMessageA(frame->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    EXPECT_FALSE(GetMenuState(file, kOpen, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(file, kNoHandler, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(file, CG_ID_VIEW_STATUS_BAR, MF_BYCOMMAND) & MF_CHECKED);
    ShowWindow(status->m_hWnd, SW_HIDE);
    SendMessageA(frame->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    EXPECT_FALSE(GetMenuState(file, CG_ID_VIEW_STATUS_BAR, MF_BYCOMMAND) & MF_CHECKED);
    // A disabled command never reaches a handler and never crashes.
    SendMessageA(frame->m_hWnd, WM_COMMAND, kNoHandler, 0);
    frame->m_autoMenuEnable = FALSE;
    SendMessageA(frame->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    EXPECT_TRUE(GetMenuState(file, kNoHandler, MF_BYCOMMAND) & MF_GRAYED) << "left as it was";
}

TEST_F(FrameTest, KeyIndicatorPanesFollowTheLockKeys)
{
    const CGStatusPaneInfo caps{CG_ID_INDICATOR_CAPS, "CAP", 0, -1, CGSBPS_SUNKEN};
    const CGStatusPaneInfo num{CG_ID_INDICATOR_NUM, "NUM", 0, -1, CGSBPS_SUNKEN};
    status->AddPane(caps);
    status->AddPane(num);
    ResetInputState();
    status->OnIdleUpdateCmdUI(TRUE, 0);
    EXPECT_TRUE(status->GetPaneStyle(0) & CGSBPS_DISABLED);
    EXPECT_TRUE(status->GetPaneStyle(1) & CGSBPS_DISABLED);
    SetActiveWindow(frame->m_hWnd);
    InjectKeyPress(VK_CAPITAL);  // toggles Caps Lock on
    DrainQueue();
    status->OnIdleUpdateCmdUI(TRUE, 0);
    EXPECT_FALSE(status->GetPaneStyle(0) & CGSBPS_DISABLED);
    EXPECT_TRUE(status->GetPaneStyle(1) & CGSBPS_DISABLED);
    InjectKeyPress(VK_CAPITAL);
    DrainQueue();
    ResetInputState();
}

TEST_F(FrameTest, ToolTipTextIsTheSecondLineOfTheCommandString)
{
    HWND button = CreateWindowExA(0, "BUTTON", "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, frame->m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(kOpen)), nullptr, nullptr);
    NMTTDISPINFOA info{};
    info.hdr.code = TTN_NEEDTEXTA;
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(button);
    info.uFlags = TTF_IDISHWND;
    LRESULT result = 5;
    EXPECT_TRUE(frame->OnToolTipText(0, &info.hdr, &result));
    EXPECT_STREQ(info.szText, "Открыть");
    EXPECT_EQ(result, 0);
    info.hdr.idFrom = kNoHandler;  // no string
    info.uFlags = 0;
    EXPECT_FALSE(frame->OnToolTipText(0, &info.hdr, &result));
    info.hdr.code = TTN_NEEDTEXTW;
    EXPECT_FALSE(frame->OnToolTipText(0, &info.hdr, &result));
}

TEST_F(FrameTest, DisablingTheFrameDisablesTheProgramsOtherWindowsOnce)
{
    struct Refusing : CGWnd {
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
        {
            return m == CGM_QUERYDISABLE ? 1 : CGWnd::WindowProc(m, w, l);
        }
    };
    CGWnd owned;
    ASSERT_TRUE(owned.CreateEx(0, "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, frame, 0));
    Refusing refusing;
    ASSERT_TRUE(refusing.CreateEx(0, "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, frame, 0));
    CGWnd stranger;
    ASSERT_TRUE(CreateTop(stranger, WS_POPUP | WS_VISIBLE));

    EnableWindow(frame->m_hWnd, FALSE);  // a modal dialog takes over
    EXPECT_TRUE(frame->InModalState());
    EXPECT_FALSE(IsWindowEnabled(owned.m_hWnd));
    EXPECT_TRUE(IsWindowEnabled(refusing.m_hWnd)) << "it answered CGM_QUERYDISABLE";
    EXPECT_TRUE(IsWindowEnabled(stranger.m_hWnd)) << "not below the frame";
    frame->BeginModalState();  // nested: one list
    frame->EndModalState();
    EXPECT_FALSE(IsWindowEnabled(owned.m_hWnd));
    EnableWindow(frame->m_hWnd, TRUE);
    EXPECT_FALSE(frame->InModalState());
    EXPECT_TRUE(IsWindowEnabled(owned.m_hWnd));
}

TEST_F(FrameTest, AStatusBarWithAFrameDrawsTheEtchedOutlineInIt)
{
    SetWindowLongA(status->m_hWnd, GWL_STYLE, GetWindowLongA(status->m_hWnd, GWL_STYLE) | WS_THICKFRAME);
    SetWindowPos(status->m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    frame->RecalcLayout();
    RedrawWindow(status->m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetWindowDC(status->m_hWnd);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    EXPECT_EQ(GetPixel(dc, 10, 0), shadow) << "top";
    EXPECT_EQ(GetPixel(dc, 10, 1), light);
    EXPECT_EQ(GetPixel(dc, 0, 5), shadow) << "left";
    EXPECT_EQ(GetPixel(dc, 1, 5), light);
    RECT window{};
    GetWindowRect(status->m_hWnd, &window);
    const int h = window.bottom - window.top;
    EXPECT_EQ(GetPixel(dc, 10, h - 2), shadow) << "bottom";
    EXPECT_EQ(GetPixel(dc, 10, h - 1), light);
    ReleaseDC(status->m_hWnd, dc);
}

TEST(StatusBarPanes, LayoutProgressAndText)
{
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    auto* frame = new CGFrame;
    ASSERT_TRUE(
        frame->CreateFrame(nullptr, "f", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 200}, nullptr, nullptr, 0, nullptr));
    auto* bar = new CGStatusBar;
    bar->Create(nullptr, frame, CG_ID_VIEW_STATUS_BAR);
    frame->RecalcLayout();
    const int a = bar->AddPane(CGStatusPaneInfo{100, "Строка 1", 0, -1, CGSBPS_SUNKEN});
    const int p = bar->AddPane(CGStatusPaneInfo{101, "", 0, -1, CGSBPS_PROGRESS});
    EXPECT_EQ(a, 0);
    EXPECT_EQ(p, 1);
    EXPECT_EQ(bar->GetPane(p)->width, 4 + kStatusProgressWidth);
    RECT ra{}, rp{};
    ASSERT_TRUE(bar->GetPaneRect(100, &ra));
    ASSERT_TRUE(bar->GetPaneRect(101, &rp));
    EXPECT_EQ(rp.left, ra.right + 3) << "panes follow with a gap of 3";
    RECT client{};
    ::GetClientRect(bar->m_hWnd, &client);
    EXPECT_EQ(rp.right + bar->m_gripSize + 3, client.right) << "the grip and a gap after the last pane";
    EXPECT_EQ(bar->GetMessageRect().right + 3, ra.left);
    EXPECT_FALSE(bar->GetPaneRect(999, &ra));
    EXPECT_EQ(bar->GetPaneStyle(7), 0u);

    struct Case {
        int range, value, blocks;
    };
    for (const Case c : {Case{100, 0, 0}, Case{100, 5, 1}, Case{100, 100, 20}, Case{100, 250, 20}, Case{0, 5, 0}}) {
        bar->SetPaneRange(101, c.range);
        bar->SetPaneProgress(101, c.value);
        EXPECT_EQ(CGStatusBar::ProgressBlocks(bar->GetPane(p)->percent), c.blocks) << c.range << " " << c.value;
    }
    bar->SetPaneRange(101, 0);
    bar->SetPaneProgress(101, 5);
    EXPECT_LT(bar->GetPane(p)->percent, 0) << "range 0: no percentage";

    // WM_GETTEXT with a buffer of exactly the text's length.
    SetWindowTextA(bar->m_hWnd, "Готово");
    char buffer[6] = {};
    EXPECT_EQ(SendMessageA(bar->m_hWnd, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer)), 5);
    EXPECT_STREQ(buffer, "Готов");
    EXPECT_EQ(SendMessageA(bar->m_hWnd, WM_GETTEXTLENGTH, 0, 0), 6);

    // Removing the panes leaves the message area as wide as it may be.
    bar->RemovePane(100);
    bar->RemovePane(101);
    bar->RemovePane(101);
    EXPECT_EQ(bar->GetPaneCount(), 0);
    EXPECT_EQ(bar->GetMessageRect().right, client.right - bar->m_gripSize - 3);
    // Maximised: no grip, the room is the message area's.
    ShowWindow(frame->m_hWnd, SW_SHOWMAXIMIZED);
    bar->Layout();
    ::GetClientRect(bar->m_hWnd, &client);
    EXPECT_EQ(bar->GetMessageRect().right, client.right);
    frame->DestroyWindow();
}
