// The account text of the accounting built-ins: a short text such
// as "BS 41.01, 42:ANALIT ТОВ 123:LEVEL 2:CUR USD 75.5" decoded into ready
// T-SQL fragments over the posting register (debit and credit columns) and
// the balance registers (saldo columns). Pure text work: nothing here runs
// SQL.
//
// Sections start with a keyword (BS/СЧЕТ accounts, ANALIT/АНАЛИТИКА
// analytic codes, LEVEL/ЖУРНАЛ journal level, CUR/ВАЛЮТА calculation
// currency) followed by items separated by ','; ':' ends a section, and the
// next keyword must follow the ':' at once. Anything unreadable ends the
// decoding: a text that starts with no keyword gives empty conditions.
#pragma once

#include "core/text/cstring.h"

// Section kinds of ReadSpecKeyword.
enum : int {
    kSpecNone = 0,
    kSpecAccounts = 1,
    kSpecAnalytics = 2,
    kSpecCurrency = 3,
    kSpecLevel = 4,
};

// What DecodeAccountSpec makes. The conditions and the analytic select
// list are always written; the expressions, currency, rate and level code
// only by the items that set them (the last one wins).
struct CAccountSpec {
    CString debitCondition;   // WHERE condition over bsd.., analit_d.., level_
    CString creditCondition;  // over bsk.., analit_k.., level_
    CString saldoCondition;   // over bs.., analit.., level_
    CString debitExpression;  // "bsd + ssd ..."
    CString creditExpression;
    CString saldoExpression;
    CString saldoAnalytics;  // select list giving analit .. analit4
    CString currency;
    CString rate;             // text with 8 decimals
    CString levelCode;        // the level item as written
    bool noAnalytics = true;  // no analytic item was decoded
};

// Decodes an account text; never fails.
void DecodeAccountSpec(const char* text, CAccountSpec* out);

// The section keyword at text[*pos]: its kind, and *pos past the keyword
// and the blanks and ':' after it; kSpecNone with *pos unchanged.
int ReadSpecKeyword(const CString& text, int* pos);

// The three conditions and expressions of one account item ("41.01.2.3",
// parts "***" left out).
void BuildAccountConditions(const CString& item, CString* credit, CString* debit, CString* saldo,
                            CString* debitExpression, CString* creditExpression, CString* saldoExpression);

// Up to four analytic words of an item: blank-separated, or between
// apostrophes.
void SplitAnalyticWords(const CString& item, CString words[4]);

// Currency code and rate text of a currency item ("USD 75.5" gives "USD"
// and "75.50000000").
void ParseCurrencyItem(const CString& item, CString* currency, CString* rate);
