/*
 * Cuts BEGIN, COMMIT and ROLLBACK down to the bare word where TRAN or TRANSACTION follows; a BEGIN
 * that opens a block stays.
 */
#include "platform/tsql/rules.h"

namespace tsql {

void RenderTransactions(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!(tokens[i].IsWord("BEGIN") || tokens[i].IsWord("COMMIT") || tokens[i].IsWord("ROLLBACK")))
            continue;
        const size_t word = NextSolid(tokens, i + 1);
        if (word >= tokens.size() || !(tokens[word].IsWord("TRANSACTION") || tokens[word].IsWord("TRAN")))
            continue;
        // A transaction name after the word is T-SQL only; it goes too.
        size_t end = word + 1;
        const size_t name = NextSolid(tokens, end);
        // In "COMMIT TRAN t1" the name t1 is erased, but in "COMMIT TRAN SELECT 1" the SELECT
        // belongs to the next statement and must stay.
        if (name < tokens.size() && tokens[name].kind == TokenKind::Word && !StartsStatement(tokens, name))
            end = name + 1;
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i + 1),
                     tokens.begin() + static_cast<std::ptrdiff_t>(end));
    }
}

}  // namespace tsql
