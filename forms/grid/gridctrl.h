// The data grid control: its columns and the fixed column (id -1), its
// data cursor, the form's evaluator and the form its events go to,
// colours, margins and row geometry; it fills the cells of its displayed
// rows from the cursor and the columns' expressions, measures and
// hit-tests cells and checks field values and edits with the columns'
// scripts and the form's events. Its window (class "IGridCtrl") paints,
// scrolls and answers keys and the mouse.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/cursor/datacursor.h"
#include "core/text/cstring.h"
#include "forms/cellstyle.h"
#include "forms/grid/gridcolumn.h"
#include "forms/grid/grideditparams.h"
#include "forms/grid/sortedintset.h"
#include "forms/scriptcontext.h"
#include "platform/gdi/wingdi.h"
#include "ui/framework/wnd.h"

class CDataCursor;
class CDataSource;
class CEvalValue;
class CEvaluate;
class CMetaData;
class CTagTextParser;
class COleDropTarget;
class CGridPrintView;
class CInPlaceEdit;
class GridExpressionScope;
struct GridDescriptionContext;

// The address of a grid cell in events, hit tests and cell objects.
struct GridCellAddress {
    int32_t row = -1;  // displayed row
    int32_t subrow = 0;
    int32_t columnId = 0;
    bool header = false;
    bool fixed = false;

    // A row (or the header), a column (or the fixed one) and a subrow.
    bool IsValid() const { return (row >= 0 || header) && (columnId >= 0 || fixed) && subrow >= 0; }
    bool operator==(const GridCellAddress& o) const
    {
        return row == o.row && subrow == o.subrow && columnId == o.columnId && header == o.header && fixed == o.fixed;
    }
    bool operator!=(const GridCellAddress& o) const { return !(*this == o); }
};

// One row on screen: which record it shows and how.
struct GridDisplayedRow {
    bool valid = false;
    int32_t position = -1;
    bool marked = false;
    int32_t rowState = 0;
    int32_t indent = 0;
    // The line's own visible flag, kept for scripts (`rowvisible`).
    bool visible = true;
};

// An entry of the grid's sort list: the header cell the sort was asked
// from, the subrow whose field orders the rows, and the direction. The
// header shows its sort arrow from this list.
struct GridSortEntry {
    int32_t columnId = -1;
    int32_t headerRow = 0;
    int32_t subrow = 0;
    bool ascending = false;
};

// A user filter of the grid: the column cell it was set on and the data
// cursor's condition. The header shows its filter icon from these.
struct GridFilterEntry {
    int32_t columnId = -1;
    int32_t subrow = 0;
    int32_t headerRow = 0;
    DataCursorFilter condition;
};

// Grid style bits.
inline constexpr uint32_t kGridAutoSizeHeaders = 1;

// Form events of the grid that the framework's list does not name.
inline constexpr int kGridEventHideColumn = 50;
inline constexpr int kGridEventBeforeSetFilter = 51;
inline constexpr int kGridEventSetFilter = 52;
inline constexpr int kGridEventBeforeSort = 53;
inline constexpr int kGridEventMark = 54;
inline constexpr int kGridEventRowState = 55;
inline constexpr int kGridEventAppend = 56;
inline constexpr int kGridEventFillPopup = 69;

// Mouse tracking modes: dragging a row border or a column border.
inline constexpr int32_t kGridMouseRowBorder = 5;
inline constexpr int32_t kGridMouseColumnBorder = 7;
// Mouse modes of presses: a press on the current cell, one that may
// become a column or row move (or a header click), resizing a row or a
// column.
inline constexpr int32_t kGridMouseResizeRow = 6;
inline constexpr int32_t kGridMouseResizeColumn = 8;
inline constexpr int32_t kGridMouseEditPress = 9;
inline constexpr int32_t kGridMouseMovePress = 10;
// A press on a cell's first button (its picture, the select button) or its
// second one (the clear button), acted on when released.
inline constexpr int32_t kGridMouseFirstButton = 12;
inline constexpr int32_t kGridMouseSecondButton = 13;
// A column move, a row move or cells dragged through the drag loop.
inline constexpr int32_t kGridMouseOleDrag = 11;
// The notification the owner gets when a data cell is activated.
inline constexpr int kGridNotifyActivate = -52;
// The notification the owner gets when a mark changed.
inline constexpr int kGridNotifyMark = -51;
// Iteration states of the mark and selected-line navigation.
inline constexpr int32_t kGridIterationNone = 0;
inline constexpr int32_t kGridIterationBeforeFirst = 1;
inline constexpr int32_t kGridIterationAfterLast = 2;

// The window messages every grid registers by name.
inline constexpr const char* kGridMessageSetValue = "IGRIDCTRL_MESSAGESETVALUE";
inline constexpr const char* kGridMessageToggleRowState = "IGRIDCTRL_MESSAGETOGGLEROWSTATE";
inline constexpr const char* kGridMessageSelectCell = "IGRIDCTRL_MESSAGESELECTCELL";
inline constexpr const char* kGridMessageGetEditParams = "IGRIDCTRL_MESSAGEGETEDITPARAMS";

// Commands of the cell popup menu; an extension item of a cell's template
// gets kGridExtensionCommand plus its index.
inline constexpr int kGridCommandClear = 57632;
inline constexpr int kGridCommandCopy = 57634;
inline constexpr int kGridCommandCut = 57635;
inline constexpr int kGridCommandPaste = 57637;
inline constexpr int kGridCommandSelectAll = 57642;
inline constexpr int kGridCommandPrint = 57607;  // ID_FILE_PRINT
inline constexpr int kGridExtensionCommand = 40099;
// Commands of the header popup menu.
inline constexpr int kGridCommandHideColumn = 40300;
inline constexpr int kGridCommandColumnChooser = 40301;
inline constexpr int kGridCommandColumnFilter = 40302;

// The description of a column made without one of its own.
inline constexpr const char* kGridDefaultColumnDescription =
    "<ColumnDescription><RowCount>1</RowCount><Header><Caption>Колонка</Caption><Style><Alignment>0</Alignment>"
    "</Style></Header><Cell><Style><Alignment>1</Alignment></Style><Class><CellType>TEXTBOX</CellType></Class>"
    "</Cell><Width>100</Width></ColumnDescription>";

// The window class of every grid.
inline constexpr const char* kGridWindowClass = "IGridCtrl";
// Registers "IGridCtrl" once per process; true when it exists.
bool RegisterGridWindowClass();
// The auto-update timer.
inline constexpr UINT_PTR kGridAutoUpdateTimer = 3;
// Every 50 ms while the pointer is over the grid: the tooltip goes once
// the pointer has left.
inline constexpr UINT_PTR kGridHoverTimer = 2;

// The papers of the grid's print settings: index, name and size in
// hundredths of a millimetre.
struct GridPaper {
    const char* name;
    int32_t width;
    int32_t height;
};
inline constexpr int32_t kGridPaperCount = 11;
const GridPaper& GetGridPaper(int32_t index);
// The index of a paper name (any case), -1 for none.
int32_t FindGridPaper(const char* name);

// The print settings a description gives a grid.
struct GridPrintSettings {
    int32_t copies = 1;
    int32_t pagesInJob = 0;
    int32_t orientation = 0;
    int32_t paperIndex = 0;
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;
    int32_t marginLeft = 1000, marginTop = 1000, marginRight = 1000, marginBottom = 1000;
    double scale = 1.0;
    bool autoScale = false;
    bool pageNumbers = false;
    bool fixedColumn = false;
    bool header = true;
    int32_t autoScaleHPages = 1;
    int32_t autoScaleVPages = 0;
    CString headerText;
    CString footerText;
    CellStyle headerStyle;
    CellStyle footerStyle;
};

// The SELECT a grid runs: the statement with its clauses (blank ones
// left out) and the caller's extra clauses joined to them.
struct GridSqlTexts {
    CString statement, where, group, having, order;
};
CString AssembleGridSql(const GridSqlTexts& texts, const char* extraWhere, const char* extraGroup,
                        const char* extraOrder, const char* extraHaving);

// A typed text as a value for a field of that type (the date order for
// dates; eight digits read as year, month, day); false for a type that
// takes no text.
bool ConvertTextForField(const char* text, int32_t fieldType, int32_t dateOrder, CEvalValue* out);

// The length beyond which the HTML table being built moves to a temporary
// file (9,999,999 characters; tests lower it).
void SetGridHtmlSpillThreshold(size_t characters);

class CGridCtrl : public CGWnd {
    // Select all, copy, cut, paste and print with their command states,
    // WM_IME_CHAR and the header menu's commands (gridwindow.cpp).
    CG_DECLARE_MESSAGE_MAP()

public:
    CGridCtrl();
    // A grid of a form: its data source, branch list, name, object id (kept
    // when not blank) and the form's metadata. Without an evaluator the
    // grid makes one of its own on the data source and deletes it with
    // itself; a given one is borrowed and left alone.
    CGridCtrl(CDataSource* source, const char* branchList, const char* objectName, const char* objectId,
              CMetaData* metadata, CEvaluate* evaluator);
    ~CGridCtrl() override;
    CGridCtrl(const CGridCtrl&) = delete;
    CGridCtrl& operator=(const CGridCtrl&) = delete;

    // ---- columns ----
    // A new column read from the description (the default description when
    // null); an id of 0 or one already used becomes the largest id + 1.
    GridColumn* AddColumn(const char* description);
    // The same inserted at a position (appended outside the list), with
    // the grid's heights and grid lines; its id, or -1.
    int32_t AddColumn(const char* description, int32_t position);
    // Removes the column with that id; false when none has it.
    bool RemoveColumn(int32_t id);
    int32_t GetColumnCount() const { return static_cast<int32_t>(m_columns.size()); }
    GridColumn* GetColumnAt(int32_t position) const;
    GridColumn* FindColumn(int32_t id) const;
    GridColumn* GetFixedColumn() const { return m_fixedColumn.get(); }
    // The image list / dynamic formats of a column's subrow (for the cell
    // objects); false for an unknown column or a bad subrow.
    bool GetSubrowImageList(int32_t subrow, int32_t columnId, CellImageList** out) const;
    bool GetSubrowDynamicFormats(int32_t subrow, int32_t columnId, DynamicFormatList** out) const;
    // Sum of the visible widths of n positions from start; 0 when start is
    // hidden or out of range.
    int32_t SumColumnWidths(int32_t start, int32_t n) const;

    // ---- data ----
    // The cursor whose records the rows show (owned when `owned`).
    void SetDataCursor(CDataCursor* cursor, bool owned);
    CDataCursor* GetDataCursor() const { return m_cursor; }
    int32_t GetFieldTypeCode(const char* fieldName) const;
    void SetDisplayedRowCount(int32_t n);
    int32_t GetDisplayedRowCount() const { return static_cast<int32_t>(m_rows.size()); }
    const GridDisplayedRow* GetDisplayedRow(int32_t row) const;
    void SetTopRow(int32_t top) { m_topRow = top; }
    int32_t GetCurrentRow() const { return m_currentRow; }

    // ---- filling ----
    bool FillDisplayedRows(HRGN clip, int32_t row);
    int32_t GetDataLeft() const;

    // ---- geometry and hits ----
    bool GetCellOrigin(const GridCellAddress& address, POINT* out) const;
    bool GetCellClientRect(const GridCellAddress& address, RECT* out) const;
    // 1 text area, 2 picture or first button, 3 second button, 0 none; -1
    // for a row out of range or without a record, an unknown column or no
    // cell.
    int32_t HitCellPart(const GridCellAddress& address, POINT point) const;
    // With the window, redrawing on and the cell shown: its client rectangle
    // and one pixel right and down is invalidated with erasing.
    bool InvalidateCell(const GridCellAddress& address);
    bool AutoFitColumn(int32_t position, uint32_t extraPercent, bool update);
    // The columns' left edges (without the horizontal scroll offset).
    void LayoutColumns();
    // Paints the header and displayed rows of every visible column.
    void PaintColumns(HDC dc, const RECT* update);

    // ---- sorting and filtering (gridsort.cpp) ----
    // Sorts by one column's subrow field: a second call on the only sort
    // column flips its direction. EVENT_BEFORESORT may veto; EVENT_SORTED
    // follows. False for a veto, an unknown column or a blank field name.
    bool SortByColumn(int32_t subrow, int32_t headerRow, int32_t columnId);
    // Adds a key to a sort by several columns (or flips a present one) and
    // orders the cursor by every key in the order they were added.
    bool AddSortColumn(int32_t subrow, int32_t headerRow, int32_t columnId);
    // No sort: the cursor's natural order.
    void ClearSorting();
    bool IsSortColumn(int32_t subrow, int32_t columnId) const;
    const std::vector<GridSortEntry>& GetSortList() const { return m_sortList; }
    // A user filter for a column cell (the column's field when the
    // condition names none); one of the same column and subrow is
    // replaced. With apply a new one narrows the rows at once and a
    // replaced one reapplies every filter. False without a field name or
    // for an unknown column.
    bool AddFilter(const DataCursorFilter* condition, int32_t columnId, int32_t subrow, int32_t headerRow, bool apply);
    bool ClearFilter(bool apply);
    // The permanent filters on every row, then the user filters; answers
    // EVENT_SETFILTER (columnid, subrow, headerrow all -1).
    bool ReapplyFilters();
    bool IsFilterColumn(int32_t subrow, int32_t columnId) const;

    // ---- header menu and permanent filters (gridheadermenu.cpp) ----
    // The subrow a header row sorts by (the header row, at most the last
    // subrow); false when that header cell spans columns or is hidden.
    bool GetHeaderSortTarget(int32_t headerRow, int32_t columnId, int32_t* subrow, int32_t* headerRowOut) const;
    // Empties the menu and lets EVENT_FILLPOPUP (columnid -1, row, subrow)
    // add items; true when it has some.
    bool FillPopupMenu(const GridCellAddress& address);
    // "Скрыть колонку", "Отобразить / скрыть колонки" and "Установить
    // фильтр" as the flags and the column's field allow.
    bool AddHeaderMenuItems(const GridCellAddress& address);
    // A permanent filter (refused without a field name); with apply the
    // filters are reapplied.
    bool AddPermanentFilter(const DataCursorFilter& condition, bool apply);
    bool ClearPermanentFilters(bool apply);

    // ---- grouped rows (gridgroup.cpp) ----
    // Toggles the current row's group (its state field 1 collapsed, 2
    // expanded) and writes the visibility field of the group's rows (those
    // whose group field equals the expression, or the row's own key), then
    // reapplies the filters. Flags 16 or 32 on an expand follow nested
    // groups, at most 100 deep and each row once. Always false.
    bool ExpandCollapse(const char* stateField, const char* groupField, const char* visibleField,
                        const char* expression, int32_t flags);
    // Every row with a group gets state 2 (expand) or 1; then the filters
    // are reapplied. True.
    bool ExpandCollapseAll(const char* stateField, bool expand);
    const std::vector<GridFilterEntry>& GetFilterList() const { return m_userFilters; }

    // ---- field values and expressions ----
    bool EvaluateExpression(const char* text, CEvalValue* result);
    bool ValidateFieldValue(int32_t position, int32_t row, int32_t subrow, const CEvalValue& value);
    bool CanEditCell(int32_t row, int32_t subrow, int32_t columnId, bool header, bool fixed, int32_t requestor);
    bool SetSubrowSelectType(GridColumn* column, int32_t subrow, const char* type);
    int32_t GetSubrowSelectType(int32_t subrow, int32_t columnId, bool header = false) const;
    CGridCell* GetCell(int32_t row, int32_t subrow, int32_t columnId, bool header, bool fixed) const;
    CGridCell* GetCell(const GridCellAddress& a) const
    {
        return GetCell(a.row, a.subrow, a.columnId, a.header, a.fixed);
    }
    bool GetCellValue(int32_t row, int32_t subrow, int32_t columnId, bool header, CEvalValue* out) const;
    bool GetCellStyle(const GridCellAddress& address, bool pageHeader, bool pageFooter, CellStyle* out) const;
    int32_t GetCellBackColor(const GridCellAddress& address) const;
    bool IsCellEditing(const GridCellAddress& address) const;
    int32_t GetCellType(const GridCellAddress& address) const;
    bool IsCellShown(const GridCellAddress& address) const;
    CString GetCellText(GridColumn* column, int32_t row, int32_t subrow, bool header) const;
    bool IsCellReadOnly(GridColumn* column, int32_t row, int32_t subrow) const;
    bool IsCellEditable(const GridCellAddress& address) const;

    // ---- editing (gridedit.cpp, gridstore.cpp, gridpaste.cpp) ----
    // Opens the in-place editor on an editable, shown cell that WhenEvent
    // and EVENT_GRIDWHEN allow (requestor 2) and whose owner does not answer
    // IGRIDCTRL_MESSAGEGETEDITPARAMS with -1. `initialChar` is the typed key
    // (1: none; a navigation key: the edit moved on and types nothing).
    // While an editor is open nothing begins: a typed character goes on
    // into that editor (true), anything else is refused.
    bool BeginEdit(const GridCellAddress& address, int32_t initialChar = 1);
    bool IsEditing() const;
    // The in-place editor while its edit runs, else null.
    CInPlaceEdit* OpenEditor() const;
    // Asks the edited cell's editor to finish and report, then forgets it.
    void EndEditing();
    // The action of a cell that is not typed into (requestor 1): a logical
    // IMAGE cell toggles its field; a SELECTBOX cell opens its selection
    // window (CHAR, CHARND), the calendar (DATE) or asks the owner
    // (CUSTOM, IGRIDCTRL_MESSAGESELECTCELL).
    bool ActivateCell(const GridCellAddress& address);
    // Runs the cell's selection window modally; false when the owner
    // refused or no selection window is plugged in.
    bool OpenCellSelection(const GridCellAddress& address);
    bool IsSelectionOpen() const { return m_selectionOpen; }
    // The edit parameters of a cell for the editor or the selection window.
    bool FillEditParams(const GridCellAddress& address, bool forSelection, GridEditParams* params);
    // An ended edit: the text stored unless Esc ended it, then a navigation
    // key moves on and reopens the editor there.
    void OnEditEnd(const GridEditNotification& notify);
    // A chosen value stored into the current cell.
    void ApplyValueMessage(const char* text);
    // What IGRIDCTRL_MESSAGESETVALUE does: the edit ends, a text is
    // stored, the grid takes the focus.
    LRESULT OnValueMessage(LPARAM lParam);
    // The result of the last store an ended edit made.
    int32_t GetLastStoreResult() const { return m_lastStoreResult; }
    // Stores a text into the field of a column's subrow at a record
    // position: 0 stored; -1 no such column or record; -5 refused by
    // VALID or EVENT_GRIDVALID; -6 read-only; -7 no field or a type that
    // takes no text.
    int32_t SetCellValueFromText(int32_t position, int32_t columnId, int32_t subrow, const char* text);
    // A text stored into a displayed cell as a script puts it: -6 when the
    // cell cannot be edited, -1 for a header, fixed or empty row, else as
    // SetCellValueFromText; the row is drawn again.
    int32_t SetCellText(const GridCellAddress& address, const char* text);
    // The current cell's row is filled again at the next paint.
    void RefreshCurrentRow();
    // An empty text into the current cell, or into every cell of the
    // selected rows (of the selected columns when any), or with only
    // columns selected into those columns of every record.
    bool ClearSelectionValues();
    // Deletes the selected lines, else clears the values.
    bool DeleteOrClear();
    // Tab- and line-separated text into cells from the selection or the
    // current cell on; a read-only grid answers true and stores nothing.
    bool PasteText(const char* text);
    // The clipboard's text (Unicode first) pasted; false when it cannot be
    // read.
    bool PasteCommand();
    // Copy, then clear the copied values; nothing on a read-only grid.
    bool CutCommand();
    // Paste is enabled: the clipboard offers text and the current cell is
    // editable or rows are selected.
    bool CanPaste() const;
    const CString& GetErrorText() const { return m_errorText; }

    // ---- settings ----
    void SetReadOnly(bool on) { m_readOnly = on; }
    bool IsReadOnly() const { return m_readOnly; }
    void SetClientSize(int32_t width, int32_t height);
    void SetMargins(int32_t left, int32_t top);
    void SetHeaderHeight(int32_t height);
    void SetRowHeight(int32_t height);
    int32_t GetHeaderHeight() const { return m_headerHeight; }
    int32_t GetRowHeight() const { return m_rowHeight; }
    void SetRowStates(bool on) { m_rowStates = on; }
    void SetRowStatesScript(const char* text) { m_rowStatesScript = text ? text : ""; }
    void SetRowStateIndentsScript(const char* text) { m_indentsScript = text ? text : ""; }
    void SetShowRowNumbers(bool on) { m_rowNumbers = on; }
    bool GetRowStates() const { return m_rowStates; }
    const CString& GetRowStatesScript() const { return m_rowStatesScript; }
    const CString& GetRowStateIndentsScript() const { return m_indentsScript; }
    bool GetShowRowNumbers() const { return m_rowNumbers; }
    void SetShowFixedColumn(bool on) { m_showFixedColumn = on; }
    void SetMarking(bool on) { m_marking = on; }
    void MarkRecord(int32_t record, bool on);
    void SetCurrentCell(const GridCellAddress& address) { m_currentCell = address; }
    const GridCellAddress& GetCurrentCell() const { return m_currentCell; }
    void SetHorizontalOffset(int32_t offset) { m_scrollX = offset; }
    void SetDefaultColumnDescription(const char* text) { m_defaultColumnDescription = text ? text : ""; }
    const CString& GetDefaultColumnDescription() const { return m_defaultColumnDescription; }
    // The form that receives the grid's events (its evaluator runs them).
    void SetForm(CGWnd* form) { m_ownerForm = form; }
    CGImageList* GetImageList() const;
    bool IsRefillPending() const { return m_refillPending; }
    bool OwnsEvaluator() const { return m_ownEvaluator != nullptr; }

    // ---- shared by all grids ----
    // How many grids live; the two cursors (0 column border, 1 row border)
    // exist while any does.
    static int32_t GetLivingGridCount();
    static HCURSOR GetSharedCursor(int32_t which);
    // The numbers of the four registered messages, in the order of the
    // kGridMessage names.
    UINT GetRegisteredMessage(int32_t index) const;

    // ---- row sets ----
    const SortedIntSet& GetMarkedRecords() const { return m_markedRecords; }
    const SortedIntSet& GetSelectedRows() const { return m_selectedRows; }
    const SortedIntSet& GetSelectedColumns() const { return m_selectedColumns; }
    // Every record and every column selected, when selection is allowed.
    bool SelectAll();
    void ClearSelection();
    // The flags, sets and set walks the automation object works on.
    bool IsMarking() const { return m_marking; }
    SortedIntSet& MarkedRecordsForUpdate() { return m_markedRecords; }
    SortedIntSet& SelectedRowsForUpdate() { return m_selectedRows; }
    SortedIntSet& SelectedColumnsForUpdate() { return m_selectedColumns; }
    // The lines are rebuilt at the next paint (records added, deleted or
    // moved under the grid).
    void RequestRefill() { m_refillPending = true; }
    bool m_singleRowMark = false;
    int32_t m_markWalk = 0;  // 0 none, 1 from the first entry, 2 from the last
    int32_t m_selectedWalk = 0;

    // ---- selection and marks (gridselection.cpp) ----
    // Off empties both selection sets.
    void SetAllowSelection(bool on);
    // Empties both selection sets and clears the sorting.
    void SetListMode(bool on);
    // A position in 0 .. records - 1; no event, no repaint.
    bool SelectLine(int32_t position);
    bool UnselectLine(int32_t position, bool redraw);
    void UnselectAllLines(bool redraw);
    void UnselectAllColumns(bool redraw);
    bool IsLineSelected(int32_t position) const { return m_selectedRows.Contains(position); }
    bool IsColumnSelected(int32_t id) const { return m_selectedColumns.Contains(id); }
    // Every position, then EVENT_SELECTED (1, -1); when selection is allowed.
    bool SelectAllLines();
    bool SelectAllColumns();
    // A displayed row's position in or out, with EVENT_SELECTED
    // (selected, position).
    bool SetRowSelected(int32_t row, bool selected);
    bool SelectColumn(int32_t id, bool redraw, bool select);
    bool UnselectColumn(int32_t id, bool redraw);
    // Deletes the records that stood at the selected positions, empties the
    // set and goes back to the position it had.
    bool DeleteSelectedLines();
    // State 1 marks, 0 unmarks, -1 toggles the record at a position (-1 the
    // current one); EVENT_MARK (mark, row) may veto; the owner hears
    // kGridNotifyMark. False outside the rows, with no event.
    bool SetRowMark(bool redraw, int32_t position, int32_t state);
    // State >= 0 empties the marks first; state != 0 runs SetRowMark on
    // every position.
    bool MarkAll(int32_t state);
    bool SetMarkAtDisplayedRow(int32_t row, bool redraw, int32_t state);
    bool IsPositionMarked(int32_t position) const;
    void SetSingleRowMark(bool on) { m_singleRowMark = on; }
    bool IsMarkingAllowed() const { return m_marking; }
    // Script navigation: each answers true when the cursor moved. Marks go
    // to their record's position in the current order (false when it is
    // filtered out).
    bool SelectedGo(int32_t n, bool show);
    bool SelectedNext(bool show) { return StepSelected(0, 0, show); }
    bool SelectedPrev(bool show) { return StepSelected(1, 0, show); }
    bool SelectedSkip(int32_t n, bool show) { return StepSelected(2, n, show); }
    void SetSelectedIteration(int32_t state) { m_selectedIteration = state; }
    bool MarkGo(int32_t n, bool show);
    bool MarkNext(bool show) { return StepMark(0, 0, show); }
    bool MarkPrev(bool show) { return StepMark(1, 0, show); }
    bool MarkSkip(int32_t n, bool show) { return StepMark(2, n, show); }
    void SetMarkIteration(int32_t state) { m_markIteration = state; }
    // The displayed row showing a position, -1 for none.
    int32_t DisplayedRowOfPosition(int32_t position) const;
    // The position of a record number in the current order, -1 when it is
    // not among the rows.
    int32_t PositionOfRecord(int32_t record) const;

    // ---- moving columns (gridmouse.cpp) ----
    // Reinserts the column at a position; EVENT_COLUMNMOVED (columnid)
    // follows a changed order. False for an unknown column or position.
    bool MoveColumn(int32_t columnId, int32_t position);
    // The same onto the column under a content x.
    bool MoveColumnToPoint(int32_t columnId, int32_t x);

    // ---- row states, popup, filters ----
    // The cell becomes current; then EVENT_ROWSTATE with (row, state) on
    // the form, or, without a form, IGRIDCTRL_MESSAGETOGGLEROWSTATE to the
    // owner; the answer.
    bool ToggleRowState(const GridCellAddress& address);
    // ToggleRowState only for a row with a state; else true.
    bool ToggleRowStateIfAny(const GridCellAddress& address);
    int32_t GetDisplayedRowState(int32_t row) const;
    // The window's menu items for a cell: EVENT_FILLPOPUP (a veto leaves
    // them empty), the template's extension items, the edit commands.
    // False for an unknown column.
    bool FillCellPopupMenu(const GridCellAddress& address);
    // A filter condition joins the user filters (one per column cell) and
    // narrows the rows; without one every user filter goes and
    // EVENT_SETFILTER follows. False when the column has no field.
    bool SetColumnFilter(const DataCursorFilter* filter, int32_t columnId, int32_t subrow, int32_t headerRow,
                         bool refresh);
    // EVENT_BEFORESETFILTER for a filterable cell, then the filter window
    // with the column's stored condition and the current row's value;
    // false with the reason when the form vetoes or the cell has no field.
    bool OpenColumnFilter(int32_t row, int32_t subrow, int32_t headerRow, int32_t columnId, bool header, bool fixed);
    // The column chooser window over the grid; false with the reason for
    // a grid without a window.
    bool ShowColumnChooser();
    // The client point where the popup menu opened; the header menu's
    // commands act on the cell under it.
    void SetMenuPoint(POINT point) { m_menuPoint = point; }
    bool HideColumnAtMenuPoint();
    bool OpenFilterAtMenuPoint();

    // ---- printing (gridprint.cpp) ----
    // Print only the selected lines and columns (`printselected`).
    bool m_printSelected = false;
    // The page computation for a print device (resolution, physical
    // offsets): pages across and down, stored, and the automatic scale;
    // the page count across x down, 0 when nothing prints.
    int32_t ComputePrintPages();
    int32_t GetPrintXPages() const { return m_printXPages; }
    int32_t GetPrintYPages() const { return m_printYPages; }
    int32_t GetPrintPageCount() const { return m_printXPages * m_printYPages; }
    // Paper settings: a paper index (0..10 take the table's size, turned in
    // landscape), a paper by name (any case; an unknown one changes
    // nothing), the orientation (a change swaps width and height) and an
    // explicit size (stored turned in landscape).
    void SetPaperType(int32_t index);
    bool SetPaperTypeByName(const char* name);
    void SetPrintOrientation(bool landscape);
    void SetPrintPageSize(int32_t width, int32_t height);
    // Prints the whole grid onto a printer DC as documents of the given
    // title (a new one every PagesInJob pages): the page computation, the
    // print events, every page with its header and footer. The view state
    // comes back afterwards. The number of pages printed, -1 when an event
    // cancelled or the device refused.
    int32_t PrintToDevice(HDC dc, const char* title, bool preview);
    // The steps of a run driven by the framework's print loop
    // (`CGridPrintView`): the page computation with the view state saved
    // and EVENT_PRINTBEGIN (the page count); whether a page prints
    // (EVENT_PRINTCHECKPAGE); the page's paper on the device and
    // EVENT_PRINTSTARTPAGE (false stops); EVENT_PRINTEND with the view
    // state back. A false from FirePrintStep is the script's veto.
    int32_t BeginPrintRun();
    bool CheckPrintPage(int32_t page);
    bool StartPrintPage(HDC dc, int32_t page);
    void EndPrintRun();
    // EVENT_PRINT, EVENT_PRINTPREPARE and EVENT_PRINTPREVIEW (all 0, 0, 0,
    // 0); false when a script cancels.
    enum class PrintStep { Print, Prepare, Preview };
    bool FirePrintStep(PrintStep step);
    // The print commands through the framework's print loop and preview:
    // the orientation, paper and copies go to the application's printer
    // settings, EVENT_PRINT (EVENT_PRINTPREVIEW) may cancel, then the loop
    // runs with the print dialog (`PrintCommand(false)`) or without it.
    // PrintAll and PrintSelection set the selection flag first and print
    // without the dialog's page range; PrintPreview prints the selection
    // when there is one. False when cancelled or nothing was printed.
    bool PrintCommand(bool direct);
    bool PrintAll();
    bool PrintSelection();
    bool PrintPreview();
    CGridPrintView* GetPrintView();
    // One page (from 1) onto a started page of the DC; false when the page
    // lies outside the computed pages. `caps` gives the resolution and
    // offsets when they are not the DC's own (a preview draws on the screen
    // in the printer's units).
    bool PrintPage(HDC dc, int32_t page, bool preview, HDC caps = nullptr);
    // The lines chosen for printing and the columns (ascending positions
    // and ids); writable until selection has its own entry points.
    SortedIntSet& SelectedLineSet() { return m_selectedRows; }
    SortedIntSet& SelectedColumnSet() { return m_selectedColumns; }

    // ---- export (gridexport.cpp) ----
    // Tab-separated text: the current cell alone with nothing selected;
    // with selected lines a line per line (CR LF), each column's row text
    // and a tab (only the selected columns when any are); with only columns
    // selected every record of them. False when nothing is selected and the
    // current cell is not valid.
    bool BuildClipboardText(CString* out);
    // The HTML table spreadsheets read: with the selection restriction the
    // selected lines and columns, else every record and visible column;
    // unless a fragment, a whole windows-1251 document around it.
    CString BuildHtmlTable(bool fragmentOnly, bool selectionOnly);
    // Both clipboard flavours in bytes: the text in UTF-8 and the "HTML
    // Format" text (UTF-8, with its header). With nothing selected both
    // hold the current cell alone. False when there is nothing to copy.
    bool BuildClipboardFlavours(std::string* text, std::string* html);
    // The copy command (also Ctrl+C and the popup's item): both flavours
    // onto the clipboard; false when there is nothing to copy or the
    // clipboard cannot be opened.
    bool CopyToClipboard();
    // The copy command's state: a line or column selected, or a valid
    // current cell.
    bool CanCopy() const;

    // ---- drag and drop (griddrag.cpp) ----
    // From a press that moved: a column or row move drags an empty data
    // source, a press on cells (while drag and drop is allowed) the two
    // clipboard flavours of the selection or the current cell, offered for
    // copying only. A veto of EVENT_BEGINDRAG cancels the move and gives
    // -1; else the effect the drop took (0 when none).
    int32_t StartDrag();
    // The grid as a drop target (client coordinates). A column or row move
    // of this grid is always taken and follows the pointer; other data
    // needs text, drag and drop allowed and an editable data cell.
    // EVENT_DRAGOVER and EVENT_DRAGDROP may veto; near the edges the grid
    // scrolls (by lines, or by pages while a row moves).
    DWORD OnDragEnter(void* dataObject, DWORD keyState, POINT point) override;
    DWORD OnDragOver(void* dataObject, DWORD keyState, POINT point) override;
    void OnDragLeave() override;
    BOOL OnDrop(void* dataObject, DWORD effect, POINT point) override;
    // Moves the record at one position to another (refused under a sort);
    // marks and selected lines stay with their records.
    bool MoveRecord(int32_t from, int32_t to);
    // Pastes the text of a dropped data object into the cells from the
    // current one on, as the paste command does.
    bool PasteDroppedText(void* dataObject);
    // The column index or row position a moved column or row would land on
    // (-1 while none is dragged over the grid); the position of the row
    // being moved.
    int32_t GetDropPosition() const { return m_dropPosition; }
    int32_t GetMovingRow() const { return m_movingRow; }
    // Whether a cell's tooltip is shown, and the 50 ms hover timer runs.
    bool IsToolTipShown() const { return m_toolTipState == 1; }
    bool IsHoverTimerRunning() const { return m_hoverTimer; }

    // ---- the window ----
    // The window of class "IGridCtrl" inside a form: hidden scroll bars, the
    // drop target, the load, EVENT_INIT (a veto destroys the window), then
    // shown when asked and the auto-update timer.
    BOOL CreateInForm(CGWnd* form, CGWnd* parent, BOOL show) override;
    // A description: BeginDescription, every element through SetProperty,
    // EndDescription.
    BOOL ApplyDescription(const char* text, int layer) override;
    BOOL BeginDescription(int layer) override;
    BOOL EndDescription(int layer) override;
    void SetProperty(DescriptionRecord* record, const char* owner, int kind, const char* key, const char* value,
                     int end, CTagTextParser* reader) override;
    bool WasDescribed() const { return m_described; }

    // ---- loading ----
    // Assembles the SELECT, runs it on the branches into the cursor and
    // applies the permanent filters; true when no error occurred (also when
    // the refresh condition refused the load).
    bool BuildSqlStatement(const char* extraWhere, const char* extraGroup, const char* extraOrder,
                           const char* extraHaving, bool repaint);
    // One column per field of the loaded cursor.
    void BuildDefaultColumns();
    // With reset the cursor's filter shows every row first; each permanent
    // filter is then added to it.
    void ApplyPermanentFilters(bool redraw, bool reset);
    bool SetAutoUpdateInterval(int32_t ms);
    int32_t GetAutoUpdateInterval() const { return m_autoUpdateInterval; }
    bool HasError() const { return m_hasError; }
    // Removes columns from the end, or adds default ones.
    bool SetColumnCount(int32_t count);
    GridSqlTexts m_sql;
    CString m_sqlAggregate;
    CString m_tempTableStructure;
    CString m_refreshDataCond;
    std::vector<DataCursorFilter> m_permanentFilters;
    // The temporary table of the last aggregate load (dropped by it).
    CString m_lastTempTable;

    // ---- painting ----
    // Every layer onto the DC: background, fixed column, data columns
    // (clipped to the data area), the current-row band.
    void PaintBody(HDC dc, const RECT& update);
    // Off-screen into a bitmap of the client size, copied once.
    void DrawOffscreen(HDC dc, const RECT& update);
    void DrawTranslucentBand(HDC dc, const RECT& rect, COLORREF colour, int32_t opacity, bool shaded, bool framed);
    void DrawRowBand(HDC dc, int32_t row, COLORREF colour, int32_t opacity, bool shaded, bool framed);
    void DrawCurrentRowBand(HDC dc, int32_t row);
    // The bands of gridselection_paint.cpp: selected rows (framed, 70) and
    // columns (unframed, 70), the drop marker of a dragged column (50).
    void DrawSelectedRowBand(HDC dc, int32_t row);
    void DrawColumnBand(HDC dc, int32_t index, COLORREF colour, int32_t opacity, bool framed);
    void DrawSelectedColumnBand(HDC dc, int32_t index);
    void DrawColumnDropMarker(HDC dc, int32_t columnId);
    // Selected columns, then per row the current-row or selected-row band,
    // then the drop marker.
    void PaintSelectionBands(HDC dc);
    // A selected cell's colours: the style's (the window's for -1), the
    // background mixed 70/255 with the selected lines colour.
    void BlendSelectedColors(const CellStyle& style, COLORREF* text, COLORREF* back) const;
    // False while the grid is unfocused with HideSelection on.
    bool ShowsSelection() const;
    COLORREF GetBackColor() const;
    // How many copies the window took (one per paint).
    int32_t GetPaintCount() const { return m_paintCount; }

    // ---- layout and navigation ----
    void RecalcColumnLayout(bool redraw, bool applyFit);
    int32_t UpdateScrollBars();
    bool ScrollToRow(int32_t top, int32_t target, bool clampToEnd, bool update);
    bool EnsureCellVisible(int32_t position, int32_t columnId, bool update);
    bool MoveCurrentRow(GridCellAddress* cell, int32_t kind, bool rowOnly);
    bool MoveCurrentColumn(GridCellAddress* cell, int32_t kind);
    // EVENT_APPEND, then a blank record; with refresh it becomes current.
    bool AppendRow(bool refresh);
    void NormalizeCellPosition(GridCellAddress* cell) const;
    // The current cell with its events; answers the previous one.
    GridCellAddress SetCurrentCell(const GridCellAddress& address, bool redraw, bool moveCursor);
    GridCellAddress HitTest(int32_t x, int32_t y) const;
    int32_t HitColumnBorder(POINT point) const;
    int32_t GetColumnIndexById(int32_t id) const;
    int32_t GetNextVisibleColumn(int32_t index, bool* wrapped, bool noWrap) const;
    int32_t GetColumnLeft(int32_t index) const;
    bool SetColumnWidth(int32_t index, int32_t width, bool redraw);
    bool SetColumnVisible(int32_t index, bool visible, bool redraw);
    void FitColumnsToWidth();
    void ExpandLastColumn();
    // Fits every visible column to its contents plus the percentage.
    void FitColumns(uint32_t extraPercent);
    void SetGridLines(int32_t mode, int32_t width);
    bool GoTop(bool show);
    bool GoBottom(bool show);
    int32_t GetContentWidth() const;
    int32_t GetContentHeight();
    int32_t GetDataTop() const { return m_topMargin + m_headerHeight; }
    int32_t GetTopRow() const { return m_topRow; }
    int32_t GetHorizontalOffset() const { return m_scrollX; }
    int32_t GetFullyVisibleRowCount() const { return m_fullRows; }
    int32_t GetVerticalRange() const { return m_vertRange; }
    int32_t GetHorizontalRange() const { return m_horzRange; }
    int32_t GetScrollBarBits() const { return m_scrollBars; }
    // The scroll bar mode as given, then the bars recomputed.
    void SetScrollBarBits(int32_t bits);
    // The record position a displayed line shows (-1 for none), and the
    // line that shows a position (-1 for none); a pending refill is done
    // first.
    int32_t GetLinePosition(int32_t line);
    int32_t GetLineOfPosition(int32_t position);
    void InvalidateRow(int32_t row);
    int32_t GetLeftMargin() const { return m_leftMargin; }
    int32_t GetTopMargin() const { return m_topMargin; }
    int32_t GetFixedColumnWidth() const { return m_fixedColumn->m_width; }
    void SetFixedColumnWidth(int32_t width);
    bool IsLayoutDirty() const { return m_refillPending; }

    // ---- the cursor's records and fields ----
    // The record number at a position (in the active order when there is
    // one), 0 outside the records.
    int32_t RecordAtPosition(int32_t position) const;
    // The current row's value of a field; false for a bad field.
    bool ReadCursorField(int32_t field, CEvalValue* out) const;
    // The field's 16-bit type code, 0 outside.
    int32_t GetCursorFieldType(int32_t field) const;
    bool SetCursorFieldByName(const char* name, const CEvalValue& value);
    bool GoLastRecord();
    bool HasVerticalScrollBar() const { return (m_scrollBars & 1) != 0; }
    bool HasHorizontalScrollBar() const { return (m_scrollBars & 2) != 0; }
    // The rectangle overlaps the client area right of the left margin and
    // below the top margin.
    bool IsRectInClientArea(const RECT& rect) const;
    int32_t GetDlgCtrlId() const;
    // The DC's clip box in the back colour (the disabled one for a disabled
    // window).
    void FillBackground(HDC dc);

    // ---- lookups and moves ----
    // The id at a position, -1 outside; subrows and header rows of the
    // column at a position, 0 outside; a visible column's width (0 for a
    // hidden or absent one).
    int32_t GetColumnId(int32_t index) const;
    int32_t GetColumnSubrowCount(int32_t index) const;
    int32_t GetColumnHeaderRowCount(int32_t index) const;
    int32_t GetVisibleColumnWidth(int32_t index) const;
    // A known column (or the fixed one), a displayed row (or the header)
    // and, outside the fixed column, a subrow the column has.
    bool IsCellAddressValid(const GridCellAddress& cell) const;
    // Row 0, subrow 0 and the column at the left edge of the scrolled strip.
    GridCellAddress GetTopLeftCell() const;
    // The top of a displayed row, 0 outside.
    int32_t GetRowTop(int32_t row) const;
    // The current cell's row becomes the displayed row of the cursor's
    // position (-1 when none shows it).
    void RefreshCurrentCellRow();
    bool GoToRow(int32_t position, bool show);
    bool SkipRows(int32_t count, bool show);
    // The current record into view, half a page from the top when it was
    // not shown.
    void ShowCurrentRow();
    // The current cell's displayed row made the cursor's again after the
    // rows moved under it (a sort, a filter, a scroll).
    void SyncCurrentCellToCursor();
    // The cursor to a displayed row's record (the first when the row is not
    // shown), then IGRIDCTRL_MESSAGESELECTCELL to the owner.
    void SelectCellAt(int32_t row, int32_t column, int32_t subrow);
    // The owner hears kGridNotifyActivate.
    void NotifyActivate();
    // WM_COMMAND (code in the high word, the control id in the low) posted
    // to the owner or else the parent; lParam -1 stands for the grid's own
    // window. -1 when there is neither.
    int32_t PostCommandToOwner(int32_t code, LPARAM lParam);
    void InvalidateColumn(int32_t index);
    // Off: scroll bars and EnsureCellVisible rest; on again: repainted.
    void SetRedraw(bool on, bool updateBars);
    bool GetRedraw() const { return m_redraw; }

    // ---- border dragging ----
    // 0 in the fixed column within 3 px of the first data row's bottom
    // edge, else -1.
    int32_t HitRowBorder(POINT point) const;
    // A column border (with column resizing allowed) or the row border
    // (with row resizing allowed) under the point starts its tracking mode.
    bool StartBorderDrag(POINT point);
    int32_t GetMouseMode() const { return m_mouseMode; }
    // The drop effect an EVENT_DRAGSCROLL script answers with its veto.
    void SetDropEffect(DWORD effect) { m_dropEffect = effect; }
    // Within 5 px of the top or bottom edge: EVENT_DRAGSCROLL, then (unless
    // vetoed) a line scroll posted while a drag is in progress, and
    // DROPEFFECT_SCROLL.
    DWORD OnDragScroll(DWORD keyState, POINT point) override;
    bool m_allowColumnResize = true;
    bool m_allowRowResize = true;
    // Kept for scripts only: a header click sorts and a header drag moves
    // a column whatever these say.
    bool m_allowHeaderSort = true;
    bool m_allowReorderColumn = true;
    // Space on its own goes to the default key handling instead of
    // activating the row and toggling its mark.
    bool m_allowMarkBySpace = false;
    // The window's modified flag, as scripts set and read it.
    void SetModified(bool on) { m_modified = on; }
    bool IsModified() const { return m_modified; }
    // The visible flag of a displayed line; false for a line out of range,
    // where a put changes nothing.
    bool IsLineVisible(int32_t line) const;
    bool SetLineVisible(int32_t line, bool visible);

    COLORREF m_currentLineColor;
    COLORREF m_selectedLinesColor;
    COLORREF m_selectedColumnsColor;
    COLORREF m_dropHighlightColor;
    int32_t m_gridLinesMode = 3;
    int32_t m_gridLineWidth = 1;
    bool m_allowAppend = false;
    bool m_allowDragRows = false;
    bool m_listMode = true;
    bool m_allowSelection = true;
    bool m_allowHideColumn = true;
    bool m_allowUnhide = true;
    bool m_allowDragAndDrop = true;
    bool m_hideSelection = false;
    bool m_handleTab = true;
    bool m_autoFitOnSize = false;
    bool m_paintEnabled = true;
    int32_t m_horzStep = 20;
    int32_t m_vertStep = 20;
    int32_t m_wheelLines = 3;
    int32_t m_imageSet = -1;
    GridPrintSettings m_print;
    DataFormatList m_printHeaderFormats;
    DataFormatList m_printFooterFormats;

    COLORREF m_headerForeColor = 0;
    COLORREF m_headerBackColor = 0xE0E0E0;
    COLORREF m_gridLineColor = 0xC0C0C0;
    COLORREF m_rowForeColor = 0;
    COLORREF m_rowBackColor = 0xFFFFFF;
    uint32_t m_gridStyle = kGridAutoSizeHeaders;
    LOGFONTA m_font{};

private:
    friend class GridExpressionScope;
    // The header flag of an address answers sort and filter marks.
    int32_t SortDirection(int32_t columnId, int32_t headerRow) const;
    bool HasFilter(int32_t columnId, int32_t headerRow) const;
    friend class GridColumn;

    std::vector<std::unique_ptr<GridColumn>> m_columns;
    std::unique_ptr<GridColumn> m_fixedColumn;
    CDataCursor* m_cursor = nullptr;
    bool m_ownsCursor = false;
    // The outermost expression scope that bound THIS and THISFORM to this
    // grid and is still open: scopes inside it leave them bound.
    GridExpressionScope* m_boundScope = nullptr;
    // The HTML rows of one record while the table is built.
    std::string m_htmlRowsBuffer;
    std::vector<GridDisplayedRow> m_rows;
    SortedIntSet m_markedRecords;
    SortedIntSet m_selectedRows;
    SortedIntSet m_selectedColumns;
    std::vector<GridSortEntry> m_sortList;
    std::vector<GridFilterEntry> m_userFilters;
    GridCellAddress m_currentCell;
    CString m_errorText;
    CString m_rowStatesScript;
    CString m_indentsScript;
    CString m_defaultColumnDescription;
    int32_t m_clientWidth = 600;
    int32_t m_clientHeight = 400;
    int32_t m_leftMargin = 2;
    int32_t m_topMargin = 2;
    int32_t m_headerHeight = 0;
    int32_t m_rowHeight = 0;
    int32_t m_topRow = 0;
    int32_t m_currentRow = -1;
    int32_t m_scrollX = 0;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_rowStates = false;
    bool m_rowNumbers = false;
    bool m_showFixedColumn = true;
    bool m_marking = false;
    bool m_refillPending = true;
    bool m_editing = false;
    CGridCell* m_editCell = nullptr;
    bool m_selectionOpen = false;
    int32_t m_lastStoreResult = 0;
    bool IsStoreReadOnly(GridColumn* column, int32_t row, int32_t subrow) const;
    void StoreTextField(GridColumn* column, int32_t subrow, const CEvalValue& value);

    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    // A SELECTBOX cell whose select type shows a select button.
    bool IsSelectButtonCell(const GridCellAddress& address) const;
    void OnPaint() override;
    BOOL OnEraseBkgnd(HDC) override { return TRUE; }
    void OnSize(UINT type, int width, int height) override;
    void OnVScroll(UINT code, int position, HWND bar) override;
    void OnHScroll(UINT code, int position, HWND bar) override;
    void OnMouseWheel(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(WPARAM id, LPARAM) override;
    UINT OnGetDlgCode(LPARAM) override;
    LRESULT OnKeyDown(WPARAM key, LPARAM lParam) override;
    void OnLButtonDown(UINT flags, int x, int y) override;
    void OnWinIniChange(WPARAM, LPARAM) override;
    void OnKillFocus(HWND newWnd) override;
    BOOL OnSetCursor(HWND window, UINT hitTest, UINT message) override;
    void OnCaptureChanged(HWND window) override;
    void OnSysKeyDown(WPARAM wParam, LPARAM lParam) override;
    void OnRButtonUp(UINT flags, int x, int y) override;
    void OnSysColorChange() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The handlers of the message map.
    void OnSelectAllCommand() { SelectAll(); }
    void OnCopyCommand() { CopyToClipboard(); }
    void OnCutCommand() { CutCommand(); }
    void OnPasteCommand() { PasteCommand(); }
    void OnClearCommand() { ClearSelectionValues(); }
    void OnPrintCommand() { PrintCommand(false); }
    void OnHideColumnCommand() { HideColumnAtMenuPoint(); }
    void OnColumnChooserCommand() { ShowColumnChooser(); }
    void OnColumnFilterCommand() { OpenFilterAtMenuPoint(); }
    LRESULT OnImeChar(WPARAM wParam, LPARAM lParam);
    // The command states (gridpopup.cpp): as the cell menu offers them.
    void OnUpdateSelectAll(CGCmdUI* state);
    void OnUpdateCopy(CGCmdUI* state);
    void OnUpdateCut(CGCmdUI* state);
    void OnUpdatePaste(CGCmdUI* state);
    void JoinSharedState();
    void LeaveSharedState();
    void ApplyGridKey(const char* key, const char* value);
    bool ApplyFilterKey(const char* key, const char* value);
    void ApplyPrintBlockKey(const char* key, const char* value);
    void SetHorizontalScroll(int32_t offset);
    // Fires a sort or filter event (columnid, subrow, headerrow) with the
    // cursor as the current table; false for a veto.
    bool FireSortEvent(int event, int32_t columnId, int32_t subrow, int32_t headerRow);
    void AfterSortOrFilter();

    // Export: the table rows of the record loaded into displayed row 0.
    void BuildHtmlRecordRows(CString* out, const std::vector<GridColumn*>& columns, int32_t subrows);
    bool m_exportCurrentCellOnly = false;
    // Printing: the computed pages, the view state kept while printing.
    int32_t m_printXPages = 0;
    int32_t m_printYPages = 0;
    int32_t m_savedPosition = 0, m_savedTopRow = 0, m_savedRowCount = 0;
    std::unique_ptr<CGridPrintView> m_printView;
    bool FirePrintEvent(int event, int32_t count, int32_t page, int32_t first, int32_t lines);
    void PrintPageBand(HDC dc, bool header, const RECT& band, int32_t page, int32_t dpiY);
    bool IsPrintedColumn(const GridColumn& column) const;
    std::unique_ptr<GridDescriptionContext> m_description;
    bool m_described = false;
    bool m_hasError = false;
    int32_t m_autoUpdateInterval = 0;
    int32_t m_scrollBars = 0;
    int32_t m_fullRows = 0;
    int32_t m_rowCount = 0;  // the cursor's row count at the last layout
    int32_t m_vertRange = 0;
    int32_t m_horzRange = 0;
    int32_t m_paintCount = 0;
    bool m_updatingBars = false;
    bool m_redraw = true;
    std::unique_ptr<CEvaluate> m_ownEvaluator;
    int32_t m_mouseMode = 0;
    int32_t m_dragBorder = -1;  // the column or row whose border is dragged
    bool m_buttonPressed = false;
    bool m_rightButtonPressed = false;
    DWORD m_dropEffect = 0;
    POINT m_menuPoint{-1, -1};
    GridCellAddress CellAtMenuPoint() const;
    UINT m_registeredMessages[4] = {};

    // Selection and marks.
    bool GoToPosition(int32_t position, bool show);
    bool StepSelected(int kind, int32_t n, bool show);
    bool StepMark(int kind, int32_t n, bool show);
    // The cursor to a record's position when the rows still show it.
    void ReturnToRecord(int32_t record);
    void FireSelectedEvent(int32_t selected, int32_t row);
    // Whether the form has a script for the grid's event.
    bool HasEventScript(int event) const;
    // MarkAll(1) or (-1) when no EVENT_MARK script listens: one pass over
    // the rows and one notification.
    bool MarkAllWithoutEvents(int32_t state);
    int32_t m_selectedIteration = kGridIterationNone;
    int32_t m_markIteration = kGridIterationNone;
    // Mouse input: anchors of range selection, the press and the column
    // being moved.
    void OnMouseMove(UINT flags, int x, int y) override;
    void OnLButtonUp(UINT flags, int x, int y) override;
    void OnRButtonDown(UINT flags, int x, int y) override;
    void OnLButtonDblClk(UINT flags, int x, int y) override;
    void OnChar(WPARAM wParam, LPARAM lParam) override;
    bool PressFixedCell(const GridCellAddress& cell, bool ctrl, bool shift, int32_t y);
    bool PressHeaderCell(const GridCellAddress& cell, bool ctrl, bool shift, int32_t x);
    int32_t ContentX(int32_t x) const { return x - (x >= GetDataLeft() ? m_scrollX : 0); }
    int32_t m_rowAnchor = -1;
    int32_t m_columnAnchor = -1;
    POINT m_pressPoint{0, 0};
    GridCellAddress m_pressCell;
    int32_t m_movingColumn = -1;
    int32_t m_dragOffset = 0;
    int32_t m_dragPointX = 0;     // content x of the pointer while a column is dragged
    int32_t m_dragPointY = 0;     // y of the pointer while a row is dragged
    int32_t m_movingRow = -1;     // the position of the row being moved
    int32_t m_dropPosition = -1;  // where a moved column (index) or row (position) lands
    GridCellAddress m_dropCell;   // the cell dropped text would land on
    GridCellAddress m_lastHit;
    // Tooltips of cells: hidden after a move of more than 10 pixels from
    // where one was shown, shown for the cell under the pointer, and the
    // hover timer started.
    void FollowToolTip(int32_t x, int32_t y);
    void OnHoverTick();
    POINT m_tipShownAt{0, 0};
    bool m_hoverTimer = false;
    bool IsMoveDragged() const;
    class COleDataSource* MakeCellDataSource();
    void ClearDragState();
    int32_t ColumnIndexAtX(int32_t x) const;
    int32_t RowPositionAtY(int32_t y) const;
    // Hit-tests the point and sets where a drop would land; false when
    // nothing would be taken there.
    bool UpdateDropTarget(void* dataObject, POINT point);
    void AutoScrollWhileDragging(POINT point);
};

// While a grid runs an expression, a script or an event: the grid's cursor
// is the evaluator's current table and, unless only the table is swapped,
// THIS and THISFORM are bound to the grid and its form; both come back on
// every way out. Inside an open scope of the same grid that bound them (a
// paste storing cell after cell) they are left as bound, and the table
// stays: the evaluator's names stay found from one cell to the next.
class GridExpressionScope {
public:
    GridExpressionScope(CGridCtrl* grid, bool bindObjects);
    ~GridExpressionScope();
    GridExpressionScope(const GridExpressionScope&) = delete;
    GridExpressionScope& operator=(const GridExpressionScope&) = delete;

private:
    CGridCtrl* m_grid;
    CEvaluate* m_evaluator;
    CDataCursor* m_previousTable = nullptr;
    std::optional<CString> m_previousAlias;  // set when the table was swapped
    bool m_bound;
    SavedScriptObjects m_saved;
    GridExpressionScope* m_outer = nullptr;
};
