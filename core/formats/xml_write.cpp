// XML output: escapes and field texts.
#include "core/formats/xml_write.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/tables/table.h"
#include "core/text/isodate.h"

namespace {

// A null text counts as empty.
CString Escape(const char* text, bool apostrophe)
{
    std::string out;
    static const char kHex[] = "0123456789ABCDEF";
    for (const char* p = text ? text : ""; *p; ++p) {
        // As a signed char, a byte from 0x80 up would be negative, pass the test for control bytes
        // below and be escaped by mistake.
        const auto c = static_cast<unsigned char>(*p);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += apostrophe ? "&apos;" : "'"; break;
        default:
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                // The two hex digits are the high and low half of the byte: 0x1F takes kHex[1] and
                // kHex[15] and gives &#x1F;.
                out += "&#x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
                out += ';';
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return CString(out.data(), static_cast<int>(out.size()));
}

}  // namespace

CString XmlEscapeText(const char* text)
{
    return Escape(text, true);
}

CString XmlEscapeAttribute(const char* text)
{
    return Escape(text, false);
}

// A closed table or a field index out of range gives an empty text. A null value buffer does not:
// an integer or a number then reads as 0 and a logical as false.
CString TableFieldXmlText(CTable* table, int field)
{
    if (!table || !table->IsTableOpen() || field < 0 || field >= table->GetFieldCount())
        return CString();
    CRecord& record = table->GetRecord();
    const uint8_t* v = record.GetValueBuffer(field, -1);
    switch (FieldKindOf(table->GetFieldInfo(field)->type)) {
    case FieldKind::kText: return v ? CString(reinterpret_cast<const char*>(v)) : CString();
    case FieldKind::kInt: {
        int32_t n = 0;
        // Copied rather than read through a cast pointer, since the buffer is plain bytes with no
        // promise of alignment.
        if (v)
            std::memcpy(&n, v, 4);
        return IntToString(n);
    }
    case FieldKind::kDouble: {
        double x = 0;
        if (v)
            std::memcpy(&x, v, 8);
        return std::isfinite(x) ? DoubleToString(x, 6) : CString();
    }
    case FieldKind::kDateTime: {
        CDateTime t;
        if (v)
            std::memcpy(&t, v, 8);
        if (t.IsEmpty() || (t.GetYear() == 1900 && t.GetMonth() == 1 && t.GetDay() == 1 && t.time == 0))
            return CString();
        return IsoDateTimeText(t);
    }
    case FieldKind::kLogical: return v && v[0] ? "true" : "false";
    case FieldKind::kBinary: {
        // The value's size includes 4 leading bytes that are not output: a size of 10 gives 6
        // bytes, from v + 4 on.
        const int n = record.GetValueSize(field) - 4;
        return BytesToHexString(v ? v + 4 : nullptr, v && n > 0 ? n : 0);
    }
    default: return CString();
    }
}
