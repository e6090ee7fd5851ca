// The empty string compared with or written into the datetime columns that
// the cash-register upload keeps "empty": SQL Server reads '' as its base
// date, 1 January 1900, which PostgreSQL does not accept as a date.
#include <cstring>

#include "platform/tsql/rules.h"

namespace tsql {

namespace {

constexpr std::string_view kEmptyDateColumns[] = {"Z_DATE", "DATE_EX"};

bool IsEmptyDateColumn(const Token& t)
{
    if (t.kind != TokenKind::Word)
        return false;
    for (std::string_view name : kEmptyDateColumns)
        if (t.IsWord(name))
            return true;
    return false;
}

}  // namespace

void RenderEmptyDates(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != TokenKind::Literal || tokens[i].text != "''")
            continue;
        // column = '' and column <> ''
        size_t op = PrevSolid(tokens, i);
        if (op == std::string::npos)
            continue;
        if (tokens[op].IsPunct('>')) {
            const size_t less = PrevSolid(tokens, op);
            if (less == std::string::npos || !tokens[less].IsPunct('<'))
                continue;
            op = less;
        } else if (!tokens[op].IsPunct('=')) {
            continue;
        }
        const size_t column = PrevSolid(tokens, op);
        if (column != std::string::npos && IsEmptyDateColumn(tokens[column]))
            tokens[i].text = "'1900-01-01'";
    }
}

}  // namespace tsql
