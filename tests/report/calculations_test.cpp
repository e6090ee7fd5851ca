// Report variables and calculated cells, run directly on the calculation
// table of a report window with its evaluator: every operation over every
// value type, the reset codes, and the variables' initialisation.
#include <gtest/gtest.h>

#include <memory>

#include "generation_fixture.h"
#include "report/cell_flags.h"
#include "script/evaluate.h"

namespace {

// Checks the running results a report window keeps for calculated cells and for report variables.
// The calculating tests first add cells or variables, then build the rows with CreateCalcTable,
// and only then feed records. Each Record call assigns script variables through the evaluator and
// runs one calculation step over the rows. ResetCalculations between two records plays the end of
// a section instance. Cell results come back through GetCalcResult, variable results through the
// evaluator by name. The last test drives UpdateGrouping, which sets the changed flag that the
// reset codes depend on.
uint32_t Calc(int32_t operation, int32_t grouping)
{
    // The operation starts at bit 11 and the grouping code at bit 14, so an operation must stay
    // within 0 to 7 or it would spill into the grouping. Operation 2 with grouping 1 gives 0x1000
    // | 0x4000 = 0x5000.
    return static_cast<uint32_t>(operation) << 11 | static_cast<uint32_t>(grouping) << 14;
}

// Puts the type number before the text, so an expectation fails on a wrong type even when the text
// matches: a sum reads "5:6.0000", a count "3:3" and a value without type or text "0:".
std::string Shown(const CEvalValue& value)
{
    CString text;
    value.Format(text, 4);
    return std::to_string(value.GetType()) + ":" + text.GetText();
}

// The window is built anew for each test, so template cells, variables and grouping indexes start
// from nothing and the tests may count on index 0.
class Calculations : public ::testing::Test {
protected:
    void SetUp() override { m_view = std::make_unique<GenerationView>(GenerationDatabase().c_str()); }
    // A template cell with the content and flag word; its index.
    int32_t AddCell(const char* content, uint32_t flags)
    {
        auto cell = std::make_unique<CCell>();
        cell->m_flags = flags;
        m_view->Report().AddTemplateCell(std::move(cell), content);
        // Relies on AddTemplateCell appending the cell; the index is what GetCalcResult later
        // takes.
        return static_cast<int32_t>(m_view->Report().m_templateCells.size() - 1);
    }
    std::string Result(int32_t cell)
    {
        CEvalValue value;
        // "none" marks a cell that has no calculation at all, as distinct from "0:", a calculation
        // whose result is empty.
        if (!m_view->Report().GetCalcResult(cell, &value))
            return "none";
        return Shown(value);
    }
    // Sets the variables of one record and runs one calculation step.
    void Record(const char* assignments)
    {
        // A failed assertion returns from this helper only: the record's calculation step is
        // skipped, but the calling test goes on with its next record.
        ASSERT_TRUE(m_view->Report().m_evaluator->Execute(assignments)) << assignments;
        m_view->Report().RunCellCalculations();
    }
    std::unique_ptr<GenerationView> m_view;
};

// All rows are fed by the same three records, because each cell accumulates on its own. Text sums
// join in record order, so 'b', 'a''x' and 'c' give ba'xc. The VD average is (2.5 - 1.5 + 4) / 3 =
// 1.6667. Where an operation has no meaning for the type, such as an average of text or a sum of
// dates, the result is the empty "0:".
TEST_F(Calculations, EveryOperationOverEveryValueType)
{
    struct Case {
        const char* content;
        int32_t operation;
        const char* expected;
    };
    // Records: VN 3, 1, 2; VD 2.5, -1.5, 4; VS 'b', 'a''x', 'c'; VT three dates.
    const Case cases[] = {
        {"VN", kCalcSum, "5:6.0000"},
        {"VN", kCalcCount, "3:3"},
        {"VN", kCalcAverage, "5:2.0000"},
        {"VN", kCalcMin, "5:1.0000"},
        {"VN", kCalcMax, "5:3.0000"},
        {"VD", kCalcSum, "5:5.0000"},
        {"VD", kCalcCount, "3:3"},
        {"VD", kCalcAverage, "5:1.6667"},
        {"VD", kCalcMin, "5:-1.5000"},
        {"VD", kCalcMax, "5:4.0000"},
        {"VS", kCalcSum, "30:ba'xc"},
        {"VS", kCalcCount, "3:3"},
        {"VS", kCalcAverage, "0:"},
        {"VS", kCalcMin, "30:a'x"},
        {"VS", kCalcMax, "30:c"},
        {"VT", kCalcSum, "0:"},
        {"VT", kCalcCount, "3:3"},
        {"VT", kCalcAverage, "0:"},
        {"VT", kCalcMin, "7:31.12.25 00:00:00"},
        {"VT", kCalcMax, "7:01.02.26 00:00:00"},
        // The record whose expression fails is not counted.
        {"VF", kCalcCount, "3:2"},
        {"VF", kCalcMin, "5:7.0000"},
    };
    std::vector<int32_t> cells;
    for (const Case& c : cases)
        cells.push_back(AddCell(c.content, Calc(c.operation, kResetReportEnd)));
    AddCell("", Calc(kCalcSum, 1));  // no content: no row
    AddCell("VN", 0);                // no operation: no row
    ASSERT_TRUE(m_view->Report().CreateCalcTable());
    // The two extra cells must add no row, and a row is named after the index of its template
    // cell.
    EXPECT_EQ(m_view->Report().m_calcTable->rows.size(), std::size(cases));
    EXPECT_EQ(m_view->Report().m_calcTable->rows[0].name, "CELL#0");

    Record("VN = 3; VD = 2.5; VS = 'b'; VT = {05.01.2026 10:00:00}; VF = 8");
    Record("VN = 1; VD = -1.5; VS = 'a''x'; VT = {01.02.2026}; VF = 7");
    // Variables keep their value from record to record, so VF has to be removed for its expression
    // to fail. Left at 7 it would be counted a third time.
    m_view->Report().m_evaluator->RemoveVariable("VF");
    Record("VN = 2; VD = 4; VS = 'c'; VT = {31.12.2025}");
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Result(cells[i]), cases[i].expected) << cases[i].content << " operation " << cases[i].operation;
    // The cases take the indexes from 0 up, so their number is the index of the cell without
    // content.
    EXPECT_EQ(Result(static_cast<int32_t>(std::size(cases))), "none");
}

// Every cell sums the same VN values and differs only in its grouping code. The records before the
// reset add up to 3 + 1 = 4 and the one after it brings 2, so a kept sum ends at 6 and a reset one
// at 2.
TEST_F(Calculations, ResetCodes)
{
    // Grouping codes from 3 up stand for expression index plus 3: code 3 is GRP at index 0 and
    // code 4 is OTHER at index 1. Code 40 would need index 37, which does not exist, and its sum
    // is simply never reset.
    const int32_t byGroup = m_view->Report().InternGroupExpression("GRP");
    ASSERT_EQ(byGroup, 0);
    m_view->Report().InternGroupExpression("OTHER");
    struct Case {
        int32_t grouping;
        const char* expected;
    };
    const Case cases[] = {
        {kResetNotChosen, "5:6.0000"},
        {kResetReportEnd, "5:6.0000"},
        {kResetSectionEnd, "5:2.0000"},
        {3, "5:2.0000"},
        {4, "5:6.0000"},
        {40, "5:6.0000"},
    };
    for (const Case& c : cases)
        AddCell("VN", Calc(kCalcSum, c.grouping));
    ASSERT_TRUE(m_view->Report().CreateCalcTable());
    Record("VN = 3");
    Record("VN = 1");
    // The flag is set by hand here, so the test needs no grouping values.
    m_view->Report().m_template.groupings[0]->changed = true;  // GRP changed, OTHER did not
    m_view->Report().ResetCalculations();
    Record("VN = 2");
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Result(static_cast<int32_t>(i)), cases[i].expected) << "grouping code " << cases[i].grouping;
}

TEST_F(Calculations, ReportVariables)
{
    // The fields are copied one to one into a ReportVariable below.
    struct Variable {
        const char* name;
        int32_t type;
        const char* initval;
        int32_t calc;
        int32_t group;
        const char* expression;
        const char* condition;
    };
    const Variable variables[] = {
        {"S_SUM", kVarInt, "10", kCalcSum, kResetReportEnd, "VN", ""},
        {"S_CNT", kVarInt, "0", kCalcCount, kResetReportEnd, "VN", ""},
        {"S_AVG", kVarDouble, "0", kCalcAverage, kResetReportEnd, "VN", ""},
        {"S_MIN", kVarInt, "0", kCalcMin, kResetReportEnd, "VN", ""},
        {"S_MAX", kVarInt, "100", kCalcMax, kResetReportEnd, "VN", ""},
        {"S_FLT", kVarFloat, "1.5", kCalcSum, kResetReportEnd, "VN", ""},
        {"S_IF", kVarInt, "0", kCalcSum, kResetReportEnd, "VN", "VN > 1"},
        {"S_SEC", kVarInt, "0", kCalcSum, kResetSectionEnd, "VN", ""},
        {"S_BAD", kVarInt, "0", kCalcSum, kResetReportEnd, "VN + NOSUCHNAME", ""},
        {"S_TXT", kVarChar, "it's", kCalcNone, 0, "", ""},
        {"S_DAT", kVarDateTime, "15.12.2026", kCalcNone, 0, "", ""},
        {"S_NUM", kVarDouble, "", kCalcNone, 0, "", ""},
    };
    for (const Variable& v : variables) {
        auto record = std::make_unique<ReportVariable>();
        record->name = v.name;
        record->type = v.type;
        record->initval = v.initval;
        record->calc = v.calc;
        record->group = v.group;
        record->expression = v.expression;
        record->condition = v.condition;
        m_view->Report().m_template.variables.push_back(std::move(record));
    }
    // The variables with kCalcNone take no part in the records, so the values read from them at
    // the end are the ones set here.
    m_view->Report().InitVariables();
    ASSERT_TRUE(m_view->Report().CreateCalcTable());
    EXPECT_EQ(m_view->Report().m_calcTable->rows.size(), 9u) << "only variables that calculate";
    Record("VN = 3");
    Record("VN = 1");
    // Of the rows here only S_SEC has the section code, so it alone loses its 3 + 1 and ends with
    // the last record's 2.
    m_view->Report().ResetCalculations();
    Record("VN = 2");
    CEvaluate& e = *m_view->Report().m_evaluator;
    // A sum goes on from the initial value: 10 + 3 + 1 + 2 = 16, and for S_FLT 1.5 + 6 = 7.5.
    EXPECT_EQ(e.EvaluateInt("S_SUM"), 16);
    EXPECT_EQ(e.EvaluateInt("S_CNT"), 3) << "the count reaches the variable";
    EXPECT_DOUBLE_EQ(e.EvaluateDouble("S_AVG"), 2.0);
    // The initial 0 lies below every record and the initial 100 of S_MAX above, so 1 and 3 can
    // only come out if neither takes part in the comparison.
    EXPECT_EQ(e.EvaluateInt("S_MIN"), 1) << "the first value replaces the initial 0";
    EXPECT_EQ(e.EvaluateInt("S_MAX"), 3) << "the first value replaces the initial 100";
    EXPECT_DOUBLE_EQ(e.EvaluateDouble("S_FLT"), 7.5) << "a float variable starts at its initial value";
    EXPECT_EQ(e.EvaluateInt("S_IF"), 5) << "the record failing the condition is left out";
    EXPECT_EQ(e.EvaluateInt("S_SEC"), 2) << "reset after the section instance";
    EXPECT_EQ(e.EvaluateInt("S_BAD"), 0) << "a failing sum re-initialises";
    // The apostrophe in the initial value must arrive as part of the text.
    EXPECT_STREQ(e.EvaluateString("S_TXT").GetText(), "it's");
    CDateTime date;
    ASSERT_TRUE(e.EvaluateDate("S_DAT", &date));
    EXPECT_EQ(date.GetDay(), 15);
    EXPECT_EQ(date.GetYear(), 2026);
    EXPECT_DOUBLE_EQ(e.EvaluateDouble("S_NUM"), 0.0) << "a number without an initial value starts at 0";
}

}  // namespace

namespace {

// Walks one grouping expression through equal, different and missing values. A missing GV counts
// as the empty value "0:", so losing it is a change once, staying without it is none, and getting
// it back is a change again.
TEST_F(Calculations, GroupingValuesAndAFailingExpression)
{
    ASSERT_EQ(m_view->Report().InternGroupExpression("GV"), 0);
    SectionRunState& slot = m_view->Report().m_rowSlots[0];
    slot.counters[1] = 0;  // the section groups by GV
    ReportExpression& group = *m_view->Report().m_template.groupings[0];
    struct Step {
        const char* assignment;  // null: GV does not exist
        bool changed;
        const char* current;
    };
    const Step steps[] = {
        {"GV = 1", true, "3:1"}, {"GV = 1", false, "3:1"}, {"GV = 'x'", true, "30:x"},
        {nullptr, true, "0:"},   {nullptr, false, "0:"},   {"GV = 'x'", true, "30:x"},
    };
    for (const Step& step : steps) {
        if (step.assignment)
            ASSERT_TRUE(m_view->Report().m_evaluator->Execute(step.assignment));
        else
            m_view->Report().m_evaluator->RemoveVariable("GV");
        // Must be read before UpdateGrouping, which moves the current value to values[1] and puts
        // the new one in values[0].
        const std::string previous = Shown(group.values[0]);
        m_view->Report().UpdateGrouping(slot);
        EXPECT_EQ(group.changed, step.changed) << (step.assignment ? step.assignment : "no GV");
        EXPECT_EQ(slot.flags[1], step.changed) << "the section's group ended";
        EXPECT_EQ(Shown(group.values[0]), step.current);
        EXPECT_EQ(Shown(group.values[1]), previous);
    }
}

}  // namespace
