// The MDI frame and its children: the client and its ids, the window menu
// found by its content, window commands, "Command failed." without a
// child, activation of hidden children, the client's edge under a
// maximised child, Ctrl+F4 only without an active view and the views told
// of their child frame's activation.
#include "platform/window/mdi.h"
#include "platform/window/menures.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/framework/mdiframe.h"
#include "ui/framework/view.h"
#include "ui/framework/wndutil.h"

#include <string>

namespace {

// SetUp registers the menu bar under this id and then loads the frame with it. Both calls need the
// same value, or the frame comes up without the menus the tests look into.
constexpr UINT kMainId = 0x1F50;

// Each test starts with a visible, active 600 by 400 frame that has three popups in its menu bar
// and no child yet.
class MdiFrameTest : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        HMENU bar = CreateMenu();
        HMENU file = CreatePopupMenu();
        AppendMenuA(file, MF_STRING, 0x7100, "&Открыть");
        // Second popup of the bar, so GetSubMenu(bar, 1) is the one FindWindowMenu has to return.
        // It is the popup that holds the CG_ID_WINDOW_ commands.
        HMENU window = CreatePopupMenu();
        AppendMenuA(window, MF_STRING, CG_ID_WINDOW_CASCADE, "&Каскадом");
        AppendMenuA(window, MF_STRING, CG_ID_WINDOW_TILE_VERT, "&Рядом");
        HMENU help = CreatePopupMenu();
        AppendMenuA(help, MF_STRING, 0x7101, "&О программе");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&Файл");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(window), "&Окно");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), "&Справка");
        RegisterMenuResource(MAKEINTRESOURCEA(kMainId), bar);
        // The three popups belong to the bar once appended, so destroying the bar frees them too.
        // Registration comes first because it needs a live handle.
        DestroyMenu(bar);
        frame = new CGMDIFrame;
        // A failed assertion here skips the test body, but TearDown still runs, which is one
        // reason it checks the window handle.
        ASSERT_TRUE(frame->LoadFrame(kMainId, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
        MoveWindow(frame->m_hWnd, 0, 0, 600, 400, TRUE);
        // The frame has to be the active top-level window: views hear nothing of a child's
        // activation while another window is active, as the last test shows.
        SetActiveWindow(frame->m_hWnd);
    }

    void TearDown() override
    {
        // A test may already have destroyed the frame, and its object goes with the window. The
        // liveness check must therefore come before m_hWnd is read through the pointer.
        if (IsLiveObject(frame) && frame->m_hWnd)
            frame->DestroyWindow();
        FrameworkWindowTest::TearDown();
    }

    // Returns null if the window can't be created. A visible new child becomes the active one, so
    // after creating a and then b the tests start with b active.
    CGMDIChild* NewChild(const char* title, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW)
    {
        auto* child = new CGMDIChild;
        if (!child->Create(nullptr, title, style, RECT{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0}, frame, nullptr))
            return nullptr;
        return child;
    }

    CGMDIFrame* frame = nullptr;
};

}  // namespace

TEST_F(MdiFrameTest, TheClientAndTheWindowMenu)
{
    ASSERT_TRUE(frame->m_client);
    EXPECT_EQ(GetDlgCtrlID(frame->m_client), static_cast<int>(CG_ID_CLIENT));
    EXPECT_TRUE(GetWindowLongA(frame->m_client, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    RECT area{}, client{};
    ::GetClientRect(frame->m_hWnd, &area);
    // GetWindowRect gives screen coordinates, so the width is a difference, while the right edge
    // of the frame's client area is already its width.
    GetWindowRect(frame->m_client, &client);
    EXPECT_EQ(client.right - client.left, area.right) << "the layout gives the client the frame's client area";

    HMENU bar = GetMenu(frame->m_hWnd);
    EXPECT_EQ(frame->FindWindowMenu(bar), GetSubMenu(bar, 1));
    // A bar whose popup holds just the id 5, no window command, must give null, and so must a null
    // bar.
    HMENU plain = CreateMenu();
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 5, "x");
    AppendMenuA(plain, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "y");
    EXPECT_EQ(frame->FindWindowMenu(plain), nullptr);
    EXPECT_EQ(frame->FindWindowMenu(nullptr), nullptr);
    DestroyMenu(plain);

    // The window commands are disabled without a child.
    HMENU window = GetSubMenu(bar, 1);
    // No menu is opened here. The message is sent by hand to make the frame refresh the popup's
    // item states, and it is sent again once a child exists.
    SendMessageA(frame->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(window), 1);
    EXPECT_TRUE(GetMenuState(window, CG_ID_WINDOW_CASCADE, MF_BYCOMMAND) & MF_GRAYED);
    CGMDIChild* a = NewChild("Первый");
    ASSERT_TRUE(a);
    // The first child gets the id 0xFF00. The same number is its entry in the window menu, read
    // back below as a position digit and the title.
    EXPECT_EQ(GetDlgCtrlID(a->m_hWnd), 0xFF00);
    EXPECT_EQ(frame->GetActiveChild(), a);
    EXPECT_EQ(frame->GetActiveFrame(), a);
    EXPECT_EQ(frame->GetChildCount(), 1);
    SendMessageA(frame->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(window), 1);
    EXPECT_FALSE(GetMenuState(window, CG_ID_WINDOW_CASCADE, MF_BYCOMMAND) & MF_GRAYED);
    // The child list went into the window menu.
    char text[64] = {};
    GetMenuStringA(window, 0xFF00, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&1 Первый");
}

// The object attached to the client window goes with the frame: the
// client's handle then finds no object.
TEST_F(MdiFrameTest, TheClientsObjectGoesWithTheFrame)
{
    // The handle is copied first because frame->m_client can't be read once the frame object is
    // gone. Afterwards frame and pane are just passed to IsLiveObject and not dereferenced.
    const HWND client = frame->m_client;
    CGWnd* pane = CGWnd::FromHandle(client);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->m_hWnd, client);
    frame->DestroyWindow();
    EXPECT_FALSE(IsLiveObject(frame));
    EXPECT_FALSE(IsLiveObject(pane));
    EXPECT_EQ(CGWnd::FromHandle(client), nullptr);
}

TEST_F(MdiFrameTest, WindowCommandsArrangeTheChildren)
{
    CGMDIChild* a = NewChild("a");
    CGMDIChild* b = NewChild("b");
    ASSERT_TRUE(a && b);
    SendMessageA(frame->m_hWnd, WM_COMMAND, CG_ID_WINDOW_TILE_VERT, 0);
    RECT ra{}, rb{};
    GetWindowRect(a->m_hWnd, &ra);
    GetWindowRect(b->m_hWnd, &rb);
    // Vertical tiling puts a on the left: its right edge is where b begins, and both start at the
    // same height.
    EXPECT_EQ(ra.right, rb.left) << "side by side";
    EXPECT_EQ(ra.top, rb.top);
    // The child list of the window menu activates a child.
    EXPECT_EQ(frame->GetActiveChild(), b);
    // 0xFF00 is the id of a, the first child. Since b is active before, the command has a visible
    // effect.
    SendMessageA(frame->m_hWnd, WM_COMMAND, 0xFF00, 0);
    EXPECT_EQ(frame->GetActiveChild(), a);
}

TEST_F(MdiFrameTest, WindowNewWithoutAChildSaysCommandFailed)
{
    MessageBoxRecorder boxes;
    SendMessageA(frame->m_hWnd, WM_COMMAND, CG_ID_WINDOW_NEW, 0);
    // Disabled without a child: the command does not run.
    EXPECT_TRUE(boxes.boxes.empty());
    // The direct call gets past the disabled state that stopped the WM_COMMAND above, so it
    // reaches the message for a missing child.
    frame->OnWindowNew();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Command failed.");
    NewChild("a");
    frame->OnWindowNew();
    // The recorder keeps adding up, so a count still at 1 means that the call with a child showed
    // no further box.
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(MdiFrameTest, AHiddenOnlyChildStaysActiveAndAnnouncesItselfWhenShown)
{
    CGMDIChild* a = NewChild("a");
    ASSERT_TRUE(a);
    a->ActivateFrame(SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(a->m_hWnd));
    EXPECT_TRUE(a->m_pendingActivation);
    EXPECT_EQ(frame->GetActiveChild(), nullptr) << "hidden and waiting: none";
    // The MDI client still names a as active. It is the frame's GetActiveChild that leaves out a
    // child that is hidden with its activation pending.
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(frame->m_client, WM_MDIGETACTIVE, 0, 0)), a->m_hWnd);
    a->ActivateFrame(SW_SHOW);
    EXPECT_FALSE(a->m_pendingActivation);
    EXPECT_EQ(frame->GetActiveChild(), a);
}

TEST_F(MdiFrameTest, AMaximisedChildWithoutItsOwnEdgeTakesTheClientsEdge)
{
    CGMDIChild* a = NewChild("a");
    ASSERT_TRUE(a);
    // The child's own edge is removed first, because the client gives up its edge just for a
    // maximised child that has none.
    ModifyStyleEx(a->m_hWnd, WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
    SendMessageA(a->m_hWnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    // The result tells whether the client's style changed: TRUE after maximising, TRUE after
    // restoring, FALSE when called again in the same state.
    EXPECT_TRUE(a->UpdateClientEdge());
    EXPECT_FALSE(GetWindowLongA(frame->m_client, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    SendMessageA(a->m_hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(a->UpdateClientEdge());
    EXPECT_TRUE(GetWindowLongA(frame->m_client, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_FALSE(a->UpdateClientEdge()) << "no change";
}

TEST_F(MdiFrameTest, CtrlF4ClosesTheActiveChildOnlyWithoutAnActiveView)
{
    CGMDIChild* a = NewChild("a");
    CGMDIChild* b = NewChild("b");
    ASSERT_TRUE(a && b);
    // The F4 message below carries no modifier, so Ctrl has to be down already, and the queue is
    // drained to let the key state take effect.
    InjectKey(VK_CONTROL, true);
    DrainQueue();
    MSG key{frame->m_hWnd, WM_KEYDOWN, VK_F4, 0, 0, {}};
    // A plain object without a window is enough here, as the frame just needs an active view that
    // isn't null. It is reset to null before the key is tried again.
    CGWnd view;
    frame->SetActiveView(&view);
    EXPECT_FALSE(frame->PreTranslateMessage(&key));
    EXPECT_TRUE(IsWindow(b->m_hWnd));
    frame->SetActiveView(nullptr);
    // The handle is kept because b's object may be gone with its window by the time it is checked.
    HWND bh = b->m_hWnd;
    EXPECT_TRUE(frame->PreTranslateMessage(&key));
    InjectKey(VK_CONTROL, false);
    DrainQueue();
    EXPECT_FALSE(IsWindow(bh));
    EXPECT_EQ(frame->GetActiveChild(), a);
    // Closing through the object leaves the other child active.
    a->DestroyWindow();
    EXPECT_EQ(frame->GetActiveChild(), nullptr);
    EXPECT_EQ(frame->GetChildCount(), 0);
}

namespace {

// A view that keeps what it was told of its activation.
class ToldView : public CGView {
public:
    // One character per call, in order: "+-" means activated, then deactivated.
    std::string told;
    void OnActivateView(BOOL activate, CGView* activated, CGView* deactivated) override
    {
        told += activate ? '+' : '-';
        CGView::OnActivateView(activate, activated, deactivated);
    }
};

ToldView* AddView(CGMDIChild* child)
{
    auto* view = new ToldView;
    if (!view->CreateEx(0, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, child, CG_ID_CLIENT))
        return nullptr;
    child->SetActiveView(view, FALSE);
    // Drops whatever was noted while the view was being set up, so the tests count from an empty
    // string.
    view->told.clear();
    return view;
}

}  // namespace

TEST_F(MdiFrameTest, ChildActivationTellsTheViewsAndMovesTheFocus)
{
    CGMDIChild* a = NewChild("a");
    CGMDIChild* b = NewChild("b");
    ASSERT_TRUE(a && b);
    ToldView* va = AddView(a);
    ToldView* vb = AddView(b);
    ASSERT_TRUE(va && vb);
    ASSERT_EQ(frame->GetActiveChild(), b);
    // b's view is told "-" and a's view "+", then the focus moves into a's view. Each view gets
    // exactly one call.
    a->MDIActivate();
    EXPECT_EQ(frame->GetActiveChild(), a);
    EXPECT_EQ(vb->told, "-");
    EXPECT_EQ(va->told, "+");
    EXPECT_EQ(GetFocus(), va->m_hWnd);
    // Ctrl+F6's next window: the focus follows into b's view.
    SendMessageA(frame->m_client, WM_MDINEXT, 0, 0);
    EXPECT_EQ(frame->GetActiveChild(), b);
    EXPECT_EQ(va->told, "+-");
    EXPECT_EQ(GetFocus(), vb->m_hWnd);
    // While another top-level window is active the view is told nothing
    // of its activation and the focus stays.
    HWND other =
        CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetActiveWindow(other);
    // Read after the other window became active, so that the comparison below shows whether
    // MDIActivate moved the focus from there.
    const HWND focus = GetFocus();
    a->MDIActivate();
    EXPECT_EQ(va->told, "+-");
    EXPECT_EQ(GetFocus(), focus);
    DestroyWindow(other);
}
