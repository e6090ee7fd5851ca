// Loading the grid's cursor: the SELECT assembled from the description's
// texts and the caller's clauses, run on the branches (optionally through a
// temporary table on the main server), the permanent filters, the columns
// of a grid without description and the auto-update timer.
#include <algorithm>

#include "core/base/process.h"
#include "core/cursor/datacursor.h"
#include "core/odbc/database.h"
#include "core/text/textutil.h"
#include "datasource/datasource.h"
#include "forms/grid/gridcellset.h"
#include "forms/grid/gridctrl.h"
#include "forms/grid/gridlists.h"
#include "forms/grid/gridprogram.h"
#include "platform/window/winuser.h"
#include "script/evaluate.h"
#include "ui/framework/fontinfo.h"

namespace {

constexpr const char* kNoSqlText = "не указан текст SQL запроса";

// A clause joined to the statement: the clause with its keyword, the
// caller's extra joined by `joiner` (in brackets when `bracket`).
CString JoinClause(const CString& clause, const char* keyword, const char* extra, const char* joiner, bool bracket)
{
    CString part;
    // A clause "a=1" with the extra "b=2" gives " WHERE a=1 AND (b=2)". With a blank clause the
    // extra takes the keyword itself, " WHERE (b=2)", and when both are blank nothing is added.
    if (!IsBlankText(clause.GetText())) {
        part = keyword;
        part += clause;
    }
    if (extra && !IsBlankText(extra)) {
        part += part.IsEmpty() ? keyword : joiner;
        if (bracket)
            part += "(";
        part += extra;
        if (bracket)
            part += ")";
    }
    return part;
}

}  // namespace

CString AssembleGridSql(const GridSqlTexts& t, const char* extraWhere, const char* extraGroup, const char* extraOrder,
                        const char* extraHaving)
{
    // The clauses are joined in the order SQL demands, with HAVING before ORDER BY, although the
    // parameters come the other way round.
    CString sql = t.statement;
    sql += JoinClause(t.where, " WHERE ", extraWhere, " AND ", true);
    sql += JoinClause(t.group, " GROUP BY ", extraGroup, ", ", false);
    sql += JoinClause(t.having, " HAVING ", extraHaving, " AND ", true);
    sql += JoinClause(t.order, " ORDER BY ", extraOrder, ", ", false);
    return sql;
}

// Reloads the rows in fixed steps: check the refresh condition, empty the cursor, settle the
// texts, run the query, then rebuild the view. Errors in the texts or the query are kept in
// m_hasError and m_errorText while the view is still rebuilt, so a failed load does not go on
// showing the old rows.
bool CGridCtrl::BuildSqlStatement(const char* extraWhere, const char* extraGroup, const char* extraOrder,
                                  const char* extraHaving, bool repaint)
{
    m_hasError = false;
    if (m_ownerForm && m_evaluator && !IsBlankText(m_refreshDataCond.GetText())) {
        CEvalValue result;
        if (!EvaluateExpression(m_refreshDataCond.GetText(), &result)) {
            // A condition that cannot be evaluated refuses the load and says why.
            m_hasError = true;
            m_errorText = "ошибка в условии обновления данных: ";
            m_errorText += m_refreshDataCond;
            const CString detail = GridErrorText(m_evaluator);
            // The first character of the error text is skipped, so there is something to add only
            // when the length is above 1.
            if (detail.GetLength() > 1) {
                m_errorText += ": ";
                m_errorText += detail.GetText() + 1;
            }
            return false;
        }
        // Evaluating the condition may run script that destroys the grid, so no member may be read
        // before this check.
        if (!IsLiveObject(this))
            return false;
        // A condition that is false is not an error: the rows, marks and selection stay as they
        // were and the caller gets true.
        if (!result.IsTrue())
            return true;
    }
    if (!m_cursor)
        SetDataCursor(new CDataCursor, true);
    m_cursor->Close();
    // The marks and the selected rows go with the rows; the selected
    // columns stay.
    m_markedRecords.Clear();
    m_selectedRows.Clear();
    // The work is done on a copy. A statement given as an expression is replaced by its value
    // below, and m_sql must keep the expression for the next load.
    GridSqlTexts texts = m_sql;
    CString evaluationError;
    // A leading '=' marks the statement as an expression, so "=f()" evaluates f() and its value
    // becomes the SQL text.
    if (m_ownerForm && m_evaluator && texts.statement.GetText()[0] == '=') {
        CEvalValue result;
        CString text;
        if (EvaluateExpression(texts.statement.GetText() + 1, &result))
            result.Format(text, 8);
        else
            evaluationError = GridErrorText(m_evaluator).GetText() + 1;
        if (!IsLiveObject(this))
            return false;
        // After a failed evaluation the text is empty. That leads to the blank statement branch
        // below, which adds the evaluator's message to its own.
        texts.statement = text;
    }
    const CString sql = AssembleGridSql(texts, extraWhere, extraGroup, extraOrder, extraHaving);
    m_lastTempTable.Empty();
    // The statement is tested, not the assembled text, because a caller's extra clause alone would
    // make the latter look filled.
    if (IsBlankText(texts.statement.GetText())) {
        m_hasError = true;
        m_errorText = kNoSqlText;
        if (!evaluationError.IsEmpty()) {
            m_errorText += ": ";
            m_errorText += evaluationError;
        }
    } else if (!m_dataSource) {
        m_hasError = true;
        m_errorText = "у таблицы нет источника данных";
    } else {
        CString table, aggregate;
        bool ready = true;
        if (!IsBlankText(m_sqlAggregate.GetText())) {
            // One name goes into both the structure text and the aggregate text, so that the table
            // created is the one the aggregate reads.
            table = MakeUniqueName("##");
            // ReplaceNoCase works in place: the stored texts keep their
            // place holder for the next load.
            aggregate = m_sqlAggregate;
            aggregate.ReplaceNoCase("$$TEMPTABLE$$", table.GetText());
            CString create = m_tempTableStructure;
            create.ReplaceNoCase("$$TEMPTABLE$$", table.GetText());
            CDatabase* main = m_dataSource->GetDatabase();
            // Without a main connection nothing is executed and the load stops short of the query.
            ready = main && main->ExecuteSQL(create.GetText());
            if (!ready) {
                m_hasError = true;
                m_errorText = main ? main->GetErrorText() : CString("нет соединения с основным сервером");
            }
        }
        if (ready) {
            // Without an aggregate text both the table name and the aggregate are passed empty.
            const bool done = m_dataSource->QueryBranches(m_branchList.GetText(), sql.GetText(), m_cursor,
                                                          table.GetText(), aggregate.GetText(), false, false);
            // Either sign of failure counts: a false result or an error recorded by the source.
            m_hasError = !done || m_dataSource->HasError();
            m_errorText = m_hasError ? m_dataSource->GetErrorText() : CString();
        }
        // The drop is tried whenever a name was made, even after a failed creation or query, so
        // that no table is left behind. m_lastTempTable keeps the name after the drop.
        if (!table.IsEmpty()) {
            m_lastTempTable = table;
            if (CDatabase* main = m_dataSource->GetDatabase())
                main->ExecuteSQL((CString("DROP TABLE ") + table).GetText());
        }
    }
    bool drawn = false;
    // Default columns need the cursor's fields and so can be built only after the query. The flag
    // then keeps later loads from replacing the columns.
    if (!m_described) {
        BuildDefaultColumns();
        m_described = true;
        drawn = true;
    }
    m_refillPending = true;
    m_topRow = 0;
    GoTop(false);
    ApplyPermanentFilters(false, false);
    // BuildDefaultColumns has already updated the layout and scroll bars, so this step serves
    // grids that kept their columns.
    if (repaint && !drawn) {
        m_refillPending = true;
        if (GetSafeHwnd())
            Invalidate(FALSE);
        UpdateScrollBars();
    }
    return !m_hasError;
}

void CGridCtrl::ApplyPermanentFilters(bool redraw, bool reset)
{
    if (!m_cursor)
        return;
    if (reset)
        m_cursor->ClearFilter();
    // The loop goes by reference because the cursor is given the address of the stored filter, not
    // of a copy that ends with the pass.
    for (DataCursorFilter& filter : m_permanentFilters)
        m_cursor->ApplyFilter(&filter);
    if (redraw) {
        m_refillPending = true;
        if (GetSafeHwnd())
            Invalidate(FALSE);
        UpdateScrollBars();
    }
}

bool CGridCtrl::SetColumnCount(int32_t count)
{
    if (count < 0)
        return false;
    if (count == GetColumnCount())
        return true;
    // Columns leave and join at the end, so the remaining ones keep their index. When a column
    // cannot be added the loop stops and the ones added so far remain.
    while (GetColumnCount() > count)
        m_columns.pop_back();
    while (GetColumnCount() < count)
        if (!AddColumn(nullptr))
            return false;
    RecalcColumnLayout(true, false);
    return true;
}

void CGridCtrl::BuildDefaultColumns()
{
    // Old columns go first, since the loop below only appends.
    SetColumnCount(0);
    // A quarter of the text height is added as spacing: a height of 16 gives 20. Multiplying first
    // keeps the fraction until the division.
    const int32_t line = static_cast<int32_t>(MeasureTextWithFont(&m_font, nullptr, "Xy").cy) * 5 / 4;
    SetRowHeight(line);
    SetHeaderHeight(std::max(0, line));
    m_headerForeColor = GetSysColor(COLOR_BTNTEXT);
    m_headerBackColor = GetSysColor(COLOR_BTNFACE);
    SetGridLines(3, 1);
    m_listMode = true;
    ClearSelection();
    m_defaultColumnDescription = kGridDefaultColumnDescription;
    m_readOnly = true;
    // Without a cursor the loop does not run, and the grid is left with no columns.
    for (int32_t i = 0; m_cursor && i < m_cursor->GetFieldCount(); ++i) {
        GridColumn* column = AddColumn(nullptr);
        if (!column)
            break;
        const CString name = m_cursor->GetFieldName(i);
        column->SetExpressionText(kTextExpression, 0, name.GetText());
        column->SetExpressionText(kTextFieldName, 0, name.GetText());
        column->SetHeaderText(0, name.GetText());
        GridCellSet& cells = column->Data();
        switch (m_cursor->GetFieldType(i)) {
        case 1:
        case 6: cells.SetStyleValue(0, kStyleAlignment, 1); break;
        case 3:
        case 11:
            cells.SetStyleValue(0, kStyleAlignment, 2);
            cells.AddFormat(0, "TYPE=N;PREC=2;TRIADS=1;");
            break;
        case 4:
        case 10:
            cells.SetStyleValue(0, kStyleAlignment, 0);
            cells.AddFormat(0, "TYPE=D;DATE1=DATELONG;");
            break;
        case 5: {
            cells.SetCellType(0, kGridCellImage);
            // The two conditions are opposites, the field and its negation, so a row shows image
            // 22 when the field is true and image 24 when it is false.
            cells.AddImageEntry(0, name.GetText(), m_imageSet, 22, 1, -3);
            cells.AddImageEntry(0, (CString("!") + name).GetText(), m_imageSet, 24, 1, -3);
            cells.SetStyleValue(0, kStyleAlignment, 0);
            break;
        }
        // Such a field keeps the alignment its new column came with, unlike the default case,
        // which sets one.
        case 7: break;
        default: cells.SetStyleValue(0, kStyleAlignment, 2); break;
        }
    }
    RecalcColumnLayout(false, false);
    UpdateScrollBars();
    FitColumns(20);
}

bool CGridCtrl::SetAutoUpdateInterval(int32_t ms)
{
    // The interval is stored even without a window, though the result is then false because no
    // timer was set. Negative values count as 0, which means off.
    m_autoUpdateInterval = std::max(0, ms);
    if (!GetSafeHwnd())
        return false;
    // Setting a timer with the same id on the same window replaces the running one, so a new
    // interval needs no KillTimer first.
    if (m_autoUpdateInterval > 0)
        return ::SetTimer(m_hWnd, kGridAutoUpdateTimer, static_cast<UINT>(m_autoUpdateInterval), nullptr) != 0;
    return ::KillTimer(m_hWnd, kGridAutoUpdateTimer) != FALSE;
}

void CGridCtrl::OnTimer(WPARAM id, LPARAM lParam)
{
    if (id == kGridHoverTimer) {
        OnHoverTick();
        return;
    }
    if (id != kGridAutoUpdateTimer) {
        CGWnd::OnTimer(id, lParam);
        return;
    }
    // The position is read before the load, because BuildSqlStatement goes back to the top.
    const int32_t position = m_cursor ? m_cursor->GetPosition() : 0;
    // The order matters: the load may destroy the grid, so m_cursor is read only once the object
    // is known to be live.
    if (!BuildSqlStatement(nullptr, nullptr, nullptr, nullptr, true) || !IsLiveObject(this) || !m_cursor)
        return;
    // Back to the same position; with fewer rows, to the last one.
    const int32_t count = m_cursor->GetRecordCount();
    // With position 40 and only 25 records left, the cursor goes to 24.
    if (count > 0)
        m_cursor->Go(std::min(position, count - 1), true);
    EnsureCellVisible(-1, -1, false);
    m_refillPending = true;
    // The cell's row counts from the top displayed row, so it is worked out after the scrolling
    // above: position 24 with m_topRow at 10 gives row 14.
    m_currentCell.row = m_cursor->GetPosition() - m_topRow;
    m_currentRow = m_currentCell.row;
    Invalidate(FALSE);
}
