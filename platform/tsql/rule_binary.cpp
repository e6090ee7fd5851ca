#include "platform/tsql/rules.h"

namespace tsql {

namespace {
// Each 0x... number token becomes prefix + its digits + suffix.
void RenderHexTokens(Tokens& tokens, const char* prefix, const char* suffix)
{
    for (Token& t : tokens) {
        if (t.kind != TokenKind::Number || t.text.size() < 2 || (t.text[1] != 'x' && t.text[1] != 'X'))
            continue;
        if (t.text.size() % 2 != 0)
            continue;  // an odd digit count is left for the server to refuse
        t.text = prefix + t.text.substr(2) + suffix;
        t.kind = TokenKind::Literal;
    }
}
}  // namespace

void RenderBinaryConstants(Tokens& tokens)
{
    RenderHexTokens(tokens, "'\\x", "'::bytea");
}

void RenderSqliteBinaryConstants(Tokens& tokens)
{
    RenderHexTokens(tokens, "X'", "'");
}

}  // namespace tsql
