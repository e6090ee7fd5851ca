#include "platform/tsql/rules.h"

namespace tsql {

// Words that begin a new statement of a batch that has no semicolons.
constexpr std::string_view kStatementStarts[] = {
    "SELECT", "INSERT", "UPDATE",  "DELETE", "SET",   "DECLARE", "IF",     "ELSE", "WHILE", "BEGIN",
    "END",    "EXEC",   "EXECUTE", "RETURN", "PRINT", "USE",     "CREATE", "DROP", "ALTER", "TRUNCATE",
};

bool StartsStatement(const Tokens& tokens, size_t i)
{
    // Most tokens a scan passes are no word of the list's lengths.
    const Token& t = tokens[i];
    if (t.kind != TokenKind::Word || t.text.size() < 2 || t.text.size() > 8)
        return false;
    for (std::string_view w : kStatementStarts) {
        if (!tokens[i].IsWord(w))
            continue;
        if (tokens[i].IsWord("SELECT")) {
            // UNION [ALL] SELECT continues the statement.
            size_t p = PrevSolid(tokens, i);
            if (p != std::string::npos && tokens[p].IsWord("ALL"))
                p = PrevSolid(tokens, p);
            if (p != std::string::npos &&
                (tokens[p].IsWord("UNION") || tokens[p].IsWord("EXCEPT") || tokens[p].IsWord("INTERSECT")))
                return false;
        }
        return true;
    }
    return false;
}

// Index of the token where the statement (or parenthesised query) that
// contains position i ends.
size_t StatementEnd(const Tokens& tokens, size_t i)
{
    int depth = 0;
    int cases = 0;  // open CASE ... END expressions, whose ELSE and END belong to them
    for (; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.IsWord("CASE")) {
            ++cases;
        } else if (cases > 0 && (t.IsWord("ELSE") || t.IsWord("END"))) {
            if (t.IsWord("END"))
                --cases;
        } else if (t.IsPunct('(')) {
            ++depth;
        } else if (t.IsPunct(')')) {
            if (--depth < 0)
                return i;
        } else if (depth == 0 && (t.IsPunct(';') || StartsStatement(tokens, i))) {
            return i;
        }
    }
    return tokens.size();
}

namespace {

bool IsCount(const Token& t)
{
    if (t.kind != TokenKind::Number)
        return false;
    return t.text.find('.') == std::string::npos;
}

}  // namespace

void RenderTop(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].IsWord("SELECT"))
            continue;
        size_t top = NextSolid(tokens, i + 1);
        if (top < tokens.size() && (tokens[top].IsWord("DISTINCT") || tokens[top].IsWord("ALL")))
            top = NextSolid(tokens, top + 1);
        if (top >= tokens.size() || !tokens[top].IsWord("TOP"))
            continue;
        // TOP n or TOP (n); PERCENT and WITH TIES are not among our shapes.
        size_t last = NextSolid(tokens, top + 1);
        if (last >= tokens.size())
            continue;
        std::string count;
        if (IsCount(tokens[last])) {
            count = tokens[last].text;
        } else if (tokens[last].IsPunct('(')) {
            const size_t n = NextSolid(tokens, last + 1);
            const size_t close = n < tokens.size() ? NextSolid(tokens, n + 1) : n;
            if (close >= tokens.size() || !IsCount(tokens[n]) || !tokens[close].IsPunct(')'))
                continue;
            count = tokens[n].text;
            last = close;
        } else {
            continue;
        }
        const size_t after = NextSolid(tokens, last + 1);
        if (after < tokens.size() && (tokens[after].IsWord("PERCENT") || tokens[after].IsWord("WITH")))
            continue;

        size_t end = StatementEnd(tokens, last + 1);
        // A following statement of a batch without semicolons needs one here.
        const bool separate = end < tokens.size() && tokens[end].kind == TokenKind::Word;
        while (end > last + 1 && tokens[end - 1].IsBlank())
            --end;  // LIMIT goes before trailing blanks
        Tokens limit = {
            {TokenKind::Space, " "}, {TokenKind::Word, "LIMIT"}, {TokenKind::Space, " "}, {TokenKind::Number, count}};
        if (separate)
            limit.push_back({TokenKind::Punct, ";"});
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(end), limit.begin(), limit.end());
        // Drop "TOP n" together with the blanks that follow it.
        size_t drop = last + 1;
        while (drop < tokens.size() && tokens[drop].kind == TokenKind::Space)
            ++drop;
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(top),
                     tokens.begin() + static_cast<std::ptrdiff_t>(drop));
    }
}

}  // namespace tsql
