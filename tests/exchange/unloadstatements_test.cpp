// The unloaders' statement groups on PostgreSQL: the rule's directory and
// document lists, deletions, and the re-linking of folders and tree items
// written by the head office and run on the branch by the loader.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/tables/table.h"
#include "exchange/exchangein.h"
#include "exchange/exchangeout.h"
#include "exchange_test_util.h"

using exchangetest::ExchangeDatabases;
using exchangetest::ReadAll;

namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

// Joins the two ends of an exchange: Written collects what the head office's unloader puts into a
// package text, and LoadOnBranch runs that text on the branch through the real loader.
class UnloadStatements : public ExchangeDatabases {
protected:
    // The statements written by `write` into a package text.
    template <class Write>
    std::string Written(CExchangeOUT& out, Write write)
    {
        const std::string file = Path("written.txt");
        EXPECT_TRUE(out.OpenPackageFile(file.c_str()));
        // The callback has to write through the same out object that was opened above, otherwise
        // its lines do not reach this file.
        EXPECT_TRUE(write());
        // Closed before reading, so that the text returned holds every line of the group.
        out.ClosePackageFile();
        return ReadAll(file);
    }
    // Loads the statements into the branch database as a package of HO.
    void LoadOnBranch(const std::string& statements)
    {
        // The named pairs form the package header, and the last pair, with a blank name, carries
        // the statements themselves. SOURCE and DESTINATION name the head office and the branch
        // that loads it.
        Lines lines = {{"TIME", "2026-06-01 10:00:00"},
                       {"SOURCE", "HO"},
                       {"DESTINATION", "B1"},
                       {"PERIOD", ""},
                       {"BASEVER", "7.1"},
                       {"RULE_CODE", "R1"},
                       {"TYPE", "COMMAND"},
                       {"", statements}};
        const std::string file = PackByHand("relink", lines);
        CExchangeIN in(&m_branch, "pkg_branch", 2);
        // A fatal check in a helper ends only the helper, and the test that called it goes on. The
        // branch's errorlog is added to the message because the cause of a refused statement is
        // found there.
        ASSERT_TRUE(in.LoadFile(file.c_str(), false))
            << in.GetMessage().GetText() << "\n"
            << One(*m_branchSql, "SELECT string_agg(errortext, ' | ') FROM errorlog");
    }
    void Table(CTable& table, const std::string& sql)
    {
        // The query runs on the head-office connection but selects constants, so a test can hand
        // the writers any rows without filling real tables.
        ASSERT_TRUE(table.CreateFromQuery(sql.c_str(), &m_head, nullptr, true)) << table.GetErrorText().GetText();
        table.GoTop();
    }
};

}  // namespace

TEST_F(UnloadStatements, RuleDirectoriesAndDocumentsInTheirOrder)
{
    // U1 has two rows under R'1, one with out_r 1 and one with 0, and another under R2, yet it
    // must be listed once. MN has out_r and in_r both 0 and is there only because its table is
    // sprmain. The posorder values 1, 2 and 3 differ from the order of insertion.
    Sql(*m_headSql, "DELETE FROM exchange_table; DELETE FROM sprtabs WHERE code IN ('G''1', 'U1', 'MN');"
                    "INSERT INTO sprtabs (code, name, tname, table_key, posorder, ex_attrs) VALUES "
                    "('G''1', 'Goods', 'xgoods', 'code', 2, 'kind = 1'), ('U1', 'Units', 'xunits', 'code', 1, ''), "
                    "('MN', 'Main', 'sprmain', 'code', 3, '');"
                    "INSERT INTO exchange_table (code, objtype, objcode, name, out_r, in_r, f_code) VALUES "
                    "('R''1', 'SPR', 'G''1', 'xgoods', 1, 0, 1), ('R''1', 'SPR', 'U1', 'xunits', 1, 1, 0), "
                    "('R''1', 'SPR', 'MN', 'sprmain', 0, 0, 0), ('R2', 'SPR', 'U1', 'xunits', 1, 1, 0), "
                    "('R''1', 'SPR', 'U1', 'xunits', 0, 1, 0)");
    CExchangeOUT out(&m_head, 1);
    CTable list;
    // The rule code is passed as it is, with a single apostrophe; doubling it for the SQL is the
    // method's work.
    ASSERT_TRUE(out.GetRuleDirectories(list, "R'1", "")) << out.GetMessage().GetText();
    std::vector<std::string> got;
    for (list.GoTop(); !list.IsEof(); list.Skip())
        got.push_back(std::string(list.GetFieldText(list.GetFieldIndex("code")).GetText()) + " " +
                      list.GetFieldText(list.GetFieldIndex("header")).GetText() + " " +
                      list.GetFieldText(list.GetFieldIndex("t_key")).GetText() + " in_r " +
                      list.GetFieldText(list.GetFieldIndex("in_r")).GetText() + " f_code " +
                      list.GetFieldText(list.GetFieldIndex("f_code")).GetText() + " " +
                      list.GetFieldText(list.GetFieldIndex("ex_attrs")).GetText());
    // Sent objects in posorder, and the sprmain object always, with in_r 1.
    const std::vector<std::string> expected = {"U1 xunits code in_r 1 f_code 0 ",
                                               "G'1 xgoods code in_r 0 f_code 1 kind = 1",
                                               "MN sprmain code in_r 1 f_code 0 "};
    // An object with empty ex_attrs leaves a blank at the end of its line, so the blanks closing
    // the U1 and MN lines belong to the expected text.
    EXPECT_EQ(got, expected);
    CTable narrowed;
    // The last argument is an extra SQL condition and may use the query's own alias spr; for
    // documents the alias is doc.
    ASSERT_TRUE(out.GetRuleDirectories(narrowed, "R'1", "spr.code = 'U1'"));
    EXPECT_EQ(narrowed.GetRecCount(), 1);

    // A failing query logs -4 with its SQL.
    CTable documents;
    // A rule without documents is a success with an empty list, which keeps it apart from the
    // failing query on the next line.
    EXPECT_TRUE(out.GetRuleDocuments(documents, "R'1", ""));
    EXPECT_FALSE(out.GetRuleDocuments(documents, "R'1", "doc.no_such_column = 1"));
    EXPECT_EQ(out.GetResult(), -4);
    // Four apostrophes in this literal stand for two in the logged SQL, so a match also proves
    // that the rule code R'1 was doubled before it was sent.
    EXPECT_NE(One(*m_headSql, "SELECT count(*) FROM errorlog WHERE errortext || coalesce(errormessage, '') LIKE "
                              "'%FROM docstab doc INNER JOIN exchange_table ex%R''''1%'"),
              "0");
}

TEST_F(UnloadStatements, DeletionsWithTheirProgress)
{
    CExchangeOUT out(&m_head, 1);
    int count = 0, line = 0;
    CString message;
    // WriteDeletions reports through these addresses while it runs. The targets passed as null are
    // simply not wanted here.
    out.SetProgressTargets(nullptr, nullptr, &count, &line, &message, nullptr);
    CTable deleted;
    // The second row has a NULL identity, which must be written as 0 so that the DELETE stays a
    // valid statement and does not end after the equals sign.
    Table(deleted, "SELECT 'xgoods' AS tname, 'identity_column' AS keyfld, 12 AS ic UNION ALL SELECT 'xunits', "
                   "'identity_column', NULL");
    EXPECT_EQ(Written(out, [&] { return out.WriteDeletions(deleted); }),
              "#REQ DELETE FROM xgoods WHERE identity_column = 12\r\n"
              "#REQ DELETE FROM xunits WHERE identity_column = 0\r\n");
    // After two rows the count is 2 and the line is 1, and the message shows the line and not the
    // count.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(line, 1);
    EXPECT_STREQ(message.GetText(), "Состояние: Обрабатываются удаленные элементы, Строка 1");
}

// Folders and tree items are re-linked on the branch by the global
// identities of the head office's rows; codes and database codes with an
// apostrophe stay inside their literals.
TEST_F(UnloadStatements, FoldersAndTreeItemsRelinkedOnTheBranch)
{
    // sprmain maps a head-office identity to the local one: 10, 20 and 30 of H'O are goods 1, 2
    // and 3 here, while under SFF 10 and 20 are tree items 5 and 6. Because the numbers differ, a
    // statement that used the head office's numbers as local ones would show.
    Sql(*m_branchSql,
        "DROP TABLE IF EXISTS xgoods; CREATE TABLE xgoods (identity_column integer GENERATED BY DEFAULT AS IDENTITY, "
        "code varchar(10), parent integer NOT NULL DEFAULT 0);"
        "INSERT INTO xgoods (identity_column, code) VALUES (1, 'F'), (2, 'A'), (3, 'B');"
        "DELETE FROM sprmain; DELETE FROM spectree;"
        "INSERT INTO sprmain (scode, code, ic, maindb, mainic) VALUES ('G''1', 'F', 1, 'H''O', 10), "
        "('G''1', 'A', 2, 'H''O', 20), ('G''1', 'B', 3, 'H''O', 30), ('SFF', '', 5, 'H''O', 10), "
        "('SFF', '', 6, 'H''O', 20);"
        "INSERT INTO spectree (identity_column, code, ic, parent, folder) VALUES (5, 'T', 0, 0, 1), (6, 'T', 2, 0, 0)");
    CTable rows, directory;
    // Item 20 lies in folder 10, and item 30 has parent 0 with a blank database code, meaning it
    // lies in no folder.
    Table(rows, "SELECT 20 AS sprmain_mainic, 'H''O' AS sprmain_maindb, 10 AS sprmain_parent_mainic, 'H''O' AS "
                "sprmain_parent_maindb UNION ALL SELECT 30, 'H''O', 0, ''");
    Table(directory, "SELECT 'xgoods' AS header, 'Goods' AS name, 'G''1' AS code");
    CExchangeOUT out(&m_head, 1);
    // Both groups go into one package text, and the second is written only if the first succeeded.
    const std::string statements =
        Written(out, [&] { return out.WriteSprmainParents(rows, directory) && out.WriteSpectreeParents(rows, -1); });
    LoadOnBranch(statements);
    // Head-office item 20 is local 2 and its folder 10 is local 1, so row 2 gets parent 1. Row 3
    // stays at 0, and the folder itself, not among the rows sent, is left alone.
    EXPECT_EQ(Sql(*m_branchSql, "SELECT identity_column, parent FROM xgoods ORDER BY 1"),
              (testsupport::Rows{{"1", "0"}, {"2", "1"}, {"3", "0"}}));
    EXPECT_EQ(Sql(*m_branchSql, "SELECT ic, parent FROM sprmain WHERE scode = 'G''1' ORDER BY ic"),
              (testsupport::Rows{{"1", "0"}, {"2", "1"}, {"3", "0"}}));
    // The same pair is resolved through the SFF rows this time: 20 is tree item 6 and 10 is item
    // 5, so 6 is hung under 5. Item 30 has no SFF row and changes nothing.
    EXPECT_EQ(Sql(*m_branchSql, "SELECT identity_column, parent FROM spectree ORDER BY 1"),
              (testsupport::Rows{{"5", "0"}, {"6", "5"}}));
    // No row may remain in stoptriggers once the load has ended.
    EXPECT_EQ(One(*m_branchSql, "SELECT count(*) FROM stoptriggers"), "0");
}

// A package file that refuses a line ends the statement group with false
// and -5, so no truncated package is taken for a whole one.
TEST_F(UnloadStatements, AFailedWriteEndsTheGroup)
{
    CTable rows, directory;
    // One complete row, so that each writer has something to write and does not succeed merely by
    // having nothing to do.
    Table(rows, "SELECT 20 AS sprmain_mainic, 'HO' AS sprmain_maindb, 10 AS sprmain_parent_mainic, 'HO' AS "
                "sprmain_parent_maindb");
    Table(directory, "SELECT 'xgoods' AS header, 'Goods' AS name, 'G1' AS code");
    // No package file is opened on this object, so the first line written is already refused.
    CExchangeOUT out(&m_head, 1);
    EXPECT_FALSE(out.WriteSprmainParents(rows, directory));
    // The -5 of a refused write differs from the -4 of a failed query, so a caller can tell the
    // two apart.
    EXPECT_EQ(out.GetResult(), -5);
    EXPECT_FALSE(out.WriteSpectreeParents(rows, -1));
    CTable deleted;
    Table(deleted, "SELECT 'xgoods' AS tname, 'identity_column' AS keyfld, 12 AS ic");
    EXPECT_FALSE(out.WriteDeletions(deleted));
}
