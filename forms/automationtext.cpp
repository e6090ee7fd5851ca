/*
 * Gives automation objects their strings, type information answer and error descriptions. The
 * functions share no state, and the outcome of each is its HRESULT.
 */
#include "forms/automationtext.h"

#include <string>

// The new string belongs to the caller, who frees it.
HRESULT AnsiToBstr(BSTR* out, const char* text)
{
    if (!out)
        return E_POINTER;
    *out = SysAllocStringFromAnsi(text ? text : "");
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT GetFormsTypeInfo(ITypeInfo** out, REFIID)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    return TYPE_E_CANTLOADLIBRARY;
}

HRESULT HresultToText(HRESULT hr, const char* ownText, HRESULT* code, CString* description)
{
    static const struct {
        HRESULT hr;
        const char* text;
    } kTexts[] = {
        {S_OK, "Нет ошибок."},
        {DISP_E_EXCEPTION, "Исключение."},
        {OLE_E_BLANK, "Объект не был корректно инициализирован."},
        {OLE_E_INVALIDHWND, "Неверный дескриптор окна."},
        {E_OUTOFMEMORY, "Недостаточно памяти для завершения операции."},
        {E_INVALIDARG, "Ошибка в параметрах."},
    };
    // Both outputs are optional; without a description the lookup is skipped.
    if (code)
        *code = hr;
    if (!description)
        return hr;
    // The fixed texts come first, so ownText cannot replace the description of a code listed here.
    for (const auto& entry : kTexts) {
        if (entry.hr == hr) {
            *description = entry.text;
            return hr;
        }
    }
    if (ownText && !CString(ownText).IsBlank()) {
        *description = ownText;
        return hr;
    }
    const std::string system = SystemTextOfResult(hr);
    // When the system has no text either, the description keeps what the caller had in it.
    if (!system.empty())
        *description = ("Сообщение об ошибке: " + system + " ").c_str();
    return hr;
}
