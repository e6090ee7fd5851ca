// Report generation on PostgreSQL: templates saved as rows and run by a
// report window; the produced cells and page breaks are compared as flat
// lists.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <tuple>

#include "core/logs/errorlog.h"
#include "core/odbc/database.h"
#include "generation_fixture.h"
#include "report/cell_flags.h"
#include "report/link_text.h"
#include "report/template_model.h"
#include "script/evaluate.h"
#include "script/variables.h"
#include "support/odbc_query.h"

namespace {

using Lines = std::vector<std::string>;

// Saves the template and runs it in a fresh window.
class Generation : public TemplateRunTest {
protected:
    // Both globals start at 0, and the template texts assign to them, so a test can tell
    // afterwards which texts were executed.
    bool Run() { return SaveAndRun("Генерация", {"ВЫХОД", "ПЕРЕД"}); }
};

TEST_F(Generation, FlatListWithRemainderAndTemplateBreak)
{
    SectionSpec data;
    data.mainContext = "GEN_SALES";
    AddSpecSection(*m_template, data);
    AddSpecCell(*m_template, {{0, 0, 1000, 500}, "note"});
    AddSpecCell(*m_template, {{1000, 0, 2000, 500}, "amount * 2"});
    // Below the section: the remainder area, once.
    AddSpecCell(*m_template, {{0, 600, 1000, 900}, "'END'"});
    // A cell whose content is its value, and one whose expression fails:
    // that one shows the evaluator's message.
    AddSpecCell(*m_template, {{1000, 600, 2000, 900}, "1+1", CellFlag::kNoEvaluation});
    // The name is unknown on purpose. The run goes on past it: the cell is still output, with the
    // message as its text.
    AddSpecCell(*m_template, {{2000, 600, 3000, 900}, "нет_такого_имени"});
    // A template break inside the section repeats with every instance.
    m_template->Doc().m_pageBreaks.Insert(false, 500, -1, 0, nullptr, -1, -1, nullptr, "", "amount > 9");
    // The assignment can be read back after the run, so a 7 there means that the exit text was
    // executed.
    m_template->TemplateDoc().m_template.properties.textExit = "ВЫХОД = 7";

    ASSERT_TRUE(Run()) << m_view->Report().m_lastError.GetText();
    // Six records of 500 each fill 0 to 3000. The cells at 600 in the template lie 100 below the
    // section's end, so they come out at 3100. After the first bar stands the value's type, 1 for
    // the whole numbers and 2 for text; the unevaluated "1+1" stays text.
    const Lines expected = {
        "0 0 1000 500|2|b",
        "1000 0 2000 500|1|20",
        "0 500 1000 1000|2|a",
        "1000 500 2000 1000|1|40",
        "0 1000 1000 1500|2|c",
        "1000 1000 2000 1500|1|10",
        "0 1500 1000 2000|2|e",
        "1000 1500 2000 2000|1|14",
        "0 2000 1000 2500|2|d",
        "1000 2000 2000 2500|1|6",
        "0 2500 1000 3000|2|f",
        "1000 2500 2000 3000|1|2",
        "0 3100 1000 3400|2|END",
        "1000 3100 2000 3400|2|1+1",
        "2000 3100 3000 3400|2|Ошибка: Неизвестная переменная, массив или понятие 'НЕТ_ТАКОГО_ИМЕНИ'",
    };
    EXPECT_EQ(ProducedCells(*m_view), expected);
    // The template break sits at the section's lower edge, so it lands at the bottom of each
    // instance that meets its condition: amounts 10 and 20 give 500 and 1000, the other four
    // records none.
    EXPECT_EQ(ProducedBreaks(*m_view), (Lines{"H 500", "H 1000"})) << "only where amount > 9";
    EXPECT_EQ(Global("ВЫХОД"), 7);
    EXPECT_EQ(m_view->posted, 1);
    EXPECT_EQ(m_view->Report().m_calcTable, nullptr);
    EXPECT_EQ(m_view->GetGenerationState(), 0);
    // The failed cell is counted, its message kept for the run's end.
    EXPECT_EQ(m_view->Report().m_failedCells, 1);
    // The message spells the name in upper case, unlike the cell's expression, so that is the
    // spelling to search for.
    EXPECT_NE(std::string(m_view->Report().m_firstCellError.GetText()).find("НЕТ_ТАКОГО_ИМЕНИ"), std::string::npos);
}

// A parameter the run's text leaves out takes its initial value (an empty
// one without), as the designer's run would have written it; one the text
// gives keeps that value. A failing initial value leaves its parameter
// out, so the cells using it show the message.
TEST_F(Generation, AParameterTakesItsInitialValueUnlessTheRunGivesOne)
{
    auto& params = m_template->TemplateDoc().m_template.params;
    // An initial value can be an expression: 2*21 gives PAR3 the value 42, and the cell with
    // PAR3+1 shows 43. PAR4 refers to an unknown name, so its evaluation fails.
    for (const auto& [name, initial, type] :
         {std::tuple{"PAR1", "5", "Символьный"}, std::tuple{"PAR2", "", "Символьный"},
          std::tuple{"PAR3", "2*21", "Числовой/Целый"}, std::tuple{"PAR4", "нет_такого_имени+1", "Числовой/Целый"}}) {
        params.push_back(std::make_unique<ReportParam>());
        params.back()->name = name;
        params.back()->initval = initial;
        params.back()->type = type;
    }
    AddSpecCell(*m_template, {{0, 0, 3000, 500}, "\"Порог: \"+PAR1"});
    AddSpecCell(*m_template, {{0, 500, 3000, 1000}, "\"[\"+PAR2+\"]\""});
    AddSpecCell(*m_template, {{0, 1000, 3000, 1500}, "PAR3+1"});
    AddSpecCell(*m_template, {{0, 1500, 3000, 2000}, "PAR4"});
    // Without sections the cells keep their template position, so the top from the template finds
    // the output cell. The lambda reads m_view at each call, so after the second run it looks at
    // the new view.
    auto shown = [&](int32_t top) { return CellValue(*m_view, ProducedCellAt(*m_view, 0, top)).second; };
    ASSERT_TRUE(Run());
    EXPECT_EQ(shown(0), "Порог: 5");
    EXPECT_EQ(shown(500), "[]");
    EXPECT_EQ(shown(1000), "43");
    EXPECT_NE(shown(1500).find("Ошибка: "), std::string::npos) << shown(1500);
    EXPECT_EQ(m_view->Report().m_failedCells, 1);
    // After the run the parameters stay defined for the interactive work.
    EXPECT_EQ(Global("PAR3"), 42);

    // Calls SaveAndRun directly because Run passes no parameter text. PAR1 is the one name given
    // here; PAR3 is left out and takes its initial value again.
    ASSERT_TRUE(SaveAndRun("Генерация", {"ВЫХОД", "ПЕРЕД"}, "PAR1='9';"));
    EXPECT_EQ(shown(0), "Порог: 9");
    EXPECT_EQ(shown(1000), "43");
}

TEST_F(Generation, FalseEntryConditionAndEmptyContextOutputNothing)
{
    SectionSpec closed;
    closed.mainContext = "GEN_SALES";
    // The largest amount in the data is 20, so the condition is false for every record.
    closed.condIn = "amount > 100";
    SectionSpec empty;
    empty.mainContext = "GEN_EMPTY";
    empty.textBefore = "ПЕРЕД = 1";
    SectionSpec once;  // no context: output once
    // Adds to the global instead of setting it: had the text of the empty section run first, the
    // result would be 11 and not 10.
    once.textBefore = "ПЕРЕД = ПЕРЕД + 10";
    AddSpecSection(*m_template, closed);
    AddSpecSection(*m_template, empty);
    AddSpecSection(*m_template, once);
    AddSpecCell(*m_template, {{0, 0, 1000, 500}, "note"});
    AddSpecCell(*m_template, {{0, 500, 1000, 1000}, "note"});
    AddSpecCell(*m_template, {{0, 1000, 1000, 1500}, "'once'"});

    ASSERT_TRUE(Run());
    // The cell stands at 1000 in the template but comes out at 0, since the two sections above it
    // took up no height.
    EXPECT_EQ(ProducedCells(*m_view), (Lines{"0 0 1000 500|2|once"}));
    EXPECT_EQ(Global("ПЕРЕД"), 10) << "the empty context skipped its text before the cells";
}

TEST_F(Generation, RepeatByExitConditionAndNewPage)
{
    SectionSpec counted;
    counted.textIn = "N = 0";
    counted.textAfter = "N = N + 1";
    // The section repeats while this holds. N is 0, 1 and 2 in the three instances; the text after
    // the third makes it 3, which ends the loop. The start value comes from the entry text, which
    // must not run again for each instance.
    counted.condOut = "N < 3";
    counted.newPage = true;  // blank condition: before the first instance only
    SectionSpec data;
    data.mainContext = "GEN_SALES";
    data.newPage = true;
    // Tested for each record: the break comes before the one with id 4. Three counted instances
    // and three records lie above it, 6 * 500 = 3000.
    data.newPageCond = "id == 4";
    AddSpecSection(*m_template, counted);
    AddSpecSection(*m_template, data);
    AddSpecCell(*m_template, {{0, 0, 1000, 500}, "N"});
    AddSpecCell(*m_template, {{0, 500, 1000, 1000}, "id"});

    ASSERT_TRUE(Run());
    const Lines expected = {
        "0 0 1000 500|1|0",     "0 500 1000 1000|1|1",  "0 1000 1000 1500|1|2",
        "0 1500 1000 2000|1|1", "0 2000 1000 2500|1|2", "0 2500 1000 3000|1|3",
        "0 3000 1000 3500|1|4", "0 3500 1000 4000|1|5", "0 4000 1000 4500|1|6",
    };
    EXPECT_EQ(ProducedCells(*m_view), expected);
    // The break at 0 belongs to the counted section: it comes before its first instance, even
    // though nothing has been output yet.
    EXPECT_EQ(ProducedBreaks(*m_view), (Lines{"H 0", "H 3000"}));
}

TEST_F(Generation, GroupedListWithHeadersAndSubtotals)
{
    SectionSpec header;
    header.kind = kSectionGroupHeader;
    header.linked = "DATA";
    // The view is ordered by id, which keeps each region's records together. The region therefore
    // changes once, between records 3 and 4, and there are two headers.
    header.groupBy = "region";
    SectionSpec data;
    data.name = "DATA";
    data.mainContext = "GEN_SALES";
    SectionSpec subtotal;
    subtotal.kind = kSectionSubtotal;
    subtotal.linked = "DATA";
    // It must count as the same expression as the header's, since the sum below refers to grouping
    // expression 0.
    subtotal.groupBy = "REGION";  // the same grouping expression, other case
    AddSpecSection(*m_template, header);
    AddSpecSection(*m_template, data);
    AddSpecSection(*m_template, subtotal);
    // Grouping code 3: reset when grouping expression 0 changes.
    const uint32_t sumByRegion = (kCalcSum << 11) | (3u << 14);
    // Grouping code 1 does not reset between regions: the count is 3 at the first subtotal and 6
    // at the second, while the sum starts again, 10+20+5 = 35 and then 7+3+1 = 11.
    const uint32_t countAll = (kCalcCount << 11) | (1u << 14);
    AddSpecCell(*m_template, {{0, 0, 1000, 500}, "region"});
    AddSpecCell(*m_template, {{0, 500, 1000, 1000}, "note"});
    AddSpecCell(*m_template, {{1000, 500, 2000, 1000}, "amount"});
    // The subtotal belongs to the group just finished: region still gives North here, although the
    // next record is already one of South.
    AddSpecCell(*m_template, {{0, 1000, 1000, 1500}, "region"});
    AddSpecCell(*m_template, {{1000, 1000, 2000, 1500}, "amount", sumByRegion});
    AddSpecCell(*m_template, {{2000, 1000, 3000, 1500}, "id", countAll});

    ASSERT_TRUE(Run()) << m_view->Report().m_lastError.GetText();
    // Each group takes 2500: a header, three records and a subtotal of 500 each. The sums have
    // type 3, unlike the amounts they are made from, which have type 1.
    const Lines expected = {
        "0 0 1000 500|2|North",     "0 500 1000 1000|2|b",      "1000 500 2000 1000|1|10",  "0 1000 1000 1500|2|a",
        "1000 1000 2000 1500|1|20", "0 1500 1000 2000|2|c",     "1000 1500 2000 2000|1|5",  "0 2000 1000 2500|2|North",
        "1000 2000 2000 2500|3|35", "2000 2000 3000 2500|1|3",  "0 2500 1000 3000|2|South", "0 3000 1000 3500|2|e",
        "1000 3000 2000 3500|1|7",  "0 3500 1000 4000|2|d",     "1000 3500 2000 4000|1|3",  "0 4000 1000 4500|2|f",
        "1000 4000 2000 4500|1|1",  "0 4500 1000 5000|2|South", "1000 4500 2000 5000|3|11", "2000 4500 3000 5000|1|6",
    };
    EXPECT_EQ(ProducedCells(*m_view), expected);
}

TEST_F(Generation, StopFromAnotherThreadStillCleansUp)
{
    SectionSpec big;
    big.mainContext = "GEN_BIG";
    SectionSpec after;
    after.mainContext = "GEN_SALES";
    // The order matters: the big section comes first, so that the stop finds the second section
    // and the remainder area still to be done.
    AddSpecSection(*m_template, big);
    AddSpecSection(*m_template, after);
    AddSpecCell(*m_template, {{0, 0, 1000, 500}, "id"});
    // Each big row waits a millisecond, so the stop lands inside the walk
    // however fast the rest of generation is.
    AddSpecCell(*m_template, {{1000, 0, 2000, 500}, "WAIT(1)"});
    AddSpecCell(*m_template, {{0, 500, 1000, 1000}, "'after'"});
    AddSpecCell(*m_template, {{0, 1100, 1000, 1500}, "'remainder'"});
    m_template->TemplateDoc().m_template.properties.textExit = "ВЫХОД = 1";
    const std::string code = m_template->SaveTemplate("Долгий", "").GetText();

    // The view is set up by hand instead of through SaveAndRun, because the run has to go on in
    // the background while this thread stops it. The global is added before the start, when no
    // other thread uses the evaluator yet.
    m_view = std::make_unique<GenerationView>(m_connect.c_str());
    const CEvalValue zero = CEvalValue::FromInt(0);
    m_view->Report().m_evaluator->GetGlobals()->Add("ВЫХОД", &zero);
    ASSERT_TRUE(StartReportGeneration(m_view.get(), code.c_str(), nullptr));
    // Waits for state 0 or for the end of the generation. Without the second test a run that ended
    // early in another state would keep the loop going for ever.
    while (m_view->GetGenerationState() != 0 && !m_view->HasGenerationEnded())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Gives the walk time to produce some rows. At a millisecond for each of 30000 rows it needs
    // at least 30 seconds, so the stop comes long before its natural end.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    m_view->RequestStop();
    // The view's document and evaluator are read below without a lock, so the generation must have
    // finished first. The minute is an upper limit, and the assertion ends the test if it runs
    // out.
    ASSERT_TRUE(m_view->WaitForGeneration(60000));

    EXPECT_EQ(m_view->posted, 1) << "the completion command is posted";
    EXPECT_TRUE(m_view->IsReady());
    EXPECT_FALSE(m_view->Report().m_failed) << "the stop did not escape the run";
    EXPECT_EQ(m_view->Report().m_calcTable, nullptr);
    EXPECT_EQ(Global("ВЫХОД"), 1) << "the exit text ran";
    // A negative index means that no context of this name is left in the evaluator.
    EXPECT_LT(m_view->Report().m_evaluator->FindContext("GEN_BIG"), 0) << "the stopped walk removed its context";
    const Lines cells = ProducedCells(*m_view);
    // A full walk would output at least the id cell of each of the 30000 rows, so a smaller number
    // means that it was cut short.
    EXPECT_LT(cells.size(), 30000u);
    // Neither the second section nor the remainder area may appear, although the exit text was
    // still executed: the stop skips output but not the closing steps.
    for (const std::string& line : cells) {
        EXPECT_EQ(line.find("after"), std::string::npos);
        EXPECT_EQ(line.find("remainder"), std::string::npos);
    }
}

}  // namespace

namespace {

TEST_F(Generation, CrossTabOfRowAndColumnSections)
{
    SectionSpec column;
    column.size = 1000;
    column.mainContext = "GEN_REGIONS";
    // The last argument makes this a column section: it repeats along x, once for each region,
    // with a step of 1000.
    AddSpecSection(*m_template, column, true);
    SectionSpec row;
    row.mainContext = "GEN_CITIES";
    AddSpecSection(*m_template, row);
    AddSpecCell(*m_template, {{0, 0, 1000, 500}, "region"});
    AddSpecCell(*m_template, {{1000, 0, 1800, 500}, "city"});  // right of the column sections

    ASSERT_TRUE(Run());
    // The region cell lies in both sections and is output for each pair, 2 regions by 4 cities.
    // The city cell lies outside the columns, so it appears once in a row and moves right by the
    // width of the extra column: from 1000 to 2000, with its own width of 800 kept.
    Lines expected;
    const char* cities[] = {"A1", "A2", "B1", "B2"};
    for (int i = 0; i < 4; ++i) {
        const std::string top = std::to_string(i * 500), bottom = std::to_string(i * 500 + 500);
        expected.push_back("0 " + top + " 1000 " + bottom + "|2|North");
        expected.push_back("1000 " + top + " 2000 " + bottom + "|2|South");
        expected.push_back("2000 " + top + " 2800 " + bottom + "|2|" + cities[i]);
    }
    EXPECT_EQ(ProducedCells(*m_view), expected);
}

TEST_F(Generation, CyclicCellsRunOverTheRecords)
{
    SectionSpec data;
    data.mainContext = "GEN_SALES";
    AddSpecSection(*m_template, data);
    AddSpecCell(*m_template, {{0, 0, 1000, 500}, "note"});
    // The cyclic cell walks the records itself, stepping down by its height of 500, so the section
    // is output once: note appears a single time, with the first record's value, beside six
    // amounts.
    AddSpecCell(*m_template, {{1000, 0, 2000, 500}, "amount", CellFlag::kCyclic});

    ASSERT_TRUE(Run());
    const Lines expected = {
        "0 0 1000 500|2|b",        "1000 0 2000 500|1|10",    "1000 500 2000 1000|1|20", "1000 1000 2000 1500|1|5",
        "1000 1500 2000 2000|1|7", "1000 2000 2000 2500|1|3", "1000 2500 2000 3000|1|1",
    };
    EXPECT_EQ(ProducedCells(*m_view), expected);
}

TEST_F(Generation, SuppressedCellsRemoveTheirBand)
{
    SectionSpec data;
    data.size = 1000;
    data.mainContext = "GEN_SALES";
    AddSpecSection(*m_template, data);
    // The cells with 1 << 20 in their flags depend on this expression and are output where it is
    // true: for the amounts 10 and 20, not for 5, 7, 3 and 1.
    m_template->TemplateDoc().m_template.expressions.push_back("amount > 9");
    AddSpecCell(*m_template, {{0, 0, 1000, 500}, "note"});
    AddSpecCell(*m_template, {{0, 500, 1000, 1000}, "amount", (1u << 20) | CellFlag::kRemoveEmptyBand});
    // Suppressed without bit 10: the band stays.
    AddSpecCell(*m_template, {{1000, 0, 2000, 500}, "id", 1u << 20});

    ASSERT_TRUE(Run());
    // The first two instances keep their full height of 1000. In the other four the lower band
    // goes with its suppressed cell, so they take 500 each and start at 2000, 2500, 3000 and 3500.
    const Lines expected = {
        "0 0 1000 500|2|b",        "1000 0 2000 500|1|1",   "0 500 1000 1000|1|10", "0 1000 1000 1500|2|a",
        "1000 1000 2000 1500|1|2", "0 1500 1000 2000|1|20", "0 2000 1000 2500|2|c", "0 2500 1000 3000|2|e",
        "0 3000 1000 3500|2|d",    "0 3500 1000 4000|2|f",
    };
    EXPECT_EQ(ProducedCells(*m_view), expected);
}

TEST_F(Generation, LinkItemsAreEvaluatedPerCell)
{
    SectionSpec data;
    data.mainContext = "GEN_SALES";
    data.condIn = "id < 3";
    AddSpecSection(*m_template, data);
    const CellId cell = AddSpecCell(*m_template, {{0, 0, 1000, 500}, "note"});
    CCell* c = m_template->GetCell(cell);
    // The assignment gives the item's third text: note is b in the first record, so the parameters
    // become "n=b". The title and the template code are taken over as they are.
    c->AddExtItem(kLinkReport, "Отчет", "0000000007", "_ПАРАМЕТРЫ = 'n=' + note", "");
    c->AddExtItem(kLinkQuery, "Запрос", "_ЗАПРОС = 'SELECT ' + note", "", "");
    // With no expression for the target the title serves as the target as well, so both texts read
    // the same in the output.
    c->AddExtItem(kLinkLink, "Ячейка", "", "", "");
    // The reverse case: there is no title, so the evaluated target stands in for it. The condition
    // lets the item through in the second row alone.
    c->AddExtItem(kLinkLink, "", "_ЯЧЕЙКА = 'C' + note", "", "id == 2");
    c->AddExtItem(kLinkCommand, "Пусто", "", "", "");  // nothing to follow: dropped

    ASSERT_TRUE(Run());
    // Collects the items of the cells whose top belongs to the given row, 500 apart, from the
    // first page. A cell without a list adds nothing.
    auto items = [&](int32_t row) {
        std::vector<std::string> out;
        const CLVPage* page = m_view->GetPage(0);
        for (int32_t i = 0; page && i < page->m_count; ++i) {
            const CCell& produced = page->m_cells[i];
            if (produced.IsEmpty() || produced.GetTop() != row * 500 || !produced.GetExtList())
                continue;
            const CCellExtList* list = produced.GetExtList();
            for (int32_t k = 0; k < list->GetCount(); ++k) {
                const CCellExtItem* item = list->GetAt(k);
                out.push_back(std::to_string(item->kind) + " " + item->text[0].GetText() + "|" +
                              item->text[1].GetText() + "|" + item->text[2].GetText());
            }
        }
        return out;
    };
    EXPECT_EQ(items(0), (Lines{"0 Отчет|0000000007|n=b", "1 Запрос|SELECT b|", "2 Ячейка|Ячейка|"}));
    EXPECT_EQ(items(1), (Lines{"0 Отчет|0000000007|n=a", "1 Запрос|SELECT a|", "2 Ячейка|Ячейка|", "2 Ca|Ca|"}));
    EXPECT_EQ(ProducedCells(*m_view), (Lines{"0 0 1000 500|2|b", "0 500 1000 1000|2|a"}));
}

TEST_F(Generation, EntryTextCancelsAndSyntaxErrorsAreLoggedWithTheirLabel)
{
    SectionSpec data;
    data.name = "Продажи";
    data.mainContext = "GEN_SALES";
    // This does not parse. The section outputs nothing, just as with a false condition, and the
    // one after it moves up to 0.
    data.condIn = "id < 2 +* 1";
    SectionSpec second;
    second.condIn = "1 == 1";
    AddSpecSection(*m_template, data);
    AddSpecSection(*m_template, second);
    AddSpecCell(*m_template, {{0, 0, 1000, 500}, "note"});
    AddSpecCell(*m_template, {{0, 500, 1000, 1000}, "'second'"});
    ASSERT_TRUE(Run()) << "the run goes on after the error";
    EXPECT_EQ(ProducedCells(*m_view), (Lines{"0 0 1000 500|2|second"}));
    bool labelled = false;
    for (int i = 0; i < m_view->Report().m_errorLog->GetCount(); ++i) {
        const CErrorLogEntry* entry = m_view->Report().m_errorLog->GetAt(i);
        // The label is made of the section's name and the title of the faulty text, joined by one
        // backslash. Other entries may be in the log as well, so one match among them is enough.
        labelled |= std::string(entry->module.GetText()).find("Продажи\\Условие входа в секцию") != std::string::npos;
    }
    EXPECT_TRUE(labelled);

    // An entry text that gives -1 calls the run off before any output: the result is false and the
    // state stays 1. The completion command is posted all the same, once, as the count starts anew
    // with each view.
    m_template->TemplateDoc().m_template.properties.text = "-1";
    EXPECT_FALSE(Run());
    EXPECT_EQ(m_view->GetGenerationState(), 1);
    EXPECT_TRUE(ProducedCells(*m_view).empty());
    EXPECT_EQ(m_view->posted, 1);
}

TEST_F(Generation, UnknownViewOutputsNothingAndIsLogged)
{
    SectionSpec data;
    data.mainContext = "GEN_NO_SUCH_VIEW";
    AddSpecSection(*m_template, data);
    // A constant needs no record to be evaluated, so its absence shows that the section itself was
    // skipped, not that its cell failed.
    AddSpecCell(*m_template, {{0, 0, 1000, 500}, "'x'"});
    ASSERT_TRUE(Run());
    EXPECT_TRUE(ProducedCells(*m_view).empty());
    EXPECT_GT(m_view->Report().m_errorLog->GetCount(), 0);
}

}  // namespace

namespace {

TEST_F(Generation, NamedConnectionIsLookedUpTrimmedAndWithoutCase)
{
    {
        // The block closes this session before the template is saved and run.
        testsupport::OdbcSession session(m_connect);
        const auto added = session.Run(
            "INSERT INTO blankovar_connections (name, connection_string) VALUES ('  GenSecond ', '" + m_connect + "')");
        ASSERT_TRUE(added.ok) << added.error;
    }
    SectionSpec data;
    data.mainContext = "GEN_SALES";
    data.condIn = "id == 1";
    AddSpecSection(*m_template, data);
    AddSpecCell(*m_template, {{0, 0, 1000, 500}, "note"});
    // Differs from the stored name in its outer spaces and in case, so both have to be ignored for
    // the row to be found.
    m_template->TemplateDoc().m_template.properties.connection = " gensecond ";
    ASSERT_TRUE(Run()) << m_view->Report().m_lastError.GetText();
    // The added row holds the fixture's own connect string, so the cells would look the same over
    // either connection; the count is checked for that reason.
    EXPECT_EQ(m_view->Report().m_evaluator->GetConnectionCount(), 1);
    EXPECT_EQ(ProducedCells(*m_view), (Lines{"0 0 1000 500|2|b"}));
}

}  // namespace

namespace {

TEST_F(Generation, StretchingToTheSectionAndToTheLine)
{
    SectionSpec data;
    data.size = 1000;
    data.mainContext = "GEN_SALES";
    data.condIn = "id < 3";
    AddSpecSection(*m_template, data);
    AddSpecCell(*m_template, {{0, 0, 1000, 500}, "note", CellFlag::kStretchToSection});
    // Shares its top with the first cell, which is 1000 high by the time this rule is applied, so
    // the height goes from 300 to 1000 and not to the 700 of the amount cell.
    AddSpecCell(*m_template, {{1000, 0, 2000, 300}, "id", CellFlag::kStretchToLine});
    AddSpecCell(*m_template, {{2000, 0, 3000, 700}, "amount"});
    // No other cell starts at 100, so there is no line to follow and the height stays 100.
    AddSpecCell(*m_template, {{3000, 100, 4000, 200}, "'alone'", CellFlag::kStretchToLine});

    ASSERT_TRUE(Run());
    const Lines expected = {
        // The column pass (here the area right of the column sections)
        // stretches along x, the row pass along y; the line rule then
        // sees the first cell already stretched.
        "0 0 4000 1000|2|b",    "1000 0 2000 1000|1|1",    "2000 0 3000 700|1|10",     "3000 100 4000 200|2|alone",
        "0 1000 4000 2000|2|a", "1000 1000 2000 2000|1|2", "2000 1000 3000 1700|1|20", "3000 1100 4000 1200|2|alone",
    };
    EXPECT_EQ(ProducedCells(*m_view), expected);
}

TEST_F(Generation, ColumnGroupHeadersAndSubtotals)
{
    SectionSpec header;
    header.size = 1000;
    header.kind = kSectionGroupHeader;
    header.linked = "DATA";
    header.groupBy = "region";
    SectionSpec data;
    data.size = 1000;
    data.name = "DATA";
    data.mainContext = "GEN_SALES";
    SectionSpec subtotal = header;
    // The copy keeps the link to DATA and the grouping expression, so header and subtotal are sure
    // to close the same groups.
    subtotal.kind = kSectionSubtotal;
    AddSpecSection(*m_template, header, true);
    AddSpecSection(*m_template, data, true);
    AddSpecSection(*m_template, subtotal, true);
    // A plain row section with no context, output once: it gives the cells a single row of 500,
    // and all the repeating happens along x.
    AddSpecSection(*m_template, SectionSpec{});
    AddSpecCell(*m_template, {{0, 0, 1000, 500}, "region"});
    AddSpecCell(*m_template, {{1000, 0, 2000, 500}, "amount"});
    AddSpecCell(*m_template, {{2000, 0, 3000, 500}, "amount", (kCalcSum << 11) | (3u << 14)});

    ASSERT_TRUE(Run());
    // Each region takes five columns of 1000: the header, three records and the subtotal. South
    // therefore starts at 5000, and its sum starts again from 0 to reach 11.
    const Lines expected = {
        "0 0 1000 500|2|North", "1000 0 2000 500|1|10",    "2000 0 3000 500|1|20", "3000 0 4000 500|1|5",
        "4000 0 5000 500|3|35", "5000 0 6000 500|2|South", "6000 0 7000 500|1|7",  "7000 0 8000 500|1|3",
        "8000 0 9000 500|1|1",  "9000 0 10000 500|3|11",
    };
    EXPECT_EQ(ProducedCells(*m_view), expected);
}

}  // namespace
