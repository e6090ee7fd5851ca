/*
 * Reads optional script arguments as typed values, runs small lookups on the evaluator's main
 * database and builds SQL fragments for sums and analytic types. ReadJournalLevel and both halves
 * of CAccountingDatabase go through AccountingQuery, so they share its rule that false means a
 * failed call and an unset row flag means nothing was read. The factor from CurrencyFactor is made
 * to be passed to SumExpression. Leave depends on the name Enter stored, so Enter has to run
 * first.
 */
#include "script/builtins/accounting_sql.h"

#include "core/base/process.h"
#include "core/text/conversions.h"
#include "core/text/sqltext.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "script/builtins/dateformats.h"
#include "script/evaluate.h"

CDateTime DateArgument(const CEvalValue* value, const CDateTime& fallback)
{
    // A string is returned as ParseDateText reads it; fallback serves only a missing value or
    // another type.
    if (value && value->IsDate())
        return value->m_value.date;
    if (value && value->IsString())
        return ParseDateText(value->GetText(), kDateFormatDetect);
    return fallback;
}

bool FlagArgument(const CEvalValue* value, bool fallback)
{
    // Compared as a double, so 0.5 counts as true instead of being cut to 0.
    if (value && value->IsNumeric())
        return value->AsDouble() != 0;
    if (value && value->IsLogical())
        return value->m_value.b != 0;
    return fallback;
}

int32_t IntArgument(const CEvalValue* value, int32_t fallback)
{
    return value && value->IsNumeric() ? value->AsInt() : fallback;
}

CString TextArgument(const CEvalValue* value)
{
    return value && value->IsString() ? CString(value->GetText()) : CString();
}

bool AccountingQuery(CEvaluate& evaluator, const CString& sql, const char* field, CEvalValue* value, bool* rowRead)
{
    // The query call takes the address of a pointer; aiming a local one at value makes the result
    // land in the caller's object.
    CEvalValue* slot = value;
    return evaluator.QueryConceptValue(sql, field, &slot, evaluator.m_database, rowRead);
}

bool ReadJournalLevel(CEvaluate& evaluator, const CString& levelCode, CString* level)
{
    CEvalValue value;
    bool row = false;
    const CString sql = "SELECT bs_level FROM sprbsoper WHERE code='" + SqlLiteralText(levelCode) + "'";
    if (!AccountingQuery(evaluator, sql, "bs_level", &value, &row))
        return false;
    // No row (or a rejected statement) is no level: the logical that the
    // query leaves behind is not a level text.
    level->Empty();
    if (row)
        value.Format(*level, 8);
    return true;
}

CString CurrencyFactor(CEvaluate& evaluator, const CAccountSpec& spec)
{
    CEvalValue main;
    CString mainText;
    if (evaluator.EvaluateQuietly("_MCUR", &main))
        main.Format(mainText, 8);
    // The factor ends up as a divisor in SumExpression, so a rate of 0 must not get through.
    if (spec.currency.EqualsExact(mainText) && StrToDouble(spec.rate) > 0)
        return spec.rate;
    return CString("1");
}

CString SumExpression(const CAccountSpec& spec, const CString& factor)
{
    // For a row in another currency with summa 100, cur_rate 2, proc_ 0 and factor 4, the divisor
    // is 2*1/4 = 0.5 and the result 200. A cur_rate of 0 or less counts as 1, which avoids
    // dividing by zero. The factor is spliced in unquoted and must be number text.
    return "summa/(CASE WHEN cur='" + SqlLiteralText(spec.currency) +
           "' THEN 1 ELSE (CASE WHEN cur_rate<=0 THEN 1 ELSE cur_rate END)*(1+proc_/100)/" + factor + " END)";
}

bool CAccountingDatabase::Enter(const CString& database)
{
    CEvalValue value;
    bool row = false;
    // Asked before USE, because afterwards db_name() would give the new database.
    if (!AccountingQuery(m_evaluator, CString("SELECT db_name() AS dbname"), "dbname", &value, &row))
        return false;
    // Emptied first, so that without a row Leave finds a blank name and does nothing.
    m_remembered.Empty();
    if (row)
        value.Format(m_remembered, 8);
    if (!IsBlankText(database)) {
        CEvalValue ignored;
        if (!AccountingQuery(m_evaluator, "USE " + SqlNameText(database), "", &ignored))
            return false;
    }
    return true;
}

void CAccountingDatabase::Leave()
{
    // The remembered name is kept, and USE is sent even when Enter got a blank name and did not
    // switch.
    if (IsBlankText(m_remembered))
        return;
    CEvalValue ignored;
    AccountingQuery(m_evaluator, "USE " + SqlNameText(m_remembered), "", &ignored);
}

CString MakeResultTableName()
{
    // In T-SQL a leading # makes a temporary table, which stays reachable after USE changes the
    // database.
    return "#" + MakeUniqueName("bs");
}

CString MainAnalyticTypeOf(const CString& level)
{
    // The enclosing query must give its row source the alias r. The lowest set flag wins: f_amain2
    // and f_amain3 both 1 give a_type2. The inner '---' covers a row with no flag set, the ISNULL
    // a missing row or a NULL type.
    return "ISNULL((SELECT (CASE WHEN f_amain1= 1 THEN a_type ELSE CASE WHEN f_amain2= 1 THEN a_type2 ELSE CASE "
           "WHEN f_amain3= 1 THEN a_type3 ELSE CASE WHEN f_amain4= 1 THEN a_type4 ELSE '---' END END END END) FROM "
           "sprbs WHERE bs=r.bs AND ss=r.ss AND ss2=r.ss2 AND ss3=r.ss3 AND level_='" +
           SqlLiteralText(level) + "'),'---')";
}
