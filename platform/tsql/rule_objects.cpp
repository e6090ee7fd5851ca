// Shapes of the accounting statements: OBJECT_ID, the database of a
// statement (USE, db..table).
#include "platform/tsql/rules.h"

namespace tsql {

namespace {

std::string Lower(std::string_view text)
{
    std::string out;
    for (const char c : text)
        out += FoldCase(c);
    return out;
}

// A quoted name's text without its quotes (doubled quotes made single);
// a plain word as it is.
std::string NameText(const Token& t)
{
    if (t.kind != TokenKind::QuotedName || t.text.size() < 2)
        return t.text;
    std::string out;
    for (size_t i = 1; i + 1 < t.text.size(); ++i) {
        out += t.text[i];
        if (t.text[i] == '"')
            ++i;
    }
    return out;
}

// The text between apostrophes of a literal with apostrophes doubled.
std::string Literal(const std::string& text)
{
    std::string out = "'";
    for (const char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out + "'";
}

bool IsName(const Token& t)
{
    return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName;
}

}  // namespace

void RenderObjectId(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].IsWord("OBJECT_ID"))
            continue;
        const size_t open = NextSolid(tokens, i + 1);
        const size_t name = open < tokens.size() ? NextSolid(tokens, open + 1) : open;
        const size_t close = name < tokens.size() ? NextSolid(tokens, name + 1) : name;
        if (close >= tokens.size() || !tokens[open].IsPunct('(') || tokens[name].kind != TokenKind::Literal ||
            !tokens[close].IsPunct(')') || tokens[name].text.size() < 2)
            continue;
        // 'tempdb..#name' is the connection's temporary table #name.
        std::string text = tokens[name].text.substr(1, tokens[name].text.size() - 2);
        const std::string tempdb = "tempdb..";
        std::string target;
        if (Lower(text.substr(0, tempdb.size())) == tempdb && text.size() > tempdb.size() + 1 &&
            text[tempdb.size()] == '#')
            target = "pg_temp.\"" + Lower(text.substr(tempdb.size())) + "\"";
        else
            target = text;
        // The literal's text keeps its doubled apostrophes.
        ReplaceCall(tokens, i, close, "to_regclass('" + target + "')");
    }
}

void RenderDatabases(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        // db..table: the table of the database's default schema.
        if (i + 3 < tokens.size() && IsName(tokens[i]) && tokens[i + 1].IsPunct('.') && tokens[i + 2].IsPunct('.') &&
            IsName(tokens[i + 3])) {
            tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(i + 2), Token{TokenKind::Word, "dbo"});
            continue;
        }
        // USE name: a connection to this server stays in its database, so
        // USE of that database does nothing and USE of another one fails.
        if (!tokens[i].IsWord("USE") || !StartsStatement(tokens, i))
            continue;
        const size_t name = NextSolid(tokens, i + 1);
        if (name >= tokens.size() || !IsName(tokens[name]))
            continue;
        const std::string database = Literal(NameText(tokens[name]));
        const size_t next = NextSolid(tokens, name + 1);
        const bool separate = next < tokens.size() && !tokens[next].IsPunct(';');
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i),
                     tokens.begin() + static_cast<std::ptrdiff_t>(name + 1));
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(i),
                      Token{TokenKind::Word, "DO $tavro$ BEGIN IF lower(current_database()) <> lower(" + database +
                                                 ") THEN RAISE EXCEPTION 'USE %: this connection cannot change its "
                                                 "database (%)', " +
                                                 database + ", current_database(); END IF; END $tavro$" +
                                                 (separate ? ";" : "")});
    }
}

}  // namespace tsql
