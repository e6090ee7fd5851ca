// BSTURNOVER: the debit or credit turnover of a set of accounts over a period
// of days, as one T-SQL statement over the posting register reg010: a sum,
// or a result table per account, sub-account or analytic code.
#include "core/text/sqltext.h"
#include "core/text/textutil.h"
#include "script/builtins/accounting_sql.h"
#include "script/builtins/builtin_args.h"
#include "script/evaluate.h"

namespace {

struct TurnoverRequest {
    CString specText;
    CDateTime first;
    CDateTime last;
    bool debit = false;
    CString database;
    int32_t tableMode = -1;
    CString analyticType;
};

// The column names of one side of a posting.
struct PostingSide {
    const char* bs;
    const char* ss;
    const char* ss2;
    const char* ss3;
    const char* analit;  // analit_d or analit_k; the others add 2, 3, 4
};

constexpr PostingSide kDebitSide = {"bsd", "ssd", "ssd2", "ssd3", "analit_d"};
constexpr PostingSide kCreditSide = {"bsk", "ssk", "ssk2", "ssk3", "analit_k"};

// A posting's code of analytic type M (an SQL expression), else its first
// non-empty code, else 13 blanks.
CString AnalyticColumn(const PostingSide& side, const CString& m)
{
    const CString a(side.analit);
    return ",analit= ( CASE WHEN SUBSTRING(" + a + ",  1, 3)= " + m + " THEN " + a + "  ELSE  CASE WHEN SUBSTRING(" +
           a + "2, 1, 3)= " + m + " THEN " + a + "2 ELSE  CASE WHEN SUBSTRING(" + a + "3, 1, 3)= " + m + " THEN " + a +
           "3 ELSE  CASE WHEN SUBSTRING(" + a + "4, 1, 3)= " + m + " THEN " + a + "4 ELSE  CASE WHEN SUBSTRING(" + a +
           ",  4, 10)<>'' THEN " + a + "  ELSE  CASE WHEN SUBSTRING(" + a + "2, 4, 10)<>'' THEN " + a +
           "2 ELSE  CASE WHEN SUBSTRING(" + a + "3, 4, 10)<>'' THEN " + a + "3 ELSE  CASE WHEN SUBSTRING(" + a +
           "4, 4, 10)<>'' THEN " + a + "4 ELSE SPACE(13)  END END END END END END END END)";
}

// The statement of a table mode; *field is the column that carries the sum.
CString TurnoverStatement(const TurnoverRequest& request, const CAccountSpec& spec, const CString& level,
                          const CString& result, const CString& sum)
{
    const PostingSide& side = request.debit ? kDebitSide : kCreditSide;
    const CString& condition = request.debit ? spec.debitCondition : spec.creditCondition;
    const CString b(side.bs), s(side.ss), s2(side.ss2), s3(side.ss3);
    const CString where = " FROM reg010 r WHERE DATEDIFF(day, date, '" + SqlDateTimeText(request.first.date, 0) +
                          "') <= 0 AND DATEDIFF(day, date, '" + SqlDateTimeText(request.last.date, 0) + "') >= 0 AND " +
                          condition;
    const CString levelText = SqlLiteralText(level);
    const CString parts = b + " AS bs, " + s + " AS ss, " + s2 + " AS ss2, " + s3 + " AS ss3";
    switch (request.tableMode) {
    case 0:
        return "SELECT " + b + " AS bs, SUM(" + sum +
               ") AS summa, SUM(kolp) AS kolp,ISNULL((SELECT name FROM sprbs WHERE bs=r." + b +
               " AND ss='' AND ss2='' AND ss3= '' AND level_='" + levelText + "'),'') AS name INTO " + result + where +
               " GROUP BY " + b;
    case 1:
        return "SELECT " + parts + ",SUM(" + sum +
               ") AS summa, SUM(kolp) AS kolp, ISNULL((SELECT name FROM sprbs WHERE bs=r." + b + " AND ss=r." + s +
               " AND ss2=r." + s2 + " AND ss3=r." + s3 + " AND level_='" + levelText + "'),'') AS name INTO " + result +
               where + " GROUP BY  " + b + ", " + s + ", " + s2 + ", " + s3;
    case 2: {
        CString type = request.analyticType;
        type.PadRight(3);
        const CString m =
            IsBlankText(request.analyticType) ? MainAnalyticTypeOf(level) : "'" + SqlLiteralText(type) + "'";
        return "SELECT bs, ss, ss2, ss3, analit, SUM(summa) AS summa, SUM(kolp) AS kolp INTO " + result +
               " FROM (SELECT " + parts + AnalyticColumn(side, m) + ", " + sum + " AS summa, kolp" + where +
               ") AS r10 GROUP BY bs, ss, ss2, ss3, analit";
    }
    default: return "SELECT result= SUM(" + sum + ")" + where;
    }
}

// The turnover (table mode -1), the result table's name (0, 1, 2) or the
// turnover as text (any other mode); false when a query call fails. The
// connection is back in the database it was in whatever happens.
bool ComputeAccountTurnover(CEvaluate& evaluator, TurnoverRequest request, CEvalValue* out)
{
    CAccountSpec spec;
    DecodeAccountSpec(request.specText, &spec);
    CAccountingDatabase database(evaluator);
    CString level;
    if (!database.Enter(request.database) || !ReadJournalLevel(evaluator, spec.levelCode, &level)) {
        database.Leave();
        return false;
    }
    const CString sum = SumExpression(spec, CurrencyFactor(evaluator, spec));
    const bool table = request.tableMode >= 0 && request.tableMode <= 2;
    const CString result = table ? MakeResultTableName() : CString();
    request.first.Validate();
    request.last.Validate();
    CEvalValue value;
    const bool ok =
        AccountingQuery(evaluator, TurnoverStatement(request, spec, level, result, sum), table ? "" : "result", &value);
    database.Leave();
    if (!ok)
        return false;
    // A sum over no rows is NULL and a rejected statement leaves a logical:
    // both are no turnover.
    const double turnover = value.IsNumeric() ? value.AsDouble() : 0;
    if (request.tableMode == -1)
        out->SetDouble(turnover);
    else if (table)
        out->SetCString(result);
    else
        out->SetCString(DoubleToString(turnover, 8));
    return true;
}

}  // namespace

// BSTURNOVER(account text [, first day [, last day [, debit side [,
// database [, table mode [, analytic type]]]]]]).
bool funcBSTURNOVER(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 7) || !slot || !args.Pop(evaluator, argCount) || !args[0]->IsString())
        return false;
    TurnoverRequest request;
    const CDateTime today(true);
    request.specText = args[0]->GetText();
    request.first = DateArgument(args[1], today);
    request.last = DateArgument(args[2], today);
    request.debit = FlagArgument(args[3], false);
    request.database = TextArgument(args[4]);
    request.tableMode = IntArgument(args[5], -1);
    request.analyticType = TextArgument(args[6]);
    CEvalValue* result = evaluator.AllocTemporary();
    if (!result || !ComputeAccountTurnover(evaluator, request, result))
        return false;
    *slot = result;
    return true;
}
