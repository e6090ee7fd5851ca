// Control flow of a batch as a PL/pgSQL DO block: a WHILE loop, and a batch
// that declares @variables and branches with IF ... BEGIN ... END [ELSE].
// The statements inside are copied as the earlier rules left them; each
// @name becomes the block variable v_name, so that it never meets a column
// of the same name.
#include <cctype>
#include <string>
#include <vector>

#include "platform/tsql/rules.h"

namespace tsql {

namespace {

// The @names of a token that an earlier rule made of several (CAST( @v AS
// type )), outside its literals, as block variables.
std::string RenameInside(const std::string& text)
{
    std::string out;
    bool literal = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'')
            literal = !literal;
        const bool start =
            !literal && c == '@' && i + 1 < text.size() && text[i + 1] != '@' && (i == 0 || text[i - 1] != '@');
        if (!start) {
            out += c;
            continue;
        }
        size_t e = i + 1;
        while (e < text.size() && (std::isalnum(static_cast<unsigned char>(text[e])) || text[e] == '_'))
            ++e;
        if (e == i + 1) {
            out += c;
            continue;
        }
        out += VariableName(text.substr(i, e - i));
        i = e - 1;
    }
    return out;
}

// A statement an earlier rule already rendered into one token.
bool IsRenderedStatement(const Token& t)
{
    if (t.kind != TokenKind::Word || t.text.find(' ') == std::string::npos)
        return false;
    for (const char* w : {"UPDATE ", "DELETE ", "INSERT ", "SELECT ", "DO "})
        if (t.text.compare(0, std::char_traits<char>::length(w), w) == 0)
            return true;
    return false;
}

bool BeginsStatement(const Tokens& tokens, size_t i)
{
    return IsRenderedStatement(tokens[i]) || StartsStatement(tokens, i);
}

class BlockWriter {
public:
    explicit BlockWriter(const Tokens& tokens) : m_tokens(tokens) {}

    // Writes the statements from i up to to (or an END of a BEGIN block);
    // returns where it stopped.
    size_t Statements(size_t i, size_t to, bool inBlock, std::string& out)
    {
        for (;;) {
            i = Skip(i, to);
            if (i >= to || !m_ok)
                return i;
            if (inBlock && m_tokens[i].IsWord("END"))
                return i;
            i = Statement(i, to, out);
        }
    }

    // Writes the one statement at i; returns where it ends.
    size_t One(size_t i, size_t to, std::string& out) { return Statement(i, to, out); }

    bool ok() const { return m_ok; }
    const std::vector<std::string>& Declarations() const { return m_declarations; }

private:
    // Past blanks and semicolons.
    size_t Skip(size_t i, size_t to) const
    {
        while (i < to && (m_tokens[i].IsBlank() || m_tokens[i].IsPunct(';')))
            ++i;
        return i;
    }

    std::string Text(size_t from, size_t to) const
    {
        while (to > from && m_tokens[to - 1].IsBlank())
            --to;
        while (from < to && m_tokens[from].IsBlank())
            ++from;
        std::string out;
        for (size_t k = from; k < to; ++k)
            out += IsVariable(m_tokens[k])               ? VariableName(m_tokens[k].text)
                   : m_tokens[k].kind == TokenKind::Word ? RenameInside(m_tokens[k].text)
                                                         : m_tokens[k].text;
        return out;
    }

    // The condition of IF / WHILE at i: up to the first statement word at
    // depth 0.
    size_t ConditionEnd(size_t i, size_t to) const
    {
        int depth = 0;
        for (size_t k = i; k < to; ++k) {
            if (m_tokens[k].IsPunct('('))
                ++depth;
            else if (m_tokens[k].IsPunct(')'))
                --depth;
            else if (depth == 0 && BeginsStatement(m_tokens, k))
                return k;
        }
        return to;
    }

    // Where a plain statement at i ends: the SET of an UPDATE and the query
    // of an INSERT belong to it.
    size_t PlainEnd(size_t i, size_t to) const
    {
        if (IsRenderedStatement(m_tokens[i]))
            return i + 1;
        size_t from = i + 1;
        const bool update = m_tokens[i].IsWord("UPDATE");
        const bool insert = m_tokens[i].IsWord("INSERT");
        if (update || insert) {
            int depth = 0;
            for (size_t k = from; k < to; ++k) {
                if (m_tokens[k].IsPunct('('))
                    ++depth;
                else if (m_tokens[k].IsPunct(')'))
                    --depth;
                else if (depth == 0 &&
                         ((update && m_tokens[k].IsWord("SET")) || (insert && m_tokens[k].IsWord("SELECT")))) {
                    from = k + 1;
                    break;
                } else if (depth == 0 && m_tokens[k].IsPunct(';'))
                    break;
            }
        }
        const size_t end = StatementEnd(m_tokens, from);
        return end < to ? end : to;
    }

    // A branch: BEGIN ... END or one statement.
    size_t Branch(size_t i, size_t to, std::string& out)
    {
        i = Skip(i, to);
        if (i >= to) {
            m_ok = false;
            return i;
        }
        if (!m_tokens[i].IsWord("BEGIN"))
            return Statement(i, to, out);
        const size_t end = Statements(i + 1, to, true, out);
        if (end >= to || !m_tokens[end].IsWord("END")) {
            m_ok = false;
            return to;
        }
        return end + 1;
    }

    size_t Statement(size_t i, size_t to, std::string& out)
    {
        const Token& t = m_tokens[i];
        if (t.IsWord("IF") || t.IsWord("WHILE")) {
            const bool loop = t.IsWord("WHILE");
            const size_t body = ConditionEnd(i + 1, to);
            if (body >= to) {
                m_ok = false;
                return to;
            }
            out += (loop ? "WHILE " : "IF ") + Text(i + 1, body) + (loop ? " LOOP " : " THEN ");
            size_t next = Branch(body, to, out);
            if (!loop) {
                const size_t other = Skip(next, to);
                if (other < to && m_tokens[other].IsWord("ELSE")) {
                    out += " ELSE ";
                    next = Branch(other + 1, to, out);
                }
            }
            out += loop ? " END LOOP; " : " END IF; ";
            return next;
        }
        if (t.IsWord("DECLARE")) {
            // DECLARE @a type[, @b type]
            const size_t end = StatementEnd(m_tokens, i + 1);
            std::string declaration;
            int depth = 0;
            for (size_t k = i + 1; k <= end && k <= to; ++k) {
                const bool last = k == end || k == to;
                if (!last && m_tokens[k].IsPunct('('))
                    ++depth;
                else if (!last && m_tokens[k].IsPunct(')'))
                    --depth;
                if (last || (depth == 0 && m_tokens[k].IsPunct(','))) {
                    const size_t b = declaration.find_first_not_of(" \t\r\n");
                    if (b != std::string::npos)
                        m_declarations.push_back(declaration.substr(b));
                    declaration.clear();
                    if (last)
                        break;
                    continue;
                }
                declaration += IsVariable(m_tokens[k]) ? VariableName(m_tokens[k].text) : m_tokens[k].text;
            }
            return end < to ? end : to;
        }
        if (t.IsWord("SELECT")) {
            // SELECT @v = expression [FROM ...] -> v_v := (SELECT expression [FROM ...]);
            const size_t target = NextSolid(m_tokens, i + 1);
            const size_t equals = target < to ? NextSolid(m_tokens, target + 1) : to;
            if (equals < to && IsVariable(m_tokens[target]) && m_tokens[equals].IsPunct('=')) {
                const size_t end = PlainEnd(i, to);
                out += VariableName(m_tokens[target].text) + " := (SELECT " + Text(equals + 1, end) + "); ";
                return end;
            }
        }
        if (t.IsWord("BEGIN")) {
            const size_t end = Statements(i + 1, to, true, out);
            if (end >= to) {
                m_ok = false;
                return to;
            }
            return end + 1;
        }
        const size_t end = PlainEnd(i, to);
        out += Text(i, end) + "; ";
        return end > i ? end : i + 1;
    }

    const Tokens& m_tokens;
    std::vector<std::string> m_declarations;
    bool m_ok = true;
};

std::string DoBlock(const BlockWriter& writer, const std::string& body)
{
    std::string out = "DO $tavro$ ";
    if (!writer.Declarations().empty()) {
        out += "DECLARE ";
        for (const std::string& d : writer.Declarations())
            out += d + "; ";
    }
    return out + "BEGIN " + body + "END $tavro$;";
}

// Whether a word at depth 0 from i on is IF or WHILE beginning a statement.
bool HasBranches(const Tokens& tokens, size_t i)
{
    int depth = 0;
    for (; i < tokens.size(); ++i) {
        if (tokens[i].IsPunct('('))
            ++depth;
        else if (tokens[i].IsPunct(')'))
            --depth;
        else if (depth == 0 && (tokens[i].IsWord("IF") || tokens[i].IsWord("WHILE")) && StartsStatement(tokens, i))
            return true;
    }
    return false;
}

}  // namespace

void RenderVariableBatches(Tokens& tokens)
{
    const size_t first = NextSolid(tokens, 0);
    if (first >= tokens.size() || !tokens[first].IsWord("DECLARE") || !HasBranches(tokens, first))
        return;
    BlockWriter writer(tokens);
    std::string body;
    writer.Statements(first, tokens.size(), false, body);
    if (!writer.ok())
        return;
    tokens = Tokens{Token{TokenKind::Word, DoBlock(writer, body)}};
}

void RenderWhileLoops(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].IsWord("WHILE") || !StartsStatement(tokens, i))
            continue;
        BlockWriter loop(tokens);
        std::string body;
        size_t past = loop.One(i, tokens.size(), body);
        if (!loop.ok())
            continue;
        while (past < tokens.size() && tokens[past].IsBlank())
            ++past;
        if (past < tokens.size() && tokens[past].IsPunct(';'))
            ++past;
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i),
                     tokens.begin() + static_cast<std::ptrdiff_t>(past));
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(i),
                      {Token{TokenKind::Word, DoBlock(loop, body)}, Token{TokenKind::Space, " "}});
    }
}

}  // namespace tsql
