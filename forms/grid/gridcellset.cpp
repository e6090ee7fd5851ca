// Row sets of template cells and the cells of displayed rows.
#include "forms/grid/gridcellset.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/text/textutil.h"
#include "forms/formatspec.h"
#include "forms/grid/gridcolumn.h"
#include "forms/grid/gridctrl.h"
#include "platform/kernel/trynew.h"

// ---- style values ----

bool SetCellStyleValue(CellStyle* style, int32_t kind, int32_t value)
{
    switch (kind) {
    // Only the upper four bits of the type byte are replaced; the lower four stay as they were.
    // With cellType 0x23 and value 0x4F the result is 0x43.
    case kStyleCellType: style->cellType = static_cast<uint8_t>((value & 0xF0) | (style->cellType & 0x0F)); return true;
    case kStyleImageAlignment: style->imageAlignment = static_cast<uint8_t>(value); return true;
    case kStyleImageSet: style->imageSet = value; return true;
    case kStyleImage: style->image = value; return true;
    case kStyleForeColor: style->foreColor = value; return true;
    case kStyleBackColor: style->backColor = value; return true;
    case kStyleAlignment: style->alignment = static_cast<uint8_t>(value); return true;
    case kStyleTransparent: style->transparent = static_cast<uint8_t>(value); return true;
    case kStyleTransparentColor: style->transparentColor = value; return true;
    case kStyleStretch: style->stretch = static_cast<uint8_t>(value); return true;
    // An unknown kind leaves the style untouched, and the row methods that call this pass the
    // false on to their caller.
    default: return false;
    }
}

int32_t GetCellStyleValue(const CellStyle& style, int32_t kind, bool typeBitsOnly)
{
    switch (kind) {
    // With typeBitsOnly a stored 0x43 reads as 0x40; without it the low four bits come back too.
    // GridCellSet asks for the whole byte, GridRowCells for the upper bits only.
    case kStyleCellType: return typeBitsOnly ? (style.cellType & 0xF0) : style.cellType;
    case kStyleImageAlignment: return style.imageAlignment;
    case kStyleImageSet: return style.imageSet;
    case kStyleImage: return style.image;
    case kStyleForeColor: return style.foreColor;
    case kStyleBackColor: return style.backColor;
    case kStyleAlignment: return style.alignment;
    case kStyleTransparent: return style.transparent;
    case kStyleTransparentColor: return style.transparentColor;
    case kStyleStretch: return style.stretch;
    // A caller can't tell this 0 from a stored value of 0, so an unknown kind isn't reported as an
    // error.
    default: return 0;
    }
}

// Changes a font in place, part by part, so that a caller can alter one property and keep the
// rest. Both the template rows and the displayed rows set their fonts through here.
void SetCellFont(LOGFONTA* font, const char* name, int32_t points, int32_t bold, int32_t italic, int32_t underline,
                 int32_t strikeOut, int32_t charSet)
{
    if (name && *name) {
        std::strncpy(font->lfFaceName, name, LF_FACESIZE - 1);
        // strncpy writes no terminator when the name fills the whole length it is given, so the
        // last element is set by hand. Longer names are cut to LF_FACESIZE - 1 characters.
        font->lfFaceName[LF_FACESIZE - 1] = 0;
    }
    if (points > 0)
        font->lfHeight = GridFontHeight(points);
    // Only -1 means "leave alone". Any other nonzero value, 1 for example, gives weight 700, and 0
    // gives 400.
    if (bold != -1)
        font->lfWeight = bold ? 700 : 400;
    if (italic != -1)
        font->lfItalic = italic != 0;
    if (underline != -1)
        font->lfUnderline = underline != 0;
    if (strikeOut != -1)
        font->lfStrikeOut = strikeOut != 0;
    // Character set 0 is a real value (ANSI_CHARSET), which is why -1 and not 0 marks the part to
    // skip.
    if (charSet != -1)
        font->lfCharSet = static_cast<BYTE>(charSet);
}

// ---- row set ----

GridCellSet::GridCellSet(int32_t rowCount, GridColumn* column) : m_column(column)
{
    // m_count is still 0 here, so this takes the growing branch. A negative count or a failed
    // allocation leaves a set without rows, which GetCount shows as 0.
    SetCount(rowCount);
}

GridCellSet::~GridCellSet() = default;

// Turns a requested row into a usable index. With three rows, -1 gives 2, 1 stays 1 and 3 gives
// -1. In an empty set "last row" works out as -1 too, so every request fails there.
int32_t GridCellSet::Index(int32_t row) const
{
    if (row < 0)
        row = m_count - 1;
    return row >= 0 && row < m_count ? row : -1;
}

// Changes the number of live rows. The parallel vectors are always the same length and never get
// shorter: m_count says how many slots are in use, and slots from m_count on hold null pointers.
// Going from 5 rows to 2 and then to 4 keeps five slots and refills slots 2 and 3.
bool GridCellSet::SetCount(int32_t n)
{
    if (n < 0)
        return false;
    if (n == m_count)
        return true;
    if (n > m_count) {
        // The vectors may already be longer than n after an earlier shrink, so the larger size is
        // taken; resizing to n alone would cut them.
        const size_t capacity = std::max(m_cells.size(), static_cast<size_t>(n));
        // Every new row first, so that a failure leaves the set as it was.
        std::vector<std::unique_ptr<CGridCell>> cells;
        std::vector<std::unique_ptr<CellImageList>> images;
        std::vector<std::unique_ptr<DynamicFormatList>> dynamic;
        std::vector<std::unique_ptr<DataFormatList>> formats;
        for (int32_t i = m_count; i < n; ++i) {
            cells.emplace_back(TryNew<CGridCell>(m_column));
            images.emplace_back(TryNew<CellImageList>());
            dynamic.emplace_back(TryNew<DynamicFormatList>());
            formats.emplace_back(TryNew<DataFormatList>());
            // TryNew reports a failed allocation as null. No member has been touched yet, and the
            // local vectors free what was already created.
            if (!cells.back() || !images.back() || !dynamic.back() || !formats.back())
                return false;
        }
        // Moving the unique_ptrs into larger storage doesn't move the objects they own, so
        // pointers handed out by GetTemplate for existing rows stay valid when the set grows.
        m_cells.resize(capacity);
        m_images.resize(capacity);
        m_dynamic.resize(capacity);
        m_formats.resize(capacity);
        m_shares.resize(capacity, -1);
        m_fixed.resize(capacity, -1);
        m_selectOnEnter.resize(capacity, 0);
        m_spans.resize(capacity, 1);
        m_shown.resize(capacity, 1);
        for (int32_t i = m_count; i < n; ++i) {
            const size_t k = static_cast<size_t>(i - m_count);
            const size_t at = static_cast<size_t>(i);
            m_cells[at] = std::move(cells[k]);
            m_images[at] = std::move(images[k]);
            m_dynamic[at] = std::move(dynamic[k]);
            m_formats[at] = std::move(formats[k]);
            // The layout values are written again because resize fills only slots it adds. A slot
            // reused after a shrink still holds the 0 share and 0 fixed height set in the branch
            // below.
            m_shares[at] = -1;
            m_fixed[at] = -1;
            m_selectOnEnter[at] = 0;
            m_spans[at] = 1;
            m_shown[at] = 1;
        }
    } else {
        for (int32_t i = n; i < m_count; ++i) {
            const size_t at = static_cast<size_t>(i);
            // Frees the dropped row's objects but keeps its slot. Pointers obtained earlier from
            // GetTemplate, GetImageList, GetDynamicFormats or GetFormatList for this row are
            // dangling from here on.
            m_cells[at].reset();
            m_images[at].reset();
            m_dynamic[at].reset();
            m_formats[at].reset();
            m_shares[at] = 0;
            m_fixed[at] = 0;
            m_selectOnEnter[at] = 0;
            m_spans[at] = 1;
            m_shown[at] = 1;
        }
    }
    // Updated last, because both branches above use the old count as a loop bound. Rows with share
    // -1 change height with it, since GetHeight divides by the count.
    m_count = n;
    return true;
}

// The set keeps ownership of the returned cell. Null means that the index names no row.
CGridCell* GridCellSet::GetTemplate(int32_t row) const
{
    const int32_t i = Index(row);
    return i < 0 ? nullptr : m_cells[static_cast<size_t>(i)].get();
}

int32_t GridCellSet::GetTemplateAttribute(int32_t row, int32_t kind) const
{
    // A bad row gives -1 here, where GetStyleValue gives 0. An unknown kind in a valid row still
    // gives 0.
    return Index(row) < 0 ? -1 : GetStyleValue(row, kind);
}

// Common start of the row methods: resolves `row` through Index and returns `fail` from the
// calling method if there is no such row. It declares `i` and `at` in the caller's scope, so it
// needs a variable named `row`, can stand only once per scope and can't be the body of an unbraced
// if.
#define GRID_ROW_OR(fail)                                                                                              \
    const int32_t i = Index(row);                                                                                      \
    if (i < 0)                                                                                                         \
        return fail;                                                                                                   \
    const size_t at = static_cast<size_t>(i)

bool GridCellSet::SetHeightShare(int32_t row, int32_t share)
{
    GRID_ROW_OR(false);
    // Stored without a range check. GetHeight reads it as a percentage of the total height, with
    // -1 standing for an even split.
    m_shares[at] = share;
    return true;
}

int32_t GridCellSet::GetHeightShare(int32_t row) const
{
    GRID_ROW_OR(0);
    return m_shares[at];
}

bool GridCellSet::SetFixedHeight(int32_t row, int32_t height)
{
    GRID_ROW_OR(false);
    m_fixed[at] = height;
    return true;
}

int32_t GridCellSet::GetFixedHeight(int32_t row) const
{
    GRID_ROW_OR(0);
    return m_fixed[at];
}

bool GridCellSet::SetSpan(int32_t row, int32_t span)
{
    GRID_ROW_OR(false);
    m_spans[at] = span;
    return true;
}

int32_t GridCellSet::GetSpan(int32_t row) const
{
    // A bad row gives 0, whereas a new row has span 1.
    GRID_ROW_OR(0);
    return m_spans[at];
}

bool GridCellSet::SetVisible(int32_t row, bool visible)
{
    GRID_ROW_OR(false);
    m_shown[at] = visible ? 1 : 0;
    return true;
}

bool GridCellSet::IsVisible(int32_t row) const
{
    GRID_ROW_OR(false);
    return m_shown[at] != 0;
}

bool GridCellSet::SetSelectOnEnter(int32_t row, bool on)
{
    GRID_ROW_OR(false);
    m_selectOnEnter[at] = on ? 1 : 0;
    return true;
}

bool GridCellSet::GetSelectOnEnter(int32_t row) const
{
    GRID_ROW_OR(false);
    return m_selectOnEnter[at] != 0;
}

// Computes the height anew on each call, so changes to the total height, the row count or a share
// take effect at once. The shown flag plays no part: a hidden row has a height too.
int32_t GridCellSet::GetHeight(int32_t row) const
{
    GRID_ROW_OR(0);
    if (m_fixed[at] > 0)
        return m_fixed[at];
    // The macro has already rejected an empty set, so m_count is at least 1 here. Four rows get 25
    // each; three rows get 33, with the remainder dropped.
    const int32_t share = m_shares[at] == -1 ? 100 / m_count : m_shares[at];
    // Multiplying first keeps the precision: share 33 of total 50 gives 1650 / 100 = 16, while 33
    // / 100 would already be 0.
    return share * m_totalHeight / 100;
}

bool GridCellSet::RowAt(int32_t offset, int32_t* row) const
{
    *row = -1;
    if (m_count <= 0)
        return false;
    // A single row answers for any offset, even one beyond its height.
    if (m_count == 1) {
        *row = 0;
        return true;
    }
    int32_t bottom = 0;
    for (int32_t i = 0; i < m_count; ++i) {
        bottom += GetHeight(i);
        // Heights are added up until the running bottom reaches the offset. With two rows of 50,
        // offset 50 gives row 0 and 51 gives row 1. A negative offset falls in row 0.
        if (offset <= bottom) {
            *row = i;
            return true;
        }
    }
    return false;
}

// Stacks the rows from the top using GetHeight and leaves `out` unwritten when it returns false.
bool GridCellSet::GetRowRect(int32_t row, int32_t x, int32_t y, int32_t w, RECT* out) const
{
    GRID_ROW_OR(false);
    if (!m_shown[at])
        return false;
    int32_t s = 0;
    // Hidden rows above are counted as well, so hiding a row doesn't move the ones below it.
    for (int32_t k = 0; k < i; ++k)
        s += GetHeight(k);
    if (s >= m_totalHeight)
        return false;
    // A span above 1 replaces the given width with the summed widths of that many columns,
    // starting at this column's position. Without a column or grid the given width stays.
    if (m_spans[at] > 1 && m_column && m_column->GetGrid())
        w = m_column->GetGrid()->SumColumnWidths(m_column->GetPosition(), m_spans[at]);
    out->left = x;
    out->right = x + w;
    out->top = y + s;
    // The last row runs to the full total height and so takes up the rounding loss: with total 100
    // and three even rows of 33, it covers 66 to 100. Other rows are clipped at the total: a row
    // of 50 starting at 80 ends at 100.
    out->bottom = i == m_count - 1 ? y + m_totalHeight : y + s + std::min(m_totalHeight - s, GetHeight(i));
    return true;
}

bool GridCellSet::SetCellType(int32_t row, int32_t type, int32_t image, int32_t imageSet, int32_t alignment)
{
    GRID_ROW_OR(false);
    return m_cells[at]->SetCellType(type, image, imageSet, alignment);
}

bool GridCellSet::SetCellTypeByName(int32_t row, const char* name, int32_t image, int32_t imageSet)
{
    // A null name is handled as an empty one. The trimmed text is copied into a string because a
    // view need not end in a zero, which c_str() guarantees.
    const std::string trimmed(name ? TrimBlanks(name) : std::string_view());
    return SetCellType(row, CellTypeFromName(trimmed.c_str()), image, imageSet, -1);
}

int32_t GridCellSet::GetCellType(int32_t row) const
{
    GRID_ROW_OR(kGridCellNone);
    return m_cells[at] ? m_cells[at]->GetCellType() : 0;
}

bool GridCellSet::AddFormat(int32_t row, const char* spec)
{
    GRID_ROW_OR(false);
    return ParseFormatSpec(m_formats[at].get(), spec);
}

// A negative item empties the whole list and succeeds even if there was nothing in it. That
// differs from row indexes, where a negative value means the last one.
bool GridCellSet::RemoveFormat(int32_t row, int32_t item)
{
    GRID_ROW_OR(false);
    DataFormatList* list = m_formats[at].get();
    if (item < 0) {
        list->DeleteAll();
        return true;
    }
    if (item >= list->GetCount())
        return false;
    list->RemoveAt(item);
    return true;
}

DataFormatList* GridCellSet::GetFormatList(int32_t row) const
{
    GRID_ROW_OR(nullptr);
    return m_formats[at].get();
}

bool GridCellSet::SetStyleValue(int32_t row, int32_t kind, int32_t value)
{
    GRID_ROW_OR(false);
    return SetCellStyleValue(&m_cells[at]->m_style, kind, value);
}

int32_t GridCellSet::GetStyleValue(int32_t row, int32_t kind) const
{
    GRID_ROW_OR(0);
    // Passes false to get the whole type byte, including the low bits that SetStyleValue can't
    // change.
    return GetCellStyleValue(m_cells[at]->m_style, kind, false);
}

bool GridCellSet::GetLogFont(int32_t row, LOGFONTA* out) const
{
    GRID_ROW_OR(false);
    if (!out)
        return false;
    *out = m_cells[at]->m_style.font;
    return true;
}

bool GridCellSet::SetLogFont(int32_t row, const LOGFONTA* font)
{
    GRID_ROW_OR(false);
    if (!font)
        return false;
    m_cells[at]->m_style.font = *font;
    // The structure comes from the caller and its face name may fill the array without a
    // terminator, so the last element is forced to zero after the copy.
    m_cells[at]->m_style.font.lfFaceName[LF_FACESIZE - 1] = 0;
    return true;
}

bool GridCellSet::SetFont(int32_t row, const char* name, int32_t points, int32_t bold, int32_t italic,
                          int32_t underline, int32_t strikeOut, int32_t charSet)
{
    GRID_ROW_OR(false);
    SetCellFont(&m_cells[at]->m_style.font, name, points, bold, italic, underline, strikeOut, charSet);
    return true;
}

bool GridCellSet::SetToolTip(int32_t row, const char* text)
{
    GRID_ROW_OR(false);
    return m_cells[at]->m_style.SetToolTip(text);
}

CString GridCellSet::GetToolTip(int32_t row) const
{
    GRID_ROW_OR(CString());
    return CString(m_cells[at]->m_style.toolTip);
}

bool GridCellSet::SetText(int32_t row, const char* text)
{
    GRID_ROW_OR(false);
    return m_cells[at]->SetText(text);
}

CString GridCellSet::GetText(int32_t row) const
{
    GRID_ROW_OR(CString());
    return m_cells[at]->GetText();
}

bool GridCellSet::SetReadOnly(int32_t row, bool readOnly)
{
    GRID_ROW_OR(false);
    m_cells[at]->m_readOnly = readOnly ? 1 : 0;
    return true;
}

bool GridCellSet::IsReadOnly(int32_t row) const
{
    GRID_ROW_OR(false);
    return m_cells[at]->m_readOnly != 0;
}

bool GridCellSet::SetImageCount(int32_t row, int32_t n)
{
    GRID_ROW_OR(false);
    return m_images[at]->SetCount(n);
}

bool GridCellSet::SetImageEntry(int32_t row, int32_t entry, int32_t imageSet, int32_t image, const char* condition,
                                int32_t transparent, int32_t transparentColor)
{
    GRID_ROW_OR(false);
    return m_images[at]->SetEntry(entry, imageSet, image, condition, transparent, transparentColor);
}

bool GridCellSet::AddImageEntry(int32_t row, const char* condition, int32_t imageSet, int32_t image,
                                int32_t transparent, int32_t transparentColor)
{
    GRID_ROW_OR(false);
    return m_images[at]->Append(condition, imageSet, image, transparent, transparentColor);
}

bool GridCellSet::AddDynamicFormat(int32_t row, const DynamicFormatValues& values)
{
    GRID_ROW_OR(false);
    return m_dynamic[at]->Append(values);
}

CellImageList* GridCellSet::GetImageList(int32_t row) const
{
    GRID_ROW_OR(nullptr);
    return m_images[at].get();
}

DynamicFormatList* GridCellSet::GetDynamicFormats(int32_t row) const
{
    GRID_ROW_OR(nullptr);
    return m_dynamic[at].get();
}

bool GridCellSet::ApplyDynamicFormats(int32_t row, CEvaluate* evaluator, DynamicFormatTarget* target,
                                      GridConditionRow* conditionRow) const
{
    GRID_ROW_OR(false);
    return m_dynamic[at]->Apply(evaluator, target, conditionRow);
}

bool GridCellSet::SelectImage(int32_t row, CEvaluate* evaluator, CellPicture* out, GridConditionRow* conditionRow) const
{
    GRID_ROW_OR(false);
    return m_images[at]->SelectImage(evaluator, out, conditionRow);
}

void GridCellSet::SetBorderStyle(int32_t style)
{
    // Runs to m_count and not to the vector's size, because slots left over from a shrink hold
    // null.
    for (int32_t i = 0; i < m_count; ++i)
        for (int side = 0; side < 4; ++side)
            m_cells[static_cast<size_t>(i)]->SetBorderStyle(side, style);
}

// ---- displayed row ----

GridRowCells::GridRowCells(const GridCellSet& data) : m_column(data.GetColumn())
{
    // Each cell is built from its template, in the same order, so subrow i matches template row i.
    // A failed allocation leaves a null slot, which keeps the later subrows at their numbers.
    // Shares, fixed heights, spans and shown flags stay in the GridCellSet.
    for (int32_t i = 0; i < data.GetCount(); ++i)
        m_cells.emplace_back(TryNew<CGridCell>(data.GetTemplate(i)));
}

// Counterpart of GRID_ROW_OR for displayed rows. It overwrites the `subrow` parameter when that is
// negative, and also rejects slots with no cell, which failed allocations and Resize can leave
// behind. Afterwards `cell` refers to the live cell. In an empty row a negative index becomes -1
// and fails.
#define GRID_SUBROW_OR(fail)                                                                                           \
    if (subrow < 0)                                                                                                    \
        subrow = GetCount() - 1;                                                                                       \
    if (subrow < 0 || subrow >= GetCount() || !m_cells[static_cast<size_t>(subrow)])                                   \
        return fail;                                                                                                   \
    CGridCell& cell = *m_cells[static_cast<size_t>(subrow)]

// The row keeps ownership; the pointer is good until Resize drops the cell, Clear runs or the row
// is destroyed.
CGridCell* GridRowCells::GetCell(int32_t subrow) const
{
    GRID_SUBROW_OR(nullptr);
    return &cell;
}

bool GridRowCells::SetPicture(int32_t subrow, int32_t imageSet, int32_t image, int32_t transparent,
                              int32_t transparentColor)
{
    GRID_SUBROW_OR(false);
    cell.m_style.imageSet = imageSet;
    cell.m_style.image = image;
    // Narrowed to a byte, so only the low eight bits survive: 256 would be stored as 0.
    cell.m_style.transparent = static_cast<uint8_t>(transparent);
    cell.m_style.transparentColor = transparentColor;
    return true;
}

bool GridRowCells::SetLogFont(int32_t subrow, const LOGFONTA* font)
{
    GRID_SUBROW_OR(false);
    if (!font)
        return false;
    cell.m_style.font = *font;
    cell.m_style.font.lfFaceName[LF_FACESIZE - 1] = 0;
    return true;
}

bool GridRowCells::GetLogFont(int32_t subrow, LOGFONTA* out) const
{
    GRID_SUBROW_OR(false);
    if (!out)
        return false;
    *out = cell.m_style.font;
    return true;
}

bool GridRowCells::SetFont(int32_t subrow, const char* name, int32_t points, int32_t bold, int32_t italic,
                           int32_t underline, int32_t strikeOut, int32_t charSet)
{
    GRID_SUBROW_OR(false);
    SetCellFont(&cell.m_style.font, name, points, bold, italic, underline, strikeOut, charSet);
    return true;
}

bool GridRowCells::SetStyleValue(int32_t subrow, int32_t kind, int32_t value)
{
    GRID_SUBROW_OR(false);
    return SetCellStyleValue(&cell.m_style, kind, value);
}

int32_t GridRowCells::GetStyleValue(int32_t subrow, int32_t kind) const
{
    GRID_SUBROW_OR(0);
    // Passes true, so the cell type comes back without its low four bits, unlike
    // GridCellSet::GetStyleValue.
    return GetCellStyleValue(cell.m_style, kind, true);
}

bool GridRowCells::SetFormatList(int32_t subrow, DataFormatList* list)
{
    GRID_SUBROW_OR(false);
    // Keeps the pointer itself and makes no copy of the list. AddFormat and RemoveFormat then edit
    // that same list, so a change shows wherever else it is used. Null is accepted and makes both
    // of those fail.
    cell.m_style.formats = list;
    return true;
}

bool GridRowCells::AddFormat(int32_t subrow, const char* spec)
{
    GRID_SUBROW_OR(false);
    // The style holds the list as pointer to const, hence the cast before parsing into it. Without
    // a list the spec isn't parsed at all.
    return cell.m_style.formats && ParseFormatSpec(const_cast<DataFormatList*>(cell.m_style.formats), spec);
}

bool GridRowCells::RemoveFormat(int32_t subrow, int32_t item)
{
    GRID_SUBROW_OR(false);
    auto* list = const_cast<DataFormatList*>(cell.m_style.formats);
    if (!list)
        return false;
    if (item < 0) {
        list->DeleteAll();
        return true;
    }
    if (item >= list->GetCount())
        return false;
    list->RemoveAt(item);
    return true;
}

bool GridRowCells::SetToolTip(int32_t subrow, const char* text)
{
    GRID_SUBROW_OR(false);
    return cell.m_style.SetToolTip(text);
}

CString GridRowCells::GetToolTip(int32_t subrow) const
{
    GRID_SUBROW_OR(CString());
    return CString(cell.m_style.toolTip);
}

bool GridRowCells::SetText(int32_t subrow, const char* text)
{
    GRID_SUBROW_OR(false);
    return cell.SetText(text);
}

CString GridRowCells::GetText(int32_t subrow) const
{
    GRID_SUBROW_OR(CString());
    return cell.GetText();
}

void GridRowCells::SetBorderStyle(int32_t style)
{
    // Empty slots are skipped here, since this loop doesn't go through the subrow macro.
    for (auto& cell : m_cells)
        if (cell)
            for (int side = 0; side < 4; ++side)
                cell->SetBorderStyle(side, style);
}

bool GridRowCells::Resize(int32_t n)
{
    if (n < 0)
        return false;
    // Added slots hold null, so the subrow methods fail for them. After growing, a negative index
    // names the last slot, which is such an empty one.
    m_cells.resize(static_cast<size_t>(n));
    return true;
}

void GridRowCells::Clear()
{
    m_cells.clear();
}

#undef GRID_ROW_OR
#undef GRID_SUBROW_OR
