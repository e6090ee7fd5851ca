// the account text decoder. The fragments are byte for byte what
// the accounting statements and the scripts that splice them expect,
// spacing included; every value taken from the account text that lands
// between apostrophes has its apostrophes doubled.
#include "script/builtins/accountspec.h"

#include <string>
#include <string_view>

#include "core/text/charclass.h"
#include "core/text/conversions.h"
#include "core/text/textutil.h"

namespace {

CString ToCString(const std::string& s)
{
    return CString(s.c_str(), static_cast<int>(s.size()));
}

bool IsBlank(std::string_view s)
{
    // An empty text counts as blank; AppendAlternative and Assemble rely on this to see that
    // nothing was collected yet.
    for (const char c : s)
        if (!IsBlankChar(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string Trimmed(std::string_view s)
{
    return std::string(TrimBlanks(s));
}

// Text for the inside of a '...' literal.
std::string Literal(const std::string& s)
{
    // Doubles apostrophes, so the result may be longer than s; lengths used in SUBSTRING are
    // therefore taken from the raw word.
    const CString escaped = SqlLiteralText(s.c_str());
    return std::string(escaped.GetText(), static_cast<size_t>(escaped.GetLength()));
}

// ---- keywords ----

struct SpecKeyword {
    const char* text;
    int kind;
};

// Tested in this order, the English word of each pair first.
constexpr SpecKeyword kKeywords[] = {
    {"BS", kSpecAccounts}, {"СЧЕТ", kSpecAccounts}, {"ANALIT", kSpecAnalytics}, {"АНАЛИТИКА", kSpecAnalytics},
    {"LEVEL", kSpecLevel}, {"ЖУРНАЛ", kSpecLevel},  {"CUR", kSpecCurrency},     {"ВАЛЮТА", kSpecCurrency},
};

// Compares only as many characters as the keyword has and asks for no separator after it, so
// "BS41" reads as BS with the item "41". Blanks before the keyword are not skipped.
int ReadKeyword(std::string_view text, size_t* pos)
{
    for (const SpecKeyword& keyword : kKeywords) {
        const std::string_view word(keyword.text);
        // The subtraction is unsigned, so *pos must not be past the end of text; it would wrap and
        // let the match read out of range.
        if (text.size() - *pos < word.size())
            continue;
        bool match = true;
        for (size_t i = 0; i < word.size() && match; ++i)
            match = SameCharNoCase(static_cast<unsigned char>(text[*pos + i]), static_cast<unsigned char>(word[i]));
        if (!match)
            continue;
        // The ':' is skipped along with the blanks, so "BS: 41" equals "BS 41". It also means that
        // in "BS:LEVEL 2" the text "LEVEL 2" becomes an account item rather than a new section.
        size_t p = *pos + word.size();
        while (p < text.size() && (IsBlankChar(static_cast<unsigned char>(text[p])) || text[p] == ':'))
            ++p;
        *pos = p;
        return keyword.kind;
    }
    return kSpecNone;
}

// ---- account items ----

struct AccountColumns {
    // Indexed like the parts of SplitAccountItem: the account first, then its three sub-accounts.
    const char* names[4];
};

constexpr AccountColumns kDebitColumns = {{"bsd", "ssd", "ssd2", "ssd3"}};
constexpr AccountColumns kCreditColumns = {{"bsk", "ssk", "ssk2", "ssk3"}};
constexpr AccountColumns kSaldoColumns = {{"bs", "ss", "ss2", "ss3"}};

// The four parts of an item, trimmed and right-justified to 3 characters;
// numeric sub-accounts zero-filled.
void SplitAccountItem(const std::string& item, std::string parts[4])
{
    parts[0] = item;
    // "***" marks a part that was not written; PartPresent later leaves it out of conditions and
    // expressions.
    parts[1] = parts[2] = parts[3] = "***";
    size_t from = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t dot = item.find('.', from);
        if (dot == std::string::npos)
            break;
        parts[i] = item.substr(from, dot - from);
        // The whole remainder goes into the next part for now and is cut if another dot follows.
        // "41.01.2" first gives "41" and "01.2", then "01" and "2". After the third dot the rest
        // stays together in the last part.
        parts[i + 1] = item.substr(dot + 1);
        from = dot + 1;
    }
    for (int i = 0; i < 4; ++i) {
        std::string part = Trimmed(parts[i]);
        // Pads on the left, "41" to " 41", since the parts are compared as fixed-width codes; a
        // part of 3 or more characters is left as it is.
        if (part.size() < 3)
            part.insert(0, 3 - part.size(), ' ');
        // Only sub-accounts are zero-filled: the account keeps its leading blanks, so "41.01"
        // gives " 41" and "001".
        if (i > 0 && CString(part.c_str()).IsNumber())
            for (char& c : part)
                if (c == ' ')
                    c = '0';
        parts[i] = part;
    }
}

bool PartPresent(const std::string parts[4], int i)
{
    // The account counts as absent when blank, a sub-account only when it is "***". A "***"
    // written by the user therefore works as a wildcard for a sub-account, but not for the
    // account.
    return i == 0 ? !IsBlank(parts[0]) : parts[i] != "***";
}

// Joins the present parts with AND. "41.01" with the debit columns gives "bsd=' 41'  AND ssd='001'
// "; the blank after each closing apostrophe is part of the text.
std::string AccountCondition(const std::string parts[4], const AccountColumns& columns)
{
    std::string out;
    bool first = true;
    for (int i = 0; i < 4; ++i) {
        if (!PartPresent(parts, i))
            continue;
        if (!first)
            out += " AND ";
        first = false;
        out += columns.names[i];
        out += "='";
        out += Literal(parts[i]);
        out += "' ";
    }
    return out;
}

// Lists column names only, without values: "41.01" gives "bsd + ssd". It uses the same PartPresent
// test as AccountCondition, so both name the same columns.
std::string AccountExpression(const std::string parts[4], const AccountColumns& columns)
{
    std::string out;
    for (int i = 0; i < 4; ++i) {
        if (!PartPresent(parts, i))
            continue;
        if (!out.empty())
            out += " + ";
        out += columns.names[i];
    }
    return out;
}

// ---- analytic items ----

struct AnalyticPieces {
    // Each piece ends just before the length argument of SUBSTRING. The second to fourth also
    // begin with the apostrophe that closes the previous comparison, so the pieces fit together
    // only in this order.
    const char* firstOpening;
    const char* opening;
    const char* second;
    const char* third;
    const char* fourth;
};

constexpr AnalyticPieces kDebitAnalytics = {"  (SUBSTRING(analit_d, 1, ", " AND (SUBSTRING(analit_d, 1, ",
                                            "' OR SUBSTRING(analit_d2, 1, ", "' OR SUBSTRING(analit_d3, 1, ",
                                            "' OR SUBSTRING(analit_d4, 1, "};
constexpr AnalyticPieces kCreditAnalytics = {" (SUBSTRING(analit_k, 1, ", " AND (SUBSTRING(analit_k, 1, ",
                                             "' OR SUBSTRING(analit_k2, 1, ", "' OR SUBSTRING(analit_k3, 1, ",
                                             "' OR SUBSTRING(analit_k4, 1, "};
constexpr AnalyticPieces kSaldoAnalytics = {" (SUBSTRING(analit, 1, ", " AND (SUBSTRING(analit, 1, ",
                                            "' OR SUBSTRING(analit2, 1, ", "' OR SUBSTRING(analit3, 1, ",
                                            "' OR SUBSTRING(analit4, 1, "};

// The words' conditions in one column set: each word a prefix of one of
// the row's four analytic codes, the words joined by AND.
std::string AnalyticCondition(const std::string words[4], const AnalyticPieces& pieces)
{
    std::string out;
    for (int k = 0; k < 4; ++k) {
        if (IsBlank(words[k]))
            continue;
        // Counts the word before its apostrophes are doubled, as the server compares the unescaped
        // text: A'B has length 3 though its literal is written A''B.
        const std::string n = std::to_string(words[k].size());
        const std::string word = Literal(words[k]);
        // For the word ABC this is "3)='ABC", without a closing apostrophe; the piece that follows
        // supplies it.
        const std::string match = n + ")='" + word;
        out += k == 0 ? pieces.firstOpening : pieces.opening;
        out += match;
        out += pieces.second;
        out += match;
        out += pieces.third;
        out += match;
        out += pieces.fourth;
        out += match;
        out += "')";
    }
    return out;
}

// The select list whose k-th column is the row's first analytic code that
// begins with word k, or a blank.
std::string AnalyticSelectList(const std::string words[4])
{
    // The column position follows the order of the words, not the order of codes in the row: the
    // second word fills analit2 even when the row holds it in analit4.
    static const char* const kHeads[4] = {
        "analit= (CASE WHEN SUBSTRING(analit,  1, ",
        ", analit2= (CASE WHEN SUBSTRING(analit,  1, ",
        ", analit3= (CASE WHEN SUBSTRING(analit,  1, ",
        ", analit4= (CASE WHEN SUBSTRING(analit,  1, ",
    };
    // A missing word still yields its column, so the list has four columns under the same names
    // whatever was written.
    static const char* const kBlanks[4] = {"analit= ' ' ", ", analit2= ' ' ", ", analit3= ' ' ", ", analit4= ' ' "};
    std::string out;
    for (int k = 0; k < 4; ++k) {
        if (IsBlank(words[k])) {
            out += kBlanks[k];
            continue;
        }
        const std::string match = std::to_string(words[k].size()) + ")='" + Literal(words[k]);
        out += kHeads[k];
        out += match;
        out += "' THEN analit  ELSE (CASE WHEN SUBSTRING(analit2, 1, ";
        out += match;
        out += "' THEN analit2 ELSE (CASE WHEN SUBSTRING(analit3, 1, ";
        out += match;
        out += "' THEN analit3 ELSE (CASE WHEN SUBSTRING(analit4, 1, ";
        out += match;
        // Closes the four nested CASE expressions; the innermost ELSE gives a blank when none of
        // the four codes begins with the word.
        out += "' THEN analit4 ELSE ' ' END) END) END) END) ";
    }
    return out;
}

// Fills all four words, the missing ones with empty text, and ignores whatever follows the fourth.
// "'AB C' D" gives "AB C" and "D", since a blank inside apostrophes does not end the word.
void SplitWords(std::string_view item, std::string words[4])
{
    size_t p = 0;
    auto skipBlanks = [&] {
        while (p < item.size() && IsBlankChar(static_cast<unsigned char>(item[p])))
            ++p;
    };
    skipBlanks();
    for (int k = 0; k < 4; ++k) {
        if (k > 0) {
            // At the end of the item there is no terminator to step over; the check keeps p within
            // the item, so substr below gets a valid start.
            if (p < item.size())
                ++p;  // the closing apostrophe or the blank that ended the word
            skipBlanks();
        }
        size_t start = p;
        if (p < item.size() && item[p] == '\'') {
            start = ++p;
            // Without a closing apostrophe the word runs to the end of the item.
            while (p < item.size() && item[p] != '\'')
                ++p;
        } else {
            while (p < item.size() && !IsBlankChar(static_cast<unsigned char>(item[p])))
                ++p;
        }
        words[k] = std::string(item.substr(start, p - start));
    }
}

// ---- currency items ----

void ParseCurrency(std::string_view item, std::string* currency, std::string* rate)
{
    // The code must begin the item: a leading blank is no name character and would leave the code
    // empty.
    size_t p = 0;
    while (p < item.size() && IsNameChar(static_cast<unsigned char>(item[p])))
        ++p;
    *currency = std::string(item.substr(0, p));
    // Takes at most 20 characters after the code, including the blank in front of the number.
    const std::string number(item.substr(p, 20));
    // Formatting the parsed number again means the rate is number text, which CurrencyFactor can
    // hand on to be spliced into SQL without quotes.
    const CString text = DoubleToString(StrToDouble(number.c_str()), 8);
    *rate = std::string(text.GetText(), static_cast<size_t>(text.GetLength()));
}

// Items of one kind are alternatives, also across repeated sections: "41, 42" builds "(bsd=' 41' )
// OR (bsd=' 42' )".
void AppendAlternative(std::string* accumulator, const std::string& condition)
{
    if (!IsBlank(*accumulator))
        *accumulator += " OR ";
    *accumulator += "(";
    *accumulator += condition;
    *accumulator += ")";
}

// One set's condition: accounts, then AND analytics, then AND level.
std::string Assemble(const std::string& accounts, const std::string& analytics, const std::string& level)
{
    // The parentheses are needed because the accounts may hold several OR alternatives, and AND
    // binds tighter in SQL.
    std::string out = IsBlank(accounts) ? std::string() : "(" + accounts + ")";
    for (const std::string* part : {&analytics, &level}) {
        if (IsBlank(*part))
            continue;
        // AND is written only after earlier text, so a spec with just a level gives that condition
        // alone, and one with nothing gives "".
        if (!IsBlank(out))
            out += " AND ";
        out += "(" + *part + ")";
    }
    return out;
}

// Collects conditions while the text is read; index 0, 1 and 2 mean the same set in both arrays.
// One level text serves all three sets, as each uses the column level_.
struct Accumulators {
    std::string accounts[3];   // debit, credit, saldo
    std::string analytics[3];  // debit, credit, saldo
    std::string level;
};

// Conditions of accounts and analytics grow in acc with each item, while the fields written to out
// directly are replaced by the next item of that kind.
void HandleItem(int kind, const std::string& item, Accumulators* acc, CAccountSpec* out)
{
    switch (kind) {
    case kSpecAccounts: {
        std::string parts[4];
        SplitAccountItem(item, parts);
        // Every account item goes into all three sets, because the text does not say which side of
        // a posting is meant.
        AppendAlternative(&acc->accounts[0], AccountCondition(parts, kDebitColumns));
        AppendAlternative(&acc->accounts[1], AccountCondition(parts, kCreditColumns));
        AppendAlternative(&acc->accounts[2], AccountCondition(parts, kSaldoColumns));
        out->debitExpression = ToCString(AccountExpression(parts, kDebitColumns));
        out->creditExpression = ToCString(AccountExpression(parts, kCreditColumns));
        out->saldoExpression = ToCString(AccountExpression(parts, kSaldoColumns));
        break;
    }
    case kSpecAnalytics: {
        std::string words[4];
        SplitWords(item, words);
        AppendAlternative(&acc->analytics[0], AnalyticCondition(words, kDebitAnalytics));
        AppendAlternative(&acc->analytics[1], AnalyticCondition(words, kCreditAnalytics));
        AppendAlternative(&acc->analytics[2], AnalyticCondition(words, kSaldoAnalytics));
        out->saldoAnalytics = ToCString(AnalyticSelectList(words));
        break;
    }
    case kSpecCurrency: {
        std::string currency, rate;
        ParseCurrency(item, &currency, &rate);
        out->currency = ToCString(currency);
        out->rate = ToCString(rate);
        break;
    }
    case kSpecLevel:
        // Assigned rather than appended, so the last level item replaces earlier ones. Only the
        // condition is escaped: levelCode keeps the raw text, and ReadJournalLevel escapes it
        // itself.
        acc->level = "(level_='" + Literal(item) + "')";
        out->levelCode = ToCString(item);
        break;
    default: break;
    }
}

}  // namespace

int ReadSpecKeyword(const CString& text, int* pos)
{
    const std::string_view view(text.GetText());
    // Guards the unsigned subtraction in ReadKeyword. A position equal to the length is allowed
    // and simply matches no keyword.
    if (*pos < 0 || static_cast<size_t>(*pos) > view.size())
        return kSpecNone;
    size_t p = static_cast<size_t>(*pos);
    const int kind = ReadKeyword(view, &p);
    *pos = static_cast<int>(p);
    return kind;
}

// Mind the order of the outputs: the conditions come credit first, the expressions debit first.
// The item is taken as a single account; commas are not split here, and the conditions come
// without outer parentheses.
void BuildAccountConditions(const CString& item, CString* credit, CString* debit, CString* saldo,
                            CString* debitExpression, CString* creditExpression, CString* saldoExpression)
{
    std::string parts[4];
    SplitAccountItem(item.GetText(), parts);
    *credit = ToCString(AccountCondition(parts, kCreditColumns));
    *debit = ToCString(AccountCondition(parts, kDebitColumns));
    *saldo = ToCString(AccountCondition(parts, kSaldoColumns));
    *debitExpression = ToCString(AccountExpression(parts, kDebitColumns));
    *creditExpression = ToCString(AccountExpression(parts, kCreditColumns));
    *saldoExpression = ToCString(AccountExpression(parts, kSaldoColumns));
}

void SplitAnalyticWords(const CString& item, CString words[4])
{
    std::string split[4];
    SplitWords(item.GetText(), split);
    // Writes all four elements, so the caller's array needs room for four and old contents do not
    // survive.
    for (int k = 0; k < 4; ++k)
        words[k] = ToCString(split[k]);
}

void ParseCurrencyItem(const CString& item, CString* currency, CString* rate)
{
    std::string code, text;
    ParseCurrency(item.GetText(), &code, &text);
    *currency = ToCString(code);
    *rate = ToCString(text);
}

void DecodeAccountSpec(const char* text, CAccountSpec* out)
{
    // The default when no analytic item follows: the row's own four codes in their own order. An
    // analytic item replaces it in HandleItem.
    out->saldoAnalytics = "analit, analit2, analit3, analit4";
    // A null text is decoded like an empty one.
    const std::string spec = Trimmed(text ? text : "");
    Accumulators acc;
    size_t pos = 0;
    int kind = ReadKeyword(spec, &pos);
    while (kind != kSpecNone) {
        // For "BS 41.01, 42:LEVEL 2" this loop hands over "41.01" and " 42", stops at the ':', and
        // runs again for LEVEL with "2". The blank after the comma stays in the item.
        while (pos < spec.size() && spec[pos] != ':') {
            size_t end = pos;
            // Apostrophes are not looked at here, so a ',' or ':' ends the item even inside a
            // quoted analytic word.
            while (end < spec.size() && spec[end] != ',' && spec[end] != ':')
                ++end;
            const std::string item = spec.substr(pos, end - pos);
            pos = end;
            // Stepping over the comma also guarantees progress when the item is empty and end
            // equals pos.
            if (pos < spec.size() && spec[pos] == ',')
                ++pos;
            HandleItem(kind, item, &acc, out);
        }
        while (pos < spec.size() && spec[pos] == ':')
            ++pos;
        if (pos >= spec.size())
            break;
        // Text that is no keyword ends the loop, but the sections decoded so far are kept and
        // assembled below.
        kind = ReadKeyword(spec, &pos);
    }
    // Assembled only after the whole text is read, so the order of sections does not matter: LEVEL
    // may stand before BS.
    out->debitCondition = ToCString(Assemble(acc.accounts[0], acc.analytics[0], acc.level));
    out->creditCondition = ToCString(Assemble(acc.accounts[1], acc.analytics[1], acc.level));
    out->saldoCondition = ToCString(Assemble(acc.accounts[2], acc.analytics[2], acc.level));
    // The three analytic texts are extended together, so testing one of them is enough.
    out->noAnalytics = IsBlank(acc.analytics[2]);
}
