// Free functions that build new strings.
#include <cstring>

#include "core/text/alloc.h"
#include "core/text/charclass.h"
#include "core/text/cstring.h"
#include "core/text/textutil.h"

namespace {
// Concatenates two raw buffers; an empty string when memory runs out.
CString Concat(const char* a, int na, const char* b, int nb)
{
    // GetBuffer gives room for both parts, and the copies go straight into it. A part of length
    // zero is skipped, so two empty operands copy nothing.
    CString r;
    char* p = r.GetBuffer(na + nb);
    if (!p)
        return CString();
    if (na)
        std::memcpy(p, a, static_cast<size_t>(na));
    if (nb)
        std::memcpy(p + na, b, static_cast<size_t>(nb));
    // The bytes were written behind the string's back, so the length has to be set after the
    // copies.
    r.GetBufferSetLength(na + nb);
    return r;
}

// Stands in an empty text for a null data pointer, so that Concat gets a usable pointer from each
// string.
const char* Buf(const CString& s)
{
    return s.GetData() ? s.GetData() : "";
}

// Takes ownership of a heap text: the characters are copied into the string and the block is then
// released by resizing it to zero. A null text, such as a failed allocation, becomes an empty
// string.
CString FromHeap(char* text)
{
    CString r(text ? text : "");
    MemRealloc(text, 0, false);
    return r;
}

// Bounds of a text without leading and trailing blanks.
void TrimBounds(const char* text, const char*& b, const char*& e)
{
    b = text;
    e = text + std::strlen(text);
    // The end is exclusive, and both loops stop where the bounds meet. A text of blanks only
    // therefore gives b == e, which callers handle as an empty range.
    while (b < e && IsBlankChar(*b))
        ++b;
    while (e > b && IsBlankChar(e[-1]))
        --e;
}
}  // namespace

CString operator+(const CString& a, const CString& b)
{
    return Concat(Buf(a), a.GetLength(), Buf(b), b.GetLength());
}

CString operator+(const char* a, const CString& b)
{
    // The temporary supplies the length and must live until Concat has copied its characters.
    CString sa(a);
    return Concat(Buf(sa), sa.GetLength(), Buf(b), b.GetLength());
}

CString operator+(const CString& a, const char* b)
{
    CString sb(b);
    return Concat(Buf(a), a.GetLength(), Buf(sb), sb.GetLength());
}

CString operator+(const CString& a, char b)
{
    return Concat(Buf(a), a.GetLength(), &b, 1);
}

CString operator+(char a, const CString& b)
{
    return Concat(&a, 1, Buf(b), b.GetLength());
}

CString ReplicateChar(char ch, int n)
{
    return CString(ch, n);
}

CString IntToString(int i)
{
    return FromHeap(IntToText(i));
}

CString Int64ToString(int64_t i)
{
    return FromHeap(Int64ToText(i));
}

CString DoubleToString(double x, int n)
{
    return FromHeap(FixedToText(x, n, 0));
}

CString FixedToString(double x, int n, char point)
{
    return FromHeap(FixedToText(x, n, point));
}

// Right-aligns the text in exactly width characters: "42" in width 5 gets three blanks in front,
// while "12345" in width 3 is cut to "123". A null text counts as empty and a negative width as
// zero.
CString StrPadLeft(const char* text, int width)
{
    if (!text)
        text = "";
    if (width < 0)
        width = 0;
    int n = static_cast<int>(std::strlen(text));
    if (n >= width)
        return CString(text, width);
    CString r(' ', width - n);
    r.Append(text, n);
    return r;
}

CString StrPadRight(const char* text, int width)
{
    if (!text)
        text = "";
    if (width < 0)
        width = 0;
    // The constructor cuts a text that is too long, and PadRight then fills one that is too short.
    CString r(text, width);
    r.PadRight(width);
    return r;
}

namespace {

CString DoubleApostrophes(const char* b, const char* e)
{
    CString r;
    // Reserves for the undoubled length only; every apostrophe found adds one character beyond it.
    r.Reserve(static_cast<int>(e - b));
    for (const char* p = b; p < e; ++p) {
        r += *p;
        if (*p == '\'')
            r += '\'';
    }
    return r;
}

}  // namespace

CString SqlEscapeText(const char* text, int max)
{
    if (!text)
        return CString();
    const char *b, *e;
    TrimBounds(text, b, e);
    // The limit counts characters before doubling, so the result can be longer than max: "O'Neil"
    // with max 2 gives O''. Zero or a negative max means no limit.
    if (max > 0 && e - b > max)
        e = b + max;
    return DoubleApostrophes(b, e);
}

// Unlike SqlEscapeText, this keeps outer blanks and has no length limit. The enclosing apostrophes
// are not added here.
CString SqlLiteralText(const char* text)
{
    return text ? DoubleApostrophes(text, text + std::strlen(text)) : CString();
}

CString EncodeListValue(const char* text, int max)
{
    // A negative max gives an empty string here, whereas zero means no limit.
    if (!text || max < 0)
        return CString();
    const char *b, *e;
    TrimBounds(text, b, e);
    if (max > 0 && e - b > max)
        e = b + max;
    CString r;
    r.Reserve(static_cast<int>(e - b));
    for (const char* p = b; p < e; ++p) {
        // Line feeds are dropped and carriage returns replaced, so a CR LF pair becomes one 0xA6
        // byte. A line feed on its own disappears and joins its neighbours.
        if (*p == '\n')
            continue;
        if (*p == '\r')
            r += static_cast<char>(0xA6);
        else if (*p == ';')
            r += static_cast<char>(0xA4);
        else
            r += *p;
    }
    return r;
}

CString QuoteExpressionString(const char* text, char quote)
{
    if (!text)
        return CString();
    const char *b, *e;
    TrimBounds(text, b, e);
    // The quote closes the literal, is added as a literal in the other quote
    // character, and a new literal is opened.
    const char* insert = nullptr;
    // With the double quote, a"b becomes a"+'"'+"b. For any other quote character insert stays
    // null and the text is only trimmed. The caller supplies the outer quotes.
    if (quote == '"')
        insert = "\"+'\"'+\"";
    else if (quote == '\'')
        insert = "'+\"'\"+'";
    CString r;
    r.Reserve(static_cast<int>(e - b));
    for (const char* p = b; p < e; ++p) {
        if (insert && *p == quote)
            r += insert;
        else
            r += *p;
    }
    return r;
}

char* BytesToHexText(const void* data, int n)
{
    // Even without data the result is a heap block, so the caller releases it in the same way.
    if (!data)
        return StrDup("");
    if (n < 0)
        n = 0;
    static const char kDigits[] = "0123456789ABCDEF";
    // Room for "0x", two digits a byte and the NUL. Nothing below writes the NUL, so the block
    // must come zeroed.
    char* out = static_cast<char*>(MemRealloc(nullptr, static_cast<size_t>(n) * 2 + 3, true));
    if (!out)
        return nullptr;
    out[0] = '0';
    out[1] = 'x';
    // Unsigned bytes keep the shifted value within 0 to 15, a valid index into kDigits. The bytes
    // 1F A0 give 0x1FA0.
    auto bytes = static_cast<const unsigned char*>(data);
    for (int i = 0; i < n; ++i) {
        out[2 + 2 * i] = kDigits[bytes[i] >> 4];
        out[3 + 2 * i] = kDigits[bytes[i] & 15];
    }
    return out;
}

CString BytesToHexString(const void* data, int n)
{
    if (!data)
        return CString();
    return FromHeap(BytesToHexText(data, n));
}
