// The edit box object over a form's edit box whose editing window lives on
// the headless backend: its properties, methods and argument rules, and
// the members that work through the editing component (modified, undo,
// lines, margins, positions).
#include "automation/editboxobject.h"

#include <gtest/gtest.h>

#include "automation/factory.h"
#include "automation_fixture.h"
#include "forms/controls/editboxform.h"
#include "platform/window/editmsg.h"
#include "ui/editor/scimsg.h"
#include "ui/framework/app.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wndclass.h"

using namespace automationtest;

namespace {

// Drives an edit box through its automation object and compares the answers with the state of the
// editing window itself. Each test gets a wrapped CEdit inside a popup parent; calls go by member
// name through Read, Put and Method, while some checks send messages straight to the window to
// show that a setting arrived there. Read and Method share the variant v, so a result stays
// readable there until the next of these calls clears it. The item must have its size before its
// window is created, and the parent is destroyed only after the object is released.
class EditObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_IEditbox, &made), S_OK);
        o = static_cast<IObject*>(static_cast<IDispatch*>(made));
        // The object creates its own item here; dynamic_cast gives null for an item of another
        // class, so the next check catches that as well.
        box = dynamic_cast<CEdit*>(o->CreateWrapped(15, "", "", "E1", nullptr));
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(parent.CreateEx(0, "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, 0));
        box->m_createWidth = 300;
        box->m_createHeight = 200;
        ASSERT_TRUE(box->CreateEditWindow(&parent, 0, 100));
        VariantInit(&v);
    }
    void TearDown() override
    {
        VariantClear(&v);
        o->Release();
        parent.DestroyWindow();
    }
    std::string Read(const char* name, std::vector<VARIANT> args = {})
    {
        VariantClear(&v);
        Get(o, name, &v, std::move(args));
        return TextOf(v);
    }
    HRESULT Method(const char* name, std::vector<VARIANT> args = {})
    {
        VariantClear(&v);
        return Call(o, IdOf(o, name), DISPATCH_METHOD, std::move(args), &v);
    }

    IObject* o = nullptr;
    CEdit* box = nullptr;
    CGWnd parent;
    VARIANT v;
};

TEST_F(EditObject, WindowClassStyleAndSettings)
{
    char className[32] = {};
    GetClassNameA(box->GetSafeHwnd(), className, sizeof className);
    EXPECT_STREQ(className, "SCINTILLA_A");
    // The mask keeps the low 16 bits, where a control's own styles live; the general window styles
    // in the upper half are left out.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(box->GetSafeHwnd(), GWL_STYLE)) & 0xFFFF, 0x1044u);
    // The defaults went to the window when it was made: tab width 4, no
    // horizontal bar.
    EXPECT_EQ(SendMessageA(box->GetSafeHwnd(), SCI_GETTABWIDTH, 0, 0), 4);
    EXPECT_EQ(SendMessageA(box->GetSafeHwnd(), SCI_GETHSCROLLBAR, 0, 0), 0);
    box->m_tabWidth = 8;
    box->m_leftMargin = 5;
    box->m_rightMargin = 7;
    box->m_readOnly = TRUE;
    // Assigning the fields alone does not reach a window that already exists; this call sends them
    // to it.
    box->ApplySettings();
    EXPECT_EQ(SendMessageA(box->GetSafeHwnd(), SCI_GETTABWIDTH, 0, 0), 8);
    // The left margin is in the low word and the right one in the high word: 7 * 65536 + 5 =
    // 458757.
    EXPECT_EQ(SendMessageA(box->GetSafeHwnd(), EM_GETMARGINS, 0, 0), MAKELONG(5, 7));
    EXPECT_EQ(Read("readonly"), "true");
    EXPECT_EQ(Read("leftmargin"), "5");
    EXPECT_EQ(Read("rightmargin"), "7");
}

TEST_F(EditObject, PropertiesReadAndWrite)
{
    EXPECT_EQ(Read("type"), "2");
    // The put is accepted but changes nothing, as the next read shows.
    EXPECT_EQ(Put(o, "type", Long(5)), S_OK);
    EXPECT_EQ(Read("type"), "2");
    EXPECT_EQ(Put(o, "text", Text("abcdef")), S_OK);
    EXPECT_EQ(Read("text"), "abcdef");
    EXPECT_EQ(Read("textlength"), "6");
    EXPECT_EQ(Put(o, "text", Long(5)), E_INVALIDARG);
    EXPECT_EQ(Put(o, "textpos", Long(5)), S_OK);
    EXPECT_EQ(Read("textpos"), "5");
    EXPECT_EQ(Read("selection"), "");
    // select either way round picks the same characters.
    EXPECT_EQ(Method("select", {Long(1), Long(3)}), S_OK);
    // Positions count from zero and the end is excluded, so 1 to 3 in abcdef covers b and c.
    EXPECT_EQ(Read("selection"), "bc");
    EXPECT_EQ(Method("select", {Long(3), Long(1), Long(0)}), S_OK);
    EXPECT_EQ(Read("selection"), "bc");
    EXPECT_EQ(Method("select", {Long(3)}), E_INVALIDARG);
    // value writes a number with 8 decimals and reads as text.
    EXPECT_EQ(Put(o, "value", Real(2.5)), S_OK);
    EXPECT_EQ(Read("value"), "2.50000000");
    // Read left the raw result in v, so its type can be checked: the number comes back as a
    // string.
    EXPECT_EQ(v.vt, VT_BSTR);
    // Settings the component takes: limit, tab width, margins, cue banner.
    EXPECT_EQ(Put(o, "maxtextsize", Long(100)), S_OK);
    EXPECT_EQ(Read("maxtextsize"), "100");
    EXPECT_EQ(Put(o, "tabstospaces", Long(8)), S_OK);
    EXPECT_EQ(Read("tabstospaces"), "8");
    EXPECT_EQ(SendMessageA(box->GetSafeHwnd(), SCI_GETTABWIDTH, 0, 0), 8);
    EXPECT_EQ(Put(o, "leftmargin", Long(8)), S_OK);
    EXPECT_EQ(Put(o, "rightmargin", Long(12)), S_OK);
    EXPECT_EQ(Read("leftmargin"), "8");
    EXPECT_EQ(Read("rightmargin"), "12");
    EXPECT_EQ(Put(o, "cuebanner", Text("Комментарий")), S_OK);
    EXPECT_EQ(Read("cuebanner"), "Комментарий");
    EXPECT_EQ(Put(o, "readonly", Long(1)), S_OK);
    EXPECT_EQ(Read("readonly"), "true");
    // On a read-only box the insert reports success and leaves the text alone.
    EXPECT_EQ(Method("insert", {Text("x")}), S_OK);
    EXPECT_EQ(Read("text"), "2.50000000");
    EXPECT_EQ(Put(o, "readonly", Long(0)), S_OK);
}

TEST_F(EditObject, LinesAndPositions)
{
    // CR and LF count as two characters, so the second line starts at 5 + 2 = 7.
    Put(o, "text", Text("first\r\nsecond"));
    EXPECT_EQ(Read("linescount"), "2");
    EXPECT_EQ(Read("line", {Long(1)}), "second");
    EXPECT_EQ(Read("line", {Long(0)}), "first");
    EXPECT_EQ(Read("line", {Long(5)}), "");
    EXPECT_EQ(Read("lineindex", {Long(1)}), "7");
    // The argument is a character position, not a line number: 8 lies in "second", which has 6
    // letters.
    EXPECT_EQ(Read("linelength", {Long(8)}), "6");
    Method("end");
    // Without an argument: the caret's line.
    EXPECT_EQ(Read("linefromchar"), "1");
    EXPECT_EQ(Read("linelength"), "6");
    Method("begin");
    EXPECT_EQ(Read("linefromchar"), "0");
    EXPECT_EQ(Read("firstvisibleline"), "0");
    // calcxy and calcsymbolpos answer each other.
    EXPECT_EQ(Method("calcxy", {Long(9)}), S_OK);
    const int32_t xy = v.lVal;
    // x is in the low word and y in the high word. One pixel is added to each so that the point
    // falls inside the character's cell rather than on its edge.
    EXPECT_EQ(Method("calcsymbolpos", {Long(LOWORD(xy) + 1), Long(HIWORD(xy) + 1)}), S_OK);
    EXPECT_EQ(LOWORD(v.lVal), 9);
    EXPECT_EQ(Method("calcsymbolpos", {Long(1)}), E_INVALIDARG);
    // This is E_INVALIDARG, 0x80070057, printed as a signed 32-bit number.
    EXPECT_EQ(Read("errorcode"), "-2147024809");
    EXPECT_EQ(Method("calcxy", {}), E_INVALIDARG);
    // Word lengths at the caret.
    Put(o, "text", Text("abc.defgh.ij"));
    // Position 7 is inside defgh, which fills 4 to 8; both answers below are 9, the position right
    // after that word, not a distance from the caret.
    Put(o, "textpos", Long(7));
    EXPECT_EQ(Read("leftwordlen"), "9");
    EXPECT_EQ(Read("rightwordlen"), "9");
}

TEST_F(EditObject, EditingMethodsUndoAndModified)
{
    Put(o, "text", Text("abcdef"));
    // Clearing the history and then the flag leaves the typed letter as the one step for undo to
    // take back.
    Method("emptyundobuffer");
    Put(o, "modified", Long(0));
    EXPECT_EQ(Read("modified"), "false");
    // Typing marks the text modified.
    SendMessageA(box->GetSafeHwnd(), WM_CHAR, 'z', 0);
    EXPECT_EQ(Read("modified"), "true");
    // The caret is at position 0 after the text was set, so the letter lands in front.
    EXPECT_EQ(Read("text"), "zabcdef");
    // undo takes the typing back.
    EXPECT_EQ(Method("undo"), S_OK);
    EXPECT_EQ(Read("text"), "abcdef");
    Method("select", {Long(1), Long(3)});
    EXPECT_EQ(Method("insert", {Text("XY"), Long(0)}), S_OK);
    // The insertion replaces the selected bc instead of adding beside it.
    EXPECT_EQ(Read("text"), "aXYdef");
    Method("select", {Long(0), Long(1)});
    EXPECT_EQ(Method("insert", {Text("Q")}), S_OK);
    EXPECT_EQ(Read("text"), "QXYdef");
    EXPECT_EQ(Method("insert", {Long(1)}), E_INVALIDARG);
    EXPECT_EQ(Method("replacesel", {}), E_INVALIDARG);
    // delete and deletechar remove the selection, nothing without one.
    Method("select", {Long(0), Long(3)});
    Method("delete");
    EXPECT_EQ(Read("text"), "def");
    Method("deletechar");
    EXPECT_EQ(Read("text"), "def");
    Method("select", {Long(0), Long(1)});
    Method("deletechar");
    EXPECT_EQ(Read("text"), "ef");
    // The last edit was not an undo, so there is nothing to redo, yet the call still succeeds.
    EXPECT_EQ(Method("redo"), S_OK);
    EXPECT_EQ(Read("text"), "ef");
    // copy, then paste at the end through the clipboard.
    Method("selectall");
    EXPECT_EQ(Read("selection"), "ef");
    Method("copy");
    // Moving to the end drops the selection; pasting over it would replace ef with itself and
    // leave the text unchanged.
    Method("end");
    Method("paste");
    EXPECT_EQ(Read("text"), "efef");
    Method("select", {Long(0), Long(2)});
    Method("cut");
    EXPECT_EQ(Read("text"), "ef");
    // No text is selected at this point, so clear empties the whole box without needing a
    // selection.
    Method("clear");
    EXPECT_EQ(Read("text"), "");
    EXPECT_EQ(Method("showballoontip", {Text("t"), Text("x")}), S_OK);
    EXPECT_EQ(Method("showballoontip", {Text("t")}), E_INVALIDARG);
    EXPECT_EQ(Method("scroll", {Long(1)}), S_OK);
}

}  // namespace
