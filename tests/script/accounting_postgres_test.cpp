// The accounting built-ins run for real on the PostgreSQL test cluster (their
// T-SQL rendered by platform/tsql) over a small ledger whose balances and
// turnovers are worked out by hand below.
#include <string>

#include "core/odbc/database.h"
#include "interp_helpers.h"
#include "script/evaluate.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

// Packs a date into one number, as the period columns store it: day in the low byte, month in the
// next, year above. 15 March 2024 becomes 2024 * 65536 + 3 * 256 + 15 = 132645647. Month and day
// stay below 256, so comparing two such numbers orders them as dates.
std::string Period(int year, int month, int day)
{
    return std::to_string(year * 65536 + month * 256 + day);
}

// Balances before 15 March 2024 (level '1', the level of operation code ''):
//   41 (active):  +100 (ТОВ1), +50 -20 (ТОВ2); +7 on the 15th, +999 on the 20th
//   60 (passive): +120 -300, and -50 on journal level Z -> credit balance 230
//   76 (active-passive): +70 (КЛН1), -40 (КЛН2) -> debit 70, credit 40;
//      without analytics (reg_c010_bs) +75 -40  -> net 35
//   52 (active): one USD row, 10 USD worth 900 in the main currency
// Postings of March 2024: 41 debit 100 + 50 + 900 USD at rate 90 (= 10),
//   credit 30; outside March: 999 (1 April), 7 (29 February); 45 in May 1945.
const char* const kLedger[] = {
    "DELETE FROM sprbsoper",
    "DELETE FROM sprbs",
    "DELETE FROM reg_c010",
    "DELETE FROM reg_c010_bs",
    "DELETE FROM reg010",
    "DELETE FROM spranalit",
    "DELETE FROM sprtabs",
    "DROP TABLE IF EXISTS ledger_goods",
    "INSERT INTO sprbsoper VALUES ('', '1'), ('B', '2')",
    "INSERT INTO sprbs (bs, ss, level_, type, name, a_type, f_amain1) VALUES (' 41', '', '1', 'А', 'Товары', 'ТОВ', "
    "1), (' 41', '001', '1', 'А', 'Товары на складе', '', 0), (' 60', '', '1', 'П', 'Поставщики', '', 0), (' 76', "
    "'', '1', 'О', 'Расчеты', '', 0), (' 52', '', '1', 'А', 'Валюта', '', 0), (' 60', '', '', 'П', 'Поставщики', '', "
    "0)",
    "CREATE TABLE ledger_goods (code char(10), name varchar(50))",
    "INSERT INTO ledger_goods VALUES ('0000000001', 'Хлеб')",
    "INSERT INTO spranalit (code, sprcode, t_key) VALUES ('ТОВ', 'GDS', 'code')",
    "INSERT INTO sprtabs VALUES ('GDS', 'ledger_goods')",
};

// The ledger is loaded once for the suite over its own connection, while each test gets a fresh
// connection and evaluator. The tests share the rows, so a changed amount has to be worked through
// the expected figures again.
class AccountingOnPostgres : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testsupport::OdbcSession session(testsupport::PgConnect());
        ASSERT_TRUE(session.connected()) << session.error();
        // The register rows are appended behind the clean-up and chart statements. The DELETEs
        // must run before the INSERTs, or a rerun would add to the old rows and double the sums.
        std::vector<std::string> statements(std::begin(kLedger), std::end(kLedger));
        const std::string c010 =
            "INSERT INTO reg_c010 (period, bs, ss, analit, cur, debet, kredit, debet_mc, debet_kolp, kredit_kolp) "
            "VALUES ";
        statements.push_back(c010 + "(" + Period(2024, 3, 1) +
                             ", ' 41', '001', 'ТОВ0000000001', '', 100, 0, 0, 10, 0)");
        statements.push_back(c010 + "(" + Period(2024, 3, 5) + ", ' 41', '001', 'ТОВ0000000002', '', 50, 20, 0, 5, 2)");
        statements.push_back(c010 + "(" + Period(2024, 3, 15) + ", ' 41', '001', 'ТОВ0000000001', '', 7, 0, 0, 0, 0)");
        statements.push_back(c010 + "(" + Period(2024, 3, 20) + ", ' 41', '', '', '', 999, 0, 0, 0, 0)");
        statements.push_back(c010 + "(" + Period(2024, 3, 2) + ", ' 60', '', '', '', 120, 300, 0, 0, 0)");
        statements.push_back("INSERT INTO reg_c010 (period, bs, level_, kredit) VALUES (" + Period(2024, 3, 2) +
                             ", ' 60', 'Z', 50)");
        statements.push_back(c010 + "(" + Period(2024, 3, 3) + ", ' 76', '', 'КЛН0000000001', '', 70, 0, 0, 0, 0)");
        statements.push_back(c010 + "(" + Period(2024, 3, 3) + ", ' 76', '', 'КЛН0000000002', '', 0, 40, 0, 0, 0)");
        statements.push_back(c010 + "(" + Period(2024, 3, 4) + ", ' 52', '', '', 'USD', 10, 0, 900, 0, 0)");
        // 75 and not 70, so the net figure shows which register was read: 35 comes from here, 30
        // from reg_c010.
        statements.push_back("INSERT INTO reg_c010_bs (period, bs, debet, kredit) VALUES (" + Period(2024, 3, 3) +
                             ", ' 76', 75, 40)");
        const std::string r010 = "INSERT INTO reg010 (date, summa, kolp, cur, cur_rate, bsd, ssd, bsk, analit_d, bs, "
                                 "ss) VALUES ";
        statements.push_back(r010 +
                             "('2024-03-01', 100, 1, '', 0, ' 41', '001', ' 60', 'ТОВ0000000001', ' 41', '001')");
        // The late hour tests the end of the period: a last day of 31.03.2024 has to cover that
        // whole day, or the March debit would be 110 instead of 160.
        statements.push_back(r010 + "('2024-03-31 23:00', 50, 2, '', 0, ' 41', '001', ' 60', 'ТОВ0000000002', ' 41', "
                                    "'001')");
        statements.push_back(r010 + "('2024-04-01', 999, 0, '', 0, ' 41', '', ' 60', '', '', '')");
        statements.push_back(r010 + "('2024-02-29', 7, 0, '', 0, ' 41', '', ' 60', '', '', '')");
        statements.push_back(r010 + "('2024-03-10', 30, 0, '', 0, ' 60', '', ' 41', '', '', '')");
        // A currency posting counts as summa / cur_rate, 900 / 90 = 10. The row has no sub-account
        // and another analytic, so 41.001 and ANALIT ТОВ stop at 150 while the whole account
        // reaches 160.
        statements.push_back(r010 + "('2024-03-12', 900, 0, 'USD', 90, ' 41', '', ' 60', 'СКЛ0000000001', '', '')");
        statements.push_back(r010 + "('1945-05-09', 45, 0, '', 0, ' 41', '', ' 60', '', '', '')");
        for (const std::string& sql : statements) {
            const auto r = session.Run(sql);
            ASSERT_TRUE(r.ok) << sql << ": " << r.error;
        }
    }

    void SetUp() override
    {
        ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog)) << db.GetErrorText().GetText();
        // The evaluator holds a pointer to the connection. db is declared before ev and so is
        // destroyed after it, which keeps the pointer valid.
        ev.m_database = &db;
    }

    CDatabase db;
    CEvaluate ev;
};

// The third argument picks the side, 1 for debit and 0 or nothing for credit. A 2 in the fourth
// asks for the net amount as seen from that side, so account 76 gives 35 and -35. Several accounts
// add up their own sides: 130 for 41, 0 for 60 and 70 for 76 make 200.
TEST_F(AccountingOnPostgres, BalancesBeforeADate)
{
    const std::string own = "'" + testsupport::Postgres().database + "'";
    const struct {
        std::string script;
        const char* expected;
    } cases[] = {
        {"BSSALDO('BS 41', '15.03.2024', 1)", "5:130.00000000"},
        {"BSSALDO('BS 41', '16.03.2024', 1)", "5:137.00000000"},  // the 15th is before the 16th
        {"BSSALDO('BS 41', '15.03.2024')", "5:0.00000000"},       // an active account has no credit balance
        {"BSSALDO('BS 41.1', '15.03.2024', 1, 1)", "5:130.00000000"},
        {"BSSALDO('BS 60', '15.03.2024')", "5:230.00000000"},
        // no journal level for Z: the empty level, whose chart says passive
        {"BSSALDO('BS 60:LEVEL Z', '15.03.2024')", "5:50.00000000"},
        {"BSSALDO('BS 76', '15.03.2024', 1)", "5:70.00000000"},
        {"BSSALDO('BS 76', '15.03.2024')", "5:40.00000000"},
        {"BSSALDO('BS 76:ANALIT КЛН', '15.03.2024', 1, 2)", "5:30.00000000"},
        {"BSSALDO('BS 76', '15.03.2024', 1, 2)", "5:35.00000000"},  // from the register without analytics
        {"BSSALDO('BS 76', '15.03.2024', 0, 2)", "5:-35.00000000"},
        {"BSSALDO('BS 41, 60, 76', '15.03.2024', 1)", "5:200.00000000"},
        {"BSSALDO('BS 52', '15.03.2024', 1)", "5:900.00000000"},
        {"_MCUR = 'RUB'; BSSALDO('BS 52:CUR USD 90', '15.03.2024', 1)", "5:10.00000000"},
        {"BSSALDO('BS 41', '15.03.2024', 1, 0, " + own + ")", "5:130.00000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(ev, c.script.c_str()), c.expected) << c.script << "\n" << LastText(ev);
    // Nothing failed, so nothing is reported (the work tables are dropped
    // only when they exist).
    EXPECT_EQ(LogCount(ev), 0) << LastText(ev);
}

// With a table mode as sixth argument BSSALDO returns the name of a work table, which the scripts
// splice into a QUERY. Mode 0 is read by account, 1 by sub-account, 2 by analytic. Both sides can
// be read from it, although the third argument asks for credit.
TEST_F(AccountingOnPostgres, BalanceTablesAndFailures)
{
    const struct {
        const char* script;
        const char* expected;
    } cases[] = {
        {"t = BSSALDO('BS 41, 60', '15.03.2024', 0, 0, '', 0); QUERY('SELECT SUM(indebet) FROM ' + t)",
         "5:130.00000000"},
        {"QUERY('SELECT SUM(inkredit) FROM ' + t)", "5:230.00000000"},
        {"QUERY('SELECT name FROM ' + t + ' WHERE bs = '' 60''')", "30:Поставщики"},
        {"t = BSSALDO('BS 41', '15.03.2024', 0, 0, '', 1); QUERY('SELECT name FROM ' + t + ' WHERE ss = ''001''')",
         "30:Товары на складе"},
        {"t = BSSALDO('BS 41', '15.03.2024', 0, 0, '', 2, 'ТОВ'); QUERY('SELECT COUNT(*) FROM ' + t)", "5:2.00000000"},
        {"QUERY('SELECT indebet FROM ' + t + ' WHERE analit = ''ТОВ0000000002''')", "5:30.00000000"},
    };
    // The order of the cases counts: t keeps its value between Eval calls, so a script that does
    // not assign it reads the table of an earlier case.
    for (const auto& c : cases)
        EXPECT_EQ(Eval(ev, c.script), c.expected) << c.script << "\n" << LastText(ev);
    // Checked here because the calls below add messages on purpose.
    EXPECT_EQ(LogCount(ev), 0) << LastText(ev);

    // Table mode 3 fails the call and leaves no work table behind.
    EXPECT_EQ(Eval(ev, "BSSALDO('BS 41', '15.03.2024', 0, 0, '', 3)"), "fail");
    EXPECT_EQ(LastCode(ev), "E003");
    // With no such table QUERY yields false and logs E004 without failing the script; a leftover
    // table would have given a row count.
    EXPECT_EQ(Eval(ev, "QUERY('SELECT COUNT(*) FROM #bssal')"), "11:Ложь");
    EXPECT_EQ(LastCode(ev), "E004");

    // Another database than the connection's cannot be reached here: E004,
    // and the chain goes on in the connection's own.
    EXPECT_EQ(Eval(ev, "BSSALDO('BS 41', '15.03.2024', 1, 0, 'other_base')"), "5:130.00000000");
    EXPECT_EQ(LastCode(ev), "E004");
}

// Both dates belong to the period. The debit of 41 is 100 + 50 + 10 = 160, and the same postings
// seen from 60 are its credit. A period that ends before it starts gives 0, not an error. Mode 0
// over 41 and 60 sums 160 + 30 = 190, and mode 5 returns the total as text instead of a table
// name.
TEST_F(AccountingOnPostgres, TurnoversOverAPeriod)
{
    const struct {
        const char* script;
        const char* expected;
    } cases[] = {
        {"BSTURNOVER('BS 41', '01.03.2024', '31.03.2024', 1)", "5:160.00000000"},
        {"BSTURNOVER('BS 41', '01.03.2024', '31.03.2024')", "5:30.00000000"},
        {"BSTURNOVER('BS 60', '01.03.2024', '31.03.2024')", "5:160.00000000"},
        {"BSTURNOVER('BS 41.001', '01.03.2024', '31.03.2024', 1)", "5:150.00000000"},
        {"BSTURNOVER('BS 41:ANALIT ТОВ', '01.03.2024', '31.03.2024', 1)", "5:150.00000000"},
        {"BSTURNOVER('BS 41', '31.03.2024', '01.03.2024', 1)", "5:0.00000000"},
        {"BSTURNOVER('BS 41', '01.03.2024', '31.03.2024', 1, '', 5)", "30:160.00000000"},
        {"BSTURNOVER('BS 41', '01.05.1945', '31.05.1945', 1)", "5:45.00000000"},
        {"t = BSTURNOVER('BS 41, 60', '01.03.2024', '31.03.2024', 1, '', 0); QUERY('SELECT SUM(summa) FROM ' + t)",
         "5:190.00000000"},
        {"QUERY('SELECT name FROM ' + t + ' WHERE bs = '' 60''')", "30:Поставщики"},
        {"t = BSTURNOVER('BS 41', '01.03.2024', '31.03.2024', 1, '', 1); QUERY('SELECT summa FROM ' + t + ' WHERE ss "
         "= ''001''')",
         "5:150.00000000"},
        {"t = BSTURNOVER('BS 41', '01.03.2024', '31.03.2024', 1, '', 2); QUERY('SELECT summa FROM ' + t + ' WHERE "
         "analit = ''СКЛ0000000001''')",
         "5:10.00000000"},
        {"t = BSTURNOVER('BS 41', '01.03.2024', '31.03.2024', 1, '', 2, 'ТОВ'); QUERY('SELECT COUNT(*) FROM ' + t)",
         "5:3.00000000"},
    };
    // The last case expects three rows although only two of the March postings carry ТОВ: the one
    // under СКЛ still has a row, so the prefix does not act as a row filter.
    for (const auto& c : cases)
        EXPECT_EQ(Eval(ev, c.script), c.expected) << c.script << "\n" << LastText(ev);
    EXPECT_EQ(LogCount(ev), 0) << LastText(ev);
}

// The first three characters of a code choose the dictionary and the rest is the key in it: ТОВ
// leads through spranalit to GDS, through sprtabs to ledger_goods, and there 0000000001 is Хлеб.
TEST_F(AccountingOnPostgres, AnalyticNames)
{
    const std::string own = testsupport::Postgres().database;
    EXPECT_EQ(Eval(ev, "ANALITNAME('ТОВ0000000001')"), "30:Хлеб");
    EXPECT_EQ(Eval(ev, ("ANALITNAME('ТОВ0000000001', '" + own + "')").c_str()), "30:Хлеб");
    EXPECT_EQ(Eval(ev, "ANALITNAME('ТОВ0000000009')"), "30:");
    // The code ending in 9 above has a dictionary but no row in it, while КЛН has no dictionary at
    // all. Both give an empty name and, as the log check shows, no message.
    EXPECT_EQ(Eval(ev, "ANALITNAME('КЛН0000000001')"), "30:");
    EXPECT_EQ(LogCount(ev), 0) << LastText(ev);
}

}  // namespace
