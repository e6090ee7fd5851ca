// Token stream of a T-SQL batch: enough structure for the rendering rules to
// recognise statement shapes, and a lossless way back to text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tsql {

enum class TokenKind {
    Space,        // blanks and line ends
    Comment,      // "-- ..." up to CR or LF, or "/* ... */"
    Literal,      // '...' (N'...' is a Word "N" followed by a Literal)
    QuotedName,   // "..."
    BracketName,  // [...]
    Word,         // names, keywords, @variables, #temporary names
    Number,       // 12, 3.5
    Punct,        // any other single character
};

struct Token {
    TokenKind kind;
    std::string text;  // exact source text of the token

    // Case-insensitive (ASCII); inline, as the rules ask it of nearly every token.
    bool IsWord(std::string_view upperWord) const
    {
        if (kind != TokenKind::Word || text.size() != upperWord.size())
            return false;
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            if (c != upperWord[i])
                return false;
        }
        return true;
    }
    bool IsPunct(char ch) const { return kind == TokenKind::Punct && text.size() == 1 && text[0] == ch; }
    bool IsBlank() const { return kind == TokenKind::Space || kind == TokenKind::Comment; }
};

using Tokens = std::vector<Token>;

Tokens Tokenize(std::string_view sql);
std::string Join(const Tokens& tokens);

// Index of the next token at or after i that is not blank; tokens.size() when none.
size_t NextSolid(const Tokens& tokens, size_t i);
// Index of the previous token before i that is not blank; npos when none.
size_t PrevSolid(const Tokens& tokens, size_t i);

}  // namespace tsql
