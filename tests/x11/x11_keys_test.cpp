// X keysyms to virtual keys: the key's unshifted symbol names the key, and a
// Russian letter names the key that types it in the Russian layout (so that
// TranslateMessage gives the letter back).
#include "platform/window/display.h"
#include "platform/window/winuser.h"
#include "platform/x11/x11display.h"

#include <gtest/gtest.h>

#define XK_MISCELLANY
#define XK_LATIN1
#define XK_CYRILLIC
#include <X11/keysymdef.h>

#include <string>

namespace {

TEST(X11Keys, KeysymsNameTheirKeys)
{
    struct Case {
        unsigned long keysym;
        UINT vk;
    };
    const Case cases[] = {
        {XK_a, 'A'},
        {XK_z, 'Z'},
        {XK_Q, 'Q'},
        {XK_0, '0'},
        {XK_9, '9'},
        {XK_exclam, '1'},
        {XK_F1, VK_F1},
        {XK_F12, VK_F12},
        {XK_Return, VK_RETURN},
        {XK_KP_Enter, VK_RETURN},
        {XK_BackSpace, VK_BACK},
        {XK_space, VK_SPACE},
        {XK_Shift_L, VK_SHIFT},
        {XK_Shift_R, VK_SHIFT},
        {XK_Control_R, VK_CONTROL},
        {XK_Alt_L, VK_MENU},
        {XK_Caps_Lock, VK_CAPITAL},
        {XK_Left, VK_LEFT},
        {XK_Next, VK_NEXT},
        {XK_KP_Home, VK_HOME},
        {XK_KP_5, VK_NUMPAD0 + 5},
        {XK_KP_Multiply, VK_MULTIPLY},
        {XK_comma, VK_OEM_COMMA},
        {XK_slash, VK_OEM_2},
        {XK_grave, VK_OEM_3},
        {XK_bracketright, VK_OEM_6},
        {XK_apostrophe, VK_OEM_7},
        {XK_Cyrillic_ef, 'A'},
        {XK_Cyrillic_YA, 'Z'},
        {XK_Cyrillic_be, VK_OEM_COMMA},
        {XK_Cyrillic_io, VK_OEM_3},
        {XK_Cyrillic_hardsign, VK_OEM_6},
        {0, 0},
        {0x1008FF11, 0},  // a media key: none
    };
    for (const auto& c : cases)
        EXPECT_EQ(VirtualKeyFromKeysym(c.keysym), c.vk) << std::hex << c.keysym;
}

// Each Russian letter's key, pressed under the Russian layout, types that
// letter again: the keysym table and the layout agree.
TEST(X11Keys, RussianLettersRoundTripThroughTheLayout)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "X11KeysProbe";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "X11KeysProbe", "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    SetFocus(w);
    LoadKeyboardLayoutA("00000419", KLF_ACTIVATE);
    std::string typed;
    // Keysym order: ю а б ц д е ф г х и й ... ъ, then ё.
    unsigned long all[33];
    int n = 0;
    for (unsigned long k = XK_Cyrillic_yu; k <= XK_Cyrillic_hardsign; ++k)
        all[n++] = k;
    all[n++] = XK_Cyrillic_io;
    for (int i = 0; i < n; ++i) {
        UINT vk = VirtualKeyFromKeysym(all[i]);
        ASSERT_NE(vk, 0u) << std::hex << all[i];
        InjectKeyPress(vk);
    }
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        if (m.message == WM_CHAR)
            typed += static_cast<char>(m.wParam);
        DispatchMessageA(&m);
    }
    EXPECT_EQ(typed, "юабцдефгхийклмнопярстужвьызшэщчъё");
    LoadKeyboardLayoutA("00000409", KLF_ACTIVATE);
    DestroyWindow(w);
    ResetInputState();
}

}  // namespace
