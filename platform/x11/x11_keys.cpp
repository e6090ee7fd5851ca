// X keysyms to virtual keys. The X display reads the keysym of a key's
// first level (the unshifted symbol of the first group), so a key gives the
// same virtual key whatever the modifiers; TranslateMessage then makes the
// character from the key state and the active keyboard layout, as on
// Windows. Cyrillic keysyms (a keyboard whose first group is Russian, or
// xdotool typing Russian text) give the key of the Russian layout that
// types the letter.
#include "platform/window/winmsg.h"
#include "platform/x11/x11display.h"

#define XK_MISCELLANY
#define XK_LATIN1
#define XK_CYRILLIC
#define XK_XKB_KEYS
#include <X11/keysymdef.h>

namespace {

struct KeyPair {
    unsigned long keysym;
    UINT vk;
};

const KeyPair kKeys[] = {
    {XK_BackSpace, VK_BACK},
    {XK_Tab, VK_TAB},
    {XK_ISO_Left_Tab, VK_TAB},
    {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN},
    {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE},
    {XK_Pause, VK_PAUSE},
    {XK_Print, VK_SNAPSHOT},
    {XK_Scroll_Lock, VK_SCROLL},
    {XK_Num_Lock, VK_NUMLOCK},
    {XK_Caps_Lock, VK_CAPITAL},
    {XK_Shift_L, VK_SHIFT},
    {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL},
    {XK_Control_R, VK_CONTROL},
    {XK_Alt_L, VK_MENU},
    {XK_Alt_R, VK_MENU},
    {XK_Meta_L, VK_MENU},
    {XK_ISO_Level3_Shift, VK_MENU},
    {XK_Super_L, VK_LWIN},
    {XK_Super_R, VK_RWIN},
    {XK_Menu, VK_APPS},
    {XK_Home, VK_HOME},
    {XK_End, VK_END},
    {XK_Prior, VK_PRIOR},
    {XK_Next, VK_NEXT},
    {XK_Left, VK_LEFT},
    {XK_Right, VK_RIGHT},
    {XK_Up, VK_UP},
    {XK_Down, VK_DOWN},
    {XK_Insert, VK_INSERT},
    {XK_Delete, VK_DELETE},
    {XK_Help, VK_HELP},
    {XK_Clear, VK_CLEAR},
    // The keypad without Num Lock moves; its operators stay.
    {XK_KP_Home, VK_HOME},
    {XK_KP_End, VK_END},
    {XK_KP_Prior, VK_PRIOR},
    {XK_KP_Next, VK_NEXT},
    {XK_KP_Left, VK_LEFT},
    {XK_KP_Right, VK_RIGHT},
    {XK_KP_Up, VK_UP},
    {XK_KP_Down, VK_DOWN},
    {XK_KP_Insert, VK_INSERT},
    {XK_KP_Delete, VK_DELETE},
    {XK_KP_Begin, VK_CLEAR},
    {XK_KP_Multiply, VK_MULTIPLY},
    {XK_KP_Add, VK_ADD},
    {XK_KP_Subtract, VK_SUBTRACT},
    {XK_KP_Divide, VK_DIVIDE},
    {XK_KP_Decimal, VK_DECIMAL},
    {XK_KP_Separator, VK_SEPARATOR},
    {XK_semicolon, VK_OEM_1},
    {XK_equal, VK_OEM_PLUS},
    {XK_comma, VK_OEM_COMMA},
    {XK_minus, VK_OEM_MINUS},
    {XK_period, VK_OEM_PERIOD},
    {XK_slash, VK_OEM_2},
    {XK_grave, VK_OEM_3},
    {XK_bracketleft, VK_OEM_4},
    {XK_backslash, VK_OEM_5},
    {XK_bracketright, VK_OEM_6},
    {XK_apostrophe, VK_OEM_7},
    // Shifted symbols, when a keyboard has them on a key's first level.
    {XK_exclam, '1'},
    {XK_at, '2'},
    {XK_numbersign, '3'},
    {XK_dollar, '4'},
    {XK_percent, '5'},
    {XK_asciicircum, '6'},
    {XK_ampersand, '7'},
    {XK_asterisk, '8'},
    {XK_parenleft, '9'},
    {XK_parenright, '0'},
    {XK_colon, VK_OEM_1},
    {XK_plus, VK_OEM_PLUS},
    {XK_less, VK_OEM_COMMA},
    {XK_underscore, VK_OEM_MINUS},
    {XK_greater, VK_OEM_PERIOD},
    {XK_question, VK_OEM_2},
    {XK_asciitilde, VK_OEM_3},
    {XK_braceleft, VK_OEM_4},
    {XK_bar, VK_OEM_5},
    {XK_braceright, VK_OEM_6},
    {XK_quotedbl, VK_OEM_7},
};

// The Russian layout's letters in keysym order (Cyrillic_yu 0x6c0 ..
// Cyrillic_hardsign 0x6df): the key that types each.
const UINT kCyrillicKeys[32] = {
    VK_OEM_PERIOD,  // ю
    'F',            // а
    VK_OEM_COMMA,   // б
    'W',            // ц
    'L',            // д
    'T',            // е
    'A',            // ф
    'U',            // г
    VK_OEM_4,       // х
    'B',            // и
    'Q',            // й
    'R',            // к
    'K',            // л
    'V',            // м
    'Y',            // н
    'J',            // о
    'G',            // п
    'Z',            // я
    'H',            // р
    'C',            // с
    'N',            // т
    'E',            // у
    VK_OEM_1,       // ж
    'D',            // в
    'M',            // ь
    'S',            // ы
    'P',            // з
    'I',            // ш
    VK_OEM_7,       // э
    'O',            // щ
    'X',            // ч
    VK_OEM_6,       // ъ
};

}  // namespace

UINT VirtualKeyFromKeysym(unsigned long keysym)
{
    if (keysym >= XK_a && keysym <= XK_z)
        return static_cast<UINT>('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z)
        return static_cast<UINT>(keysym);
    if (keysym >= XK_0 && keysym <= XK_9)
        return static_cast<UINT>(keysym);
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return static_cast<UINT>(VK_NUMPAD0 + (keysym - XK_KP_0));
    if (keysym >= XK_F1 && keysym <= XK_F12)
        return static_cast<UINT>(VK_F1 + (keysym - XK_F1));
    if (keysym >= XK_Cyrillic_yu && keysym <= XK_Cyrillic_hardsign)
        return kCyrillicKeys[keysym - XK_Cyrillic_yu];
    if (keysym >= XK_Cyrillic_YU && keysym <= XK_Cyrillic_HARDSIGN)
        return kCyrillicKeys[keysym - XK_Cyrillic_YU];
    if (keysym == XK_Cyrillic_io || keysym == XK_Cyrillic_IO)
        return VK_OEM_3;
    for (const auto& k : kKeys)
        if (k.keysym == keysym)
            return k.vk;
    return 0;
}
