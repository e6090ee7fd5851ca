// Results and arguments of the automation members: a VARIANT cleared and
// set to a logical, an integer or a text (a copy, as a new BSTR); the text
// of an argument and a put value as an integer.
#pragma once

#include <cmath>
#include <cstdint>
#include <new>
#include <string>

#include "core/value/variantconv.h"
#include "platform/ole/oleauto.h"

inline void SetVariantBool(VARIANT* out, bool on)
{
    if (out->vt != VT_EMPTY)
        VariantClear(out);
    out->vt = VT_BOOL;
    out->boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
}

inline void SetVariantLong(VARIANT* out, int32_t n)
{
    if (out->vt != VT_EMPTY)
        VariantClear(out);
    out->vt = VT_I4;
    out->lVal = n;
}

// Throws std::bad_alloc when no string can be made (Invoke turns it into
// DISP_E_EXCEPTION).
inline void SetVariantText(VARIANT* out, const char* text)
{
    VariantClear(out);
    out->vt = VT_BSTR;
    out->bstrVal = SysAllocStringFromAnsi(text ? text : "");
    if (!out->bstrVal)
        throw std::bad_alloc();
}

// The text of a VT_BSTR argument.
inline std::string TextOfVariant(const VARIANT& v)
{
    return v.vt == VT_BSTR ? AnsiFromBSTR(v.bstrVal) : std::string();
}

// A real truncated toward zero to 32 bits, saturated at the limits; NaN
// gives 0.
inline int32_t SaturatedInteger(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 2147483647.0)
        return INT32_MAX;
    if (d <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(std::trunc(d));
}

// A put's value as an integer: reals truncated toward zero, anything else
// through the evaluator's conversion.
inline int32_t TruncatedInteger(const VARIANT& v)
{
    if (v.vt == VT_R4 || v.vt == VT_R8) {
        const double d = v.vt == VT_R4 ? v.fltVal : v.dblVal;
        return std::isfinite(d) && std::fabs(d) < 2147483648.0 ? static_cast<int32_t>(std::trunc(d)) : 0;
    }
    return VariantToInt(&v);
}
