/*
 * Writes a message to a spool file as the commands of an SMTP session and reads such files back.
 * The file holds an optional MAIL FROM line, one RCPT TO line per recipient, a DATA line and then
 * the message. CSpoolReader serves ReadLine and Read from the same block and position, so a caller
 * can take the envelope by lines and go on with the body in chunks.
 */
#include "exchange/mailspool.h"

#include <cstring>

#include "exchange/mailoutput.h"
#include "exchange/mimemessage.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"

CSpoolReader::~CSpoolReader()
{
    if (m_file)
        CloseHandle(static_cast<HANDLE>(m_file));
}

bool CSpoolReader::Open(const char* path)
{
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        return false;
    }
    m_file = file;
    m_length = size.QuadPart;
    return true;
}

bool CSpoolReader::Fill()
{
    if (m_blockAt < m_blockUsed)
        return true;
    if (!m_file || m_failed)
        return false;
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(m_file), m_block, sizeof m_block, &got, nullptr)) {
        // The failure is remembered: later calls do not read again, and ReadLine and Read can tell
        // an error from the end of the file.
        m_failed = true;
        return false;
    }
    m_blockAt = 0;
    m_blockUsed = static_cast<int>(got);
    return got > 0;
}

int CSpoolReader::ReadLine(CString& line, int maxLine)
{
    line.Empty();
    int n = 0;
    while (Fill()) {
        const char c = m_block[m_blockAt++];
        ++m_position;
        line += c;
        ++n;
        // The LF is tested before the limit, so with maxLine 5 the line "abc\r\n" still passes.
        if (c == '\n')
            return n;
        if (n >= maxLine)
            return -1;
    }
    // 0 means the file ended exactly at a line end. A last line without LF gives -1, as do a read
    // error and an overlong line.
    return m_failed || n > 0 ? -1 : 0;
}

int CSpoolReader::Read(char* buffer, int size)
{
    if (!Fill())
        return m_failed ? -1 : 0;
    // Hands out at most what is left of the current block, so a short count does not mean the end;
    // only 0 does, given a size above 0.
    int n = m_blockUsed - m_blockAt;
    if (n > size)
        n = size;
    std::memcpy(buffer, m_block + m_blockAt, static_cast<size_t>(n));
    m_blockAt += n;
    m_position += n;
    return n;
}

std::vector<CString> SplitRecipients(const char* text)
{
    std::vector<CString> out;
    CString current;
    for (const char* p = text ? text : "";; ++p) {
        if (*p == '\0' || *p == ' ' || *p == ',' || *p == ';' || *p == '\t') {
            if (!current.IsEmpty())
                out.push_back(current);
            current.Empty();
            if (*p == '\0')
                break;
            continue;
        }
        current += *p;
    }
    return out;
}

bool IsValidEnvelopeAddress(const char* address)
{
    if (!address || !*address || std::strlen(address) > static_cast<size_t>(kMaxEnvelopeAddress))
        return false;
    for (const char* p = address; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F || *p == '<' || *p == '>')
            return false;
    return true;
}

bool WriteSpoolFile(const char* path, CMimeMessage& message, const char* recipients, const char* sender, int32_t flags)
{
    CString from = sender ? CString(sender) : CString();
    // Only a null sender is looked up in the message; an empty one means no MAIL FROM line,
    // whatever the flags say.
    if (!sender && (flags & kSpoolSenderFromMessage))
        from = message.GetSender();
    const std::vector<CString> to = SplitRecipients(
        recipients ? recipients : ((flags & kSpoolRecipientsFromMessage) ? message.CollectRecipients().GetText() : ""));
    CString envelope;
    if (!from.IsEmpty()) {
        // Addresses are checked while the envelope is built in memory, before Create, so a bad one
        // leaves an existing file at path untouched.
        if (!IsValidEnvelopeAddress(from))
            return false;
        envelope += "MAIL FROM:<" + from + ">\r\n";
    }
    for (const CString& address : to) {
        if (!IsValidEnvelopeAddress(address))
            return false;
        envelope += "RCPT TO:<" + address + ">\r\n";
    }
    envelope += "DATA\r\n";
    CMailFileOutput out;
    // Close belongs to the chain so that the file is closed before true is returned. If a write
    // fails, the destructor closes the file and what was written stays at path.
    return out.Create(path) && out.WriteText(envelope) && message.WriteTo(out, "", kMimeSmtpData) && out.Close();
}
