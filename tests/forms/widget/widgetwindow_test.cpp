// The panel as a window on the headless backend, on a form bound to
// metadata on the test cluster: collapse, expand, dock and undock, the
// sizing minimum, caption buttons under the mouse, keys, links running
// their commands into the form's scripts, hover events, the refresh timer
// on the virtual clock and the info window's end.
#include <gtest/gtest.h>

#include <string>

#include "core/base/object.h"
#include "forms/form_windows.h"
#include "ui/framework/app.h"
#include "widget_testing.h"

namespace {

using formstest::FormEventsPg;

class WidgetWindow : public FormEventsPg {
protected:
    void SetUp() override
    {
        FormEventsPg::SetUp();
        ASSERT_TRUE(m_form.CreateEx(0, "form", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, 0));
        Bind(m_panel);
    }
    void TearDown() override
    {
        m_panel.SetWindowObject(nullptr);
        if (m_panel.GetSafeHwnd())
            m_panel.DestroyWindow();
        m_form.DestroyWindow();
        FormEventsPg::TearDown();
    }
    void Bind(CWidgetCtrl& panel)
    {
        panel.m_metadata = m_metadata.get();
        panel.m_evaluator = &m_eval;
        panel.m_objectId = "CTL";
        panel.m_objectName = "Ctl1";
        panel.SetWindowObject(m_controlObject);
    }
    // The panel on the form at (10, 10), 150 x 100, with the description.
    void Create(const char* description)
    {
        m_panel.m_createLeft = 10;
        m_panel.m_createTop = 10;
        m_panel.m_createWidth = 150;
        m_panel.m_createHeight = 100;
        if (description) {
            ASSERT_TRUE(m_panel.ApplyDescription(description, 0));
        }
        ASSERT_TRUE(m_panel.CreateInForm(&m_form, &m_form, TRUE));
        SetWindowPos(m_panel.GetSafeHwnd(), nullptr, 10, 10, 150, 100, SWP_NOZORDER | SWP_NOACTIVATE);
        Pump();
    }
    static void Pump() { PumpWaitingMessages(FALSE); }
    RECT WindowRect() const
    {
        RECT r{};
        GetWindowRect(m_panel.GetSafeHwnd(), &r);
        return r;
    }
    POINT ButtonCentre(int code) const
    {
        const RECT w = WindowRect();
        const RECT b = m_panel.GetButtonRect(code, w.right - w.left, false);
        return POINT{w.left + (b.left + b.right) / 2, w.top + (b.top + b.bottom) / 2};
    }
    POINT CellCentre(int32_t index) const
    {
        RECT r{};
        m_panel.GetCell(index)->GetRect(&r);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(m_panel.GetSafeHwnd(), &p);
        return p;
    }
    int Number() const { return m_formObject->m_values.at("NUMBER").GetInt(); }

    CWidgetCtrl m_panel;
};

TEST_F(WidgetWindow, CollapseKeepsTheWidthAndExpandRestores)
{
    Create(nullptr);
    EXPECT_EQ(m_panel.m_expandedSize.cx, 150);
    EXPECT_EQ(m_panel.m_expandedSize.cy, 100);
    m_panel.Collapse();
    RECT r = WindowRect();
    EXPECT_EQ(r.right - r.left, 150);
    EXPECT_EQ(r.bottom - r.top, m_panel.m_captionHeight);
    // A collapsed panel cannot be made taller.
    SetWindowPos(m_panel.GetSafeHwnd(), nullptr, 0, 0, 150, 90, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(WindowRect().bottom - WindowRect().top, m_panel.m_captionHeight);
    m_panel.Expand();
    r = WindowRect();
    EXPECT_EQ(r.right - r.left, 150);
    EXPECT_EQ(r.bottom - r.top, 100);
}

TEST_F(WidgetWindow, DockedPanelsStayAndUndockRestoresTheFloatingRectangle)
{
    Create(nullptr);
    EXPECT_EQ(m_panel.m_floating.left, 10);
    EXPECT_EQ(m_panel.m_floating.right, 150);
    m_panel.Dock();
    POINT caption{WindowRect().left + 40, WindowRect().top + 8};
    EXPECT_EQ(m_panel.HitTestFrame(caption), HTBORDER);
    EXPECT_EQ(m_panel.HitTestFrame(POINT{WindowRect().left + 1, WindowRect().top + 50}), HTBORDER);
    // Moved and sized while docked: the floating rectangle stays.
    SetWindowPos(m_panel.GetSafeHwnd(), nullptr, 100, 120, 200, 150, SWP_NOZORDER | SWP_NOACTIVATE);
    m_panel.Undock();
    RECT r = WindowRect();
    POINT at{r.left, r.top};
    ScreenToClient(m_form.GetSafeHwnd(), &at);
    EXPECT_EQ(at.x, 10);
    EXPECT_EQ(at.y, 10);
    EXPECT_EQ(r.right - r.left, 200);  // the size follows resizes while expanded
    EXPECT_EQ(m_panel.HitTestFrame(POINT{r.left + 40, r.top + 8}), HTCAPTION);
}

TEST_F(WidgetWindow, TheWindowGetsItsRegionAndADescribedStateBeforeItExists)
{
    Create("<W><Docked>Y</Docked><Expanded>N</Expanded><Closeable>N</Closeable></W>");
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(m_panel.GetSafeHwnd(), region), ERROR);
    const RECT r = WindowRect();
    const int w = r.right - r.left, h = r.bottom - r.top;
    EXPECT_FALSE(PtInRegion(region, 0, 0));
    EXPECT_FALSE(PtInRegion(region, w - 1, 1));
    EXPECT_FALSE(PtInRegion(region, 0, h - 1));
    EXPECT_TRUE(PtInRegion(region, w / 2, h / 2));
    DeleteObject(region);
    // Collapsed by its description: only the caption, no borders.
    EXPECT_EQ(h, m_panel.m_captionHeight);
    EXPECT_EQ(m_panel.m_curBorderCX, 0);
    EXPECT_TRUE(m_panel.m_docked);
    EXPECT_EQ(m_panel.HitTestFrame(POINT{r.left + 40, r.top + 5}), HTBORDER);
}

TEST_F(WidgetWindow, MinimumWidth)
{
    Create(nullptr);
    SetWindowPos(m_panel.GetSafeHwnd(), nullptr, 0, 0, 20, 100, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(WindowRect().right - WindowRect().left, 3 + 3 + 4 * 17);
    // Lower than the caption: caption plus both borders.
    SetWindowPos(m_panel.GetSafeHwnd(), nullptr, 0, 0, 150, 5, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(WindowRect().bottom - WindowRect().top, m_panel.m_captionHeight + 6);
}

TEST_F(WidgetWindow, CaptionButtonsActOnlyWhenReleasedOnThem)
{
    Create(nullptr);
    const POINT close = ButtonCentre(kWidgetButtonClose);
    InjectMouse(WM_MOUSEMOVE, close);
    Pump();
    InjectMouse(WM_LBUTTONDOWN, close);
    Pump();
    EXPECT_TRUE(m_panel.m_pressed[0]);
    // Released elsewhere: nothing but the highlight cleared.
    InjectMouse(WM_MOUSEMOVE, POINT{close.x - 60, close.y + 50});
    InjectMouse(WM_LBUTTONUP, POINT{close.x - 60, close.y + 50});
    Pump();
    EXPECT_FALSE(m_panel.m_pressed[0]);
    EXPECT_FALSE(m_panel.m_hot[0]);
    EXPECT_TRUE(IsWindowVisible(m_panel.GetSafeHwnd()));
    // Expand/collapse by its button.
    const POINT expand = ButtonCentre(kWidgetButtonExpand);
    InjectMouse(WM_MOUSEMOVE, expand);
    InjectMouse(WM_LBUTTONDOWN, expand);
    Pump();  // the press takes the capture
    InjectMouse(WM_LBUTTONUP, expand);
    Pump();
    EXPECT_FALSE(m_panel.m_expanded);
    EXPECT_EQ(WindowRect().bottom - WindowRect().top, m_panel.m_captionHeight);
    // Dock by its button.
    const POINT dock = ButtonCentre(kWidgetButtonDock);
    InjectMouse(WM_MOUSEMOVE, dock);
    InjectMouse(WM_LBUTTONDOWN, dock);
    Pump();  // the press takes the capture
    InjectMouse(WM_LBUTTONUP, dock);
    Pump();
    EXPECT_TRUE(m_panel.m_docked);
    // Close hides.
    InjectMouse(WM_MOUSEMOVE, close);
    InjectMouse(WM_LBUTTONDOWN, close);
    Pump();  // the press takes the capture
    InjectMouse(WM_LBUTTONUP, close);
    Pump();
    EXPECT_FALSE(IsWindowVisible(m_panel.GetSafeHwnd()));
}

constexpr const char* kLinks = "<W><Caption>Links</Caption><Cell><Type>SEPARATOR</Type></Cell>"
                               "<Cell><Expression>Orders</Expression><CommandID>4321</CommandID></Cell>"
                               "<Cell><Type>SEPARATOR</Type></Cell>"
                               "<Cell><Expression>Takings</Expression><Command>THISFORM.Number = 77</Command></Cell>"
                               "<Cell><Expression>plain</Expression></Cell></W>";

TEST_F(WidgetWindow, KeysMoveTheHotCellAndRunIt)
{
    AddScriptRow("CTL", "EVENT_COMMAND", "THISFORM.Number = 55");
    Create(kLinks);
    ::SetFocus(m_panel.GetSafeHwnd());
    Pump();
    InjectKeyPress(VK_DOWN);
    Pump();
    EXPECT_EQ(m_panel.GetHotIndex(), 1);
    InjectKeyPress(VK_RETURN);
    Pump();
    EXPECT_EQ(Number(), 55);  // WM_COMMAND 4321 became EVENT_COMMAND
    InjectKeyPress(VK_DOWN);
    Pump();
    EXPECT_EQ(m_panel.GetHotIndex(), 3);
    InjectKeyPress(VK_SPACE);
    Pump();
    EXPECT_EQ(Number(), 77);  // the cell's command with THISFORM bound
    InjectKeyPress(VK_DOWN);
    InjectKeyPress(VK_DOWN);
    Pump();
    EXPECT_EQ(m_panel.GetHotIndex(), 1);  // past the separators and around
    InjectKeyPress(VK_UP);
    Pump();
    EXPECT_EQ(m_panel.GetHotIndex(), 4);
}

TEST_F(WidgetWindow, LinksUnderTheMouse)
{
    AddScriptRow("CTL", "EVENT_MOUSEENTER", "THISFORM.Number = 11");
    AddScriptRow("CTL", "EVENT_MOUSELEAVE", "THISFORM.Number = THISFORM.Number + 1");
    Create(kLinks);
    // Over a plain cell: the arrow, no hot cell.
    InjectMouse(WM_MOUSEMOVE, CellCentre(4));
    Pump();
    EXPECT_EQ(Number(), 11);
    EXPECT_EQ(m_panel.GetHotIndex(), -1);
    EXPECT_NE(GetCursor(), LoadCursorA(nullptr, IDC_HAND));
    // Over the link: the hand, and a click runs its command.
    InjectMouse(WM_MOUSEMOVE, CellCentre(3));
    Pump();
    EXPECT_EQ(m_panel.GetHotIndex(), 3);
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_HAND));
    InjectMouse(WM_LBUTTONDOWN, CellCentre(3));
    InjectMouse(WM_LBUTTONUP, CellCentre(3));
    Pump();
    EXPECT_EQ(Number(), 77);
    // Away: the hover timer finds the mouse gone.
    InjectMouse(WM_MOUSEMOVE, POINT{380, 280});
    AdvanceVirtualClock(60);
    Pump();
    EXPECT_EQ(Number(), 78);
    EXPECT_EQ(m_panel.GetHotIndex(), -1);
}

TEST_F(WidgetWindow, TimerRefreshesAndIntervalZeroStopsIt)
{
    ASSERT_TRUE(m_eval.Execute("Counter = 1"));
    Create("<W><Interval>1000</Interval><Cell><Expression>=Counter</Expression></Cell></W>");
    EXPECT_STREQ(m_panel.GetCell(0)->GetTextValue(), "1");
    ASSERT_TRUE(m_eval.Execute("Counter = 2"));
    AdvanceVirtualClock(999);
    Pump();
    EXPECT_STREQ(m_panel.GetCell(0)->GetTextValue(), "1");
    AdvanceVirtualClock(2);
    Pump();
    EXPECT_STREQ(m_panel.GetCell(0)->GetTextValue(), "2");
    // The interval becomes 0 while a tick is due: that tick refreshes and
    // does not start the timer again.
    m_panel.m_interval = 0;
    ASSERT_TRUE(m_eval.Execute("Counter = 3"));
    AdvanceVirtualClock(1001);
    Pump();
    EXPECT_STREQ(m_panel.GetCell(0)->GetTextValue(), "3");
    ASSERT_TRUE(m_eval.Execute("Counter = 4"));
    AdvanceVirtualClock(5000);
    Pump();
    EXPECT_STREQ(m_panel.GetCell(0)->GetTextValue(), "3");
    // SetInterval starts it again; SetInterval(0) stops it at once.
    m_panel.SetInterval(500);
    AdvanceVirtualClock(501);
    Pump();
    EXPECT_STREQ(m_panel.GetCell(0)->GetTextValue(), "4");
    m_panel.SetInterval(0);
    ASSERT_TRUE(m_eval.Execute("Counter = 5"));
    AdvanceVirtualClock(5000);
    Pump();
    EXPECT_STREQ(m_panel.GetCell(0)->GetTextValue(), "4");
}

// An info window on its own: Esc or the focus going elsewhere ends it, and
// it frees itself.
TEST_F(WidgetWindow, InfoWindowEndsOnEscAndOnFocusLoss)
{
    for (const bool byEsc : {true, false}) {
        auto* info = new CWidgetCtrl;
        info->m_infoWindow = true;
        info->m_windowStyle = WS_POPUP;
        ASSERT_TRUE(info->CreateEx(0, "info", WS_POPUP, 50, 50, 150, 80, nullptr, 0, nullptr, CG_WNDCLASS_WIDGET));
        ShowWindow(info->GetSafeHwnd(), SW_SHOW);
        Pump();
        EXPECT_EQ(GetFocus(), info->GetSafeHwnd());
        EXPECT_TRUE(info->m_active);
        if (byEsc)
            InjectKeyPress(VK_ESCAPE);
        else
            ::SetFocus(m_form.GetSafeHwnd());
        Pump();
        EXPECT_FALSE(IsLiveObject(info)) << (byEsc ? "Esc" : "focus");
    }
}

// A command whose handler destroys the panel stops there: the cell's
// script does not run on a panel that is gone.
class SelfDestroyingPanel : public CWidgetCtrl {
protected:
    BOOL OnCommand(WPARAM, LPARAM) override
    {
        DestroyWindow();
        delete this;
        return TRUE;
    }
};

TEST_F(WidgetWindow, ACommandThatDestroysThePanelStopsThere)
{
    auto* panel = new SelfDestroyingPanel;
    Bind(*panel);
    ASSERT_TRUE(panel->ApplyDescription(
        "<W><Cell><Expression>x</Expression><CommandID>9</CommandID><Command>THISFORM.Number = 99</Command></Cell></W>",
        0));
    ASSERT_TRUE(panel->CreateInForm(&m_form, &m_form, TRUE));
    panel->SetHotIndex(0);
    panel->ExecuteHotCell();
    EXPECT_FALSE(IsLiveObject(panel));
    EXPECT_EQ(Number(), 2);
}

TEST_F(WidgetWindow, NothingNeedsAWindowWhereThereIsNone)
{
    CWidgetCtrl bare;
    bare.SetInterval(100);
    bare.Dock();
    bare.Undock();
    bare.Collapse();
    bare.Expand();
    bare.PaintFrame();
    bare.SetWindowRegion();
    EXPECT_EQ(bare.HitTestFrame(POINT{5, 5}), HTNOWHERE);
    bare.AddCell();
    bare.SetCellCommandID(0, 5);
    bare.SetHotIndex(0);
    bare.ExecuteHotCell();  // no window to send the command to
    EXPECT_TRUE(bare.m_expanded);
}

}  // namespace
