// A compiled script: CEvalProgram holds CEvalToken records in creation
// order, linked by index into execution order (postfix for expressions);
// statement tokens own up to four sub-programs.
#pragma once

#include <atomic>
#include <cstdint>

class CEvalValue;
class CEvalProgram;
class CEvalTree;

// Grows whenever a token's text is replaced, so that what was worked out
// from the texts (the trees of programs) is worked out again.
extern std::atomic<uint32_t> g_tokenTextVersion;

// Token classes (the scanner's result codes). Classes 11, 12, 16 and 17
// never stay in a program.
enum EvalTokenClass : int32_t {
    kTokError = 0,
    kTokName = 1,
    kTokOperator = 2,
    kTokBuiltin = 3,
    kTokBinary = 4,  // "0x" with more than 8 hex digits
    kTokHex = 5,     // "0x" with at most 8 hex digits
    kTokNumber = 6,
    kTokString = 7,  // also a name written left of an assignment
    kTokDate = 8,
    kTokLogical = 9,
    kTokNull = 10,
    kTokOpenParen = 11,
    kTokEnd = 12,
    kTokUserCall = 13,
    kTokSemicolon = 14,
    kTokKeyword = 15,       // keyword; statement token
    kTokSqlBlock = 16,      // "__sql {"
    kTokSqlBlockArgs = 17,  // "__sql ("
    kTokArrayElement = 18,
    kTokArrayTarget = 19,  // array element left of an assignment
    // ".NAME" after a call, an element or another member: a member of the
    // object that value is (id: kMemberProperty, kMemberCall with
    // parentheses, kMemberIndexed with brackets; argCount its arguments,
    // above the object on the value stack).
    kTokMember = 20,
    kTokMemberTarget = 21,  // such a member left of an assignment
};

// How a member token was written.
enum EvalMemberForm : int32_t {
    kMemberProperty = 0,
    kMemberCall = 1,
    kMemberIndexed = 2,
};

class CEvalToken {
public:
    CEvalToken(const char* text, int32_t tokenClass, int32_t argCount, int32_t precedence, int32_t id,
               int32_t sourceOffset, int32_t length, int32_t line);
    ~CEvalToken();
    CEvalToken(const CEvalToken&) = delete;
    CEvalToken& operator=(const CEvalToken&) = delete;

    // New token with the same fields and deep copies of the sub-programs;
    // the caches are not copied. Null for null input or when memory runs out.
    static CEvalToken* Clone(const CEvalToken* token);

    // Frees the cached temporary and forgets the cached value and instance.
    void ClearCache();
    // Replaces the text (false when memory runs out; the old text stays).
    bool SetText(const char* text);

    char* m_text = nullptr;              // owned, NUL-terminated
    void* m_cachedValue = nullptr;       // not owned: variable, array or function
    void* m_cachedInstance = nullptr;    // not owned: object of a cached method
    uint32_t m_cachedGeneration = 0;     // the function library's generation of a cached function
    CEvalValue* m_cachedTemp = nullptr;  // owned temporary of the last lookup
    int32_t m_class = kTokError;
    int32_t m_id = 0;
    int32_t m_precedence = 0;
    int32_t m_argCount = 0;
    int32_t m_sourceOffset = 0;
    int32_t m_length = 0;
    int32_t m_line = 0;
    int32_t m_next = -1;
    CEvalProgram* m_sub[4] = {nullptr, nullptr, nullptr, nullptr};  // owned

    // Worked out by the interpreter on the token's first run and kept with
    // the text (SetText forgets them; clones work them out again): the value
    // of a number, hex or logical constant, and the "[n]NAME" text that an
    // array element target pushes.
    bool m_literalReady = false;
    int32_t m_literalType = 0;
    int64_t m_literalRaw = 0;
    char* m_targetText = nullptr;  // owned
};

class CEvalProgram {
public:
    static constexpr int32_t kGrowStep = 30;  // capacity grows in multiples of this

    CEvalProgram() = default;
    ~CEvalProgram();
    CEvalProgram(const CEvalProgram&) = delete;
    CEvalProgram& operator=(const CEvalProgram&) = delete;

    // Appends a new token (not linked); its index, or -1 when memory runs out.
    int32_t AddToken(const char* text, int32_t tokenClass, int32_t argCount, int32_t precedence, int32_t id,
                     int32_t sourceOffset, int32_t length, int32_t line);
    // The token at index, or null outside 0..count-1.
    CEvalToken* GetToken(int32_t index) const { return index >= 0 && index < m_count ? m_tokens[index] : nullptr; }
    // The token at the current index, which moves on to that token's next;
    // null (and current index -1) at the end of the chain.
    CEvalToken* NextToken()
    {
        CEvalToken* token = GetToken(m_current);
        m_current = token ? token->m_next : -1;
        return token;
    }
    int32_t GetCount() const { return m_count; }

    // Deep copy; null when memory runs out (the partial copy is freed).
    static CEvalProgram* Clone(const CEvalProgram* program);
    // Clears the caches of every token, each after those of its
    // sub-programs 0, 2, 1 and 3 (in this order).
    static void ClearCachedValues(CEvalProgram* program);

    uint8_t m_stop = 0;
    int32_t m_current = 0;
    int32_t m_first = 0;
    // The first token of the statement running now; kept only while a
    // debugger is attached (it restarts a failed statement from there).
    int32_t m_statementStart = -1;

    // What the caches left by the program's last run were filled under
    // (see CEvaluate::Run): the next run keeps them while the evaluator,
    // its variable and array dictionaries, the dictionaries' name version
    // and the cache generation are still these. Clones start without.
    const void* m_keyEvaluator = nullptr;
    const void* m_keyLocals = nullptr;
    const void* m_keyGlobals = nullptr;
    const void* m_keyArrays = nullptr;
    uint32_t m_keyVersion = 0;
    uint32_t m_keyGeneration = 0;
    bool m_keyValid = false;
    // Runs of this program in progress (a recursive call runs it again).
    int32_t m_activeRuns = 0;

    // The program as a tree of nodes (evaltree.h), made on its first run
    // and owned; m_treeFailed when the tokens form no tree, for the token
    // text version m_treeVersion. Clones start without.
    CEvalTree* m_tree = nullptr;
    bool m_treeFailed = false;
    uint32_t m_treeVersion = 0;

private:
    bool Append(CEvalToken* token);

    CEvalToken** m_tokens = nullptr;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
};
