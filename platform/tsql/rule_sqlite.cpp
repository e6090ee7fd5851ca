#include "platform/tsql/rules.h"

namespace tsql {

void RenderSqliteBinaryConstants(Tokens& tokens)
{
    for (Token& t : tokens) {
        if (t.kind != TokenKind::Number || t.text.size() < 2 || (t.text[1] != 'x' && t.text[1] != 'X'))
            continue;
        if (t.text.size() % 2 != 0)
            continue;  // an odd digit count is left for the server to refuse
        t.text = "X'" + t.text.substr(2) + "'";
        t.kind = TokenKind::Literal;
    }
}

}  // namespace tsql
