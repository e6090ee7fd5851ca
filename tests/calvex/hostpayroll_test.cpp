// The payroll calculation on PostgreSQL: rules, algorithms, views and
// contracts in the database, #zpcalctable and #zpempllist made by the host,
// the lines of #zptable compared with lines computed by hand.
#include <algorithm>
#include <string>
#include <vector>

#include "calvex_host.h"
#include "core/text/cstring.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

using calvextest::HostConnection;
using calvextest::Library;

// The rules of the fixture. Kinds: A01 plain, A02 with analytics kind K01
// (completed by its concept, '77') and privilege, A03 with a longer
// analytics code, A04 with K01 too; D01 plain, D02 with kind K02 whose
// first concept fails and second gives 'K'; K03 gives a text too long for
// the line.
const char* const kRules[] = {
    "DELETE FROM sprzpin",
    "DELETE FROM sprzpout",
    "DELETE FROM spranalit WHERE code IN ('K01', 'K02', 'K03')",
    "DELETE FROM speczpalg",
    "DELETE FROM speczpcalc",
    "DELETE FROM speczp_template",
    "DELETE FROM speczpin",
    "DELETE FROM speczpout",
    "DELETE FROM sprcontzp",
    "DELETE FROM speccontzp",
    "DELETE FROM sprenv",
    "DELETE FROM spr_v000 WHERE code IN ('VQTY', 'VEMPTY', 'VEMPL')",
    "INSERT INTO sprzpin (code, analit, f_privilege) VALUES ('A01', '', 0), ('A02', 'K01', 1), "
    "('A03', 'K01LONGVALUE', 0), ('A04', 'K01', 0), ('A05', 'K03', 0)",
    "INSERT INTO sprzpout (code, analit) VALUES ('D01', ''), ('D02', 'K02')",
    "INSERT INTO spranalit (code, t_concept, t_concept_k) VALUES ('K01', '''77''', ''), "
    "('K02', 'nosuchfunction(1)', '''K'''), ('K03', '''0123456789ABCDEF''', '')",
    // Algorithms: ALG100 is 100 until February 2024, then 200 (the later
    // of two rows of that date).
    "INSERT INTO speczpalg (code, date, expr_, view_) VALUES ('ALG100', '2000-01-01', '100', ''), "
    "('ALG100', '2024-02-01', '150', ''), ('ALG100', '2024-02-01', '200', ''), ('ALG0', '2000-01-01', '0', ''), "
    "('ALGS', '2000-01-01', '\"text\"', ''), ('ALGV', '2000-01-01', 'QTY * 10', 'VQTY'), "
    "('ALGVE', '2000-01-01', '1', 'VEMPTY'), ('ALGVP', '2000-01-01', 'QTY', 'VEMPL'), "
    "('ALGSUM', '2000-01-01', 'SUMMA * 0.13', '')",
    "INSERT INTO spr_v000 (code, sql_text) VALUES ('VQTY', '\"SELECT 1 AS qty UNION ALL SELECT 2 UNION ALL SELECT "
    "3\"'), ('VEMPTY', '\"SELECT 1 AS qty WHERE 1 = 0\"'), ('VEMPL', '\"SELECT 5 AS qty, ''ZZZ'' AS empl\"')",
    // BASIC: a line, a false condition, a 0, a text, analytics completed,
    // a kind that is missing, a deduction with its second concept, a long
    // analytics code.
    "INSERT INTO speczpcalc (code, date, zpcalcgroup, fnum, n_code, u_code, cond_ex, zpalg) VALUES "
    "('BASIC', '2000-01-01', 'G', 1, 'A01', '', '', 'ALG100'), "
    "('BASIC', '2000-01-01', 'G', 2, '', 'D01', '1 == 2', 'ALG100'), "
    "('BASIC', '2000-01-01', 'G', 3, 'A03', '', '', 'ALG0'), "
    "('BASIC', '2000-01-01', 'G', 4, 'A01', '', '', 'ALGS'), "
    "('BASIC', '2000-01-01', 'G', 5, 'A02', '', '1 == 1', 'ALG100'), "
    "('BASIC', '2000-01-01', 'G', 6, 'ZZZ', '', '', 'ALG100'), "
    "('BASIC', '2000-01-01', 'G', 7, '', 'D02', '', 'ALG100'), "
    "('BASIC', '2000-01-01', 'G', 8, 'A03', '', '', 'ALG100'), "
    "('BASIC', '2000-01-01', 'G', 9, 'A01', '', '', '')",
    // FIRST: a first-only rule without a line goes on; one with a line stops.
    "INSERT INTO speczpcalc (code, date, zpcalcgroup, fnum, n_code, zpalg, f_first) VALUES "
    "('FIRST', '2000-01-01', 'G', 1, 'A01', 'ALG0', 1), ('FIRST', '2000-01-01', 'G', 2, 'A02', 'ALG100', 1), "
    "('FIRST', '2000-01-01', 'G', 3, 'A03', 'ALG100', 0)",
    // VIEW: three view rows, then an empty view.
    "INSERT INTO speczpcalc (code, date, zpcalcgroup, fnum, n_code, u_code, zpalg) VALUES "
    "('VIEW', '2000-01-01', 'G', 1, 'A01', '', 'ALGV'), ('VIEW', '2000-01-01', 'G', 2, '', 'D01', 'ALGVE')",
    // P2 runs once per employee, calculation, group and version; P1 each time.
    "INSERT INTO speczpcalc (code, date, zpcalcgroup, fnum, n_code, zpalg, periodtype) VALUES "
    "('P2', '2000-01-01', 'G', 1, 'A01', 'ALG100', 2), ('P1', '2000-01-01', 'G', 1, 'A01', 'ALG100', 1)",
    // VER: the newest version of the calculation in its group not later
    // than the date; NEEDTAB only with its time-sheet state.
    "INSERT INTO speczpcalc (code, date, zpcalcgroup, fnum, n_code, u_code, zpalg, f_needtab, tabcode) VALUES "
    "('VER', '2000-01-01', 'G', 1, 'A01', '', 'ALG100', 0, ''), "
    "('VER', '2024-03-01', 'G', 1, '', 'D01', 'ALG100', 0, ''), "
    "('VER', '2024-03-10', 'H', 1, 'A03', '', 'ALG100', 0, ''), "
    "('NEEDTAB', '2000-01-01', 'G', 1, 'A01', '', 'ALG100', 1, 'T1')",
    "INSERT INTO speczp_template (code, fnum, n_code, u_code, zpalg) VALUES ('TPL', 1, 'A03', '', 'ALG100'), "
    "('TPL', 2, '', 'D01', '')",
    // Derived: 13% of every A01 group as D01; A02's group gives A04 with
    // the group's analytics code; D01 would give A03 if derived lines were
    // sources again.
    "INSERT INTO speczpin (code, date, n_code, u_code, cond_ex, expr_) VALUES "
    "('A01', '2000-01-01', '', 'D01', '', 'SUMMA * 0.13'), ('A02', '2000-01-01', 'A04', '', '', 'SUMMA')",
    "INSERT INTO speczpout (code, date, n_code, u_code, cond_ex, expr_) VALUES "
    "('D01', '2000-01-01', 'A03', '', '', 'SUMMA')",
    // Contracts of E001 and E002 in environment E1.
    "INSERT INTO sprenv (code, account_, firm) VALUES ('E1', '70', 'F1')",
    "INSERT INTO sprcontzp (code, empl, env) VALUES ('CT1', 'E001', 'E1'), ('CT2', 'E002', 'E1')",
    "INSERT INTO speccontzp (code, fnum, n_code, u_code, cond_ex, zpalg, startdate, enddate) VALUES "
    "('CT1', 1, 'A01', '', '', 'ALG100', '2024-01-01', '2024-01-31'), "
    "('CT1', 2, 'A02', '', '', 'ALG100', '2024-02-01', '2024-12-31'), "
    "('CT1', 3, '', 'D01', '', 'ALG100', '2023-01-01', '2023-12-31'), "
    "('CT1', 4, '', 'D99', '', 'ALG100', '2024-01-31', '2024-01-31'), "
    "('CT1', 5, 'A99', '', '', 'ALG100', '2024-01-01', '2024-12-31'), "
    "('CT1', 6, 'A02', '', '1 == 2', 'ALG100', '2024-01-01', '2024-12-31'), "
    "('CT1', 7, 'A03', '', '', 'ALGVP', '2024-01-01', '2024-12-31'), "
    "('CT2', 1, '', 'D02', '', 'ALG100', '2024-01-01', '2024-12-31')",
};

struct CalcRow {
    const char* wstate;
    const char* zpcalc;
    const char* zptemplate;
    const char* empl;
    const char* date;
    const char* group;
};

class CalvexPayroll : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::UseTestOdbcIni();
        m_host = std::make_unique<HostConnection>(testsupport::PgConnect());
        ASSERT_TRUE(m_host->Ok());
        ASSERT_TRUE(m_lib.Loaded()) << Library::LoadError();
        ASSERT_TRUE(m_lib.Function<bool(void*)>("kz_sethdbc")(m_host->Handle()));
        testsupport::OdbcSession admin(testsupport::PgConnect());
        for (const char* sql : kRules) {
            const testsupport::QueryResult r = admin.Run(sql);
            ASSERT_TRUE(r.ok) << sql << ": " << r.error;
        }
        ASSERT_TRUE(DoSql("DROP TABLE #zpcalctable"));
        ASSERT_TRUE(DoSql("CREATE TABLE #zpcalctable (wstate varchar(10) DEFAULT '', zpcalc varchar(10) DEFAULT '', "
                          "zptemplate varchar(10) DEFAULT '', env char(3) DEFAULT '', account_ char(3) DEFAULT '', "
                          "empl char(7) DEFAULT '', firm char(7) DEFAULT '', date datetime, zpcalcgroup varchar(10) "
                          "DEFAULT '')"));
        ASSERT_TRUE(DoSql("DROP TABLE #zpempllist"));
        ASSERT_TRUE(DoSql("CREATE TABLE #zpempllist (date datetime, empl char(7) DEFAULT '', env char(3) DEFAULT '')"));
    }
    bool DoSql(const std::string& sql)
    {
        return m_lib.Function<bool(const char*, const char*, bool, bool)>("kz_dosql")(sql.c_str(), "", false, false);
    }
    bool Run(const char* name) { return m_lib.Function<bool()>(name)(); }
    void AddCalc(const CalcRow& r)
    {
        std::string empl;
        for (const char* c = r.empl; *c; ++c)
            empl += *c == '\'' ? std::string("''") : std::string(1, *c);
        ASSERT_TRUE(DoSql(std::string("INSERT INTO #zpcalctable (wstate, zpcalc, zptemplate, env, account_, empl, "
                                      "firm, date, zpcalcgroup) VALUES ('") +
                          r.wstate + "', '" + r.zpcalc + "', '" + r.zptemplate + "', 'E1', '70', '" + empl +
                          "', 'F1', '" + r.date + "', '" + r.group + "')"));
    }
    void AddEmployee(const char* empl, const char* date)
    {
        ASSERT_TRUE(DoSql(std::string("INSERT INTO #zpempllist (date, empl, env) VALUES ('") + date + "', '" + empl +
                          "', 'E1')"));
    }
    // The lines as "date empl env account firm n_code n_summa u_code
    // u_summa analit f_privilege f_auto", sorted.
    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        for (const std::vector<std::string>& row : m_host->Rows(
                 "SELECT to_char(date, 'YYYY-MM-DD') || ' ' || rtrim(empl) || ' ' || rtrim(env) || ' ' || "
                 "rtrim(account_) || ' ' || rtrim(firm) || ' ' || coalesce(nullif(rtrim(n_code), ''), '-') || ' ' || "
                 "n_summa::numeric(12,2) || ' ' || coalesce(nullif(rtrim(u_code), ''), '-') || ' ' || "
                 "u_summa::numeric(12,2) || ' ' || coalesce(nullif(rtrim(analit), ''), '-') || ' ' || f_privilege || "
                 "' ' || f_auto FROM \"#zptable\""))
            lines.push_back(row.empty() ? "<none>" : row[0]);
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    std::unique_ptr<HostConnection> m_host;
    Library m_lib;
};

TEST_F(CalvexPayroll, TheCalculationPassWritesTheLinesOfItsRules)
{
    const struct Scenario {
        const char* what;
        std::vector<CalcRow> rows;
        std::vector<std::string> lines;
    } scenarios[] = {
        {"an empty table", {}, {}},
        {"nothing to calculate or no employee",
         {{"", "", "", "E001", "2024-01-31", "G"}, {"", "BASIC", "", "", "2024-01-31", "G"}},
         {}},
        {"zeros, texts, false conditions and missing kinds write nothing; analytics codes",
         {{"", "BASIC", "", "E001", "2024-01-31", "G"}},
         {"2024-01-31 E001 E1 70 F1 - 0.00 D02 100.00 K02K 0 1", "2024-01-31 E001 E1 70 F1 A01 100.00 - 0.00 - 0 1",
          "2024-01-31 E001 E1 70 F1 A02 100.00 - 0.00 K0177 1 1",
          "2024-01-31 E001 E1 70 F1 A03 100.00 - 0.00 K01LONGVALUE 0 1"}},
        {"a first-only rule stops the later rules when it writes a line",
         {{"", "FIRST", "", "E001", "2024-01-31", "G"}},
         {"2024-01-31 E001 E1 70 F1 A02 100.00 - 0.00 K0177 1 1"}},
        {"a line per view row; an empty view skips its rule",
         {{"", "VIEW", "", "E001", "2024-01-31", "G"}},
         {"2024-01-31 E001 E1 70 F1 A01 10.00 - 0.00 - 0 1", "2024-01-31 E001 E1 70 F1 A01 20.00 - 0.00 - 0 1",
          "2024-01-31 E001 E1 70 F1 A01 30.00 - 0.00 - 0 1"}},
        {"period type 2 once, period type 1 every time",
         {{"", "P2", "", "E001", "2024-01-31", "G"},
          {"", "P2", "", "E001", "2024-01-31", "G"},
          {"", "P2", "", "E002", "2024-01-31", "G"},
          {"", "P1", "", "E001", "2024-01-31", "G"},
          {"", "P1", "", "E001", "2024-01-31", "G"}},
         {"2024-01-31 E001 E1 70 F1 A01 100.00 - 0.00 - 0 1", "2024-01-31 E001 E1 70 F1 A01 100.00 - 0.00 - 0 1",
          "2024-01-31 E001 E1 70 F1 A01 100.00 - 0.00 - 0 1", "2024-01-31 E002 E1 70 F1 A01 100.00 - 0.00 - 0 1"}},
        {"the versions of the calculation and of the algorithm at the date",
         {{"", "VER", "", "E001", "2024-01-31", "G"},
          {"", "VER", "", "E002", "2024-03-15", "G"},
          {"", "VER", "", "E003", "2024-03-15", "H"}},
         {"2024-01-31 E001 E1 70 F1 A01 100.00 - 0.00 - 0 1", "2024-03-15 E002 E1 70 F1 - 0.00 D01 200.00 - 0 1",
          "2024-03-15 E003 E1 70 F1 A03 200.00 - 0.00 K01LONGVALUE 0 1"}},
        {"a rule that needs a time sheet applies with its state only",
         {{"T1", "NEEDTAB", "", "E001", "2024-01-31", "G"}, {"T2", "NEEDTAB", "", "E002", "2024-01-31", "G"}},
         {"2024-01-31 E001 E1 70 F1 A01 100.00 - 0.00 - 0 1"}},
        {"a template's rules with an algorithm",
         {{"", "", "TPL", "E001", "2024-01-31", ""}},
         {"2024-01-31 E001 E1 70 F1 A03 100.00 - 0.00 K01LONGVALUE 0 1"}},
        {"apostrophes in an employee's code",
         {{"", "P1", "", "O'Neil", "2024-01-31", "G"}},
         {"2024-01-31 O'Neil E1 70 F1 A01 100.00 - 0.00 - 0 1"}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(DoSql("DELETE FROM #zpcalctable"));
        for (const CalcRow& r : s.rows)
            AddCalc(r);
        EXPECT_TRUE(Run("kz_calczp_up")) << m_lib.Str();
        std::vector<std::string> expected = s.lines;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Lines(), expected);
    }
}

TEST_F(CalvexPayroll, AWholeRunAddsDerivedAndContractLines)
{
    AddCalc({"", "P1", "", "E001", "2024-01-31", "G"});
    AddCalc({"", "P1", "", "E001", "2024-01-31", "G"});
    AddCalc({"", "FIRST", "", "E001", "2024-01-31", "G"});
    AddEmployee("E001", "2024-01-31");
    AddEmployee("E002", "2024-01-31");
    // The host's own cursors in the library's context go.
    ASSERT_EQ(m_lib.Function<int32_t(const char*, const char*)>("kz_addcontext")("SELECT 1 AS hostcolumn", nullptr), 1);
    ASSERT_TRUE(Run("kz_calczp")) << m_lib.Str();
    const std::vector<std::string> expected = {
        // Contract lines: D99 without its kind, the view row's 5 with the
        // employee of the row, CT2's deduction for E002.
        "2024-01-31 E001 E1 70 F1 - 0.00 D99 100.00 - 0 1",
        // Derived: 13% of the A01 group (200), A04 from A02 with A02's code.
        "2024-01-31 E001 E1 70 F1 - 0.00 D01 26.00 - 0 1",
        "2024-01-31 E001 E1 70 F1 A01 100.00 - 0.00 - 0 1",
        "2024-01-31 E001 E1 70 F1 A01 100.00 - 0.00 - 0 1",
        "2024-01-31 E001 E1 70 F1 A01 100.00 - 0.00 - 0 1",
        "2024-01-31 E001 E1 70 F1 A02 100.00 - 0.00 K0177 1 1",
        "2024-01-31 E001 E1 70 F1 A03 5.00 - 0.00 K01LONGVALUE 0 1",
        "2024-01-31 E001 E1 70 F1 A04 100.00 - 0.00 K0177 0 1",
        "2024-01-31 E002 E1 70 F1 - 0.00 D02 100.00 K02 0 1",
    };
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(Lines(), sorted);
    EXPECT_EQ(m_lib.Calvex("HOSTCOLUMN"), 0);

    // Run again: the table is made anew, the lines are the same.
    ASSERT_TRUE(Run("kz_calczp"));
    EXPECT_EQ(Lines(), sorted);
}

TEST_F(CalvexPayroll, FailuresStopThePassAndKeepTheLinesBefore)
{
    // A line whose analytics code is too long fails its INSERT: the lines
    // before it stay.
    testsupport::OdbcSession admin(testsupport::PgConnect());
    ASSERT_TRUE(admin
                    .Run("INSERT INTO speczpcalc (code, date, zpcalcgroup, fnum, n_code, zpalg) VALUES "
                         "('FAIL', '2000-01-01', 'G', 1, 'A01', 'ALG100'), ('FAIL', '2000-01-01', 'G', 2, 'A05', "
                         "'ALG100'), ('FAIL', '2000-01-01', 'G', 3, 'A03', 'ALG100')")
                    .ok);
    AddCalc({"", "FAIL", "", "E001", "2024-01-31", "G"});
    EXPECT_FALSE(Run("kz_calczp_up"));
    EXPECT_EQ(Lines(), std::vector<std::string>{"2024-01-31 E001 E1 70 F1 A01 100.00 - 0.00 - 0 1"});
    EXPECT_FALSE(Run("kz_calczp"));

    // A driving table that is not there.
    ASSERT_TRUE(DoSql("DROP TABLE #zpcalctable"));
    EXPECT_FALSE(Run("kz_calczp_first"));
    ASSERT_TRUE(DoSql("DROP TABLE #zpempllist"));
    EXPECT_FALSE(Run("kz_calczp_cont"));
    // Empty tables: true, nothing written.
    ASSERT_TRUE(DoSql("CREATE TABLE #zpempllist (date datetime, empl char(7), env char(3))"));
    EXPECT_TRUE(Run("kz_calczp_cont"));
    EXPECT_TRUE(Run("kz_create_zptable"));
    EXPECT_TRUE(Run("kz_calczp_down"));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(CalvexPayroll, SqlGetReadsTheFirstValue)
{
    auto sqlGet = reinterpret_cast<bool (*)(const char*, const char*, bool, bool, CString&)>(
        m_lib.Symbol("_Z10kz_sql_getPKcS0_bbR7CString"));
    ASSERT_NE(sqlGet, nullptr);
    CString out;
    EXPECT_TRUE(sqlGet("SELECT sql_text FROM spr_v000 WHERE code = 'VEMPTY'", "", false, false, out));
    EXPECT_STREQ(out.GetText(), "\"SELECT 1 AS qty WHERE 1 = 0\"");
    CString kept("kept");
    EXPECT_TRUE(sqlGet("SELECT 1 WHERE 1 = 0", "", false, false, kept));
    EXPECT_STREQ(kept.GetText(), "kept");
    EXPECT_FALSE(sqlGet("SELECT * FROM nosuchtable", "", false, false, out));
    EXPECT_FALSE(sqlGet(nullptr, "", false, false, out));
}

}  // namespace
