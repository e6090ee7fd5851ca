// Following the link items of a computed cell: a linked report is handed to
// the application, a linked query is laid out as a table in a new report
// window, a command runs its two scripts.
#include <cstdlib>

#include "core/logs/errorlog.h"
#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "report/link_text.h"
#include "report/reportview.h"
#include "script/evaluate.h"
#include "script/recordset_value.h"
#include "ui/controls/waitwindow/waitwindow.h"

namespace {
// What a query column becomes in the table.
enum class QueryColumnKind { Double, Integer, DateTime, Bit, Text };

// The defaults serve a column that has no description: text, 1000 wide. The total is a double for
// integer columns too, so one field serves both summed kinds.
struct QueryColumn {
    QueryColumnKind kind = QueryColumnKind::Text;
    int32_t width = 1000;
    CString name;
    double total = 0;
};

// The title takes 0 to 500 and the header 600 to 1100, leaving a gap of 100. Data rows follow
// directly at 1100, so row n, counted from 0, starts at 1100 + 400 * n.
constexpr int32_t kTitleHeight = 500;
constexpr int32_t kHeaderTop = 600;
constexpr int32_t kHeaderBottom = 1100;
constexpr int32_t kRowHeight = 400;
constexpr int32_t kLandscapeWidth = 20000;
constexpr int32_t kCyrillicCharset = 204;

// Picks the kind, which later decides how a value is stored, aligned and summed, and the width.
// Types not matched here stay Text.
QueryColumn DescribeColumn(const CColumnInfo* info)
{
    QueryColumn column;
    if (!info) {
        column.name = "Expr";
        return column;
    }
    // An expression in a query may come back without a name, and its header should not be blank.
    column.name = info->name.IsEmpty() ? CString("Expr") : info->name;
    const int t = info->sqlType;
    if (IsSqlRealType(t)) {
        column.kind = QueryColumnKind::Double;
        column.width = 2000;
    } else if (IsSqlIntegerType(t)) {
        column.kind = QueryColumnKind::Integer;
        column.width = 1600;
    } else if (IsSqlDateTimeType(t)) {
        column.kind = QueryColumnKind::DateTime;
        column.width = 1500;
    } else if (t == SQL_BIT) {
        column.kind = QueryColumnKind::Bit;
        column.width = 1200;
    } else if (t == SQL_LONGVARCHAR) {
        column.width = 5000;
    } else {
        // 200 per character of the display size, 5000 at most.
        const int64_t width = 200 * static_cast<int64_t>(info->columnSize > 0 ? info->columnSize : 0);
        // A display size of 10 gives 2000, and 40 gives 8000, which is cut to 5000. The product is
        // computed in 64 bits so that a huge declared size cannot overflow before the cut.
        column.width = static_cast<int32_t>(width > 5000 ? 5000 : width);
    }
    return column;
}

int32_t ColumnAlignment(QueryColumnKind kind)
{
    switch (kind) {
    case QueryColumnKind::Double:
    case QueryColumnKind::Integer: return kAlignRight;
    case QueryColumnKind::DateTime:
    case QueryColumnKind::Bit: return kAlignCenter;
    default: return kAlignLeft;
    }
}

CGFontInfo QueryFont(int points, bool bold)
{
    CGFontInfo font;
    font.Set("Arial", points, bold, false, false, false, kCyrillicCharset);
    return font;
}

// Hands linked reports to the application (none until it installs one).
LinkedReportHandler g_linkedReportHandler = nullptr;
// Passed back to the handler untouched on each call, so whatever it points to must outlive the
// installed handler.
void* g_linkedReportArgument = nullptr;
ReportWindowFactory g_reportWindowFactory = nullptr;
void* g_reportWindowArgument = nullptr;
}  // namespace

void SetLinkedReportHandler(LinkedReportHandler handler, void* argument)
{
    g_linkedReportHandler = handler;
    g_linkedReportArgument = argument;
}

// False both when no handler is installed and when the handler itself refuses; OpenLinkedReport
// tests for the first case on its own in order to log it.
bool OpenReportThroughHandler(const char* code, const char* parameters)
{
    return g_linkedReportHandler && g_linkedReportHandler(g_linkedReportArgument, code, parameters);
}

void SetReportWindowFactory(ReportWindowFactory factory, void* argument)
{
    g_reportWindowFactory = factory;
    g_reportWindowArgument = argument;
}

// Counts the items a user can follow. Those of kind kLinkLink are left out, just as FollowCellLink
// passes over them when it picks an item itself. An invalid cell or one without a list gives 0.
int32_t CBlankovarView::CountLinkItems(CellId cell) const
{
    const CCell* c = IsValidCell(cell) ? GetCell(cell) : nullptr;
    const CCellExtList* list = c ? c->GetExtList() : nullptr;
    int32_t n = 0;
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        if (const CCellExtItem* item = list->GetAt(i); item && item->kind != kLinkLink)
            ++n;
    return n;
}

// Runs one link item of a cell. The index is a position in the whole list, kLinkLink items
// included; a negative one asks for the first item of another kind, which is what a double click
// uses.
void CBlankovarView::FollowCellLink(CellId cell, int32_t index)
{
    try {
        const CCell* c = IsValidCell(cell) ? GetCell(cell) : nullptr;
        const CCellExtList* list = c ? c->GetExtList() : nullptr;
        if (!list || list->GetCount() == 0)
            return;
        if (index < 0) {
            for (int32_t i = 0; i < list->GetCount() && index < 0; ++i)
                if (const CCellExtItem* item = list->GetAt(i); item && item->kind != kLinkLink)
                    index = i;
            if (index < 0)
                return;
        }
        const CCellExtItem* found = list->GetAt(index);
        if (!found)
            return;
        // A copy: the scripts below may change the cell.
        const CCellExtItem item = *found;
        const CString& name = item.text[0];
        const CString& text = item.text[1];
        const CString& parameters = item.text[2];
        switch (item.kind) {
        // For a query the item's text is the SQL and its name becomes the title of the new report.
        case kLinkQuery: RunLinkedQuery(text, name); break;
        case kLinkCommand:
            // The parameter script runs first and the command only if it succeeded, so a command
            // does not start with parameters that were not set.
            if (parameters.IsBlank() || Report().m_evaluator->Execute(parameters))
                Report().m_evaluator->Execute(text);
            break;
        case kLinkReport: {
            CString code;
            {
                // The inner block destroys the recordset before the linked report is opened, so
                // the lookup is not left open while the application works.
                CRecordset rows(Report().m_database);
                // The name is data: its apostrophes are doubled.
                if (!rows.Open(CString("SELECT code FROM blankovar_templates WHERE name='") + SqlLiteralText(text) +
                               "'"))
                    return;
                // Open leaves the recordset before its first row, so one Move is needed to reach
                // it. No row means no template of that name, and the link does nothing.
                rows.Move();
                if (rows.IsEOF() || !rows.GetColumnText(0, code))
                    return;
            }
            code.TrimRight();
            // Code and parameter script go over as they are, never through a
            // command line that a ']' in the data could extend.
            OpenLinkedReport(code, parameters);
            break;
        }
        default: break;
        }
    } catch (...) {
        // A failing link leaves the window as it was.
    }
}

// Parses "item:cell", for example "2:65537" for item 2 of cell 65537. True means that the text was
// well formed, not that a link was followed.
bool CBlankovarView::FollowLinkMenuEntry(const char* data)
{
    if (!data)
        return false;
    char* end = nullptr;
    const long item = std::strtol(data, &end, 10);
    // When strtol finds no digits it leaves end at the start of the text, which is how a missing
    // number is told from a real 0.
    if (end == data || *end != ':')
        return false;
    const char* cellText = end + 1;
    const long cell = std::strtol(cellText, &end, 10);
    // A negative item is refused here because FollowCellLink would take it as a request for the
    // first item. The cell number is left for FollowCellLink to check.
    if (end == cellText || item < 0)
        return false;
    FollowCellLink(static_cast<CellId>(cell), static_cast<int32_t>(item));
    return true;
}

// Menu ids run in step with item positions, so the id kCmdFirstLink + 3 follows item 3 of the cell
// remembered in m_linkMenuCell.
void CBlankovarView::OnLinkCommand(UINT id)
{
    if (id >= kCmdFirstLink && id <= kCmdLastLink)
        FollowCellLink(m_linkMenuCell, static_cast<int32_t>(id - kCmdFirstLink));
}

// Only a read-only report follows links this way; in an editable one a double click goes on to
// entering a value.
bool CBlankovarView::DoubleClickFollowsLink(CellId cell) const
{
    return cell != kNoCell && IsReadOnly() && CountLinkItems(cell) > 0;
}

void CBlankovarView::OnLButtonDblClk(UINT flags, int x, int y)
{
    if (IsReady()) {
        const CellId cell = HitTestCell(x, y);
        if (DoubleClickFollowsLink(cell))
            FollowCellLink(cell, -1);
        else if (GetSelectionCount() > 0)
            OnEnterValue();
    }
    CCListView::OnLButtonDblClk(flags, x, y);
}

// Without a handler the request is logged, if there is a log, and false is returned; the window
// itself is not touched.
bool CBlankovarView::OpenLinkedReport(const char* code, const char* parameters)
{
    if (g_linkedReportHandler)
        return OpenReportThroughHandler(code, parameters);
    if (Report().m_errorLog)
        Report().m_errorLog->AddMessage("", "Связанный отчет", "",
                                        "Приложение не открывает связанные отчеты: обработчик не установлен.");
    return false;
}

CBlankovarView* CBlankovarView::CreateQueryReportWindow()
{
    return g_reportWindowFactory ? g_reportWindowFactory(g_reportWindowArgument) : nullptr;
}

void CBlankovarView::ShowQueryWait(bool on)
{
    // The previous window goes first, so repeated calls do not pile windows up and switching off
    // twice is harmless. A new one is made only when the view has a window to own it.
    delete m_queryWait;
    m_queryWait = nullptr;
    if (on && GetSafeHwnd())
        m_queryWait = new CWaitWindow("Пожалуйста, подождите. Производится формирование отчета.", this, 0, false);
}

// Runs the query on this report's database and has a new window's document lay out the rows. False
// means that the query failed or no window was given; either is logged when there is a log.
bool CBlankovarView::RunLinkedQuery(const char* sql, const char* title)
{
    // A guard object, so that the wait window goes away on each return below and also when an
    // exception passes through.
    struct WaitBox {
        CBlankovarView* view;
        explicit WaitBox(CBlankovarView* v) : view(v) { view->ShowQueryWait(true); }
        ~WaitBox() { view->ShowQueryWait(false); }
    } wait(this);

    CRecordset rows(Report().m_database);
    // The database pointer is tested before Open is called. The recordset is forward-only, so
    // FillQueryReport has to finish in a single pass and keep its totals as it goes.
    if (!Report().m_database || !rows.Open(sql, kOpenForwardOnly, kRsReadRows)) {
        if (Report().m_errorLog)
            Report().m_errorLog->AddMessage("E004", "Выполние внешнего запроса", sql ? sql : "", rows.GetErrorText());
        return false;
    }
    CBlankovarView* target = CreateQueryReportWindow();
    if (!target) {
        if (Report().m_errorLog)
            Report().m_errorLog->AddMessage("", "Выполние внешнего запроса", sql ? sql : "",
                                            "Приложение не дало окна для отчета по запросу.");
        return false;
    }
    target->Report().FillQueryReport(rows, title, Doc().m_captionPrefix);
    return true;
}

// Lays out title, header, one row of cells per record and a totals row, from top to bottom.
// Drawing stays off until the end, so a half-filled table is not shown.
void CBlankovarDocument::FillQueryReport(CRecordset& rows, const char* title, const CString& gridTitle)
{
    m_captionPrefix = gridTitle;
    m_documentName = title ? title : "";
    RunView().SetReportCaption(m_documentName);
    m_template.dataFormats.clear();
    m_drawing = false;

    std::vector<QueryColumn> columns;
    // The full width has to be known before any cell is added: it decides the orientation and is
    // the width of the title cell. Five columns of 5000 make 25000, which is over the limit of
    // 20000 and turns the page.
    int32_t total = 0;
    for (int32_t i = 0; i < rows.GetColumnCount(); ++i) {
        columns.push_back(DescribeColumn(rows.GetColumnInfo(i)));
        total += columns.back().width;
    }
    if (total > kLandscapeWidth)
        SetOrientation(true);

    const CGFontInfo titleFont = QueryFont(12, true);
    const CGFontInfo headerFont = QueryFont(8, true);
    const CGFontInfo dataFont = QueryFont(8, false);
    auto addCell = [&](int32_t left, int32_t top, int32_t right, int32_t bottom, const CGFontInfo& font) {
        const CellId id = AddCell(RECT{left, top, right, bottom});
        // A negative id or one whose low word is 0xFFFF means that the cell was not added. Both
        // become kNoCell, so callers have one value to test.
        if (id < 0 || (id & 0xFFFF) == 0xFFFF)
            return kNoCell;
        SetCellFont(id, font);
        return id;
    };

    if (const CellId id = addCell(0, 0, total, kTitleHeight, titleFont); id != kNoCell) {
        SetCellText(id, m_documentName, false);
        SetCellBorderStyle(id, 3, 2);
    }
    int32_t x = 0;
    for (const QueryColumn& column : columns) {
        if (const CellId id = addCell(x, kHeaderTop, x + column.width, kHeaderBottom, headerFont); id != kNoCell) {
            SetCellText(id, column.name, false);
            SetCellAlignment(id, kAlignCenter);
        }
        x += column.width;
    }

    int32_t y = kHeaderBottom;
    // The first Move reaches the first record. An empty result skips the loop, and the totals then
    // stand directly under the header.
    for (rows.Move(); !rows.IsEOF(); rows.Move()) {
        x = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            QueryColumn& column = columns[i];
            const CellId id = addCell(x, y, x + column.width, y + kRowHeight, dataFont);
            // Advanced before the check below, so a cell that could not be added leaves a gap and
            // does not shift the rest of its row.
            x += column.width;
            if (id == kNoCell)
                continue;
            CEvalValue value;
            RecordsetColumnToValue(rows, static_cast<int>(i), &value, true);
            switch (column.kind) {
            case QueryColumnKind::Double:
                column.total += value.GetDouble();
                SetCellDoubleValue(id, value.GetDouble(), false);
                break;
            case QueryColumnKind::Integer:
                column.total += value.GetInt();
                SetCellIntValue(id, value.GetInt(), false);
                break;
            case QueryColumnKind::DateTime: SetCellDateTimeValue(id, value.GetDate(), false); break;
            case QueryColumnKind::Bit: SetCellText(id, value.IsTrue() ? "Истина" : "Ложь", false); break;
            // An empty value is shown as empty text without asking it for its text.
            case QueryColumnKind::Text: SetCellText(id, value.IsEmpty() ? "" : value.GetText(), false); break;
            }
            SetCellAlignment(id, ColumnAlignment(column.kind));
        }
        y += kRowHeight;
    }
    x = 0;
    const CGFontInfo totalFont = QueryFont(8, true);
    for (const QueryColumn& column : columns) {
        // Only numeric columns get a total; under the others the row has no cell, but x still
        // moves on so that the totals stay below their columns.
        const bool summed = column.kind == QueryColumnKind::Double || column.kind == QueryColumnKind::Integer;
        if (summed) {
            if (const CellId id = addCell(x, y, x + column.width, y + kRowHeight, totalFont); id != kNoCell) {
                if (column.kind == QueryColumnKind::Integer)
                    SetCellIntValue(id, static_cast<int32_t>(column.total), false);
                else
                    SetCellDoubleValue(id, column.total, false);
                SetCellAlignment(id, kAlignRight);
            }
        }
        x += column.width;
    }

    // Drawing and readiness are restored before the view is refreshed. The modified mark is
    // cleared last, so the freshly built report counts as unchanged.
    m_drawing = true;
    m_ready = true;
    View().UpdateScrollBars();
    View().InvalidateClientRect(nullptr, false);
    SetModified(false);
}
