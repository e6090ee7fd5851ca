// The window object's shared members on a window of the headless backend:
// name lookup, the rules of Invoke (put values, item indexes, errors,
// exceptions) and every member in one table of calls and what they leave
// on the window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "automation/datacursorobject.h"
#include "automation/datasourceobject.h"
#include "automation/factory.h"
#include "automation/variantout.h"
#include "automation/window.h"
#include "automation_fixture.h"
#include "platform/window/display.h"
#include "platform/window/winuser.h"
#include "ui/framework/app.h"
#include "ui/framework/menuitems.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wndclass.h"

using namespace automationtest;

namespace {

// A window whose window procedure records the messages it gets.
struct CRecordingWindow : CGWnd {
    // Holds message ids in order of arrival. Tests compare the whole vector, so whatever the
    // filter below lets in becomes part of the expected value.
    std::vector<UINT> seen;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Creation, size and paint messages are kept out, so a comparison with {WM_USER + 5} does
        // not depend on what else the window was sent. The two input messages are let in so that a
        // test can prove they were not dispatched.
        if (message >= WM_USER || message == WM_KEYDOWN || message == WM_LBUTTONDOWN)
            seen.push_back(message);
        // The base class still handles every message, recorded or not, so the window behaves as a
        // plain CGWnd.
        return CGWnd::WindowProc(message, wParam, lParam);
    }
};

// Each test gets a new window with a new object attached to it. Tests drive the object through
// dispatch calls and then look at the fields of the window directly, so a put is checked apart
// from the matching get.
class WindowObject : public testing::Test {
protected:
    void SetUp() override
    {
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        ResetInputState();
        wnd = new CRecordingWindow;
        // The window object itself, over a control of type 2 (the control
        // classes put a switch of their own in front of it).
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_IWindow, &made), S_OK);
        // The void pointer is taken as IDispatch first and narrowed afterwards. A direct cast from
        // void* to IWindow* would skip any adjustment between the two types.
        object = static_cast<IWindow*>(static_cast<IDispatch*>(made));
        // The object is attached before the window is created, so it is already in place when the
        // creation messages arrive.
        object->AttachWrapped(2, wnd, "Cls", "Form1.Button1", "Button1");
        // WS_THICKFRAME gives the window a sizing border. The clientwidth row relies on it, as the
        // outer width must come out larger than the client width.
        ASSERT_TRUE(wnd->CreateEx(0, "", WS_POPUP | WS_VISIBLE | WS_THICKFRAME, 10, 20, 150, 100, nullptr, 0));
    }
    void TearDown() override
    {
        wnd->DestroyWindow();
        object->Release();
        MSG m;
        // Empties the thread's queue, a leftover WM_QUIT included, so that messages posted by one
        // test do not turn up in the next.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    }

    // Looks the name up and calls it as a method. With no result pointer the value goes to a local
    // that is cleared here; with one, the caller owns the value and the local stays empty.
    HRESULT Method(const char* name, std::vector<VARIANT> args, VARIANT* result = nullptr)
    {
        VARIANT local;
        VariantInit(&local);
        const HRESULT hr = Call(object, IdOf(object, name), DISPATCH_METHOD, std::move(args), result ? result : &local);
        VariantClear(&local);
        return hr;
    }
    // Turns a property get into text so that one comparison covers both status and value. Anything
    // but S_OK gives "hr" and the number: S_FALSE would read "hr1", which cannot be mistaken for a
    // value.
    std::string Read(const char* name, std::vector<VARIANT> args = {})
    {
        VARIANT v;
        const HRESULT hr = Get(object, name, &v, std::move(args));
        std::string text = hr == S_OK ? TextOf(v) : "hr" + std::to_string(hr);
        VariantClear(&v);
        return text;
    }
    // A put with its item index named (as a caller naming every argument).
    HRESULT PutItem(const char* name, VARIANT value, int32_t item)
    {
        // Both arguments are named: DISPID_PROPERTYPUT marks the value and 0 the item index. The
        // value is written last but named first, in keeping with DISPPARAMS, which holds its
        // arguments from last to first.
        return Call(object, IdOf(object, name), DISPATCH_PROPERTYPUT, {Long(item), value}, nullptr,
                    {DISPID_PROPERTYPUT, 0});
    }
    // Item i gets the id 10 + i and a text numbered from one, so AddItems(3) gives ids 10, 11, 12
    // at indexes 0, 1, 2. A failed ASSERT leaves this helper but not the test that called it.
    void AddItems(int n)
    {
        for (int i = 0; i < n; ++i) {
            const std::string text = "Пункт " + std::to_string(i + 1);
            ASSERT_EQ(Method("addmenuitem", {Text(text.c_str()), Long(10 + i)}), S_OK);
        }
    }

    CRecordingWindow* wnd = nullptr;
    // Holds the reference made by the factory in SetUp and given back in TearDown.
    IWindow* object = nullptr;
};

TEST_F(WindowObject, NamesResolveCaseInsensitivelyAndFallThrough)
{
    struct Case {
        const char* name;
        DISPID id;
    };
    // menuimage and menuactiveimage are two names of the same member, 62. The repeated "visible"
    // rows differ in letter case alone.
    const Case kCases[] = {
        {"VISIBLE", 20},         {"Visible", 20},
        {"visible", 20},         {"menuimage", 62},
        {"menuactiveimage", 62}, {"MenuTransparentColor", 65},
        {"ondblclick", 1031},    {"onprogrammaticchange", 1058},
        {"readonly", 76},        {"name", 2},
        {"errorcode", 4},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(IdOf(object, c.name), c.id) << c.name;
    // An unknown name becomes a dynamic member of the base object.
    EXPECT_EQ(IdOf(object, "нечто"), IObject::kDynamicBase);
    // A second name stays -1 while the call answers S_OK.
    BSTR names[2] = {SysAllocStringFromAnsi("width"), SysAllocStringFromAnsi("index")};
    // Both ids start at 0, so the DISPID_UNKNOWN found in the second one must have been written by
    // the call.
    DISPID ids[2] = {0, 0};
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 2, 0, ids), S_OK);
    EXPECT_EQ(ids[0], 37);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    // A missing name array and a missing id array are each refused, with the other arguments left
    // valid.
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, nullptr, 1, 0, ids), E_INVALIDARG);
    EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, nullptr), E_INVALIDARG);
    // The strings stay the caller's: GetIDsOfNames reads them and the test frees them.
    for (BSTR name : names)
        SysFreeString(name);
    // The static lookup needs no object. It knows the shared names in any letter case and answers
    // DISPID_UNKNOWN for the rest, where the object's own lookup would hand out a dynamic id.
    EXPECT_EQ(IWindow::SharedMemberId("MENUCOUNT"), 51);
    EXPECT_EQ(IWindow::SharedMemberId("nothing"), DISPID_UNKNOWN);
}

// The steps build on each other: the failed put leaves the error that is read next, and the width
// of 90 set in the middle is read back near the end.
TEST_F(WindowObject, InvokeRules)
{
    VARIANT v;
    VariantInit(&v);
    // The put value is the argument named DISPID_PROPERTYPUT; without one
    // the put fails.
    EXPECT_EQ(Call(object, 37, DISPATCH_PROPERTYPUT, {Long(90)}, nullptr), E_INVALIDARG);
    EXPECT_STREQ(object->GetErrorText(), "Ошибка в параметрах.");
    // This read is itself a successful call, yet it has to return the code of the failed one, so
    // the error state must not be cleared before the property is answered.
    EXPECT_EQ(Read("errorcode"), std::to_string(E_INVALIDARG));
    // A put by reference is refused even though its value is correctly named.
    EXPECT_EQ(Call(object, 37, DISPATCH_PROPERTYPUTREF, {Long(90)}, nullptr, {DISPID_PROPERTYPUT}), E_INVALIDARG);
    // A successful call clears the error state.
    EXPECT_EQ(Put(object, "width", Long(90)), S_OK);
    EXPECT_EQ(object->GetErrorCode(), S_OK);
    // Reals: truncated, the logical from the low 16 bits.
    EXPECT_EQ(Put(object, "visible", Real(0.5)), S_OK);
    // 0.5 is cut to 0 and so reads false, while 1.9 below is cut to 1 and reads true. Testing the
    // real itself against zero would make both true.
    EXPECT_EQ(Read("visible"), "false");
    EXPECT_EQ(Put(object, "visible", Real(1.9)), S_OK);
    EXPECT_EQ(Read("visible"), "true");
    // Texts need a text.
    EXPECT_EQ(Put(object, "fontname", Long(5)), E_INVALIDARG);
    EXPECT_EQ(Put(object, "tooltip", Long(5)), E_INVALIDARG);
    EXPECT_EQ(Put(object, "branchlist", Real(1)), E_INVALIDARG);
    EXPECT_EQ(Put(object, "menuimagesetname", Long(1)), E_INVALIDARG);
    // Get-only properties and dispid 75 answer S_OK and change nothing.
    const std::string handle = Read("hwnd");
    // The handle must be non-zero for the comparison after the put to prove anything.
    EXPECT_NE(handle, "0");
    EXPECT_EQ(Put(object, "hwnd", Long(5)), S_OK);
    EXPECT_EQ(Read("hwnd"), handle);
    EXPECT_EQ(Put(object, "menucount", Long(5)), S_OK);
    EXPECT_EQ(Read("menucount"), "0");
    // v has been empty since VariantInit, and a get of 75 leaves it so while still answering S_OK.
    EXPECT_EQ(Call(object, 75, DISPATCH_PROPERTYGET, {}, &v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    // An id that belongs to no shared member is no error either.
    EXPECT_EQ(Call(object, 5000, DISPATCH_METHOD, {}, &v), S_OK);
    // Only the low 16 bits of the dispid count.
    EXPECT_EQ(Call(object, 0x10000 + 37, DISPATCH_PROPERTYGET, {}, &v), S_OK);
    // 0x10000 + 37 is 65573, whose low 16 bits are 37, the id of width. The 90 is the value put
    // earlier in this test.
    EXPECT_EQ(TextOf(v), "90");
    // A get without a result pointer takes a local one.
    EXPECT_EQ(Call(object, 37, DISPATCH_PROPERTYGET, {}, nullptr), S_OK);
}

TEST_F(WindowObject, RealPutValuesSaturate)
{
    struct Case {
        double value;
        int32_t expected;
    };
    // 2147483648 and -2147483649 are the first whole numbers outside the int32 range on either
    // side, so they test the limits exactly. NaN becomes 0, and fractions are cut towards zero:
    // -7.9 gives -7, not -8.
    const Case kCases[] = {
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {1e300, INT32_MAX},
        {-1e300, INT32_MIN},
        {2147483648.0, INT32_MAX},
        {-2147483649.0, INT32_MIN},
        {123.9, 123},
        {-7.9, -7},
    };
    for (const Case& c : kCases) {
        // Each value is tried on the conversion function alone and then through a real put, so a
        // failure shows which of the two is wrong.
        EXPECT_EQ(SaturatedInteger(c.value), c.expected) << c.value;
        // Stored as it comes: the command id keeps any integer.
        EXPECT_EQ(Put(object, "commandid", Real(c.value)), S_OK);
        EXPECT_EQ(Read("commandid"), std::to_string(c.expected)) << c.value;
    }
    EXPECT_EQ(SaturatedInteger(static_cast<float>(3.5f)), 3);
}

// Every row runs in order on the same window and starts from what the earlier rows left there.
// Moving a row or adding one in the middle can change the expected values further down, above all
// in the geometry part.
TEST_F(WindowObject, EveryMember)
{
    using Check = std::function<void()>;
    // One call and what it should leave behind. A row states its status and, where wanted, the
    // result's text and a check on the window. A put row needs at least one argument, since
    // args[0] is read without a test, and any further ones are not passed on.
    struct Row {
        const char* member;
        WORD flags;  // 0: a put of the first argument
        std::vector<VARIANT> args;
        HRESULT expected;
        std::string result;  // the result's text; "" not looked at
        Check check;
    };
    // An empty std::function tests as false, so the loop skips the check of such a row.
    const auto none = Check{};
    CGWnd* w = wnd;
    std::vector<Row> rows;
    const WORD kGet = DISPATCH_PROPERTYGET;
    const WORD kCall = DISPATCH_METHOD;
    // Visibility, state and style.
    rows.push_back({"visible", 0, {Long(0)}, S_OK, "", [w] { EXPECT_FALSE(IsWindowVisible(w->GetSafeHwnd())); }});
    rows.push_back({"visible", kGet, {}, S_OK, "false", none});
    // -1 is the automation form of true. The enabled row below uses 1, so both values have to
    // count as true.
    rows.push_back({"visible", 0, {Long(-1)}, S_OK, "", [w] { EXPECT_TRUE(IsWindowVisible(w->GetSafeHwnd())); }});
    rows.push_back({"enabled", 0, {Long(0)}, S_OK, "", [w] { EXPECT_FALSE(IsWindowEnabled(w->GetSafeHwnd())); }});
    rows.push_back({"enabled", kGet, {}, S_OK, "false", none});
    rows.push_back({"enabled", 0, {Long(1)}, S_OK, "", [w] { EXPECT_TRUE(IsWindowEnabled(w->GetSafeHwnd())); }});
    rows.push_back({"readonly", 0, {Long(1)}, S_OK, "", none});
    rows.push_back({"readonly", kGet, {}, S_OK, "true", none});
    // The window keeps this property in m_checked, not in a field of its own name.
    rows.push_back({"modified", 0, {Long(1)}, S_OK, "", [w] { EXPECT_TRUE(w->m_checked); }});
    rows.push_back({"modified", kGet, {}, S_OK, "true", none});
    // The empty result text means that the status alone is compared here; whether the window is
    // active is left open.
    rows.push_back({"active", kGet, {}, S_OK, "", none});
    rows.push_back({"windowid", kGet, {}, S_OK, "0", none});
    rows.push_back({"commandid", 0, {Long(77)}, S_OK, "", [w] { EXPECT_EQ(w->m_commandId, 77); }});
    rows.push_back({"dragstate", 0, {Long(2)}, S_OK, "", none});
    rows.push_back({"dragstate", kGet, {}, S_OK, "2", none});
    rows.push_back({"borderstyle", 0, {Long(6)}, S_OK, "", [w] { EXPECT_EQ(w->m_borderStyle, 6); }});
    rows.push_back({"branchlist", 0, {Text("01,02")}, S_OK, "", [w] { EXPECT_EQ(w->m_branchList, CString("01,02")); }});
    rows.push_back({"branchlist", kGet, {}, S_OK, "01,02", none});
    // A '#' in the text stands for a line break, so "a#b" is stored as two lines.
    rows.push_back({"tooltip", 0, {Text("a#b")}, S_OK, "", [w] { EXPECT_EQ(w->m_toolTipText, CString("a\nb")); }});
    rows.push_back({"alignment", 0, {Long(2)}, S_OK, "", [w] { EXPECT_EQ(w->m_alignment, 2); }});
    rows.push_back({"alignment", kGet, {}, S_OK, "2", none});
    rows.push_back({"scrollbars", 0, {Long(1)}, S_OK, "", [w] { EXPECT_EQ(w->m_scrollBarsMode, 1); }});
    rows.push_back({"windowstate", kGet, {}, S_OK, "0", none});
    rows.push_back({"windowtype", 0, {Long(3)}, S_OK, "", [w] { EXPECT_EQ(w->m_windowType, 3); }});
    rows.push_back({"windowstyle", 0, {Long(0x40)}, S_OK, "", [w] { EXPECT_EQ(w->m_windowStyle, 0x40u); }});
    rows.push_back({"windowstyleex", 0, {Long(0x200)}, S_OK, "", [w] { EXPECT_EQ(w->m_windowExStyle, 0x200u); }});
    rows.push_back({"showtips", 0, {Long(0)}, S_OK, "", [w] { EXPECT_FALSE(w->m_toolTipsEnabled); }});
    rows.push_back({"lockscreen", 0, {Long(1)}, S_OK, "", [w] { EXPECT_TRUE(w->m_paintSuspended); }});
    // Lifts the lock again, so the rows that follow run with painting no longer suspended.
    rows.push_back({"lockscreen", 0, {Long(0)}, S_OK, "", [w] { EXPECT_FALSE(w->m_paintSuspended); }});
    rows.push_back({"showmenuoncursor", 0, {Long(0)}, S_OK, "", [w] { EXPECT_FALSE(w->m_menuAtCursor); }});
    rows.push_back({"anchor", 0, {Long(5)}, S_OK, "", none});
    // Fonts and colours.
    rows.push_back({"fontname", 0, {Text("Очень длинное имя шрифта из сорока знаков")}, S_OK, "", [w] {
                        // The name given is longer than this. A LOGFONT face name has room for 32
                        // characters with the closing zero, so 31 remain.
                        EXPECT_EQ(w->m_textFont.GetFaceName().size(), 31u);
                    }});
    rows.push_back({"fontsize", 0, {Long(14)}, S_OK, "", [w] { EXPECT_EQ(w->m_textFont.m_points, 14); }});
    rows.push_back({"fontsize", kGet, {}, S_OK, "14", none});
    // The character set is a single byte: 0x1CC loses its high part and 0xCC is stored.
    rows.push_back(
        {"fontcharset", 0, {Long(0x1CC)}, S_OK, "", [w] { EXPECT_EQ(w->m_textFont.m_logFont.lfCharSet, 0xCC); }});
    // Bold is kept as a weight, so true becomes 700, and the get in the next row has to turn that
    // back into true.
    rows.push_back({"fontbold", 0, {Long(-1)}, S_OK, "", [w] { EXPECT_EQ(w->m_textFont.m_logFont.lfWeight, 700); }});
    rows.push_back({"fontbold", kGet, {}, S_OK, "true", none});
    rows.push_back({"fontitalic", 0, {Long(1)}, S_OK, "", [w] { EXPECT_EQ(w->m_textFont.m_logFont.lfItalic, 1); }});
    rows.push_back(
        {"fontunderline", 0, {Long(1)}, S_OK, "", [w] { EXPECT_EQ(w->m_textFont.m_logFont.lfUnderline, 1); }});
    rows.push_back(
        {"fontstrikeout", 0, {Long(1)}, S_OK, "", [w] { EXPECT_EQ(w->m_textFont.m_logFont.lfStrikeOut, 1); }});
    rows.push_back({"fontstrikeout", kGet, {}, S_OK, "true", none});
    // The window keeps its colours in one table, and these rows fix the index of each: 2 for text,
    // 1 for background, 5 for shadow, 7 and 8 for the background and text of a selection.
    rows.push_back(
        {"forecolor", 0, {Long(0x0000FF)}, S_OK, "", [w] { EXPECT_EQ(w->m_colors.GetColor(2), 0x0000FFu); }});
    rows.push_back(
        {"backcolor", 0, {Long(0x00FF00)}, S_OK, "", [w] { EXPECT_EQ(w->m_colors.GetColor(1), 0x00FF00u); }});
    rows.push_back(
        {"shadowcolor", 0, {Long(0x111111)}, S_OK, "", [w] { EXPECT_EQ(w->m_colors.GetColor(5), 0x111111u); }});
    rows.push_back(
        {"selbkcolor", 0, {Long(0x222222)}, S_OK, "", [w] { EXPECT_EQ(w->m_colors.GetColor(7), 0x222222u); }});
    rows.push_back(
        {"selforecolor", 0, {Long(0x333333)}, S_OK, "", [w] { EXPECT_EQ(w->m_colors.GetColor(8), 0x333333u); }});
    rows.push_back({"forecolor", kGet, {}, S_OK, std::to_string(0xFF), none});
    // Geometry and its limits.
    rows.push_back({"left", 0, {Long(30)}, S_OK, "", [w] { EXPECT_EQ(w->m_left, 30); }});
    rows.push_back({"top", 0, {Long(40)}, S_OK, "", [w] { EXPECT_EQ(w->m_top, 40); }});
    rows.push_back({"width", 0, {Long(150)}, S_OK, "", [w] { EXPECT_EQ(w->m_width, 150); }});
    // left 30, top 40, width 150 and height 100 are the starting values for the limit rows that
    // follow.
    rows.push_back({"height", 0, {Long(100)}, S_OK, "", [w] { EXPECT_EQ(w->m_height, 100); }});
    // Setting a limit acts at once: the width of 150 is brought down to 100 without a put of
    // width.
    rows.push_back({"maxwidth", 0, {Long(100)}, S_OK, "", [w] { EXPECT_EQ(w->m_width, 100); }});
    rows.push_back({"maxwidth", kGet, {}, S_OK, "100", none});
    // 0 is stored as given, but the window is not squeezed to nothing: the width stays at 100.
    rows.push_back({"maxwidth", 0, {Long(0)}, S_OK, "", [w] {
                        EXPECT_EQ(w->m_maxWidth, 0);
                        EXPECT_EQ(w->m_width, 100);
                    }});
    rows.push_back({"maxwidth", 0, {Long(-1)}, S_OK, "", none});
    // The maximum was set to -1 just before, which lifts it, so the minimum can widen the window
    // from 100 to 120.
    rows.push_back({"minwidth", 0, {Long(120)}, S_OK, "", [w] { EXPECT_EQ(w->m_width, 120); }});
    rows.push_back({"minwidth", 0, {Long(-1)}, S_OK, "", none});
    // Each maximum is taken away before its minimum is tried (a maximum
    // wins over a minimum).
    rows.push_back({"maxheight", 0, {Long(80)}, S_OK, "", [w] { EXPECT_EQ(w->m_height, 80); }});
    rows.push_back({"maxheight", 0, {Long(-1)}, S_OK, "", none});
    // The height goes from 100 to 80 under the maximum, and to 90 once that is lifted and the
    // minimum is set.
    rows.push_back({"minheight", 0, {Long(90)}, S_OK, "", [w] { EXPECT_EQ(w->m_height, 90); }});
    rows.push_back({"maxleft", 0, {Long(20)}, S_OK, "", [w] { EXPECT_EQ(w->m_left, 20); }});
    rows.push_back({"maxleft", 0, {Long(-1)}, S_OK, "", none});
    // The same pattern for the position: left moves from 30 to 20 under maxleft, then to 25 under
    // minleft.
    rows.push_back({"minleft", 0, {Long(25)}, S_OK, "", [w] { EXPECT_EQ(w->m_left, 25); }});
    rows.push_back({"maxtop", 0, {Long(30)}, S_OK, "", [w] { EXPECT_EQ(w->m_top, 30); }});
    rows.push_back({"maxtop", 0, {Long(-1)}, S_OK, "", none});
    // Here top goes from 40 to 30 and then to 35.
    rows.push_back({"mintop", 0, {Long(35)}, S_OK, "", [w] { EXPECT_EQ(w->m_top, 35); }});
    rows.push_back({"mintop", kGet, {}, S_OK, "35", none});
    // Lifts whatever limits are still set. Otherwise minheight 90, minleft 25 and mintop 35 would
    // be in force when the later rows ask for a client height of 60 and a move to 5, 6.
    for (const char* limit : {"maxheight", "minheight", "maxleft", "minleft", "maxtop", "mintop"})
        rows.push_back({limit, 0, {Long(-1)}, S_OK, "", none});
    // The value put is the inner width, and the window grows around it. m_width holds the outer
    // width, so it must agree with the window rectangle and not with the 200 that was put.
    rows.push_back({"clientwidth", 0, {Long(200)}, S_OK, "", [w] {
                        RECT outer{}, inner{};
                        GetWindowRect(w->GetSafeHwnd(), &outer);
                        GetClientRect(w->GetSafeHwnd(), &inner);
                        EXPECT_EQ(inner.right - inner.left, 200);
                        EXPECT_EQ(w->m_width, outer.right - outer.left);
                        // The fixed figure holds for a 4-pixel frame: 200 + 2 * 4 = 208. With
                        // another frame width the comparison of the rectangles above is the whole
                        // test.
                        if (GetSystemMetrics(SM_CXFRAME) == 4) {
                            EXPECT_EQ(w->m_width, 208);  // a 4-pixel frame each side
                        }
                    }});
    rows.push_back({"clientheight", 0, {Long(60)}, S_OK, "", [w] {
                        RECT inner{};
                        GetClientRect(w->GetSafeHwnd(), &inner);
                        EXPECT_EQ(inner.bottom - inner.top, 60);
                    }});
    rows.push_back({"clientwidth", kGet, {}, S_OK, "200", none});
    // Methods other than the menu's.
    rows.push_back({"anchor", kCall, {Text("left,right"), Real(0.5)}, S_OK, "", none});
    rows.push_back({"anchor", kCall, {}, E_INVALIDARG, "", none});
    // The method form takes two arguments in the row before, while none and six are both refused.
    rows.push_back({"anchor", kCall, {Long(1), Long(1), Long(1), Long(1), Long(1), Long(1)}, E_INVALIDARG, "", none});
    // The second argument is a window handle passed as a number. 1234 serves as a recognisable
    // value, and the check compares it without using it as a window.
    rows.push_back({"setreflect", kCall, {Long(-1), Long(1234)}, S_OK, "", [w] {
                        EXPECT_TRUE(w->m_redirectKeys);
                        EXPECT_EQ(w->m_keyTarget, reinterpret_cast<HWND>(static_cast<intptr_t>(1234)));
                    }});
    rows.push_back({"setreflect", kCall, {Long(0)}, E_INVALIDARG, "", none});
    // Turns the redirection off again before the focus and the remaining methods are tried.
    rows.push_back({"setreflect", kCall, {Long(0), Long(0)}, S_OK, "", [w] { EXPECT_FALSE(w->m_redirectKeys); }});
    rows.push_back({"hide", kCall, {}, S_OK, "", [w] { EXPECT_FALSE(IsWindowVisible(w->GetSafeHwnd())); }});
    rows.push_back({"show", kCall, {}, S_OK, "", [w] { EXPECT_TRUE(IsWindowVisible(w->GetSafeHwnd())); }});
    rows.push_back({"refresh", kCall, {}, S_OK, "", none});
    rows.push_back({"setfocus", kCall, {}, S_OK, "", [w] { EXPECT_EQ(GetFocus(), w->GetSafeHwnd()); }});
    rows.push_back({"zorder", kCall, {}, S_OK, "", none});
    rows.push_back({"zorder", kCall, {Long(0)}, S_OK, "", none});
    rows.push_back({"move", kCall, {Long(5), Long(6)}, S_OK, "", [w] {
                        EXPECT_EQ(w->m_left, 5);
                        EXPECT_EQ(w->m_top, 6);
                    }});
    rows.push_back({"move", kCall, {}, S_OK, "", none});
    rows.push_back({"loadimageset", kCall, {Long(1)}, E_INVALIDARG, "", none});
    // A set that cannot be found is not a failed call: the status is S_OK and the result -1 tells
    // the caller.
    rows.push_back({"loadimageset", kCall, {Text("нет такого")}, S_OK, "-1", none});
    // The result is compared by its type alone: "vt9" is the text for VT_DISPATCH, so an object
    // was returned.
    rows.push_back({"getdatasource", kCall, {}, S_OK, "vt9", none});
    rows.push_back({"getdatacursor", kCall, {}, S_OK, "vt9", none});
    rows.push_back({"getdatasource", kCall, {Long(1)}, E_INVALIDARG, "", none});
    rows.push_back({"getdatacursor", kCall, {Long(1)}, E_INVALIDARG, "", none});
    rows.push_back({"addxmldescription", kCall, {Long(1)}, E_INVALIDARG, "", none});
    // The call succeeds and reports false as its value, unlike the number above, which fails the
    // call itself.
    rows.push_back({"addxmldescription", kCall, {Text("<a/>")}, S_OK, "false", none});
    rows.push_back({"processmessages", kCall, {Long(-1)}, S_OK, "", none});
    // Event methods without a form to receive them.
    for (const char* event : {"onclick", "onmousedown", "onkeypress", "onmousewheel", "onmenuselected", "ontimer"})
        rows.push_back({event, kCall, {}, S_FALSE, "", none});
    // The arguments are checked even when no form can receive the event, so wrong ones give
    // E_INVALIDARG here and not the S_FALSE of the rows above.
    rows.push_back({"onactivate", kCall, {}, E_INVALIDARG, "", none});
    rows.push_back({"onmenuselected", kCall, {Long(1), Long(2)}, E_INVALIDARG, "", none});
    for (size_t i = 0; i < rows.size(); ++i) {
        Row& row = rows[i];
        // Many members have several rows, so the index is what identifies the failing one.
        SCOPED_TRACE(std::to_string(i) + " " + row.member);
        VARIANT result;
        VariantInit(&result);
        HRESULT hr;
        // Puts go through their own helper, which has no result parameter. result therefore stays
        // empty, and a put row must leave its result text empty too.
        if (row.flags == 0)
            hr = Put(object, row.member, row.args[0]);
        else
            hr = Call(object, IdOf(object, row.member), row.flags, row.args, &result);
        EXPECT_EQ(hr, row.expected);
        // A failing row must also leave its code and the common error text on the object, not just
        // return the status.
        if (FAILED(row.expected)) {
            EXPECT_EQ(object->GetErrorCode(), row.expected);
            EXPECT_STREQ(object->GetErrorText(), "Ошибка в параметрах.");
        }
        if (!row.result.empty()) {
            EXPECT_EQ(TextOf(result), row.result);
        }
        if (row.check)
            row.check();
        // Needed on each turn: the rows that return an object would otherwise keep a reference to
        // it.
        VariantClear(&result);
    }
}

// The object keeps a list of items and, apart from it, one current item. Reads and puts without an
// index work on the current item, those with an index on the list, and the get and set methods
// carry an item between the two.
TEST_F(WindowObject, PopupMenuItems)
{
    VARIANT result;
    VariantInit(&result);
    // addmenuitem with the text alone: id 0, flags off, image set 0,
    // transparent colour -2, and it becomes the current item.
    EXPECT_EQ(Method("addmenuitem", {Text("Печать")}, &result), S_OK);
    // The result is the index of the new item, not its id. Both happen to be 0 here; later calls
    // tell them apart.
    EXPECT_EQ(TextOf(result), "0");
    EXPECT_EQ(Read("menucount"), "1");
    EXPECT_EQ(Read("menutext"), "Печать");
    // An index of -1 means the current item, the same as giving none.
    EXPECT_EQ(Read("menutext", {Long(-1)}), "Печать");
    EXPECT_EQ(Read("menuid"), "0");
    EXPECT_EQ(Read("menuimageset"), "0");
    EXPECT_EQ(Read("menutransparentcolor"), "-2");
    EXPECT_EQ(Read("menudefault"), "false");
    // Empties the list so that the three items added next take the indexes 0 to 2.
    EXPECT_EQ(Method("clearmenu", {}), S_OK);
    AddItems(3);
    // Twelve arguments with a number as the image set, then thirteen.
    EXPECT_EQ(Method("addmenuitem",
                     {Text("Все"), Long(20), Text("p"), Long(-1), Long(0), Long(0), Long(-1), Long(0), Long(4), Long(5),
                      Long(6), Long(10)},
                     &result),
              S_OK);
    EXPECT_EQ(TextOf(result), "3");
    // Arguments nine to twelve are image set 4, image 5, inactive image 6 and parent 10. The
    // parent is given by id: 10 belongs to the first item added by AddItems.
    EXPECT_EQ(Read("menuimageset"), "4");
    EXPECT_EQ(Read("menuimage"), "5");
    EXPECT_EQ(Read("menuactiveimage"), "5");
    EXPECT_EQ(Read("menuinactiveimage"), "6");
    EXPECT_EQ(Read("menuparentid"), "10");
    EXPECT_EQ(Read("menuparam"), "p");
    // The two -1 values among arguments four to eight come back as the default and checked flags.
    EXPECT_EQ(Read("menudefault"), "true");
    EXPECT_EQ(Read("menuchecked"), "true");
    // Texts are put in the first and third places, where the calls above have them, so the number
    // of arguments is the one thing left to refuse.
    std::vector<VARIANT> thirteen(13, Long(0));
    thirteen[0] = Text("x");
    thirteen[2] = Text("y");
    EXPECT_EQ(Method("addmenuitem", thirteen), E_INVALIDARG);
    EXPECT_EQ(Method("addmenuitem", {Long(1)}), E_INVALIDARG);
    // The third argument has to be a text, so a number there fails the call.
    EXPECT_EQ(Method("addmenuitem", {Text("a"), Long(1), Long(2)}), E_INVALIDARG);
    // A name as the ninth argument is loaded as an image set (none here).
    EXPECT_EQ(Method("addmenuitem", {Text("С набором"), Long(30), Text(""), Long(0), Long(0), Long(0), Long(0), Long(0),
                                     Text("нет такого")}),
              S_OK);
    EXPECT_EQ(Read("menuimageset"), "-1");
    EXPECT_EQ(Read("menuimagesetname"), "");
    // Three items from AddItems plus two added since. The three refused calls have added nothing.
    EXPECT_EQ(Read("menucount"), "5");
    // Items by index; an absent one reads its defaults.
    EXPECT_EQ(Read("menutext", {Long(1)}), "Пункт 2");
    EXPECT_EQ(Read("menuid", {Long(2)}), "12");
    EXPECT_EQ(Read("menutext", {Long(99)}), "");
    EXPECT_EQ(Read("menuid", {Long(99)}), "0");
    EXPECT_EQ(Read("menuimage", {Long(99)}), "-1");
    EXPECT_EQ(Read("menuimageset", {Long(99)}), "-1");
    EXPECT_EQ(Read("menuchecked", {Long(99)}), "false");
    // An absent item reads 0, whereas a newly added one has -2, so the two cases can be told
    // apart.
    EXPECT_EQ(Read("menutransparentcolor", {Long(99)}), "0");
    EXPECT_EQ(Read("menutext", {Long(1), Long(2)}), "hr" + std::to_string(E_INVALIDARG));
    // Puts by index; an absent item takes nothing; two indexes fail.
    EXPECT_EQ(PutItem("menutext", Text("Второй"), 1), S_OK);
    EXPECT_EQ(Read("menutext", {Long(1)}), "Второй");
    EXPECT_EQ(PutItem("menugrayed", Long(-1), 1), S_OK);
    EXPECT_EQ(Read("menugrayed", {Long(1)}), "true");
    EXPECT_EQ(PutItem("menutext", Text("никуда"), 99), S_OK);
    EXPECT_EQ(
        Call(object, 53, DISPATCH_PROPERTYPUT, {Long(1), Long(2), Text("x")}, nullptr, {DISPID_PROPERTYPUT, 0, 1}),
        E_INVALIDARG);
    // The current item and the list.
    EXPECT_EQ(Method("getmenuitem", {Long(11)}), S_OK);
    // The item was found by its id: 11 is the one at index 1, whose text was changed above.
    EXPECT_EQ(Read("menutext"), "Второй");
    // An unknown id gives S_FALSE and leaves the current item as it was, which the next read
    // confirms.
    EXPECT_EQ(Method("getmenuitem", {Long(999)}), S_FALSE);
    EXPECT_EQ(Read("menutext"), "Второй");
    // This put has no index and so changes the current item. setmenuitem then writes it over the
    // list item with id 11.
    EXPECT_EQ(Put(object, "menutext", Text("Изменён")), S_OK);
    EXPECT_EQ(Method("setmenuitem", {Long(11)}), S_OK);
    EXPECT_EQ(Read("menutext", {Long(1)}), "Изменён");
    EXPECT_EQ(Method("setmenuitem", {Long(999)}), S_FALSE);
    EXPECT_EQ(Method("getmenuitembyindex", {Long(0)}), S_OK);
    EXPECT_EQ(Read("menutext"), "Пункт 1");
    EXPECT_EQ(Method("getmenuitembyindex", {Long(50)}), S_FALSE);
    // The current item, taken from index 0, is written over the one at index 2, so both now have
    // the same text.
    EXPECT_EQ(Method("setmenuitembyindex", {Long(2)}), S_OK);
    EXPECT_EQ(Read("menutext", {Long(2)}), "Пункт 1");
    EXPECT_EQ(Method("setmenuitembyindex", {Long(50)}), S_FALSE);
    EXPECT_EQ(Method("getlastmenu", {}), S_OK);
    EXPECT_EQ(Read("menutext"), "С набором");
    // Resets the current item to its defaults and leaves the list alone: the next item added still
    // gets index 5.
    EXPECT_EQ(Method("clearmenuitem", {}), S_OK);
    EXPECT_EQ(Read("menutext"), "");
    EXPECT_EQ(Read("menuimage"), "-1");
    // addmenuitemindirect adds the current item and answers S_FALSE.
    EXPECT_EQ(Put(object, "menutext", Text("Косвенно")), S_OK);
    EXPECT_EQ(Put(object, "menuid", Long(40)), S_OK);
    EXPECT_EQ(Method("addmenuitemindirect", {}, &result), S_FALSE);
    // Despite the S_FALSE the item has been added, as the sixth, so a caller has to look at the
    // result and not at the status.
    EXPECT_EQ(TextOf(result), "5");
    EXPECT_EQ(Read("menutext", {Long(5)}), "Косвенно");
    // Removing.
    EXPECT_EQ(Method("deletemenuitem", {}), E_INVALIDARG);
    EXPECT_EQ(Method("deletemenuitem", {Long(40)}), S_OK);
    // The first call removed the item, so its id is no longer found.
    EXPECT_EQ(Method("deletemenuitem", {Long(40)}), S_FALSE);
    EXPECT_EQ(Method("deletemenuitembyindex", {Long(0)}), S_OK);
    EXPECT_EQ(Method("deletemenuitembyindex", {Long(99)}), S_FALSE);
    // Deleting leaves a gap: index 0 now reads as absent. Had the later items moved down, it would
    // read the text of the item at index 1.
    EXPECT_EQ(Read("menutext", {Long(0)}), "");
    EXPECT_EQ(Method("setpopuptrackpoint", {Long(15)}), E_INVALIDARG);
    EXPECT_EQ(Method("setpopuptrackpoint", {Long(15), Long(25)}), S_OK);
    EXPECT_EQ(wnd->m_menuPos.x, 15);
    // No popup is open at this point, and closing one is still answered with S_OK.
    EXPECT_EQ(Method("deactivatepopup", {}), S_OK);
    EXPECT_EQ(Method("clearmenu", {}), S_OK);
    EXPECT_EQ(Read("menucount"), "0");
    EXPECT_EQ(Method("getlastmenu", {}), S_FALSE);
    // Nothing to build: activatepopup answers S_FALSE.
    EXPECT_EQ(Method("activatepopup", {}), S_FALSE);
}

TEST_F(WindowObject, ShowUsesTheStoredState)
{
    // The state is written straight into the field, so the window itself is still in its normal
    // state. show must then follow the field and maximise the window, although SW_SHOWNORMAL is
    // what it was given.
    wnd->m_windowState = 2;
    EXPECT_EQ(Method("show", {Long(SW_SHOWNORMAL)}), S_OK);
    EXPECT_TRUE(IsZoomed(wnd->GetSafeHwnd()));
    EXPECT_EQ(Read("windowstate"), "2");
    // 1 stands for minimised in the same way, and replaces the maximised state left by the first
    // half.
    wnd->m_windowState = 1;
    EXPECT_EQ(Method("show", {Long(SW_SHOWNORMAL)}), S_OK);
    EXPECT_TRUE(IsIconic(wnd->GetSafeHwnd()));
    EXPECT_EQ(Read("windowstate"), "1");
    // Unlike the two direct writes above, this goes through the property and brings the state back
    // to 0.
    EXPECT_EQ(Put(object, "windowstate", Long(0)), S_OK);
    EXPECT_EQ(Read("windowstate"), "0");
}

TEST_F(WindowObject, ProcessMessagesDropsInputOrReportsTheQuit)
{
    const HWND hwnd = wnd->GetSafeHwnd();
    // All three messages are posted, not sent, so they wait in the queue until processmessages
    // runs.
    PostMessageA(hwnd, WM_KEYDOWN, 'A', 0);
    PostMessageA(hwnd, WM_LBUTTONDOWN, 0, 0);
    PostMessageA(hwnd, WM_USER + 5, 0, 0);
    EXPECT_EQ(Method("processmessages", {Long(-1)}), S_OK);
    // The recorder would have kept the key and mouse messages as well, so their absence shows that
    // they were not dispatched.
    EXPECT_EQ(wnd->seen, std::vector<UINT>{WM_USER + 5});
    MSG m;
    // Nothing is left waiting: the input was taken out of the queue and dropped, not put off until
    // later.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    // Without the argument the pump runs; a quit is posted again.
    wnd->seen.clear();
    PostMessageA(hwnd, WM_USER + 6, 0, 0);
    PostQuitMessage(3);
    EXPECT_EQ(Method("processmessages", {}), S_FALSE);
    // The message posted ahead of the quit has still been delivered.
    EXPECT_EQ(wnd->seen, std::vector<UINT>{WM_USER + 6});
    // The quit is back in the queue, so an outer message loop can see it and end too. The check is
    // an ASSERT because m holds nothing useful if no message was there.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
}

TEST_F(WindowObject, ExceptionsBecomeDispExceptionFromCoIForm)
{
    // A window object that throws inside a member.
    struct CThrowing : IWindow {
        // A double is thrown and not a std::exception, so there is no message to pass on and the
        // caller gets the general text for an unknown exception.
        HRESULT WindowProperty(DISPID, const PutValue*, int32_t, VARIANT*) override { throw 5.0; }
    };
    auto* thrower = new CThrowing;
    // This object is made with new and not by the factory, so the test takes the reference that it
    // gives back at the end.
    thrower->AddRef();
    auto* other = new CGWnd;
    thrower->AttachWrapped(1, other, "", "", "");
    EXCEPINFO info{};
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(Call(thrower, 37, DISPATCH_PROPERTYGET, {}, &v, {}, &info), DISP_E_EXCEPTION);
    // The object remembers the exception's code just as it does the code of an ordinary failure.
    EXPECT_EQ(thrower->GetErrorCode(), DISP_E_EXCEPTION);
    EXPECT_EQ(AnsiFromBSTR(info.bstrSource), "CoIForm");
    EXPECT_EQ(AnsiFromBSTR(info.bstrDescription), "Неизвестное исключение.");
    EXPECT_EQ(info.scode, DISP_E_EXCEPTION);
    // The caller of Invoke owns the strings returned in EXCEPINFO and has to free them.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    thrower->Release();
}

TEST_F(WindowObject, VisibilityOfAWindowWithoutAHandleIsRecordedByItsForm)
{
    // A form that records what it is told.
    struct CRecordingForm : CGWnd {
        // Calls are appended as the control's name with + or -, so the log shows their order and
        // any repeats.
        std::string recorded;
        BOOL SetControlVisible(const char* name, BOOL visible) override
        {
            recorded += std::string(name) + (visible ? "+" : "-");
            return TRUE;
        }
    };
    CRecordingForm form;
    auto* control = new CGWnd;
    IWindow* o = static_cast<IWindow*>(AttachAutomationObject(control, 1, "", "", "Button2"));
    // This is the name the form is given, and therefore the one that appears in its log.
    control->m_objectName = "Button2";
    control->m_ownerForm = &form;
    EXPECT_EQ(Put(o, "visible", Long(-1)), S_OK);
    EXPECT_EQ(form.recorded, "Button2+");
    VARIANT v;
    EXPECT_EQ(Get(o, "visible", &v), S_OK);
    EXPECT_EQ(TextOf(v), "false");  // no handle yet
    // Member 1017 with an argument of 0 also goes to the form, this time as not visible.
    EXPECT_EQ(Call(o, 1017, DISPATCH_METHOD, {Long(0)}, &v), S_OK);
    EXPECT_EQ(form.recorded, "Button2+Button2-");
    EXPECT_EQ(Call(o, 1023, DISPATCH_METHOD, {}, &v), S_OK);  // hide records nothing
    EXPECT_EQ(form.recorded, "Button2+Button2-");
    // Limits before the window exists: stored, the width it will be
    // created with narrowed.
    control->m_createWidth = 150;
    EXPECT_EQ(Put(o, "maxwidth", Long(100)), S_OK);
    EXPECT_EQ(control->m_maxWidth, 100);
    // The form is a local of this test, so the control's pointer to it is cut before the object is
    // released.
    control->m_ownerForm = nullptr;
    o->Release();
}

}  // namespace
