// The functions of expressions that the expression translator writes into
// conditions and values: lengths, repeated texts, random numbers, date
// arithmetic and the first day of a month. Their arguments are rendered on
// their own first, since the call becomes one word that later rules do
// not look into.
#include <string>
#include <vector>

#include "platform/tsql/rules.h"
#include "platform/tsql/tsql.h"

namespace tsql {

namespace {

std::string Inner(const std::string& text)
{
    return Render(text, Dialect::PostgreSQL);
}

// The interval unit of a DATEADD part, "" for parts that are not ours.
std::string IntervalUnit(const std::string& part)
{
    std::string u;
    for (const char c : part)
        u += FoldCase(c);
    if (u == "day" || u == "dd" || u == "d")
        return "day";
    if (u == "month" || u == "mm" || u == "m")
        return "month";
    if (u == "year" || u == "yyyy" || u == "yy")
        return "year";
    if (u == "hour" || u == "hh")
        return "hour";
    if (u == "minute" || u == "mi" || u == "n")
        return "minute";
    if (u == "second" || u == "ss" || u == "s")
        return "second";
    return "";
}

bool StartsWithDayOne(const std::string& text)
{
    return text.rfind("'01/'", 0) == 0;
}

}  // namespace

void RenderExpressionFunctions(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        size_t open = 0, close = 0;
        if (tokens[i].kind != TokenKind::Word || !IsCall(tokens, i, &open))
            continue;
        close = MatchingClose(tokens, open);
        if (close >= tokens.size())
            continue;
        const std::vector<std::string> args = CallArguments(tokens, open, close);
        if (tokens[i].IsWord("DATALENGTH") && args.size() == 1) {
            ReplaceCall(tokens, i, close, "length(" + Inner(args[0]) + ")");
        } else if (tokens[i].IsWord("REPLICATE") && args.size() == 2) {
            ReplaceCall(tokens, i, close, "repeat(" + Inner(args[0]) + ", " + Inner(args[1]) + ")");
        } else if (tokens[i].IsWord("RAND") && args.size() == 1 && args[0].empty()) {
            ReplaceCall(tokens, i, close, "random()");
        } else if (tokens[i].IsWord("DATEADD") && args.size() == 3) {
            const std::string unit = IntervalUnit(args[0]);
            if (unit.empty())
                continue;
            ReplaceCall(tokens, i, close,
                        "(CAST(" + Inner(args[2]) + " AS timestamp) + (" + Inner(args[1]) + ") * interval '1 " + unit +
                            "')");
        } else if (tokens[i].IsWord("CONVERT") && args.size() == 2 && args[0] == "datetime" &&
                   StartsWithDayOne(args[1])) {
            // The first day of a month, built as dd/mm/yyyy text.
            ReplaceCall(tokens, i, close, "CAST(to_timestamp(" + Inner(args[1]) + ", 'DD/MM/YYYY') AS timestamp)");
        }
    }
}

}  // namespace tsql
