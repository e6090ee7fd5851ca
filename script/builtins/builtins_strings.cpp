// Built-ins of the strings package: the row table, the shared text helpers,
// and trimming, cutting, case, search, replacement, repetition and padding.
#include "script/builtins/builtins_strings.h"

#include <cstring>

#include "core/text/alloc.h"
#include "core/text/textutil.h"
#include "core/value/evaltext.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/builtins/builtins_numbers.h"
#include "script/builtins/dateformats.h"
#include "script/evaluate.h"

namespace {

constexpr BuiltinRow kStringRows[] = {
    {34, funcALLTRIM},       {129, funcLTRIM},
    {162, funcRTRIM},        {123, funcLEFT},
    {160, funcRIGHT},        {184, funcSUBSTR},
    {124, funcLEN},          {226, funcUPPER},
    {128, funcLOWER},        {39, funcAT},
    {40, funcATC},           {153, funcRAT},
    {182, funcSTRTRAN},      {183, funcSTRTRANC},
    {159, funcREPLICATE},    {172, funcSPACE},
    {141, funcPADL},         {142, funcPADR},
    {38, funcASC},           {44, funcCHR},
    {116, funcISDIGIT},      {118, funcISSYMBOL},
    {117, funcISIDENTIFIER}, {104, funcGETWORD},
    {105, funcGETWORDPS},    {181, funcSTRINGTOARRAY},
    {36, funcARRAYTOSTRING}, {217, funcTOARRAY},
    {179, funcSTDF},         {177, funcSTDA},
    {178, funcSTDE},         {81, funcENVVAR},
    {223, funcUNIQUENAME},   {119, funcITEM},
};

// The part of a text before its first NUL: what the text of a CString
// copy of it would hold.
std::string_view UpToNul(std::string_view text)
{
    const size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// A numeric operand as GetInt reads it; a long without the call (the
// counts and places of the cutting built-ins, mostly longs).
int32_t IntOperand(const CEvalValue* value)
{
    return value->m_type == kEvalLong ? value->m_value.i : value->GetInt();
}

// out holds the n bytes at from: copied straight into its own text when
// no other value shares that (SetStringBytes inline, for the short
// results of the text built-ins).
void PutBytes(CEvalValue* out, const char* from, size_t n)
{
    if (out->m_type == kEvalString && out->m_value.str && !CEvalText::Of(out->m_value.str)->IsShared() &&
        out->m_value.str->AssignBytes(from, static_cast<int>(n))) {
        out->m_value.str->ResetStart();
        out->m_byRef = 0;
        return;
    }
    out->SetStringBytes(from, static_cast<int>(n));
}

// The longest text a built-in copies where it could share it: copying a
// few bytes into a buffer at hand costs less than the shared count's
// locked steps, and than the copy a change of the result would make.
constexpr size_t kCopiedText = 64;

// ALLTRIM, LTRIM, RTRIM: blanks cut at the chosen ends of the value's
// text (any value's text with 8 decimals).
bool TrimInto(const CEvalValue* value, CEvalValue* out, bool left, bool right)
{
    std::optional<CString> scratch;
    const std::string_view text = ArgumentView(value, scratch);
    size_t begin = 0;
    size_t end = text.size();
    if (left)
        while (begin < end && IsBlankChar(static_cast<unsigned char>(text[begin])))
            ++begin;
    if (right)
        while (end > begin && IsBlankChar(static_cast<unsigned char>(text[end - 1])))
            --end;
    if (begin == 0 && end == text.size() && value->IsString() && value->m_value.str->GetStartOffset() == 0 &&
        (out == value || text.size() > kCopiedText)) {
        // Nothing to cut: the value stays as it is (a long text shared,
        // not copied).
        if (out != value)
            out->Assign(*value);
        out->m_byRef = 0;
        return true;
    }
    PutBytes(out, text.data() + begin, end - begin);
    return true;
}

bool DirectALLTRIM(const CEvalValue* const* args, int32_t, CEvalValue* out)
{
    return TrimInto(args[0], out, true, true);
}

bool DirectLTRIM(const CEvalValue* const* args, int32_t, CEvalValue* out)
{
    return TrimInto(args[0], out, true, false);
}

bool DirectRTRIM(const CEvalValue* const* args, int32_t, CEvalValue* out)
{
    return TrimInto(args[0], out, false, true);
}

// LEFT and RIGHT: the first or last count bytes of the text.
bool CutInto(const CEvalValue* const* args, CEvalValue* out, bool left)
{
    if (!args[1]->IsNumeric())
        return false;
    const int32_t count = IntOperand(args[1]);
    std::optional<CString> scratch;
    const std::string_view text = ArgumentView(args[0], scratch);
    // As CString::Left and Right: a negative count takes nothing, the cut
    // ends at a NUL.
    const size_t length = text.size();
    const size_t n = count < 0 ? 0 : static_cast<size_t>(count) > length ? length : static_cast<size_t>(count);
    const std::string_view part = UpToNul(left ? text.substr(0, n) : text.substr(length - n));
    out->SetStringBytes(part.data(), static_cast<int>(part.size()));
    return true;
}

bool DirectLEFT(const CEvalValue* const* args, int32_t, CEvalValue* out)
{
    return CutInto(args, out, true);
}

bool DirectRIGHT(const CEvalValue* const* args, int32_t, CEvalValue* out)
{
    return CutInto(args, out, false);
}

bool DirectSUBSTR(const CEvalValue* const* args, int32_t argCount, CEvalValue* out)
{
    if (!args[1]->IsNumeric() || (argCount == 3 && !args[2]->IsNumeric()))
        return false;
    int32_t start = IntOperand(args[1]);
    const int32_t count = argCount == 3 ? IntOperand(args[2]) : -1;
    if (count == 0 || count < -1) {
        out->SetString("");
        return true;
    }
    std::optional<CString> scratch;
    const std::string_view text = ArgumentView(args[0], scratch);
    if (start < 1)
        start = 1;
    // As CString::Mid: from start - 1 (at most the end), count bytes (-1
    // or more than there are: the rest), ending at a NUL.
    const size_t from = static_cast<size_t>(start - 1) < text.size() ? static_cast<size_t>(start - 1) : text.size();
    const std::string_view rest = text.substr(from);
    const std::string_view part = UpToNul(count < 0 ? rest : rest.substr(0, static_cast<size_t>(count)));
    out->SetStringBytes(part.data(), static_cast<int>(part.size()));
    return true;
}

bool DirectLEN(const CEvalValue* const* args, int32_t, CEvalValue* out)
{
    const CEvalValue* value = args[0];
    if (value->IsString())
        out->SetInt(static_cast<int32_t>(StringBytes(value).size()));
    else if (value->IsBinary())
        out->SetInt(value->GetBinary()->GetLength());
    else
        return false;
    return true;
}

// UPPER and LOWER: each byte of the text through the map, NULs included.
bool MapCaseInto(const CEvalValue* value, CEvalValue* out, const std::array<unsigned char, 256>& map)
{
    if (!value->IsString())
        return false;
    if (out != value || value->m_value.str->GetStartOffset() != 0) {
        const std::string_view bytes = StringBytes(value);
        PutBytes(out, bytes.data(), bytes.size());
    }
    // The value's own text (a copy only when other values share it) is
    // mapped in place.
    CString* text = out->m_type == kEvalString && out->m_value.str && !CEvalText::Of(out->m_value.str)->IsShared()
                        ? out->m_value.str
                        : out->MutableText();
    if (!text)
        return false;
    auto* data = reinterpret_cast<unsigned char*>(text->GetData());
    const int length = data ? text->GetLength() : 0;
    for (int i = 0; i < length; ++i)
        data[i] = map[data[i]];
    out->m_byRef = 0;
    return true;
}

bool DirectUPPER(const CEvalValue* const* args, int32_t, CEvalValue* out)
{
    return MapCaseInto(args[0], out, g_upperCaseMap);
}

bool DirectLOWER(const CEvalValue* const* args, int32_t, CEvalValue* out)
{
    return MapCaseInto(args[0], out, g_lowerCaseMap);
}

// AT and ATC: the place of the occurrence-th match of the second text in
// the first (1 on), 0 for none.
bool FindInto(const CEvalValue* const* args, int32_t argCount, CEvalValue* out, bool noCase)
{
    if (!args[0]->IsString() || !args[1]->IsString())
        return false;
    int32_t occurrence = argCount == 3 ? args[2]->GetInt() : 1;
    const char* where = args[0]->GetText();
    const char* what = args[1]->GetText();
    out->SetInt(noCase ? StrAtNoCase(what, where, occurrence) : StrAt(what, where, occurrence));
    return true;
}

bool DirectAT(const CEvalValue* const* args, int32_t argCount, CEvalValue* out)
{
    return FindInto(args, argCount, out, false);
}

bool DirectATC(const CEvalValue* const* args, int32_t argCount, CEvalValue* out)
{
    return FindInto(args, argCount, out, true);
}

constexpr DirectBuiltinRow kStringDirectRows[] = {
    {34, funcALLTRIM, DirectALLTRIM, 1, 1}, {129, funcLTRIM, DirectLTRIM, 1, 1}, {162, funcRTRIM, DirectRTRIM, 1, 1},
    {123, funcLEFT, DirectLEFT, 2, 2},      {160, funcRIGHT, DirectRIGHT, 2, 2}, {184, funcSUBSTR, DirectSUBSTR, 2, 3},
    {124, funcLEN, DirectLEN, 1, 1},        {226, funcUPPER, DirectUPPER, 1, 1}, {128, funcLOWER, DirectLOWER, 1, 1},
    {39, funcAT, DirectAT, 2, 3},           {40, funcATC, DirectATC, 2, 3},
};

// The length of STRTRAN's result, computed before building it so that a
// result above the limit is refused instead of allocated.
int64_t ReplacedLength(const char* text, const char* from, const char* to, int32_t first, int32_t count, bool noCase)
{
    const int64_t textLen = static_cast<int64_t>(std::strlen(text));
    const int64_t fromLen = static_cast<int64_t>(std::strlen(from));
    const int64_t toLen = static_cast<int64_t>(std::strlen(to));
    if (fromLen == 0 || toLen <= fromLen)
        return textLen;
    if (first <= 0)
        first = 1;
    int64_t replaced = 0;
    int32_t number = 0;
    for (const char* p = text;;) {
        const char* hit = noCase ? StrStrNoCase(p, from) : std::strstr(p, from);
        if (!hit)
            break;
        if (++number >= first)
            ++replaced;
        if (count > 0 && replaced >= count)
            break;
        p = hit + fromLen;
    }
    return textLen + replaced * (toLen - fromLen);
}

bool Replace(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot, bool noCase)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 3, 5) || !slot || !args.Pop(evaluator, argCount))
        return false;
    CString source = ArgumentText(args[0]);
    CString search = ArgumentText(args[1]);
    CString replacement = ArgumentText(args[2]);
    int32_t first = argCount > 3 ? args[3]->GetInt() : -1;
    int32_t count = argCount > 4 ? args[4]->GetInt() : -1;
    if (ReplacedLength(source, search, replacement, first, count, noCase) > kMaxStringResultLength)
        return false;
    char* text = noCase ? StrReplaceNoCase(source, search, replacement, first, count)
                        : StrReplace(source, search, replacement, first, count);
    CString result;
    if (!TakeHeapText(text, result))
        return false;
    args[0]->SetCString(result);
    *slot = args[0];
    return true;
}

// Pads or cuts text to width: spaces in front (PADL) or behind (PADR).
bool PadText(CString& text, int64_t width, bool left)
{
    const int32_t n = static_cast<int32_t>(width);
    if (text.GetLength() >= n) {
        text = text.Left(n);
    } else if (left) {
        text.PadLeft(n);
    } else {
        text.PadRight(n);
    }
    return text.GetLength() == n;
}

bool Pad(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot, bool left)
{
    CBuiltinArgs args;
    if (argCount != 2 || !slot || !args.Pop(evaluator, argCount))
        return false;
    CEvalValue* value = args[0];
    if (value->GetType() == kEvalBinary)
        return false;
    const int32_t length = args[1]->GetInt();
    const int64_t width = length < 0 ? 0 : length;
    if (width > kMaxStringResultLength)
        return false;
    CString text;
    if (value->IsNumeric() || value->IsInt64()) {
        // A number becomes STR's trimmed text for that length.
        if (!evaluator.m_stack.Push(value) || !evaluator.m_stack.Push(args[1]))
            return false;
        if (!funcSTR(evaluator, 2, slot) || !*slot)
            return false;
        if (!left)
            return true;
        value = *slot;
        text = ArgumentText(value);
        text.TrimLeft();
        text.TrimRight();
    } else if (value->IsLogical()) {
        text = value->IsTrue() ? "Истина" : "Ложь";
    } else if (value->IsDate()) {
        text = FormatDateText(value->m_value.date, 0, '.');
    } else if (value->IsString()) {
        text = ArgumentText(value);
    } else {
        return false;
    }
    if (!PadText(text, width, left))
        return false;
    value->SetCString(text);
    *slot = value;
    return true;
}

}  // namespace

std::span<const BuiltinRow> StringBuiltinRows()
{
    return kStringRows;
}

std::span<const DirectBuiltinRow> StringDirectRows()
{
    return kStringDirectRows;
}

CString ArgumentText(const CEvalValue* value)
{
    CString text;
    if (!value)
        return text;
    if (value->IsString())
        text = *value->m_value.str;
    else
        value->Format(text, 8);
    return text;
}

std::string_view FormattedView(const CEvalValue* value, std::optional<CString>& scratch)
{
    CString& text = scratch.emplace();
    if (value)
        value->Format(text, 8);
    return std::string_view(text.GetText(), static_cast<size_t>(text.GetLength()));
}

CEvalValue* PopSingleArgument(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CEvalValue* value = nullptr;
    if (argCount != 1 || !slot || !evaluator.PopArgument(&value) || !value)
        return nullptr;
    *slot = value;
    return value;
}

bool TakeHeapText(char* text, CString& out)
{
    if (!text)
        return false;
    out = text;
    MemRealloc(text, 0, false);
    return true;
}

bool funcALLTRIM(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    return RunDirectBuiltin(evaluator, argCount, slot, 34);
}

bool funcLTRIM(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    return RunDirectBuiltin(evaluator, argCount, slot, 129);
}

bool funcRTRIM(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    return RunDirectBuiltin(evaluator, argCount, slot, 162);
}

bool funcLEFT(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    return RunDirectBuiltin(evaluator, argCount, slot, 123);
}

bool funcRIGHT(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    return RunDirectBuiltin(evaluator, argCount, slot, 160);
}

bool funcSUBSTR(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    return RunDirectBuiltin(evaluator, argCount, slot, 184);
}

bool funcLEN(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    return RunDirectBuiltin(evaluator, argCount, slot, 124);
}

bool funcUPPER(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    return RunDirectBuiltin(evaluator, argCount, slot, 226);
}

bool funcLOWER(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    return RunDirectBuiltin(evaluator, argCount, slot, 128);
}

bool funcAT(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    return RunDirectBuiltin(evaluator, argCount, slot, 39);
}

bool funcATC(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    return RunDirectBuiltin(evaluator, argCount, slot, 40);
}

bool funcRAT(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 2 || !slot || !args.Pop(evaluator, argCount) || !args[0]->IsString())
        return false;
    char ch;
    if (args[1]->IsInteger())
        ch = static_cast<char>(args[1]->GetInt() & 0xFF);
    else if (args[1]->IsString())
        ch = args[1]->GetText()[0];
    else
        return false;
    // Code 0 finds the terminator: length + 1.
    const char* text = args[0]->GetText();
    const char* hit = std::strrchr(text, ch);
    args[0]->SetInt(hit ? static_cast<int32_t>(hit - text) + 1 : 0);
    *slot = args[0];
    return true;
}

bool funcSTRTRAN(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    return Replace(evaluator, argCount, slot, false);
}

bool funcSTRTRANC(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    return Replace(evaluator, argCount, slot, true);
}

bool funcREPLICATE(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 2 || !slot || !args.Pop(evaluator, argCount) || !args[0]->IsString())
        return false;
    const int32_t times = args[1]->AsInt();
    const char* text = args[0]->GetText();
    const int64_t unit = static_cast<int64_t>(std::strlen(text));
    *slot = args[0];
    if (times < 1 || unit == 0) {
        args[0]->SetString("");
        return true;
    }
    const int64_t size = unit * times;
    if (size > kMaxStringResultLength)
        return false;
    CString result;
    char* out = result.GetBufferSetLength(static_cast<int>(size));
    if (!out)
        return false;
    if (unit == 1) {
        std::memset(out, text[0], static_cast<size_t>(size));
    } else {
        // One copy, then the filled part doubles until the end.
        std::memcpy(out, text, static_cast<size_t>(unit));
        for (int64_t filled = unit; filled < size;) {
            int64_t n = filled < size - filled ? filled : size - filled;
            std::memcpy(out + filled, out, static_cast<size_t>(n));
            filled += n;
        }
    }
    args[0]->SetCString(result);
    return true;
}

bool funcSPACE(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CEvalValue* value = PopSingleArgument(evaluator, argCount, slot);
    if (!value)
        return false;
    int32_t n = value->AsInt();
    if (n < 0)
        n = 0;
    if (n > kMaxStringResultLength)
        return false;
    CString spaces(' ', n);
    if (spaces.GetLength() != n)
        return false;
    value->SetCString(spaces);
    return true;
}

bool funcPADL(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    return Pad(evaluator, argCount, slot, true);
}

bool funcPADR(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    return Pad(evaluator, argCount, slot, false);
}
