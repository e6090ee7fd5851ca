/*
 * Rewrites two text shapes in place: CHAR( used as a function becomes chr, and COLLATE names a
 * collation PostgreSQL has or goes away. RenderTextFunctions makes one pass over the tokens.
 * InExpression decides by the token before CHAR, and IsBinaryCollation by the end of the
 * collation's name.
 */
#include <string>

#include "platform/tsql/rules.h"

using namespace std::string_view_literals;

namespace tsql {

namespace {

// Whether CHAR at i stands where an expression goes (the function) rather
// than where a type goes (a column's type, CAST's AS, CONVERT's first
// argument).
bool InExpression(const Tokens& tokens, size_t i)
{
    const size_t prev = PrevSolid(tokens, i);
    if (prev == std::string::npos)
        return true;
    const Token& p = tokens[prev];
    if (p.kind == TokenKind::Punct) {
        if (!p.IsPunct('('))
            return true;
        // In CONVERT(CHAR(10), x) the bracket before CHAR follows CONVERT, so CHAR is a type; in
        // LEN(CHAR(65)) it is the function.
        const size_t before = PrevSolid(tokens, prev);
        return before == std::string::npos || !tokens[before].IsWord("CONVERT");
    }
    for (std::string_view word :
         {"SELECT"sv, "THEN"sv, "ELSE"sv, "WHEN"sv, "RETURN"sv, "AND"sv, "OR"sv, "NOT"sv, "LIKE"sv, "IN"sv, "BY"sv})
        if (p.IsWord(word))
            return true;
    return false;
}

bool IsBinaryCollation(const std::string& name)
{
    std::string upper;
    for (char c : name)
        upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    const auto endsWith = [&](const char* tail) {
        const std::string t = tail;
        // The size test comes first, as the subtraction would wrap around for a name shorter than
        // the tail.
        return upper.size() >= t.size() && upper.compare(upper.size() - t.size(), t.size(), t) == 0;
    };
    return endsWith("_BIN") || endsWith("_BIN2");
}

}  // namespace

void RenderTextFunctions(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].IsWord("CHAR")) {
            const size_t open = NextSolid(tokens, i + 1);
            if (open < tokens.size() && tokens[open].IsPunct('(') && InExpression(tokens, i))
                tokens[i].text = "chr";
            continue;
        }
        if (!tokens[i].IsWord("COLLATE"))
            continue;
        const size_t name = NextSolid(tokens, i + 1);
        if (name >= tokens.size() || tokens[name].kind != TokenKind::Word)
            continue;
        if (IsBinaryCollation(tokens[name].text)) {
            tokens[name].text = "\"C\"";
        } else {
            // Case-insensitive collations compare as the database does.
            const size_t from = i > 0 && tokens[i - 1].kind == TokenKind::Space ? i - 1 : i;
            // One blank before COLLATE goes too, so no double blank stays.
            tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(from),
                         tokens.begin() + static_cast<std::ptrdiff_t>(name + 1));
            // With the blank at 4 and COLLATE at 5, i becomes 3 and the loop resumes at 4, the
            // token after the name.
            i = from == 0 ? 0 : from - 1;
        }
    }
}

}  // namespace tsql
