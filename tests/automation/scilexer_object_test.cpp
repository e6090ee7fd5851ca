// The code editor object over an editor window on the headless backend:
// its texts, caret and lines, selection and replace, undo and the saved
// state, the clipboard members, comments, search, the lexer and keyword
// lists, `command` with its refusal of pointer messages, and its argument
// rules. The form events are tried with a real form in the forms tests.
#include "automation/scilexerobject.h"

#include <gtest/gtest.h>

#include "automation/factory.h"
#include "automation_fixture.h"
#include "forms/controls/scilexerform.h"
#include "ui/editor/editorsetup.h"
#include "ui/editor/scimsg.h"
#include "ui/framework/app.h"
#include "ui/framework/wnd.h"
#include "ui/framework/wndclass.h"

using namespace automationtest;

namespace {

// The tests run the code editor object against a real editor window and compare what scripts see
// with what the control holds. SetUp gets the object from the factory, lets it create its control,
// then gives that control a window inside a popup parent. Tests act through Put, Read and Method,
// and confirm the effect through EditorText or messages sent straight to the editor. One variant,
// v, carries the results, and Read and Method both clear it, so a result must be checked before
// the next such call.
class SciLexerObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
        VariantInit(&v);
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(InterfaceOfControlType(10), &made), S_OK);
        o = static_cast<IObject*>(static_cast<IDispatch*>(made));
        editor = dynamic_cast<CSciLexerCtrl*>(o->CreateWrapped(10, "", "", "Code1", nullptr));
        ASSERT_NE(editor, nullptr);
        // The parent window has to exist before the editor can be created as its child.
        // CreateWrapped supplied the control object, and the CreateEx call on the editor gives it
        // the window that receives the messages.
        ASSERT_TRUE(parent.CreateEx(0, "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, 0));
        ASSERT_TRUE(editor->CreateEx(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, &parent, 1, nullptr, "Scintilla"));
    }
    void TearDown() override
    {
        VariantClear(&v);
        o->Release();
        parent.DestroyWindow();
    }
    std::string Read(const char* name)
    {
        VariantClear(&v);
        Get(o, name, &v);
        return TextOf(v);
    }
    HRESULT Method(const char* name, std::vector<VARIANT> args = {})
    {
        VariantClear(&v);
        return Call(o, IdOf(o, name), DISPATCH_METHOD, std::move(args), &v);
    }
    // The text is taken from the control and not from the object's text property, so an error in
    // the property cannot hide an error in the method under test.
    std::string EditorText()
    {
        CString text;
        editor->GetText(&text);
        return text.GetText();
    }
    void SetText(const char* text) { ASSERT_EQ(Put(o, "text", Text(text)), S_OK); }

    IObject* o = nullptr;
    CSciLexerCtrl* editor = nullptr;
    CGWnd parent;
    VARIANT v;
};

}  // namespace

TEST_F(SciLexerObject, IdentityAndNames)
{
    EXPECT_EQ(InterfaceOfControlType(10), IID_ISciLexer);
    void* same = nullptr;
    // QueryInterface adds a reference to the object, which is dropped at once because only the
    // success of the query matters.
    EXPECT_EQ(o->QueryInterface(IID_ISciLexer, &same), S_OK);
    static_cast<IUnknown*>(same)->Release();
    struct Name {
        const char* name;
        DISPID id;
    };
    const Name names[] = {{"FindString", 830},         {"autocomletelist", 832}, {"TEXT", 839},
                          {"currentline", 844},        {"lexer", 845},           {"find", 1830},
                          {"command", 1832},           {"modified", 1836},       {"setmssqlkeywords", 1852},
                          {"setdefaultkeywords", 1853}};
    // Only the low 16 bits of each id are compared, so what the high half holds does not affect
    // the result. The table mixes spellings such as FindString and TEXT to show that case does not
    // hinder the lookup.
    for (const Name& n : names)
        EXPECT_EQ(IdOf(o, n.name) & 0xFFFF, n.id & 0xFFFF) << n.name;
}

TEST_F(SciLexerObject, TextCaretLinesAndSelection)
{
    SetText("first\nsecond\nthird\nfourth");
    EXPECT_EQ(Read("text"), "first\nsecond\nthird\nfourth");
    EXPECT_EQ(Put(o, "currentline", Long(3)), S_OK);
    EXPECT_EQ(Read("currentposition"), "19");
    EXPECT_EQ(Read("currentline"), "3");
    EXPECT_EQ(Put(o, "currentposition", Long(7)), S_OK);
    EXPECT_EQ(Read("currentline"), "1");
    // The end position is exclusive: 6 to 12 covers the six letters of "second" and leaves the
    // line break out.
    ASSERT_EQ(Method("select", {Long(6), Long(12)}), S_OK);
    EXPECT_EQ(Method("selection"), S_OK);
    EXPECT_EQ(TextOf(v), "second");
    // With one argument, replace works on the current selection. With three, it takes a start, an
    // end and the new text, whatever is selected.
    ASSERT_EQ(Method("replace", {Text("2nd")}), S_OK);
    EXPECT_EQ(EditorText(), "first\n2nd\nthird\nfourth");
    ASSERT_EQ(Method("replace", {Long(0), Long(5), Text("1st")}), S_OK);
    EXPECT_EQ(EditorText(), "1st\n2nd\nthird\nfourth");
    // command(2006) is the length.
    ASSERT_EQ(Method("command", {Long(SCI_GETLENGTH)}), S_OK);
    // The two replacements leave lines of 3, 3, 5 and 6 characters plus three line breaks, which
    // makes 20.
    EXPECT_EQ(v.lVal, 20);
}

TEST_F(SciLexerObject, ArgumentRulesChangeNothing)
{
    SetText("alpha beta");
    // A selection is left in place on purpose: if a refused replace went ahead after all, "alpha"
    // would change and the text check would catch it.
    ASSERT_EQ(Method("select", {Long(0), Long(5)}), S_OK);
    struct Case {
        const char* name;
        std::vector<VARIANT> args;
    };
    // The cases cover a number where a text belongs, in first and last position, and for replace
    // the argument counts 0 and 2, which match neither of its two forms.
    const Case cases[] = {
        {"find", {Long(5)}},
        {"findreplace", {Text("a"), Long(1)}},
        {"findreplace", {Long(1)}},
        {"replace", {}},
        {"replace", {Long(1), Long(2)}},
        {"replace", {Long(1)}},
        {"replace", {Long(0), Long(1), Long(2)}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Method(c.name, c.args), E_INVALIDARG) << c.name << " " << c.args.size();
        EXPECT_EQ(EditorText(), "alpha beta") << c.name;
    }
    // Text properties take only texts.
    EXPECT_EQ(Put(o, "findstring", Long(3)), E_INVALIDARG);
    EXPECT_EQ(Put(o, "text", Long(3)), E_INVALIDARG);
    EXPECT_EQ(EditorText(), "alpha beta");
    EXPECT_EQ(Read("findstring"), "");
}

TEST_F(SciLexerObject, CommandPassesOnlyPlainMessages)
{
    SetText("abc");
    // Messages that read or write through lParam answer 0 and touch
    // nothing: the script's number is never taken for an address.
    for (int32_t message : {SCI_GETTEXT, SCI_SETTEXT, SCI_REPLACESEL, SCI_FINDTEXT, SCI_GETSELTEXT, SCI_ADDTEXT,
                            SCI_INSERTTEXT, SCI_GETLINE, SCI_GETTEXTRANGE, SCI_SETKEYWORDS, SCI_STYLESETFONT,
                            SCI_SETPROPERTY, SCI_AUTOCSHOW, SCI_CALLTIPSHOW, SCI_REPLACETARGET}) {
        EXPECT_FALSE(CoISciLexer::CommandAllowed(message)) << message;
        // The call itself succeeds even for a refused message, so a script sees 0 and no error.
        // 0x1000 stands in the lParam position, where these messages would expect a pointer.
        ASSERT_EQ(Method("command", {Long(message), Long(100), Long(0x1000)}), S_OK) << message;
        EXPECT_EQ(v.lVal, 0) << message;
    }
    EXPECT_EQ(EditorText(), "abc");
    // Plain ones pass with their numbers.
    ASSERT_EQ(Method("command", {Long(SCI_SETSEL), Long(1), Long(2)}), S_OK);
    ASSERT_EQ(Method("command", {Long(SCI_GETSELECTIONSTART)}), S_OK);
    EXPECT_EQ(v.lVal, 1);
    // This message takes a start and a length, so 0 and 1 remove just the "a". A command without
    // arguments, tried next, also succeeds and answers 0.
    ASSERT_EQ(Method("command", {Long(SCI_DELETERANGE), Long(0), Long(1)}), S_OK);
    EXPECT_EQ(EditorText(), "bc");
    ASSERT_EQ(Method("command", {}), S_OK);
    EXPECT_EQ(v.lVal, 0);
}

TEST_F(SciLexerObject, UndoRedoAndTheSavedState)
{
    SetText("one");
    // The save point makes the present text the unmodified state, so the later checks do not
    // depend on whether putting the text counted as a change.
    ASSERT_EQ(Method("savepoint"), S_OK);
    ASSERT_EQ(Method("modified"), S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_FALSE);
    // The window's `modified` (77) agrees with the method.
    VariantClear(&v);
    // The name "modified" resolves to the method, so the window's property can be reached here
    // only by its number.
    ASSERT_EQ(Call(o, 77, DISPATCH_PROPERTYGET, {}, &v), S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_FALSE);
    // An empty range, 3 to 3, makes replace insert: " two" goes in after "one" and nothing is
    // removed.
    ASSERT_EQ(Method("replace", {Long(3), Long(3), Text(" two")}), S_OK);
    ASSERT_EQ(Method("modified"), S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_TRUE);
    VariantClear(&v);
    ASSERT_EQ(Call(o, 77, DISPATCH_PROPERTYGET, {}, &v), S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_TRUE);
    ASSERT_EQ(Method("canundo"), S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_TRUE);
    ASSERT_EQ(Method("undo"), S_OK);
    EXPECT_EQ(EditorText(), "one");
    ASSERT_EQ(Method("canredo"), S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_TRUE);
    ASSERT_EQ(Method("redo"), S_OK);
    EXPECT_EQ(EditorText(), "one two");
}

TEST_F(SciLexerObject, CutCopyPasteAndClearThroughTheClipboard)
{
    SetText("alpha beta");
    // The range 0 to 6 takes the space after "alpha" along. That space returns with the paste,
    // which is why the text then reads "betaalpha " with a blank at its end.
    ASSERT_EQ(Method("select", {Long(0), Long(6)}), S_OK);
    ASSERT_EQ(Method("cut"), S_OK);
    EXPECT_EQ(EditorText(), "beta");
    ASSERT_EQ(Method("select", {Long(4), Long(4)}), S_OK);
    ASSERT_EQ(Method("paste"), S_OK);
    EXPECT_EQ(EditorText(), "betaalpha ");
    ASSERT_EQ(Method("select", {Long(0), Long(4)}), S_OK);
    ASSERT_EQ(Method("copy"), S_OK);
    EXPECT_EQ(EditorText(), "betaalpha ");
    ASSERT_EQ(Method("select", {Long(10), Long(10)}), S_OK);
    ASSERT_EQ(Method("paste"), S_OK);
    EXPECT_EQ(EditorText(), "betaalpha beta");
    // Clear removes the selection, else the character after the caret.
    ASSERT_EQ(Method("select", {Long(4), Long(10)}), S_OK);
    ASSERT_EQ(Method("clear"), S_OK);
    EXPECT_EQ(EditorText(), "betabeta");
    ASSERT_EQ(Method("select", {Long(0), Long(0)}), S_OK);
    ASSERT_EQ(Method("clear"), S_OK);
    EXPECT_EQ(EditorText(), "etabeta");
    // A read-only editor refuses cut, paste and clear.
    editor->Send(SCI_SETREADONLY, 1);
    ASSERT_EQ(Method("select", {Long(0), Long(3)}), S_OK);
    // The refusal does not show in the return code: all three methods still give S_OK, so only the
    // unchanged text proves that nothing happened.
    EXPECT_EQ(Method("cut"), S_OK);
    EXPECT_EQ(Method("paste"), S_OK);
    EXPECT_EQ(Method("clear"), S_OK);
    EXPECT_EQ(EditorText(), "etabeta");
}

TEST_F(SciLexerObject, CommentAndUncommentLines)
{
    SetText("a\n/b\nc");
    // The text is 6 characters long, so the selection spans all three lines, and each gets its own
    // "//".
    ASSERT_EQ(Method("select", {Long(0), Long(6)}), S_OK);
    ASSERT_EQ(Method("comment"), S_OK);
    EXPECT_EQ(EditorText(), "//a\n///b\n//c");
    // Nothing is selected again here, so the selection must still reach all three lines after
    // commenting. Just one "//" is taken off per line: "///b" goes back to "/b".
    ASSERT_EQ(Method("uncomment"), S_OK);
    EXPECT_EQ(EditorText(), "a\n/b\nc");
    // A line that starts with a single "/" stays as it is.
    ASSERT_EQ(Method("uncomment"), S_OK);
    EXPECT_EQ(EditorText(), "a\n/b\nc");
    // One undo step takes the whole comment back.
    ASSERT_EQ(Method("comment"), S_OK);
    ASSERT_EQ(Method("undo"), S_OK);
    EXPECT_EQ(EditorText(), "a\n/b\nc");
}

TEST_F(SciLexerObject, FindAndReplace)
{
    SetText("one Word two word three");
    ASSERT_EQ(Put(o, "findstring", Text("word")), S_OK);
    // The search ignores case. "Word" lies at 4 to 8 and "word" at 13 to 17, and a match is
    // selected with the caret at its end. Three finds in a row therefore stop at 8, 17 and, after
    // wrapping round, 8 again.
    ASSERT_EQ(Method("find"), S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_TRUE);
    ASSERT_EQ(Method("selection"), S_OK);
    EXPECT_EQ(TextOf(v), "Word");
    // The next one after the selection, then around to the first again.
    ASSERT_EQ(Method("find"), S_OK);
    EXPECT_EQ(Read("currentposition"), "17");
    ASSERT_EQ(Method("find", {Text("WORD")}), S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_TRUE);
    EXPECT_EQ(Read("currentposition"), "8");
    // A text that is not found and an empty text both answer false with S_OK, so a script must
    // look at the result and not at an error.
    ASSERT_EQ(Method("find", {Text("absent")}), S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_FALSE);
    ASSERT_EQ(Method("find", {Text("")}), S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_FALSE);
    ASSERT_EQ(Method("findreplace", {Text("two"), Text("2")}), S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_TRUE);
    EXPECT_EQ(EditorText(), "one Word 2 word three");
    // Without a replacement the match goes.
    ASSERT_EQ(Method("findreplace", {Text("three")}), S_OK);
    EXPECT_EQ(EditorText(), "one Word 2 word ");
    ASSERT_EQ(Put(o, "findstring", Text("one")), S_OK);
    ASSERT_EQ(Put(o, "replacestring", Text("1")), S_OK);
    // Without arguments the stored findstring and replacestring are used. The first call turns
    // "one" into "1". The second finds no "one" left and answers false.
    ASSERT_EQ(Method("findreplace"), S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_TRUE);
    EXPECT_EQ(EditorText(), "1 Word 2 word ");
    ASSERT_EQ(Method("findreplace"), S_OK);
    EXPECT_EQ(v.boolVal, VARIANT_FALSE);
}

TEST_F(SciLexerObject, LexerKeywordListsAndStoredTexts)
{
    // The property keeps the number the script put, while the control has its own lexer id: 56
    // selects kLexerMsSql and -1 selects kLexerTavro, yet the property still reads 56 or -1.
    EXPECT_EQ(Read("lexer"), "-1");
    ASSERT_EQ(Put(o, "lexer", Long(56)), S_OK);
    EXPECT_EQ(Read("lexer"), "56");
    EXPECT_EQ(editor->Send(SCI_GETLEXER), kLexerMsSql);
    ASSERT_EQ(Put(o, "lexer", Long(-1)), S_OK);
    EXPECT_EQ(Read("lexer"), "-1");
    EXPECT_EQ(editor->Send(SCI_GETLEXER), kLexerTavro);
    for (const char* name : {"keywords", "concepts", "constants", "functions", "operators", "helptext",
                             "autocomletelist", "replacestring"}) {
        ASSERT_EQ(Put(o, name, Text("w1 w2")), S_OK) << name;
        EXPECT_EQ(Read(name), "w1 w2") << name;
    }
    // Functions go to the lexer's fourth list: the word takes that style.
    ASSERT_EQ(Put(o, "functions", Text("myfunc")), S_OK);
    SetText("myfunc ");
    // Scintilla styles text lazily, so the whole text, from 0 to the end (-1), is styled now;
    // otherwise the style read next could be out of date.
    editor->Send(SCI_COLOURISE, 0, -1);
    const LRESULT functionStyle = editor->Send(SCI_GETSTYLEAT, 0);
    // Putting a new list replaces the old one. Once "myfunc" is no longer in it, the word must
    // lose the style it had.
    ASSERT_EQ(Put(o, "functions", Text("other")), S_OK);
    editor->Send(SCI_COLOURISE, 0, -1);
    EXPECT_NE(editor->Send(SCI_GETSTYLEAT, 0), functionStyle);
    // The image set by number, unchecked.
    ASSERT_EQ(Put(o, "imageset", Long(4)), S_OK);
    EXPECT_EQ(Read("imageset"), "4");
}

TEST_F(SciLexerObject, SqlKeywordsColourTSqlWithoutChangingTheLexer)
{
    ASSERT_EQ(Put(o, "lexer", Long(56)), S_OK);
    ASSERT_EQ(Method("setmssqlkeywords"), S_OK);
    EXPECT_EQ(editor->Send(SCI_GETLEXER), kLexerMsSql);
    SetText("select getdate() from sysobjects where @@rowcount > 0");
    editor->Send(SCI_COLOURISE, 0, -1);
    struct Word {
        int at;
        int style;
    };
    // Each row is a word's start position and its expected style. The statement words "select" (0)
    // and "from" (17) share style 9, while "getdate" (7), "sysobjects" (22) and "@@rowcount" (39)
    // each have a different one.
    const Word words[] = {{0, 9}, {7, 13}, {17, 9}, {22, 11}, {39, 12}};
    for (const Word& w : words)
        EXPECT_EQ(editor->Send(SCI_GETSTYLEAT, static_cast<WPARAM>(w.at)), w.style) << w.at;
    // The default lists bring back the expression language's lexer.
    ASSERT_EQ(Method("setdefaultkeywords"), S_OK);
    EXPECT_EQ(editor->Send(SCI_GETLEXER), kLexerTavro);
}

TEST_F(SciLexerObject, EventsWithoutAFormAndAGoneEditor)
{
    // With no form to receive them, the event methods answer S_FALSE, which is still a success
    // code, so a script calling them does not fail.
    for (const char* name : {"onscifind", "onscifindreplace", "onscinotfound", "onsciesc"})
        EXPECT_EQ(Method(name), S_FALSE) << name;
    // The object lets go of the editor before its window and then the control itself are
    // destroyed. Members called afterwards find no control and return OLE_E_BLANK (0x80040007).
    o->DetachWrapped();
    editor->DestroyWindow();
    delete editor;
    editor = nullptr;
    EXPECT_EQ(Method("find", {Text("x")}), static_cast<HRESULT>(0x80040007));
    VariantClear(&v);
    EXPECT_EQ(Get(o, "text", &v), static_cast<HRESULT>(0x80040007));
}
