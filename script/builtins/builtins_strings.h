// The string built-ins: handlers shared by the files of the package
// (builtins_strings*.cpp) and the text helpers they use.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/text/cstring.h"
#include "core/value/evalvalue.h"

class CEvaluate;

// Longest text a string built-in builds (REPLICATE, SPACE, PADL, PADR,
// STRTRAN); a call that would need more fails instead of allocating it.
inline constexpr int64_t kMaxStringResultLength = 256 * 1024 * 1024;

// The text of a value as the string built-ins read it: a string's own
// text, any other value's text with 8 decimals.
CString ArgumentText(const CEvalValue* value);
// The bytes a string value holds (from its start offset); empty for a
// value that is no string. Inline: the text built-ins read every operand
// through it.
inline std::string_view StringBytes(const CEvalValue* value)
{
    if (!value || !value->IsString())
        return {};
    const CString& s = *value->m_value.str;
    const char* text = s.GetText();
    if (!s.GetData())
        return {};
    const int64_t n = s.GetLength() - (text - s.GetData());
    return std::string_view(text, n > 0 ? static_cast<size_t>(n) : 0);
}
// ArgumentView's road for a value that is no string.
std::string_view FormattedView(const CEvalValue* value, std::optional<CString>& scratch);
// ArgumentText without a copy of a string's text: its bytes, or another
// value's text formatted into scratch, made only then (a string made for
// nothing would cost an allocation per call); valid while both live
// unchanged.
inline std::string_view ArgumentView(const CEvalValue* value, std::optional<CString>& scratch)
{
    return value && value->IsString() ? StringBytes(value) : FormattedView(value, scratch);
}
// Pops the argument of a one-argument built-in and points the slot at it;
// null for another count or a missing value.
CEvalValue* PopSingleArgument(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
// Takes a heap text of MemRealloc into a string and frees it; false (out
// untouched) for null.
bool TakeHeapText(char* text, CString& out);

// builtins_strings.cpp: trimming, cutting, case, search, replacement,
// repetition and padding.
bool funcALLTRIM(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcLTRIM(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcRTRIM(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcLEFT(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcRIGHT(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcSUBSTR(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcLEN(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcUPPER(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcLOWER(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcAT(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcATC(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcRAT(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcSTRTRAN(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcSTRTRANC(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcREPLICATE(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcSPACE(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcPADL(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcPADR(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);

// builtins_strings_words.cpp: character tests and words.
bool funcISDIGIT(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcISSYMBOL(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcISIDENTIFIER(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcGETWORD(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcGETWORDPS(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);

// builtins_strings_bytes.cpp: codes, byte arrays, escaping, environment.
bool funcASC(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcCHR(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcITEM(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcSTRINGTOARRAY(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcARRAYTOSTRING(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcTOARRAY(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcSTDF(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcSTDA(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcSTDE(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcENVVAR(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
bool funcUNIQUENAME(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
