/*
 * Turns text and files into part headers and encoded bodies for a mail output. Each WriteTo writes
 * its header and then works through a bounded buffer, so the encoded form of a body is not held
 * whole in memory. Attachments first choose encoding name and buffer sizes in PrepareEncoding,
 * because the header and the read loop both depend on them. Writing stops at the first failure,
 * which may leave earlier bytes in the output.
 */
#include "exchange/mimepart.h"

#include <cstring>
#include <vector>

#include "core/text/base64.h"
#include "exchange/encodings.h"
#include "exchange/mailcharset.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"

namespace {

constexpr int32_t kTextBuffer = 4096;
constexpr int32_t kChunkLines = 100;

// Reads until the buffer is full or the file ends; -1 on a read error.
int64_t ReadFull(HANDLE file, uint8_t* buffer, int32_t size)
{
    // One ReadFile call may return fewer bytes than asked for. Filling the buffer lets the caller
    // take a short count as the end of the file.
    int32_t got = 0;
    while (got < size) {
        DWORD n = 0;
        if (!ReadFile(file, buffer + got, static_cast<DWORD>(size - got), &n, nullptr))
            return -1;
        if (n == 0)
            break;
        got += static_cast<int32_t>(n);
    }
    return got;
}

// Closes the file on every way out of the scope; copying is barred because two owners would close
// the same handle twice.
class FileCloser {
public:
    explicit FileCloser(HANDLE file) : m_file(file) {}
    ~FileCloser()
    {
        if (m_file != INVALID_HANDLE_VALUE)
            CloseHandle(m_file);
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    HANDLE m_file;
};

}  // namespace

// The leading CR LF pairs end the preceding text and leave a blank line before the delimiter. No
// line end follows either form, so callers start their next header line with CR LF.
CString PartHeaderPrefix(const char* boundary)
{
    if (boundary && *boundary)
        return CString("\r\n\r\n--") + CString(boundary, static_cast<int>(strnlen(boundary, 32)));
    return "MIME-Version: 1.0\r\nX-Mailer: Tavro mail 1.0";
}

// --- text ---

bool CMimeText::SetText(const CMultiLanguage* service, const char* text, int n, UINT codePage)
{
    if (!text)
        return false;
    if (n < 0)
        n = static_cast<int>(std::strlen(text));
    CString converted;
    if (service) {
        if (!ConvertToCodePage(service, text, n, codePage, converted))
            return false;
    } else if (!converted.AssignBytes(text, n) && n > 0) {
        return false;
    }
    CString charset;
    if (!CodePageToCharset(service, codePage, charset))
        return false;
    // Both members change only after both steps succeeded, so a failed call keeps the old text
    // with its matching charset.
    m_text = converted;
    m_charset = charset;
    return true;
}

bool CMimeText::BuildPartHeader(CString& out, const char* boundary)
{
    out = PartHeaderPrefix(boundary);
    out += "\r\nContent-Type: text/plain; charset=";
    out += m_charset;
    out += "\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
    return true;
}

// Copies the text behind the header in one buffer, breaking lines longer than kMimeMaxLine and
// doubling leading dots for SMTP. A CR LF pair passes through and restarts the count, so a line of
// exactly 998 characters gets no extra break, while a 999th character is moved to a new line.
bool CMimeText::WriteTo(CMailOutput& out, const char* boundary, int32_t flags)
{
    CString header;
    if (!BuildPartHeader(header, boundary) || header.GetLength() > kTextBuffer)
        return false;
    // The 8 spare bytes cover the worst step: a header may fill all 4096, and one character can
    // then add CR, LF, a doubled dot and itself, reaching 4100.
    std::vector<char> buffer(kTextBuffer + 8);
    int32_t used = header.GetLength();
    std::memcpy(buffer.data(), header.GetText(), static_cast<size_t>(used));
    const bool doubleDots = flags & kMimeSmtpData;
    const char* text = m_text.GetText();
    const int32_t n = m_text.GetLength();
    int32_t column = 0;
    bool lineStart = true;
    for (int32_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n') {
            buffer[used++] = '\r';
            buffer[used++] = '\n';
            ++i;
            column = 0;
            lineStart = true;
        } else {
            if (column >= kMimeMaxLine) {
                buffer[used++] = '\r';
                buffer[used++] = '\n';
                column = 0;
                // A forced break also starts a line, so a dot that lands behind it is doubled as
                // well.
                lineStart = true;
            }
            if (lineStart && c == '.' && doubleDots)
                buffer[used++] = '.';
            buffer[used++] = c;
            lineStart = false;
            column = c == '\n' ? 0 : column + 1;
        }
        // Tested after each step, so the buffer holds at most 4093 bytes when the next step
        // begins.
        if (used >= kTextBuffer - 2) {
            if (!out.WriteBytes(buffer.data(), used))
                return false;
            used = 0;
        }
    }
    return used == 0 || out.WriteBytes(buffer.data(), used);
}

// --- attachments ---

bool CMimeAttachment::SetEncoding(int32_t encoding)
{
    if (encoding < kMimeBase64 || encoding > kMimeQuotedPrintable)
        return false;
    m_encoding = encoding;
    return true;
}

// Must run before the header is built, since it sets the encoding name written there. A chunk is
// 100 full lines, so chunks encoded separately join at line ends: base64 reads 100 * 57 = 5700
// bytes, a multiple of 3, and needs no padding in between.
void CMimeAttachment::PrepareEncoding(int32_t* inputChunk, int32_t* outputChunk)
{
    int32_t line = 57;
    int32_t bound = static_cast<int32_t>(Base64EncodedLength(57, 0));
    m_encodingName = "base64";
    if (m_encoding == kMimeUuencode) {
        line = 45;
        bound = UuencodedLength(45);
        m_encodingName = "uuencode";
    } else if (m_encoding == kMimeQuotedPrintable) {
        line = 76;
        bound = QuotedPrintableEncodedLength(76);
        m_encodingName = "quoted-printable";
    }
    *inputChunk = kChunkLines * line;
    *outputChunk = kChunkLines * bound + 3;
    // Quoted-printable grows with its content, so the buffer is raised to the encoder's maximum
    // where the estimate by lines is smaller.
    if (m_encoding == kMimeQuotedPrintable && *outputChunk < QuotedPrintableMaxLength(*inputChunk))
        *outputChunk = QuotedPrintableMaxLength(*inputChunk);
}

bool CMimeAttachment::BuildPartHeader(CString& out, const char* boundary)
{
    return BuildAttachmentHeader(out, boundary, "rawdata");
}

bool CMimeAttachment::BuildAttachmentHeader(CString& out, const char* boundary, const char* name)
{
    out = PartHeaderPrefix(boundary);
    out += "\r\nContent-Type: ";
    out += m_contentType;
    out += "; charset=\"";
    out += m_charset;
    out += "\";\r\n\tname=\"";
    out += name;
    out += "\"\r\nContent-Transfer-Encoding: ";
    out += m_encodingName;
    out += "\r\nContent-Disposition: attachment;\r\n\tfilename=\"";
    out += name;
    out += "\"\r\n\r\n";
    return true;
}

bool CMimeFileAttachment::SetPath(const char* path, const char* wireName)
{
    if (!path || std::strlen(path) > 260)
        return false;
    m_path = path;
    m_wireName = wireName ? wireName : "";
    return true;
}

bool CMimeFileAttachment::WriteTo(CMailOutput& out, const char* boundary, int32_t flags)
{
    int32_t inputChunk = 0;
    int32_t outputChunk = 0;
    PrepareEncoding(&inputChunk, &outputChunk);
    HANDLE file =
        CreateFileA(m_path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Opened before the header is written, so an unreadable path leaves no half-written part
    // behind.
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FileCloser closer(file);
    CString header;
    if (!BuildAttachmentHeader(header, boundary, m_wireName) || !out.WriteText(header))
        return false;
    std::vector<uint8_t> input(static_cast<size_t>(inputChunk));
    std::vector<char> output(static_cast<size_t>(outputChunk));
    const bool smtp = flags & kMimeSmtpData;
    bool first = true;
    for (;;) {
        const int64_t got = ReadFull(file, input.data(), inputChunk);
        if (got < 0)
            return false;
        const int32_t n = static_cast<int32_t>(got);
        // Only a short read ends the loop. A file of exactly 5700 bytes in base64 takes a second
        // pass with n = 0, which lets the encoder finish; an empty file takes just that pass.
        const bool last = n < inputChunk;
        // Goes in as the room in the output buffer and comes back as the number of bytes to write.
        int32_t length = outputChunk;
        bool encoded = false;
        if (m_encoding == kMimeBase64) {
            encoded = Base64Encode(input.data(), n, output.data(), &length, last ? 0 : kBase64NoPad);
            if (encoded && last) {
                // The last base64 line gets its CR LF here; PrepareEncoding adds 3 bytes to the
                // buffer size for such extras.
                output[static_cast<size_t>(length++)] = '\r';
                output[static_cast<size_t>(length++)] = '\n';
            }
        } else if (m_encoding == kMimeUuencode) {
            // The begin and end lines belong to the whole file, so only the first and last chunks
            // ask for them; a file shorter than one chunk asks for both at once.
            const int32_t uuFlags = (first ? kUuBegin : 0) | (last ? kUuEnd : 0) | (smtp ? kUuDoubleDots : 0);
            encoded = UuencodeLines(input.data(), n, output.data(), &length, m_path, uuFlags);
        } else {
            // A chunk boundary is no line end of the file, so all chunks but the last close with a
            // soft break, which a decoder removes.
            const int32_t qpFlags = (last ? 0 : kQpSoftBreakEnd) | (smtp ? kQpDoubleDots : 0);
            encoded = QuotedPrintableEncode(input.data(), n, output.data(), &length, qpFlags);
        }
        if (!encoded || !out.WriteBytes(output.data(), length))
            return false;
        first = false;
        if (last)
            return true;
    }
}
