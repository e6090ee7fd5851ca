// Dialogs of the window layer: templates in memory and the resource table,
// creation with dialog units, the modal loop with the owner disabled, the
// keyboard (Tab, Shift+Tab, Enter, Esc) driven through injected keys, and
// the helpers that address controls by id.
#include "window_test_support.h"

#include "platform/kernel/msgbox.h"
#include "platform/window/dialog.h"
#include "platform/window/stdctrls.h"

#include <deque>
#include <functional>

namespace {

// Exercises the dialog functions end to end, mostly against one sample template. SampleProc
// records what it is told into the Script behind g_script, and SetUp points that at the fixture's
// member, so dialogs using SampleProc belong between SetUp and TearDown. In the modal tests
// Owner() installs an answer hook that spends one script step on each idle notice of the dialog,
// so keys injected by one step are checked in the next. Modeless dialogs are pushed to created and
// inspected directly.
constexpr int kEdit = 100;
constexpr int kCheck = 101;
constexpr int kOk = IDOK;
constexpr int kCancel = IDCANCEL;

// A dialog of an edit box, a check box, OK (the default) and Cancel.
DialogTemplateBuilder SampleTemplate(DWORD extraStyle = 0)
{
    DialogTemplateBuilder b(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | extraStyle, 0, 10, 10, 160, 80,
                            "Образец");
    // The order of these calls is the tab order the tests rely on: edit box, check box, OK,
    // Cancel. Moving an item changes which control WM_INITDIALOG names and where Tab lands.
    b.AddItem(WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 8, 8, 100, 12, kEdit, "EDIT", "");
    b.AddItem(WS_TABSTOP | BS_AUTOCHECKBOX, 8, 26, 100, 10, kCheck, "BUTTON", "Флажок");
    b.AddItem(WS_TABSTOP | BS_DEFPUSHBUTTON, 20, 60, 50, 14, kOk, "BUTTON", "OK");
    b.AddItem(WS_TABSTOP | BS_PUSHBUTTON, 90, 60, 50, 14, kCancel, "BUTTON", "Отмена");
    return b;
}

// What the dialog procedure saw, and steps run one per idle moment of a
// modal loop (the owner's WM_ENTERIDLE).
struct Script {
    LPARAM initParam = 0;
    HWND initFocus = nullptr;
    std::vector<std::pair<int, int>> commands;  // id, code
    std::deque<std::function<void(HWND)>> steps;
    // While true, OK and Cancel end the dialog with their own id as its result; other commands are
    // only recorded.
    bool endOnCommand = true;
};
// A dialog procedure is a plain function without access to the fixture, so the script is reached
// through this pointer. SampleProc uses it unchecked: it must be set before the dialog is created.
Script* g_script = nullptr;

// TRUE for WM_INITDIALOG lets the dialog give the focus to the control named in wParam. FALSE
// leaves every other message, apart from an ending command, to the dialog's default handling.
INT_PTR SampleProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        g_script->initParam = lParam;
        g_script->initFocus = reinterpret_cast<HWND>(wParam);
        return TRUE;
    }
    if (message == WM_COMMAND) {
        // Recorded before the check that ends the dialog, so the command that closes it is in the
        // list too.
        g_script->commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        if (g_script->endOnCommand && (LOWORD(wParam) == kOk || LOWORD(wParam) == kCancel)) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
    }
    return FALSE;
}

std::string Text(HWND h)
{
    char buf[256];
    GetWindowTextA(h, buf, sizeof buf);
    return buf;
}

}  // namespace

class DialogTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        g_script = &script;
    }
    void TearDown() override
    {
        // The base runs first, so a message that reaches SampleProc during its teardown still
        // finds a script.
        WindowTest::TearDown();
        g_script = nullptr;
    }
    // The owner runs the script's steps while the dialog's loop is idle.
    HWND Owner()
    {
        HWND owner = Top();
        // For WM_ENTERIDLE, wParam tells a dialog box from a menu and lParam is the dialog's
        // handle, which is what the steps receive. The hook reads script through this, so a test
        // may replace the script without calling Owner() again.
        answer = [this](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
            if (m == WM_ENTERIDLE && w == MSGF_DIALOGBOX) {
                if (script.steps.empty()) {
                    // Nothing left to do: the test ends the dialog itself.
                    EndDialog(reinterpret_cast<HWND>(l), 99);
                } else {
                    // Copied and taken off the queue before it runs: the function stays alive
                    // during the call, and an idle notice arriving inside the step would go on to
                    // the next one rather than repeat it.
                    auto step = script.steps.front();
                    script.steps.pop_front();
                    step(reinterpret_cast<HWND>(l));
                }
                return 0;
            }
            return std::nullopt;
        };
        return owner;
    }
    Script script;
};

TEST_F(DialogTest, CreatesControlsInDialogUnitsOfItsFont)
{
    auto b = SampleTemplate(WS_VISIBLE);
    HWND dialog = CreateDialogIndirectParamA(nullptr, b.Get(), nullptr, SampleProc, 1234);
    ASSERT_NE(dialog, nullptr);
    created.push_back(dialog);
    EXPECT_EQ(Text(dialog), "Образец");
    EXPECT_EQ(script.initParam, 1234);
    HWND edit = GetDlgItem(dialog, kEdit);
    ASSERT_NE(edit, nullptr);
    // WM_INITDIALOG named the first tab stop, which then got the focus.
    EXPECT_EQ(script.initFocus, edit);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(Text(GetDlgItem(dialog, kCancel)), "Отмена");
    char cls[32];
    GetClassNameA(GetDlgItem(dialog, kCheck), cls, sizeof cls);
    EXPECT_STREQ(cls, "BUTTON");

    // The template's font is the layer's dialog font: the same units.
    const LONG units = GetDialogBaseUnits();
    // The low word is the horizontal unit, the high word the vertical one. A dialog unit is a
    // quarter of the first across and an eighth of the second down.
    const int bx = LOWORD(units), by = HIWORD(units);
    EXPECT_GE(bx, 4);
    EXPECT_GE(by, 10);
    // The check box's place in the template as edges: 8 + 100 = 108 across and 26 + 10 = 36 down.
    RECT r{8, 26, 108, 36};
    ASSERT_TRUE(MapDialogRect(dialog, &r));
    // Adding half the divisor rounds to the nearest pixel. With by = 15, a top of 26 gives 390 / 8
    // = 48.75, and (390 + 4) / 8 = 49.
    EXPECT_EQ(r.left, (8 * bx + 2) / 4);
    EXPECT_EQ(r.top, (26 * by + 4) / 8);
    RECT wr, dr;
    GetWindowRect(GetDlgItem(dialog, kCheck), &wr);
    // GetWindowRect answers in screen coordinates, so the screen position of the client area's
    // corner is subtracted before comparing with the mapped rectangle.
    POINT origin{0, 0};
    ClientToScreen(dialog, &origin);
    EXPECT_EQ(wr.left - origin.x, r.left);
    EXPECT_EQ(wr.top - origin.y, r.top);
    EXPECT_EQ(wr.right - origin.x, r.right);
    GetClientRect(dialog, &dr);
    // The template's 160 x 80 units describe the client area; caption and frame come on top of
    // that.
    EXPECT_EQ(dr.right, (160 * bx + 2) / 4);
    EXPECT_EQ(dr.bottom, (80 * by + 4) / 8);
    // The default button is the one DM_GETDEFID names.
    EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(kOk, DC_HASDEFID));
    EXPECT_TRUE(IsWindowVisible(dialog));
}

TEST_F(DialogTest, BadTemplatesAndUnknownClassesFail)
{
    EXPECT_EQ(CreateDialogIndirectParamA(nullptr, nullptr, nullptr, SampleProc, 0), nullptr);
    DialogTemplateBuilder b(WS_POPUP, 0, 0, 0, 100, 50, "x");
    b.AddItem(0, 0, 0, 10, 10, 5, "NoSuchClass", "");
    EXPECT_EQ(CreateDialogIndirectParamA(nullptr, b.Get(), nullptr, SampleProc, 0), nullptr);
    // DS_NOFAILCREATE leaves the control out instead.
    DialogTemplateBuilder tolerant(WS_POPUP | DS_NOFAILCREATE, 0, 0, 0, 100, 50, "x");
    tolerant.AddItem(0, 0, 0, 10, 10, 5, "NoSuchClass", "");
    tolerant.AddItem(0, 0, 0, 10, 10, 6, "STATIC", "ok");
    HWND dialog = CreateDialogIndirectParamA(nullptr, tolerant.Get(), nullptr, SampleProc, 0);
    ASSERT_NE(dialog, nullptr);
    created.push_back(dialog);
    EXPECT_EQ(GetDlgItem(dialog, 5), nullptr);
    EXPECT_NE(GetDlgItem(dialog, 6), nullptr);
    // A resource that is not there: -1 without a window.
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(4242), nullptr, SampleProc, 0), -1);
}

TEST_F(DialogTest, ModalRunDisablesTheOwnerUntilEscEndsIt)
{
    HWND owner = Owner();
    bool ownerDisabledInside = false;
    // The step captures locals by reference. That holds because DialogBoxIndirectParamA returns
    // only after the modal loop, and with it the last step, is over.
    script.steps.push_back([&](HWND dialog) {
        ownerDisabledInside = !IsWindowEnabled(owner);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kEdit));
        // Injected keys are handled by the loop after this step returns, so the text is checked in
        // the next step. Without Shift the keys A and B type "ab".
        InjectKeyPress('A');
        InjectKeyPress('B');
    });
    script.steps.push_back([](HWND dialog) {
        EXPECT_EQ(Text(GetDlgItem(dialog, kEdit)), "ab");
        InjectKeyPress(VK_TAB);
    });
    script.steps.push_back([](HWND dialog) {
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kCheck));
        InjectKeyPress(VK_SPACE);  // ticks the box
    });
    script.steps.push_back([](HWND dialog) {
        EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_CHECKED);
        // Shift goes down before Tab and up after it, so Tab is read with Shift held and moves
        // back from the check box to the edit box.
        InjectKey(VK_SHIFT, true);
        InjectKeyPress(VK_TAB);
        InjectKey(VK_SHIFT, false);
    });
    script.steps.push_back([](HWND dialog) {
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kEdit));
        InjectKeyPress(VK_ESCAPE);
    });
    auto b = SampleTemplate();
    const INT_PTR result = DialogBoxIndirectParamA(nullptr, b.Get(), owner, SampleProc, 0);
    EXPECT_EQ(result, kCancel);
    EXPECT_TRUE(ownerDisabledInside);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_TRUE(script.steps.empty());
    const auto cancel = std::make_pair(kCancel, static_cast<int>(BN_CLICKED));
    // Searched for rather than compared as a whole list, because the edit box and the check box
    // may send commands of their own.
    EXPECT_NE(std::find(script.commands.begin(), script.commands.end(), cancel), script.commands.end());
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonAndItMovesWithDmSetDefId)
{
    HWND owner = Owner();
    script.steps.push_back([](HWND) { InjectKeyPress(VK_RETURN); });
    auto b = SampleTemplate();
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, b.Get(), owner, SampleProc, 0), kOk);

    // Another default: Enter stands for Cancel, and the buttons' styles follow.
    script = Script{};
    // The fresh Script also drops the commands recorded by the first run, while the owner and its
    // hook stay in use.
    script.steps.push_back([](HWND dialog) {
        SendMessageA(dialog, DM_SETDEFID, kCancel, 0);
        // The mask cuts the button type out of the style, which also holds bits such as
        // WS_TABSTOP. BS_PUSHBUTTON is zero, so it can only be recognised by comparing the masked
        // value.
        EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, kOk), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
        EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, kCancel), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
        InjectKeyPress(VK_RETURN);
    });
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, b.Get(), owner, SampleProc, 0), kCancel);
}

TEST_F(DialogTest, CloseBecomesCancelAndTheResourceTableFindsTemplatesById)
{
    auto b = SampleTemplate();
    ASSERT_TRUE(RegisterDialogResource(MAKEINTRESOURCEA(148), b.Bytes().data(), b.Bytes().size()));
    HRSRC res = FindResourceA(nullptr, MAKEINTRESOURCEA(148), RT_DIALOG);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(SizeofResource(nullptr, res), b.Bytes().size());
    // The type is part of the key: the same id under a type other than RT_DIALOG is not found.
    EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCEA(148), MAKEINTRESOURCEA(6)), nullptr);
    HWND owner = Owner();
    // SampleProc answers FALSE to WM_CLOSE, so it is the default handling that turns it into the
    // Cancel command, whose id then becomes the result.
    script.steps.push_back([](HWND dialog) { SendMessageA(dialog, WM_CLOSE, 0, 0); });
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(148), owner, SampleProc, 0), kCancel);
}

TEST_F(DialogTest, ItemHelpersReadNumbersStrictly)
{
    auto b = SampleTemplate();
    HWND dialog = CreateDialogIndirectParamA(nullptr, b.Get(), nullptr, SampleProc, 0);
    ASSERT_NE(dialog, nullptr);
    created.push_back(dialog);
    struct Case {
        const char* text;
        BOOL ok;
        int value;
    };
    // Spaces around the number are accepted, a space inside it is not. 99999999999 exceeds the int
    // maximum of 2147483647 and must fail rather than wrap.
    for (const Case& c : {Case{" 42 ", TRUE, 42}, Case{"-7", TRUE, -7}, Case{"1 2", FALSE, 0}, Case{"a", FALSE, 0},
                          Case{"", FALSE, 0}, Case{"99999999999", FALSE, 0}}) {
        SetDlgItemTextA(dialog, kEdit, c.text);
        // Neither TRUE nor FALSE, so a call that leaves the flag unwritten fails the comparison.
        BOOL ok = 2;
        const int v = static_cast<int>(GetDlgItemInt(dialog, kEdit, &ok, TRUE));
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    // The last argument makes the value signed; read as unsigned, the same bits would give
    // "4294967281".
    ASSERT_TRUE(SetDlgItemInt(dialog, kEdit, static_cast<UINT>(-15), TRUE));
    EXPECT_EQ(Text(GetDlgItem(dialog, kEdit)), "-15");
    CheckDlgButton(dialog, kCheck, BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_CHECKED);
    char small[3] = {'x', 'x', 'x'};
    // A size of 2 holds one character and the terminator, so "-15" is cut to "-". The returned
    // count leaves the terminator out.
    EXPECT_EQ(GetDlgItemTextA(dialog, kEdit, small, 2), 1u);
    EXPECT_STREQ(small, "-");
}

TEST_F(DialogTest, InitDialogAnsweringFalseKeepsTheFocusItChose)
{
    auto b = SampleTemplate();
    DLGPROC own = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message != WM_INITDIALOG)
            return FALSE;
        // FALSE tells the dialog that the focus is already set. Answering TRUE would move it to
        // the edit box, the first tab stop.
        SetFocus(GetDlgItem(dialog, kCancel));
        return FALSE;
    };
    HWND dialog = CreateDialogIndirectParamA(nullptr, b.Get(), nullptr, own, 0);
    ASSERT_NE(dialog, nullptr);
    created.push_back(dialog);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kCancel));
}
