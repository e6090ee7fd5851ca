// CONVERT( type, value, style ) for the date styles the system writes:
// 104 (dd.mm.yyyy), 109 (mon dd yyyy hh:mi:ss:mmmAM), and 4 (dd.mm.yy) and
// 108 (hh:mi:ss) of translated expressions, and 20 (yyyy-mm-dd hh:mi:ss) of
// the exchange packages' times.
#include "platform/tsql/rules.h"

namespace tsql {

namespace {

// The word at depth 0 before i that opens the clause i stands in (SET,
// SELECT, WHERE, ...); npos at the start of the text or of a parenthesis.
size_t ClauseWord(const Tokens& tokens, size_t i)
{
    int depth = 0;
    for (size_t k = i; k-- > 0;) {
        if (tokens[k].IsPunct(')'))
            ++depth;
        else if (tokens[k].IsPunct('(') && --depth < 0)
            return std::string::npos;
        else if (depth == 0 && (tokens[k].IsWord("SET") || tokens[k].IsWord("SELECT") || tokens[k].IsWord("WHERE") ||
                                tokens[k].IsWord("FROM") || tokens[k].IsWord("VALUES") || tokens[k].IsWord("ON") ||
                                tokens[k].IsWord("AND") || tokens[k].IsWord("OR") || tokens[k].IsPunct(';')))
            return k;
    }
    return std::string::npos;
}

// Whether the value at i is written into a column: "SET column = value" of
// an UPDATE, or an item of the SELECT list of an INSERT INTO t (...) SELECT.
// SQL Server reads the text back into the column's datetime there.
bool IsWrittenBack(const Tokens& tokens, size_t i)
{
    const size_t prev = PrevSolid(tokens, i);
    if (prev == std::string::npos)
        return false;
    if (tokens[prev].IsPunct('=')) {
        const size_t clause = ClauseWord(tokens, prev);
        return clause != std::string::npos && tokens[clause].IsWord("SET");
    }
    if (!tokens[prev].IsPunct(',') && !tokens[prev].IsWord("SELECT"))
        return false;
    const size_t select = ClauseWord(tokens, i);
    if (select == std::string::npos || !tokens[select].IsWord("SELECT"))
        return false;
    const size_t close = PrevSolid(tokens, select);
    if (close == std::string::npos || !tokens[close].IsPunct(')'))
        return false;
    // Back to the '(' of the column list, then "INSERT INTO name".
    int depth = 0;
    size_t open = close;
    for (size_t k = close + 1; k-- > 0;) {
        if (tokens[k].IsPunct(')'))
            ++depth;
        else if (tokens[k].IsPunct('(') && --depth == 0) {
            open = k;
            break;
        }
    }
    const size_t name = PrevSolid(tokens, open);
    const size_t into = name == std::string::npos ? name : PrevSolid(tokens, name);
    return into != std::string::npos && tokens[into].IsWord("INTO");
}

}  // namespace

void RenderConvertStyle(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        size_t open = 0, close = 0;
        if (!CallAt(tokens, i, "CONVERT", &open, &close))
            continue;
        const std::vector<std::string> args = CallArguments(tokens, open, close);
        if (args.size() == 3 && (args[2] == "4" || args[2] == "108" || args[2] == "20")) {
            const char* layout = args[2] == "4" ? "DD.MM.YY" : args[2] == "20" ? "YYYY-MM-DD HH24:MI:SS" : "HH24:MI:SS";
            ReplaceCall(tokens, i, close, "CAST(to_char(" + args[1] + ", '" + layout + "') AS " + args[0] + ")");
            continue;
        }
        if (args.size() != 3 || (args[2] != "104" && args[2] != "109"))
            continue;  // other styles are not among our shapes
        const std::string& type = args[0];
        const std::string& value = args[1];
        const std::string& style = args[2];
        const bool day = style == "104";
        std::string out;
        if (IsWrittenBack(tokens, i)) {
            // The text would be parsed back at once: the day, or the value.
            out = day ? "CAST(CAST(" + value + " AS date) AS timestamp)" : "CAST(" + value + " AS timestamp(3))";
        } else {
            out = "CAST(to_char(" + value + ", '" + (day ? "DD.MM.YYYY" : "Mon DD YYYY HH12:MI:SS:MSAM") + "') AS " +
                  type + ")";
        }
        ReplaceCall(tokens, i, close, out);
    }
}

}  // namespace tsql
