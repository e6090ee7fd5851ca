// The vocabulary of the expression language: the operator table, the
// keyword table and the built-in function names in English and Russian.
// All spellings are upper-case code page 1251 text; lookups compare bytes
// exactly, so callers pass upper-cased words.
#pragma once

#include <cstdint>

struct EvalOperatorRow {
    const char* text;
    int32_t id;
    int32_t precedence;
};

struct EvalKeywordRow {
    const char* text;
    int32_t id;
};

struct BuiltinNameRow {
    const char* english;
    const char* russian;  // empty for the rows without a Russian spelling
    int32_t id;
};

inline constexpr int kEvalOperatorCount = 39;
inline constexpr int kEvalKeywordCount = 31;
inline constexpr int kBuiltinNameCount = 228;  // named rows, without the closing row

// Searched in order; the first matching row wins.
extern const EvalOperatorRow kEvalOperators[kEvalOperatorCount];
extern const EvalKeywordRow kEvalKeywords[kEvalKeywordCount];
// 228 named rows and a closing row with empty names and id 31.
extern const BuiltinNameRow kBuiltinNames[kBuiltinNameCount + 1];

// Operator ids.
enum : int32_t {
    kOpAdd = 1,
    kOpSubtract = 2,
    kOpMultiply = 3,
    kOpDivide = 4,
    kOpModulo = 5,
    kOpGreater = 6,
    kOpLess = 7,
    kOpNotGreater = 8,
    kOpNotLess = 9,
    kOpEqual = 10,
    kOpNotEqual = 11,
    kOpNot = 12,
    kOpAnd = 13,
    kOpOr = 14,
    kOpXor = 15,
    kOpAssign = 16,
    kOpAddAssign = 17,
    kOpSubtractAssign = 18,
    kOpMultiplyAssign = 19,
    kOpDivideAssign = 20,
    kOpContains = 21,
    kOpIncrement = 22,
    kOpDecrement = 23,
    kOpDoubleCaret = 24,
    kOpBitAnd = 25,
    kOpBitOr = 26,
    kOpBitXor = 27,
    kOpBitAndAssign = 28,
    kOpBitOrAssign = 29,
    kOpBitXorAssign = 30,
};

// Keyword ids (275 comes from the scanner's "__sql", not from the table).
enum : int32_t {
    kKwBlockBegin = 260,
    kKwBreakpoint = 261,
    kKwBlockEnd = 262,
    kKwIf = 263,
    kKwIif = 264,
    kKwWhile = 265,
    kKwTry = 266,
    kKwBreak = 267,
    kKwContinue = 268,
    kKwReturn = 269,
    kKwPublic = 270,
    kKwFunction = 271,
    kKwConcept = 272,
    kKwConstant = 273,
    kKwObject = 274,
    kKwSqlBlock = 275,
    kKwFor = 276,
    kKwThrow = 277,
};

// Id of a name that is no built-in.
inline constexpr int32_t kNotBuiltin = 31;

// First character sets (upper-case) of words that can be keywords and of
// words that can be word operators.
inline constexpr const char* kKeywordFirstChars = "IWBE{}PRCFTФПКOОЦЕ";
inline constexpr const char* kWordOperatorFirstChars = "NAOXИН";

// Row index of the first operator or keyword spelled exactly like text, or -1.
int FindOperator(const char* text);
int FindKeyword(const char* text);

// The global dictionary of built-in names: every row under its English and
// its Russian name, built once on first use.
class CBuiltinNameTable {
public:
    // Id of the exact (upper-cased) name, or 31.
    static int32_t Lookup(const char* name);
};
