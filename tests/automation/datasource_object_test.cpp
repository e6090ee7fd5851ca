// The data source object and the data cursor object's SQL members on the
// test PostgreSQL cluster: connecting by the driver template and by a DSN,
// queries on a branch into a value or a cursor object (rolled back on
// request), gathering one query from two branch databases, loading,
// sorting and filtering a cursor and uploading it in batches, checked with
// psql.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "automation/datacursorobject.h"
#include "automation/datasourceobject.h"
#include "automation/factory.h"
#include "automation/object.h"
#include "core/value/oleobject.h"
#include "datasource/datasource.h"
#include "script/evaluate.h"
#include "script/interp_helpers.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

using testsupport::OdbcSession;

// ASSERT_TRUE leaves only this helper, so a failed statement is recorded but the caller carries on
// with its next one.
void Exec(OdbcSession& s, const std::string& sql)
{
    const auto r = s.Run(sql);
    ASSERT_TRUE(r.ok) << sql << ": " << r.error;
}

struct SourceWorld {
    std::string socketFolder;  // a server name that reaches the cluster
    std::string branchFolder;  // another name of it: the branches' server
    std::string dsn = "TavroCursorDsn";
};

// A folder whose socket entry leads to the cluster: a server name without
// port.
std::string SocketFolder()
{
    const testsupport::PgCluster& pg = testsupport::Postgres();
    const std::string folder = testsupport::TempDir();
    // The PostgreSQL client library takes a host that begins with a slash as a folder of sockets
    // and looks there for the default port 5432. The link under that name leads to the cluster's
    // real port, so the folder alone works as a server name.
    EXPECT_EQ(symlink((pg.dir + "/.s.PGSQL." + pg.port).c_str(), (folder + "/.s.PGSQL.5432").c_str()), 0);
    return folder;
}

std::string ConnectTo(const std::string& database)
{
    const testsupport::PgCluster& pg = testsupport::Postgres();
    return std::string("DRIVER={") + testsupport::kPgDriverAlias + "};SERVER=127.0.0.1;PORT=" + pg.port +
           ";DATABASE=" + database + ";UID=" + pg.user + ";PWD=" + pg.password;
}

// Once per program: the driver name of the SQL Server template and a DSN
// lead to the PostgreSQL driver; the main database (branch H01) and two
// branch databases i73_b1 and i73_b2 (B1, B2, on a server of another name)
// hold receipts.
const SourceWorld& World()
{
    static SourceWorld world;
    static bool done = false;
    if (done)
        return world;
    // Set before the work starts, so a setup that fails is not tried again by the next test, which
    // gets the world as far as it was filled.
    done = true;
    // Both environment variables read below have to be set by now, since a std::string cannot be
    // made from a null pointer.
    testsupport::UseTestOdbcIni();
    const testsupport::PgCluster& pg = testsupport::Postgres();
    const std::string ini = std::getenv("ODBCSYSINI");
    // Opened for appending, so the entries already in the file stay. The temporary stream closes
    // at the end of the statement, which puts the text on disk before the first connection reads
    // it.
    std::ofstream(ini + "/odbcinst.ini", std::ios::app)
        << "\n[SQL SERVER]\nDriver=" << testsupport::kPgDriverPath << "\nDebug=0\nCommLog=0\n";
    std::ofstream(std::getenv("ODBCINI"), std::ios::app)
        << "\n[" << world.dsn << "]\nDriver=" << testsupport::kPgDriverAlias << "\nServername=" << pg.host
        << "\nPort=" << pg.port << "\nDatabase=" << pg.database << "\n";
    world.socketFolder = SocketFolder();
    world.branchFolder = SocketFolder();
    {
        OdbcSession main(testsupport::PgConnect());
        for (const char* db : {"i73_b1", "i73_b2"}) {
            // Databases left by an earlier run are dropped first. PostgreSQL refuses CREATE
            // DATABASE inside a transaction block, so these statements must run one by one on
            // their own.
            Exec(main, std::string("DROP DATABASE IF EXISTS ") + db);
            Exec(main, std::string("CREATE DATABASE ") + db);
        }
    }

    // The numbers tell the databases apart: 1 and 2 are at home, 11 to 13 in B1, 21 and 22 in B2.
    // Анна and анна differ only in case, and Вера occurs in both branches, which the aggregate
    // query of the gathering test relies on.
    struct Branch {
        const char* code;
        std::string connect;
        const char* rows;
    } branches[] = {
        {"H01", testsupport::PgConnect(), "(1, 10.5, 'Анна'), (2, 20, 'Борис')"},
        {"B1", ConnectTo("i73_b1"), "(11, 1, 'Анна'), (12, 2, 'Вера'), (13, 3, 'анна')"},
        {"B2", ConnectTo("i73_b2"), "(21, 100, 'Борис'), (22, 200, 'Вера')"},
    };
    for (const Branch& b : branches) {
        OdbcSession s(b.connect);
        EXPECT_TRUE(s.connected()) << b.code << " " << s.error();
        // Only the home database is given a branch code in param; the connection test expects it
        // back as ds.branch.
        if (std::string(b.code) == "H01") {
            Exec(s, "DELETE FROM param WHERE param = 'branchcode'");
            Exec(s, "INSERT INTO param (param, value) VALUES ('branchcode', 'H01')");
        }
        Exec(s, "DROP TABLE IF EXISTS receipts");
        Exec(s, "CREATE TABLE receipts (num integer, amount double precision, cashier varchar(20))");
        Exec(s, std::string("INSERT INTO receipts VALUES ") + b.rows);
    }
    OdbcSession main(testsupport::PgConnect());
    Exec(main, "DELETE FROM sprbranch");
    // Queries for B1 and B2 find their server and database through these rows. Both use the second
    // folder, so the branches appear under a server name other than the home database's.
    Exec(main, "INSERT INTO sprbranch (code, localserver, dbase, remoteserver, remotebase, f_online) VALUES ('B1', '" +
                   world.branchFolder + "', 'i73_b1', '', '', 0), ('B2', '" + world.branchFolder +
                   "', 'i73_b2', '', '', 0)");
    Exec(main, "DROP TABLE IF EXISTS i73_log");
    Exec(main, "CREATE TABLE i73_log (n integer)");
    Exec(main, "DROP TABLE IF EXISTS i73_gather");
    Exec(main, "CREATE TABLE i73_gather (cashier varchar(20), amount double precision)");
    return world;
}

// psql's rows of a query on the cluster's database, "|" between columns.
std::string Psql(const std::string& sql)
{
    const testsupport::PgCluster& pg = testsupport::Postgres();
    // The statement stands between double quotes in a shell command, so it must not contain double
    // quotes, dollar signs or backquotes. The output is asked for in WIN1251 because it is
    // compared byte by byte with the evaluator's text. The options leave bare rows without
    // headings, padding or startup settings.
    const std::string command = "PGPASSWORD='" + pg.password + "' PGCLIENTENCODING=WIN1251 " +
                                "/usr/lib/postgresql/15/bin/psql -q -X -A -t -h " + pg.host + " -p " + pg.port +
                                " -U " + pg.user + " -d " + pg.database + " -c \"" + sql + "\"";
    std::string out;
    // If the shell cannot be started the result is an empty text, which the callers' comparisons
    // then show as a mismatch.
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

// Every test begins with the script variable ds connected to the home database through the server
// name without a port. O holds the root object from which scripts create further sources and
// cursors.
class ScriptedSource : public ::testing::Test {
protected:
    void SetUp() override
    {
        // World comes first: the driver entry, the socket folder and the tables have to exist
        // before the script below connects.
        const SourceWorld& w = World();
        const testsupport::PgCluster& pg = testsupport::Postgres();
        ev.EnsureErrorLog();
        void* made = nullptr;
        ASSERT_EQ(ObjectFactory(IID_IObject, &made), S_OK);
        root = static_cast<IObject*>(static_cast<IDispatch*>(made));
        CEvalValue value;
        SetEvalDispatch(&value, root);
        ev.SetVariable("O", &value);
        const std::string script = "ds = o.createobject('ИСТОЧНИКДАННЫХ'); ds.servername = '" + w.socketFolder +
                                   "'; ds.database = '" + pg.database + "'; ds.username = '" + pg.user +
                                   "'; ds.password = '" + pg.password + "'; ds.connect()";
        ASSERT_EQ(Eval(ev, script.c_str()), "11:Истина") << Eval(ev, "ds.errorstring");
    }
    void TearDown() override
    {
        // The script's sources and cursors are released before the root object. A test that stores
        // an object under another name should add it here.
        for (const char* name : {"O", "DS", "D2", "D3", "C", "D", "N", "S"})
            ev.RemoveVariable(name);
        root->Release();
    }

    CEvaluate ev;
    IObject* root = nullptr;
};

TEST_F(ScriptedSource, ConnectsByTemplateAndByDsnAndKeepsPasswordsOutOfTexts)
{
    const testsupport::PgCluster& pg = testsupport::Postgres();
    EXPECT_EQ(Eval(ev, "ds.branch"), "30:H01");
    EXPECT_EQ(Eval(ev, "ds.errorcode"), "3:0");
    EXPECT_EQ(Eval(ev, "ds.connect('', '', '', -1)"), "11:Истина") << "the stored settings";
    EXPECT_EQ(Eval(ev, "ds.sourcetype"), "3:0");

    // The database is set as a property beforehand, because the connect call carries just the DSN,
    // the user, the password and the kind of source.
    const std::string dsn = "d2 = o.createobject('DATASOURCE'); d2.database = '" + pg.database + "'; d2.connect('" +
                            World().dsn + "', '" + pg.user + "', '" + pg.password + "', 3)";
    EXPECT_EQ(Eval(ev, dsn.c_str()), "11:Истина") << Eval(ev, "d2.errorstring");
    // COUNT gives a bigint in PostgreSQL; the cast makes it an integer, so the answer has the type
    // number 3. The home table has two receipts.
    EXPECT_EQ(Eval(ev, "d2.query('H01', 'SELECT CAST(COUNT(*) AS integer) FROM receipts')"), "3:2");

    // Over TCP the cluster asks for the password.
    const std::string wrong = "d3 = o.createobject('DATASOURCE'); d3.database = '" + pg.database + "'; d3.connect('" +
                              World().dsn + "', '" + pg.user + "', 'Secret-77;x', 3)";
    EXPECT_EQ(Eval(ev, wrong.c_str()), "11:Ложь");
    EXPECT_EQ(Eval(ev, "d3.errorcode"), "3:1");
    const std::string text = Eval(ev, "d3.errorstring");
    // More than four characters rules out both an empty text, "30:", and the answer "fail".
    EXPECT_GT(text.size(), 4u);
    // Only the part before the semicolon is searched for, so a password cut off at the separator
    // would be found too.
    EXPECT_EQ(text.find("Secret-77"), std::string::npos) << text;
    EXPECT_EQ(Eval(ev, "d3.password"), "30:Secret-77;x") << "scripts read it back";

    // A server name with a colon is split into the host shop-db and the port 1455.
    EXPECT_EQ(Eval(ev, "d3.servername = 'shop-db:1455'; d3.host + STR(d3.port, 4)"), "30:shop-db1455");
    // Assigning branch and host changes nothing: the branch of this source, which never connected,
    // stays empty and the host is still the one from servername.
    EXPECT_EQ(Eval(ev, "d3.branch = 'X'; d3.host = 'y'; d3.branch + d3.host"), "30:shop-db");
    EXPECT_EQ(Eval(ev, "d3.database = 5"), "fail");
    EXPECT_EQ(Eval(ev, "d3.connect(1)"), "fail");
}

TEST_F(ScriptedSource, QueriesReadAValueAFieldOrFillACursor)
{
    EXPECT_EQ(Eval(ev, "ds.query('H01', 'SELECT 40 + 2 AS n')"), "3:42");
    // The branch code is matched without case, and a text as third argument names the column to
    // read. With an empty text the first column is taken, as the next check shows.
    EXPECT_EQ(Eval(ev, "ds.query('h01', \"SELECT 1 AS a, 'x' AS b\", 'b')"), "30:x");
    EXPECT_EQ(Eval(ev, "ds.query('B1', 'SELECT cashier FROM receipts ORDER BY num', '')"), "30:Анна");
    EXPECT_EQ(Eval(ev, "c = o.createobject('КУРСОР'); ds.query('B2', 'SELECT num, amount FROM receipts', c)"),
              "11:Истина");
    // Two rows and two columns give "22".
    EXPECT_EQ(Eval(ev, "STR(c.reccount(), 1) + STR(c.fcount(), 1)"), "30:22");
    // An integer in this place makes the query answer false, while a wrong number of arguments
    // below fails the whole script call.
    EXPECT_EQ(Eval(ev, "ds.query('B2', 'SELECT 1', 5)"), "11:Ложь") << "an integer third argument";
    EXPECT_EQ(Eval(ev, "ds.query('B2')"), "fail");
    EXPECT_EQ(Eval(ev, "ds.query('B2', 'SELECT 1', c, 1, 2)"), "fail");
    EXPECT_EQ(Eval(ev, "ds.query('B2', 'SELECT 1', o)"), "11:Истина") << "a temporary cursor";

    // The rollback flag undoes a failed statement's transaction; a query
    // that succeeds keeps its work.
    EXPECT_EQ(Eval(ev, "ds.query('H01', 'INSERT INTO i73_log (n) VALUES (5) RETURNING n', c, 1 == 1) && "
                       "c.reccount() == 1"),
              "11:Истина");
    EXPECT_EQ(Eval(ev, "ds.query('H01', 'SELECT CAST(COUNT(*) AS integer) FROM i73_log')"), "3:1");
    // The division by zero makes the server reject the statement, which is the case the rollback
    // flag is for.
    EXPECT_EQ(Eval(ev, "ds.query('H01', 'INSERT INTO i73_log (n) VALUES (NULL::text::integer + 1/0)', c, 1 == 1)"),
              "11:Ложь");
    // After an error inside a transaction PostgreSQL refuses further statements until a rollback.
    // An answer here, still 1, shows that the connection was cleaned up and that nothing was
    // added.
    EXPECT_EQ(Eval(ev, "ds.query('H01', 'SELECT CAST(COUNT(*) AS integer) FROM i73_log')"), "3:1")
        << "the connection works on";

    // A failure: false, and the data source's flag and text.
    EXPECT_EQ(Eval(ev, "ds.query('B1', 'SELECT * FROM no_such_receipts', c)"), "11:Ложь");
    EXPECT_EQ(Eval(ev, "ds.errorcode"), "3:1") << "the data source's flag, not the call's status";
    EXPECT_NE(Eval(ev, "ds.errorstring").find("no_such_receipts"), std::string::npos);
}

TEST_F(ScriptedSource, GathersOneQueryFromTwoBranches)
{
    EXPECT_EQ(Eval(ev, "c = o.createobject('КУРСОР'); ds.datacollecting('B1, B2', "
                       "'SELECT num, amount, cashier FROM receipts', c)"),
              "11:Истина")
        << Eval(ev, "ds.errorstring");
    // Three rows from B1 and two from B2 end up in one cursor.
    EXPECT_EQ(Eval(ev, "c.reccount()"), "3:5");
    // The order in which the branches deliver is not relied on: after sorting, the smallest
    // number, 11, is on top.
    EXPECT_EQ(Eval(ev, "c.sort('num'); c.gotop(); STR(c.num, 2) + c.cashier"), "30:11Анна");
    // A space separates branch codes as well as a comma does. Zero stands for no cursor, while
    // another number is refused.
    EXPECT_EQ(Eval(ev, "ds.datacollecting('B1 B2', 'SELECT 1', 0)"), "11:Истина") << "into a temporary cursor";
    EXPECT_EQ(Eval(ev, "ds.datacollecting('B1', 'SELECT 1', 7)"), "fail") << "neither an object nor zero";

    // Gathered in a table of the home database, then the aggregate query.
    EXPECT_EQ(Eval(ev, "ds.datacollecting('B1,B2', 'SELECT cashier, amount FROM receipts', c, 'i73_gather', "
                       "'SELECT cashier AS who, SUM(amount) AS total FROM i73_gather GROUP BY cashier ORDER BY 2')"),
              "11:Истина")
        << Eval(ev, "ds.errorstring");
    // Sorted by total: Анна 1, анна 3, Борис 100, and Вера with 2 from B1 and 200 from B2, making
    // 202. The grouping is done by the server and keeps the two spellings of Анна apart.
    EXPECT_EQ(Eval(ev, "c.gotop(); s = ''; WHILE (!c.eof()) { s += c.who + STR(c.total, 3) + ' '; c.skip(); } s"),
              "30:Анна1 анна3 Борис100 Вера202 ");

    // B9 has no entry in sprbranch, but the reported text must still name the table missing in B1.
    EXPECT_EQ(Eval(ev, "ds.datacollecting('B1, B9', 'SELECT * FROM no_such_receipts', c)"), "11:Ложь");
    EXPECT_NE(Eval(ev, "ds.errorstring").find("no_such_receipts"), std::string::npos);
    EXPECT_EQ(Eval(ev, "ds.datacollecting(' ', 'SELECT 1', c)"), "11:Ложь");
}

TEST_F(ScriptedSource, CodeListsFromSources)
{
    // The list is given as text: each code and name pair becomes one row, so two pairs make two
    // rows.
    EXPECT_EQ(Eval(ev, "c = o.createobject('КУРСОР'); "
                       "ds.fillsourcelist('', 4, 'code=001;name=Первый;code=002;name=Второй;', '', c)"),
              "11:Истина");
    EXPECT_EQ(Eval(ev, "c.reccount()"), "3:2");
    EXPECT_EQ(Eval(ev, "ds.fillsourcelist('', 1, 'code=001;name=x;', '', c)"), "11:Ложь");
    EXPECT_EQ(Eval(ev, "ds.fillsourcelist('', 4, 'code=001;name=x;')"), "fail");
    // The tenth argument has to be an object to fill, so a number fails the call before the
    // dictionary's name matters.
    EXPECT_EQ(Eval(ev, "ds.filllistfromspr('H01', 'no_dictionary', '', 0, '', '', '', '', '', 5)"), "fail");
}

TEST_F(ScriptedSource, CursorsLoadSortFilterAndUploadInBatches)
{
    OdbcSession s(testsupport::PgConnect());
    Exec(s, "DROP TABLE IF EXISTS i73_rows");
    Exec(s, "CREATE TABLE i73_rows (k integer, name varchar(30), price double precision, sold timestamp)");
    // Each third name begins with Молоко, which makes 1000 of 3000. Prices are multiples of 0.25,
    // which a double holds exactly, and each row gets an hour of its own, so the later text
    // comparisons and the count of distinct times are exact.
    Exec(s, "INSERT INTO i73_rows SELECT g, CASE WHEN g % 3 = 0 THEN 'Молоко ' ELSE 'хлеб ' END || g, "
            "g * 0.25, TIMESTAMP '2024-05-01 08:00' + g * INTERVAL '1 hour' FROM generate_series(1, 3000) g");
    Exec(s, "DROP TABLE IF EXISTS i73_upload");
    // The serial column records the order in which rows arrive, so the uploaded order can be
    // checked afterwards.
    Exec(s, "CREATE TABLE i73_upload (seq serial, k integer, name varchar(30), price double precision, "
            "sold timestamp)");

    EXPECT_EQ(Eval(ev, "c = o.createobject('КУРСОР'); c.sqlload('SELECT k, name, price, sold FROM i73_rows', ds)"),
              "11:Истина");
    EXPECT_EQ(Eval(ev, "c.reccount()"), "3:3000");
    // sqldownload appends to the rows already loaded, 3000 plus 10, and accepts a query with fewer
    // columns. sqlload replaces the contents, as the field counts below show.
    EXPECT_EQ(Eval(ev, "c.sqldownload('SELECT k, name FROM i73_rows WHERE k <= 10', ds); c.reccount()"), "3:3010");
    // The fourth argument lists fields to leave out, the third, used in the next check, the ones
    // to keep.
    EXPECT_EQ(Eval(ev, "c.sqlload('SELECT k, name, price, sold FROM i73_rows', ds, '', 'sold'); c.fcount()"), "3:3");
    EXPECT_EQ(Eval(ev, "c.sqlload('SELECT k, name, price, sold FROM i73_rows', ds, 'k price'); c.getfields()"),
              "30:k,price");
    EXPECT_EQ(Eval(ev, "c.sqlload('SELECT k FROM i73_rows', o)"), "fail") << "not a data source";
    EXPECT_EQ(Eval(ev, "c.sqlload('SELECT k FROM no_such_rows', ds)"), "11:Ложь");
    EXPECT_NE(Eval(ev, "c.errorsql").find("no_such_rows"), std::string::npos);
    EXPECT_NE(Eval(ev, "c.error").find("no_such_rows"), std::string::npos);

    ASSERT_EQ(Eval(ev, "c.sqlload('SELECT k, name, price, sold FROM i73_rows', ds)"), "11:Истина");
    // Sorted by name without case, then the milk only, then searched.
    EXPECT_EQ(Eval(ev, "c.sort('name'); c.addfilter('name', 2, 0, 'МОЛОКО', '', 0); c.reccount()"), "3:1000");
    // Names are ordered as texts, not by number. 1000 and 1001 are not multiples of 3, so "Молоко
    // 1002" is the smallest, ahead of "Молоко 102" and "Молоко 3".
    EXPECT_EQ(Eval(ev, "c.gotop(); c.name"), "30:Молоко 1002");
    EXPECT_EQ(Eval(ev, "c.locate('k', '2997') && c.k == 2997 && c.recno() > 0"), "11:Истина");

    // The result must not depend on the batch size, so three settings are tried against the same
    // expected rows.
    for (const char* batch : {"-1", "65536", "1048576"}) {
        SCOPED_TRACE(batch);
        // TRUNCATE leaves the serial counter running, which does no harm: the check needs growing
        // numbers, not numbers that start at 1.
        Exec(s, "TRUNCATE i73_upload");
        const std::string upload = std::string("c.sqlupload('i73_upload', ds, ") + batch + ") && c.eof()";
        EXPECT_EQ(Eval(ev, upload.c_str()), "11:Истина") << Eval(ev, "c.error");
        // psql prints the table in upload order: the cursor's rows in its
        // order.
        std::string expected;
        // The upload leaves the cursor at eof, so it has to go back to the top before the rows are
        // read again.
        ASSERT_EQ(Eval(ev, "c.gotop(); 1"), "3:1");
        for (int k = 0; k < 1000; ++k) {
            // substr(3) cuts off the "30:" type prefix. Row 3, for instance, gives "3|Молоко
            // 3|0.75", and the FM format in the psql query prints the price the same way, without
            // padding.
            expected += Eval(ev, "STR(c.k, 4) + '|' + c.name + '|' + STR(c.price, 6, 2)").substr(3) + "\n";
            Eval(ev, "c.skip()");
        }
        EXPECT_EQ(Psql("SELECT k, name, to_char(price, 'FM9990.00') FROM i73_upload ORDER BY seq"), expected);
        // A thousand distinct times show that each row kept its own hour during the upload.
        EXPECT_EQ(Psql("SELECT COUNT(DISTINCT sold) FROM i73_upload"), "1000\n");
    }
    EXPECT_EQ(Eval(ev, "c.sqlupload('no_such_table', ds)"), "11:Ложь");
    EXPECT_NE(Eval(ev, "c.errorsql").find("no_such_table"), std::string::npos);
}

// Dictionary D07 under the viewpoint VP: its tree TD07 has folder 100,
// whose items must cost more than the limit its script reads from the
// database.
void MakeGoodsTree(OdbcSession& s)
{
    // The folder's script sets LIMIT to 10 by a query, so of its items C with price 5 is dropped
    // and D with 50 stays. O costs 1 but lies outside the folder and is not held to the limit.
    // Each insert follows a delete or a new table, so the function can run again for each test.
    for (const char* sql : {
             "DROP TABLE IF EXISTS d07_goods",
             "CREATE TABLE d07_goods (identity_column int, code varchar(10), name varchar(20), price int, "
             "folder int NOT NULL DEFAULT 0, notavail int NOT NULL DEFAULT 0)",
             "INSERT INTO d07_goods (identity_column, code, name, price) VALUES (1, 'C', 'дешёвый', 5), "
             "(2, 'D', 'дорогой', 50), (3, 'O', 'другой', 1)",
             "DELETE FROM sprtabs WHERE code = 'D07'",
             "INSERT INTO sprtabs (code, header, t_key) VALUES ('D07', 'd07_goods', 'code')",
             "DELETE FROM param WHERE param IN ('DEFAULTVIEWPOINT', 'CONTEXT_D07', 'TREE_D07')",
             "INSERT INTO param (param, value) VALUES ('DEFAULTVIEWPOINT', 'VP'), ('CONTEXT_D07', 'C1'), "
             "('TREE_D07', 'TD07')",
             "DELETE FROM sprtree WHERE code = 'TD07'",
             "INSERT INTO sprtree (code, f_folderperm) VALUES ('TD07', 0)",
             "DELETE FROM spectree WHERE code = 'TD07'",
             "INSERT INTO spectree (identity_column, code, ic, parent, folder, cond_ex, read_txt, objtype, objcode, "
             "fother) VALUES (700, 'TD07', 100, 0, 1, 'PRICE > LIMIT', 'LIMIT = QUERY(\"SELECT 10\")', '', '', 0), "
             "(701, 'TD07', 1, 100, 0, '', '', '', '', 0), (702, 'TD07', 2, 100, 0, '', '', '', '', 0), "
             "(703, 'TD07', 3, 0, 0, '', '', '', '', 0)",
         })
        Exec(s, sql);
    const testsupport::PgCluster& pg = testsupport::Postgres();
    Exec(s, "DELETE FROM username WHERE code = '" + pg.user + "'");
    Exec(s, "INSERT INTO username (code, group_) VALUES ('" + pg.user + "', 'G')");
}

}  // namespace

TEST_F(ScriptedSource, AnAttachedSourceFillsListsWithItsDatabase)
{
    OdbcSession s(testsupport::PgConnect());
    MakeGoodsTree(s);
    const testsupport::PgCluster& pg = testsupport::Postgres();
    // The port travels inside the server text as a further connection string key, so the source
    // reaches the cluster over its own port.
    const std::string server = pg.host + ";PORT=" + pg.port;
    CDataSource source(server.c_str(), pg.database.c_str(), pg.user.c_str(), pg.password.c_str(), 1,
                       testsupport::kPgDriverAlias);
    ASSERT_TRUE(source.IsBound()) << source.GetErrorText().GetText();
    void* made = nullptr;
    ASSERT_EQ(ObjectFactory(IID_IDataSource, &made), S_OK);
    auto* object = static_cast<CoIDataSource*>(static_cast<IObject*>(static_cast<IDispatch*>(made)));
    // The object only borrows source, which lives on this test's stack.
    object->AttachDataSource(&source);
    ASSERT_NE(object->GetEvaluator(), nullptr);
    EXPECT_EQ(object->GetEvaluator()->m_database, source.GetDatabase());
    CEvalValue value;
    SetEvalDispatch(&value, object);
    ev.SetVariable("D", &value);
    // From here on the script variable D keeps the object alive, and the plain pointer used below
    // depends on it.
    object->Release();

    EXPECT_EQ(Eval(ev, "c = o.createobject('КУРСОР'); d.filllistfromspr('H01', 'D07', '01', 0, 'все', '*', '', '', "
                       "'', c)"),
              "11:Истина")
        << Eval(ev, "d.errorstring");
    // C fails the folder's condition, which proves that its script reached the database. D and O
    // remain, followed by the extra row with the code * that the call asked for.
    EXPECT_EQ(Eval(ev, "c.gotop(); s = ''; WHILE (!c.eof()) { s += ALLTRIM(c.code) + ' '; c.skip(); } s"), "30:D O * ");
    // A condition of the caller's narrows the list further.
    EXPECT_EQ(Eval(ev, "d.filllistfromspr('H01', 'D07', '01', 0, '', '', 'code', 'price > 1', '', c)"), "11:Истина");
    // The caller's condition removes O, whose price is 1, and no extra row was requested, so D is
    // the single row.
    EXPECT_EQ(Eval(ev, "c.gotop(); c.code + STR(c.reccount(), 1)"), "30:D1");

    // Detached again (a null source): no database.
    object->AttachDataSource(nullptr);
    EXPECT_EQ(object->GetEvaluator()->m_database, nullptr);
    // These settings live in the shared home database, so they are removed for the tests that
    // follow.
    Exec(s, "DELETE FROM param WHERE param IN ('DEFAULTVIEWPOINT', 'CONTEXT_D07', 'TREE_D07')");
}

// A source a script made and connected runs its folder conditions on its
// own database, as an attached one does.
TEST_F(ScriptedSource, AConnectedSourceFillsListsWithItsDatabase)
{
    OdbcSession s(testsupport::PgConnect());
    MakeGoodsTree(s);
    // The expected list is the same as for an attached source. It would differ if the folder's
    // script had no database to read its limit from.
    EXPECT_EQ(Eval(ev, "c = o.createobject('КУРСОР'); ds.filllistfromspr('H01', 'D07', '01', 0, 'все', '*', '', '', "
                       "'', c)"),
              "11:Истина")
        << Eval(ev, "ds.errorstring");
    EXPECT_EQ(Eval(ev, "c.gotop(); s = ''; WHILE (!c.eof()) { s += ALLTRIM(c.code) + ' '; c.skip(); } s"), "30:D O * ");
    // A condition of the caller's narrows the list further.
    EXPECT_EQ(Eval(ev, "ds.filllistfromspr('H01', 'D07', '01', 0, '', '', 'code', 'price > 1', '', c)"), "11:Истина")
        << Eval(ev, "ds.errorstring");
    EXPECT_EQ(Eval(ev, "c.gotop(); c.code + STR(c.reccount(), 1)"), "30:D1");
    Exec(s, "DELETE FROM param WHERE param IN ('DEFAULTVIEWPOINT', 'CONTEXT_D07', 'TREE_D07')");
}

// Connecting again (the stored settings, then other ones) leaves the source
// as able to fill its lists as the first connect did.
TEST_F(ScriptedSource, ASourceConnectedAgainStillFillsLists)
{
    OdbcSession s(testsupport::PgConnect());
    MakeGoodsTree(s);
    // The source is already connected by SetUp, so the first round is its second connection and
    // the second round its third. The list is filled after each one, because a connection replaced
    // underneath would show up in the folder's query.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Eval(ev, "ds.connect('', '', '', -1)"), "11:Истина") << Eval(ev, "ds.errorstring");
        EXPECT_EQ(Eval(ev, "c = o.createobject('КУРСОР'); ds.filllistfromspr('H01', 'D07', '01', 0, 'все', '*', "
                           "'', '', '', c)"),
                  "11:Истина")
            << round << " " << Eval(ev, "ds.errorstring");
        EXPECT_EQ(Eval(ev, "c.gotop(); s = ''; WHILE (!c.eof()) { s += ALLTRIM(c.code) + ' '; c.skip(); } s"),
                  "30:D O * ")
            << round;
    }
    Exec(s, "DELETE FROM param WHERE param IN ('DEFAULTVIEWPOINT', 'CONTEXT_D07', 'TREE_D07')");
}
