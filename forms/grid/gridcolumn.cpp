// A grid column: its texts by subrow, its row sets and displayed rows,
// and the values of a displayed row.
#include "forms/grid/gridcolumn.h"

#include <algorithm>
#include <cstring>

#include "core/cursor/datacursor.h"
#include "core/value/evalvalue.h"
#include "forms/grid/columndesc.h"
#include "forms/grid/gridctrl.h"
#include "forms/grid/gridnumbercondition.h"
#include "platform/kernel/trynew.h"
#include "script/evaluate.h"

// Holds one column of the grid: a header row set, a data row set whose templates stand for the
// subrows, and a set of cells per displayed row built from the data set. Subrow texts are stored
// first and run or looked up later by ComputeValue; ComputeStyle then starts from the template's
// style and lays the dynamic formats over it. FillRowCells applies that pair to a displayed row
// and BuildRowText to a scratch cell, both reading the cursor's current record, so the cursor must
// be positioned beforehand. The subrow count, the templates and the displayed cells have to agree,
// which is why SetRowCount changes them together.
GridColumn::GridColumn(CGridCtrl* grid, int32_t position) : m_order(position), m_grid(grid), m_position(position)
{
    m_data = std::make_unique<GridCellSet>(1, this);
    m_header = std::make_unique<GridCellSet>(1, this);
    if (grid) {
        m_data->SetLogFont(0, &grid->m_font);
        m_header->SetLogFont(0, &grid->m_font);
        m_headerHeight = grid->GetHeaderHeight();
        m_rowHeight = grid->GetRowHeight();
    }
    m_header->SetTotalHeight(m_headerHeight);
    m_data->SetTotalHeight(m_rowHeight);
    // m_subrowCount starts at 1, so the vector needs its first entry before SubrowAt(0) can
    // answer.
    m_subrows.push_back(std::make_unique<Subrow>());
    if (CGridCell* cell = m_data->GetTemplate(0))
        cell->m_style.formats = m_data->GetFormatList(0);
    if (CGridCell* cell = m_header->GetTemplate(0))
        cell->m_style.formats = m_header->GetFormatList(0);
    // Comes last because displayed rows are built from *m_data, which must have its font, height
    // and formats by then.
    SetDisplayedRowCount(grid ? grid->GetDisplayedRowCount() : 0);
}

GridColumn::~GridColumn() = default;

bool GridColumn::ApplyDescription(const char* text, CMetaData* metadata)
{
    ColumnDescriptionReader reader(this, metadata);
    return reader.Read(text);
}

GridColumn::Subrow* GridColumn::SubrowAt(int32_t subrow) const
{
    // Both bounds are tested because SetRowCount resizes the vector before it updates
    // m_subrowCount.
    return subrow >= 0 && subrow < m_subrowCount && static_cast<size_t>(subrow) < m_subrows.size()
               ? m_subrows[static_cast<size_t>(subrow)].get()
               : nullptr;
}

GridProgram* GridColumn::ProgramOf(Subrow& subrow, int32_t kind)
{
    switch (kind) {
    case kTextExpression: return &subrow.expression;
    case kTextPrintExpression: return &subrow.printExpression;
    case kTextTextExpression: return &subrow.textExpression;
    default: return nullptr;
    }
}

bool GridColumn::SetExpressionText(int32_t kind, int32_t subrow, const char* text)
{
    Subrow* s = SubrowAt(subrow);
    if (!s || kind < 1 || kind > 12)
        return false;
    // Kinds count from 1 and the array from 0, so kind 9 lands in texts[8]. Kinds 13 and 14 are
    // numbers and are refused above; SetSubrowInt takes them.
    s->texts[kind - 1] = text ? text : "";
    // Text and program must change together: ComputeValue tests the text for emptiness but runs
    // the program.
    if (GridProgram* program = ProgramOf(*s, kind))
        program->Set(text);
    if (kind == kTextValidEvent)
        s->valid.Set(text);
    return true;
}

GridCheck* GridColumn::GetValidCheck(int32_t subrow)
{
    // The check lives inside the Subrow, so the pointer dies when SetRowCount drops that subrow.
    Subrow* s = SubrowAt(subrow);
    return s ? &s->valid : nullptr;
}

CString GridColumn::GetExpressionText(int32_t kind, int32_t subrow) const
{
    const Subrow* s = SubrowAt(subrow);
    if (!s || kind < 1 || kind > 12)
        return CString();
    return s->texts[kind - 1];
}

bool GridColumn::SetSubrowInt(int32_t kind, int32_t subrow, int32_t value)
{
    Subrow* s = SubrowAt(subrow);
    if (!s || (kind != kIntSourceType && kind != kIntSelectType))
        return false;
    (kind == kIntSourceType ? s->sourceType : s->selectType) = value;
    return true;
}

int32_t GridColumn::GetSubrowInt(int32_t kind, int32_t subrow) const
{
    const Subrow* s = SubrowAt(subrow);
    if (!s || (kind != kIntSourceType && kind != kIntSelectType))
        return 0;
    return kind == kIntSourceType ? s->sourceType : s->selectType;
}

bool GridColumn::GetSelectSource(int32_t subrow, int32_t* type, CString* source, CString* description,
                                 CString* result) const
{
    const Subrow* s = SubrowAt(subrow);
    // On failure the four outputs are left untouched.
    if (!s)
        return false;
    *type = s->sourceType;
    *source = s->texts[kTextSource - 1];
    *description = s->texts[kTextSourceDescr - 1];
    *result = s->texts[kTextSourceResult - 1];
    return true;
}

bool GridColumn::SetSelectSource(int32_t subrow, int32_t type, const char* source, const char* description,
                                 const char* result)
{
    Subrow* s = SubrowAt(subrow);
    if (!s)
        return false;
    // These texts can be written directly, without SetExpressionText, because kinds 10 to 12 have
    // no compiled program to keep in step.
    s->sourceType = type;
    s->texts[kTextSource - 1] = source ? source : "";
    s->texts[kTextSourceDescr - 1] = description ? description : "";
    s->texts[kTextSourceResult - 1] = result ? result : "";
    return true;
}

int32_t GridColumn::GetPrecision(int32_t subrow) const
{
    const Subrow* s = SubrowAt(subrow);
    // 0 means either no such subrow or a precision that was never set.
    return s ? s->precision : 0;
}

bool GridColumn::SetPrecision(int32_t subrow, int32_t precision)
{
    Subrow* s = SubrowAt(subrow);
    if (!s)
        return false;
    s->precision = precision;
    return true;
}

void GridColumn::SetHeaderHeight(int32_t height)
{
    // The member and the row set must hold the same height: GetCellRect starts the data rows at
    // the member, while header rectangles come from the set.
    m_headerHeight = height;
    m_header->SetTotalHeight(height);
}

void GridColumn::SetRowHeight(int32_t height)
{
    m_rowHeight = height;
    m_data->SetTotalHeight(height);
}

void GridColumn::SetGridLines(int32_t style)
{
    m_header->SetBorderStyle(style);
    m_data->SetBorderStyle(style);
    // Rows already built have cells of their own and must be told one by one.
    for (int32_t i = 0; i < m_displayedCount; ++i)
        if (m_displayed[static_cast<size_t>(i)])
            m_displayed[static_cast<size_t>(i)]->SetBorderStyle(style);
}

bool GridColumn::SetHeaderCount(int32_t n)
{
    if (n < 1)
        return false;
    if (n == m_headerCount)
        return true;
    // Read before SetCount so that only the added rows are initialised: going from 1 to 3 sets up
    // rows 1 and 2, and shrinking skips the loop.
    const int32_t old = m_header->GetCount();
    if (!m_header->SetCount(n))
        return false;
    for (int32_t i = old; i < n; ++i) {
        if (m_grid)
            m_header->SetLogFont(i, &m_grid->m_font);
        m_header->GetTemplate(i)->m_style.formats = m_header->GetFormatList(i);
    }
    // Changed only once the row set has grown or shrunk, since the painting loops run up to this
    // count.
    m_headerCount = n;
    return true;
}

bool GridColumn::SetRowCount(int32_t n)
{
    if (n <= 0)
        return false;
    if (n == m_subrowCount)
        return true;
    const int32_t old = m_data->GetCount();
    if (!m_data->SetCount(n))
        return false;
    for (int32_t i = old; i < n; ++i) {
        if (m_grid)
            m_data->SetLogFont(i, &m_grid->m_font);
        m_data->GetTemplate(i)->m_style.formats = m_data->GetFormatList(i);
    }
    // Growing from 1 to 3 leaves entries 1 and 2 null until the loop fills them; shrinking
    // destroys the surplus subrows with their texts and programs.
    const size_t before = m_subrows.size();
    m_subrows.resize(static_cast<size_t>(n));
    for (size_t i = before; i < m_subrows.size(); ++i) {
        m_subrows[i].reset(TryNew<Subrow>());
        if (!m_subrows[i]) {
            // Cuts off the null entry and those after it, so the vector holds no null subrow when
            // the call fails.
            m_subrows.resize(i);
            return false;
        }
    }
    m_subrowCount = n;
    // Every displayed row again with n cells.
    const int32_t displayed = m_displayedCount;
    // SetDisplayedRowCount creates only missing rows, so rows with the old number of cells would
    // survive without this. The count goes to 0 as well, so that GetRowCells finds nothing if the
    // rebuild fails.
    m_displayed.clear();
    m_displayedCount = 0;
    return SetDisplayedRowCount(displayed);
}

bool GridColumn::SetDisplayedRowCount(int32_t n)
{
    if (n < 0 || !m_data)
        return false;
    if (n < m_displayedCount) {
        // Destroys the rows from n on; pointers to them from GetRowCells are no longer valid.
        m_displayed.resize(static_cast<size_t>(n));
    } else {
        if (m_displayed.size() < static_cast<size_t>(n))
            m_displayed.resize(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            if (!m_displayed[static_cast<size_t>(i)]) {
                m_displayed[static_cast<size_t>(i)].reset(TryNew<GridRowCells>(*m_data));
                // The count keeps its old value on failure, while rows made so far stay in the
                // vector for the next call. Going from 5 to 8 and failing at row 6 leaves 5
                // displayed rows, with row 5 already built.
                if (!m_displayed[static_cast<size_t>(i)])
                    return false;
            }
    }
    m_displayedCount = n;
    return true;
}

GridRowCells* GridColumn::GetRowCells(int32_t row) const
{
    // Tested against the count and not the vector's size, which can be larger after a failed
    // growth.
    return row >= 0 && row < m_displayedCount ? m_displayed[static_cast<size_t>(row)].get() : nullptr;
}

CGridCell* GridColumn::GetDisplayedCell(int32_t row, int32_t subrow, bool header) const
{
    // Header cells are the templates themselves, so row is ignored here and a change to the cell
    // changes the template.
    if (header)
        return subrow >= 0 ? m_header->GetTemplate(subrow) : nullptr;
    GridRowCells* cells = GetRowCells(row);
    return cells && subrow >= 0 ? cells->GetCell(subrow) : nullptr;
}

bool GridColumn::GetHeaderCellRect(int32_t row, RECT* out) const
{
    return m_header->GetRowRect(row, m_x, 0, m_width, out);
}

bool GridColumn::GetCellRect(int32_t row, int32_t subrow, RECT* out) const
{
    // The upper limit is the count itself, so a row past the end gives the place just below the
    // last one. With a header of 20, rows of 18 and 10 displayed rows, row 50 becomes 10 and
    // starts at 20 + 180 = 200.
    row = std::clamp(row, 0, m_displayedCount);
    return m_data->GetRowRect(subrow, m_x, m_headerHeight + row * m_rowHeight, m_width, out);
}

bool GridColumn::HitTest(int32_t y, bool* header, int32_t* row, int32_t* subrow) const
{
    *header = false;
    *row = -1;
    *subrow = -1;
    if (y <= m_headerHeight) {
        *header = true;
        return m_header->RowAt(y, subrow);
    }
    // Keeps the division below from dividing by zero when no row height is set.
    const int32_t height = m_rowHeight > 0 ? m_rowHeight : 1;
    // With a header of 20 and rows of 18, y = 57 gives 37 / 18 = row 2, and the remaining 1 is the
    // offset in which the subrow is looked up.
    const int32_t displayed = (y - m_headerHeight) / height;
    if (displayed >= m_displayedCount)
        return false;
    *row = displayed;
    return m_data->RowAt((y - m_headerHeight) - displayed * height, subrow);
}

// ---- values ----

void GridColumn::ComputeValue(CGridCell* cell, int32_t subrow, CEvaluate* evaluator, bool printing)
{
    // The index is not checked here; FillRowCells and BuildRowText pass only values below
    // m_subrowCount.
    Subrow& s = *m_subrows[static_cast<size_t>(subrow)];
    CEvalValue value;
    // When printing, a print expression replaces everything below: neither the field nor the text
    // expression is consulted. An error puts its message in the cell's text and leaves the typed
    // value as it was.
    if (printing && !s.texts[kTextPrintExpression - 1].IsEmpty()) {
        if (!s.printExpression.Run(evaluator, &value)) {
            cell->SetText(GridErrorText(evaluator).GetText());
            return;
        }
        CString text;
        value.Format(text);
        cell->SetValue(value);
        cell->SetText(text.GetText());
        return;
    }
    const CString& field = s.texts[kTextFieldName - 1];
    // An expression wins over a field name; the cursor is read only when there is a field name and
    // no expression.
    if (!s.texts[kTextExpression - 1].IsEmpty() || field.IsEmpty()) {
        if (!s.expression.Run(evaluator, &value)) {
            cell->SetText(GridErrorText(evaluator).GetText());
            return;
        }
        cell->SetValue(value);
    } else {
        CDataCursor* cursor = m_grid ? m_grid->GetDataCursor() : nullptr;
        // Without a grid, a cursor or a matching field, the freshly constructed value is stored,
        // so the previous record's value does not remain in the cell.
        const int i = cursor ? cursor->FindField(field.GetText()) : -1;
        if (i >= 0)
            cursor->GetFieldValue(i, value);
        cell->SetValue(value);
    }
    // Changes only what is shown. If the field gives 3 and the text expression gives "Three", the
    // cell displays "Three" and its typed value is still 3.
    if (!s.texts[kTextTextExpression - 1].IsEmpty()) {
        CEvalValue text;
        if (!s.textExpression.Run(evaluator, &text)) {
            cell->SetText(GridErrorText(evaluator).GetText());
            return;
        }
        CString shown;
        text.Format(shown);
        cell->SetText(shown.GetText());
    }
}

void GridColumn::ComputeStyle(CGridCell* cell, int32_t subrow, CEvaluate* evaluator)
{
    const CGridCell* model = m_data->GetTemplate(subrow);
    if (!model)
        return;
    CellStyle& style = cell->m_style;
    const CellStyle& from = model->m_style;
    // Starts from the template and not from the cell's present style; otherwise a format that
    // matched an earlier record would stick to the row.
    DynamicFormatTarget target;
    target.backColor = from.backColor;
    target.foreColor = from.foreColor;
    target.alignment = from.alignment;
    target.cellType = from.cellType & 0xF0;
    target.readOnly = 0;
    target.font = from.font;
    target.format = from.formats;
    // The cell's conditions look at the evaluator and read the row once.
    GridConditionRow conditionRow;
    m_data->ApplyDynamicFormats(subrow, evaluator, &target, &conditionRow);
    style.backColor = target.backColor;
    style.foreColor = target.foreColor;
    style.alignment = static_cast<uint8_t>(target.alignment);
    // The high four bits come from the formats and the low four stay the cell's own: a target of
    // 0x30 and a cell type of 0x12 give 0x32.
    style.cellType = static_cast<uint8_t>((target.cellType & 0xF0) | (style.cellType & 0x0F));
    style.font = target.font;
    style.formats = target.format;
    // The picture fields are not part of the target, so they are reset from the template here and
    // replaced below only if SelectImage finds a picture.
    style.image = from.image;
    style.imageSet = from.imageSet;
    style.transparent = from.transparent;
    style.transparentColor = from.transparentColor;
    style.stretch = from.stretch;
    cell->m_readOnly = target.readOnly ? 1 : 0;
    CellPicture picture;
    if (m_data->SelectImage(subrow, evaluator, &picture, &conditionRow)) {
        style.imageSet = picture.imageSet;
        style.image = picture.image;
        style.transparent = static_cast<uint8_t>(picture.transparent);
        style.transparentColor = picture.transparentColor;
    }
}

bool GridColumn::FillRowCells(int32_t row, CEvaluate* evaluator, bool printing, HRGN clip, int32_t x, int32_t y)
{
    GridRowCells* cells = GetRowCells(row);
    if (!cells)
        return false;
    for (int32_t i = 0; i < m_subrowCount; ++i) {
        CGridCell* cell = cells->GetCell(i);
        // Subrows before this one have already been filled when the call returns false.
        if (!cell || !m_data->GetTemplate(i))
            return false;
        RECT rect{};
        const bool placed = m_data->GetRowRect(i, x, y, m_width, &rect);
        // A cell outside the clip region is skipped and keeps its earlier value and style, yet the
        // call still succeeds. When printing, or without a clip region, each subrow is computed
        // even if it has no rectangle.
        if (!printing && clip && (!placed || !RectInRegion(clip, &rect)))
            continue;
        ComputeValue(cell, i, evaluator, printing);
        ComputeStyle(cell, i, evaluator);
    }
    return true;
}

CString GridColumn::BuildRowText(CEvaluate* evaluator, int32_t subrow)
{
    CString out;
    // A script run for a value may ask for a row text again: that one
    // takes a cell of its own.
    const CGridCell* const none = nullptr;
    std::unique_ptr<CGridCell> own;
    CGridCell* cell = nullptr;
    if (!m_textCellBusy) {
        if (!m_textCell)
            m_textCell = std::make_unique<CGridCell>(none);
        cell = m_textCell.get();
        m_textCellBusy = true;
    } else {
        own = std::make_unique<CGridCell>(none);
        cell = own.get();
    }
    for (int32_t i = 0; i < m_subrowCount; ++i) {
        // A negative subrow asks for all of them; one past the last matches nothing and gives an
        // empty string.
        if (subrow >= 0 && i != subrow)
            continue;
        // Copying the template anew clears what the previous subrow left in the shared cell.
        if (const CGridCell* source = m_data->GetTemplate(i))
            *cell = *source;
        else
            *cell = CGridCell(none);
        ComputeValue(cell, i, evaluator, false);
        ComputeStyle(cell, i, evaluator);
        // The space is added even when no text follows, so a subrow showing "A" and then a binary
        // one give " A ".
        out += " ";
        const CBTreeNode* value = cell->GetTypedValue();
        if (value && value->type != CBTreeNode::kBinary)
            out += cell->GetText();
    }
    // Only the call that took the shared cell releases it; a nested call with its own cell must
    // leave the flag set for the outer one.
    if (!own)
        m_textCellBusy = false;
    return out;
}
