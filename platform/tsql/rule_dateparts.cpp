// DATEDIFF in minutes and hours, and DATEPART of the parts of a date-time
// that do not depend on session settings.
#include <string>
#include <vector>

#include "platform/tsql/rules.h"

namespace tsql {

namespace {

std::string Folded(const std::string& s)
{
    std::string out;
    for (const char c : s)
        out += FoldCase(c);
    return out;
}

// The PostgreSQL field of a T-SQL date part and its length in seconds
// (0: not counted by DATEDIFF here); "" for parts that are not our shapes.
struct Part {
    const char* field;
    int seconds;
};

Part PartOf(const std::string& unit)
{
    const std::string u = Folded(unit);
    if (u == "minute" || u == "mi" || u == "n")
        return {"minute", 60};
    if (u == "hour" || u == "hh")
        return {"hour", 3600};
    if (u == "second" || u == "ss" || u == "s")
        return {"second", 1};
    if (u == "day" || u == "dd" || u == "d")
        return {"day", 0};
    if (u == "month" || u == "mm" || u == "m")
        return {"month", 0};
    if (u == "year" || u == "yyyy" || u == "yy")
        return {"year", 0};
    if (u == "quarter" || u == "qq" || u == "q")
        return {"quarter", 0};
    return {"", 0};
}

}  // namespace

void RenderDateParts(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        const bool diff = tokens[i].IsWord("DATEDIFF");
        if (!diff && !tokens[i].IsWord("DATEPART"))
            continue;
        const size_t open = NextSolid(tokens, i + 1);
        if (open >= tokens.size() || !tokens[open].IsPunct('('))
            continue;
        const size_t prev = PrevSolid(tokens, i);
        if (prev != std::string::npos && tokens[prev].IsPunct('.'))
            continue;
        const size_t close = MatchingClose(tokens, open);
        if (close >= tokens.size())
            continue;
        const std::vector<std::string> args = CallArguments(tokens, open, close);
        const Part part = args.empty() ? Part{"", 0} : PartOf(args[0]);
        if (diff) {
            // Boundaries crossed from a to b: both cut to the unit, the
            // difference counted in whole units.
            if (args.size() != 3 || part.seconds == 0)
                continue;  // days are the rule of their own
            const std::string unit = part.field;
            const auto cut = [&](const std::string& v) {
                return "EXTRACT(EPOCH FROM date_trunc('" + unit + "', CAST(" + v + " AS timestamp)))";
            };
            ReplaceCall(tokens, i, close,
                        "CAST((" + cut(args[2]) + " - " + cut(args[1]) + ") / " + std::to_string(part.seconds) +
                            " AS integer)");
            continue;
        }
        if (args.size() != 2 || part.field[0] == '\0')
            continue;  // week days and the like depend on DATEFIRST
        ReplaceCall(tokens, i, close,
                    "CAST(EXTRACT(" + std::string(part.field) + " FROM CAST(" + args[1] +
                        " AS timestamp)) AS integer)");
    }
}

}  // namespace tsql
