/*
 * Rewrites CAST(column AS varchar(max)) into convert_from(column, 'WIN1251'), so that PostgreSQL
 * decodes the column's bytes as Windows-1251 text; a CAST of another shape stays as it was.
 */
#include <string>

#include "platform/tsql/rules.h"

namespace tsql {

void RenderBinaryText(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        size_t open = 0, close = 0;
        if (!CallAt(tokens, i, "CAST", &open, &close))
            continue;
        // CAST( column AS varchar( max ) ): exactly one word, AS, varchar and
        // (max).
        size_t k = NextSolid(tokens, open + 1);
        if (k >= close || tokens[k].kind != TokenKind::Word)
            continue;
        const std::string column = tokens[k].text;
        const size_t as = NextSolid(tokens, k + 1);
        const size_t type = NextSolid(tokens, as + 1);
        const size_t typeOpen = NextSolid(tokens, type + 1);
        const size_t max = NextSolid(tokens, typeOpen + 1);
        const size_t typeClose = NextSolid(tokens, max + 1);
        // typeClose is the furthest index, so testing it first keeps the reads of the ones before
        // it inside the call. A qualified t.c fails here, as the dot stands where AS is expected,
        // and so does varchar(20).
        if (typeClose >= close || !tokens[as].IsWord("AS") || !tokens[type].IsWord("VARCHAR") ||
            !tokens[typeOpen].IsPunct('(') || !tokens[max].IsWord("MAX") || !tokens[typeClose].IsPunct(')') ||
            NextSolid(tokens, typeClose + 1) != close)
            continue;
        ReplaceCall(tokens, i, close, "convert_from(" + column + ", 'WIN1251')");
    }
}

}  // namespace tsql
