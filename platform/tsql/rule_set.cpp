#include "platform/tsql/rules.h"

#include <cstring>

namespace tsql {

namespace {

// The PostgreSQL form of one SET option with its value, or empty when the
// shape is not one of ours. Options without a server counterpart are kept
// as custom settings (tavro.*), where rendered date functions can read them.
std::string RenderOption(const Token& option, const Token& value)
{
    std::string v;
    for (char c : value.text)
        v += FoldCase(c);
    if (option.IsWord("NOCOUNT") && (value.IsWord("ON") || value.IsWord("OFF")))
        return "SET tavro.nocount = '" + v + "'";
    if (option.IsWord("DATEFIRST") && value.kind == TokenKind::Number && v.size() == 1 && v[0] >= '1' && v[0] <= '7')
        return "SET tavro.datefirst = '" + v + "'";
    if (option.IsWord("DATEFORMAT") && value.kind == TokenKind::Word && (v == "dmy" || v == "mdy" || v == "ymd")) {
        std::string order;
        for (char c : v)
            order += static_cast<char>(c - 32);
        return "SET DateStyle = 'ISO, " + order + "'";
    }
    return {};
}

}  // namespace

void RenderSetOptions(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].IsWord("SET"))
            continue;
        const size_t o = NextSolid(tokens, i + 1);
        if (o >= tokens.size())
            break;
        const size_t v = NextSolid(tokens, o + 1);
        if (v >= tokens.size())
            break;
        std::string text = RenderOption(tokens[o], tokens[v]);
        if (text.empty())
            continue;
        // T-SQL separates statements by blanks alone; PostgreSQL needs ';'.
        const size_t next = NextSolid(tokens, v + 1);
        if (next < tokens.size() && !tokens[next].IsPunct(';'))
            text += ';';
        tokens[i] = Token{TokenKind::Word, text};
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i + 1),
                     tokens.begin() + static_cast<std::ptrdiff_t>(v + 1));
    }
}

}  // namespace tsql
