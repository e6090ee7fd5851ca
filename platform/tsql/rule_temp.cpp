#include <cctype>

#include "platform/tsql/rules.h"

namespace tsql {

namespace {

bool IsTempName(const Token& t)
{
    return t.kind == TokenKind::Word && t.text.size() > 1 && t.text[0] == '#';
}

// "##name": a table that the connections of several workers share. A TEMP
// table would be seen by its own session only, so it stays an ordinary
// table, which its owner drops.
bool IsSharedName(const Token& t)
{
    return t.text.size() > 2 && t.text[1] == '#';
}

// The column list of a CREATE TABLE #name: datetime and bit as PostgreSQL
// has them, '' as a datetime default (SQL Server's base date), '' as a bit
// or integer default (0) and varchar(max) as text.
void RenderColumnTypes(Tokens& tokens, size_t open, size_t close)
{
    bool inDateTime = false;
    bool inNumber = false;
    for (size_t k = open + 1; k < close && k < tokens.size(); ++k) {
        Token& t = tokens[k];
        if (t.IsPunct(','))
            inDateTime = inNumber = false;
        if (t.IsWord("DATETIME")) {
            t.text = "timestamp";
            inDateTime = true;
        } else if (t.IsWord("BIT")) {
            t.text = "smallint";
            inNumber = true;
        } else if (t.IsWord("INT") || t.IsWord("INTEGER") || t.IsWord("SMALLINT") || t.IsWord("TINYINT")) {
            inNumber = true;
        } else if (inDateTime && t.kind == TokenKind::Literal && t.text == "''") {
            t.text = "'1900-01-01'";
        } else if (inNumber && t.kind == TokenKind::Literal && t.text == "''") {
            t = Token{TokenKind::Number, "0"};
        } else if (t.IsWord("VARCHAR")) {
            const size_t o = NextSolid(tokens, k + 1);
            const size_t m = o < close ? NextSolid(tokens, o + 1) : close;
            const size_t c = m < close ? NextSolid(tokens, m + 1) : close;
            if (c < close && tokens[o].IsPunct('(') && tokens[m].IsWord("MAX") && tokens[c].IsPunct(')')) {
                t.text = "text";
                tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(k + 1),
                             tokens.begin() + static_cast<std::ptrdiff_t>(c + 1));
                close -= c - k;
            }
        }
    }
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
            if (!IsSharedName(tokens[i]))
                tokens[before].text = "TEMP TABLE";
            const size_t open = NextSolid(tokens, i + 1);
            if (open < tokens.size() && tokens[open].IsPunct('('))
                RenderColumnTypes(tokens, open, MatchingClose(tokens, open));
        }
        if (before != std::string::npos && tokens[before].IsWord("INTO")) {
            // SELECT ... INTO #name makes the table (INSERT INTO fills one).
            if ((twoBefore == std::string::npos || !tokens[twoBefore].IsWord("INSERT")) && !IsSharedName(tokens[i])) {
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
