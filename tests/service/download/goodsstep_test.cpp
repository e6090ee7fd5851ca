// The goods step of a register and the scale step against PostgreSQL: the
// private goods copy with stock, prices, action flags, PLU numbers and
// discount values, the row pass and what replaces it, the aspects mode; the
// scale's whole-table way with its nine columns and the row way with one or
// two passes. Profile scripts record what they are offered into tables.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../host/host_test_util.h"
#include "core/odbc/database.h"
#include "service/download/eqjob.h"
#include "service/download/jobtables.h"
#include "service/equipment/eqdevice.h"
#include "service/equipment/eqprofiles.h"
#include "shop_fixture.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

using dltest::Pg;
using dltest::SetAction;
using dltest::SqlText;
using hosttest::Query;
using hosttest::Value;
using testsupport::Rows;

// Scripts that record their action (and, for rows, the offered item).
void TraceActions(std::initializer_list<int> actions)
{
    for (int a : actions)
        SetAction(a, "QUERY('INSERT INTO steptrace (action) VALUES (" + std::to_string(a) + ")')");
}

void TraceRows(int action, const char* variable)
{
    SetAction(action, std::string("QUERY('INSERT INTO steptrace (action, item) VALUES (") + std::to_string(action) +
                          ", ''' + STRTRAN(" + variable + ", \"'\", \"''\") + ''')')");
}

std::string Trace()
{
    std::string out;
    for (const auto& row : Query("SELECT action, coalesce(trim(item), '') FROM steptrace ORDER BY n"))
        out += (out.empty() ? "" : " ") + row[0] + (row[1].empty() ? "" : ":" + row[1]);
    return out;
}

class GoodsStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_log = testsupport::TempDir() + "/goods.log";
        Query(std::string("DELETE FROM speceqprofiles; DELETE FROM sprequipment; DELETE FROM sprres; DELETE FROM "
                          "sprnnweights; DELETE FROM sprskl; DELETE FROM sklad_cena; DELETE FROM sklad_kolp;"
                          "DELETE FROM param WHERE param = 'DEFAULTACCOUNT';"
                          "DROP TABLE IF EXISTS steptrace; CREATE TABLE steptrace (n serial, action int, item text);"
                          "DROP TABLE IF EXISTS stepfiles; CREATE TABLE stepfiles (path_out varchar(250));"
                          "DROP TABLE IF EXISTS scalecopy;"
                          "DROP TABLE IF EXISTS \"##stepgoods\"; CREATE TABLE \"##stepgoods\" ") +
              StepGoodsColumns() +
              ";"
              "INSERT INTO sprequipment (code, name, type, profile, path_out, sklad, saldotype) VALUES"
              " ('K1', 'Касса 1', 'ККМ', 'P1', '/out/k1.txt', 'S1', 0),"
              " ('W1', 'Весы 1', 'ВЕСЫ', 'P1', '', 'S1', 0);"
              "INSERT INTO sprres (code, maincode, name, cena_sale, discount) VALUES ('N1', 'M1', 'Один', 12, 'D'),"
              " ('N2', 'M2', 'Два', 0, 'D'), ('N3', 'M3', 'Папка', 0, '');"
              "INSERT INTO sprnnweights (code, eq_code, nn, plu) VALUES ('G1', 'K1', '', ''), ('G1', '', 'N1', '17'),"
              " ('G1', '', 'N1', '9'), ('G2', '', 'N2', '5');"
              "INSERT INTO \"##stepgoods\" (nn, code, name, cena, discount, value, f_evaluate, f_hchild, note) VALUES"
              " ('N1', 'M1', 'Один', 0, 'D', '10+5', 1, 0, ''), ('N2', 'M2', 'Два', 0, 'D', '10+5', 0, 0, ''),"
              " ('N3', 'M3', 'Папка', 0, '', '', 0, 1, '')");
        m_db.reset(ConnectDatabase("t", m_log.c_str(), testsupport::PgServiceConnect().c_str()));
    }
    void TearDown() override { Query("DROP TABLE IF EXISTS \"##stepgoods\""); }
    static std::string StepGoodsColumns()
    {
        // The goods job table's columns as the server keeps them.
        std::string columns = EQJobTableColumns(kJobGoods);
        std::string out;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (columns.compare(i, 4, " bit") == 0) {
                out += " smallint";
                i += 3;
            } else {
                out += columns[i];
            }
        }
        size_t p;
        while ((p = out.find("DEFAULT ''")) != std::string::npos && out.compare(p - 9, 8, "smallint") == 0)
            out.replace(p, 10, "DEFAULT 0");
        return out;
    }
    std::unique_ptr<CEQProcessDL> Job(const char* code = "K1", bool zeroPrice = false)
    {
        m_profiles = std::make_unique<CEQProfileScripts>(m_db.get(), m_log.c_str());
        EQDeviceEntry entry;
        entry.code = code;
        entry.name = code;
        entry.type = std::string(code)[0] == 'W' ? "ВЕСЫ" : "ККМ";
        entry.profile = "P1";
        EQDownloadJobParams params;
        params.tables[kJobGoods] = "##stepgoods";
        params.tables[kJobGeneratedFiles] = "stepfiles";
        params.switches[kSwitchZeroPrice] = zeroPrice ? 1 : 0;
        auto job = std::make_unique<CEQProcessDL>(testsupport::PgServiceConnect().c_str(), &entry, m_profiles.get(),
                                                  &params, m_log.c_str(), nullptr);
        job->m_database = ConnectDatabase("t", m_log.c_str(), testsupport::PgServiceConnect().c_str());
        job->m_logFileName = m_log.c_str();
        job->Evaluator().m_database = job->m_database;
        return job;
    }
    void Release(CEQProcessDL& job) { job.Evaluator().m_database = nullptr; }
    std::string Log() const { return testsupport::ReadFileBytes(m_log); }
    std::string m_log;
    std::unique_ptr<CDatabase> m_db;
    std::unique_ptr<CEQProfileScripts> m_profiles;
};

TEST_F(GoodsStepTest, PricesStockPluAndTheRowPass)
{
    TraceActions({202, 234, 204, 218, 219, 220, 205, 207, 213, 228, 214});
    TraceRows(209, "NN");
    Query("INSERT INTO sklad_kolp (code, sklad, kolp) VALUES ('N1', 'S1', 2.5)");
    auto job = Job();
    ASSERT_TRUE(job->DownloadGoods()) << Log();
    // Price 0 is skipped, a folder row is offered.
    EXPECT_EQ(Trace(), "202 234 204 218 219 220 205 207 209:N1 209:N3 213 228 214");
    const CString copy = job->Params().tables[kJobGoods];
    EXPECT_NE(copy, CString("##stepgoods"));
    // Stock 0 for a register that keeps none; the sale price; the action
    // flag of an item with a rate; the largest PLU of this device's groups;
    // the discount evaluated (15) or read as a number (10).
    EXPECT_EQ(
        Query("SELECT trim(nn), cena, kolp, f_action, trim(plu), dsc_value FROM " + Pg(copy) + " ORDER BY nn"),
        (Rows{{"N1", "12", "0", "1", "9", "15"}, {"N2", "0", "0", "1", "", "10"}, {"N3", "0", "0", "0", "", "0"}}));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM stepfiles WHERE path_out = '/out/k1.txt'"), "1");
    EXPECT_NE(Log().find("Выгрузка товаров в ККМ K1 завершена успешно"), std::string::npos);
    // The shared table is untouched.
    EXPECT_EQ(Value("SELECT SUM(cena) FROM \"##stepgoods\""), "0");
    Query("DROP TABLE " + Pg(copy));
    Release(*job);
}

TEST_F(GoodsStepTest, PriceLevelStockAndZeroPriceSwitch)
{
    TraceRows(209, "STR(CENA) + '/' + STR(KOLP)");
    Query("UPDATE sprequipment SET saldotype = 1 WHERE code = 'K1'; INSERT INTO sprskl (code, clev) VALUES ('S1', "
          "'L1');"
          "INSERT INTO sklad_cena (code, sklad, account, cena) VALUES ('N1', 'S1', 'L1', 20);"
          "INSERT INTO sklad_kolp (code, sklad, kolp) VALUES ('N1', 'S1', 2.5)");
    SetAction(234, "true");
    auto job = Job("K1", true);
    ASSERT_TRUE(job->DownloadGoods()) << Log();
    const CString copy = job->Params().tables[kJobGoods];
    EXPECT_EQ(Query("SELECT trim(nn), cena, kolp FROM " + Pg(copy) + " ORDER BY nn"),
              (Rows{{"N1", "20", "2.5"}, {"N2", "0", "0"}, {"N3", "0", "0"}}));
    // Every row is offered when goods without a price go too.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM steptrace WHERE action = 209"), "3");
    Query("DROP TABLE " + Pg(copy));
    Release(*job);
}

TEST_F(GoodsStepTest, EveryRowGetsItsValuesWhatEverTheActionsDidToTheVariables)
{
    // The row variables are written in place from the second row on: a
    // script that gives them other types or values leaves the next row's
    // values intact.
    TraceRows(209, "ALLTRIM(NN) + '/' + ALLTRIM(NAME) + '/' + STR(CENA, 5, 1) + '/' + STR(F_HCHILD)");
    SetAction(210, "NN = 5; NAME = DATE(); CENA = 'text'; F_HCHILD = 2.5; copy = NN");
    SetAction(211, "made = 1");  // a new name: the variables are found anew
    auto job = Job("K1", true);
    ASSERT_TRUE(job->DownloadGoods()) << Log();
    EXPECT_EQ(Trace(), "209:N1/Один/12.0/0 209:N2/Два/0.0/0 209:N3/Папка/0.0/1");
    Query("DROP TABLE " + Pg(job->Params().tables[kJobGoods]));
    Release(*job);
}

TEST_F(GoodsStepTest, ReplacementsAndAspects)
{
    TraceActions({202, 203, 204, 206, 207, 208, 209, 212, 213});
    auto job = Job();
    ASSERT_TRUE(job->DownloadGoods());
    EXPECT_EQ(Trace(), "202 203");
    EXPECT_NE(Log().find("Выгрузка товаров в ККМ K1 завершена успешно"), std::string::npos);
    Release(*job);

    Query("DELETE FROM speceqprofiles WHERE action_id = 203; DELETE FROM steptrace");
    SetAction(205, "F_RAZR = true; ASPECTTYPE = 2");
    job = Job();
    ASSERT_TRUE(job->DownloadGoods());
    EXPECT_EQ(Trace(), "202 204 206 207 208 212 213");
    Release(*job);

    // A failed 202 ends the step quietly; a failed 204 skips to the delivery.
    Query("DELETE FROM steptrace");
    SetAction(204, "_ERROR = true");
    job = Job();
    ASSERT_TRUE(job->DownloadGoods());
    EXPECT_EQ(Trace(), "202");
    Release(*job);
}

TEST_F(GoodsStepTest, UnreadableCopyFailsTheStep)
{
    SetAction(205, "QUERY('ALTER TABLE ' + WARES + ' DROP COLUMN value')");
    TraceActions({207, 213});
    auto job = Job();
    EXPECT_FALSE(job->DownloadGoods());
    EXPECT_EQ(Trace(), "");
    EXPECT_NE(Log().find("Ошибка чтения данных. "), std::string::npos) << Log();
    EXPECT_EQ(Log().find("Выгрузка товаров в ККМ"), std::string::npos);
    Release(*job);
}

TEST_F(GoodsStepTest, ScaleWholeTable)
{
    TraceActions({40, 41, 53});
    SetAction(49, "QUERY('CREATE TABLE scalecopy AS SELECT * FROM ' + LOCALTABLENAME)");
    Query("UPDATE sprequipment SET fontsize = 3 WHERE code = 'W1';"
          "INSERT INTO sprnnweights (code, eq_code) VALUES ('G2', 'W1');"
          "UPDATE \"##stepgoods\" SET cena = nn_cena FROM (VALUES ('N1', 1.5), ('N2', 2)) v(c, nn_cena) WHERE nn = c");
    auto job = Job("W1");
    EXPECT_TRUE(job->DownloadScales()) << Log();
    EXPECT_EQ(Trace(), "53");
    EXPECT_EQ(Value("SELECT string_agg(column_name, ',' ORDER BY ordinal_position) FROM information_schema.columns "
                    "WHERE table_name = 'scalecopy'"),
              "nn,maincode,name,cena,plu,storeperiod,waretype,fontsize,note");
    EXPECT_EQ(Query("SELECT trim(nn), trim(maincode), cena, coalesce(trim(plu), '-'), fontsize FROM scalecopy ORDER BY "
                    "nn"),
              (Rows{{"N1", "M1", "1.5", "-", "3"}, {"N2", "M2", "2", "5", "3"}, {"N3", "M3", "0", "-", "3"}}));
    Release(*job);
}

TEST_F(GoodsStepTest, ScaleRowByRow)
{
    TraceActions({40, 41, 43, 44, 46, 53});
    TraceRows(42, "NAME");
    TraceRows(45, "PLU");
    Query("INSERT INTO sprnnweights (code, eq_code) VALUES ('G1', 'W1');"
          "UPDATE \"##stepgoods\" SET cena = 0.01, name = 'O''Brien' WHERE nn = 'N1';"
          "UPDATE \"##stepgoods\" SET cena = 0.005 WHERE nn = 'N2';"
          "UPDATE \"##stepgoods\" SET cena = 3 WHERE nn = 'N3'");
    auto job = Job("W1");
    EXPECT_TRUE(job->DownloadScales()) << Log();
    // 0.005 is skipped; without comments one pass.
    EXPECT_EQ(Trace(), "40 41 42:O'Brien 42:Папка 43 53");
    Release(*job);

    Query("DELETE FROM steptrace; UPDATE sprequipment SET f_messages = 1 WHERE code = 'W1'");
    job = Job("W1");
    EXPECT_TRUE(job->DownloadScales()) << Log();
    EXPECT_EQ(Trace(), "40 41 42:O'Brien 42:Папка 43 44 45:17 45 46 53");
    Release(*job);

    // A failed row action ends the step with false.
    Query("DELETE FROM steptrace");
    SetAction(42, "_ERROR = true");
    job = Job("W1");
    EXPECT_FALSE(job->DownloadScales());
    EXPECT_EQ(Trace(), "40 41");
    Release(*job);
}

}  // namespace

namespace {

TEST_F(GoodsStepTest, ScalePriceLevelWithoutAnAccount)
{
    // A blank default account is "001" in the price-level price.
    TraceRows(42, "STR(CENA, 10, 2)");
    Query(
        "INSERT INTO sprskl (code, clev) VALUES ('S1', 'L1');"
        "INSERT INTO sklad_cena (code, sklad, account, cena) VALUES ('N1', 'L1', '001', 4.2), ('N3', 'L1', '002', 9)");
    auto job = Job("W1");
    EXPECT_TRUE(job->DownloadScales()) << Log();
    // N2 and N3 have no sale price and no price of account 001.
    EXPECT_EQ(Trace(), "42:4.20");
    Release(*job);
}

}  // namespace
