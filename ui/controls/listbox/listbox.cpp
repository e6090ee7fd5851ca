// The list's rows, columns, selection, scrolling, searches and the LB_*
// messages.
#include "ui/controls/listbox/listbox.h"

#include "core/text/charclass.h"
#include "core/text/textutil.h"
#include "platform/window/ctlcommon.h"
#include "ui/controls/listbox/searchtips.h"
#include "ui/framework/wndclass.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>

CG_IMPLEMENT_DYNCREATE(CCListBox, CGControl)

const char* CCListItem::Text(int column) const
{
    // A missing column reads as empty text, so callers may pass any column, -1 included, without a
    // check.
    return column >= 0 && column < static_cast<int>(texts.size()) ? texts[column].GetText() : "";
}

namespace {

CCListItem EmptyItem(int columns)
{
    CCListItem item;
    item.columnCount = std::max(1, columns);
    item.texts.resize(item.columnCount);
    return item;
}

// Makes a row what EmptyItem(columns) makes, in its own storage: a text
// that fits a new string's buffer keeps it, so that rows added again after
// a clear take no memory; a longer one gives its buffer back.
void EmptyItemInPlace(CCListItem& item, int columns)
{
    static const int kNewTextCapacity = CString().GetCapacity();
    item.columnCount = std::max(1, columns);
    item.texts.resize(static_cast<size_t>(item.columnCount));
    for (CString& text : item.texts) {
        if (text.GetCapacity() > kNewTextCapacity || text.IsFixedLength()) {
            text = CString();
        } else {
            text.AssignBytes("", 0);
            text.ResetStart();
        }
    }
    item.picture = -1;
    item.indent = 0;
    item.checked = false;
    item.cx = 0;
    item.columnPictures.clear();
}

}  // namespace

CCListBox::CCListBox()
{
    ResetDefaults();
}

CCListBox::CCListBox(CGWnd* parent, UINT id, DWORD style, bool doNotCreate)
{
    ResetDefaults();
    // With `doNotCreate` the object only gets its start values, and CreateList can make the window
    // later.
    if (!doNotCreate)
        CreateList(parent, style, id);
}

CCListBox::~CCListBox()
{
    EndIncrementalSearch();
}

void CCListBox::ResetDefaults()
{
    // The size of m_items is the capacity, not the number of rows: rows 0 to m_count - 1 are in
    // use, and the rest are blank spares waiting for AddItem.
    m_items.assign(kCapacityStep, EmptyItem(1));
    m_count = 0;
    m_current = -1;
    m_top = 0;
    m_rowOffset = 0;
    m_dropTarget = -1;
    m_checkAnchor = -1;
    m_columnWidths.assign(1, 0);
    m_colors.SetColor(1, -23);
    m_colors.SetColor(7, -13);
    m_colors.SetColor(8, -14);
    m_alignment = 1;
    // At least 1, since the hit tests and the visible count divide by the row height.
    m_rowHeight = std::max<int>(1, m_textFont.m_metrics.tmHeight);
}

BOOL CCListBox::CreateList(CGWnd* parent, DWORD style, UINT id)
{
    if (style == 0)
        style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL | WS_TABSTOP;
    // The wish for a scroll bar is noted before the window is made because OnCreate reads it. The
    // style bit is then removed: the bar is an embedded one, and the system's own would stand
    // beside it.
    m_scrollBarAllowed = (style & WS_VSCROLL) != 0;
    style &= ~static_cast<DWORD>(WS_VSCROLL);
    if (style & WS_POPUP)
        return CreateEx(0, "", style, 0, 0, 0, 0, parent, 0, nullptr, CG_WNDCLASS_LIST);
    return Create(parent, style, id, nullptr, CG_WNDCLASS_LIST);
}

int CCListBox::OnCreate(CREATESTRUCTA* cs)
{
    EnableToolTips(TRUE);
    const int result = CGControl::OnCreate(cs);
    // The bar starts hidden; UpdateScrollBar shows it once there are more rows than fit.
    if (m_scrollBarAllowed && AddEmbeddedScrollBar(SB_VERT, FALSE))
        ShowScrollBar(SB_VERT, FALSE);
    return result;
}

// ---- rows and columns ----------------------------------------------------------------------

// Growing storage moves rows; copying them would copy every text.
static_assert(std::is_nothrow_move_constructible_v<CCListItem>);

bool CCListBox::Reserve(int n)
{
    if (n < GetCapacity())
        return true;
    try {
        // The storage grows geometrically: a step of 200 rarely moves the
        // rows, and a move never copies their texts.
        if (static_cast<size_t>(n) > m_items.capacity())
            m_relocatedItems += static_cast<int64_t>(m_items.size());
        m_items.resize(n, EmptyItem(static_cast<int>(m_columnWidths.size())));
    } catch (const std::bad_alloc&) {
        // A failed resize leaves the vector as it was, so no row is lost and the list stays usable
        // at its old capacity.
        return false;
    }
    return true;
}

bool CCListBox::SetCapacity(int n)
{
    // One spare row beyond those in use is always kept, and no used row can be cut off: with 10
    // rows, a request for 5 gives 11.
    n = std::max(n, m_count + 1);
    if (n == GetCapacity())
        return true;
    if (n > GetCapacity())
        return Reserve(n);
    m_items.resize(static_cast<size_t>(n));
    return true;
}

bool CCListBox::AddItem(const char* text, int column, bool select, bool checked)
{
    // Growth comes one row early to keep the spare: with 200 slots, the 200th row first enlarges
    // the storage, or is refused when m_autoGrow is off.
    if (m_count + 1 >= GetCapacity() && !(m_autoGrow && Reserve(GetCapacity() + kCapacityStep)))
        return false;
    CCListItem& item = m_items[m_count];
    // The spare may carry a picture from SetItemPicture, which writes to spares too, so it is
    // blanked before use.
    EmptyItemInPlace(item, static_cast<int>(m_columnWidths.size()));
    if (column >= 0 && column < item.columnCount)
        item.texts[column] = text ? text : "";
    item.picture = m_defaultPicture;
    item.checked = checked;
    ++m_count;
    // The new row becomes the current one either way, so that a following call with item -1
    // addresses it. Only SetCurSel also takes its text into m_selectionText.
    if (select)
        SetCurSel(m_count - 1, false);
    else
        m_current = m_count - 1;
    if (m_bulkAdd == 0) {
        UpdateScrollBar();
        // A row added in view is painted (one outside it costs nothing).
        InvalidateItem(m_count - 1);
    }
    return true;
}

void CCListBox::EndBulkAdd()
{
    // Bulk adds nest: only the end that brings the count back to 0 updates the bar and repaints,
    // and an end without a beginning does nothing.
    if (m_bulkAdd > 0 && --m_bulkAdd == 0) {
        UpdateScrollBar();
        Refresh();
    }
}

void CCListBox::SetItemText(const char* text, int item, int column)
{
    if (item == -1)
        item = m_current;
    if (item < 0 || item >= m_count || column < 0 || column >= m_items[item].columnCount)
        return;
    m_items[item].texts[column] = text ? text : "";
    if (m_hWnd && m_bulkAdd == 0) {
        // Rows start 3 pixels below the client's top edge. Row 5 with m_top 2, height 16 and no
        // offset covers 51 to 67. The strip starts at the indent, so what lies left of it is not
        // repainted.
        RECT r{m_items[item].indent, (item - m_top) * m_rowHeight + m_rowOffset + 3, m_clientSize.cx,
               (item - m_top + 1) * m_rowHeight + m_rowOffset + 3};
        InvalidateRect(m_hWnd, &r, FALSE);
    }
}

void CCListBox::UpdateItemText(const char* text, int item, int column)
{
    if (item == -1)
        item = m_current;
    if (item < 0 || item >= m_count || column < 0 || column >= static_cast<int>(m_columnWidths.size()))
        return;
    // A row with fewer texts than the list has columns is widened here, whereas SetItemText
    // ignores a column the row lacks.
    if (column >= m_items[item].columnCount) {
        m_items[item].columnCount = column + 1;
        m_items[item].texts.resize(column + 1);
    }
    m_items[item].texts[column] = text ? text : "";
    // Selecting the same row again repaints it and takes its text into m_selectionText anew, in
    // case that text has just changed.
    SetCurSel(m_current, false);
    SafeUpdateWindow();
}

CString CCListBox::GetItemText(int item, int column) const
{
    if (item < 0 || item >= m_count || column < 0)
        return CString();
    return CString(m_items[item].Text(column));
}

CString CCListBox::GetCurText() const
{
    return GetItemText(m_current, 0);
}

void CCListBox::SetItemPicture(int picture, int item, bool redraw)
{
    // Here -1 means every row, not the current one. The spares are set as well, and the number is
    // kept as the default for rows added later.
    if (item == -1) {
        for (auto& it : m_items)
            it.picture = picture;
        m_defaultPicture = picture;
    } else if (item >= 0 && item < m_count) {
        m_items[item].picture = picture;
    }
    if (redraw)
        Refresh();
}

int CCListBox::GetItemPicture(int item) const
{
    return item >= 0 && item < m_count ? m_items[item].picture : -1;
}

void CCListBox::SetItemIndent(int item, int indent)
{
    if (item >= 0 && item < m_count)
        m_items[item].indent = std::max(0, indent);
}

void CCListBox::SetItemCx(int value, int item)
{
    if (item == -1) {
        for (int i = 0; i < m_count; ++i)
            m_items[i].cx = value;
    } else if (item >= 0 && item < m_count) {
        m_items[item].cx = value;
    }
}

int CCListBox::GetItemCx(int item) const
{
    return item >= 0 && item < m_count ? m_items[item].cx : 0;
}

void CCListBox::DeleteItem(int item)
{
    if (item == -1)
        item = m_current;
    if (item < 0 || item >= m_count)
        return;
    // A blank row is put at the end for the one taken out, so the capacity stays the same.
    m_items.erase(m_items.begin() + item);
    m_items.push_back(EmptyItem(static_cast<int>(m_columnWidths.size())));
    --m_count;
    if (m_checkAnchor >= m_count)
        m_checkAnchor = -1;
    // The selection keeps its number, not its row: after deleting current row 1 of A, B, C, it
    // stands on C. Only when the number falls past the end does it move to the new last row, or to
    // -1 in an empty list.
    if (m_current >= 0 && m_current < m_count) {
        Refresh();
    } else {
        m_current = m_count - 1;
        m_selectionText = m_current >= 0 ? CString(m_items[m_current].Text(m_searchColumn)) : CString();
        EnsureVisible();
    }
    UpdateScrollBar();
}

void CCListBox::ResetContent()
{
    for (int i = 0; i < m_count; ++i)
        EmptyItemInPlace(m_items[i], static_cast<int>(m_columnWidths.size()));
    // The count must be 0 before SetCurSel(-1), which clamps to row 0 as long as there are rows.
    m_count = 0;
    m_checkAnchor = -1;
    m_top = 0;
    m_rowOffset = 0;
    SetCurSel(-1, false);
    Refresh();
}

bool CCListBox::SetColumnCount(int n)
{
    if (n < 1)
        return false;
    // The spares are resized too, so each slot has the new number of texts. Texts in columns that
    // fall away are lost.
    for (auto& item : m_items) {
        item.columnCount = n;
        item.texts.resize(n);
    }
    m_columnWidths.assign(n, 0);
    // The first column gets the whole client width and the others 0, until SetColumnWidth is
    // called; earlier widths are not kept.
    m_columnWidths[0] = m_clientSize.cx;
    return true;
}

void CCListBox::SetColumnWidth(int column, int width)
{
    if (column < 0 || column >= static_cast<int>(m_columnWidths.size()))
        return;
    m_columnWidths[column] = std::max(0, width);
    Refresh();
}

int CCListBox::GetColumnWidth(int column) const
{
    return column >= 0 && column < static_cast<int>(m_columnWidths.size()) ? m_columnWidths[column] : 0;
}

bool CCListBox::SetImageList(int strip, int pictureWidth, int pictureHeight)
{
    m_pictureStrip = strip;
    m_pictureWidth = pictureWidth;
    m_pictureHeight = pictureHeight;
    const bool loaded = LoadImageStrip(-1);
    // Set here as well because LoadImageStrip returns before setting it when loading fails.
    m_textOffset = m_pictureWidth + 3;
    return loaded;
}

void CCListBox::SetPictureSize(int width, int height)
{
    m_pictureWidth = width;
    m_pictureHeight = height;
    // Without a picture width the text starts at the edge, with no gap of 3. Nothing is loaded
    // here.
    m_textOffset = width > 0 ? width + 3 : 0;
}

bool CCListBox::LoadImageStrip(int strip)
{
    // -1 stands for the list's own strip. Only that one fills in sizes given as -1 and moves the
    // text; any other strip is loaded with the cell size already set.
    const bool own = strip == -1;
    if (own)
        strip = m_pictureStrip;
    // A list set in m_imageList takes precedence over the control's own m_images.
    CGImageList* list = m_imageList ? m_imageList : &m_images;
    if (!list->LoadBitmapStrip(nullptr, strip, m_pictureWidth, m_pictureHeight,
                               m_colors.GetBackColorFor(m_enabled != FALSE), 0))
        return false;
    list->SelectStrip(strip);
    if (own) {
        if (m_pictureWidth == -1)
            m_pictureWidth = list->GetCellWidth(strip);
        if (m_pictureHeight == -1)
            m_pictureHeight = list->GetCellHeight(strip);
        m_textOffset = m_pictureWidth + 3;
    }
    return true;
}

void CCListBox::CheckAll(bool flag)
{
    // Only the flags change; the caller has to refresh the list to show them.
    for (int i = 0; i < m_count; ++i)
        m_items[i].checked = flag;
}

bool CCListBox::GetCheck(int item) const
{
    return item >= 0 && item < m_count && m_items[item].checked;
}

void CCListBox::SetCheck(int item, bool checked)
{
    if (item >= 0 && item < m_count) {
        m_items[item].checked = checked;
        InvalidateItem(item);
    }
}

void CCListBox::SetMark(int item, bool mark)
{
    if (item == -1)
        item = m_current;
    // The same flag as SetCheck sets, but without a repaint.
    if (item >= 0 && item < m_count)
        m_items[item].checked = mark;
}

bool CCListBox::GetMark(int item) const
{
    if (item == -1)
        item = m_current;
    return item >= 0 && item < m_count && m_items[item].checked;
}

void CCListBox::SetColumnPicture(int strip, int picture, bool animated, int column, int item)
{
    if (item < 0)
        item = m_current;
    if (item < 0 || item >= m_count || column < 0 || column >= GetColumnCount())
        return;
    CCListItem& row = m_items[item];
    // Rows carry no column pictures until the first one is set, which makes room for all columns
    // at once.
    if (row.columnPictures.size() < static_cast<size_t>(GetColumnCount()))
        row.columnPictures.resize(static_cast<size_t>(GetColumnCount()));
    row.columnPictures[static_cast<size_t>(column)] = CCListColumnPicture{picture, strip, animated ? BYTE(1) : BYTE(0)};
    InvalidateItem(item);
}

int CCListBox::ItemFromY(int y, bool exact) const
{
    if (y <= 3 || y >= m_clientSize.cy - 3)
        return -1;
    // With m_top 10, row height 16 and offset 0, y 50 gives 47 / 16 = 2 and so row 12; an offset
    // of -5 shifts the rows up and gives 52 / 16 = 3, row 13.
    const int item = (y - m_rowOffset - 3) / std::max(1, m_rowHeight) + m_top;
    if (exact)
        return item >= 0 && item < m_count ? item : -1;
    // Without `exact`, a point below the last row yields the last row. Points on the edges have
    // already answered -1.
    return m_count == 0 ? -1 : std::clamp(item, 0, m_count - 1);
}

void CCListBox::MoveItem(int from, int to)
{
    if (from == -1)
        from = m_current;
    if (to == -1)
        to = m_current;
    if (from == to || from < 0 || from >= m_count || to < 0 || to >= m_count)
        return;
    // `to` is the row's number after the move: moving 1 to 3 in A B C D E gives A C D B E. The row
    // is taken out before it is put back, so the storage need not grow.
    CCListItem moved = std::move(m_items[from]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(moved));
    SetCurSel(to, false);
}

void CCListBox::ToggleCheck(bool range)
{
    if (!m_checkBoxes || m_current < 0 || m_current >= m_count)
        return;
    // A range takes the mark of the anchor, the row toggled last: with anchor 2 checked and row 5
    // current, rows 2 to 5 become checked. The anchor is included and keeps its mark.
    if (range && m_checkAnchor >= 0 && m_checkAnchor < m_count) {
        const bool mark = m_items[m_checkAnchor].checked;
        for (int i = std::min(m_checkAnchor, m_current); i <= std::max(m_checkAnchor, m_current); ++i)
            m_items[i].checked = mark;
    } else {
        m_items[m_current].checked = !m_items[m_current].checked;
    }
    Refresh();
    // The current row becomes the next range's anchor before the owner is told, since the owner's
    // handler may act on the list.
    m_checkAnchor = m_current;
    SendCommandToOwner(LBN_CHECKCHANGE);
}

// ---- selection and scrolling ------------------------------------------------------------------

bool CCListBox::Notify(int code)
{
    if (code == CGN_LISTSELCHANGE)
        NotifyOwner(code);
    else
        SendCommandToOwner(code);
    // The owner's handler may destroy the list. After false, the caller must not touch any member.
    return IsLiveObject(this);
}

void CCListBox::SetCurSel(int index, bool notify)
{
    InvalidateItem(m_current);
    // Out-of-range numbers are clamped, so -1 selects row 0 while there are rows; ClearCurSel is
    // the way to select none.
    m_current = m_count == 0 ? -1 : std::clamp(index, 0, m_count - 1);
    InvalidateItem(m_current);
    if (m_current >= 0 && m_searchColumn >= 0)
        m_selectionText = m_items[m_current].Text(m_searchColumn);
    UpdateScrollBar();
    // The second notice goes out only if the list has survived the first. In drop-down mode
    // neither is sent.
    if (notify && !m_dropDownMode && Notify(CGN_LISTSELCHANGE))
        Notify(LBN_SELCHANGE);
}

void CCListBox::ClearCurSel()
{
    InvalidateItem(m_current);
    // m_selectionText keeps the last text, though no row is selected.
    m_current = -1;
    UpdateScrollBar();
}

void CCListBox::EnsureVisible()
{
    if (m_current < 0)
        return;
    const int offset = m_rowOffset;
    // Scrolls no further than needed: with m_top 0 and 10 visible rows, current row 12 gives top
    // 3, which makes it the last row in view.
    if (m_current < m_top)
        ScrollTo(m_current);
    else if (m_current > m_top + m_visibleCount - 1)
        ScrollTo(m_current - m_visibleCount + 1);
    if (m_current == m_top)
        m_rowOffset = 0;
    else
        FitCurrentRow();
    // ScrollTo has painted with the old offset, so a changed one needs another repaint.
    if (offset != m_rowOffset)
        Refresh();
}

void CCListBox::FitCurrentRow()
{
    // At the top of the list no offset is used, so that the first row sits flush with the edge.
    if (m_top <= 0) {
        m_rowOffset = 0;
        return;
    }
    const int r = m_current - m_top;
    const int h = (r + 1) * m_rowHeight;
    const int height = m_clientSize.cy;
    // Shifts the rows up when the current one would be cut off at the bottom. With client height
    // 100, row height 16 and r = 5, h is 96, above 94, so the offset becomes -5 and the row ends
    // at 96 - 5 + 3 = 94.
    if (h + m_rowOffset > height - 6 && r <= m_visibleCount)
        m_rowOffset = height - h - 9;
}

void CCListBox::ScrollTo(int top)
{
    // The last page stays full: 30 rows with 10 visible allow a top of at most 20, and a list that
    // fits stays at 0.
    top = std::clamp(top, 0, std::max(0, m_count - m_visibleCount));
    if (top == m_top)
        return;
    m_top = top;
    // Before the window exists only the position is stored.
    if (!m_hWnd)
        return;
    InvalidateRect(m_hWnd, nullptr, FALSE);
    SafeUpdateWindow();
    if (m_scrollBarVisible)
        SetScrollPos(SB_VERT, m_top, TRUE);
}

void CCListBox::UpdateScrollBar()
{
    if (!m_hWnd || !m_scrollBarAllowed || !m_vScrollBar)
        return;
    // A disabled list shows no bar, however many rows it has.
    const bool wanted = m_enabled && m_count > m_visibleCount;
    if (wanted) {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        si.nMin = 0;
        si.nMax = m_count;
        si.nPage = static_cast<UINT>(std::max(1, m_visibleCount));
        si.nPos = m_top;
        SetScrollInfo(SB_VERT, &si, FALSE);
        EnableScrollBar(SB_VERT, ESB_ENABLE_BOTH);
    }
    if (wanted != m_scrollBarVisible) {
        // Stored before the calls below, so that a nested call finds the state already settled.
        // The bar changes the layout, hence the recount and repaint after it.
        m_scrollBarVisible = wanted;
        ShowScrollBar(SB_VERT, wanted);
        LayoutScrollBars(TRUE);
        RecountVisible();
        Refresh();
    }
}

void CCListBox::PrepareDropDown()
{
    if (m_top + m_count - m_current < m_visibleCount) {
        ScrollTo(std::max(0, m_count - m_visibleCount - m_current));
        FitCurrentRow();
    }
    EnsureVisible();
}

int CCListBox::FitHeight(int height) const
{
    // The 6 is the 3-pixel edge at top and bottom. Height 100 with row height 16 holds 5 rows and
    // gives 86; with only 2 rows it gives 38. An empty list keeps the height of one row.
    const int rows = std::max(1, std::min((height - 6) / std::max(1, m_rowHeight), m_count));
    return rows * m_rowHeight + 6;
}

int CCListBox::ItemFromPoint(int x, int y) const
{
    // Counts the pixel line at y 3, where the first row begins; ItemFromY and IsInItemArea start
    // at 4.
    if (x <= 2 || x > m_clientSize.cx - 3 || y <= 2 || y > m_clientSize.cy - 3)
        return -1;
    const int item = (y - m_rowOffset - 3) / std::max(1, m_rowHeight) + m_top;
    return item >= 0 && item < m_count ? item : -1;
}

bool CCListBox::IsInItemArea(int x, int y) const
{
    return m_enabled && x > 3 && x < m_clientSize.cx - 3 && y > 3 && y < m_clientSize.cy - 3;
}

void CCListBox::InvalidateItem(int item)
{
    if (item == -1)
        item = m_current;
    if (!m_hWnd || item < 0 || item >= m_count)
        return;
    const int top = (item - m_top) * m_rowHeight + m_rowOffset + 3;
    // The bottom is cut at the lower edge, so a row below the view ends above its own top and is
    // skipped.
    RECT r{3, top, m_clientSize.cx - 3, std::min<int>(top + m_rowHeight, m_clientSize.cy - 3)};
    if (r.bottom > r.top)
        InvalidateRect(m_hWnd, &r, FALSE);
}

void CCListBox::Refresh()
{
    // A hidden list is not invalidated here, which keeps changes made before it is shown cheap.
    if (m_hWnd && IsWindowVisible(m_hWnd)) {
        InvalidateRect(m_hWnd, nullptr, FALSE);
        SafeUpdateWindow();
    }
}

void CCListBox::SetRowHeight(int height)
{
    m_rowHeight = std::max(1, height);
    m_rowHeightFollowsFont = false;
    RecountVisible();
    Refresh();
}

void CCListBox::RecountVisible()
{
    // Counts whole rows only: client height 100 with row height 16 gives 94 / 16 = 5. It is at
    // least 1 even before the window has a size, so scrolling always has a page to work with.
    m_visibleCount = std::max(1, (static_cast<int>(m_clientSize.cy) - 6) / std::max(1, m_rowHeight));
}

BYTE CCListBox::HighlightAlpha(COLORREF back)
{
    // The brighter the background, the stronger the highlight: white sums to 765 and gets 50, 245
    // in each channel sums to 735 and gets 30, and 240 in each sums to exactly 720 and gets 10.
    const int sum = GetRValue(back) + GetGValue(back) + GetBValue(back);
    return sum > 750 ? 50 : (sum > 720 ? 30 : 10);
}

// ---- searches ---------------------------------------------------------------------------------------

int CCListBox::FindItem(int start, const char* text) const
{
    if (!text || m_count == 0)
        return -1;
    if (start < 0 || start >= m_count)
        start = 0;
    // The search begins with the start row itself and wraps round: start 3 of 5 rows tries 3, 4,
    // 0, 1, 2. A start out of range counts as 0.
    for (int n = 0; n < m_count; ++n) {
        const int i = (start + n) % m_count;
        if (SameTextNoCase(m_items[i].Text(0), text))
            return i;
    }
    return -1;
}

int CCListBox::SearchItemPrefix(const char* text, int column)
{
    if (!text || m_count <= 0)
        return -1;
    const int start = m_current >= 0 && m_current < m_count ? m_current : 0;
    const size_t length = std::strlen(text);
    for (int n = 0; n < m_count; ++n) {
        const int i = (start + n) % m_count;
        const char* item = m_items[i].Text(column);
        size_t k = 0;
        // The test of item[k] stops at the end of a shorter row, which then does not match. An
        // empty search text matches the first row tried, that is the current one.
        while (k < length && item[k] &&
               SameCharNoCase(static_cast<unsigned char>(text[k]), static_cast<unsigned char>(item[k])))
            ++k;
        if (k == length) {
            SetCurSel(i, false);
            EnsureVisible();
            return i;
        }
    }
    return -1;
}

bool CCListBox::SelectString(const char* text)
{
    if (m_searchColumn < 0 || m_searchColumn >= static_cast<int>(m_columnWidths.size()))
        return false;
    m_selectionText = text ? text : "";
    // Runs from the end, so the last of several equal rows is chosen. Unlike FindItem, the
    // comparison is exact in case.
    for (int i = m_count - 1; i >= 0; --i) {
        if (std::strcmp(m_items[i].Text(m_searchColumn), m_selectionText.GetText()) == 0) {
            // SetCurSel overwrites m_selectionText with the row's text, so the wanted text is
            // saved and put back.
            const CString kept = m_selectionText;
            SetCurSel(i, false);
            m_selectionText = kept;
            return true;
        }
    }
    // No row holds the text: none is selected.
    InvalidateItem(m_current);
    // m_selectionText still holds the wanted text, although no row has it.
    m_current = -1;
    return false;
}

void CCListBox::IncrementalSearch(char ch)
{
    // The character is kept and shown even if no row matches, so the typed text grows until
    // EndIncrementalSearch empties it.
    m_typedText += ch;
    ShowSearchTip();
    const std::string wanted = std::string(m_searchPrefix.GetText()) + m_typedText.GetText();
    if (m_count == 0)
        return;
    // Starting at the current row keeps the selection in place while it still fits: after "b" has
    // found "bad", typing "a" stays there.
    const int start = std::max(0, m_current);
    for (int n = 0; n < m_count; ++n) {
        const int i = (start + n) % m_count;
        if (StrStartsNoCase(m_items[i].Text(0), wanted.c_str())) {
            SetCurSel(i, false);
            EnsureVisible();
            return;
        }
    }
}

void CCListBox::ShowSearchTip()
{
    if (!m_hWnd)
        return;
    // Made at the first character and reused for the following ones until EndIncrementalSearch
    // drops it.
    if (!m_searchTip)
        m_searchTip = std::make_unique<CSearchTips>(this);
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    m_searchTip->m_maxWidth = m_clientSize.cx - 10;
    m_searchTip->SetText(m_typedText);
    const int x = std::max<int>(0, window.left - 5);
    // One and a half rows above the client height's end: window top 200, client height 100 and row
    // height 16 give 276.
    const int y = window.top + m_clientSize.cy - m_rowHeight * 3 / 2;
    if (m_searchTip->m_hWnd) {
        // The tip must not be activated, or it would take the keyboard from the list in the middle
        // of typing.
        SetWindowPos(m_searchTip->m_hWnd, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        ShowWindow(m_searchTip->m_hWnd, SW_SHOWNOACTIVATE);
    }
}

void CCListBox::EndIncrementalSearch()
{
    // The destructor calls this too, when the window may never have been created.
    if (m_hWnd)
        KillTimer(m_hWnd, kSearchTimer);
    m_searchTip.reset();
    m_typedText.Empty();
}

HWND CCListBox::GetSearchTipWindow() const
{
    return m_searchTip ? m_searchTip->m_hWnd : nullptr;
}

// ---- messages --------------------------------------------------------------------------------------

LRESULT CCListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Answers the standard list box messages from the list's own rows, so that code written for a
    // Win32 list box can drive it. Selections made this way send no notification; all other
    // messages go to the base class.
    switch (message) {
    case LB_GETCURSEL: return m_current < 0 ? LB_ERR : m_current;
    case LB_SETCURSEL:
        SetCurSel(static_cast<int>(wParam), false);
        EnsureVisible();
        return 0;
    case LB_GETCOUNT: return m_count;
    case LB_FINDSTRING:
    // Both messages run the same search, in column 0.
    case LB_FINDSTRINGEXACT: return FindItem(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam));
    case LB_SELECTSTRING: {
        const int found = FindItem(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam));
        if (found >= 0) {
            SetCurSel(found, false);
            EnsureVisible();
        }
        return found;
    }
    case LB_GETTEXT: {
        // Item -1 reads row 0 here, not the current row.
        const int item = static_cast<int>(wParam) == -1 ? 0 : static_cast<int>(wParam);
        char* out = reinterpret_cast<char*>(lParam);
        if (item < 0 || item >= m_count || !out)
            return LB_ERR;
        // The message carries no buffer size: the sender must provide room for the length from
        // LB_GETTEXTLEN plus the terminating null.
        return winsys::CopyWhole(m_items[item].Text(0), out);
    }
    case LB_GETTEXTLEN: {
        const int item = static_cast<int>(wParam) == -1 ? 0 : static_cast<int>(wParam);
        return item >= 0 && item < m_count ? static_cast<LRESULT>(std::strlen(m_items[item].Text(0))) : LB_ERR;
    }
    default: break;
    }
    return CGControl::WindowProc(message, wParam, lParam);
}
