#include <cctype>

#include "platform/tsql/rules.h"

namespace tsql {

namespace {

bool IsTempName(const Token& t)
{
    return t.kind == TokenKind::Word && t.text.size() > 1 && t.text[0] == '#';
}

// 'dd/mm/yyyy  hh:mm:ss' (the listing's date form) -> 'yyyy-mm-dd hh:mm:ss'.
void RenderDayFirstDate(Token& t)
{
    const std::string& s = t.text;
    // '  dd/mm/yyyy  hh:mm:ss' with quotes: 2 + 10 + 2 + 8 = 22 characters.
    if (t.kind != TokenKind::Literal || s.size() != 22 || s[3] != '/' || s[6] != '/' || s[11] != ' ' || s[12] != ' ')
        return;
    for (size_t i : {1u, 2u, 4u, 5u, 7u, 8u, 9u, 10u})
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return;
    t.text = "'" + s.substr(7, 4) + "-" + s.substr(4, 2) + "-" + s.substr(1, 2) + " " + s.substr(13, 8) + "'";
}

}  // namespace

void RenderTempTables(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!IsTempName(tokens[i]))
            continue;
        const size_t before = PrevSolid(tokens, i);
        const size_t twoBefore = before == std::string::npos ? before : PrevSolid(tokens, before);
        if (twoBefore != std::string::npos && tokens[before].IsWord("TABLE") && tokens[twoBefore].IsWord("CREATE")) {
            tokens[before].text = "TEMP TABLE";
            const size_t open = NextSolid(tokens, i + 1);
            if (open < tokens.size() && tokens[open].IsPunct('(')) {
                const size_t close = MatchingClose(tokens, open);
                for (size_t k = open + 1; k < close && k < tokens.size(); ++k) {
                    if (tokens[k].IsWord("DATETIME"))
                        tokens[k].text = "timestamp";
                    else if (tokens[k].IsWord("BIT"))
                        tokens[k].text = "smallint";
                }
            }
        }
        if (before != std::string::npos && tokens[before].IsWord("INTO")) {
            // SELECT ... INTO #name makes the table (INSERT INTO fills one).
            if (twoBefore == std::string::npos || !tokens[twoBefore].IsWord("INSERT")) {
                tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(i),
                              {Token{TokenKind::Word, "TEMP"}, Token{TokenKind::Space, " "}});
                i += 2;
            }
            const size_t end = StatementEnd(tokens, i);
            for (size_t k = i + 1; k < end && k < tokens.size(); ++k)
                RenderDayFirstDate(tokens[k]);
        }
        std::string quoted = "\"";
        for (char c : tokens[i].text)
            quoted += FoldCase(c);
        quoted += '"';
        tokens[i].text = quoted;
        tokens[i].kind = TokenKind::QuotedName;
    }
}

}  // namespace tsql
