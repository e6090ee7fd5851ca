// Popup menus on the screen: the popup windows of a menu and its
// sub-menus, and the menu loop that takes the pointer and the keys until an
// item is chosen or the menu is cancelled.
#include "platform/gdi/wingdi.h"
#include "platform/kernel/codepage.h"
#include "platform/window/ncpaint.h"
#include "platform/window/winstate.h"
#include "platform/window/winuser.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs popup menus modally on the calling thread: TrackPopupMenuEx keeps a Loop on its stack,
// points t_loop at it and pumps messages until done is set. Open reads, measures and shows one
// popup per Level, and the levels vector runs from the first popup to the deepest open sub-menu.
// Pointer messages go through Hit to find their level, while keys and characters act on the
// deepest one. Handlers end the menu only by setting done; closing the remaining popups, the last
// notifications and delivery of the chosen id come after the pump stops.
constexpr char kMenuClass[] = "#32768";
constexpr int kFrame = 3;            // pixels between the popup's edge and its items
constexpr int kSeparatorHeight = 8;  // a text item's separator
constexpr int kTextPadding = 40;     // room for the check mark column and the arrow
constexpr int kShortcutGap = 24;     // between a label and its shortcut text

// One item as read when its popup opens. rc is in the popup's client coordinates and stays empty
// until Measure lays the items out.
struct Item {
    winsys::MenuItemView view;
    RECT rc{};
    bool Separator() const { return (view.flags & MF_SEPARATOR) != 0; }
    bool Popup() const { return (view.flags & MF_POPUP) != 0 && view.sub; }
    bool Disabled() const { return (view.flags & (MF_GRAYED | MF_DISABLED)) != 0; }
    bool OwnerDraw() const { return (view.flags & MF_OWNERDRAW) != 0; }
};

// One open popup. selected indexes items, with -1 for no selection, and wnd is destroyed by
// CloseFrom when the level is dropped.
struct Level {
    HMENU menu = nullptr;
    HWND wnd = nullptr;
    std::vector<Item> items;
    int selected = -1;
};

// levels holds the open popups, outermost first. chosen stays 0 unless Choose accepts an item, so
// 0 means cancelled to the code after the pump.
struct Loop {
    HWND owner = nullptr;
    UINT flags = 0;
    std::vector<Level> levels;
    bool done = false;
    UINT chosen = 0;
    bool cancelEnd = false;
    // Opened from the menu bar: Left and Right past the popup's edge, Esc
    // and Alt end it for the bar to go on.
    bool fromBar = false;
    // Filled by OnKey on the first popup: move becomes 1 for Right or -1 for Left, and escaped is
    // set by Esc.
    winsys::BarPopupEnd barEnd;
};

// Points at a local of TrackPopupMenuEx, so it must be null again before that function returns.
// Being per thread, it allows one menu loop on each thread.
thread_local Loop* t_loop = nullptr;
// The next loop is a bar item's popup (TrackMenuBarPopup).
thread_local bool t_nextFromBar = false;
// Used once, like the flag above: TrackPopupMenuEx copies both and clears them, so a later plain
// popup does not inherit them.
thread_local bool t_nextSelectFirst = false;
// Copied from the Loop at its end, because the Loop is gone by the time TrackMenuBarPopup reads
// the result.
thread_local winsys::BarPopupEnd t_lastBarEnd;

using winsys::MenuFont;

unsigned char Mnemonic(const std::string& text)
{
    return winsys::MenuMnemonic(text);
}

std::string WithoutAmpersands(const std::string& text)
{
    return winsys::MenuTextWithoutAmpersands(text);
}

// Null for a window that is not an open popup. The result points into levels, so it must not be
// kept across opening or closing a popup.
Level* LevelOf(HWND wnd)
{
    if (!t_loop)
        return nullptr;
    for (Level& l : t_loop->levels)
        if (l.wnd == wnd)
            return &l;
    return nullptr;
}

UINT ItemState(const Item& it, bool selected)
{
    UINT state = 0;
    if (selected)
        state |= ODS_SELECTED;
    if (it.view.flags & MF_GRAYED)
        state |= ODS_GRAYED;
    if (it.view.flags & MF_DISABLED)
        state |= ODS_DISABLED;
    if (it.view.flags & MF_CHECKED)
        state |= ODS_CHECKED;
    if (it.view.flags & MF_DEFAULT)
        state |= ODS_DEFAULT;
    return state;
}

// A tick in the item's mark column, three pixels thick, in the text colour.
void DrawCheckMark(HDC dc, const RECT& item)
{
    HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(dc));
    HGDIOBJ old = SelectObject(dc, pen);
    // For an item with left 3, top 3 and bottom 23, x is 9 and y is 12: the stroke runs (9,12),
    // (11,14), (16,9), then again one and two rows lower.
    const int x = item.left + 6, y = (item.top + item.bottom) / 2 - 1;
    for (int dy = 0; dy < 3; ++dy) {
        const POINT tick[3] = {{x, y + dy}, {x + 2, y + 2 + dy}, {x + 7, y - 3 + dy}};
        Polyline(dc, tick, 3);
    }
    // The pen has to leave the DC before it is deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
}

// A window without a level, either not yet added by Open or already dropped by CloseFrom, gets
// just its background and edge.
void PaintLevel(HWND wnd, HDC dc)
{
    Level* level = LevelOf(wnd);
    RECT rc{};
    GetClientRect(wnd, &rc);
    HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_MENU));
    FillRect(dc, &rc, back);
    DeleteObject(back);
    DrawEdge(dc, &rc, EDGE_RAISED, BF_RECT);
    if (!level || !t_loop)
        return;
    HGDIOBJ oldFont = SelectObject(dc, MenuFont());
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < level->items.size(); ++i) {
        const Item& it = level->items[i];
        const bool selected = static_cast<int>(i) == level->selected;
        if (it.OwnerDraw()) {
            // For menus, hwndItem carries the menu handle instead of a window, hence the cast.
            DRAWITEMSTRUCT dis{ODT_MENU,
                               0,
                               it.view.id,
                               ODA_DRAWENTIRE,
                               ItemState(it, selected),
                               reinterpret_cast<HWND>(level->menu),
                               dc,
                               it.rc,
                               it.view.value};
            // Whatever font, colours or clipping the owner leaves in the DC is undone here, so the
            // items after this one still paint with the menu's settings.
            const int saved = SaveDC(dc);
            SendMessageA(t_loop->owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
            RestoreDC(dc, saved);
            continue;
        }
        RECT r = it.rc;
        if (it.Separator()) {
            const int y = (r.top + r.bottom) / 2 - 1;
            RECT line{r.left + 2, y, r.right - 2, y + 2};
            DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
            continue;
        }
        // A disabled item can be selected by key or pointer, but it gets no highlight bar and its
        // text stays grey.
        if (selected && !it.Disabled()) {
            HBRUSH hi = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(dc, &r, hi);
            DeleteObject(hi);
        }
        SetTextColor(dc, GetSysColor(it.Disabled()                ? COLOR_GRAYTEXT
                                     : selected && !it.Disabled() ? COLOR_HIGHLIGHTTEXT
                                                                  : COLOR_MENUTEXT));
        // The 20 pixels on the left and 16 on the right take 36 of the 40 in kTextPadding, so the
        // widest plain label has 4 to spare.
        RECT text{r.left + 20, r.top, r.right - 16, r.bottom};
        const std::string& label = it.view.text;
        const size_t tab = label.find('\t');
        // With "Open", a tab and "Ctrl+O", the tab is at 4: four characters are drawn as the label
        // and 11 - 4 - 1 = 6 as the shortcut.
        const int labelLength = static_cast<int>(tab == std::string::npos ? label.size() : tab);
        DrawTextA(dc, label.c_str(), labelLength, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        if (tab != std::string::npos)
            DrawTextA(dc, label.c_str() + tab + 1, static_cast<int>(label.size() - tab - 1), &text,
                      DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
        if (it.view.flags & MF_CHECKED)
            DrawCheckMark(dc, r);
        if (it.Popup()) {
            RECT arrow{r.right - 16, r.top, r.right - 4, r.bottom};
            DrawTextA(dc, ">", 1, &arrow, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        }
    }
    SelectObject(dc, oldFont);
}

// Has no input cases, because the menu loop hands pointer and key messages to its own handlers
// instead of dispatching them.
LRESULT CALLBACK MenuWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = BeginPaint(wnd, &ps);
        PaintLevel(wnd, dc);
        EndPaint(wnd, &ps);
        return 0;
    }
    // PaintLevel fills the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    // A click on the popup must not take activation away from the owner's window.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    default: return DefWindowProcA(wnd, msg, wParam, lParam);
    }
}

void RegisterMenuClass()
{
    WNDCLASSA wc{};
    // Open calls this for each popup, so a class that already exists is left as it is.
    if (GetClassInfoA(nullptr, kMenuClass, &wc))
        return;
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = &MenuWndProc;
    wc.lpszClassName = kMenuClass;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
}

// Measures the items (owner-drawn ones by the owner) and answers the
// popup's client size.
SIZE Measure(Level& level, HWND owner)
{
    HDC screen = CreateScreenDC();
    HGDIOBJ old = SelectObject(screen, MenuFont());
    TEXTMETRICA tm{};
    GetTextMetricsA(screen, &tm);
    // A font 16 high asks for 22; with SM_CYMENU at 20 the other bound is 19, so rows are 22 high.
    const int textHeight = std::max<int>(tm.tmHeight + 6, GetSystemMetrics(SM_CYMENU) - 1);
    int width = 0, y = kFrame;
    std::vector<SIZE> sizes;
    for (Item& it : level.items) {
        SIZE s{0, 0};
        if (it.OwnerDraw()) {
            MEASUREITEMSTRUCT mis{ODT_MENU, 0, it.view.id, 0, 0, it.view.value};
            // Sent directly, not through Notify, so TPM_NONOTIFY does not stop it. The sizes start
            // at 0 and stay so if the owner leaves them alone.
            SendMessageA(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
            s = SIZE{static_cast<LONG>(mis.itemWidth), static_cast<LONG>(mis.itemHeight)};
        } else if (it.Separator()) {
            s = SIZE{0, kSeparatorHeight};
        } else {
            // A tab parts the label from its shortcut text; the shortcut
            // stands right-aligned with a gap before it.
            const std::string& text = it.view.text;
            const size_t tab = text.find('\t');
            const std::string label = WithoutAmpersands(text.substr(0, tab));
            SIZE ext{};
            GetTextExtentPoint32A(screen, label.c_str(), static_cast<int>(label.size()), &ext);
            LONG cx = ext.cx + kTextPadding;
            if (tab != std::string::npos) {
                const std::string keys = text.substr(tab + 1);
                SIZE keyExt{};
                GetTextExtentPoint32A(screen, keys.c_str(), static_cast<int>(keys.size()), &keyExt);
                cx += kShortcutGap + keyExt.cx;
            }
            s = SIZE{cx, textHeight};
        }
        width = std::max<int>(width, s.cx);
        sizes.push_back(s);
    }
    // A second pass is needed because every row gets the width of the widest. Heights 22, 8 and 22
    // give tops 3, 25 and 33; y ends at 55 and the popup is 58 high.
    for (size_t i = 0; i < level.items.size(); ++i) {
        level.items[i].rc = RECT{kFrame, y, kFrame + width, y + sizes[i].cy};
        y += sizes[i].cy;
    }
    SelectObject(screen, old);
    DeleteDC(screen);
    return SIZE{width + 2 * kFrame, y + kFrame};
}

// Carries the messages that TPM_NONOTIFY silences. Measuring, drawing and WM_MENUCHAR go to the
// owner directly because the menu needs their answers.
void Notify(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (t_loop && !(t_loop->flags & TPM_NONOTIFY))
        SendMessageA(t_loop->owner, msg, wParam, lParam);
}

void SendSelect(const Level& level)
{
    if (level.selected < 0) {
        Notify(WM_MENUSELECT, MAKEWPARAM(0, 0), reinterpret_cast<LPARAM>(level.menu));
        return;
    }
    const Item& it = level.items[static_cast<size_t>(level.selected)];
    const UINT flags = (it.view.flags & 0xFFFFu & ~MF_BYPOSITION) | MF_HILITE | (it.Popup() ? MF_POPUP : 0u);
    // WM_MENUSELECT names a sub-menu by its position and any other item by its id.
    const UINT idOrPos = it.Popup() ? static_cast<UINT>(level.selected) : it.view.id;
    Notify(WM_MENUSELECT, MAKEWPARAM(idOrPos, flags), reinterpret_cast<LPARAM>(level.menu));
}

// Keeps the first `depth` levels and closes the others, deepest first; 0 closes all. Each level is
// dropped before its window is destroyed, so messages sent during destruction find no level for
// it.
void CloseFrom(size_t depth)
{
    while (t_loop->levels.size() > depth) {
        HWND wnd = t_loop->levels.back().wnd;
        t_loop->levels.pop_back();
        if (wnd)
            DestroyWindow(wnd);
    }
    // The deepest popup left takes the capture back, as the one that held it may be gone.
    if (!t_loop->levels.empty() && t_loop->levels.back().wnd)
        SetCapture(t_loop->levels.back().wnd);
}

// Opens a popup at (x, y); false when it cannot be shown.
bool Open(HMENU menu, int x, int y, int position)
{
    // Comes before the items are read, so the owner can still fill or change the menu in its
    // handler.
    Notify(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(position, 0));
    // That handler may have called EndMenu, in which case no popup must appear.
    if (!t_loop || t_loop->done)
        return false;
    Level level;
    level.menu = menu;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        Item it;
        if (winsys::ReadMenuItem(menu, i, &it.view))
            level.items.push_back(it);
    }
    if (level.items.empty())
        return false;
    const SIZE size = Measure(level, t_loop->owner);
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    // Keeps the popup on the screen: at x 900 and 200 wide on a 1024 screen it moves to 824. One
    // larger than the screen starts at 0.
    x = std::max(0, std::min<int>(x, screenW - size.cx));
    y = std::max(0, std::min<int>(y, screenH - size.cy));
    RegisterMenuClass();
    level.wnd = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kMenuClass, "", WS_POPUP, x, y, size.cx, size.cy,
                                nullptr, nullptr, nullptr, nullptr);
    if (!level.wnd)
        return false;
    // The level must be in the vector before the window is shown, because UpdateWindow paints at
    // once and PaintLevel looks it up. The move empties the local, so the handle is read from
    // back().
    t_loop->levels.push_back(std::move(level));
    HWND wnd = t_loop->levels.back().wnd;
    SetWindowPos(wnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    UpdateWindow(wnd);
    // With the capture here, a press outside the popups still reaches the loop, where OnMouse ends
    // the menu.
    SetCapture(wnd);
    return true;
}

// Selecting the same item again does nothing, so pointer moves within one item cause no repaint or
// notification. `depth` must name an open level.
void Select(size_t depth, int index)
{
    Level& level = t_loop->levels[depth];
    if (level.selected == index)
        return;
    level.selected = index;
    InvalidateRect(level.wnd, nullptr, TRUE);
    SendSelect(level);
}

// Opens the sub-menu of the selected item of the level at `depth`.
void OpenSub(size_t depth, bool selectFirst)
{
    // Deeper popups go first, so a sub-menu opened below becomes the level right after this one.
    CloseFrom(depth + 1);
    Level& level = t_loop->levels[depth];
    if (level.selected < 0)
        return;
    const Item& it = level.items[static_cast<size_t>(level.selected)];
    if (!it.Popup() || it.Disabled())
        return;
    RECT wr{};
    GetWindowRect(level.wnd, &wr);
    // Open adds to levels, which can move its storage, so `level` and `it` must not be used after
    // the call.
    const HMENU sub = it.view.sub;
    // Unless Open shifts it, the sub-menu's first item lines up with its parent item: with the
    // parent at 100 and rc.top 25 the popup starts at 122, and its first item, 3 lower, at 125.
    if (Open(sub, wr.right - kFrame, wr.top + it.rc.top - kFrame, level.selected) && selectFirst) {
        Level& opened = t_loop->levels.back();
        for (size_t i = 0; i < opened.items.size(); ++i)
            if (!opened.items[i].Separator()) {
                Select(t_loop->levels.size() - 1, static_cast<int>(i));
                break;
            }
    }
}

// Separators and disabled items are ignored, which leaves the menu open.
void Choose(const Item& it)
{
    if (it.Separator() || it.Disabled())
        return;
    t_loop->chosen = it.view.id;
    t_loop->done = true;
}

// The next selectable item in a direction, wrapping around.
int Step(const Level& level, int from, int direction)
{
    // From -1 the walk begins at the first or last item. With four items and a separator at 2,
    // going down from 1 gives 3, then 0. At most n tries are made, so a menu of separators yields
    // -1. Disabled items are not skipped.
    const int n = static_cast<int>(level.items.size());
    int i = from;
    for (int k = 0; k < n; ++k) {
        i = i < 0 ? (direction > 0 ? 0 : n - 1) : (i + direction + n) % n;
        if (!level.items[static_cast<size_t>(i)].Separator())
            return i;
    }
    return -1;
}

void OnKey(WPARAM vk)
{
    // Keys act on the deepest popup. The pump runs only after Open succeeded, so there is at least
    // one level here.
    const size_t depth = t_loop->levels.size() - 1;
    Level& level = t_loop->levels[depth];
    switch (vk) {
    case VK_UP: Select(depth, Step(level, level.selected, -1)); break;
    case VK_DOWN: Select(depth, Step(level, level.selected, 1)); break;
    // Starting from -1 makes Step begin at the near end for Home and at the far end for End.
    case VK_HOME: Select(depth, Step(level, -1, 1)); break;
    case VK_END: Select(depth, Step(level, -1, -1)); break;
    case VK_RIGHT: {
        const bool opens = level.selected >= 0 && level.items[static_cast<size_t>(level.selected)].Popup() &&
                           !level.items[static_cast<size_t>(level.selected)].Disabled();
        if (opens) {
            OpenSub(depth, true);
        } else if (t_loop->fromBar) {
            t_loop->barEnd.move = 1;
            t_loop->done = true;
        }
        break;
    }
    case VK_LEFT:
        // In a sub-menu Left closes just that popup; on the first one it matters only to a menu
        // bar.
        if (depth > 0) {
            CloseFrom(depth);
        } else if (t_loop->fromBar) {
            t_loop->barEnd.move = -1;
            t_loop->done = true;
        }
        break;
    case VK_ESCAPE:
        if (depth > 0) {
            CloseFrom(depth);
        } else {
            t_loop->barEnd.escaped = t_loop->fromBar;
            t_loop->done = true;
        }
        break;
    case VK_RETURN:
        if (level.selected >= 0) {
            const Item& it = level.items[static_cast<size_t>(level.selected)];
            if (it.Popup())
                OpenSub(depth, true);
            else
                Choose(it);
        }
        break;
    default: break;
    }
}

void OnChar(unsigned char c)
{
    const size_t depth = t_loop->levels.size() - 1;
    Level& level = t_loop->levels[depth];
    const unsigned char key = Cp1251Upper(c);
    std::vector<int> matches;
    for (size_t i = 0; i < level.items.size(); ++i) {
        const Item& it = level.items[i];
        if (!it.OwnerDraw() && !it.Separator() && Mnemonic(it.view.text) == key)
            matches.push_back(static_cast<int>(i));
    }
    // Owner-drawn items are left out of the matching, so their letters come here too. The owner
    // answers with the action in the high word and the item's position in the low word.
    if (matches.empty()) {
        const LRESULT answer =
            SendMessageA(t_loop->owner, WM_MENUCHAR, MAKEWPARAM(c, MF_POPUP), reinterpret_cast<LPARAM>(level.menu));
        const int index = LOWORD(answer);
        switch (HIWORD(answer)) {
        case MNC_CLOSE: t_loop->done = true; return;
        case MNC_EXECUTE:
        case MNC_SELECT:
            if (index >= 0 && static_cast<size_t>(index) < level.items.size()) {
                Select(depth, index);
                if (HIWORD(answer) == MNC_EXECUTE) {
                    if (level.items[static_cast<size_t>(index)].Popup())
                        OpenSub(depth, true);
                    else
                        Choose(level.items[static_cast<size_t>(index)]);
                }
            }
            return;
        default: return;
        }
    }
    if (matches.size() > 1) {
        // Several items share the letter: each press selects the next.
        auto next = std::find_if(matches.begin(), matches.end(), [&](int i) { return i > level.selected; });
        // With matches 1, 4 and 6, a selection at 4 goes to 6 and one at 6 wraps to 1. Nothing is
        // chosen until Enter or a click.
        Select(depth, next == matches.end() ? matches.front() : *next);
        return;
    }
    Select(depth, matches.front());
    const Item& it = level.items[static_cast<size_t>(matches.front())];
    if (it.Popup())
        OpenSub(depth, true);
    else
        Choose(it);
}

// The level and item under a screen point; false when outside every popup.
bool Hit(POINT screen, size_t* depth, int* index)
{
    // Deepest first, since a sub-menu overlaps its parent and lies on top. Over a popup's frame
    // the result is true with index -1.
    for (size_t d = t_loop->levels.size(); d-- > 0;) {
        const Level& level = t_loop->levels[d];
        RECT wr{};
        GetWindowRect(level.wnd, &wr);
        if (!PtInRect(&wr, screen))
            continue;
        *depth = d;
        *index = -1;
        POINT client = screen;
        ScreenToClient(level.wnd, &client);
        for (size_t i = 0; i < level.items.size(); ++i)
            if (PtInRect(&level.items[i].rc, client))
                *index = static_cast<int>(i);
        return true;
    }
    return false;
}

void OnMouse(const MSG& msg)
{
    POINT screen{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    // Client-area messages carry positions relative to their window, while non-client ones are
    // already in screen coordinates.
    if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST && msg.hwnd)
        ClientToScreen(msg.hwnd, &screen);
    size_t depth = 0;
    int index = -1;
    const bool inside = Hit(screen, &depth, &index);
    const bool rightChooses = (t_loop->flags & TPM_RIGHTBUTTON) != 0;
    switch (msg.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
        // Leaving the items keeps the selection and any open sub-menu, so the pointer can cross a
        // frame or gap.
        if (!inside || index < 0)
            return;
        Select(depth, index);
        if (t_loop->levels[depth].items[static_cast<size_t>(index)].Popup())
            OpenSub(depth, false);
        else
            CloseFrom(depth + 1);
        return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
        // A press outside ends the menu and is not passed on to the window below. A press inside
        // does nothing, as items are taken on release.
        if (!inside)
            t_loop->done = true;
        return;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        if (msg.message == WM_RBUTTONUP && !rightChooses)
            return;
        if (inside && index >= 0) {
            const Item& it = t_loop->levels[depth].items[static_cast<size_t>(index)];
            if (it.Popup())
                OpenSub(depth, true);
            else
                Choose(it);
        }
        return;
    default: return;
    }
}

}  // namespace

// Answers the deepest popup, or null when no menu is up on this thread.
HWND GetOpenMenuWindow()
{
    return t_loop && !t_loop->levels.empty() ? t_loop->levels.back().wnd : nullptr;
}

BOOL EndMenu()
{
    if (!t_loop)
        return FALSE;
    // Only a flag: the popups stay until the loop next checks it.
    t_loop->done = true;
    return TRUE;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS*)
{
    // A second menu is refused while this thread already tracks one.
    if (!IsMenu(menu) || !IsWindow(owner) || t_loop)
        return FALSE;
    Loop loop;
    loop.owner = owner;
    loop.flags = flags;
    loop.fromBar = t_nextFromBar;
    const bool selectFirst = t_nextSelectFirst;
    t_nextFromBar = t_nextSelectFirst = false;
    t_loop = &loop;
    Notify(WM_ENTERMENULOOP, TRUE, 0);
    const bool opened = Open(menu, x, y, 0);
    if (opened && selectFirst) {
        const Level& first = loop.levels.front();
        const int item = Step(first, -1, 1);
        if (item >= 0)
            Select(0, item);
    }
    bool quit = false;
    int quitCode = 0;
    while (opened && !loop.done) {
        MSG msg{};
        // Peeking leaves the message queued and shows whether GetMessageA would wait; only then is
        // the owner told the menu is idle.
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            Notify(WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(loop.levels.front().wnd));
            // The idle handler may have ended the menu, and waiting for another message would keep
            // it on the screen.
            if (loop.done)
                break;
        }
        if (!GetMessageA(&msg, nullptr, 0, 0)) {
            // WM_QUIT was taken from the queue here, so it is posted again after the clean-up for
            // the caller's own loop to see.
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            break;
        }
        const UINT m = msg.message;
        if ((m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK)) {
            OnMouse(msg);
        } else if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
            // F10 ends the menu; Alt does when it is released alone.
            if (m == WM_SYSKEYDOWN && msg.wParam == VK_F10)
                loop.done = true;
            else if (msg.wParam != VK_MENU)
                OnKey(msg.wParam);
            // Characters come with the key: TranslateMessage makes them.
            TranslateMessage(&msg);
        } else if (m == WM_CHAR || m == WM_SYSCHAR) {
            OnChar(static_cast<unsigned char>(msg.wParam));
        } else if (m == WM_KEYUP || m == WM_SYSKEYUP) {
            // Taken: the keys belong to the menu.
            if (m == WM_SYSKEYUP && msg.wParam == VK_MENU && (msg.lParam & winsys::kAltAloneFlag))
                loop.done = true;
        } else {
            // Paint, timer and other messages still reach their windows while the menu is up.
            DispatchMessageA(&msg);
        }
        if (!IsWindow(owner))
            loop.done = true;
    }
    if (GetCapture() && LevelOf(GetCapture()))
        ReleaseCapture();
    // CloseFrom and Notify both work through t_loop, so it is cleared only after them.
    CloseFrom(0);
    if (IsWindow(owner)) {
        // Flags of 0xFFFF with a null menu tell the owner that the menu has closed.
        Notify(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        Notify(WM_EXITMENULOOP, TRUE, 0);
    }
    t_loop = nullptr;
    t_lastBarEnd = loop.barEnd;
    if (quit)
        PostQuitMessage(quitCode);
    // The caller gets the id itself, or 0 when cancelled, and no WM_COMMAND is posted.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(loop.chosen);
    // Posted rather than sent, so the command runs after this call has finished and its handler
    // can open another menu.
    if (loop.chosen && IsWindow(owner))
        PostMessageA(owner, WM_COMMAND, MAKEWPARAM(loop.chosen, 0), 0);
    return opened ? TRUE : FALSE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

winsys::BarPopupEnd winsys::TrackMenuBarPopup(HMENU menu, int x, int y, HWND owner, bool selectFirst)
{
    // Reset first, so a refused menu does not report the end of an earlier one.
    t_lastBarEnd = BarPopupEnd{};
    t_nextFromBar = true;
    t_nextSelectFirst = selectFirst;
    TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_TOPALIGN, x, y, owner, nullptr);
    // TrackPopupMenuEx leaves the flags set when it refuses the menu, so they are cleared here as
    // well.
    t_nextFromBar = t_nextSelectFirst = false;
    return t_lastBarEnd;
}
