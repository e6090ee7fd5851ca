// Loading the grid by SQL: on the test PostgreSQL cluster (two databases as
// two branches, the aggregate through a "##" table on the main server) and
// on SQLite through ODBC; the statement, its errors, the refresh condition,
// the columns of a grid without description and what survives a reload.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/cursor/datacursor.h"
#include "core/odbc/database.h"
#include "datasource/datasource.h"
#include "forms/forms_fixture.h"
#include "forms/grid/grid_testing.h"
#include "forms/grid/gridcellset.h"
#include "forms/grid/gridctrl.h"
#include "script/evaluate.h"
#include "support/pg_cluster.h"
#include "ui/framework/fontinfo.h"
#include "ui/framework/wndclass.h"

namespace {

using gridtest::Text;

// The cursor's rows as texts, field by field.
testsupport::Rows CursorRows(CDataCursor* cursor)
{
    // The cursor is walked from its first row to its last and stays on the last one, so a caller
    // that needs its position must go back to it. A cursor without records gives an empty list.
    testsupport::Rows rows;
    for (int r = 0; r < cursor->GetRecordCount(); ++r) {
        // GetText reads the row the cursor stands on, so the move has to come before the fields
        // are read.
        cursor->Go(r, true);
        std::vector<std::string> row;
        for (int f = 0; f < cursor->GetFieldCount(); ++f)
            row.push_back(Text(cursor->GetText(f)));
        rows.push_back(row);
    }
    return rows;
}

// The second branch's database through the registered driver.
std::string OtherDatabase()
{
    // Host, port, user and password are those of the running test cluster. The database name is
    // fixed and must match the one SetUp creates.
    const testsupport::PgCluster& c = testsupport::Postgres();
    return std::string("DRIVER={") + testsupport::kPgDriverAlias + "};SERVER=" + c.host + ";PORT=" + c.port +
           ";DATABASE=grid_b;UID=" + c.user + ";PWD=" + c.password;
}

// Two branches: T01, the main database, and T02, a second database of the
// cluster reached through sprbranch.
class GridLoadPg : public FormsPg {
protected:
    void SetUp() override
    {
        FormsPg::SetUp();
        // A fatal assertion in the base SetUp ends just that function, not this one. Without the
        // check the code below would go on with a cluster or data source that did not come up.
        if (HasFatalFailure())
            return;
        const testsupport::PgCluster& pg = testsupport::Postgres();
        // The flag outlives the fixture objects, so the first test of the process makes the
        // database and later tests reuse it. The tables are dropped and filled anew for each test,
        // so no test sees the rows of another.
        static bool made = false;
        if (!made) {
            made = true;
            // CREATE DATABASE fails when the name is taken, and one may be left from an earlier
            // run on the same cluster.
            Sql("DROP DATABASE IF EXISTS grid_b");
            Sql("CREATE DATABASE grid_b");
        }
        // A PostgreSQL connection serves a single database, so the second branch's table has to be
        // made through a session of its own.
        testsupport::OdbcSession other(OtherDatabase());
        ASSERT_TRUE(other.connected()) << other.error();
        // The second branch has two rows with quantities 5 and 7, which sum to 12. The counts and
        // sums the tests expect are built on these and on the three rows of the main database.
        for (const char* sql : {"DROP TABLE IF EXISTS grid_goods",
                                "CREATE TABLE grid_goods (code varchar(10), name varchar(40), qty integer, price "
                                "float, ok boolean)",
                                "INSERT INTO grid_goods VALUES ('B1', 'Болт', 5, 1.5, true), ('B2', 'Винт', 7, 2.25, "
                                "false)"})
            ASSERT_TRUE(other.Run(sql).ok) << sql;
        Sql("DROP TABLE IF EXISTS grid_goods");
        Sql("CREATE TABLE grid_goods (code varchar(10), name varchar(40), qty integer, price float, ok boolean)");
        // The quantities 10, 20 and 30 sum to 60, so both branches together give 5 rows and 72.
        // The codes begin with A here and with B in the other branch, so no row of one equals a
        // row of the other.
        Sql("INSERT INTO grid_goods VALUES ('A1', 'Гайка', 10, 0.5, true), ('A2', 'Шайба', 20, 0.75, false), "
            "('A3', 'Шуруп', 30, 1.0, true)");
        // Rows of these codes may be left by an earlier test, and a second T02 would make the
        // branch ambiguous. T02 is inserted again below; T01 gets no row here.
        Sql("DELETE FROM sprbranch WHERE code IN ('T01', 'T02')");
        // T02 stands on "another server": a folder whose socket entry leads
        // to the cluster, so its rows travel as another server's would.
        static const std::string folder = [&] {
            // The lambda runs once per process, so later tests insert the same folder into
            // sprbranch instead of making a new link each time.
            const std::string dir = testsupport::TempDir();
            // The PostgreSQL client takes a host that begins with a slash for a socket folder and
            // builds the file name from the port, 5432 by default. The link under that name leads
            // to the cluster whatever its real port is. EXPECT is used since ASSERT cannot stand
            // in a function that returns a value.
            EXPECT_EQ(symlink((pg.dir + "/.s.PGSQL." + pg.port).c_str(), (dir + "/.s.PGSQL.5432").c_str()), 0);
            return dir;
        }();
        Sql("INSERT INTO sprbranch (code, localserver, dbase) VALUES ('T02', '" + folder + "', 'grid_b')");
        // Each test gets a new grid, so columns, marks, filters and error text do not pass from
        // one to the next. The grid holds plain pointers to the objects set below, which must
        // outlive it.
        m_grid = std::make_unique<CGridCtrl>();
        m_grid->m_dataSource = m_source.get();
        m_grid->m_evaluator = &m_evaluator;
        m_grid->SetForm(&m_form);
        m_grid->m_branchList = "T01, T02";
    }
    // The grid goes first, while the form and the evaluator it points at still exist.
    void TearDown() override { m_grid.reset(); }

    int TempTables()
    {
        // "#" is no wildcard in LIKE, so the pattern matches names that begin with two of them.
        // pg_class covers the database of this connection, which is where the main server's tables
        // show up.
        const auto r = m_admin->Run("SELECT count(*) FROM pg_class WHERE relname LIKE '##%'");
        // A count query answers one row even when nothing matches, so -1 stands for a query that
        // failed and not for an empty result.
        return r.ok && !r.rows.empty() ? std::stoi(r.rows[0][0]) : -1;
    }

    CGWnd m_form;
    CEvaluate m_evaluator;
    std::unique_ptr<CGridCtrl> m_grid;
};

// One load must gather the rows of two databases into one cursor. The expected rows are read
// without the grid, one session per database, so an error in the grid's own path cannot hide in
// both sides.
TEST_F(GridLoadPg, RowsOfBothBranchesEqualThoseOfAPlainOdbcClient)
{
    m_grid->m_sql.statement = "SELECT code, name, qty FROM grid_goods";
    // The order clause is kept apart from the statement, and the grid joins the two when it builds
    // the SQL.
    m_grid->m_sql.order = "code";
    ASSERT_TRUE(m_grid->BuildSqlStatement(nullptr, nullptr, nullptr, nullptr, false)) << Text(m_grid->GetErrorText());
    CDataCursor* cursor = m_grid->GetDataCursor();
    ASSERT_NE(cursor, nullptr);
    // Three rows of T01 and two of T02.
    EXPECT_EQ(cursor->GetRecordCount(), 5);
    // Each branch's rows in its own order; the same statement on each
    // database through a plain ODBC session gives the same rows.
    testsupport::Rows expected = m_admin->Run("SELECT code, name, qty FROM grid_goods ORDER BY code").rows;
    testsupport::OdbcSession other(OtherDatabase());
    for (const auto& row : other.Run("SELECT code, name, qty FROM grid_goods ORDER BY code").rows)
        expected.push_back(row);
    testsupport::Rows got = CursorRows(cursor);
    // Both sides are sorted, so the test does not depend on which branch's rows come first.
    // Duplicates stay in the lists, so a branch loaded twice would still show.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(m_grid->HasError());
    // The grid had no description: one column per field, read-only.
    EXPECT_EQ(m_grid->GetColumnCount(), 3);
    EXPECT_TRUE(m_grid->IsReadOnly());
    // Columns count from zero, so this is the second field of the statement, and its name serves
    // as the header.
    EXPECT_EQ(Text(m_grid->GetColumnAt(1)->GetHeaderText(0)), "name");
}

// The branch's rows are put into a temporary table and the aggregate over that table becomes the
// grid's data. The cursor therefore holds the one row of sums and not the rows of the branch.
TEST_F(GridLoadPg, TheAggregateRunsThroughATemporaryTableThatIsDropped)
{
    // The count is compared with its own earlier value and not with zero, so a table that was
    // there before the test does not matter.
    const int before = TempTables();
    // The other server's rows travel to the main server's table.
    m_grid->m_branchList = "T02";
    m_grid->m_sql.statement = "SELECT code, qty FROM grid_goods";
    // The place holder is in small letters here and in mixed case in the aggregate. Both must be
    // replaced by the same table name, so its letter case does not count.
    m_grid->m_tempTableStructure = "CREATE TABLE $$temptable$$ (code varchar(10), qty int)";
    m_grid->m_sqlAggregate = "SELECT count(*) AS n, SUM(qty) AS total FROM $$TempTable$$";
    ASSERT_TRUE(m_grid->BuildSqlStatement(nullptr, nullptr, nullptr, nullptr, false)) << Text(m_grid->GetErrorText());
    // The name can still be read after the load, though the table itself is gone by then.
    EXPECT_EQ(Text(m_grid->m_lastTempTable).substr(0, 2), "##");
    CDataCursor* sums = m_grid->GetDataCursor();
    ASSERT_EQ(sums->GetRecordCount(), 1);
    sums->Go(0, true);
    EXPECT_EQ(sums->GetInt(0), 2);
    // B1 has 5 and B2 has 7, so the total is 12 over 2 rows.
    EXPECT_EQ(sums->GetInt(1), 12);
    EXPECT_EQ(TempTables(), before);
}

// Reloads through the aggregate, from a branch on another server, from
// the main server's own branch and from both: every load makes its own
// "##" table from the stored texts, answers the sums and leaves no table
// behind.
TEST_F(GridLoadPg, EveryAggregateReloadMakesAndDropsItsOwnTable)
{
    const int before = TempTables();
    m_grid->m_sql.statement = "SELECT code, qty FROM grid_goods";
    m_grid->m_tempTableStructure = "CREATE TABLE $$TEMPTABLE$$ (code varchar(10), qty int)";
    m_grid->m_sqlAggregate = "SELECT count(*) AS n, SUM(qty) AS total FROM $$TEMPTABLE$$";
    // T02 and T01 each come back after an earlier load, which would fail if a table name were used
    // again while its table still stood. The two branches are given in both orders and must give
    // the same sums: 3 + 2 = 5 rows and 60 + 12 = 72.
    struct Case {
        const char* branches;
        int rows;
        int total;
    } cases[] = {{"T02", 2, 12},      {"T02", 2, 12},      {"T01", 3, 60},
                 {"T01, T02", 5, 72}, {"T02, T01", 5, 72}, {"T01", 3, 60}};
    std::string previous;
    for (const Case& c : cases) {
        m_grid->m_branchList = c.branches;
        ASSERT_TRUE(m_grid->BuildSqlStatement(nullptr, nullptr, nullptr, nullptr, false))
            << c.branches << ": " << Text(m_grid->GetErrorText());
        const std::string table = Text(m_grid->m_lastTempTable);
        // The first turn compares with an empty text, so it asks just for some name; each later
        // turn asks for a name other than that of the load before it.
        EXPECT_NE(table, previous) << c.branches;
        previous = table;
        CDataCursor* sums = m_grid->GetDataCursor();
        ASSERT_EQ(sums->GetRecordCount(), 1) << c.branches;
        sums->Go(0, true);
        EXPECT_EQ(sums->GetInt(0), c.rows) << c.branches;
        EXPECT_EQ(sums->GetInt(1), c.total) << c.branches;
        // Counted inside the loop, so a table left behind is reported with the branch list that
        // left it.
        EXPECT_EQ(TempTables(), before) << c.branches;
    }
    // The stored texts keep their place holder.
    EXPECT_EQ(Text(m_grid->m_tempTableStructure), "CREATE TABLE $$TEMPTABLE$$ (code varchar(10), qty int)");
    EXPECT_EQ(Text(m_grid->m_sqlAggregate), "SELECT count(*) AS n, SUM(qty) AS total FROM $$TEMPTABLE$$");
}

// The temporary table is needed before the branch's rows can be stored, so a branch query that
// fails must not skip the drop.
TEST_F(GridLoadPg, AFailingBranchStatementStillDropsTheTemporaryTable)
{
    const int before = TempTables();
    m_grid->m_branchList = "T02";
    m_grid->m_tempTableStructure = "CREATE TABLE $$TEMPTABLE$$ (code varchar(10), qty int)";
    m_grid->m_sqlAggregate = "SELECT * FROM $$TEMPTABLE$$";
    m_grid->m_sql.statement = "SELECT nothing FROM nowhere";
    EXPECT_FALSE(m_grid->BuildSqlStatement(nullptr, nullptr, nullptr, nullptr, false));
    EXPECT_TRUE(m_grid->HasError());
    // PostgreSQL resolves the FROM clause before the selected names, so its message names the
    // missing table and not the missing column.
    EXPECT_NE(Text(m_grid->GetErrorText()).find("nowhere"), std::string::npos) << Text(m_grid->GetErrorText());
    EXPECT_EQ(TempTables(), before);
}

// The cases run one after another on the same grid, so they also show that a refused load does not
// block a later good one. Settings carry over: the branch list stays T02 from the third case to
// the end.
TEST_F(GridLoadPg, ErrorsOfTheStatementAndTheBranchList)
{
    // Blank statement.
    EXPECT_FALSE(m_grid->BuildSqlStatement(nullptr, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(Text(m_grid->GetErrorText()), "не указан текст SQL запроса");
    // Blank branch list: the data source's text.
    m_grid->m_sql.statement = "SELECT code FROM grid_goods";
    // A single space must count as blank, the same as an empty list.
    m_grid->m_branchList = " ";
    EXPECT_FALSE(m_grid->BuildSqlStatement(nullptr, nullptr, nullptr, nullptr, false));
    EXPECT_NE(Text(m_grid->GetErrorText()).find("Неправильное количество или тип параметров функции."),
              std::string::npos)
        << Text(m_grid->GetErrorText());
    // An SQL error on a branch becomes the grid's text.
    m_grid->m_branchList = "T02";
    m_grid->m_sql.statement = "SELECT code FROM no_such_table";
    EXPECT_FALSE(m_grid->BuildSqlStatement(nullptr, nullptr, nullptr, nullptr, false));
    EXPECT_NE(Text(m_grid->GetErrorText()).find("no_such_table"), std::string::npos) << Text(m_grid->GetErrorText());
    // An "=" statement is evaluated; one that fails says why.
    m_grid->m_sql.statement = "='SELECT code FROM grid_goods WHERE qty > ' + STR(6, 1)";
    ASSERT_TRUE(m_grid->BuildSqlStatement(nullptr, nullptr, nullptr, nullptr, false)) << Text(m_grid->GetErrorText());
    EXPECT_EQ(m_grid->GetDataCursor()->GetRecordCount(), 1);
    m_grid->m_sql.statement = "=NO_SUCH_FUNCTION(1)";
    EXPECT_FALSE(m_grid->BuildSqlStatement(nullptr, nullptr, nullptr, nullptr, false));
    const std::string text = Text(m_grid->GetErrorText());
    // rfind from position 0 can match at the start alone, so this is a test of the prefix. The
    // next check asks for more text after it, which is the reason the evaluator gave.
    EXPECT_EQ(text.rfind("не указан текст SQL запроса: ", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string("не указан текст SQL запроса: ").size()) << text;
}

// The three outcomes of the condition are taken on one grid, with rows, marks and a selection set
// beforehand, so each outcome shows what it leaves and what it clears.
TEST_F(GridLoadPg, TheRefreshConditionGuardsTheRows)
{
    m_grid->m_sql.statement = "SELECT code, qty FROM grid_goods";
    ASSERT_TRUE(m_grid->BuildSqlStatement(nullptr, nullptr, nullptr, nullptr, false));
    ASSERT_EQ(m_grid->GetDataCursor()->GetRecordCount(), 5);
    m_grid->MarkRecord(1, true);
    // Selects all 5 rows and both columns, which are the counts checked after each load below.
    ASSERT_TRUE(m_grid->SelectAll());
    // False: rows, marks and selection untouched, and the load answers true.
    m_grid->m_refreshDataCond = "1 > 2";
    // This statement would give 2 rows, so a reload that ran in spite of the condition would show
    // in the count of 5.
    m_grid->m_sql.statement = "SELECT code, qty FROM grid_goods WHERE qty > 10";
    EXPECT_TRUE(m_grid->BuildSqlStatement(nullptr, nullptr, nullptr, nullptr, false)) << Text(m_grid->GetErrorText());
    EXPECT_EQ(m_grid->GetDataCursor()->GetRecordCount(), 5);
    EXPECT_EQ(m_grid->GetMarkedRecords().GetCount(), 1);
    EXPECT_EQ(m_grid->GetSelectedRows().GetCount(), 5);
    EXPECT_EQ(m_grid->GetSelectedColumns().GetCount(), 2);
    // A condition that cannot be evaluated refuses with the evaluator's text.
    m_grid->m_refreshDataCond = "NO_SUCH_FUNCTION(1)";
    // Unlike a false condition, one that fails makes the load answer false, yet the rows already
    // shown stay in place.
    EXPECT_FALSE(m_grid->BuildSqlStatement(nullptr, nullptr, nullptr, nullptr, false));
    EXPECT_TRUE(m_grid->HasError());
    EXPECT_FALSE(m_grid->GetErrorText().IsEmpty());
    EXPECT_EQ(m_grid->GetDataCursor()->GetRecordCount(), 5);
    // True: reloaded.
    m_grid->m_refreshDataCond = "2 > 1";
    EXPECT_TRUE(m_grid->BuildSqlStatement(nullptr, nullptr, nullptr, nullptr, false)) << Text(m_grid->GetErrorText());
    EXPECT_EQ(m_grid->GetDataCursor()->GetRecordCount(), 2) << "20 and 30 of T01";
    // A load clears the marks and the selected rows; the selected columns
    // stay.
    EXPECT_EQ(m_grid->GetMarkedRecords().GetCount(), 0);
    EXPECT_EQ(m_grid->GetSelectedRows().GetCount(), 0);
    EXPECT_EQ(m_grid->GetSelectedColumns().GetCount(), 2);
}

// The columns are built straight from a cursor made in memory, with no database and no load. The
// cursor has one field of each kind the test tells apart.
TEST(GridDefaultColumns, ByFieldType)
{
    CGridCtrl grid;
    auto* cursor = new CDataCursor;
    ASSERT_EQ(cursor->Create("t(code char(10), qty int, price double, made datetime, ok logical)"), 0);
    // Values are written into the current row, so there must be a row before SetText.
    ASSERT_TRUE(cursor->AppendBlank());
    cursor->SetText(0, "a rather long code value");
    grid.SetDataCursor(cursor, true);
    grid.BuildDefaultColumns();
    ASSERT_EQ(grid.GetColumnCount(), 5);
    // The row height is five quarters of the text height. The product is taken before the
    // whole-number division: a height of 13 gives 65 / 4 = 16. "Xy" has a capital and a descender.
    const int line = static_cast<int>(MeasureTextWithFont(&grid.m_font, nullptr, "Xy").cy) * 5 / 4;
    EXPECT_EQ(grid.GetRowHeight(), line);
    EXPECT_EQ(grid.GetHeaderHeight(), line);
    EXPECT_TRUE(grid.IsReadOnly());
    EXPECT_TRUE(grid.m_listMode);
    // One entry per field in the order of the cursor's definition; a null format means that the
    // column must have none.
    struct Case {
        int alignment;
        const char* format;
    } cases[] = {
        {1, nullptr}, {2, nullptr}, {2, "TYPE=N;PREC=2;TRIADS=1;"}, {0, "TYPE=D;DATE1=DATELONG;"}, {0, nullptr}};
    for (int i = 0; i < 5; ++i) {
        GridColumn* column = grid.GetColumnAt(i);
        EXPECT_EQ(column->Data().GetStyleValue(0, kStyleAlignment), cases[i].alignment) << i;
        EXPECT_EQ(Text(column->GetFieldName(0)), Text(cursor->GetFieldName(i))) << i;
        EXPECT_EQ(Text(column->GetHeaderText(0)), Text(cursor->GetFieldName(i))) << i;
        DataFormatList* formats = column->Data().GetFormatList(0);
        // A missing list and an empty one both count as no format, so the null check has to come
        // before GetCount.
        EXPECT_EQ(formats != nullptr && formats->GetCount() > 0, cases[i].format != nullptr) << i;
    }
    // The logical field is drawn as an image instead of text. Its two entries have opposite
    // conditions, "ok" and "!ok", so a row picks image 22 or image 24.
    GridColumn* ok = grid.GetColumnAt(4);
    EXPECT_EQ(ok->Data().GetCellType(0), kGridCellImage);
    CellImageList* images = ok->Data().GetImageList(0);
    ASSERT_NE(images, nullptr);
    ASSERT_EQ(images->GetCount(), 2);
    EXPECT_EQ(images->GetEntry(0)->image, 22);
    EXPECT_EQ(Text(images->GetEntry(0)->condition.Text()), "ok");
    EXPECT_EQ(images->GetEntry(1)->image, 24);
    EXPECT_EQ(Text(images->GetEntry(1)->condition.Text()), "!ok");
    EXPECT_EQ(images->GetEntry(1)->transparentColor, -3);
}

// The first load builds three columns from the fields. The second statement has just two fields,
// so columns built anew would show as a count of 2.
TEST_F(GridLoadPg, AReloadKeepsColumnsAndAppliesThePermanentFilters)
{
    m_grid->m_sql.statement = "SELECT code, qty, price FROM grid_goods";
    m_grid->m_branchList = "T01";
    ASSERT_TRUE(m_grid->BuildSqlStatement(nullptr, nullptr, nullptr, nullptr, false)) << Text(m_grid->GetErrorText());
    ASSERT_EQ(m_grid->GetColumnCount(), 3);
    DataCursorFilter filter;
    filter.fieldName = "qty";
    filter.conditionFrom = kFilterGreater;
    // The value is given as text although qty is an integer field. With 15 as the bound, 10 is
    // left out and 20 and 30 stay, so 2 of the 3 rows of T01 remain.
    filter.valueFrom = "15";
    m_grid->m_permanentFilters.push_back(filter);
    m_grid->m_sql.statement = "SELECT code, qty FROM grid_goods";
    ASSERT_TRUE(m_grid->BuildSqlStatement(nullptr, nullptr, nullptr, nullptr, false));
    EXPECT_EQ(m_grid->GetColumnCount(), 3) << "built once";
    EXPECT_EQ(m_grid->GetDataCursor()->GetRecordCount(), 2);
}

// SQLite through ODBC: the own branch is the database itself.
TEST(GridLoadSqlite, RowsEqualCreateFromQueryOfTheSameSelect)
{
    testsupport::UseTestOdbcIni();
    const std::string path = testsupport::TempDir() + "/grid.db";
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::SqliteConnect(path).c_str(), kOpenNoOdbcDialog));
    // The branchcode row in param is what the data source reads as its own branch code. It must be
    // S01 for the branch list below to mean this very database.
    for (const char* sql : {"CREATE TABLE param (param varchar(40), value varchar(250))",
                            "INSERT INTO param VALUES ('branchcode', 'S01')",
                            "CREATE TABLE goods (code varchar(10), name varchar(40), qty integer, price float)",
                            "INSERT INTO goods VALUES ('1', 'Гайка', 3, 1.5), ('2', 'Болт', 1, 2.5), ('3', 'Шуруп', "
                            "2, 0.25)"})
        ASSERT_TRUE(db.ExecuteSQL(sql)) << sql;
    // The data source works on the handle of db, so db must stay open as long as it. The order of
    // declaration ensures this, since locals are destroyed in reverse.
    CDataSource source(db.GetHandle());
    ASSERT_EQ(Text(source.GetBranchCode()), "S01");
    CGridCtrl grid;
    grid.m_dataSource = &source;
    grid.m_branchList = "S01";
    grid.m_sql.statement = "SELECT code, name, qty, price FROM goods";
    grid.m_sql.order = "qty";
    // The first argument is a further condition that the grid adds as a WHERE in front of the
    // order clause. The peer's query writes out the same result by hand.
    ASSERT_TRUE(grid.BuildSqlStatement("price > 1", nullptr, nullptr, nullptr, false)) << Text(grid.GetErrorText());
    CDataCursor peer;
    ASSERT_TRUE(peer.CreateFromQuery("SELECT code, name, qty, price FROM goods WHERE (price > 1) ORDER BY qty", &db));
    // The rows are compared unsorted, so their order counts too: by qty the row with 1 comes
    // before the row with 3.
    EXPECT_EQ(CursorRows(grid.GetDataCursor()), CursorRows(&peer));
    // Two empty cursors would also be equal, so the count shows that the condition left the rows
    // with prices 1.5 and 2.5.
    EXPECT_EQ(grid.GetDataCursor()->GetRecordCount(), 2);
}

}  // namespace

namespace {

// Auto-update on a window: the timer reloads, and with fewer rows the
// cursor and the current cell stand on the last row.
TEST(GridLoadSqlite, AutoUpdateKeepsThePositionOrTheLastRow)
{
    testsupport::UseTestOdbcIni();
    const std::string path = testsupport::TempDir() + "/auto.db";
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::SqliteConnect(path).c_str(), kOpenNoOdbcDialog));
    // The recursive query fills goods with the codes 1 to 10, so a row's position is its code less
    // one.
    for (const char* sql :
         {"CREATE TABLE param (param varchar(40), value varchar(250))",
          "INSERT INTO param VALUES ('branchcode', 'S01')", "CREATE TABLE goods (code integer)",
          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) INSERT INTO goods SELECT i "
          "FROM n"})
        ASSERT_TRUE(db.ExecuteSQL(sql)) << sql;
    CDataSource source(db.GetHandle());
    // The framework has to be started before the host window is created.
    InitFramework(nullptr, nullptr, "", SW_SHOWNORMAL);
    CGWnd host;
    ASSERT_TRUE(host.CreateEx(0, "host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, 0));
    CGridCtrl grid;
    grid.m_dataSource = &source;
    // The description carries the statement, order, branch and interval together with a column of
    // its own, so the grid needs no default columns and no direct call of BuildSqlStatement.
    ASSERT_TRUE(grid.ApplyDescription("<G><SQLStatement>SELECT code FROM goods</SQLStatement><SQLOrderClause>code"
                                      "</SQLOrderClause><BranchList>S01</BranchList><AutoUpdateInterval>1000"
                                      "</AutoUpdateInterval><ColumnDescription><Cell><Expression>code</Expression>"
                                      "</Cell></ColumnDescription></G>",
                                      0));
    grid.m_createWidth = 300;
    grid.m_createHeight = 200;
    // Creating the grid in the form also loads it, as the 10 records checked next show.
    ASSERT_TRUE(grid.CreateInForm(&host, &host, TRUE)) << Text(grid.GetErrorText());
    ASSERT_EQ(grid.GetDataCursor()->GetRecordCount(), 10);
    grid.GetDataCursor()->Go(6, true);
    // The timer message is sent straight to the window and handled before the call returns, so the
    // test need not wait for the interval of 1000.
    SendMessageA(grid.GetSafeHwnd(), WM_TIMER, kGridAutoUpdateTimer, 0);
    EXPECT_EQ(grid.GetDataCursor()->GetPosition(), 6) << "the same position";
    // Codes 1, 2 and 3 remain. The old position 6 no longer exists, so the reload must settle on
    // position 2.
    ASSERT_TRUE(db.ExecuteSQL("DELETE FROM goods WHERE code > 3"));
    SendMessageA(grid.GetSafeHwnd(), WM_TIMER, kGridAutoUpdateTimer, 0);
    EXPECT_EQ(grid.GetDataCursor()->GetRecordCount(), 3);
    EXPECT_EQ(grid.GetDataCursor()->GetPosition(), 2) << "the last row, not past it";
    // The current cell's row counts from the first row displayed and the cursor's position from
    // the first record, so the top row is taken off.
    EXPECT_EQ(grid.GetCurrentCell().row, 2 - grid.GetTopRow());
    // The grid's window is destroyed before the host that contains it, while both objects still
    // exist.
    grid.DestroyWindow();
    host.DestroyWindow();
}

}  // namespace
