// Drag and drop between two windows on an X display, as a person drags:
// xdotool presses in the source window, moves to the target and releases
// (or presses Escape); the target shows where the drop would go.
#include "x11_fixture.h"

#include "ui/framework/dc.h"
#include "ui/framework/oledatasource.h"
#include "ui/framework/oledroptarget.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wndclass.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <unistd.h>

namespace {

using namespace x11test;

HGLOBAL TextBlock(const char* text)
{
    const size_t n = std::strlen(text) + 1;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
    std::memcpy(GlobalLock(h), text, n);
    GlobalUnlock(h);
    return h;
}

// Paints itself green while a drag it would take hovers over it.
class TargetWindow : public CGWnd {
public:
    DWORD OnDragEnter(void* data, DWORD keys, POINT pt) override
    {
        ++enters;
        SetTimer(m_hWnd, kLook, 400, nullptr);
        return OnDragOver(data, keys, pt);
    }
    // A while into the drag, what the screen shows of the target.
    void OnTimer(WPARAM id, LPARAM lParam) override
    {
        if (id != kLook)
            return CGWnd::OnTimer(id, lParam);
        KillTimer(m_hWnd, kLook);
        if (look)
            seen = look();
    }
    DWORD OnDragOver(void* data, DWORD, POINT) override
    {
        auto* object = static_cast<COleDataObject*>(data);
        const bool takes = object && object->IsDataAvailable(CF_TEXT);
        SetHover(takes);
        return takes ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
    }
    void OnDragLeave() override
    {
        ++leaves;
        SetHover(false);
    }
    BOOL OnDrop(void* data, DWORD, POINT) override
    {
        HGLOBAL h = static_cast<COleDataObject*>(data)->GetGlobalData(CF_TEXT);
        if (h) {
            dropped = static_cast<const char*>(GlobalLock(h));
            GlobalUnlock(h);
            GlobalFree(h);
        }
        SetHover(false);
        return TRUE;
    }
    void OnDraw(CGDC* dc, const RECT& client, const RECT&) override
    {
        HBRUSH b = CreateSolidBrush(hover ? RGB(0, 160, 0) : RGB(255, 255, 255));
        FillRect(dc->GetSafeHdc(), &client, b);
        DeleteObject(b);
    }
    void SetHover(bool on)
    {
        if (hover != on) {
            hover = on;
            Invalidate(FALSE);
        }
    }
    static constexpr UINT_PTR kLook = 7;
    std::function<uint32_t()> look;
    uint32_t seen = 0xFFFFFFFF;
    bool hover = false;
    int enters = 0;
    int leaves = 0;
    std::string dropped;
};

class SourceWindow : public CGWnd {
public:
    void OnLButtonDown(UINT, int, int) override
    {
        COleDataSource* source = new COleDataSource(this);
        source->CacheGlobalData(CF_TEXT, TextBlock("перетащено"));
        result = source->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE);
        source->ReleaseRef();
        ++drags;
    }
    DWORD result = 0xDEAD;
    int drags = 0;
};

class X11DragTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ASSERT_TRUE(from_.CreateEx(0, "Источник", WS_POPUP | WS_VISIBLE, 50, 300, 150, 100, nullptr, 0));
        ASSERT_TRUE(to_.CreateEx(0, "Цель", WS_POPUP | WS_VISIBLE, 300, 300, 150, 100, nullptr, 0));
        auto* target = new COleDropTarget;
        ASSERT_TRUE(target->Register(&to_));
        Settle();
    }
    void TearDown() override
    {
        to_.DestroyWindow();
        from_.DestroyWindow();
        Settle();
    }

    SourceWindow from_;
    TargetWindow to_;
};

TEST_F(X11DragTest, DraggingOntoTheTargetDropsTheText)
{
    // One xdotool run: the drag loop runs on this thread until the release.
    ASSERT_TRUE(Shell("xdotool mousemove 100 350 mousedown 1 mousemove 120 352 mousemove 250 350 "
                      "mousemove 360 340 sleep 0.3 mousemove 370 345 mouseup 1"));
    ASSERT_TRUE(PumpUntil([&] { return from_.drags == 1; }));
    EXPECT_EQ(to_.dropped, "перетащено");
    EXPECT_EQ(from_.result, DROPEFFECT_MOVE);
    EXPECT_EQ(to_.enters, 1);
    Settle();
    EXPECT_EQ(ScreenPixel(POINT{375, 350}), 0xFFFFFFu);  // the feedback went
}

TEST_F(X11DragTest, ReleasingOutsideEveryWindowCancels)
{
    // As a person drags: the program has the press before the pointer leaves.
    ASSERT_TRUE(Shell("(xdotool mousemove 100 350 mousedown 1 sleep 0.3 mousemove 120 352 sleep 0.1 "
                      "mousemove 600 560 sleep 0.3 mousemove 605 562 mouseup 1) >/dev/null 2>&1 &"));
    ASSERT_TRUE(PumpUntil([&] { return from_.drags == 1; }));
    EXPECT_EQ(from_.result, 0u);
    EXPECT_TRUE(to_.dropped.empty());
    EXPECT_EQ(to_.enters, 0);

    // All at once, faster than the program takes the press: the release is
    // seen on the next tick.
    ASSERT_TRUE(Shell("xdotool mousemove 100 350 mousedown 1 mousemove 120 352 mousemove 600 560 mouseup 1"));
    ASSERT_TRUE(PumpUntil([&] { return from_.drags == 2; }));
    EXPECT_EQ(from_.result, 0u);
}

TEST_F(X11DragTest, TheTargetShowsTheDragAndEscapeCancelsIt)
{
    // Press, drag over the target and wait there; a second run presses
    // Escape while the loop still runs.
    // The button is let go before the test ends: a press left held would
    // swallow the next test's first click.
    const std::string done = "/tmp/tavro-oledrop-" + std::to_string(getpid());
    std::remove(done.c_str());
    ASSERT_TRUE(Shell("(xdotool mousemove 100 350 mousedown 1 mousemove 120 352 mousemove 360 340 "
                      "sleep 0.5 mousemove 365 342 sleep 1.5 key Escape sleep 0.2 mouseup 1; touch " +
                      done + ") >/dev/null 2>&1 &"));
    to_.look = [] { return ScreenPixel(POINT{375, 350}); };
    ASSERT_TRUE(PumpUntil([&] { return from_.drags == 1; }));
    // While the drag hovered, the screen showed the target's feedback.
    EXPECT_EQ(to_.seen, 0x00A000u);
    EXPECT_EQ(from_.result, 0u);
    EXPECT_TRUE(to_.dropped.empty());
    EXPECT_EQ(to_.leaves, 1);
    EXPECT_TRUE(PumpUntil([&] { return access(done.c_str(), F_OK) == 0; }));
    std::remove(done.c_str());
}

}  // namespace
