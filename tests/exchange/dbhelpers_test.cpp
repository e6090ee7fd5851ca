// The data exchange's database helpers on PostgreSQL: params, branch
// columns, the exchange mode, user properties, the next outgoing file name
// and the error records of failing statements.
#include "exchange/dbhelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/odbc/database.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

// Two connections work side by side: m_db is the one handed to CDBHelpers, while m_sql prepares
// rows and reads results back. A separate session sees only committed changes, so each check
// through Sql also shows that the helper's write was committed. There is no TearDown; leftovers
// stay in the database until the next SetUp deletes them.
class DbHelpersPg : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::UseTestOdbcIni();
        m_connect = testsupport::PgConnect();
        // A fatal failure here leaves SetUp and skips the test body, so m_sql is not used while
        // still null.
        ASSERT_TRUE(m_db.OpenEx(m_connect.c_str(), kOpenNoOdbcDialog)) << m_db.GetErrorText().GetText();
        m_sql = std::make_unique<testsupport::OdbcSession>(m_connect);
        // Cleanup goes by name prefix, so branch codes in these tests must begin with T or q' and
        // params with dbh in either case. A row named otherwise would survive into later runs.
        Sql("DELETE FROM sprbranch WHERE code LIKE 'T%' OR code LIKE 'q''%'");
        Sql("DELETE FROM sprbranchgroups");
        Sql("DELETE FROM param WHERE upper(param) LIKE 'DBH%' OR upper(param) IN ('BRANCHCODE', 'DATABASEVERSION')");
        // ErrorRecords counts this code, so every test starts from zero.
        Sql("DELETE FROM errorlog WHERE code = 'E204'");
    }

    // A failed statement is reported but does not stop the test, since the ASSERT macros cannot be
    // used in a function that returns a value. The caller goes on with whatever rows came back.
    testsupport::Rows Sql(const std::string& sql)
    {
        testsupport::QueryResult r = m_sql->Run(sql);
        EXPECT_TRUE(r.ok) << sql << ": " << r.error;
        return r.rows;
    }
    std::string One(const std::string& sql)
    {
        testsupport::Rows rows = Sql(sql);
        return rows.empty() || rows[0].empty() ? "<none>" : rows[0][0];
    }
    // The texts are pasted into the SQL as they are, so the caller doubles apostrophes: "q''1"
    // stores the code q'1.
    void Branch(const std::string& code, const std::string& path, const std::string& pattern, int counter,
                const std::string& group = "")
    {
        Sql("INSERT INTO sprbranch (code, outpath, outfile, filenum, group_) VALUES ('" + code + "', '" + path +
            "', '" + pattern + "', " + std::to_string(counter) + ", '" + group + "')");
    }
    int Counter(const std::string& code)
    {
        return std::stoi(One("SELECT filenum FROM sprbranch WHERE code = '" + code + "'"));
    }
    int ErrorRecords() { return std::stoi(One("SELECT count(*) FROM errorlog WHERE code = 'E204'")); }

    std::string m_connect;
    CDatabase m_db;
    std::unique_ptr<testsupport::OdbcSession> m_sql;
};

TEST_F(DbHelpersPg, ParamsAreEscapedTrimmedAndReplaced)
{
    CDBHelpers h(&m_db);
    // The helper takes the plain name and does the escaping itself; only the SQL written by hand
    // below doubles the apostrophe. The direct read has no trim, so it shows that the blanks were
    // removed before storing.
    EXPECT_TRUE(h.SetParam("dbh'name", "  value with blanks  "));
    EXPECT_EQ(One("SELECT value FROM param WHERE param = 'dbh''name'"), "value with blanks");
    EXPECT_EQ(std::string(h.GetParam("dbh'name").GetText()), "value with blanks");
    // Setting it again replaces the row.
    EXPECT_TRUE(h.SetParam("dbh'name", "O'Brien"));
    EXPECT_EQ(One("SELECT count(*) FROM param WHERE param = 'dbh''name'"), "1");
    EXPECT_EQ(std::string(h.GetParam("dbh'name").GetText()), "O'Brien");
    // A missing param reads empty without an error record.
    EXPECT_EQ(std::string(h.GetParam("dbh-missing").GetText()), "");
    // The condition is the caller's SQL, added with AND.
    EXPECT_EQ(std::string(h.GetParamWhere("dbh'name", "value LIKE 'O%'").GetText()), "O'Brien");
    // A condition that matches nothing gives an empty value and is not an error, as the count of
    // records below confirms.
    EXPECT_EQ(std::string(h.GetParamWhere("dbh'name", "value LIKE 'X%'").GetText()), "");
    EXPECT_EQ(ErrorRecords(), 0);

    EXPECT_TRUE(h.SetParam("branchcode", " 07 "));
    EXPECT_TRUE(h.SetParam("DATABASEVERSION", "5.12"));
    EXPECT_EQ(std::string(h.GetBranchCode().GetText()), "07");
    EXPECT_EQ(std::string(h.GetDatabaseVersion().GetText()), "5.12");
    Sql("DELETE FROM param WHERE param = 'DATABASEVERSION'");
}

// A name is found whatever its letter case, as the server's collation
// compares it: a site's code under any spelling for every reader (the
// server-side readers too), and setting a param leaves one row of it.
TEST_F(DbHelpersPg, ParamNamesIgnoreLetterCase)
{
    CDBHelpers h(&m_db);
    const struct {
        const char* stored;
        const char* asked;
    } cases[] = {{"BRANCHCODE", "branchcode"}, {"branchcode", "BRANCHCODE"}, {"BranchCode", "branchCODE"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // One row per pass: a spelling left from the previous pass would also match and could
        // answer in place of the one under test.
        Sql("DELETE FROM param WHERE upper(param) = 'BRANCHCODE'");
        // Written past SetParam, so the blanks really are in the table and the "B7" below shows
        // that reading trims too.
        Sql(std::string("INSERT INTO param (param, value) VALUES ('") + c.stored + "', ' B7 ')");
        EXPECT_EQ(std::string(h.GetParam(c.asked).GetText()), "B7");
        EXPECT_EQ(std::string(h.GetBranchCode().GetText()), "B7");
        // The trim belongs to the query, so this checks only that the server function finds the
        // name in another letter case.
        EXPECT_EQ(One(std::string("SELECT trim(fn_paramvalue('") + c.asked + "'))"), "B7");
    }
    Sql("INSERT INTO param (param, value) VALUES ('databaseversion', '9.1')");
    EXPECT_EQ(std::string(h.GetDatabaseVersion().GetText()), "9.1");

    Sql("INSERT INTO param (param, value) VALUES ('DBHCASE', 'old')");
    EXPECT_TRUE(h.SetParam("dbhcase", "new"));
    // Joining every spelling into one string checks the number of rows and their content together:
    // had the old row stayed, the result would hold both "DBHCASE=old" and "dbhcase=new".
    EXPECT_EQ(One("SELECT string_agg(param || '=' || value, ',') FROM param WHERE upper(param) = 'DBHCASE'"),
              "dbhcase=new");
    EXPECT_EQ(std::string(h.GetParamWhere("DbhCase", "value = 'new'").GetText()), "new");
    EXPECT_EQ(ErrorRecords(), 0);
}

TEST_F(DbHelpersPg, BranchColumnsAndExchangeMode)
{
    Branch("T1", " /srv/out ", "x", 5, "G1");
    Sql("INSERT INTO sprbranchgroups (code, exchange) VALUES ('G1', 'R2 ')");
    Branch("q''1", "", "", 0);
    CDBHelpers h(&m_db);
    EXPECT_EQ(std::string(h.GetBranchColumn("T1", "outpath").GetText()), "/srv/out");
    // The column name is accepted in upper case, and a numeric column comes back as text.
    EXPECT_EQ(std::string(h.GetBranchColumn("T1", "FILENUM").GetText()), "5");
    EXPECT_EQ(std::string(h.GetBranchExchangeMode("T1").GetText()), "R2 ");  // not trimmed
    EXPECT_TRUE(h.SetBranchColumn("T1", "dbase", " copy'db "));
    EXPECT_EQ(One("SELECT dbase FROM sprbranch WHERE code = 'T1'"), "copy'db");
    // A code with an apostrophe names its own row.
    EXPECT_TRUE(h.SetBranchColumn("q'1", "dbase", "other"));
    EXPECT_EQ(std::string(h.GetBranchColumn("q'1", "dbase").GetText()), "other");
    // The update for q'1 must leave the neighbouring row alone.
    EXPECT_EQ(One("SELECT dbase FROM sprbranch WHERE code = 'T1'"), "copy'db");

    // Only sprbranch's columns are taken: nothing runs for anything else.
    for (const char* column : {"dbase FROM sprbranch; DROP TABLE param; --", "code,name", "", "nosuch"}) {
        SCOPED_TRACE(column);
        EXPECT_EQ(std::string(h.GetBranchColumn("T1", column).GetText()), "");
        EXPECT_FALSE(h.SetBranchColumn("T1", column, "x"));
    }
    EXPECT_EQ(std::string(h.GetBranchColumn("T1", nullptr).GetText()), "");
    // SetUp removed this row, so 0 is expected; the query also shows that the table still exists,
    // because after a DROP the statement itself would fail.
    EXPECT_EQ(One("SELECT count(*) FROM param WHERE param = 'branchcode'"), "0");
    // Refused columns never reach the server: a statement naming "nosuch" would have failed there
    // and left a record.
    EXPECT_EQ(ErrorRecords(), 0);
}

TEST_F(DbHelpersPg, UserPropertiesFromTheConnectionsUser)
{
    // The rows are keyed by the login the server reports, so the test works under whatever user
    // the connection uses. SetUp does not touch these tables, hence the deletes before and after.
    const std::string user = One("SELECT session_user");
    Sql("DELETE FROM username WHERE code = '" + user + "'");
    Sql("DELETE FROM usergroups WHERE code = 'dbhgrp'");
    Sql("DELETE FROM userprop WHERE user_ = '" + user + "'");
    {
        // No rows: the reads succeed with empty values.
        CDBHelpers h(&m_db);
        EXPECT_EQ(std::string(h.GetUser().GetText()), user);
        EXPECT_EQ(std::string(h.GetGroup().GetText()), "");
        EXPECT_FALSE(h.IsNotAvailable());
    }
    Sql("INSERT INTO username (code, group_) VALUES ('" + user + "', 'dbhgrp')");
    Sql("INSERT INTO usergroups (code, defaultvp) VALUES ('dbhgrp', 'VP1')");
    Sql("INSERT INTO userprop (user_, prop_, value_) VALUES ('" + user + "', 'NOTAVAIL', ' 1 '), ('" + user +
        "', 'o''prop', ' 42abc ')");
    // A new object after the inserts, so nothing depends on whether an earlier one notices changed
    // rows.
    CDBHelpers h(&m_db);
    EXPECT_TRUE(h.ArePropertiesLoaded());
    EXPECT_TRUE(h.IsNotAvailable());
    EXPECT_EQ(std::string(h.GetGroup().GetText()), "dbhgrp");
    // Reached in two steps: username gives the group dbhgrp, and that group's row in usergroups
    // gives VP1.
    EXPECT_EQ(std::string(h.GetDefaultViewpoint().GetText()), "VP1");
    CString text;
    EXPECT_TRUE(h.GetUserProperty("o'prop", text));
    EXPECT_EQ(std::string(text.GetText()), "42abc");
    int number = 0;
    // The number is taken from the leading digits: " 42abc " is trimmed to "42abc" and read as 42.
    EXPECT_TRUE(h.GetUserPropertyInt("o'prop", number));
    EXPECT_EQ(number, 42);
    // The row stays and only its value changes, so the flag depends on the value and not on the
    // property being present.
    Sql("UPDATE userprop SET value_ = '0' WHERE user_ = '" + user + "' AND prop_ = 'NOTAVAIL'");
    EXPECT_FALSE(CDBHelpers(&m_db).IsNotAvailable());
    EXPECT_TRUE(CDBHelpers(&m_db).ArePropertiesLoaded());
    Sql("DELETE FROM username WHERE code = '" + user + "'");
    Sql("DELETE FROM usergroups WHERE code = 'dbhgrp'");
    Sql("DELETE FROM userprop WHERE user_ = '" + user + "'");
}

TEST_F(DbHelpersPg, NextOutgoingFileNames)
{
    // storedCounter is what filenum must hold after the call. The name carries the advanced
    // number: 41 becomes 42 and fills [NNNN] as 0042. With two N groups 8 ends at 10, and the last
    // [n] shows the 0 of 10; a pattern without N leaves the counter as it was. ".txt" is added
    // only when the pattern has no dot of its own.
    struct Case {
        const char* path;
        const char* pattern;
        int counter;
        const char* code;
        const char* expected;
        int storedCounter;
    };
    // The folder is joined with '/' and named as the file layer opens it
    // ('\\' read as '/', a drive letter dropped).
    const Case cases[] = {
        {"C:\\x", "A[DD][NNNN]", 41, "T7", "/x/AT70042.txt", 42},
        {"/srv/x", "[nnnn].dat", 41, "T7", "/srv/x/0042.dat", 42},
        // A counter wider than its field keeps its last digits.
        {"C:\\x\\", "[NN]", 123, "T7", "/x/24.txt", 124},
        // Blanks and hyphens outside groups are dropped; two runs in one
        // group are both filled; each N group advances the counter.
        {" out ", "a b-c[DN.N]_[n]", 8, "T7", "out/abc7009_0.txt", 10},
        // Own branch code and exchange mode, padded and cut.
        {"/e/", "[SSS][TTTT].", 0, "T7", "/e/00700R2.", 0},
        {"/e", "", 3, "T7", "/e/.txt", 3},
        // Cyrillic letters are name characters; '?' and '*' are not.
        {"p\\q", "Выг?*[d]", 0, "T7", "p/q/Выг7.txt", 0},
    };
    // With the branch code 7 below, [SSS][TTTT] becomes 007 and 00R2: the blank in ' R2' is
    // dropped before zeros fill the field, although GetBranchExchangeMode returns the mode
    // untrimmed.
    Sql("INSERT INTO sprbranchgroups (code, exchange) VALUES ('G1', ' R2')");
    Sql("INSERT INTO param (param, value) VALUES ('branchcode', '7')");
    CDBHelpers h(&m_db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        Sql("DELETE FROM sprbranch WHERE code LIKE 'T%'");
        Branch(c.code, c.path, c.pattern, c.counter, "G1");
        // Starts non-empty to show that a successful call clears the text.
        CString error = "old";
        EXPECT_EQ(std::string(h.NextOutgoingFileName(c.code, &error).GetText()), c.expected);
        EXPECT_EQ(std::string(error.GetText()), "");
        EXPECT_EQ(Counter(c.code), c.storedCounter);
    }
    EXPECT_EQ(ErrorRecords(), 0);
}

// A package never goes outside the branch's folder: without a branch row or
// an outpath there is no name, only the reason, and the counter stays.
TEST_F(DbHelpersPg, NoOutgoingNameWithoutTheBranchFolder)
{
    Branch("T1", "", "p[NNNN]", 4);
    // An outpath of blanks counts as missing, just like an empty one.
    Branch("T2", "   ", "p[NNNN]", 4);
    const struct {
        const char* code;
        const char* reason;
    } cases[] = {
        {"", "Филиал '' не найден в справочнике филиалов."},
        {"  ", "Филиал '' не найден в справочнике филиалов."},
        {"T8", "Филиал 'T8' не найден в справочнике филиалов."},
        {"T1", "Для филиала 'T1' не указан каталог исходящих файлов (outpath)."},
        {"T2", "Для филиала 'T2' не указан каталог исходящих файлов (outpath)."},
    };
    CDBHelpers h(&m_db);
    // The code is trimmed before it enters the message, so "  " is reported as ''. T8 is never
    // inserted.
    for (const auto& c : cases) {
        CString error;
        EXPECT_EQ(std::string(h.NextOutgoingFileName(c.code, &error).GetText()), "") << c.code;
        EXPECT_EQ(std::string(error.GetText()), c.reason);
    }
    // The pattern has an N group, so a call that got as far as building the name would have stored
    // 5.
    EXPECT_EQ(Counter("T1"), 4);
    EXPECT_EQ(Counter("T2"), 4);
    EXPECT_EQ(ErrorRecords(), 0);
}

TEST_F(DbHelpersPg, ConcurrentRunsNeverShareACounter)
{
    Branch("T9", "/o", "[NNNNNN]", 0);
    constexpr int kThreads = 4;
    constexpr int kEach = 25;
    // Sized before the threads start: each one appends to its own inner vector and the outer one
    // never reallocates, so no lock is needed.
    std::vector<std::vector<std::string>> names(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread opens its own connection, so the calls compete in the server as separate
            // runs would. A thread that cannot connect leaves its list empty, and the size check
            // below catches it.
            CDatabase db;
            if (!db.OpenEx(m_connect.c_str(), kOpenNoOdbcDialog))
                return;
            CDBHelpers h(&db);
            for (int i = 0; i < kEach; ++i)
                names[static_cast<size_t>(t)].push_back(h.NextOutgoingFileName("T9").GetText());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::vector<std::string> all;
    for (const auto& list : names)
        all.insert(all.end(), list.begin(), list.end());
    ASSERT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
    // Sorting brings equal names together for adjacent_find. Zero padding to six digits makes text
    // order match number order, so the first and last names must be 1 and 100, with no gaps in
    // between.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "two runs named a package alike";
    EXPECT_EQ(all.front(), "/o/000001.txt");
    EXPECT_EQ(all.back(), "/o/000100.txt");
    EXPECT_EQ(Counter("T9"), kThreads * kEach);
}

TEST_F(DbHelpersPg, FailingStatementsLeaveAnErrorRecord)
{
    // Renaming a column makes the server reject the helper's statement. The change outlives the
    // test, so each rename is undone right after the call.
    Sql("ALTER TABLE sprbranchgroups RENAME COLUMN exchange TO exchange_gone");
    CDBHelpers h(&m_db);
    Branch("T1", "", "x", 0, "G1");
    EXPECT_EQ(std::string(h.GetBranchExchangeMode("T1").GetText()), "");
    Sql("ALTER TABLE sprbranchgroups RENAME COLUMN exchange_gone TO exchange");
    // Fatal, so it comes after the column is restored; otherwise a failure here would leave the
    // table broken for later tests.
    ASSERT_EQ(ErrorRecords(), 1);
    const testsupport::Rows rows = Sql("SELECT errortext, errormodule, errormessage FROM errorlog WHERE code = 'E204'");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0][0].find("exchange"), std::string::npos) << rows[0][0];
    EXPECT_EQ(rows[0][1], "Обмен данными");
    // "<date time> Ошибка: <module> <error> <statement>"
    const std::string& message = rows[0][2];
    // Positions 2, 5 and 8 hold the separators of a date with two-digit parts, such as "01.02.03
    // ", without fixing the date itself.
    EXPECT_EQ(message.substr(2, 1) + message.substr(5, 1) + message.substr(8, 1), ".. ") << message;
    EXPECT_NE(message.find(" Ошибка: Обмен данными ERROR: column \"exchange\" does not exist"), std::string::npos)
        << message;
    const std::string statement =
        " SELECT exchange FROM sprbranchgroups\t\t\tWHERE code = (SELECT group_ FROM sprbranch WHERE code='T1')";
    EXPECT_EQ(message.substr(message.size() - statement.size()), statement);

    // A file name whose row cannot be read: no name, a record and the
    // server's text.
    Sql("ALTER TABLE sprbranch RENAME COLUMN outfile TO outfile_gone");
    CString reason;
    // T1 has no outpath either, but the failed read comes first, so the reason is the server's
    // text and not the missing folder.
    EXPECT_EQ(std::string(h.NextOutgoingFileName("T1", &reason).GetText()), "");
    EXPECT_NE(std::string(reason.GetText()).find("outfile"), std::string::npos) << reason.GetText();
    Sql("ALTER TABLE sprbranch RENAME COLUMN outfile_gone TO outfile");
    // The counts add up within the test, because only SetUp clears them.
    EXPECT_EQ(ErrorRecords(), 2);

    // The INSERT of SetParam does not run after a failed DELETE.
    Sql("ALTER TABLE param RENAME TO param_gone");
    EXPECT_FALSE(h.SetParam("dbh1", "v"));
    Sql("ALTER TABLE param_gone RENAME TO param");
    // Exactly one more record: an INSERT tried after the failed DELETE would also have hit the
    // missing table and made it four.
    EXPECT_EQ(ErrorRecords(), 3);
    EXPECT_EQ(One("SELECT count(*) FROM param WHERE param = 'dbh1'"), "0");

    // No database: empty answers, nothing written.
    CDBHelpers none(nullptr);
    EXPECT_EQ(std::string(none.GetParam("x").GetText()), "");
    EXPECT_FALSE(none.SetParam("x", "y"));
    EXPECT_EQ(std::string(none.NextOutgoingFileName("T1").GetText()), "");
    EXPECT_FALSE(none.ArePropertiesLoaded());
}

}  // namespace
