// Text routines of the statement compiler: bracket contents, arguments and
// the string expression of SQL texts.
#include <cstring>

#include "core/text/charclass.h"
#include "script/compiler.h"
#include "script/scanner.h"

namespace {
// Skips the comment at p; writes one line break per line break it
// swallowed to o (when o is given).
const char* SkipComment(const char* p, char*& o, bool keepLineBreaks)
{
    // A CR directly before an LF is passed over and the LF writes the break, so CR LF counts as
    // one line.
    if (p[1] == '*') {
        p += 2;
        while (*p && !(p[0] == '*' && p[1] == '/')) {
            if (keepLineBreaks && (*p == '\n' || (*p == '\r' && p[1] != '\n')))
                *o++ = '\n';
            ++p;
        }
        return *p ? p + 2 : p;
    }
    while (*p && *p != '\r' && *p != '\n')
        ++p;
    if (*p) {
        if (p[0] == '\r' && p[1] == '\n')
            ++p;
        ++p;
        if (keepLineBreaks)
            *o++ = '\n';
    }
    return p;
}

// Copies p's quoted text or text in braces through its closing character;
// null when it is not closed.
const char* CopyThrough(const char* p, char*& o, char close)
{
    *o++ = *p++;
    while (*p && *p != close)
        *o++ = *p++;
    if (!*p)
        return nullptr;
    *o++ = *p++;
    return p;
}

// Copies what the bracket at text holds, without the outer pair, and returns the characters used,
// both brackets included: "(a(b)c) d" gives "a(b)c" and 7. Each character written uses up at least
// one read, so a buffer as long as text is enough. On 0, out may hold an unterminated partial
// copy.
int32_t ExtractGroup(char* out, const char* text, char open, char close, bool semicolonFails)
{
    if (!out || !text || *text != open)
        return 0;
    int depth = 1;
    const char* p = text + 1;
    char* o = out;
    while (*p) {
        const char c = *p;
        // Quoted and braced text is copied whole, so a bracket, semicolon or comment start inside
        // it does not count. A doubled quote works as two quoted parts side by side.
        if (c == '\'' || c == '"' || c == '{') {
            p = CopyThrough(p, o, c == '{' ? '}' : c);
            if (!p)
                return 0;
            continue;
        }
        if (IsCommentStart(p)) {
            p = SkipComment(p, o, true);
            continue;
        }
        if (c == ';' && semicolonFails)
            return 0;
        if (c == open) {
            ++depth;
        } else if (c == close && --depth == 0) {
            *o = 0;
            return static_cast<int32_t>(p + 1 - text);
        }
        *o++ = *p++;
    }
    return 0;
}
}  // namespace

int32_t CEvalCompiler::ExtractParenthesized(char* out, const char* text)
{
    // A semicolon outside quotes, braces and comments makes the result 0, so an unclosed
    // parenthesis cannot swallow the next statement.
    return ExtractGroup(out, text, '(', ')', true);
}

int32_t CEvalCompiler::ExtractForHeader(char* out, const char* text)
{
    return ExtractGroup(out, text, '(', ')', false);
}

int32_t CEvalCompiler::ExtractBracketed(char* out, const char* text)
{
    return ExtractGroup(out, text, '[', ']', false);
}

// Stops at the comma without passing it, so the caller has to step over it before the next call. "
// f(a,b), c" gives start 2, out "f(a,b)" and 8, because the comma in the parentheses is met at
// depth 1.
int32_t CEvalCompiler::NextArgument(char* out, const char* text, int32_t* start)
{
    const char* p = text;
    while (IsBlankChar(static_cast<unsigned char>(*p)))
        ++p;
    if (start)
        *start = static_cast<int32_t>(p - text);
    char* o = out;
    int depth = 0;
    while (*p) {
        const char c = *p;
        if (c == ',' && depth == 0)
            break;
        if (c == '\'' || c == '"' || c == '[' || c == '{') {
            const char close = c == '[' ? ']' : c == '{' ? '}' : c;
            // p is passed by value but o by reference: when this returns null, the rest has
            // already been copied and only p still has to move to the end.
            const char* q = CopyThrough(p, o, close);
            if (!q) {
                // Unclosed: the rest belongs to this argument.
                while (*p)
                    ++p;
                break;
            }
            p = q;
            continue;
        }
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        *o++ = *p++;
    }
    *o = 0;
    return static_cast<int32_t>(p - text);
}

// text begins just after the opening brace. The SQL becomes a double-quoted literal with each [[
// ]] part joined in by +, so a=[[x]]} gives "a="+x+"" and consumed 8. On false, consumed is 0 and
// out holds only a partial expression.
bool SqlTextToExpression(const char* text, std::string& out, int32_t& consumed)
{
    consumed = 0;
    out.assign(1, '"');
    if (!text)
        return false;
    int depth = 1;
    bool expression = false;
    bool inQuote = false;  // inside a single-quoted SQL string
    const char* p = text;
    while (*p) {
        if (expression) {
            if (*p == '\'' || *p == '"') {
                const char quote = *p;
                out += *p++;
                while (*p && *p != quote)
                    out += *p++;
                if (!*p)
                    return false;
                out += *p++;
            } else if (p[0] == ']' && p[1] == ']') {
                out += "+\"";
                expression = false;
                p += 2;
            } else if (*p == '{') {
                ++depth;
                ++p;
            } else if (*p == '}') {
                if (--depth == 0)
                    return false;
                ++p;
            } else {
                out += *p++;
            }
            continue;
        }
        // Tested before inQuote, so a value can be joined into the middle of an SQL string;
        // inQuote keeps its state across the expression.
        if (p[0] == '[' && p[1] == '[') {
            out += "\"+";
            expression = true;
            p += 2;
        } else if (*p == '"') {
            out += "\"\"";
            ++p;
        } else if (inQuote) {
            if (*p == '\'')
                inQuote = p[1] == '\'';  // a doubled quote stays inside
            // Both quotes of a pair are copied in this pass; otherwise the second would be taken
            // for the end of the string.
            if (*p == '\'' && p[1] == '\'')
                out += *p++;
            out += *p++;
        } else if (*p == '\'') {
            inQuote = true;
            out += *p++;
        } else if (IsCommentStart(p)) {
            if (p[1] == '*') {
                char lineBreaks[2] = {0, 0};
                const char* q = p + 2;
                while (*q && !(q[0] == '*' && q[1] == '/')) {
                    if (*q == '\n' || (*q == '\r' && q[1] != '\n')) {
                        lineBreaks[0] = '\n';
                        out += lineBreaks;
                    }
                    ++q;
                }
                p = *q ? q + 2 : q;
            } else {
                while (*p && *p != '\r' && *p != '\n')
                    ++p;
            }
        } else if (*p == '{') {
            ++depth;
            out += *p++;
        } else if (*p == '}') {
            // Braces in SQL strings and comments are handled above and do not come here, so they
            // cannot end the text early.
            if (--depth == 0) {
                out += '"';
                consumed = static_cast<int32_t>(p + 1 - text);
                return true;
            }
            out += *p++;
        } else {
            out += *p++;
        }
    }
    return false;
}
