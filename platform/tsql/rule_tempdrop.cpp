#include "platform/tsql/rules.h"

namespace tsql {

void RenderTempTableDrops(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].IsWord("DROP"))
            continue;
        const size_t table = NextSolid(tokens, i + 1);
        const size_t name = NextSolid(tokens, table + 1);
        if (name >= tokens.size() || !tokens[table].IsWord("TABLE"))
            continue;
        // The temporary tables rule has made #name a quoted "#name".
        const std::string& text = tokens[name].text;
        if (tokens[name].kind != TokenKind::QuotedName || text.size() < 3 || text[1] != '#')
            continue;
        // A drop that an IF guards ("IF OBJECT_ID(...) IS NOT NULL DROP",
        // "IF EXISTS (...) DROP") stays as written.
        const size_t before = PrevSolid(tokens, i);
        if (before != std::string::npos && (tokens[before].IsWord("NULL") || tokens[before].IsPunct(')')))
            continue;
        tokens[table].text += " IF EXISTS";
    }
}

void RenderIdentityValue(Tokens& tokens)
{
    for (Token& token : tokens)
        if (token.IsWord("@@IDENTITY"))
            token.text = "lastval()";
}

}  // namespace tsql
