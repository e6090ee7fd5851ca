// The windows of scripts in a program with windows, on the headless
// display: the real progress and status windows made and removed by
// PROGRESSBAR and SYSTEMMESSAGE, window messages to the program's own
// windows and from its queue, and the message box dialog's buttons.
#include "ui/scriptui/scriptwindows.h"

#include "core/text/charclass.h"
#include "platform/kernel/msgbox.h"
#include "platform/window/msgboxwnd.h"
#include "script/evaluate.h"
#include "tests/ui/framework/wnd_fixture.h"
#include "ui/controls/progress/progressbar.h"

#include <cstring>
#include <string>

namespace {

std::string Eval(CEvaluate& ev, const char* text)
{
    CEvalValue result;
    if (!ev.Evaluate(text, &result))
        return "fail";
    CString shown;
    result.Format(shown, 8);
    return std::to_string(result.GetType()) + ":" + shown.GetText();
}

class ScriptWindowsTest : public FrameworkWindowTest {
protected:
    void SetUp() override
    {
        FrameworkWindowTest::SetUp();
        InitCaseMaps();
        previous_ = SetScriptWindows(&windows_);
    }
    void TearDown() override
    {
        SetScriptWindows(previous_);
        FrameworkWindowTest::TearDown();
    }
    // Whether a shown top-level window has this caption.
    static int Shown(const char* caption)
    {
        HWND w = FindWindowA(nullptr, caption);
        return w && IsWindowVisible(w) ? 1 : 0;
    }

    CScriptWindowsUi windows_;
    CScriptWindows* previous_ = nullptr;
    CEvaluate ev_;
};

TEST_F(ScriptWindowsTest, ProgressAndStatusWindowsComeAndGo)
{
    EXPECT_EQ(Eval(ev_, "PROGRESSBAR(10)"), "3:10");  // no window yet: nothing
    EXPECT_FALSE(windows_.HasProgress());
    EXPECT_EQ(Eval(ev_, "PROGRESSBAR('Загрузка', 200, 'Начало')"), "30:Загрузка");
    ASSERT_TRUE(windows_.HasProgress());
    EXPECT_EQ(Eval(ev_, "PROGRESSBAR(50, 'Строка 50')"), "3:50");
    EXPECT_EQ(Shown("Загрузка (25%)"), 1);
    EXPECT_EQ(Eval(ev_, "PROGRESSBAR(100, 'Строка 100')"), "3:100");
    EXPECT_EQ(Shown("Загрузка (50%)"), 1);
    Eval(ev_, "PROGRESSBAR()");
    EXPECT_FALSE(windows_.HasProgress());
    EXPECT_EQ(Shown("Загрузка (50%)"), 0);

    // One status window, its text replaced, then removed.
    EXPECT_EQ(Eval(ev_, "SYSTEMMESSAGE('Идет расчет')"), "30:Идет расчет");
    HWND status = windows_.StatusWindow();
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(IsWindowVisible(status));
    EXPECT_EQ(Eval(ev_, "SYSTEMMESSAGE('Идет расчет остатков')"), "30:Идет расчет остатков");
    EXPECT_EQ(windows_.StatusWindow(), status);
    Eval(ev_, "SYSTEMMESSAGE()");
    EXPECT_EQ(windows_.StatusWindow(), nullptr);
    EXPECT_FALSE(IsWindow(status));
}

LRESULT CALLBACK Answering(HWND hwnd, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_USER + 1) {
        // The in-process argument: a kind letter, a pointer, the size 12.
        // (packed to 4: the address right after the letter's four bytes).
        const auto* record = reinterpret_cast<const unsigned char*>(w);
        const char* text = nullptr;
        std::memcpy(&text, record + 4, sizeof text);
        return record[0] == 'C' && record[4 + sizeof text] == 12 ? static_cast<LRESULT>(std::string(text).size()) : -1;
    }
    return DefWindowProcA(hwnd, msg, w, l);
}

TEST_F(ScriptWindowsTest, MessagesToOwnWindowsAndFromTheQueue)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = Answering;
    wc.lpszClassName = "ScriptAnswering";
    RegisterClassA(&wc);
    HWND target = CreateWindowExA(0, "ScriptAnswering", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(target, nullptr);
    const std::string handle = std::to_string(reinterpret_cast<intptr_t>(target));
    EXPECT_TRUE(windows_.IsOwnWindow(static_cast<int32_t>(reinterpret_cast<intptr_t>(target))));
    EXPECT_EQ(Eval(ev_, ("SENDMESSAGE(" + handle + ", 1025, 'текст')").c_str()), "3:5");
    EXPECT_EQ(Eval(ev_, ("POSTMESSAGE(" + handle + ", 1234, 7, 8) AND POSTMESSAGE(" + handle + ", 1234, 9)").c_str()),
              "11:Истина");
    EXPECT_EQ(Eval(ev_, "PROCESSEVENTS(1234) AND _LASTMESSAGE_WPARAM == 9"), "11:Истина");
    EXPECT_EQ(Eval(ev_, "PROCESSEVENTS(1234)"), "11:Ложь");
    DestroyWindow(target);
}

// The box's buttons by type, each answering its own number; Esc answers
// Cancel, or OK on a box with OK alone.
TEST_F(ScriptWindowsTest, MessageBoxButtons)
{
    struct Case {
        UINT type;
        int button;  // the control pressed, or 0 for Esc
        int answer;
    } cases[] = {{MB_OK, IDOK, IDOK},
                 {MB_OK, 0, IDOK},
                 {MB_OKCANCEL, 0, IDCANCEL},
                 {MB_YESNO, IDNO, IDNO},
                 {MB_YESNOCANCEL, IDYES, IDYES},
                 {MB_ABORTRETRYIGNORE, IDIGNORE, IDIGNORE},
                 {MB_RETRYCANCEL, IDRETRY, IDRETRY}};
    // A window of the test presses the button once the box runs its loop.
    static int pressed;
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg != WM_APP)
            return DefWindowProcA(hwnd, msg, w, l);
        if (HWND box = FindWindowA(nullptr, "Проверка"))
            SendMessageA(box, WM_COMMAND, static_cast<WPARAM>(pressed ? pressed : IDCANCEL), 0);
        return 0;
    };
    wc.lpszClassName = "ScriptBoxPresser";
    RegisterClassA(&wc);
    HWND presser = CreateWindowExA(0, "ScriptBoxPresser", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(presser, nullptr);
    for (const Case& c : cases) {
        pressed = c.button;
        PostMessageA(presser, WM_APP, 0, 0);
        EXPECT_EQ(ShowMessageBoxWindow(nullptr, "Строка 1\r\nСтрока 2", "Проверка", c.type), c.answer) << c.type;
        EXPECT_EQ(FindWindowA(nullptr, "Проверка"), nullptr);
    }
    DestroyWindow(presser);
}

}  // namespace
