// Loading the tree through ODBC on the test PostgreSQL cluster and on
// SQLite: queries whose children come before their parents, the mark
// lists, missing fields, failures, the reference-book batch and its
// stand-ins, code-and-name lists and the LIST refresh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "core/odbc/database.h"
#include "datasource/datasource.h"
#include "forms/forms_fixture.h"
#include "support/pg_cluster.h"
#include "tree_testing.h"

namespace {

using treetest::Children;
using treetest::Rows;

// tree_goods: two folders (10 Tea, 20 Coffee) and three items; the items
// come before their folders, and Coffee sits under Tea.
const char* const kGoodsRows[] = {
    "INSERT INTO tree_goods VALUES (101, 10, 'Green', 'G1', 0, 0)",
    "INSERT INTO tree_goods VALUES (201, 20, 'Arabica', 'a2', 0, 1)",
    "INSERT INTO tree_goods VALUES (102, 10, 'Black', 'B1', 0, 0)",
    "INSERT INTO tree_goods VALUES (20, 10, 'Coffee', 'C', 1, 0)",
    "INSERT INTO tree_goods VALUES (10, 0, 'Tea', 'T', 1, 0)",
};

// Loads trees from a small table in the test PostgreSQL database. The table is built anew for each
// test, and the tree borrows the data source of the base fixture.
class TreeLoadPg : public FormsPg {
protected:
    void SetUp() override
    {
        FormsPg::SetUp();
        // IF EXISTS lets the setup work whether or not an earlier test left the table behind.
        Sql("DROP TABLE IF EXISTS tree_goods");
        Sql("CREATE TABLE tree_goods (ic integer, parent integer, name varchar(40), code varchar(10), folder integer, "
            "m integer)");
        for (const char* row : kGoodsRows)
            Sql(row);
        m_tree.m_dataSource = m_source.get();
    }

    // Runs the usual query with all field names given, leaving only the marking to the test. There
    // is no ORDER BY: the expected order of siblings is the one in which kGoodsRows inserts them.
    // The last argument, a data source for this call, is null, so the tree's own m_dataSource is
    // used.
    bool Load(const char* markedFolders = nullptr, const char* markedLeaves = nullptr, const char* markField = "")
    {
        return m_tree.FillTreeFromQuery("", "SELECT ic, parent, name, code, folder, m FROM tree_goods", "ic", "parent",
                                        "name", "code", "folder", markField, markedFolders, markedLeaves, nullptr);
    }

    CTreeCtrl m_tree;
};

TEST_F(TreeLoadPg, ChildrenBeforeParentsAreRepaired)
{
    ASSERT_TRUE(Load()) << m_tree.GetErrorText().GetText();
    // The rows of 101, 201 and 102 arrive before their folders, and Coffee (20) before its parent
    // Tea (10), which comes last. Once all are read, Tea alone is left at the top.
    EXPECT_EQ(Children(m_tree.GetRoot()), "Tea");
    CTreeNode* tea = m_tree.FindNodeByKey(10);
    EXPECT_EQ(Children(tea), "Green Black Coffee");
    EXPECT_EQ(Children(m_tree.FindNodeByKey(20)), "Arabica");
    EXPECT_EQ(m_tree.FindNodeByKey(101)->GetParameter(), CString("G1"));
    // Rows lists just the shown rows, and Tea is still collapsed. Selecting Arabica then opens Tea
    // and Coffee above it, which brings all five into view.
    EXPECT_EQ(Rows(m_tree), "Tea");
    m_tree.SelectNode(m_tree.FindNodeByKey(201), false, false, 0);
    EXPECT_EQ(Rows(m_tree), "Tea Green Black Coffee Arabica");
}

TEST_F(TreeLoadPg, FolderAndLeafImages)
{
    // Slot 0 holds the image of the plain state. The folder field decides which array is used: it
    // is 1 for key 10 and 0 for key 101.
    m_tree.m_folderImages[0] = 1;
    m_tree.m_leafImages[0] = 7;
    ASSERT_TRUE(Load());
    EXPECT_EQ(m_tree.FindNodeByKey(10)->ChooseImage(0), 1);
    EXPECT_EQ(m_tree.FindNodeByKey(101)->ChooseImage(0), 7);
}

// Entries without a match do no harm: no row has key 5 or 30. Of the folders only 20 is named; the
// leaves g1 and A2 find the codes G1 and a2.
TEST_F(TreeLoadPg, MarkLists)
{
    // Folders by key, split by comma or space; leaves by parameter, split by
    // comma, space or apostrophe; case ignored.
    ASSERT_TRUE(Load("5,20 30", "'g1','A2'"));
    // Dereferences the node unchecked, so it may be asked only for keys that the query loads.
    auto marked = [&](int32_t key) { return m_tree.FindNodeByKey(key)->IsMarked(); };
    EXPECT_TRUE(marked(20));
    EXPECT_FALSE(marked(10));
    EXPECT_TRUE(marked(101));
    EXPECT_TRUE(marked(201));
    EXPECT_FALSE(marked(102));
}

TEST_F(TreeLoadPg, MarkFieldWinsOverTheLists)
{
    // Field m is 1 for key 201 alone. Folder 10 and leaf G1 are named in the lists but stay
    // unmarked, so the lists are not added to the field but ignored.
    ASSERT_TRUE(Load("10", "G1", "m"));
    EXPECT_TRUE(m_tree.FindNodeByKey(201)->IsMarked());
    EXPECT_FALSE(m_tree.FindNodeByKey(10)->IsMarked());
    EXPECT_FALSE(m_tree.FindNodeByKey(101)->IsMarked());
}

TEST_F(TreeLoadPg, MissingFieldsLoadEmptyValues)
{
    // With no identity field in the result every node gets key 0, and without parents they all
    // stand at the top level. ORDER BY makes Arabica the first row, which is the one
    // FindNodeByKey(0) returns.
    ASSERT_TRUE(m_tree.FillTreeFromQuery("", "SELECT name FROM tree_goods ORDER BY name", "nosuch", nullptr, "name",
                                         "nothing", "", "", nullptr, nullptr, nullptr));
    EXPECT_EQ(Rows(m_tree), "Arabica Black Coffee Green Tea");
    EXPECT_EQ(m_tree.FindNodeByKey(0)->GetColumnText(0), CString("Arabica"));
    EXPECT_EQ(m_tree.FindNodeByKey(0)->GetParameter(), CString(""));
}

TEST_F(TreeLoadPg, FailuresLeaveTheTreeUnchanged)
{
    treetest::Add(m_tree, 0, "kept");
    // The query fails in the database, so the error text is filled and the node added before must
    // survive.
    EXPECT_FALSE(m_tree.FillTreeFromQuery("", "SELECT nope FROM no_such_table", "ic", "parent", "name", "code",
                                          "folder", "", nullptr, nullptr, nullptr));
    EXPECT_FALSE(m_tree.GetErrorText().IsEmpty());
    // This tree has no data source and is given none in the calls, so each way of loading is
    // refused, even for a valid query or list.
    CTreeCtrl alone;
    EXPECT_FALSE(alone.FillTreeFromQuery("", "SELECT 1", "", "", "", "", "", "", nullptr, nullptr, nullptr));
    EXPECT_FALSE(alone.FillTreeFromDictionary("", "001", nullptr, nullptr, nullptr));
    EXPECT_FALSE(alone.FillTreeFromList("", 2, "code=1;name=x;", nullptr, nullptr));
    // Here the source exists but the list text is empty, which counts as a failure too.
    EXPECT_FALSE(m_tree.FillTreeFromList("", 2, "", nullptr, nullptr));
    EXPECT_EQ(Rows(m_tree), "kept");
    EXPECT_EQ(alone.GetNodeCount(), 0);
}

TEST_F(TreeLoadPg, SettingsStandInForNullFieldNames)
{
    m_tree.m_identityField = "ic";
    m_tree.m_parentField = "parent";
    m_tree.m_textExpression = "name";
    m_tree.m_paramExpression = "code";
    m_tree.m_folderExpression = "folder";
    // The five null field names after the query are replaced by the five settings above, in the
    // same order: identity, parent, text, parameter, folder.
    ASSERT_TRUE(m_tree.FillTreeFromQuery("", "SELECT * FROM tree_goods", nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(Children(m_tree.FindNodeByKey(10)), "Green Black Coffee");
}

TEST_F(TreeLoadPg, DictionaryBatchOnTheSqlServerDialect)
{
    CString batch;
    // Only the text of the batch is built here, not run, so the SQL Server dialect can be tested
    // without such a server.
    ASSERT_TRUE(m_tree.BuildDictionaryBatch("001", &batch));
    EXPECT_EQ(std::string(batch.GetText()),
              "DECLARE @tree varchar( 10 ), @sprcode char( 3 );SELECT @sprcode= '001';SELECT @tree= "
              "dbo.fn_getsuitabletree( '', '', 'SPR', @sprcode ); EXEC sp_gettree @sprcode, 0, @tree, 0, '', 0, 0, "
              "0");
    // Codes that cannot stand in the char( 3 ) literal are refused.
    for (const char* bad : {"A'B", "'; DROP TABLE x; --", "ABCD"}) {
        // A'B has just three characters, so it is the quote that gets it refused; ABCD has no
        // quote but is too long. Loading must refuse the same codes as building.
        EXPECT_FALSE(m_tree.BuildDictionaryBatch(bad, &batch)) << bad;
        EXPECT_FALSE(m_tree.FillTreeFromDictionary("", bad, nullptr, nullptr, nullptr)) << bad;
    }
    // The tree kind goes through a check as well: a quote in it stops the batch though the code
    // 001 is good.
    m_tree.m_dictionaryTreeKind = "X'Y";
    EXPECT_FALSE(m_tree.BuildDictionaryBatch("001", &batch));
    EXPECT_EQ(m_tree.GetNodeCount(), 0);
}

TEST_F(TreeLoadPg, DictionaryFolderTreeFromTheStandIns)
{
    Sql("DROP TABLE IF EXISTS tree_groups");
    Sql("CREATE TABLE tree_groups (identity_column integer, parent integer, name varchar(40), code varchar(10), "
        "folder integer)");
    Sql("INSERT INTO tree_groups VALUES (3, 1, 'Milk', 'M01', 0), (1, 0, 'Dairy', 'D', 1), (2, 1, 'Cheese', 'CH', "
        "1), (4, 2, 'Brie', 'B01', 0)");
    // Rows of these codes may remain from an earlier run and are removed before new ones go in.
    // Each row of sprtabs ties a code to the table that holds its tree; TG2 names a table that
    // does not exist.
    Sql("DELETE FROM sprtabs WHERE code IN ('TG1', 'TG2')");
    Sql("INSERT INTO sprtabs (code, header) VALUES ('TG1', 'tree_groups'), ('TG2', 'no_such_table')");
    Sql("DELETE FROM param WHERE param = 'TREE_TG1'");
    // The code tg1 and the leaf parameter m01 are given in lower case on purpose: they must find
    // TG1 and M01.
    ASSERT_TRUE(m_tree.FillTreeFromDictionary("", "tg1", "2", "m01", nullptr)) << m_tree.GetErrorText().GetText();
    EXPECT_EQ(Children(m_tree.GetRoot()), "Dairy");
    // Milk was inserted before Cheese, so the order here is not that of insertion.
    EXPECT_EQ(Children(m_tree.FindNodeByKey(1)), "Cheese Milk");
    EXPECT_EQ(Children(m_tree.FindNodeByKey(2)), "Brie");
    EXPECT_TRUE(m_tree.FindNodeByKey(2)->IsMarked());
    EXPECT_TRUE(m_tree.FindNodeByKey(3)->IsMarked());
    // A reference book without such a table gives no rows, and no error.
    CTreeCtrl other;
    other.m_dataSource = m_source.get();
    // Unlike a failing query, a table that is not there counts as an empty reference book: success
    // with no nodes.
    EXPECT_TRUE(other.FillTreeFromDictionary("", "TG2", nullptr, nullptr, nullptr));
    EXPECT_EQ(other.GetNodeCount(), 0);
    // A quote in the name stays data.
    Sql("INSERT INTO tree_groups VALUES (5, 0, 'O''Neil', 'Q''1', 0)");
    CTreeCtrl quoted;
    quoted.m_dataSource = m_source.get();
    ASSERT_TRUE(quoted.FillTreeFromDictionary("", "TG1", nullptr, nullptr, nullptr));
    // The doubled quotes of the INSERT are stored as single ones, and they come back unchanged in
    // both text and parameter.
    EXPECT_EQ(quoted.FindNodeByKey(5)->GetColumnText(0), CString("O'Neil"));
    EXPECT_EQ(quoted.FindNodeByKey(5)->GetParameter(), CString("Q'1"));
}

TEST_F(TreeLoadPg, CodeAndNameListsAreFlat)
{
    // The second argument, 2, is the source kind that LIST stands for in a description. The mark
    // list is matched against the codes, which become the nodes' parameters.
    ASSERT_TRUE(m_tree.FillTreeFromList("", 2, "code=01;name=One;code=02;name=Two;code=03;name=Three;", "02", nullptr));
    EXPECT_EQ(Children(m_tree.GetRoot()), "One Two Three");
    EXPECT_TRUE(m_tree.FindNodeByParameter("02", -1, 0, true)->IsMarked());
    // A list loaded this way gives its nodes no keys of their own; they are found by parameter.
    EXPECT_EQ(m_tree.FindNodeByParameter("03", -1, 0, true)->GetKey(), 0);
}

TEST_F(TreeLoadPg, ListRefreshAddsTopLevelLeavesKeyedInOrder)
{
    m_tree.m_sourceKind = 2;
    m_tree.m_source = "code=A;name=Apples;code=B;name=Pears;code=C;name=Plums;";
    // Slot 2 of the leaf images serves inactive nodes, as the change to SetInactive(true) below
    // shows.
    m_tree.m_leafImages[2] = 6;
    ASSERT_TRUE(m_tree.RefreshFromSource());
    EXPECT_EQ(Rows(m_tree), "Apples Pears Plums");
    // Keys count from 0 in list order while rows count from 1, hence key + 1.
    for (int32_t key = 0; key < 3; ++key)
        EXPECT_EQ(m_tree.FindNodeByKey(key)->GetRow(), key + 1);
    EXPECT_EQ(m_tree.FindNodeByKey(1)->GetParameter(), CString("B"));
    m_tree.FindNodeByKey(1)->SetInactive(true);
    EXPECT_EQ(m_tree.FindNodeByKey(1)->ChooseImage(0), 6);
    // A refresh adds to what is there.
    ASSERT_TRUE(m_tree.RefreshFromSource());
    // Three nodes from the first refresh and three from the second: nothing is cleared or merged.
    EXPECT_EQ(m_tree.GetNodeCount(), 6);
    // No source kind or text: nothing to do.
    CTreeCtrl empty;
    EXPECT_TRUE(empty.RefreshFromSource());
    empty.m_sourceKind = 2;
    empty.m_source = "code=A;name=x;";
    EXPECT_FALSE(empty.RefreshFromSource());  // no data source
}

TEST_F(TreeLoadPg, QueryRefreshFromADescription)
{
    CTreeCtrl tree;
    // Must be set before the description is applied, because ApplyDescription itself loads the
    // source; no refresh is called here.
    tree.m_dataSource = m_source.get();
    ASSERT_TRUE(tree.ApplyDescription(
        "<TreeDescription><SourceType>QUERY</SourceType><Source>SELECT * FROM tree_goods</Source>"
        "<IdentityField>ic</IdentityField><ParentField>parent</ParentField><TextExpression>name</TextExpression>"
        "</TreeDescription>",
        0));
    EXPECT_EQ(Children(tree.FindNodeByKey(10)), "Green Black Coffee");
}

TEST(TreeLoadSqlite, QueryThroughOdbc)
{
    // Comes first, since the ODBCINI variable read further down must point to the test's own file.
    testsupport::UseTestOdbcIni();
    const std::string file = testsupport::TempDir() + "/tree.sqlite";
    {
        // The inner block closes this connection before the data source opens the same file.
        CDatabase db;
        ASSERT_TRUE(db.OpenEx(testsupport::SqliteConnect(file).c_str(), kOpenNoOdbcDialog));
        ASSERT_TRUE(db.ExecuteSQL("CREATE TABLE param (param varchar(64), value varchar(255))"));
        ASSERT_TRUE(db.ExecuteSQL("INSERT INTO param VALUES ('branchcode', 'L01')"));
        ASSERT_TRUE(db.ExecuteSQL("CREATE TABLE tree_goods (ic integer, parent integer, name varchar(40), code "
                                  "varchar(10), folder integer, m integer)"));
        for (const char* row : kGoodsRows)
            ASSERT_TRUE(db.ExecuteSQL(row));
    }
    const char* ini = std::getenv("ODBCINI");
    ASSERT_NE(ini, nullptr);
    {
        // Appending keeps the entries already in the file, and the block closes the stream so that
        // the new section is on disk before the data source looks it up. The section name must
        // equal the name given to CDataSource.
        std::ofstream out(ini, std::ios::app);
        out << "[TreeLite]\nDriver=" << testsupport::kSqliteDriverAlias << "\nDatabase=" << file << "\n\n";
    }
    CDataSource lite("TreeLite", "", "", "", 3, "");
    ASSERT_TRUE(lite.IsBound()) << lite.GetErrorText().GetText();
    CTreeCtrl tree;
    // This tree has no m_dataSource; the source passed last serves the call. Folder 10 is marked
    // by key, leaf 102 by its code B1 in another case.
    ASSERT_TRUE(tree.FillTreeFromQuery("", "SELECT ic, parent, name, code, folder FROM tree_goods", "ic", "parent",
                                       "name", "code", "folder", "", "10", "b1", &lite))
        << tree.GetErrorText().GetText();
    EXPECT_EQ(Children(tree.FindNodeByKey(10)), "Green Black Coffee");
    EXPECT_TRUE(tree.FindNodeByKey(10)->IsMarked());
    EXPECT_TRUE(tree.FindNodeByKey(102)->IsMarked());
}

}  // namespace
