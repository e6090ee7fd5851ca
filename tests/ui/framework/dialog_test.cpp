// Framework dialogs: the modal run with its owner, the Enter rules, command
// routing past the dialog, the data exchange functions with their exact
// message, and the resource-text formatter.
#include "wnd_fixture.h"

#include "platform/kernel/strtable.h"
#include "platform/window/stdctrls.h"
#include "ui/framework/app.h"
#include "ui/framework/ddx.h"
#include "ui/framework/dialog.h"

#include <deque>
#include <functional>

namespace {

constexpr int kNumber = 100;
constexpr int kCheck = 101;

// A dialog with a number box, a check box and, unless left out, OK and
// Cancel.
DialogTemplateBuilder NumberTemplate(bool withOk = true)
{
    DialogTemplateBuilder b(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 0, 160, 80, "Число");
    // The order of the items is the tab order: the number box comes first, and Tab or a plain
    // Enter leads from it to the check box.
    b.AddItem(WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 8, 8, 100, 12, kNumber, "EDIT", "");
    b.AddItem(WS_TABSTOP | BS_AUTOCHECKBOX, 8, 26, 100, 10, kCheck, "BUTTON", "Флажок");
    if (withOk) {
        b.AddItem(WS_TABSTOP | BS_DEFPUSHBUTTON, 20, 60, 50, 14, IDOK, "BUTTON", "OK");
        b.AddItem(WS_TABSTOP, 90, 60, 50, 14, IDCANCEL, "BUTTON", "Отмена");
    }
    return b;
}

// Runs one step at each idle moment of its modal loop.
class ScriptedDialog : public CGDialog {
    CG_DECLARE_MESSAGE_MAP()

public:
    int number = 7;
    int check = 5;
    std::deque<std::function<void(ScriptedDialog&)>> steps;

    // The same calls serve both directions: they fill the controls when the dialog opens and read
    // them back when it is confirmed.
    void DoDataExchange(void* context) override
    {
        auto* dx = static_cast<CGDataExchange*>(context);
        DDX_TextInt(dx, kNumber, number);
        DDX_Check(dx, kCheck, check);
    }
    HWND Item(int id) const { return GetDlgItem(m_hWnd, id); }
    std::string Text(int id) const
    {
        char buf[64];
        GetWindowTextA(Item(id), buf, sizeof buf);
        return buf;
    }

private:
    LRESULT OnIdleTick(WPARAM, LPARAM)
    {
        if (!steps.empty()) {
            // The step is copied out because pop_front destroys the stored function. It is removed
            // before it runs, so a tick arriving during the step could not start it again. Running
            // one step per tick lets the modal loop handle the keys a step injects before the next
            // step looks at the outcome.
            auto step = steps.front();
            steps.pop_front();
            step(*this);
        }
        return 0;
    }
};

CG_BEGIN_MESSAGE_MAP(ScriptedDialog, CGDialog)
CG_ON_MESSAGE(CGM_IDLETICK, OnIdleTick)
CG_END_MESSAGE_MAP()

void Keys(std::initializer_list<UINT> keys, bool ctrl = false)
{
    // Ctrl goes down before the first key and up after the last, so it is held for the whole list.
    if (ctrl)
        InjectKey(VK_CONTROL, true);
    for (UINT vk : keys)
        InjectKeyPress(vk);
    if (ctrl)
        InjectKey(VK_CONTROL, false);
}

// A window whose map handles two commands, to see which reach it.
class CommandSink : public CGWnd {
    CG_DECLARE_MESSAGE_MAP()

public:
    std::vector<UINT> seen;

private:
    // The handlers take no arguments, so each records the id of its own map entry.
    void OnPrivate() { seen.push_back(0x8001); }
    void OnSystemRange() { seen.push_back(0xF001); }
};

CG_BEGIN_MESSAGE_MAP(CommandSink, CGWnd)
CG_ON_COMMAND(0x8001, OnPrivate)
CG_ON_COMMAND(0xF001, OnSystemRange)
CG_END_MESSAGE_MAP()

}  // namespace

class DialogRun : public FrameworkWindowTest {
protected:
    CGWinApp app;
    MessageBoxRecorder boxes;
};

TEST_F(DialogRun, WithoutATemplateDoModalAnswersMinusOne)
{
    CGDialog none;
    EXPECT_EQ(none.DoModal(), -1);
    EXPECT_EQ(none.GetSafeHwnd(), nullptr);
    // No template is registered under 4711, so the run fails, yet the help id has already been
    // taken from the template id. The answer -1 cannot be mistaken for a button such as IDOK.
    CGDialog missing(4711, nullptr);
    EXPECT_EQ(missing.m_helpId, 4711u);
    EXPECT_EQ(missing.DoModal(), -1);
}

TEST_F(DialogRun, ModalRunExchangesDataAndRefusesABadNumber)
{
    CGWnd owner;
    ASSERT_TRUE(CreateTop(owner, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    auto tmpl = NumberTemplate();
    ScriptedDialog dlg;
    dlg.m_templateInMemory = tmpl.Get();
    dlg.m_parent = &owner;
    bool ownerDisabled = false;
    // The steps capture locals by reference, which holds because they run inside DoModal, before
    // this function returns.
    dlg.steps.push_back([&](ScriptedDialog& d) {
        ownerDisabled = !IsWindowEnabled(owner.GetSafeHwnd());
        // Loading: 7 into the box; the check value 5 is no state and becomes 0.
        EXPECT_EQ(d.Text(kNumber), "7");
        EXPECT_EQ(d.check, 0);
        EXPECT_EQ(SendMessageA(d.Item(kCheck), BM_GETCHECK, 0, 0), BST_UNCHECKED);
        SetWindowTextA(d.Item(kNumber), "1 2");
        Keys({VK_RETURN}, true);  // Ctrl+Enter confirms: the number is refused
    });
    dlg.steps.push_back([&](ScriptedDialog& d) {
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].text, "Введите, пожалуйста, целое число.");
        EXPECT_EQ(GetFocus(), d.Item(kNumber));
        // Both start at 9, so an unanswered message would not pass for a selection. The range 0 to
        // 3 is the whole of "1 2", ready to be typed over.
        DWORD a = 9, b = 9;
        SendMessageA(d.Item(kNumber), EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        EXPECT_EQ(a, 0u);
        EXPECT_EQ(b, 3u);
        SetWindowTextA(d.Item(kNumber), " 42 ");
        Keys({VK_RETURN});  // a plain Enter moves on as Tab does
    });
    dlg.steps.push_back([](ScriptedDialog& d) {
        EXPECT_EQ(GetFocus(), d.Item(kCheck));
        // Loading left the box unchecked, so one Space checks it. Ctrl+Enter then stores 42 and 1
        // and ends the run with IDOK.
        Keys({VK_SPACE});
        Keys({VK_RETURN}, true);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner.GetSafeHwnd()));
    EXPECT_EQ(dlg.number, 42);
    EXPECT_EQ(dlg.check, 1);
    // The window is gone after the run, while the dialog object and the values it read remain.
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
    owner.DestroyWindow();
}

TEST_F(DialogRun, AnOwnerDisabledBeforeTheRunStaysDisabled)
{
    CGWnd owner;
    ASSERT_TRUE(CreateTop(owner, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    ::EnableWindow(owner.GetSafeHwnd(), FALSE);
    auto tmpl = NumberTemplate();
    ScriptedDialog dlg;
    dlg.m_templateInMemory = tmpl.Get();
    dlg.m_parent = &owner;
    dlg.steps.push_back([](ScriptedDialog&) { Keys({VK_ESCAPE}); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The run puts back the state it found instead of enabling the owner unconditionally.
    EXPECT_FALSE(IsWindowEnabled(owner.GetSafeHwnd()));
    // The object keeps its parent for another run.
    EXPECT_EQ(dlg.m_parent, &owner);
    owner.DestroyWindow();
}

TEST_F(DialogRun, EnterRulesFollowTheFlagsAndTheOkControl)
{
    struct Case {
        bool withOk;
        BYTE accepts;
        BYTE untouched;
        bool ctrl;
        int ended;  // the modal result, or 0: Enter only moved the focus
    };
    // In order: a plain Enter only moves the focus; Ctrl+Enter confirms; m_enterAccepts makes a
    // plain Enter confirm; without an OK control neither the flag nor Ctrl can confirm.
    const Case cases[] = {
        {true, 0, 0, false, 0}, {true, 0, 0, true, IDOK},  {true, 1, 0, false, IDOK},
        {false, 1, 0, true, 0}, {true, 0, 1, false, IDOK},  // untouched: the dialog manager's default button
    };
    auto withOk = NumberTemplate(true);
    auto withoutOk = NumberTemplate(false);
    for (const Case& c : cases) {
        ScriptedDialog dlg;
        dlg.m_templateInMemory = c.withOk ? withOk.Get() : withoutOk.Get();
        dlg.m_enterAccepts = c.accepts;
        dlg.m_enterUntouched = c.untouched;
        HWND focusAfter = nullptr;
        dlg.steps.push_back([&](ScriptedDialog&) { Keys({VK_RETURN}, c.ctrl); });
        dlg.steps.push_back([&](ScriptedDialog& d) {
            focusAfter = GetFocus();
            // If Enter did not end the dialog, this step does. 99 is neither IDOK nor IDCANCEL, so
            // it marks the cases where the run was still open.
            d.EndDialog(99);
        });
        const INT_PTR result = dlg.DoModal();
        if (c.ended) {
            EXPECT_EQ(result, c.ended) << c.withOk << c.accepts << c.untouched << c.ctrl;
        } else {
            EXPECT_EQ(result, 99) << c.withOk << c.accepts << c.untouched << c.ctrl;
            EXPECT_NE(focusAfter, nullptr);
        }
    }
}

TEST_F(DialogRun, CommandsOfTheApplicationRangeGoPastTheDialog)
{
    CommandSink parent;
    ASSERT_TRUE(CreateTop(parent, WS_OVERLAPPEDWINDOW));
    auto tmpl = NumberTemplate();
    CGDialog dlg;
    ASSERT_TRUE(dlg.CreateIndirect(tmpl.Get(), &parent));
    for (UINT id : {0x8001u, 0xF001u})
        SendMessageA(dlg.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, 0), 0);
    // A control's notification with the same id stops at the dialog.
    SendMessageA(dlg.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(0x8001, EN_CHANGE),
                 reinterpret_cast<LPARAM>(dlg.GetSafeHwnd()));
    // The parent has a handler for 0xF001 as well, so its absence shows that the dialog held the
    // command back. The notification differs from a menu command by its code in the high word and
    // the window handle in lParam; had it passed, 0x8001 would appear twice.
    EXPECT_EQ(parent.seen, std::vector<UINT>{0x8001});
    dlg.DestroyWindow();
    parent.DestroyWindow();
}

TEST(DialogData, IntegersAreReadStrictly)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // Blanks are allowed around the number but not inside it, and a sign needs digits after it.
    // 4294967296 is 2 to the power 32, which would wrap to 0 in 32 bits, so it is refused as out
    // of range.
    for (const Case& c : {Case{" 42 ", true, 42}, Case{"-7", true, -7}, Case{"\t0", true, 0}, Case{"1 2", false, 0},
                          Case{"a", false, 0}, Case{"", false, 0}, Case{"-", false, 0}, Case{"4294967296", false, 0}}) {
        int v = -1;
        EXPECT_EQ(ParseDialogInt(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(DialogData, FormatStringResource1FillsOnlyTheFirstPlaceholder)
{
    static const StringResource rows[] = {{60321, "Файл %1 (%2) 100%% %0 %Z%1"}};
    RegisterStringResources(rows, 1);
    CString out("kept");
    // No string has the id 60322. The call fails and leaves the previous contents of out alone.
    EXPECT_FALSE(FormatStringResource1(out, 60322, "x"));
    EXPECT_STREQ(static_cast<const char*>(out), "kept");
    ASSERT_TRUE(FormatStringResource1(out, 60321, "a.txt"));
    // Each %1 takes the argument, including the one right after %Z. Other placeholders such as %2
    // and %Z become a question mark, while %% and %0 are copied unchanged.
    EXPECT_STREQ(static_cast<const char*>(out), "Файл a.txt (?) 100%% %0 ?a.txt");
    ASSERT_TRUE(FormatStringResource1(out, 60321, nullptr));
    // A null argument counts as empty text, which leaves the two spaces around the first %1 side
    // by side.
    EXPECT_STREQ(static_cast<const char*>(out), "Файл  (?) 100%% %0 ?");
}
