// The menu bar a window with a menu shows below its caption: its items
// side by side in the menu font, pressed with the mouse or opened with Alt
// and an item's mnemonic; an item's popup runs in the menu loop below it.
// While an MDI frame's active child is maximised, the child's minimise,
// restore and close buttons stand at the bar's right end, and its window
// menu box (restore, minimise, close, next) at the bar's left end.
#include "platform/gdi/wingdi.h"
#include "platform/kernel/codepage.h"
#include "platform/window/mdi.h"
#include "platform/window/ncpaint.h"
#include "platform/window/winstate.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kItemPadding = 7;  // pixels left and right of an item's text

std::string ItemText(HMENU menu, int pos)
{
    winsys::MenuItemView view;
    return winsys::ReadMenuItem(menu, pos, &view) ? view.text : std::string();
}

// The bar whose item is highlighted while the keyboard is on it.
thread_local HWND t_hotBar = nullptr;
thread_local int t_hotItem = -1;

// Opens the item's popup below it, or sends a plain item's command. From
// the keyboard the popup's first item is selected and the popup tells how
// it ended (Left, Right, Esc).
winsys::BarPopupEnd OpenItem(HWND hWnd, HMENU bar, int index, const RECT& itemInWindow, bool byKey = false)
{
    winsys::MenuItemView view;
    if (!winsys::ReadMenuItem(bar, index, &view) || (view.flags & (MF_GRAYED | MF_DISABLED)))
        return {};
    RECT window{};
    GetWindowRect(hWnd, &window);
    SendMessageA(hWnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    if ((view.flags & MF_POPUP) && view.sub) {
        if (byKey)
            return winsys::TrackMenuBarPopup(view.sub, window.left + itemInWindow.left,
                                             window.top + itemInWindow.bottom, hWnd, true);
        TrackPopupMenuEx(view.sub, TPM_LEFTALIGN | TPM_TOPALIGN, window.left + itemInWindow.left,
                         window.top + itemInWindow.bottom, hWnd, nullptr);
    } else {
        PostMessageA(hWnd, WM_COMMAND, view.id, 0);
    }
    return {};
}

// Highlights a bar item (-1: none) and repaints the bar.
void SetHotItem(HWND hWnd, int index)
{
    if (t_hotBar == hWnd && t_hotItem == index)
        return;
    HWND before = t_hotBar;
    t_hotBar = index >= 0 ? hWnd : nullptr;
    t_hotItem = index;
    if (before && before != hWnd && IsWindow(before))
        DrawMenuBar(before);
    if (IsWindow(hWnd))
        DrawMenuBar(hWnd);
}

// The first letter of a menu text, without its ampersands.
unsigned char FirstLetter(const std::string& text)
{
    const std::string plain = winsys::MenuTextWithoutAmpersands(text);
    for (const char c : plain)
        if (c != ' ')
            return Cp1251Upper(static_cast<unsigned char>(c));
    return 0;
}

// The Latin letter a Cyrillic capital (code page 1251) is written with in
// Latin script, 0 for the hard and soft signs.
unsigned char Transliterated(unsigned char cyrillicUpper)
{
    static const char kLatin[] = "ABVGDEZZIJKLMNOPRSTUFHCCSS\0Y\0EYY";
    if (cyrillicUpper < 0xC0 || cyrillicUpper > 0xDF)
        return 0;
    return static_cast<unsigned char>(kLatin[cyrillicUpper - 0xC0]);
}

// The bar item a letter stands for (-1: none): its mnemonic, else its
// first letter, else a Latin letter for a Cyrillic first letter.
int BarItemOfLetter(HMENU menu, unsigned char ch)
{
    const unsigned char wanted = Cp1251Upper(ch);
    const int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i)
        if (winsys::MenuMnemonic(ItemText(menu, i)) == wanted)
            return i;
    for (int i = 0; i < n; ++i)
        if (FirstLetter(ItemText(menu, i)) == wanted)
            return i;
    if (wanted >= 'A' && wanted <= 'Z')
        for (int i = 0; i < n; ++i)
            if (Transliterated(FirstLetter(ItemText(menu, i))) == wanted)
                return i;
    return -1;
}

// The bar's rectangle in window coordinates, from the window's layout.
RECT BarRect(HWND hWnd)
{
    RECT window{};
    GetWindowRect(hWnd, &window);
    const winsys::NonClientLayout l = winsys::LayOutNonClient(
        static_cast<DWORD>(GetWindowLongA(hWnd, GWL_STYLE)), static_cast<DWORD>(GetWindowLongA(hWnd, GWL_EXSTYLE)),
        window.right - window.left, window.bottom - window.top, winsys::MenuBarHeight(hWnd));
    return l.menuBar;
}

// The MDI client among the frame's children, when it has one.
HWND MdiClientOf(HWND frame)
{
    for (HWND c = GetWindow(frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char name[16] = "";
        if (GetClassNameA(c, name, sizeof name) > 0 && std::strcmp(name, "MDICLIENT") == 0)
            return c;
    }
    return nullptr;
}

struct ChildButton {
    RECT rect;
    UINT glyph;      // DFCS_CAPTION*
    WPARAM command;  // SC_*
};

// The maximised child's three buttons, right-aligned in the bar: minimise
// and restore side by side, close two pixels apart.
std::vector<ChildButton> ChildButtons(const RECT& bar)
{
    const int h = std::max<int>(bar.bottom - bar.top - 4, 0), w = h + 2;
    const int top = bar.top + 2, right = bar.right - 2;
    return {{RECT{right - 3 * w - 2, top, right - 2 * w - 2, top + h}, DFCS_CAPTIONMIN, SC_MINIMIZE},
            {RECT{right - 2 * w - 2, top, right - w - 2, top + h}, DFCS_CAPTIONRESTORE, SC_RESTORE},
            {RECT{right - w, top, right, top + h}, DFCS_CAPTIONCLOSE, SC_CLOSE}};
}

// The maximised child's window menu box at the bar's left end: a square
// of the buttons' height; the items start after it.
RECT ChildMenuBox(const RECT& bar)
{
    const int h = std::max<int>(bar.bottom - bar.top - 4, 0);
    return RECT{bar.left + 2, bar.top + 2, bar.left + 2 + h, bar.top + 2 + h};
}

// A small window drawn as the box's picture: a frame with a dark caption.
void DrawChildMenuBox(HDC dc, const RECT& box)
{
    const int w = box.right - box.left, h = box.bottom - box.top;
    if (w < 8 || h < 8)
        return;
    RECT window{box.left + 2, box.top + 3, box.right - 2, box.bottom - 3};
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(dc, &window, face);
    DeleteObject(face);
    HBRUSH dark = CreateSolidBrush(GetSysColor(COLOR_ACTIVECAPTION));
    RECT caption{window.left, window.top, window.right, window.top + 3};
    FillRect(dc, &caption, dark);
    FrameRect(dc, &window, dark);
    DeleteObject(dark);
}

// The maximised child's window menu, below the box; the chosen command
// goes to the child as a system command.
void OpenChildMenu(HWND frame, HWND child, const RECT& boxInWindow)
{
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, SC_RESTORE, "&Восстановить");
    AppendMenuA(menu, MF_STRING, SC_MINIMIZE, "&Свернуть");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, SC_CLOSE, "&Закрыть\tCtrl+F4");
    AppendMenuA(menu, MF_STRING, SC_NEXTWINDOW, "С&ледующее\tCtrl+F6");
    RECT window{};
    GetWindowRect(frame, &window);
    const BOOL chosen =
        TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, window.left + boxInWindow.left,
                         window.top + boxInWindow.bottom, frame, nullptr);
    DestroyMenu(menu);
    if (chosen && IsWindow(child))
        SendMessageA(child, WM_SYSCOMMAND, static_cast<WPARAM>(chosen), 0);
}

}  // namespace

namespace winsys {

HWND MaximizedMdiChild(HWND frame)
{
    HWND client = frame ? MdiClientOf(frame) : nullptr;
    if (!client)
        return nullptr;
    BOOL maximized = FALSE;
    HWND active =
        reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized)));
    return maximized ? active : nullptr;
}

HFONT MenuFont()
{
    static HFONT font = nullptr;
    if (!font) {
        LOGFONTA lf{};
        lf.lfHeight = -11;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = RUSSIAN_CHARSET;
        std::strcpy(lf.lfFaceName, "Tahoma");
        font = CreateFontIndirectA(&lf);
    }
    return font;
}

unsigned char MenuMnemonic(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '&') {
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            return Cp1251Upper(static_cast<unsigned char>(text[i + 1]));
        }
    return 0;
}

std::string MenuTextWithoutAmpersands(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

int MenuBarHeight(HWND hWnd)
{
    if (!hWnd || (GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD) || !GetMenu(hWnd))
        return 0;
    return GetSystemMetrics(SM_CYMENU);
}

std::vector<RECT> MenuBarItemRects(HWND hWnd, HMENU menu, const RECT& bar)
{
    std::vector<RECT> rects;
    const int n = GetMenuItemCount(menu);
    if (n <= 0)
        return rects;
    HDC screen = CreateScreenDC();
    HGDIOBJ old = SelectObject(screen, MenuFont());
    int x = bar.left;
    if (MaximizedMdiChild(hWnd))
        x = ChildMenuBox(bar).right + 2;
    for (int i = 0; i < n; ++i) {
        const std::string text = MenuTextWithoutAmpersands(ItemText(menu, i));
        SIZE size{0, 0};
        GetTextExtentPoint32A(screen, text.c_str(), static_cast<int>(text.size()), &size);
        const int width = static_cast<int>(size.cx) + 2 * kItemPadding;
        rects.push_back(RECT{x, bar.top, std::min<int>(x + width, bar.right), bar.bottom});
        x += width;
    }
    SelectObject(screen, old);
    DeleteDC(screen);
    return rects;
}

void DrawMenuBarItems(HWND hWnd, HDC dc, const RECT& bar)
{
    HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_MENU));
    FillRect(dc, &bar, back);
    DeleteObject(back);
    HMENU menu = GetMenu(hWnd);
    if (!menu)
        return;
    const std::vector<RECT> rects = MenuBarItemRects(hWnd, menu, bar);
    HGDIOBJ old = SelectObject(dc, MenuFont());
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < rects.size(); ++i) {
        MenuItemView view;
        if (!ReadMenuItem(menu, static_cast<int>(i), &view))
            continue;
        const bool disabled = (view.flags & (MF_GRAYED | MF_DISABLED)) != 0;
        const bool hot = t_hotBar == hWnd && t_hotItem == static_cast<int>(i);
        if (hot) {
            HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(dc, &rects[i], highlight);
            DeleteObject(highlight);
        }
        SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        RECT r = rects[i];
        DrawTextA(dc, view.text.c_str(), static_cast<int>(view.text.size()), &r,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(dc, old);
    if (MaximizedMdiChild(hWnd)) {
        for (ChildButton& b : ChildButtons(bar))
            DrawFrameControl(dc, &b.rect, DFC_CAPTION, b.glyph);
        DrawChildMenuBox(dc, ChildMenuBox(bar));
    }
}

void MenuBarPress(HWND hWnd, POINT screen)
{
    HMENU menu = GetMenu(hWnd);
    if (!menu)
        return;
    RECT window{};
    GetWindowRect(hWnd, &window);
    const POINT p{screen.x - window.left, screen.y - window.top};
    const RECT bar = BarRect(hWnd);
    if (HWND child = MaximizedMdiChild(hWnd)) {
        for (const ChildButton& b : ChildButtons(bar))
            if (PtInRect(&b.rect, p)) {
                SendMessageA(child, WM_SYSCOMMAND, b.command, 0);
                return;
            }
        if (const RECT box = ChildMenuBox(bar); PtInRect(&box, p)) {
            OpenChildMenu(hWnd, child, box);
            return;
        }
    }
    const std::vector<RECT> rects = MenuBarItemRects(hWnd, menu, bar);
    for (size_t i = 0; i < rects.size(); ++i)
        if (PtInRect(&rects[i], p)) {
            OpenItem(hWnd, menu, static_cast<int>(i), rects[i]);
            return;
        }
}

bool MenuBarMnemonic(HWND hWnd, unsigned char ch)
{
    HMENU menu = GetMenu(hWnd);
    if (!menu || !ch)
        return false;
    const int index = BarItemOfLetter(menu, ch);
    if (index < 0)
        return false;
    MenuBarKeyboard(hWnd, index, true);
    return true;
}

int MenuBarHotItem(HWND hWnd)
{
    return t_hotBar == hWnd ? t_hotItem : -1;
}

void MenuBarKeyboard(HWND hWnd, int index, bool open)
{
    HMENU menu = GetMenu(hWnd);
    const int n = menu ? GetMenuItemCount(menu) : 0;
    if (n <= 0 || t_hotBar)
        return;
    index = std::clamp(index, 0, n - 1);
    SetHotItem(hWnd, index);
    bool running = true;
    while (running && IsWindow(hWnd) && GetMenu(hWnd) == menu) {
        if (open) {
            open = false;
            winsys::MenuItemView view;
            if (!winsys::ReadMenuItem(menu, index, &view) || (view.flags & (MF_GRAYED | MF_DISABLED)))
                continue;
            const bool popup = (view.flags & MF_POPUP) && view.sub;
            const std::vector<RECT> rects = MenuBarItemRects(hWnd, menu, BarRect(hWnd));
            if (static_cast<size_t>(index) >= rects.size())
                break;
            const BarPopupEnd end = OpenItem(hWnd, menu, index, rects[static_cast<size_t>(index)], true);
            if (!popup)
                break;
            if (end.move != 0) {
                index = (index + end.move + n) % n;
                SetHotItem(hWnd, index);
                open = true;
            } else if (!end.escaped) {
                break;  // chosen, or left by a click, Alt or F10
            }
            continue;
        }
        MSG msg{};
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
            SendMessageA(hWnd, WM_ENTERIDLE, MSGF_MENU, 0);
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        const UINT m = msg.message;
        if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
            switch (msg.wParam) {
            case VK_LEFT:
                index = (index - 1 + n) % n;
                SetHotItem(hWnd, index);
                break;
            case VK_RIGHT:
                index = (index + 1) % n;
                SetHotItem(hWnd, index);
                break;
            case VK_DOWN:
            case VK_UP:
            case VK_RETURN: open = true; break;
            case VK_ESCAPE:
            case VK_F10: running = false; break;
            case VK_MENU: break;  // its release leaves the bar
            default: TranslateMessage(&msg); break;
            }
        } else if (m == WM_KEYUP || m == WM_SYSKEYUP) {
            if (m == WM_SYSKEYUP && msg.wParam == VK_MENU && (msg.lParam & kAltAloneFlag))
                running = false;
        } else if (m == WM_CHAR || m == WM_SYSCHAR) {
            const int letter = BarItemOfLetter(menu, static_cast<unsigned char>(msg.wParam));
            if (letter >= 0) {
                index = letter;
                SetHotItem(hWnd, index);
                open = true;
            }
        } else if ((m >= WM_LBUTTONDOWN && m <= WM_MBUTTONDBLCLK) ||
                   (m >= WM_NCLBUTTONDOWN && m <= WM_NCMBUTTONDBLCLK)) {
            // A click leaves the bar and does what it does.
            SetHotItem(hWnd, -1);
            running = false;
            DispatchMessageA(&msg);
        } else {
            DispatchMessageA(&msg);
        }
    }
    SetHotItem(hWnd, -1);
}

}  // namespace winsys
