// INSERT INTO specNNN (...) VALUES (...): the line tables of documents. On
// SQL Server the product database answers such an insert with the new
// line's identity; here the insert returns it itself (one row per line of a
// VALUES list).
#include "platform/tsql/rules.h"

namespace tsql {

namespace {

bool IsLineTable(const Token& t)
{
    if (t.kind != TokenKind::Word || t.text.size() != 7)
        return false;
    for (size_t k = 0; k < 4; ++k)
        if (FoldCase(t.text[k]) != "spec"[k])
            return false;
    for (size_t k = 4; k < 7; ++k)
        if (t.text[k] < '0' || t.text[k] > '9')
            return false;
    return true;
}

}  // namespace

void RenderLineInserts(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].IsWord("INSERT") || !StartsStatement(tokens, i))
            continue;
        const size_t into = NextSolid(tokens, i + 1);
        const size_t name = into < tokens.size() ? NextSolid(tokens, into + 1) : into;
        if (name >= tokens.size() || !tokens[into].IsWord("INTO") || !IsLineTable(tokens[name]))
            continue;
        const size_t open = NextSolid(tokens, name + 1);
        if (open >= tokens.size() || !tokens[open].IsPunct('('))
            continue;
        const size_t close = MatchingClose(tokens, open);
        const size_t values = close < tokens.size() ? NextSolid(tokens, close + 1) : close;
        if (values >= tokens.size() || !tokens[values].IsWord("VALUES"))
            continue;
        const size_t list = NextSolid(tokens, values + 1);
        if (list >= tokens.size() || !tokens[list].IsPunct('('))
            continue;
        const size_t end = ValuesListEnd(tokens, list);
        if (end >= tokens.size())
            continue;
        const size_t after = NextSolid(tokens, end + 1);
        if (after < tokens.size() && tokens[after].IsWord("RETURNING"))
            continue;
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(end + 1),
                      Token{TokenKind::Word, " RETURNING identity_column"});
    }
}

}  // namespace tsql
