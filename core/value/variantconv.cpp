#include "core/value/variantconv.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/text/conversions.h"

namespace {

// Truncation toward zero, held within the 32-bit range (NaN gives 0).
int32_t TruncateToInt(double x)
{
    if (!(x == x))
        return 0;
    if (x >= 2147483647.0)
        return INT32_MAX;
    if (x <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(std::trunc(x));
}

}  // namespace

int32_t VariantToInt(const VARIANT* v)
{
    if (!v)
        return 0;
    switch (v->vt) {
    case VT_I2: return v->iVal;
    case VT_I4: return v->lVal;
    case VT_R4: return TruncateToInt(v->fltVal);
    case VT_R8: return TruncateToInt(v->dblVal);
    case VT_BSTR: {
        const std::string text = AnsiFromBSTR(v->bstrVal);
        return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
    }
    case VT_BOOL: return v->boolVal ? 1 : 0;
    case VT_I1: return static_cast<signed char>(v->cVal);
    case VT_UI1: return v->bVal;
    default: return 0;
    }
}

VARIANT_BOOL VariantToBool(const VARIANT* v)
{
    if (!v)
        return VARIANT_FALSE;
    bool on = false;
    switch (v->vt) {
    case VT_I2: on = v->iVal != 0; break;
    case VT_I4: on = v->lVal != 0; break;
    case VT_R4: on = v->fltVal != 0; break;
    case VT_R8: on = v->dblVal != 0; break;
    case VT_I1: on = v->cVal != 0; break;
    case VT_UI1: on = v->bVal != 0; break;
    case VT_BSTR: on = IsTrueText(AnsiFromBSTR(v->bstrVal).c_str()); break;
    case VT_BOOL: return v->boolVal;
    default: return VARIANT_FALSE;
    }
    return on ? VARIANT_TRUE : VARIANT_FALSE;
}

double VariantToDouble(const VARIANT* v)
{
    if (!v)
        return 0;
    switch (v->vt) {
    case VT_I2: return v->iVal;
    case VT_I4: return v->lVal;
    case VT_R4: return v->fltVal;
    case VT_R8: return v->dblVal;
    case VT_BSTR: {
        const std::string text = AnsiFromBSTR(v->bstrVal);
        return std::strtod(text.c_str(), nullptr);
    }
    case VT_BOOL: return v->boolVal ? 1 : 0;
    case VT_I1: return static_cast<signed char>(v->cVal);
    case VT_UI1: return v->bVal;
    default: return 0;
    }
}
