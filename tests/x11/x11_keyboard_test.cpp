// Typing on X: the characters come from the X keyboard's current layout
// group, through Unicode to code page 1251; GetKeyboardLayout follows the
// group and the active window hears WM_INPUTLANGCHANGE; the key state is
// taken afresh when the keyboard comes back to the program.
#include "x11_fixture.h"

#include "platform/kernel/codepage.h"

#include <X11/XKBlib.h>

#include <string>
#include <vector>

namespace {

using namespace x11test;

struct Typed {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Typed> g_typed;

LRESULT CALLBACK TypingProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_CHAR || m == WM_SYSCHAR || m == WM_KEYDOWN || m == WM_SYSKEYDOWN || m == WM_INPUTLANGCHANGE ||
        m == WM_KEYUP || m == WM_SYSKEYUP)
        g_typed.push_back({h, m, w, l});
    return DefWindowProcA(h, m, w, l);
}

class X11KeyboardTest : public X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(Shell("setxkbmap -display " + ServerName() + " us,ru"));
        RegisterClassOnce("X11Typing", TypingProc);
        box_ = CreateWindowExA(0, "X11Typing", "Ввод", WS_POPUP | WS_VISIBLE, 100, 100, 300, 80, nullptr, nullptr,
                               nullptr, nullptr);
        ASSERT_NE(box_, nullptr);
        SetFocus(box_);
        ASSERT_TRUE(Shell("xdotool mousemove 200 140"));
        Settle();
        // The program's window has the keyboard (no window manager runs here
        // to give it).
        ASSERT_TRUE(PumpUntil([&] {
            Window w;
            int revert;
            XGetInputFocus(Probe(), &w, &revert);
            return w == X11WindowOf(box_);
        }));
        g_typed.clear();
    }
    void TearDown() override
    {
        if (box_)
            DestroyWindow(box_);
        Shell("setxkbmap -display " + ServerName() + " us");
        Settle();
    }
    static void LockGroup(int group)
    {
        XkbLockGroup(Probe(), XkbUseCoreKbd, static_cast<unsigned>(group));
        XSync(Probe(), False);
    }
    // The WM_CHAR bytes until `count` have come.
    std::string Chars(size_t count)
    {
        std::string typed;
        PumpUntil([&] {
            typed.clear();
            for (const auto& t : g_typed)
                if (t.hwnd == box_ && t.msg == WM_CHAR)
                    typed += static_cast<char>(t.wParam);
            return typed.size() >= count;
        });
        return typed;
    }

    HWND box_ = nullptr;
};

// "привет ПРИВЕТ ёЁ №" and Latin text, each with either group active.
TEST_F(X11KeyboardTest, RussianAndLatinTextArriveWithEitherGroupActive)
{
    const std::string russian = "привет ПРИВЕТ ёЁ №";
    const std::string latin = "Hello, World 1!";
    for (int group : {0, 1}) {
        SCOPED_TRACE(group ? "Russian group active" : "English group active");
        LockGroup(group);
        for (const std::string& text : {russian, latin}) {
            g_typed.clear();
            ASSERT_TRUE(Shell("xdotool type --delay 5 '" + Cp1251ToUtf8(text) + "'"));
            EXPECT_EQ(Chars(text.size()), text);
        }
    }
    LockGroup(0);
}

TEST_F(X11KeyboardTest, TheLayoutFollowsTheGroupAndBackAgain)
{
    LockGroup(0);
    Settle();
    EXPECT_EQ(GetKeyboardLayout(0), reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04090409)));
    g_typed.clear();
    LockGroup(1);
    ASSERT_TRUE(
        PumpUntil([&] { return GetKeyboardLayout(0) == reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04190419)); }));
    bool heard = false;
    for (const auto& t : g_typed)
        heard = heard || (t.msg == WM_INPUTLANGCHANGE && t.wParam == RUSSIAN_CHARSET);
    EXPECT_TRUE(heard);
    // The program switches the layout: the X group follows.
    ActivateKeyboardLayout(reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04090409)), 0);
    ASSERT_TRUE(PumpUntil([&] {
        XkbStateRec state{};
        XkbGetState(Probe(), XkbUseCoreKbd, &state);
        return state.group == 0;
    }));
    EXPECT_EQ(GetKeyboardLayout(0), reinterpret_cast<HKL>(static_cast<uintptr_t>(0x04090409)));
}

TEST_F(X11KeyboardTest, ControlKeysGiveWindowsControlCharactersInBothLayouts)
{
    for (int group : {0, 1}) {
        LockGroup(group);
        g_typed.clear();
        ASSERT_TRUE(Shell("xdotool key ctrl+c ctrl+v"));
        EXPECT_EQ(Chars(2), "\x03\x16") << group;
    }
    LockGroup(0);
}

}  // namespace
