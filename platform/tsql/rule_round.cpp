// ROUND( x, n ): this server rounds to n places only a numeric value, so the
// value is made one first (a float gives no such function here).
#include "platform/tsql/rules.h"

namespace tsql {

void RenderRound(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        size_t open = 0;
        if (!tokens[i].IsWord("ROUND") || !IsCall(tokens, i, &open))
            continue;
        const size_t close = MatchingClose(tokens, open);
        if (close >= tokens.size())
            continue;
        const std::vector<std::string> args = CallArguments(tokens, open, close);
        if (args.size() != 2)
            continue;
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i + 1),
                     tokens.begin() + static_cast<std::ptrdiff_t>(close + 1));
        tokens[i] = Token{TokenKind::Word, "round(CAST(" + args[0] + " AS numeric), " + args[1] + ")"};
    }
}

}  // namespace tsql
