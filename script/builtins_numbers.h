// Number built-ins other packages call directly (PADL and PADR turn a
// number into text through STR).
#pragma once

#include <cstdint>

class CEvaluate;
class CEvalValue;

// STR: pops its arguments (count 1 to 6) like any built-in handler.
bool funcSTR(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);
