// BSSALDO: the balance of a set of accounts before a date, built as a chain
// of T-SQL statements over the balance registers (reg_c010 with analytic
// codes, reg_c010_bs without) through the connection's work tables #bssal
// (movements before the date), #bssal1 (totals per account with its type)
// and #bssal2 (net balances per account, analytics and type).
#include "core/text/conversions.h"
#include "core/text/sqltext.h"
#include "core/text/textutil.h"
#include "script/builtins/accounting_sql.h"
#include "script/builtins/builtin_args.h"
#include "script/evaluate.h"

namespace {

// The work tables that exist are dropped; asking SQL Server to drop one that
// does not exist would file a failure on every call.
constexpr const char* kDropWorkTables = "IF OBJECT_ID('tempdb..#bssal') IS NOT NULL DROP TABLE #bssal "
                                        "IF OBJECT_ID('tempdb..#bssal1') IS NOT NULL DROP TABLE #bssal1 "
                                        "IF OBJECT_ID('tempdb..#bssal2') IS NOT NULL DROP TABLE #bssal2";

// A row's code of the main analytic type, else its first non-empty code,
// else 13 blanks.
constexpr const char* kMainAnalyticCode =
    "(CASE WHEN SUBSTRING(analit, 1, 3)= mainanalit THEN analit ELSE  CASE WHEN SUBSTRING(analit2, 1, 3)= "
    "mainanalit THEN analit2 ELSE  CASE WHEN SUBSTRING(analit3, 1, 3)= mainanalit THEN analit3 ELSE  CASE WHEN "
    "SUBSTRING(analit4, 1, 3)= mainanalit THEN analit4 ELSE  CASE WHEN SUBSTRING(analit, 4, 10)<>'' THEN analit "
    "ELSE  CASE WHEN SUBSTRING(analit2, 4, 10)<>'' THEN analit2 ELSE  CASE WHEN SUBSTRING(analit3, 4, 10)<>'' "
    "THEN analit3 ELSE  CASE WHEN SUBSTRING(analit4, 4, 10)<>'' THEN analit4 ELSE SPACE(13)  END END END END END "
    "END END END)";

// The leading comma lets this text follow a column list, both in a SELECT and in a GROUP BY, so
// the two lists cannot drift apart.
constexpr const char* kAllAnalytics = ", analit, analit2, analit3, analit4 ";

// Balance sums with the sign rules of the account types: active (А) debit
// minus credit, passive (П) credit minus debit, active-passive (О, З) as they
// stand.
constexpr const char* kDebitBalance =
    "SELECT indebet=SUM(CASE WHEN type='А' THEN indebet-inkredit ELSE CASE WHEN type='О' OR type='З' THEN "
    "indebet ELSE 0 END END) FROM ";
// Rows of any type outside П, О and З add 0 here, so an active account with debit 100 and credit
// 130 shows as a debit balance of -30 and never as a credit balance. The text ends after FROM, and
// the caller appends the work table's name.
constexpr const char* kCreditBalance =
    "SELECT inkredit=SUM(CASE WHEN type='П' THEN inkredit-indebet ELSE CASE WHEN type='О' OR type='З' THEN "
    "inkredit ELSE 0 END END) FROM ";

// The defaults ask for the credit balance as a number. Detail 0 keeps every analytic code apart, 1
// merges rows by the main code, and 2 returns one signed net figure. A table mode of -1 gives a
// number, 0 to 2 a table, and any other makes the call fail.
struct SaldoRequest {
    CString specText;
    CDateTime date;
    bool debit = false;
    int32_t detail = 0;
    CString database;
    int32_t tableMode = -1;
    CString analyticType;
};

// The result table of table modes 0 (per account), 1 (per sub-account) and
// 2 (per analytic code) from the source work table (its name without "#");
// false for any other mode, or when the query call fails.
bool BuildSaldoResultTable(CEvaluate& evaluator, const CString& source, const CString& result, const CString& level,
                           int32_t tableMode, const CString& analyticType)
{
    // Quantities follow the same sign rules as the sums. The formula suits both source tables:
    // #bssal2 already holds an active row's net debit with credit 0, so subtracting again changes
    // nothing. The type is applied row by row before grouping, so an account with an active
    // sub-account at debit 100 and a passive one at credit 40 shows 100 and 40, not 60.
    const CString head =
        "SELECT indebet=SUM(CASE WHEN type='А' THEN indebet-inkredit ELSE CASE WHEN type='О' OR type='З' THEN "
        "indebet ELSE 0 END END), inkredit=SUM(CASE WHEN type='П' THEN inkredit-indebet ELSE CASE WHEN type='О' OR "
        "type='З' THEN inkredit ELSE 0 END END),indebet_kolp=SUM(CASE WHEN type='А' THEN indebet_kolp-inkredit_kolp "
        "ELSE CASE WHEN type='О' OR type='З' THEN indebet_kolp ELSE 0 END END), inkredit_kolp=SUM(CASE WHEN "
        "type='П' THEN inkredit_kolp-indebet_kolp ELSE CASE WHEN type='О' OR type='З' THEN inkredit_kolp ELSE 0 END "
        "END),bs, ";
    const CString levelText = SqlLiteralText(level);
    CString sql;
    switch (tableMode) {
    case 0:
        // The name comes from the sprbs row with empty sub-account codes, the account itself; an
        // account without one gets an empty name instead of NULL.
        sql = head + "ISNULL((SELECT name FROM sprbs WHERE bs=r.bs AND ss='' AND ss2='' AND ss3= '' AND level_='" +
              levelText + "'),'') AS name INTO " + result + " FROM #" + source + " r GROUP BY bs";
        break;
    case 1:
        sql = head +
              "ss, ss2, ss3, ISNULL((SELECT name FROM sprbs WHERE bs=r.bs AND ss= r.ss AND ss2=r.ss2 AND ss3= r.ss3 "
              "AND level_='" +
              levelText + "'),'') AS name INTO " + result + " FROM #" + source + " r GROUP BY bs, ss, ss2, ss3";
        break;
    case 2: {
        // The type is padded because it is compared with exactly three characters cut from each
        // code.
        CString type = analyticType;
        type.PadRight(3);
        // With a blank type all four code columns are kept and grouped separately. A given type
        // replaces them with the single matching code, and rows that carry no code of that type
        // fall together under an empty one.
        CString grouping = "analit, analit2, analit3, analit4 ";
        CString alias;
        if (!IsBlankText(type)) {
            const CString t = SqlLiteralText(type);
            grouping = "(CASE WHEN SUBSTRING(analit , 1, 3)='" + t +
                       "' THEN analit  ELSE CASE WHEN SUBSTRING(analit2, 1, 3)='" + t +
                       "' THEN analit2 ELSE CASE WHEN SUBSTRING(analit3, 1, 3)='" + t +
                       "' THEN analit3 ELSE CASE WHEN SUBSTRING(analit4, 1, 3)='" + t +
                       "' THEN analit4 ELSE '' END END END END) ";
            // SELECT INTO needs a name for a computed column, while T-SQL does not accept an alias
            // inside GROUP BY, so the alias is kept apart from the expression that both clauses
            // share.
            alias = " AS analit ";
        }
        sql = head + "ss, ss2, ss3, " + grouping + alias + "INTO " + result + " FROM #" + source +
              " GROUP BY bs, ss, ss2, ss3, " + grouping;
        break;
    }
    default: return false;
    }
    CEvalValue ignored;
    return AccountingQuery(evaluator, sql, "", &ignored);
}

// The chain of statements; false when a query call fails (the work tables
// are then dropped). *value is the balance of table mode -1.
bool RunSaldoChain(CEvaluate& evaluator, const SaldoRequest& request, const CAccountSpec& spec, bool noAnalytics,
                   const CString& level, const CString& result, double* value)
{
    CEvalValue ignored;
    // Grouping by the main analytic type (detail mode 1) or by every code.
    CString mainColumn = "mainanalit= SPACE(13)";
    // listA is the code part of the select list of #bssal1 and listB the matching part of its
    // GROUP BY; they have to change together or the server rejects the statement.
    CString listA = kAllAnalytics;
    CString listB = kAllAnalytics;
    // These modes need the codes, so they override the account text's flag. The register without
    // codes is therefore read only for other detail modes and never for table mode 2, whose
    // grouping uses columns that #bssal1 lacks on that path.
    if (request.tableMode == 2 || request.detail == 0 || request.detail == 1)
        noAnalytics = false;
    if (request.detail == 1) {
        // The three unused codes become blanks instead of disappearing, because the netting
        // statement selects and groups by all four columns.
        listA =
            CString(",analit= ") + kMainAnalyticCode + ", analit2= SPACE(13), analit3=SPACE(13), analit4= SPACE(13)";
        listB = CString(",") + kMainAnalyticCode;
        mainColumn = "mainanalit= " + MainAnalyticTypeOf(level);
    }
    // A successful call leaves its work tables behind, and SELECT INTO fails when its target
    // exists, so they have to go before the chain starts.
    AccountingQuery(evaluator, CString(kDropWorkTables), "", &ignored);

    const CString factor = CurrencyFactor(evaluator, spec);
    const CString currency = SqlLiteralText(spec.currency);
    // Amounts already in the requested currency are taken directly; the rest are the debet_mc
    // amount multiplied by the factor.
    const CString debit = "(CASE WHEN cur='" + currency + "' THEN debet ELSE debet_mc *" + factor + " END)";
    const CString credit = "(CASE WHEN cur='" + currency + "' THEN kredit ELSE kredit_mc *" + factor + " END)";
    const CDateTime& d = request.date;
    // Year, month and day are packed into one integer that sorts like the date: 15 March 2024
    // gives 2024*65536 + 3*256 + 15 = 132645647. The comparison below is strict, so movements of
    // the date itself stay out.
    const CString period = IntToString(d.GetYear() * 65536 + d.GetMonth() * 256 + d.GetDay());
    const CString& condition = spec.saldoCondition;

    CString source1, source2, tail;
    if (!noAnalytics) {
        // The two sources differ only in the INTO clause, which T-SQL allows in just the first
        // SELECT of a union.
        source1 = spec.saldoAnalytics + "," + mainColumn + " INTO #bssal FROM reg_c010 r ";
        source2 = spec.saldoAnalytics + "," + mainColumn + " FROM reg_c010 r ";
        tail = kAllAnalytics;
    } else {
        // Constant blanks need no grouping, so tail stays empty on this path.
        const CString blanks = "analit= SPACE(13),analit2= SPACE(13), analit3= SPACE(13), analit4= SPACE(13),";
        source1 = blanks + mainColumn + " INTO #bssal FROM reg_c010_bs r ";
        source2 = blanks + mainColumn + " FROM reg_c010_bs r ";
    }
    // Debit and credit are summed in separate halves, each with float zeros for the other side. An
    // account with debit 100 and credit 30 arrives as the rows (100, 0) and (0, 30), which the
    // totals statement then merges into (100, 30).
    const CString movements =
        "SELECT bs, indebet= SUM(" + debit +
        "), inkredit=CONVERT(float,0), indebet_kolp= SUM(debet_kolp), inkredit_kolp= CONVERT(float, 0),ss, ss2, "
        "ss3, " +
        source1 + "WHERE period < " + period + " AND " + condition + " GROUP BY bs, ss, ss2, ss3 " + tail +
        "UNION ALL SELECT bs, indebet= CONVERT(float,0), inkredit= SUM(" + credit +
        "), indebet_kolp= CONVERT(float, 0), inkredit_kolp= SUM(kredit_kolp), ss, ss2, ss3, " + source2 +
        "WHERE period < " + period + " AND " + condition + " GROUP BY bs, ss, ss2, ss3 " + tail;
    if (!AccountingQuery(evaluator, movements, "", &ignored))
        return false;

    const CString levelText = SqlLiteralText(level);
    CString source;
    bool ok = true;
    if (!noAnalytics) {
        // The type is looked up for the exact sub-account and falls back to active when sprbs has
        // no row or no type for it.
        const CString totals =
            "SELECT indebet=SUM(indebet),inkredit=SUM(inkredit),indebet_kolp=SUM(indebet_kolp), "
            "inkredit_kolp=SUM(inkredit_kolp),bs, ss, ss2, ss3 " +
            listA +
            ",type=ISNULL((SELECT type FROM sprbs WHERE bs=b.bs AND ss=b.ss AND ss2=b.ss2 AND ss3=b.ss3 AND "
            "level_='" +
            levelText + "'),'А') INTO #bssal1 FROM #bssal b GROUP BY b.bs,ss,ss2,ss3 " + listB;
        // Active-passive accounts are netted per row of codes, keeping only the larger side. Codes
        // with (100, 30) and (20, 50) become (70, 0) and (0, 30), so the account shows debit 70
        // and credit 30. In detail mode 1, rows sharing a main code were merged earlier: (120, 80)
        // would leave only debit 40.
        const CString net =
            CString("SELECT indebet=SUM(CASE WHEN type='А' THEN indebet-inkredit ELSE CASE WHEN type='О' OR "
                    "type='З' THEN CASE WHEN indebet > inkredit THEN indebet - inkredit ELSE 0 END ELSE 0 END "
                    "END),inkredit=SUM(CASE WHEN type='П' THEN inkredit-indebet ELSE CASE WHEN type='О' OR type='З' "
                    "THEN CASE WHEN inkredit > indebet THEN inkredit - indebet ELSE 0 END ELSE 0 END "
                    "END),indebet_kolp=SUM(CASE WHEN type='А' THEN indebet_kolp-inkredit_kolp ELSE CASE WHEN "
                    "type='О' OR type='З' THEN CASE WHEN indebet_kolp > inkredit_kolp THEN indebet_kolp - "
                    "inkredit_kolp ELSE 0 END ELSE 0 END END),inkredit_kolp=SUM(CASE WHEN type='П' THEN "
                    "inkredit_kolp-indebet_kolp ELSE CASE WHEN type='О' OR type='З' THEN CASE WHEN inkredit_kolp > "
                    "indebet_kolp THEN inkredit_kolp - indebet_kolp ELSE 0 END ELSE 0 END END),bs, ss, ss2, ss3 ") +
            kAllAnalytics + ", type INTO #bssal2 FROM #bssal1 b GROUP BY bs,ss,ss2,ss3 " + kAllAnalytics + ", type";
        // The order matters, as the second statement reads the #bssal1 that the first creates.
        ok = AccountingQuery(evaluator, totals, "", &ignored) && AccountingQuery(evaluator, net, "", &ignored);
        source = "bssal2";
    } else {
        const CString totals =
            "SELECT indebet=SUM(indebet),inkredit=SUM(inkredit),indebet_kolp=SUM(indebet_kolp),inkredit_kolp=SUM("
            "inkredit_kolp),bs, ss, ss2, ss3, type=ISNULL((SELECT type FROM sprbs WHERE bs=b.bs AND ss=b.ss AND "
            "ss2=b.ss2 AND ss3=b.ss3 AND level_='" +
            levelText + "'),'А') INTO #bssal1 FROM #bssal b GROUP BY bs, ss, ss2, ss3";
        ok = AccountingQuery(evaluator, totals, "", &ignored);
        source = "bssal1";
    }

    if (ok && request.tableMode == -1) {
        CEvalValue debitValue, creditValue;
        const bool two = source == "bssal2";
        ok = AccountingQuery(evaluator, kDebitBalance + ("#" + source + " "), "indebet", &debitValue) &&
             AccountingQuery(evaluator, kCreditBalance + (two ? CString("#bssal2") : CString("#bssal1 ")), "inkredit",
                             &creditValue);
        if (ok) {
            // A sum over no rows is NULL, not a number, and counts as a zero balance.
            const double debitBalance = debitValue.IsNumeric() ? debitValue.AsDouble() : 0;
            const double creditBalance = creditValue.IsNumeric() ? creditValue.AsDouble() : 0;
            // Detail mode 2 sets the sides against each other: debit 70 and credit 30 give 40 when
            // the debit side is asked for and -40 for the credit side. Other modes return the
            // requested side alone, 70 or 30.
            if (request.detail == 2)
                *value = request.debit ? debitBalance - creditBalance : creditBalance - debitBalance;
            else
                *value = request.debit ? debitBalance : creditBalance;
        }
    } else if (ok) {
        // A table mode above 2 or below -1 is only turned down here, after the work tables have
        // been built, and the failure then drops them.
        ok = BuildSaldoResultTable(evaluator, source, result, level, request.tableMode, request.analyticType);
    }
    if (!ok)
        AccountingQuery(evaluator, CString(kDropWorkTables), "", &ignored);
    return ok;
}

// The balance (table mode -1) or the name of a new result table; false when
// a query call fails. The connection is back in the database it was in
// whatever happens.
bool ComputeAccountSaldo(CEvaluate& evaluator, const SaldoRequest& request, CEvalValue* out)
{
    CAccountSpec spec;
    DecodeAccountSpec(request.specText, &spec);
    CAccountingDatabase database(evaluator);
    if (!database.Enter(request.database)) {
        database.Leave();
        return false;
    }
    CString level;
    // The level is read after entering the requested database, and each exit from here on calls
    // Leave first.
    if (!ReadJournalLevel(evaluator, spec.levelCode, &level)) {
        database.Leave();
        return false;
    }
    const bool table = request.tableMode >= 0 && request.tableMode <= 2;
    const CString result = table ? MakeResultTableName() : CString();
    double value = 0;
    const bool ok = RunSaldoChain(evaluator, request, spec, spec.noAnalytics, level, result, &value);
    // Leaving comes before the check of ok, so success and failure both restore the connection's
    // database.
    database.Leave();
    if (!ok)
        return false;
    // Past the check, the mode can only be -1 or 0 to 2, so the name returned here is never the
    // empty one.
    if (request.tableMode == -1)
        out->SetDouble(value);
    else
        out->SetCString(result);
    return true;
}

}  // namespace

// BSSALDO(account text [, date [, debit side [, detail mode [, database
// [, table mode [, analytic type]]]]]]).
bool funcBSSALDO(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 7) || !slot || !args.Pop(evaluator, argCount) || !args[0]->IsString())
        return false;
    SaldoRequest request;
    request.specText = args[0]->GetText();
    // Without a date the balance covers the movements before today.
    request.date = DateArgument(args[1], CDateTime(true));
    request.debit = FlagArgument(args[2], false);
    request.detail = IntArgument(args[3], 0);
    request.database = TextArgument(args[4]);
    request.tableMode = IntArgument(args[5], -1);
    request.analyticType = TextArgument(args[6]);
    // The slot is set only once the balance has been computed, so a failed call leaves it
    // untouched.
    CEvalValue* result = evaluator.AllocTemporary();
    if (!result || !ComputeAccountSaldo(evaluator, request, result))
        return false;
    *slot = result;
    return true;
}
