#include "platform/tsql/rules.h"

namespace tsql {

void RenderQuotedNames(Tokens& tokens)
{
    for (Token& t : tokens) {
        if (t.kind != TokenKind::BracketName && t.kind != TokenKind::QuotedName)
            continue;
        const char close = t.kind == TokenKind::BracketName ? ']' : '"';
        const bool closed = t.text.size() >= 2 && t.text.back() == close;
        if (!closed)
            continue;  // an unclosed name is left for the server to refuse
        std::string out = "\"";
        for (size_t i = 1; i + 1 < t.text.size(); ++i) {
            const char c = t.text[i];
            if (c == close)
                ++i;  // doubled closing character inside the name
            if (c == '"')
                out += '"';
            out += FoldCase(c);
        }
        out += '"';
        t.text = out;
        t.kind = TokenKind::QuotedName;
    }
}

}  // namespace tsql
