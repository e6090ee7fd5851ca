// Cell operations of the grid's document: creating, placing, values, fonts,
// colours, borders, order within a page, and the modified mark.
#include <algorithm>
#include <cstring>

#include "core/base/binary.h"
#include "ui/listview/document.h"

// Carries out edits on cell records that live in page tiles, where a CellId joins a page number
// and a slot index. The top-left corner of a cell's rectangle decides its page, so a cell that
// crosses to another page takes a new slot and gets a new id. Values go into a shared pool and
// cells hold a node from it, while fonts and colours sit in counted tables that cells refer to by
// index. Edits report to SetModified, which also writes the frame caption, and painting goes to
// the view through InvalidateCell and RedrawCell.
CellId CLVDocument::AllocCell(int32_t page)
{
    CLVPage* tile = GetPage(page);
    if (!tile)
        return 0xFFFF;
    const int32_t index = tile->TakeFreeCell();
    if (index < 0)
        return kNoCell;
    ++m_cellsAllocated;
    return MakeCellId(page, index);
}

// FindOrAddPage may trim the local copy to one tile and the grid then snaps it, so the stored
// rectangle can differ from the one passed in. With no printable area or no free slot nothing is
// placed and the caller gets kNoCell.
CellId CLVDocument::AddCell(const RECT& rectangle)
{
    RECT rect = rectangle;
    const int32_t page = FindOrAddPage(&rect);
    CellId id = page >= 0 ? AllocCell(page) : kNoCell;
    if (CCell* cell = GetCell(id)) {
        SnapRectToGrid(&rect);
        UpdateExtents(rect);
        cell->SetRect(&rect);
        cell->SetAnchors(GetSectionsAt(rect));
    }
    // Only the first cell changes the caption: a report made on a worker
    // thread would otherwise wait for the window's thread once per cell.
    if (!m_modified)
        SetModified(true);
    return id;
}

// The id is both input and output: if the new corner lies on another page the cell changes slot
// and the caller's id is rewritten. A rectangle with a negative left or top is not stored.
void CLVDocument::SetCellRect(CellId* id, const RECT& rectangle, bool redraw)
{
    CCell* cell = GetCell(*id);
    if (!cell)
        return;
    // The corners may come in any order: left 90 and right 40 become 40 to 90.
    RECT rect{std::min(rectangle.left, rectangle.right), std::min(rectangle.top, rectangle.bottom),
              std::max(rectangle.left, rectangle.right), std::max(rectangle.top, rectangle.bottom)};
    if (rect.left >= 0 && rect.top >= 0) {
        const int32_t page = FindOrAddPage(&rect);
        cell = GetCell(*id);  // the page array may have moved
        // Stored before the page change, so that MoveCellToPage carries the new rectangle along
        // with the record.
        cell->SetRect(&rect);
        cell->SetAnchors(GetSectionsAt(rect));
        if (page >= 0 && page != CellPage(*id))
            *id = MoveCellToPage(*id, page);
        UpdateExtents(rect);
    }
    if (redraw && View().IsShown()) {
        View().UpdateScrollBars();
        RedrawCell(*id);
    } else {
        InvalidateCell(*id);
    }
    View().OnCellChanged(*id);
    SetModified(true);
}

// Returns the id to use from now on. It is the old one if the cell is already on that page, or the
// page does not exist or has no free slot. A caller that keeps the id must replace it with the
// result, as SetCellRect does.
CellId CLVDocument::MoveCellToPage(CellId id, int32_t page)
{
    CLVPage* target = GetPage(page);
    if (!IsValidCell(id) || page == CellPage(id) || !target)
        return id;
    const int32_t index = target->TakeFreeCell();
    if (index < 0)
        return id;
    // Counts slots taken, so a move adds one just as AllocCell does.
    ++m_cellsAllocated;
    MoveCellRecord(target->m_cells[index], *GetCell(id));
    SetModified(true);
    return MakeCellId(page, index);
}

// Moves cells that stick out of their tile to the tile holding their top-left corner. The page
// count is read again on each pass because FindOrAddPage may append tiles, which are then visited
// too.
void CLVDocument::RepaginateCells()
{
    for (int32_t p = 0; p < GetPageCount(); ++p) {
        for (int32_t i = 0; i < m_pages[size_t(p)]->m_count; ++i) {
            const CCell& cell = m_pages[size_t(p)]->m_cells[i];
            if (cell.IsEmpty())
                continue;
            RECT r;
            cell.GetRect(&r);
            const RECT& page = m_pages[size_t(p)]->m_rect;
            if (r.left >= page.left && r.top >= page.top && r.right <= page.right && r.bottom <= page.bottom)
                continue;
            // The trimming done here affects only the copy r; the cell keeps its own size. A cell
            // that merely overhangs on the right or bottom finds its own page again, so target
            // equals p and it stays.
            const int32_t target = FindOrAddPage(&r);
            if (target >= 0 && target != p)
                MoveCellToPage(MakeCellId(p, i), target);
        }
    }
}

// Puts the stored rectangles through SetCellRect again, which trims them to the present tile size
// and picks page and sections anew. Painting waits for the one UpdateView at the end.
void CLVDocument::RelayoutCells()
{
    for (int32_t p = 0; p < GetPageCount(); ++p) {
        for (int32_t i = 0; i < m_pages[size_t(p)]->m_count; ++i) {
            if (m_pages[size_t(p)]->m_cells[i].IsEmpty())
                continue;
            CellId id = MakeCellId(p, i);
            // The old place has to be invalidated first: SetCellRect may change both rectangle and
            // id, and the second call then covers the new place.
            InvalidateCell(id);
            RECT r;
            m_pages[size_t(p)]->m_cells[i].GetRect(&r);
            SetCellRect(&id, r, false);
            InvalidateCell(id);
        }
    }
    View().UpdateView();
}

// Anchors are worked out from the section sizes and stored in the cell, so they do not follow by
// themselves when those sizes change.
void CLVDocument::ReassignCellSections()
{
    for (const auto& page : m_pages) {
        for (int32_t i = 0; i < page->m_count; ++i) {
            CCell& cell = page->m_cells[i];
            if (cell.IsEmpty())
                continue;
            RECT r;
            cell.GetRect(&r);
            cell.SetAnchors(GetSectionsAt(r));
        }
    }
}

void CLVDocument::DeleteCell(CellId id)
{
    CCell* cell = GetCell(id);
    if (!cell)
        return;
    // Has to come before Clear, while the record still describes the area to repaint.
    InvalidateCell(id);
    cell->FreeExtList();
    cell->Clear();
    SetModified(true);
}

// ---- values ----

const CBTreeNode* CLVDocument::PoolValue(int32_t type, const void* data, int32_t size)
{
    // The pool is created with the first value.
    if (!m_valuePool)
        m_valuePool = std::make_unique<CBTree>();
    CBTreeNode key;
    key.type = type;
    key.data = const_cast<void*>(data);
    key.size = size;
    const CBTreeNode* node = m_valuePool->Insert(&key);
    // The key only borrowed the caller's buffer, often a local variable, so it lets go of it
    // before it is destroyed.
    key.data = nullptr;
    return node;
}

// Shared last step of the typed setters. They test the id themselves beforehand, so that a bad id
// adds nothing to the pool.
void CLVDocument::SetCellValueNode(CellId id, const CBTreeNode* node, bool redraw)
{
    CCell* cell = GetCell(id);
    if (!cell)
        return;
    cell->SetContent(node);
    if (redraw)
        RedrawCell(id);
    SetModified(true);
}

void CLVDocument::SetCellIntValue(CellId id, int32_t value, bool redraw)
{
    if (IsValidCell(id))
        SetCellValueNode(id, PoolValue(CBTreeNode::kInt, &value, sizeof(value)), redraw);
}

void CLVDocument::SetCellDoubleValue(CellId id, double value, bool redraw)
{
    if (IsValidCell(id))
        SetCellValueNode(id, PoolValue(CBTreeNode::kDouble, &value, sizeof(value)), redraw);
}

void CLVDocument::SetCellDateTimeValue(CellId id, const CDateTime& value, bool redraw)
{
    if (IsValidCell(id))
        SetCellValueNode(id, PoolValue(CBTreeNode::kDateTime, &value, sizeof(value)), redraw);
}

void CLVDocument::SetCellText(CellId id, const char* text, bool redraw)
{
    if (!IsValidCell(id))
        return;
    if (!text)
        text = "";
    // The terminator counts as part of the value: "ab" is pooled with size 3 and empty text with
    // size 1. EvalValueNode follows the same rule, so text has one form in the pool whichever way
    // it came.
    SetCellValueNode(id, PoolValue(CBTreeNode::kText, text, static_cast<int32_t>(std::strlen(text)) + 1), redraw);
}

void CLVDocument::SetCellBinaryValue(CellId id, const void* data, int32_t length, bool redraw)
{
    if (IsValidCell(id))
        SetCellValueNode(id, PoolValue(CBTreeNode::kBinary, data, length), redraw);
}

// Folds the evaluator's types into the fewer kinds kept in the pool; short, long, logical, char
// and byte all end up as kInt.
const CBTreeNode* CLVDocument::EvalValueNode(const CEvalValue& value)
{
    switch (value.GetType()) {
    case kEvalShort:
    case kEvalLong:
    case kEvalLogical:
    case kEvalChar:
    case kEvalByte: {
        const int32_t n = value.GetInt();
        return PoolValue(CBTreeNode::kInt, &n, sizeof(n));
    }
    case kEvalFloat:
    case kEvalDouble: {
        const double x = value.GetDouble();
        return PoolValue(CBTreeNode::kDouble, &x, sizeof(x));
    }
    case kEvalDate: {
        const CDateTime date = value.GetDate();
        return PoolValue(CBTreeNode::kDateTime, &date, sizeof(date));
    }
    case kEvalString: {
        CString text;
        value.Format(text, 8);
        return PoolValue(CBTreeNode::kText, text.GetText(), text.GetLength() + 1);
    }
    case kEvalBinary: {
        const CBinary* data = value.GetBinary();
        // Missing or empty binary data becomes the integer 0, so no binary node of size 0 is made
        // here.
        if (data && data->GetLength() > 0)
            return PoolValue(CBTreeNode::kBinary, data->GetData(), data->GetLength());
        const int32_t zero = 0;
        return PoolValue(CBTreeNode::kInt, &zero, sizeof(zero));
    }
    // Types not listed above turn into empty text, whose size of 1 is the terminator.
    default: return PoolValue(CBTreeNode::kText, "", 1);
    }
}

void CLVDocument::SetCellEvalValue(CellId id, const CEvalValue& value, bool redraw)
{
    if (IsValidCell(id))
        SetCellValueNode(id, EvalValueNode(value), redraw);
}

// ---- fonts and colours ----

void CLVDocument::ReleaseFont(int32_t index)
{
    // Entry 0 is never counted down. An entry already at zero is left alone, which keeps its count
    // from going negative.
    if (index <= 0 || index >= kMaxFonts || m_fonts[index].count <= 0)
        return;
    if (--m_fonts[index].count == 0) {
        // The slot stays inside m_fontCount; the null font marks it as free for SetCellFont.
        delete m_fonts[index].font;
        m_fonts[index].font = nullptr;
    }
}

// Cells with equal fonts share one entry and its count. The old index is given back first, and
// both ways out below store a new one, so the cell is not left with a released index.
void CLVDocument::SetCellFont(CellId id, const CGFontInfo& font)
{
    CCell* cell = GetCell(id);
    if (!cell)
        return;
    SetModified(true);
    ReleaseFont(cell->GetFontIndex());
    int32_t freeEntry = -1;
    const int32_t last = std::min(m_fontCount, kMaxFonts) - 1;
    for (int32_t i = last; i >= 0; --i) {
        if (m_fonts[i].font && m_fonts[i].count > 0) {
            if (m_fonts[i].font->IsSameFont(font)) {
                ++m_fonts[i].count;
                cell->SetFontIndex(i);
                return;
            }
        } else if (i > 0) {
            // The scan goes downwards and overwrites this, so the lowest free entry wins: with 2
            // and 5 free, 2 is taken. It cannot stop at the first free one, because an equal font
            // may sit lower down.
            freeEntry = i;
        }
    }
    int32_t index = freeEntry;
    if (index < 0) {
        index = std::min(m_fontCount, kMaxFonts - 1);
        if (m_fontCount < kMaxFonts)
            ++m_fontCount;
    }
    FontEntry& entry = m_fonts[index];
    if (!entry.font || entry.count == 0) {
        delete entry.font;
        entry.font = new CGFontInfo;
    }
    entry.font->CopyFrom(font);
    ++entry.count;
    cell->SetFontIndex(index);
}

void CLVDocument::ReleaseColor(int32_t index)
{
    // Index 0 is not counted down, and kNoColor stands for the absence of a colour, so neither has
    // a reference to give back.
    if (index <= 0 || index >= kNoColor || m_colors[index].count <= 0)
        return;
    if (--m_colors[index].count == 0)
        m_colors[index].color = static_cast<COLORREF>(-1);
}

// Shares colours as SetCellFont shares fonts, with slots 0 to 5 in a cell. The colour -1 means
// none; it is stored as kNoColor and takes no table entry.
void CLVDocument::SetCellColor(CellId id, int32_t slot, COLORREF color)
{
    CCell* cell = GetCell(id);
    if (!cell || slot < 0 || slot > 5)
        return;
    SetModified(true);
    const int32_t old = cell->GetColorIndex(slot);
    if (old != 0 && old != kNoColor) {
        // The slot is reset before the reference is released, so it does not point at an entry
        // that has just been freed.
        cell->SetColorIndex(slot, 0);
        ReleaseColor(old);
    }
    if (color == static_cast<COLORREF>(-1)) {
        cell->SetColorIndex(slot, kNoColor);
        return;
    }
    int32_t freeEntry = -1;
    const int32_t last = std::min(m_colorCount, kMaxColors) - 1;
    for (int32_t i = last; i >= 0; --i) {
        if (m_colors[i].count > 0) {
            if (m_colors[i].color == color) {
                ++m_colors[i].count;
                cell->SetColorIndex(slot, i);
                return;
            }
        } else if (i > 0 && i < kNoColor) {
            // Index kNoColor is passed over here, since a cell holding it would read as having no
            // colour.
            freeEntry = i;
        }
    }
    int32_t index = freeEntry;
    if (index < 0) {
        index = std::min(m_colorCount, kMaxColors - 1);
        if (m_colorCount < kMaxColors)
            ++m_colorCount;
    }
    ++m_colors[index].count;
    m_colors[index].color = color;
    cell->SetColorIndex(slot, index);
}

// ---- other attributes and readers ----

void CLVDocument::SetCellBorderStyle(CellId id, int32_t side, int32_t style)
{
    if (CCell* cell = GetCell(id)) {
        cell->SetBorderStyle(side, style);
        SetModified(true);
    }
}

void CLVDocument::SetCellAlignment(CellId id, int32_t code)
{
    if (CCell* cell = GetCell(id)) {
        cell->SetAlignment(code);
        // Alignment repaints at once; the border, image and format setters only mark the document
        // modified.
        RedrawCell(id);
        SetModified(true);
    }
}

void CLVDocument::SetCellImage(CellId id, int32_t n)
{
    if (CCell* cell = GetCell(id)) {
        SetModified(true);
        // Stored one higher so that 0 can mean no picture: image 0 is kept as 1, and an n out of
        // range clears the picture.
        cell->SetPictureIndex(n >= 0 && n < kMaxImages ? n + 1 : 0);
    }
}

void CLVDocument::SetCellFormatIndex(CellId id, int32_t n)
{
    if (CCell* cell = GetCell(id)) {
        // The format index owns the low seven bits of m_flags and the other bits must survive.
        // Without the mask on n, 130 would spill into bit 7; with it, 2 is stored.
        cell->m_flags = (cell->m_flags & ~0x7Fu) | (static_cast<uint32_t>(n) & 0x7F);
        SetModified(true);
    }
}

// An invalid id reads as 0, just like a cell whose alignment is 0, so the result does not tell
// whether the cell exists. The same goes for the border, format and font readers.
int32_t CLVDocument::GetCellAlignment(CellId id) const
{
    const CCell* cell = GetCell(id);
    return cell ? cell->GetAlignment() : 0;
}

int32_t CLVDocument::GetCellBorderStyle(CellId id, int32_t side) const
{
    const CCell* cell = GetCell(id);
    return cell ? cell->GetBorderStyle(side) : 0;
}

int32_t CLVDocument::GetCellFormatIndex(CellId id) const
{
    const CCell* cell = GetCell(id);
    return cell ? static_cast<int32_t>(cell->m_flags & 0x7F) : 0;
}

// Bit 7 lies just above the format index, which is why SetCellFormatIndex leaves it as it is.
bool CLVDocument::IsCellAutoHeight(CellId id) const
{
    const CCell* cell = GetCell(id);
    return cell && (cell->m_flags & 0x80) != 0;
}

int32_t CLVDocument::GetCellFontIndex(CellId id) const
{
    const CCell* cell = GetCell(id);
    return cell ? cell->GetFontIndex() : 0;
}

// On false, out is left untouched.
bool CLVDocument::GetCellDocRect(CellId id, RECT* out) const
{
    const CCell* cell = GetCell(id);
    if (!cell)
        return false;
    cell->GetRect(out);
    return true;
}

const CBTreeNode* CLVDocument::GetCellValueNode(CellId id) const
{
    const CCell* cell = GetCell(id);
    return cell ? cell->GetContent() : nullptr;
}

// The result tells RedrawCell whether there is anything to update; an invalid id never reaches the
// view.
bool CLVDocument::InvalidateCell(CellId id)
{
    return IsValidCell(id) && View().InvalidateCell(id);
}

void CLVDocument::RedrawCell(CellId id)
{
    if (InvalidateCell(id))
        View().UpdateView();
}

// ---- order within a page ----

void CLVDocument::MoveSelectedInPages(bool toFront)
{
    // Cells are taken in selection order and each goes to the very end or start of its page, so
    // the last one selected ends up outermost. While m_captionUpdates is 0 SetModified leaves the
    // caption alone; it is back at 1 before the call after the loop.
    m_captionUpdates = 0;
    for (int32_t s = 0; s < m_selCount; ++s) {
        const CellId id = GetSelected(s);
        if (!IsValidCell(id))
            continue;
        const int32_t pageIndex = CellPage(id);
        CLVPage* page = GetPage(pageIndex);
        const int32_t a = CellIndex(id), target = toFront ? page->m_count - 1 : 0;
        CCell held;
        // The record is held aside while its neighbours close the gap. With 5 records and a = 1,
        // moving to the front shifts 2, 3, 4 to 1, 2, 3 and puts the held one at 4.
        MoveCellRecord(held, page->m_cells[a]);
        if (toFront)
            for (int32_t i = a; i < target; ++i)
                MoveCellRecord(page->m_cells[i], page->m_cells[i + 1]);
        else
            for (int32_t i = a; i > 0; --i)
                MoveCellRecord(page->m_cells[i], page->m_cells[i - 1]);
        MoveCellRecord(page->m_cells[target], held);
        const CellId moved = MakeCellId(pageIndex, target);
        InvalidateCell(moved);
        // The other entries of the page follow the records that moved.
        for (int32_t t = 0; t < m_selCount; ++t) {
            CellId* other = SelectedEntry(t);
            if (t == s || !other || CellPage(*other) != pageIndex)
                continue;
            // In that example a selected entry at 3 becomes 2 and one at 0 stays. Sending a = 3 to
            // the back turns 1 into 2. Without this, later passes would move the wrong records.
            const int32_t index = CellIndex(*other);
            if (toFront && index > a)
                *other = MakeCellId(pageIndex, index - 1);
            else if (!toFront && index <= a)
                *other = MakeCellId(pageIndex, index + 1);
        }
        *SelectedEntry(s) = moved;
    }
    m_captionUpdates = 1;
    SetModified(true);
    if (m_selCount > 0)
        View().UpdateView();
}

void CLVDocument::BringToFront()
{
    MoveSelectedInPages(true);
}

void CLVDocument::SendToBack()
{
    MoveSelectedInPages(false);
}

// The flag is stored before the caption is considered, so it is right even while caption updates
// are off. Prefix "Report" and name "May" give "Report: May *", and clearing the flag writes it
// again without the star.
void CLVDocument::SetModified(bool modified)
{
    m_modified = modified ? 1 : 0;
    if (!m_captionUpdates)
        return;
    // "prefix: name", either part alone without the separator; with
    // neither the frame keeps the caption it has.
    if (m_captionPrefix.IsEmpty() && m_documentName.IsEmpty())
        return;
    CString caption = m_captionPrefix;
    if (!m_captionPrefix.IsEmpty() && !m_documentName.IsEmpty())
        caption += ": ";
    caption += m_documentName;
    if (modified)
        caption += " *";
    View().SetFrameCaption(caption);
}
