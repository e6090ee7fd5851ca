// Shapes of the node exchange's batches: column probes, CONVERT, the
// transaction-count tests and IF ... ELSE batches.
#include "platform/tsql/rules.h"

#include <cstdlib>

namespace tsql {

namespace {

void Erase(Tokens& tokens, size_t from, size_t to)
{
    tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(from), tokens.begin() + static_cast<std::ptrdiff_t>(to));
}

// After the solid token at i: the index past one ';' and its blanks.
size_t PastSemicolon(const Tokens& tokens, size_t i)
{
    size_t n = NextSolid(tokens, i + 1);
    if (n < tokens.size() && tokens[n].IsPunct(';'))
        ++n;
    while (n < tokens.size() && tokens[n].IsBlank())
        ++n;
    return n;
}

// "SET FMTONLY ON|OFF" at i: the index of the ON/OFF word, else npos.
size_t FormatOnlySwitch(const Tokens& tokens, size_t i, const char* value)
{
    if (!tokens[i].IsWord("SET"))
        return std::string::npos;
    const size_t o = NextSolid(tokens, i + 1);
    if (o >= tokens.size() || !tokens[o].IsWord("FMTONLY"))
        return std::string::npos;
    const size_t v = NextSolid(tokens, o + 1);
    return v < tokens.size() && tokens[v].IsWord(value) ? v : std::string::npos;
}

std::string Text(const Tokens& tokens, size_t from, size_t to)
{
    std::string out;
    for (size_t i = from; i < to && i < tokens.size(); ++i)
        out += tokens[i].text;
    return out;
}

// 'text' as the bytea of its bytes (doubled apostrophes made single), cut
// or filled with zero bytes to `size`.
std::string BinaryConstant(const std::string& literal, size_t size)
{
    std::string bytes;
    for (size_t k = 1; k + 1 < literal.size(); ++k) {
        bytes += literal[k];
        if (literal[k] == '\'' && k + 2 < literal.size() && literal[k + 1] == '\'')
            ++k;
    }
    bytes.resize(size, '\0');
    static const char kHex[] = "0123456789abcdef";
    std::string out = "'\\x";
    for (const char c : bytes) {
        out += kHex[static_cast<unsigned char>(c) >> 4];
        out += kHex[static_cast<unsigned char>(c) & 15];
    }
    return out + "'::bytea";
}

size_t SkipBlanksBack(const Tokens& tokens, size_t end, size_t floor)
{
    while (end > floor && tokens[end - 1].IsBlank())
        --end;
    return end;
}

// Where the statement beginning at start ends; the SET of an UPDATE is
// part of it.
size_t BranchEnd(const Tokens& tokens, size_t start)
{
    size_t from = start + 1;
    if (tokens[start].IsWord("UPDATE")) {
        for (size_t k = from; k < tokens.size(); ++k) {
            if (tokens[k].IsWord("SET")) {
                from = k + 1;
                break;
            }
            if (tokens[k].IsPunct(';'))
                break;
        }
    }
    return StatementEnd(tokens, from);
}

// A statement this renderer already turned into a block ends there.
bool IsRenderedBlock(const Token& t)
{
    const std::string end = "$tavro$;";
    return t.kind == TokenKind::Word && t.text.size() > end.size() &&
           t.text.compare(t.text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

void RenderFormatOnly(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        const size_t on = FormatOnlySwitch(tokens, i, "ON");
        if (on == std::string::npos)
            continue;
        const size_t query = PastSemicolon(tokens, on);
        if (query >= tokens.size() || !tokens[query].IsWord("SELECT"))
            continue;
        const size_t end = StatementEnd(tokens, query + 1);
        const size_t queryEnd = SkipBlanksBack(tokens, end, query);
        size_t off = end < tokens.size() && tokens[end].IsPunct(';') ? NextSolid(tokens, end + 1) : end;
        if (off >= tokens.size() || FormatOnlySwitch(tokens, off, "OFF") == std::string::npos)
            continue;
        const size_t offEnd = PastSemicolon(tokens, FormatOnlySwitch(tokens, off, "OFF"));
        const std::string probe = "SELECT * FROM (" + Text(tokens, query, queryEnd) + ") fmtonly WHERE 1 = 0";
        Erase(tokens, i, offEnd);
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(i), Token{TokenKind::Word, probe});
    }
}

void RenderConvert(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        size_t open = 0, close = 0;
        if (!CallAt(tokens, i, "CONVERT", &open, &close))
            continue;
        // The comma after the type, at the outer depth; a third argument
        // (a style) is not one of our shapes.
        size_t comma = tokens.size();
        int depth = 0;
        bool third = false;
        for (size_t k = open + 1; k < close; ++k) {
            if (tokens[k].IsPunct('('))
                ++depth;
            else if (tokens[k].IsPunct(')'))
                --depth;
            else if (depth == 0 && tokens[k].IsPunct(',')) {
                if (comma == tokens.size())
                    comma = k;
                else
                    third = true;
            }
        }
        if (comma == tokens.size() || third)
            continue;
        std::string type = Text(tokens, open + 1, comma);
        // bit is a bit string here; the schema keeps flags as small integers.
        std::string folded;
        for (const char c : type)
            if (c != ' ' && c != '\t')
                folded += FoldCase(c);
        if (folded == "bit")
            type = "smallint";
        std::string expression = Text(tokens, comma + 1, close);
        std::string rendered = "CAST(" + expression + " AS " + type + ")";
        // binary(n) and varbinary(n) are bytea; a text constant made
        // binary(n) is its bytes, cut or filled with zero bytes to n.
        if (folded.rfind("binary(", 0) == 0 || folded.rfind("varbinary(", 0) == 0) {
            rendered = "CAST(" + expression + " AS bytea)";
            const size_t literal = NextSolid(tokens, comma + 1);
            const int fixed = folded.rfind("binary(", 0) == 0 ? std::atoi(folded.c_str() + 7) : 0;
            if (fixed > 0 && fixed <= 8000 && literal < close && tokens[literal].kind == TokenKind::Literal &&
                NextSolid(tokens, literal + 1) == close)
                rendered = BinaryConstant(tokens[literal].text, static_cast<size_t>(fixed));
        }
        Erase(tokens, i, close + 1);
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(i), Token{TokenKind::Word, rendered});
    }
}

void RenderTranCount(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].IsWord("IF"))
            continue;
        const size_t count = NextSolid(tokens, i + 1);
        if (count >= tokens.size() || !tokens[count].IsWord("@@TRANCOUNT"))
            continue;
        const size_t greater = NextSolid(tokens, count + 1);
        const size_t zero = greater < tokens.size() ? NextSolid(tokens, greater + 1) : greater;
        const size_t verb = zero < tokens.size() ? NextSolid(tokens, zero + 1) : zero;
        if (verb >= tokens.size() || !tokens[greater].IsPunct('>') || tokens[zero].text != "0" ||
            !(tokens[verb].IsWord("COMMIT") || tokens[verb].IsWord("ROLLBACK")))
            continue;
        // COMMIT and ROLLBACK outside a transaction only warn on this server.
        size_t end = verb + 1;
        const size_t word = NextSolid(tokens, end);
        if (word < tokens.size() && (tokens[word].IsWord("TRANSACTION") || tokens[word].IsWord("TRAN")))
            end = word + 1;
        const std::string action = tokens[verb].IsWord("COMMIT") ? "COMMIT" : "ROLLBACK";
        Erase(tokens, i, end);
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(i), Token{TokenKind::Word, action});
    }
}

void RenderIfElse(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].IsWord("IF"))
            continue;
        // Only an IF that begins a statement: DROP TABLE IF EXISTS and the
        // like keep theirs.
        const size_t before = PrevSolid(tokens, i);
        if (before != std::string::npos && !tokens[before].IsPunct(';') && !IsRenderedBlock(tokens[before]))
            continue;
        // The condition runs up to the first statement word at depth 0.
        size_t then = i + 1;
        int depth = 0;
        for (; then < tokens.size(); ++then) {
            if (tokens[then].IsPunct('('))
                ++depth;
            else if (tokens[then].IsPunct(')'))
                --depth;
            else if (depth == 0 && (tokens[then].IsWord("INSERT") || tokens[then].IsWord("UPDATE") ||
                                    tokens[then].IsWord("DELETE") || tokens[then].IsWord("DROP")))
                break;
        }
        if (then >= tokens.size())
            continue;
        const size_t thenEnd = BranchEnd(tokens, then);
        size_t elseWord =
            thenEnd < tokens.size() && tokens[thenEnd].IsPunct(';') ? NextSolid(tokens, thenEnd + 1) : thenEnd;
        std::string body = "IF " + Text(tokens, NextSolid(tokens, i + 1), SkipBlanksBack(tokens, then, i + 1)) +
                           " THEN " + Text(tokens, then, SkipBlanksBack(tokens, thenEnd, then)) + ";";
        size_t end = thenEnd;
        if (elseWord < tokens.size() && tokens[elseWord].IsWord("ELSE")) {
            const size_t other = NextSolid(tokens, elseWord + 1);
            if (other >= tokens.size())
                continue;
            end = BranchEnd(tokens, other);
            body += " ELSE " + Text(tokens, other, SkipBlanksBack(tokens, end, other)) + ";";
        }
        if (end < tokens.size() && tokens[end].IsPunct(';'))
            ++end;
        Erase(tokens, i, end);
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(i),
                      Token{TokenKind::Word, "DO $tavro$ BEGIN " + body + " END IF; END $tavro$;"});
    }
}

}  // namespace tsql
