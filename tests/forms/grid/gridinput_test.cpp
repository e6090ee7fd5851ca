// The grid's selection and marks, their script navigation, and the keys
// and clicks that drive them, sorting and column moves, through injected
// input on the headless window layer with scripts on the form's events.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/cursor/datacursor.h"
#include "forms/cellstyle.h"
#include "forms/events.h"
#include "forms/form_windows.h"
#include "forms/grid/gridctrl.h"
#include "grid_testing.h"
#include "platform/gdi_canvas.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/globalmem.h"
#include "platform/window/display.h"
#include "platform/window/winuser.h"
#include "ui/framework/menuitems.h"
#include "ui/framework/oledataobject.h"
#include "ui/framework/oledroptarget.h"
#include "ui/framework/printjob.h"
#include "ui/framework/printparams.h"

namespace {

// The drag events hand their scripts a data object; any object will do.
HRESULT MakeInputDragObject(void*, IDispatch** object)
{
    *object = new formstest::CMemberObject;
    return S_OK;
}

class GridInput : public formstest::FormEventsPg {
protected:
    void SetUp() override
    {
        FormEventsPg::SetUp();
        if (HasFatalFailure())
            return;
        m_formObject->m_values["SEEN"].SetString("");
        m_formObject->m_values["ALLOW"].SetLogical(1);
        SetDragDataObjectMaker(MakeInputDragObject);
    }

    void TearDown() override
    {
        if (m_grid && IsLiveObject(m_grid)) {
            m_grid->DestroyWindow();
            m_grid->SetWindowObject(nullptr);
            delete m_grid;
        }
        if (m_form.GetSafeHwnd())
            m_form.DestroyWindow();
        SetDragDataObjectMaker(nullptr);
        FormEventsPg::TearDown();
    }

    // A grid on the form over `rows` records: name "g<i>", qty = rows - i
    // (so a sort by qty reverses the records); columns 1 name, 2 qty.
    void Create(int rows = 8, const std::string& firstCellExtra = "")
    {
        ASSERT_TRUE(m_form.CreateEx(0, "form", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, 0));
        m_grid = new CGridCtrl;
        m_grid->m_metadata = m_metadata.get();
        m_grid->m_evaluator = &m_eval;
        m_grid->m_objectId = "CTL";
        m_grid->m_objectName = "Ctl1";
        m_grid->SetWindowObject(m_controlObject);
        m_metadata->AddObject("CTL", "Ctl1");
        std::string columns;
        for (int id : {1, 2})
            columns += "<ColumnDescription><Id>" + std::to_string(id) + "</Id><Width>100</Width><Cell><FieldName>" +
                       (id == 1 ? "name" : "qty") + "</FieldName>" + (id == 1 ? firstCellExtra : "") +
                       "</Cell></ColumnDescription>";
        ASSERT_TRUE(m_grid->ApplyDescription(
            ("<G><RowHeight>20</RowHeight><HeaderHeight>20</HeaderHeight>" + columns + "</G>").c_str(), 0));
        m_grid->m_createLeft = 0;
        m_grid->m_createTop = 0;
        m_grid->m_createWidth = 400;
        m_grid->m_createHeight = 300;
        ASSERT_TRUE(m_grid->CreateInForm(&m_form, &m_form, TRUE));
        auto* cursor = new CDataCursor;
        ASSERT_EQ(cursor->Create("goods(name char(10), qty int)"), 0);
        for (int i = 0; i < rows; ++i) {
            ASSERT_TRUE(cursor->AppendBlank());
            cursor->Go(i);
            cursor->SetText(0, ("g" + std::to_string(i)).c_str());
            cursor->SetInt(1, rows - i);
        }
        cursor->Go(0);
        m_grid->SetDataCursor(cursor, true);
        m_grid->SetMarking(true);
        m_grid->RecalcColumnLayout(false, false);
        m_grid->UpdateScrollBars();
        m_grid->FillDisplayedRows(nullptr, -1);
    }

    std::string Seen() const
    {
        CString text;
        m_formObject->m_values.at("SEEN").Format(text);
        return text.GetText();
    }
    void Allow(bool on)
    {
        m_formObject->m_values["ALLOW"].SetLogical(on ? 1 : 0);
        m_formObject->m_values["SEEN"].SetString("");
    }
    static std::string Record(const std::string& tag, const std::vector<std::string>& args)
    {
        std::string s = "THISFORM.Seen = THISFORM.Seen + '" + tag + "'";
        for (size_t i = 0; i < args.size(); ++i)
            s += std::string(" + ") + (i ? "',' + " : "") + "ALLTRIM(STR(" + args[i] + "))";
        return s + " + ';'";
    }
    std::string NameAt(int position)
    {
        CDataCursor* cursor = m_grid->GetDataCursor();
        const int keep = cursor->GetPosition();
        cursor->Go(position);
        std::string name = gridtest::Text(cursor->GetText(0));
        cursor->Go(keep);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        return name;
    }
    // The names of the marked records in the current order.
    std::string MarkedNames()
    {
        std::string out;
        for (int p = 0; p < m_grid->GetDataCursor()->GetRecordCount(); ++p)
            if (m_grid->IsPositionMarked(p))
                out += NameAt(p) + ";";
        return out;
    }
    POINT Screen(int x, int y) const
    {
        POINT p{x, y};
        ClientToScreen(m_grid->GetSafeHwnd(), &p);
        return p;
    }
    // A left click at a client point with the given modifier keys held.
    void Click(int x, int y, std::vector<UINT> keys = {}, int moveToX = -1)
    {
        for (UINT k : keys)
            InjectKey(k, true);
        InjectMouse(WM_LBUTTONDOWN, Screen(x, y));
        Drain();
        // A move may start the drag loop, which reads the release itself.
        if (moveToX >= 0)
            InjectMouse(WM_MOUSEMOVE, Screen(moveToX, y));
        InjectMouse(WM_LBUTTONUP, Screen(moveToX >= 0 ? moveToX : x, y));
        Drain();
        for (UINT k : keys)
            InjectKey(k, false);
        // The next press is a new click, not the second of a double click.
        AdvanceVirtualClock(1000);
        Drain();
    }
    // A press at one client point dragged through the others and released
    // at the last, every step queued before the drag loop reads them.
    void Drag(POINT from, std::vector<POINT> through, std::vector<UINT> keys = {})
    {
        for (UINT k : keys)
            InjectKey(k, true);
        InjectMouse(WM_LBUTTONDOWN, Screen(from.x, from.y));
        Drain();
        for (POINT p : through)
            InjectMouse(WM_MOUSEMOVE, Screen(p.x, p.y));
        InjectMouse(WM_LBUTTONUP, Screen(through.back().x, through.back().y));
        Drain();
        for (UINT k : keys)
            InjectKey(k, false);
        AdvanceVirtualClock(1000);
        Drain();
    }
    void Key(UINT vk, bool ctrl = false)
    {
        ::SetFocus(m_grid->GetSafeHwnd());
        if (ctrl)
            InjectKey(VK_CONTROL, true);
        InjectKeyPress(vk);
        Drain();
        if (ctrl)
            InjectKey(VK_CONTROL, false);
        Drain();
    }
    int HeaderY() const { return m_grid->GetTopMargin() + 5; }
    int RowY(int row) const { return m_grid->GetDataTop() + row * 20 + 10; }
    int ColumnX(int index) const { return m_grid->GetColumnLeft(index) + m_grid->GetHorizontalOffset() + 30; }
    int FixedX() const { return m_grid->GetLeftMargin() + 3; }

    CGridCtrl* m_grid = nullptr;
};

TEST_F(GridInput, MarksStayWithTheirRecordsAndOutOfRangeMarksNothing)
{
    AddScriptRow("CTL", "EVENT_MARK", Record("M", {"mark", "row"}) + "; THISFORM.Allow");
    Create();
    Allow(true);
    EXPECT_TRUE(m_grid->SetRowMark(true, 1, 1));
    EXPECT_TRUE(m_grid->SetRowMark(true, 6, -1));
    EXPECT_EQ(Seen(), "M1,1;M1,6;");
    EXPECT_EQ(MarkedNames(), "g1;g6;");
    // A position outside the rows: no event, no mark on record 0.
    for (int position : {-2, 8, 1000}) {
        Allow(true);
        EXPECT_FALSE(m_grid->SetRowMark(true, position, 1)) << position;
        EXPECT_EQ(Seen(), "") << position;
    }
    EXPECT_EQ(MarkedNames(), "g1;g6;");
    // A veto keeps the marks.
    Allow(false);
    EXPECT_FALSE(m_grid->SetRowMark(true, 1, -1));
    EXPECT_EQ(MarkedNames(), "g1;g6;");
    // Sorted by qty the records reverse; the marks go with them.
    Allow(true);
    ASSERT_TRUE(m_grid->SortByColumn(0, 0, 2));
    EXPECT_EQ(NameAt(0), "g7");
    EXPECT_TRUE(m_grid->IsPositionMarked(6));
    EXPECT_TRUE(m_grid->IsPositionMarked(1));
    EXPECT_FALSE(m_grid->IsPositionMarked(0));
    EXPECT_EQ(MarkedNames(), "g6;g1;");
}

TEST_F(GridInput, MarkAllInvertsOnceClearsSilentlyAndSingleRowKeepsTheLast)
{
    AddScriptRow("CTL", "EVENT_MARK", Record("M", {"mark"}));
    Create(4);
    Allow(true);
    ASSERT_TRUE(m_grid->SetRowMark(false, 0, 1));
    Allow(true);
    EXPECT_TRUE(m_grid->MarkAll(-1));
    EXPECT_EQ(Seen(), "M0;M1;M1;M1;");
    EXPECT_EQ(MarkedNames(), "g1;g2;g3;");
    Allow(true);
    EXPECT_TRUE(m_grid->MarkAll(0));
    EXPECT_EQ(Seen(), "");
    EXPECT_EQ(MarkedNames(), "");
    EXPECT_TRUE(m_grid->MarkAll(1));
    EXPECT_EQ(MarkedNames(), "g0;g1;g2;g3;");
    m_grid->SetSingleRowMark(true);
    Allow(true);
    EXPECT_TRUE(m_grid->MarkAll(1));
    EXPECT_EQ(Seen(), "M1;M1;M1;M1;");
    EXPECT_EQ(MarkedNames(), "g3;");
    // Marking another row alone removes the first mark.
    EXPECT_TRUE(m_grid->SetMarkAtDisplayedRow(0, true, 1));
    EXPECT_EQ(MarkedNames(), "g0;");
}

TEST_F(GridInput, MarkAllWithoutAScriptMarksTheRowsShownAndKeepsOthers)
{
    Create();
    ASSERT_TRUE(m_grid->SetRowMark(false, 7, 1));  // g7, qty 1
    // Only qty >= 5 shown: g0 .. g3.
    DataCursorFilter filter;
    filter.conditionFrom = kFilterGreaterOrEqual;
    filter.valueFrom = "5";
    ASSERT_TRUE(m_grid->AddFilter(&filter, 2, 0, 0, true));
    ASSERT_TRUE(m_grid->SortByColumn(0, 0, 2));
    ASSERT_TRUE(m_grid->SetRowMark(false, 0, 1));  // g3
    EXPECT_TRUE(m_grid->MarkAll(-1));
    EXPECT_EQ(MarkedNames(), "g2;g1;g0;");
    EXPECT_TRUE(m_grid->ClearFilter(true));
    std::string marked = MarkedNames();
    EXPECT_EQ(marked.size(), 12u) << marked;
    for (const char* name : {"g0;", "g1;", "g2;", "g7;"})
        EXPECT_NE(marked.find(name), std::string::npos) << marked;
    EXPECT_TRUE(m_grid->MarkAll(1));
    EXPECT_EQ(m_grid->GetMarkedRecords().GetCount(), 8);
}

TEST_F(GridInput, SelectionDeletesExactlyItsRecordsAndAnnouncesSelectAll)
{
    AddScriptRow("CTL", "EVENT_SELECTED", Record("S", {"selected", "row"}));
    Create();
    Allow(true);
    EXPECT_TRUE(m_grid->SelectAllLines());
    EXPECT_EQ(Seen(), "S1,-1;");
    EXPECT_EQ(m_grid->GetSelectedRows().GetCount(), 8);
    EXPECT_TRUE(m_grid->SelectAllColumns());
    EXPECT_EQ(m_grid->GetSelectedColumns().GetCount(), m_grid->GetColumnCount());
    m_grid->UnselectAllLines(true);
    EXPECT_FALSE(m_grid->SelectLine(8));
    ASSERT_TRUE(m_grid->SelectLine(2));
    ASSERT_TRUE(m_grid->SelectLine(5));
    m_grid->GetDataCursor()->Go(4);
    EXPECT_TRUE(m_grid->DeleteSelectedLines());
    EXPECT_EQ(m_grid->GetDataCursor()->GetRecordCount(), 6);
    std::string names;
    for (int p = 0; p < 6; ++p)
        names += NameAt(p) + ";";
    EXPECT_EQ(names, "g0;g1;g3;g4;g6;g7;");
    EXPECT_EQ(m_grid->GetSelectedRows().GetCount(), 0);
    EXPECT_EQ(m_grid->GetDataCursor()->GetPosition(), 4);
    // Not allowed: silent no-ops.
    m_grid->SetAllowSelection(false);
    Allow(true);
    EXPECT_FALSE(m_grid->SelectAllLines());
    EXPECT_EQ(Seen(), "");
}

TEST_F(GridInput, NavigationOverSelectedLinesAndMarksWithIterationStates)
{
    Create();
    CDataCursor* cursor = m_grid->GetDataCursor();
    for (int p : {2, 5, 6})
        ASSERT_TRUE(m_grid->SelectLine(p));
    struct Case {
        int from;
        int iteration;
        int op;  // 0 next, 1 prev, 2 skip
        int n;
        bool moved;
        int to;
    } cases[] = {
        {3, 0, 0, 0, true, 5},                                                  // not selected: the first above
        {3, 0, 1, 0, true, 2},                                                  // not selected: the first below
        {6, 0, 0, 0, false, 6}, {2, 0, 1, 0, false, 2}, {6, 1, 0, 0, true, 2},  // before the first
        {2, 2, 1, 0, true, 6},                                                  // after the last
        {2, 0, 2, 2, true, 6},  {3, 0, 2, 1, true, 5},  {3, 0, 2, 2, true, 6},
        {4, 0, 2, -1, true, 2}, {4, 0, 2, 3, false, 4},
    };
    for (const Case& c : cases) {
        cursor->Go(c.from);
        m_grid->SetSelectedIteration(c.iteration);
        const bool moved = c.op == 0   ? m_grid->SelectedNext(false)
                           : c.op == 1 ? m_grid->SelectedPrev(false)
                                       : m_grid->SelectedSkip(c.n, false);
        EXPECT_EQ(moved, c.moved) << c.from << " op " << c.op << " n " << c.n;
        EXPECT_EQ(cursor->GetPosition(), c.to) << c.from << " op " << c.op << " n " << c.n;
    }
    EXPECT_TRUE(m_grid->SelectedGo(1, false));
    EXPECT_EQ(cursor->GetPosition(), 5);
    EXPECT_FALSE(m_grid->SelectedGo(3, false));

    // Marks on g1 and g6; sorted by qty they stand at 6 and 1: navigation
    // lands on the record's position, not on the record number.
    ASSERT_TRUE(m_grid->SetRowMark(false, 1, 1));
    ASSERT_TRUE(m_grid->SetRowMark(false, 6, 1));
    ASSERT_TRUE(m_grid->SortByColumn(0, 0, 2));
    EXPECT_TRUE(m_grid->MarkGo(0, false));
    EXPECT_EQ(NameAt(cursor->GetPosition()), "g1");
    EXPECT_TRUE(m_grid->MarkNext(false));
    EXPECT_EQ(NameAt(cursor->GetPosition()), "g6");
    m_grid->SetMarkIteration(kGridIterationAfterLast);
    EXPECT_TRUE(m_grid->MarkPrev(false));
    EXPECT_EQ(NameAt(cursor->GetPosition()), "g6");
    // A marked record filtered out cannot be reached.
    DataCursorFilter filter;
    filter.fieldName = "qty";
    filter.conditionFrom = kFilterGreaterOrEqual;
    filter.valueFrom = "3";
    ASSERT_TRUE(m_grid->AddFilter(&filter, 2, 0, 0, true));
    ASSERT_EQ(cursor->GetRecordCount(), 6);
    EXPECT_FALSE(m_grid->MarkGo(1, false));
}

TEST_F(GridInput, KeysMoveMarkSelectAndClearMarks)
{
    AddScriptRow("CTL", "EVENT_AFTERROWCOLCHANGED", Record("A", {"columnid", "row"}));
    Create();
    m_grid->SetCurrentCell(GridCellAddress{0, 0, 1, false, false}, true, true);
    struct Case {
        UINT vk;
        bool ctrl;
        int row;
        int column;
    } moves[] = {
        {VK_DOWN, false, 1, 1}, {VK_RIGHT, false, 1, 2}, {VK_HOME, false, 1, 1},
        {VK_TAB, false, 1, 2},  {VK_HOME, false, 1, 1},  {VK_END, false, 1, 2},
        {VK_END, true, 7, 2},   {VK_HOME, true, 0, 2},   {VK_UP, false, 0, 2},
    };
    for (const Case& c : moves) {
        Key(c.vk, c.ctrl);
        EXPECT_EQ(m_grid->GetDataCursor()->GetPosition(), c.row) << c.vk;
        EXPECT_EQ(m_grid->GetCurrentCell().columnId, c.column) << c.vk;
    }
    // Ctrl+Space toggles the current record's mark.
    Key(VK_DOWN);
    Key(VK_SPACE, true);
    EXPECT_EQ(MarkedNames(), "g1;");
    Key(VK_SPACE, true);
    EXPECT_EQ(MarkedNames(), "");
    Key(VK_SPACE, true);
    // Ctrl+A: all lines and columns; Ctrl+O: no marks.
    Key('A', true);
    EXPECT_EQ(m_grid->GetSelectedRows().GetCount(), 8);
    EXPECT_EQ(m_grid->GetSelectedColumns().GetCount(), 2);
    Key('O', true);
    EXPECT_EQ(MarkedNames(), "");
    // Space on a read-only grid toggles the mark.
    m_grid->SetReadOnly(true);
    Key(VK_SPACE);
    EXPECT_EQ(MarkedNames(), "g1;");
}

TEST_F(GridInput, HeaderClicksSortFixedClicksMarkAndAVetoedClickStops)
{
    AddScriptRow("CTL", "EVENT_CLICK", "THISFORM.Seen = THISFORM.Seen + 'C'; THISFORM.Allow");
    Create();
    CDataCursor* cursor = m_grid->GetDataCursor();
    // A plain header click sorts by the column; a second one flips it.
    Allow(true);
    Click(ColumnX(1), HeaderY());
    EXPECT_EQ(Seen(), "C");
    ASSERT_EQ(m_grid->GetSortList().size(), 1u);
    EXPECT_EQ(NameAt(0), "g7");
    Click(ColumnX(1), HeaderY());
    EXPECT_EQ(NameAt(0), "g0");
    // Ctrl+Shift adds a key.
    Click(ColumnX(0), HeaderY(), {VK_CONTROL, VK_SHIFT});
    EXPECT_EQ(m_grid->GetSortList().size(), 2u);
    // The fixed header clears the sort.
    Click(FixedX(), HeaderY());
    EXPECT_TRUE(m_grid->GetSortList().empty());
    EXPECT_FALSE(cursor->IsSorted());
    // A vetoed click does not sort.
    Allow(false);
    Click(ColumnX(1), HeaderY());
    EXPECT_EQ(Seen(), "C");
    EXPECT_TRUE(m_grid->GetSortList().empty());
    // A click in the fixed column marks the row and selects it; Shift
    // extends both from the anchor.
    Allow(true);
    Click(FixedX(), RowY(1));
    EXPECT_EQ(MarkedNames(), "g1;");
    EXPECT_TRUE(m_grid->IsLineSelected(1));
    Click(FixedX(), RowY(3), {VK_SHIFT});
    EXPECT_EQ(MarkedNames(), "g1;g2;g3;");
    EXPECT_EQ(m_grid->GetSelectedRows().GetCount(), 3);
    // Ctrl on a header toggles the column's selection.
    Click(ColumnX(1), HeaderY(), {VK_CONTROL});
    EXPECT_TRUE(m_grid->IsColumnSelected(2));
    // Without drag and drop a plain header click does not sort.
    m_grid->m_allowDragAndDrop = false;
    Click(ColumnX(1), HeaderY());
    EXPECT_TRUE(m_grid->GetSortList().empty());
}

TEST_F(GridInput, HeaderDragMovesTheColumnAndBorderDragKeepsSixPixels)
{
    AddScriptRow("CTL", "EVENT_COLUMNMOVED", Record("V", {"columnid"}));
    Create();
    Allow(true);
    Click(ColumnX(0), HeaderY(), {}, ColumnX(1));
    EXPECT_EQ(m_grid->GetColumnId(0), 2);
    EXPECT_EQ(m_grid->GetColumnId(1), 1);
    EXPECT_EQ(Seen(), "V1;");
    EXPECT_TRUE(m_grid->GetSortList().empty());
    // The border at the right edge of the first column, dragged far left.
    const int border = m_grid->GetColumnLeft(0) + m_grid->GetHorizontalOffset() + 100;
    Click(border, HeaderY(), {}, m_grid->GetDataLeft() - 10);
    EXPECT_EQ(m_grid->GetColumnAt(0)->m_width, 6);
}

TEST_F(GridInput, ColumnDragRunsTheDragEventsAndEachVetoStopsIt)
{
    // Each event records its letter and refuses when THISFORM.Veto names it.
    for (const char* e : {"B", "O", "D"}) {
        const std::string name = std::string("EVENT_") + (e[0] == 'B'   ? "BEGINDRAG"
                                                          : e[0] == 'O' ? "DRAGOVER"
                                                                        : "DRAGDROP");
        AddScriptRow("CTL", name,
                     std::string("THISFORM.Seen = THISFORM.Seen + '") + e + "'; THISFORM.Veto <> '" + e + "'");
    }
    AddScriptRow("CTL", "EVENT_COLUMNMOVED", Record("V", {"columnid"}));
    Create();
    m_formObject->m_values["VETO"].SetString("");
    Allow(true);
    Drag({ColumnX(0), HeaderY()}, {{ColumnX(0) + 5, HeaderY()}, {ColumnX(1), HeaderY()}});
    EXPECT_EQ(m_grid->GetColumnId(0), 2);
    EXPECT_EQ(Seen().substr(0, 2), "BO");
    EXPECT_NE(Seen().find("DV1;"), std::string::npos) << Seen();
    EXPECT_EQ(m_grid->GetMouseMode(), 0);
    EXPECT_EQ(m_grid->GetDropPosition(), -1);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(m_grid->GetSortList().empty()) << "a drag is no header click";

    // Dropped on its own place: nothing moves, no event.
    Allow(true);
    Drag({ColumnX(1), HeaderY()}, {{ColumnX(1) + 5, HeaderY()}, {ColumnX(1) + 8, HeaderY()}});
    EXPECT_EQ(m_grid->GetColumnId(1), 1);
    EXPECT_EQ(Seen().find('V'), std::string::npos) << Seen();

    // A veto at the start, over the grid or at the drop leaves the order.
    for (const char* veto : {"B", "O", "D"}) {
        m_formObject->m_values["VETO"].SetString(veto);
        Allow(true);
        Drag({ColumnX(0), HeaderY()}, {{ColumnX(0) + 5, HeaderY()}, {ColumnX(1), HeaderY()}});
        EXPECT_EQ(m_grid->GetColumnId(0), 2) << veto;
        EXPECT_EQ(Seen().find('V'), std::string::npos) << veto << " " << Seen();
        EXPECT_EQ(Seen().find('D') != std::string::npos, veto[0] == 'D') << veto << " " << Seen();
        EXPECT_EQ(Seen().find('O') != std::string::npos, veto[0] != 'B') << veto << " " << Seen();
        EXPECT_TRUE(m_grid->GetSortList().empty()) << veto;
        EXPECT_EQ(m_grid->GetMouseMode(), 0) << veto;
    }
}

TEST_F(GridInput, RowDragMovesTheRecordWithItsMarkAndIsRefusedUnderASort)
{
    Create();
    m_grid->m_allowDragRows = true;
    Allow(true);
    Click(FixedX(), RowY(1));  // marks g1
    Click(FixedX(), RowY(5));  // marks g5
    ASSERT_EQ(MarkedNames(), "g1;g5;");
    m_grid->ClearSelection();
    // g1 dragged onto the fifth row: g2 ... g4 close up behind it.
    Drag({FixedX(), RowY(1)}, {{FixedX(), RowY(1) + 5}, {FixedX(), RowY(4)}});
    CDataCursor* cursor = m_grid->GetDataCursor();
    std::string order;
    for (int p = 0; p < cursor->GetRecordCount(); ++p)
        order += NameAt(p) + ";";
    EXPECT_EQ(order, "g0;g2;g3;g4;g1;g5;g6;g7;");
    EXPECT_EQ(MarkedNames(), "g1;g5;") << "marks stay with their records; a drag changes none";
    EXPECT_EQ(cursor->GetPosition(), 4) << "the dropped row is current";
    EXPECT_EQ(m_grid->GetMovingRow(), -1);

    // Under a sort the order decides the places.
    ASSERT_TRUE(m_grid->SortByColumn(0, 0, 2));
    const std::string sorted = NameAt(0) + NameAt(3);
    Drag({FixedX(), RowY(0)}, {{FixedX(), RowY(0) + 5}, {FixedX(), RowY(3)}});
    EXPECT_EQ(NameAt(0) + NameAt(3), sorted);
    EXPECT_FALSE(m_grid->MoveRecord(0, 3));
    m_grid->ClearSorting();
    EXPECT_FALSE(m_grid->MoveRecord(0, 8)) << "out of range";
}

// A window that takes dropped text and keeps what it got.
class TextDropWindow : public CGWnd {
public:
    DWORD OnDragEnter(void* data, DWORD keys, POINT pt) override { return OnDragOver(data, keys, pt); }
    DWORD OnDragOver(void*, DWORD, POINT) override { return DROPEFFECT_MOVE; }
    BOOL OnDrop(void* data, DWORD effect, POINT) override
    {
        auto* object = static_cast<COleDataObject*>(data);
        for (UINT format : {static_cast<UINT>(CF_UNICODETEXT), RegisterClipboardFormatA("HTML Format")}) {
            HGLOBAL h = object->GetGlobalData(static_cast<CLIPFORMAT>(format));
            std::string bytes;
            if (h) {
                const char* p = static_cast<const char*>(GlobalLock(h));
                bytes.assign(p, GlobalSize(h));
                GlobalUnlock(h);
                GlobalFree(h);
            }
            (format == CF_UNICODETEXT ? text : html) = bytes;
        }
        dropEffect = effect;
        return TRUE;
    }
    std::string text;
    std::string html;
    DWORD dropEffect = 0;
};

TEST_F(GridInput, CellsDragOutAsTextAndHtmlForCopyingOnly)
{
    Create();
    TextDropWindow target;
    ASSERT_TRUE(target.CreateEx(0, "drop", WS_POPUP | WS_VISIBLE, 600, 0, 100, 100, nullptr, 0));
    auto* registration = new COleDropTarget;
    ASSERT_TRUE(registration->Register(&target));
    Allow(true);
    // The current cell pressed again and dragged out of the grid.
    Click(ColumnX(0), RowY(2));
    POINT inTarget{650, 50};
    ScreenToClient(m_grid->GetSafeHwnd(), &inTarget);
    Drag({ColumnX(0), RowY(2)}, {{ColumnX(0) + 6, RowY(2)}, inTarget});
    std::string text, html;
    ASSERT_TRUE(m_grid->BuildClipboardFlavours(&text, &html));
    const std::u16string wide = Utf8ToUtf16(text);
    EXPECT_EQ(target.text, std::string(reinterpret_cast<const char*>(wide.c_str()), (wide.size() + 1) * 2));
    EXPECT_EQ(target.html, html + std::string(1, '\0'));
    EXPECT_NE(html.find("g2"), std::string::npos);
    EXPECT_EQ(target.dropEffect, static_cast<DWORD>(DROPEFFECT_COPY)) << "a move is taken as a copy";
    EXPECT_EQ(NameAt(2), "g2");

    // Cells dropped on another cell of the grid paste their text there, as
    // the paste command does.
    target.text.clear();
    Drag({ColumnX(0), RowY(2)}, {{ColumnX(0) + 6, RowY(2)}, {ColumnX(0), RowY(4)}});
    EXPECT_EQ(NameAt(4), "g2") << m_grid->GetErrorText().GetText();
    EXPECT_EQ(NameAt(2), "g2");
    EXPECT_TRUE(target.text.empty());
    target.DestroyWindow();
}

TEST_F(GridInput, CellTooltipsFollowThePointerAndGoWhenItLeaves)
{
    Create(8, "<ToolTip>Name of the goods</ToolTip>");
    auto moveTo = [&](int x, int y) {
        InjectMouse(WM_MOUSEMOVE, Screen(x, y));
        Drain();
    };
    moveTo(ColumnX(0), RowY(1));
    EXPECT_TRUE(m_grid->IsToolTipShown());
    EXPECT_TRUE(m_grid->IsHoverTimerRunning());
    EXPECT_EQ(std::string(m_grid->m_toolTipText.GetText()), "Name of the goods");
    // Within 10 pixels it stays; over a cell without a tooltip it goes.
    moveTo(ColumnX(0) + 8, RowY(1) + 3);
    EXPECT_TRUE(m_grid->IsToolTipShown());
    moveTo(ColumnX(1), RowY(1));
    EXPECT_FALSE(m_grid->IsToolTipShown());
    // The pointer leaves the grid: the next 50 ms tick hides the tooltip
    // and stops the timer.
    moveTo(ColumnX(0), RowY(2));
    ASSERT_TRUE(m_grid->IsToolTipShown());
    InjectMouse(WM_MOUSEMOVE, POINT{450, 380});
    Drain();
    EXPECT_TRUE(m_grid->IsToolTipShown()) << "not before the tick";
    AdvanceVirtualClock(60);
    Drain();
    EXPECT_FALSE(m_grid->IsToolTipShown());
    EXPECT_FALSE(m_grid->IsHoverTimerRunning());
}

TEST_F(GridInput, ADoubleClickOnAReadOnlyGridMarksAndTypingEditsNothing)
{
    Create();
    m_grid->SetReadOnly(true);
    // Two presses inside the double-click time: the second is a double click.
    InjectMouse(WM_LBUTTONDOWN, Screen(ColumnX(0), RowY(2)));
    InjectMouse(WM_LBUTTONUP, Screen(ColumnX(0), RowY(2)));
    InjectMouse(WM_LBUTTONDOWN, Screen(ColumnX(0), RowY(2)));
    InjectMouse(WM_LBUTTONUP, Screen(ColumnX(0), RowY(2)));
    AdvanceVirtualClock(1000);
    Drain();
    EXPECT_EQ(MarkedNames(), "g2;");
    EXPECT_EQ(m_grid->GetDataCursor()->GetPosition(), 2);
    // Typing into an editable grid opens the editor with the typed letter;
    // with Ctrl held or Esc nothing opens. Esc in the editor stores nothing.
    m_grid->SetReadOnly(false);
    struct Case {
        WPARAM ch;
        bool ctrl;
        bool opens;
    } cases[] = {{'a', false, true}, {27, false, false}, {'a', true, false}};
    for (const Case& c : cases) {
        ::SetFocus(m_grid->GetSafeHwnd());
        if (c.ctrl)
            InjectKey(VK_CONTROL, true);
        Drain();
        SendMessageA(m_grid->GetSafeHwnd(), WM_CHAR, c.ch, 0);
        if (c.ctrl)
            InjectKey(VK_CONTROL, false);
        Drain();
        EXPECT_EQ(m_grid->IsEditing(), c.opens) << c.ch;
        if (c.opens) {
            HWND editor = GetFocus();
            ASSERT_NE(editor, m_grid->GetSafeHwnd());
            SendMessageA(editor, WM_CHAR, 27, 0);
            Drain();
            EXPECT_FALSE(m_grid->IsEditing());
        }
        EXPECT_EQ(NameAt(2), "g2");
    }
}

TEST_F(GridInput, TheHeaderMenuOffersWhatTheFlagsAndTheFieldAllow)
{
    AddScriptRow("CTL", "EVENT_FILLPOPUP", Record("F", {"columnid", "row", "subrow"}));
    Create();
    auto menu = [&] {
        std::string out;
        CGMenuItems& items = m_grid->MenuItems();
        for (int i = 0; i < items.GetCount(); ++i)
            if (const CGMenuItem* item = items.GetItem(i); item && !item->IsFree())
                out += item->m_separator ? std::string("-;")
                                         : std::to_string(item->m_id) + ":" + std::to_string(item->m_image) + "/" +
                                               std::to_string(item->m_disabledImage) + ";";
        return out;
    };
    const GridCellAddress header{-1, 0, 2, true, false};
    const GridCellAddress fixedHeader{-1, 0, -1, true, true};
    struct Case {
        bool hide;
        bool unhide;
        GridCellAddress cell;
        std::string items;
    } cases[] = {
        {true, true, header, "40300:18/19;-;40301:20/21;40302:0/1;"},
        {true, false, header, "40300:18/19;-;40302:0/1;"},
        {false, true, header, "40302:0/1;"},
        {true, true, fixedHeader, "40301:20/21;"},
        {false, true, fixedHeader, ""},
    };
    for (const Case& c : cases) {
        m_grid->m_allowHideColumn = c.hide;
        m_grid->m_allowUnhide = c.unhide;
        EXPECT_EQ(m_grid->AddHeaderMenuItems(c.cell), !c.items.empty()) << c.items;
        EXPECT_EQ(menu(), c.items);
    }
    // A column whose field is not in the cursor offers no filter.
    ASSERT_GE(m_grid->AddColumn(nullptr, 2), 0);
    m_grid->m_allowHideColumn = false;
    EXPECT_FALSE(m_grid->AddHeaderMenuItems(GridCellAddress{-1, 0, m_grid->GetColumnId(2), true, false}));
    // The script-filled popup always hears column -1.
    Allow(true);
    EXPECT_FALSE(m_grid->FillPopupMenu(GridCellAddress{3, 0, 2, false, false}));
    EXPECT_EQ(Seen(), "F-1,3,0;");
}

TEST_F(GridInput, PermanentFiltersNarrowAndAnnounceOnce)
{
    AddScriptRow("CTL", "EVENT_SETFILTER", Record("S", {"columnid", "subrow", "headerrow"}));
    Create();
    DataCursorFilter small;
    small.conditionFrom = kFilterLessOrEqual;
    small.valueFrom = "4";
    EXPECT_FALSE(m_grid->AddPermanentFilter(small, true));
    small.fieldName = "qty";
    Allow(true);
    EXPECT_TRUE(m_grid->AddPermanentFilter(small, true));
    EXPECT_EQ(Seen(), "S-1,-1,-1;");
    EXPECT_EQ(m_grid->GetDataCursor()->GetRecordCount(), 4);
    // A user filter on top; replacing it reapplies everything once.
    DataCursorFilter user;
    user.conditionFrom = kFilterGreaterOrEqual;
    user.valueFrom = "2";
    Allow(true);
    EXPECT_TRUE(m_grid->AddFilter(&user, 2, 0, 0, true));
    EXPECT_EQ(Seen(), "");
    EXPECT_EQ(m_grid->GetDataCursor()->GetRecordCount(), 3);
    user.valueFrom = "3";
    EXPECT_TRUE(m_grid->AddFilter(&user, 2, 0, 0, true));
    EXPECT_EQ(Seen(), "S-1,-1,-1;");
    EXPECT_EQ(m_grid->GetDataCursor()->GetRecordCount(), 2);
    Allow(true);
    EXPECT_TRUE(m_grid->ClearPermanentFilters(true));
    EXPECT_EQ(Seen(), "S-1,-1,-1;");
    EXPECT_EQ(m_grid->GetDataCursor()->GetRecordCount(), 6);
}

TEST_F(GridInput, ARightClickOnAColumnHeaderAsksForItsFilter)
{
    AddScriptRow("CTL", "EVENT_BEFORESETFILTER", Record("B", {"columnid", "subrow", "headerrow"}));
    Create();
    Allow(true);
    InjectMouse(WM_RBUTTONDOWN, Screen(ColumnX(1), HeaderY()));
    InjectMouse(WM_RBUTTONUP, Screen(ColumnX(1), HeaderY()));
    Drain();
    EXPECT_EQ(Seen(), "B2,0,0;");
    // The filter window took the focus.
    const HWND focus = GetFocus();
    EXPECT_NE(focus, nullptr);
    EXPECT_NE(focus, m_grid->GetSafeHwnd());
}

TEST_F(GridInput, SelectedRowsAndColumnsShowTheirBandsAndBlendedColours)
{
    Create();
    m_grid->m_rowBackColor = RGB(255, 255, 255);
    m_grid->m_selectedLinesColor = RGB(0, 0, 255);
    m_grid->m_selectedColumnsColor = RGB(255, 0, 0);
    m_grid->m_currentLineColor = RGB(0, 255, 0);
    m_grid->GetDataCursor()->Go(0);
    // The blend: selected x 70/255 + background x 185/255 per channel.
    CellStyle style;
    COLORREF text = 0;
    COLORREF back = 0;
    m_grid->BlendSelectedColors(style, &text, &back);
    EXPECT_EQ(back, RGB(185, 185, 255 * 185 / 255 + 70));
    style.backColor = static_cast<int32_t>(RGB(100, 0, 0));
    style.foreColor = static_cast<int32_t>(RGB(1, 2, 3));
    m_grid->BlendSelectedColors(style, &text, &back);
    EXPECT_EQ(back, RGB(100 * 185 / 255, 0, 70));
    EXPECT_EQ(text, RGB(1, 2, 3));

    // Row 2 selected, column 2 selected: a blue-ish band on row 2 in the
    // first column, a red-ish one on the header of the second column, none
    // on row 3 of the first column.
    ASSERT_TRUE(m_grid->SelectLine(2));
    ASSERT_TRUE(m_grid->SelectColumn(2, false, true));
    Canvas c(400, 300);
    c.Clear(RGB(255, 255, 255));
    m_grid->PaintSelectionBands(c.dc);
    const COLORREF onRow = c.At(ColumnX(0), RowY(2));
    EXPECT_GT(GetBValue(onRow), GetRValue(onRow)) << std::hex << onRow;
    EXPECT_LT(GetRValue(onRow), 255);
    const COLORREF onColumn = c.At(ColumnX(1), RowY(4));
    EXPECT_GT(GetRValue(onColumn), GetBValue(onColumn)) << std::hex << onColumn;
    EXPECT_EQ(c.At(ColumnX(0), RowY(3)), RGB(255, 255, 255));
    // The current row (0) gets its own band, not the selected one.
    const COLORREF onCurrent = c.At(ColumnX(0), RowY(0));
    EXPECT_GT(GetGValue(onCurrent), GetBValue(onCurrent)) << std::hex << onCurrent;
    // Unfocused with HideSelection: no row bands.
    m_grid->m_hideSelection = true;
    ::SetFocus(m_form.GetSafeHwnd());
    Canvas hidden(400, 300);
    m_grid->PaintSelectionBands(hidden.dc);
    EXPECT_EQ(hidden.At(ColumnX(0), RowY(2)), RGB(255, 255, 255));
}

}  // namespace

namespace {

// A grid over grouped rows: name, st (0 none, 1 collapsed, 2 expanded),
// gk (the group key) and vis, with the permanent filter vis >= 1.
class GridGroups : public ::testing::Test {
protected:
    void Build(const std::vector<std::tuple<int, const char*, int>>& rows)
    {
        auto* cursor = new CDataCursor;
        ASSERT_EQ(cursor->Create("grp(st int, gk char(10), vis int)"), 0);
        for (size_t i = 0; i < rows.size(); ++i) {
            ASSERT_TRUE(cursor->AppendBlank());
            cursor->Go(static_cast<int>(i));
            cursor->SetInt(0, std::get<0>(rows[i]));
            cursor->SetText(1, std::get<1>(rows[i]));
            cursor->SetInt(2, std::get<2>(rows[i]));
        }
        m_grid.SetDataCursor(cursor, true);
        DataCursorFilter shown;
        shown.fieldName = "vis";
        shown.conditionFrom = kFilterGreaterOrEqual;
        shown.valueFrom = "1";
        m_grid.m_permanentFilters.push_back(shown);
        m_grid.ReapplyFilters();
        cursor->Go(0);
    }
    CGridCtrl m_grid;
};

TEST_F(GridGroups, ExpandAndCollapseWriteVisibilityAndTheFiltersFollow)
{
    Build({{1, "A", 1}, {0, "A", 0}, {0, "A", 0}, {0, "A", 0}, {0, "B", 1}});
    CDataCursor* cursor = m_grid.GetDataCursor();
    ASSERT_EQ(cursor->GetRecordCount(), 2);
    EXPECT_FALSE(m_grid.ExpandCollapse("st", "gk", "vis", "", 0));
    EXPECT_EQ(cursor->GetRecordCount(), 5);
    EXPECT_EQ(cursor->GetPhysicalRow(), 0);
    EXPECT_EQ(cursor->GetInt(0), 2);
    EXPECT_FALSE(m_grid.ExpandCollapse("st", "gk", "vis", "", 0));
    EXPECT_EQ(cursor->GetRecordCount(), 2);
    EXPECT_EQ(cursor->GetInt(0), 1);
    // Without the field names nothing changes.
    EXPECT_FALSE(m_grid.ExpandCollapse("st", "", "vis", "", 0));
    EXPECT_EQ(cursor->GetInt(0), 1);
    // All expanded: only the state fields change.
    EXPECT_TRUE(m_grid.ExpandCollapseAll("st", true));
    cursor->Go(0);
    EXPECT_EQ(cursor->GetInt(0), 2);
    EXPECT_EQ(cursor->GetRecordCount(), 2);
}

TEST_F(GridGroups, DeepAndCyclicGroupKeysEndQuietly)
{
    // Every row is a group of the same key: each nested step would find
    // the next one again, far deeper than any stack allows.
    std::vector<std::tuple<int, const char*, int>> rows(300000, {2, "A", 0});
    rows[0] = {1, "A", 1};
    Build(rows);
    CDataCursor* cursor = m_grid.GetDataCursor();
    ASSERT_EQ(cursor->GetRecordCount(), 1);
    EXPECT_FALSE(m_grid.ExpandCollapse("st", "gk", "vis", "", 17));
    EXPECT_EQ(cursor->GetPhysicalRow(), 0);
    EXPECT_GT(cursor->GetRecordCount(), 1);
}

// Counts the print dialogs opened and cancels each.
struct CancelledPrintDialog {
    static inline int calls = 0;
    static int Run(PrintParams&, CGWnd*)
    {
        ++calls;
        return 0;
    }
};

// A reference cell's two buttons act on their own click: the select
// button opens the cell's selection window (here the grid has none plugged
// in, and says so), the clear button clears the value; the text part of a
// cell that is not current only makes it current.
TEST_F(GridInput, AReferenceCellsButtonsChooseAndClear)
{
    Create(8, "<Class><CellType>SELECTBOX</CellType><SelectType>CHAR</SelectType><SelectSource><SourceType>4"
              "</SourceType><Source>SELECT name FROM goods</Source></SelectSource></Class>");
    const auto button = [&](int row, int fromRight) {
        RECT cell{};
        EXPECT_TRUE(m_grid->GetCellClientRect(GridCellAddress{row, 0, 1, false, false}, &cell));
        const int side = cell.bottom - cell.top;
        return POINT{cell.right - side * fromRight - side / 2, (cell.top + cell.bottom) / 2};
    };
    const POINT choose = button(2, 0);
    Click(choose.x, choose.y);
    EXPECT_EQ(m_grid->GetCurrentCell().row, 2);
    EXPECT_EQ(gridtest::Text(m_grid->GetErrorText()), "Окно выбора значения ячейки не подключено.");
    EXPECT_EQ(NameAt(2), "g2");
    const POINT clear = button(3, 1);
    Click(clear.x, clear.y);
    EXPECT_EQ(m_grid->GetCurrentCell().row, 3);
    EXPECT_EQ(NameAt(3), "") << "the clear button clears";
    EXPECT_EQ(NameAt(2), "g2");
    Click(ColumnX(0), RowY(4));
    EXPECT_EQ(m_grid->GetCurrentCell().row, 4);
    EXPECT_EQ(NameAt(4), "g4");
}

TEST_F(GridInput, CtrlPOpensThePrintDialog)
{
    Create();
    CancelledPrintDialog::calls = 0;
    const PrintSetupRunner previous = GetPrintSetupRunner();
    SetPrintSetupRunner(&CancelledPrintDialog::Run);
    Key('P', true);
    EXPECT_EQ(CancelledPrintDialog::calls, 1);
    // ID_FILE_PRINT sent to the grid, as a frame's menu sends it, prints
    // through the same dialog.
    SendMessageA(m_grid->GetSafeHwnd(), WM_COMMAND, 57607, 0);
    SetPrintSetupRunner(previous);
    EXPECT_EQ(CancelledPrintDialog::calls, 2);
}

// The grid's command states follow what the cell menu offers: cut and
// paste only on an editable cell, select all only while selection is
// allowed; a disabled command sent as a menu command does nothing.
TEST_F(GridInput, CommandStatesFollowTheCellAndTheFlags)
{
    Create();
    const auto enabled = [&](UINT id) {
        CTestCmdUI state;
        state.m_id = id;
        m_grid->OnCmdMsg(id, -1, &state, nullptr);
        return state.m_enabled;
    };
    m_grid->SetCurrentCell(GridCellAddress{0, 0, 1, false, false}, true, true);
    EXPECT_TRUE(enabled(57634)) << "copy";
    const bool editable = m_grid->IsCellEditable(m_grid->GetCurrentCell());
    EXPECT_EQ(enabled(57635), editable) << "cut";
    m_grid->SetReadOnly(true);
    EXPECT_FALSE(enabled(57635)) << "a read-only grid shows cut disabled";
    EXPECT_FALSE(enabled(57637)) << "nor paste";
    m_grid->SetReadOnly(false);
    m_grid->m_allowSelection = false;
    EXPECT_FALSE(enabled(57642));
    SendMessageA(m_grid->GetSafeHwnd(), WM_COMMAND, 57642, 0);
    EXPECT_EQ(m_grid->SelectedLineSet().GetCount(), 0) << "a disabled select all selects nothing";
    m_grid->m_allowSelection = true;
    EXPECT_TRUE(enabled(57642));
    SendMessageA(m_grid->GetSafeHwnd(), WM_COMMAND, 57642, 0);
    EXPECT_GT(m_grid->SelectedLineSet().GetCount(), 0);
}

}  // namespace
