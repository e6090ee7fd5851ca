// Editing grid cells: the edit parameters offered to the owner, the
// in-place editor, the actions of cells that are not typed into (a
// logical picture, the selection window, the calendar, a custom choice),
// the end of an edit with the move it asks for, and the value message.
#include <algorithm>
#include <cmath>

#include "core/base/object.h"
#include "core/cursor/datacursor.h"
#include "core/formats/dataformat.h"
#include "core/value/evalvalue.h"
#include "core/value/fieldtype.h"
#include "forms/controls/calendar.h"
#include "forms/grid/gridcell.h"
#include "forms/grid/gridctrl.h"
#include "forms/grid/inplaceedit.h"
#include "platform/window/commctrl.h"
#include "platform/window/winuser.h"

namespace {

// Both functions are null until a library plugs itself in, and OpenCellSelection refuses to open
// anything until then.
GridSelectionWindowHooks g_selectionHooks;

bool IsTextField(int32_t type)
{
    return FieldTraits(type).kind == FieldKind::kText;
}

bool IsNavigationKey(int32_t key)
{
    // The range covers Page Up, Page Down, End, Home and the four arrows, 33 to 40. Enter and Esc
    // are outside it, so they end an edit without opening the next one.
    return key == VK_TAB || (key >= VK_PRIOR && key <= VK_DOWN);
}

// The decimals the editor shows a number with: the column's own precision,
// else those of the display format the value takes, else the fewest (at
// most 8) that show the value as it is.
int32_t EditorDecimals(int32_t columnPrecision, const DataFormatList* formats, const CEvalValue& value)
{
    // A precision of 0 counts as not set and leaves the choice to the format or to the value.
    if (columnPrecision > 0)
        return columnPrecision;
    const double x = value.GetDouble();
    if (const DataFormatItem* format = ChooseNumberFormat(formats, x))
        return std::clamp(format->precision, 0, 8);
    int32_t decimals = 0;
    // Multiplies by ten until the number is whole within a tolerance that grows with its size.
    // 12.25 is tried as 12.25, 122.5 and 1225, which gives 2 decimals; a whole number gives 0.
    for (double scaled = std::fabs(x); decimals < 8; ++decimals, scaled *= 10)
        if (std::fabs(scaled - std::round(scaled)) < 1e-7 * std::max(1.0, scaled))
            break;
    return decimals;
}

}  // namespace

void SetGridSelectionWindowHooks(const GridSelectionWindowHooks& hooks)
{
    g_selectionHooks = hooks;
}

const GridSelectionWindowHooks& GetGridSelectionWindowHooks()
{
    return g_selectionHooks;
}

// Fills one parameter block for two uses: the editor inside the cell, or a selection window when
// forSelection is set. It returns false, leaving params untouched, when the column or the cell
// cannot be found.
bool CGridCtrl::FillEditParams(const GridCellAddress& address, bool forSelection, GridEditParams* params)
{
    GridColumn* column = FindColumn(address.columnId);
    CGridCell* cell = GetCell(address);
    if (!column || !cell)
        return false;
    params->owner = this;
    params->dataSource = m_dataSource;
    params->formMetadata = m_metadata;
    params->evaluator = m_evaluator;
    params->row = address.row;
    params->subrow = address.subrow;
    params->columnId = address.columnId;
    RECT rect{};
    GetCellClientRect(address, &rect);
    if (forSelection) {
        // The window hangs from the cell's bottom edge, in screen coordinates, with the cell's
        // width. A cell 80 wide and 20 high gives a rectangle 80 by 22 that starts at its lower
        // left corner.
        const int32_t height = rect.bottom - rect.top;
        POINT topLeft{rect.left, rect.bottom};
        if (GetSafeHwnd())
            ClientToScreen(m_hWnd, &topLeft);
        params->screenRect = RECT{topLeft.x, topLeft.y, topLeft.x + (rect.right - rect.left), topLeft.y + height + 2};
        params->hasFont = true;
        params->font = cell->m_style.font;
        params->initialChar = 0;
        params->mode = 2;
    } else {
        // The editor's rectangle stays in client coordinates and is two pixels taller than the
        // cell.
        rect.bottom += 2;
        params->screenRect = rect;
        // The value has to be read before the precision, because EditorDecimals may derive the
        // decimals from it.
        cell->GetValue(&params->value);
        params->precision = EditorDecimals(column->GetPrecision(address.subrow), cell->m_style.formats, params->value);
        params->mode = 1;
    }
    params->style = 0;
    params->controlId = kGridEditControlId;
    column->GetSelectSource(address.subrow, &params->sourceKind, &params->sourceText, &params->viewDescription,
                            &params->resultExpression);
    // The code and the name of a reference from the record's fields.
    const int32_t position = address.row >= 0 && address.row < GetDisplayedRowCount()
                                 ? m_rows[static_cast<size_t>(address.row)].position
                                 : -1;
    if (m_cursor && position >= 0 && position < m_cursor->GetRecordCount()) {
        // The cursor stays on this record afterwards; the previous position is not restored here.
        m_cursor->Go(position, true);
        const CString fieldName = column->GetFieldName(address.subrow);
        const int32_t field = IsAbsentText(fieldName.GetText()) ? -1 : m_cursor->FindField(fieldName.GetText());
        // Starts as true, so without a text code field the name is treated as blank as well.
        bool codeBlank = true;
        if (field >= 0 && IsTextField(m_cursor->GetFieldType(field))) {
            params->initialCode = m_cursor->GetText(field);
            codeBlank = IsAbsentText(params->initialCode.GetText());
        }
        const CString textName = column->GetTextFieldName(address.subrow);
        const int32_t textField = IsAbsentText(textName.GetText()) ? -1 : m_cursor->FindField(textName.GetText());
        if (textField >= 0 && IsTextField(m_cursor->GetFieldType(textField))) {
            // A name without a code is not shown: a record with a blank code offers an empty name
            // even if its name field holds text.
            const CString name = codeBlank ? CString() : m_cursor->GetText(textField);
            if (forSelection) {
                if (!codeBlank)
                    params->initialText = name;
            } else {
                // For the editor the name replaces the cell's value read above, so the user types
                // over the name and not the code.
                params->value.SetCString(name);
            }
        }
    }
    params->branchList = m_branchList;
    // The selection window sends the chosen text back to the grid with this message.
    params->resultMessage = m_registeredMessages[0];
    COLORREF text = 0;
    COLORREF back = 0;
    BlendSelectedColors(cell->m_style, &text, &back);
    params->textColor = text;
    params->backColor = back;
    params->selBackColor = m_selectedLinesColor;
    params->selTextColor = static_cast<COLORREF>(-1);
    params->imageList = GetImageList();
    params->ownerKeys = 1;
    return true;
}

// The selection window shares this control identifier, so the child found by it is accepted only
// when it really is an in-place editor.
CInPlaceEdit* CGridCtrl::OpenEditor() const
{
    HWND child = m_hWnd ? ::GetDlgItem(m_hWnd, kGridEditControlId) : nullptr;
    auto* editor = child ? dynamic_cast<CInPlaceEdit*>(CGWnd::FromHandle(child)) : nullptr;
    // An editor whose edit ended stays until its window closes.
    return editor && IsLiveObject(editor) && !editor->Ended() ? editor : nullptr;
}

// Opens the editor in a cell after asking twice, first CanEditCell and then the owner's message.
// False means that no editor opened and no character was passed on.
bool CGridCtrl::BeginEdit(const GridCellAddress& address, int32_t initialChar)
{
    HideToolTip();
    // An edit never begins inside another: a character typed ahead that
    // reached the grid goes on into the open editor, anything else starts
    // nothing.
    if (CInPlaceEdit* open = OpenEditor()) {
        // Codes below 32 are not typed characters; 1, for example, stands for an edit begun
        // without one.
        if (initialChar < 32 || !open->m_hWnd) {
            m_errorText = "Ячейка уже редактируется.";
            return false;
        }
        // Characters from 128 up are sent as an input method would deliver them, the rest as
        // ordinary ones. Code 65 goes as WM_CHAR and code 200 as WM_IME_CHAR.
        SendMessageA(open->m_hWnd, initialChar >= 128 ? WM_IME_CHAR : WM_CHAR, static_cast<WPARAM>(initialChar & 0xFF),
                     0);
        return true;
    }
    GridColumn* column = FindColumn(address.columnId);
    RECT rect{};
    if (!column || address.header || address.fixed || !IsCellEditable(address) || !IsCellShown(address) ||
        !GetCellClientRect(address, &rect)) {
        m_errorText = "Ячейка не редактируется.";
        return false;
    }
    // The grid is tested after the call as well, because it may have been closed while permission
    // was being asked.
    if (!CanEditCell(address.row, address.subrow, address.columnId, false, false, 2) || !IsLiveObject(this))
        return false;
    CGridCell* cell = GetCell(address);
    if (!cell)
        return false;
    GridEditParams params;
    if (!FillEditParams(address, false, &params))
        return false;
    // Set after FillEditParams, which leaves the default of 1 in place for the editor.
    params.initialChar = initialChar;
    // The message goes out before the editor exists, and the owner gets a pointer to params, so it
    // can adjust them. An answer of -1 forbids the edit.
    if (SendToOwner(m_registeredMessages[3], 0, reinterpret_cast<LPARAM>(&params)) == -1 || !IsLiveObject(this))
        return false;
    // The owner may have changed the record but not the cell it names.
    cell = GetCell(address);
    if (!cell || !cell->BeginEdit(&params))
        return false;
    // The grid counts as editing only once the cell has opened its editor, so the failures above
    // leave no state to undo.
    m_editing = true;
    m_editCell = cell;
    return true;
}

bool CGridCtrl::IsEditing() const
{
    return m_editing;
}

void CGridCtrl::EndEditing()
{
    CGridCell* cell = m_editCell;
    // The cell must still be one of the displayed cells.
    if (cell && cell->m_editing && GetCell(m_currentCell) == cell)
        cell->EndEdit();
    else if (cell)
        for (const auto& column : m_columns)
            for (int32_t row = 0; row < column->GetDisplayedRowCount(); ++row)
                for (int32_t s = 0; s < column->GetSubrowCount(); ++s)
                    if (column->GetDisplayedCell(row, s, false) == cell) {
                        // Reached when the edited cell is no longer the current one but is still
                        // found among the displayed cells by its address.
                        cell->EndEdit();
                        // Moving row to its limit ends the row loop, since the break leaves only
                        // the loop over subrows.
                        row = column->GetDisplayedRowCount();
                        break;
                    }
    if (!IsLiveObject(this))
        return;
    // OnEditEnd clears the same two fields; doing it here too covers an edit that ended without a
    // notification.
    m_editing = false;
    m_editCell = nullptr;
}

// Carries out the action of a cell that is not typed into: toggles a picture, or opens a selection
// window, a calendar or the owner's choice. True means the action was started, not that a value
// was stored.
bool CGridCtrl::ActivateCell(const GridCellAddress& address)
{
    HideToolTip();
    if (address.header || address.fixed || !IsCellEditable(address) || !IsCellShown(address))
        return false;
    if (!CanEditCell(address.row, address.subrow, address.columnId, false, false, 1) || !IsLiveObject(this))
        return false;
    GridColumn* column = FindColumn(address.columnId);
    const GridDisplayedRow* displayed = GetDisplayedRow(address.row);
    if (!column || !displayed || !displayed->valid || !m_cursor || IsCellReadOnly(column, address.row, address.subrow))
        return false;
    m_cursor->Go(displayed->position, true);
    // If the cursor did not arrive at the displayed row's record, nothing is done, so that another
    // record is not changed.
    if (m_cursor->GetPosition() != displayed->position)
        return false;
    const CString fieldName = column->GetFieldName(address.subrow);
    const int32_t field = IsAbsentText(fieldName.GetText()) ? -1 : m_cursor->FindField(fieldName.GetText());
    if (field < 0)
        return false;
    CEvalValue value;
    m_cursor->GetFieldValue(field, value);
    const CGridCell* cell = GetCell(address);
    const int32_t cellType = cell ? cell->GetCellType() : kGridCellNone;
    if (cellType == kGridCellImage) {
        // Only a logical field is toggled, true becoming 0 and anything else 1. Other kinds go on
        // to validation with the value they had.
        if (FieldTraits(m_cursor->GetFieldType(field)).kind == FieldKind::kLogical)
            value.SetLogical(value.IsTrue() ? 0 : 1);
        if (!ValidateFieldValue(GetColumnIndexById(address.columnId), address.row, address.subrow, value) || !m_cursor)
            return false;
        // Validation may have moved the cursor, so it is put back on the record before the value
        // is written.
        m_cursor->Go(displayed->position, true);
        m_cursor->SetValue(field, value);
        RefreshCurrentRow();
        return true;
    }
    if (cellType != kGridCellSelectBox)
        return false;
    switch (GetSubrowSelectType(address.subrow, address.columnId)) {
    case kSelectChar:
    case kSelectCharNoDialog: {
        // Bits 16 and 128 are ignored when the kind is compared: 18 counts as 2 and 132 as 4, and
        // both open the window, while 17 counts as 1 and does not.
        const int32_t kind = column->GetSourceType(address.subrow) & ~(16 | 128);
        if (kind == 2 || kind == 4 || kind == 8)
            return OpenCellSelection(address);
        return false;
    }
    case kSelectDate: {
        if (!value.IsDate())
            return false;
        // The calendar opens at the mouse pointer, not at the cell. The grid does not wait for it:
        // the date arrives later by the registered message.
        POINT at{};
        GetCursorPos(&at);
        const CDateTime date = value.GetDate();
        // The calendar deletes itself when it closes.
        auto* calendar = new CCalendar(this, at.x, at.y, &date, m_registeredMessages[0], GetBackColor());
        (void)calendar;
        return true;
    }
    case kSelectCustom:
        // The owner chooses; nothing is stored until its value message.
        SelectCellAt(address.row, address.columnId, address.subrow);
        return true;
    default: return false;
    }
}

// Opens the selection window and waits until it closes. The chosen value is not returned; it comes
// through the result message given in the parameters.
bool CGridCtrl::OpenCellSelection(const GridCellAddress& address)
{
    RECT rect{};
    if (!FindColumn(address.columnId) || !IsCellEditable(address) || !IsCellShown(address) ||
        !GetCellClientRect(address, &rect) || !GetCell(address))
        return false;
    GridEditParams params;
    if (!FillEditParams(address, true, &params))
        return false;
    if (SendToOwner(m_registeredMessages[3], 0, reinterpret_cast<LPARAM>(&params)) == -1 || !IsLiveObject(this))
        return false;
    if (!g_selectionHooks.open) {
        m_errorText = "Окно выбора значения ячейки не подключено.";
        return false;
    }
    // Stays set for as long as the modal loop runs, so that the grid can tell a selection is open.
    m_selectionOpen = true;
    CGWnd* window = g_selectionHooks.open(params);
    // The window may have closed itself already, so its object and its handle are both tested
    // before the loop and again before it is destroyed.
    if (window && IsLiveObject(window) && window->GetSafeHwnd())
        window->RunModalLoop();
    if (window && IsLiveObject(window) && window->GetSafeHwnd())
        window->DestroyWindow();
    if (!IsLiveObject(this))
        return false;
    m_selectionOpen = false;
    // True says that a window was opened, even if the user cancelled. The pointer is only compared
    // with null, because the window may be gone by now.
    return window != nullptr;
}

// Stores the edited text and then follows a navigation key to the next cell. It serves both the
// editor's notification and a chooser's value.
void CGridCtrl::OnEditEnd(const GridEditNotification& notify)
{
    // Cleared first, so that the key handling and the next BeginEdit start with no edit in
    // progress.
    m_editing = false;
    m_editCell = nullptr;
    if (!GetSafeHwnd())
        return;
    // A value passed through the editor untouched stays as it was: its text
    // shows it rounded to the column's decimals.
    if (notify.key != VK_ESCAPE && notify.changed) {
        const GridDisplayedRow* displayed = GetDisplayedRow(notify.row);
        // The store works by record position; a row that is no longer displayed is passed on as
        // -1.
        const int32_t position = displayed && displayed->valid ? displayed->position : -1;
        m_lastStoreResult = SetCellValueFromText(position, notify.columnId, notify.subrow, notify.text.GetText());
        if (!IsLiveObject(this))
            return;
        InvalidateRow(notify.row);
    }
    if (IsNavigationKey(notify.key)) {
        // The grid handles the key as if it had been pressed there, which moves the current cell.
        // Tab, for example, ends this edit, moves on and opens the editor in the new current cell.
        OnKeyDown(static_cast<WPARAM>(notify.key), 0);
        if (!IsLiveObject(this))
            return;
        // The grid fills the rows it moved to before the editor reads them.
        FillDisplayedRows(nullptr, -1);
        BeginEdit(m_currentCell, notify.key);
    }
}

// Presents a chosen value as the end of an edit of the current cell. Key 0 means no move follows,
// and the changed flag keeps its default of true, so the text is stored, an empty one included.
void CGridCtrl::ApplyValueMessage(const char* text)
{
    GridEditNotification notify;
    notify.hdr.hwndFrom = m_hWnd;
    notify.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlId());
    notify.hdr.code = kGridEditEndCode;
    notify.row = m_currentCell.row;
    notify.subrow = m_currentCell.subrow;
    notify.columnId = m_currentCell.columnId;
    notify.key = 0;
    notify.text = text ? text : "";
    OnEditEnd(notify);
}

BOOL CGridCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header)
        return CGWnd::OnNotify(wParam, lParam, result);
    // The identifier and the code are both checked before lParam is read as the larger edit
    // record, since other notifications carry only the common header.
    if (header->idFrom == kGridEditControlId && header->code == kGridEditEndCode) {
        OnEditEnd(*reinterpret_cast<const GridEditNotification*>(lParam));
        if (result)
            *result = 0;
        return TRUE;
    }
    // The code is unsigned while NM_KILLFOCUS is negative, hence the cast. Focus going to a child
    // of the grid, such as the editor, is not treated as a loss.
    if (static_cast<int>(header->code) == NM_KILLFOCUS) {
        HWND focus = GetFocus();
        if (GetSafeHwnd() && focus != m_hWnd && !(focus && ::IsChild(m_hWnd, focus)))
            OnKillFocus(focus);
    }
    if (result)
        *result = 1;
    return TRUE;
}

LRESULT CGridCtrl::OnValueMessage(LPARAM lParam)
{
    // A chooser's value (or a cancel, without text) ends any edit first.
    const char* text = reinterpret_cast<const char*>(lParam);
    // The open edit has to end first, because ending it may store its own text and would otherwise
    // overwrite the chosen value.
    EndEditing();
    if (!IsLiveObject(this))
        return 0;
    // A null pointer is a cancel and stores nothing, while an empty string is a value and is
    // stored.
    if (text)
        ApplyValueMessage(text);
    if (IsLiveObject(this) && GetSafeHwnd())
        ::SetFocus(m_hWnd);
    return 0;
}

bool CGridCtrl::IsSelectButtonCell(const GridCellAddress& address) const
{
    const CGridCell* cell = GetCell(address);
    if (!cell || cell->GetCellType() != kGridCellSelectBox)
        return false;
    int32_t first = -1;
    int32_t second = -1;
    // A select type without a button leaves the first glyph at -1, and such a cell does not react
    // to the chooser keys.
    SelectTypeGlyphs(GetSubrowSelectType(address.subrow, address.columnId), &first, &second);
    return first >= 0;
}

BOOL CGridCtrl::PreTranslateMessage(MSG* msg)
{
    // Enter and Ctrl+Down open the chooser of a select-button cell.
    if (msg && msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd && !m_editing) {
        const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        // Enter counts only without Ctrl and Down only with it, so plain Down still moves between
        // rows. The key is swallowed even when ActivateCell refuses.
        if (((msg->wParam == VK_RETURN && !ctrl) || (msg->wParam == VK_DOWN && ctrl)) &&
            IsSelectButtonCell(m_currentCell)) {
            ActivateCell(m_currentCell);
            return TRUE;
        }
    }
    return CGWnd::PreTranslateMessage(msg);
}
