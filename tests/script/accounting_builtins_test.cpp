// The accounting built-ins through a recording connection: DECODEBS's
// variables, and the statements of ANALITNAME, BSSALDO and BSTURNOVER byte
// for byte and in order, with the values the scripted replies lead to.
#include <algorithm>
#include <string>
#include <vector>

#include "core/odbc/database.h"
#include "interp_helpers.h"
#include "script/evaluate.h"
#include "support/recording_odbc.h"

namespace {

using Statements = std::vector<std::string>;

// Fixture for tests that run scripts through an evaluator tied to a scripted connection. Results
// are compared as "type:text": in the expectations here 30 goes with texts and 5 with numbers, so
// "5:30.00000000" is the number 30.
class AccountingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes the framework skip the test body, so no test runs on a
        // connection that did not open.
        ASSERT_TRUE(db.OpenEx(testsupport::RecordingOdbc::Connect().c_str(), kOpenNoOdbcDialog))
            << db.GetErrorText().GetText();
        ev.m_database = &db;
        // The main currency as a variable: a name the evaluator does not
        // know would be looked up among the concepts, a statement of its own.
        ev.SetVariableText("_MCUR", "");
        // Drops what opening the connection may have recorded. Otherwise a test that expects no
        // statements at all, as the DECODEBS one does, would see them.
        recorder.Reset();
    }

    // The statements of one evaluation, and its value as "type:text".
    Statements Run(const char* script, std::string* value)
    {
        // The reset comes before the scripting, so a test that needs more replies than Script
        // gives cannot add them before calling Run. It overrides Script, as SaldoTest does, or
        // repeats these steps itself.
        recorder.Reset();
        Script();
        *value = Eval(ev, script);
        return recorder.Statements();
    }

    // Replies every test starts from: the database's name and a level.
    virtual void Script()
    {
        // Run calls this, SetUp does not: a test that calls Eval directly has to script its own
        // replies. "shop" comes back in the closing "USE shop", and level "1" in the level_='1'
        // conditions of the account lookups.
        recorder.Reply("SELECT db_name()", "dbname:C", {{"shop"}});
        recorder.Reply("SELECT bs_level", "bs_level:C", {{"1"}});
    }

    // Members are destroyed in reverse order: the evaluator goes first, then the database it
    // points to, then the recorder. Keep this order, since ev holds the address of db.
    testsupport::RecordingOdbc recorder;
    CDatabase db;
    CEvaluate ev;
};

TEST_F(AccountingTest, DecodebsSetsTheNineVariables)
{
    // The call itself returns an empty text; its results are left in variables. In the conditions
    // 41 is padded on the left with a space to ' 41', and 01 with a zero to '001', so both parts
    // are three characters wide.
    EXPECT_EQ(Eval(ev, "DECODEBS('BS 41.01')"), "30:");
    const struct {
        const char* name;
        const char* value;
    } expected[] = {
        {"УСЛОВИЕДЛЯБАЛАНСОВОГОСЧЕТАДЕБЕТ", "((bsd=' 41'  AND ssd='001' ))"},
        {"УСЛОВИЕДЛЯБАЛАНСОВОГОСЧЕТАКРЕДИТ", "((bsk=' 41'  AND ssk='001' ))"},
        {"УСЛОВИЕДЛЯСАЛЬДОБАЛАНСОВОГОСЧЕТА", "((bs=' 41'  AND ss='001' ))"},
        {"ВЫРАЖЕНИЕДЛЯБАЛАНСОВОГОСЧЕТАКРЕДИТ", "bsd + ssd"},
        {"ВЫРАЖЕНИЕДЛЯБАЛАНСОВОГОСЧЕТАДЕБЕТ", "bsk + ssk"},
        {"ВЫРАЖЕНИЕДЛЯСАЛЬДОБАЛАНСОВОГОСЧЕТА", "bs + ss"},
        {"ВАЛЮТАРАСЧЕТА", ""},
        {"КУРСРАСЧЕТА", ""},
        {"ВЫРАЖЕНИЕДЛЯСУММЫ",
         "summa/(CASE WHEN cur='' THEN 1 ELSE (CASE WHEN cur_rate<=0 THEN 1 ELSE cur_rate END)*(1+proc_/100)/1 END)"},
    };
    for (const auto& v : expected)
        EXPECT_EQ(Var(ev, v.name), std::string("30:") + v.value) << v.name;
    // With _MCUR already set, DECODEBS works on its text alone: nothing is logged and the database
    // is not asked.
    EXPECT_EQ(LogCount(ev), 0);
    EXPECT_TRUE(recorder.Statements().empty());

    // The rate counts only for the main currency, and only above 0.
    const struct {
        // 75.5 is used when CUR and _MCUR are both USD. With _MCUR = 'RUB' the currencies differ
        // and the factor stays 1; with -2 they agree, but the rate is not above 0, so it is 1
        // again.
        const char* script;
        const char* factor;
    } rates[] = {
        {"_MCUR = 'USD'; DECODEBS('BS 41:CUR USD 75.5')", "/75.50000000 END)"},
        {"_MCUR = 'RUB'; DECODEBS('BS 41:CUR USD 75.5')", "/1 END)"},
        {"_MCUR = 'USD'; DECODEBS('CUR USD -2')", "/1 END)"},
    };
    for (const auto& r : rates) {
        // A fresh evaluator for each case keeps the _MCUR and result variables of one script from
        // reaching the next. It is given no database, and the scripts do not need one.
        CEvaluate one;
        ASSERT_EQ(Eval(one, r.script), "30:") << r.script;
        const std::string sum = Var(one, "ВЫРАЖЕНИЕДЛЯСУММЫ");
        // The currency in the condition is the one after CUR, not _MCUR: it is USD in the RUB case
        // too.
        EXPECT_NE(sum.find("cur='USD' THEN 1"), std::string::npos) << sum;
        // Only the end of the expression is compared, because the factor is its last part and the
        // full text was checked above.
        EXPECT_EQ(sum.substr(sum.size() - std::string(r.factor).size()), r.factor) << r.script;
    }
    ExpectE003(std::initializer_list<const char*>{"DECODEBS(1)", "DECODEBS()", "DECODEBS('BS 41', 1)"});
}

TEST_F(AccountingTest, AnalitnameLooksUpTypeDictionaryAndName)
{
    // Each reply feeds the next statement. The first three characters, ТОВ, find the dictionary
    // code GDS and the key column "code"; GDS finds the table sprgoods; the rest of the text,
    // 0000000123, is the key looked up in that table.
    recorder.Reply("SELECT sprcode, t_key FROM", "sprcode:C,t_key:C", {{"GDS", "code"}});
    recorder.Reply("SELECT header FROM", "header:C", {{"sprgoods"}});
    recorder.Reply("SELECT name FROM", "name:C", {{"Хлеб"}});
    EXPECT_EQ(Eval(ev, "ANALITNAME('ТОВ0000000123')"), "30:Хлеб");
    EXPECT_EQ(recorder.Statements(), (Statements{
                                         "SELECT sprcode, t_key FROM spranalit WHERE code='ТОВ'",
                                         "SELECT header FROM sprtabs WHERE code='GDS'",
                                         "SELECT name FROM sprgoods WHERE code='0000000123'",
                                     }));

    recorder.Reset();
    recorder.Reply("SELECT sprcode, t_key FROM", "sprcode:C,t_key:C", {{"GDS", "code"}});
    recorder.Reply("SELECT header FROM", "header:C", {{"sprgoods"}});
    recorder.Reply("SELECT name FROM", "name:C", {{"Хлеб"}});
    // The Russian name runs the same chain, and the second argument puts "base2.." before each
    // table. The script's '12''3' means 12'3, and its apostrophe is doubled again in the SQL text.
    EXPECT_EQ(Eval(ev, "ИМЯАНАЛИТИКИ('ТОВ12''3', 'base2')"), "30:Хлеб");
    EXPECT_EQ(recorder.Statements(), (Statements{
                                         "SELECT sprcode, t_key FROM base2..spranalit WHERE code='ТОВ'",
                                         "SELECT header FROM base2..sprtabs WHERE code='GDS'",
                                         "SELECT name FROM base2..sprgoods WHERE code='12''3'",
                                     }));

    // Names read from the dictionaries can only name something.
    recorder.Reset();
    // Values and names are quoted differently. G'S is a value, so its apostrophe is doubled inside
    // single quotes; the table, the column and the database are names, so a space or semicolon
    // puts them in double quotes as one identifier.
    recorder.Reply("SELECT sprcode, t_key FROM", "sprcode:C,t_key:C", {{"G'S", "key col"}});
    recorder.Reply("SELECT header FROM", "header:C", {{"goods; DROP TABLE sprbs"}});
    // No reply is scripted for the last lookup, so the result is an empty text although all three
    // statements were sent.
    EXPECT_EQ(Eval(ev, "ANALITNAME('ТОВ1', 'my base')"), "30:");
    EXPECT_EQ(recorder.Statements(),
              (Statements{
                  "SELECT sprcode, t_key FROM \"my base\"..spranalit WHERE code='ТОВ'",
                  "SELECT header FROM \"my base\"..sprtabs WHERE code='G''S'",
                  "SELECT name FROM \"my base\"..\"goods; DROP TABLE sprbs\" WHERE \"key col\"='1'",
              }));
}

TEST_F(AccountingTest, AnalitnameStopsAtTheFirstMissingRow)
{
    const struct {
        const char* script;
        // The two flags say whether the first and second lookups find a row; the count is how many
        // statements may be sent before the chain stops. With no type row it is 1, with no table
        // name it is 2.
        bool typeRow;
        bool headerRow;
        size_t statements;
    } cases[] = {
        {"ANALITNAME('ТОВ')", true, true, 0},                                        // no key: no lookup at all
        {"ANALITNAME('ТОВ   ')", true, true, 0}, {"ANALITNAME(12)", true, true, 0},  // not a text: ""
        {"ANALITNAME('ТОВ1')", false, true, 1},                                      // unknown type
        {"ANALITNAME('ТОВ1')", true, false, 2},  // dictionary without a table: never "Истина"
    };
    for (const auto& c : cases) {
        recorder.Reset();
        if (c.typeRow)
            recorder.Reply("SELECT sprcode", "sprcode:C,t_key:C", {{"GDS", "code"}});
        else
            recorder.Reply("SELECT sprcode", "sprcode:C,t_key:C", {});
        if (c.headerRow)
            recorder.Reply("SELECT header", "header:C", {{"sprgoods"}});
        // The name is scripted in every case, so a chain that ran too far would return Хлеб
        // instead of an empty text.
        recorder.Reply("SELECT name", "name:C", {{"Хлеб"}});
        EXPECT_EQ(Eval(ev, c.script), "30:") << c.script;
        EXPECT_EQ(recorder.Statements().size(), c.statements) << c.script;
    }
    // Only the number of arguments is an error here. A number as the single argument gave an empty
    // text above, not E003.
    ExpectE003(std::initializer_list<const char*>{"ANALITNAME()", "ANALITNAME('a', 'b', 'c')"});
}

// Statement 1 of BSSALDO('BS 41', 15 March 2024).
const char* const kSaldoMovements =
    "SELECT bs, indebet= SUM((CASE WHEN cur='' THEN debet ELSE debet_mc *1 END)), inkredit=CONVERT(float,0), "
    "indebet_kolp= SUM(debet_kolp), inkredit_kolp= CONVERT(float, 0),ss, ss2, ss3, analit, analit2, analit3, "
    "analit4,mainanalit= SPACE(13) INTO #bssal FROM reg_c010 r WHERE period < 132645647 AND ((bs=' 41' )) GROUP BY "
    "bs, ss, ss2, ss3 , analit, analit2, analit3, analit4 UNION ALL SELECT bs, indebet= CONVERT(float,0), inkredit= "
    "SUM((CASE WHEN cur='' THEN kredit ELSE kredit_mc *1 END)), indebet_kolp= CONVERT(float, 0), inkredit_kolp= "
    "SUM(kredit_kolp), ss, ss2, ss3, analit, analit2, analit3, analit4,mainanalit= SPACE(13) FROM reg_c010 r WHERE "
    "period < 132645647 AND ((bs=' 41' )) GROUP BY bs, ss, ss2, ss3 , analit, analit2, analit3, analit4 ";

// SELECT INTO creates its target and fails if the table exists. A call that succeeds leaves its
// work tables on the connection, so the next one has to send this batch before filling them again.
const char* const kDropWorkTables =
    "IF OBJECT_ID('tempdb..#bssal') IS NOT NULL DROP TABLE #bssal IF OBJECT_ID('tempdb..#bssal1') IS NOT NULL DROP "
    "TABLE #bssal1 IF OBJECT_ID('tempdb..#bssal2') IS NOT NULL DROP TABLE #bssal2";

// Adds the two totals a balance is made of. 100 and 30 differ, so a result shows which side was
// taken: 100 is debit, 30 credit, 70 or -70 their difference.
class SaldoTest : public AccountingTest {
protected:
    void Script() override
    {
        // The base replies are still needed: without them the chain has neither the database name
        // to return to nor the level.
        AccountingTest::Script();
        // This beginning fits both the statement that fills #bssal2 and the total read after it,
        // but not the one that fills #bssal1, which starts with SUM(indebet).
        recorder.Reply("SELECT indebet=SUM(CASE", "indebet:D", {{"100"}});
        recorder.Reply("SELECT inkredit=SUM(CASE", "inkredit:D", {{"30"}});
    }
};

TEST_F(SaldoTest, StatementChainOfTheCreditBalance)
{
    std::string value;
    const Statements s = Run("BSSALDO('BS 41', '15.03.2024')", &value);
    // Without a third argument the credit side is returned, hence 30 and not 100.
    EXPECT_EQ(value, "5:30.00000000");
    ASSERT_EQ(s.size(), 9u);
    EXPECT_EQ(s[0], "SELECT db_name() AS dbname");
    EXPECT_EQ(s[1], "SELECT bs_level FROM sprbsoper WHERE code=''");
    EXPECT_EQ(s[2], kDropWorkTables);
    // The date is packed as year*65536 + month*256 + day: 2024*65536 + 3*256 + 15 = 132645647. The
    // comparison is strict, so movements of 15 March itself are left out. Each half of the union
    // fills one side and puts 0 in the other.
    EXPECT_EQ(s[3], kSaldoMovements);
    // Joins the debit and credit halves into one row per account and analytics, and adds the
    // account type for level '1'. An account not found in sprbs counts as type А.
    EXPECT_EQ(s[4],
              "SELECT indebet=SUM(indebet),inkredit=SUM(inkredit),indebet_kolp=SUM(indebet_kolp), "
              "inkredit_kolp=SUM(inkredit_kolp),bs, ss, ss2, ss3 , analit, analit2, analit3, analit4 ,type=ISNULL(("
              "SELECT type FROM sprbs WHERE bs=b.bs AND ss=b.ss AND ss2=b.ss2 AND ss3=b.ss3 AND level_='1'),'А') "
              "INTO #bssal1 FROM #bssal b GROUP BY b.bs,ss,ss2,ss3 , analit, analit2, analit3, analit4 ");
    const std::string netHead = "SELECT indebet=SUM(CASE WHEN type='А' THEN indebet-inkredit ";
    // Here the balance is netted per account and analytics. Only the start and end of this long
    // statement are compared, so a change in its middle would not fail the test.
    EXPECT_EQ(s[5].substr(0, netHead.size()), netHead);
    const std::string netTail =
        "bs, ss, ss2, ss3 , analit, analit2, analit3, analit4 , type INTO #bssal2 FROM #bssal1 b GROUP BY "
        "bs,ss,ss2,ss3 , analit, analit2, analit3, analit4 , type";
    ASSERT_GT(s[5].size(), netTail.size());
    EXPECT_EQ(s[5].substr(s[5].size() - netTail.size()), netTail);
    // Type А goes into the debit total as debit minus credit, type П into the credit total the
    // other way round. Types О and З are not netted and count in both. Both totals are read even
    // when one side is asked for.
    EXPECT_EQ(s[6],
              "SELECT indebet=SUM(CASE WHEN type='А' THEN indebet-inkredit ELSE CASE WHEN type='О' OR type='З' THEN "
              "indebet ELSE 0 END END) FROM #bssal2 ");
    EXPECT_EQ(s[7], "SELECT inkredit=SUM(CASE WHEN type='П' THEN inkredit-indebet ELSE CASE WHEN type='О' OR type='З' "
                    "THEN inkredit ELSE 0 END END) FROM #bssal2");
    EXPECT_EQ(s[8], "USE shop");
    EXPECT_EQ(LogCount(ev), 0);
}

TEST_F(SaldoTest, ModesSidesAndDatabases)
{
    const struct {
        // The third argument picks the side: 1 or a true logical is debit, 0 credit. A fourth
        // argument of 2 gives that side minus the other: 100-30 = 70 for debit, 30-100 = -70 for
        // credit. In that mode the totals come straight from #bssal1, which is grouped without
        // analytics.
        const char* script;
        const char* value;
        const char* statement;  // one statement the chain must hold
    } cases[] = {
        {"BSSALDO('BS 41', '15.03.2024', 1)", "5:100.00000000", "USE shop"},
        {"BSSALDO('BS 41', '15.03.2024', 1, 2)", "5:70.00000000", "USE shop"},
        {"BSSALDO('BS 41', '15.03.2024', 0, 2)", "5:-70.00000000",
         "SELECT indebet=SUM(indebet),inkredit=SUM(inkredit),indebet_kolp=SUM(indebet_kolp),inkredit_kolp=SUM("
         "inkredit_kolp),bs, ss, ss2, ss3, type=ISNULL((SELECT type FROM sprbs WHERE bs=b.bs AND ss=b.ss AND "
         "ss2=b.ss2 AND ss3=b.ss3 AND level_='1'),'А') INTO #bssal1 FROM #bssal b GROUP BY bs, ss, ss2, ss3"},
        {"BSSALDO('BS 41', '15.03.2024', 0, 2)", "5:-70.00000000",
         "SELECT inkredit=SUM(CASE WHEN type='П' THEN inkredit-indebet ELSE CASE WHEN type='О' OR type='З' THEN "
         "inkredit ELSE 0 END END) FROM #bssal1 "},
        {"BSSALDO('BS 41', '15.03.2024', 1 == 1, 0, 'base2')", "5:100.00000000", "USE base2"},
        {"BSSALDO('BS 41', '15.03.2024', 1, 0, 'my base')", "5:100.00000000", "USE \"my base\""},
        {"BSSALDO('BS 41', '15.03.2024', 1, 0, 'x\" DROP TABLE sprbs')", "5:100.00000000",
         "USE \"x\"\" DROP TABLE sprbs\""},
        {"BSSALDO(\"BS 41:LEVEL a'b\", '15.03.2024')", "5:30.00000000",
         "SELECT bs_level FROM sprbsoper WHERE code='a''b'"},
        {"BSSALDO(\"ANALIT О'Б\", '01.01.1945')", "5:30.00000000", ""},
    };
    for (const auto& c : cases) {
        std::string value;
        const Statements s = Run(c.script, &value);
        EXPECT_EQ(value, c.value) << c.script;
        // An empty text means that no whole statement is checked for this case. Otherwise the
        // match is exact, including the space at the end of some statements.
        if (*c.statement) {
            EXPECT_NE(std::find(s.begin(), s.end(), c.statement), s.end()) << c.script << "\n" << c.statement;
        }
    }
    std::string value;
    const Statements s = Run("BSSALDO(\"ANALIT О'Б\", '01.01.1945')", &value);
    ASSERT_GE(s.size(), 4u);
    // 1945*65536 + 1*256 + 1 = 127467777, so dates before 1970 are packed the same way. The
    // apostrophe of О'Б is doubled in the condition.
    EXPECT_NE(s[3].find("WHERE period < 127467777 AND (( (SUBSTRING(analit, 1, 3)='О''Б'"), std::string::npos) << s[3];
    EXPECT_NE(s[3].find(" FROM reg_c010 r "), std::string::npos);
}

TEST_F(SaldoTest, ResultTablesAndFailures)
{
    std::string value;
    // With a sixth argument the call returns the name of a temporary table instead of a number.
    // One SELECT INTO replaces the two totals, so the chain has 8 statements, not 9.
    Statements s = Run("BSSALDO('BS 41', '15.03.2024', 0, 1, '', 0)", &value);
    ASSERT_EQ(value.substr(0, 6), "30:#bs") << value;
    // Cuts off "30:" to leave the table name. The name is not fixed, so it is taken from the
    // result and put into the expected statement.
    const std::string table = value.substr(3);
    ASSERT_EQ(s.size(), 8u);
    const std::string tail = "END),bs, ISNULL((SELECT name FROM sprbs WHERE bs=r.bs AND ss='' AND ss2='' AND ss3= '' "
                             "AND level_='1'),'') AS name INTO " +
                             table + " FROM #bssal2 r GROUP BY bs";
    // Checked first because the sizes are unsigned: a shorter statement would make the subtraction
    // below wrap around.
    ASSERT_GT(s[6].size(), tail.size());
    EXPECT_EQ(s[6].substr(s[6].size() - tail.size()), tail);
    EXPECT_EQ(s[7], "USE shop");

    s = Run("BSSALDO('BS 41', '15.03.2024', 0, 0, '', 2, 'ТО')", &value);
    ASSERT_EQ(s.size(), 8u);
    // ТО is padded to 'ТО ' because it is compared with the first three characters of the
    // analytics. The first of the four columns that matches is taken, and an empty text if none
    // does.
    EXPECT_NE(s[6].find("END),bs, ss, ss2, ss3, (CASE WHEN SUBSTRING(analit , 1, 3)='ТО ' THEN analit  ELSE CASE "
                        "WHEN SUBSTRING(analit2, 1, 3)='ТО ' THEN analit2"),
              std::string::npos)
        << s[6];
    EXPECT_NE(s[6].find("THEN analit4 ELSE '' END END END END)  AS analit INTO #bs"), std::string::npos) << s[6];

    // Table mode 3: the chain runs, the work tables go, the call fails.
    s = Run("BSSALDO('BS 41', '15.03.2024', 0, 0, '', 3)", &value);
    EXPECT_EQ(value, "fail");
    EXPECT_EQ(LastCode(ev), "E003");
    ASSERT_EQ(s.size(), 8u);
    // The drop batch stands where the result table would have been created, and the return to the
    // database still comes last.
    EXPECT_EQ(s[6], kDropWorkTables);
    EXPECT_EQ(s[7], "USE shop");

    // No journal level row: the level is empty, never the text of a logical.
    recorder.Reset();
    recorder.Reply("SELECT db_name()", "dbname:C", {{"shop"}});
    CEvalValue ignored;
    // Only the statements matter here. The totals have no replies either, so the value is not
    // looked at.
    ASSERT_TRUE(ev.Evaluate("BSSALDO('BS 41', '15.03.2024', 0, 1)", &ignored));
    s = recorder.Statements();
    ASSERT_GE(s.size(), 5u);
    EXPECT_NE(s[4].find("level_=''"), std::string::npos) << s[4];
    EXPECT_EQ(s[3].find("Истина"), std::string::npos) << s[3];

    // A rejected statement is E004 and the chain goes on; the sums read 0.
    recorder.Reset();
    // No totals are scripted, so they read as 0. The failed statement is the one that fills
    // #bssal, and the chain must still get to "USE shop".
    recorder.Reply("SELECT db_name()", "dbname:C", {{"shop"}});
    recorder.Fail("SELECT bs, indebet", "Invalid object name 'reg_c010'.");
    EXPECT_EQ(Eval(ev, "BSSALDO('BS 41', '15.03.2024')"), "5:0.00000000");
    EXPECT_EQ(LastCode(ev), "E004");
    EXPECT_EQ(recorder.Statements().back(), "USE shop");

    ExpectE003(std::initializer_list<const char*>{"BSSALDO()", "BSSALDO(41)", "BSSALDO('BS 41', 1, 2, 3, 4, 5, 6, 7)"});
}

// The same text that DECODEBS leaves in ВЫРАЖЕНИЕДЛЯСУММЫ when no currency is given. A row with an
// empty cur keeps its summa; with another cur, 1000 at cur_rate 50 and proc_ 0 becomes 1000/50 =
// 20. A cur_rate of 0 or less counts as 1, which avoids dividing by zero.
const char* const kTurnoverSum =
    "summa/(CASE WHEN cur='' THEN 1 ELSE (CASE WHEN cur_rate<=0 THEN 1 ELSE cur_rate END)*(1+proc_/100)/1 END)";

TEST_F(AccountingTest, TurnoverStatementsByMode)
{
    // Both ends of the period are included. DATEDIFF counts day boundaries, so an entry of 31
    // March at 15:00 gives 0 against the end date and is still counted.
    const std::string where = " FROM reg010 r WHERE DATEDIFF(day, date, '20240301 00:00:00') <= 0 AND DATEDIFF(day, "
                              "date, '20240331 00:00:00') >= 0 AND ";
    const struct {
        // A fourth argument of 1 selects on the debit account bsd; without it the credit account
        // bsk is used. A sixth argument of 5 sends the same statement but returns the sum as a
        // text, 30 instead of 5.
        const char* script;
        const char* value;
        std::string statement;
    } cases[] = {
        {"BSTURNOVER('BS 41', '01.03.2024', '31.03.2024', 1)", "5:1234.50000000",
         std::string("SELECT result= SUM(") + kTurnoverSum + ")" + where + "((bsd=' 41' ))"},
        {"ОБОРОТПОСЧЕТУ('BS 41', '01.03.2024', '31.03.2024')", "5:1234.50000000",
         std::string("SELECT result= SUM(") + kTurnoverSum + ")" + where + "((bsk=' 41' ))"},
        {"BSTURNOVER('BS 41', '01.03.2024', '31.03.2024', 1, '', 5)", "30:1234.50000000",
         std::string("SELECT result= SUM(") + kTurnoverSum + ")" + where + "((bsd=' 41' ))"},
        {"BSTURNOVER('BS 41', '01.05.1945', '31.05.1945', 1)", "5:1234.50000000",
         std::string("SELECT result= SUM(") + kTurnoverSum +
             ") FROM reg010 r WHERE DATEDIFF(day, date, '19450501 00:00:00') <= 0 AND DATEDIFF(day, date, "
             "'19450531 00:00:00') >= 0 AND ((bsd=' 41' ))"},
    };
    for (const auto& c : cases) {
        std::string value;
        recorder.Reset();
        // Run cannot be used here: its reset would drop a reply added before it. The result= reply
        // has to go in between Script and Eval.
        const Statements s = [&] {
            Script();
            recorder.Reply("SELECT result=", "result:D", {{"1234.5"}});
            value = Eval(ev, c.script);
            return recorder.Statements();
        }();
        EXPECT_EQ(value, c.value) << c.script;
        // Turnover needs no work tables: database name, level, one sum, and back to the database.
        ASSERT_EQ(s.size(), 4u) << c.script;
        EXPECT_EQ(s[1], "SELECT bs_level FROM sprbsoper WHERE code=''");
        EXPECT_EQ(s[2], c.statement) << c.script;
        EXPECT_EQ(s[3], "USE shop");
    }

    std::string value;
    Statements s = Run("BSTURNOVER('BS 41.01:LEVEL 2', '01.03.2024', '31.03.2024', 1, '', 1)", &value);
    ASSERT_EQ(value.substr(0, 6), "30:#bs");
    ASSERT_EQ(s.size(), 4u);
    // Two levels meet here: LEVEL 2 in the account text filters the entries by level_='2', while
    // the account name is looked up with the scripted level_='1'.
    EXPECT_EQ(s[2], "SELECT bsd AS bs, ssd AS ss, ssd2 AS ss2, ssd3 AS ss3,SUM(" + std::string(kTurnoverSum) +
                        ") AS summa, SUM(kolp) AS kolp, ISNULL((SELECT name FROM sprbs WHERE bs=r.bsd AND ss=r.ssd "
                        "AND ss2=r.ssd2 AND ss3=r.ssd3 AND level_='1'),'') AS name INTO " +
                        value.substr(3) + where +
                        "((bsd=' 41'  AND ssd='001' )) AND ((level_='2')) GROUP BY  bsd, ssd, ssd2, ssd3");

    s = Run("BSTURNOVER('BS 41', '01.03.2024', '31.03.2024', 0, '', 2, 'ТОВ')", &value);
    ASSERT_EQ(s.size(), 4u);
    // The inner query picks one analytics value per entry: the first of four columns of type ТОВ,
    // else the first with anything after its three type characters, else 13 spaces. The outer
    // query then groups by that value, which GROUP BY could not name by its alias in a single
    // query.
    EXPECT_EQ(s[2],
              "SELECT bs, ss, ss2, ss3, analit, SUM(summa) AS summa, SUM(kolp) AS kolp INTO " + value.substr(3) +
                  " FROM (SELECT bsk AS bs, ssk AS ss, ssk2 AS ss2, ssk3 AS ss3,analit= ( CASE WHEN "
                  "SUBSTRING(analit_k,  1, 3)= 'ТОВ' THEN analit_k  ELSE  CASE WHEN SUBSTRING(analit_k2, 1, 3)= "
                  "'ТОВ' THEN analit_k2 ELSE  CASE WHEN SUBSTRING(analit_k3, 1, 3)= 'ТОВ' THEN analit_k3 ELSE  "
                  "CASE WHEN SUBSTRING(analit_k4, 1, 3)= 'ТОВ' THEN analit_k4 ELSE  CASE WHEN "
                  "SUBSTRING(analit_k,  4, 10)<>'' THEN analit_k  ELSE  CASE WHEN SUBSTRING(analit_k2, 4, 10)<>'' "
                  "THEN analit_k2 ELSE  CASE WHEN SUBSTRING(analit_k3, 4, 10)<>'' THEN analit_k3 ELSE  CASE WHEN "
                  "SUBSTRING(analit_k4, 4, 10)<>'' THEN analit_k4 ELSE SPACE(13)  END END END END END END END "
                  "END), " +
                  kTurnoverSum + " AS summa, kolp" + where +
                  "((bsk=' 41' ))) AS r10 GROUP BY bs, ss, ss2, ss3, analit");

    // A rejected statement gives 0 with E004; the database is left as found.
    recorder.Reset();
    Script();
    // The failure is added after Script so that the name and level lookups still work and only the
    // sum is rejected.
    recorder.Fail("SELECT result=", "Invalid column name 'proc_'.");
    EXPECT_EQ(Eval(ev, "BSTURNOVER('BS 41', '01.03.2024', '31.03.2024', 1)"), "5:0.00000000");
    EXPECT_EQ(LastCode(ev), "E004");
    EXPECT_EQ(recorder.Statements().back(), "USE shop");
    ExpectE003(std::initializer_list<const char*>{"BSTURNOVER()", "BSTURNOVER(41)"});
}

}  // namespace
