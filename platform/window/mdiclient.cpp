// The MDI client window: its children in the order they were made, the
// active one, maximised and minimised children, arranging, and the list of
// children at the end of the window menu.
#include "platform/window/ctlcommon.h"
#include "platform/window/mdi.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Manages a set of child windows inside a client window, and keeps the frame's menu and caption in
// step with the active one. Requests arrive as WM_MDI messages at MdiClientProc, which lets
// ClientMessage change the client's MdiState and then updates the frame. The frame and child
// default procedures find the same state through the client handle and turn menu commands, focus
// changes and system commands mostly into those messages. A child's position in the list ties
// together its control id, its menu item and the command that selects it, so removing a child
// means renumbering and relisting. RegisterMdiClientClass must run before a client can be created.
constexpr int kListedChildren = 9;  // the window menu lists the first nine

// One per client window, reached through StateOf. The child at position i has the control id
// firstId + i, which Renumber restores after a removal.
struct MdiState {
    HMENU windowMenu = nullptr;
    UINT firstId = 0xFF00;
    std::vector<HWND> children;  // in the order they were made
    // Null when no child is active. Activate alone changes it, so that the old and the new child
    // both hear of the switch.
    HWND active = nullptr;
    // Speaks for the active child alone: an inactive child can carry WS_MAXIMIZE while this is
    // false.
    bool maximized = false;        // the active child is maximised
    // In client coordinates. An entry appears when a child leaves its normal state and goes when
    // it is restored or destroyed.
    std::map<HWND, RECT> restore;  // rectangles of maximised and minimised children
    int cascade = 0;               // next default position in the cascade
    HMENU listedIn = nullptr;      // the menu holding the child list, and how many items
    int listed = 0;
    HWND barShows = nullptr;  // the maximised child whose buttons the frame's menu bar shows
    // While a maximised child's caption is joined to the frame's: the
    // frame's own text, which the joined caption begins with.
    bool captionJoined = false;
    std::string frameText;
    bool settingCaption = false;  // the frame's text is being set from here
};

// The buffer has one byte more than the reported length for the terminator. The text is then cut
// to the count really copied, because the reported length may be larger than the text.
std::string TextOf(HWND h)
{
    const int length = GetWindowTextLengthA(h);
    if (length <= 0)
        return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(std::max(0, GetWindowTextA(h, text.data(), length + 1))));
    return text;
}

// A maximised child has no caption of its own on the screen: the frame's
// caption shows it, "frame - [child]", as long as it stays maximised and
// active; then the frame's own text comes back.
void SyncFrameCaption(HWND client, MdiState& s)
{
    HWND frame = GetParent(client);
    if (!frame || s.settingCaption)
        return;
    // Without a visible, maximised active child this is null, which ends a joined caption and
    // leaves an unjoined one alone.
    HWND shown = s.maximized && s.active && IsWindow(s.active) && IsWindowVisible(s.active) ? s.active : nullptr;
    if (!shown && !s.captionJoined)
        return;
    // The frame's own text is read just at the moment of joining; on later calls the window
    // already holds the joined caption. With frame "Editor" and child "a.txt" the caption becomes
    // "Editor - [a.txt]", and "Editor" returns afterwards.
    if (shown && !s.captionJoined)
        s.frameText = TextOf(frame);
    s.captionJoined = shown != nullptr;
    const std::string caption = shown ? s.frameText + " - [" + TextOf(shown) + "]" : s.frameText;
    if (caption == TextOf(frame))
        return;
    // SetWindowTextA sends WM_SETTEXT back to the frame. The flag keeps DefFrameProcA from taking
    // the joined caption for new frame text and keeps this function from being entered again.
    s.settingCaption = true;
    SetWindowTextA(frame, caption.c_str());
    s.settingCaption = false;
}

// Redraws the frame's menu bar when the maximised active child changed:
// its buttons come, go or now act on another child.
void SyncMenuBar(HWND client, MdiState& s)
{
    // Comparing handles rather than a flag also catches a switch from one maximised child straight
    // to another.
    HWND now = s.maximized ? s.active : nullptr;
    if (now == s.barShows)
        return;
    s.barShows = now;
    if (HWND frame = GetParent(client))
        DrawMenuBar(frame);
}

MdiState* StateOf(HWND client)
{
    return client ? winsys::ControlState<MdiState>(client) : nullptr;
}

// Returns the parent only if it has client state, so a child procedure used under another kind of
// parent gets null.
HWND ClientOf(HWND child)
{
    HWND parent = GetParent(child);
    return StateOf(parent) ? parent : nullptr;
}

int CaptionStep()
{
    return GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
}

// The window rectangle comes in screen coordinates, while SetWindowPos places a child relative to
// its parent. Mapping both corners makes the result fit for Place later on.
RECT ParentRect(HWND child)
{
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void Place(HWND h, const RECT& r)
{
    SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Bits are removed before others are added, so a bit named in both arguments ends up set.
void SetStyleBits(HWND h, DWORD remove, DWORD add)
{
    const DWORD style = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
    SetWindowLongA(h, GWL_STYLE, static_cast<LONG>((style & ~remove) | add));
}

// Removes the child list (and the separator before it) from the menu that
// holds it.
void RemoveList(MdiState& s)
{
    // Works on the menu that received the list, which may differ from windowMenu by now. The
    // application may also have destroyed that menu, hence IsMenu.
    if (s.listedIn && IsMenu(s.listedIn)) {
        for (int i = 0; i < s.listed; ++i)
            DeleteMenu(s.listedIn, s.firstId + static_cast<UINT>(i), MF_BYCOMMAND);
        // With the child items gone, the separator that RefreshList appended is the last item. The
        // test on listed leaves a trailing separator of the application's own alone when no list
        // was added.
        const int n = GetMenuItemCount(s.listedIn);
        if (s.listed > 0 && n > 0 && (GetMenuState(s.listedIn, static_cast<UINT>(n - 1), MF_BYPOSITION) & MF_SEPARATOR))
            DeleteMenu(s.listedIn, static_cast<UINT>(n - 1), MF_BYPOSITION);
    }
    s.listedIn = nullptr;
    s.listed = 0;
}

// Rebuilds the list from nothing, so it can be called after any change of title, order or active
// child. With no visible child, not even the separator is added.
void RefreshList(MdiState& s)
{
    RemoveList(s);
    if (!s.windowMenu || !IsMenu(s.windowMenu))
        return;
    int shown = 0;
    for (HWND c : s.children)
        if (IsWindowVisible(c))
            ++shown;
    if (shown == 0)
        return;
    AppendMenuA(s.windowMenu, MF_SEPARATOR, 0, nullptr);
    int listed = 0;
    for (size_t i = 0; i < s.children.size() && listed < kListedChildren; ++i) {
        HWND c = s.children[i];
        char title[200] = {};
        GetWindowTextA(c, title, sizeof title);
        char text[220];
        // The digit after the ampersand is the item's keyboard mnemonic: the third child, titled
        // "Report", reads "&3 Report". Longer titles are cut to fit the two buffers.
        std::snprintf(text, sizeof text, "&%d %s", static_cast<int>(i) + 1, title);
        AppendMenuA(s.windowMenu, MF_STRING | (c == s.active ? MF_CHECKED : 0u), s.firstId + static_cast<UINT>(i),
                    text);
        ++listed;
    }
    s.listedIn = s.windowMenu;
    s.listed = listed;
}

// Must follow each removal from the list. With first id 100, removing the second of three children
// moves the third from 102 to 101, the id DefFrameProcA then expects for it.
void Renumber(MdiState& s)
{
    for (size_t i = 0; i < s.children.size(); ++i)
        SetWindowLongA(s.children[i], GWL_ID, static_cast<LONG>(s.firstId + i));
}

// The window rectangle of a maximised child: its client area covers the
// MDI client's.
RECT MaximizedRect(HWND client, HWND child)
{
    RECT r{};
    GetClientRect(client, &r);
    // Grows the client area by the child's frame, so that border and caption fall outside and are
    // clipped. For an 800 by 600 client, 4-pixel borders and a 23-pixel caption the result runs
    // from (-4, -27) to (804, 604).
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE)) & ~WS_MAXIMIZE, FALSE,
                       static_cast<DWORD>(GetWindowLongA(child, GWL_EXSTYLE)));
    return r;
}

void Maximize(HWND client, MdiState& s, HWND child)
{
    if (!child)
        return;
    const DWORD style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
    // The rectangle is saved from the normal state alone. A minimised child sits in its icon
    // place, and saving that would lose the position it should return to.
    if (!(style & (WS_MAXIMIZE | WS_MINIMIZE)))
        s.restore[child] = ParentRect(child);
    SetStyleBits(child, WS_MINIMIZE, WS_MAXIMIZE);
    Place(child, MaximizedRect(client, child));
    // Maximising an inactive child changes its style and size but not the client's maximised
    // state; Activate picks that up from the style later.
    if (child == s.active)
        s.maximized = true;
}

// Leads from either maximised or minimised straight back to the normal rectangle. The saved entry
// is dropped, so the next change of state records a fresh position.
void Restore(MdiState& s, HWND child)
{
    if (!child)
        return;
    const DWORD style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
    if (!(style & (WS_MAXIMIZE | WS_MINIMIZE)))
        return;
    SetStyleBits(child, WS_MAXIMIZE | WS_MINIMIZE, 0);
    auto it = s.restore.find(child);
    if (it != s.restore.end()) {
        Place(child, it->second);
        s.restore.erase(it);
    }
    if (child == s.active)
        s.maximized = false;
}

// Lays minimised children from the lower left to the right, in list order, starting a new row
// above when the next would not fit. In a client 500 wide, icons start at 0, 160 and 320; a fourth
// would end at 640, so it goes up one row.
void IconArrange(HWND client, MdiState& s)
{
    RECT area{};
    GetClientRect(client, &area);
    const int w = 160, h = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME);
    int x = 0, y = area.bottom - h;
    for (HWND c : s.children) {
        if (!(GetWindowLongA(c, GWL_STYLE) & WS_MINIMIZE) || !IsWindowVisible(c))
            continue;
        Place(c, RECT{x, y, x + w, y + h});
        x += w;
        if (x + w > area.right && x > 0) {
            x = 0;
            y -= h;
        }
    }
}

void Minimize(HWND client, MdiState& s, HWND child)
{
    const DWORD style = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
    if (style & WS_MINIMIZE)
        return;
    // A maximised child already has its normal rectangle saved, and its present one must not
    // replace it.
    if (!(style & WS_MAXIMIZE))
        s.restore[child] = ParentRect(child);
    if (child == s.active)
        s.maximized = false;
    SetStyleBits(child, WS_MAXIMIZE, WS_MINIMIZE);
    IconArrange(client, s);
    // The child procedure calls Minimize directly, without a client message, so the updates that
    // MdiClientProc would make afterwards are made here.
    SyncMenuBar(client, s);
    SyncFrameCaption(client, s);
}

// A null child leaves none active; a window not in the list, or the child already active, is
// ignored. The maximised state passes from the old child to the new one.
void Activate(HWND client, MdiState& s, HWND child)
{
    if (child && std::find(s.children.begin(), s.children.end(), child) == s.children.end())
        return;
    HWND old = s.active;
    if (old == child)
        return;
    const bool carryMaximized = s.maximized && old && child;
    // Done while old is still the active child, since Restore clears the maximised flag for that
    // one alone.
    if (carryMaximized)
        Restore(s, old);
    // Set before any message goes out: DefMDIChildProcA ignores the wParam of WM_NCACTIVATE and
    // compares the window with this field to choose how the caption is drawn.
    s.active = child;
    s.maximized = false;
    if (old && IsWindow(old)) {
        SendMessageA(old, WM_NCACTIVATE, FALSE, 0);
        SendMessageA(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    }
    if (child && IsWindow(child)) {
        SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (carryMaximized)
            Maximize(client, s, child);
        // Read from the style, because the child may have been maximised while inactive, without
        // any state carried over.
        s.maximized = (GetWindowLongA(child, GWL_STYLE) & WS_MAXIMIZE) != 0;
        SendMessageA(child, WM_NCACTIVATE, TRUE, 0);
        SendMessageA(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
        // Focus moves to the child if nothing has it, if it lies in the client, or if the client's
        // top-level window is active. It stays put when a window inside the child already has it.
        HWND focus = GetFocus();
        if (IsWindow(child) &&
            (!focus || focus == client || IsChild(client, focus) || GetAncestor(client, GA_ROOT) == GetActiveWindow()))
            if (!focus || !IsChild(child, focus))
                SetFocus(child);
    }
    RefreshList(s);
}

// The next (or previous) visible, enabled child after `from` in the list.
HWND NextChild(const MdiState& s, HWND from, bool previous)
{
    const int n = static_cast<int>(s.children.size());
    if (n == 0)
        return nullptr;
    auto it = std::find(s.children.begin(), s.children.end(), from);
    // A window not in the list counts as position 0, so the search begins at position 1 and
    // reaches position 0 last.
    int start = it == s.children.end() ? 0 : static_cast<int>(it - s.children.begin());
    for (int step = 1; step <= n; ++step) {
        // The remainder of a negative number is negative in C++, so n is added before the second
        // remainder. With three children, going back from position 0 gives -1, then 2.
        const int i = ((start + (previous ? -step : step)) % n + n) % n;
        HWND c = s.children[static_cast<size_t>(i)];
        if (c != from && IsWindowVisible(c) && IsWindowEnabled(c))
            return c;
    }
    return nullptr;
}

// Not a plain query: a maximised active child is restored first, so that Cascade and Tile can
// place it like the others. Hidden and minimised children are left out.
std::vector<HWND> Arrangeable(MdiState& s)
{
    std::vector<HWND> list;
    if (s.maximized)
        Restore(s, s.active);
    for (HWND c : s.children) {
        if (IsWindowVisible(c) && !(GetWindowLongA(c, GWL_STYLE) & WS_MINIMIZE))
            list.push_back(c);
    }
    return list;
}

bool HasIcons(const MdiState& s)
{
    for (HWND c : s.children)
        if (IsWindowVisible(c) && (GetWindowLongA(c, GWL_STYLE) & WS_MINIMIZE))
            return true;
    return false;
}

void Cascade(HWND client, MdiState& s)
{
    std::vector<HWND> list = Arrangeable(s);
    RECT area{};
    GetClientRect(client, &area);
    // Keeps a strip at the bottom free, as high as one row of IconArrange.
    if (HasIcons(s))
        area.bottom -= GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME);
    const int step = CaptionStep();
    const int w = std::max(100, static_cast<int>(area.right * 3 / 4));
    const int h = std::max(60, static_cast<int>(area.bottom * 3 / 4));
    // The active child ends on top: the others first, in their order.
    int i = 0;
    for (HWND c : list) {
        // Offsets wrap before a window would pass the edge, and the step as lower limit keeps the
        // divisor from being zero in a small client. With 200 pixels to spare and a step of 27,
        // the eighth window starts at 189 and the ninth at 16.
        const int x = (i * step) % std::max(step, static_cast<int>(area.right - w));
        const int y = (i * step) % std::max(step, static_cast<int>(area.bottom - h));
        SetWindowPos(c, HWND_TOP, x, y, w, h, SWP_NOACTIVATE);
        ++i;
    }
    if (s.active && IsWindowVisible(s.active))
        SetWindowPos(s.active, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Tile(HWND client, MdiState& s, UINT how)
{
    std::vector<HWND> list = Arrangeable(s);
    if (list.empty())
        return;
    RECT area{};
    GetClientRect(client, &area);
    if (HasIcons(s))
        area.bottom -= GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME);
    const int n = static_cast<int>(list.size());
    // Columns side by side (vertical tiling) or rows one above the other
    // (horizontal), with a grid when there are more than three.
    int cols = 1, rows = 1;
    if (n <= 3) {
        (how & MDITILE_HORIZONTAL) ? rows = n : cols = n;
    } else {
        // Takes the smallest square that holds the count, then as many rows as needed. Five
        // children give three columns and two rows; horizontal tiling swaps this to two columns of
        // up to three rows.
        cols = 1;
        while (cols * cols < n)
            ++cols;
        rows = (n + cols - 1) / cols;
        if (how & MDITILE_HORIZONTAL)
            std::swap(cols, rows);
    }
    const int W = area.right - area.left, H = area.bottom - area.top;
    for (int i = 0; i < n; ++i) {
        const int col = (how & MDITILE_HORIZONTAL) ? i / rows : i % cols;
        const int row = (how & MDITILE_HORIZONTAL) ? i % rows : i / cols;
        // The last column or row takes what is left when the count does
        // not fill the grid.
        int inColumn = rows, inRow = cols;
        if (how & MDITILE_HORIZONTAL) {
            if (col == cols - 1)
                inColumn = n - col * rows;
        } else if (row == rows - 1) {
            // With five children in three columns, the second row holds two, so each gets half the
            // width instead of a third.
            inRow = n - row * cols;
        }
        RECT r{};
        if (how & MDITILE_HORIZONTAL) {
            // Multiplying before dividing makes each right edge equal the next left edge, without
            // gaps from rounding: a width of 100 in three columns splits at 33 and 66.
            r.left = area.left + W * col / cols;
            r.right = area.left + W * (col + 1) / cols;
            r.top = area.top + H * row / inColumn;
            r.bottom = area.top + H * (row + 1) / inColumn;
        } else {
            r.top = area.top + H * row / rows;
            r.bottom = area.top + H * (row + 1) / rows;
            r.left = area.left + W * col / inRow;
            r.right = area.left + W * (col + 1) / inRow;
        }
        Place(list[static_cast<size_t>(i)], r);
    }
}

HWND CreateChild(HWND client, MdiState& s, const MDICREATESTRUCTA* mcs)
{
    if (!mcs)
        return nullptr;
    DWORD style = mcs->style | WS_CHILD | WS_CLIPSIBLINGS;
    if (!(GetWindowLongA(client, GWL_STYLE) & MDIS_ALLCHILDSTYLES))
        style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    const DWORD wanted = style;
    // The child is created hidden and in its normal state, because it is not in the list yet and
    // Activate would ignore it. The wanted state is applied once it has been added.
    style &= ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
    RECT area{};
    GetClientRect(client, &area);
    int x = mcs->x, y = mcs->y, cx = mcs->cx, cy = mcs->cy;
    if (x == CW_USEDEFAULT || y == CW_USEDEFAULT) {
        const int step = CaptionStep();
        // Default positions use the upper half of the client. A height of 600 and a step of 27
        // give 22 / 2 = 11 slots, so the twelfth child starts at the corner again. Both limits of
        // 1 avoid a division by zero.
        const int slots = std::max(1, static_cast<int>(area.bottom / std::max(1, step)) / 2);
        x = y = (s.cascade % slots) * step;
        ++s.cascade;
    }
    // One default or non-positive measure replaces both: an 800 by 600 client gives a child of 600
    // by 450.
    if (cx == CW_USEDEFAULT || cy == CW_USEDEFAULT || cx <= 0 || cy <= 0) {
        cx = std::max(100, static_cast<int>(area.right * 3 / 4));
        cy = std::max(60, static_cast<int>(area.bottom * 3 / 4));
    }
    const UINT id = s.firstId + static_cast<UINT>(s.children.size());
    HWND child = CreateWindowExA(WS_EX_MDICHILD, mcs->szClass, mcs->szTitle, style, x, y, cx, cy, client,
                                 reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)),
                                 static_cast<HINSTANCE>(mcs->hOwner), const_cast<MDICREATESTRUCTA*>(mcs));
    if (!child)
        return nullptr;
    s.children.push_back(child);
    if (wanted & WS_VISIBLE) {
        // A new child also opens maximised when the active one is, as the state belongs to the
        // client's view and not to one child.
        const bool maximize = (wanted & WS_MAXIMIZE) || s.maximized;
        ShowWindow(child, SW_SHOWNA);
        if (wanted & WS_MINIMIZE)
            Minimize(client, s, child);
        else if (maximize)
            Maximize(client, s, child);
        Activate(client, s, child);
    }
    RefreshList(s);
    return child;
}

// Another child is activated while this one is still in the list, since NextChild searches from
// its position. Without a visible, enabled successor no child stays active.
void DestroyChild(HWND client, MdiState& s, HWND child)
{
    auto it = std::find(s.children.begin(), s.children.end(), child);
    if (it == s.children.end())
        return;
    if (s.active == child) {
        const bool wasMaximized = s.maximized;
        HWND next = NextChild(s, child, false);
        if (next) {
            Activate(client, s, next);
            if (wasMaximized && !s.maximized)
                Maximize(client, s, next);
        } else {
            Activate(client, s, nullptr);
        }
    }
    // Searched for again because Activate sent messages, and a handler that creates a child can
    // move the vector's storage and invalidate the earlier iterator.
    s.children.erase(std::find(s.children.begin(), s.children.end(), child));
    s.restore.erase(child);
    Renumber(s);
    // Comes after the bookkeeping, so that messages sent during destruction find a list without
    // this child, and Activate ignores it.
    DestroyWindow(child);
    RefreshList(s);
    if (HWND frame = GetParent(client))
        DrawMenuBar(frame);
}

LRESULT ClientMessage(HWND h, UINT m, WPARAM w, LPARAM l)
{
    LRESULT result = 0;
    // A true return ends the message with the result it stored. It has to come first, as the state
    // is dereferenced without a check below.
    if (winsys::HandleStateLife<MdiState>(h, m, w, l, &result))
        return result;
    MdiState& s = *StateOf(h);
    switch (m) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(l);
        if (cs && cs->lpCreateParams) {
            auto* ccs = static_cast<const CLIENTCREATESTRUCT*>(cs->lpCreateParams);
            s.windowMenu = ccs->hWindowMenu;
            s.firstId = ccs->idFirstChild;
        }
        return 0;
    }
    case WM_MDICREATE: return reinterpret_cast<LRESULT>(CreateChild(h, s, reinterpret_cast<MDICREATESTRUCTA*>(l)));
    case WM_MDIDESTROY: DestroyChild(h, s, reinterpret_cast<HWND>(w)); return 0;
    case WM_MDIACTIVATE: Activate(h, s, reinterpret_cast<HWND>(w)); return 0;
    case WM_MDINEXT: {
        // A null wParam starts from the active child, and a nonzero lParam searches backwards.
        HWND from = w ? reinterpret_cast<HWND>(w) : s.active;
        HWND next = NextChild(s, from, l != 0);
        if (next)
            Activate(h, s, next);
        return 0;
    }
    case WM_MDIMAXIMIZE: Maximize(h, s, reinterpret_cast<HWND>(w)); return 0;
    case WM_MDIRESTORE:
        Restore(s, reinterpret_cast<HWND>(w));
        // Closes the gap that a formerly minimised child leaves in the icon row.
        IconArrange(h, s);
        return 0;
    case WM_MDICASCADE: Cascade(h, s); return TRUE;
    case WM_MDITILE: Tile(h, s, static_cast<UINT>(w)); return TRUE;
    case WM_MDIICONARRANGE: IconArrange(h, s); return 0;
    case WM_MDIGETACTIVE:
        if (l)
            *reinterpret_cast<BOOL*>(l) = s.active && s.maximized;
        return reinterpret_cast<LRESULT>(s.active);
    case WM_MDISETMENU: {
        HWND frame = GetParent(h);
        HMENU old = frame ? GetMenu(frame) : nullptr;
        // The list comes out before the menus change and goes into the new window menu afterwards.
        // A null handle in either parameter keeps the present menu.
        RemoveList(s);
        if (w && frame)
            SetMenu(frame, reinterpret_cast<HMENU>(w));
        if (l)
            s.windowMenu = reinterpret_cast<HMENU>(l);
        RefreshList(s);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_MDIREFRESHMENU: {
        RefreshList(s);
        HWND frame = GetParent(h);
        if (frame)
            DrawMenuBar(frame);
        return reinterpret_cast<LRESULT>(frame ? GetMenu(frame) : nullptr);
    }
    case WM_SIZE:
        // A maximised child has to follow the client's new size, and the icons its new bottom
        // edge.
        if (s.active && s.maximized)
            Place(s.active, MaximizedRect(h, s.active));
        IconArrange(h, s);
        return DefWindowProcA(h, m, w, l);
    case WM_SETFOCUS:
        if (s.active && IsWindow(s.active))
            SetFocus(s.active);
        return 0;
    case WM_PARENTNOTIFY: return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

// The state is looked up anew after the message, because handling it can run application code that
// destroys the client.
LRESULT CALLBACK MdiClientProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    const LRESULT result = ClientMessage(h, m, w, l);
    if (m >= WM_MDICREATE && m <= WM_MDIREFRESHMENU)
        if (MdiState* s = StateOf(h)) {
            SyncMenuBar(h, *s);
            SyncFrameCaption(h, *s);
        }
    return result;
}

}  // namespace

void RegisterMdiClientClass()
{
    static std::once_flag once;
    // Later or simultaneous calls find the class already registered.
    std::call_once(once, [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = MdiClientProc;
        wc.cbWndExtra = sizeof(void*);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_APPWORKSPACE + 1));
        wc.lpszClassName = "MDICLIENT";
        RegisterClassA(&wc);
    });
}

LRESULT DefFrameProcA(HWND hWnd, HWND client, UINT message, WPARAM wParam, LPARAM lParam)
{
    MdiState* s = StateOf(client);
    if (s) {
        switch (message) {
        case WM_COMMAND: {
            const UINT id = LOWORD(wParam);
            // A zero lParam means that the command does not come from a control. With first id 100
            // and three children, 100 to 102 select a child and 103 goes on. This test precedes
            // the one for system commands because the default first id, 0xFF00, also lies above
            // 0xF000.
            if (lParam == 0 && id >= s->firstId && id < s->firstId + s->children.size()) {
                HWND child = s->children[id - s->firstId];
                if (IsWindowEnabled(child))
                    SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
                return 0;
            }
            // System commands that arrive as menu commands are meant for the maximised child,
            // whose buttons sit in the frame's menu bar.
            if (id >= 0xF000 && s->active && s->maximized) {
                SendMessageA(s->active, WM_SYSCOMMAND, wParam, lParam);
                return 0;
            }
            break;
        }
        case WM_SIZE: {
            RECT r{};
            GetClientRect(hWnd, &r);
            // The client fills the frame's whole client area, so a frame that reserves room for
            // other windows must handle WM_SIZE itself and not pass it here.
            MoveWindow(client, 0, 0, r.right, r.bottom, TRUE);
            return 0;
        }
        // Focus travels from the frame to the client, whose own WM_SETFOCUS passes it to the
        // active child.
        case WM_SETFOCUS: SetFocus(client); return 0;
        case WM_SETTEXT:
            // New text for the frame while a maximised child's caption is
            // joined to it: the joined caption begins with the new text.
            if (s->captionJoined && !s->settingCaption) {
                s->frameText = lParam ? reinterpret_cast<const char*>(lParam) : "";
                // This sends a second WM_SETTEXT with the joined caption, which reaches
                // DefWindowProcA because settingCaption is then set.
                SyncFrameCaption(client, *s);
                return TRUE;
            }
            break;
        }
    }
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

LRESULT DefMDIChildProcA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND client = ClientOf(hWnd);
    MdiState* s = StateOf(client);
    if (!s)
        return DefWindowProcA(hWnd, message, wParam, lParam);
    switch (message) {
    case WM_SETFOCUS:
        // Activation goes through a client message so that menu bar and caption are updated after
        // it. The comparison ends the loop, since Activate itself sets the focus to the child.
        if (s->active != hWnd)
            SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hWnd), 0);
        break;
    case WM_CHILDACTIVATE:
        if (s->active != hWnd)
            SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hWnd), 0);
        return 0;
    case WM_MOUSEACTIVATE: {
        // The default answer comes first, as it may refuse activation; then the active child stays
        // as it is.
        const LRESULT r = DefWindowProcA(hWnd, message, wParam, lParam);
        if (r != MA_NOACTIVATE && r != MA_NOACTIVATEANDEAT && s->active != hWnd)
            SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hWnd), 0);
        return r;
    }
    case WM_NCACTIVATE:
        // The child's caption shows the client's choice, not the window
        // manager's.
        return DefWindowProcA(hWnd, message, s->active == hWnd, lParam);
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of a system command internally, so they are masked off
        // before comparing.
        switch (wParam & 0xFFF0) {
        // Goes through WM_CLOSE so that the child's own procedure can ask or refuse; the default
        // handling of WM_CLOSE below then has the client destroy it.
        case SC_CLOSE: SendMessageA(hWnd, WM_CLOSE, 0, 0); return 0;
        case SC_MAXIMIZE:
            // Activation comes first because Maximize records the maximised state for the active
            // child alone.
            if (s->active != hWnd)
                SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hWnd), 0);
            SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(hWnd), 0);
            return 0;
        case SC_RESTORE: SendMessageA(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(hWnd), 0); return 0;
        case SC_MINIMIZE: Minimize(client, *s, hWnd); return 0;
        case SC_NEXTWINDOW: SendMessageA(client, WM_MDINEXT, reinterpret_cast<WPARAM>(hWnd), 0); return 0;
        case SC_PREVWINDOW: SendMessageA(client, WM_MDINEXT, reinterpret_cast<WPARAM>(hWnd), 1); return 0;
        }
        break;
    case WM_CLOSE: SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hWnd), 0); return 0;
    case WM_SETTEXT: {
        // The new text must be stored first, since the list and the joined caption read it back
        // from the window.
        const LRESULT r = DefWindowProcA(hWnd, message, wParam, lParam);
        RefreshList(*s);
        SyncFrameCaption(client, *s);
        return r;
    }
    }
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

// A TRUE return means the key has been used and the message loop should not translate or dispatch
// it. Ctrl+Tab works like Ctrl+F6, and Shift reverses the direction of both.
BOOL TranslateMDISysAccel(HWND client, MSG* msg)
{
    MdiState* s = StateOf(client);
    if (!s || !msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    // GetKeyState is negative while a key is down, so this requires Ctrl held and Alt released.
    if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0)
        return FALSE;
    HWND active = s->active;
    if (!active || !IsWindowEnabled(active))
        return FALSE;
    UINT command = 0;
    if (msg->wParam == VK_F4)
        command = SC_CLOSE;
    else if (msg->wParam == VK_F6 || msg->wParam == VK_TAB)
        command = GetKeyState(VK_SHIFT) < 0 ? SC_PREVWINDOW : SC_NEXTWINDOW;
    else
        return FALSE;
    // Sent to the child rather than the client, so that its own procedure sees the command before
    // DefMDIChildProcA carries it out.
    SendMessageA(active, WM_SYSCOMMAND, command, 0);
    return TRUE;
}
