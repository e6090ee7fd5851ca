// Translation of an expression of the language into a T-SQL expression: the
// compiled postfix program is walked as the interpreter would run it, with
// every operand a piece of SQL text. Each operand keeps the precedence of
// its top operator, so that an operand is put in parentheses exactly where
// SQL would otherwise group it differently.
#include <cstring>
#include <memory>
#include <vector>

#include "core/text/charclass.h"
#include "core/text/conversions.h"
#include "core/value/evalvalue.h"
#include "script/builtins/builtins_strings.h"
#include "script/compiler.h"
#include "script/concepts.h"
#include "script/evaluate.h"
#include "script/langtables.h"
#include "script/tokens.h"
#include "script/variables.h"

namespace {

// SQL precedence levels, higher binds tighter.
enum : int32_t {
    // Only the order of these values counts. Callers also pass a level plus one to group an
    // operand of that same level, so no two levels may share a value.
    kRankOr = 20,
    kRankAnd = 30,
    kRankNot = 40,
    kRankCompare = 50,
    kRankAdd = 70,
    kRankNegate = 90,
    kRankAtom = 100,
};

// "@@" references substituted in one expansion at most.
constexpr int kMaxReferenceExpansions = 1000;

// The default rank is that of an atom, so a name, a number or a finished function call needs no
// rank of its own. Code that leaves an operator outermost in the text has to lower it.
struct SqlOperand {
    CString text;
    int32_t rank = kRankAtom;
    bool quoted = false;  // a quoted string or date literal
    CString contents;     // its contents as written (TEXT gives them)
};

// A null pointer counts as blank, which lets TranslateToSqlRanked test its text here before it
// calls strlen on it.
bool BlankText(const char* text)
{
    for (const char* p = text; p && *p; ++p) {
        if (!IsBlankChar(static_cast<unsigned char>(*p)))
            return false;
    }
    return true;
}

// The lowest rank that may stand bare is given by below. With kRankAdd (70) a sum passes as it is
// and a comparison (50) gets parentheses.
CString Grouped(const SqlOperand& operand, int32_t below)
{
    if (operand.rank >= below)
        return operand.text;
    return "(" + operand.text + ")";
}

// An operand that follows '-' and begins with '-' is grouped too: "--"
// would start a comment.
CString AfterMinus(const SqlOperand& operand, int32_t below)
{
    // A negation has rank 90 and would pass the rank test, so the first character is looked at as
    // well: the result is -(-x), not --x. A variable whose value is written as -5 is an atom of
    // rank 100 and is caught the same way.
    if (operand.rank < below || operand.text.GetText()[0] == '-')
        return "(" + operand.text + ")";
    return operand.text;
}

CString Quoted(const char* contents)
{
    return "'" + SqlLiteralText(contents) + "'";
}

CString Formatted(const CEvalValue& value)
{
    CString text;
    value.Format(text, 8, 0, false);
    return text;
}

// Turns one compiled program into SQL text. Program walks the tokens and pushes one operand for
// each value; Operator and Function pop their arguments and push the combined text. Name decides
// what a name stands for and hands database records to Concept, while Expand and Subquery work on
// raw SQL text that holds @ references. A false from any step ends the whole translation. The
// evaluator is held by reference and must outlive the object.
class SqlTranslation {
public:
    explicit SqlTranslation(CEvaluate& evaluator) : m_ev(evaluator) {}

    bool Program(CEvalProgram& program, SqlOperand& result);
    bool Name(const char* name, SqlOperand& out);
    bool Expand(CString& text);
    bool Subquery(const CString& text, SqlOperand& out);

private:
    bool Operator(int32_t id, int32_t count);
    bool Function(int32_t id, int32_t count);
    bool Pop(int32_t count, std::vector<SqlOperand>& args);
    bool Concept(const CConcept& record, SqlOperand& out);

    CEvaluate& m_ev;
    std::vector<SqlOperand> m_stack;
};

// Takes the top count operands in the order they were written: from a, b, c a count of 2 gives b,
// c and leaves a. When there are too few, nothing is removed.
bool SqlTranslation::Pop(int32_t count, std::vector<SqlOperand>& args)
{
    if (count < 0 || static_cast<size_t>(count) > m_stack.size())
        return false;
    args.assign(m_stack.end() - count, m_stack.end());
    m_stack.resize(m_stack.size() - static_cast<size_t>(count));
    return true;
}

bool SqlTranslation::Operator(int32_t id, int32_t count)
{
    // Id 0 takes nothing from the stack, whatever the count, and leaves an operand with empty
    // text.
    if (id == 0) {
        m_stack.push_back(SqlOperand{});
        return true;
    }
    std::vector<SqlOperand> a;
    SqlOperand out;
    switch (id) {
    case kOpAdd:
        // A unary plus is dropped: the operand goes back as it was, with its rank and its quoted
        // contents.
        if (count == 1)
            return Pop(1, a) && (m_stack.push_back(a[0]), true);
        if (count != 2 || !Pop(2, a))
            return false;
        // An operand of equal rank stays bare on both sides, as grouping does not matter to the
        // right of a plus: a+(b-c) becomes a+b-c.
        out.text = Grouped(a[0], kRankAdd) + "+" + AfterMinus(a[1], kRankAdd);
        out.rank = kRankAdd;
        break;
    case kOpSubtract:
        if (count == 1) {
            if (!Pop(1, a))
                return false;
            // A sum (70) lies below kRankNegate (90), so the negation of a+b is written -(a+b).
            out.text = "-" + AfterMinus(a[0], kRankNegate);
            out.rank = kRankNegate;
            break;
        }
        if (count != 2 || !Pop(2, a))
            return false;
        // The right operand of '-' is grouped at equal rank: a-(b-c).
        out.text = Grouped(a[0], kRankAdd) + "-" + AfterMinus(a[1], kRankAdd + 1);
        out.rank = kRankAdd;
        break;
    case kOpGreater:
    case kOpLess:
    case kOpNotGreater:
    case kOpNotLess:
    case kOpEqual:
    case kOpNotEqual: {
        // Indexed by id - kOpGreater, so the six operator ids must be consecutive and in the order
        // of the case labels above.
        static const char* const kSigns[] = {">", "<", "<=", ">=", "=", "<>"};
        if (count != 2 || !Pop(2, a))
            return false;
        // Comparisons do not chain in SQL: a compared comparison is grouped.
        out.text = Grouped(a[0], kRankCompare + 1) + kSigns[id - kOpGreater] + Grouped(a[1], kRankCompare + 1);
        out.rank = kRankCompare;
        break;
    }
    case kOpNot:
        if (count != 1 || !Pop(1, a))
            return false;
        // A comparison (50) or another NOT (40) follows bare, while AND (30) and OR (20) are put
        // in parentheses, as in NOT (a AND b). The leading blank keeps the word apart from text
        // placed before it.
        out.text = " NOT " + Grouped(a[0], kRankNot);
        out.rank = kRankNot;
        break;
    case kOpAnd:
    case kOpOr: {
        const int32_t rank = id == kOpAnd ? kRankAnd : kRankOr;
        if (count != 2 || !Pop(2, a))
            return false;
        // Operands of the same operator stay bare on both sides. An OR (20) under an AND (30) is
        // grouped, giving (a OR b) AND c, while an AND under an OR needs no parentheses.
        out.text = Grouped(a[0], rank) + (id == kOpAnd ? " AND " : " OR ") + Grouped(a[1], rank);
        out.rank = rank;
        break;
    }
    default:
        // XOR, arithmetic other than + and -, assignments, $, ++, -- and the
        // bit operators have no SQL form here.
        return false;
    }
    m_stack.push_back(out);
    return true;
}

// Builds the SQL call for a builtin by its id. The result is pushed as an atom unless a case
// copies a whole operand, so a case whose text ends up with an operator outermost has to add its
// own parentheses, as the CASE forms do.
bool SqlTranslation::Function(int32_t id, int32_t count)
{
    // Exact argument counts of the functions that translate.
    struct Shape {
        int32_t id;
        int32_t args;
    };
    // This table and the switch below must list the same ids. An id found only here ends in the
    // default case, and one found only in the switch is refused before the switch is reached.
    static const Shape kShapes[] = {
        {32, 1},  {34, 1},  {39, 2},  {40, 2},  {69, 0},  {71, 0},  {216, 0}, {72, 1},  {77, 1},  {79, 1},  {110, 2},
        {111, 2}, {113, 2}, {122, 1}, {123, 2}, {124, 1}, {128, 1}, {129, 1}, {130, 2}, {134, 2}, {135, 1}, {136, 1},
        {137, 1}, {138, 1}, {141, 2}, {142, 2}, {150, 1}, {151, 1}, {152, 0}, {159, 2}, {160, 2}, {161, 2}, {162, 1},
        {169, 1}, {172, 1}, {184, 3}, {214, 1}, {220, 1}, {223, 0}, {226, 1}, {230, 1}, {233, 1}};
    const Shape* shape = nullptr;
    for (const Shape& s : kShapes) {
        if (s.id == id)
            shape = &s;
    }
    std::vector<SqlOperand> a;
    if (!shape || count != shape->args || !Pop(count, a))
        return false;
    // The bare texts serve where commas, parentheses or keywords enclose the argument. Where an
    // operator stands next to it, the cases below use Grouped instead.
    const CString x = count > 0 ? a[0].text : CString();
    const CString y = count > 1 ? a[1].text : CString();
    const auto part = [&](const char* datePart) { return CString("DATEPART(") + datePart + ", " + x + ")"; };
    // Builds day 01 with the month and year of x as text and converts that to a datetime, which
    // also drops the time of day. The text of x is written out twice.
    const auto firstOfMonth = [&] {
        return "CONVERT(datetime, '01/'+CONVERT(char(2), DATEPART(month, " + x +
               "))+'/'+CONVERT(char(4), DATEPART(year, " + x + ")))";
    };
    SqlOperand out;
    switch (id) {
    case 32: out.text = "ABS(" + x + ")"; break;
    case 34: out.text = "RTRIM(LTRIM(" + x + "))"; break;
    case 39:
    // CHARINDEX takes the text to look for first, so the two arguments change places.
    case 40: out.text = "CHARINDEX(" + y + "," + x + ")"; break;
    case 69:
    case 71:
    case 216: out.text = "GETDATE()"; break;
    case 72: out.text = part("day"); break;
    case 77: out.text = part("weekday"); break;
    // Style 4 is the form dd.mm.yy, which fills the 8 characters exactly.
    case 79: out.text = "CONVERT(char(8), " + x + ", 4)"; break;
    // DATEADD takes the date last, so here and in the month and year forms the arguments change
    // places.
    case 110: out.text = "DATEADD(day, " + y + ", " + x + ")"; break;
    case 111: out.text = "DATEADD(month, " + y + ", " + x + ")"; break;
    case 113: out.text = "DATEADD(year, " + y + ", " + x + ")"; break;
    case 122: out.text = part("hour"); break;
    case 123: out.text = "SUBSTRING(" + x + ", 1, " + y + ")"; break;
    case 124: out.text = "DATALENGTH(" + x + ")"; break;
    case 128: out.text = "LOWER(" + x + ")"; break;
    case 129: out.text = "LTRIM(" + x + ")"; break;
    case 130:
    case 134: {
        // The arguments stand beside a comparison sign, so anything that binds more loosely than a
        // sum is grouped. After THEN and ELSE the bare texts are enough.
        const CString l = Grouped(a[0], kRankAdd), r = Grouped(a[1], kRankAdd);
        out.text = "(CASE WHEN " + l + (id == 130 ? " > " : " < ") + r + " THEN " + x + " ELSE " + y + " END)";
        break;
    }
    case 135: out.text = part("minute"); break;
    case 136: out.text = part("month"); break;
    case 137: out.text = firstOfMonth(); break;
    // One month after the first of the month, less one day, gives the last day without a table of
    // month lengths: 17 February 2024 goes to 1 February, 1 March and then 29 February.
    case 138: out.text = "DATEADD(day, -1, DATEADD(month, 1, " + firstOfMonth() + "))"; break;
    case 141:
    case 142: {
        // Pads the left-trimmed text with blanks to the given width, in front for 141 and behind
        // for 142. Width 5 and 'ab' give SPACE(5 - 2), three blanks. A text that already fills the
        // width is returned as it came, leading blanks included, and SPACE is not reached with a
        // negative count.
        const CString width = Grouped(a[1], kRankAdd);
        const CString trimmedLength = "DATALENGTH(LTRIM(" + x + "))";
        const CString pad = "SPACE(" + width + " - " + trimmedLength + ")";
        out.text = "(CASE WHEN " + width + " <= " + trimmedLength + " THEN " + x + " ELSE " +
                   (id == 141 ? pad + " + LTRIM(" + x + ")" : "LTRIM(" + x + ") + " + pad) + " END)";
        break;
    }
    case 150: out.text = part("quarter"); break;
    case 151:
        // A subquery; when its references cannot be expanded the argument's
        // own text stays.
        if (Subquery(a[0].text, out))
            out.text = "(" + out.text + ")";
        else
            out = a[0];
        break;
    case 152: out.text = "RAND()"; break;
    case 159: out.text = "REPLICATE(" + x + "," + y + ")"; break;
    case 160: out.text = "RIGHT(" + x + "," + y + ")"; break;
    case 161: out.text = "ROUND(" + x + "," + y + ")"; break;
    case 162: out.text = "RTRIM(" + x + ")"; break;
    case 169: {
        // The grouped text is written into both comparisons, so a logical argument keeps its
        // parentheses on each side of the nested CASE.
        const CString v = Grouped(a[0], kRankAdd);
        out.text = "(CASE WHEN " + v + " < 0 THEN -1 ELSE CASE WHEN " + v + " > 0 THEN 1 ELSE 0 END END)";
        break;
    }
    case 172: out.text = "SPACE(" + x + ")"; break;
    case 184: out.text = "SUBSTRING(" + x + "," + y + "," + a[2].text + ")"; break;
    // A literal gives its contents without the quotes, so 'a+b' goes into the SQL as a+b. Any
    // other operand has no contents and passes on its translated text.
    case 214: out.text = a[0].quoted ? a[0].contents : a[0].text; break;
    // Style 108 is hh:mm:ss, so the result reads like 17.03.24 09:05:00. The outer parentheses are
    // needed because the text is a sum that is pushed as an atom.
    case 220: out.text = "(CONVERT(char(8), " + x + ", 4)+' '+CONVERT(char(8), " + x + ", 108))"; break;
    case 223: {
        CEvalValue value;
        // The builtin runs now, during translation, so the SQL holds the finished name and not a
        // call. The result is read through slot, since the call receives the address of that
        // pointer.
        CEvalValue* slot = &value;
        if (!funcUNIQUENAME(m_ev, 0, &slot))
            return false;
        out.text = Formatted(*slot);
        break;
    }
    case 226: out.text = "UPPER(" + x + ")"; break;
    case 230: out.text = part("week"); break;
    case 233: out.text = part("year"); break;
    default: return false;
    }
    m_stack.push_back(out);
    return true;
}

// Walks the tokens in postfix order and returns the operand left on top. Whether it succeeds or
// fails, the stack is cut back to the depth it had on entry.
bool SqlTranslation::Program(CEvalProgram& program, SqlOperand& result)
{
    const size_t start = m_stack.size();
    // NextToken continues from m_current, so the walk is first set back to the start of the
    // program.
    program.m_current = program.m_first;
    while (CEvalToken* token = program.NextToken()) {
        const char* text = token->m_text ? token->m_text : "";
        bool ok = true;
        switch (token->m_class) {
        case kTokName: {
            SqlOperand name;
            ok = Name(text, name);
            if (ok)
                m_stack.push_back(name);
            break;
        }
        case kTokOperator: ok = Operator(token->m_id, token->m_argCount); break;
        case kTokBuiltin: ok = Function(token->m_id, token->m_argCount); break;
        case kTokBinary:
        case kTokHex:
        case kTokNumber:
        case kTokLogical:
        case kTokNull: {
            SqlOperand literal;
            literal.text = text;
            // SQL has no literal for a truth value, so it is written as 1 or 0.
            if (token->m_class == kTokLogical)
                literal.text = IsTrueText(text) ? "1" : "0";
            m_stack.push_back(literal);
            break;
        }
        case kTokString:
        case kTokDate: {
            SqlOperand literal;
            literal.text = Quoted(text);
            literal.quoted = true;
            literal.contents = text;
            m_stack.push_back(literal);
            break;
        }
        case kTokUserCall:
        case kTokMember:
        case kTokMemberTarget: ok = false; break;
        // Token classes not named here, the semicolon among them, add no operand and do not fail
        // the translation.
        default: break;
        }
        if (!ok) {
            m_stack.resize(start);
            // The program is a local of TranslateToSqlRanked and ends with it, so the evaluator
            // must not keep a pointer to one of its tokens.
            m_ev.m_currentToken = nullptr;
            return false;
        }
    }
    // A program that produced no operand is a failure, not an empty expression. Blank source text
    // never gets this far.
    if (m_stack.size() <= start)
        return false;
    result = m_stack.back();
    m_stack.resize(start);
    return true;
}

// Looks for a local variable, then a global one, then a database record, and the first match wins.
// A name that matches none is written as it stands, for instance as a column name, so false can
// only come from Concept.
bool SqlTranslation::Name(const char* name, SqlOperand& out)
{
    out = SqlOperand{};
    CEvalValue* variable = m_ev.GetLocals() ? m_ev.GetLocals()->Find(name) : nullptr;
    if (!variable && m_ev.GetGlobals())
        variable = m_ev.GetGlobals()->Find(name);
    if (variable) {
        out.text = Formatted(*variable);
        return true;
    }
    // Records are looked up only for names that begin with @ or _ and only with a database
    // attached. A record of a kind not listed below is treated like an unknown name.
    if (m_ev.m_database && (name[0] == '@' || name[0] == '_')) {
        if (CConcept* found = m_ev.Concepts().GetConcept(name)) {
            const CConcept record = *found;  // a copy: the cached one may be read again
            if (record.kind == kConceptField || record.kind == kConceptQuery || record.kind == kConceptExpression)
                return Concept(record, out);
        }
    }
    out.text = name;
    return true;
}

bool SqlTranslation::Concept(const CConcept& record, SqlOperand& out)
{
    switch (record.kind) {
    case kConceptField: {
        // A field record without a field name succeeds with the empty operand that Name prepared.
        if (record.fieldName.IsEmpty())
            return true;
        CEvalValue* variable = m_ev.GetLocals() ? m_ev.GetLocals()->Find(record.fieldName) : nullptr;
        if (!variable && m_ev.GetGlobals())
            variable = m_ev.GetGlobals()->Find(record.fieldName);
        // A variable with the name of the field takes precedence over the column. Otherwise alias
        // T and field PRICE give T.PRICE.
        out.text = variable ? Formatted(*variable) : m_ev.m_translationAlias + "." + record.fieldName;
        return true;
    }
    case kConceptQuery: {
        const char first = record.expression.GetText()[0];
        CString sql;
        // A text that begins with a quote is an expression whose value is the SQL; any other text
        // is the SQL itself. Subquery expands the references in either result.
        if (first == '"' || first == '\'') {
            sql = m_ev.EvaluateString(record.expression);
        } else {
            sql = record.expression;
            if (!Expand(sql))
                return false;
        }
        return Subquery(sql, out);
    }
    default: {
        // An expression record: translated by an evaluator of its own over
        // the same variables, database, data contexts and alias.
        std::unique_ptr<CEvaluate> child(new (std::nothrow)
                                             CEvaluate(m_ev.GetGlobals(), m_ev.GetLocals(), m_ev.GetArrays()));
        if (!child)
            return false;
        child->m_database = m_ev.m_database;
        child->m_contexts.ShareFrom(m_ev.m_contexts);
        // The rank comes back with the text, so a record that holds a+b is still grouped when the
        // outer expression negates it. A separate evaluator is used because this call overwrites
        // the alias and debug flag of the object it runs on.
        return child->TranslateToSqlRanked(record.expression, m_ev.m_translationAlias, out.text, &out.rank);
    }
    }
}

// Works in two passes and then turns # into blanks. The first pass replaces @@ references even
// inside quotes, the second replaces @ names outside quotes only. On failure the text may be half
// replaced, so callers must discard it.
bool SqlTranslation::Expand(CString& text)
{
    // "@@name": the name's value as the evaluator sees it, searched again
    // from the beginning (a value may hold references of its own), within
    // a bound.
    int counter = 0;
    while (text.Find("@@") >= 0) {
        const char* base = text.GetText();
        const char* at = nullptr;
        // Finds the first @@ that is followed by a name. Pairs without one are stepped over, and
        // when only such pairs remain the loop ends and leaves them in place.
        for (const char* p = std::strstr(base, "@@"); p; p = std::strstr(p + 1, "@@")) {
            const char* end = p + 2;
            while (*end && IsNameChar(static_cast<unsigned char>(*end)))
                ++end;
            if (end > p + 2) {
                at = p;
                break;
            }
        }
        if (!at)
            break;
        // A value that refers to itself would be replaced forever. With the bound, 1000
        // replacements pass and the next one fails the expansion.
        if (counter >= kMaxReferenceExpansions)
            return false;
        const char* end = at + 2;
        while (*end && IsNameChar(static_cast<unsigned char>(*end)))
            ++end;
        // Both numbers are taken before text is assigned again, because base, at and end point
        // into its present buffer.
        const int offset = static_cast<int>(at - base);
        const int length = static_cast<int>(end - at);
        // One of the two @ stays part of the name: @@rate has length 6 and gives the 5 characters
        // @RATE.
        const CString name = CString(at + 1, length - 1).Upper();
        const CString placeholder = "$$" + IntToString(counter++) + "$$";
        text = text.Left(offset) + placeholder + text.Mid(offset + length);
        CEvalValue value;
        CEvalValue* slot = &value;
        if (!m_ev.ExecName(name, &slot, nullptr))
            return false;
        const int where = text.Find(placeholder);
        text = text.Left(where) + Formatted(*slot) + text.Mid(where + placeholder.GetLength());
    }
    // "@name" outside quotes: the name as translated.
    if (text.Find("@") >= 0) {
        CString out;
        const char* p = text.GetText();
        while (*p) {
            const char c = *p;
            if (c == '\'' || c == '"') {
                const char* close = std::strchr(p + 1, c);
                // Without a closing quote the rest is copied unchanged. A doubled quote needs no
                // special care: 'it''s @x' is copied as two quoted pieces, and @x stays inside the
                // second.
                if (!close) {
                    out += p;
                    break;
                }
                out.Append(p, static_cast<int>(close + 1 - p));
                p = close + 1;
                continue;
            }
            if (c != '@') {
                out += c;
                ++p;
                continue;
            }
            const char* end = p + 1;
            while (*end && IsNameChar(static_cast<unsigned char>(*end)))
                ++end;
            SqlOperand name;
            // The name is looked up in upper case, so an unknown @rate comes out as @RATE.
            if (!Name(("@" + CString(p + 1, static_cast<int>(end - p - 1))).Upper(), name))
                return false;
            out += name.text;
            p = end;
        }
        text = out;
    }
    text.ReplaceChar('#', ' ');
    return true;
}

// Expands a copy, so out is left alone when a reference fails. The parentheses added here are what
// lets the result stand as an atom.
bool SqlTranslation::Subquery(const CString& text, SqlOperand& out)
{
    CString expanded = text;
    if (!Expand(expanded))
        return false;
    out = SqlOperand{};
    out.text = "(" + expanded + ")";
    return true;
}

}  // namespace

bool CEvaluate::TranslateToSql(const char* text, const char* alias, CString& out)
{
    int32_t rank = 0;
    return TranslateToSqlRanked(text, alias, out, &rank);
}

// Translates the last statement of the text and runs the ones before it, so a variable they set
// can appear in the SQL by its value. Nothing is written to out or rank on failure; blank text
// succeeds with an empty result.
bool CEvaluate::TranslateToSqlRanked(const char* text, const char* alias, CString& out, int32_t* rank)
{
    if (BlankText(text)) {
        out = "";
        if (rank)
            *rank = kRankAtom;
        return true;
    }
    // Concept reads the alias from here while the program is walked. It stays set after the call.
    m_translationAlias = alias ? alias : "";
    const bool debugging = m_debug.on;
    // Debugging is off both for the statements that run and for the translation. The loop is left
    // only by break or by its condition, so the saved value is always put back below.
    m_debug.on = false;
    SqlTranslation translation(*this);
    SqlOperand result;
    bool ok = false;
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    int32_t offset = 0;
    while (offset < length) {
        CEvalCompiler compiler;
        CEvalProgram program;
        int32_t code = 0, position = 0, errorLength = 0, end = -1, line = 1;
        const int32_t head =
            compiler.CompileStatements(text + offset, &program, code, position, errorLength, end, 0, true, &line);
        // Here end is the number of characters the statement took. Zero would leave offset where
        // it is, and the loop would not finish.
        if (code != 0 || end <= 0)
            break;
        program.m_first = program.m_current = head;
        if (BlankText(text + offset + end)) {
            ok = translation.Program(program, result);
            break;
        }
        // A statement before the last runs for its effects.
        if (!Evaluate(CString(text + offset, end), nullptr))
            break;
        offset += end;
    }
    m_debug.on = debugging;
    if (!ok)
        return false;
    out = result.text;
    if (rank)
        *rank = result.rank;
    return true;
}
