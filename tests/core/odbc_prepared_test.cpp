// A statement prepared once runs again and again with new texts for its
// parameters, on PostgreSQL (T-SQL rendered, identities answered) and on
// SQLite; wrong counts and refused values fail with a text and leave the
// statement usable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/odbc/database.h"
#include "core/odbc/preparedstatement.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

using Rows = testsupport::Rows;

struct Server {
    const char* name;
    std::string connect;
};

std::vector<Server> Servers()
{
    return {{"PostgreSQL", testsupport::PgConnect()},
            {"SQLite", testsupport::SqliteConnect(testsupport::TempDir() + "/prepared.sqlite")}};
}

}  // namespace

TEST(OdbcPrepared, RunsManyTimesWithNewValues)
{
    for (const Server& server : Servers()) {
        SCOPED_TRACE(server.name);
        testsupport::OdbcSession s(server.connect);
        ASSERT_TRUE(s.Run("CREATE TABLE prepared_rows (n int, t varchar(20), x float)").ok);
        CDatabase db;
        ASSERT_TRUE(db.OpenEx(server.connect.c_str(), kOpenNoOdbcDialog)) << db.GetErrorText().GetText();
        CPreparedStatement insert(&db);
        ASSERT_TRUE(insert.Prepare("INSERT INTO prepared_rows (n, t, x) VALUES (?, ?, ?), (?, ?, ?)"))
            << insert.GetErrorText().GetText();
        EXPECT_EQ(insert.GetParameterCount(), 6);
        EXPECT_TRUE(insert.Execute({"1", "it's", "0.5", "2", "", "-3.5"})) << insert.GetErrorText().GetText();
        EXPECT_TRUE(insert.Execute({"3", "Чай", "1.225e1", "4", "a?b", "0.125"})) << insert.GetErrorText().GetText();
        // Five values for six parameters: nothing runs.
        EXPECT_FALSE(insert.Execute({"5", "x", "1", "6", "y"}));
        EXPECT_NE(insert.GetErrorText().Find("6"), -1);
        EXPECT_EQ(s.Run("SELECT n, t, x FROM prepared_rows ORDER BY n").rows,
                  (Rows{{"1", "it's", "0.5"}, {"2", "", "-3.5"}, {"3", "Чай", "12.25"}, {"4", "a?b", "0.125"}}));
        s.Run("DROP TABLE prepared_rows");
    }
}

TEST(OdbcPrepared, AnswersTheInsertedIdentitiesAndSurvivesARefusedRun)
{
    testsupport::OdbcSession s(testsupport::PgConnect());
    ASSERT_TRUE(s.Run("CREATE TABLE prepared_ids (id serial, n int NOT NULL)").ok);
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog)) << db.GetErrorText().GetText();
    CPreparedStatement insert(&db);
    ASSERT_TRUE(insert.Prepare("INSERT INTO prepared_ids (n) OUTPUT INSERTED.id AS ident VALUES (?), (?), (?)"))
        << insert.GetErrorText().GetText();
    std::vector<CString> ids;
    ASSERT_TRUE(insert.Execute({"10", "20", "30"}, &ids)) << insert.GetErrorText().GetText();
    EXPECT_EQ(ids, (std::vector<CString>{"1", "2", "3"}));
    // A value the column refuses: the error text, no row.
    ids.clear();
    EXPECT_FALSE(insert.Execute({"40", "no number", "60"}, &ids));
    EXPECT_NE(insert.GetErrorText().Find("no number"), -1) << insert.GetErrorText().GetText();
    EXPECT_TRUE(ids.empty());
    ASSERT_TRUE(insert.Execute({"70", "80", "90"}, &ids)) << insert.GetErrorText().GetText();
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(s.Run("SELECT n FROM prepared_ids ORDER BY id").rows,
              (Rows{{"10"}, {"20"}, {"30"}, {"70"}, {"80"}, {"90"}}));
    // A text that is no statement does not prepare.
    CPreparedStatement wrong(&db);
    EXPECT_FALSE(wrong.Prepare("INSERT INTO no_such_table (n) VALUES (?)") && wrong.Execute({"1"}));
    EXPECT_FALSE(wrong.GetErrorText().IsEmpty());
    s.Run("DROP TABLE prepared_ids");
}
