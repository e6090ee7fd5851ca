/*
 * Builds an outgoing message from an ordered list of owned parts and writes it in wire form. The
 * Add methods complete a part before it enters the list, so a failed call leaves the message as it
 * was. WriteTo makes a fresh boundary, writes the header lines, has the parts write themselves in
 * list order with that boundary, and then closes the multipart body. When a message is itself a
 * part, the enclosing boundary comes in as an argument and a part header goes out first.
 */
#include "exchange/mimemessage.h"

#include <cstring>
#include <random>

#include "core/files/filepath.h"
#include "exchange/contenttype.h"
#include "exchange/mailcharset.h"
#include "platform/kernel/timeapi.h"

namespace {

// A name for the header of an attachment: in the attachment's charset, as
// an encoded word when it has 8-bit characters, else with '\' and '"'
// escaped for its place between double quotes.
CString AttachmentWireName(const CMultiLanguage* service, const char* path, UINT codePage, const char* charset)
{
    char name[MAX_PATH + 1] = {};
    GetFileNameFromPath(path, name, sizeof name);
    CString text(name);
    CString converted;
    if (service && ConvertToCodePage(service, name, -1, codePage, converted))
        text = converted;
    CString encoded = EncodeHeaderText(service, text, charset);
    // An encoded word goes out as it is, since added backslashes would change its encoded text.
    if (std::strncmp(encoded.GetText(), "=?", 2) == 0)
        return encoded;
    CString out;
    for (const char* p = encoded.GetText(); *p; ++p) {
        if (*p == '\\' || *p == '"')
            out += '\\';
        // Control characters become blanks, so a CR or LF in a name cannot end the header line.
        // The cast keeps bytes from 0x80 up from comparing as negative and being blanked too.
        out += static_cast<unsigned char>(*p) < 0x20 ? ' ' : *p;
    }
    return out;
}

}  // namespace

CMimeMessage::CMimeMessage(std::shared_ptr<CMultiLanguage> service)
    : CMimeHeader(service ? std::move(service) : CreateMultiLanguage())
{}

bool CMimeMessage::AddTextPart(const char* text, int n, int position, UINT codePage)
{
    if (!text)
        return false;
    auto part = std::make_unique<CMimeText>();
    if (!part->SetText(m_service.get(), text, n, codePage))
        return false;
    // With two parts, position 1 inserts in front, 2 between them, and 3, 0 or a negative number
    // appends.
    const size_t at = position >= 1 && static_cast<size_t>(position) <= m_parts.size()
                          ? static_cast<size_t>(position - 1)
                          : m_parts.size();
    m_parts.insert(m_parts.begin() + static_cast<std::ptrdiff_t>(at), std::move(part));
    return true;
}

bool CMimeMessage::AddFileAttachment(const char* path, const char* contentType, int32_t encoding, UINT codePage)
{
    if (!path || std::strlen(path) > 260)
        return false;
    auto part = std::make_unique<CMimeFileAttachment>();
    CString charset;
    if (!CodePageToCharset(m_service.get(), codePage, charset) || !part->SetEncoding(encoding))
        return false;
    part->SetCharset(charset);
    part->SetContentType(contentType ? CString(contentType) : LookupContentType(path));
    // The file is not opened here; a missing one shows up only when WriteTo fails.
    if (!part->SetPath(path, AttachmentWireName(m_service.get(), path, codePage, charset)))
        return false;
    m_parts.push_back(std::move(part));
    return true;
}

void CMimeMessage::AddPart(CMimeBodyPart* part)
{
    // The list holds the pointer in a unique_ptr, so the part must come from new and be added only
    // once.
    if (part)
        m_parts.emplace_back(part);
}

void CMimeMessage::SetDisplayName(const char* name)
{
    m_displayName = CString(name ? name : "").Left(260);
}

CString CMimeMessage::MakeBoundary() const
{
    if (m_parts.size() < 2)
        return CString();
    thread_local std::mt19937 random{std::random_device{}()};
    CString boundary;
    // Ten tick digits and three random ones make exactly 32 characters, the most that
    // PartHeaderPrefix copies. A longer boundary would be cut before the parts but not in the
    // closing line.
    boundary.Format("------=_Next_Part_%.10u.%.3u", static_cast<unsigned>(GetTickCount()),
                    static_cast<unsigned>(random() % 1000));
    return boundary;
}

bool CMimeMessage::BuildPartHeader(CString& out, const char* boundary)
{
    out.Format("X-Priority: %d\r\n", m_priority);
    out += m_extraHeaders;
    if (boundary && *boundary) {
        out += "MIME-Version: 1.0\r\nContent-Type: multipart/mixed;\r\n\tboundary=\"";
        out += boundary;
        out += "\"\r\n";
    }
    return true;
}

bool CMimeMessage::WriteTo(CMailOutput& out, const char* boundary, int32_t flags)
{
    const CString own = MakeBoundary();
    if (boundary && *boundary) {
        CString embedded("\r\n\r\n--");
        embedded += boundary;
        embedded += "\r\nContent-Type: message/rfc822;\r\n\tname=\"";
        embedded += m_displayName;
        embedded += "\"\r\nContent-Transfer-Encoding: 8bit\r\nContent-Disposition: attachment; filename=\"";
        embedded += m_displayName;
        embedded += "\"\r\n\r\n";
        if (!out.WriteText(embedded))
            return false;
    }
    CString header = BuildHeaderBlock();
    CString partHeader;
    BuildPartHeader(partHeader, own);
    header += partHeader;
    if (!out.WriteText(header))
        return false;
    for (const auto& part : m_parts)
        if (!part->WriteTo(out, own, flags))
            return false;
    // With fewer than two parts there is no multipart to close; a single part got the empty
    // boundary and wrote the MIME lines itself.
    if (own.IsEmpty())
        return true;
    CString closing("\r\n\r\n--");
    closing += own;
    closing += "--\r\n";
    return out.WriteText(closing);
}

CMimeBodyPart* CMimeMessage::Clone() const
{
    auto* copy = new CMimeMessage(m_service);
    // The constructor creates a service when it gets null, so the assignment puts the original's
    // null back.
    copy->m_service = m_service;  // none stays none
    copy->CopyHeaderFields(*this);
    copy->m_displayName = m_displayName;
    for (const auto& part : m_parts)
        copy->m_parts.emplace_back(part->Clone());
    return copy;
}
