// EXPORTDATA on the PostgreSQL test cluster: templates of sprimpex and
// specimpex, two branches of one database, and the files read back by
// Python's csv and dbfread.
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/odbc/database.h"
#include "interp_helpers.h"
#include "python_reader.h"
#include "script/evaluate.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

using testsupport::Rows;

namespace {

class ExportTemplateOnPostgres : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = std::make_unique<testsupport::OdbcSession>(testsupport::PgConnect());
        ASSERT_TRUE(session->connected()) << session->error();
        // The whole file name template is read for tokens (N, DD, MM, SS …),
        // folders included, and temporary folder names are random: the
        // templates name the folder through a link whose name holds none.
        folder = "/tmp/tavro-export-" + std::to_string(getpid());
        std::filesystem::remove(folder);
        std::filesystem::create_directory_symlink(testsupport::TempDir(), folder);
        const std::string sql =
            "DELETE FROM sprimpex; DELETE FROM specimpex; DELETE FROM sprbranch;"
            "DELETE FROM param WHERE param LIKE 'export%';"
            "DROP TABLE IF EXISTS xsales; CREATE TABLE xsales (code varchar(10), name varchar(20), qty numeric(10,3),"
            " branch varchar(5));"
            "INSERT INTO xsales VALUES ('A1', 'Хлеб', 2.5, '01'), ('A2', '', 1, '01'), ('A3', 'Соль', 3, '02');"
            "INSERT INTO sprbranch (code, dbase) VALUES ('01', ''), ('02', ''), ('03', '');"
            "INSERT INTO param (param, value) VALUES ('exportT1', '7');"
            "INSERT INTO sprimpex (code, name, e_template, e_ftype, e_delimiter, e_docdelimiter) VALUES "
            "('T1', 'Orders', '" +
            folder + "/ORDERS_NNNN.TXT', '1', ';', ''), ('T''2', 'Fixed', '" + folder +
            "/NAME.TXT', '3', '', ''), ('T3', 'Dbase', '" + folder +
            "/dbf/', '2', '', '');"
            "INSERT INTO specimpex (code, part_id, subpart_id, posorder, dest_name, sqltext, text_before, expr_) VALUES"
            " ('T1', 8, 1, 1, 'sales', '\"SELECT * FROM xsales ORDER BY code\"',"
            " '\"branch \" + @BRANCH', ''),"
            " ('T''2', 8, 1, 1, 'sales', '\"SELECT * FROM xsales ORDER BY code\"', '', ''),"
            " ('T3', 8, 1, 1, 'sales', '\"SELECT * FROM xsales ORDER BY code\"', '', '');"
            "INSERT INTO specimpex (code, part_id, posorder, expr_) VALUES ('T1', 2, 1, '\"HEAD\"'),"
            " ('T1', 7, 1, '\"END\"');"
            "INSERT INTO specimpex (code, part_id, parent, posorder, dest_name, expr_, type_, width, prec_) VALUES"
            " ('T1', 1, 1, 1, 'name', 'NAME', ' CHAR ', 20, 0), ('T1', 1, 1, 2, 'code', 'CODE', 'char', 10, 0),"
            " ('T1', 1, 1, 3, 'qty', 'QTY * 2', 'numeric(10,2)', 10, 2),"
            " ('T''2', 1, 1, 1, 'code', 'CODE', 'char', 10, 0), ('T''2', 1, 1, 2, 'qty', 'QTY', 'int', 4, 0),"
            " ('T3', 1, 1, 1, 'code', 'CODE', 'char', 10, 0), ('T3', 1, 1, 2, 'qty', 'QTY', 'numeric', 10, 3);";
        const auto r = session->Run(sql);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog)) << db.GetErrorText().GetText();
        ev.m_database = &db;
    }

    void TearDown() override { std::filesystem::remove(folder); }

    std::unique_ptr<testsupport::OdbcSession> session;
    CDatabase db;
    CEvaluate ev;
    std::string folder;
};

// A delimited file per branch list: the header line before each branch's
// rows, the delimiter between every two fields (an empty first field
// included), the running number taken and stored.
TEST_F(ExportTemplateOnPostgres, DelimitedFileWithRunningNumber)
{
    ev.Execute("_BRANCHLIST = '01,02'");
    ASSERT_EQ(Eval(ev, "EXPORTDATA('T1')"), "11:Истина") << LastText(ev);
    EXPECT_EQ(session->Run("SELECT value FROM param WHERE param = 'exportT1'").rows, (Rows{{"8"}}));
    const std::string rows = RunPython(folder, "import csv\n"
                                               "for row in csv.reader(open('ORDERS_0007.TXT', encoding='cp1251', "
                                               "newline=''), delimiter=';'):\n"
                                               "    print('|'.join(row))\n");
    EXPECT_EQ(rows, "HEAD\nbranch 01\nname|code|qty\nХлеб|A1|5.00\n|A2|2.00\nСоль|A3|6.00\nbranch 02\nname|code|qty\n"
                    "Хлеб|A1|5.00\n|A2|2.00\nСоль|A3|6.00\nEND\n");
    // The next export takes the next number.
    ASSERT_EQ(Eval(ev, "EXPORTDATA('Orders')"), "11:Истина") << LastText(ev);
    EXPECT_TRUE(std::filesystem::exists(folder + "/ORDERS_0008.TXT"));
    // Without a counter the first number is 0 and the counter is made.
    ASSERT_TRUE(session->Run("DELETE FROM param WHERE param = 'exportT1'").ok);
    ASSERT_EQ(Eval(ev, "EXPORTDATA('T1')"), "11:Истина") << LastText(ev);
    EXPECT_TRUE(std::filesystem::exists(folder + "/ORDERS_0000.TXT"));
    EXPECT_EQ(session->Run("SELECT value FROM param WHERE param = 'exportT1'").rows, (Rows{{"1"}}));
}

// Without a branch list the list is the site's own code, read from param
// whatever the letter case of the name it is kept under; so is the
// running number.
TEST_F(ExportTemplateOnPostgres, OwnBranchFromParamUnderEitherSpelling)
{
    const struct {
        const char* branchParam;
        const char* counterParam;
        const char* number;
    } cases[] = {{"branchcode", "EXPORTT1", "3"}, {"BRANCHCODE", "exportt1", "5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.branchParam);
        const auto r = session->Run(std::string("DELETE FROM param WHERE upper(param) IN ('BRANCHCODE', 'EXPORTT1');"
                                                "INSERT INTO param (param, value) VALUES ('") +
                                    c.branchParam + "', '02'), ('" + c.counterParam + "', '" + c.number + "')");
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(Eval(ev, "EXPORTDATA('T1')"), "11:Истина") << LastText(ev);
        const std::string text = testsupport::ReadFileBytes(folder + "/ORDERS_000" + std::string(c.number) + ".TXT");
        EXPECT_NE(text.find("branch 02"), std::string::npos) << text;
        EXPECT_EQ(text.find("branch 01"), std::string::npos) << text;
        EXPECT_EQ(session->Run("SELECT param || '=' || value FROM param WHERE upper(param) = 'EXPORTT1'").rows,
                  (Rows{{std::string(c.counterParam) + "=" + std::to_string(std::stoi(c.number) + 1)}}));
    }
}

TEST_F(ExportTemplateOnPostgres, FixedWidthAndDbaseFiles)
{
    ev.Execute("_BRANCHLIST = '02'");
    ASSERT_EQ(Eval(ev, "EXPORTDATA('T''2')"), "11:Истина") << LastText(ev);
    EXPECT_EQ(testsupport::ReadFileBytes(folder + "/Fixed.TXT"),
              "code      qty \r\nA1        3   \r\nA2        1   \r\nA3        3   \r\n");
    ev.Execute("_BRANCHLIST = '01'");
    std::filesystem::create_directories(folder + "/dbf");
    ASSERT_EQ(Eval(ev, "EXPORTDATA('T3')"), "11:Истина") << LastText(ev);
    const std::string records = RunPython(folder, "import dbfread\n"
                                                  "for r in dbfread.DBF('dbf/sales.dbf', encoding='cp1251'):\n"
                                                  "    print(r['code'], r['qty'])\n");
    EXPECT_EQ(records, "A1 2.5\nA2 1.0\nA3 3.0\n");
    // No template of that code: false, nothing else.
    EXPECT_EQ(Eval(ev, "EXPORTDATA('нет')"), "11:Ложь");
    ExpectE003(std::vector<const char*>{"EXPORTDATA()", "EXPORTDATA('T1', 2)"});
}

}  // namespace
