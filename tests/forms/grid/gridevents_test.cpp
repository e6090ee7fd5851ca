// The grid's operations that ask the form first, through event scripts
// stored in scriptdepository: vetoes of the current cell, column resizing
// and hiding, appending and EVENT_INIT; row-state toggling with a form and
// through the registered message without one; the cell popup menu; the
// owner's NM_KILLFOCUS; the dialog code; selecting everything; and the
// column filter and column chooser entry points.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/cursor/datacursor.h"
#include "forms/events.h"
#include "forms/form_windows.h"
#include "forms/grid/gridcellset.h"
#include "forms/grid/gridctrl.h"
#include "grid_testing.h"
#include "platform/window/commctrl.h"
#include "platform/window/display.h"
#include "platform/window/dragdrop.h"
#include "platform/window/winuser.h"
#include "ui/framework/menuitems.h"
#include "ui/framework/oledatasource.h"

namespace {

using gridtest::Text;

// A window that answers one message with a set value and counts it, and
// keeps the codes of the notifications it receives.
struct RecordingOwner : CGWnd {
    UINT watched = 0;
    LRESULT answer = 0;
    int received = 0;
    std::vector<int> notifications;
    // The watched message is answered here and does not reach CGWnd, while a WM_NOTIFY is noted
    // and then still passed on.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (watched && message == watched) {
            ++received;
            return answer;
        }
        if (message == WM_NOTIFY && lParam)
            notifications.push_back(static_cast<int>(reinterpret_cast<NMHDR*>(lParam)->code));
        return CGWnd::WindowProc(message, wParam, lParam);
    }
};

// Scripts and test talk through two values of the form object: a script appends what it was told
// to SEEN and ends with ALLOW as its answer. A test stores its scripts, calls Create, then for a
// step calls Allow, runs the grid operation and compares Seen. The grid is a raw pointer that
// TearDown deletes.
class GridEvents : public formstest::FormEventsPg {
protected:
    void SetUp() override
    {
        FormEventsPg::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so this check
        // keeps the lines below from using m_formObject after a failed start.
        if (HasFatalFailure())
            return;
        m_formObject->m_values["SEEN"].SetString("");
        m_formObject->m_values["ALLOW"].SetLogical(1);
    }

    void TearDown() override
    {
        // The grid goes before the form window it sits on and before the base class takes down its
        // own part. IsLiveObject is asked before the pointer is used, so a grid that is already
        // gone is not deleted twice.
        if (m_grid && IsLiveObject(m_grid)) {
            m_grid->DestroyWindow();
            m_grid->SetWindowObject(nullptr);
            delete m_grid;
        }
        if (m_form.GetSafeHwnd())
            m_form.DestroyWindow();
        FormEventsPg::TearDown();
    }

    // Returns a set-up grid without a window, owned by the caller: Create keeps it in m_grid, the
    // EVENT_INIT test holds it in a unique_ptr. Object, evaluator and metadata are in place before
    // CreateInForm, where EVENT_INIT runs.
    CGridCtrl* NewGrid()
    {
        auto* grid = new CGridCtrl;
        grid->m_metadata = m_metadata.get();
        grid->m_evaluator = &m_eval;
        grid->m_objectId = "CTL";
        grid->m_objectName = "Ctl1";
        grid->SetWindowObject(m_controlObject);
        // A destroyed window's name leaves the metadata: each grid enters it.
        m_metadata->AddObject("CTL", "Ctl1");
        std::string columns;
        // Ids and indexes differ: index 1 holds id 2 and index 2 holds id 5. A swap of the two
        // therefore shows in the events, which report ids. Columns 2 and 5 both show qty.
        for (int id : {1, 2, 5})
            columns += "<ColumnDescription><Id>" + std::to_string(id) + "</Id><Width>100</Width><Cell><FieldName>" +
                       (id == 1 ? "name" : "qty") + "</FieldName></Cell></ColumnDescription>";
        EXPECT_TRUE(grid->ApplyDescription(
            ("<G><RowHeight>20</RowHeight><HeaderHeight>20</HeaderHeight>" + columns + "</G>").c_str(), 0));
        grid->m_createLeft = 0;
        grid->m_createTop = 0;
        grid->m_createWidth = 400;
        grid->m_createHeight = 300;
        return grid;
    }

    // The form window and a grid on it with `rows` records of (name, qty).
    void Create(int rows = 10)
    {
        ASSERT_TRUE(m_form.CreateEx(0, "form", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, 0));
        m_grid = NewGrid();
        ASSERT_TRUE(m_grid->CreateInForm(&m_form, &m_form, TRUE));
        auto* cursor = new CDataCursor;
        ASSERT_EQ(cursor->Create("goods(name char(10), qty int)"), 0);
        for (int i = 0; i < rows; ++i) {
            ASSERT_TRUE(cursor->AppendBlank());
            cursor->Go(i);
            cursor->SetText(0, ("g" + std::to_string(i)).c_str());
            // Odd records get 1 and even ones 0, so of ten records five have qty 1. The row-state
            // script and the column filter test build on this.
            cursor->SetInt(1, i % 2);
        }
        cursor->Go(0);
        m_grid->SetDataCursor(cursor, true);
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
    // Sets the next answer and also empties SEEN, so Seen tells of the events since this call.
    // Calling it after the operation would wipe the record.
    void Allow(bool on)
    {
        m_formObject->m_values["ALLOW"].SetLogical(on ? 1 : 0);
        m_formObject->m_values["SEEN"].SetString("");
    }
    // THISFORM.Seen gets the texts of the given expressions, each followed
    // by ';'.
    static std::string Record(const std::string& tag, const std::vector<std::string>& args)
    {
        // Tag B with columnid, row and subrow, fired for column 2, row 1, subrow 0, appends
        // 'B2,1,0;'. Callers add '; THISFORM.Allow' so that the script's last expression is its
        // answer.
        std::string s = "THISFORM.Seen = THISFORM.Seen + '" + tag + "'";
        for (size_t i = 0; i < args.size(); ++i)
            s += std::string(" + ") + (i ? "',' + " : "") + "ALLTRIM(STR(" + args[i] + "))";
        return s + " + ';'";
    }

    CGridCtrl* m_grid = nullptr;
};

TEST_F(GridEvents, AVetoOfTheCurrentCellKeepsItAndHeaderOrFixedCellsFireNothing)
{
    AddScriptRow("CTL", "EVENT_BEFOREROWCOLCHANGED", Record("B", {"columnid", "row", "subrow"}) + "; THISFORM.Allow");
    AddScriptRow("CTL", "EVENT_AFTERROWCOLCHANGED", Record("A", {"columnid", "row", "subrow"}));
    Create();
    Allow(true);
    // An address is row, subrow, column id, then the header flag and the fixed-column flag. The
    // event texts put the column first: row 1 in column 2 reads '2,1,0'.
    m_grid->SetCurrentCell(GridCellAddress{1, 0, 2, false, false}, true, true);
    EXPECT_EQ(Seen(), "B2,1,0;A2,1,0;");
    EXPECT_EQ(m_grid->GetCurrentCell(), (GridCellAddress{1, 0, 2, false, false}));
    EXPECT_EQ(m_grid->GetDataCursor()->GetPosition(), 1);
    // The first two cases allow the move, so an empty SEEN comes from no event being fired and not
    // from a veto. The third logs B without an A, as the move is refused.
    struct Case {
        GridCellAddress address;
        bool allow;
        std::string seen;
    } cases[] = {
        {{-1, 0, 5, true, false}, true, ""},  // a header cell
        {{3, 0, -1, false, true}, true, ""},  // the fixed column
        {{3, 0, 5, false, false}, false, "B5,3,0;"},
    };
    for (const Case& c : cases) {
        Allow(c.allow);
        const GridCellAddress previous = m_grid->SetCurrentCell(c.address, true, true);
        EXPECT_EQ(previous, (GridCellAddress{1, 0, 2, false, false})) << c.seen;
        EXPECT_EQ(Seen(), c.seen);
        EXPECT_EQ(m_grid->GetCurrentCell(), (GridCellAddress{1, 0, 2, false, false})) << c.seen;
        EXPECT_EQ(m_grid->GetDataCursor()->GetPosition(), 1) << c.seen;
    }
}

TEST_F(GridEvents, VetoesOfColumnResizingAndHidingKeepTheColumn)
{
    AddScriptRow("CTL", "EVENT_COLUMNRESIZING", Record("R", {"columnid", "width"}) + "; THISFORM.Allow");
    AddScriptRow("CTL", "EVENT_HIDECOLUMN", Record("H", {"columnid", "hide"}) + "; THISFORM.Allow");
    Create();
    // The veto comes first and must change nothing, so the allowed pass still starts from width
    // 100 and a visible column.
    for (bool allow : {false, true}) {
        Allow(allow);
        // Both calls take an index while the events report the id: index 1 gives 'R2,150;' and
        // index 2 gives 'H5,1;'.
        EXPECT_EQ(m_grid->SetColumnWidth(1, 150, true), allow);
        EXPECT_EQ(m_grid->GetColumnAt(1)->m_width, allow ? 150 : 100);
        EXPECT_EQ(m_grid->SetColumnVisible(2, false, true), allow);
        EXPECT_EQ(m_grid->GetColumnAt(2)->m_visible != 0, !allow);
        EXPECT_EQ(Seen(), "R2,150;H5,1;") << allow;
    }
    // Showing it again says hide 0.
    Allow(true);
    EXPECT_TRUE(m_grid->SetColumnVisible(2, true, true));
    EXPECT_EQ(Seen(), "H5,0;");
    // The header menu's hide command acts on the column under the point
    // where the menu opened.
    Allow(true);
    // 50 past the left edge of the data falls in the first column, 100 wide, hence id 1 in the
    // event; 5 below the top margin is inside the 20 high header.
    m_grid->SetMenuPoint(POINT{m_grid->GetDataLeft() + 50, m_grid->GetTopMargin() + 5});
    SendMessageA(m_grid->GetSafeHwnd(), WM_COMMAND, kGridCommandHideColumn, 0);
    EXPECT_EQ(Seen(), "H1,1;");
    EXPECT_EQ(m_grid->GetColumnAt(0)->m_visible, 0);
}

TEST_F(GridEvents, AVetoedAppendAddsNoRowAnAllowedOneBecomesCurrent)
{
    AddScriptRow("CTL", "EVENT_APPEND", "THISFORM.Seen = THISFORM.Seen + 'P'; THISFORM.Allow");
    Create(3);
    Allow(false);
    EXPECT_FALSE(m_grid->AppendRow(true));
    EXPECT_EQ(Seen(), "P");
    EXPECT_EQ(m_grid->GetDataCursor()->GetRecordCount(), 3);
    Allow(true);
    EXPECT_TRUE(m_grid->AppendRow(true));
    EXPECT_EQ(m_grid->GetDataCursor()->GetRecordCount(), 4);
    EXPECT_EQ(m_grid->GetDataCursor()->GetPosition(), 3);
    // The cell's row counts from the top displayed row, the cursor's position from the first
    // record: record 3 with top row 0 is row 3, with top row 1 it is row 2.
    EXPECT_EQ(m_grid->GetCurrentCell().row, 3 - m_grid->GetTopRow());
}

TEST_F(GridEvents, AVetoOfInitDestroysTheWindow)
{
    AddScriptRow("CTL", "EVENT_INIT", "THISFORM.Seen = THISFORM.Seen + 'I'; THISFORM.Allow");
    ASSERT_TRUE(m_form.CreateEx(0, "form", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, 0));
    for (bool allow : {true, false, true}) {
        Allow(allow);
        // This grid is not in m_grid, so TearDown does not see it: the window must be destroyed
        // and the object detached before the unique_ptr deletes it.
        std::unique_ptr<CGridCtrl> grid(NewGrid());
        EXPECT_EQ(grid->CreateInForm(&m_form, &m_form, TRUE) != FALSE, allow);
        EXPECT_EQ(grid->GetSafeHwnd() != nullptr, allow);
        EXPECT_EQ(Seen(), "I") << allow;
        if (grid->GetSafeHwnd())
            grid->DestroyWindow();
        grid->SetWindowObject(nullptr);
    }
    // A grid whose window was destroyed makes it again with a new drop
    // target, and asks again.
    Allow(true);
    std::unique_ptr<CGridCtrl> grid(NewGrid());
    ASSERT_TRUE(grid->CreateInForm(&m_form, &m_form, TRUE));
    grid->DestroyWindow();
    Allow(true);
    // The same grid object is used again, so the metadata entry and the window object that NewGrid
    // set are put back before the second creation.
    m_metadata->AddObject("CTL", "Ctl1");
    grid->SetWindowObject(m_controlObject);
    EXPECT_TRUE(grid->CreateInForm(&m_form, &m_form, TRUE));
    EXPECT_EQ(Seen(), "I") << "EVENT_INIT again";
    grid->DestroyWindow();
    grid->SetWindowObject(nullptr);
}

TEST_F(GridEvents, RowStatesToggleThroughTheFormOrTheOwnersMessage)
{
    AddScriptRow("CTL", "EVENT_ROWSTATE", Record("S", {"row", "state"}) + "; THISFORM.Allow");
    Create();
    m_grid->SetRowStates(true);
    m_grid->SetRowStatesScript("IIF(qty > 0, 2, 0)");
    // Create filled the rows before the states were switched on, so they are filled again to run
    // the script: row 1 has qty 1 and state 2, row 2 has qty 0 and state 0.
    m_grid->FillDisplayedRows(nullptr, -1);
    ASSERT_EQ(m_grid->GetDisplayedRowState(1), 2);
    ASSERT_EQ(m_grid->GetDisplayedRowState(2), 0);
    // Row 3 has qty 3 % 2 = 1, so the event says state 2. It says 2 again in the second pass,
    // although the first was allowed: the state is computed from qty, which these scripts do not
    // change.
    for (bool allow : {true, false}) {
        Allow(allow);
        EXPECT_EQ(m_grid->ToggleRowState(GridCellAddress{3, 0, 2, false, false}), allow);
        EXPECT_EQ(Seen(), "S3,2;");
        EXPECT_EQ(m_grid->GetCurrentCell().row, 3) << "the cell became current";
        EXPECT_EQ(m_grid->GetDataCursor()->GetPosition(), 3);
    }
    // A row without a state asks nothing.
    Allow(false);
    // The form would refuse here, so true can come from the missing state alone; row 1, which has
    // state 2, does get the refusal.
    EXPECT_TRUE(m_grid->ToggleRowStateIfAny(GridCellAddress{2, 0, 2, false, false}));
    EXPECT_EQ(Seen(), "");
    EXPECT_FALSE(m_grid->ToggleRowStateIfAny(GridCellAddress{1, 0, 2, false, false}));
    EXPECT_EQ(Seen(), "S1,2;");
    // Ctrl+Right on a row with a state toggles it instead of moving.
    Allow(true);
    ::SetFocus(m_grid->GetSafeHwnd());
    // WM_KEYDOWN carries no modifiers, so Ctrl has to be down as key state before VK_RIGHT is
    // sent. Drain lets the injected key take effect, and the release below keeps Ctrl from leaking
    // into later steps.
    InjectKey(VK_CONTROL, true);
    Drain();
    SendMessageA(m_grid->GetSafeHwnd(), WM_KEYDOWN, VK_RIGHT, 0);
    InjectKey(VK_CONTROL, false);
    Drain();
    EXPECT_EQ(Seen(), "S1,2;");
    EXPECT_EQ(m_grid->GetCurrentCell().columnId, 2);

    // Without a form: the registered message to the owner, its answer.
    RecordingOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, "owner", WS_POPUP, 0, 0, 10, 10, nullptr, 0));
    owner.watched = m_grid->GetRegisteredMessage(1);
    m_grid->SetForm(nullptr);
    m_grid->SetOwner(&owner);
    for (LRESULT answer : {1, 0}) {
        owner.answer = answer;
        Allow(true);
        EXPECT_EQ(m_grid->ToggleRowState(GridCellAddress{5, 0, 1, false, false}), answer != 0);
        EXPECT_EQ(Seen(), "") << "no event without a form";
    }
    EXPECT_EQ(owner.received, 2);
    // The owner is a local object while the grid lives until TearDown, so the grid lets go of it
    // first.
    m_grid->SetOwner(nullptr);
    owner.DestroyWindow();
}

TEST_F(GridEvents, TheCellPopupHasTheExtensionItemsThenTheEditCommands)
{
    AddScriptRow("CTL", "EVENT_FILLPOPUP", Record("F", {"columnid", "row", "subrow"}) + "; THISFORM.Allow");
    Create();
    CGridCell* cell = m_grid->FindColumn(5)->Data().GetTemplate(0);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->AddExtItem(1, "a", "b", "Печать ярлыка", "d"));
    ASSERT_TRUE(cell->AddExtItem(2, "a", "b", "Скрытый пункт", "d"));
    const GridCellAddress address{2, 0, 5, false, false};
    CGMenuItems& items = m_grid->MenuItems();
    // The item list may hold free slots, so these are skipped. The pointers refer to the list's
    // items, so after a new fill this is called again instead of reading the earlier vector.
    auto used = [&] {
        std::vector<const CGMenuItem*> out;
        for (int i = 0; i < items.GetCount(); ++i)
            if (const CGMenuItem* item = items.GetItem(i); item && !item->IsFree())
                out.push_back(item);
        return out;
    };
    // A veto: an empty menu, and true.
    Allow(false);
    // True here means the fill was dealt with, even with no items; the fill at the end of the
    // test, for a column that does not exist, returns false.
    EXPECT_TRUE(m_grid->FillCellPopupMenu(address));
    EXPECT_EQ(Seen(), "F5,2,0;");
    EXPECT_TRUE(used().empty());
    Allow(true);
    ASSERT_TRUE(m_grid->FillCellPopupMenu(address));
    const std::vector<const CGMenuItem*> menu = used();
    struct Expected {
        int id;
        const char* text;
        bool separator;
    } expected[] = {{40099, "Печать ярлыка", false},
                    {0, "", true},
                    {57634, "Копировать", false},
                    {57635, "Вырезать", false},
                    {57637, "Вставить", false},
                    {57632, "Очистить значение", false},
                    {0, "", true},
                    {57642, "Выделить все", false}};
    ASSERT_EQ(menu.size(), std::size(expected));
    for (size_t i = 0; i < menu.size(); ++i) {
        EXPECT_EQ(menu[i]->m_separator, expected[i].separator) << i;
        if (expected[i].separator)
            continue;
        EXPECT_EQ(menu[i]->m_id, expected[i].id) << i;
        EXPECT_EQ(Text(menu[i]->m_text), expected[i].text) << i;
    }
    EXPECT_EQ(Text(menu[0]->m_hintText), "0:5");
    EXPECT_TRUE(menu[0]->m_default);
    EXPECT_EQ(menu[0]->m_image, 24);
    EXPECT_EQ(menu[0]->m_disabledImage, 25);
    EXPECT_FALSE(menu[0]->m_disabled);
    EXPECT_EQ(menu[2]->m_image, 10);
    EXPECT_EQ(menu[4]->m_image, 16);
    // Without a current cell there is nothing to copy or cut; paste
    // follows the clipboard's text; clear needs an editable cell. On a
    // read-only grid cut, paste and clear are disabled; select-all follows
    // the selection setting.
    for (size_t i : {2u, 3u})
        EXPECT_TRUE(menu[i]->m_disabled) << i;
    EXPECT_EQ(menu[4]->m_disabled, !IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(menu[5]->m_disabled);
    EXPECT_FALSE(menu[7]->m_disabled);
    m_grid->SetReadOnly(true);
    m_grid->m_allowSelection = false;
    ASSERT_TRUE(m_grid->FillCellPopupMenu(address));
    for (size_t i : {3u, 4u, 5u})
        EXPECT_TRUE(used()[i]->m_disabled) << i;
    EXPECT_TRUE(used().back()->m_disabled);
    // A column without extension items starts with "Копировать"; an
    // unknown column fills nothing.
    ASSERT_TRUE(m_grid->FillCellPopupMenu(GridCellAddress{0, 0, 1, false, false}));
    EXPECT_EQ(used().front()->m_id, 57634);
    EXPECT_FALSE(m_grid->FillCellPopupMenu(GridCellAddress{0, 0, 77, false, false}));
}

TEST_F(GridEvents, LosingTheFocusNotifiesTheOwnerUnlessItStaysInTheGrid)
{
    Create();
    RecordingOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, 0));
    m_grid->SetOwner(&owner);
    CGWnd inside;
    ASSERT_TRUE(inside.CreateEx(0, "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, m_grid, 99));
    ::SetFocus(m_grid->GetSafeHwnd());
    ::SetFocus(inside.GetSafeHwnd());
    EXPECT_TRUE(owner.notifications.empty()) << "the focus stayed inside the grid";
    ::SetFocus(m_grid->GetSafeHwnd());
    ::SetFocus(owner.GetSafeHwnd());
    ASSERT_EQ(owner.notifications.size(), 1u);
    EXPECT_EQ(owner.notifications[0], NM_KILLFOCUS);
    m_grid->SetOwner(nullptr);
    inside.DestroyWindow();
    owner.DestroyWindow();
}

TEST_F(GridEvents, TheDialogCodeWantsTabUnlessCtrlIsHeldOrTabIsNotTheGrids)
{
    Create();
    HWND hwnd = m_grid->GetSafeHwnd();
    const LRESULT base = DLGC_WANTARROWS | DLGC_WANTCHARS;
    EXPECT_EQ(SendMessageA(hwnd, WM_GETDLGCODE, 0, 0), base | DLGC_WANTTAB);
    ::SetFocus(hwnd);
    InjectKey(VK_CONTROL, true);
    Drain();
    EXPECT_EQ(SendMessageA(hwnd, WM_GETDLGCODE, 0, 0), base);
    InjectKey(VK_CONTROL, false);
    Drain();
    // Ctrl is up again by now, so the missing Tab flag comes from m_handleTab.
    m_grid->m_handleTab = false;
    EXPECT_EQ(SendMessageA(hwnd, WM_GETDLGCODE, 0, 0), base);
}

TEST_F(GridEvents, SelectAllTakesEveryRecordAndColumnWhenSelectionIsAllowed)
{
    // A 300 high grid with a header and rows of 20 shows at most (300 - 20) / 20 = 14 rows, so
    // with 250 records the selection has to reach those off the screen too.
    Create(250);
    SendMessageA(m_grid->GetSafeHwnd(), WM_COMMAND, kGridCommandSelectAll, 0);
    ASSERT_EQ(m_grid->GetSelectedRows().GetCount(), 250);
    EXPECT_EQ(m_grid->GetSelectedRows().GetAt(249), 249);
    EXPECT_EQ(m_grid->GetSelectedColumns().GetCount(), 3);
    EXPECT_EQ(m_grid->GetSelectedColumns().GetAt(2), 5);
    // A description's ListMode clears the selection, as does
    // AllowSelection false.
    ASSERT_TRUE(m_grid->ApplyDescription("<G><ListMode>0</ListMode></G>", 0));
    EXPECT_EQ(m_grid->GetSelectedRows().GetCount(), 0);
    EXPECT_EQ(m_grid->GetSelectedColumns().GetCount(), 0);
    EXPECT_FALSE(m_grid->m_listMode);
    // Selected again, so that the next description has something to keep: allowing selection
    // leaves the 250 rows, forbidding it empties them and makes SelectAll return false.
    ASSERT_TRUE(m_grid->SelectAll());
    ASSERT_TRUE(m_grid->ApplyDescription("<G><AllowSelection>1</AllowSelection></G>", 0));
    EXPECT_EQ(m_grid->GetSelectedRows().GetCount(), 250);
    ASSERT_TRUE(m_grid->ApplyDescription("<G><AllowSelection>0</AllowSelection></G>", 0));
    EXPECT_EQ(m_grid->GetSelectedRows().GetCount(), 0);
    EXPECT_FALSE(m_grid->SelectAll());
    EXPECT_EQ(m_grid->GetSelectedRows().GetCount(), 0);
}

TEST_F(GridEvents, ColumnFilterAndChooserOpenTheirWindowsAndDriveTheGrid)
{
    AddScriptRow("CTL", "EVENT_SETFILTER", Record("S", {"columnid", "subrow", "headerrow"}) + "; THISFORM.Allow");
    AddScriptRow("CTL", "EVENT_BEFORESETFILTER", Record("B", {"columnid", "subrow", "headerrow"}) + "; THISFORM.Allow");
    Create();
    const int32_t before = m_grid->GetDataCursor()->GetRecordCount();
    DataCursorFilter filter;
    filter.conditionFrom = kFilterEqual;
    filter.valueFrom = "1";
    Allow(true);
    // The current cell on a lower row before the filter.
    ASSERT_GE(before, 3);
    // The filter on qty keeps the odd records. Record 2 has qty 0 and is dropped, so the current
    // cell cannot simply stay with its record.
    m_grid->SetCurrentCell(GridCellAddress{2, 0, 2, false, false});
    ASSERT_EQ(m_grid->GetCurrentCell().row, 2);
    // A condition becomes the column's user filter and narrows the rows;
    // the current cell goes with the cursor to the first row, not to a row
    // the filter left empty.
    EXPECT_TRUE(m_grid->SetColumnFilter(&filter, 2, 0, 0, true));
    EXPECT_EQ(Seen(), "S2,0,0;");
    ASSERT_EQ(m_grid->GetFilterList().size(), 1U);
    EXPECT_LT(m_grid->GetDataCursor()->GetRecordCount(), before);
    EXPECT_EQ(m_grid->GetCurrentCell().row, 0);
    EXPECT_EQ(m_grid->GetDataCursor()->GetPosition(), 0);
    // Clearing drops every user filter and fires EVENT_SETFILTER, answered.
    for (bool allow : {true, false}) {
        Allow(allow);
        // The first pass removes the filter; in the second the list is already empty, so false
        // shows that the script's answer is handed back while the record count stays whole.
        EXPECT_EQ(m_grid->SetColumnFilter(nullptr, 2, 0, 0, true), allow);
        EXPECT_EQ(Seen(), "S2,0,0;");
        EXPECT_TRUE(m_grid->GetFilterList().empty());
        EXPECT_EQ(m_grid->GetDataCursor()->GetRecordCount(), before);
    }
    // The filter window opens after EVENT_BEFORESETFILTER, which may veto.
    Allow(false);
    EXPECT_FALSE(m_grid->OpenColumnFilter(-1, 0, 0, 2, true, false));
    EXPECT_EQ(Seen(), "B2,0,0;");
    EXPECT_EQ(Text(m_grid->GetErrorText()), "Фильтр отменён событием формы.");
    Allow(true);
    EXPECT_TRUE(m_grid->OpenColumnFilter(-1, 0, 0, 2, true, false));
    EXPECT_EQ(Seen(), "B2,0,0;");
    // The header menu's filter command: the column under the menu point.
    Allow(true);
    // 150 past the left edge is in the second column, which covers 100 to 199, hence id 2 in the
    // event.
    m_grid->SetMenuPoint(POINT{m_grid->GetDataLeft() + 150, m_grid->GetTopMargin() + 5});
    SendMessageA(m_grid->GetSafeHwnd(), WM_COMMAND, kGridCommandColumnFilter, 0);
    EXPECT_EQ(Seen(), "B2,0,0;");
    Allow(true);
    EXPECT_FALSE(m_grid->OpenColumnFilter(-1, 0, 0, 77, true, false));
    EXPECT_EQ(Seen(), "") << "no column, no event";
    EXPECT_TRUE(m_grid->ShowColumnChooser());
}

}  // namespace

namespace {

// Hands out a new object that the caller takes over. A bare CMemberObject is enough, as the drag
// script reads x and y and not the object.
HRESULT MakeDragObject(void*, IDispatch** object)
{
    *object = new formstest::CMemberObject;
    return S_OK;
}

// Plays the part of OLE: it calls the registered drop target in the order DragEnter, DragOver,
// DragLeave instead of running a real drag. A hundred records leave room to scroll.
TEST_F(GridEvents, ADragNearTheTopOrBottomEdgeAsksTheFormThenScrollsALine)
{
    AddScriptRow("CTL", "EVENT_DRAGSCROLL", Record("D", {"x", "y"}) + "; THISFORM.Allow");
    Create(100);
    SetDragDataObjectMaker(MakeDragObject);
    HWND hwnd = m_grid->GetSafeHwnd();
    IDropTarget* target = GetRegisteredDropTarget(hwnd);
    ASSERT_NE(target, nullptr);
    RECT client{};
    ::GetClientRect(hwnd, &client);
    // IDropTarget takes screen points while the script gets client ones, so points are converted
    // on the way in and compared unconverted: client (50, 3) comes back as 'D50,3;'.
    auto screen = [&](int x, int y) {
        POINT p{x, y};
        ::ClientToScreen(hwnd, &p);
        return POINTL{p.x, p.y};
    };
    COleDataSource source;
    DWORD effect = DROPEFFECT_COPY;
    // Near the bottom edge: the event, a line down, the scroll effect.
    Allow(true);
    ASSERT_EQ(target->DragEnter(source.GetDataObject(), 0, screen(50, client.bottom - 2), &effect), S_OK);
    EXPECT_EQ(Seen(), "D50," + std::to_string(client.bottom - 2) + ";");
    // The line scroll is posted and not done inside the call, so the queue has to be drained
    // before the top row is read.
    Drain();
    EXPECT_EQ(m_grid->GetTopRow(), 1);
    // In the middle: nothing asked.
    Allow(true);
    // The effect goes in as what the source permits and comes out as the target's choice, so it is
    // set anew before the next call.
    effect = DROPEFFECT_COPY;
    target->DragOver(0, screen(50, 100), &effect);
    EXPECT_EQ(Seen(), "");
    // Near the top, vetoed: the script's effect, no scroll.
    Allow(false);
    effect = DROPEFFECT_COPY;
    target->DragOver(0, screen(50, 3), &effect);
    EXPECT_EQ(Seen(), "D50,3;");
    EXPECT_FALSE(effect & DROPEFFECT_SCROLL);
    Drain();
    EXPECT_EQ(m_grid->GetTopRow(), 1);
    // Allowed near the top: a line up.
    Allow(true);
    effect = DROPEFFECT_COPY;
    target->DragOver(0, screen(50, 0), &effect);
    Drain();
    EXPECT_EQ(m_grid->GetTopRow(), 0);
    target->DragLeave();
    // Without a drag in progress: the scroll effect, nothing posted.
    m_grid->ScrollToRow(5, -1, true, false);
    Allow(true);
    EXPECT_EQ(m_grid->OnDragScroll(0, POINT{10, 2}), static_cast<DWORD>(DROPEFFECT_SCROLL));
    Drain();
    // A scroll would have given row 4, since the point is near the top edge and there are rows
    // above.
    EXPECT_EQ(m_grid->GetTopRow(), 5);
    Allow(false);
    EXPECT_EQ(m_grid->OnDragScroll(0, POINT{10, 2}), static_cast<DWORD>(DROPEFFECT_NONE)) << "vetoed";
    EXPECT_EQ(m_grid->OnDragScroll(0, POINT{10, 50}), static_cast<DWORD>(DROPEFFECT_NONE)) << "outside the bands";
    EXPECT_EQ(Seen(), "D10,2;");
    SetDragDataObjectMaker(nullptr);
}

}  // namespace
