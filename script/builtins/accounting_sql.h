// What the accounting built-ins (BSSALDO, BSTURNOVER, DECODEBS, ANALITNAME)
// share: their statements run on the evaluator's main database whatever
// named connection is current, a statement the server rejects is reported
// as E004 and the chain goes on, and a call that switched to another
// database goes back to the one it found on every way out.
#pragma once

#include "core/text/cstring.h"
#include "core/text/datetime.h"
#include "script/builtins/accountspec.h"

class CEvaluate;
class CEvalValue;

// Optional arguments of BSSALDO and BSTURNOVER: an argument of another type
// than the one named (or none) gives the default.
// A date, or a text read as a date (its order detected).
CDateTime DateArgument(const CEvalValue* value, const CDateTime& fallback);
// A number or a logical read as true or false.
bool FlagArgument(const CEvalValue* value, bool fallback);
int32_t IntArgument(const CEvalValue* value, int32_t fallback);
CString TextArgument(const CEvalValue* value);

// Runs one statement and reads the named field (blank: the first column) of
// its first row into value. False only when the query call itself fails (no
// main database, or the field missing from the result: E008); a rejected
// statement is reported as E004 and returns true with *rowRead false.
bool AccountingQuery(CEvaluate& evaluator, const CString& sql, const char* field, CEvalValue* value,
                     bool* rowRead = nullptr);

// The journal level of a level code (sprbsoper.bs_level): "" when no row
// names the code. False when the query call fails.
bool ReadJournalLevel(CEvaluate& evaluator, const CString& levelCode, CString* level);

// The currency factor R of the sum expressions: the account text's rate
// when its currency is the main currency (_MCUR) and the rate is above 0,
// otherwise "1".
CString CurrencyFactor(CEvaluate& evaluator, const CAccountSpec& spec);

// "summa/(CASE WHEN cur='<currency>' THEN 1 ELSE ... /R END)": a posting's
// amount in the calculation currency.
CString SumExpression(const CAccountSpec& spec, const CString& factor);

// The database a call works in: Enter remembers the current one and, for a
// non-blank name, switches to it (USE); Leave switches back.
class CAccountingDatabase {
public:
    explicit CAccountingDatabase(CEvaluate& evaluator) : m_evaluator(evaluator) {}
    bool Enter(const CString& database);
    void Leave();

private:
    CEvaluate& m_evaluator;
    CString m_remembered;
};

// The main analytic type of the account of a row r (bs, ss, ss2, ss3): the
// a_typeN of the sprbs row whose flag f_amainN is 1, or "---".
CString MainAnalyticTypeOf(const CString& level);

// "#" and a new unique name: a result table of the connection.
CString MakeResultTableName();
