// The row scripts of exchange packages: batches of statements without
// separators that set and read exchange variables, declare @variables,
// assign them with SELECT @v = ..., call the exchange procedures and branch
// with IF ... BEGIN ... END [ELSE BEGIN ... END]; and the marking of sent
// rows, an UPDATE of a table joined to itself in its FROM; and the
// clearing request, a transaction of several statements in one batch.
#include <cctype>
#include <initializer_list>
#include <string>

#include "platform/tsql/rules.h"

using namespace std::string_view_literals;

namespace tsql {

namespace {

// Names whose presence makes a batch an exchange row script.
bool IsExchangeName(const Token& t)
{
    for (std::string_view name : {"SP_ADDEXCHANGEVAR"sv, "SP_ADDEXCHANGECONDITION"sv, "FN_EXCHANGEVARINT"sv,
                                  "FN_GETNEWSPRCODE"sv, "EXCHANGEVARS"sv})
        if (t.IsWord(name))
            return true;
    return false;
}

bool SameName(const Token& a, const Token& b)
{
    if (a.kind != TokenKind::Word || b.kind != TokenKind::Word || a.text.size() != b.text.size())
        return false;
    for (size_t i = 0; i < a.text.size(); ++i)
        if (FoldCase(a.text[i]) != FoldCase(b.text[i]))
            return false;
    return true;
}

// A word at depth 0 of a query that a WHERE appended at its end would not
// follow: the query then keeps its block.
bool EndsQueryOtherwise(const Token& t)
{
    for (std::string_view word : {"GROUP"sv, "HAVING"sv, "ORDER"sv, "UNION"sv, "EXCEPT"sv, "INTERSECT"sv, "LIMIT"sv,
                                  "OFFSET"sv, "FOR"sv, "WINDOW"sv, "INTO"sv, "FETCH"sv})
        if (t.IsWord(word))
            return true;
    return false;
}

// "DELETE FROM t FROM t INNER JOIN u ON c [WHERE w]" ending at end, table
// at t and from2 at the second FROM: where u (join + 1 to on), c (on + 1 to
// where) and w (where + 1 to end) lie. One joined table only.
struct JoinedDeleteParts {
    size_t join = 0, on = 0, where = 0;
};

bool ReadJoinedDelete(const Tokens& tokens, size_t table, size_t from2, size_t end, JoinedDeleteParts& parts)
{
    const size_t same = NextSolid(tokens, from2 + 1);
    const size_t inner = NextSolid(tokens, same + 1);
    const size_t join = NextSolid(tokens, inner + 1);
    if (join >= end || !tokens[from2].IsWord("FROM") || !SameName(tokens[same], tokens[table]) ||
        !tokens[inner].IsWord("INNER") || !tokens[join].IsWord("JOIN"))
        return false;
    size_t on = end, where = end;
    int depth = 0;
    for (size_t n = join + 1; n < end; ++n) {
        const Token& t = tokens[n];
        if (t.IsPunct('('))
            ++depth;
        else if (t.IsPunct(')'))
            --depth;
        else if (depth != 0)
            continue;
        else if (t.IsWord("JOIN") || t.IsWord("FROM") || EndsQueryOtherwise(t))
            return false;  // more than one joined table
        else if (on == end && t.IsWord("ON"))
            on = n;
        else if (on != end && t.IsWord("WHERE")) {
            where = n;
            break;
        }
    }
    if (on == end)
        return false;
    parts = {join, on, where};
    return true;
}

struct BatchWriter {
    const Tokens& tokens;
    std::vector<std::pair<std::string, std::string>> declared;  // name, type
    bool ok = true;

    // The text of tokens [from, to) with @v as v_v and SCOPE_IDENTITY() as
    // lastval().
    std::string Text(size_t from, size_t to) const
    {
        std::string out;
        for (size_t i = from; i < to; ++i) {
            const Token& t = tokens[i];
            if (IsVariable(t)) {
                out += VariableName(t.text);
            } else if (t.IsWord("SCOPE_IDENTITY")) {
                out += "lastval";
            } else if (t.IsPunct('+') && TextOperand(i)) {
                out += "||";  // texts are joined with ||
            } else {
                out += t.text;
            }
        }
        return out;
    }

    // A "+" with a text literal on either side joins texts.
    bool TextOperand(size_t i) const
    {
        const size_t next = NextSolid(tokens, i + 1);
        if (next < tokens.size() && tokens[next].kind == TokenKind::Literal)
            return true;
        for (size_t k = i; k-- > 0;) {
            if (tokens[k].kind == TokenKind::Space || tokens[k].kind == TokenKind::Comment)
                continue;
            return tokens[k].kind == TokenKind::Literal;
        }
        return false;
    }

    void Declare(const std::string& name, const std::string& type)
    {
        for (const auto& d : declared)
            if (d.first == name)
                return;
        std::string pgType = type;
        Tokens typeTokens = Tokenize(type);
        if (!typeTokens.empty() && typeTokens[0].IsWord("INT"))
            pgType = "integer";
        declared.emplace_back(name, pgType);
    }

    // Statements from i until an END (when inBlock) or the end; i is left
    // on the END.
    std::string Statements(size_t& i, bool inBlock)
    {
        std::string out;
        for (;;) {
            i = NextSolid(tokens, i);
            while (i < tokens.size() && tokens[i].IsPunct(';'))
                i = NextSolid(tokens, i + 1);
            if (i >= tokens.size()) {
                if (inBlock)
                    ok = false;
                return out;
            }
            if (tokens[i].IsWord("END")) {
                if (!inBlock)
                    ok = false;
                return out;
            }
            out += Statement(i);
            if (!ok)
                return out;
        }
    }

    // One statement at i; i is left after it.
    std::string Statement(size_t& i)
    {
        const Token& t = tokens[i];
        if (t.IsWord("DECLARE")) {
            // DECLARE @v type [, @w type]: hoisted into the block's head.
            const size_t end = StatementEnd(tokens, i + 1);
            size_t k = NextSolid(tokens, i + 1);
            while (k < end) {
                if (!IsVariable(tokens[k])) {
                    ok = false;
                    return "";
                }
                const std::string name = VariableName(tokens[k].text);
                size_t typeEnd = k + 1;
                int depth = 0;
                while (typeEnd < end && !(depth == 0 && tokens[typeEnd].IsPunct(','))) {
                    if (tokens[typeEnd].IsPunct('('))
                        ++depth;
                    else if (tokens[typeEnd].IsPunct(')'))
                        --depth;
                    ++typeEnd;
                }
                std::string type = Text(k + 1, typeEnd);
                while (!type.empty() && std::isspace(static_cast<unsigned char>(type.front())))
                    type.erase(type.begin());
                while (!type.empty() && std::isspace(static_cast<unsigned char>(type.back())))
                    type.pop_back();
                Declare(name, type);
                k = typeEnd < end ? NextSolid(tokens, typeEnd + 1) : end;
            }
            i = end;
            return "";
        }
        if (t.IsWord("SELECT")) {
            const size_t var = NextSolid(tokens, i + 1);
            const size_t eq = NextSolid(tokens, var + 1);
            if (var < tokens.size() && IsVariable(tokens[var]) && eq < tokens.size() && tokens[eq].IsPunct('=')) {
                // SELECT @v = x [FROM ...]: a FROM belongs to the statement.
                size_t end = StatementEnd(tokens, eq + 1);
                if (end < tokens.size() && tokens[end].IsWord("FROM"))
                    end = StatementEnd(tokens, end + 1);
                i = end;
                return VariableName(tokens[var].text) + " := (SELECT " + Text(eq + 1, end) + "); ";
            }
        }
        if (t.IsWord("SET")) {
            const size_t var = NextSolid(tokens, i + 1);
            const size_t eq = NextSolid(tokens, var + 1);
            if (var < tokens.size() && IsVariable(tokens[var]) && eq < tokens.size() && tokens[eq].IsPunct('=')) {
                const size_t end = StatementEnd(tokens, eq + 1);
                i = end;
                return VariableName(tokens[var].text) + " := " + Text(eq + 1, end) + "; ";
            }
        }
        if (t.IsWord("EXECUTE") || t.IsWord("EXEC")) {
            const size_t procedure = NextSolid(tokens, i + 1);
            size_t args = NextSolid(tokens, procedure + 1);
            std::string name = procedure < tokens.size() ? tokens[procedure].text : "";
            // schema.name
            while (args < tokens.size() && tokens[args].IsPunct('.')) {
                const size_t next = NextSolid(tokens, args + 1);
                if (next >= tokens.size())
                    break;
                name += "." + tokens[next].text;
                args = NextSolid(tokens, next + 1);
            }
            const size_t end = StatementEnd(tokens, procedure + 1);
            i = end;
            const std::string arguments = args < end ? Text(args, end) : "";
            return "PERFORM " + name + "(" + arguments + "); ";
        }
        if (t.IsWord("IF")) {
            const size_t condEnd = StatementEnd(tokens, i + 1);
            std::string out = "IF " + Text(i + 1, condEnd) + " THEN ";
            i = condEnd;
            out += Branch(i);
            const size_t next = NextSolid(tokens, i);
            if (next < tokens.size() && tokens[next].IsWord("ELSE")) {
                i = next + 1;
                out += " ELSE " + Branch(i);
            }
            return out + " END IF; ";
        }
        if (t.IsWord("DELETE")) {
            std::string joined;
            if (JoinedDelete(i, joined))
                return joined;
        }
        // Any other statement as it stands; an UPDATE's SET and the query of
        // an INSERT ... SELECT belong to it.
        size_t start = i + 1;
        if (t.IsWord("UPDATE")) {
            const size_t set = NextSolid(tokens, NextSolid(tokens, i + 1) + 1);
            if (set < tokens.size() && tokens[set].IsWord("SET"))
                start = set + 1;
        }
        if (t.IsWord("INSERT")) {
            int depth = 0;
            for (size_t k = i + 1; k < tokens.size(); ++k) {
                if (tokens[k].IsPunct('('))
                    ++depth;
                else if (tokens[k].IsPunct(')'))
                    --depth;
                else if (depth == 0 && (tokens[k].IsWord("VALUES") || tokens[k].IsPunct(';')))
                    break;
                else if (depth == 0 && tokens[k].IsWord("SELECT")) {
                    start = k + 1;
                    break;
                }
            }
        }
        const size_t end = StatementEnd(tokens, start);
        std::string out = Text(i, end);
        i = end;
        return out + "; ";
    }

    // DELETE FROM t FROM t INNER JOIN u ON c [WHERE w] at i as
    // DELETE FROM t USING u WHERE (c) [AND w]; i is left after it.
    bool JoinedDelete(size_t& i, std::string& out)
    {
        const size_t from = NextSolid(tokens, i + 1);
        const size_t table = NextSolid(tokens, from + 1);
        const size_t from2 = NextSolid(tokens, table + 1);
        const size_t end = StatementEnd(tokens, i + 1);
        JoinedDeleteParts parts;
        if (from2 >= end || !tokens[from].IsWord("FROM") || !ReadJoinedDelete(tokens, table, from2, end, parts))
            return false;
        const auto [join, on, where] = parts;
        out = "DELETE FROM " + tokens[table].text + " USING" + Text(join + 1, on) + " WHERE (" + Text(on + 1, where) +
              ")";
        if (where < end)
            out += " AND " + AndedCondition(tokens, where + 1, end, Text(where + 1, end));
        out += "; ";
        i = end;
        return true;
    }

    // BEGIN ... END or one statement.
    std::string Branch(size_t& i)
    {
        i = NextSolid(tokens, i);
        if (i < tokens.size() && tokens[i].IsWord("BEGIN")) {
            ++i;
            std::string body = Statements(i, true);
            if (ok)
                ++i;  // the END
            return body;
        }
        if (i >= tokens.size()) {
            ok = false;
            return "";
        }
        return Statement(i);
    }
};

bool HasVariable(const Tokens& tokens, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (IsVariable(tokens[i]))
            return true;
    return false;
}

// IF cond BEGIN INSERT INTO t (...) SELECT ... [DECLARE @v int] [SELECT @v =
// SCOPE_IDENTITY() EXECUTE sp_addexchangevar ..., @v] END, the script of one
// linked row, as plain statements: the INSERT's query and the call each run
// only while the condition holds. A block costs the server far more than
// the statements in it. False when the batch has another shape.
bool PlainConditionedInsert(Tokens& tokens)
{
    const size_t first = NextSolid(tokens, 0);
    if (first >= tokens.size() || !tokens[first].IsWord("IF"))
        return false;
    const size_t condEnd = StatementEnd(tokens, first + 1);
    const size_t begin = NextSolid(tokens, condEnd);
    if (begin >= tokens.size() || !tokens[begin].IsWord("BEGIN") || HasVariable(tokens, first + 1, condEnd))
        return false;
    const size_t insert = NextSolid(tokens, begin + 1);
    if (insert >= tokens.size() || !tokens[insert].IsWord("INSERT"))
        return false;
    // The INSERT's own SELECT, then one WHERE at most and nothing after it
    // that a condition appended at the end would break.
    size_t select = tokens.size();
    int depth = 0;
    for (size_t k = insert + 1; k < tokens.size() && select == tokens.size(); ++k) {
        if (tokens[k].IsPunct('('))
            ++depth;
        else if (tokens[k].IsPunct(')'))
            --depth;
        else if (depth == 0 && (tokens[k].IsWord("VALUES") || tokens[k].IsPunct(';')))
            return false;
        else if (depth == 0 && tokens[k].IsWord("SELECT"))
            select = k;
    }
    if (select >= tokens.size())
        return false;
    const size_t insertEnd = StatementEnd(tokens, select + 1);
    size_t where = insertEnd;
    depth = 0;
    for (size_t k = select + 1; k < insertEnd; ++k) {
        if (tokens[k].IsPunct('('))
            ++depth;
        else if (tokens[k].IsPunct(')'))
            --depth;
        else if (depth == 0 && tokens[k].IsWord("WHERE")) {
            if (where != insertEnd)
                return false;
            where = k;
        } else if (depth == 0 &&
                   (EndsQueryOtherwise(tokens[k]) || tokens[k].IsWord("DISTINCT") || tokens[k].IsWord("TOP")))
            return false;
    }
    if (depth != 0 || HasVariable(tokens, insert, insertEnd))
        return false;

    BatchWriter writer{tokens, {}, true};
    const std::string condition = writer.Text(first + 1, condEnd);
    std::string out = writer.Text(insert, where);
    if (where < insertEnd)
        out += " WHERE (" + writer.Text(where + 1, insertEnd) + ") AND (" + condition + "); ";
    else
        out += " WHERE (" + condition + "); ";

    // [DECLARE @v int] SELECT @v = SCOPE_IDENTITY() EXECUTE sp_addexchangevar ...
    size_t i = NextSolid(tokens, insertEnd);
    while (i < tokens.size() && tokens[i].IsPunct(';'))
        i = NextSolid(tokens, i + 1);
    std::string variable;
    if (i < tokens.size() && tokens[i].IsWord("DECLARE")) {
        const size_t v = NextSolid(tokens, i + 1);
        const size_t type = NextSolid(tokens, v + 1);
        const size_t after = NextSolid(tokens, type + 1);
        if (after >= tokens.size() || !IsVariable(tokens[v]) ||
            !(tokens[type].IsWord("INT") || tokens[type].IsWord("INTEGER")))
            return false;
        variable = tokens[v].text;
        i = after;
        while (i < tokens.size() && tokens[i].IsPunct(';'))
            i = NextSolid(tokens, i + 1);
    }
    if (i < tokens.size() && tokens[i].IsWord("SELECT")) {
        const size_t v = NextSolid(tokens, i + 1);
        const size_t eq = NextSolid(tokens, v + 1);
        const size_t fn = NextSolid(tokens, eq + 1);
        const size_t open = NextSolid(tokens, fn + 1);
        const size_t close = NextSolid(tokens, open + 1);
        if (close >= tokens.size() || variable.empty() || !SameName(tokens[v], Token{TokenKind::Word, variable}) ||
            !tokens[eq].IsPunct('=') || !tokens[fn].IsWord("SCOPE_IDENTITY") || !tokens[open].IsPunct('(') ||
            !tokens[close].IsPunct(')'))
            return false;
        i = NextSolid(tokens, close + 1);
        while (i < tokens.size() && tokens[i].IsPunct(';'))
            i = NextSolid(tokens, i + 1);
        if (i >= tokens.size() || !(tokens[i].IsWord("EXECUTE") || tokens[i].IsWord("EXEC")))
            return false;
        const size_t procedure = NextSolid(tokens, i + 1);
        if (procedure >= tokens.size() || !tokens[procedure].IsWord("SP_ADDEXCHANGEVAR"))
            return false;
        const size_t callEnd = StatementEnd(tokens, procedure + 1);
        // The arguments read no variable but the one just set.
        std::string arguments;
        for (size_t k = procedure + 1; k < callEnd; ++k) {
            if (IsVariable(tokens[k])) {
                if (!SameName(tokens[k], Token{TokenKind::Word, variable}))
                    return false;
                arguments += "lastval()::integer";
            } else {
                arguments += writer.Text(k, k + 1);
            }
        }
        out += "SELECT sp_addexchangevar(" + arguments + ") WHERE (" + condition + "); ";
        i = NextSolid(tokens, callEnd);
        while (i < tokens.size() && tokens[i].IsPunct(';'))
            i = NextSolid(tokens, i + 1);
    } else if (!variable.empty()) {
        return false;
    }
    if (i >= tokens.size() || !tokens[i].IsWord("END"))
        return false;
    size_t rest = NextSolid(tokens, i + 1);
    while (rest < tokens.size() && tokens[rest].IsPunct(';'))
        rest = NextSolid(tokens, rest + 1);
    if (rest < tokens.size())
        return false;
    ReplaceTokens(tokens, 0, tokens.size(), out);
    return true;
}

// The exchange procedures a plain script may call: stand-ins that return
// nothing and touch only the exchange variables or conditions.
bool IsPlainProcedure(const Token& t)
{
    return t.IsWord("SP_ADDEXCHANGEVAR") || t.IsWord("SP_ADDEXCHANGECONDITION");
}

// A script of calls of the exchange procedures, IFs that choose between two
// calls, and DELETEs, possibly all under one exchange condition, as plain
// statements: "IF c EXECUTE p a ELSE EXECUTE q b" is one SELECT CASE that
// evaluates c once and calls one of the two, and the exchange condition
// becomes each statement's WHERE. No statement of the script can change
// that condition, so it reads the same in every statement.
class PlainCalls {
public:
    explicit PlainCalls(const Tokens& tokens) : m_tokens(tokens), m_writer{tokens, {}, true} {}

    bool Render(std::string& out)
    {
        size_t i = NextSolid(m_tokens, 0);
        size_t to = m_tokens.size();
        if (i < to && m_tokens[i].IsWord("IF") && Guard(i, to)) {
            // The guarded statements run from after BEGIN up to its END,
            // which ends the batch.
            size_t end = to;
            while (end > i) {
                end = PrevSolid(m_tokens, end);
                if (end == std::string::npos || !m_tokens[end].IsPunct(';'))
                    break;
            }
            if (end == std::string::npos || !m_tokens[end].IsWord("END"))
                return false;
            to = end;
        }
        size_t count = 0;
        while ((i = SkipSeparators(i, to)) < to) {
            std::string statement;
            i = Statement(i, to, statement);
            if (i == std::string::npos)
                return false;
            out += statement;
            ++count;
        }
        return count > 0;
    }

private:
    const Tokens& m_tokens;
    BatchWriter m_writer;
    std::string m_guard;       // the exchange condition all statements run under
    std::string m_guardLevel;  // the level it reads

    size_t SkipSeparators(size_t i, size_t to) const
    {
        i = NextSolid(m_tokens, i);
        while (i < to && m_tokens[i].IsPunct(';'))
            i = NextSolid(m_tokens, i + 1);
        return i < to ? i : to;
    }

    // IF [dbo.]fn_exchangecondition ( n ) > 0 BEGIN at i: the guard kept,
    // i left after BEGIN.
    bool Guard(size_t& i, size_t to)
    {
        size_t k = NextSolid(m_tokens, i + 1);
        const size_t start = k;
        if (k < to && m_tokens[k].IsWord("DBO")) {
            const size_t dot = NextSolid(m_tokens, k + 1);
            if (dot >= to || !m_tokens[dot].IsPunct('.'))
                return false;
            k = NextSolid(m_tokens, dot + 1);
        }
        if (k >= to || !m_tokens[k].IsWord("FN_EXCHANGECONDITION"))
            return false;
        const size_t open = NextSolid(m_tokens, k + 1);
        const size_t level = NextSolid(m_tokens, open + 1);
        const size_t close = NextSolid(m_tokens, level + 1);
        const size_t greater = NextSolid(m_tokens, close + 1);
        const size_t zero = NextSolid(m_tokens, greater + 1);
        const size_t begin = NextSolid(m_tokens, zero + 1);
        if (begin >= to || !m_tokens[open].IsPunct('(') || m_tokens[level].kind != TokenKind::Number ||
            !m_tokens[close].IsPunct(')') || !m_tokens[greater].IsPunct('>') || m_tokens[zero].text != "0" ||
            !m_tokens[begin].IsWord("BEGIN"))
            return false;
        m_guard = m_writer.Text(start, begin);
        m_guardLevel = m_tokens[level].text;
        i = begin + 1;
        return true;
    }

    // " WHERE (a) AND (b)" of the conditions that are not empty.
    static std::string Where(std::initializer_list<std::string> conditions)
    {
        std::string out;
        for (const std::string& c : conditions) {
            if (c.empty())
                continue;
            out += out.empty() ? " WHERE (" : " AND (";
            out += c + ")";
        }
        return out;
    }

    // EXECUTE p args at i as "p(args)"; npos when it is not a plain call.
    size_t Call(size_t i, size_t to, std::string& call)
    {
        if (!(m_tokens[i].IsWord("EXECUTE") || m_tokens[i].IsWord("EXEC")))
            return std::string::npos;
        size_t procedure = NextSolid(m_tokens, i + 1);
        std::string schema;
        if (procedure < to && m_tokens[procedure].IsWord("DBO")) {
            const size_t dot = NextSolid(m_tokens, procedure + 1);
            if (dot >= to || !m_tokens[dot].IsPunct('.'))
                return std::string::npos;
            schema = "dbo.";
            procedure = NextSolid(m_tokens, dot + 1);
        }
        if (procedure >= to || !IsPlainProcedure(m_tokens[procedure]))
            return std::string::npos;
        size_t end = StatementEnd(m_tokens, procedure + 1);
        if (end > to)
            end = to;
        if (HasVariable(m_tokens, procedure + 1, end))
            return std::string::npos;
        // Under a guard no call may set the guard's own condition.
        if (!m_guard.empty() && m_tokens[procedure].IsWord("SP_ADDEXCHANGECONDITION")) {
            const size_t level = NextSolid(m_tokens, procedure + 1);
            const size_t comma = NextSolid(m_tokens, level + 1);
            if (comma >= end || m_tokens[level].kind != TokenKind::Number || !m_tokens[comma].IsPunct(',') ||
                m_tokens[level].text == m_guardLevel)
                return std::string::npos;
        }
        const size_t args = NextSolid(m_tokens, procedure + 1);
        call = schema + m_tokens[procedure].text + "(" + (args < end ? m_writer.Text(args, end) : "") + ")";
        return end;
    }

    // A branch of an IF: one call, alone or as BEGIN call END.
    size_t BranchCall(size_t i, size_t to, std::string& call)
    {
        i = SkipSeparators(i, to);
        if (i >= to)
            return std::string::npos;
        if (!m_tokens[i].IsWord("BEGIN"))
            return Call(i, to, call);
        i = SkipSeparators(i + 1, to);
        if (i >= to)
            return std::string::npos;
        const size_t end = Call(i, to, call);
        if (end == std::string::npos)
            return end;
        const size_t close = SkipSeparators(end, to);
        return close < to && m_tokens[close].IsWord("END") ? close + 1 : std::string::npos;
    }

    // DELETE FROM t [FROM t INNER JOIN u ON c] [WHERE w] at i.
    size_t Delete(size_t i, size_t to, std::string& out)
    {
        size_t end = StatementEnd(m_tokens, i + 1);
        if (end > to)
            end = to;
        const size_t from = NextSolid(m_tokens, i + 1);
        const size_t table = NextSolid(m_tokens, from + 1);
        if (table >= end || !m_tokens[from].IsWord("FROM") || m_tokens[table].kind != TokenKind::Word ||
            HasVariable(m_tokens, i, end))
            return std::string::npos;
        // Under a guard the statements may not empty the conditions it reads.
        if (!m_guard.empty() && (m_tokens[table].IsWord("EXCHANGECONDITIONS") || m_tokens[table].IsWord("DBO")))
            return std::string::npos;
        size_t k = NextSolid(m_tokens, table + 1);
        std::string joined, on, where;
        JoinedDeleteParts parts;
        if (k < end && m_tokens[k].IsWord("FROM")) {
            if (!ReadJoinedDelete(m_tokens, table, k, end, parts))
                return std::string::npos;
            const auto [join, onAt, whereAt] = parts;
            joined = " USING" + m_writer.Text(join + 1, onAt);
            on = m_writer.Text(onAt + 1, whereAt);
            where = whereAt < end ? m_writer.Text(whereAt + 1, end) : "";
        } else if (k < end && m_tokens[k].IsWord("WHERE")) {
            where = m_writer.Text(k + 1, end);
        } else if (k < end) {
            return std::string::npos;  // an alias or more than plain DELETE FROM t
        }
        out = "DELETE FROM " + m_tokens[table].text + joined + Where({on, where, m_guard}) + "; ";
        return end;
    }

    size_t Statement(size_t i, size_t to, std::string& out)
    {
        const Token& t = m_tokens[i];
        std::string call;
        if (t.IsWord("EXECUTE") || t.IsWord("EXEC")) {
            const size_t end = Call(i, to, call);
            if (end != std::string::npos)
                out = "SELECT " + call + Where({m_guard}) + "; ";
            return end;
        }
        if (t.IsWord("DELETE"))
            return Delete(i, to, out);
        if (!t.IsWord("IF"))
            return std::string::npos;
        size_t condEnd = StatementEnd(m_tokens, i + 1);
        if (condEnd > to || HasVariable(m_tokens, i + 1, condEnd))
            return std::string::npos;
        const std::string condition = m_writer.Text(i + 1, condEnd);
        size_t end = BranchCall(condEnd, to, call);
        if (end == std::string::npos)
            return end;
        std::string otherwise;
        const size_t next = SkipSeparators(end, to);
        if (next < to && m_tokens[next].IsWord("ELSE")) {
            std::string second;
            end = BranchCall(next + 1, to, second);
            if (end == std::string::npos)
                return end;
            otherwise = " ELSE " + second;
        }
        out = "SELECT CASE WHEN (" + condition + ") THEN " + call + otherwise + " END" + Where({m_guard}) + "; ";
        return end;
    }
};

}  // namespace

void RenderExchangeBatches(Tokens& tokens)
{
    bool exchange = false;
    for (const Token& t : tokens)
        exchange = exchange || IsExchangeName(t);
    const size_t first = NextSolid(tokens, 0);
    if (!exchange || first >= tokens.size())
        return;
    // A call of one statement (SELECT of a function, EXECUTE alone) stays for
    // the rules of its own.
    if (!(tokens[first].IsWord("IF") || tokens[first].IsWord("DECLARE") || tokens[first].IsWord("EXECUTE") ||
          tokens[first].IsWord("EXEC") || tokens[first].IsWord("DELETE")))
        return;
    const size_t firstEnd = StatementEnd(tokens, first + 1);
    const bool several = NextSolid(tokens, firstEnd) < tokens.size();
    if (!several && !tokens[first].IsWord("IF") && !tokens[first].IsWord("DECLARE"))
        return;
    BatchWriter writer{tokens, {}, true};
    size_t i = 0;
    const std::string body = writer.Statements(i, false);
    if (!writer.ok)
        return;
    if (writer.declared.size() <= 1 && PlainConditionedInsert(tokens))
        return;
    if (writer.declared.empty()) {
        std::string plain;
        if (PlainCalls(tokens).Render(plain)) {
            ReplaceTokens(tokens, 0, tokens.size(), plain);
            return;
        }
    }
    std::string block = "DO $tavro$ ";
    if (!writer.declared.empty()) {
        block += "DECLARE ";
        for (const auto& [name, type] : writer.declared)
            block += name + " " + type + "; ";
    }
    block += "BEGIN " + body + "END $tavro$;";
    ReplaceTokens(tokens, 0, tokens.size(), block);
}

void RenderTransactionBatches(Tokens& tokens)
{
    const size_t first = NextSolid(tokens, 0);
    const size_t second = NextSolid(tokens, first + 1);
    if (second >= tokens.size() || !tokens[first].IsWord("BEGIN") ||
        !(tokens[second].IsWord("TRAN") || tokens[second].IsWord("TRANSACTION")))
        return;
    // Batches that separate their statements already stay as written.
    for (const Token& t : tokens)
        if (t.IsPunct(';'))
            return;
    int depth = 0;
    for (size_t i = second + 1; i < tokens.size(); ++i) {
        if (tokens[i].IsPunct('('))
            ++depth;
        else if (tokens[i].IsPunct(')'))
            --depth;
        if (depth != 0 || tokens[i].kind != TokenKind::Word || tokens[i].IsWord("SELECT"))
            continue;
        if (!(StartsStatement(tokens, i) || tokens[i].IsWord("COMMIT")))
            continue;
        const size_t before = PrevSolid(tokens, i);
        if (before != std::string::npos && tokens[before].IsPunct(';'))
            continue;
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(i), Token{TokenKind::Punct, ";"});
        ++i;
    }
}

void RenderSelfJoinedUpdates(Tokens& tokens)
{
    // UPDATE t SET ... FROM t INNER JOIN u [alias] ON cond [WHERE w] ->
    // UPDATE t SET ... FROM u [alias] WHERE (cond) [AND w].
    const size_t update = NextSolid(tokens, 0);
    if (update >= tokens.size() || !tokens[update].IsWord("UPDATE"))
        return;
    const size_t table = NextSolid(tokens, update + 1);
    if (table >= tokens.size() || tokens[table].kind != TokenKind::Word)
        return;
    size_t from = tokens.size();
    int depth = 0;
    for (size_t i = table + 1; i < tokens.size(); ++i) {
        if (tokens[i].IsPunct('('))
            ++depth;
        else if (tokens[i].IsPunct(')'))
            --depth;
        else if (depth == 0 && tokens[i].IsWord("FROM")) {
            from = i;
            break;
        }
    }
    const size_t same = NextSolid(tokens, from + 1);
    const size_t inner = NextSolid(tokens, same + 1);
    const size_t join = NextSolid(tokens, inner + 1);
    if (join >= tokens.size() || !SameName(tokens[same], tokens[table]) || !tokens[inner].IsWord("INNER") ||
        !tokens[join].IsWord("JOIN"))
        return;
    size_t on = tokens.size(), where = tokens.size();
    depth = 0;
    for (size_t i = join + 1; i < tokens.size(); ++i) {
        if (tokens[i].IsPunct('('))
            ++depth;
        else if (tokens[i].IsPunct(')'))
            --depth;
        else if (depth == 0 && on == tokens.size() && tokens[i].IsWord("ON"))
            on = i;
        else if (depth == 0 && on != tokens.size() && tokens[i].IsWord("WHERE")) {
            where = i;
            break;
        }
    }
    if (on >= tokens.size())
        return;
    const std::string joined = Join(Tokens(tokens.begin() + static_cast<std::ptrdiff_t>(join + 1),
                                           tokens.begin() + static_cast<std::ptrdiff_t>(on)));
    const std::string condition = Join(Tokens(tokens.begin() + static_cast<std::ptrdiff_t>(on + 1),
                                              tokens.begin() + static_cast<std::ptrdiff_t>(where)));
    std::string text = "FROM" + joined + " WHERE (" + condition + ")";
    if (where < tokens.size())
        text += " AND " + Join(Tokens(tokens.begin() + static_cast<std::ptrdiff_t>(where + 1), tokens.end()));
    ReplaceTokens(tokens, from, tokens.size(), text);
}

}  // namespace tsql
