// Number built-ins other packages call directly (PADL and PADR turn a
// number into text through STR).
#pragma once

#include <cstdint>

class CEvaluate;
class CEvalValue;

// Longest text a number built-in builds (STR padding, FORMAT output); a
// call that would need more fails instead of allocating it.
inline constexpr int64_t kMaxNumberTextLength = 64 * 1024 * 1024;

// STR: pops its arguments (count 1 to 6) like any built-in handler.
bool funcSTR(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
