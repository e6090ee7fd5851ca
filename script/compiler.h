// CEvalCompiler: the scanner and the statement compiler of the expression
// language. A text becomes a CEvalProgram whose tokens are linked in
// execution order: expressions in postfix order by operator-precedence
// parsing, statements as one statement token owning their parts as
// sub-programs, calls after their arguments.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/tokens.h"

// Compile error codes (ErrorKey gives their message keys).
enum : int32_t {
    kCompileOk = 0,
    kCompileUnknownOperator = 1,  // F001
    kCompileBracket = 2,          // F002: bracket not closed
    kCompileNoMemory = 3,         // F003
    kCompileSyntax = 5,           // F004: scanner error, malformed or empty expression
    kCompileKeyword = 6,          // F005: malformed statement form
    kCompileBlockEnd = 7,         // F006: block end without begin
    kCompileTextEnd = 8,          // F007: text ends inside a block
};

class CEvalCompiler {
public:
    // Deepest nesting of groups, arguments and statement parts, and the
    // most work buffer memory one compilation takes; beyond either the
    // compile fails with F003 instead of exhausting the stack or memory.
    static constexpr size_t kMaxNesting = 512;
    static constexpr size_t kMaxLeasedBytes = 128u << 20;

    CEvalCompiler();
    ~CEvalCompiler();
    CEvalCompiler(const CEvalCompiler&) = delete;
    CEvalCompiler& operator=(const CEvalCompiler&) = delete;

    // Compiles text into program (its first index and stop flag are set).
    // True exactly when the error code is 0; otherwise the code, the
    // absolute position and the length of the offending text are handed
    // out (only the first error of a compilation). endOffset receives the
    // characters consumed (-1 on failure).
    bool Compile(const char* text, CEvalProgram* program, int32_t& errorCode, int32_t& errorPosition,
                 int32_t& errorLength, int32_t& endOffset);
    // Compiles text into program with the given base offset; nested: stop
    // after one statement. Returns the head of the chain built (-1 when
    // none, or on failure).
    int32_t CompileStatements(const char* text, CEvalProgram* program, int32_t& errorCode, int32_t& errorPosition,
                              int32_t& errorLength, int32_t& endOffset, int32_t base, bool nested, int32_t* line);

    // Message key of an error code ("F001".."F007"; empty outside 1-8).
    static const char* ErrorKey(int32_t code);

    // Scanner: one token of the text at cursor (see tokens.h for classes).
    // out receives the token text and needs room for the rest of the text;
    // extra counts consumed characters that are not token text; line is
    // advanced by the line breaks consumed. On failure (class 0) extra
    // covers the leading blanks only and length is the span of the bad text.
    static int32_t ScanToken(char* out, const char* cursor, int32_t& extra, int32_t& precedence, int32_t& id,
                             int32_t& tableIndex, int32_t& length, int32_t* line);
    static bool IsInCharSet(char c, const char* set);
    static bool IsOperatorChar(char c);
    static int32_t LookupBuiltin(const char* name);
    static int FindOperator(const char* text);
    static int FindKeyword(const char* text);

    // Bracket content of text (at the opening bracket) into out, which has
    // room for the text. Quotes and braces are copied through, comments are
    // dropped (a comment that swallowed line breaks leaves them as blanks).
    // Returns the characters consumed including both brackets; 0 when the
    // bracket is not closed or, for ExtractParenthesized, when a ";" occurs.
    static int32_t ExtractParenthesized(char* out, const char* text);
    static int32_t ExtractForHeader(char* out, const char* text);
    static int32_t ExtractBracketed(char* out, const char* text);
    // One argument of an argument list (leading blanks skipped) into out;
    // returns the characters consumed up to the separating comma or the
    // end; start receives the offset of the argument's first character.
    static int32_t NextArgument(char* out, const char* text, int32_t* start = nullptr);

    // Operator stack.
    bool ReserveOperatorStack(int32_t count);
    // False when the stack cannot grow (the push is dropped).
    bool PushOperator(int32_t tokenIndex, int32_t precedence);
    int32_t PopOperator();
    int32_t TopPrecedence() const;
    int32_t GetDepth() const { return m_depth; }

private:
    struct Chain {
        int32_t head = -1;
        int32_t tail = -1;
    };
    struct Entry {
        int32_t tokenIndex;
        int32_t precedence;
    };

    // The recursive compile: len characters of text; nested stops after
    // one statement. False on failure (the error is stored).
    bool CompileText(const char* text, int32_t len, CEvalProgram* program, int32_t base, bool nested, int32_t* line,
                     Chain& chain, int32_t& consumed);
    // One statement part into a new program; part stays null when the text
    // yields no token.
    bool CompilePart(const char* text, int32_t len, int32_t base, int32_t* line, CEvalProgram*& part,
                     int32_t& consumed);
    bool Fail(int32_t code, int32_t position, int32_t length);
    void Link(CEvalProgram* program, Chain& chain, int32_t index);
    void LinkChain(CEvalProgram* program, Chain& chain, const Chain& part);
    void PopAll(CEvalProgram* program, Chain& chain, int32_t entryDepth);
    bool AddStatement(CEvalProgram* program, Chain& chain, const char* text, int32_t id, int32_t offset, int32_t length,
                      int32_t line, CEvalProgram* parts[4]);

    // Statement compilers: text is behind the keyword at absolute offset
    // base; keyword is the keyword's own span. Each returns the characters
    // consumed, or -1 on failure.
    struct Keyword {
        int32_t position;  // absolute
        int32_t length;
        int32_t line;
    };
    int32_t CompileIf(const char* text, int32_t len, CEvalProgram* program, Chain& chain, int32_t base, int32_t* line,
                      const Keyword& keyword);
    int32_t CompileIif(const char* text, int32_t len, CEvalProgram* program, Chain& chain, int32_t base, int32_t* line,
                       const Keyword& keyword);
    int32_t CompileWhile(const char* text, int32_t len, CEvalProgram* program, Chain& chain, int32_t base,
                         int32_t* line, const Keyword& keyword);
    int32_t CompileFor(const char* text, int32_t len, CEvalProgram* program, Chain& chain, int32_t base, int32_t* line,
                       const Keyword& keyword);
    int32_t CompileTry(const char* text, int32_t len, CEvalProgram* program, Chain& chain, int32_t base, int32_t* line,
                       const Keyword& keyword);
    // THROW, RETURN, BREAK, CONTINUE and BREAKPOINT: the keyword's part.
    int32_t CompileSimple(const char* text, int32_t len, CEvalProgram* program, Chain& chain, int32_t base,
                          int32_t* line, const Keyword& keyword, int32_t id);
    int32_t CompilePublic(const char* text, int32_t len, CEvalProgram* program, Chain& chain, int32_t base,
                          int32_t* line, const Keyword& keyword);
    int32_t CompileFunction(const char* text, int32_t len, CEvalProgram* program, Chain& chain, int32_t base,
                            int32_t* line, const Keyword& keyword);
    // The parts of an SQL block into its token; text is behind "__sql" or
    // behind its argument list.
    int32_t CompileSqlBlock(const char* text, int32_t len, CEvalToken* token, int32_t base, int32_t* line,
                            const Keyword& keyword);
    // "(" group ")" of IF and WHILE into a condition program; off receives
    // the offset behind the group.
    bool CompileCondition(const char* text, int32_t len, int32_t base, int32_t* line, const Keyword& keyword,
                          CEvalProgram*& condition, int32_t& off);

    // Work buffers, one per nesting level of a compilation, kept for the
    // next compile of the same level. Lease takes the next level.
    class Lease {
    public:
        Lease(CEvalCompiler& compiler, size_t size);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        char* Get() const { return m_data; }

    private:
        CEvalCompiler& m_compiler;
        char* m_data = nullptr;
        size_t m_size = 0;
    };
    void TrimBuffers();

    std::vector<std::unique_ptr<char[]>> m_buffers;
    std::vector<size_t> m_bufferSizes;
    size_t m_bufferDepth = 0;
    size_t m_leasedBytes = 0;  // sizes of the leases in use

    Entry* m_entries = nullptr;
    int32_t m_capacity = 0;
    int32_t m_depth = -1;

    // First error of the running compilation.
    int32_t m_errorCode = 0;
    int32_t m_errorPosition = 0;
    int32_t m_errorLength = 0;
};

// The string expression of an SQL text (text behind its "{"): the SQL as a
// double-quoted literal, with every [[expression]] spliced in by "+".
// consumed receives the characters up to and including the closing "}".
// False when the closing brace is missing.
bool SqlTextToExpression(const char* text, std::string& out, int32_t& consumed);
