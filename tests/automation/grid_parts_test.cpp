// Scripts reach a grid's columns, filters, sorting, printing, reloads,
// context and events through the grid object, on a form whose event
// scripts come from the script store and whose rows come from PostgreSQL.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "automation/factory.h"
#include "automation/gridcolumnobject.h"
#include "automation/gridobject.h"
#include "automation_fixture.h"
#include "core/cursor/datacursor.h"
#include "core/value/oleobject.h"
#include "forms/form_windows.h"
#include "forms/grid/gridctrl.h"
#include "forms/grid/gridfilterwnd.h"
#include "forms/grid/gridlists.h"
#include "platform/window/display.h"
#include "script/evaluate.h"
#include "script/interp_helpers.h"
#include "support/pdf_tools.h"
#include "support/pg_cluster.h"
#include "ui/framework/printers.h"
#include "ui/framework/printjob.h"

using namespace automationtest;

namespace {

class GridParts : public formstest::FormEventsPg {
protected:
    void SetUp() override
    {
        FormEventsPg::SetUp();
        if (HasFatalFailure())
            return;
        Sql("DROP TABLE IF EXISTS h89goods");
        Sql("CREATE TABLE h89goods (id int, name varchar(30), qty int)");
        Sql("INSERT INTO h89goods VALUES (1, 'чай', 10), (2, 'кофе', 11), (3, 'сахар', 12)");
        m_formObject->m_values["SEEN"].SetString("");
        m_formObject->m_values["ALLOW"].SetLogical(1);
        m_eval.EnsureErrorLog();
        m_eval.m_database = m_source->GetDatabase();
        ASSERT_TRUE(m_form.CreateEx(0, "form", WS_POPUP | WS_VISIBLE, 0, 0, 500, 400, nullptr, 0));
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_IGridCtrl, &made), S_OK);
        object = static_cast<IObject*>(static_cast<IDispatch*>(made));
        grid = dynamic_cast<CGridCtrl*>(object->CreateWrapped(9, "", "CTL", "Ctl1", nullptr));
        ASSERT_NE(grid, nullptr);
        grid->m_metadata = m_metadata.get();
        grid->m_evaluator = &m_eval;
        grid->m_dataSource = m_source.get();
        grid->m_branchList = "T01";
        grid->m_objectId = "CTL";
        grid->m_objectName = "Ctl1";
        grid->SetForm(&m_form);
        std::string columns;
        for (int id : {1, 2, 3})
            columns += "<ColumnDescription><Id>" + std::to_string(id) + "</Id><Width>100</Width><Cell><FieldName>" +
                       (id == 1   ? "id"
                        : id == 2 ? "name"
                                  : "qty") +
                       "</FieldName></Cell></ColumnDescription>";
        ASSERT_TRUE(grid->ApplyDescription(
            ("<G><RowHeight>20</RowHeight><HeaderHeight>20</HeaderHeight>" + columns + "</G>").c_str(), 0));
        grid->m_sql.statement = "SELECT id, name, qty FROM h89goods";
        grid->m_sql.order = "id";
        grid->m_createLeft = 0;
        grid->m_createTop = 0;
        grid->m_createWidth = 400;
        grid->m_createHeight = 300;
        grid->SetDataCursor(new CDataCursor, true);
        ASSERT_TRUE(grid->CreateInForm(&m_form, &m_form, TRUE));
        ASSERT_TRUE(grid->BuildSqlStatement(nullptr, nullptr, nullptr, nullptr, false))
            << grid->GetErrorText().GetText();
        object->SetEvaluator(&m_eval);
        CEvalValue value;
        SetEvalDispatch(&value, object);
        m_eval.SetVariable("G", &value);
    }
    void TearDown() override
    {
        m_eval.RemoveVariable("G");
        m_eval.RemoveVariable("C");
        m_eval.RemoveVariable("D");
        m_eval.RemoveVariable("K");
        if (object)
            object->Release();
        if (m_form.GetSafeHwnd())
            m_form.DestroyWindow();
        if (m_source)
            Sql("DROP TABLE IF EXISTS h89goods");
        FormEventsPg::TearDown();
    }
    std::string Seen()
    {
        CString text;
        m_formObject->m_values.at("SEEN").Format(text);
        m_formObject->m_values["SEEN"].SetString("");
        return text.GetText();
    }
    void Allow(bool on) { m_formObject->m_values["ALLOW"].SetLogical(on ? 1 : 0); }
    std::string Run(const char* script) { return Eval(m_eval, script); }
    HRESULT Error() const { return object->GetErrorCode(); }

    IObject* object = nullptr;
    CGridCtrl* grid = nullptr;
};

// Column and cell objects are made per access, so the ids of their own
// names are remembered across objects; names each object adds for itself
// (its own variables) must still resolve per object.
TEST_F(GridParts, PartObjectsMadeInALoopKeepTheirOwnNamesApart)
{
    EXPECT_EQ(Run("S = 0; I = 0; WHILE (I < 3) { C = G.column(I + 1); S = S + C.id * 10 + C.width / 100; I += 1; } S"),
              "3:63");
    // foo is C's first own variable and D's second: D.foo must not land on
    // D's first (bar).
    EXPECT_EQ(Run("C = G.column(2); C.foo = 5; D = G.column(3); D.bar = 6; D.foo = 7; D.bar"), "3:6");
    EXPECT_EQ(Run("C.foo"), "3:5");
    EXPECT_EQ(Run("D.foo"), "3:7");
    EXPECT_EQ(Run("K = G.cell(1, 3); K.zed = 4; D = G.cell(2, 3); D.other = 8; D.zed = 9; D.other + K.zed"), "3:12");
    // A grid field and a grid member read in one loop: the field follows
    // the current record.
    EXPECT_EQ(
        Run("S = 0; I = 0; G.go(0); WHILE (I < 3) { C = G.column(3); S = S + G.qty + C.id; G.skip(1); I += 1; } S"),
        "3:42");
}

TEST_F(GridParts, ColumnObjectsReadAndChangeTheirColumn)
{
    struct Case {
        const char* script;
        const char* result;
    };
    const Case cases[] = {
        {"C = G.column(2); C.id", "3:2"},
        {"C.order", "3:1"},
        {"C.width = 120; C.width", "3:120"},
        {"C.fieldname", "30:name"},
        {"C.expression = 'qty * 2'; C.expression(0)", "30:qty * 2"},
        {"C.sourcetype = 'Запрос'; C.sourcetype", "3:2"},
        {"C.sourcetype = 'select'; C.sourcetype", "3:1"},
        {"C.sourcetype = 'xyz'; C.sourcetype", "3:0"},
        {"C.autofitpercent = 25.5; C.autofitpercent", "5:25.50000000"},
        {"C.rowcount = 0; C.rowcount", "3:1"},
        // An indexed put reaches its subrow; a subrow the column lacks
        // keeps nothing.
        {"C.validevent[1] = 'qty > 0'; C.validevent(1)", "30:"},
        {"C.rowcount = 2; C.validevent[1] = 'qty > 0'; C.validevent(1)", "30:qty > 0"},
        {"C.validevent(0) + '|' + C.validevent", "30:|"},
        {"C.rowcount = 1; C.rowcount", "3:1"},
        {"C.readonly = TRUE; C.readonly", "11:Истина"},
        {"C.order = 0; K = G.column(2); K.order", "3:0"},
        {"C.hittest(1)", "3:-65536"},
        {"C.hittest(5000)", "3:-1"},
        {"G.go(1); C.getdatalinetext(0)", "30:22"},
    };
    // The width asks EVENT_COLUMNRESIZING; a false answer keeps the width.
    AddScriptRow("CTL", "EVENT_COLUMNRESIZING",
                 "THISFORM.Seen = THISFORM.Seen + ALLTRIM(STR(columnid)) + ',' + ALLTRIM(STR(width)); THISFORM.Allow");
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.script), c.result) << c.script << " " << LastText(m_eval);
    EXPECT_EQ(Seen(), "2,120");
    Allow(false);
    EXPECT_EQ(Run("C.width = 50; C.width"), "3:120");
    EXPECT_EQ(Seen(), "2,50");
    // A new identifier: the object still addresses the old one and fails.
    EXPECT_EQ(Run("C.id = 9; 1"), "3:1");
    Run("C.width");
    EXPECT_EQ(Run("C.errorcode"), "3:-2147221497");
    EXPECT_EQ(Run("K = G.column(9); K.width"), "3:120") << "the column under its new identifier";
    EXPECT_EQ(Run("D = G.column(7); D.errorcode"), "3:0");
    Run("D.width");
    EXPECT_EQ(Run("D.errorcode"), "3:-2147221497") << "0x80040007 for a column that is not there";
}

TEST_F(GridParts, FiltersByBothArgumentFormsAndTheirFaults)
{
    EXPECT_EQ(Run("G.setfilter('name', 'чай'); G.reccount"), "3:1");
    EXPECT_EQ(Run("G.isfiltercolumn(-1, -1)"), "11:Истина");
    EXPECT_EQ(Run("G.clearfilter(); G.reccount"), "3:3");
    // The column form: the grid takes the field of column 2's subrow 0.
    EXPECT_EQ(Run("G.setfilter(2, 0, 0, 'кофе'); G.reccount"), "3:1");
    EXPECT_EQ(Run("G.isfiltercolumn(0, 2)"), "11:Истина");
    EXPECT_EQ(Run("G.clearfilter(); G.reccount"), "3:3");
    // A range with an upper value: both tests.
    EXPECT_EQ(Run("G.setfilter('qty', '11', 8, '12', 7); G.reccount"), "3:2");
    EXPECT_EQ(Run("G.clearfilter(); G.addfilter('name', 'сахар'); G.reccount"), "3:3") << "added, not applied";
    EXPECT_EQ(Run("G.resetfilters(); G.reccount"), "3:1");
    Run("G.clearfilter()");
    for (const char* script :
         {"G.setfilter(1, 2, 'x')", "G.setfilter('name', 5)", "G.isfiltercolumn(1)", "G.isfiltercolumn()",
          "G.addpermanentfilter(1, 'x')", "G.expandcollapse('a', 'b', 'c', '1', 5)"}) {
        Run(script);
        EXPECT_EQ(Error(), E_INVALIDARG) << script;
    }
    EXPECT_EQ(Run("G.reccount"), "3:3") << "nothing filtered";
}

TEST_F(GridParts, SortingAsksBeforeAndTellsAfter)
{
    AddScriptRow("CTL", "EVENT_BEFORESORT",
                 "THISFORM.Seen = THISFORM.Seen + 'b' + ALLTRIM(STR(columnid)); THISFORM.Allow");
    AddScriptRow("CTL", "EVENT_SORTED", "THISFORM.Seen = THISFORM.Seen + 's' + ALLTRIM(STR(columnid))");
    // The value and three indexes: the subrow, the header row and one not
    // used; fewer is a bad call.
    Run("G.sortcolumn[0, 0] = 3");
    EXPECT_EQ(Error(), E_INVALIDARG);
    Allow(false);
    EXPECT_EQ(Run("G.sortcolumn[0, 0, 0] = 3; G.sortcolumn(3, 0)"), "11:Ложь");
    EXPECT_EQ(Seen(), "b3");
    Allow(true);
    EXPECT_EQ(Run("G.sortcolumn[0, 0, 0] = 3; G.sortcolumn(3, 0)"), "11:Истина");
    EXPECT_EQ(Seen(), "b3s3");
    EXPECT_EQ(Run("G.sortcolumn[0, 0, 0] = 3; G.gotop(); G.name"), "30:сахар") << "a second sort turns the order";
    EXPECT_EQ(Run("G.clearsorting(); G.gotop(); G.name"), "30:чай");
}

TEST_F(GridParts, ShowFilterOpensTheColumnsFilterWindow)
{
    AddScriptRow("CTL", "EVENT_BEFORESETFILTER",
                 "THISFORM.Seen = THISFORM.Seen + ALLTRIM(STR(columnid)) + ',' + ALLTRIM(STR(subrow)) + ',' + "
                 "ALLTRIM(STR(headerrow)) + ';'; THISFORM.Allow");
    // Which window holds the focus now: the filter window's first list.
    auto focusedFilter = [] {
        HWND focus = GetFocus();
        for (HWND w = focus; w; w = GetParent(w))
            if (dynamic_cast<CGridFilter*>(CGWnd::FromHandle(w)))
                return true;
        return false;
    };
    // Subrow, header row and column id; the event may veto.
    Allow(false);
    EXPECT_EQ(Run("G.showfilter(0, 0, 2); G.errormessage"), "30:Фильтр отменён событием формы.");
    EXPECT_EQ(Seen(), "2,0,0;");
    EXPECT_FALSE(focusedFilter());
    Allow(true);
    Run("G.showfilter(0, -1, 3)");
    EXPECT_EQ(Error(), S_OK);
    EXPECT_EQ(Seen(), "3,0,0;") << "header row -1 is the subrow";
    EXPECT_TRUE(focusedFilter());
    grid->SetFocus();
    // A cell-address object of a header cell, from the grid's hit test.
    const std::string x = std::to_string(grid->GetDataLeft() + 150);
    Run(("G.showfilter(G.cellidfrompoint(" + x + ", 5))").c_str());
    EXPECT_EQ(Error(), S_OK);
    EXPECT_EQ(Seen(), "2,0,0;");
    EXPECT_TRUE(focusedFilter());
    grid->SetFocus();
    // No such column: no event, no window, the reason in the error text.
    EXPECT_EQ(Run("G.showfilter(0, 0, 77); G.errormessage"), "30:Нет колонки для фильтра.");
    EXPECT_EQ(Seen(), "");
    for (const char* script : {"G.showfilter(0, 2)", "G.showfilter()", "G.showfilter(1, 2, 3, 4)",
                               "G.showfilter(G, 0, 1)", "G.showfilter(G)"}) {
        Run(script);
        EXPECT_EQ(Error(), E_INVALIDARG) << script;
    }
    EXPECT_EQ(Seen(), "");
}

TEST_F(GridParts, BehaviourFlagsModifiedAndLineVisibility)
{
    struct Case {
        const char* script;
        const char* result;
    };
    const Case cases[] = {
        {"G.allowheadersort", "11:Истина"},
        {"G.allowheadersort = FALSE; G.allowheadersort", "11:Ложь"},
        {"G.allowreordercolumn", "11:Истина"},
        {"G.allowreordercolumn = FALSE; G.allowreordercolumn", "11:Ложь"},
        {"G.allowmarkbyspace", "11:Ложь"},
        {"G.allowmarkbyspace = TRUE; G.allowmarkbyspace", "11:Истина"},
        {"G.modified", "11:Ложь"},
        {"G.modified = TRUE; G.modified", "11:Истина"},
        // The line's flag reads 1 or 0, not a logical; out of range 0.
        {"G.rowvisible(1)", "3:1"},
        {"G.rowvisible[1] = FALSE; G.rowvisible(1)", "3:0"},
        {"G.rowvisible(0)", "3:1"},
        {"G.rowvisible(-1)", "3:0"},
        {"G.rowvisible(5000)", "3:0"},
        {"G.rowvisible[5000] = TRUE; G.rowvisible(5000)", "3:0"},
        {"G.autosizestyle = 1; G.autosizestyle", "3:1"},
        {"G.autosizestyle = 77; G.autosizestyle", "3:77"},
        {"G.drawlinenumbers", "11:Ложь"},
        {"G.drawlinenumbers = TRUE; G.drawlinenumbers", "11:Истина"},
        {"G.rowstates = TRUE; G.rowstates", "11:Истина"},
        {"G.rowstatesscript = 'qty - 10'; G.rowstatesscript", "30:qty - 10"},
        {"G.rowstateindentsscript = 'id'; G.rowstateindentsscript", "30:id"},
        {"G.branchlist = 'T01,T02'; G.branchlist", "30:T01,T02"},
        {"G.branchlist = 'T01'; G.branchlist", "30:T01"},
        // Lines: the record a line shows and the line of a record.
        {"G.getrowline(0)", "3:0"},
        {"G.getrowline(2)", "3:2"},
        {"G.getrowline(3)", "3:-1"},
        {"G.getrowline(-1)", "3:-1"},
        {"G.getlinerow(1)", "3:1"},
        {"G.getlinerow(9)", "3:-1"},
        {"G.fullvisiblelines > 3", "11:Истина"},
        {"G.ensurevisible(2, 3); G.recno", "3:0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.script), c.result) << c.script << " " << LastText(m_eval);
    EXPECT_FALSE(grid->m_allowHeaderSort);
    EXPECT_FALSE(grid->m_allowReorderColumn);
    EXPECT_TRUE(grid->m_allowMarkBySpace);
    EXPECT_TRUE(grid->IsModified());
    EXPECT_FALSE(grid->IsLineVisible(1));
    // The scripts now give each line its state and indent.
    EXPECT_EQ(grid->GetDisplayedRow(2)->rowState, 2);
    EXPECT_EQ(grid->GetDisplayedRow(2)->indent, 3);
    EXPECT_EQ(grid->m_branchList.GetText(), std::string("T01"));
    // The scroll bar mode is taken as given, then recomputed for the rows.
    Run("G.scrollbars = 3");
    EXPECT_EQ(Error(), S_OK);
    EXPECT_EQ(Run("G.scrollbars"), "3:" + std::to_string(grid->GetScrollBarBits()));
    for (const char* script : {"G.rowvisible()", "G.rowvisible(1, 2)", "G.getrowline()", "G.getlinerow(1, 2)",
                               "G.ensurevisible(1, 2, 3)", "G.rowstatesscript = 5", "G.branchlist = 1"}) {
        Run(script);
        EXPECT_EQ(Error(), E_INVALIDARG) << script;
    }
}

TEST_F(GridParts, SpaceMarksOnlyWhileTheGridHandlesIt)
{
    // A read-only grid marks the current row on Space; with marking by
    // the space key allowed, Space goes to the default handling instead.
    grid->SetReadOnly(true);
    grid->SetMarking(true);
    SendMessageA(grid->GetSafeHwnd(), WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(Run("G.markcount"), "3:1");
    Run("G.allowmarkbyspace = TRUE");
    SendMessageA(grid->GetSafeHwnd(), WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(Run("G.markcount"), "3:1");
    // Enter still activates and marks.
    SendMessageA(grid->GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(Run("G.markcount"), "3:0");
}

TEST_F(GridParts, ContextOutlastsTheCallAndGoesWithTheGrid)
{
    CDataCursor other;
    ASSERT_EQ(other.Create("other(qty int)"), 0);
    other.AppendBlank();
    other.Go(0);
    other.SetInt(0, 999);
    m_eval.SetObjectCursor(&other, "OTHER");
    EXPECT_EQ(Run("qty"), "3:999");
    EXPECT_EQ(Run("G.setcontext(); qty"), "3:10");
    EXPECT_EQ(Run("G.recno; qty"), "3:10") << "other calls keep it";
    EXPECT_EQ(Run("G.removecontext(); TYPE('qty')"), "30:U");
    // Set again, then the grid goes while the script still holds its
    // object: the evaluator keeps no cursor of the dead grid.
    Run("G.setcontext()");
    EXPECT_EQ(m_eval.ExchangeCurrentTable(grid->GetDataCursor(), nullptr, nullptr), grid->GetDataCursor());
    delete grid;
    grid = nullptr;
    EXPECT_EQ(object->GetWrapped(), nullptr);
    EXPECT_EQ(m_eval.ExchangeCurrentTable(nullptr, nullptr, nullptr), nullptr);
    Run("G.recno");
    EXPECT_EQ(Error(), static_cast<HRESULT>(0x80040007)) << "the object says its grid is gone";
    m_eval.SetObjectCursor(nullptr, nullptr);
}

TEST_F(GridParts, EventMethodsFireWithTheirNamedArguments)
{
    AddScriptRow("CTL", "EVENT_MARK",
                 "THISFORM.Seen = THISFORM.Seen + ALLTRIM(STR(mark)) + ',' + ALLTRIM(STR(row)); THISFORM.Allow");
    AddScriptRow("CTL", "EVENT_SETFILTER",
                 "THISFORM.Seen = THISFORM.Seen + ALLTRIM(STR(columnid)) + ',' + ALLTRIM(STR(subrow)) + ',' + "
                 "TYPE('headerrow')");
    AddScriptRow("CTL", "EVENT_PRINTPAGE",
                 "THISFORM.Seen = THISFORM.Seen + ALLTRIM(STR(pagescount + currentpage * 10 + firstline * 100 + "
                 "linesonpage * 1000))");
    AddScriptRow("CTL", "EVENT_GRIDVALID",
                 "THISFORM.Seen = THISFORM.Seen + fieldName + '=' + value + ALLTRIM(STR(requestor)); TRUE");
    AddScriptRow("CTL", "EVENT_SELECTED",
                 "THISFORM.Seen = THISFORM.Seen + ALLTRIM(STR(selected)) + ',' + ALLTRIM(STR(row))");
    EXPECT_EQ(Run("G.onmark(5, 1)"), "11:Истина");
    EXPECT_EQ(Seen(), "1,5");
    Allow(false);
    EXPECT_EQ(Run("G.onmark(2, 0)"), "11:Ложь") << "the script's false comes back";
    EXPECT_EQ(object->GetErrorCode(), S_OK);
    Seen();
    EXPECT_EQ(Run("G.onsetfilter(1, 2, 3); 1"), "3:1");
    EXPECT_EQ(Seen(), "1,2,U") << "no headerrow";
    Run("G.onprintpage(1, 2, 3, 4)");
    EXPECT_EQ(Seen(), "4321");
    EXPECT_EQ(Run("G.ongridvalid(1, 2, 0, 'qty', 'семь', 2)"), "11:Истина");
    EXPECT_EQ(Seen(), "qty=семь2");
    EXPECT_EQ(Run("G.onselect(4, 1); 1"), "3:1");
    EXPECT_EQ(Seen(), "1,4");
    // Bad arguments fire nothing.
    for (const char* script : {"G.ongridvalid(1, 2, 0, 5, 'x', 2)", "G.onmark(1)", "G.onprint(1, 2, 3)"}) {
        Run(script);
        EXPECT_EQ(Error(), E_INVALIDARG) << script;
    }
    EXPECT_EQ(Seen(), "");
    // An event that does not run gives an empty result, not an earlier one.
    Allow(false);
    Run("G.onmark(1, 1)");
    m_form.m_evaluator = nullptr;
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(Call(object, 1990, DISPATCH_METHOD, {Long(1), Long(1)}, &v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    m_form.m_evaluator = &m_eval;
    // Without the grid's window: S_FALSE and nothing.
    grid->DestroyWindow();
}

// The print dialog as a user answers it: the PDF printer, OK or Cancel.
struct PrintDialogPlay {
    static inline int calls = 0;
    static inline int answer = 1;
    static int Run(PrintParams& params, CGWnd*)
    {
        ++calls;
        if (!params.hDevMode)
            GetPrinterDevice("PDF", &params.hDevNames, &params.hDevMode);
        return answer;
    }
};

TEST_F(GridParts, PrintRunsOntoPdfPages)
{
    const std::string folder = testsupport::TempDir();
    setenv("TAVRO_PDF_FOLDER", folder.c_str(), 1);
    const PrintSetupRunner previous = GetPrintSetupRunner();
    SetPrintSetupRunner(&PrintDialogPlay::Run);
    PrintDialogPlay::calls = 0;
    // A cancelled dialog prints nothing and answers false.
    PrintDialogPlay::answer = 0;
    VARIANT none;
    VariantInit(&none);
    EXPECT_EQ(Call(object, 1977, DISPATCH_METHOD, {}, &none), S_FALSE);
    EXPECT_EQ(PrintDialogPlay::calls, 1);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    PrintDialogPlay::answer = 1;
    // The grid's paper comes from its description on a real form.
    Run("G.printpagetype = 'A4'");
    EXPECT_EQ(Run("G.printall(); G.printselected"), "11:Ложь") << LastText(m_eval);
    // Every print member asks the user through the print dialog.
    EXPECT_EQ(PrintDialogPlay::calls, 2);
    EXPECT_EQ(Run("G.printpagecount"), "3:1");
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path().string());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_GE(testsupport::PdfPageCount(files[0]), 1);
    const std::string text = testsupport::PdfText(files[0]);
    // The PDF's text is UTF-8.
    for (const char8_t* name : {u8"чай", u8"кофе", u8"сахар"})
        EXPECT_NE(text.find(reinterpret_cast<const char*>(name)), std::string::npos) << text;
    // The dialog offers the selection when a line is selected, and a user
    // who keeps that choice prints it.
    EXPECT_EQ(Run("G.selectline(1); G.printselection(); G.printselected"), "11:Истина");
    EXPECT_EQ(PrintDialogPlay::calls, 3);
    Run("G.unselectalllines()");
    // Without a printer of the application the preview does not open and
    // the grid says so; the selection flag follows the (empty) selection.
    Run("G.printpreviewall()");
    EXPECT_NE(Error(), E_NOTIMPL);
    EXPECT_EQ(Run("G.printselected"), "11:Ложь");
    SetPrintSetupRunner(previous);
    unsetenv("TAVRO_PDF_FOLDER");
}

TEST_F(GridParts, ReloadsWithExtraPartsAndOnTheTimer)
{
    EXPECT_EQ(Run("G.refreshdata('qty > 10'); G.reccount"), "3:2");
    EXPECT_EQ(Run("G.error"), "11:Ложь");
    EXPECT_EQ(Run("G.refreshdata(); G.reccount"), "3:3");
    Run("G.refreshdata(5)");
    EXPECT_EQ(Error(), E_INVALIDARG);
    EXPECT_EQ(Run("G.sqlstatement = 'SELECT nosuch FROM h89goods'; G.refreshdata(); G.error"), "11:Истина");
    EXPECT_FALSE(grid->GetErrorText().IsEmpty());
    Run("G.sqlstatement = 'SELECT id, name, qty FROM h89goods'; G.refreshdata()");
    // The timer reloads and keeps the record position.
    EXPECT_EQ(Run("G.go(1); G.autoupdateinterval = 5000; G.autoupdateinterval"), "3:5000");
    Sql("INSERT INTO h89goods VALUES (4, 'соль', 13)");
    AdvanceVirtualClock(5100);
    Drain();
    EXPECT_EQ(Run("STR(G.reccount, 1) + STR(G.recno, 1)"), "30:41");
    Run("G.autoupdateinterval = 0");
    Sql("INSERT INTO h89goods VALUES (5, 'перец', 14)");
    AdvanceVirtualClock(10000);
    Drain();
    EXPECT_EQ(Run("G.reccount"), "3:4") << "no reload once off";
    // Two borrowed cursor objects released leave the data.
    EXPECT_EQ(Run("D = G.getdatacursor(); K = G.getdatacursor(); D.reccount() + K.reccount()"), "3:8");
    m_eval.RemoveVariable("D");
    m_eval.RemoveVariable("K");
    EXPECT_EQ(Run("G.reccount"), "3:4");
    EXPECT_EQ(Run("G.evaluate('name + \"!\"')"), "30:кофе!");
}

TEST_F(GridParts, CellObjectsReadAndChangeHeaderAndRowCells)
{
    grid->FillDisplayedRows(nullptr, -1);
    struct Case {
        const char* script;
        const char* result;
    };
    const Case cases[] = {
        // The header of column 2 and the cell of displayed row 1.
        {"K = G.column(2); H = K.header; H.text[0] = 'Товар'; H.text", "30:Товар"},
        {"D = G.cell(1, 2); D.text", "30:кофе"},
        {"D.value", "30:кофе"},
        {"STR(D.count, 1) + STR(H.count, 1)", "30:11"},
        {"D.type", "3:16"},
        {"D.type(7)", "3:240"},
        {"D.text(7)", "30:"},
        {"D.stretch[0] = 'ISOMETRIC'; D.stretch", "3:1"},
        {"D.stretch[0] = 'word'; D.stretch", "3:1"},
        {"D.fontsize[0] = 10; D.fontsize", "3:10"},
        {"D.fontbold[0] = 0.5; D.fontbold", "11:Ложь"},
        {"D.backcolor[0] = 255; D.backcolor", "3:255"},
        {"D.alignment[0] = 300; D.alignment", "3:44"},
        {"D.readonly", "11:Ложь"},
        {"K.readonly = TRUE; D.readonly", "11:Истина"},
        {"D.width > 0", "11:Истина"},
        {"E = K.cell(2); E.text", "30:сахар"},
        {"F = G.cellfrompoint(150, 30); STR(F.width, 3) + F.text", "30:100чай"},
        {"T = G.gettopleftcell(); T.text", "30:1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.script), c.result) << c.script << " " << LastText(m_eval);
    // A part object does not reach past its column's rows.
    EXPECT_EQ(Run("X = G.cell(50, 2); X.text"), "fail");
    EXPECT_EQ(Run("X.errorcode"), "3:-2147221497");
    // A put takes the subrow beside its value; no subrow is a bad call.
    Run("D.text = 'x'");
    EXPECT_EQ(Run("D.errorcode"), "3:-2147024809");
    // A value put is the grid's store: a read-only cell keeps its value
    // and the call still succeeds.
    EXPECT_NE(Run("D.value[0] = 'чай'"), "fail");
    EXPECT_EQ(Run("D.value"), "30:кофе");
    // transparent and selectonenter answer the stored byte: 1, not -1.
    VARIANT v;
    VariantInit(&v);
    CEvalValue cell;
    ASSERT_TRUE(m_eval.GetVariable("D", &cell));
    auto* cellObject = EvalOleObjectOf(&cell)->GetDispatch();
    Run("D.transparent[0] = TRUE");
    ASSERT_EQ(Call(cellObject, 915, DISPATCH_PROPERTYGET, {}, &v), S_OK);
    EXPECT_EQ(v.vt, VT_BOOL);
    EXPECT_EQ(v.boolVal, 1);
    // Two reads of style give two objects over one style.
    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    ASSERT_EQ(Call(cellObject, 926, DISPATCH_PROPERTYGET, {}, &a), S_OK);
    ASSERT_EQ(Call(cellObject, 926, DISPATCH_PROPERTYGET, {}, &b), S_OK);
    ASSERT_EQ(a.vt, VT_DISPATCH);
    EXPECT_NE(a.pdispVal, b.pdispVal);
    VariantClear(&a);
    VariantClear(&b);
}

// Scripts store texts through the cell object's value and the grid's
// cellvalue: converted by the field's type, refused silently where the
// grid refuses, and the call's own form checked.
TEST_F(GridParts, ValuePutsStoreThroughTheGridsConversion)
{
    grid->FillDisplayedRows(nullptr, -1);
    CDataCursor* cursor = grid->GetDataCursor();
    const auto qty = [cursor](int position) {
        cursor->Go(position);
        return cursor->GetInt(2);
    };
    Run("Q = G.cell(1, 3)");
    EXPECT_NE(Run("Q.value[0] = '42'"), "fail") << LastText(m_eval);
    EXPECT_EQ(qty(1), 42);
    struct Case {
        const char* script;
        const char* error;  // the grid object's errorcode after it
        int position;
        int qty;
    };
    const Case cases[] = {
        {"G.cellvalue[2, 0, 3] = '77'", "3:0", 2, 77},
        {"G.cellvalue[0, 0, 3] = 5", "3:-2147024809", 0, 10},  // not a text
        {"G.cellvalue[0, 3] = '5'", "3:-2147024809", 0, 10},   // two indexes
        {"G.cellvalue[0, 0, 9] = '5'", "3:0", 0, 10},          // no such column: the grid refuses
        {"G.cellvalue[-1, 0, 3] = '5'", "3:0", 0, 10},         // the header
        {"A = G.cellidfrompoint(250, 30); G.cellvalue[A] = '9'", "3:0", 0, 9},
    };
    for (const Case& c : cases) {
        Run(c.script);
        EXPECT_EQ(Run("G.errorcode"), c.error) << c.script;
        EXPECT_EQ(qty(c.position), c.qty) << c.script;
    }
}

TEST_F(GridParts, StyleObjectsChangeTheirRecord)
{
    grid->FillDisplayedRows(nullptr, -1);
    struct Case {
        const char* script;
        const char* result;
    };
    const Case cases[] = {
        {"D = G.cell(0, 2); S = D.style(0); S.fontsize = 10; S.fontsize", "3:10"},
        {"S.fontbold = TRUE; S.fontbold", "11:Истина"},
        {"S.fontname = 'Liberation Serif'; S.fontname", "30:Liberation Serif"},
        {"S.fontname = '   '; S.fontname", "30:Liberation Serif"},
        {"S.stretch = 'Stretch'; S.stretch", "3:2"},
        {"S.celltype = 'image'; S.celltype", "3:48"},
        {"S.leftborder = 258; S.leftborder", "3:2"},
        {"S.tooltip = 'подсказка'; D.tooltip", "30:подсказка"},
        {"S.imagesetname = 'nosuch'; S.imageset", "3:-1"},
        {"P = G.printpageheaderstyle; P.fontsize = 14; P.fontsize", "3:14"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.script), c.result) << c.script << " " << LastText(m_eval);
    const CGridCell* cell = grid->GetCell(0, 0, 2, false, false);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->m_style.font.lfHeight, -17);
    EXPECT_EQ(cell->m_style.font.lfWeight, 700);
    EXPECT_EQ(grid->m_print.headerStyle.font.lfHeight, GridFontHeight(14));
    Run("S = D.style(0); S.fontname = 5");
    EXPECT_EQ(Run("S.errorcode"), "3:-2147024809");
    // The column goes: the style kept answers 0x80040007.
    EXPECT_EQ(Run("G.removecolumn(2); S.fontsize"), "fail");
    EXPECT_EQ(Run("S.errorcode"), "3:-2147221497");
}

// The part objects a call gives are read and written in the expression
// that asks for them, at any depth; a member that cannot be reached fails.
TEST_F(GridParts, PartObjectsReachedInOneExpression)
{
    grid->FillDisplayedRows(nullptr, -1);
    struct Case {
        const char* script;
        const char* result;
    };
    const Case cases[] = {
        {"G.cell(1, 2).text + '|' + G.column(2).cell(2).text", "30:кофе|сахар"},
        {"x = G.column(2).width; x", "3:100"},
        {"G.column(2).width = 120; G.column(2).width", "3:120"},
        {"G.column(2).width += 5; C = G.column(2); C.width", "3:125"},
        {"G.column(3).expression = 'qty * 2'; G.column(3).expression(0)", "30:qty * 2"},
        {"G.column(2).rowcount = 2; G.column(2).validevent[1] = 'qty > 0'; G.column(2).validevent(1)", "30:qty > 0"},
        {"G.cell(0, 2).style(0).fontbold = TRUE; G.cell(0, 2).style(0).fontbold", "11:Истина"},
        {"G.cell(0, 2).style(0).fontsize = 10; S = G.cell(0, 2).style(0); S.fontsize", "3:10"},
        {"G.column(3).cell(0).imageinfo(0).count = 3; G.column(3).cell(0).imageinfo(0).count", "3:3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.script), c.result) << c.script << " " << LastText(m_eval);
    const CGridCell* cell = grid->GetCell(0, 0, 2, false, false);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->m_style.font.lfHeight, -17);
    EXPECT_EQ(cell->m_style.font.lfWeight, 700);
    // Part objects keep names a script gives them, so only what reaches no
    // object, or an object that refuses, fails.
    for (const char* script : {"G.cell(50, 2).text", "G.cell(50, 2).text = 'x'", "G.column(2).id.width = 1",
                               "x = G.column(2).width.id", "G.nosuch(2).width = 1", "G.column(2).width(1).id = 1"})
        EXPECT_EQ(Run(script), "fail") << script;
}

TEST_F(GridParts, ImageAndConditionalStyleListsOfASubrow)
{
    struct Case {
        const char* script;
        const char* result;
    };
    const Case cases[] = {
        {"K = G.column(3); E = K.cell(0); I = E.imageinfo(0); I.count = 3; I.count", "3:3"},
        {"STR(I.imageset(2), 2) + STR(I.image(2), 2) + STR(I.transparentcolor(2), 3)", "30:-10-2"},
        {"I.transparent(2)", "11:Ложь"},
        {"I.currentimage", "3:0"},
        {"I.count = 0; I.addimage('nosuch', 5, 'qty > 100', TRUE, 255)", "11:Истина"},
        {"STR(I.imageset(0), 2) + STR(I.image(0), 2) + I.condition(0)", "30:-15qty > 100"},
        {"I.transparent(0)", "11:Истина"},
        {"G.go(1); I.currentimage", "3:-1"},
        {"I.condition[0] = 'qty > 10'; I.currentimage", "3:0"},
        {"I.addimage(1, 2, '', FALSE, 0); I.addimage(1, 3, '', FALSE, 0); I.removeimage(0); I.count", "3:2"},
        {"STR(I.image(0), 1) + STR(I.image(1), 1)", "30:23"},
        {"I.image(9)", "3:0"},
        {"I.image[9] = 4; I.count", "3:2"},
        {"Y = E.dynamicstyleinfo(0); Y.addstyle('qty > 11', 255, 0, 1)", "11:Истина"},
        {"STR(Y.fontsize(0), 2) + STR(Y.fontcharset(0), 2)", "30:-1-1"},
        {"Y.fontbold(0)", "11:Ложь"},
        {"Y.fontbold[0] = TRUE; Y.fontbold(0)", "11:Истина"},
        {"G.go(1); Y.suitablestyle", "3:-1"},
        {"G.go(2); Y.suitablestyle", "3:0"},
        {"Y.addstyle('', 1, 2, 3, 16, 0, 'Arial', 12, TRUE, FALSE, TRUE, FALSE, 204); Y.count", "3:2"},
        {"Y.fontname(1) + STR(Y.fontsize(1), 3)", "30:Arial12"},
        {"Y.count = 1; Y.count", "3:1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.script), c.result) << c.script << " " << LastText(m_eval);
    // A number where a condition or name is due: nothing added.
    for (const char* script : {"I.addimage('x', 1, 5, TRUE, 0)", "I.addimage('x', 1, '')", "Y.addstyle(5, 1, 2, 3)",
                               "Y.addstyle('', 1, 2, 3, 16, 0, 7)", "Y.condition[0] = 3"}) {
        Run(script);
        EXPECT_EQ(Run("STR(I.errorcode, 11) + STR(Y.errorcode, 11)").find("-2147024809"), 3u) << script;
    }
    EXPECT_EQ(Run("STR(I.count, 1) + STR(Y.count, 1)"), "30:21");
    // The column goes: the lists answer 0x80040007.
    Run("G.removecolumn(3)");
    Run("I.count");
    EXPECT_EQ(Run("I.errorcode"), "3:-2147221497");
    Run("Y.count");
    EXPECT_EQ(Run("Y.errorcode"), "3:-2147221497");
}

}  // namespace
