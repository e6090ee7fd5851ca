// Scripts drive the grid object over goods read from PostgreSQL: field
// members, moves, puts and their failures, with the evaluator's current
// table put back after every call.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "automation/factory.h"
#include "automation/gridobject.h"
#include "core/cursor/datacursor.h"
#include "core/value/oleobject.h"
#include "forms/forms_fixture.h"
#include "forms/grid/gridctrl.h"
#include "script/evaluate.h"
#include "script/interp_helpers.h"

namespace {

// A script and the value it gives (type:text).
struct Case {
    const char* script;
    const char* result;
};

class GridScript : public FormsPg {
protected:
    void SetUp() override
    {
        FormsPg::SetUp();
        if (HasFatalFailure())
            return;
        Sql("DROP TABLE IF EXISTS h86goods");
        Sql("CREATE TABLE h86goods (id int, name varchar(30), qty int, width int)");
        Sql("INSERT INTO h86goods VALUES (1, 'чай', 10, 100), (2, 'кофе', 11, 101), (3, 'сахар', 12, 102)");
        ev.EnsureErrorLog();
        ev.m_database = m_source->GetDatabase();
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_IGridCtrl, &made), S_OK);
        object = static_cast<IObject*>(static_cast<IDispatch*>(made));
        grid = dynamic_cast<CGridCtrl*>(object->CreateWrapped(9, "", "", "Grid1", nullptr));
        ASSERT_NE(grid, nullptr);
        auto* cursor = new CDataCursor;
        ASSERT_TRUE(
            cursor->CreateFromQuery("SELECT id, name, qty, width FROM h86goods ORDER BY id", m_source->GetDatabase()));
        cursor->Go(0);
        grid->SetDataCursor(cursor, true);
        object->SetEvaluator(&ev);
        // The table the scripts see outside the grid's calls.
        ASSERT_EQ(other.Create("other(qty int)"), 0);
        other.AppendBlank();
        other.Go(0);
        other.SetInt(0, 999);
        ev.SetObjectCursor(&other, "OTHER");
        CEvalValue value;
        SetEvalDispatch(&value, object);
        ev.SetVariable("G", &value);
    }
    void TearDown() override
    {
        ev.RemoveVariable("G");
        ev.SetObjectCursor(nullptr, nullptr);
        if (object)
            object->Release();
        if (m_source)
            Sql("DROP TABLE IF EXISTS h86goods");
    }

    CEvaluate ev;
    CDataCursor other;
    IObject* object = nullptr;
    CGridCtrl* grid = nullptr;
};

TEST_F(GridScript, ScriptsWalkReadAndStoreTheGridsRows)
{
    const Case cases[] = {
        {"G.reccount", "3:3"},
        {"G.NAME", "30:чай"},
        {"G.go(2); G.Name", "30:сахар"},
        {"G.recno", "3:2"},
        {"G.skip(-1); G.id", "3:2"},
        // A field named like a window member is the field.
        {"G.width", "3:101"},
        {"G.qty = 55; G.qty", "3:55"},
        // Outside the grid's calls the current table is the one found.
        {"G.go(0); qty", "3:999"},
        {"G.gobottom(); G.eof", "11:Ложь"},
        {"G.skip(); G.eof", "11:Истина"},
        {"G.go(-5); G.bof", "11:Истина"},
        {"G.rowheight = -4; G.rowheight", "3:0"},
        {"G.topmargin = 3; G.headerheight = 22; G.nonfixedtop", "3:25"},
        {"G.sqlstatement = 'select 1'; G.sqlstatement", "30:select 1"},
        {"G.errorcode", "3:0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(ev, c.script), c.result) << c.script << " " << LastText(ev);
    // The row stored into the cursor; the others kept their values.
    grid->GetDataCursor()->Go(1);
    EXPECT_EQ(grid->GetDataCursor()->GetInt(2), 55);
    grid->GetDataCursor()->Go(0);
    EXPECT_EQ(grid->GetDataCursor()->GetInt(2), 10);
}

TEST_F(GridScript, AFailedPutChangesNothingAndRestoresTheTable)
{
    Eval(ev, "G.sqlstatement = 'select 1'");
    Eval(ev, "G.sqlstatement = 5");
    EXPECT_EQ(object->GetErrorCode(), E_INVALIDARG);
    EXPECT_EQ(std::string(grid->m_sql.statement.GetText()), "select 1");
    EXPECT_EQ(Eval(ev, "qty"), "3:999");
    EXPECT_EQ(Eval(ev, "G.errordescription"), "30:Ошибка в параметрах.");
}

TEST_F(GridScript, NamesResolvedInALoopStayTheLoopsAcrossTheGridsCalls)
{
    // Outside the grid's calls qty is OTHER's field and name a variable;
    // inside them (evaluate) both are the grid's fields. The loop's names,
    // resolved before a call, must still be its own after it.
    grid->m_evaluator = &ev;
    const Case cases[] = {
        {"s = 0; i = 0; WHILE (i < 3) { s = s + qty + G.evaluate('qty'); i += 1; } s", "3:3027"},
        {"name = 'v'; r = ''; i = 0; WHILE (i < 2) { r = r + name + G.evaluate('name'); i += 1; } r", "30:vчайvчай"},
        {"G.gridlinecolor = 7; x = 5; s = 0; i = 0; WHILE (i < 3) { s = s + x + G.gridlinecolor; i += 1; } s", "3:36"},
        {"s = 0; i = 0; WHILE (i < 2) { s = s + qty + G.width; i += 1; } s", "3:2198"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(ev, c.script), c.result) << c.script << " " << LastText(ev);
}

TEST_F(GridScript, AFieldHidesAWindowMemberOnlyWhileTheCursorHasIt)
{
    EXPECT_EQ(Eval(ev, "G.Width"), "3:100");
    // New fields without it: the window's width answers (its number, not a
    // field's); then a field of that name in other letters hides it again.
    auto* plain = new CDataCursor;
    ASSERT_EQ(plain->Create("plain(id int)"), 0);
    plain->AppendBlank();
    plain->Go(0);
    grid->SetDataCursor(plain, true);
    const std::string window = Eval(ev, "G.width");
    EXPECT_NE(window, "3:100");
    EXPECT_EQ(Eval(ev, "G.id"), "3:0");
    auto* wide = new CDataCursor;
    ASSERT_EQ(wide->Create("wide(WIDTH int)"), 0);
    wide->AppendBlank();
    wide->Go(0);
    wide->SetInt(0, 77);
    grid->SetDataCursor(wide, true);
    EXPECT_EQ(Eval(ev, "G.wIdTh"), "3:77");
    EXPECT_EQ(Eval(ev, "G.WIDTH"), "3:77");
}

}  // namespace
