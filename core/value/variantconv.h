// The evaluator's conversions of a VARIANT argument to an integer and to a
// logical value, as members of the system's automation objects read their
// arguments.
#pragma once

#include <cstdint>

#include "platform/ole/oleauto.h"

// VT_I2 and VT_I4 as they are, VT_R4 and VT_R8 truncated toward zero, a
// BSTR's leading decimal digits (0 when none), VT_BOOL 1 when not zero,
// VT_I1 signed and VT_UI1 unsigned; any other type 0. Null gives 0.
int32_t VariantToInt(const VARIANT* v);
// VARIANT_TRUE for a non-zero number (VT_I2, VT_I4, VT_R4, VT_R8, VT_I1,
// VT_UI1) and for a BSTR that IsTrueText holds for; VT_BOOL's own value;
// any other type 0.
VARIANT_BOOL VariantToBool(const VARIANT* v);
// The numbers as they are (VT_I2, VT_I4, VT_R4, VT_R8, VT_I1 signed, VT_UI1
// unsigned), a BSTR's leading decimal number (0 when none), VT_BOOL 1 when
// not zero; any other type, by-reference ones included, 0. Null gives 0.
double VariantToDouble(const VARIANT* v);
