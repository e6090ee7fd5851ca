/*
 * Cuts SQL text into tokens in one pass from left to right and joins them back into text. Blanks
 * and comments are kept as tokens too, so joining an untouched list gives the input back byte for
 * byte. Tokenize picks a token's kind from its first one or two characters, then extends it as far
 * as that kind allows. NextSolid and PrevSolid let callers walk the list without stopping at
 * blanks.
 */
#include "platform/tsql/lexer.h"
#include <cctype>

namespace tsql {

namespace {

// Bytes from 0x80 up count as word characters, so names with non-ASCII letters stay in one token.
bool IsWordChar(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '@' ||
           c == '#' || c == '$' || c >= 0x80;
}

bool IsSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// End of a quoted token that starts at i with `open` and ends with `close`; a
// doubled closing character stands for itself. An unclosed token runs to the end.
size_t QuotedEnd(std::string_view s, size_t i, char close)
{
    size_t j = i + 1;
    while (j < s.size()) {
        if (s[j] == close) {
            // For 'it''s' at 0, the quote at 3 is followed by another at 4, so the scan goes on
            // from 5 and returns 7, just past the quote at 6.
            if (j + 1 < s.size() && s[j + 1] == close) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return s.size();
}

}  // namespace

Tokens Tokenize(std::string_view s)
{
    Tokens out;
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Starting past i makes every token at least one character long, so the loop always moves
        // on.
        size_t j = i + 1;
        TokenKind kind = TokenKind::Punct;
        if (IsSpace(c)) {
            while (j < s.size() && IsSpace(static_cast<unsigned char>(s[j])))
                ++j;
            kind = TokenKind::Space;
        } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            while (j < s.size() && s[j] != '\r' && s[j] != '\n')
                ++j;
            kind = TokenKind::Comment;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const size_t end = s.find("*/", i + 2);
            j = end == std::string_view::npos ? s.size() : end + 2;
            kind = TokenKind::Comment;
        } else if (c == '\'') {
            j = QuotedEnd(s, i, '\'');
            kind = TokenKind::Literal;
        } else if (c == '"') {
            j = QuotedEnd(s, i, '"');
            kind = TokenKind::QuotedName;
        } else if (c == '[') {
            j = QuotedEnd(s, i, ']');
            // Tested before plain digits, which would split 0x1F into 0 and x1F.
            kind = TokenKind::BracketName;
        } else if (c == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
            j = i + 2;  // binary constant 0x...
            while (j < s.size() && std::isxdigit(static_cast<unsigned char>(s[j])))
                ++j;
            kind = TokenKind::Number;
        } else if (c >= '0' && c <= '9') {
            while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == '.'))
                ++j;
            kind = TokenKind::Number;
        } else if (IsWordChar(c)) {
            while (j < s.size() && IsWordChar(static_cast<unsigned char>(s[j])))
                ++j;
            kind = TokenKind::Word;
        }
        out.push_back(Token{kind, std::string(s.substr(i, j - i))});
        i = j;
    }
    return out;
}

std::string Join(const Tokens& tokens)
{
    std::string out;
    for (const Token& t : tokens)
        out += t.text;
    return out;
}

// An i already past the end comes back unchanged, so chained callers must test the result with >=
// tokens.size(), not ==.
size_t NextSolid(const Tokens& tokens, size_t i)
{
    while (i < tokens.size() && tokens[i].IsBlank())
        ++i;
    return i;
}

size_t PrevSolid(const Tokens& tokens, size_t i)
{
    while (i > 0) {
        // Stepping back before looking leaves i itself out, so tokens.size() is a valid start for
        // a search from the end.
        --i;
        if (!tokens[i].IsBlank())
            return i;
    }
    return std::string::npos;
}

}  // namespace tsql
