// Shapes of the exchange loading: DELETE and UPDATE of a table joined to
// another, and EXECUTE of a stored procedure.
#include "platform/tsql/rules.h"

namespace tsql {

namespace {

std::string Text(const Tokens& tokens, size_t from, size_t to)
{
    std::string out;
    for (size_t i = from; i < to && i < tokens.size(); ++i)
        out += tokens[i].text;
    return out;
}

// The text between from and to without the blanks at either end.
std::string TrimmedText(const Tokens& tokens, size_t from, size_t to)
{
    while (from < to && tokens[from].IsBlank())
        ++from;
    while (to > from && tokens[to - 1].IsBlank())
        --to;
    return Text(tokens, from, to);
}

bool IsName(const Token& t)
{
    return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName;
}

// "FROM table alias INNER JOIN other otherAlias ON join [WHERE condition]"
// from at the FROM word up to end: the parts, or false when the shape is
// another.
struct JoinedSource {
    std::string table, alias, other, otherAlias, join, condition;
};

bool ReadJoinedSource(const Tokens& tokens, size_t from, size_t end, JoinedSource& out)
{
    size_t at[6];
    size_t k = from;
    for (size_t& slot : at) {
        k = NextSolid(tokens, k + 1);
        if (k >= end)
            return false;
        slot = k;
    }
    if (!IsName(tokens[at[0]]) || !IsName(tokens[at[1]]) || !tokens[at[2]].IsWord("INNER") ||
        !tokens[at[3]].IsWord("JOIN") || !IsName(tokens[at[4]]) || !IsName(tokens[at[5]]))
        return false;
    const size_t on = NextSolid(tokens, at[5] + 1);
    if (on >= end || !tokens[on].IsWord("ON"))
        return false;
    const size_t where = FindOuterWord(tokens, on + 1, end, "WHERE");
    out.table = tokens[at[0]].text;
    out.alias = tokens[at[1]].text;
    out.other = tokens[at[4]].text;
    out.otherAlias = tokens[at[5]].text;
    out.join = TrimmedText(tokens, on + 1, where);
    out.condition =
        where < end ? AndedCondition(tokens, where + 1, end, TrimmedText(tokens, where + 1, end)) : std::string();
    return true;
}

// The WHERE of the rendered statement: the join, then the condition.
std::string JoinedWhere(const JoinedSource& source)
{
    std::string where = " WHERE (" + source.join + ")";
    if (!source.condition.empty())
        where += " AND " + source.condition;
    return where;
}

}  // namespace

size_t FindOuterWord(const Tokens& tokens, size_t from, size_t to, const char* word)
{
    int depth = 0;
    for (size_t i = from; i < to; ++i) {
        if (tokens[i].IsPunct('('))
            ++depth;
        else if (tokens[i].IsPunct(')'))
            --depth;
        else if (depth == 0 && tokens[i].IsWord(word))
            return i;
    }
    return to;
}

std::string AndedCondition(const Tokens& tokens, size_t from, size_t to, std::string text)
{
    return FindOuterWord(tokens, from, to, "OR") < to ? "(" + text + ")" : text;
}

void RenderJoinedChanges(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        const bool isDelete = tokens[i].IsWord("DELETE");
        if ((!isDelete && !tokens[i].IsWord("UPDATE")) || !StartsStatement(tokens, i))
            continue;
        const size_t k = NextSolid(tokens, i + 1);
        if (isDelete) {
            const size_t end = StatementEnd(tokens, i + 1);
            // DELETE FROM alias FROM table alias INNER JOIN ... ->
            // DELETE FROM table alias USING other otherAlias WHERE join AND condition
            if (k >= end || !tokens[k].IsWord("FROM"))
                continue;
            const size_t alias = NextSolid(tokens, k + 1);
            const size_t from = alias < end ? NextSolid(tokens, alias + 1) : end;
            JoinedSource source;
            if (from >= end || !tokens[from].IsWord("FROM") || !ReadJoinedSource(tokens, from, end, source))
                continue;
            ReplaceTokens(tokens, i, end,
                          "DELETE FROM " + source.table + " " + source.alias + " USING " + source.other + " " +
                              source.otherAlias + JoinedWhere(source));
            continue;
        }
        // UPDATE alias SET ... FROM table alias INNER JOIN ... ->
        // UPDATE table alias SET ... FROM other otherAlias WHERE join AND condition
        const size_t set = k < tokens.size() ? NextSolid(tokens, k + 1) : k;
        if (set >= tokens.size() || !IsName(tokens[k]) || !tokens[set].IsWord("SET"))
            continue;
        const size_t end = StatementEnd(tokens, set + 1);
        const size_t from = FindOuterWord(tokens, set + 1, end, "FROM");
        JoinedSource source;
        if (from >= end || !ReadJoinedSource(tokens, from, end, source))
            continue;
        ReplaceTokens(tokens, i, end,
                      "UPDATE " + source.table + " " + source.alias + " SET" + Text(tokens, set + 1, from) + "FROM " +
                          source.other + " " + source.otherAlias + JoinedWhere(source));
    }
}

void RenderExecute(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!(tokens[i].IsWord("EXECUTE") || tokens[i].IsWord("EXEC")) || !StartsStatement(tokens, i))
            continue;
        // EXECUTE procedure arguments -> SELECT * FROM procedure(arguments):
        // the procedures are functions on this server, and the columns of
        // a procedure's result row keep their names.
        const size_t name = NextSolid(tokens, i + 1);
        if (name >= tokens.size() || !IsName(tokens[name]) || tokens[name].text[0] == '@')
            continue;
        const size_t end = StatementEnd(tokens, name + 1);
        size_t last = end;
        while (last > name + 1 && tokens[last - 1].IsBlank())
            --last;
        const size_t first = NextSolid(tokens, name + 1);
        const std::string arguments = first < last ? Text(tokens, first, last) : std::string();
        ReplaceTokens(tokens, i, last, "SELECT * FROM " + tokens[name].text + "(" + arguments + ")");
    }
}

}  // namespace tsql
