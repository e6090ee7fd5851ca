/*
 * Turns mail header text into ANSI strings. DecodeHeaderText walks a field piece by piece, trying
 * DecodeWord first, then QuotedContent, then plain text. SplitMailbox separates name from address
 * and hands the name to DecodeHeaderText, while DecodeExtendedValue treats percent-escaped
 * parameter values by itself. Charset conversion meets in ToAnsi. Malformed input is not reported
 * but kept as ordinary text.
 */
#include "exchange/headerdecode.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/text/base64.h"
#include "core/text/charclass.h"
#include "exchange/encodings.h"
#include "exchange/mailcharset.h"
#include "platform/kernel/hexdigit.h"

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Bytes of a charset in the ANSI code page; unchanged for a charset the
// service does not know, or without the service.
CString ToAnsi(const CMultiLanguage* service, const char* charset, const std::string& bytes)
{
    UINT codePage = 0;
    CString out;
    if (service && CharsetToCodePage(service, charset, &codePage) &&
        ConvertFromCodePage(service, bytes.data(), static_cast<int>(bytes.size()), codePage, out))
        return out;
    // A conversion that fails ends here too, not only an unknown charset.
    return CString(bytes.data(), static_cast<int>(bytes.size()));
}

// One encoded word at text: "=?charset?X?payload?=". Its length goes to
// *length; false when the text is not one.
bool DecodeWord(const CMultiLanguage* service, const char* text, int* length, CString& out)
{
    if (std::strncmp(text, "=?", 2) != 0)
        return false;
    const char* charsetEnd = std::strchr(text + 2, '?');
    // The tests run in this order so that nothing is read past the terminator.
    if (!charsetEnd || !charsetEnd[1] || charsetEnd[2] != '?')
        return false;
    // Setting bit 0x20 lowers a letter: 'B' (0x42) becomes 'b' (0x62). Any kind other than 'b' is
    // decoded as quoted-printable.
    const char kind = static_cast<char>(charsetEnd[1] | 0x20);
    // The search for "?=" starts after the third '?', otherwise a payload opening with '=', as in
    // "?Q?=41?=", would seem to end at once.
    const char* payload = charsetEnd + 3;
    const char* end = std::strstr(payload, "?=");
    if (!end)
        return false;
    // Refusing blanks also keeps an unfinished word from running on to the "?=" of a later one.
    for (const char* p = payload; p < end; ++p)
        if (IsSpace(*p))
            return false;
    std::string charset(text + 2, static_cast<size_t>(charsetEnd - text - 2));
    const size_t star = charset.find('*');  // RFC 2231 language suffix
    if (star != std::string::npos)
        charset.resize(star);
    std::string encoded(payload, static_cast<size_t>(end - payload));
    // The extra byte keeps the buffer non-empty for an empty payload. n goes in as the capacity
    // and comes back as the decoded size.
    std::vector<uint8_t> bytes(encoded.size() + 1);
    int32_t n = static_cast<int32_t>(bytes.size());
    if (kind == 'b') {
        if (!Base64Decode(encoded.data(), static_cast<int32_t>(encoded.size()), bytes.data(), &n))
            return false;
    } else {
        // In this encoding '_' stands for a space. A real underscore arrives as "=5F", so
        // replacing before decoding does not touch it.
        for (char& c : encoded)
            if (c == '_')
                c = ' ';
        if (!QuotedPrintableDecode(encoded.data(), static_cast<int32_t>(encoded.size()), bytes.data(), &n, 0))
            return false;
    }
    // "=?x?B?QQ==?=" gives the byte "A" and the length 12, both delimiters included.
    out = ToAnsi(service, charset.c_str(), std::string(reinterpret_cast<char*>(bytes.data()), static_cast<size_t>(n)));
    *length = static_cast<int>(end + 2 - text);
    return true;
}

// The content of a quoted text starting at text (after its opening quote):
// backslash escapes undone; *length counts up to and with the closing quote.
std::string QuotedContent(const char* text, int* length)
{
    std::string content;
    const char* p = text;
    // From a\"b" c the content is a"b and the length 5. Without a closing quote the rest of the
    // text is taken; a lone backslash at the end stays.
    for (; *p && *p != '"'; ++p) {
        if (*p == '\\' && p[1])
            ++p;
        content += *p;
    }
    *length = static_cast<int>(p - text) + (*p == '"' ? 1 : 0);
    return content;
}

}  // namespace

CString DecodeHeaderText(const CMultiLanguage* service, const char* text)
{
    CString out;
    if (!text)
        return out;
    std::string blanks;
    bool lastEncoded = false;
    const char* p = text;
    while (*p) {
        if (IsSpace(*p)) {
            // Line breaks are dropped, so a folded line contributes only its indentation.
            if (*p != '\r' && *p != '\n')
                blanks += *p;
            ++p;
            continue;
        }
        CString word;
        int length = 0;
        bool encoded = DecodeWord(service, p, &length, word);
        if (!encoded && *p == '"') {
            int quoted = 0;
            const std::string content = QuotedContent(p + 1, &quoted);
            // One more for the opening quote.
            length = quoted + 1;
            // Encoded words between quotes, as some mail programs write them.
            CString inner = DecodeHeaderText(service, content.c_str());
            // Only content that starts as an encoded word takes the recursive result; other
            // content keeps its own blanks and quotes. The recursion ends because the content is
            // always shorter than the text.
            encoded = content.compare(0, 2, "=?") == 0 && std::strstr(content.c_str(), "?=") != nullptr;
            word = encoded ? inner : CString(content.c_str());
        } else if (!encoded) {
            // The first character is neither blank nor quote here, so at least one is taken and
            // the outer loop always advances.
            const char* end = p;
            while (*end && !IsSpace(*end) && *end != '"')
                ++end;
            length = static_cast<int>(end - p);
            word = CString(p, length);
        }
        // Blanks between two adjacent encoded words only separate them and are dropped, so a long
        // text split into several words joins up. Leading blanks go because out is still empty,
        // trailing ones because no word follows.
        if (!(encoded && lastEncoded) && !out.IsEmpty())
            out += blanks.c_str();
        blanks.clear();
        out += word;
        lastEncoded = encoded;
        p += length;
    }
    return out;
}

void SplitMailbox(const CMultiLanguage* service, const char* value, CString& name, CString& address)
{
    name.Empty();
    address.Empty();
    if (!value)
        return;
    // The first mailbox: up to a comma outside quotes, comments and brackets.
    std::string display;
    std::string addr;
    std::string comment;
    bool inQuotes = false;
    bool inBrackets = false;
    bool sawBrackets = false;
    int depth = 0;
    // Quotes are tested first, then comments, then brackets, so a comma ends the mailbox only
    // outside all three: "Sales, East" <box>, other gives the name Sales, East and the address
    // box.
    for (const char* p = value; *p; ++p) {
        const char c = *p;
        if (inQuotes) {
            // Quotes and backslashes stay in, because DecodeHeaderText undoes them later.
            display += c;
            if (c == '\\' && p[1])
                display += *++p;
            else if (c == '"')
                inQuotes = false;
        } else if (depth > 0) {
            // Only the outermost parentheses are removed: "(a (b) c)" leaves "a (b) c".
            if (c == '(')
                ++depth;
            else if (c == ')' && --depth == 0)
                continue;
            comment += c;
        } else if (inBrackets) {
            if (c == '>')
                inBrackets = false;
            else if (!IsSpace(c))
                addr += c;
        } else if (c == '"') {
            inQuotes = true;
            display += c;
        } else if (c == '(') {
            depth = 1;
        } else if (c == '<') {
            inBrackets = sawBrackets = true;
            // A further '<' starts the address again, so the last bracketed one counts.
            addr.clear();
        } else if (c == ',') {
            break;
        } else if (!sawBrackets) {
            display += c;
        }
    }
    if (sawBrackets) {
        address = addr.c_str();
        name = DecodeHeaderText(service, display.c_str());
    } else {
        // A bare address, perhaps with the name in a comment after it.
        CString bare(display.c_str());
        // In "box (Sales)" the blank before the comment is still in the display text.
        bare.TrimLeft();
        bare.TrimRight();
        address = bare;
        name = DecodeHeaderText(service, comment.c_str());
    }
    name.TrimLeft();
    name.TrimRight();
}

CString DecodeExtendedValue(const CMultiLanguage* service, const char* value)
{
    // The form is charset'language'text: "utf-8''a%20b" gives the charset utf-8 and the bytes "a
    // b". With fewer than two apostrophes the whole value is text without a charset. The value
    // must not be null.
    const char* first = std::strchr(value, '\'');
    const char* second = first ? std::strchr(first + 1, '\'') : nullptr;
    std::string charset = second ? std::string(value, static_cast<size_t>(first - value)) : std::string();
    std::string bytes;
    for (const char* p = second ? second + 1 : value; *p; ++p) {
        // A '%' without two hex digits after it stays as it is, as in "100%".
        if (*p == '%' && HexDigitValue(p[1]) >= 0 && HexDigitValue(p[2]) >= 0) {
            bytes += static_cast<char>(HexDigitValue(p[1]) << 4 | HexDigitValue(p[2]));
            p += 2;
        } else {
            bytes += *p;
        }
    }
    return charset.empty() ? CString(bytes.c_str()) : ToAnsi(service, charset.c_str(), bytes);
}
