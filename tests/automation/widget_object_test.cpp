// The widget panel object with its cell and cell-style objects: cells
// added, removed and refreshed, the optimal rectangle, the style members,
// bindings that go stale, the style put's mended faults (a source whose
// cell is gone, display formats shared by two styles), and an information
// window that went being made again when shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/factory.h"
#include "automation/widgetobject.h"
#include "automation_fixture.h"
#include "forms/widget/widgetctrl.h"
#include "platform/window/display.h"
#include "script/evaluate.h"
#include "ui/framework/app.h"

using namespace automationtest;

namespace {

VARIANT Object(IDispatch* object)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    object->AddRef();
    return v;
}

class WidgetObjectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_IWidgetCtrl, &made), S_OK);
        o = static_cast<IObject*>(static_cast<IDispatch*>(made));
        panel = dynamic_cast<CWidgetCtrl*>(o->CreateWrapped(11, "", "", "Widget1", nullptr));
        ASSERT_NE(panel, nullptr);
        panel->m_evaluator = &eval;
        panel->m_bodyWidthForTest = 200;
        VariantInit(&v);
    }
    void TearDown() override
    {
        VariantClear(&v);
        for (IDispatch* part : parts)
            part->Release();
        o->Release();
    }
    HRESULT Method(IDispatch* target, const char* name, std::vector<VARIANT> args = {})
    {
        VariantClear(&v);
        return Call(target, IdOf(target, name), DISPATCH_METHOD, std::move(args), &v);
    }
    std::string Read(IDispatch* target, const char* name, std::vector<VARIANT> args = {})
    {
        VariantClear(&v);
        Get(target, name, &v, std::move(args));
        return TextOf(v);
    }
    // A part object from a get (cell of the panel, style of a cell), kept
    // until the end of the test.
    IDispatch* Part(IDispatch* target, const char* name, std::vector<VARIANT> args = {})
    {
        VARIANT out;
        EXPECT_EQ(Get(target, name, &out, std::move(args)), S_OK);
        EXPECT_EQ(out.vt, VT_DISPATCH);
        if (out.vt != VT_DISPATCH)
            return nullptr;
        parts.push_back(out.pdispVal);
        return out.pdispVal;
    }
    int32_t AddCell()
    {
        EXPECT_EQ(Method(o, "addcell"), S_OK);
        return v.vt == VT_I4 ? v.lVal : -99;
    }

    CEvaluate eval;
    IObject* o = nullptr;
    CWidgetCtrl* panel = nullptr;
    std::vector<IDispatch*> parts;
    VARIANT v{};
};

TEST_F(WidgetObjectTest, CellsAddRemoveAndStaleObjects)
{
    EXPECT_EQ(AddCell(), 0);
    EXPECT_EQ(AddCell(), 1);
    IDispatch* second = Part(o, "cell", {Long(1)});
    EXPECT_EQ(Put(second, "expression", Text("второй")), S_OK);
    EXPECT_EQ(Method(o, "removecell", {Long(0)}), S_OK);
    // The former cell 1 is cell 0 now; the object for index 1 names no cell.
    IDispatch* first = Part(o, "cell", {Long(0)});
    EXPECT_EQ(Read(first, "expression"), "второй");
    VARIANT out;
    EXPECT_EQ(Get(second, "expression", &out), OLE_E_BLANK);
    EXPECT_EQ(Method(o, "removecell", {Long(7)}), S_OK);  // outside: nothing
    EXPECT_EQ(panel->GetCellCount(), 1);
    // Wrong argument counts.
    EXPECT_EQ(Method(o, "removecell"), E_INVALIDARG);
    EXPECT_EQ(Get(o, "cell", &out), E_INVALIDARG);
    EXPECT_EQ(Method(o, "recalclayout"), E_INVALIDARG);
    // A style of a cell that goes fails as well.
    IDispatch* style = Part(first, "style");
    EXPECT_EQ(Method(o, "removeall"), S_OK);
    EXPECT_EQ(Get(style, "fontname", &out), OLE_E_BLANK);
}

TEST_F(WidgetObjectTest, RefreshShowsValuesAndTextPutChangesNothing)
{
    AddCell();
    AddCell();
    IDispatch* sum = Part(o, "cell", {Long(0)});
    IDispatch* word = Part(o, "cell", {Long(1)});
    EXPECT_EQ(Put(sum, "expression", Text("=2+2")), S_OK);
    EXPECT_EQ(Put(word, "expression", Text("Итого")), S_OK);
    EXPECT_EQ(Read(sum, "text"), "");  // before any refresh
    EXPECT_EQ(Put(sum, "text", Long(3)), E_INVALIDARG);
    EXPECT_EQ(Put(sum, "text", Text("x")), S_OK);
    EXPECT_EQ(Method(o, "refresh"), S_OK);
    EXPECT_EQ(Read(sum, "text"), "4");
    EXPECT_EQ(Read(word, "text"), "Итого");
    // The window member refresh (1018) is the panel's refresh too.
    EXPECT_EQ(Put(sum, "expression", Text("=3*3")), S_OK);
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(Call(o, 1018, DISPATCH_METHOD, {}, &out), S_OK);
    EXPECT_EQ(Read(sum, "text"), "9");
    EXPECT_EQ(Put(word, "expression", Text("=10-1")), S_OK);
    EXPECT_EQ(Method(word, "refresh"), S_OK);
    EXPECT_EQ(Read(word, "text"), "9");
}

TEST_F(WidgetObjectTest, OptimalRectAndPanelMembers)
{
    EXPECT_EQ(Read(o, "optimalwidth"), "0");
    AddCell();
    IDispatch* cell = Part(o, "cell", {Long(0)});
    Put(cell, "expression", Text("Выручка за день"));
    Method(o, "refresh");
    EXPECT_EQ(Method(o, "calculateoptimalRect"), S_OK);
    RECT measured{};
    panel->CalcOptimalRect(&measured, false);
    EXPECT_EQ(Read(o, "optimalwidth"), std::to_string(measured.right));
    EXPECT_GT(measured.right, 6);
    EXPECT_EQ(Put(o, "caption", Long(1)), E_INVALIDARG);
    EXPECT_EQ(Put(o, "caption", Text("Касса")), S_OK);
    EXPECT_EQ(Read(o, "caption"), "Касса");
    // The window member active (50) reads the panel's flag.
    EXPECT_EQ(Put(o, "active", Long(1)), S_OK);
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(Call(o, 50, DISPATCH_PROPERTYGET, {}, &out), S_OK);
    EXPECT_EQ(TextOf(out), "true");
    // Collapsed: borders 0; expanded again: the configured ones.
    EXPECT_EQ(Put(o, "bordercx", Long(5)), S_OK);
    EXPECT_EQ(Put(o, "expanded", Long(0)), S_OK);
    EXPECT_EQ(Read(o, "bordercx"), "0");
    EXPECT_EQ(Put(o, "expanded", Long(1)), S_OK);
    EXPECT_EQ(Read(o, "bordercx"), "5");
    EXPECT_EQ(Put(o, "interval", Long(0)), S_OK);
    EXPECT_EQ(Read(o, "interval"), "0");
    // The window members resolve beside the panel's own.
    EXPECT_NE(IdOf(o, "visible"), DISPID_UNKNOWN);
    EXPECT_NE(IdOf(o, "left"), DISPID_UNKNOWN);
}

TEST_F(WidgetObjectTest, StyleMembers)
{
    AddCell();
    IDispatch* style = Part(Part(o, "cell", {Long(0)}), "style");
    EXPECT_EQ(Put(style, "fontsize", Long(10)), S_OK);
    EXPECT_EQ(panel->GetCell(0)->m_style.font.lfHeight, -17);
    EXPECT_EQ(Read(style, "fontsize"), "10");
    EXPECT_EQ(Put(style, "fontname", Text("Sans")), S_OK);
    EXPECT_EQ(Put(style, "fontname", Text("")), S_OK);  // ignored
    EXPECT_EQ(Read(style, "fontname"), "Sans");
    const std::string forty(40, 'F');
    EXPECT_EQ(Put(style, "fontname", Text(forty.c_str())), S_OK);
    EXPECT_EQ(Read(style, "fontname"), std::string(31, 'F'));
    EXPECT_EQ(Put(style, "fontname", Long(3)), E_INVALIDARG);
    EXPECT_EQ(Put(style, "alignment", Text("right")), S_OK);
    EXPECT_EQ(Read(style, "alignment"), "2");
    EXPECT_EQ(Put(style, "tooltip", Text("подсказка")), S_OK);
    EXPECT_EQ(Read(style, "tooltip"), "подсказка");
    EXPECT_EQ(Put(style, "wrap", Long(1)), S_OK);
    EXPECT_EQ(Read(style, "wrap"), "true");
    EXPECT_EQ(Method(style, "addformat"), E_INVALIDARG);
    EXPECT_EQ(Method(style, "removeformat"), E_INVALIDARG);
}

TEST_F(WidgetObjectTest, StylePutCopiesTheLookWithFormatsOfItsOwn)
{
    AddCell();
    AddCell();
    IDispatch* sourceCell = Part(o, "cell", {Long(0)});
    IDispatch* targetCell = Part(o, "cell", {Long(1)});
    IDispatch* source = Part(sourceCell, "style");
    // A style object never used copies nothing.
    EXPECT_EQ(Put(targetCell, "style", Object(source)), S_OK);
    EXPECT_EQ(Put(source, "fontbold", Long(1)), S_OK);
    EXPECT_EQ(Put(source, "forecolor", Long(0x112233)), S_OK);
    EXPECT_EQ(Put(source, "tooltip", Text("t")), S_OK);
    EXPECT_EQ(Put(targetCell, "style", Long(1)), E_INVALIDARG);
    EXPECT_EQ(Put(targetCell, "style", Object(source)), S_OK);
    const CellStyle& copied = panel->GetCell(1)->m_style;
    EXPECT_EQ(copied.font.lfWeight, 700);
    EXPECT_EQ(copied.foreColor, 0x112233);
    EXPECT_STREQ(copied.GetToolTip(), "t");
    // Each cell keeps its own format list.
    EXPECT_EQ(copied.formats, &panel->GetCell(1)->m_formats);
    EXPECT_NE(copied.formats, panel->GetCell(0)->m_style.formats);
}

TEST_F(WidgetObjectTest, StylePutFromARemovedCellFailsAndReadsNothing)
{
    AddCell();
    AddCell();
    IDispatch* source = Part(Part(o, "cell", {Long(1)}), "style");
    EXPECT_EQ(Put(source, "fontbold", Long(1)), S_OK);  // used: it found its record
    IDispatch* target = Part(o, "cell", {Long(0)});
    EXPECT_EQ(Method(o, "removecell", {Long(1)}), S_OK);  // the record is freed
    EXPECT_EQ(Put(target, "style", Object(source)), OLE_E_BLANK);
    EXPECT_EQ(panel->GetCell(0)->m_style.font.lfWeight, CellStyle().font.lfWeight);
}

TEST_F(WidgetObjectTest, UnboundPartsAreBlank)
{
    for (const IID* iid : {&IID_IWidgetCell, &IID_IWidgetCellStyle}) {
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(*iid, &made), S_OK);
        auto* part = static_cast<IDispatch*>(made);
        parts.push_back(part);
        VARIANT out;
        const char* name = iid == &IID_IWidgetCell ? "expression" : "fontname";
        EXPECT_EQ(Get(part, name, &out), OLE_E_BLANK) << name;
    }
}

}  // namespace

namespace {

// The panel's window on a host window: the interval's timer ticks on the
// virtual clock, and the expanded and docked puts change the window.
TEST_F(WidgetObjectTest, IntervalTicksRefreshTheCellsAndTheStatePutsChangeTheWindow)
{
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    UseVirtualClock(true);
    struct RealClockAfter {
        ~RealClockAfter() { UseVirtualClock(false); }
    } realClockAfter;
    CGWnd host;
    ASSERT_TRUE(host.CreateEx(0, "host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, 0));
    panel->m_createLeft = 10;
    panel->m_createTop = 10;
    panel->m_createWidth = 150;
    panel->m_createHeight = 100;
    ASSERT_TRUE(panel->CreateInForm(&host, &host, TRUE));
    SetWindowPos(panel->GetSafeHwnd(), nullptr, 10, 10, 150, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    PumpWaitingMessages(FALSE);
    const int32_t cell = AddCell();
    ASSERT_EQ(cell, 0);
    IDispatch* line = Part(o, "cell", {Long(cell)});
    EXPECT_EQ(Put(line, "expression", Text("=2+2")), S_OK);
    EXPECT_STRNE(panel->GetCell(0)->GetTextValue(), "4");
    EXPECT_EQ(Put(o, "interval", Long(1000)), S_OK);
    AdvanceVirtualClock(1001);
    PumpWaitingMessages(FALSE);
    EXPECT_STREQ(panel->GetCell(0)->GetTextValue(), "4");
    // Stopped: a changed expression stays unshown however long it waits.
    EXPECT_EQ(Put(o, "interval", Long(0)), S_OK);
    EXPECT_EQ(Put(line, "expression", Text("=3+3")), S_OK);
    AdvanceVirtualClock(5000);
    PumpWaitingMessages(FALSE);
    EXPECT_STREQ(panel->GetCell(0)->GetTextValue(), "4");

    RECT open{};
    GetWindowRect(panel->GetSafeHwnd(), &open);
    EXPECT_EQ(Put(o, "expanded", Bool(false)), S_OK);
    RECT shut{};
    GetWindowRect(panel->GetSafeHwnd(), &shut);
    EXPECT_EQ(shut.right - shut.left, open.right - open.left);
    EXPECT_LT(shut.bottom - shut.top, open.bottom - open.top);
    EXPECT_EQ(Read(o, "expanded"), "false");
    EXPECT_EQ(Put(o, "docked", Bool(true)), S_OK);
    EXPECT_EQ(Read(o, "docked"), "true");
    EXPECT_EQ(Put(o, "expanded", Bool(true)), S_OK);
    RECT again{};
    GetWindowRect(panel->GetSafeHwnd(), &again);
    EXPECT_EQ(again.bottom - again.top, open.bottom - open.top);
    panel->DestroyWindow();
    host.DestroyWindow();
}

// An information window goes (Esc, the focus elsewhere) while its form
// keeps the object; `show` makes its window again where the panel stands
// now, and pops it up with the focus. A panel that is no information
// window is not made again.
TEST_F(WidgetObjectTest, AnInformationWindowThatWentIsMadeAgainWhenShown)
{
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    CGWnd host;
    ASSERT_TRUE(host.CreateEx(0, "host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, 0));
    panel->m_infoWindow = true;
    panel->m_windowStyle = WS_POPUP | WS_CLIPSIBLINGS;
    panel->m_createLeft = 40;
    panel->m_createTop = 30;
    panel->m_createWidth = 150;
    panel->m_createHeight = 100;
    ASSERT_TRUE(panel->CreateInForm(&host, &host, FALSE));
    EXPECT_FALSE(IsWindowVisible(panel->GetSafeHwnd()));
    EXPECT_EQ(Method(o, "show"), S_OK);
    HWND shown = panel->GetSafeHwnd();
    EXPECT_TRUE(IsWindowVisible(shown));
    EXPECT_EQ(GetFocus(), shown);

    panel->DestroyWindow();
    ASSERT_TRUE(IsLiveObject(panel)) << "its form keeps it";
    EXPECT_EQ(panel->GetSafeHwnd(), nullptr);
    EXPECT_EQ(Put(o, "left", Long(70)), S_OK);
    EXPECT_EQ(Method(o, "show"), S_OK);
    shown = panel->GetSafeHwnd();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(IsWindowVisible(shown));
    EXPECT_EQ(GetFocus(), shown);
    RECT at{};
    GetWindowRect(shown, &at);
    EXPECT_EQ(at.left, 70);
    EXPECT_EQ(at.top, 30);
    EXPECT_EQ(at.right - at.left, 150);

    panel->DestroyWindow();
    panel->m_infoWindow = false;
    EXPECT_EQ(Method(o, "show"), S_OK);
    EXPECT_EQ(panel->GetSafeHwnd(), nullptr);
    host.DestroyWindow();
}

}  // namespace
