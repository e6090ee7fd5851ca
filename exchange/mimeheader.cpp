// The header fields of an outgoing message and the header block they make.
#include <cstring>
#include <vector>

#include "core/text/base64.h"
#include "exchange/encodings.h"
#include "exchange/mailcharset.h"
#include "exchange/mimemessage.h"
#include "platform/kernel/timeapi.h"

namespace {

// Indexed by SYSTEMTIME's wDayOfWeek, where Sunday is 0. Mail dates need these English names
// whatever the system's language.
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The cast matters where char is signed: bytes from 0x80 up would otherwise be negative and count
// as control characters. TAB counts as one too.
bool HasControlChar(const char* text)
{
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F)
            return true;
    return false;
}

// Angle brackets are refused because the callers put their own around the address, and control
// characters because a line break would start a new header line. An empty address passes.
bool IsValidAddress(const char* address)
{
    return !HasControlChar(address) && !std::strchr(address, '<') && !std::strchr(address, '>');
}

// Line breaks in a header text become blanks, so that a text can never start
// a header field of its own.
CString OneLine(const CString& text)
{
    // Each character is replaced on its own, so CR LF becomes two blanks and the length stays the
    // same.
    CString out(text);
    out.ReplaceChar('\r', ' ');
    out.ReplaceChar('\n', ' ');
    return out;
}

// A display name that is not an encoded word, between double quotes with
// '\' and '"' escaped.
CString QuotedName(const CString& name)
{
    CString out("\"");
    for (const char* p = name.GetText(); *p; ++p) {
        if (*p == '\\' || *p == '"')
            out += '\\';
        out += *p;
    }
    out += '"';
    return out;
}

// Tells whether EncodeHeaderText has encoded a text, going by its first two characters. Encoded
// words must stay outside quotes, since mail readers do not decode them there.
bool IsEncodedWord(const CString& text)
{
    return std::strncmp(text.GetText(), "=?", 2) == 0;
}

// A sender name needs quotes when it holds one of the special characters
// of addresses.
bool NeedsQuotes(const CString& name)
{
    return std::strpbrk(name.GetText(), "()<>[]:;@\\,.\"") != nullptr;
}

// "Date: Tue, 4 Mar 2025 14:05:09 +0300" of the local time and zone.
CString FormatMailDate()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    TIME_ZONE_INFORMATION zone;
    const DWORD kind = GetTimeZoneInformation(&zone);
    // Windows gives the bias as the minutes to add to local time to get UTC, so its sign is the
    // reverse of the one in the header. A bias of 300 with a daylight bias of -60 makes 240, an
    // offset of -240 and the text "-0400". A zone without daylight saving uses Bias alone.
    LONG bias = zone.Bias;
    if (kind == TIME_ZONE_ID_DAYLIGHT)
        bias += zone.DaylightBias;
    else if (kind == TIME_ZONE_ID_STANDARD)
        bias += zone.StandardBias;
    const LONG offset = -bias;  // minutes ahead of UTC
    // The sign is printed apart from the digits, so hours and minutes are computed from a positive
    // number: -210 gives 3 and 30, printed as "-0330".
    const LONG magnitude = offset < 0 ? -offset : offset;
    CString date;
    // wMonth counts from 1, so adding 11 modulo 12 gives the table index: March is 3, 14 % 12 is
    // 2. Both remainders also keep an odd value inside the tables.
    date.Format("Date: %3s, %d %3s %4d %02d:%02d:%02d %c%02d%02d\r\n", kDays[now.wDayOfWeek % 7], now.wDay,
                kMonths[(now.wMonth + 11) % 12], now.wYear, now.wHour, now.wMinute, now.wSecond, offset < 0 ? '-' : '+',
                static_cast<int>(magnitude / 60), static_cast<int>(magnitude % 60));
    return date;
}

// Appends one physical line, broken with CR LF TAB where it would pass the
// line limit (at the last blank before it when there is one).
void AppendLine(CString& block, const char* text, int n)
{
    int start = 0;
    while (n - start > kMimeMaxLine) {
        int cut = start + kMimeMaxLine - 1;  // room for the TAB of the next line
        int blank = cut;
        // Blanks in the first ten characters are passed over, so that a line is not broken
        // straight after a short field name such as "Subject: ", leaving the name alone on its
        // line.
        while (blank > start + 9 && text[blank] != ' ')
            --blank;
        if (blank > start + 9)
            cut = blank;
        block.Append(text + start, cut - start);
        block += "\r\n\t";
        // A blank at the break is dropped, the TAB taking its place; without one the text is cut
        // hard and no character is lost. Were the limit 20, "Subject: aaaa bbbbbbbbb" would break
        // at index 13 and go on with the b's.
        start = text[cut] == ' ' ? cut + 1 : cut;
    }
    block.Append(text + start, n - start);
}

// One header field: name, value and CR LF; each of its lines kept within the
// line limit.
void AppendField(CString& block, const char* name, const CString& value)
{
    // The name is joined first because it counts towards the length of the first line. Breaks
    // already in the value, such as those of FoldList, are kept, and each piece between them is
    // measured by itself.
    CString field(name);
    field += value;
    const char* text = field.GetText();
    for (;;) {
        const char* end = std::strstr(text, "\r\n");
        if (!end)
            break;
        AppendLine(block, text, static_cast<int>(end - text));
        block += "\r\n";
        text = end + 2;
    }
    AppendLine(block, text, static_cast<int>(std::strlen(text)));
    block += "\r\n";
}

// An address list with every entry after a comma on a line of its own.
CString FoldList(const CString& list)
{
    // One blank after the comma is swallowed, as the TAB replaces it. In "\"Bo, Al\" <a@x>, <b@y>"
    // only the second comma breaks the line, the first being inside quotes.
    CString out;
    bool quoted = false;
    for (const char* p = list.GetText(); *p; ++p) {
        if (*p == '"' && (p == list.GetText() || p[-1] != '\\'))
            quoted = !quoted;
        out += *p;
        if (*p == ',' && !quoted) {
            out += "\r\n\t";
            if (p[1] == ' ')
                ++p;
        }
    }
    return out;
}

// The entries of a list: split at commas outside double quotes.
std::vector<CString> ListEntries(const CString& list)
{
    std::vector<CString> entries;
    CString entry;
    bool quoted = false;
    for (const char* p = list.GetText(); *p; ++p) {
        // An escaped pair inside quotes is copied whole, so an escaped quote does not end the
        // quoted text. The test of p[1] keeps a backslash at the very end from leading past the
        // terminator.
        if (*p == '\\' && quoted && p[1]) {
            entry += *p++;
            entry += *p;
            continue;
        }
        if (*p == '"')
            quoted = !quoted;
        if (*p == ',' && !quoted) {
            entries.push_back(entry);
            entry.Empty();
            continue;
        }
        entry += *p;
    }
    // Only the last entry is dropped when blank; two commas in a row do give an empty entry, which
    // ListAddresses leaves out.
    if (!entry.IsBlank())
        entries.push_back(entry);
    return entries;
}

}  // namespace

// Gives the text back unchanged when there is no service, nothing to encode, or the encoding
// fails, so callers must test the result with IsEncodedWord before deciding on quotes. The charset
// must name the encoding the bytes are already in.
CString EncodeHeaderText(const CMultiLanguage* service, const CString& text, const char* charset)
{
    const int32_t n = static_cast<int32_t>(std::strlen(text.GetText()));
    if (!service || n == 0)
        return text;
    const int32_t c = CountNonPrintable(text.GetText(), n);
    if (c == 0)
        return text;
    // Picks the B form when more than 16 percent of the bytes need encoding, in whole numbers: 3
    // of 20 is 15 and gives Q, 4 of 20 is 20 and gives B, and 1 of 6 rounds down to 16 and still
    // gives Q.
    const bool b = c * 100 / n > 16;
    const int64_t size = (b ? Base64EncodedLength(n, 0) : QuotedPrintableEncodedLength(n)) + 58 +
                         static_cast<int64_t>(std::strlen(charset));
    std::vector<char> word(static_cast<size_t>(size));
    // Goes in as the room in the buffer and comes back as the length of the word, which the result
    // is built from.
    int32_t length = static_cast<int32_t>(size);
    const bool ok = b ? EncodeWordB(text.GetText(), n, word.data(), &length, charset)
                      : EncodeWordQ(text.GetText(), n, word.data(), &length, charset, nullptr);
    return ok ? CString(word.data(), length) : text;
}

// Reduces a list with display names to bare addresses joined by "," without blanks: "\"Bo, Al\"
// <a@x>, <b@y>" gives "a@x,b@y". Repeated addresses are kept.
CString ListAddresses(const CString& list)
{
    CString out;
    for (const CString& entry : ListEntries(list)) {
        // The address is the last "<...>" of the entry; a display name
        // before it is a quoted text or an encoded word.
        const char* text = entry.GetText();
        const char* open = nullptr;
        bool quoted = false;
        for (const char* p = text; *p; ++p) {
            if (*p == '\\' && quoted && p[1]) {
                ++p;
                continue;
            }
            if (*p == '"')
                quoted = !quoted;
            else if (*p == '<' && !quoted)
                open = p;
        }
        CString address;
        if (open) {
            const char* close = std::strchr(open, '>');
            // If the closing bracket is absent, the rest of the entry is taken as the address.
            address = CString(open + 1, static_cast<int>(close ? close - open - 1 : std::strlen(open + 1)));
        } else {
            address = entry;
        }
        address.TrimLeft();
        address.TrimRight();
        // An entry added with a name but no address reads "<>" and yields no recipient.
        if (address.IsEmpty())
            continue;
        if (!out.IsEmpty())
            out += ',';
        out += address;
    }
    return out;
}

// Whatever is neither kTo nor kCc means the Bcc list, here and in GetList.
CString& CMimeHeader::List(MimeAddressList list)
{
    return list == MimeAddressList::kTo ? m_to : (list == MimeAddressList::kCc ? m_cc : m_bcc);
}

const CString& CMimeHeader::GetList(MimeAddressList list) const
{
    return list == MimeAddressList::kTo ? m_to : (list == MimeAddressList::kCc ? m_cc : m_bcc);
}

// Appends one "name <address>" entry. Either part may be null but not both, and only a name needs
// the language service. The list is touched last, so a refusal leaves it as it was.
bool CMimeHeader::AddAddress(MimeAddressList list, const char* address, const char* name, UINT codePage)
{
    if (!address && !name)
        return false;
    if (address && !IsValidAddress(address))
        return false;
    CString entry;
    if (name) {
        CString converted;
        CString charset;
        if (!m_service || !ConvertToCodePage(m_service.get(), OneLine(name), -1, codePage, converted) ||
            !CodePageToCharset(m_service.get(), codePage, charset))
            return false;
        CString encoded = EncodeHeaderText(m_service.get(), converted, charset);
        // An encoded word stands bare, while a plain name is put in quotes whatever it holds, so
        // that a comma in it does not split the entry in FoldList or ListEntries.
        entry = IsEncodedWord(encoded) ? encoded : QuotedName(encoded);
        entry += ' ';
    }
    entry += '<';
    entry += address ? address : "";
    entry += '>';
    CString& target = List(list);
    if (!target.IsEmpty())
        target += ", ";
    target += entry;
    return true;
}

// An empty text is accepted and clears the sender; a refused address leaves the earlier one in
// place.
bool CMimeHeader::SetSender(const char* address)
{
    if (!address || !IsValidAddress(address))
        return false;
    m_sender = address;
    return true;
}

// Works on local strings and assigns both results only when both steps succeed, so text and
// charset name always belong together and a failure keeps the earlier pair.
bool CMimeHeader::ConvertText(const char* text, UINT codePage, CString& converted, CString& charset) const
{
    CString bytes;
    CString name;
    if (!text || !ConvertToCodePage(m_service.get(), OneLine(text), -1, codePage, bytes) ||
        !CodePageToCharset(m_service.get(), codePage, name))
        return false;
    converted = bytes;
    charset = name;
    return true;
}

// Keeps the converted bytes and their charset; unlike the names in address lists, the sender name
// and the subject are encoded only in BuildHeaderBlock.
bool CMimeHeader::SetSenderName(const char* name, UINT codePage)
{
    return ConvertText(name, codePage, m_senderName, m_senderNameCharset);
}

bool CMimeHeader::SetSubject(const char* subject, UINT codePage)
{
    return ConvertText(subject, codePage, m_subject, m_subjectCharset);
}

// Includes the Bcc addresses, which BuildHeaderBlock leaves out: those recipients can be named in
// the envelope without the others seeing them in the header.
CString CMimeHeader::CollectRecipients() const
{
    CString out;
    for (const CString* list : {&m_to, &m_cc, &m_bcc}) {
        CString addresses = ListAddresses(*list);
        if (addresses.IsEmpty())
            continue;
        if (!out.IsEmpty())
            out += ',';
        out += addresses;
    }
    return out;
}

// Writes the date first, then From, Subject, To and CC, leaving out fields without content. No
// empty line ends the block, so more fields can follow; the priority and extra headers are not
// written here. The date is that of the call, so two calls can differ.
CString CMimeHeader::BuildHeaderBlock() const
{
    CString block = FormatMailDate();
    if (!m_senderName.IsEmpty() || !m_sender.IsEmpty()) {
        CString from;
        if (!m_senderName.IsEmpty()) {
            CString name = EncodeHeaderText(m_service.get(), m_senderName, m_senderNameCharset);
            // Unlike list entries, a plain sender name is quoted only when it needs it: "Al Bo"
            // stays bare, "Bo, Al" gets quotes.
            from += IsEncodedWord(name) || !NeedsQuotes(name) ? name : QuotedName(name);
        }
        if (!m_senderName.IsEmpty() && !m_sender.IsEmpty())
            from += ' ';
        if (!m_sender.IsEmpty()) {
            from += '<';
            from += m_sender;
            from += '>';
        }
        AppendField(block, "From: ", from);
    }
    CString subject = EncodeHeaderText(m_service.get(), m_subject, m_subjectCharset);
    if (!subject.IsEmpty())
        AppendField(block, "Subject: ", subject);
    if (!m_to.IsEmpty())
        AppendField(block, "To: ", FoldList(m_to));
    if (!m_cc.IsEmpty())
        AppendField(block, "CC: ", FoldList(m_cc));
    return block;
}

// Replaces the fields of this header, also with empty ones. The charset names must go along with
// the subject and sender name, whose bytes are already converted and would be labelled wrongly
// without them. The language service is not copied; this object keeps its own.
void CMimeHeader::CopyHeaderFields(const CMimeHeader& from)
{
    m_sender = from.m_sender;
    m_to = from.m_to;
    m_cc = from.m_cc;
    m_bcc = from.m_bcc;
    m_subject = from.m_subject;
    m_priority = from.m_priority;
    m_extraHeaders = from.m_extraHeaders;
    m_senderName = from.m_senderName;
    m_subjectCharset = from.m_subjectCharset;
    m_senderNameCharset = from.m_senderNameCharset;
}
