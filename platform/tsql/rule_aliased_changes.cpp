// UPDATE and DELETE that name their table through an alias of a one-table
// FROM: UPDATE alias SET ... FROM table alias [WHERE ...] and DELETE FROM
// alias FROM table alias [WHERE ...]. The joined forms have their own rule.
#include "platform/tsql/rules.h"

namespace tsql {

namespace {

bool IsName(const Token& t)
{
    return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName;
}

bool SameName(const Token& a, const Token& b)
{
    if (a.text.size() != b.text.size())
        return false;
    for (size_t i = 0; i < a.text.size(); ++i)
        if (FoldCase(a.text[i]) != FoldCase(b.text[i]))
            return false;
    return true;
}

// The first FROM at depth 0 between from and to; to when there is none.
size_t OuterFrom(const Tokens& tokens, size_t from, size_t to)
{
    int depth = 0;
    int cases = 0;
    for (size_t i = from; i < to; ++i) {
        if (tokens[i].IsPunct('('))
            ++depth;
        else if (tokens[i].IsPunct(')'))
            --depth;
        else if (tokens[i].IsWord("CASE"))
            ++cases;
        else if (tokens[i].IsWord("END") && cases > 0)
            --cases;
        else if (depth == 0 && tokens[i].IsWord("FROM"))
            return i;
    }
    return to;
}

// "FROM table alias" at from whose alias is the statement's target, and
// nothing but a WHERE (or the end) after it: the index of the table, else
// npos. *rest is where the WHERE or the end is.
size_t OneTableSource(const Tokens& tokens, size_t from, size_t end, const Token& alias, size_t* rest)
{
    const size_t table = NextSolid(tokens, from + 1);
    if (table >= end || !IsName(tokens[table]))
        return std::string::npos;
    const size_t own = NextSolid(tokens, table + 1);
    if (own >= end || !IsName(tokens[own]) || !SameName(tokens[own], alias))
        return std::string::npos;
    const size_t next = NextSolid(tokens, own + 1);
    if (next < end && !tokens[next].IsWord("WHERE"))
        return std::string::npos;
    *rest = next < end ? next : end;
    return table;
}

std::string Text(const Tokens& tokens, size_t from, size_t to)
{
    std::string out;
    for (size_t i = from; i < to && i < tokens.size(); ++i)
        out += tokens[i].text;
    return out;
}

// The end of the statement's text without the blanks before it.
size_t TrimEnd(const Tokens& tokens, size_t from, size_t end)
{
    while (end > from && tokens[end - 1].IsBlank())
        --end;
    return end;
}

}  // namespace

void RenderAliasedChanges(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        const bool isDelete = tokens[i].IsWord("DELETE");
        if ((!isDelete && !tokens[i].IsWord("UPDATE")) || !StartsStatement(tokens, i))
            continue;
        const size_t k = NextSolid(tokens, i + 1);
        if (k >= tokens.size())
            continue;
        if (isDelete) {
            // DELETE FROM alias FROM table alias WHERE ... -> DELETE FROM table alias WHERE ...
            if (!tokens[k].IsWord("FROM"))
                continue;
            const size_t alias = NextSolid(tokens, k + 1);
            if (alias >= tokens.size() || !IsName(tokens[alias]))
                continue;
            const size_t end = StatementEnd(tokens, alias + 1);
            const size_t from = NextSolid(tokens, alias + 1);
            if (from >= end || !tokens[from].IsWord("FROM"))
                continue;
            size_t rest = end;
            const size_t table = OneTableSource(tokens, from, end, tokens[alias], &rest);
            if (table == std::string::npos)
                continue;
            const size_t last = TrimEnd(tokens, rest, end);
            ReplaceTokens(tokens, i, last,
                          "DELETE FROM " + tokens[table].text + " " + tokens[alias].text +
                              (rest < last ? " " + Text(tokens, rest, last) : std::string()));
            continue;
        }
        // UPDATE alias SET ... FROM table alias WHERE ... -> UPDATE table alias SET ... WHERE ...
        const size_t set = NextSolid(tokens, k + 1);
        if (set >= tokens.size() || !IsName(tokens[k]) || !tokens[set].IsWord("SET"))
            continue;
        const size_t end = StatementEnd(tokens, set + 1);
        const size_t from = OuterFrom(tokens, set + 1, end);
        if (from >= end)
            continue;
        size_t rest = end;
        const size_t table = OneTableSource(tokens, from, end, tokens[k], &rest);
        if (table == std::string::npos)
            continue;
        const size_t last = TrimEnd(tokens, rest, end);
        ReplaceTokens(tokens, i, last,
                      "UPDATE " + tokens[table].text + " " + tokens[k].text + " SET" +
                          Text(tokens, set + 1, TrimEnd(tokens, set + 1, from)) +
                          (rest < last ? " " + Text(tokens, rest, last) : std::string()));
    }
}

}  // namespace tsql
