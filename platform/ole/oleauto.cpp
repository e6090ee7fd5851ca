/*
 * Implements the automation data types: length-prefixed strings, VARIANT, safe arrays, the
 * thread's error object and texts for result codes. VARIANT sits on top of the others: clearing or
 * copying one frees or duplicates the string, array or object reference it owns. Strings come from
 * malloc with a hidden prefix and arrays from calloc, so each must go back through its own free
 * function here. Narrow text is code page 1251 and is converted one byte to one character. Error
 * information is held per thread and handed over when read.
 */
#include "platform/ole/oleauto.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/codepage.h"
#include "platform/kernel/trynew.h"
#include "platform/kernel/winerror.h"

const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

// ---- BSTR: a 32-bit byte count before the characters, a NUL after ----

BSTR SysAllocStringLen(const WCHAR* text, UINT length)
{
    // Keeps the byte count within the 32-bit prefix: even with four-byte characters, 0x3FFFFFF0 of
    // them make 0xFFFFFFC0 bytes.
    if (length > 0x3FFFFFF0u)
        return nullptr;
    // Prefix, characters and one terminator. For "abc" with two-byte characters this is 4 + 4 * 2
    // = 12 bytes, and the prefix holds 6, leaving out the terminator.
    auto* block = static_cast<uint8_t*>(std::malloc(4 + (static_cast<size_t>(length) + 1) * sizeof(WCHAR)));
    if (!block)
        return nullptr;
    const uint32_t bytes = length * static_cast<uint32_t>(sizeof(WCHAR));
    std::memcpy(block, &bytes, 4);
    auto* chars = reinterpret_cast<WCHAR*>(block + 4);
    // Without a source text the characters are zeroed for the caller to fill in, as
    // SysAllocStringFromAnsi does.
    if (text)
        std::memcpy(chars, text, length * sizeof(WCHAR));
    else
        std::memset(chars, 0, length * sizeof(WCHAR));
    chars[length] = 0;
    return chars;
}

BSTR SysAllocString(const WCHAR* text)
{
    // Null stays null and does not become an empty string. Copying ends at the first NUL; use
    // SysAllocStringLen for text that contains one.
    if (!text)
        return nullptr;
    UINT n = 0;
    while (text[n])
        ++n;
    return SysAllocStringLen(text, n);
}

void SysFreeString(BSTR text)
{
    // The allocation begins four bytes before the characters, so only a pointer made by the
    // SysAlloc functions may come here.
    if (text)
        std::free(reinterpret_cast<uint8_t*>(text) - 4);
}

UINT SysStringLen(BSTR text)
{
    if (!text)
        return 0;
    uint32_t bytes = 0;
    // The length comes from the prefix, so NULs inside the text are counted.
    std::memcpy(&bytes, reinterpret_cast<uint8_t*>(text) - 4, 4);
    return bytes / sizeof(WCHAR);
}

BSTR SysAllocStringFromAnsi(const char* text)
{
    // Null gives an empty string here, so a null result means that the allocation failed.
    const size_t n = text ? std::strlen(text) : 0;
    BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(n));
    if (!out)
        return nullptr;
    // ASCII, the usual text, is the same number in both.
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        out[i] = c < 0x80 ? c : Cp1251ToUnicode(c);
    }
    return out;
}

std::string AnsiFromBSTR(const WCHAR* text)
{
    std::string out;
    if (!text)
        return out;
    size_t n = 0;
    // Counts up to the first NUL instead of reading the prefix, so plain WCHAR strings that are
    // not BSTRs work as well.
    while (text[n])
        ++n;
    out.resize(n);
    for (size_t i = 0; i < n; ++i) {
        if (text[i] < 0x80) {
            out[i] = static_cast<char>(text[i]);
            continue;
        }
        bool ok = true;
        const char c = Cp1251FromUnicode(text[i], &ok);
        // A character that code page 1251 lacks becomes a question mark, which keeps one byte per
        // character.
        out[i] = ok ? c : '?';
    }
    return out;
}

// ---- VARIANT ----

void VariantInit(VARIANT* v)
{
    if (!v)
        return;
    std::memset(v, 0, sizeof(*v));
    v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v)
{
    if (!v)
        return E_INVALIDARG;
    // A by-reference VARIANT points at storage owned elsewhere, so only the VARIANT itself is
    // emptied.
    if (!(v->vt & VT_BYREF)) {
        // Tested before the switch, because an array's vt combines this flag with the element type
        // and would match no case there.
        if (v->vt & VT_ARRAY) {
            SafeArrayDestroy(v->parray);
        } else {
            switch (v->vt) {
            case VT_BSTR: SysFreeString(v->bstrVal); break;
            case VT_DISPATCH:
                if (v->pdispVal)
                    v->pdispVal->Release();
                break;
            case VT_UNKNOWN:
                if (v->punkVal)
                    v->punkVal->Release();
                break;
            default: break;
            }
        }
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* source)
{
    if (!dest || !source)
        return E_INVALIDARG;
    // Without this check, clearing dest would destroy the very value about to be copied.
    if (dest == source)
        return S_OK;
    VariantClear(dest);
    // A bitwise copy is enough for numbers and by-reference values; the branches below give the
    // copy its own string, array or reference. If one runs out of memory, dest is left as
    // VT_EMPTY.
    VARIANT copy = *source;
    if (!(source->vt & VT_BYREF)) {
        if (source->vt & VT_ARRAY) {
            copy.parray = nullptr;
            if (SAFEARRAY* a = source->parray) {
                // Bounds go over in their stored order, so they need no reversing. The new array
                // starts unlocked, whatever the lock count of the source.
                copy.parray = SafeArrayCreate(a->vt, a->cDims, a->rgsabound);
                if (!copy.parray)
                    return E_OUTOFMEMORY;
                // Byte length is the element size times every dimension: a 3 by 4 array of VT_I4
                // gives 4 * 3 * 4 = 48. A dimension of zero makes it 0, and nothing is copied.
                size_t n = a->cbElements;
                for (UINT d = 0; d < a->cDims; ++d)
                    n *= a->rgsabound[d].cElements;
                if (n)
                    std::memcpy(copy.parray->pvData, a->pvData, n);
            }
        } else if (source->vt == VT_BSTR) {
            // Taking the length from the prefix keeps NULs inside the text.
            copy.bstrVal =
                source->bstrVal ? SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal)) : nullptr;
            if (source->bstrVal && !copy.bstrVal)
                return E_OUTOFMEMORY;
        } else if ((source->vt == VT_DISPATCH || source->vt == VT_UNKNOWN) && source->punkVal) {
            // Both copies now point to one object; the extra reference is what VariantClear later
            // gives back.
            source->punkVal->AddRef();
        }
    }
    *dest = copy;
    return S_OK;
}

HRESULT VarR8FromDec(const DECIMAL* in, double* out)
{
    if (!in || !out || in->scale > 28)
        return E_INVALIDARG;
    // The value is a 96-bit integer, Hi32 * 2^64 + Lo64, divided by ten once for each decimal
    // place. Lo64 = 12345 with scale 2 and sign 0x80 gives -123.45, as near as a double can hold
    // it.
    double x = static_cast<double>(in->Hi32) * 18446744073709551616.0 + static_cast<double>(in->Lo64);
    for (int i = 0; i < in->scale; ++i)
        x /= 10.0;
    *out = (in->sign & 0x80) ? -x : x;
    return S_OK;
}

// ---- SAFEARRAY ----

namespace {

// Zero makes SafeArrayCreate refuse the type. The accepted types own nothing, which is why a plain
// memcpy copies an array and a plain free destroys it.
UINT ElementSize(VARTYPE vt)
{
    switch (vt) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_R4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR: return 4;
    case VT_R8:
    case VT_DATE:
    case VT_I8:
    case VT_UI8:
    case VT_CY: return 8;
    default: return 0;  // arrays of texts, objects and VARIANTs are not made here
    }
}

// Dimensions count from 1 while the bounds are stored in reverse: with three dimensions, dim 1
// reads index 2 and dim 3 reads index 0.
bool BoundOf(SAFEARRAY* array, UINT dim, SAFEARRAYBOUND* bound)
{
    if (!array || dim < 1 || dim > array->cDims)
        return false;
    // rgsabound[0] is the last dimension.
    *bound = array->rgsabound[array->cDims - dim];
    return true;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds)
{
    const UINT size = ElementSize(vt);
    if (!size || dims < 1 || dims > 64 || !bounds)
        return nullptr;
    size_t elements = 1;
    for (UINT d = 0; d < dims; ++d) {
        // Dividing the limit instead of multiplying first avoids overflow and caps the array at
        // 2^40 elements. A zero count skips the division and makes the total 0.
        if (bounds[d].cElements && elements > (size_t{1} << 40) / bounds[d].cElements)
            return nullptr;
        elements *= bounds[d].cElements;
    }
    // The structure already has room for one bound, so only the other dims - 1 are added.
    const size_t header = sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND);
    auto* array = static_cast<SAFEARRAY*>(std::calloc(1, header));
    if (!array)
        return nullptr;
    // At least one element is allocated even for an empty array, so a null pointer here can only
    // mean failure. The elements start zeroed.
    array->pvData = std::calloc(elements ? elements : 1, size);
    if (!array->pvData) {
        std::free(array);
        return nullptr;
    }
    array->cDims = static_cast<uint16_t>(dims);
    array->cbElements = size;
    array->vt = vt;
    std::memcpy(array->rgsabound, bounds, dims * sizeof(SAFEARRAYBOUND));
    return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements)
{
    SAFEARRAYBOUND bound{elements, lowerBound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array)
{
    // VariantClear relies on this, since a VARIANT of array type may hold a null array.
    if (!array)
        return S_OK;
    // A lock means that somebody still uses the pointer from SafeArrayAccessData, so nothing is
    // freed.
    if (array->cLocks)
        return DISP_E_ARRAYISLOCKED;
    std::free(array->pvData);
    std::free(array);
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array)
{
    return array ? array->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* array)
{
    return array ? array->cbElements : 0;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound)
{
    SAFEARRAYBOUND b{};
    if (!bound)
        return E_INVALIDARG;
    if (!BoundOf(array, dim, &b))
        return DISP_E_BADINDEX;
    *bound = b.lLbound;
    return S_OK;
}

// The upper bound is inclusive: lower bound 1 with 5 elements gives 5. An empty dimension gives
// one less than its lower bound, so 0 with no elements gives -1.
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound)
{
    SAFEARRAYBOUND b{};
    if (!bound)
        return E_INVALIDARG;
    if (!BoundOf(array, dim, &b))
        return DISP_E_BADINDEX;
    *bound = b.lLbound + static_cast<LONG>(b.cElements) - 1;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data)
{
    if (!array || !data)
        return E_INVALIDARG;
    // Each successful call needs one SafeArrayUnaccessData, or the array can never be destroyed.
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array)
{
    if (!array)
        return E_INVALIDARG;
    // An unmatched call is refused, which keeps the count from passing below zero.
    if (!array->cLocks)
        return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

// ---- Error information ----

namespace {

// Holds one reference while set. SetErrorInfo replaces it, and GetErrorInfo gives it away.
thread_local IErrorInfo* t_errorInfo = nullptr;

// Error object with fixed texts. It keeps its own copies, so the caller's strings may go away, and
// each getter returns a new BSTR that the caller frees.
class CErrorInfoText final : public CRefCounted<IErrorInfo> {
public:
    // Null is turned into an empty text because std::string must not be built from a null pointer.
    CErrorInfoText(const char* description, const char* source)
        : m_description(description ? description : ""),
          m_source(source ? source : "")
    {}
    bool Answers(REFIID iid) const override { return iid == IID_IErrorInfo; }
    HRESULT GetDescription(BSTR* description) override
    {
        if (!description)
            return E_POINTER;
        *description = SysAllocStringFromAnsi(m_description.c_str());
        return *description ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT GetSource(BSTR* source) override
    {
        if (!source)
            return E_POINTER;
        *source = SysAllocStringFromAnsi(m_source.c_str());
        return *source ? S_OK : E_OUTOFMEMORY;
    }

private:
    // Private, so outside code can neither declare one as a local variable nor delete it directly.
    ~CErrorInfoText() = default;
    std::string m_description;
    std::string m_source;
};

}  // namespace

HRESULT SetErrorInfo(DWORD, IErrorInfo* info)
{
    // The new reference is taken before the old one is dropped. If the same object is set again
    // and this slot holds its only reference, the count goes 1, 2, 1 instead of reaching 0. Null
    // simply clears the slot.
    if (info)
        info->AddRef();
    if (t_errorInfo)
        t_errorInfo->Release();
    t_errorInfo = info;
    return S_OK;
}

HRESULT GetErrorInfo(DWORD, IErrorInfo** info)
{
    if (!info)
        return E_INVALIDARG;
    *info = t_errorInfo;
    // The slot's reference passes to the caller, so there is no AddRef here, and the next call
    // returns S_FALSE until an error is set again.
    t_errorInfo = nullptr;
    return *info ? S_OK : S_FALSE;
}

IErrorInfo* CreateErrorInfoText(const char* description, const char* source)
{
    return TryNew<CErrorInfoText>(description, source);
}

// ---- Texts of result codes ----

namespace {

struct ResultText {
    uint32_t code;
    const char* text;
};

// Consulted before the system's messages, so an entry here wins. The texts have no line end;
// SystemTextOfResult adds it.
const ResultText kResultTexts[] = {
    {0x80004001u, "Не реализовано"},
    {0x80004002u, "Интерфейс не поддерживается"},
    {0x80004003u, "Недопустимый указатель"},
    {0x80004005u, "Неопознанная ошибка"},
    {0x8000FFFFu, "Разрушительный сбой"},
    {0x80020003u, "Элемент не найден."},
    {0x80020004u, "Параметр не найден."},
    {0x80020005u, "Несовпадение типов."},
    {0x80020006u, "Неизвестное имя."},
    {0x80020007u, "Именованные аргументы не поддерживаются."},
    {0x80020008u, "Недопустимый тип переменной."},
    {0x80020009u, "Исключение."},
    {0x8002000Au, "Выход за пределы допустимого диапазона."},
    {0x8002000Bu, "Недопустимый индекс."},
    {0x8002000Cu, "Неизвестный код языка."},
    {0x8002000Eu, "Недопустимое число параметров."},
    {0x8002000Fu, "Параметр не является необязательным."},
    {0x80040110u, "Класс не поддерживает агрегирование (или объект класса является удаленным)"},
    {0x80040111u, "ClassFactory не может предоставить запрошенный класс"},
    {0x80040154u, "Класс не зарегистрирован"},
    {0x800401F0u, "Не был вызван CoInitialize."},
    {0x800401F3u, "Недопустимая строка с указанием класса"},
    {0x800401F8u, "Не удается найти DLL-библиотеку для этого класса"},
    {0x800401F9u, "Ошибка в DLL-библиотеке"},
};

}  // namespace

std::string SystemTextOfResult(HRESULT hr)
{
    // Failure codes are negative as HRESULT, so the comparison is made on the unsigned form used
    // in the table.
    const auto code = static_cast<uint32_t>(hr);
    for (const ResultText& entry : kResultTexts)
        if (entry.code == code)
            return std::string(entry.text) + "\r\n";
    DWORD id = code;
    // Results of the form 0x8007xxxx wrap a Win32 error in the low 16 bits: 0x80070005 is looked
    // up as 5.
    if ((code & 0xFFFF0000u) == 0x80070000u)
        id = code & 0xFFFFu;
    char buffer[512];
    // No arguments are passed, so inserts such as %1 must be left as they are.
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, id, 0, buffer,
                                   sizeof buffer, nullptr);
    // On failure n is 0 and the result is empty; passing the length means the unfilled buffer is
    // never read.
    return std::string(buffer, n);
}
