// The payroll calculation: the result table #zptable and the three passes
// that fill it from the rules in the database, evaluated with the
// library's evaluator in the context "CALVEX_DLL_CONTEXT".
//
// - calculation: the rules of every calculation or template listed in
//   #zpcalctable;
// - derived items: the rules of the kinds already in #zptable, over its
//   lines grouped (a snapshot: lines it writes are not sources again);
// - contracts: the contract items in force for #zpempllist.
//
// Every literal goes into the statements escaped and dates as 'YYYYMMDD
// hh:mm:ss', which every server setting reads alike. A pass that fails
// leaves the lines it wrote (nothing is wrapped in a transaction).
#include <vector>

#include "calvex/exports.h"
#include "calvex/hostsql.h"
#include "calvex/state.h"
#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "core/text/datetime.h"
#include "core/text/sqltext.h"
#include "core/value/evalvalue.h"
#include "script/evaluate.h"

namespace {

// Computes pay lines by walking a driving query and evaluating rule texts against its current row.
// An export fetches the evaluator and database and runs one pass on a temporary PayrollPass; the
// pass opens its driver as a cursor in the shared context, reads the matching rules into a CTable,
// and turns conditions and expressions into INSERT statements. The context holds the cursors of
// one pass at a time and is emptied before and after it. Calculation recreates #zptable, so it
// comes first; the other two passes add to the table they find.
constexpr const char* kZpTableCreate =
    "CREATE TABLE #zptable (date datetime DEFAULT '', empl char(7) DEFAULT '', env char(3) DEFAULT '', firm char(7) "
    "DEFAULT '', account_ char(3) DEFAULT '', n_code char(3) DEFAULT '', n_summa float DEFAULT 0, u_code char(3) "
    "DEFAULT '', u_summa float DEFAULT 0, analit char(13) DEFAULT '', f_auto int DEFAULT 1, f_privilege bit DEFAULT 0)";
// Both the SELECT and the VALUES that follow this text must give their values in this column
// order. f_auto is not listed, so the lines take its default of 1.
constexpr const char* kZpInsert = "INSERT INTO #zptable (date, env, account_, empl, firm, n_code, n_summa, u_code, "
                                  "u_summa, analit, f_privilege) ";

// A value as the text between a literal's apostrophes: a date as
// 'YYYYMMDD hh:mm:ss' (the empty date as SQL Server's base date, which ''
// means there), anything else its text trimmed with apostrophes doubled.
CString Literal(const CEvalValue& value)
{
    if (value.IsDate()) {
        const CDateTime d = value.GetDate();
        return d.IsEmpty() ? CString("19000101 00:00:00") : SqlDateTimeText(d.date, d.time);
    }
    CString text;
    value.Format(text, 8);
    return SqlEscapeText(text);
}

// For text already read from a rule row. The result goes between apostrophes as it is; passing it
// through Literal again would double its apostrophes twice.
CString Literal(const CString& text)
{
    return SqlEscapeText(text);
}

// The column of the newest version, not later than the date, of the rule
// row's algorithm (the highest identity among the rows of that date).
CString AlgorithmColumn(const char* column, const CString& date)
{
    // The subquery refers to the outer row as s, so the calling statement must give its rule table
    // that alias and have a zpalg column there. The date must already be a literal text. With
    // versions of 1 January and 1 March, a date of 15 February picks the January one; the result
    // column keeps the name passed in.
    return CString(column) + "= (SELECT " + column +
           " FROM speczpalg WHERE identity_column=(SELECT MAX(identity_column) FROM speczpalg WHERE code= s.zpalg AND "
           "date=(SELECT MAX(date) FROM speczpalg WHERE code=s.zpalg AND date<='" +
           date + "')))";
}

// A field of a rule row: its text with the blanks at its end dropped.
CString RuleText(CTable& table, const char* name)
{
    CEvalValue v;
    // A column the query did not return reads as empty text, which callers take as "not given".
    const int i = table.GetFieldIndex(name);
    if (i < 0)
        return CString();
    table.GetFieldAsValue(i, &v);
    CString text;
    if (v.IsString())
        text = v.GetText();
    else
        v.Format(text, 8);
    // Fixed-width char columns come padded with blanks; without the trim, the length and prefix
    // tests in Analytics would fail on them.
    text.TrimRight();
    return text;
}

CEvalValue RuleValue(CTable& table, const char* name)
{
    CEvalValue v;
    // A missing column leaves the value as constructed instead of failing.
    const int i = table.GetFieldIndex(name);
    if (i >= 0)
        table.GetFieldAsValue(i, &v);
    return v;
}

// One calculation of period type 2 already run in this call.
struct CalcKey {
    CString empl;
    CString calc;
    CString group;
    // The date of the rule version, not the day of the driving row, so different days served by
    // the same version count as the same calculation.
    CDateTime date;
};

// Remembers the calculations met during one Calculation call. The search is linear and exact, and
// all four parts of the key must agree.
class CalcKeyList {
public:
    bool Contains(const CalcKey& key) const
    {
        for (const CalcKey& k : m_keys)
            if (k.empl.EqualsExact(key.empl) && k.calc.EqualsExact(key.calc) && k.group.EqualsExact(key.group) &&
                k.date.date == key.date.date && k.date.time == key.date.time)
                return true;
        return false;
    }
    // Does not look for duplicates; a repeated key takes another entry and leaves the answer of
    // Contains the same.
    void Add(CalcKey key) { m_keys.push_back(std::move(key)); }

private:
    std::vector<CalcKey> m_keys;
};

// The head of a line: date, environment, account, employee and firm as
// literal texts.
struct LineHead {
    // These texts are pasted into the INSERT without further escaping, so fill them from Literal.
    CString date;
    CString env;
    CString account;
    CString empl;
    CString firm;
};

// Runs one pass over the shared context. The evaluator and database are borrowed and must outlive
// the object. The destructor removes the cursors, so a pass may return at any point without
// closing its driver or an open view itself.
class PayrollPass {
public:
    PayrollPass(CEvaluate* evaluator, CDatabase* database) : m_e(evaluator), m_db(database) {}
    ~PayrollPass() { Clear(); }
    PayrollPass(const PayrollPass&) = delete;
    PayrollPass& operator=(const PayrollPass&) = delete;

    bool Calculation();
    bool DerivedItems();
    bool Contracts();

private:
    // What OpenView found: kNone runs the rule once, kRows runs it for each view row, kEmpty skips
    // the rule, and kFailed ends the whole pass with false.
    enum class View { kNone, kRows, kEmpty, kFailed };

    void Clear() { m_e->RemoveAllCursors(kCalvexContext); }
    // Empties the context and opens the driving query in it: the cursor's
    // number, or -1.
    int32_t OpenDriver(const char* sql);
    bool AtEnd(int32_t cursor) { return m_e->IsEofInContext(cursor, kCalvexContext); }
    void Next(int32_t cursor) { m_e->SkipInContext(cursor, 1, kCalvexContext); }
    // Evaluates the names, in order, into the values; false at the first
    // that fails.
    bool Columns(std::initializer_list<std::pair<const char*, CEvalValue*>> columns);
    bool RuleRows(const CString& sql, CTable& table);
    bool Applies(const CString& condition);
    bool Amount(const CString& expression, CString* amount);
    View OpenView(const CString& view, int32_t* cursor);
    void CloseView(int32_t cursor) { m_e->RemoveCursor(cursor, kCalvexContext); }
    // Runs `row` once without a view, else once for each row of the view's
    // cursor, which then goes from the context: an exhausted view cursor
    // would answer for the names of the later driving rows (date, empl,
    // env). False as soon as `row` answers false.
    template <typename Row>
    bool ForEachViewRow(View view, int32_t cursor, Row row)
    {
        // The body runs before the end test, which is right for kRows because OpenView has already
        // turned a view without rows into kEmpty. When `row` answers false the cursor stays open,
        // and the destructor of the pass removes it.
        do {
            if (!row())
                return false;
            if (view == View::kRows)
                Next(cursor);
        } while (view == View::kRows && !AtEnd(cursor));
        if (view == View::kRows)
            CloseView(cursor);
        return true;
    }
    bool Analytics(const char* kind, const CString& code, const CString* groupAnalit, CString* analit);
    bool WriteLine(const LineHead& head, const CString& nCode, const CString& uCode, const CString& amount,
                   const CString& analit);
    bool RulesOfRow(CTable& rules, const LineHead& head);

    CEvaluate* m_e;
    CDatabase* m_db;
};

int32_t PayrollPass::OpenDriver(const char* sql)
{
    // Cursors left in the context could answer for column names meant for the new driver, so they
    // go first.
    Clear();
    int32_t cursor = -1;
    if (m_e->AddContext(kCalvexContext, sql, m_db, &cursor) < 0)
        return -1;
    return cursor;
}

bool PayrollPass::Columns(std::initializer_list<std::pair<const char*, CEvalValue*>> columns)
{
    for (const auto& [name, value] : columns)
        if (!m_e->Evaluate(name, value))
            return false;
    return true;
}

bool PayrollPass::RuleRows(const CString& sql, CTable& table)
{
    // A query that yields no rows is still a success; callers see it in GetRecCount. The table is
    // left on its first row, and their loops advance it with Skip(1) in step with the row counter.
    if (!table.CreateFromQuery(sql, m_db, nullptr, true) || !table.IsTableOpen())
        return false;
    table.GoTop();
    return true;
}

bool PayrollPass::Applies(const CString& condition)
{
    // No condition means the rule applies; template rules rely on this, as their cond_ex is
    // selected as ''.
    if (condition.IsBlank())
        return true;
    CEvalValue v;
    // A condition that cannot be evaluated, or whose result is not logical, counts as not met: the
    // rule is skipped and the pass goes on.
    return m_e->Evaluate(condition, &v) && v.IsLogical() && v.IsTrue();
}

// False means "no line for this rule", not an error: the expression failed, gave something other
// than a number, or gave zero. Otherwise the number's text goes into the INSERT without
// apostrophes.
bool PayrollPass::Amount(const CString& expression, CString* amount)
{
    CEvalValue v;
    if (!m_e->Evaluate(expression, &v) || !v.IsNumeric() || v.AsDouble() == 0)
        return false;
    v.Format(*amount, 8);
    return true;
}

PayrollPass::View PayrollPass::OpenView(const CString& view, int32_t* cursor)
{
    if (view.IsBlank())
        return View::kNone;
    CString text;
    // A code without a row in spr_v000 also returns true here and leaves the text empty; kFailed
    // stands for a failed query.
    if (!kz_sql_get("SELECT sql_text FROM spr_v000 WHERE code='" + Literal(view) + "'", "Ошибка чтения справочников",
                    false, false, text))
        return View::kFailed;
    CEvalValue query;
    // The stored text is not the query itself but an expression that must yield it as a string, so
    // it can build in values of the current driving row. A text that does not yield a string
    // counts as no view, and the rule runs once.
    if (!m_e->Evaluate(text, &query) || !query.IsString())
        return View::kNone;
    *cursor = -1;
    // Success is judged by the cursor number, preset to -1, not by the return value. The view
    // joins the driver in the same context, so rule expressions can use the columns of both.
    m_e->AddContext(kCalvexContext, query.GetText(), m_db, cursor);
    if (*cursor < 0)
        return View::kEmpty;
    if (AtEnd(*cursor)) {
        CloseView(*cursor);
        return View::kEmpty;
    }
    return View::kRows;
}

// Finds the analytic code for a line of the given item kind, where "in" reads sprzpin and "out"
// reads sprzpout. An item not found gives an empty code and still succeeds; false means the query
// failed.
bool PayrollPass::Analytics(const char* kind, const CString& code, const CString* groupAnalit, CString* analit)
{
    CTable t;
    if (!RuleRows(CString("SELECT analit, t_concept=ISNULL((SELECT t_concept FROM spranalit WHERE code= "
                          "SUBSTRING(s.analit, 1, 3)), ''), t_concept_k=ISNULL((SELECT t_concept_k FROM spranalit "
                          "WHERE code= SUBSTRING(s.analit, 1, 3)), '') FROM sprzp") +
                      kind + " s WHERE code='" + Literal(code) + "'",
                  t))
        return false;
    *analit = t.GetOffsets().GetCount() > 0 ? RuleText(t, "analit") : CString();
    // Exactly three characters are a prefix still to be completed; a code of another length is
    // used as it stands.
    if (analit->GetLength() != 3)
        return true;
    // A source line with the same prefix passes on its whole code: with prefix "012" and a group
    // code "0120045", the result is "0120045". Calculation passes no group and goes straight to
    // the expressions.
    if (groupAnalit && groupAnalit->Left(3).EqualsExact(*analit)) {
        *analit = *groupAnalit;
        return true;
    }
    CEvalValue v;
    // t_concept_k is tried only when t_concept fails. If both fail, the bare prefix is kept and
    // the call still succeeds.
    if (m_e->Evaluate(RuleText(t, "t_concept"), &v) || m_e->Evaluate(RuleText(t, "t_concept_k"), &v)) {
        CString text;
        v.Format(text, 8);
        *analit += text;
    }
    return true;
}

// Inserts through a SELECT on the item's reference table, from which an accrual takes its
// f_privilege. An item code missing there therefore selects nothing, and no line is added.
bool PayrollPass::WriteLine(const LineHead& head, const CString& nCode, const CString& uCode, const CString& amount,
                            const CString& analit)
{
    // The accrual code wins when both codes are filled; the deduction code is then ignored.
    const bool accrual = !nCode.IsBlank();
    const CString kind = accrual ? "in" : "out";
    const CString code = Literal(accrual ? nCode : uCode);
    CString sql = CString(kZpInsert) + "SELECT '" + head.date + "','" + head.env + "','" + head.account + "','" +
                  head.empl + "', '" + head.firm + "',";
    // Fills one pair of code and sum and blanks the other: an accrual of 500 under '101' gives
    // '101',500,'',0 and a deduction gives '',0,'101',500.
    if (accrual)
        sql += "'" + code + "'," + amount + ",'',0, '" + Literal(analit) + "', f_privilege";
    else
        sql += "'',0,'" + code + "'," + amount + ", '" + Literal(analit) + "', 0";
    sql += " FROM sprzp" + kind + " WHERE code='" + code + "'";
    return CalvexRunStatement(sql, false);
}

// The rule rows of one #zpcalctable row, in fnum order, until they end or
// a rule with f_first wrote a line.
bool PayrollPass::RulesOfRow(CTable& rules, const LineHead& head)
{
    bool stop = false;
    // The row step sits in the loop header so that the `continue` for an empty view still moves to
    // the next rule.
    for (int row = 0; row < rules.GetRecCount() && !stop; ++row, rules.Skip(1)) {
        int32_t viewCursor = -1;
        const View view = OpenView(RuleText(rules, "view_"), &viewCursor);
        if (view == View::kFailed)
            return false;
        if (view == View::kEmpty)
            continue;
        const bool ok = ForEachViewRow(view, viewCursor, [&] {
            CString amount, analit;
            // True without a line moves on to the next view row. Condition and amount are tested
            // anew for each of them, since both may use the view's columns.
            if (!Applies(RuleText(rules, "cond_ex")) || !Amount(RuleText(rules, "expr_"), &amount))
                return true;
            const CString nCode = RuleText(rules, "n_code"), uCode = RuleText(rules, "u_code");
            // Set once a rule has an amount to write, and tested only by the outer loop: the
            // remaining view rows of this rule are still processed, then the later rules are
            // dropped.
            stop = stop || RuleValue(rules, "f_first").AsInt() != 0;
            const bool accrual = !nCode.IsBlank();
            return Analytics(accrual ? "in" : "out", accrual ? nCode : uCode, nullptr, &analit) &&
                   WriteLine(head, nCode, uCode, amount, analit);
        });
        if (!ok)
            return false;
    }
    return true;
}

bool PayrollPass::Calculation()
{
    // Lines from an earlier run are lost here, so this pass must precede the others.
    if (!kz_create_zptable())
        return false;
    const int32_t cursor = OpenDriver("SELECT * FROM #zpcalctable");
    if (cursor < 0)
        return false;
    CalcKeyList keys;
    for (; !AtEnd(cursor); Next(cursor)) {
        CEvalValue wstate, zpcalc, zptemplate, env, account, empl, firm, date, group;
        // The columns are read by evaluating their names in the context, where the driver is the
        // one open cursor at this point.
        if (!Columns({{"wstate", &wstate},
                      {"zpcalc", &zpcalc},
                      {"zptemplate", &zptemplate},
                      {"env", &env},
                      {"account_", &account},
                      {"empl", &empl},
                      {"firm", &firm},
                      {"date", &date},
                      {"zpcalcgroup", &group}}))
            return false;
        const CString calc = Literal(zpcalc), templ = Literal(zptemplate), employee = Literal(empl);
        // A row needs an employee and either a calculation or a template; others are passed over
        // without error.
        if ((calc.IsBlank() && templ.IsBlank()) || employee.IsBlank())
            continue;
        const CString day = Literal(date), groupText = Literal(group);
        // A template is used only when no calculation is given. Its query fills in cond_ex,
        // periodtype and f_first as constants, so the code below reads both forms alike. For a
        // calculation, the rules come from its newest version in the group not later than the day,
        // and rules with f_needtab set must also match the row's wstate. ORDER BY 1 sorts by fnum,
        // which decides which f_first rule comes first.
        CString sql;
        if (calc.IsBlank())
            sql = "SELECT fnum, n_code, u_code, cond_ex= '', GETDATE() AS date, periodtype= 1, " +
                  AlgorithmColumn("expr_", day) + ", " + AlgorithmColumn("view_", day) +
                  ", CONVERT(bit, 0) AS f_first FROM speczp_template s WHERE code='" + templ +
                  "' AND zpalg <> '' ORDER BY 1";
        else
            sql = "SELECT fnum, n_code, u_code, cond_ex, date, periodtype, " + AlgorithmColumn("expr_", day) + ", " +
                  AlgorithmColumn("view_", day) + ", f_first FROM speczpcalc s WHERE code='" + calc +
                  "' AND (f_needtab = 0 OR tabcode='" + Literal(wstate) +
                  "') AND date=(SELECT MAX(date) FROM speczpcalc WHERE code='" + calc + "' AND date<='" + day +
                  "' AND zpcalcgroup='" + groupText + "') AND zpcalcgroup='" + groupText +
                  "' AND zpalg <> '' ORDER BY 1";
        CTable rules;
        if (!RuleRows(sql, rules))
            return false;
        // The first rule row speaks for the whole set. With type 2, rows for 5 and 20 March that
        // both use the version of 1 March run once for the same employee, calculation and group;
        // the second is skipped. Templates select type 1 and so run for each row.
        if (rules.GetRecCount() > 0 && RuleValue(rules, "periodtype").AsInt() == 2) {
            const CalcKey key{employee, calc, groupText, RuleValue(rules, "date").GetDate()};
            const bool done = keys.Contains(key);
            // Recorded before the rules run, so a calculation counts as done even if it writes no
            // line.
            keys.Add(key);
            if (done)
                continue;
        }
        if (!RulesOfRow(rules, LineHead{day, Literal(env), Literal(account), employee, Literal(firm)}))
            return false;
    }
    return true;
}

bool PayrollPass::DerivedItems()
{
    // Lines equal in all the grouped columns become one source row: accruals of 100 and 50 give
    // n_summa and summa 150. For lines without n_code, summa holds the total of u_summa instead,
    // so a rule can use one name for either kind.
    const int32_t cursor =
        OpenDriver("SELECT date, env, account_, empl, firm, SUM(CASE WHEN n_code='' THEN u_summa ELSE n_summa END) AS "
                   "summa, SUM(n_summa) AS n_summa, SUM(u_summa) AS u_summa, n_code, u_code, analit FROM #zptable "
                   "GROUP BY date, env, account_, empl, firm, n_code, u_code, analit");
    if (cursor < 0)
        return false;
    for (; !AtEnd(cursor); Next(cursor)) {
        CEvalValue empl, env, account, firm, nCode, uCode, analit, date;
        if (!Columns({{"empl", &empl},
                      {"env", &env},
                      {"account_", &account},
                      {"firm", &firm},
                      {"n_code", &nCode},
                      {"u_code", &uCode},
                      {"analit", &analit},
                      {"date", &date}}))
            return false;
        const CString n = Literal(nCode), u = Literal(uCode);
        if (n.IsBlank() && u.IsBlank())
            continue;
        // The source line's kind chooses between speczpin and speczpout, with the accrual code
        // taking precedence. The newest rule version not later than the line's day is used.
        const CString kind = n.IsBlank() ? "out" : "in", code = n.IsBlank() ? u : n, day = Literal(date);
        CTable rules;
        if (!RuleRows("SELECT n_code, u_code, cond_ex, expr_ FROM speczp" + kind + " WHERE code='" + code +
                          "' AND date=(SELECT MAX(date) FROM speczp" + kind + " WHERE code='" + code + "' AND date<='" +
                          day + "')",
                      rules))
            return false;
        CString groupAnalit;
        analit.Format(groupAnalit, 8);
        // The trimmed code can be handed on whole by Analytics without its padding.
        groupAnalit.TrimRight();
        const LineHead head{day, Literal(env), Literal(account), Literal(empl), Literal(firm)};
        for (int row = 0; row < rules.GetRecCount(); ++row, rules.Skip(1)) {
            CString amount, lineAnalit;
            if (!Applies(RuleText(rules, "cond_ex")) || !Amount(RuleText(rules, "expr_"), &amount))
                continue;
            // These codes name the item to be written, which may differ in code and kind from the
            // source line.
            const CString ruleN = RuleText(rules, "n_code"), ruleU = RuleText(rules, "u_code");
            const bool accrual = !ruleN.IsBlank();
            if (!Analytics(accrual ? "in" : "out", accrual ? ruleN : ruleU, &groupAnalit, &lineAnalit) ||
                !WriteLine(head, ruleN, ruleU, amount, lineAnalit))
                return false;
        }
    }
    return true;
}

bool PayrollPass::Contracts()
{
    // Account and firm are looked up from the environment and sit in the driver, so rule
    // conditions and expressions can use them by name.
    const int32_t cursor =
        OpenDriver("SELECT date, empl, env, account_=(SELECT account_ FROM sprenv WHERE "
                   "code=z.env), firm=(SELECT firm FROM sprenv WHERE code=z.env)  FROM #zpempllist z");
    if (cursor < 0)
        return false;
    for (; !AtEnd(cursor); Next(cursor)) {
        CEvalValue empl, env, date;
        if (!Columns({{"empl", &empl}, {"env", &env}, {"date", &date}}))
            return false;
        const CString e = Literal(empl), v = Literal(env), day = Literal(date);
        CTable items;
        // Both ends of the term count. For an item running 1 to 31 March, 31 March gives day
        // differences of 30 and 0 and is in force; 1 April gives 1 against enddate and is not.
        if (!RuleRows("SELECT n_code, u_code, cond_ex,  firm=ISNULL((SELECT firm FROM sprenv WHERE code='" + v +
                          "'), ''), analit_n=ISNULL((SELECT analit FROM sprzpin WHERE code=s.n_code), ''), "
                          "analit_u=ISNULL((SELECT analit FROM sprzpout WHERE code=s.u_code), ''), "
                          "account_=ISNULL((SELECT account_ FROM sprenv WHERE code='" +
                          v + "'), ''), " + AlgorithmColumn("expr_", day) + ", " + AlgorithmColumn("view_", day) +
                          " FROM speccontzp s WHERE code IN (SELECT code FROM sprcontzp WHERE empl='" + e +
                          "' AND env='" + v + "') AND DATEDIFF(day, startdate, '" + day +
                          "')>=0 AND DATEDIFF(day, enddate, '" + day + "')<=0 ORDER BY fnum",
                      items))
            return false;
        for (int row = 0; row < items.GetRecCount(); ++row, items.Skip(1)) {
            // Tested once, before the view is opened, so unlike in Calculation the condition
            // cannot use the view's columns.
            if (!Applies(RuleText(items, "cond_ex")))
                continue;
            int32_t viewCursor = -1;
            const View view = OpenView(RuleText(items, "view_"), &viewCursor);
            if (view == View::kFailed)
                return false;
            if (view == View::kEmpty)
                continue;
            const LineHead head{day, v, Literal(RuleText(items, "account_")), e, Literal(RuleText(items, "firm"))};
            const bool ok = ForEachViewRow(view, viewCursor, [&] {
                CString amount;
                if (!Amount(RuleText(items, "expr_"), &amount))
                    return true;
                const CString nCode = RuleText(items, "n_code"), uCode = RuleText(items, "u_code");
                // An accrual needs its kind; a deduction is written without.
                if (!nCode.IsBlank())
                    return WriteLine(head, nCode, uCode, amount, RuleText(items, "analit_n"));
                // Written with VALUES, not through sprzpout, so the line appears even when that
                // table has no such code. Its analytic code is taken as read, without the
                // completion done by Analytics.
                const CString sql = CString(kZpInsert) + "VALUES ('" + head.date + "','" + head.env + "','" +
                                    head.account + "','" + head.empl + "', '" + head.firm + "','',0,'" +
                                    Literal(uCode) + "'," + amount + ", '" + Literal(RuleText(items, "analit_u")) +
                                    "', 0)";
                return CalvexRunStatement(sql, false);
            });
            if (!ok)
                return false;
        }
    }
    return true;
}

// The evaluator and database of a pass, or false without them.
bool PayrollReady(CEvaluate** e, CDatabase** db)
{
    *e = CalvexEvaluator();
    *db = Calvex().database;
    return *e && *db;
}

}  // namespace

// Puts the first column of the first row into `out`. The unnamed parameters, a message and two
// flags, have no effect here.
bool kz_sql_get(const char* sql, const char*, bool, bool, CString& out)
{
    CCalvexState& s = Calvex();
    if (!s.ready || !s.database)
        return false;
    CRecordset rs(s.database);
    s.lastSqlError = "";
    const bool ok = sql && rs.Open(sql);
    // Also replaces the error text of earlier queries; a null query text gets its own message
    // without reaching the database.
    s.lastSqlError = sql ? rs.GetErrorText() : CString("Нет текста запроса.");
    if (!ok)
        return false;
    rs.Move();
    // A result without rows is a success and leaves `out` as the caller had it, so set it
    // beforehand.
    if (!rs.IsEOF())
        rs.GetColumnText(0, out);
    return true;
}

bool kz_create_zptable()
{
    if (!CalvexEvaluator())
        return false;
    // The result is ignored because the drop fails when the table does not exist yet. A # table
    // belongs to its database session, so the passes must use the same connection.
    kz_dosql("DROP TABLE #zptable", "", false, false);
    return kz_dosql(kZpTableCreate, "Ошибка создания расчетной таблицы", false, false);
}

bool kz_calczp_first()
{
    CEvaluate* e = nullptr;
    CDatabase* db = nullptr;
    return PayrollReady(&e, &db) && PayrollPass(e, db).Calculation();
}

// Needs #zptable to exist already, since only the calculation pass creates it.
bool kz_calczp_second()
{
    CEvaluate* e = nullptr;
    CDatabase* db = nullptr;
    return PayrollReady(&e, &db) && PayrollPass(e, db).DerivedItems();
}

// Adds its lines to an existing #zptable and creates none itself.
bool kz_calczp_cont()
{
    CEvaluate* e = nullptr;
    CDatabase* db = nullptr;
    return PayrollReady(&e, &db) && PayrollPass(e, db).Contracts();
}

// The order matters: the second pass groups what the first has written. With both flags false it
// does nothing and returns true if the evaluator and database are there.
bool kz_calczp_updown(bool first, bool second)
{
    CEvaluate* e = nullptr;
    CDatabase* db = nullptr;
    if (!PayrollReady(&e, &db))
        return false;
    if (first && !kz_calczp_first())
        return false;
    return !second || kz_calczp_second();
}

bool kz_calczp_up()
{
    return kz_calczp_updown(true, false);
}

bool kz_calczp_down()
{
    return kz_calczp_updown(false, true);
}

// Contract lines come last and so are not sources for the derived items. The chain stops at the
// first pass that fails.
bool kz_calczp()
{
    return kz_calczp_updown(true, true) && kz_calczp_cont();
}
