// ROUND( x, n ): this server rounds to n places only a numeric value, so the
// value is made one first (a float gives no such function here).
#include "platform/tsql/rules.h"

namespace tsql {

void RenderRound(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].IsWord("ROUND"))
            continue;
        const size_t open = NextSolid(tokens, i + 1);
        if (open >= tokens.size() || !tokens[open].IsPunct('('))
            continue;
        const size_t prev = PrevSolid(tokens, i);
        if (prev != std::string::npos && tokens[prev].IsPunct('.'))
            continue;
        const size_t close = MatchingClose(tokens, open);
        if (close >= tokens.size())
            continue;
        size_t comma = close;
        int depth = 0;
        int commas = 0;
        for (size_t k = open + 1; k < close; ++k) {
            if (tokens[k].IsPunct('('))
                ++depth;
            else if (tokens[k].IsPunct(')'))
                --depth;
            else if (depth == 0 && tokens[k].IsPunct(',')) {
                ++commas;
                comma = k;
            }
        }
        if (commas != 1)
            continue;
        std::string value;
        for (size_t k = open + 1; k < comma; ++k)
            value += tokens[k].text;
        std::string places;
        for (size_t k = comma + 1; k < close; ++k)
            places += tokens[k].text;
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i + 1),
                     tokens.begin() + static_cast<std::ptrdiff_t>(close + 1));
        tokens[i] = Token{TokenKind::Word, "round(CAST(" + value + " AS numeric)," + places + ")"};
    }
}

}  // namespace tsql
