// Related windows (top-level objects and handles, descendants by id, focus
// within a window and its popups), bar placement, the focused combo box's
// list, tool hit tests and moving a window with the mouse.
#include "platform/window/stdctrls.h"
#include "platform/window/toolinfo.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/framework/wnd_dispatch.h"
#include "ui/framework/wnd_util.h"

namespace {

// Runs the window helpers on live windows: a test builds one or more of them with CreateTop,
// CGWnd::CreateEx or PlainChild, calls a helper and checks its answer or the window state it
// leaves. CGWnd objects stand for framework windows, while PlainChild supplies handles with no
// object behind them. Focus, capture, cursor, foreground window and enabled state carry over from
// one statement to the next, so the order of calls inside a test is part of what it checks.
class WndUtilityTest : public FrameworkWindowTest {};

// Goes straight to CreateWindowExA, so the handle has no CGWnd until a test attaches one. For a
// WS_CHILD window the menu argument carries the child id; a style without WS_CHILD would make the
// same value a menu handle.
HWND PlainChild(HWND parent, int id, DWORD style = WS_CHILD | WS_VISIBLE)
{
    return CreateWindowExA(0, "CGWINDOW", "", style, 0, 0, 30, 30, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}

// A window that may be dragged only while the point's x is below 500.
struct Tracked : CGWnd {
    BOOL CanTrackAt(POINT pt) override { return pt.x < 500; }
};

}  // namespace

TEST_F(WndUtilityTest, TopLevelObjectsAndHandles)
{
    CGWnd main;
    ASSERT_TRUE(CreateTop(main, WS_OVERLAPPEDWINDOW));
    CGWnd child;
    ASSERT_TRUE(child.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, &main, 3));
    EXPECT_EQ(GetTopLevelWindowObject(&child), &main);
    EXPECT_EQ(GetTopLevelWindowObject(nullptr), nullptr);
    EXPECT_EQ(GetParentOrOwner(child.m_hWnd), main.m_hWnd);

    // An owned popup: its top-level handle is itself; its owner is the
    // topmost ancestor, enabled, so it is disabled and handed back.
    CGWnd popup;
    ASSERT_TRUE(popup.CreateEx(0, "", WS_POPUP, 0, 0, 40, 40, &main, 0));
    // A value that is neither null nor a real handle, so the checks show that the call wrote its
    // result.
    HWND disabled = reinterpret_cast<HWND>(1);
    EXPECT_EQ(GetTopLevelHwnd(popup.m_hWnd, &disabled), popup.m_hWnd);
    EXPECT_EQ(disabled, main.m_hWnd);
    EXPECT_FALSE(IsWindowEnabled(main.m_hWnd));
    // Disabled already: nothing handed back.
    EXPECT_EQ(GetTopLevelHwnd(popup.m_hWnd, &disabled), popup.m_hWnd);
    // The variable still held main's handle from the first call, so null here shows that the
    // function clears it when it disables nothing.
    EXPECT_EQ(disabled, nullptr);
    // Main must be enabled again, or the check below that it stays enabled could not tell a
    // skipped disable from an earlier one.
    EnableWindow(main.m_hWnd, TRUE);
    // The answer itself is never disabled.
    EXPECT_EQ(GetTopLevelHwnd(child.m_hWnd, &disabled), main.m_hWnd);
    EXPECT_EQ(disabled, nullptr);
    EXPECT_TRUE(IsWindowEnabled(main.m_hWnd));
}

TEST_F(WndUtilityTest, FindDescendantSearchesTheDirectChildFirstAndAnswersFrameworkWindowsOnly)
{
    CGWnd top;
    ASSERT_TRUE(CreateTop(top));
    // z-order: a deep window with id 7 under the first child, then a plain
    // (object-less) direct child with id 7 holding a framework window 7.
    CGWnd first;
    ASSERT_TRUE(first.CreateEx(0, "", WS_CHILD, 0, 0, 10, 10, &top, 1));
    CGWnd deep;
    ASSERT_TRUE(deep.CreateEx(0, "", WS_CHILD, 0, 0, 10, 10, &first, 7));
    HWND plain7 = PlainChild(top.m_hWnd, 7);
    CGWnd underPlain;
    // Puts a framework object on a second window with id 7, one level below the plain one, so the
    // two levels differ in having an object.
    ASSERT_TRUE(underPlain.Attach(PlainChild(plain7, 7)));
    EXPECT_EQ(FindDescendantWindow(top.m_hWnd, 7), &underPlain) << "the direct child's subtree comes first";
    // Starting at first keeps plain7 and its subtree out of the search, which leaves deep as the
    // match.
    EXPECT_EQ(FindDescendantWindow(first.m_hWnd, 7), &deep);
    EXPECT_EQ(FindDescendantWindow(top.m_hWnd, 99), nullptr);
    // With underPlain gone, nothing below plain7 has an object. The search must then leave that
    // branch and go on to first's subtree, where deep is.
    underPlain.DestroyWindow();
    EXPECT_EQ(FindDescendantWindow(top.m_hWnd, 7), &deep) << "an object-less window is passed over";
    EXPECT_EQ(FindDescendantWindow(nullptr, 7), nullptr);
    DestroyWindow(plain7);
}

TEST_F(WndUtilityTest, RepositionWindowMovesOnlyWhenTheRectangleDiffers)
{
    CGWnd top;
    ASSERT_TRUE(CreateTop(top));
    CGWnd child;
    ASSERT_TRUE(child.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 5, 6, 20, 20, &top, 2));
    int moves = 0;
    // Counts the position changes the window is told of, and passes each on so that the base class
    // still does its own handling.
    struct Counter : CGWnd {
        int* moves = nullptr;
        void OnWindowPosChanged(WINDOWPOS* pos) override
        {
            ++*moves;
            CGWnd::OnWindowPosChanged(pos);
        }
    } counted;
    // Must be set before CreateEx: showing a window during creation can already send a position
    // change, and the handler dereferences this pointer.
    counted.moves = &moves;
    ASSERT_TRUE(counted.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 5, 6, 20, 20, &top, 3));
    // Drops whatever creation itself counted.
    moves = 0;
    // CreateEx took a width and height, this takes edges: 5 + 20 = 25 and 6 + 20 = 26, so the
    // rectangle equals the present one and no move may follow.
    RepositionWindow(nullptr, counted.m_hWnd, RECT{5, 6, 25, 26});
    EXPECT_EQ(moves, 0);
    CGLayoutRecord layout;
    layout.deferred = BeginDeferWindowPos(2);
    RepositionWindow(&layout, counted.m_hWnd, RECT{10, 12, 40, 32});
    RepositionWindow(&layout, child.m_hWnd, RECT{0, 0, 8, 8});
    RECT r{};
    GetWindowRect(counted.m_hWnd, &r);
    // GetWindowRect answers in screen coordinates, but the rectangles were given in the parent's
    // client coordinates. Mapping two points converts both corners at once.
    MapWindowPoints(nullptr, top.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 5) << "deferred until the layout ends";
    // Deferring a window may yield a new handle, so the one to end with is read from the layout
    // record, not from a copy made at the start.
    EndDeferWindowPos(layout.deferred);
    GetWindowRect(counted.m_hWnd, &r);
    MapWindowPoints(nullptr, top.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 12);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 32);
}

TEST_F(WndUtilityTest, CloseFocusedComboDropDown)
{
    CGWnd top;
    ASSERT_TRUE(CreateTop(top, WS_POPUP | WS_VISIBLE));
    // CBS_DROPDOWNLIST has no edit field, so this box takes the focus itself. The box with
    // CBS_DROPDOWN below has an edit child that takes it instead, and the two styles cover both
    // ways of finding the focused combo box.
    HWND list = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 120, top.m_hWnd,
                                reinterpret_cast<HMENU>(10), nullptr, nullptr);
    HWND drop = CreateWindowExA(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 0, 30, 100, 120, top.m_hWnd,
                                reinterpret_cast<HMENU>(11), nullptr, nullptr);
    ASSERT_TRUE(list && drop);
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one"));
    SendMessageA(drop, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("two"));

    // Focus comes before dropping the list, because a combo box closes its list when it loses the
    // focus.
    SetFocus(list);
    SendMessageA(list, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(SendMessageA(list, CB_GETDROPPEDSTATE, 0, 0));
    CloseFocusedComboDropDown(list);  // spared
    EXPECT_TRUE(SendMessageA(list, CB_GETDROPPEDSTATE, 0, 0));
    CloseFocusedComboDropDown(top.m_hWnd);  // a top-level window spared: nothing
    EXPECT_TRUE(SendMessageA(list, CB_GETDROPPEDSTATE, 0, 0));
    // Null spares no window, so the focused box closes its list.
    CloseFocusedComboDropDown(nullptr);
    EXPECT_FALSE(SendMessageA(list, CB_GETDROPPEDSTATE, 0, 0));

    // A drop-down's edit field has the focus: its combo box closes.
    HWND edit = GetWindow(drop, GW_CHILD);
    ASSERT_TRUE(edit);
    SetFocus(edit);
    SendMessageA(drop, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(SendMessageA(drop, CB_GETDROPPEDSTATE, 0, 0));
    // The spared handle is the combo box while the focus is on its edit child, so the comparison
    // must be made with the box and not with the focused window.
    CloseFocusedComboDropDown(drop);
    EXPECT_TRUE(SendMessageA(drop, CB_GETDROPPEDSTATE, 0, 0));
    CloseFocusedComboDropDown(nullptr);
    EXPECT_FALSE(SendMessageA(drop, CB_GETDROPPEDSTATE, 0, 0));
}

TEST_F(WndUtilityTest, FocusWithinAWindowAndItsPopups)
{
    CGWnd top;
    ASSERT_TRUE(CreateTop(top, WS_POPUP | WS_VISIBLE));
    CGWnd panel;
    ASSERT_TRUE(panel.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, &top, 1));
    CGWnd field;
    ASSERT_TRUE(field.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, &panel, 2));
    // A popup whose parent object is the panel (a drop-down list, say).
    CGWnd popup;
    ASSERT_TRUE(popup.CreateEx(0, "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, &top, 0));
    // By handle the popup is owned by top; by object it now belongs to panel. HasFocusWithin(TRUE)
    // has to follow this link to count the popup as part of the panel.
    popup.m_parent = &panel;
    CGWnd inPopup;
    ASSERT_TRUE(inPopup.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, &popup, 3));

    SetFocus(field.m_hWnd);
    EXPECT_TRUE(panel.HasFocusWithin(FALSE));
    EXPECT_TRUE(top.HasFocusWithin(FALSE));
    SetFocus(inPopup.m_hWnd);
    // The focused window is no descendant of panel by handle, and FALSE leaves popups out.
    EXPECT_FALSE(panel.HasFocusWithin(FALSE));
    EXPECT_TRUE(panel.HasFocusWithin(TRUE));
    EXPECT_TRUE(top.HasFocusWithin(TRUE)) << "the popup's parent object lies inside the top window";
    // The popup hangs on panel, which is field's parent, so field itself does not contain it.
    EXPECT_FALSE(field.HasFocusWithin(TRUE));
    EnableWindow(popup.m_hWnd, FALSE);
    EXPECT_FALSE(panel.HasFocusWithin(TRUE)) << "disabled popups are passed over";
    EXPECT_FALSE(CGWnd().HasFocusWithin(TRUE));
}

TEST_F(WndUtilityTest, TopLevelActiveFollowsTheForegroundWindow)
{
    CGWnd a;
    ASSERT_TRUE(CreateTop(a, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    CGWnd child;
    ASSERT_TRUE(child.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, &a, 1));
    CGWnd b;
    ASSERT_TRUE(CreateTop(b, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    SetForegroundWindow(a.m_hWnd);
    // The question is asked of a child but answered for its top-level window a, which is in the
    // foreground.
    EXPECT_TRUE(child.IsTopLevelActive());
    SetForegroundWindow(b.m_hWnd);
    EXPECT_FALSE(child.IsTopLevelActive());
    EXPECT_FALSE(CGWnd().IsTopLevelActive());
}

TEST_F(WndUtilityTest, ToolHitTestDescribesTheChildUnderThePoint)
{
    CGWnd top;
    ASSERT_TRUE(CreateTop(top, WS_POPUP | WS_VISIBLE));
    // The id is wider than 16 bits on purpose: 0x10021 keeps 0x21 in its low half, which is the
    // answer expected below.
    HWND button = CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 40, 20, top.m_hWnd,
                                  reinterpret_cast<HMENU>(0x10021), nullptr, nullptr);
    HWND field = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 60, 10, 40, 20, top.m_hWnd,
                                 reinterpret_cast<HMENU>(22), nullptr, nullptr);
    ASSERT_TRUE(button && field);
    TOOLINFOA info{};
    EXPECT_EQ(top.OnToolHitTest(POINT{15, 15}, &info), 0x21) << "the low 16 bits of the id";
    // With TTF_IDISHWND the tool's uId is a window handle, so uId holds the button and hwnd its
    // container.
    EXPECT_EQ(info.uFlags, TTF_IDISHWND);
    EXPECT_EQ(info.hwnd, top.m_hWnd);
    EXPECT_EQ(info.uId, reinterpret_cast<UINT_PTR>(button));
    EXPECT_EQ(info.lpszText, LPSTR_TEXTCALLBACKA);
    // Cleared so that nothing left from the button can satisfy the checks on the edit field.
    info = TOOLINFOA{};
    EXPECT_EQ(top.OnToolHitTest(POINT{65, 15}, &info), 22);
    EXPECT_EQ(info.uFlags, TTF_IDISHWND | TTF_CENTERTIP | 0x80000000u);
    // The button covers x 10 to 50 and the field 60 to 100, both y 10 to 30, so this point misses
    // them. A null info is accepted when just the id is wanted.
    EXPECT_EQ(top.OnToolHitTest(POINT{150, 80}, nullptr), -1);
    ShowWindow(field, SW_HIDE);
    EXPECT_EQ(top.OnToolHitTest(POINT{65, 15}, nullptr), -1) << "hidden children are no tools";
}

TEST_F(WndUtilityTest, TrackingMovesTheDragRectangleAndEndsCleanly)
{
    Tracked wnd;
    ASSERT_TRUE(wnd.CreateEx(0, "", WS_POPUP | WS_VISIBLE, 100, 100, 80, 60, nullptr, 0));
    HCURSOR can = LoadCursorA(nullptr, IDC_SIZEALL);
    HCURSOR cannot = LoadCursorA(nullptr, IDC_CROSS);
    // Set before BeginTrack, which shows the permitting cursor at once.
    wnd.SetTrackCursors(can, cannot);

    wnd.BeginTrack(120, 110);
    EXPECT_TRUE(wnd.IsTracking());
    EXPECT_EQ(GetCapture(), wnd.m_hWnd);
    EXPECT_EQ(GetCursor(), can);
    wnd.TrackTo(150, 140);
    // The pointer went from (120, 110) to (150, 140), a step of 30 each way, so the frame goes
    // from (100, 100) to (130, 130) and keeps its width of 80.
    RECT r = wnd.GetTrackRect();
    EXPECT_EQ(r.left, 130);
    EXPECT_EQ(r.top, 130);
    EXPECT_EQ(r.right - r.left, 80);
    // The last point (150) still allows; the next move starts from 600.
    wnd.TrackTo(600, 140);
    EXPECT_EQ(GetCursor(), can);
    wnd.TrackTo(610, 150);
    EXPECT_EQ(GetCursor(), cannot) << "refused at the last point";
    r = wnd.GetTrackRect();
    // A refused point changes the cursor but not the movement: 130 + 450 from the step to 600,
    // then + 10, gives 590.
    EXPECT_EQ(r.left, 590);
    EXPECT_EQ(r.top, 140);
    wnd.EndTrack();
    EXPECT_FALSE(wnd.IsTracking());
    EXPECT_EQ(GetCapture(), nullptr);
    // EndTrack gives back the capture and the window's own cursor.
    EXPECT_EQ(GetCursor(), wnd.m_cursor);
    RECT window{};
    GetWindowRect(wnd.m_hWnd, &window);
    EXPECT_EQ(window.left, 100) << "tracking moves only the frame";

    // Without a window handle the tracking calls must do nothing and leave the object not
    // tracking.
    CGWnd none;
    none.BeginTrack(1, 1);
    none.TrackTo(2, 2);
    none.EndTrack();
    EXPECT_FALSE(none.IsTracking());
}
