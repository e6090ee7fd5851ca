// Following the links of computed cells on PostgreSQL: a linked query laid
// out as a table in a new report window, a linked report handed over by
// code with its parameters, commands, the default item and double clicks.
#include <gtest/gtest.h>

#include "core/logs/errorlog.h"
#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "fake_dialogs.h"
#include "generation_fixture.h"
#include "report/link_text.h"
#include "script/evaluate.h"
#include "script/variables.h"
#include "support/odbc_query.h"
#include "template_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// A report window whose linked queries open in windows the test keeps.
struct LinkView : GenerationView {
    explicit LinkView(const char* connect) : GenerationView(connect) {}
    std::vector<std::unique_ptr<GenerationView>> opened;
    // Must be set before a query link is followed, since the new windows connect with it. It is
    // kept apart from the constructor's string, which also carries a driver option.
    std::string connect;
    // The window belongs to opened and the caller gets a plain pointer. Holding the windows by
    // unique_ptr keeps those pointers valid while the vector grows, and its size tells how many
    // windows were asked for.
    CBlankovarView* CreateQueryReportWindow() override
    {
        opened.push_back(std::make_unique<GenerationView>(connect.c_str()));
        opened.back()->ResetDocument(true, false);
        return opened.back().get();
    }
};

// Each test gets a freshly filled link_types table and a report window with one cell that has text
// but no links; the tests add the links they need.
class CellLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_connect = GenerationDatabase();
        testsupport::OdbcSession session(m_connect);
        // The table is dropped first, so rows left by an earlier test cannot change the totals.
        for (const char* sql : {
                 "DROP TABLE IF EXISTS link_types",
                 "CREATE TABLE link_types (n numeric(10,2), i int, d date, b bit, t text, c char(30), c24 char(24), bo "
                 "boolean)",
                 "INSERT INTO link_types VALUES (1.25, 3, '2026-02-01', B'1', 'first', 'O''Brien', 'x', true),"
                 "(2.5, 4, '2025-12-31', B'0', 'second', 'd''Artagnan', 'y', false)",
             })
            ASSERT_TRUE(session.Run(sql).ok) << sql;
        // Booleans reach the report as the driver's bit type.
        m_view = std::make_unique<LinkView>((m_connect + ";BoolsAsChar=0").c_str());
        m_view->connect = m_connect;
        m_view->Doc().m_noPrompts = 1;
        m_view->ResetDocument(true, false);
        m_view->Report().m_ready = true;
        m_cell = m_view->AddCell(RECT{0, 0, 1000, 500});
        m_view->SetCellText(m_cell, "ссылка", false);
    }
    CCell& Cell() { return *m_view->GetCell(m_cell); }
    int32_t Global(const char* name) { return m_view->Report().m_evaluator->EvaluateInt(name); }
    // Gives each name the value 0 before any command runs, so a command that was not run shows as
    // 0 and not as a missing name.
    void DefineGlobals(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            const CEvalValue zero = CEvalValue::FromInt(0);
            m_view->Report().m_evaluator->GetGlobals()->Add(name, &zero);
        }
    }

    std::string m_connect;
    std::unique_ptr<LinkView> m_view;
    CellId m_cell = kNoCell;
};

// The font of a cell as "points bold".
std::string FontOf(const CCListView& view, CellId id)
{
    // A weight of 700 or more counts as bold; a font entry without a font is shown as "none".
    const CGFontInfo* font = view.Doc().m_fonts[view.GetCell(id)->GetFontIndex()].font;
    return font ? std::to_string(font->m_points) + (font->m_logFont.lfWeight >= 700 ? " bold" : " normal") : "none";
}

// Follows a query with one column per data type and compares the whole table it lays out: title,
// header, two data rows and totals.
TEST_F(CellLinks, LinkedQueryBecomesATable)
{
    Cell().AddExtItem(kLinkQuery, "Типы", "SELECT n, i, d, b, bo, t, c, c24, i * 2 FROM link_types ORDER BY i", "", "");
    m_view->Doc().m_captionPrefix = "База";
    // -1 asks for the default item; 0 and up name an item by its place in the cell's list.
    m_view->FollowCellLink(m_cell, -1);
    ASSERT_EQ(m_view->opened.size(), 1u);
    GenerationView& table = *m_view->opened[0];
    // Each line is left, top, right, bottom, then type and text. The title takes 500, a gap of 100
    // follows, the header takes 500 and each later row 400. Column c24 is 4800 wide, 200 for each
    // of its 24 characters, while c with 30 stops at 5000. Only numeric columns have a total: 1.25
    // + 2.5 = 3.75, 3 + 4 = 7 and 6 + 8 = 14.
    const Lines expected = {
        "0 0 26000 500|2|Типы",  // as wide as the table, held to a page by the grid
        "0 600 2000 1100|2|n",
        "2000 600 3600 1100|2|i",
        "3600 600 5100 1100|2|d",
        "5100 600 10100 1100|2|b",
        "10100 600 11300 1100|2|bo",
        "11300 600 16300 1100|2|t",
        "16300 600 21300 1100|2|c",
        "21300 600 26100 1100|2|c24",
        "26100 600 27700 1100|2|?column?",
        "0 1100 2000 1500|3|1.25",
        "2000 1100 3600 1500|1|3",
        "3600 1100 5100 1500|6|01.02.2026 00:00:00",
        "5100 1100 10100 1500|2|1",
        "10100 1100 11300 1500|2|Истина",
        "11300 1100 16300 1500|2|first",
        "16300 1100 21300 1500|2|O'Brien                       ",
        "21300 1100 26100 1500|2|x                       ",
        "26100 1100 27700 1500|1|6",
        "0 1500 2000 1900|3|2.5",
        "2000 1500 3600 1900|1|4",
        "3600 1500 5100 1900|6|31.12.2025 00:00:00",
        "5100 1500 10100 1900|2|0",
        "10100 1500 11300 1900|2|Ложь",
        "11300 1500 16300 1900|2|second",
        "16300 1500 21300 1900|2|d'Artagnan                    ",
        "21300 1500 26100 1900|2|y                       ",
        "26100 1500 27700 1900|1|8",
        "0 1900 2000 2300|3|3.75",
        "2000 1900 3600 2300|1|7",
        "26100 1900 27700 2300|1|14",
    };
    EXPECT_EQ(ProducedCells(table), expected);
    // The columns end at 27700, which is past the limit.
    EXPECT_EQ(table.Doc().m_page.orientation, 1) << "wider than 20000: landscape";
    EXPECT_EQ(table.Doc().m_documentName.GetText(), std::string("Типы"));
    EXPECT_EQ(table.Doc().m_captionPrefix.GetText(), std::string("База"));
    // Filling the window from a query is not an edit, so closing it must not count as losing
    // changes.
    EXPECT_FALSE(table.IsModified());
    EXPECT_TRUE(table.IsReady());
    const CellId title = ProducedCellAt(table, 0, 0);
    EXPECT_EQ(FontOf(table, title), "12 bold");
    EXPECT_EQ(table.Doc().m_fonts[table.GetCell(title)->GetFontIndex()].font->m_logFont.lfCharSet, 204);
    EXPECT_EQ(table.GetCellBorderStyle(title, 3), 2);
    EXPECT_EQ(FontOf(table, ProducedCellAt(table, 0, 600)), "8 bold");
    EXPECT_EQ(FontOf(table, ProducedCellAt(table, 0, 1100)), "8 normal");
    // The totals row is set in bold like the header, the data rows between them are not.
    EXPECT_EQ(FontOf(table, ProducedCellAt(table, 0, 1900)), "8 bold");
    EXPECT_EQ(table.GetCellAlignment(ProducedCellAt(table, 0, 1100)), kAlignRight);
    EXPECT_EQ(table.GetCellAlignment(ProducedCellAt(table, 11300, 1100)), kAlignLeft);
}

// The first query is valid but finds no rows, the second names a column that does not exist.
TEST_F(CellLinks, NarrowQueryStaysPortraitAndAFailingOneIsLogged)
{
    Cell().AddExtItem(kLinkQuery, "Узкий", "SELECT i FROM link_types WHERE i < 0", "", "");
    Cell().AddExtItem(kLinkQuery, "Сломан", "SELECT нет FROM link_types", "", "");
    m_view->FollowCellLink(m_cell, 0);
    ASSERT_EQ(m_view->opened.size(), 1u);
    EXPECT_EQ(m_view->opened[0]->Doc().m_page.orientation, 0);
    // With no data rows the totals move up to 1100, directly below the header, and the sum over
    // nothing is 0.
    EXPECT_EQ(ProducedCells(*m_view->opened[0]),
              (Lines{"0 0 1600 500|2|Узкий", "0 600 1600 1100|2|i", "0 1100 1600 1500|1|0"}))
        << "no rows: the totals row alone";

    m_view->FollowCellLink(m_cell, 1);
    EXPECT_EQ(m_view->opened.size(), 1u) << "a failing query opens no window";
    ASSERT_GE(m_view->Report().m_errorLog->GetCount(), 1);
    // The newest entry is the last one; earlier entries are allowed, so the index is taken from
    // the count.
    const CErrorLogEntry* entry = m_view->Report().m_errorLog->GetAt(m_view->Report().m_errorLog->GetCount() - 1);
    EXPECT_EQ(entry->code.GetText(), std::string("E004"));
    EXPECT_EQ(entry->module.GetText(), std::string("Выполние внешнего запроса"));
    EXPECT_EQ(entry->sqlText.GetText(), std::string("SELECT нет FROM link_types"));
    EXPECT_FALSE(entry->source.IsEmpty()) << "the driver's error text";
}

// Receives a linked report in place of a real window. The handler is a plain function with an
// untyped argument, so Take is static and gets its object back by a cast. It copies both texts,
// which lets the test compare them after the call has ended.
struct HandedOver {
    int calls = 0;
    std::string code, parameters;
    static bool Take(void* argument, const char* code, const char* parameters)
    {
        auto* self = static_cast<HandedOver*>(argument);
        ++self->calls;
        self->code = code;
        self->parameters = parameters;
        return true;
    }
};

TEST_F(CellLinks, LinkedReportIsHandedOverByCodeWithItsParameters)
{
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(m_connect.c_str(), kOpenNoOdbcDialog));
    TestTemplateView linked(&db);
    linked.ResetDocument(true, false);
    // The link stores the template's name while the handler receives its code, so following the
    // link has to look the name up. The apostrophe in the name must survive that lookup.
    const std::string code = linked.SaveTemplate("Отчет O'Neil", "").GetText();
    ASSERT_FALSE(code.empty());

    HandedOver handed;
    SetLinkedReportHandler(&HandedOver::Take, &handed);
    // A ']' and switches in the data stay parameters.
    const char* parameters = "a[1] = ']' /pr /n x.txt /c DSN=other";
    Cell().AddExtItem(kLinkReport, "Связанный", "Отчет O'Neil", parameters, "");
    // The quotes belong to the name, so the text as a whole has to match a template, and none is
    // called that.
    Cell().AddExtItem(kLinkReport, "Нет такого", "Нет' OR '1'='1", "", "");
    m_view->FollowCellLink(m_cell, -1);
    EXPECT_EQ(handed.calls, 1);
    EXPECT_EQ(handed.code, code);
    EXPECT_EQ(handed.parameters, parameters);
    m_view->FollowCellLink(m_cell, 1);
    EXPECT_EQ(handed.calls, 1) << "no template of that name: nothing opens";
    // The handler points to a local of this test and must be removed before that local goes out of
    // scope. The rest of the test needs the state without a handler as well.
    SetLinkedReportHandler(nullptr, nullptr);

    const int logged = m_view->Report().m_errorLog->GetCount();
    m_view->FollowCellLink(m_cell, 0);
    // Following a report link with no handler adds exactly one entry to the error log.
    EXPECT_EQ(m_view->Report().m_errorLog->GetCount(), logged + 1) << "no handler: said so, not pretended";
}

// The parameters of a command are a script of their own that runs before it: P = 41 first, then Q
// = P + 1 gives 42.
TEST_F(CellLinks, CommandsRunTheirParametersFirst)
{
    DefineGlobals({"P", "Q"});
    Cell().AddExtItem(kLinkLink, "Лист1!A1", "Лист1!A1", "", "");
    Cell().AddExtItem(kLinkCommand, "Команда", "Q = P + 1", "P = 41", "");
    Cell().AddExtItem(kLinkCommand, "Сломана", "Q = 100", "P = (", "");
    // Three items were added, but the plain link is not counted, which leaves the two commands.
    EXPECT_EQ(m_view->CountLinkItems(m_cell), 2);
    m_view->FollowCellLink(m_cell, -1);
    EXPECT_EQ(Global("Q"), 42) << "the default item skips the link";
    m_view->FollowCellLink(m_cell, 2);
    // The script "P = (" cannot run, so Q keeps its 42 and does not become 100.
    EXPECT_EQ(Global("Q"), 42) << "failing parameters: the command does not run";

    // Back to 0, so that a 42 read afterwards proves that the command ran again.
    m_view->Report().m_evaluator->Execute("Q = 0");
    // The entry's data is the item's index, a colon and the cell's id.
    EXPECT_TRUE(m_view->FollowLinkMenuEntry(("1:" + std::to_string(m_cell)).c_str()));
    EXPECT_EQ(Global("Q"), 42) << "the menu entry's data names item 1";
    m_view->Report().m_evaluator->Execute("Q = 0");
    // A menu command carries only the item, as its distance from kCmdFirstLink, so the cell must
    // have been remembered beforehand.
    m_view->m_linkMenuCell = m_cell;
    ASSERT_TRUE(m_view->OnCmdMsg(CBlankovarView::kCmdFirstLink + 1, 0, nullptr, nullptr));
    EXPECT_EQ(Global("Q"), 42) << "the menu's command for item 1";
    // Both numbers must be present and the item must not be negative; otherwise the entry is
    // refused and nothing runs.
    for (const char* bad : {"", "x", "1", "1:", ":5", "-1:0"})
        EXPECT_FALSE(m_view->FollowLinkMenuEntry(bad)) << bad;
    m_view->FollowCellLink(m_cell + 1, -1);  // no such cell: nothing
}

// The same double click is sent three times, and the cell's links and the read-only state decide
// whether it follows a link or opens value entry.
TEST_F(CellLinks, DoubleClickFollowsALinkOrStartsValueEntry)
{
    DefineGlobals({"Q"});
    ScriptedDialogs entry;
    entry.enter = [](CString& text) {
        text = "новое";
        return true;
    };
    m_view->m_dialogs = &entry;
    // The point 100, 100 lies inside the cell in document units; the mouse handler takes window
    // coordinates, hence the conversion.
    RECT r{100, 100, 100, 100};
    m_view->DocToViewRect(&r);

    // Only a link (kind 2): value entry for the selection.
    Cell().AddExtItem(kLinkLink, "Лист1!A1", "Лист1!A1", "", "");
    m_view->SelectCell(m_cell, false, true);
    EXPECT_FALSE(m_view->DoubleClickFollowsLink(m_cell));
    m_view->OnLButtonDblClk(0, r.left, r.top);
    EXPECT_EQ(entry.asked, 1);
    EXPECT_EQ(entry.shownText, "ссылка");
    EXPECT_EQ(CellValue(*m_view, m_cell).second, "новое");

    // A command in the read-only state is followed.
    Cell().AddExtItem(kLinkCommand, "Команда", "Q = 5", "", "");
    EXPECT_TRUE(m_view->DoubleClickFollowsLink(m_cell));
    m_view->OnLButtonDblClk(0, r.left, r.top);
    EXPECT_EQ(Global("Q"), 5);
    // Following the command must not open value entry as well, so the count stays at 1.
    EXPECT_EQ(entry.asked, 1);
    // Editing state: value entry again.
    m_view->m_readOnly = false;
    // The command is still on the cell, but with m_readOnly off the double click edits the value.
    m_view->OnLButtonDblClk(0, r.left, r.top);
    EXPECT_EQ(entry.asked, 2);
    // entry is a local and is destroyed before the fixture's window, so the window must let go of
    // it here.
    m_view->m_dialogs = nullptr;
}

}  // namespace
