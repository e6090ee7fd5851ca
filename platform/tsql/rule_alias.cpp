// T-SQL names a select list's column with "name = expression"; PostgreSQL
// reads that as a comparison and wants "expression AS name".
#include "platform/tsql/rules.h"

namespace tsql {

namespace {

// Words that end a select list at its own depth.
bool EndsSelectList(const Token& t)
{
    // Written in capitals because IsWord folds only the token's side of the comparison.
    static constexpr std::string_view kWords[] = {"FROM",   "INTO",  "WHERE",  "GROUP",    "ORDER",
                                                  "HAVING", "UNION", "EXCEPT", "INTERSECT"};
    for (std::string_view w : kWords)
        if (t.IsWord(w))
            return true;
    return false;
}

// Rewrites the item between from and to when it is "name = expression";
// returns the new index of to.
size_t RewriteItem(Tokens& tokens, size_t from, size_t to)
{
    const size_t name = NextSolid(tokens, from);
    // A word starting with @ is left alone: "SELECT @v = 1" sets a variable and names no column.
    if (name >= to || tokens[name].kind != TokenKind::Word || tokens[name].text[0] == '@')
        return to;
    const size_t equals = NextSolid(tokens, name + 1);
    if (equals >= to || !tokens[equals].IsPunct('='))
        return to;
    const size_t start = NextSolid(tokens, equals + 1);
    size_t end = to;
    // Trailing blanks and comments stay behind the alias; placed after a "--" comment, the AS
    // would become part of it.
    while (end > start && tokens[end - 1].IsBlank())
        --end;
    if (start >= end)
        return to;
    // The item is copied, name included, before the erase below removes its tokens.
    Tokens item(tokens.begin() + static_cast<std::ptrdiff_t>(start), tokens.begin() + static_cast<std::ptrdiff_t>(end));
    item.push_back(Token{TokenKind::Space, " "});
    item.push_back(Token{TokenKind::Word, "AS"});
    item.push_back(Token{TokenKind::Space, " "});
    item.push_back(tokens[name]);
    tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(name), tokens.begin() + static_cast<std::ptrdiff_t>(end));
    tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(name), item.begin(), item.end());
    // In "SELECT n=a, b" the item spans tokens 2 to 4 and the comma is at 5; three tokens become
    // five, so the comma is now at 5 - 3 + 5 = 7.
    return to - (end - name) + item.size();
}

}  // namespace

// Walks each select list from its SELECT, handing RewriteItem one item at a time. Parenthesized
// parts are skipped here, and a sub-select inside them gets its turn when the outer loop reaches
// its own SELECT.
void RenderSelectAliases(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].IsWord("SELECT"))
            continue;
        size_t from = i + 1;
        int depth = 0;
        int cases = 0;
        for (size_t k = from;; ++k) {
            if (k < tokens.size()) {
                const Token& t = tokens[k];
                if (t.IsPunct('(')) {
                    ++depth;
                    continue;
                }
                if (t.IsPunct(')') && depth > 0) {
                    --depth;
                    continue;
                }
                if (depth > 0)
                    continue;
                // Tested before the cases check below, so that a nested CASE is counted and its
                // END does not close the outer one.
                if (t.IsWord("CASE")) {
                    ++cases;
                    continue;
                }
                if (cases > 0) {
                    if (t.IsWord("END"))
                        --cases;
                    continue;
                }
                if (t.IsPunct(',')) {
                    // The rewrite can move the comma, so k takes its new index. It can also
                    // invalidate t, which must not be read after this call.
                    k = RewriteItem(tokens, from, k);
                    from = k + 1;
                    continue;
                }
                // An unmatched closing parenthesis ends a sub-select's list. Stopping at WHERE
                // keeps its comparisons from being read as aliases.
                if (!t.IsPunct(')') && !t.IsPunct(';') && !EndsSelectList(t) && !StartsStatement(tokens, k))
                    continue;
            }
            // No comma follows the last item, so it is rewritten here, also when the tokens run
            // out.
            RewriteItem(tokens, from, k < tokens.size() ? k : tokens.size());
            break;
        }
    }
}

}  // namespace tsql
