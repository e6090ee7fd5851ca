// '+' between a string literal and another text (a literal, or a value
// converted to a character type) is T-SQL's concatenation. With a number
// on the other side T-SQL adds, so those stay as they are.
#include <string>

#include "platform/tsql/rules.h"

namespace tsql {

namespace {

bool IsStringLiteral(const Tokens& tokens, size_t i)
{
    if (i >= tokens.size())
        return false;
    if (tokens[i].kind == TokenKind::Literal)
        return true;
    // N'...' is the word N and a literal.
    return tokens[i].IsWord("N") && i + 1 < tokens.size() && tokens[i + 1].kind == TokenKind::Literal;
}

// A CONVERT already rendered as one CAST(... AS type) token of a
// character type.
bool IsTextCast(const Token& t)
{
    if (t.kind != TokenKind::Word || t.text.compare(0, 5, "CAST(") != 0)
        return false;
    std::string folded;
    for (const char c : t.text)
        folded += FoldCase(c);
    const size_t as = folded.rfind(" as ");
    if (as == std::string::npos)
        return false;
    const size_t type = folded.find_first_not_of(" \t\r\n", as + 4);
    if (type == std::string::npos)
        return false;
    for (const char* name : {"char", "varchar", "nchar", "nvarchar", "text"})
        if (folded.compare(type, std::string(name).size(), name) == 0)
            return true;
    return false;
}

bool IsText(const Tokens& tokens, size_t i)
{
    return i < tokens.size() && (IsStringLiteral(tokens, i) || IsTextCast(tokens[i]));
}

}  // namespace

void RenderStringPlus(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].IsPunct('+'))
            continue;
        size_t prev = PrevSolid(tokens, i);
        if (prev != std::string::npos && prev > 0 && tokens[prev].kind == TokenKind::Literal &&
            tokens[prev - 1].IsWord("N"))
            --prev;
        const size_t next = NextSolid(tokens, i + 1);
        if (prev == std::string::npos || next >= tokens.size())
            continue;
        if ((IsStringLiteral(tokens, prev) && IsText(tokens, next)) ||
            (IsStringLiteral(tokens, next) && IsText(tokens, prev)))
            tokens[i].text = "||";
    }
}

}  // namespace tsql
