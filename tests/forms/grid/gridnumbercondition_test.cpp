// Conditions of grid cells decided from the current row's bytes: every
// shape gives what the evaluator's own run of its text gives, on every
// row, for rows changed since, other fields and cursors, spilled rows and
// NULLs read from a database; the shared row is taken again after any
// other road.
#include "forms/grid/gridnumbercondition.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/cursor/datacursor.h"
#include "core/odbc/database.h"
#include "core/value/evalvalue.h"
#include "forms/grid/gridctrl.h"
#include "forms/grid/gridlists.h"
#include "forms/grid/gridprogram.h"
#include "script/evaltree_plain.h"
#include "script/evaluate.h"
#include "support/pg_cluster.h"

namespace {

struct Goods {
    int32_t qty;
    double price;
    const char* name;
};

// Zero, signs, the ends of the integers, fractions, equal values of the
// two kinds.
const Goods kGoods[] = {
    {0, 0.0, "a"},     {11, 4.5, "b"},      {-7, 3.0, "c"}, {3, 3.7, "d"},   {INT_MAX, 1e10, ""}, {51, -2.25, "zz"},
    {100, 100.0, "e"}, {INT_MIN, 0.5, "f"}, {7, 7.0, "g"},  {-3, -3.5, "h"}, {2, 2.9, "i"},       {1000, 0.001, "j"},
};

struct Shape {
    const char* text;
    bool fromRow;  // decided from the row's bytes
};

// What users write, and shapes that are not comparisons of numbers.
const Shape kShapes[] = {
    {"qty > 10", true},
    {"price < 5", true},
    {"qty * price > 100", true},
    {"10 < qty", true},
    {"qty == price", true},
    {"price == qty", true},
    {"qty == 2.9", true},
    {"2.9 == qty", true},
    {"qty <> 3", true},
    {"qty != price", true},
    {"qty >= price", true},
    {"qty <= price", true},
    {"qty > 1.5", true},
    {"100.5 > price", true},
    {"qty + 1 > qty", true},
    {"qty * qty > 0", true},
    {"qty - price < 0", true},
    {"price - qty >= 0", true},
    {"qty / 0 == qty", true},
    {"price / 0 == price", true},
    {"qty / 2 > 1", true},
    {"price / qty > 1", true},
    {"qty % 3 == 1", true},
    {"price % 2 == 1", true},
    {"qty <= -price", true},
    {"-qty < 0", true},
    {"+qty > 0", false},
    {"(qty + 1) * 2 > price - 1", true},
    {"qty * 2 + 1 > price * price", true},
    {"name > 'b'", false},
    {"qty > 1 AND price < 5", false},
    {"qty > 1 И price < 5", false},
    {"qty", false},
    {"price - 3", false},
    {"nosuch > 1", false},
    {"qty > nosuch", false},
    {"qty > 1 +", false},
};

std::unique_ptr<GridProgram> MakeCondition(const char* text)
{
    auto program = std::make_unique<GridProgram>();
    program->Set(text);
    return program;
}

class GridNumberConditions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_eval.SetVariableInt("nosuch", 4));
        m_grid.m_evaluator = &m_eval;
        m_grid.SetDataCursor(MakeGoods(), true);
    }

    static CDataCursor* MakeGoods(int32_t rowLimit = 0)
    {
        auto* cursor = new CDataCursor;
        EXPECT_EQ(cursor->Create("goods(qty int, price double, name char(10))"), 0);
        if (rowLimit > 0) {
            cursor->GetRowStore().SetSpillMapping(false);
            cursor->GetRowStore().SetRowLimit(rowLimit);
        }
        for (const Goods& g : kGoods) {
            cursor->AppendBlank();
            cursor->Go(cursor->GetRecordCount() - 1);
            cursor->SetInt(0, g.qty);
            cursor->SetDouble(1, g.price);
            cursor->SetText(2, g.name);
        }
        return cursor;
    }

    // The truth the evaluator's own run of the text gives on the current
    // row (a failure is false, as for a cell).
    bool OwnRun(const char* text)
    {
        CEvalValue value;
        return m_eval.Evaluate(text, &value) && ConditionTruth(value);
    }

    // Every shape on every row and past the last one, the conditions of a
    // row sharing one taken row as a cell's do, against the evaluator's
    // own run; then whether each was decided from the row.
    void ExpectEveryShapeAsItsOwnRun(std::vector<std::unique_ptr<GridProgram>>& programs)
    {
        CDataCursor* cursor = m_grid.GetDataCursor();
        GridExpressionScope scope(&m_grid, true);
        for (int pass = 0; pass < 2; ++pass) {
            for (int r = 0; r <= cursor->GetRecordCount(); ++r) {
                cursor->Go(r);
                GridConditionRow row;
                for (size_t i = 0; i < programs.size(); ++i) {
                    const bool own = OwnRun(kShapes[i].text);
                    EXPECT_EQ(programs[i]->Holds(&m_eval, &row), own)
                        << kShapes[i].text << " at row " << r << ", pass " << pass;
                }
            }
        }
        for (size_t i = 0; i < programs.size(); ++i)
            EXPECT_EQ(programs[i]->DecidesFromRow(), kShapes[i].fromRow) << kShapes[i].text;
    }

    static std::vector<std::unique_ptr<GridProgram>> Programs()
    {
        std::vector<std::unique_ptr<GridProgram>> programs;
        for (const Shape& shape : kShapes)
            programs.push_back(MakeCondition(shape.text));
        return programs;
    }

    CEvaluate m_eval;
    CGridCtrl m_grid;
};

TEST_F(GridNumberConditions, EveryShapeDecidesAsTheEvaluatorsOwnRunOnEveryRow)
{
    auto programs = Programs();
    ExpectEveryShapeAsItsOwnRun(programs);
}

TEST_F(GridNumberConditions, SpilledRowsAreReadThroughTheStore)
{
    // Rows past a limit of 2 go through the page cache over the spill file.
    m_grid.SetDataCursor(MakeGoods(2), true);
    ASSERT_GT(m_grid.GetDataCursor()->GetRecordCount(), 2);
    auto programs = Programs();
    ExpectEveryShapeAsItsOwnRun(programs);
    EXPECT_TRUE(m_grid.GetDataCursor()->GetRowStore().IsPaged());
}

TEST_F(GridNumberConditions, OtherFieldsAndAnotherCursorMakeTheStepsAgain)
{
    auto programs = Programs();
    ExpectEveryShapeAsItsOwnRun(programs);
    // The same names at other places and of other kinds: qty a double,
    // price a text (its conditions go another road), then no such fields.
    auto* moved = new CDataCursor;
    ASSERT_EQ(moved->Create("goods(name char(10), price char(12), qty double)"), 0);
    for (int i = 0; i < 4; ++i) {
        moved->AppendBlank();
        moved->Go(i);
        moved->SetText(0, "n");
        moved->SetText(1, "5");
        moved->SetDouble(2, i * 7.5 - 3);
    }
    m_grid.SetDataCursor(moved, true);
    GridExpressionScope scope(&m_grid, true);
    auto qty = MakeCondition("qty * 2 > 10");
    auto price = MakeCondition("price < 5");
    for (int r = 0; r < 4; ++r) {
        moved->Go(r);
        GridConditionRow row;
        for (size_t i = 0; i < programs.size(); ++i)
            EXPECT_EQ(programs[i]->Holds(&m_eval, &row), OwnRun(kShapes[i].text)) << kShapes[i].text << " at " << r;
        EXPECT_EQ(qty->Holds(&m_eval, &row), r >= 2);
        EXPECT_EQ(price->Holds(&m_eval, &row), OwnRun("price < 5"));
    }
    EXPECT_TRUE(qty->DecidesFromRow());
    EXPECT_FALSE(price->DecidesFromRow()) << "a text field";
    auto* other = new CDataCursor;
    ASSERT_EQ(other->Create("other(amount int)"), 0);
    other->AppendBlank();
    other->Go(0);
    m_grid.SetDataCursor(other, true);
    GridExpressionScope otherScope(&m_grid, true);
    GridConditionRow row;
    EXPECT_FALSE(qty->Holds(&m_eval, &row)) << "no field and no variable: the run fails";
    EXPECT_FALSE(qty->DecidesFromRow());
}

TEST_F(GridNumberConditions, ARowChangedSinceItWasReadIsDecidedAnew)
{
    CDataCursor* cursor = m_grid.GetDataCursor();
    GridExpressionScope scope(&m_grid, true);
    auto big = MakeCondition("qty > 10");
    cursor->Go(0);
    GridConditionRow first;
    EXPECT_FALSE(big->Holds(&m_eval, &first));
    EXPECT_FALSE(big->Holds(&m_eval, &first));
    ASSERT_TRUE(big->DecidesFromRow());
    // Written in place while the row is held.
    cursor->SetInt(0, 12);
    EXPECT_TRUE(big->Holds(&m_eval, &first));
    // Rows added (the block grows and may move) and the row written again.
    for (int i = 0; i < 5000; ++i)
        cursor->AppendBlank();
    cursor->Go(0);
    cursor->SetInt(0, 5);
    GridConditionRow again;
    EXPECT_FALSE(big->Holds(&m_eval, &again));
    cursor->Go(cursor->GetRecordCount() - 1);
    GridConditionRow last;
    EXPECT_FALSE(big->Holds(&m_eval, &last)) << "a new row is zeros";
}

TEST_F(GridNumberConditions, AnotherRoadDropsTheSharedRowAndTheNextTakesItAgain)
{
    CDataCursor* cursor = m_grid.GetDataCursor();
    GridExpressionScope scope(&m_grid, true);
    auto big = MakeCondition("qty > 10");
    auto text = MakeCondition("name > 'a'");
    cursor->Go(1);
    GridConditionRow row;
    EXPECT_TRUE(big->Holds(&m_eval, &row));
    EXPECT_TRUE(big->Holds(&m_eval, &row));
    EXPECT_TRUE(row.IsTaken());
    EXPECT_TRUE(text->Holds(&m_eval, &row));
    EXPECT_FALSE(row.IsTaken()) << "the text's road could have run anything";
    EXPECT_TRUE(big->Holds(&m_eval, &row));
    EXPECT_TRUE(row.IsTaken());
    // Token-by-token runs are never decided from the row.
    m_eval.m_tokensOnly = true;
    GridConditionRow tokens;
    EXPECT_TRUE(big->Holds(&m_eval, &tokens));
    EXPECT_FALSE(tokens.IsTaken());
    m_eval.m_tokensOnly = false;
    // A stop asked for takes the evaluator's road, which ends the run.
    GridConditionRow held;
    EXPECT_TRUE(big->Holds(&m_eval, &held));
    m_eval.RequestStop();
    bool ended = false;
    try {
        big->Holds(&m_eval, &held);
    } catch (...) {
        ended = true;
    }
    m_eval.ClearStop();
    EXPECT_TRUE(ended);
}

TEST_F(GridNumberConditions, ACellsListsShareTheRowAndAFilledGridShowsTheirFormats)
{
    const std::string cell = "<Cell><Expression>price * qty</Expression>"
                             "<Class><ImageList><Image><Condition>qty &gt; 50</Condition><ImageSet>1</ImageSet>"
                             "<ImageNumber>2</ImageNumber></Image></ImageList></Class><Dynamic>"
                             "<Expression><Condition>qty &gt; 10</Condition><BackColor>255</BackColor></Expression>"
                             "<Expression><Condition>name &gt; 'f'</Condition><ForeColor>65280</ForeColor>"
                             "</Expression>"
                             "<Expression><Condition>qty * price &gt; 100</Condition><Font><Bold>1</Bold></Font>"
                             "</Expression></Dynamic></Cell>";
    GridColumn* column = m_grid.AddColumn(("<C><Width>60</Width>" + cell + "</C>").c_str());
    ASSERT_NE(column, nullptr);
    const int shown = static_cast<int>(sizeof kGoods / sizeof kGoods[0]);
    m_grid.SetClientSize(2000, 2000);
    m_grid.SetDisplayedRowCount(shown);
    CDataCursor* cursor = m_grid.GetDataCursor();
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            // Rows changed between two fills.
            for (int r = 0; r < shown; ++r) {
                cursor->Go(r);
                cursor->SetInt(0, cursor->GetInt(0) / 2 + 20);
            }
        }
        ASSERT_TRUE(m_grid.FillDisplayedRows(nullptr, -1));
        GridExpressionScope scope(&m_grid, true);
        for (int r = 0; r < shown; ++r) {
            cursor->Go(r);
            const CGridCell* shownCell = column->GetDisplayedCell(r, 0, false);
            ASSERT_NE(shownCell, nullptr);
            const CellStyle& style = shownCell->m_style;
            EXPECT_EQ(style.backColor == 255, OwnRun("qty > 10")) << r << " pass " << pass;
            EXPECT_EQ(style.foreColor == 65280, OwnRun("name > 'f'")) << r << " pass " << pass;
            EXPECT_EQ(style.font.lfWeight == 700, OwnRun("qty * price > 100")) << r << " pass " << pass;
            EXPECT_EQ(style.image == 2, OwnRun("qty > 50")) << r << " pass " << pass;
        }
    }
}

// NULLs of a database table read as the evaluator reads them.
TEST(GridNumberConditionsFromSqlite, NullFieldsDecideAsTheEvaluatorsOwnRun)
{
    testsupport::UseTestOdbcIni();
    const std::string file = testsupport::TempDir() + "/grid_nulls.sqlite";
    std::remove(file.c_str());
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::SqliteConnect(file).c_str(), kOpenNoOdbcDialog));
    ASSERT_TRUE(db.ExecuteSQL("CREATE TABLE goods (qty INTEGER, price DOUBLE)"));
    ASSERT_TRUE(db.ExecuteSQL("INSERT INTO goods VALUES (NULL, NULL), (5, NULL), (NULL, 2.5), (-1, -1.5)"));
    auto* cursor = new CDataCursor;
    ASSERT_TRUE(cursor->CreateFromQuery("SELECT qty, price FROM goods", &db)) << cursor->GetErrorText().GetText();
    CEvaluate eval;
    CGridCtrl grid;
    grid.m_evaluator = &eval;
    grid.SetDataCursor(cursor, true);
    GridExpressionScope scope(&grid, true);
    const char* const texts[] = {"qty == 0", "price < 1", "qty * price == 0", "qty + price > 0", "price != qty"};
    std::vector<std::unique_ptr<GridProgram>> programs;
    for (const char* text : texts)
        programs.push_back(MakeCondition(text));
    for (int pass = 0; pass < 2; ++pass) {
        for (int r = 0; r < cursor->GetRecordCount(); ++r) {
            cursor->Go(r);
            GridConditionRow row;
            for (size_t i = 0; i < programs.size(); ++i) {
                CEvalValue value;
                const bool own = eval.Evaluate(texts[i], &value) && ConditionTruth(value);
                EXPECT_EQ(programs[i]->Holds(&eval, &row), own) << texts[i] << " at " << r;
            }
        }
    }
    for (const auto& program : programs)
        EXPECT_TRUE(program->DecidesFromRow());
}

}  // namespace
