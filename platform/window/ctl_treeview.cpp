// The "SysTreeView32" class: items with a text, a picture and an item value
// under parents, inserted first, last, sorted or after a sibling; expanded
// and collapsed, selected, renamed, read and deleted; walked by parent,
// child and next. Painted with the image list's pictures, the +/- buttons
// and dotted lines the styles ask for; keys (arrows, +, -, Home, End),
// clicks on items and buttons, double clicks and the vertical scroll bar
// drive it; the parent hears of a changed selection, an expansion and a
// double click by WM_NOTIFY.
#include "platform/kernel/codepage.h"
#include "platform/window/commctrl.h"
#include "platform/window/ctlcommon.h"
#include "platform/window/scrollinfo.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

// The HTREEITEM handles that callers hold are pointers to this struct, so an item must keep its
// address for life. The links in parent and children own nothing; TreeState::items does.
struct TreeItemData {
    std::string text;
    int image = 0;
    int selectedImage = 0;
    LPARAM param = 0;
    bool expanded = false;
    int childrenFlag = 0;  // cChildren: 1 shows a button before any child exists
    // Null just for the hidden root; a top-level item points to TreeState::root.
    TreeItemData* parent = nullptr;
    std::vector<TreeItemData*> children;
};

namespace winsys {

namespace {

constexpr int kIndent = 19;
// Odd, so that the plus and minus strokes have a centre pixel.
constexpr int kButtonSide = 9;

// The root is a member that holds the top-level items. It is never drawn, counted or in the item
// set, and the code keeps it from callers by answering null in its place.
struct TreeState {
    TreeItemData root;
    // Holds each live item. It is both the owner and the register against which incoming handles
    // are checked.
    std::set<TreeItemData*> items;
    TreeItemData* selected = nullptr;
    HIMAGELIST images = nullptr;
    HFONT font = nullptr;
    // The first row shown, as an index into Visible(), not a pixel offset.
    int top = 0;
    bool focused = false;

    // The set is flat, so no recursion is needed. No TVN_DELETEITEM goes out on this path, unlike
    // in DeleteTree.
    ~TreeState()
    {
        for (TreeItemData* item : items)
            delete item;
    }
};

// Compares the pointer without following it, so a handle of a deleted item can be tested. The TVI_
// constants and the root fail too, which is why callers treat those separately.
bool Valid(const TreeState* s, HTREEITEM item)
{
    return item && s->items.count(item) != 0;
}

// The taller of font and picture plus 2 pixels: a 16 pixel font with 16 pixel pictures gives 18.
// The extra also keeps the divisor used for row counts above zero.
int RowHeight(HWND h, const TreeState* s)
{
    int cy = 0;
    if (s->images)
        ImageList_GetIconSize(s->images, nullptr, &cy);
    return std::max(FontLineHeight(h, s->font), cy) + 2;
}

// Depth first, each parent ahead of its children, which is the order on screen. A collapsed item
// is listed but its subtree is skipped, whatever is expanded inside it.
void CollectVisible(TreeItemData* parent, std::vector<TreeItemData*>& out)
{
    for (TreeItemData* child : parent->children) {
        out.push_back(child);
        if (child->expanded)
            CollectVisible(child, out);
    }
}

// Visible here means not hidden under a collapsed parent; rows scrolled out of the window count
// too. The list is rebuilt on each call, and its pointers hold only until an item is deleted.
std::vector<TreeItemData*> Visible(TreeState* s)
{
    std::vector<TreeItemData*> out;
    CollectVisible(&s->root, out);
    return out;
}

// -1 also stands for an item that exists but is hidden under a collapsed parent.
int IndexOf(const std::vector<TreeItemData*>& rows, const TreeItemData* item)
{
    const auto it = std::find(rows.begin(), rows.end(), item);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

// The loop stops at the root, the one item without a parent, so a top-level item has depth 0 and
// its child depth 1.
int Depth(const TreeItemData* item)
{
    int depth = 0;
    for (const TreeItemData* p = item->parent; p && p->parent; p = p->parent)
        ++depth;
    return depth;
}

// The flag lets the parent window announce children and insert them only when TVN_ITEMEXPANDING
// arrives.
bool HasButton(const TreeItemData* item)
{
    return !item->children.empty() || item->childrenFlag > 0;
}

// The left edge of the item's picture.
int ItemLeft(HWND h, const TreeItemData* item)
{
    const bool atRoot = (StyleOf(h) & (TVS_LINESATROOT)) != 0;
    // TVS_LINESATROOT adds one indent to make space for top-level buttons: an item of depth 1
    // starts at 2*19+2 = 40 with it and at 21 without.
    return (Depth(item) + (atRoot ? 1 : 0)) * kIndent + 2;
}

int VisibleRows(HWND h, const TreeState* s)
{
    RECT r;
    GetClientRect(h, &r);
    // Counts whole rows; one cut off at the bottom is left out, so scrolling an item into view
    // shows it in full. At least 1 keeps the page usable in a tiny window.
    return std::max(1, static_cast<int>(r.bottom) / RowHeight(h, s));
}

// Brings top back into range and then publishes it to the scroll bar. With 30 rows and a page of
// 10, top ends at 20 at most and the bar's range is 0..29. Other code may set top to any value as
// long as it comes through here before painting.
void UpdateScroll(HWND h, TreeState* s)
{
    const int count = static_cast<int>(Visible(s).size());
    const int page = VisibleRows(h, s);
    s->top = std::clamp(s->top, 0, std::max(0, count - page));
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMax = std::max(0, count - 1);
    si.nPage = static_cast<UINT>(page);
    si.nPos = s->top;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
}

// To be called after a change of rows, row height or client size. The scroll position is put right
// before the repaint is asked for.
void Changed(HWND h, TreeState* s)
{
    UpdateScroll(h, s);
    InvalidateRect(h, nullptr, TRUE);
}

// The text is not filled in, and Notify's mask accordingly names only handle, parameter and state.
// Real children outweigh the flag the caller set.
void FillItem(const TreeItemData* item, TVITEMA* out)
{
    out->hItem = const_cast<TreeItemData*>(item);
    out->lParam = item->param;
    out->iImage = item->image;
    out->iSelectedImage = item->selectedImage;
    out->cChildren = item->children.empty() ? item->childrenFlag : 1;
}

// Sends synchronously and returns the parent's answer. For the "-ING" codes nonzero forbids the
// change; without a parent window the answer is 0, so the change goes ahead.
LRESULT Notify(HWND h, UINT code, UINT action, TreeItemData* oldItem, TreeItemData* newItem)
{
    HWND parent = GetParent(h);
    if (!parent)
        return 0;
    NMTREEVIEWA nm{};
    nm.hdr.hwndFrom = h;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
    nm.hdr.code = code;
    nm.action = action;
    nm.itemOld.mask = nm.itemNew.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
    if (oldItem)
        FillItem(oldItem, &nm.itemOld);
    if (newItem) {
        FillItem(newItem, &nm.itemNew);
        // Read at the time of sending: TVN_ITEMEXPANDING carries the state before the change,
        // TVN_ITEMEXPANDED the one after it.
        nm.itemNew.state = newItem->expanded ? TVIS_EXPANDED : 0;
    }
    return SendMessageA(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

void EnsureVisible(HWND h, TreeState* s, TreeItemData* item)
{
    // Ancestors have to be open before the rows are collected, or the item would have no index.
    // They open without notifying the parent.
    for (TreeItemData* p = item->parent; p && p != &s->root; p = p->parent)
        p->expanded = true;
    const std::vector<TreeItemData*> rows = Visible(s);
    const int index = IndexOf(rows, item);
    const int page = VisibleRows(h, s);
    // Scrolls by the least that will do. With top 0 and a page of 10, row 14 moves top to 5 and
    // becomes the last full row.
    if (index < s->top)
        s->top = index;
    else if (index >= s->top + page)
        s->top = index - page + 1;
    Changed(h, s);
}

// Asks the parent, switches, scrolls the item into view, then reports. Null clears the selection.
// Selecting the current item again succeeds silently; false means the parent refused.
bool Select(HWND h, TreeState* s, TreeItemData* item, UINT action)
{
    if (item == s->selected)
        return true;
    // Sent while the old selection still stands, so a refusal needs no undoing.
    if (Notify(h, static_cast<UINT>(TVN_SELCHANGINGA), action, s->selected, item))
        return false;
    TreeItemData* old = s->selected;
    s->selected = item;
    if (item)
        EnsureVisible(h, s, item);
    InvalidateRect(h, nullptr, TRUE);
    Notify(h, static_cast<UINT>(TVN_SELCHANGEDA), action, old, item);
    return true;
}

// A collapsed item takes the selection from a hidden descendant.
void SelectionOutOfSight(HWND h, TreeState* s, TreeItemData* collapsed, UINT action)
{
    // Starts above the selected item, so collapsing the selected item itself changes nothing.
    for (TreeItemData* p = s->selected ? s->selected->parent : nullptr; p; p = p->parent)
        if (p == collapsed) {
            Select(h, s, collapsed, action);
            return;
        }
}

// Returns true only if the state really changed. byUser marks mouse and keyboard: only then is the
// parent asked and told, while TVM_EXPAND works silently.
bool Expand(HWND h, TreeState* s, TreeItemData* item, UINT how, bool byUser)
{
    bool expand = how == TVE_EXPAND ? true : how == TVE_COLLAPSE ? false : !item->expanded;
    // The low two bits hold the action: 1 collapses, 2 expands, 3 toggles.
    if ((how & 3u) == 0 || expand == item->expanded)
        return false;
    // Checked for expansion only, so an expanded item that has lost its children can still be
    // collapsed.
    if (expand && !HasButton(item))
        return false;
    const UINT action = expand ? TVE_EXPAND : TVE_COLLAPSE;
    if (byUser && Notify(h, static_cast<UINT>(TVN_ITEMEXPANDINGA), action, nullptr, item))
        return false;
    // Set before the selection moves. Select opens only the ancestors of its target, so the item
    // stays collapsed when it takes the selection.
    item->expanded = expand;
    if (!expand)
        SelectionOutOfSight(h, s, item, byUser ? TVC_BYMOUSE : TVC_UNKNOWN);
    Changed(h, s);
    if (byUser)
        Notify(h, static_cast<UINT>(TVN_ITEMEXPANDEDA), action, nullptr, item);
    return true;
}

// Returns the new item, which serves as its handle, or null for a null structure or an unknown
// parent. The mask decides which fields are read; the rest keep their defaults.
TreeItemData* Insert(HWND h, TreeState* s, const TVINSERTSTRUCTA* in)
{
    if (!in)
        return nullptr;
    TreeItemData* parent = (!in->hParent || in->hParent == TVI_ROOT) ? &s->root : in->hParent;
    if (parent != &s->root && !Valid(s, parent))
        return nullptr;
    auto item = std::make_unique<TreeItemData>();
    const TVITEMA& it = in->item;
    if ((it.mask & TVIF_TEXT) && it.pszText)
        item->text = it.pszText;
    if (it.mask & TVIF_IMAGE)
        item->image = it.iImage;
    // Without a picture of its own for the selected state, the item shows its normal one.
    item->selectedImage = (it.mask & TVIF_SELECTEDIMAGE) ? it.iSelectedImage : item->image;
    if (it.mask & TVIF_PARAM)
        item->param = it.lParam;
    if (it.mask & TVIF_CHILDREN)
        item->childrenFlag = it.cChildren;
    if ((it.mask & TVIF_STATE) && (it.stateMask & TVIS_EXPANDED))
        item->expanded = (it.state & TVIS_EXPANDED) != 0;
    item->parent = parent;
    auto& list = parent->children;
    auto at = list.end();
    if (in->hInsertAfter == TVI_FIRST) {
        at = list.begin();
    } else if (in->hInsertAfter == TVI_SORT) {
        // Goes before the first sibling that compares greater, ignoring case: "Beta" lands between
        // "Alpha" and "delta", and equal texts keep their order of insertion. This relies on the
        // siblings being sorted already.
        at = std::find_if(list.begin(), list.end(),
                          [&](const TreeItemData* other) { return CompareNoCaseCp1251(other->text, item->text) > 0; });
    } else if (in->hInsertAfter && in->hInsertAfter != TVI_LAST) {
        // If the sibling named is not under this parent, the item goes last.
        const auto after = std::find(list.begin(), list.end(), in->hInsertAfter);
        if (after != list.end())
            at = after + 1;
    }
    // From here the item belongs to the set; until then the unique_ptr would free it.
    TreeItemData* made = item.release();
    list.insert(at, made);
    s->items.insert(made);
    Changed(h, s);
    return made;
}

// Works from the leaves up, so no child outlives its parent. For the root it removes everything
// below and leaves the root itself.
void DeleteTree(HWND h, TreeState* s, TreeItemData* item)
{
    // Iterates over a copy because each call erases its item from the original vector.
    for (TreeItemData* child : std::vector<TreeItemData*>(item->children))
        DeleteTree(h, s, child);
    if (item == &s->root)
        return;
    // Sent while the item still exists, giving the parent the chance to free whatever lParam
    // refers to.
    Notify(h, static_cast<UINT>(TVN_DELETEITEMA), 0, item, nullptr);
    auto& siblings = item->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), item), siblings.end());
    // Out of the register before the memory goes, so that Valid rejects the old handle.
    s->items.erase(item);
    delete item;
}

bool Delete(HWND h, TreeState* s, HTREEITEM item)
{
    // A null handle and TVI_ROOT both mean the whole tree.
    TreeItemData* target = (!item || item == TVI_ROOT) ? &s->root : item;
    if (target != &s->root && !Valid(s, target))
        return false;
    // A deleted selection leaves nothing selected (the parent, when it
    // stays, takes it).
    bool selectionGoes = false;
    // Climbs from the selection to the root, so it finds the target whether that is the selected
    // item or one of its ancestors.
    for (TreeItemData* p = s->selected; p; p = p->parent)
        selectionGoes = selectionGoes || p == target;
    // Read now, because the target is gone once DeleteTree returns.
    TreeItemData* parent = target == &s->root ? nullptr : target->parent;
    // Cleared ahead of the deletion so that no pointer to a freed item remains, not even while the
    // parent handles TVN_DELETEITEM.
    if (selectionGoes)
        s->selected = nullptr;
    DeleteTree(h, s, target);
    if (selectionGoes && parent && parent != &s->root)
        Select(h, s, parent, TVC_UNKNOWN);
    Changed(h, s);
    return true;
}

// The first switch answers the codes that need no item; those in the second follow the item's
// links and so require a valid handle.
TreeItemData* NextItem(TreeState* s, UINT code, TreeItemData* item)
{
    auto sibling = [](TreeItemData* it, int step) -> TreeItemData* {
        auto& list = it->parent->children;
        // A step off either end gives -1 or the list's size, and both lead to null.
        const auto pos = std::find(list.begin(), list.end(), it) - list.begin() + step;
        return pos >= 0 && pos < static_cast<long>(list.size()) ? list[static_cast<size_t>(pos)] : nullptr;
    };
    switch (code) {
    case TVGN_ROOT: return s->root.children.empty() ? nullptr : s->root.children.front();
    case TVGN_CARET: return s->selected;
    case TVGN_FIRSTVISIBLE: {
        const auto rows = Visible(s);
        return s->top < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(s->top)] : nullptr;
    }
    default: break;
    }
    if (!Valid(s, item))
        return nullptr;
    switch (code) {
    case TVGN_NEXT: return sibling(item, 1);
    case TVGN_PREVIOUS: return sibling(item, -1);
    // The root stays hidden: a top-level item reports no parent.
    case TVGN_PARENT: return item->parent == &s->root ? nullptr : item->parent;
    case TVGN_CHILD: return item->children.empty() ? nullptr : item->children.front();
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        const auto rows = Visible(s);
        const int i = IndexOf(rows, item);
        const int j = code == TVGN_NEXTVISIBLE ? i + 1 : i - 1;
        // The test of i is needed besides that of j: for a hidden item i is -1, and i + 1 would
        // wrongly name row 0.
        return i >= 0 && j >= 0 && j < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(j)] : nullptr;
    }
    default: return nullptr;
    }
}

// hItem picks the item and mask the fields to write; fields not asked for are left alone.
bool GetItem(TreeState* s, TVITEMA* out)
{
    if (!out || !Valid(s, out->hItem))
        return false;
    const TreeItemData* item = out->hItem;
    // A negative cchTextMax would become a huge size_t, hence the floor of 0.
    if (out->mask & TVIF_TEXT)
        CopyBounded(item->text, out->pszText, static_cast<size_t>(std::max(0, out->cchTextMax)));
    if (out->mask & TVIF_IMAGE)
        out->iImage = item->image;
    if (out->mask & TVIF_SELECTEDIMAGE)
        out->iSelectedImage = item->selectedImage;
    if (out->mask & TVIF_PARAM)
        out->lParam = item->param;
    if (out->mask & TVIF_CHILDREN)
        out->cChildren = item->children.empty() ? item->childrenFlag : 1;
    // The selection is not stored in the item but worked out by comparing with the tree's single
    // selected pointer.
    if (out->mask & TVIF_STATE)
        out->state = (item->expanded ? TVIS_EXPANDED : 0u) | (item == s->selected ? TVIS_SELECTED : 0u);
    return true;
}

// Changes the fields named in the mask without notifying the parent. Of the state bits only
// TVIS_EXPANDED is taken; the selection moves through TVM_SELECTITEM.
bool SetItem(HWND h, TreeState* s, const TVITEMA* in)
{
    if (!in || !Valid(s, in->hItem))
        return false;
    TreeItemData* item = in->hItem;
    if ((in->mask & TVIF_TEXT) && in->pszText)
        item->text = in->pszText;
    if (in->mask & TVIF_IMAGE)
        item->image = in->iImage;
    if (in->mask & TVIF_SELECTEDIMAGE)
        item->selectedImage = in->iSelectedImage;
    if (in->mask & TVIF_PARAM)
        item->param = in->lParam;
    if (in->mask & TVIF_CHILDREN)
        item->childrenFlag = in->cChildren;
    if ((in->mask & TVIF_STATE) && (in->stateMask & TVIS_EXPANDED))
        item->expanded = (in->state & TVIS_EXPANDED) != 0;
    // A new expansion state changes the number of rows, so the scroll bar is updated as well.
    Changed(h, s);
    return true;
}

// Centred in the indent to the left of the picture. A top-level item with TVS_LINESATROOT has its
// left edge at 21, so the centre is 21-9-2 = 10 and the button covers x 6 to 14, 9 pixels. Paint
// and HitTest share this so that drawing and clicks match.
RECT ButtonRect(HWND h, const TreeItemData* item, int y, int rowHeight)
{
    const int centreX = ItemLeft(h, item) - kIndent / 2 - 2;
    const int centreY = y + rowHeight / 2;
    return RECT{centreX - kButtonSide / 2, centreY - kButtonSide / 2, centreX + kButtonSide / 2 + 1,
                centreY + kButtonSide / 2 + 1};
}

// Where a client point falls.
TreeItemData* HitTest(HWND h, TreeState* s, POINT pt, UINT* flags)
{
    const int rh = RowHeight(h, s);
    const auto rows = Visible(s);
    // Negative y is caught apart because division rounds towards zero: -5/18 is 0 and would hit
    // the top row.
    const int index = pt.y >= 0 ? s->top + pt.y / rh : -1;
    if (index < 0 || index >= static_cast<int>(rows.size())) {
        *flags = TVHT_NOWHERE;
        return nullptr;
    }
    TreeItemData* item = rows[static_cast<size_t>(index)];
    const int y = (index - s->top) * rh;
    const RECT button = ButtonRect(h, item, y, rh);
    const int left = ItemLeft(h, item);
    // A button counts only where Paint draws one, so a top-level item needs TVS_LINESATROOT. The
    // target is widened by 2 pixels on each side and takes the full row height.
    if ((StyleOf(h) & TVS_HASBUTTONS) && HasButton(item) && pt.x >= button.left - 2 && pt.x < button.right + 2 &&
        (Depth(item) > 0 || (StyleOf(h) & TVS_LINESATROOT)))
        *flags = TVHT_ONITEMBUTTON;
    else if (pt.x < left)
        *flags = TVHT_ONITEMINDENT;
    else
        *flags = TVHT_ONITEM;
    return item;
}

// Sets every second pixel, both ends included, starting from the smaller coordinate. Lines are
// either vertical or horizontal; for the latter y2 is ignored.
void DrawDotted(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour)
{
    if (x1 == x2) {
        for (int y = std::min(y1, y2); y <= std::max(y1, y2); y += 2)
            SetPixel(dc, x1, y, colour);
    } else {
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); x += 2)
            SetPixel(dc, x, y1, colour);
    }
}

// A linked item is in its parent's list, so back() has an element to return. The root, without a
// parent, is never last.
bool IsLast(const TreeItemData* item)
{
    return item->parent && item->parent->children.back() == item;
}

void Paint(HWND h, TreeState* s)
{
    ControlPaint paint(h);
    HDC dc = paint.dc;
    if (!dc)
        return;
    const RECT& client = paint.client;
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(s->font));
    SetBkMode(dc, TRANSPARENT);
    const DWORD style = StyleOf(h);
    const int rh = RowHeight(h, s);
    const auto rows = Visible(s);
    const COLORREF lineColour = GetSysColor(COLOR_GRAYTEXT);
    int cx = 0, cy = 0;
    if (s->images)
        ImageList_GetIconSize(s->images, &cx, &cy);
    for (int i = s->top; i < static_cast<int>(rows.size()); ++i) {
        const int y = (i - s->top) * rh;
        // A row that is only partly inside the window is still drawn.
        if (y > client.bottom)
            break;
        const TreeItemData* item = rows[static_cast<size_t>(i)];
        const int left = ItemLeft(h, item);
        const bool rootLevel = Depth(item) == 0;
        // Top-level items have space for lines and buttons only with TVS_LINESATROOT.
        const bool drawStem = !rootLevel || (style & TVS_LINESATROOT);
        const int stemX = left - kIndent / 2 - 2;
        const int mid = y + rh / 2;
        if ((style & TVS_HASLINES) && drawStem) {
            DrawDotted(dc, stemX, mid, left - 1, mid, lineColour);
            // The last sibling's line stops at mid-row and forms a corner; otherwise it runs on to
            // the next row.
            DrawDotted(dc, stemX, y, stemX, IsLast(item) ? mid : y + rh, lineColour);
            // The lines of the ancestors that have siblings below.
            int ax = stemX - kIndent;
            // Moves one indent left per ancestor, passing over those that are last among their
            // siblings, as their line ended higher up.
            for (const TreeItemData* p = item->parent; p && p->parent && ax > 0; p = p->parent, ax -= kIndent)
                if (!IsLast(p) && (Depth(p) > 0 || (style & TVS_LINESATROOT)))
                    DrawDotted(dc, ax, y, ax, y + rh, lineColour);
        }
        if ((style & TVS_HASBUTTONS) && HasButton(item) && drawStem) {
            const RECT b = ButtonRect(h, item, y, rh);
            // Blanks out the dotted lines that were just drawn beneath the button.
            FillRect(dc, &b, GetSysColorBrush(COLOR_WINDOW));
            FrameRect(dc, &b, GetSysColorBrush(COLOR_GRAYTEXT));
            HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
            HGDIOBJ oldPen = SelectObject(dc, pen);
            const int bx = (b.left + b.right) / 2, by = (b.top + b.bottom) / 2;
            MoveToEx(dc, b.left + 2, by, nullptr);
            LineTo(dc, b.right - 2, by);
            // The horizontal stroke alone is a minus; a collapsed item gets the vertical one too,
            // making a plus.
            if (!item->expanded) {
                MoveToEx(dc, bx, b.top + 2, nullptr);
                LineTo(dc, bx, b.bottom - 2);
            }
            // A pen has to be deselected before it can be deleted.
            SelectObject(dc, oldPen);
            DeleteObject(pen);
        }
        int x = left;
        if (s->images) {
            const bool selected = item == s->selected;
            ImageList_Draw(s->images, selected ? item->selectedImage : item->image, dc, x, y + (rh - cy) / 2,
                           ILD_NORMAL);
            x += cx + 3;
        }
        SIZE size{};
        GetTextExtentPoint32A(dc, item->text.c_str(), static_cast<int>(item->text.size()), &size);
        // Four pixels wider than the text, which is drawn 2 pixels in, leaving a margin on both
        // sides.
        RECT label{x, y, x + size.cx + 4, y + rh};
        // Without the focus the selection shows only under TVS_SHOWSELALWAYS, and then in the
        // paler button colour.
        const bool highlight = item == s->selected && (s->focused || (style & TVS_SHOWSELALWAYS));
        if (highlight) {
            FillRect(dc, &label, GetSysColorBrush(s->focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            SetTextColor(dc, GetSysColor(s->focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        } else {
            SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        }
        TextOutA(dc, x + 2, y + (rh - size.cy) / 2, item->text.c_str(), static_cast<int>(item->text.size()));
        if (item == s->selected && s->focused)
            DrawFocusFrame(dc, label);
    }
    SelectObject(dc, oldFont);
}

// Works on rows collected at the start; each key makes at most one move or expansion, so the list
// is not used after it could have changed.
void KeyDown(HWND h, TreeState* s, WPARAM vk)
{
    const auto rows = Visible(s);
    if (rows.empty())
        return;
    TreeItemData* cur = s->selected;
    const int index = cur ? IndexOf(rows, cur) : -1;
    auto go = [&](int i) {
        // Moves past either end stop at the first or last row, where Select finds nothing to
        // change and sends nothing.
        i = std::clamp(i, 0, static_cast<int>(rows.size()) - 1);
        Select(h, s, rows[static_cast<size_t>(i)], TVC_BYKEYBOARD);
    };
    switch (vk) {
    case VK_UP: go(index < 0 ? 0 : index - 1); break;
    case VK_DOWN: go(index < 0 ? 0 : index + 1); break;
    case VK_HOME: go(0); break;
    case VK_END: go(static_cast<int>(rows.size()) - 1); break;
    // Page keys move one row less than a page, so a row of context remains: with a page of 10,
    // Page Down goes from row 3 to row 12.
    case VK_PRIOR: go(index - VisibleRows(h, s) + 1); break;
    case VK_NEXT: go(index + VisibleRows(h, s) - 1); break;
    // Closes an open item first; a second press then climbs to the parent. Top-level items stay
    // put, as their parent is the hidden root.
    case VK_LEFT:
        if (!cur)
            go(0);
        else if (cur->expanded)
            Expand(h, s, cur, TVE_COLLAPSE, true);
        else if (cur->parent != &s->root)
            Select(h, s, cur->parent, TVC_BYKEYBOARD);
        break;
    // The mirror of VK_LEFT: opens the item first, then steps to its first child.
    case VK_RIGHT:
        if (!cur)
            go(0);
        else if (!cur->expanded && HasButton(cur))
            Expand(h, s, cur, TVE_EXPAND, true);
        else if (!cur->children.empty())
            Select(h, s, cur->children.front(), TVC_BYKEYBOARD);
        break;
    case VK_ADD:
    case VK_OEM_PLUS:
        if (cur)
            Expand(h, s, cur, TVE_EXPAND, true);
        break;
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
        if (cur)
            Expand(h, s, cur, TVE_COLLAPSE, true);
        break;
    case VK_RETURN: NotifyParentOf(h, NM_RETURN); break;
    default: break;
    }
}

// Takes any row number, even a negative one, because UpdateScroll clamps it. Callers therefore do
// no range checks.
void Scroll(HWND h, TreeState* s, int top)
{
    s->top = top;
    Changed(h, s);
}

}  // namespace

LRESULT TreeViewProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    LRESULT result = 0;
    // Deals with the life of the state first; the cases below rely on s being there.
    if (HandleStateLife<TreeState>(h, m, w, l, &result))
        return result;
    TreeState* s = ControlState<TreeState>(h);
    switch (m) {
    case WM_CREATE: UpdateScroll(h, s); return 0;
    case WM_PAINT: Paint(h, s); return 0;
    case WM_ERASEBKGND: return 1;
    // A new height changes the page, which can also force top back.
    case WM_SIZE: Changed(h, s); return 0;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(w);
        if (l)
            Changed(h, s);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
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
        // The parent hears of the focus at once and may alter the tree in reply, so the item is
        // looked up only afterwards.
        SetFocus(h);
        UINT flags = 0;
        TreeItemData* item = HitTest(h, s, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}, &flags);
        // A click on the button toggles the item without selecting it and without NM_CLICK.
        if (item && flags == TVHT_ONITEMBUTTON) {
            Expand(h, s, item, TVE_TOGGLE, true);
            return 0;
        }
        // TVHT_ONITEM is a mask of several bits, hence the & here and the == for the button.
        if (item && (flags & TVHT_ONITEM))
            Select(h, s, item, TVC_BYMOUSE);
        if (m == WM_LBUTTONDOWN) {
            NotifyParentOf(h, NM_CLICK);
            return 0;
        }
        // A double click on an item that the parent left alone toggles it.
        if (!NotifyParentOf(h, NM_DBLCLK) && item && (flags & TVHT_ONITEM))
            Expand(h, s, item, TVE_TOGGLE, true);
        return 0;
    }
    case WM_VSCROLL: {
        const int page = VisibleRows(h, s);
        switch (LOWORD(w)) {
        case SB_LINEUP: Scroll(h, s, s->top - 1); break;
        case SB_LINEDOWN: Scroll(h, s, s->top + 1); break;
        case SB_PAGEUP: Scroll(h, s, s->top - page); break;
        case SB_PAGEDOWN: Scroll(h, s, s->top + page); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: Scroll(h, s, HIWORD(w)); break;
        case SB_TOP: Scroll(h, s, 0); break;
        // Simply a number beyond the end, which clamping turns into the last page.
        case SB_BOTTOM: Scroll(h, s, 1 << 20); break;
        default: break;
        }
        return 0;
    }
    // One wheel notch is 120, so it scrolls 3 rows; turning forward is positive and moves up.
    case WM_MOUSEWHEEL: Scroll(h, s, s->top - GET_WHEEL_DELTA_WPARAM(w) / 40); return 0;
    case TVM_INSERTITEMA: return reinterpret_cast<LRESULT>(Insert(h, s, reinterpret_cast<TVINSERTSTRUCTA*>(l)));
    case TVM_DELETEITEM: return Delete(h, s, reinterpret_cast<HTREEITEM>(l)) ? TRUE : FALSE;
    case TVM_EXPAND: {
        auto* item = reinterpret_cast<HTREEITEM>(l);
        return Valid(s, item) && Expand(h, s, item, static_cast<UINT>(w), false) ? TRUE : FALSE;
    }
    // Counts hidden items as well, but not the root.
    case TVM_GETCOUNT: return static_cast<LRESULT>(s->items.size());
    case TVM_GETINDENT: return kIndent;
    case TVM_GETVISIBLECOUNT: return VisibleRows(h, s);
    // The list stays the caller's: the previous one is handed back, not destroyed.
    case TVM_SETIMAGELIST: {
        HIMAGELIST old = s->images;
        s->images = reinterpret_cast<HIMAGELIST>(l);
        Changed(h, s);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(NextItem(s, static_cast<UINT>(w), reinterpret_cast<HTREEITEM>(l)));
    case TVM_SELECTITEM: {
        auto* item = reinterpret_cast<HTREEITEM>(l);
        // Null is accepted here and clears the selection.
        if (w == TVGN_CARET && (!item || Valid(s, item)))
            return Select(h, s, item, TVC_UNKNOWN) ? TRUE : FALSE;
        if (w == TVGN_FIRSTVISIBLE && Valid(s, item)) {
            // Opens the ancestors so that the item has a row index for the next line. Near the end
            // of the tree clamping may keep it below the top.
            EnsureVisible(h, s, item);
            Scroll(h, s, IndexOf(Visible(s), item));
            return TRUE;
        }
        return FALSE;
    }
    case TVM_ENSUREVISIBLE: {
        auto* item = reinterpret_cast<HTREEITEM>(l);
        if (!Valid(s, item))
            return FALSE;
        EnsureVisible(h, s, item);
        return TRUE;
    }
    case TVM_GETITEMA: return GetItem(s, reinterpret_cast<TVITEMA*>(l)) ? TRUE : FALSE;
    case TVM_SETITEMA: return SetItem(h, s, reinterpret_cast<TVITEMA*>(l)) ? TRUE : FALSE;
    case TVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(l);
        if (!rect)
            return FALSE;
        HTREEITEM item = nullptr;
        // The message passes the item handle in the first bytes of the rectangle that receives the
        // answer, so it must be read before the result overwrites it.
        std::memcpy(&item, rect, sizeof item);
        const auto rows = Visible(s);
        // An item under a collapsed parent has no rectangle. One merely scrolled out does, outside
        // the client area: row 2 with top 5 and 18 pixel rows starts at -54.
        const int index = Valid(s, item) ? IndexOf(rows, item) : -1;
        if (index < 0)
            return FALSE;
        const int rh = RowHeight(h, s);
        RECT client;
        GetClientRect(h, &client);
        *rect = RECT{w ? ItemLeft(h, item) : 0, (index - s->top) * rh, client.right, (index - s->top + 1) * rh};
        return TRUE;
    }
    case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(l);
        if (!info)
            return 0;
        // Answers twice, in the structure and as the return value; both are null when the point is
        // on no row.
        info->hItem = HitTest(h, s, info->pt, &info->flags);
        return reinterpret_cast<LRESULT>(info->hItem);
    }
    default: return DefWindowProcA(h, m, w, l);
    }
}

}  // namespace winsys
