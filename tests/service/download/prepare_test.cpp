// The data preparation of a download cycle against PostgreSQL with a small
// shop: fifty goods in two categories and two groups, a goods tree, barcodes
// from all three sources, serial numbers, discount schemes over goods, a
// card-number range, a client folder and a turnover-limited card list, and
// cashiers. The job tables are read back with plain SQL.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../host/host_test_util.h"
#include "core/odbc/database.h"
#include "service/download/eqdownloader.h"
#include "shop_fixture.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

using hosttest::Query;
using hosttest::Value;
using testsupport::Rows;

class PrepareTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Query(dltest::kShop);
        m_log = testsupport::TempDir() + "/prepare.log";
        m_worker = std::make_unique<CEQDownloader>();
        m_worker->m_database = ConnectDatabase("t", m_log.c_str(), testsupport::PgServiceConnect().c_str());
        ASSERT_NE(m_worker->m_database, nullptr);
        m_worker->m_logFileName = m_log.c_str();
        m_worker->Evaluator().m_database = m_worker->m_database;
        ASSERT_TRUE(m_worker->CreateJobTables());
        for (int32_t s = 0; s < kSelCount; ++s) {
            m_selection[s] = CString("#sel") + IntToString(s);
            ASSERT_TRUE(m_worker->m_database->ExecuteSQL("CREATE TABLE " + m_selection[s] +
                                                         " ( code char( 10 ), ic int, folder bit )"));
        }
    }
    void TearDown() override
    {
        m_worker->Evaluator().m_database = nullptr;
        m_worker.reset();
    }
    void Select(int32_t selection, const std::string& values)
    {
        ASSERT_TRUE(m_worker->m_database->ExecuteSQL(CString("INSERT INTO ") + m_selection[selection] + " (code) " +
                                                     values.c_str()));
    }
    bool Prepare(std::initializer_list<int32_t> flags)
    {
        std::array<bool, kFlagCount> f{};
        for (int32_t flag : flags)
            f[flag] = true;
        m_worker->SetFlags(f);
        return m_worker->PrepareData(m_selection);
    }
    std::string Table(int32_t table) const { return dltest::Pg(m_worker->JobTables()[table]); }
    std::string Count(int32_t table, const std::string& where = "")
    {
        return Value("SELECT COUNT(*) FROM " + Table(table) + (where.empty() ? "" : " WHERE " + where));
    }
    std::string Log() const { return testsupport::ReadFileBytes(m_log); }
    std::string m_log;
    std::unique_ptr<CEQDownloader> m_worker;
    EQSelectionNames m_selection;
};

TEST_F(PrepareTest, GoodsBarcodesFoldersAndIndexes)
{
    Select(kSelGoods, "SELECT code FROM sprres WHERE folder = 0");
    ASSERT_TRUE(Prepare({kFlagGoods})) << Log();
    const std::string goods = Table(kJobGoods);
    // The group not for registers and the unavailable item stay out.
    EXPECT_EQ(Count(kJobGoods), "50");
    EXPECT_EQ(Query("SELECT trim(nn), trim(nkkm), waretype, parent, trim(firm) FROM " + goods +
                    " WHERE nn IN ('N01', 'N02', 'N11', 'N41') ORDER BY nn"),
              (Rows{{"N01", "0", "0", "8002", "F1"},
                    {"N02", "2", "1", "8002", "F2"},
                    {"N11", "0", "1", "-9001", "F1"},
                    {"N41", "0", "1", "-9001", "F1"}}));
    // Four barcodes of N01, the serial still in stock of N02, none of N03.
    EXPECT_EQ(Query("SELECT trim(nn), barcode, koef, kolp, f_serial FROM " + Table(kJobBarcodes) + " ORDER BY barcode"),
              (Rows{{"N01", "4600001", "1", "0", "0"},
                    {"N01", "4600002", "1", "0", "0"},
                    {"N01", "4600003", "1", "0", "0"},
                    {"N01", "4600009", "6", "1", "0"},
                    {"N02", "SN1", "1", "2", "1"}}));
    EXPECT_EQ(Query("SELECT trim(nn), barcode FROM " + goods + " WHERE nn IN ('N01', 'N02', 'N03') ORDER BY nn"),
              (Rows{{"N01", "4600009"}, {"N02", "SN1"}, {"N03", "<null>"}}));
    // The tree's root goes; its folder hangs from the root.
    EXPECT_EQ(Query("SELECT ic, parent, trim(name) FROM " + Table(kJobGoodsFolders)),
              (Rows{{"8002", "0", "Молочное"}}));
    // Only the rate some selected item names.
    EXPECT_EQ(Query("SELECT trim(code) FROM " + Table(kJobRates)), (Rows{{"D1"}}));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM pg_indexes WHERE indexname LIKE '##%' AND tablename IN (" + std::string("'") +
                    Table(kJobGoods).substr(1, 18) + "', '" + Table(kJobBarcodes).substr(1, 18) + "', '" +
                    Table(kJobWareAspects).substr(1, 18) + "')"),
              "4");
    // Nothing of the discounts.
    EXPECT_EQ(Count(kJobDiscountObjects), "0");
}

TEST_F(PrepareTest, BlankFrontStructureTakesParentsFromGroups)
{
    Query("UPDATE param SET value = '' WHERE param = 'frontolvp'");
    Select(kSelGoods, "VALUES ('N01'), ('N02')");
    ASSERT_TRUE(Prepare({kFlagGoods})) << Log();
    EXPECT_EQ(Query("SELECT trim(nn), parent FROM " + Table(kJobGoods) + " ORDER BY nn"),
              (Rows{{"N01", "11"}, {"N02", "12"}}));
}

TEST_F(PrepareTest, EmptySelectionGivesNoGoods)
{
    ASSERT_TRUE(Prepare({kFlagGoods})) << Log();
    EXPECT_EQ(Count(kJobGoods), "0");
    EXPECT_EQ(Count(kJobBarcodes), "0");
}

TEST_F(PrepareTest, DiscountObjectsOfTheActiveSchemes)
{
    Select(kSelDiscountSchemes, "SELECT code FROM sprmdiscount_schem");
    ASSERT_TRUE(Prepare({kFlagDiscounts})) << Log();
    EXPECT_EQ(Count(kJobGoods), "0");
    EXPECT_EQ(Count(kJobBarcodes), "0");
    const std::string objects = Table(kJobDiscountObjects);
    // Goods scheme: N01, N02 and the even group but N04 (excluded), any card
    // and any client.
    EXPECT_EQ(Value("SELECT string_agg(trim(nn), ' ' ORDER BY nn) FROM " + objects + " WHERE schem = 'SCH1'"),
              "N01 N02 N06 N08 N10 N12 N14 N16 N18 N20 N22 N24 N26 N28 N30 N32 N34 N36 N38 N40");
    EXPECT_EQ(Count(kJobDiscountObjects, "schem = 'SCH1' AND (card <> '' OR client <> '')"), "0");
    // Cards numbered from 2 to 2..., with the evaluated rate's new code.
    EXPECT_EQ(
        Query("SELECT trim(card), trim(nn), trim(discount) FROM " + objects + " WHERE schem = 'SCH2' ORDER BY card"),
        (Rows{{"C201", "", "1100000000"}, {"C202", "", "1100000000"}}));
    EXPECT_EQ(Query("SELECT value, f_evaluate FROM " + Table(kJobRates) + " WHERE code = '1100000000'"),
              (Rows{{"5", "0"}}));
    // The client folder and its subfolder.
    EXPECT_EQ(Value("SELECT string_agg(trim(client), ' ' ORDER BY client) FROM " + objects + " WHERE schem = 'SCH3'"),
              "K1 K2");
    // Turnover 1000 to 5000: C1 (2000) in, C2 (100) out.
    EXPECT_EQ(Value("SELECT string_agg(trim(card), ' ' ORDER BY card) FROM " + objects + " WHERE schem = 'SC''4'"),
              "C1");
    EXPECT_EQ(Count(kJobDiscountObjects, "schem = 'SCH5'"), "0");
    // Codes with apostrophes: the card's own code is the evaluated rate's
    // value, stored and compared as it is; the client group and the rate.
    EXPECT_EQ(Query("SELECT trim(card), trim(discount) FROM " + objects + " WHERE schem = 'SCH6'"),
              (Rows{{"C'9", "1100000001"}}));
    EXPECT_EQ(Value("SELECT value FROM " + Table(kJobRates) + " WHERE code = '1100000001'"), "C'9");
    EXPECT_EQ(Query("SELECT trim(client), trim(discount) FROM " + objects + " WHERE schem = 'SCH7'"),
              (Rows{{"K'5", "D'7"}}));
    EXPECT_EQ(Count(kJobDiscountObjects), "27");
    // No placeholder or folder row is left.
    EXPECT_EQ(Count(kJobSchemeGoods, "code = '' OR folder = 1"), "0");
    EXPECT_EQ(Count(kJobCards, "code = ''"), "0");
    EXPECT_EQ(Count(kJobClients, "code = ''"), "0");
}

TEST_F(PrepareTest, FailingFilterAndFolderCycle)
{
    // A filter that fails is logged and the scheme goes on; one naming the
    // reference table through the placeholder marks N03. The client folders
    // hang from each other: marking stops at its depth limit.
    Query("INSERT INTO specmdiscount_schem (code, objcode, filterstring) VALUES ('SCH1', 'S02', 'no_such_column = 1'),"
          " ('SCH1', 'S02', '$$TABLEALIAS$$.code = ''N03''');"
          "UPDATE sprmclient SET parent = 7002 WHERE code = 'CF1'");
    Select(kSelDiscountSchemes, "VALUES ('SCH1'), ('SCH3')");
    ASSERT_TRUE(Prepare({kFlagDiscounts})) << Log();
    EXPECT_NE(Log().find("Ошибка: Ошибка обработки фильтра схемы скидок"), std::string::npos) << Log();
    EXPECT_EQ(Count(kJobDiscountObjects, "schem = 'SCH1' AND nn = 'N03'"), "1");
    EXPECT_EQ(Value("SELECT string_agg(trim(client), ' ' ORDER BY client) FROM " + Table(kJobDiscountObjects) +
                    " WHERE schem = 'SCH3'"),
              "K1 K2");
}

TEST_F(PrepareTest, EmptySchemeSelectionGivesNoObjects)
{
    ASSERT_TRUE(Prepare({kFlagDiscounts})) << Log();
    EXPECT_EQ(Count(kJobDiscountObjects), "0");
    EXPECT_EQ(Count(kJobClients), "0");
    EXPECT_EQ(Count(kJobCards), "0");
}

TEST_F(PrepareTest, CardsClientsAndCashiers)
{
    Select(kSelCards, "VALUES ('C1'), ('C201'), ('C202')");
    Select(kSelClients, "VALUES ('K1'), ('K''5')");
    Select(kSelCashiers, "VALUES ('E1')");
    ASSERT_TRUE(Prepare({kFlagCards, kFlagClients, kFlagClientCards, kFlagCashiers})) << Log();
    // Client cards: the selected cards whose owner is a selected client.
    EXPECT_EQ(Value("SELECT string_agg(trim(code), ' ' ORDER BY code) FROM " + Table(kJobCards)), "C1 C202");
    EXPECT_EQ(
        Query("SELECT trim(code), trim(group_), trim(groupname), parent FROM " + Table(kJobClients) + " ORDER BY code"),
        (Rows{{"K'5", "C'G", "Группа", "0"}, {"K1", "", "", "7001"}}));
    // The client folders keep the one holding K1 (the dictionary's own
    // folders keep their roots).
    EXPECT_EQ(Query("SELECT ic, parent FROM " + Table(kJobClientFolders)), (Rows{{"7001", "0"}}));
    EXPECT_EQ(Query("SELECT trim(code), name, password FROM " + Table(kJobCashiers)),
              (Rows{{"7", "Кассир", "секрет"}}));
}

TEST_F(PrepareTest, FailedTreeQueryIsAMessage)
{
    Query("ALTER FUNCTION fn_getsuitabletree(text, text, text, text) RENAME TO fn_getsuitabletree_off");
    Select(kSelGoods, "VALUES ('N01')");
    const bool ok = Prepare({kFlagGoods});
    Query("ALTER FUNCTION fn_getsuitabletree_off(text, text, text, text) RENAME TO fn_getsuitabletree");
    EXPECT_FALSE(ok);
    EXPECT_NE(Log().find("Сообщение: Ошибка чтения списка товаров. "), std::string::npos) << Log();
    EXPECT_NE(Log().find("fn_getsuitabletree( '', '_MN', 'SPR', 'S02' )"), std::string::npos);
}

}  // namespace
