// Shapes of exchange packages and their loader: drops of two temporary
// tables in one batch, DELETE and INSERT without FROM and INTO, and a
// statement under an exchange condition (IF condition BEGIN ... END).
#include "platform/tsql/rules.h"

using namespace std::string_view_literals;

namespace tsql {

namespace {

bool IsName(const Token& t)
{
    return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName || t.kind == TokenKind::BracketName;
}

bool IsKeyword(const Token& t)
{
    for (std::string_view word :
         {"FROM"sv, "INTO"sv, "WHERE"sv, "SELECT"sv, "VALUES"sv, "SET"sv, "TOP"sv, "EXEC"sv, "EXECUTE"sv}) {
        if (t.IsWord(word))
            return true;
    }
    return false;
}

// Whether text begins with the word (letter case ignored).
bool StartsWithWord(const std::string& text, const char* word)
{
    size_t i = 0;
    for (; word[i]; ++i) {
        if (i >= text.size() || (text[i] & ~0x20) != (word[i] & ~0x20))
            return false;
    }
    return i == text.size() || text[i] == ' ';
}

}  // namespace

void RenderDropSeparators(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].IsWord("DROP"))
            continue;
        const size_t name = PrevSolid(tokens, i);
        if (name == std::string::npos || !IsName(tokens[name]))
            continue;
        const size_t before = PrevSolid(tokens, name);
        // The drops rule wrote "TABLE IF EXISTS" into one token.
        if (before == std::string::npos || tokens[before].kind != TokenKind::Word ||
            !StartsWithWord(tokens[before].text, "TABLE"))
            continue;
        // Only a DROP TABLE that follows a DROP TABLE (not ALTER TABLE x DROP ...).
        const size_t drop = PrevSolid(tokens, before);
        const size_t table = NextSolid(tokens, i + 1);
        if (drop == std::string::npos || !tokens[drop].IsWord("DROP") || table >= tokens.size() ||
            tokens[table].kind != TokenKind::Word || !StartsWithWord(tokens[table].text, "TABLE"))
            continue;
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(name + 1), Token{TokenKind::Punct, ";"});
        ++i;
    }
}

void RenderMissingFromInto(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        const bool insert = tokens[i].IsWord("INSERT");
        if (!insert && !tokens[i].IsWord("DELETE"))
            continue;
        const size_t name = NextSolid(tokens, i + 1);
        if (name >= tokens.size() || !IsName(tokens[name]) || IsKeyword(tokens[name]))
            continue;
        const size_t after = NextSolid(tokens, name + 1);
        const bool end = after >= tokens.size() || tokens[after].IsPunct(';');
        if (insert &&
            (end || !(tokens[after].IsPunct('(') || tokens[after].IsWord("VALUES") || tokens[after].IsWord("SELECT"))))
            continue;
        if (!insert && !end && !tokens[after].IsWord("WHERE"))
            continue;
        tokens[i].text += insert ? " INTO" : " FROM";
    }
}

void RenderConditionBlocks(Tokens& tokens)
{
    const size_t first = NextSolid(tokens, 0);
    if (first >= tokens.size() || !tokens[first].IsWord("IF"))
        return;
    // IF condition BEGIN statement END: the whole batch.
    size_t begin = first + 1;
    int depth = 0;
    for (; begin < tokens.size(); ++begin) {
        if (tokens[begin].IsPunct('('))
            ++depth;
        else if (tokens[begin].IsPunct(')'))
            --depth;
        else if (depth == 0 && tokens[begin].IsWord("BEGIN"))
            break;
    }
    if (begin >= tokens.size() || begin == first + 1)
        return;
    size_t end = begin + 1;
    int blocks = 1;
    for (; end < tokens.size(); ++end) {
        if (tokens[end].IsWord("BEGIN") || tokens[end].IsWord("CASE"))
            ++blocks;
        else if (tokens[end].IsWord("END") && --blocks == 0)
            break;
    }
    if (end >= tokens.size() || NextSolid(tokens, end + 1) < tokens.size())
        return;
    const size_t body = NextSolid(tokens, begin + 1);
    if (body >= end)
        return;
    std::string condition, statement;
    for (size_t k = NextSolid(tokens, first + 1); k < begin; ++k)
        condition += tokens[k].text;
    size_t last = PrevSolid(tokens, end);
    if (last != std::string::npos && tokens[last].IsPunct(';'))
        last = PrevSolid(tokens, last);
    for (size_t k = body; k <= last && last != std::string::npos; ++k)
        statement += tokens[k].text;
    // A query whose rows nobody reads (a procedure's call) is performed.
    if (StartsWithWord(statement, "SELECT"))
        statement = "PERFORM" + statement.substr(6);
    while (!condition.empty() && (condition.back() == ' ' || condition.back() == '\t'))
        condition.pop_back();
    tokens = Tokens{
        Token{TokenKind::Word, "DO $tavro$ BEGIN IF " + condition + " THEN " + statement + "; END IF; END $tavro$;"}};
}

}  // namespace tsql
