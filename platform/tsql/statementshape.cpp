#include "platform/tsql/statementshape.h"

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/tsql/pglex.h"

using namespace std::string_view_literals;

namespace tsql {

namespace statementshape {
namespace {

using namespace pglex;

enum class Kind { Space, Comment, Word, Name, Text, Number, Param, Body, Semicolon, Punct, Unclosed };

struct Lexeme {
    Kind kind;
    size_t begin, end;
};

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// The lexeme that starts at i.
Lexeme Next(std::string_view s, size_t i)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t j = i + 1;
    if (IsSpace(c)) {
        while (j < s.size() && IsSpace(static_cast<unsigned char>(s[j])))
            ++j;
        return {Kind::Space, i, j};
    }
    if (c == '-' && j < s.size() && s[j] == '-') {
        const size_t end = s.find('\n', j);
        return {Kind::Comment, i, end == std::string_view::npos ? s.size() : end + 1};
    }
    if (c == '/' && j < s.size() && s[j] == '*') {
        const size_t end = BlockCommentEnd(s, i);
        return end == std::string_view::npos ? Lexeme{Kind::Unclosed, i, s.size()} : Lexeme{Kind::Comment, i, end};
    }
    if (c == '\'' || c == '"') {
        const size_t end = QuotedEnd(s, i);
        if (end != std::string_view::npos)
            return {c == '\'' ? Kind::Text : Kind::Name, i, end};
        return {Kind::Unclosed, i, s.size()};
    }
    if (c == '$') {
        if (j < s.size() && IsDigit(static_cast<unsigned char>(s[j]))) {
            while (j < s.size() && IsDigit(static_cast<unsigned char>(s[j])))
                ++j;
            return {Kind::Param, i, j};
        }
        const size_t tagEnd = DollarTagEnd(s, i);
        if (tagEnd == std::string_view::npos)
            return {Kind::Punct, i, j};
        const size_t close = s.find(s.substr(i, tagEnd - i), tagEnd);
        if (close == std::string_view::npos)
            return {Kind::Unclosed, i, s.size()};
        return {Kind::Body, i, close + (tagEnd - i)};
    }
    if (IsDigit(c) || (c == '.' && j < s.size() && IsDigit(static_cast<unsigned char>(s[j])))) {
        j = i;
        while (j < s.size() && IsDigit(static_cast<unsigned char>(s[j])))
            ++j;
        if (j < s.size() && s[j] == '.' && !(j + 1 < s.size() && s[j + 1] == '.')) {
            ++j;
            while (j < s.size() && IsDigit(static_cast<unsigned char>(s[j])))
                ++j;
        }
        if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
            size_t k = j + 1;
            if (k < s.size() && (s[k] == '+' || s[k] == '-'))
                ++k;
            if (k < s.size() && IsDigit(static_cast<unsigned char>(s[k]))) {
                while (k < s.size() && IsDigit(static_cast<unsigned char>(s[k])))
                    ++k;
                j = k;
            }
        }
        return {Kind::Number, i, j};
    }
    if (IsIdentStart(c)) {
        while (j < s.size() && IsIdentChar(static_cast<unsigned char>(s[j])))
            ++j;
        return {Kind::Word, i, j};
    }
    return {c == ';' ? Kind::Semicolon : Kind::Punct, i, j};
}

bool Lex(std::string_view s, std::vector<Lexeme>& out)
{
    for (size_t i = 0; i < s.size();) {
        const Lexeme l = Next(s, i);
        if (l.kind == Kind::Unclosed)
            return false;
        out.push_back(l);
        i = l.end;
    }
    return true;
}

bool IsWord(std::string_view s, const Lexeme& l, std::string_view word)
{
    if (l.kind != Kind::Word || l.end - l.begin != word.size())
        return false;
    for (size_t k = 0; k < word.size(); ++k) {
        char c = s[l.begin + k];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != word[k])
            return false;
    }
    return true;
}

bool IsAnyWord(std::string_view s, const Lexeme& l, std::initializer_list<std::string_view> words)
{
    for (std::string_view w : words)
        if (IsWord(s, l, w))
            return true;
    return false;
}

// Whether a text literal after the lexeme before it (solid, or none) is a
// value of an expression: after an operator, an opening bracket, a comma or
// a word of the expression grammar. After a type name ("DATE 'x'") it is
// part of a typed constant and stays.
bool TakesTextValue(std::string_view s, const Lexeme* before)
{
    if (!before)
        return false;
    if (before->kind == Kind::Punct)
        return std::string_view("(,=<>+-*/|%[!~^&#@").find(s[before->begin]) != std::string_view::npos;
    return IsAnyWord(s, *before,
                     {"SELECT"sv, "WHERE"sv, "AND"sv, "OR"sv, "NOT"sv, "THEN"sv, "ELSE"sv, "WHEN"sv, "LIKE"sv,
                      "ILIKE"sv, "IN"sv, "IS"sv, "BETWEEN"sv, "CASE"sv, "LIMIT"sv, "OFFSET"sv, "RETURNING"sv,
                      "ESCAPE"sv, "TO"sv});
}

// The parameter type of a number as the server types its literal: an
// integer of the integer range, or a decimal; empty for any other.
std::string_view NumberType(std::string_view number)
{
    if (number.find_first_of(".eE") != std::string_view::npos)
        return "numeric";
    size_t first = number.find_first_not_of('0');
    const std::string_view digits = first == std::string_view::npos ? "0"sv : number.substr(first);
    if (digits.size() < 10 || (digits.size() == 10 && digits <= "2147483647"))
        return "integer";
    return {};
}

// The parameter type of a number lexeme; empty when it stays (out of
// range, or stuck to a name, a dot or a quote).
std::string_view NumberParameter(std::string_view s, const Lexeme& l)
{
    const bool stuck =
        (l.begin > 0 && (s[l.begin - 1] == '.' || IsIdentChar(static_cast<unsigned char>(s[l.begin - 1])))) ||
        (l.end < s.size() &&
         (IsIdentChar(static_cast<unsigned char>(s[l.end])) || s[l.end] == '.' || s[l.end] == '\''));
    return stuck ? std::string_view() : NumberType(s.substr(l.begin, l.end - l.begin));
}

// The index of the next lexeme from k that is neither blank nor a comment.
size_t NextSolid(const std::vector<Lexeme>& lexemes, size_t k)
{
    while (k < lexemes.size() && (lexemes[k].kind == Kind::Space || lexemes[k].kind == Kind::Comment))
        ++k;
    return k;
}

bool IsPunct(std::string_view s, const std::vector<Lexeme>& lexemes, size_t k, char c)
{
    return k < lexemes.size() && lexemes[k].kind == Kind::Punct && s[lexemes[k].begin] == c;
}

bool IsNamePart(const std::vector<Lexeme>& lexemes, size_t k)
{
    return k < lexemes.size() && (lexemes[k].kind == Kind::Word || lexemes[k].kind == Kind::Name);
}

// INSERT INTO t ( columns ) VALUES ( values ) at k: each value that is one
// text literal alone gets the type of its column, "t.column%TYPE".
void TypeInsertedTexts(std::string_view s, const std::vector<Lexeme>& lexemes, size_t k,
                       std::vector<std::string>& columnTypes)
{
    size_t at = NextSolid(lexemes, k + 1);
    if (at >= lexemes.size() || !IsWord(s, lexemes[at], "INTO"))
        return;
    at = NextSolid(lexemes, at + 1);
    if (!IsNamePart(lexemes, at))
        return;
    const size_t tableBegin = lexemes[at].begin;
    size_t tableEnd = lexemes[at].end;
    at = NextSolid(lexemes, at + 1);
    while (IsPunct(s, lexemes, at, '.')) {
        at = NextSolid(lexemes, at + 1);
        if (!IsNamePart(lexemes, at))
            return;
        tableEnd = lexemes[at].end;
        at = NextSolid(lexemes, at + 1);
    }
    if (!IsPunct(s, lexemes, at, '('))
        return;
    std::vector<std::string_view> columns;
    for (;;) {
        at = NextSolid(lexemes, at + 1);
        if (!IsNamePart(lexemes, at))
            return;
        columns.push_back(s.substr(lexemes[at].begin, lexemes[at].end - lexemes[at].begin));
        at = NextSolid(lexemes, at + 1);
        if (IsPunct(s, lexemes, at, ')'))
            break;
        if (!IsPunct(s, lexemes, at, ','))
            return;
    }
    at = NextSolid(lexemes, at + 1);
    if (at >= lexemes.size() || !IsWord(s, lexemes[at], "VALUES"))
        return;
    at = NextSolid(lexemes, at + 1);
    if (!IsPunct(s, lexemes, at, '('))
        return;
    const std::string table(s.substr(tableBegin, tableEnd - tableBegin));
    for (size_t column = 0;; ++column) {
        const size_t value = NextSolid(lexemes, at + 1);
        size_t after = value;
        int depth = 0;
        size_t solids = 0;
        for (; after < lexemes.size(); after = NextSolid(lexemes, after + 1)) {
            if (depth == 0 && (IsPunct(s, lexemes, after, ',') || IsPunct(s, lexemes, after, ')')))
                break;
            if (IsPunct(s, lexemes, after, '('))
                ++depth;
            else if (IsPunct(s, lexemes, after, ')'))
                --depth;
            ++solids;
        }
        if (after >= lexemes.size() || column >= columns.size())
            return;
        const Lexeme& l = lexemes[value];
        if (solids == 1 && l.kind == Kind::Text &&
            !(l.begin > 0 && IsIdentChar(static_cast<unsigned char>(s[l.begin - 1]))))
            columnTypes[value] = table + "." + std::string(columns[column]) + "%TYPE";
        if (IsPunct(s, lexemes, after, ')'))
            return;
        at = after;
    }
}

// The literal l of s taken out as the next parameter of shape, of type;
// the text up to it copied (copied: how far s is copied).
void TakeOut(std::string_view s, const Lexeme& l, std::string type, PgShape& shape, size_t& copied)
{
    shape.text.append(s.substr(copied, l.begin - copied));
    shape.types.push_back(std::move(type));
    shape.arguments.emplace_back(s.substr(l.begin, l.end - l.begin));
    shape.text += "$" + std::to_string(shape.types.size());
    copied = l.end;
}

}  // namespace
}  // namespace statementshape

std::vector<std::string_view> SplitPostgres(std::string_view text)
{
    using namespace statementshape;
    std::vector<Lexeme> lexemes;
    std::vector<std::string_view> statements;
    if (!Lex(text, lexemes))
        return statements;
    size_t from = 0;  // the statement's first solid lexeme
    bool solid = false;
    size_t start = 0, end = 0;
    const auto close = [&] {
        if (solid)
            statements.push_back(text.substr(start, end - start));
        solid = false;
    };
    for (; from < lexemes.size(); ++from) {
        const Lexeme& l = lexemes[from];
        if (l.kind == Kind::Semicolon) {
            close();
            continue;
        }
        if (l.kind == Kind::Space || l.kind == Kind::Comment)
            continue;
        if (!solid) {
            solid = true;
            start = l.begin;
        }
        end = l.end;
    }
    close();
    return statements;
}

bool ShapePostgres(std::string_view s, PgShape& shape)
{
    using namespace statementshape;
    shape = PgShape{};
    std::vector<Lexeme> lexemes;
    if (!Lex(s, lexemes))
        return false;
    const Lexeme* first = nullptr;
    const Lexeme* second = nullptr;
    for (const Lexeme& l : lexemes) {
        switch (l.kind) {
        case Kind::Param:
        case Kind::Body:
        case Kind::Semicolon: return false;
        case Kind::Space:
        case Kind::Comment: continue;
        default: break;
        }
        if (!first) {
            first = &l;
        } else if (!second) {
            second = &l;
        }
        // A number or text may name a column by its position, or be refused
        // as a constant, where a parameter would be taken as a value; and a
        // SELECT ... INTO makes a table.
        if (IsAnyWord(s, l, {"ORDER"sv, "GROUP"sv, "DISTINCT"sv}) ||
            (IsWord(s, l, "INTO") && !(&l == second && IsWord(s, *first, "INSERT"))))
            return false;
    }
    if (!first || !IsAnyWord(s, *first, {"SELECT"sv, "INSERT"sv, "UPDATE"sv, "DELETE"sv}))
        return false;
    const Lexeme* before = nullptr;
    size_t copied = 0;
    for (size_t k = 0; k < lexemes.size(); ++k) {
        const Lexeme& l = lexemes[k];
        if (l.kind == Kind::Space || l.kind == Kind::Comment)
            continue;
        std::string_view type;
        if (l.kind == Kind::Text) {
            // Nothing may stick to it before: E'...', U&'...' and the like.
            const bool prefixed = l.begin > 0 && IsIdentChar(static_cast<unsigned char>(s[l.begin - 1]));
            if (!prefixed && TakesTextValue(s, before))
                type = "unknown";
        } else if (l.kind == Kind::Number) {
            type = NumberParameter(s, l);
        }
        before = &l;
        if (type.empty())
            continue;
        TakeOut(s, l, std::string(type), shape, copied);
    }
    shape.text.append(s.substr(copied));
    return true;
}

bool ShapeBlock(std::string_view statement, PgShape& shape, std::string& tag)
{
    using namespace statementshape;
    shape = PgShape{};
    // Most statements are no block: told by their first word before any lexing.
    size_t first = 0;
    while (first < statement.size() && IsSpace(static_cast<unsigned char>(statement[first])))
        ++first;
    if (statement.size() < first + 3 || (statement[first] != 'D' && statement[first] != 'd') ||
        (statement[first + 1] != 'O' && statement[first + 1] != 'o') ||
        IsIdentChar(static_cast<unsigned char>(statement[first + 2])))
        return false;
    std::vector<Lexeme> outer;
    if (!Lex(statement, outer))
        return false;
    const size_t doAt = NextSolid(outer, 0);
    const size_t bodyAt = NextSolid(outer, doAt + 1);
    if (bodyAt >= outer.size() || !IsWord(statement, outer[doAt], "DO") || outer[bodyAt].kind != Kind::Body ||
        NextSolid(outer, bodyAt + 1) < outer.size())
        return false;
    const Lexeme& body = outer[bodyAt];
    const size_t tagEnd = DollarTagEnd(statement, body.begin);
    tag.assign(statement.substr(body.begin, tagEnd - body.begin));
    const std::string_view s = statement.substr(tagEnd, body.end - tag.size() - tagEnd);
    std::vector<Lexeme> lexemes;
    if (!Lex(s, lexemes))
        return false;
    size_t begin = lexemes.size();
    for (size_t k = 0; k < lexemes.size(); ++k) {
        const Lexeme& l = lexemes[k];
        // Positions, parameters, inner bodies and transaction control keep
        // the block as written.
        if (l.kind == Kind::Param || l.kind == Kind::Body ||
            IsAnyWord(s, l, {"ORDER"sv, "GROUP"sv, "DISTINCT"sv, "COMMIT"sv, "ROLLBACK"sv}))
            return false;
        if (begin == lexemes.size() && IsWord(s, l, "BEGIN"))
            begin = k;
    }
    if (begin == lexemes.size())
        return false;
    // Numbers of the declarations (type lengths) stay. A text inserted into
    // a column reaches the function as text and is assigned, right before
    // its INSERT, to a variable of the column's type: converted only when
    // the INSERT runs, as the literal was.
    std::vector<std::string> types(lexemes.size()), columnTypes(lexemes.size());
    std::vector<size_t> owner(lexemes.size(), lexemes.size());  // the INSERT of an inserted text
    for (size_t k = begin + 1; k < lexemes.size(); ++k) {
        if (lexemes[k].kind == Kind::Number) {
            types[k] = NumberParameter(s, lexemes[k]);
            continue;
        }
        if (!IsWord(s, lexemes[k], "INSERT"))
            continue;
        size_t before = k;
        while (before-- > 0 && (lexemes[before].kind == Kind::Space || lexemes[before].kind == Kind::Comment)) {
        }
        // Only an INSERT that is a statement of its own takes assignments before it.
        if (before < k && (lexemes[before].kind == Kind::Semicolon ||
                           IsAnyWord(s, lexemes[before], {"THEN"sv, "ELSE"sv, "BEGIN"sv, "LOOP"sv}))) {
            const size_t from = k;
            TypeInsertedTexts(s, lexemes, k, columnTypes);
            for (size_t v = from; v < lexemes.size(); ++v)
                if (!columnTypes[v].empty() && owner[v] == lexemes.size() && types[v].empty()) {
                    types[v] = "text";
                    owner[v] = from;
                }
        }
    }
    const bool declares = [&] {
        for (size_t k = 0; k < begin; ++k)
            if (IsWord(s, lexemes[k], "DECLARE"))
                return true;
        return false;
    }();
    std::string declarations = declares ? "" : "DECLARE ";
    std::vector<std::string> assignments(lexemes.size());
    size_t copied = 0;
    std::string text;
    for (size_t k = begin + 1; k < lexemes.size(); ++k) {
        if (types[k].empty())
            continue;
        const Lexeme& l = lexemes[k];
        shape.types.push_back(types[k]);
        shape.arguments.emplace_back(s.substr(l.begin, l.end - l.begin));
        const std::string parameter = "$" + std::to_string(shape.types.size());
        std::string replacement = parameter;
        if (owner[k] < lexemes.size()) {
            replacement = "tavro_arg" + std::to_string(shape.types.size());
            declarations += replacement + " " + columnTypes[k] + "; ";
            assignments[owner[k]] += replacement + " := " + parameter + "; ";
        }
        columnTypes[k] = replacement;  // what stands in the body for the literal
    }
    for (size_t k = 0; k < lexemes.size(); ++k) {
        const Lexeme& l = lexemes[k];
        std::string_view insertBefore;
        if (k == begin && declarations.size() > (declares ? 0u : 8u))
            insertBefore = declarations;
        else if (!assignments[k].empty())
            insertBefore = assignments[k];
        if (!insertBefore.empty()) {
            text.append(s.substr(copied, l.begin - copied));
            text += insertBefore;
            copied = l.begin;
        }
        if (k > begin && !types[k].empty()) {
            text.append(s.substr(copied, l.begin - copied));
            text += columnTypes[k];
            copied = l.end;
        }
    }
    text.append(s.substr(copied));
    shape.text = std::move(text);
    return true;
}

}  // namespace tsql
