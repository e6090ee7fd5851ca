/*
 * Rewrites T-SQL function calls in a token list as PostgreSQL text and supplies the call helpers
 * that other rules use too. A rule walks the list by index: IsCall or CallAt recognises the call,
 * CallArguments cuts its arguments out as text, and ReplaceCall folds the whole call into a single
 * word at the name's index. The list is edited in place, so positions after an edit must be looked
 * up again, while the name's own index stays good.
 */
#include <string>
#include <vector>

#include "platform/tsql/rules.h"

namespace tsql {

namespace {

struct FunctionShape {
    const char* name;         // T-SQL name, upper case
    const char* replacement;  // PostgreSQL text
    bool niladic;             // "name()" as a whole is replaced, parentheses included
};

// A row that is not niladic swaps only the name, so it fits functions whose argument list can stay
// as it is.
const FunctionShape kFunctions[] = {
    {"ISNULL", "COALESCE", false},
    {"GETDATE", "LOCALTIMESTAMP(3)", true},
    {"DB_NAME", "current_database()", true},
    {"SUSER_SNAME", "session_user", true},
};

}  // namespace

// Sets *open even when the answer is false, possibly to tokens.size(), so read it as a parenthesis
// only after true. A name behind a dot, as in dbo.ISNULL(x), is refused.
bool IsCall(const Tokens& tokens, size_t i, size_t* open)
{
    *open = NextSolid(tokens, i + 1);
    if (*open >= tokens.size() || !tokens[*open].IsPunct('('))
        return false;
    const size_t prev = PrevSolid(tokens, i);
    return prev == std::string::npos || !tokens[prev].IsPunct('.');
}

bool CallAt(const Tokens& tokens, size_t i, std::string_view name, size_t* open, size_t* close)
{
    if (!tokens[i].IsWord(name) || !IsCall(tokens, i, open))
        return false;
    *close = MatchingClose(tokens, *open);
    return *close < tokens.size();
}

// Erasing starts behind i, so the name's slot survives and takes the text; close is the
// parenthesis itself and goes too.
void ReplaceCall(Tokens& tokens, size_t i, size_t close, std::string text)
{
    tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i + 1),
                 tokens.begin() + static_cast<std::ptrdiff_t>(close + 1));
    tokens[i] = Token{TokenKind::Word, std::move(text)};
}

// Unlike ReplaceCall's close, to is exclusive: from 2 and to 5 remove tokens 2, 3 and 4 and put
// one word at 2.
void ReplaceTokens(Tokens& tokens, size_t from, size_t to, std::string text)
{
    tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(from), tokens.begin() + static_cast<std::ptrdiff_t>(to));
    tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(from), Token{TokenKind::Word, std::move(text)});
}

// Splits on commas outside nested parentheses: (a, f(b, c)) gives "a" and "f(b, c)". Empty
// parentheses give one empty string, not an empty vector, so a call without arguments has size 1.
std::vector<std::string> CallArguments(const Tokens& tokens, size_t open, size_t close)
{
    std::vector<std::string> out(1);
    int depth = 0;
    for (size_t k = open + 1; k < close; ++k) {
        const Token& t = tokens[k];
        if (t.IsPunct('('))
            ++depth;
        else if (t.IsPunct(')'))
            --depth;
        if (depth == 0 && t.IsPunct(',')) {
            out.emplace_back();
            continue;
        }
        out.back() += t.text;
    }
    for (std::string& a : out) {
        const size_t b = a.find_first_not_of(" \t\r\n");
        const size_t e = a.find_last_not_of(" \t\r\n");
        a = b == std::string::npos ? std::string() : a.substr(b, e - b + 1);
    }
    return out;
}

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
            // The arguments stay separate tokens, so the loop still reaches them:
            // ISNULL(GETDATE(), x) has both names replaced.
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

void RenderDayFunctions(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        size_t open = 0;
        if (tokens[i].kind != TokenKind::Word || !IsCall(tokens, i, &open))
            continue;
        if (tokens[i].IsWord("SPACE")) {
            // SPACE(n) -> repeat(' ', n)
            tokens[i].text = "repeat";
            tokens.insert(
                tokens.begin() + static_cast<std::ptrdiff_t>(open + 1),
                {Token{TokenKind::Literal, "' '"}, Token{TokenKind::Punct, ","}, Token{TokenKind::Space, " "}});
            continue;
        }
        if (!tokens[i].IsWord("DATEDIFF"))
            continue;
        const size_t close = MatchingClose(tokens, open);
        if (close >= tokens.size())
            continue;
        // DATEDIFF(day, a, b) yields b minus a, hence args[2] comes first below. Casting to date
        // drops the time: 23:59 to 00:01 the next day counts as 1.
        const std::vector<std::string> args = CallArguments(tokens, open, close);
        if (args.size() != 3)
            continue;
        std::string unit;
        for (const char c : args[0])
            unit += FoldCase(c);
        if (unit != "day" && unit != "dd" && unit != "d")
            continue;  // other units are not among our shapes
        // Day boundaries from a to b: the difference of the two dates.
        ReplaceCall(tokens, i, close, "(CAST(" + args[2] + " AS date) - CAST(" + args[1] + " AS date))");
    }
}

}  // namespace tsql

namespace tsql {

void RenderIdentity(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        size_t open = 0, close = 0;
        if (!CallAt(tokens, i, "IDENTITY", &open, &close))
            continue;
        // IDENTITY(1, 1) becomes GENERATED BY DEFAULT AS IDENTITY (START WITH 1 INCREMENT BY 1).
        const std::vector<std::string> args = CallArguments(tokens, open, close);
        if (args.size() != 2)
            continue;  // IDENTITY(type, seed, step) of SELECT ... INTO is not among our shapes
        ReplaceCall(tokens, i, close,
                    "GENERATED BY DEFAULT AS IDENTITY (START WITH " + args[0] + " INCREMENT BY " + args[1] + ")");
    }
}

}  // namespace tsql
