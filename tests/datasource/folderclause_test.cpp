// Folder conditions of a classification tree translated into SQL and run
// on PostgreSQL: the items of a folder with a condition are those that meet
// it, the others are all kept.
#include "datasource/folderclause.h"

#include <gtest/gtest.h>

#include <string>

#include "core/cursor/datacursor.h"
#include "datasource/datasource.h"
#include "script/evaluate.h"
#include "script/variables.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

TEST(CalvexFolderConditions, KeepTheItemsOfAFolderThatMeetItsCondition)
{
    testsupport::UseTestOdbcIni();
    const testsupport::PgCluster& pg = testsupport::Postgres();
    testsupport::OdbcSession admin(testsupport::PgConnect());
    ASSERT_TRUE(admin.connected()) << admin.error();
    for (const char* sql : {
             "DELETE FROM param WHERE param = 'branchcode'",
             "INSERT INTO param (param, value) VALUES ('branchcode', 'T01')",
             "DELETE FROM spectree WHERE code IN ('TR1', 'TR''2')", "DROP TABLE IF EXISTS tr_goods",
             "CREATE TABLE tr_goods (identity_column int, code varchar(10), price int)",
             "INSERT INTO tr_goods VALUES (1, 'cheap', 5), (2, 'dear', 50), (3, 'other', 1), (4, 'mid', 12)",
             // Folder 100 holds goods 1, 2 and 4; its items must cost more
             // than the limit its script sets from the viewpoint.
             "INSERT INTO spectree (identity_column, code, ic, parent, folder, cond_ex, read_txt) VALUES "
             "(100, 'TR1', 100, 0, 1, 'PRICE > LIMIT', 'LIMIT = IIF(_ТОЧКАЗРЕНИЯ == ''VP'', 10, 40)'), "
             "(101, 'TR1', 1, 100, 0, '', ''), (102, 'TR1', 2, 100, 0, '', ''), (103, 'TR1', 4, 100, 0, '', ''), "
             "(104, 'TR1', 3, 0, 0, '', ''), "
             "(105, 'TR1', 0, 0, 1, 'A * 2', '')",  // no SQL form: no clause
         })
        ASSERT_TRUE(admin.Run(sql).ok) << sql;
    const std::string server = pg.host + ";PORT=" + pg.port;
    CDataSource source(server.c_str(), pg.database.c_str(), pg.user.c_str(), pg.password.c_str(), 1,
                       testsupport::kPgDriverAlias);
    ASSERT_TRUE(source.IsBound()) << source.GetErrorText().GetText();

    CEvaluate e;
    CEvalValue kept;
    kept.SetString("mine");
    e.GetLocals()->Set("KEEP", &kept);
    const auto codes = [&](const char* viewpoint) {
        CString clause;
        EXPECT_TRUE(BuildFolderConditions(&source, "T01", "TR1", viewpoint, &e, &clause));
        CDataCursor rows;
        const std::string sql =
            "SELECT s.code FROM tr_goods s WHERE (" + std::string(clause.GetText()) + ") ORDER BY s.identity_column";
        EXPECT_TRUE(source.QueryOnBranch("T01", sql.c_str(), &rows, false)) << sql;
        std::string out;
        for (rows.Go(0); !rows.IsEof(); rows.Skip(1))
            out += std::string(rows.GetText(0).GetText()) + " ";
        return out;
    };
    EXPECT_EQ(codes("VP"), "dear other mid ");
    EXPECT_EQ(codes("ELSE"), "dear other ");
    // The caller's variables are back.
    EXPECT_NE(e.GetLocals()->Find("KEEP"), nullptr);
    EXPECT_EQ(e.GetLocals()->Find("LIMIT"), nullptr);

    // A tree without conditions gives no clause; a tree code with an
    // apostrophe is escaped.
    CString clause("x");
    EXPECT_TRUE(BuildFolderConditions(&source, "T01", "TR'2", "VP", &e, &clause));
    EXPECT_EQ(std::string(clause.GetText()), "");
    EXPECT_FALSE(BuildFolderConditions(&source, "T01", "TR1", "VP", nullptr, &clause));
}

}  // namespace
