#include "platform/tsql/rules.h"

namespace tsql {

size_t MatchingClose(const Tokens& tokens, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < tokens.size(); ++i) {
        if (tokens[i].IsPunct('('))
            ++depth;
        else if (tokens[i].IsPunct(')') && --depth == 0)
            return i;
    }
    return tokens.size();
}

size_t ValuesListEnd(const Tokens& tokens, size_t open)
{
    size_t end = MatchingClose(tokens, open);
    while (end < tokens.size()) {
        const size_t comma = NextSolid(tokens, end + 1);
        if (comma >= tokens.size() || !tokens[comma].IsPunct(','))
            break;
        const size_t next = NextSolid(tokens, comma + 1);
        if (next >= tokens.size() || !tokens[next].IsPunct('('))
            break;
        end = MatchingClose(tokens, next);
    }
    return end;
}

namespace {

// The index of the top-level ',' between open and close; npos when there
// is none or more than one.
size_t SingleComma(const Tokens& tokens, size_t open, size_t close)
{
    int depth = 0;
    size_t found = std::string::npos;
    for (size_t i = open + 1; i < close; ++i) {
        if (tokens[i].IsPunct('('))
            ++depth;
        else if (tokens[i].IsPunct(')'))
            --depth;
        else if (depth == 0 && tokens[i].IsPunct(',')) {
            if (found != std::string::npos)
                return std::string::npos;
            found = i;
        }
    }
    return found;
}

Tokens Slice(const Tokens& tokens, size_t from, size_t to)
{
    return Tokens(tokens.begin() + static_cast<std::ptrdiff_t>(from), tokens.begin() + static_cast<std::ptrdiff_t>(to));
}

// The tokens between from and to without the blanks at either end.
Tokens TrimmedSlice(const Tokens& tokens, size_t from, size_t to)
{
    while (from < to && tokens[from].kind == TokenKind::Space)
        ++from;
    while (to > from && tokens[to - 1].kind == TokenKind::Space)
        --to;
    return Slice(tokens, from, to);
}

// Same word without regard to ASCII case.
bool SameWord(const Token& t, const std::string& word)
{
    if (t.kind != TokenKind::Word || t.text.size() != word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (FoldCase(t.text[i]) != FoldCase(word[i]))
            return false;
    return true;
}

Token Make(TokenKind kind, const char* text)
{
    return Token{kind, text};
}

// The end of the statement that starts at i: the ';' at depth 0 or the end.
size_t StatementStop(const Tokens& tokens, size_t i)
{
    int depth = 0;
    for (; i < tokens.size(); ++i) {
        if (tokens[i].IsPunct('('))
            ++depth;
        else if (tokens[i].IsPunct(')'))
            --depth;
        else if (depth == 0 && tokens[i].IsPunct(';'))
            return i;
    }
    return tokens.size();
}

}  // namespace

void RenderCharIndex(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        size_t open = 0, close = 0;
        if (!CallAt(tokens, i, "CHARINDEX", &open, &close))
            continue;
        const size_t comma = SingleComma(tokens, open, close);
        if (comma == std::string::npos)
            continue;  // the form with a start position stays as written
        Tokens call;
        call.push_back(Make(TokenKind::Word, "strpos"));
        call.push_back(Make(TokenKind::Punct, "("));
        const Tokens needle = TrimmedSlice(tokens, open + 1, comma);
        const Tokens haystack = TrimmedSlice(tokens, comma + 1, close);
        call.insert(call.end(), haystack.begin(), haystack.end());
        call.push_back(Make(TokenKind::Punct, ","));
        call.push_back(Make(TokenKind::Space, " "));
        call.insert(call.end(), needle.begin(), needle.end());
        call.push_back(Make(TokenKind::Punct, ")"));
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(i),
                     tokens.begin() + static_cast<std::ptrdiff_t>(close + 1));
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(i), call.begin(), call.end());
    }
}

void RenderOutputInserted(Tokens& tokens)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!tokens[i].IsWord("OUTPUT"))
            continue;
        const size_t table = NextSolid(tokens, i + 1);
        const size_t dot = NextSolid(tokens, table + 1);
        const size_t column = NextSolid(tokens, dot + 1);
        if (column >= tokens.size() || !tokens[table].IsWord("INSERTED") || !tokens[dot].IsPunct('.') ||
            tokens[column].kind != TokenKind::Word)
            continue;
        // The returned column, with its alias when one is given.
        Tokens returned = {Make(TokenKind::Space, " "), Make(TokenKind::Word, "RETURNING"), Make(TokenKind::Space, " "),
                           tokens[column]};
        size_t source = NextSolid(tokens, column + 1);
        if (source < tokens.size() && tokens[source].IsWord("AS")) {
            const size_t alias = NextSolid(tokens, source + 1);
            if (alias >= tokens.size() || tokens[alias].kind != TokenKind::Word)
                continue;
            returned.insert(returned.end(),
                            {Make(TokenKind::Space, " "), tokens[source], Make(TokenKind::Space, " "), tokens[alias]});
            source = NextSolid(tokens, alias + 1);
        }
        if (source >= tokens.size())
            continue;
        // INSERT ... OUTPUT INSERTED.c VALUES (...)[, (...)] -> INSERT ... VALUES (...)[, (...)] RETURNING c;
        // INSERT ... OUTPUT INSERTED.c SELECT ... -> INSERT ... SELECT ... RETURNING c;
        // UPDATE ... OUTPUT INSERTED.c WHERE ... -> UPDATE ... WHERE ... RETURNING c.
        size_t end;
        if (tokens[source].IsWord("VALUES")) {
            const size_t open = NextSolid(tokens, source + 1);
            if (open >= tokens.size() || !tokens[open].IsPunct('('))
                continue;
            end = ValuesListEnd(tokens, open);
            if (end >= tokens.size())
                continue;
            ++end;
        } else if (tokens[source].IsWord("SELECT") || tokens[source].IsWord("WHERE")) {
            end = StatementEnd(tokens, source + 1);
            while (end > source + 1 && tokens[end - 1].IsBlank())
                --end;
        } else {
            continue;
        }
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(end), returned.begin(), returned.end());
        size_t from = i;
        if (from > 0 && tokens[from - 1].kind == TokenKind::Space)
            --from;
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(from),
                     tokens.begin() + static_cast<std::ptrdiff_t>(source));
        if (from > 0 && tokens[from - 1].kind != TokenKind::Space)
            tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(from), Make(TokenKind::Space, " "));
    }
}

namespace {

// One declared variable: its name and type tokens, and its value once set.
struct DeclaredVariable {
    std::string name;
    Tokens type;
    Tokens value;
    bool set = false;
};

// The variables of "DECLARE @a type[, @b type ...]" up to `stop`; empty when
// the list is not of that shape.
std::vector<DeclaredVariable> ReadDeclarations(const Tokens& tokens, size_t from, size_t stop)
{
    std::vector<DeclaredVariable> out;
    size_t i = from;
    while (i < stop) {
        const size_t name = NextSolid(tokens, i);
        if (name >= stop || tokens[name].kind != TokenKind::Word || tokens[name].text.empty() ||
            tokens[name].text[0] != '@')
            return {};
        // The type runs to the comma at depth 0 or the end.
        int depth = 0;
        size_t j = name + 1;
        for (; j < stop; ++j) {
            if (tokens[j].IsPunct('('))
                ++depth;
            else if (tokens[j].IsPunct(')'))
                --depth;
            else if (depth == 0 && tokens[j].IsPunct(','))
                break;
        }
        DeclaredVariable v;
        v.name = tokens[name].text;
        v.type = TrimmedSlice(tokens, name + 1, j);
        if (v.type.empty())
            return {};
        out.push_back(std::move(v));
        i = j < stop ? j + 1 : stop;
    }
    return out;
}

DeclaredVariable* FindDeclared(std::vector<DeclaredVariable>& list, const Token& t)
{
    for (DeclaredVariable& v : list)
        if (SameWord(t, v.name))
            return &v;
    return nullptr;
}

// The tokens with every variable that has a value replaced by it.
Tokens SubstituteDeclared(const Tokens& tokens, std::vector<DeclaredVariable>& list)
{
    Tokens out;
    for (const Token& t : tokens) {
        const DeclaredVariable* v = FindDeclared(list, t);
        if (v && v->set)
            out.insert(out.end(), v->value.begin(), v->value.end());
        else
            out.push_back(t);
    }
    return out;
}

}  // namespace

void RenderDeclaredValues(Tokens& tokens)
{
    size_t start = NextSolid(tokens, 0);
    // DECLARE @v type[, @w type ...]; SELECT @v = expression; [SELECT @w =
    // expression;] statement using them.
    while (start < tokens.size() && tokens[start].IsWord("DECLARE")) {
        const size_t declEnd = StatementStop(tokens, start + 1);
        if (declEnd >= tokens.size())
            return;
        std::vector<DeclaredVariable> variables = ReadDeclarations(tokens, start + 1, declEnd);
        if (variables.empty())
            return;
        size_t next = declEnd + 1;
        // Each SELECT @v = expression sets one of them, in order; a value
        // may read the variables set before it.
        while (true) {
            const size_t select = NextSolid(tokens, next);
            const size_t target = NextSolid(tokens, select + 1);
            const size_t equals = NextSolid(tokens, target + 1);
            if (equals >= tokens.size() || !tokens[select].IsWord("SELECT") || !tokens[equals].IsPunct('='))
                break;
            DeclaredVariable* v = FindDeclared(variables, tokens[target]);
            if (!v || v->set)
                break;
            const size_t setEnd = StatementStop(tokens, equals + 1);
            if (setEnd >= tokens.size())
                break;
            const Tokens expression = SubstituteDeclared(Slice(tokens, equals + 1, setEnd), variables);
            // The value goes in wherever the variable is read: a sub-select
            // of the expression, cast to the declared type.
            Tokens value;
            value.push_back(Make(TokenKind::Punct, "("));
            value.push_back(Make(TokenKind::Word, "CAST"));
            value.push_back(Make(TokenKind::Punct, "("));
            value.push_back(Make(TokenKind::Punct, "("));
            value.insert(value.end(), expression.begin(), expression.end());
            value.push_back(Make(TokenKind::Punct, ")"));
            value.push_back(Make(TokenKind::Space, " "));
            value.push_back(Make(TokenKind::Word, "AS"));
            value.push_back(Make(TokenKind::Space, " "));
            value.insert(value.end(), v->type.begin(), v->type.end());
            value.push_back(Make(TokenKind::Punct, ")"));
            value.push_back(Make(TokenKind::Punct, ")"));
            v->value = std::move(value);
            v->set = true;
            next = setEnd + 1;
        }
        for (const DeclaredVariable& v : variables)
            if (!v.set)
                return;  // a variable without its value: left as written
        // Earlier rules may have joined a statement into one token (EXEC):
        // the rest is read again so that its variables are words.
        Tokens out = SubstituteDeclared(Tokenize(Join(Slice(tokens, next, tokens.size()))), variables);
        tokens = Tokens(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(start));
        const size_t first = NextSolid(out, 0);
        tokens.insert(tokens.end(), out.begin() + static_cast<std::ptrdiff_t>(first < out.size() ? first : 0),
                      out.end());
        start = NextSolid(tokens, start);
    }
}

}  // namespace tsql
