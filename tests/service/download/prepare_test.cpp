// The data preparation of a download cycle against PostgreSQL with a small
// shop: fifty goods in two categories and two groups, a goods tree, barcodes
// from all three sources, serial numbers, discount schemes over goods, a
// card-number range, a client folder and a turnover-limited card list, and
// cashiers. The job tables are read back with plain SQL.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../host/host_test_util.h"
#include "core/odbc/database.h"
#include "service/download/eqdownloader.h"
#include "support/pg_cluster.h"

namespace {

using hosttest::Query;
using hosttest::Value;
using testsupport::Rows;

// The shop every test starts from.
const char* const kShop =
    "DELETE FROM sprres; DELETE FROM sprres_g; DELETE FROM spredn; DELETE FROM spectree; DELETE FROM sprnnbc;"
    "DELETE FROM sprres_ed; DELETE FROM reg009; DELETE FROM sprmdiscount; DELETE FROM specmdiscount;"
    "DELETE FROM sprmdiscount_schem; DELETE FROM specmdiscount_schem; DELETE FROM sprmcard; DELETE FROM sprmclient;"
    "DELETE FROM sprclientgroup; DELETE FROM sprempl; DELETE FROM download_turnover;"
    "DELETE FROM param WHERE param IN ('frontolvp', 'TREE_S02');"
    "INSERT INTO param (param, value) VALUES ('TREE_S02', 'T02'), ('frontolvp', 'FV');"
    "INSERT INTO sprres_g (code, name, fr_code, firm) VALUES ('11', 'Нечётные', '', 'F1'), ('12', 'Чётные', '2', "
    "'F2'), ('13', 'Не для касс', '', '');"
    "UPDATE sprres_g SET f_nokkm = 1 WHERE code = '13';"
    "INSERT INTO spredn (code, f_weight) VALUES ('кг', 1), ('шт', 0);"
    "INSERT INTO sprres (identity_column, code, maincode, name, cat, folder) VALUES (9001, 'F1', 'F1', 'Папка', '001', "
    "1);"
    "INSERT INTO sprres (identity_column, code, maincode, name, cat, ed, group_, cena_sale, parent)"
    " SELECT 100 + n, 'N' || lpad(n::text, 2, '0'), 'M' || lpad(n::text, 2, '0'), 'Товар ' || n,"
    " CASE WHEN n <= 40 THEN '001' ELSE '002' END, CASE WHEN n = 1 THEN 'кг' ELSE 'шт' END,"
    " CASE WHEN n % 2 = 1 THEN '11' ELSE '12' END, n, 9001 FROM generate_series(1, 50) n;"
    "INSERT INTO sprres (identity_column, code, maincode, name, cat, ed, group_) VALUES"
    " (201, 'X01', 'X01', 'Не для касс', '001', 'шт', '13'), (202, 'X02', 'X02', 'Недоступный', '001', 'шт', '11');"
    "UPDATE sprres SET notavail = 1 WHERE code = 'X02';"
    "UPDATE sprres SET discount = 'D1' WHERE code = 'N01';"
    "INSERT INTO spectree (identity_column, code, ic, parent, folder, objcode, objtype, name) VALUES"
    " (8001, 'T02', 0, 0, 1, 'S02', 'SPR', 'Корень'), (8002, 'T02', 0, 8001, 1, 'S02', 'SPR', 'Молочное');"
    "INSERT INTO spectree (code, ic, parent, folder, objcode, objtype)"
    " SELECT 'T02', 100 + n, 8002, 0, 'S02', 'SPR' FROM generate_series(1, 10) n;"
    "INSERT INTO sprnnbc (nn, bc) VALUES ('N01', '4600001'), ('N01', '4600002'), ('N01', '4600003');"
    "INSERT INTO sprres_ed (code, barcode, koef) VALUES ('N01', '4600009', 6);"
    "INSERT INTO reg009 (nn, bc, priz, kolp) VALUES ('N02', 'SN1', '+', 3), ('N02', 'SN1', '-', 1),"
    " ('N02', 'SN2', '+', 2), ('N02', 'SN2', '-', 2);"
    // Rates: D1 plain, D2 evaluated, D3 plain, D4 with a turnover limit only.
    "INSERT INTO sprmdiscount (code, name) VALUES ('D1', 'Десять'), ('D2', 'Расчётная'), ('D3', 'Клиентам'),"
    " ('D4', 'По обороту');"
    "INSERT INTO specmdiscount (code, value, f_evaluate, client_trn_min, client_trn_max) VALUES ('D1', '10', 0, 0, 0),"
    " ('D2', ''' 5 ''', 1, 0, 0), ('D3', '3', 0, 0, 0), ('D4', '7', 0, 1000, 5000);"
    // Clients in a folder and its subfolder, and their cards.
    "INSERT INTO sprmclient (identity_column, code, name, folder, parent) VALUES (7001, 'CF1', 'Постоянные', 1, 0),"
    " (7002, 'CF2', 'Вложенные', 1, 7001), (7101, 'K1', 'Первый', 0, 7001), (7102, 'K2', 'Второй', 0, 7002),"
    " (7103, 'K3', 'Третий', 0, 0), (7104, 'K''5', 'О''Нил', 0, 0);"
    "UPDATE sprmclient SET clientgroup = 'CG' WHERE code = 'K''5';"
    "INSERT INTO sprclientgroup (code, name) VALUES ('CG', 'Группа');"
    "INSERT INTO sprmcard (code, cardn, client, saldo) VALUES ('C1', '1000001', 'K1', 0), ('C2', '1000002', 'K2', 0),"
    " ('C201', '2000001', 'K3', 0), ('C202', '2500000', 'K''5', 0), ('C3', '3000000', 'K3', 0);"
    "INSERT INTO download_turnover (kind, code, turnover) VALUES ('C', 'C1', 2000), ('C', 'C2', 100);"
    // Schemes: goods, a card-number range, a client folder, a turnover
    // limit (its code with an apostrophe), and one that has ended.
    "INSERT INTO sprmdiscount_schem (code, discount, start_date, end_date) VALUES"
    " ('SCH1', 'D1', now() - interval '1 day', now() + interval '1 day'),"
    " ('SCH2', 'D2', now() - interval '1 day', now() + interval '1 day'),"
    " ('SCH3', 'D3', now() - interval '1 day', now() + interval '1 day'),"
    " ('SC''4', 'D4', now() - interval '1 day', now() + interval '1 day'),"
    " ('SCH5', 'D1', now() - interval '60 day', now() - interval '30 day');"
    "INSERT INTO specmdiscount_schem (code, objcode, nn, nngroup, card, cardprefix_min, cardprefix_max, folder,"
    " folder_ic, f_exclude) VALUES ('SCH1', 's02', 'N01', '', '', '', '', 0, 0, 0),"
    " ('SCH1', 'S02', 'N02', '', '', '', '', 0, 0, 0), ('SCH1', 'S15', '', '12', '', '', '', 0, 0, 0),"
    " ('SCH1', 'S02', 'N04', '', '', '', '', 0, 0, 1), ('SCH2', 'S6A', '', '', '', '2', '2', 0, 0, 0),"
    " ('SCH3', 'S6D', '', '', '', '', '', 1, 7001, 0), ('SC''4', 'S6A', '', '', 'C1', '', '', 0, 0, 0),"
    " ('SC''4', 'S6A', '', '', 'C2', '', '', 0, 0, 0), ('SCH5', 'S02', 'N01', '', '', '', '', 0, 0, 0),"
    " ('SCH1', 'S99', 'N03', '', '', '', '', 0, 0, 0);"
    "INSERT INTO sprempl (code, maincode, name, pwd) VALUES ('E1', '7', 'Кассир', 'секрет'), ('E2', '8', 'Другой', "
    "'');";

// A job-table name as the server keeps it.
std::string Pg(const CString& name)
{
    std::string out = "\"";
    for (const char* p = name.GetText(); *p; ++p)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return out + "\"";
}

class PrepareTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Query(kShop);
        m_log = testsupport::TempDir() + "/prepare.log";
        m_worker = std::make_unique<CEQDownloader>();
        m_worker->m_database = ConnectDatabase("t", m_log.c_str(), testsupport::PgConnect().c_str());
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
    std::string Table(int32_t table) const { return Pg(m_worker->JobTables()[table]); }
    std::string Count(int32_t table, const std::string& where = "")
    {
        return Value("SELECT COUNT(*) FROM " + Table(table) + (where.empty() ? "" : " WHERE " + where));
    }
    std::string Log() const
    {
        std::ifstream in(m_log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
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
    EXPECT_EQ(Count(kJobDiscountObjects), "25");
    // No placeholder or folder row is left.
    EXPECT_EQ(Count(kJobSchemeGoods, "code = '' OR folder = 1"), "0");
    EXPECT_EQ(Count(kJobCards, "code = ''"), "0");
    EXPECT_EQ(Count(kJobClients, "code = ''"), "0");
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
        (Rows{{"K'5", "CG", "Группа", "0"}, {"K1", "", "", "7001"}}));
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
