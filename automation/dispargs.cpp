#include "automation/dispargs.h"

#include <algorithm>

void ReverseVariantArgs(DISPPARAMS* params)
{
    if (!params)
        return;
    if (params->rgvarg && params->cArgs > 1)
        std::reverse(params->rgvarg, params->rgvarg + params->cArgs);
    if (params->rgdispidNamedArgs && params->cNamedArgs > 1)
        std::reverse(params->rgdispidNamedArgs, params->rgdispidNamedArgs + params->cNamedArgs);
}

void ListNamedArgs(const DISPPARAMS* params, int32_t maximum, int32_t* positions, int32_t* count)
{
    *count = 0;
    if (!params || !params->rgdispidNamedArgs || maximum <= 0)
        return;
    for (UINT i = 0; i < params->cNamedArgs && *count < maximum; ++i)
        if (params->rgdispidNamedArgs[i] != DISPID_PROPERTYPUT)
            positions[(*count)++] = static_cast<int32_t>(i);
}

bool CheckArgTypes(const DISPPARAMS* params, int32_t n, const VARTYPE* types)
{
    if (!params || static_cast<int64_t>(params->cArgs) < n)
        return false;
    for (int32_t k = 0; k < std::min(n, 10); ++k)
        if (params->rgvarg[k].vt != types[k])
            return false;
    return true;
}

CString ResultDescription(HRESULT hr, const char* text)
{
    switch (static_cast<uint32_t>(hr)) {
    case 0x00000000u: return "Нет ошибок.";
    case 0x80020009u: return "Исключение.";
    case 0x80040007u: return "Объект не был корректно инициализирован.";
    case 0x8004000Fu: return "Неверный дескриптор окна.";
    case 0x8007000Eu: return "Недостаточно памяти для завершения операции.";
    case 0x80070057u: return "Ошибка в параметрах.";
    default: break;
    }
    if (text && *text) {
        CString own(text);
        own.TrimLeft();
        if (!own.IsEmpty())
            return CString(text);
    }
    return CString(SystemTextOfResult(hr).c_str());
}

HRESULT AnsiToBstr(const char* text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = SysAllocStringFromAnsi(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}
