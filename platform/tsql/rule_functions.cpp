#include "platform/tsql/rules.h"

namespace tsql {

namespace {

struct FunctionShape {
    const char* name;         // T-SQL name, upper case
    const char* replacement;  // PostgreSQL text
    bool niladic;             // "name()" as a whole is replaced, parentheses included
};

const FunctionShape kFunctions[] = {
    {"ISNULL", "COALESCE", false},
    {"GETDATE", "LOCALTIMESTAMP(3)", true},
};

}  // namespace

void RenderFunctions(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != TokenKind::Word)
            continue;
        const size_t open = NextSolid(tokens, i + 1);
        if (open >= tokens.size() || !tokens[open].IsPunct('('))
            continue;
        const size_t prev = PrevSolid(tokens, i);
        if (prev != std::string::npos && tokens[prev].IsPunct('.'))
            continue;  // schema.name(...)
        for (const FunctionShape& f : kFunctions) {
            if (!tokens[i].IsWord(f.name))
                continue;
            if (!f.niladic) {
                tokens[i].text = f.replacement;
                break;
            }
            const size_t close = NextSolid(tokens, open + 1);
            if (close >= tokens.size() || !tokens[close].IsPunct(')'))
                break;
            tokens[i].text = f.replacement;
            tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i + 1),
                         tokens.begin() + static_cast<std::ptrdiff_t>(close + 1));
            break;
        }
    }
}

}  // namespace tsql
