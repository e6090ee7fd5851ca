// the account text decoder, fragment by fragment and byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "script/builtins/accountspec.h"

namespace {

// The values index the array in Decoded, so both lists must keep the same order.
enum Field { kDebit, kCredit, kSaldo, kDebitExpr, kCreditExpr, kSaldoExpr, kAnalytics, kCurrency, kRate, kLevel };

// Decodes into a fresh CAccountSpec, so nothing is carried over from an earlier text. The chosen
// field is copied into a std::string before the spec goes out of scope.
std::string Decoded(const char* spec, Field field)
{
    CAccountSpec out;
    DecodeAccountSpec(spec, &out);
    const CString* texts[] = {&out.debitCondition,  &out.creditCondition,  &out.saldoCondition,
                              &out.debitExpression, &out.creditExpression, &out.saldoExpression,
                              &out.saldoAnalytics,  &out.currency,         &out.rate,
                              &out.levelCode};
    return texts[field]->GetText();
}

// The condition of one word of an analytic item in one column set.
std::string WordCondition(const std::string& opening, const std::string& column, const std::string& word, int n)
{
    // The tail common to the four comparisons, without its closing quote: for ТОВ and 3 it is
    // 3)='ТОВ. The length is passed in because it counts characters before apostrophes are
    // doubled: О'Б arrives as О''Б, still with 3.
    const std::string match = std::to_string(n) + ")='" + word;
    return opening + "(SUBSTRING(" + column + ", 1, " + match + "' OR SUBSTRING(" + column + "2, 1, " + match +
           "' OR SUBSTRING(" + column + "3, 1, " + match + "' OR SUBSTRING(" + column + "4, 1, " + match + "')";
}

// Items between commas are joined with OR and parts between colons with AND; an empty item stays
// as (). In 41.1.2.3.4 the third sub-account takes the rest of the text, 3.4, and is not
// zero-filled. An analytic item uses at most four words, so the e of "a b c d e" is dropped. With
// two currency items neither code nor rate is set.
TEST(AccountSpec, FragmentsByteForByte)
{
    // The two leading blanks belong to the debit side; the credit and balance conditions open with
    // one. The comparison is exact, so they matter.
    const std::string tov = WordCondition("  ", "analit_d", "ТОВ", 3);
    const struct {
        const char* spec;
        Field field;
        std::string expected;
    } cases[] = {
        // accounts: right-justified, numeric sub-accounts zero-filled, "***" left out
        {"BS 41, 42", kSaldo, "((bs=' 41' ) OR (bs=' 42' ))"},
        {"bs 41", kSaldo, "((bs=' 41' ))"},
        {"СЧЕТ 41", kSaldo, "((bs=' 41' ))"},
        {"счет 41", kCredit, "((bsk=' 41' ))"},
        {"BS 41.01", kDebit, "((bsd=' 41'  AND ssd='001' ))"},
        {"BS 41.01", kDebitExpr, "bsd + ssd"},
        {"BS 41.01", kCreditExpr, "bsk + ssk"},
        {"BS 41.***.5", kSaldo, "((bs=' 41'  AND ss2='005' ))"},
        {"BS 41.***.5", kSaldoExpr, "bs + ss2"},
        {"BS 41.1.2.3.4", kCredit, "((bsk=' 41'  AND ssk='001'  AND ssk2='002'  AND ssk3='3.4' ))"},
        {"BS 4100.AB", kDebit, "((bsd='4100'  AND ssd=' AB' ))"},
        {"BS .5", kSaldo, "((ss='005' ))"},
        {"BS 41,,42", kDebit, "((bsd=' 41' ) OR () OR (bsd=' 42' ))"},
        {"BS 41, 42.7", kSaldoExpr, "bs + ss"},
        // levels: an immediate keyword after ':' continues, a blank ends the decoding
        {"BS 41:LEVEL 2", kDebit, "((bsd=' 41' )) AND ((level_='2'))"},
        {"BS 41:LEVEL 2", kSaldo, "((bs=' 41' )) AND ((level_='2'))"},
        {"BS 41:LEVEL 2", kLevel, "2"},
        {"BS 41::журнал 2 ", kCredit, "((bsk=' 41' )) AND ((level_='2'))"},
        {"BS 41: LEVEL 2", kSaldo, "((bs=' 41' ))"},
        {"BS 41: LEVEL 2", kLevel, ""},
        {"LEVEL 1, 2", kSaldo, "((level_=' 2'))"},
        // analytics
        {"ANALIT ТОВ", kDebit, "((" + tov + "))"},
        {"АНАЛИТИКА ТОВ", kCredit, "((" + WordCondition(" ", "analit_k", "ТОВ", 3) + "))"},
        {"ANALIT ТОВ 12, СКЛ", kSaldo,
         "((" + WordCondition(" ", "analit", "ТОВ", 3) + WordCondition(" AND ", "analit", "12", 2) + ") OR (" +
             WordCondition(" ", "analit", "СКЛ", 3) + "))"},
        {"ANALIT 'ТОВ 12'  x", kDebit,
         "((" + WordCondition("  ", "analit_d", "ТОВ 12", 6) + WordCondition(" AND ", "analit_d", "x", 1) + "))"},
        {"ANALIT a b c d e", kCredit,
         "((" + WordCondition(" ", "analit_k", "a", 1) + WordCondition(" AND ", "analit_k", "b", 1) +
             WordCondition(" AND ", "analit_k", "c", 1) + WordCondition(" AND ", "analit_k", "d", 1) + "))"},
        {"BS 41:ANALIT ТОВ:LEVEL 3", kDebit, "((bsd=' 41' )) AND ((" + tov + ")) AND ((level_='3'))"},
        {"ANALIT ТОВ", kAnalytics,
         "analit= (CASE WHEN SUBSTRING(analit,  1, 3)='ТОВ' THEN analit  ELSE (CASE WHEN SUBSTRING(analit2, 1, "
         "3)='ТОВ' THEN analit2 ELSE (CASE WHEN SUBSTRING(analit3, 1, 3)='ТОВ' THEN analit3 ELSE (CASE WHEN "
         "SUBSTRING(analit4, 1, 3)='ТОВ' THEN analit4 ELSE ' ' END) END) END) END) , analit2= ' ' , analit3= ' ' , "
         "analit4= ' ' "},
        {"ANALIT '' Б", kAnalytics,
         "analit= ' ' , analit2= (CASE WHEN SUBSTRING(analit,  1, 1)='Б' THEN analit  ELSE (CASE WHEN "
         "SUBSTRING(analit2, 1, 1)='Б' THEN analit2 ELSE (CASE WHEN SUBSTRING(analit3, 1, 1)='Б' THEN analit3 ELSE "
         "(CASE WHEN SUBSTRING(analit4, 1, 1)='Б' THEN analit4 ELSE ' ' END) END) END) END) , analit3= ' ' , "
         "analit4= ' ' "},
        {"BS 41", kAnalytics, "analit, analit2, analit3, analit4"},
        // currency: code, then the number in the next 20 characters
        {"CUR USD 75.5", kCurrency, "USD"},
        {"CUR USD 75.5", kRate, "75.50000000"},
        {"ВАЛЮТА руб", kRate, "0.00000000"},
        {"CUR USD 75.5, EUR 90", kCurrency, ""},
        {"CUR USD 75.5, EUR 90", kRate, "0.00000000"},
        {"CUR USD"
         "                    "
         "75",
         kRate, "0.00000000"},
        // unreadable texts decode to nothing
        {"XYZ 41", kSaldo, ""},
        {" BS41", kSaldo, "((bs=' 41' ))"},
        {"", kDebit, ""},
        {"BS", kDebit, ""},
        // apostrophes inside values are doubled
        {"BS 4'1", kSaldo, "((bs='4''1' ))"},
        {"LEVEL a'b", kDebit, "((level_='a''b'))"},
        {"ANALIT О'Б", kSaldo, "((" + WordCondition(" ", "analit", "О''Б", 3) + "))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decoded(c.spec, c.field), c.expected) << c.spec << " field " << c.field;
}

TEST(AccountSpec, NoAnalyticsFlagAndUntouchedOutputs)
{
    CAccountSpec out;
    // Filled beforehand to show that a text without a currency part leaves this field alone. A
    // caller that reuses a spec therefore keeps the currency of the text before.
    out.currency = "keep";
    DecodeAccountSpec("BS 41:LEVEL 2", &out);
    EXPECT_TRUE(out.noAnalytics);
    EXPECT_STREQ(out.currency.GetText(), "keep");
    EXPECT_STREQ(out.debitExpression.GetText(), "bsd");

    // A second object, so that the bsd from the first text cannot show up in the last check: with
    // no account named, debitExpression stays empty.
    CAccountSpec analytic;
    DecodeAccountSpec("ANALIT ТОВ", &analytic);
    EXPECT_FALSE(analytic.noAnalytics);
    EXPECT_STREQ(analytic.debitExpression.GetText(), "");
}

// The reader returns the kind of keyword and moves the position past it and the blanks and colons
// behind it: "BS : 41" ends at 5, on the 4. It counts characters, so АНАЛИТИКА gives 9. Case is
// ignored and no separator is needed, as ANALITx shows with 6. A leading blank is not skipped: "
// BS" is no keyword here, though the full decoder reads " BS41".
TEST(AccountSpec, KeywordReaderPassesBlanksAndColons)
{
    const struct {
        const char* text;
        int kind;
        int pos;
    } cases[] = {
        {"BS : 41", kSpecAccounts, 5},
        {"ANALITx", kSpecAnalytics, 6},
        {"АНАЛИТИКА", kSpecAnalytics, 9},
        {"level", kSpecLevel, 5},
        {"Журнал 1", kSpecLevel, 7},
        {"cur", kSpecCurrency, 3},
        {"валюта:", kSpecCurrency, 7},
        {"B", kSpecNone, 0},
        {" BS", kSpecNone, 0},
        {"СЧЕ", kSpecNone, 0},
    };
    for (const auto& c : cases) {
        // Reset for each text, since the reader changes it through the pointer. Where no keyword
        // is found the cases expect it still at 0.
        int pos = 0;
        EXPECT_EQ(ReadSpecKeyword(CString(c.text), &pos), c.kind) << c.text;
        EXPECT_EQ(pos, c.pos) << c.text;
    }
}

}  // namespace
