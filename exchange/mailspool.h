// The ".eml" spool of an outgoing message: the envelope commands
// ("MAIL FROM", "RCPT TO", "DATA") followed by the message written for the
// SMTP data phase, so that the same message can be replayed on several
// connections.
#pragma once

#include <cstdint>
#include <vector>

#include "core/text/cstring.h"

class CMimeMessage;

// Reads a spool file: envelope lines, then the data in blocks.
class CSpoolReader {
public:
    CSpoolReader() = default;
    ~CSpoolReader();
    CSpoolReader(const CSpoolReader&) = delete;
    CSpoolReader& operator=(const CSpoolReader&) = delete;

    bool Open(const char* path);
    int64_t GetLength() const { return m_length; }
    // Bytes handed out so far (the position after them).
    int64_t GetPosition() const { return m_position; }
    // The next line with its LF. 0 at the end of the file; -1 for a read
    // error or a line of more than maxLine bytes without LF (line then holds
    // what was read).
    int ReadLine(CString& line, int maxLine);
    // Up to size bytes; 0 at the end, -1 on a read error.
    int Read(char* buffer, int size);

private:
    bool Fill();

    void* m_file = nullptr;  // HANDLE
    char m_block[4096];
    int m_blockUsed = 0;
    int m_blockAt = 0;
    int64_t m_length = 0;
    int64_t m_position = 0;
    bool m_failed = false;
};

// Spool flags.
inline constexpr int32_t kSpoolSenderFromMessage = 1;
inline constexpr int32_t kSpoolRecipientsFromMessage = 2;

// The longest address an envelope command takes.
inline constexpr int kMaxEnvelopeAddress = 1012;

// The addresses of a recipient text separated by blanks, "," and ";".
std::vector<CString> SplitRecipients(const char* text);
// An address fit for an envelope command: not empty, at most 1012
// characters, no control characters and no angle brackets.
bool IsValidEnvelopeAddress(const char* address);

// Writes the spool file (replacing one of that name): "MAIL FROM" with the
// sender (or the message's with kSpoolSenderFromMessage; no line without
// either), "RCPT TO" for each recipient (or the message's To, Cc and Bcc
// addresses with kSpoolRecipientsFromMessage), "DATA" and the message. False
// when the file cannot be written, an address is unfit or the message fails.
bool WriteSpoolFile(const char* path, CMimeMessage& message, const char* recipients, const char* sender, int32_t flags);
