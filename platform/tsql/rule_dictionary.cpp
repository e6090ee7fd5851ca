/*
 * Replaces @@SERVERNAME with a PostgreSQL expression, and makes INSERT ... VALUES on four
 * dictionary tables return the new identity_column. The two rules share no state and edit the
 * token list in place. The insert rule matches the statement word by word and leaves it untouched
 * at the first mismatch, so INSERT ... SELECT or an insert without a column list passes through.
 */
#include "platform/tsql/rules.h"

using namespace std::string_view_literals;

namespace tsql {

namespace {

// The designer's dictionaries: every row has an identity_column.
bool IsDictionaryTable(const Token& word)
{
    for (std::string_view name :
         {"SPRCONCEPTS"sv, "BLANKOVAR_CONCEPTS"sv, "BLANKOVAR_FUNCTIONS"sv, "BLANKOVAR_CLASSES"sv})
        if (word.IsWord(name))
            return true;
    return false;
}

}  // namespace

// The first non-null value wins: cluster_name, which nullif turns into null when empty, then the
// server's address, which is null over a Unix socket, then localhost.
void RenderServerName(Tokens& tokens)
{
    for (Token& token : tokens)
        if (token.IsWord("@@SERVERNAME"))
            token.text =
                "coalesce(nullif(current_setting('cluster_name', true), ''), host(inet_server_addr()), 'localhost')";
}

void RenderDictionaryInserts(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].IsWord("INSERT"))
            continue;
        const size_t into = NextSolid(tokens, i + 1);
        size_t table = NextSolid(tokens, into + 1);
        if (table >= tokens.size() || !tokens[into].IsWord("INTO"))
            continue;
        // dbo.table
        const size_t dot = NextSolid(tokens, table + 1);
        if (tokens[table].IsWord("DBO") && dot < tokens.size() && tokens[dot].IsPunct('.'))
            table = NextSolid(tokens, dot + 1);
        if (table >= tokens.size() || !IsDictionaryTable(tokens[table]))
            continue;
        const size_t columns = NextSolid(tokens, table + 1);
        if (columns >= tokens.size() || !tokens[columns].IsPunct('('))
            continue;
        const size_t columnsEnd = MatchingClose(tokens, columns);
        if (columnsEnd >= tokens.size())
            continue;
        const size_t values = NextSolid(tokens, columnsEnd + 1);
        if (values >= tokens.size() || !tokens[values].IsWord("VALUES"))
            continue;
        const size_t open = NextSolid(tokens, values + 1);
        if (open >= tokens.size() || !tokens[open].IsPunct('('))
            continue;
        const size_t end = ValuesListEnd(tokens, open);
        if (end >= tokens.size())
            continue;
        // An INSERT already followed by RETURNING is skipped, so running the rule again adds no
        // second clause.
        const size_t after = NextSolid(tokens, end + 1);
        if (after < tokens.size() && tokens[after].IsWord("RETURNING"))
            continue;
        // The new row's identity as the statement's one row, for callers
        // that run the INSERT as a query.
        const Tokens returning = {Token{TokenKind::Space, " "}, Token{TokenKind::Word, "RETURNING"},
                                  Token{TokenKind::Space, " "}, Token{TokenKind::Word, "identity_column"}};
        // The clause goes before any semicolon: VALUES (1); becomes VALUES (1) RETURNING
        // identity_column; and the scan continues from i, so later INSERTs of the batch are
        // handled too.
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(end + 1), returning.begin(), returning.end());
    }
}

}  // namespace tsql
