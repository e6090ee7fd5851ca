// The data source: connect strings, its own connections, the host's handle
// and the queries on a branch.
#include "datasource/datasource.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/cursor/datacursor.h"
#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "core/value/evalvalue.h"
#include "core/workers/branch.h"
#include "script/evaluate.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

// The tests' driver list is in place before the first connection attempt:
// the driver manager reads where it lies once per process.
class OdbcIniEnvironment : public ::testing::Environment {
public:
    void SetUp() override { testsupport::UseTestOdbcIni(); }
};
::testing::Environment* const kOdbcIni = ::testing::AddGlobalTestEnvironment(new OdbcIniEnvironment);

// A data source with its parameters set and nothing opened.
struct Params {
    const char* server;
    const char* database;
    const char* user;
    const char* password;
    // Selects the template of the connect string. In the rows below, 0 gives the SQL Server form,
    // 2 the DB2 form and 3 a data source name.
    int32_t kind;
    // When empty, kinds 0 and 2 fall back to a driver name of their own; a given name replaces it,
    // as the "My Driver" row shows for kind 0.
    const char* driver;
};

CString ConnectStringOf(const Params& p)
{
    // The parameter constructor also tries to connect; no driver of these
    // names is installed, so it only fails.
    CDataSource made(p.server, p.database, p.user, p.password, p.kind, p.driver);
    return made.MakeConnectString();
}

TEST(CalvexDataSource, ConnectStringsFollowTheirTemplates)
{
    struct Case {
        Params params;
        const char* expected;
    };
    // A port after a colon is rewritten for each template: host:1433 becomes SERVER=host,1433,
    // while db2host:50000 is split into HOSTNAME and PORT. In the last row the password a;b}c is
    // put in braces with its closing brace doubled, giving {a;b}}c}.
    const Case cases[] = {
        {{"host:1433", "shop", "sa", "pw", 0, ""},
         "DRIVER={SQL SERVER};SERVER=host,1433;UID=sa;PWD=pw;DATABASE=shop;AutoTranslate=No"},
        {{"host", "shop", "sa", "pw", 0, ""},
         "DRIVER={SQL SERVER};SERVER=host;UID=sa;PWD=pw;DATABASE=shop;AutoTranslate=No"},
        {{"host", "shop", "sa", "pw", 0, "My Driver"},
         "DRIVER={My Driver};SERVER=host;UID=sa;PWD=pw;DATABASE=shop;AutoTranslate=No"},
        {{"db2host:50000", "shop", "u", "p", 2, ""},
         "DRIVER={IBM DB2 ODBC DRIVER};HOSTNAME=db2host;PORT=50000;DATABASE=shop;PROTOCOL=TCPIP;UID=u;PWD=p"},
        {{"MyDsn", "c:\\data", "u", "p", 3, ""},
         "DSN=MyDsn;UID=u;PWD=p;DBQ=c:\\data;DBA=W;APA=T;FEN=T;QTO=T;FRC=10;FDL=10;LOB=T;RST=T;FRL=F;MTS=F;CSR=F;PFC="
         "10;"
         "TLO=0;"},
        // Values that would end an item are quoted.
        {{"host", "shop", "sa", "a;b}c", 0, "D"},
         "DRIVER={D};SERVER=host;UID=sa;PWD={a;b}}c};DATABASE=shop;AutoTranslate=No"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(std::string(ConnectStringOf(c.params).GetText()), c.expected);
    }
    // Kind 1 keeps a blank driver name blank.
    const std::string kind1 = ConnectStringOf({"host", "shop", "sa", "pw", 1, ""}).GetText();
    // Only the absence of the SQL Server default is checked, not the whole string.
    EXPECT_EQ(kind1.find("SQL SERVER"), std::string::npos) << kind1;
}

class CalvexDataSourcePg : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::UseTestOdbcIni();
        const testsupport::PgCluster& pg = testsupport::Postgres();
        // The port travels inside the server argument: the text lands after SERVER= and its
        // semicolon starts a PORT item. This works only while the server is put into the string
        // unquoted, unlike a password.
        m_server = pg.host + ";PORT=" + pg.port;
        testsupport::OdbcSession admin(testsupport::PgConnect());
        ASSERT_TRUE(admin.connected()) << admin.error();
        // Removes the code in any letter case, since the lookup ignores case and a leftover row in
        // capitals could be found instead of the one inserted next.
        admin.Run("DELETE FROM param WHERE upper(param) = 'BRANCHCODE'");
        ASSERT_TRUE(admin.Run("INSERT INTO param (param, value) VALUES ('branchcode', 'T01')").ok);
    }
    std::string m_server;
};

TEST_F(CalvexDataSourcePg, OpensItsOwnConnectionAndReadsItsBranchCode)
{
    const testsupport::PgCluster& pg = testsupport::Postgres();
    // Kind 1 takes its driver from the last argument, here the alias the test setup registers.
    CDataSource source(m_server.c_str(), pg.database.c_str(), pg.user.c_str(), pg.password.c_str(), 1,
                       testsupport::kPgDriverAlias);
    ASSERT_TRUE(source.IsBound()) << source.GetErrorText().GetText();
    EXPECT_EQ(std::string(source.GetBranchCode().GetText()), "T01");
    CString name;
    // SUSER_SNAME is a SQL Server function; on this PostgreSQL connection it must still give the
    // login name.
    ASSERT_TRUE(source.QueryFieldOnBranch("T01", "SELECT SUSER_SNAME( )", &name, nullptr, 0, false));
    EXPECT_EQ(std::string(name.GetText()), pg.user);
    CEvalValue value;
    // The branch code is given in lower case here, and it must be accepted like T01.
    ASSERT_TRUE(source.QueryValueOnBranch("t01", "SELECT 40 + 2 AS n", &value, "n", 0, false));
    EXPECT_EQ(value.GetInt(), 42);
    bool flag = false;
    ASSERT_TRUE(source.QueryFlagOnBranch("T01", "SELECT 1", &flag, nullptr, 0, false));
    EXPECT_TRUE(flag);
    // A failed query is a failure, with the server's text.
    CString untouched("kept");
    // The output starts as "kept" and must still hold that afterwards: a failed query leaves the
    // caller's variable alone.
    EXPECT_FALSE(source.QueryFieldOnBranch("T01", "SELECT nothing FROM no_such_table", &untouched, nullptr, 0, true));
    EXPECT_EQ(std::string(untouched.GetText()), "kept");
    // The failure and the server's text are read from the branch's connection object. The source
    // hands out this pointer and the test does not free it.
    CBranchConnection* own = source.GetBranchConnection("T01");
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->m_failed);
    EXPECT_NE(std::string(own->m_errorText.GetText()).find("no_such_table"), std::string::npos);
    // A code sprbranch does not hold is the main server itself (the data
    // connection's rule); its apostrophe is escaped in the lookup.
    CString one;
    EXPECT_TRUE(source.QueryFieldOnBranch("ZZ'9", "SELECT 1", &one, nullptr, 0, false))
        << source.GetErrorText().GetText();
    EXPECT_EQ(std::string(one.GetText()), "1");
}

TEST_F(CalvexDataSourcePg, APasswordWithSeparatorsConnects)
{
    const testsupport::PgCluster& pg = testsupport::Postgres();
    // Holds the characters that matter in a connect string. Quoted by the rule of the template
    // test it becomes {p}}w;x={y}: only the closing brace is doubled.
    const char* password = "p}w;x={y";
    std::string error;
    // The role must have this password before the source is built, because the constructor
    // connects at once.
    ASSERT_TRUE(testsupport::SetPgServiceRole("calvex_user", password, &error)) << error;
    CDataSource source(m_server.c_str(), pg.database.c_str(), "calvex_user", password, 1, testsupport::kPgDriverAlias);
    EXPECT_TRUE(source.IsBound()) << source.GetErrorText().GetText();
    // A wrong one fails without showing it.
    CDataSource wrong(m_server.c_str(), pg.database.c_str(), "calvex_user", "not;it}", 1, testsupport::kPgDriverAlias);
    EXPECT_FALSE(wrong.IsBound());
    EXPECT_TRUE(wrong.HasError());
    // Error text can reach a user or a log, so the rejected password must not appear in it.
    EXPECT_EQ(std::string(wrong.GetErrorText().GetText()).find("not;it}"), std::string::npos);
}

TEST_F(CalvexDataSourcePg, ADataSourceNameConnectsOnPostgresAndSqlite)
{
    const testsupport::PgCluster& pg = testsupport::Postgres();
    const std::string sqliteFile = testsupport::TempDir() + "/calvex.db";
    {
        // This object's scope ends before a data source opens the same file, so the table and its
        // row are already in place by then.
        CDatabase db;
        ASSERT_TRUE(db.OpenEx(testsupport::SqliteConnect(sqliteFile).c_str(), kOpenNoOdbcDialog));
        ASSERT_TRUE(db.ExecuteSQL("CREATE TABLE param (param varchar(64), value varchar(255))"));
        // This site keeps its code under the name in capitals: it is found
        // all the same.
        ASSERT_TRUE(db.ExecuteSQL("INSERT INTO param VALUES ('BRANCHCODE', 'S07')"));
    }
    // The data source names, in the user's odbc.ini the tests point at.
    const char* ini = std::getenv("ODBCINI");
    // Stops the test here, since a stream cannot be opened from a null file name.
    ASSERT_NE(ini, nullptr);
    {
        // Opened for appending so that the sections already in the file survive. The inner scope
        // closes the stream, which flushes both new sections before the first connection by name
        // looks for them.
        std::ofstream out(ini, std::ios::app);
        out << "[CalvexPg]\nDriver=" << testsupport::kPgDriverAlias << "\nServername=" << pg.host
            << "\nPort=" << pg.port << "\nDatabase=" << pg.database << "\n\n";
        out << "[CalvexLite]\nDriver=" << testsupport::kSqliteDriverAlias << "\nDatabase=" << sqliteFile << "\n\n";
    }
    // With kind 3 the first argument is the data source name and the driver stays empty: the
    // driver comes from the section written above.
    CDataSource onPg("CalvexPg", pg.database.c_str(), pg.user.c_str(), pg.password.c_str(), 3, "");
    EXPECT_TRUE(onPg.IsBound()) << onPg.GetErrorText().GetText();
    EXPECT_EQ(std::string(onPg.GetBranchCode().GetText()), "T01");
    // SQLite needs no login, so user and password are empty.
    CDataSource onLite("CalvexLite", sqliteFile.c_str(), "", "", 3, "");
    EXPECT_TRUE(onLite.IsBound()) << onLite.GetErrorText().GetText();
    EXPECT_EQ(std::string(onLite.GetBranchCode().GetText()), "S07");
}

TEST_F(CalvexDataSourcePg, AttachesAHandleWithoutOwningIt)
{
    // Declared outside the inner block so that it outlives the source, which only borrows its
    // handle.
    CDatabase host;
    ASSERT_TRUE(host.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog));
    {
        CDataSource source(host.GetHandle());
        EXPECT_TRUE(source.IsBound()) << source.GetErrorText().GetText();
        EXPECT_EQ(std::string(source.GetBranchCode().GetText()), "T01");
        CString one;
        EXPECT_TRUE(source.QueryFieldOnBranch("T01", "SELECT 1", &one, nullptr, 0, false));
        // Binding again closes nothing of the host's.
        EXPECT_TRUE(source.LoadBranchCode(host.GetHandle()));
    }
    // Runs after the source is destroyed. Had its destructor or the second binding closed the
    // borrowed handle, this statement would fail.
    EXPECT_TRUE(host.ExecuteSQL("SELECT 1")) << host.GetErrorText().GetText();
    // No handle: the database stays unconnected.
    CDataSource none(static_cast<void*>(nullptr));
    // The database object exists even without a handle, so callers may ask it for its state
    // without a null check.
    EXPECT_NE(none.GetDatabase(), nullptr);
    EXPECT_FALSE(none.GetDatabase()->IsOpen());
    EXPECT_FALSE(none.IsBound());
}

TEST(CalvexDataSource, CodeNameListsAreReadFromText)
{
    // Never connected: in these calls the list comes from the text argument alone.
    CDataSource source;
    CTable table;
    // Each code and name pair becomes one record, with the code in field 0 and the name in field
    // 1. The last two arguments are the possible destinations, a table or a cursor.
    ASSERT_TRUE(
        source.FillCodeNameList("", 2, "code=001;name=First;code=002;name=Second;", nullptr, nullptr, &table, nullptr));
    ASSERT_EQ(table.GetRecCount(), 2);
    table.GoTop();
    EXPECT_EQ(std::string(table.GetFieldText(0).GetText()), "001");
    EXPECT_EQ(std::string(table.GetFieldText(1).GetText()), "First");
    table.Skip(1);
    EXPECT_EQ(std::string(table.GetFieldText(0).GetText()), "002");
    EXPECT_EQ(std::string(table.GetFieldText(1).GetText()), "Second");

    // A name without its closing ';' ends the list.
    CDataCursor cursor;
    // Kind 4 reads the same text form as kind 2, here into a cursor. "Two" has no closing
    // semicolon, so one record is left, not two.
    ASSERT_TRUE(
        source.FillCodeNameList("", 4, "code=001;name=One;code=002;name=Two", nullptr, nullptr, nullptr, &cursor));
    EXPECT_EQ(cursor.GetRecordCount(), 1);

    CTable untouched;
    // Blank text is refused before the destination is touched, so the table stays unopened.
    EXPECT_FALSE(source.FillCodeNameList("", 2, "   ", nullptr, nullptr, &untouched, nullptr));
    EXPECT_FALSE(untouched.IsTableOpen());
    // The same kind of text is refused under kind 1.
    EXPECT_FALSE(source.FillCodeNameList("", 1, "code=001;name=x;", nullptr, nullptr, &untouched, nullptr));
    // With neither a table nor a cursor to fill, the call fails.
    EXPECT_FALSE(source.FillCodeNameList("", 2, "code=001;name=x;", nullptr, nullptr, nullptr, nullptr));
}

// The folder tree of a dictionary over the db/ tables: the items of
// calvex_dict a user may see, first without a viewpoint, then through the
// tree of one.
class CalvexFolderTree : public CalvexDataSourcePg {
protected:
    void SetUp() override
    {
        // The base part goes first: it stores the branch code T01, which the source bound below
        // reads and Build passes on.
        CalvexDataSourcePg::SetUp();
        const testsupport::PgCluster& pg = testsupport::Postgres();
        testsupport::OdbcSession admin(testsupport::PgConnect());
        const std::string user = pg.user;
        // Seeds one folder (F1), two available items (A1, B1) and an unavailable one (C1). The
        // sprtabs row ties the code CVD to the table and its key column. The user's group is G'1,
        // so a query that forgets to double the apostrophe breaks. The DROP and DELETE statements
        // clear what an earlier test left in the shared database.
        for (const std::string& sql : {
                 std::string("DROP TABLE IF EXISTS calvex_dict"),
                 std::string("CREATE TABLE calvex_dict (identity_column serial, code varchar(10), name varchar(50), "
                             "folder integer NOT NULL DEFAULT 0, notavail integer NOT NULL DEFAULT 0)"),
                 std::string("INSERT INTO calvex_dict (code, name, folder, notavail) VALUES ('F1', 'Папка', 1, 0), "
                             "('A1', 'Яблоки', 0, 0), ('B1', 'Бананы', 0, 0), ('C1', 'Вишня', 0, 1)"),
                 std::string("DELETE FROM sprtabs WHERE code = 'CVD'"),
                 std::string("INSERT INTO sprtabs (code, header, t_key) VALUES ('CVD', 'calvex_dict', 'code')"),
                 std::string("DELETE FROM username WHERE code = '" + user + "'"),
                 std::string("INSERT INTO username (code, group_) VALUES ('" + user + "', 'G''1')"),
                 std::string("DELETE FROM userprop"),
                 std::string("DELETE FROM param WHERE param IN ('DEFAULTVIEWPOINT', 'CONTEXT_CVD', 'TREE_CVD')"),
                 std::string("DELETE FROM sprtree WHERE code = 'T''1'"),
                 std::string("DELETE FROM spectree WHERE code = 'T''1'"),
             })
            ASSERT_TRUE(admin.Run(sql).ok) << sql;
        ASSERT_TRUE(m_host.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog));
        // Built only now because it needs the handle of a connection that is already open.
        m_source = std::make_unique<CDataSource>(m_host.GetHandle());
        ASSERT_TRUE(m_source->IsBound()) << m_source->GetErrorText().GetText();
    }
    // The codes and names of the rows, "code name" each.
    static std::vector<std::string> Rows(CTable& table)
    {
        std::vector<std::string> rows;
        // Takes its argument by value because trimming changes the string in place.
        auto trimmed = [](CString text) {
            text.TrimLeft();
            text.TrimRight();
            return std::string(text.GetText());
        };
        // Leaves the table at its end, so a caller that wants the rows again has to go back to the
        // top.
        for (table.GoTop(); !table.IsEof(); table.Skip(1))
            rows.push_back(trimmed(table.GetFieldText(0)) + " " + trimmed(table.GetFieldText(1)));
        return rows;
    }
    // The query with every run of white space made one blank.
    std::string Query() const
    {
        std::string out;
        // White space is copied only when something precedes it and the last character kept is not
        // a blank, so a leading run vanishes and an inner one shrinks to a single blank. A
        // trailing run would still leave one. The casts matter because isspace is undefined for
        // negative values, which Cyrillic bytes are where char is signed.
        for (const char* p = m_source->m_folderQuery.GetText(); *p; ++p)
            if (!std::isspace(static_cast<unsigned char>(*p)) || (!out.empty() && out.back() != ' '))
                out += std::isspace(static_cast<unsigned char>(*p)) ? ' ' : *p;
        return out;
    }
    // Fixes the arguments the tests share. "000" is the code of the extra empty row, which is
    // added only when emptyText is given. An evaluator is needed once the tree has folder
    // conditions.
    bool Build(CTable& table, const char* emptyText = "", void* evaluator = nullptr)
    {
        return m_source->BuildFolderTree("T01", "CVD", "01", false, emptyText, "000", "", "", "", evaluator, &table,
                                         nullptr);
    }
    // Must stay declared before m_source: members are destroyed in reverse order, so the source
    // goes first and the borrowed handle is still valid then.
    CDatabase m_host;
    std::unique_ptr<CDataSource> m_source;
};

TEST_F(CalvexFolderTree, WithoutAViewpointEveryAvailableItemIsListed)
{
    CTable table;
    ASSERT_TRUE(Build(table, "(нет)")) << m_source->GetErrorText().GetText();
    // The stored query keeps SQL Server syntax such as CONVERT(bit, 0), although it runs on
    // PostgreSQL here.
    EXPECT_EQ(Query(), "SELECT code AS code, name AS name, CONVERT(bit, 0) AS mark, identity_column FROM calvex_dict s "
                       "WHERE folder = 0 AND notavail= 0 ORDER BY name");
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"B1 Бананы", "A1 Яблоки", "000 (нет)"}))
        << "folders and unavailable items left out; the empty row after the query's";

    // The user's NOTAVAIL shows unavailable items; a condition and an order
    // of the caller's are kept as they are.
    testsupport::OdbcSession admin(testsupport::PgConnect());
    // The property is stored for the connected user, whose name the next build has to look up.
    ASSERT_TRUE(admin
                    .Run("INSERT INTO userprop (user_, prop_, value_) VALUES ('" + testsupport::Postgres().user +
                         "', 'NOTAVAIL', '1')")
                    .ok);
    CDataCursor cursor;
    ASSERT_TRUE(m_source->BuildFolderTree("T01", "CVD", "01", false, "", "", "code DESC", "code <> 'B1'", "", nullptr,
                                          nullptr, &cursor))
        << m_source->GetErrorText().GetText();
    // The notavail test is gone, and the caller's condition has its own parentheses, so an OR
    // inside it could not weaken the folder test.
    EXPECT_EQ(Query(), "SELECT code AS code, name AS name, CONVERT(bit, 0) AS mark, identity_column FROM calvex_dict s "
                       "WHERE ( folder = 0 ) AND ( code <> 'B1' ) ORDER BY code DESC");
    // A1 and C1 remain: F1 is a folder and B1 is excluded by the condition.
    EXPECT_EQ(cursor.GetRecordCount(), 2);
}

TEST_F(CalvexFolderTree, AViewpointsTreeFiltersTheItemsAndItsTextsAreEscaped)
{
    testsupport::OdbcSession admin(testsupport::PgConnect());
    // The param rows name a default viewpoint, a context and the tree T'1 for this dictionary.
    // Viewpoint and tree both contain an apostrophe. The tree gets A1 alone, through a SELECT
    // because its identity value is assigned by the database.
    for (const char* sql : {
             "INSERT INTO param (param, value) VALUES ('DEFAULTVIEWPOINT', 'V''P'), ('CONTEXT_CVD', 'Ctx'), "
             "('TREE_CVD', 'T''1')",
             "INSERT INTO sprtree (code, f_folderperm) VALUES ('T''1', 0)",
             "INSERT INTO spectree (code, ic, folder) SELECT 'T''1', identity_column, 0 FROM calvex_dict "
             "WHERE code = 'A1'",
         })
        ASSERT_TRUE(admin.Run(sql).ok) << sql;
    CTable table;
    ASSERT_TRUE(Build(table)) << m_source->GetErrorText().GetText();
    // An item passes in one of two ways: the tree lists it, or the tree has an fother entry that
    // the user's group may view and the item is not itself listed under this dictionary. The tree
    // code and the group appear with doubled apostrophes throughout.
    EXPECT_EQ(Query(),
              "SELECT code AS code, name AS name, CONVERT(bit, 0) AS mark, identity_column FROM calvex_dict s WHERE "
              "folder = 0 AND notavail= 0 AND (identity_column IN (SELECT ic FROM spectree WHERE code= 'T''1') OR "
              "(EXISTS(SELECT * FROM spectree s2 WHERE code= 'T''1' AND fother = 1 AND ISNULL((SELECT "
              "MAX(CONVERT(int, viewitems)) FROM spectree_acc WHERE (ic = s2.identity_column OR ic = 0) AND "
              "usergroup='G''1'), 0) = 1) AND NOT EXISTS(SELECT * FROM spectree WHERE code='T''1' AND ic= "
              "s.identity_column AND objtype= 'SPR' AND objcode= 'CVD' AND folder= 0))) ORDER BY name");
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"A1 Яблоки"})) << "only the item the tree holds";

    // With folder rights, the folder must be one the user's group sees.
    ASSERT_TRUE(admin.Run("UPDATE sprtree SET f_folderperm = 1 WHERE code = 'T''1'").ok);
    // Reuses the table that already holds A1; the new result has to replace the old rows.
    ASSERT_TRUE(Build(table)) << m_source->GetErrorText().GetText();
    EXPECT_NE(Query().find("code= 'T''1' AND parent IN (SELECT ic FROM spectree_acc WHERE code= 'T''1' AND "
                           "usergroup='G''1' AND viewitems = 1))"),
              std::string::npos)
        << Query();
    // The test grants the group nothing in spectree_acc, so no parent folder qualifies and even A1
    // drops out.
    EXPECT_TRUE(Rows(table).empty());

    // A folder with a condition keeps only the items that meet it.
    ASSERT_TRUE(admin.Run("UPDATE sprtree SET f_folderperm = 0 WHERE code = 'T''1'").ok);
    // The conditions are script expressions, not SQL. A1 is the only item in the tree, so the
    // first condition keeps it and the second leaves nothing; B1 has the matching name but is not
    // in the tree.
    for (const auto& [condition, rows] : std::vector<std::pair<const char*, std::vector<std::string>>>{
             {"NAME == \"Яблоки\"", {"A1 Яблоки"}}, {"NAME == \"Бананы\"", {}}}) {
        // Removes the previous round's folder, whose condition would otherwise still apply.
        ASSERT_TRUE(admin.Run("DELETE FROM spectree WHERE code = 'T''1' AND folder = 1").ok);
        // The condition is pasted into the literal as it is, which works because it contains
        // double quotes but no apostrophe.
        ASSERT_TRUE(admin
                        .Run(std::string("INSERT INTO spectree (code, ic, folder, cond_ex) VALUES ('T''1', 0, 1, '") +
                             condition + "')")
                        .ok);
        // A new evaluator for each round, so no variables carry over from one condition to the
        // next.
        CEvaluate evaluator;
        CTable filtered;
        ASSERT_TRUE(Build(filtered, "", &evaluator)) << m_source->GetErrorText().GetText();
        EXPECT_EQ(Rows(filtered), rows) << condition << "\n" << Query();
        // Shows that the folder clause was joined with AND to the other filters, which the empty
        // second result alone would not prove.
        EXPECT_NE(Query().find(") AND (( ( SELECT parent FROM spectree"), std::string::npos) << Query();
    }

    // A failed read says which statement failed.
    ASSERT_TRUE(admin.Run("DELETE FROM sprtree WHERE code = 'T''1'").ok);
    // With its table renamed, the item query itself has to fail.
    ASSERT_TRUE(admin.Run("ALTER TABLE calvex_dict RENAME TO calvex_dict_gone").ok);
    EXPECT_FALSE(Build(table));
    EXPECT_TRUE(m_source->HasError());
    EXPECT_NE(std::string(m_source->GetErrorText().GetText()).find("calvex_dict"), std::string::npos);
    // The fixture drops only calvex_dict, so the renamed table must go here; if it stayed, the
    // rename would fail on the next run.
    admin.Run("DROP TABLE IF EXISTS calvex_dict_gone");
}

}  // namespace
