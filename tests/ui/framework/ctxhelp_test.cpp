// The context-help mode of a frame: the command starts a loop of its own;
// a click in the client area shows the help of what lies there, Escape
// ends it without help, and commands chosen meanwhile are not run but
// answer their help contexts.
#include "platform/kernel/strtable.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/framework/app.h"
#include "ui/framework/frame.h"
#include "ui/framework/statusbar.h"
#include "ui/framework/wnd_dispatch.h"

#include <vector>

namespace {

constexpr UINT kFrameId = 0x1F50;
constexpr UINT kPrint = 0x7200;

const StringResource kStrings[] = {
    {kFrameId, "Справка"},
    {CG_IDLE_PROMPT, "Готово"},
    {CG_HELP_PROMPT, "Выберите объект для справки"},
};
// Registration runs during static initialization, before a test starts, and SetUp asserts the
// result. The count 3 must follow the number of rows above.
const bool kRegistered = RegisterStringResources(kStrings, 3);

class HelpFrame : public CGFrame {
    CG_DECLARE_MESSAGE_MAP()

public:
    int printed = 0;
    int defaultHelp = 0;
    void OnPrint() { ++printed; }
    void OnDefaultHelp() { ++defaultHelp; }
};

CG_BEGIN_MESSAGE_MAP(HelpFrame, CGFrame)
CG_ON_COMMAND(kPrint, OnPrint)
CG_ON_COMMAND(CG_ID_DEFAULT_HELP, OnDefaultHelp)
CG_END_MESSAGE_MAP()

std::vector<DWORD_PTR> g_shown;

class ContextHelpTest : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        ASSERT_TRUE(kRegistered);
        g_shown.clear();
        // The lambda captures nothing, so it reports through the namespace-scope vector. Only
        // HELP_CONTEXT requests are kept, which lets the tests count help topics by the vector's
        // size.
        previous = SetWinHelpHandler([](HWND, const char*, UINT command, DWORD_PTR data) -> BOOL {
            if (command == HELP_CONTEXT)
                g_shown.push_back(data);
            return TRUE;
        });
        frame = new HelpFrame;
        ASSERT_TRUE(frame->LoadFrame(kFrameId, WS_OVERLAPPEDWINDOW));
        MoveWindow(frame->m_hWnd, 0, 0, 400, 300, TRUE);
        ShowWindow(frame->m_hWnd, SW_SHOW);
        SetActiveWindow(frame->m_hWnd);
        status = new CGStatusBar;
        status->Create(nullptr, frame, CG_ID_VIEW_STATUS_BAR);
        frame->RecalcLayout();
        DrainQueue();
    }
    void TearDown() override
    {
        SetWinHelpHandler(previous);
        // A test may have closed the frame, leaving this pointer dangling, so liveness is checked
        // before m_hWnd is read.
        if (IsLiveObject(frame) && frame->m_hWnd)
            frame->DestroyWindow();
        FrameworkWindowTest::TearDown();
    }
    // The context-help command; `inLoop` runs while the help loop waits
    // for its first message.
    void RunHelpCommand()
    {
        // The first send only sets mode 2 and leaves a WM_COMMAND in the frame's queue. The
        // filtered peek takes out that message alone, so input injected earlier stays queued, and
        // dispatching it runs the help loop to its end. A test must therefore inject its click or
        // key before calling this.
        SendMessageA(frame->m_hWnd, WM_COMMAND, CG_ID_CONTEXT_HELP, 0);
        EXPECT_EQ(frame->GetHelpMode(), 2);
        MSG m;
        ASSERT_TRUE(PeekMessageA(&m, frame->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
        DispatchMessageA(&m);
    }
    std::string Status() const
    {
        char text[128] = {};
        GetWindowTextA(status->m_hWnd, text, sizeof text);
        return text;
    }
    CGWinHelpHandler previous = nullptr;
    HelpFrame* frame = nullptr;
    CGStatusBar* status = nullptr;
};

TEST_F(ContextHelpTest, AClickInTheClientAreaShowsItsHelp)
{
    POINT pt{200, 100};
    ClientToScreen(frame->m_hWnd, &pt);
    SetCursorPos(pt.x, pt.y);
    InjectMouse(WM_LBUTTONDOWN, pt);
    RunHelpCommand();
    EXPECT_EQ(frame->GetHelpMode(), 0);
    ASSERT_EQ(g_shown.size(), 1u);
    // The frame's own id is offset by 0x20000: 0x1F50 gives 0x21F50.
    EXPECT_EQ(g_shown[0], 0x20000u + kFrameId);
    EXPECT_EQ(Status(), "Готово");
}

TEST_F(ContextHelpTest, EscapeEndsWithoutHelp)
{
    InjectKeyPress(VK_ESCAPE);
    RunHelpCommand();
    EXPECT_EQ(frame->GetHelpMode(), 0);
    EXPECT_TRUE(g_shown.empty());
    EXPECT_EQ(frame->defaultHelp, 0);
}

TEST_F(ContextHelpTest, CommandsInHelpModeAnswerTheirContexts)
{
    // Setting the mode directly tests command handling without entering the loop.
    frame->m_helpMode = 1;
    SendMessageA(frame->m_hWnd, WM_COMMAND, kPrint, 0);
    EXPECT_EQ(frame->printed, 0);
    // Close is not run either.
    SendMessageA(frame->m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    // Had the close been run, the frame could be gone, so this must pass before its members are
    // read again.
    ASSERT_TRUE(IsLiveObject(frame));
    EXPECT_TRUE(IsWindow(frame->m_hWnd));
    ASSERT_EQ(g_shown.size(), 2u);
    // Commands use the base 0x10000, so 0x7200 answers 0x17200.
    EXPECT_EQ(g_shown[0], 0x10000u + kPrint);
    EXPECT_EQ(g_shown[1], 0x1EF06u);
    frame->ExitHelpMode();
    EXPECT_EQ(frame->GetHelpMode(), 0);
    SendMessageA(frame->m_hWnd, WM_COMMAND, kPrint, 0);
    EXPECT_EQ(frame->printed, 1);
    // HTCAPTION is 2, added to the base 0x40000. The code 22 is one past HTHELP, the last standard
    // hit-test code, and has no context.
    EXPECT_EQ(CGFrame::NonClientHelpContext(HTCAPTION), 0x40002u);
    EXPECT_EQ(CGFrame::NonClientHelpContext(22), static_cast<DWORD>(-1));
}

}  // namespace
