// The "SysListView32" class in report mode: a header of columns with their
// widths, rows of items (the first column's text, a picture of the small
// image list, an item value), one selected item, the vertical scroll bar,
// arrows, Home, End and Page keys, clicks and double clicks. The parent
// hears of a changed item state (LVN_ITEMCHANGED) and of a double click
// (NM_DBLCLK) by WM_NOTIFY.
#include "platform/window/commctrl.h"
#include "platform/window/ctlcommon.h"
#include "platform/window/scrollinfo.h"

#include <algorithm>
#include <vector>

namespace winsys {

namespace {

// One row. Selection and focus are bits in state, so they travel with the item when others are
// inserted or removed and no index needs correcting. An image of -1 draws no picture.
struct ListViewItem {
    std::string text;
    int image = -1;
    LPARAM param = 0;
    UINT state = 0;
};

struct ListViewColumn {
    std::string text;
    int width = 100;
};

// What one list keeps between messages. top may be set to any number as long as UpdateScroll runs
// before the next use, since that is where it is clamped. images is borrowed: LVM_SETIMAGELIST
// hands the previous list back to the caller instead of destroying it.
struct ListViewState {
    std::vector<ListViewItem> items;
    std::vector<ListViewColumn> columns;
    HIMAGELIST images = nullptr;
    HFONT font = nullptr;
    int top = 0;
    bool focused = false;
};

int Count(const ListViewState* s)
{
    return static_cast<int>(s->items.size());
}

// The taller of text and picture plus 2 pixels; cy starts at 0, so the result is at least 2 and
// can be divided by. Drawing, hit testing and scrolling take the height from here and have to
// agree.
int RowHeight(HWND h, const ListViewState* s)
{
    int cy = 0;
    if (s->images)
        ImageList_GetIconSize(s->images, nullptr, &cy);
    return std::max(FontLineHeight(h, s->font), cy) + 2;
}

int HeaderHeight(HWND h, const ListViewState* s)
{
    return (StyleOf(h) & LVS_NOCOLUMNHEADER) ? 0 : FontLineHeight(h, s->font) + 6;
}

// Rows start under the header, and a row cut off at the bottom isn't counted. With 100 pixels, a
// header of 22 and rows of 18, 78 / 18 gives 4. A window lower than its header would go below
// zero, so 1 is the least.
int VisibleRows(HWND h, const ListViewState* s)
{
    RECT r;
    GetClientRect(h, &r);
    return std::max(1, (static_cast<int>(r.bottom) - HeaderHeight(h, s)) / RowHeight(h, s));
}

// Pulls top back onto the last full page before giving it to the bar, so the painted rows and the
// thumb match. For 20 items and a page of 4, top is at most 16, which is also where a bar with
// nMax 19 and nPage 4 ends.
void UpdateScroll(HWND h, ListViewState* s)
{
    const int page = VisibleRows(h, s);
    s->top = std::clamp(s->top, 0, std::max(0, Count(s) - page));
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMax = std::max(0, Count(s) - 1);
    si.nPage = static_cast<UINT>(page);
    si.nPos = s->top;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
}

void Changed(HWND h, ListViewState* s)
{
    UpdateScroll(h, s);
    InvalidateRect(h, nullptr, TRUE);
}

// The parent runs inside this SendMessageA, so the record on the stack lives long enough, and the
// item must already hold its new state. param goes along so that the parent can recognise the item
// without a query.
void NotifyChanged(HWND h, int item, UINT oldState, UINT newState, LPARAM param)
{
    HWND parent = GetParent(h);
    if (!parent)
        return;
    NMLISTVIEW nm{};
    nm.hdr.hwndFrom = h;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
    nm.hdr.code = static_cast<UINT>(LVN_ITEMCHANGED);
    nm.iItem = item;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    nm.uChanged = LVIF_STATE;
    nm.lParam = param;
    SendMessageA(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// Sets the state bits of one item (-1: of every item) and tells the parent
// of each change; selecting one item takes the selection from the others.
void SetState(HWND h, ListViewState* s, int index, UINT state, UINT mask)
{
    if (index >= Count(s) || index < -1)
        return;
    // Turning the bit on clears the others; turning it off doesn't. The nested calls pass state 0,
    // fail this test and so go no deeper. Moving both bits from 2 to 5 tells the parent of 2 (old
    // 3, new 0) first and then of 5 (old 0, new 3).
    if (index >= 0 && (mask & state & LVIS_SELECTED))
        for (int i = 0; i < Count(s); ++i)
            if (i != index && (s->items[static_cast<size_t>(i)].state & (LVIS_SELECTED | LVIS_FOCUSED)))
                SetState(h, s, i, 0, LVIS_SELECTED | LVIS_FOCUSED);
    const int from = index < 0 ? 0 : index, to = index < 0 ? Count(s) : index + 1;
    for (int i = from; i < to; ++i) {
        ListViewItem& item = s->items[static_cast<size_t>(i)];
        const UINT old = item.state;
        // Bits outside mask survive: old 1 with state 2 and mask 2 gives 3. An unchanged result
        // sends nothing.
        item.state = (old & ~mask) | (state & mask);
        if (item.state != old)
            NotifyChanged(h, i, old, item.state, item.param);
    }
    InvalidateRect(h, nullptr, TRUE);
}

int Selected(const ListViewState* s)
{
    for (int i = 0; i < Count(s); ++i)
        if (s->items[static_cast<size_t>(i)].state & LVIS_SELECTED)
            return i;
    return -1;
}

void EnsureVisible(HWND h, ListViewState* s, int index)
{
    const int page = VisibleRows(h, s);
    if (index < s->top)
        s->top = index;
    else if (index >= s->top + page)
        s->top = index - page + 1;
    Changed(h, s);
}

// Mouse and keys both come here. Setting the two bits together keeps the focus frame on the
// selected row, and choosing the same item again scrolls it into view without a notification.
void Choose(HWND h, ListViewState* s, int index)
{
    if (index < 0 || index >= Count(s))
        return;
    SetState(h, s, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(h, s, index);
}

int ItemAt(HWND h, const ListViewState* s, int y)
{
    const int row = y - HeaderHeight(h, s);
    // Must come before the division, which rounds toward zero and would turn a y just above the
    // rows into the top row. With header 22, rows of 18 and top 3, y 60 gives 38 / 18 = 2 and so
    // item 5.
    if (row < 0)
        return -1;
    const int index = s->top + row / RowHeight(h, s);
    return index < Count(s) ? index : -1;
}

void Paint(HWND h, ListViewState* s)
{
    ControlPaint paint(h);
    HDC dc = paint.dc;
    if (!dc)
        return;
    const RECT& client = paint.client;
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(s->font));
    SetBkMode(dc, TRANSPARENT);
    const int header = HeaderHeight(h, s);
    if (header > 0) {
        int x = 0;
        for (const ListViewColumn& c : s->columns) {
            RECT r{x, 0, x + c.width, header};
            FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
            DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            RECT t{r.left + 6, r.top, r.right - 4, r.bottom};
            DrawTextA(dc, c.text.c_str(), static_cast<int>(c.text.size()), &t,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
            x += c.width;
        }
        RECT rest{x, 0, client.right, header};
        if (rest.left < rest.right) {
            FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
            DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
        }
    }
    const int rh = RowHeight(h, s);
    // Item text is confined to the first column, or to the whole window if there are no columns.
    const int firstWidth = s->columns.empty() ? client.right : s->columns.front().width;
    int cx = 0, cy = 0;
    if (s->images)
        ImageList_GetIconSize(s->images, &cx, &cy);
    const bool showAlways = (StyleOf(h) & LVS_SHOWSELALWAYS) != 0;
    for (int i = s->top; i < Count(s); ++i) {
        const int y = header + (i - s->top) * rh;
        if (y > client.bottom)
            break;
        const ListViewItem& item = s->items[static_cast<size_t>(i)];
        int x = 2;
        if (s->images && item.image >= 0)
            ImageList_Draw(s->images, item.image, dc, x, y + (rh - cy) / 2, ILD_NORMAL);
        // Rows without a picture are indented as well, so the labels line up: 2 + 16 + 3 = 21 for
        // pictures 16 wide.
        if (s->images)
            x += cx + 3;
        // Measured with the font selected above, so the highlight covers just the text plus 4
        // pixels, cut at the column's edge.
        SIZE size{};
        GetTextExtentPoint32A(dc, item.text.c_str(), static_cast<int>(item.text.size()), &size);
        RECT label{x, y, std::min<int>(x + size.cx + 4, firstWidth), y + rh};
        const bool selected = (item.state & LVIS_SELECTED) && (s->focused || showAlways);
        if (selected) {
            FillRect(dc, &label, GetSysColorBrush(s->focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            SetTextColor(dc, GetSysColor(s->focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        } else {
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        }
        RECT t{x + 2, y, firstWidth, y + rh};
        DrawTextA(dc, item.text.c_str(), static_cast<int>(item.text.size()), &t,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        if (s->focused && (item.state & LVIS_FOCUSED))
            DrawFocusFrame(dc, label);
    }
    SelectObject(dc, oldFont);
}

int InsertItem(HWND h, ListViewState* s, const LVITEMA* in)
{
    if (!in || in->iSubItem != 0)
        return -1;
    ListViewItem item;
    if ((in->mask & LVIF_TEXT) && in->pszText)
        item.text = in->pszText;
    if (in->mask & LVIF_IMAGE)
        item.image = in->iImage;
    if (in->mask & LVIF_PARAM)
        item.param = in->lParam;
    const int at = std::clamp(in->iItem, 0, Count(s));
    s->items.insert(s->items.begin() + at, item);
    Changed(h, s);
    // The state is applied after the insertion, because SetState works on stored items; that also
    // clears an older selection and notifies the parent.
    if ((in->mask & LVIF_STATE) && in->stateMask)
        SetState(h, s, at, in->state, in->stateMask);
    return at;
}

bool GetItem(const ListViewState* s, LVITEMA* out)
{
    if (!out || out->iItem < 0 || out->iItem >= Count(s))
        return false;
    const ListViewItem& item = s->items[static_cast<size_t>(out->iItem)];
    // Only the first column's text is stored, so other columns read as empty. A negative
    // cchTextMax counts as 0.
    if (out->mask & LVIF_TEXT)
        CopyBounded(out->iSubItem == 0 ? item.text : std::string(), out->pszText,
                    static_cast<size_t>(std::max(0, out->cchTextMax)));
    if (out->mask & LVIF_IMAGE)
        out->iImage = item.image;
    if (out->mask & LVIF_PARAM)
        out->lParam = item.param;
    if (out->mask & LVIF_STATE)
        out->state = item.state & out->stateMask;
    return true;
}

bool SetItem(HWND h, ListViewState* s, const LVITEMA* in)
{
    if (!in || in->iItem < 0 || in->iItem >= Count(s) || in->iSubItem != 0)
        return false;
    ListViewItem& item = s->items[static_cast<size_t>(in->iItem)];
    if ((in->mask & LVIF_TEXT) && in->pszText)
        item.text = in->pszText;
    if (in->mask & LVIF_IMAGE)
        item.image = in->iImage;
    if (in->mask & LVIF_PARAM)
        item.param = in->lParam;
    // Goes last, since it calls the parent, which then finds the new text, picture and value in
    // the item.
    if (in->mask & LVIF_STATE)
        SetState(h, s, in->iItem, in->state, in->stateMask);
    InvalidateRect(h, nullptr, TRUE);
    return true;
}

void KeyDown(HWND h, ListViewState* s, WPARAM vk)
{
    if (Count(s) == 0)
        return;
    // -1 when nothing is selected, and each movement key then still has to land on a real item:
    // down gives -1 + 1 = 0, and VK_NEXT counts from 0. Page keys keep one row in common: with
    // page 4, item 6 leads to 3 or 9.
    const int cur = Selected(s);
    const int page = VisibleRows(h, s);
    switch (vk) {
    case VK_UP: Choose(h, s, cur < 0 ? 0 : std::max(0, cur - 1)); break;
    case VK_DOWN: Choose(h, s, std::min(Count(s) - 1, cur + 1)); break;
    case VK_HOME: Choose(h, s, 0); break;
    case VK_END: Choose(h, s, Count(s) - 1); break;
    case VK_PRIOR: Choose(h, s, std::max(0, cur - page + 1)); break;
    case VK_NEXT: Choose(h, s, std::min(Count(s) - 1, std::max(0, cur) + page - 1)); break;
    case VK_RETURN: NotifyParentOf(h, NM_RETURN); break;
    default: break;
    }
}

}  // namespace

LRESULT ListViewProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    LRESULT result = 0;
    if (HandleStateLife<ListViewState>(h, m, w, l, &result))
        return result;
    ListViewState* s = ControlState<ListViewState>(h);
    switch (m) {
    case WM_CREATE: UpdateScroll(h, s); return 0;
    case WM_PAINT: Paint(h, s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: Changed(h, s); return 0;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(w);
        if (l)
            Changed(h, s);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
        s->focused = true;
        InvalidateRect(h, nullptr, TRUE);
        NotifyParentOf(h, NM_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focused = false;
        InvalidateRect(h, nullptr, TRUE);
        NotifyParentOf(h, NM_KILLFOCUS);
        return 0;
    case WM_KEYDOWN: KeyDown(h, s, w); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(h);
        const int index = ItemAt(h, s, GET_Y_LPARAM(l));
        // A press on the header or below the rows leaves the selection alone, but the parent still
        // hears of it. The notification follows Choose, so the parent can read the new selection
        // while handling it.
        if (index >= 0)
            Choose(h, s, index);
        NotifyParentOf(h, m == WM_LBUTTONDOWN ? NM_CLICK : NM_DBLCLK);
        return 0;
    }
    case WM_VSCROLL: {
        const int page = VisibleRows(h, s);
        switch (LOWORD(w)) {
        case SB_LINEUP: s->top -= 1; break;
        case SB_LINEDOWN: s->top += 1; break;
        case SB_PAGEUP: s->top -= page; break;
        case SB_PAGEDOWN: s->top += page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: s->top = HIWORD(w); break;
        case SB_TOP: s->top = 0; break;
        case SB_BOTTOM: s->top = Count(s); break;
        default: break;
        }
        Changed(h, s);
        return 0;
    }
    case WM_MOUSEWHEEL:
        // One wheel notch is 120, which makes 3 rows; turning away from the user is positive and
        // moves up.
        s->top -= GET_WHEEL_DELTA_WPARAM(w) / 40;
        Changed(h, s);
        return 0;
    case LVM_SETIMAGELIST: {
        HIMAGELIST old = s->images;
        s->images = reinterpret_cast<HIMAGELIST>(l);
        Changed(h, s);
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETITEMCOUNT: return Count(s);
    case LVM_INSERTITEMA: return InsertItem(h, s, reinterpret_cast<LVITEMA*>(l));
    case LVM_GETITEMA: return GetItem(s, reinterpret_cast<LVITEMA*>(l)) ? TRUE : FALSE;
    case LVM_SETITEMA: return SetItem(h, s, reinterpret_cast<LVITEMA*>(l)) ? TRUE : FALSE;
    case LVM_GETITEMTEXTA: {
        auto* item = reinterpret_cast<LVITEMA*>(l);
        if (!item || static_cast<int>(w) < 0 || static_cast<int>(w) >= Count(s))
            return 0;
        // The conditional makes a temporary string in both cases, and binding it to a const
        // reference keeps it alive until the copy is done.
        const std::string& text = item->iSubItem == 0 ? s->items[w].text : std::string();
        return CopyBounded(text, item->pszText, static_cast<size_t>(std::max(0, item->cchTextMax)));
    }
    case LVM_DELETEITEM: {
        const int index = static_cast<int>(w);
        if (index < 0 || index >= Count(s))
            return FALSE;
        s->items.erase(s->items.begin() + index);
        Changed(h, s);
        return TRUE;
    }
    case LVM_DELETEALLITEMS:
        s->items.clear();
        s->top = 0;
        Changed(h, s);
        return TRUE;
    case LVM_GETNEXTITEM: {
        const int start = static_cast<int>(static_cast<int32_t>(w));
        const UINT flags = LOWORD(l);
        // The search begins after start, so -1 begins with item 0, and passing the last answer
        // back walks through all matches. LVNI_SELECTED and LVNI_FOCUSED equal their LVIS
        // counterparts, so flags compare directly with state, and all bits asked for must be set.
        for (int i = start + 1; i < Count(s); ++i) {
            const UINT state = s->items[static_cast<size_t>(i)].state;
            if (flags == LVNI_ALL || (state & flags) == flags)
                return i;
        }
        return -1;
    }
    case LVM_SETITEMSTATE: {
        const auto* item = reinterpret_cast<LVITEMA*>(l);
        if (!item)
            return FALSE;
        SetState(h, s, static_cast<int>(static_cast<int32_t>(w)), item->state, item->stateMask);
        return TRUE;
    }
    case LVM_GETITEMSTATE: {
        const int index = static_cast<int>(w);
        return index >= 0 && index < Count(s) ? s->items[static_cast<size_t>(index)].state & static_cast<UINT>(l) : 0;
    }
    case LVM_ENSUREVISIBLE:
        if (static_cast<int>(w) >= 0 && static_cast<int>(w) < Count(s))
            EnsureVisible(h, s, static_cast<int>(w));
        return TRUE;
    case LVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(l);
        const int index = static_cast<int>(w);
        if (!rect || index < 0 || index >= Count(s))
            return FALSE;
        RECT client;
        GetClientRect(h, &client);
        const int rh = RowHeight(h, s);
        // Not cut to the visible part: with header 22, top 5 and rows of 18, item 3 starts at 22 -
        // 36 = -14.
        const int y = HeaderHeight(h, s) + (index - s->top) * rh;
        *rect = RECT{0, y, client.right, y + rh};
        return TRUE;
    }
    case LVM_HITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(l);
        if (!info)
            return -1;
        // Only y counts, so a point to the right of the label is still on the item.
        info->iItem = ItemAt(h, s, info->pt.y);
        info->flags = info->iItem >= 0 ? LVHT_ONITEM : LVHT_NOWHERE;
        return info->iItem;
    }
    case LVM_INSERTCOLUMNA: {
        const auto* column = reinterpret_cast<LVCOLUMNA*>(l);
        if (!column)
            return -1;
        ListViewColumn c;
        if ((column->mask & LVCF_TEXT) && column->pszText)
            c.text = column->pszText;
        if (column->mask & LVCF_WIDTH)
            c.width = column->cx;
        const int at = std::clamp(static_cast<int>(w), 0, static_cast<int>(s->columns.size()));
        s->columns.insert(s->columns.begin() + at, c);
        InvalidateRect(h, nullptr, TRUE);
        return at;
    }
    case LVM_GETCOLUMNA: {
        auto* column = reinterpret_cast<LVCOLUMNA*>(l);
        // As a size_t a negative index becomes huge, so one comparison turns down both ends.
        if (!column || static_cast<size_t>(w) >= s->columns.size())
            return FALSE;
        if (column->mask & LVCF_WIDTH)
            column->cx = s->columns[w].width;
        if (column->mask & LVCF_TEXT)
            CopyBounded(s->columns[w].text, column->pszText, static_cast<size_t>(std::max(0, column->cchTextMax)));
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: return static_cast<size_t>(w) < s->columns.size() ? s->columns[w].width : 0;
    case LVM_SETCOLUMNWIDTH:
        if (static_cast<size_t>(w) >= s->columns.size())
            return FALSE;
        // The low word is read as signed and a negative width becomes 0, so this message can't
        // make a column run backwards.
        s->columns[w].width = std::max(0, static_cast<int>(static_cast<short>(LOWORD(l))));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    default: return DefWindowProcA(h, m, w, l);
    }
}

}  // namespace winsys
