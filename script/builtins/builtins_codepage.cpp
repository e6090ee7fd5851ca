// Built-ins of the codepage package: TRANSLATE moves text between
// single-byte code pages, UTF-8, UTF-16 (a binary of little-endian units)
// and base64.
#include <cstring>
#include <string>
#include <string_view>

#include "core/text/base64.h"
#include "core/text/charclass.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/builtins/builtins_strings.h"
#include "script/builtins/codepages.h"
#include "script/evaluate.h"

namespace {

bool funcTRANSLATE(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot);

constexpr BuiltinRow kCodePageRows[] = {
    {219, funcTRANSLATE},
};

enum class EncodingKind { CodePage, Base64, BinData };

struct Encoding {
    EncodingKind kind = EncodingKind::CodePage;
    int32_t codePage = kCodePageAnsi;
};

struct EncodingName {
    const char* name;
    EncodingKind kind;
    int32_t codePage;
};

constexpr EncodingName kEncodingNames[] = {
    {"ANSI", EncodingKind::CodePage, kCodePageAnsi},   {"OEM", EncodingKind::CodePage, kCodePageOem},
    {"CP866", EncodingKind::CodePage, kCodePageOem},   {"SYMBOL", EncodingKind::CodePage, kCodePageSymbol},
    {"KOI8", EncodingKind::CodePage, kCodePageKoi8r},  {"UTF-8", EncodingKind::CodePage, kCodePageUtf8},
    {"UTF8", EncodingKind::CodePage, kCodePageUtf8},   {"UTF-16", EncodingKind::CodePage, kCodePageUtf16},
    {"UTF16", EncodingKind::CodePage, kCodePageUtf16}, {"UNICODE", EncodingKind::CodePage, kCodePageUtf16},
    {"BASE64", EncodingKind::Base64, kCodePageAnsi},   {"BINDATA", EncodingKind::BinData, kCodePageAnsi},
};

// A number is a code page; a name is compared trimmed and upper-cased, and
// an unknown one means the ANSI code page.
bool ReadEncoding(const CEvalValue* value, Encoding* encoding)
{
    if (value->IsNumeric()) {
        encoding->codePage = value->GetInt();
        return true;
    }
    if (!value->IsString())
        return false;
    CString name = value->GetText();
    name.TrimLeft();
    name.TrimRight();
    name = name.Upper();
    for (const EncodingName& row : kEncodingNames) {
        if (name == row.name) {
            *encoding = {row.kind, row.codePage};
            return true;
        }
    }
    return true;
}

// The bytes of a string or binary value.
std::string_view ValueBytes(const CEvalValue* value)
{
    if (value->IsString())
        return StringBytes(value);
    const CBinary* bin = value->GetBinary();
    return std::string_view(reinterpret_cast<const char*>(bin->GetData()), static_cast<size_t>(bin->GetLength()));
}

bool SetStringBytes(CEvalValue* value, std::string_view bytes)
{
    CString text;
    if (!text.AssignBytes(bytes.data(), static_cast<int>(bytes.size())))
        return false;
    value->SetCString(text);
    return true;
}

bool ToBase64(CEvalValue* value)
{
    std::string_view bytes = ValueBytes(value);
    if (Base64EncodedLength(static_cast<int64_t>(bytes.size()), kBase64NoCrlf) > kMaxStringResultLength)
        return false;
    return SetStringBytes(value, Base64EncodeString(bytes, kBase64NoCrlf));
}

// Characters outside the alphabet are skipped; a text that decodes to
// nothing gives an empty result of the target's kind.
bool FromBase64(CEvalValue* value, bool toBinary)
{
    const std::string bytes = Base64DecodeString(ValueBytes(value));
    if (toBinary) {
        value->SetBytes(bytes.data(), static_cast<int>(bytes.size()));
        return true;
    }
    return SetStringBytes(value, bytes);
}

// UTF-16 text of a binary value: little-endian units up to the first zero
// unit; an odd last byte is ignored.
std::u16string UnitsOfBinary(const CBinary& bin)
{
    std::u16string units;
    const uint8_t* data = bin.GetData();
    for (int i = 0; data && i + 1 < bin.GetLength(); i += 2) {
        char16_t u = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (u == 0)
            break;
        units += u;
    }
    return units;
}

void SetUnits(CEvalValue* value, const std::u16string& units, bool terminated)
{
    std::string bytes;
    bytes.reserve(units.size() * 2 + 2);
    for (char16_t u : units) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    if (terminated)
        bytes.append(2, '\0');
    value->SetBytes(bytes.data(), static_cast<int>(bytes.size()));
}

bool funcTRANSLATE(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount != 3 || !slot || !args.Pop(evaluator, argCount))
        return false;
    CEvalValue* value = args[0];
    Encoding source;
    Encoding target;
    if ((!value->IsString() && !value->IsBinary()) || !ReadEncoding(args[1], &source) ||
        !ReadEncoding(args[2], &target))
        return false;
    *slot = value;
    if (target.kind == EncodingKind::Base64)
        return ToBase64(value);
    if (source.kind == EncodingKind::Base64)
        return FromBase64(value, target.kind == EncodingKind::BinData);

    // Without a base64 side BINDATA names the ANSI code page, as any other
    // unknown name does.
    const int32_t from = ResolveCodePage(source.kind == EncodingKind::CodePage ? source.codePage : kCodePageAnsi);
    const int32_t to = ResolveCodePage(target.kind == EncodingKind::CodePage ? target.codePage : kCodePageAnsi);
    std::string out;
    if (value->IsBinary()) {
        if (to == kCodePageUtf16)
            return true;  // already UTF-16
        EncodeFromUtf16(to, UnitsOfBinary(*value->GetBinary()), out);
        return SetStringBytes(value, out);
    }
    if (from == kCodePageUtf16)
        return false;  // a string cannot hold UTF-16 text
    std::u16string units;
    const bool decoded = DecodeToUtf16(from, StringBytes(value), units);
    if (to == kCodePageUtf16) {
        SetUnits(value, units, decoded);
        return true;
    }
    if (decoded)
        EncodeFromUtf16(to, units, out);
    return SetStringBytes(value, out);
}

}  // namespace

std::span<const BuiltinRow> CodePageBuiltinRows()
{
    return kCodePageRows;
}
