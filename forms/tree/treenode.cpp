/*
 * Keeps one node's side of the tree: its place in the hierarchy, its row height and state bits,
 * its cells, and the formats those cells follow. The setters look up a column record or cell, made
 * on demand, write the flagged parts, and re-measure through RecalcExtent where text, font, format
 * flags or images change. A node without column records of its own writes to the tree's shared
 * records instead. Height changes, expanding and collapsing go up through the tree's
 * PropagateHeight, and the list of shown rows follows unless refresh is locked.
 */
#include "forms/tree/treenode.h"

#include <cstring>

#include "forms/tree/treectrl.h"

namespace {

int32_t g_lastNodeId = 0;

// Index of a side flag: left, right, top, bottom.
int32_t SideOf(uint32_t flag)
{
    // The flag bits run left, top, right, bottom while the arrays run left, right, top, bottom, so
    // the index can't be taken from the bit position: top is 0x02 but index 2, right is 0x04 but
    // index 1.
    switch (flag) {
    case kTreeBorderLeft: return 0;
    case kTreeBorderRight: return 1;
    case kTreeBorderTop: return 2;
    case kTreeBorderBottom: return 3;
    default: return -1;
    }
}

}  // namespace

void CTreeFormat::CopyFrom(const CTreeFormat& other)
{
    font.reset();
    if (other.font) {
        font = std::make_unique<CGFontInfo>();
        font->CopyFrom(*other.font);
    }
    colors.reset(other.colors ? new CGColorSet(*other.colors) : nullptr);
    borders.reset(other.borders ? new CTreeBorders(*other.borders) : nullptr);
    alignment = other.alignment;
    textFormat = other.textFormat;
}

void CTreeFormat::SetFont(const CGFontInfo& source)
{
    Font().CopyFrom(source);
}

void CTreeFormat::SetColors(const CGColorSet& source)
{
    Colors() = source;
}

// Asking for the part creates it, and from then on EffectiveFormat takes it over the tree's
// default. Code that only wants to look should test the pointer, as ReadTreeBorder does with
// borders.
CGFontInfo& CTreeFormat::Font()
{
    if (!font)
        font = std::make_unique<CGFontInfo>();
    return *font;
}

CGColorSet& CTreeFormat::Colors()
{
    if (!colors)
        colors = std::make_unique<CGColorSet>();
    return *colors;
}

CTreeBorders& CTreeFormat::Borders()
{
    if (!borders)
        borders = std::make_unique<CTreeBorders>();
    return *borders;
}

CTreeFormat& CTreeColumn::Format()
{
    if (!format)
        format = std::make_unique<CTreeFormat>();
    return *format;
}

CTreeNodeImages& CTreeNodeItem::Images()
{
    if (!images)
        images = std::make_unique<CTreeNodeImages>();
    return *images;
}

void ApplyTreeFont(CTreeFormat& format, uint32_t flags, const CTreeFontValues& v)
{
    CGFontInfo& f = format.Font();
    // A Windows LOGFONT face name holds 32 characters with its terminator, hence the cut to 31. A
    // null face leaves the name alone even when its flag is set.
    if ((flags & kTreeFontFace) && v.face)
        f.SetFaceName(CString(v.face).Left(31).GetText());
    if (flags & kTreeFontSize)
        f.SetPointSize(v.points);
    if (flags & kTreeFontBold)
        f.SetBold(v.bold);
    if (flags & kTreeFontItalic)
        f.m_logFont.lfItalic = v.italic ? 1 : 0;
    if (flags & kTreeFontUnderline)
        f.SetUnderline(v.underline);
    if (flags & kTreeFontStrikeOut)
        f.m_logFont.lfStrikeOut = v.strikeOut ? 1 : 0;
    if (flags & kTreeFontCharSet)
        f.SetCharSet(v.charSet);
}

void ApplyTreeColor(CTreeFormat& format, uint32_t flags, int32_t color)
{
    CGColorSet& c = format.Colors();
    if (flags & kTreeColorBack)
        c.SetColor(1, color);
    if (flags & kTreeColorText)
        c.SetColor(2, color);
    if (flags & kTreeColorSelectionBack)
        c.SetColor(7, color);
}

void ApplyTreeBorder(CTreeFormat& format, uint32_t flags, int32_t value, bool colour)
{
    CTreeBorders& b = format.Borders();
    for (uint32_t flag : {kTreeBorderLeft, kTreeBorderRight, kTreeBorderTop, kTreeBorderBottom})
        if (flags & flag)
            (colour ? b.color : b.width)[SideOf(flag)] = value;
}

int32_t ReadTreeBorder(const CTreeFormat* format, uint32_t flags, bool colour)
{
    if (!format || !format->borders)
        return 0;
    for (uint32_t flag : {kTreeBorderLeft, kTreeBorderRight, kTreeBorderTop, kTreeBorderBottom})
        if (flags & flag)
            return (colour ? format->borders->color : format->borders->width)[SideOf(flag)];
    return 0;
}

CTreeNode::CTreeNode(CTreeCtrl* tree, bool takeId) : m_tree(tree)
{
    if (takeId)
        m_id = ++g_lastNodeId;
    // The root and the header (no id) are made while the tree itself is
    // being constructed: its lock is not set yet, and they start unlocked.
    m_extentLocked = takeId && tree && tree->IsExtentLocked() ? 1 : 0;
}

// Frees the whole subtree by recursion through ClearChildren, but takes nothing out of the
// parent's child list or the tree's maps. Code that deletes a single node must unlink it and call
// LeaveMapsDeep first, as RemoveNode does.
CTreeNode::~CTreeNode()
{
    ClearChildren();
}

int32_t CTreeNode::LastIssuedId()
{
    return g_lastNodeId;
}

void CTreeNode::ClearChildren()
{
    for (CTreeNode* child : m_children)
        delete child;
    m_children.clear();
}

int32_t CTreeNode::GetDepth() const
{
    int32_t depth = 0;
    for (const CTreeNode* p = m_parent; p; p = p->m_parent)
        ++depth;
    return depth;
}

bool CTreeNode::HasAncestorOrSelf(const CTreeNode* other) const
{
    for (const CTreeNode* p = this; p; p = p->m_parent)
        if (p == other)
            return true;
    return false;
}

void CTreeNode::SetKey(int32_t key)
{
    if (key == m_key)
        return;
    const int32_t old = m_key;
    m_key = key;
    if (m_tree)
        m_tree->KeyChanged(this, old);
}

bool CTreeNode::Expand()
{
    if (IsExpanded())
        return false;
    // m_subtreeHeight covers the row and what is open below it even while the node is collapsed,
    // but a collapsed node counts in its parent with its row alone. With a row of 20 and a subtree
    // of 80, expanding adds 60 to the ancestors.
    const int32_t delta = m_subtreeHeight - GetRowHeight();
    // The bit has to be set before InsertRowsAfter, whose walk adds nothing below a node that is
    // not expanded.
    m_state = (m_state | kExpanded) & ~kCollapsed;
    if (m_parent && delta)
        m_tree->PropagateHeight(m_parent, delta);
    if (m_tree && m_row >= 0 && !m_tree->IsRefreshLocked()) {
        m_tree->InsertRowsAfter(m_row, this, false);
        m_tree->RecalcLayout();
    }
    return true;
}

bool CTreeNode::Collapse()
{
    if (!IsExpanded())
        return false;
    const int32_t delta = m_subtreeHeight - GetRowHeight();
    if (m_parent && delta)
        m_tree->PropagateHeight(m_parent, -delta);
    // The rows go while the node still counts as expanded: RemoveRowsOf counts shown descendants
    // from the state bits and would find none once the bit is cleared.
    if (m_tree && m_row >= 0 && !m_tree->IsRefreshLocked()) {
        m_tree->RemoveRowsOf(this, false);
        m_tree->RecalcLayout();
    }
    m_state = (m_state | kCollapsed) & ~kExpanded;
    return true;
}

void CTreeNode::SetRowHeight(int32_t height)
{
    // The height shares m_state with the flags and has its low 16 bits, so it is held to 0..65535;
    // 70000 is stored as 65535 instead of spilling into the bits above.
    if (height < 0)
        height = 0;
    if (height > static_cast<int32_t>(kHeightMask))
        height = static_cast<int32_t>(kHeightMask);
    const int32_t delta = height - GetRowHeight();
    if (!delta)
        return;
    m_state = (m_state & ~kHeightMask) | static_cast<uint32_t>(height);
    m_subtreeHeight += delta;
    if (m_parent && m_tree)
        m_tree->PropagateHeight(m_parent, delta);
    if (m_tree && m_row >= 0 && !m_tree->IsRefreshLocked())
        m_tree->RetopFrom(m_row);
}

int32_t CTreeNode::ColumnCount() const
{
    if (!m_own.empty())
        return GetOwnColumnCount();
    return m_tree ? m_tree->GetColumnCount() : 1;
}

// Grows the own records one by one, copying the format of the tree column at the same index: from
// 1 to 3 it copies columns 1 and 2. GetColumnAt also extends the tree's table if that is shorter.
// A count of 0 drops the records, and the node follows the tree's again.
void CTreeNode::SetOwnColumnCount(int32_t count)
{
    if (count < 0)
        count = 0;
    while (GetOwnColumnCount() < count) {
        CTreeColumn copy;
        if (m_tree) {
            const CTreeColumn* shared = m_tree->GetColumnAt(GetOwnColumnCount());
            if (shared && shared->format)
                copy.format = std::make_unique<CTreeFormat>(*shared->format);
        }
        copy.editable = false;  // own records start not editable
        m_own.push_back(std::move(copy));
    }
    if (GetOwnColumnCount() > count)
        m_own.resize(static_cast<size_t>(count));
}

// A lookup can grow either table, and growing may move the records, so a returned pointer must not
// be kept across another call. Without own records the result is the tree's shared record: a
// change made through it also reaches the other nodes that use that record.
CTreeColumn* CTreeNode::GetColumnFormat(int32_t column)
{
    if (column < 0)
        return nullptr;
    if (!m_own.empty()) {
        if (column >= GetOwnColumnCount())
            SetOwnColumnCount(column + 1);
        return &m_own[static_cast<size_t>(column)];
    }
    return m_tree ? m_tree->GetColumnAt(column) : nullptr;
}

CTreeNodeItem* CTreeNode::GetColumnItem(int32_t column)
{
    if (column < 0)
        return nullptr;
    if (column >= GetItemCount())
        m_items.resize(static_cast<size_t>(column) + 1);
    return &m_items[static_cast<size_t>(column)];
}

bool CTreeNode::SetColumnText(int32_t column, const char* text)
{
    CTreeNodeItem* item = GetColumnItem(column);
    if (!item)
        return false;
    item->text = text ? text : "";
    return RecalcExtent(false, false);
}

CString CTreeNode::GetColumnText(int32_t column) const
{
    const CTreeNodeItem* item = FindItem(column);
    return item ? item->text : CString();
}

CTreeFormat CTreeNode::EffectiveFormat(int32_t column)
{
    CTreeFormat out;
    if (m_tree)
        out = m_tree->DefaultFormat();
    CTreeColumn* record = GetColumnFormat(column);
    if (record && record->format) {
        const CTreeFormat& f = *record->format;
        if (f.font)
            out.SetFont(*f.font);
        if (f.colors)
            out.SetColors(*f.colors);
        // The border record replaces the default whole: one with only the left width set leaves
        // the other three sides at -1, whatever the default had.
        if (f.borders)
            out.borders = std::make_unique<CTreeBorders>(*f.borders);
        // Alignment has no value for "inherit", so a format record decides it even with its
        // initial 1; textFormat falls back to the default when it is -1.
        out.alignment = f.alignment;
        if (f.textFormat != -1)
            out.textFormat = f.textFormat;
    }
    return out;
}

template <typename Fn>
void CTreeNode::ForColumns(int32_t column, Fn fn)
{
    if (column >= 0) {
        if (CTreeColumn* record = GetColumnFormat(column))
            fn(record->Format());
        return;
    }
    const int32_t n = ColumnCount();
    for (int32_t i = 0; i < n; ++i)
        if (CTreeColumn* record = GetColumnFormat(i))
            fn(record->Format());
}

void CTreeNode::SetColumnFont(int32_t column, uint32_t flags, const CTreeFontValues& values)
{
    ForColumns(column, [&](CTreeFormat& f) { ApplyTreeFont(f, flags, values); });
    RecalcExtent(false, false);
}

void CTreeNode::SetColumnColor(int32_t column, uint32_t flags, int32_t color)
{
    ForColumns(column, [&](CTreeFormat& f) { ApplyTreeColor(f, flags, color); });
}

void CTreeNode::SetColumnBorder(int32_t column, uint32_t flags, int32_t width)
{
    ForColumns(column, [&](CTreeFormat& f) { ApplyTreeBorder(f, flags, width, false); });
}

void CTreeNode::SetColumnBorderColor(int32_t column, uint32_t flags, int32_t color)
{
    ForColumns(column, [&](CTreeFormat& f) { ApplyTreeBorder(f, flags, color, true); });
}

int32_t CTreeNode::GetColumnBorder(int32_t column, uint32_t flags)
{
    // A negative column reads the last one: with three columns, -1 looks at index 2. With no
    // columns the index stays -1, the lookup gives null and the result is 0.
    CTreeColumn* record = GetColumnFormat(column < 0 ? ColumnCount() - 1 : column);
    return ReadTreeBorder(record ? record->format.get() : nullptr, flags, false);
}

int32_t CTreeNode::GetColumnBorderColor(int32_t column, uint32_t flags)
{
    CTreeColumn* record = GetColumnFormat(column < 0 ? ColumnCount() - 1 : column);
    return ReadTreeBorder(record ? record->format.get() : nullptr, flags, true);
}

void CTreeNode::SetColumnAlignment(int32_t column, int32_t alignment)
{
    ForColumns(column, [&](CTreeFormat& f) { f.alignment = alignment; });
}

bool CTreeNode::SetColumnFormatFlags(int32_t column, int32_t flags)
{
    ForColumns(column, [&](CTreeFormat& f) { f.textFormat = flags; });
    return RecalcExtent(false, false);
}

bool CTreeNode::SetColumnImages(int32_t column, uint32_t flags, int32_t value, bool remeasure)
{
    auto apply = [&](int32_t c) {
        CTreeNodeImages& im = GetColumnItem(c)->Images();
        if (flags & kTreeImageCollapsed)
            im.collapsed = value;
        if (flags & kTreeImageInactiveCollapsed)
            im.inactiveCollapsed = value;
        if (flags & kTreeImageExpanded)
            im.expanded = value;
        if (flags & kTreeImageInactiveExpanded)
            im.inactiveExpanded = value;
        if (flags & kTreeImageSelected)
            im.selected = value;
    };
    if (column >= 0) {
        apply(column);
    } else {
        const int32_t n = ColumnCount();
        for (int32_t i = 0; i < n; ++i)
            apply(i);
    }
    return remeasure ? RecalcExtent(false, false) : false;
}

bool CTreeNode::SetItemImages(int32_t column, const int32_t images[5])
{
    SetColumnImages(column, kTreeImageCollapsed, images[0], false);
    SetColumnImages(column, kTreeImageExpanded, images[1], false);
    SetColumnImages(column, kTreeImageInactiveCollapsed, images[2], false);
    SetColumnImages(column, kTreeImageInactiveExpanded, images[3], false);
    return SetColumnImages(column, kTreeImageSelected, images[4], true);
}

int32_t CTreeNode::ChooseImage(int32_t column) const
{
    const CTreeNodeItem* item = FindItem(column);
    if (!item || !item->images)
        return -1;
    const CTreeNodeImages& im = *item->images;
    // The current node's selected image wins over the inactive and state images, unless it is -1.
    // The later choices have no such fallback: an inactive node whose inactive slot is -1 gets -1
    // even if its normal slots are set.
    if (m_tree && m_tree->GetCurrentNode() == this && im.selected != -1)
        return im.selected;
    const bool collapsed = !IsExpanded();
    if (IsInactive())
        return collapsed ? im.inactiveCollapsed : im.inactiveExpanded;
    return collapsed ? im.collapsed : im.expanded;
}
