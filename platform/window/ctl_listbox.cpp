// The "LISTBOX" class: a list of texts with item data, one selection (or
// several with LBS_MULTIPLESEL / LBS_EXTENDEDSEL), sorted with LBS_SORT,
// scrolled by its vertical bar, the wheel and the keys (arrows, Home, End,
// Page Up/Down, a typed letter finds the next item that starts with it).
// With LBS_NOTIFY, a changed selection and a double click notify the
// parent. Indexes out of range answer LB_ERR and change nothing.
#include "platform/kernel/codepage.h"
#include "platform/window/ctlcommon.h"
#include "platform/window/scrollinfo.h"

#include <algorithm>
#include <vector>

namespace winsys {

namespace {

// One row. In a single-selection list the selected flag and ListState::current must agree, because
// painting looks at the flag while the keys and LB_GETCURSEL look at current.
struct Item {
    std::string text;
    LPARAM data = 0;
    bool selected = false;
};

// What one list window remembers between messages. current and top are indexes into items, so code
// that adds or removes items has to correct them in the same step. An itemHeight of 0 means that
// the height follows the font.
struct ListState {
    HFONT font = nullptr;
    std::vector<Item> items;
    int current = -1;  // the selection of a single-selection list; the caret of others
    // The fixed end of a Shift range, set by plain and Ctrl clicks in an LBS_EXTENDEDSEL list; -1
    // until there is one.
    int anchor = -1;
    int top = 0;
    int itemHeight = 0;
    bool focused = false;
    bool tracking = false;
};

bool MultiSel(HWND h)
{
    return (StyleOf(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}
bool Notifies(HWND h)
{
    return (StyleOf(h) & LBS_NOTIFY) != 0;
}

int ItemHeight(HWND h, ListState* s)
{
    return s->itemHeight > 0 ? s->itemHeight : FontLineHeight(h, s->font);
}

// Counts whole rows and answers at least 1, so paging still works in a window lower than one row.
// With 100 pixels and rows of 16 it gives 6.
int Visible(HWND h, ListState* s)
{
    RECT r;
    GetClientRect(h, &r);
    return std::max(1, (r.bottom - r.top) / ItemHeight(h, s));
}

int Count(const ListState* s)
{
    return static_cast<int>(s->items.size());
}

// The first item after `start` (wrapping) whose text begins with `prefix`
// (or equals it when exact); LB_ERR when none.
int Find(const ListState* s, int start, const char* prefix, bool exact)
{
    const int n = Count(s);
    if (!prefix || n == 0)
        return LB_ERR;
    const std::string p(prefix);
    if (start < -1 || start >= n)
        start = -1;
    // Runs n steps from the item after start and so looks at start itself last. With n = 5 and
    // start = 3 the order is 4, 0, 1, 2, 3.
    for (int k = 1; k <= n; ++k) {
        const int i = (start + k) % n;
        const std::string& t = s->items[static_cast<size_t>(i)].text;
        if (exact ? CompareNoCaseCp1251(t, p) == 0 : (t.size() >= p.size() && CompareNoCaseCp1251(t, p, p.size()) == 0))
            return i;
    }
    return LB_ERR;
}

void UpdateScroll(HWND h, ListState* s)
{
    if (!(StyleOf(h) & WS_VSCROLL))
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // A scroll bar with a page stops at nMax - nPage + 1, which must equal the largest top that
    // SetTop allows: for 20 items and 8 visible rows, 19 - 8 + 1 = 12 = 20 - 8.
    si.nMax = std::max(0, Count(s) - 1);
    si.nPage = static_cast<UINT>(Visible(h, s));
    si.nPos = s->top;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
}

// Callers may pass any number, since the clamp holds top between 0 and the last full page. Called
// with the current top, it repairs it after the item count or the row height has changed.
void SetTop(HWND h, ListState* s, int top)
{
    s->top = std::clamp(top, 0, std::max(0, Count(s) - Visible(h, s)));
    UpdateScroll(h, s);
    InvalidateRect(h, nullptr, TRUE);
}

// Scrolls as little as needed: an item above moves to the first row, one below to the last. With
// top 0, 8 visible rows and index 10, top becomes 3 and rows 3 to 10 show.
void EnsureVisible(HWND h, ListState* s, int index)
{
    if (index < 0)
        return;
    const int visible = Visible(h, s);
    if (index < s->top)
        SetTop(h, s, index);
    else if (index >= s->top + visible)
        SetTop(h, s, index - visible + 1);
}

// Moves current and, in a single-selection list, the selected flag with it; in the other lists the
// flags stay as they are. Messages from the program pass notify as false, the mouse and the keys
// pass true.
void Select(HWND h, ListState* s, int index, bool notify)
{
    if (index < 0 || index >= Count(s))
        return;
    const int old = s->current;
    if (!MultiSel(h)) {
        for (auto& it : s->items)
            it.selected = false;
        s->items[static_cast<size_t>(index)].selected = true;
    }
    s->current = index;
    EnsureVisible(h, s, index);
    InvalidateRect(h, nullptr, TRUE);
    // The parent is told last, so it already finds the new selection if it asks. Comparing with
    // old keeps a drag within one row from notifying again and again.
    if (notify && old != index && Notifies(h))
        NotifyParent(h, LBN_SELCHANGE);
}

int Insert(HWND h, ListState* s, int at, const char* text)
{
    Item item;
    item.text = text ? text : "";
    if (at < 0 || at > Count(s))
        at = Count(s);
    if (StyleOf(h) & LBS_SORT) {
        // The scan passes equal texts as well, so duplicates keep the order in which they came: b
        // put into a, b, c goes to index 2.
        at = 0;
        while (at < Count(s) && CompareNoCaseCp1251(s->items[static_cast<size_t>(at)].text, item.text) <= 0)
            ++at;
    }
    s->items.insert(s->items.begin() + at, std::move(item));
    // The current item moves down by one when the new one lands at or before it. With no current
    // item, -1 is below any place and stays.
    if (s->current >= at)
        ++s->current;
    UpdateScroll(h, s);
    InvalidateRect(h, nullptr, TRUE);
    return at;
}

int IndexAt(HWND h, ListState* s, int y)
{
    const int i = s->top + y / ItemHeight(h, s);
    // Division rounds toward zero, so a y of -3 would give the top row; the test of y rejects it.
    // A captured mouse can also give rows below the window, which Select then scrolls into view.
    return (y >= 0 && i < Count(s)) ? i : -1;
}

void Paint(HWND h, ListState* s)
{
    ControlPaint paint(h);
    HDC dc = paint.dc;
    if (!dc)
        return;
    const RECT& client = paint.client;
    HBRUSH back = ControlColors(h, dc, WM_CTLCOLORLISTBOX, COLOR_WINDOW);
    FillRect(dc, &client, back);
    HGDIOBJ old = SelectObject(dc, ControlFont(s->font));
    SetBkMode(dc, TRANSPARENT);
    // Read after ControlColors and before the loop, because the rows overwrite the text colour of
    // the DC.
    const COLORREF textColour = IsWindowEnabled(h) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    const int ih = ItemHeight(h, s);
    for (int i = s->top; i < Count(s); ++i) {
        const int y = (i - s->top) * ih;
        if (y > client.bottom)
            break;
        const Item& it = s->items[static_cast<size_t>(i)];
        RECT r{0, y, client.right, y + ih};
        if (it.selected) {
            FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(dc, textColour);
        }
        RECT t{2, y, client.right - 2, y + ih};
        DrawTextA(dc, it.text.c_str(), static_cast<int>(it.text.size()), &t, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
        if (s->focused && i == s->current)
            DrawFocusFrame(dc, r);
    }
    SelectObject(dc, old);
}

void KeyDown(HWND h, ListState* s, WPARAM vk)
{
    const int n = Count(s);
    if (n == 0)
        return;
    int to = s->current;
    switch (vk) {
    case VK_UP: to = std::max(0, s->current - 1); break;
    case VK_DOWN: to = std::min(n - 1, s->current + 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    // A page step keeps one row in common: from 10 with 8 visible rows it goes to 3, and VK_NEXT
    // goes to 17 if the list is that long.
    case VK_PRIOR: to = std::max(0, s->current - Visible(h, s) + 1); break;
    case VK_NEXT: to = std::min(n - 1, s->current + Visible(h, s) - 1); break;
    case VK_SPACE:
        if (MultiSel(h) && s->current >= 0) {
            Item& it = s->items[static_cast<size_t>(s->current)];
            it.selected = !it.selected;
            InvalidateRect(h, nullptr, TRUE);
            if (Notifies(h))
                NotifyParent(h, LBN_SELCHANGE);
        }
        return;
    default: return;
    }
    // Needed for VK_NEXT with no current item and one visible row: -1 + 1 - 1 is -1.
    if (to < 0)
        to = 0;
    Select(h, s, to, true);
}

void Click(HWND h, ListState* s, int index, WPARAM keys)
{
    if (index < 0)
        return;
    if (StyleOf(h) & LBS_MULTIPLESEL) {
        Item& it = s->items[static_cast<size_t>(index)];
        it.selected = !it.selected;
        s->current = index;
        InvalidateRect(h, nullptr, TRUE);
        if (Notifies(h))
            NotifyParent(h, LBN_SELCHANGE);
        return;
    }
    if (StyleOf(h) & LBS_EXTENDEDSEL) {
        // The anchor stays where it is, so further Shift clicks turn around it: with anchor 2, a
        // click on 5 selects 2 to 5, and one on 0 then selects 0 to 2. Without an anchor the click
        // falls to the branches below.
        if ((keys & MK_SHIFT) && s->anchor >= 0) {
            for (int i = 0; i < Count(s); ++i)
                s->items[static_cast<size_t>(i)].selected =
                    i >= std::min(s->anchor, index) && i <= std::max(s->anchor, index);
        } else if (keys & MK_CONTROL) {
            s->items[static_cast<size_t>(index)].selected = !s->items[static_cast<size_t>(index)].selected;
            s->anchor = index;
        } else {
            for (auto& it : s->items)
                it.selected = false;
            s->items[static_cast<size_t>(index)].selected = true;
            s->anchor = index;
        }
        s->current = index;
        InvalidateRect(h, nullptr, TRUE);
        if (Notifies(h))
            NotifyParent(h, LBN_SELCHANGE);
        return;
    }
    Select(h, s, index, true);
}

}  // namespace

LRESULT ListBoxProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    LRESULT life = 0;
    // A message that this call answers goes no further. The lines after it use the state without a
    // test for null, so nothing that reads s may move above it.
    if (HandleStateLife<ListState>(h, m, w, l, &life))
        return life;
    ListState* s = ControlState<ListState>(h);
    const int n = Count(s);
    const auto index = static_cast<int>(w);
    const bool valid = index >= 0 && index < n;
    switch (m) {
    case WM_NCCREATE: AttachControlState<ListState>(h); return DefWindowProcA(h, m, w, l);
    case WM_NCDESTROY: DeleteControlState<ListState>(h); return DefWindowProcA(h, m, w, l);
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(w);
        UpdateScroll(h, s);
        if (l)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: Paint(h, s); return 0;
    // A taller window could leave blank rows under the last item. With 20 items and top 12,
    // growing from 8 to 12 rows brings top back to 8.
    case WM_SIZE: SetTop(h, s, s->top); return 0;
    case WM_SETFOCUS:
        s->focused = true;
        InvalidateRect(h, nullptr, TRUE);
        if (Notifies(h))
            NotifyParent(h, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focused = false;
        InvalidateRect(h, nullptr, TRUE);
        if (Notifies(h))
            NotifyParent(h, LBN_KILLFOCUS);
        return 0;
    case WM_KEYDOWN: KeyDown(h, s, w); return 0;
    case WM_CHAR:
        // Leaves out control characters and the space, which KeyDown handles as VK_SPACE. The
        // search starts after current, so typing the same letter again walks on through the items
        // that begin with it.
        if (w > ' ') {
            const char prefix[2] = {static_cast<char>(w), 0};
            const int found = Find(s, s->current, prefix, false);
            if (found != LB_ERR)
                Select(h, s, found, true);
        }
        return 0;
    case WM_LBUTTONDOWN:
        if (GetFocus() != h)
            SetFocus(h);
        Click(h, s, IndexAt(h, s, GET_Y_LPARAM(l)), w);
        if (!MultiSel(h)) {
            s->tracking = true;
            SetCapture(h);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (s->tracking) {
            const int at = IndexAt(h, s, GET_Y_LPARAM(l));
            if (at >= 0)
                Select(h, s, at, true);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->tracking) {
            // Cleared before the release, which itself brings WM_CAPTURECHANGED.
            s->tracking = false;
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED: s->tracking = false; return 0;
    case WM_LBUTTONDBLCLK:
        if (Notifies(h) && IndexAt(h, s, GET_Y_LPARAM(l)) >= 0)
            NotifyParent(h, LBN_DBLCLK);
        return 0;
    case WM_VSCROLL: {
        int top = s->top;
        switch (LOWORD(w)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= Visible(h, s); break;
        case SB_PAGEDOWN: top += Visible(h, s); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top = static_cast<short>(HIWORD(w)); break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = n; break;
        default: break;
        }
        SetTop(h, s, top);
        return 0;
    }
    case WM_MOUSEWHEEL: SetTop(h, s, s->top + (GET_WHEEL_DELTA_WPARAM(w) > 0 ? -3 : 3)); return 0;
    case LB_ADDSTRING: return Insert(h, s, -1, reinterpret_cast<const char*>(l));
    case LB_INSERTSTRING:
        if (index > n)
            return LB_ERR;
        return Insert(h, s, index, reinterpret_cast<const char*>(l));
    case LB_DELETESTRING:
        if (!valid)
            return LB_ERR;
        s->items.erase(s->items.begin() + index);
        // The flag of a removed item went with it, so a single-selection list is left without a
        // selection. Removing 2 while 5 is current makes it 4.
        if (s->current == index)
            s->current = -1;
        else if (s->current > index)
            --s->current;
        SetTop(h, s, s->top);
        return Count(s);
    case LB_RESETCONTENT:
        s->items.clear();
        s->current = s->anchor = -1;
        SetTop(h, s, 0);
        return 0;
    case LB_GETCOUNT: return n;
    case LB_GETCURSEL:
        if (MultiSel(h))
            return s->current;
        return (s->current >= 0 && s->current < n) ? s->current : LB_ERR;
    case LB_SETCURSEL:
        if (MultiSel(h))
            return LB_ERR;
        if (!valid) {
            for (auto& it : s->items)
                it.selected = false;
            s->current = -1;
            InvalidateRect(h, nullptr, TRUE);
            return LB_ERR;
        }
        Select(h, s, index, false);
        return index;
    case LB_GETSEL: {
        const auto i = static_cast<int>(w);
        return (i >= 0 && i < n) ? (s->items[static_cast<size_t>(i)].selected ? 1 : 0) : LB_ERR;
    }
    case LB_SETSEL: {
        if (!MultiSel(h))
            return LB_ERR;
        // The item comes in l and the flag in w, while LB_GETSEL has the item in w; -1 means all
        // items. The parent isn't notified.
        const auto i = static_cast<int>(l);
        if (i == -1) {
            for (auto& it : s->items)
                it.selected = w != 0;
        } else if (i >= 0 && i < n) {
            s->items[static_cast<size_t>(i)].selected = w != 0;
        } else {
            return LB_ERR;
        }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case LB_GETSELCOUNT: {
        if (!MultiSel(h))
            return LB_ERR;
        return std::count_if(s->items.begin(), s->items.end(), [](const Item& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
        if (!MultiSel(h) || !l)
            return LB_ERR;
        int* out = reinterpret_cast<int*>(l);
        int got = 0;
        // index holds w, here the capacity of the caller's array rather than an item. With 1, 4
        // and 6 selected and room for 2, it writes 1 and 4 and answers 2.
        for (int i = 0; i < n && got < index; ++i)
            if (s->items[static_cast<size_t>(i)].selected)
                out[got++] = i;
        return got;
    }
    case LB_GETTEXT: {
        // The caller sized the buffer with LB_GETTEXTLEN.
        char* buffer = reinterpret_cast<char*>(l);
        if (!valid || !buffer)
            return LB_ERR;
        return CopyWhole(s->items[static_cast<size_t>(index)].text, buffer);
    }
    case LB_GETTEXTLEN: return valid ? static_cast<LRESULT>(s->items[static_cast<size_t>(index)].text.size()) : LB_ERR;
    case LB_GETITEMDATA: return valid ? s->items[static_cast<size_t>(index)].data : LB_ERR;
    case LB_SETITEMDATA:
        if (!valid)
            return LB_ERR;
        s->items[static_cast<size_t>(index)].data = l;
        return 0;
    case LB_FINDSTRING: return Find(s, index, reinterpret_cast<const char*>(l), false);
    case LB_FINDSTRINGEXACT: return Find(s, index, reinterpret_cast<const char*>(l), true);
    case LB_SELECTSTRING: {
        if (MultiSel(h))
            return LB_ERR;
        const int found = Find(s, index, reinterpret_cast<const char*>(l), false);
        if (found != LB_ERR)
            Select(h, s, found, false);
        return found;
    }
    case LB_GETTOPINDEX: return s->top;
    case LB_SETTOPINDEX:
        if (!valid && !(index == 0 && n == 0))
            return LB_ERR;
        SetTop(h, s, index);
        return 0;
    case LB_GETCARETINDEX: return s->current;
    case LB_SETCARETINDEX:
        if (!valid)
            return LB_ERR;
        s->current = index;
        EnsureVisible(h, s, index);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETITEMHEIGHT: return ItemHeight(h, s);
    case LB_SETITEMHEIGHT:
        // 0 is refused because itemHeight uses it to mean the font's height.
        if (LOWORD(l) == 0 || LOWORD(l) > 255)
            return LB_ERR;
        s->itemHeight = LOWORD(l);
        SetTop(h, s, s->top);
        return 0;
    case LB_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(l);
        if (!valid || !r)
            return LB_ERR;
        RECT client;
        GetClientRect(h, &client);
        const int ih = ItemHeight(h, s);
        *r = RECT{0, (index - s->top) * ih, client.right, (index - s->top + 1) * ih};
        return 1;
    }
    case LB_ITEMFROMPOINT: {
        const int at = IndexAt(h, s, GET_Y_LPARAM(l));
        // High word 1 marks a point off the items, with the last index in the low word: for 3
        // items, low 2 and high 1. An empty list gives low word 0.
        return at >= 0 ? at : MAKELRESULT(std::max(0, n - 1), 1);
    }
    default: return DefWindowProcA(h, m, w, l);
    }
}

}  // namespace winsys
