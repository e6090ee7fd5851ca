// '+' between a string literal and another value is T-SQL's concatenation.
#include "platform/tsql/rules.h"

namespace tsql {

void RenderStringPlus(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].IsPunct('+'))
            continue;
        const size_t prev = PrevSolid(tokens, i);
        const size_t next = NextSolid(tokens, i + 1);
        const bool literalBefore = prev != std::string::npos && tokens[prev].kind == TokenKind::Literal;
        bool literalAfter = next < tokens.size() && tokens[next].kind == TokenKind::Literal;
        // N'...' is the word N and a literal.
        if (next < tokens.size() && tokens[next].IsWord("N") && next + 1 < tokens.size() &&
            tokens[next + 1].kind == TokenKind::Literal)
            literalAfter = true;
        if (literalBefore || literalAfter)
            tokens[i].text = "||";
    }
}

}  // namespace tsql
