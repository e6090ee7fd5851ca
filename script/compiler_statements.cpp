// The statement compilers: each compiles the text behind its keyword into
// one statement token whose parts are sub-programs.
#include <cstring>
#include <memory>
#include <string>

#include "core/text/charclass.h"
#include "platform/kernel/trynew.h"
#include "script/compiler.h"
#include "script/langtables.h"
#include "script/scanner.h"

namespace {
// The parts of a statement under construction; freed unless handed over.
struct Parts {
    // The slot a part goes into is its meaning. IF: 0 condition, 1 body, 2 ELSE body. WHILE: 0
    // condition, 1 body. FOR: 0 condition, 1 body, 2 step, 3 initialisation. TRY: 1 body, 2
    // handler, 3 catch variable. FUNCTION: 1 body. PUBLIC and the simple keywords use slot 0.
    CEvalProgram* p[4] = {nullptr, nullptr, nullptr, nullptr};
    ~Parts()
    {
        // A slot that was handed over has been set to null, so on success this deletes nothing; on
        // an early return it frees the parts built so far.
        for (CEvalProgram* part : p)
            delete part;
    }
};

// Characters of blanks and comments at text, counting line breaks.
int32_t Skip(const char* text, int32_t* line)
{
    int32_t n = 0;
    SkipBlanksAndComments(text, n, line);
    return n;
}

// Case-insensitive match of an upper-case word at text, followed by a
// blank or "{".
bool WordAt(const char* text, const char* word)
{
    size_t n = std::strlen(word);
    for (size_t i = 0; i < n; ++i)
        if (ToUpperChar(static_cast<unsigned char>(text[i])) != word[i])
            return false;
    // The word must end here: "ELSE {" and "else x" match, "ELSEX" and "ELSE(" do not.
    return IsBlankChar(static_cast<unsigned char>(text[n])) || text[n] == '{';
}

// Adds the line breaks of the first n characters to line. CR LF counts once, at its LF, and a lone
// CR counts too: "a\r\nb\rc" adds 2. A CR in the last place counts without a look at the character
// behind it.
void CountLines(const char* text, int32_t n, int32_t* line)
{
    for (int32_t i = 0; i < n; ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= n || text[i + 1] != '\n')))
            ++*line;
}

// Room for parts copies of len characters.
size_t Room(int32_t len, int parts = 1)
{
    // One extra character per copy for the terminator: len 10 with two parts gives 22. The cast
    // comes first so that the arithmetic runs in size_t, not int32_t.
    return (static_cast<size_t>(len) + 1) * parts;
}
}  // namespace

// Adds the statement token, moves the four parts into it and links it. The parts change owner only
// once the token exists; on failure they stay in the caller's Parts, which frees them.
bool CEvalCompiler::AddStatement(CEvalProgram* program, Chain& chain, const char* text, int32_t id, int32_t offset,
                                 int32_t length, int32_t line, CEvalProgram* parts[4])
{
    int32_t index = program->AddToken(text, kTokKeyword, 0, 0, id, offset, length, line);
    if (index < 0)
        return Fail(kCompileNoMemory, offset, length);
    CEvalToken* token = program->GetToken(index);
    for (int i = 0; i < 4; ++i) {
        token->m_sub[i] = parts[i];
        // The token owns the part from here on; without the null the caller's Parts would delete
        // it a second time.
        parts[i] = nullptr;
    }
    Link(program, chain, index);
    return true;
}

bool CEvalCompiler::CompileCondition(const char* text, int32_t len, int32_t base, int32_t* line, const Keyword& keyword,
                                     CEvalProgram*& condition, int32_t& off)
{
    off = Skip(text, line);
    if (text[off] != '(')
        return Fail(kCompileKeyword, keyword.position, keyword.length);
    // Stays leased until the return because CompilePart reads the group from it; compiles nested
    // inside take further buffer levels.
    const Lease group(*this, Room(len));
    if (!group.Get())
        return Fail(kCompileNoMemory, keyword.position, keyword.length);
    const int32_t used = ExtractParenthesized(group.Get(), text + off);
    if (used == 0)
        return Fail(kCompileBracket, base + off, 1);
    int32_t partUsed = 0;
    // The base is the position just behind "(". For "IF (a)" at position 0, base is 2 and off is
    // 1, so the group starts at 4, where the "a" stands.
    if (!CompilePart(group.Get(), static_cast<int32_t>(std::strlen(group.Get())), base + off + 1, line, condition,
                     partUsed))
        return false;
    // Brackets without a token between them are an error; the reported span covers both brackets.
    if (!condition)
        return Fail(kCompileSyntax, base + off, used);
    off += used;
    return true;
}

int32_t CEvalCompiler::CompileIf(const char* text, int32_t len, CEvalProgram* program, Chain& chain, int32_t base,
                                 int32_t* line, const Keyword& keyword)
{
    Parts parts;
    int32_t off = 0;
    int32_t used = 0;
    if (!CompileCondition(text, len, base, line, keyword, parts.p[0], off))
        return -1;
    if (!CompilePart(text + off, len - off, base + off, line, parts.p[1], used))
        return -1;
    // Fail stores the error and the comma operator turns the result into -1, the failure value of
    // the statement compilers.
    if (!parts.p[1])
        return Fail(kCompileKeyword, keyword.position, keyword.length), -1;
    off += used;

    // ELSE followed by a blank or "{".
    int32_t peekLine = *line;
    // Looks ahead with a copy of the line counter. When no ELSE follows, off and line stay in
    // front of these blanks, so the caller can pass over them without counting their line breaks
    // twice.
    const int32_t q = off + Skip(text + off, &peekLine);
    // Five characters are the four letters and the blank or "{" that WordAt asks for.
    if (len - q >= 5 && WordAt(text + q, "ELSE")) {
        *line = peekLine;
        if (!CompilePart(text + q + 4, len - q - 4, base + q + 4, line, parts.p[2], used))
            return -1;
        if (!parts.p[2])
            return Fail(kCompileKeyword, base + q, 4), -1;
        off = q + 4 + used;
    }
    return AddStatement(program, chain, "IF", kKwIf, base, 2, keyword.line, parts.p) ? off : -1;
}

// Builds the same kKwIf token as CompileIf, with the three arguments in the slots of condition,
// body and ELSE body.
int32_t CEvalCompiler::CompileIif(const char* text, int32_t len, CEvalProgram* program, Chain& chain, int32_t base,
                                  int32_t* line, const Keyword& keyword)
{
    Parts parts;
    const int32_t off = Skip(text, line);
    if (text[off] != '(')
        return Fail(kCompileKeyword, keyword.position, keyword.length), -1;
    const Lease buffer(*this, Room(len, 2));
    if (!buffer.Get())
        return Fail(kCompileNoMemory, keyword.position, keyword.length), -1;
    char* group = buffer.Get();
    // One lease serves two copies: group takes the first len + 1 characters, argument the second.
    char* argument = group + len + 1;
    const int32_t used = ExtractParenthesized(group, text + off);
    if (used == 0)
        return Fail(kCompileBracket, base + off, 1), -1;

    // Exactly three arguments: condition, value when true, value when false.
    int32_t g = 0;
    for (int i = 0; i < 3; ++i) {
        int32_t start = 0;
        const int32_t argUsed = NextArgument(argument, group + g, &start);
        // The argument copy starts behind its leading blanks, so CompilePart never sees their line
        // breaks; they are counted here.
        CountLines(group + g, start, line);
        // An empty argument fails, and so does a first or second one that does not stop at a
        // comma: in "IIF(a, b)" the "b" runs to the end of the group.
        if (argument[0] == 0 || (i < 2 && group[g + argUsed] != ','))
            return Fail(kCompileKeyword, keyword.position, keyword.length), -1;
        int32_t partUsed = 0;
        // Adds up the way back to the full text. In "IIF(a, b, c)" at position 0, the second
        // argument has base 3, off 0, g 2 and start 1, which gives 3 + 0 + 1 + 2 + 1 = 7, the
        // position of "b".
        if (!CompilePart(argument, static_cast<int32_t>(std::strlen(argument)), base + off + 1 + g + start, line,
                         parts.p[i], partUsed))
            return -1;
        if (!parts.p[i])
            return Fail(kCompileKeyword, keyword.position, keyword.length), -1;
        // Steps over the comma. Behind the last argument g may lie past the terminator, but the
        // loop ends before it is used again.
        g += argUsed + 1;
    }
    return AddStatement(program, chain, "IF", kKwIf, base, 2, keyword.line, parts.p) ? off + used : -1;
}

int32_t CEvalCompiler::CompileWhile(const char* text, int32_t len, CEvalProgram* program, Chain& chain, int32_t base,
                                    int32_t* line, const Keyword& keyword)
{
    Parts parts;
    int32_t off = 0;
    int32_t used = 0;
    if (!CompileCondition(text, len, base, line, keyword, parts.p[0], off))
        return -1;
    if (!CompilePart(text + off, len - off, base + off, line, parts.p[1], used))
        return -1;
    if (!parts.p[1])
        return Fail(kCompileKeyword, keyword.position, keyword.length), -1;
    off += used;
    return AddStatement(program, chain, "WHILE", kKwWhile, base, 5, keyword.line, parts.p) ? off : -1;
}

int32_t CEvalCompiler::CompileFor(const char* text, int32_t len, CEvalProgram* program, Chain& chain, int32_t base,
                                  int32_t* line, const Keyword& keyword)
{
    Parts parts;
    int32_t off = Skip(text, line);
    if (text[off] != '(')
        return Fail(kCompileKeyword, keyword.position, keyword.length), -1;
    const Lease header(*this, Room(len));
    if (!header.Get())
        return Fail(kCompileNoMemory, keyword.position, keyword.length), -1;
    // ExtractParenthesized cannot serve here, since it returns 0 as soon as a ";" occurs.
    const int32_t used = ExtractForHeader(header.Get(), text + off);
    if (used == 0)
        return Fail(kCompileBracket, base + off, 1), -1;

    // Initialisation and condition each end with their ";"; the step may
    // be empty.
    const char* h = header.Get();
    const int32_t headerLen = static_cast<int32_t>(std::strlen(h));
    const int32_t headerBase = base + off + 1;
    int32_t at = 0;
    // The source order is initialisation, condition, step; the slots are 3, 0 and 2, so that
    // condition and body lie in slots 0 and 1 as for WHILE.
    const int order[3] = {3, 0, 2};
    for (int i = 0; i < 3; ++i) {
        int32_t partUsed = 0;
        if (!CompilePart(h + at, headerLen - at, headerBase + at, line, parts.p[order[i]], partUsed))
            return -1;
        at += partUsed;
        // With "i=0;i<3;i=i+1" at is 4 and then 8, each time just behind a ";". The test for
        // partUsed == 0 comes first and also keeps h[at - 1] from reading in front of the header.
        if (i < 2 && (partUsed == 0 || h[at - 1] != ';'))
            return Fail(kCompileKeyword, keyword.position, keyword.length), -1;
    }
    // Text left behind the step is an error, for example a fourth part.
    if (at < headerLen)
        return Fail(kCompileSyntax, headerBase + at, headerLen - at), -1;
    off += used;

    int32_t bodyUsed = 0;
    if (!CompilePart(text + off, len - off, base + off, line, parts.p[1], bodyUsed))
        return -1;
    if (!parts.p[1])
        return Fail(kCompileKeyword, keyword.position, keyword.length), -1;
    off += bodyUsed;
    return AddStatement(program, chain, "FOR", kKwFor, base, 5, keyword.line, parts.p) ? off : -1;
}

int32_t CEvalCompiler::CompileTry(const char* text, int32_t len, CEvalProgram* program, Chain& chain, int32_t base,
                                  int32_t* line, const Keyword& keyword)
{
    Parts parts;
    int32_t off = 0;
    // The body goes into slot 1; slot 0 stays null because TRY has no condition.
    if (!CompilePart(text, len, base, line, parts.p[1], off))
        return -1;
    if (!parts.p[1])
        return Fail(kCompileKeyword, keyword.position, keyword.length), -1;

    // CATCH or ИСКЛЮЧЕНИЕ opens the handler; any other word is left to
    // the caller.
    int32_t peekLine = *line;
    int32_t q = off + Skip(text + off, &peekLine);
    // Ten characters, the length of the longer word in a single-byte character set, and the
    // terminator.
    char word[11];
    int32_t n = 0;
    while (n < 10 && IsNameChar(static_cast<unsigned char>(text[q + n]))) {
        word[n] = ToUpperChar(static_cast<unsigned char>(text[q + n]));
        ++n;
    }
    word[n] = 0;
    // A name character behind the ten read means a longer word that merely begins like the handler
    // keyword. Without a handler the TRY token is still valid, with slot 2 null, and off stays in
    // front of the word.
    if (IsNameChar(static_cast<unsigned char>(text[q + n])) ||
        (std::strcmp(word, "CATCH") != 0 && std::strcmp(word, "ИСКЛЮЧЕНИЕ") != 0))
        return AddStatement(program, chain, "TRY", kKwTry, base, 3, keyword.line, parts.p) ? off : -1;
    *line = peekLine;
    q += n;

    // Optional "(" name ")": the catch variable.
    peekLine = *line;
    int32_t r = q + Skip(text + q, &peekLine);
    // A "(" directly behind the keyword is always read as the catch variable, so a handler
    // statement cannot begin with one unless a variable comes first.
    if (text[r] == '(') {
        *line = peekLine;
        ++r;
        r += Skip(text + r, line);
        const int32_t nameStart = r;
        std::string name;
        while (IsNameChar(static_cast<unsigned char>(text[r])))
            name += ToUpperChar(static_cast<unsigned char>(text[r++]));
        // Taken before the blanks behind the name are skipped, so the token carries the line on
        // which the name stands.
        const int32_t nameLine = *line;
        r += Skip(text + r, line);
        if (text[r] != ')' || name.empty())
            return Fail(kCompileKeyword, keyword.position, keyword.length), -1;
        // The variable is not compiled: the part is a program made by hand with one name token in
        // upper case. A failed allocation and a failed AddToken both end in index -1 or below and
        // share one error.
        parts.p[3] = TryNew<CEvalProgram>();
        int32_t index = parts.p[3] ? parts.p[3]->AddToken(name.c_str(), kTokName, 0, 0, 0, base + nameStart,
                                                          static_cast<int32_t>(name.size()), nameLine)
                                   : -1;
        if (index < 0)
            return Fail(kCompileNoMemory, base + nameStart, static_cast<int32_t>(name.size())), -1;
        parts.p[3]->m_first = parts.p[3]->m_current = index;
        q = r + 1;
    }
    // Without a catch variable q and line are still those right behind the keyword, so CompilePart
    // passes the blanks itself and counts them once.
    int32_t used = 0;
    if (!CompilePart(text + q, len - q, base + q, line, parts.p[2], used))
        return -1;
    if (!parts.p[2])
        return Fail(kCompileKeyword, keyword.position, keyword.length), -1;
    off = q + used;
    return AddStatement(program, chain, "TRY", kKwTry, base, 3, keyword.line, parts.p) ? off : -1;
}

int32_t CEvalCompiler::CompileSimple(const char* text, int32_t len, CEvalProgram* program, Chain& chain, int32_t base,
                                     int32_t* line, const Keyword& keyword, int32_t id)
{
    // An id other than the four tested gets the text "BREAKPOINT", so a further keyword sent here
    // needs its own case.
    const char* name = id == kKwThrow      ? "THROW"
                       : id == kKwReturn   ? "RETURN"
                       : id == kKwBreak    ? "BREAK"
                       : id == kKwContinue ? "CONTINUE"
                                           : "BREAKPOINT";
    Parts parts;
    int32_t used = 0;
    // The part may be empty (the keyword ends the text).
    if (!CompilePart(text, len, base, line, parts.p[0], used))
        return -1;
    return AddStatement(program, chain, name, id, base, 6, keyword.line, parts.p) ? used : -1;
}

// The name list is checked character by character but not compiled; it is kept as written, blanks
// and commas included, in a single string token in slot 0.
int32_t CEvalCompiler::CompilePublic(const char* text, int32_t len, CEvalProgram* program, Chain& chain, int32_t base,
                                     int32_t* line, const Keyword& keyword)
{
    int32_t i = 0;
    for (; i < len && text[i] != ';'; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool allowed = IsBlankChar(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                             (c >= '0' && c <= '9') || c >= 0xC0 || c == 0xA8 || c == 0xB8 || c == '#' || c == ',' ||
                             c == '.' || c == '@' || c == '_';
        // The error marks just the offending character: "PUBLIC a=1" fails at the "=" with length
        // 1.
        if (!allowed)
            return Fail(kCompileKeyword, base + i, 1), -1;
    }
    const std::string names(text, static_cast<size_t>(i));
    // Saved before CountLines advances line, so the token gets the line on which the list begins.
    const int32_t namesLine = *line;
    CountLines(text, i, line);
    Parts parts;
    parts.p[0] = TryNew<CEvalProgram>();
    int32_t index = parts.p[0] ? parts.p[0]->AddToken(names.c_str(), kTokString, 0, 0, 0, base, i, namesLine) : -1;
    if (index < 0)
        return Fail(kCompileNoMemory, keyword.position, keyword.length), -1;
    parts.p[0]->m_first = parts.p[0]->m_current = index;
    if (i < len)
        ++i;  // the ";"
    return AddStatement(program, chain, "PUBLIC", kKwPublic, base, 6, keyword.line, parts.p) ? i : -1;
}

int32_t CEvalCompiler::CompileFunction(const char* text, int32_t len, CEvalProgram* program, Chain& chain, int32_t base,
                                       int32_t* line, const Keyword& keyword)
{
    // The declaration runs to the first "{" or ";"; comments are dropped
    // (one that swallowed a line break leaves a blank).
    std::string declaration;
    int32_t i = 0;
    while (i < len && text[i] != '{' && text[i] != ';') {
        // Tested ahead of the copying, so a "{" or ";" inside a comment does not end the
        // declaration.
        if (IsCommentStart(text + i)) {
            const int32_t before = *line;
            i += Skip(text + i, line);
            if (*line != before)
                declaration += ' ';
            continue;
        }
        if (text[i] == '\n' || (text[i] == '\r' && text[i + 1] != '\n'))
            ++*line;
        declaration += text[i++];
    }
    size_t first = 0;
    size_t last = declaration.size();
    while (first < last && IsBlankChar(static_cast<unsigned char>(declaration[first])))
        ++first;
    while (last > first && IsBlankChar(static_cast<unsigned char>(declaration[last - 1])))
        --last;
    // Fails when the text ends before a "{" or ";", or when nothing but blanks and comments stands
    // in front of it.
    if (i >= len || first == last)
        return Fail(kCompileKeyword, keyword.position, keyword.length), -1;
    declaration = declaration.substr(first, last - first);

    Parts parts;
    // With ";" the body slot stays null and i is returned at the ";", which is left to the caller.
    if (text[i] == '{') {
        int32_t used = 0;
        if (!CompilePart(text + i, len - i, base + i, line, parts.p[1], used))
            return -1;
        if (!parts.p[1]) {
            // "{ }": a function with an empty body.
            parts.p[1] = TryNew<CEvalProgram>();
            if (!parts.p[1])
                return Fail(kCompileNoMemory, keyword.position, keyword.length), -1;
            // -1 is the index for no token, as in a fresh Chain. The empty program keeps the slot
            // from being null, which would look the same as a declaration ended by ";".
            parts.p[1]->m_first = parts.p[1]->m_current = -1;
        }
        i += used;
    }
    return AddStatement(program, chain, declaration.c_str(), kKwFunction, base, 2, keyword.line, parts.p) ? i : -1;
}

// Fills the slots of an existing token instead of adding a statement: 0 the SQL text, 1 the
// SQLAGGREGATE text, 2 the SQLERROR statement. The last two are optional and must come in this
// order.
int32_t CEvalCompiler::CompileSqlBlock(const char* text, int32_t len, CEvalToken* token, int32_t base, int32_t* line,
                                       const Keyword& keyword)
{
    if (!token)
        return Fail(kCompileNoMemory, keyword.position, keyword.length), -1;
    Parts parts;
    // A braced SQL text into a string expression compiled as a whole.
    auto sqlText = [&](int32_t at, CEvalProgram*& part, int32_t& end) {
        if (at >= len || text[at] != '{')
            return Fail(kCompileKeyword, keyword.position, keyword.length);
        std::string expression;
        int32_t used = 0;
        if (!SqlTextToExpression(text + at + 1, expression, used))
            return Fail(kCompileKeyword, keyword.position, keyword.length);
        // Stored in the caller's slot before compiling, so Parts frees it if the compile fails.
        part = TryNew<CEvalProgram>();
        if (!part)
            return Fail(kCompileNoMemory, keyword.position, keyword.length);
        Chain chain;
        int32_t consumed = 0;
        if (!CompileText(expression.c_str(), static_cast<int32_t>(expression.size()), part, base + at + 1, false, line,
                         chain, consumed))
            return false;
        part->m_first = part->m_current = chain.head;
        // used counts from behind the "{" through the "}": for "{abc}" at 0 it is 4, and end
        // becomes 5.
        end = at + 1 + used;
        return true;
    };

    int32_t off = Skip(text, line);
    // off can be input and output at once because the lambda takes at by value and end by
    // reference.
    if (!sqlText(off, parts.p[0], off))
        return -1;

    int32_t peekLine = *line;
    int32_t q = off + Skip(text + off, &peekLine);
    if (len - q > 12 && WordAt(text + q, "SQLAGGREGATE")) {
        *line = peekLine;
        q += 12;
        q += Skip(text + q, line);
        if (!sqlText(q, parts.p[1], off))
            return -1;
        peekLine = *line;
        // Peeks again because off has moved behind the aggregate text. If there was none, q and
        // peekLine of the first look still serve the SQLERROR test.
        q = off + Skip(text + off, &peekLine);
    }
    if (len - q > 8 && WordAt(text + q, "SQLERROR")) {
        *line = peekLine;
        q += 8;
        int32_t used = 0;
        if (!CompilePart(text + q, len - q, base + q, line, parts.p[2], used))
            return -1;
        // q is already behind the word, so 8 is taken off to mark SQLERROR itself.
        if (!parts.p[2])
            return Fail(kCompileKeyword, base + q - 8, 8), -1;
        off = q + used;
    }
    // Reached only when the parts have compiled, so a failure leaves the token's old sub-programs
    // in place. They are deleted before being replaced, and slot 3 becomes null.
    for (int i = 0; i < 4; ++i) {
        delete token->m_sub[i];
        token->m_sub[i] = parts.p[i];
        parts.p[i] = nullptr;
    }
    return off;
}
