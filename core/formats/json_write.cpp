// JSON output: escaped strings and the current record of a table as
// members.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "core/formats/json.h"
#include "core/tables/table.h"
#include "core/text/isodate.h"

namespace {

// Turns the current record of a table into JSON members, "name":value separated by commas, without
// the enclosing braces. TableWriteJson walks the fields in table order, leaves out the key field
// and the hidden names, and has AppendValue pick the JSON form by field kind. Names and text
// values pass through AppendEscaped, which JsonEscapeString also offers on its own. The members
// are gathered in a local string and reach the caller's text in one append at the end.
void AppendEscaped(std::string& out, const char* text)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (const char* p = text; *p; ++p) {
        // Unsigned, because with a signed char the bytes from 0x80 up would pass the test below
        // 0x20 and index kHex with a negative number; as it is they are copied unchanged.
        auto c = static_cast<unsigned char>(*p);
        switch (c) {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '/': out += "\\/"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c < 0x20) {
                // Other control bytes are not allowed raw in a JSON string.
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += static_cast<char>(c);
            }
            break;
        }
    }
}

bool SameNoCase(const char* a, const char* b)
{
    return JsonUpperName(a) == JsonUpperName(b);
}

// Trimmed upper-case image of a name.
std::string NameKey(const char* text)
{
    std::string s = JsonUpperName(text);
    size_t b = s.find_first_not_of(" \t\r\n");
    size_t e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::unordered_set<std::string> HiddenNames(CTable* hidden)
{
    std::unordered_set<std::string> names;
    if (!hidden || !hidden->IsTableOpen() || hidden->GetFieldCount() < 1)
        return names;
    // The scan moves the position in the hidden table, so its state is saved first and restored
    // afterwards.
    hidden->PushState();
    for (hidden->GoTop(); !hidden->IsEof(); hidden->Skip(1))
        names.insert(NameKey(hidden->GetFieldText(0)));
    hidden->PopState();
    return names;
}

void AppendValue(std::string& out, CTable* table, int i, int type)
{
    CRecord& record = table->GetRecord();
    // A null pointer is written as a default: "" for text and binary, 0 for numbers, false for
    // logicals.
    const uint8_t* v = record.GetValueBuffer(i, -1);
    switch (FieldKindOf(type)) {
    case FieldKind::kText:
        out += '"';
        if (v)
            AppendEscaped(out, reinterpret_cast<const char*>(v));
        out += '"';
        break;
    case FieldKind::kInt: {
        int32_t n = 0;
        if (v)
            std::memcpy(&n, v, 4);
        out += std::to_string(n);
        break;
    }
    case FieldKind::kDouble: {
        double x = 0;
        if (v)
            std::memcpy(&x, v, 8);
        // JSON has no text for infinities and NaN.
        out += std::isfinite(x) ? DoubleToString(x, 6).GetText() : "null";
        break;
    }
    case FieldKind::kDateTime: {
        CDateTime t;
        if (v)
            std::memcpy(&t, v, 8);
        out += '"';
        out += IsoDateTimeText(t).GetText();
        out += '"';
        break;
    }
    case FieldKind::kLogical: out += v && v[0] ? "true" : "false"; break;
    case FieldKind::kBinary: {
        // The first four bytes of the value are left out: a size of 10 passes on 6 bytes from v +
        // 4, a size of 4 or less passes none.
        int n = record.GetValueSize(i) - 4;
        out += '"';
        out += BytesToHexString(v ? v + 4 : nullptr, v && n > 0 ? n : 0).GetText();
        out += '"';
        break;
    }
    default: out += "\"\""; break;
    }
}

}  // namespace

CString JsonEscapeString(const char* text)
{
    std::string out;
    if (text)
        AppendEscaped(out, text);
    return CString(out.data(), static_cast<int>(out.size()));
}

void TableWriteJson(CTable* table, const JsonExclusions* exclusions, CString& out)
{
    if (!table || !table->IsTableOpen())
        return;
    const char* keyField = exclusions && exclusions->keyField && *exclusions->keyField ? exclusions->keyField : nullptr;
    std::unordered_set<std::string> hidden = HiddenNames(exclusions ? exclusions->hiddenFields : nullptr);
    std::string text;
    bool first = true;
    int n = table->GetFieldCount();
    for (int i = 0; i < n; ++i) {
        const TableFieldDescriptor* d = table->GetFieldInfo(i);
        // The key field is compared without regard to case but untrimmed, whereas hidden names are
        // also trimmed on both sides.
        if (keyField && SameNoCase(d->name, keyField))
            continue;
        if (!hidden.empty() && hidden.count(NameKey(d->name)))
            continue;
        // The comma depends on a member having been written, not on i, since field 0 may be left
        // out.
        if (!first)
            text += ',';
        first = false;
        text += '"';
        AppendEscaped(text, d->name);
        text += "\":";
        AppendValue(text, table, i, d->type);
    }
    out.Append(text.data(), static_cast<int>(text.size()));
}

CString TableToJson(CTable* table, const JsonExclusions* exclusions)
{
    CString out;
    TableWriteJson(table, exclusions, out);
    return out;
}
