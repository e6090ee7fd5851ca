// ROUND( x, n ): this server rounds to n places only a numeric value, so the
// value is made one first (a float gives no such function here).
#include "platform/tsql/rules.h"

namespace tsql {

void RenderRound(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        size_t open = 0, close = 0;
        if (!CallAt(tokens, i, "ROUND", &open, &close))
            continue;
        const std::vector<std::string> args = CallArguments(tokens, open, close);
        if (args.size() == 2)
            ReplaceCall(tokens, i, close, "round(CAST(" + args[0] + " AS numeric), " + args[1] + ")");
    }
}

}  // namespace tsql
