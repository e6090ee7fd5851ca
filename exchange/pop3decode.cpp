// The received-message decoder of the POP3 client: header blocks, the walk
// through multipart bodies and embedded messages, and each part decoded and
// saved as a file or run as a script or SQL.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/odbc/database.h"
#include "core/text/base64.h"
#include "core/text/charclass.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "exchange/encodings.h"
#include "exchange/headerdecode.h"
#include "exchange/mailcharset.h"
#include "exchange/pop3client.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/winerror.h"
#include "script/evaluate.h"

namespace {

// The message itself is depth 0, so headers are read down to depth 31. The call that arrives with
// depth 32 fails before it touches the buffer.
constexpr int kMaxDepth = 32;
// One status text for three cases, each with result -3: nesting too deep, encoded data that does
// not decode, and a transfer encoding SavePart does not know.
constexpr const char* kUnsupported = "Сообщение закодировано не поддерживаемой кодировкой.";
constexpr const char* kSeparator = "--------------------------------------------------------\r\n";

CString Trimmed(const CString& text)
{
    CString out(text);
    out.TrimLeft();
    out.TrimRight();
    return out;
}

// The rest of a header line and its continuation lines, unfolded: each
// line break with the blanks after it becomes one blank.
CString ReadUnfolded(MailReplyBuffer& buffer)
{
    // Leading blanks of the first line stay in the value. For sender, subject and return path of
    // the outer message, ParseMessage trims them later.
    CString value = buffer.ReadLine();
    while (!buffer.AtEnd() && (buffer.Current()[0] == ' ' || buffer.Current()[0] == '\t')) {
        CString next = buffer.ReadLine();
        next.TrimLeft();
        value += ' ';
        value += next;
    }
    return value;
}

// A file name as the last part of what the sender wrote; empty when nothing
// usable is left ("", ".", "..", control characters).
CString SafeFileName(const CString& name)
{
    const char* text = name.GetText();
    const char* last = text;
    // Takes what follows the last slash, backslash or colon, so "C:\docs\a.txt" gives "a.txt" and
    // a name that ends in a separator gives nothing. PartFileName treats the empty result as a
    // part without a name.
    for (const char* p = text; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':')
            last = p + 1;
    CString out = Trimmed(CString(last));
    if (out.IsEmpty() || out == "." || out == "..")
        return CString();
    for (const char* p = out.GetText(); *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F)
            return CString();
    return out;
}

CString SystemError()
{
    CString code;
    code.Format("%u", static_cast<unsigned>(GetLastError()));
    return code;
}

// With flag 1: the name with the next number after its base ("pkg.txt"
// with "pkg.txt" and "pkg3.txt" in the folder gives "pkg4.txt").
CString NumberedName(const CString& folder, const CString& name)
{
    const int dot = name.FindChar('.');
    // The split is at the first dot, not the last: "a.tar.gz" has the base "a" and the rest
    // ".tar.gz", so its numbered form is "a1.tar.gz".
    const CString base = dot >= 0 ? name.Left(dot) : name;
    const CString rest = dot >= 0 ? name.Mid(dot) : CString();
    // A name without a dot gets a closing "." in the pattern, which in a Win32 search matches
    // names that have no extension: "readme" searches for "readme*.".
    const CString pattern = folder + base + "*" + (dot >= 0 ? rest : CString("."));
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(pattern, &found);
    // No match means the name is still free and is used without a number. Any other search
    // failure, such as a missing folder, also ends here and shows up when SavePart creates the
    // file.
    if (find == INVALID_HANDLE_VALUE)
        return name;
    int highest = 0;
    const size_t baseLength = std::strlen(base.GetText());
    do {
        // Reads the digits right after the base. With "pkg3.txt" that is 3, while "pkg.txt" and
        // "pkg_old.txt" count as 0. The largest number wins, so gaps in the sequence are not
        // filled.
        highest = std::max(highest, std::atoi(found.cFileName + baseLength));
    } while (FindNextFileA(find, &found));
    FindClose(find);
    CString numbered;
    numbered.Format("%s%d%s", base.GetText(), highest + 1, rest.GetText());
    return numbered;
}

// Owns an open handle and closes it on each way out of the scope. Copying is deleted because two
// owners would close the same handle twice. The handle must be a valid one, since the destructor
// does not check it.
class HandleCloser {
public:
    explicit HandleCloser(HANDLE handle) : m_handle(handle) {}
    ~HandleCloser() { CloseHandle(m_handle); }
    HandleCloser(const HandleCloser&) = delete;
    HandleCloser& operator=(const HandleCloser&) = delete;

private:
    HANDLE m_handle;
};

// Writes in chunks of at most 1 GiB because WriteFile takes a 32-bit count, while n is 64-bit. A
// write of zero bytes counts as failure, otherwise the loop would never end. With n of 0 nothing
// is written and the result is true, so an empty part leaves an empty file.
bool WriteAll(HANDLE file, const char* data, int64_t n)
{
    while (n > 0) {
        const DWORD chunk = n > (1 << 30) ? (1u << 30) : static_cast<DWORD>(n);
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0)
            return false;
        data += written;
        n -= written;
    }
    return true;
}

}  // namespace

// Adds to the headers passed in without clearing them, so the caller hands over a fresh structure.
// Reads until a blank line or the end of the data. Headers that carry parameters go through the
// target branch, free text ones are unfolded and decoded, and others are skipped.
void Pop3Client::ParseHeaders(MailReplyBuffer& buffer, MailPartHeaders& headers)
{
    // RFC 2231 pieces of a file name ("filename*0*=...", "filename*1=...").
    std::map<int, CString> extended;
    while (!buffer.AtEnd()) {
        if (buffer.RestOfLineBlank()) {
            buffer.SkipLine();
            break;
        }
        CString* target = nullptr;
        // Receives the main value of Content-Disposition, which is dropped. The target must still
        // be set, since only then does the parameter loop run and find the file name.
        CString scratch;
        if (buffer.Match("CONTENT-TYPE:", true))
            target = &headers.contentType;
        else if (buffer.Match("CONTENT-DISPOSITION:", true))
            target = &scratch;
        else if (buffer.Match("CONTENT-TRANSFER-ENCODING:", true))
            target = &headers.transferEncoding;
        if (target) {
            bool more = buffer.ReadHeaderValue(*target);
            // ReadHeaderValue tells whether another parameter follows. The loop ends on the first
            // false, and the outer loop then goes on without skipping a line, so it relies on the
            // position already being past this header.
            while (more) {
                const CString name = buffer.ReadParameterName();
                CString value;
                more = buffer.ReadHeaderValue(value);
                if (name == "NAME" || name == "FILENAME") {
                    // The last NAME or FILENAME read wins, whether it came from Content-Type or
                    // Content-Disposition.
                    headers.fileName = DecodeHeaderText(m_service.get(), value);
                } else if (StrStartsNoCase(name, "FILENAME*") || StrStartsNoCase(name, "NAME*")) {
                    // "FILENAME*1*" gives the piece "1*", index 1, encoded. "FILENAME*" leaves an
                    // empty piece, which atoi reads as 0, so a name in a single piece lands at
                    // index 0.
                    const char* piece = std::strchr(name.GetText(), '*') + 1;
                    const bool encoded = name.GetText()[std::strlen(name.GetText()) - 1] == '*';
                    const int index = std::atoi(piece);
                    // An unencoded piece gets "''" in front, standing for an empty charset and
                    // language, so that a first piece has the form charset'language'text that the
                    // decoding below expects.
                    extended[index] = encoded ? value : CString("''") + value;
                } else if (name == "CHARSET") {
                    headers.charset = value.Upper();
                } else if (name == "BOUNDARY") {
                    headers.boundary = value;
                }
            }
            continue;
        }
        if (buffer.Match("SUBJECT:", true)) {
            // Repeated headers are joined with += rather than replaced. The same holds for the
            // return path and the sender.
            headers.subject += DecodeHeaderText(m_service.get(), ReadUnfolded(buffer));
        } else if (buffer.Match("RETURN-PATH:", true)) {
            headers.returnPath += DecodeHeaderText(m_service.get(), ReadUnfolded(buffer));
        } else if (buffer.Match("FROM:", true)) {
            CString name;
            CString address;
            SplitMailbox(m_service.get(), ReadUnfolded(buffer), name, address);
            headers.senderName += name;
            headers.senderAddress += address;
        } else {
            buffer.SkipLine();
        }
    }
    // A plain file name takes precedence over the pieces, which are used only when none was given.
    if (!extended.empty() && headers.fileName.IsEmpty()) {
        // The first piece names the charset; later ones continue its bytes.
        CString joined;
        // The map yields the pieces in numeric order whatever their order in the header, with 10
        // after 9. For example "utf-8''a%20" at 0 and "''b" at 1 join to "utf-8''a%20b", as the
        // added quotes are taken off every piece after index 0.
        for (const auto& [index, value] : extended) {
            const char* text = value.GetText();
            if (index > 0 && std::strncmp(text, "''", 2) == 0)
                text += 2;
            joined += text;
        }
        headers.fileName = DecodeExtendedValue(m_service.get(), joined);
    }
}

// Recursive walk. At depth 0 it also records sender, subject and return path in the members, which
// the acceptor and the file separator use for all parts, including those of embedded messages.
// False from any part stops the whole message.
bool Pop3Client::ParseMessage(MailReplyBuffer& buffer, const Pop3MessageFilter& filter, int depth,
                              const CString& enclosingBoundary)
{
    if (depth >= kMaxDepth)
        return Fail(kUnsupported, -3);
    MailPartHeaders headers;
    ParseHeaders(buffer, headers);
    if (depth == 0) {
        m_senderName = Trimmed(headers.senderName);
        m_senderAddress = Trimmed(headers.senderAddress);
        m_subject = Trimmed(headers.subject);
        m_returnPath = Trimmed(headers.returnPath);
    }
    while (!buffer.AtEnd() && buffer.RestOfLineBlank())
        buffer.SkipLine();
    // Without a boundary the body is one part, even if its type says multipart. It runs to the
    // enclosing boundary, or to the end of the data at depth 0.
    if (headers.boundary.IsEmpty())
        return SavePart(buffer, filter, headers, enclosingBoundary, depth > 0);
    const CString boundaryLine = "--" + headers.boundary;
    const CString closingLine = boundaryLine + "--";
    for (;;) {
        // Up to the next boundary line; the closing line ends the walk.
        bool atBoundary = false;
        while (!buffer.AtEnd()) {
            // The closing line must be tested first: it begins with the boundary line, so the test
            // below would take "--b--" for the start of another part.
            if (buffer.Match(closingLine, false)) {
                buffer.SkipLine();
                return true;
            }
            if (buffer.Match(boundaryLine, false)) {
                atBoundary = true;
                break;
            }
            // The position stays on the enclosing boundary line, so the caller's own loop finds it
            // and goes on with its next part.
            if (!enclosingBoundary.IsEmpty() && buffer.Match(enclosingBoundary, false))
                return true;  // an inner body without its closing line
            buffer.SkipLine();
        }
        if (!atBoundary)
            return true;
        // Steps over the boundary line just found, with any blank lines and repeated boundary
        // lines after it, to the headers of the part.
        while (!buffer.AtEnd() &&
               (buffer.RestOfLineBlank() || (buffer.Match(boundaryLine, false) && !buffer.Match(closingLine, false))))
            buffer.SkipLine();
        const int64_t partStart = buffer.Position();
        MailPartHeaders part;
        ParseHeaders(buffer, part);
        if (StrStartsNoCase(Trimmed(part.contentType), "MULTIPART")) {
            // Back to the start of the part's headers, because the nested call parses them itself
            // to get the inner boundary. An embedded message below needs no such step: its own
            // headers begin where the part's headers end.
            buffer.SetPosition(partStart);
            if (!ParseMessage(buffer, filter, depth + 1, boundaryLine))
                return false;
        } else if (StrStartsNoCase(Trimmed(part.contentType), "MESSAGE")) {
            while (!buffer.AtEnd() && buffer.RestOfLineBlank())
                buffer.SkipLine();
            if (!buffer.AtEnd() && !ParseMessage(buffer, filter, depth + 1, boundaryLine))
                return false;
        } else {
            while (!buffer.AtEnd() && buffer.RestOfLineBlank())
                buffer.SkipLine();
            if (!buffer.AtEnd() && !SavePart(buffer, filter, part, boundaryLine, true))
                return false;
        }
    }
}

// A usable name from the sender is returned as it is, with append false. Otherwise the name is
// built from the host, or "mail" without one, plus an extension for three text types. Parts of
// other types get no extension.
CString Pop3Client::PartFileName(const CString& fileName, const CString& contentType, bool* append) const
{
    CString name = SafeFileName(fileName);
    *append = name.IsEmpty();
    if (!*append)
        return name;
    name = LogFileNameOf(m_host.IsEmpty() ? "mail" : m_host.GetText());
    // Relies on LogFileNameOf ending its result with the four characters ".log".
    name = name.Left(static_cast<int>(std::strlen(name.GetText())) - 4);  // without ".log"
    if (StrStartsNoCase(contentType, "TEXT/HTML"))
        name += ".html";
    else if (StrStartsNoCase(contentType, "TEXT/PLAIN"))
        name += ".txt";
    else if (StrStartsNoCase(contentType, "TEXT/XML"))
        name += ".xml";
    return name;
}

// Asks the acceptor, finds the end of the body, decodes it, converts text to the ANSI code page,
// then saves it, runs it, or both, as the flags say. The buffer is moved past the body before
// decoding, so the walk can continue after a part that is skipped.
bool Pop3Client::SavePart(MailReplyBuffer& buffer, const Pop3MessageFilter& filter, const MailPartHeaders& headers,
                          const CString& boundaryLine, bool inMultipart)
{
    if (m_acceptor && !m_acceptor(m_senderAddress, m_senderName, m_subject, m_returnPath, headers.contentType,
                                  headers.fileName, m_acceptorArgument))
        return false;
    const CString contentType = Trimmed(headers.contentType).Upper();
    const CString encoding = Trimmed(headers.transferEncoding).Upper();
    // The body: up to the line that starts with the boundary line, without
    // the line break before it (which belongs to the boundary).
    const int64_t start = buffer.Position();
    int64_t end = buffer.Length();
    if (!boundaryLine.IsEmpty()) {
        const int64_t found = buffer.FindLineStart(start, end, boundaryLine.GetText(),
                                                   static_cast<int64_t>(std::strlen(boundaryLine.GetText())));
        if (found >= 0) {
            end = found;
            const char* data = buffer.Data();
            // With "abc\r\n--b" from start 0 the boundary is found at 5, and end moves to 4 and
            // then 3, leaving "abc". The checks against start keep an empty body from going
            // negative.
            if (end > start && data[end - 1] == '\n')
                --end;
            if (end > start && data[end - 1] == '\r')
                --end;
        }
        // Stops on the boundary line, not after it, because ParseMessage must see it to find the
        // next part or the end.
        buffer.SetPosition(found >= 0 ? found : end);
    } else {
        buffer.SetPosition(end);
    }
    const char* body = buffer.Data() + start;
    const int64_t length = end - start;
    // The decoded bytes (they may hold zeros) in a block of the body's length.
    MailReplyBuffer block;
    // The decoders take 32-bit lengths, and n + 1 must still fit in one. The extra byte also means
    // an empty body reserves a block of one byte.
    if (length >= INT32_MAX || !block.Reserve(length + 1)) {
        CString status;
        status.Format("Не хватило памяти для обработки сообщения (требуется %lld байт).",
                      static_cast<long long>(length + 1));
        return Fail(status, -5);
    }
    auto* out = reinterpret_cast<uint8_t*>(block.Data());
    const int32_t n = static_cast<int32_t>(length);
    int32_t decodedLength = 0;
    bool decoded = true;
    bool malformed = false;
    if (encoding == "BASE64") {
        // Goes in as the capacity of the block and comes back as the number of bytes decoded.
        decodedLength = n + 1;
        malformed = !Base64Decode(body, n, out, &decodedLength);
    } else if (encoding == "UUENCODE" || encoding == "X-UUE" || encoding == "X-UUENCODE") {
        malformed = !UudecodeText(body, n, out, &decodedLength);
    } else if (encoding == "QUOTED-PRINTABLE") {
        malformed = !QuotedPrintableDecode(body, n, out, &decodedLength, 0);
    } else if (encoding.IsEmpty() || encoding == "7BIT" || encoding == "8BIT" || encoding == "BINARY") {
        std::memcpy(out, body, static_cast<size_t>(n));
        decodedLength = n;
    } else {
        decoded = false;
    }
    if (malformed)
        return Fail(kUnsupported, -3);
    if (!decoded)
        return inMultipart && contentType.IsEmpty() ? true : Fail(kUnsupported, -3);
    const char* bytes = reinterpret_cast<const char*>(out);
    int64_t size = decodedLength;
    // Declared outside the block below because bytes may point into it until the end of the
    // method.
    std::string converted;
    if (StrStartsNoCase(contentType, "TEXT")) {
        UINT codePage = 0;
        // Without a charset or the language service, or when the charset is unknown or the
        // conversion fails, the decoded bytes are used unchanged.
        if (!headers.charset.IsEmpty() && m_service && CharsetToCodePage(m_service.get(), headers.charset, &codePage) &&
            m_service->ConvertString(codePage, CP_ACP, bytes, decodedLength, converted)) {
            bytes = converted.c_str();
            size = static_cast<int64_t>(converted.size());
        }
    }
    if (filter.flags & (kPopNumberedName | kPopPlainName)) {
        CString folder = filter.folder;
        if (!folder.IsEmpty() && folder.GetText()[std::strlen(folder.GetText()) - 1] != '\\' &&
            folder.GetText()[std::strlen(folder.GetText()) - 1] != '/')
            folder += '\\';
        bool append = false;
        CString name = PartFileName(headers.fileName, contentType, &append);
        // When both name flags are set, the numbered name wins.
        if (filter.flags & kPopNumberedName)
            name = NumberedName(folder, name);
        const CString path = folder + name;
        // A file named by the sender is overwritten if it exists, while a host-named one is opened
        // and kept so parts can collect in it. Share mode 0 keeps others from opening the file
        // during the write.
        HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return Fail("Не удалось создать файл для записи. Код ошибки: " + SystemError(), -6);
        HandleCloser closer(file);
        bool written = true;
        if (append) {
            LARGE_INTEGER existing{};
            GetFileSizeEx(file, &existing);
            LARGE_INTEGER zero{};
            SetFilePointerEx(file, zero, nullptr, FILE_END);
            // This text block hides the decoding buffer of the same name, but bytes still refers
            // to the outer one or to the converted text. The line break is added only when the
            // file already has content.
            CString block = existing.QuadPart > 0 ? CString("\r\n") : CString();
            block += kSeparator;
            block += m_senderName + "<" + m_senderAddress + "> " + m_subject + "\r\n";
            block += kSeparator;
            written = WriteAll(file, block.GetText(), static_cast<int64_t>(std::strlen(block.GetText())));
        }
        if (!written || !WriteAll(file, bytes, size))
            return Fail("Не удалось записать данные в файл. Код ошибки: " + SystemError(), -6);
    }
    if (filter.flags & (kPopRunScript | kPopRunSql)) {
        // The copy adds the terminating zero that the decoded bytes may lack. Both calls take a C
        // string, so text after an embedded zero is not seen.
        const std::string text(bytes, static_cast<size_t>(size));
        // Without an evaluator or database the flag has no effect and the part still counts as
        // processed. The script's result is dropped, and neither call's return value is checked.
        if ((filter.flags & kPopRunScript) && m_evaluator) {
            CEvalValue result;
            m_evaluator->Evaluate(text.c_str(), &result);
        }
        if ((filter.flags & kPopRunSql) && m_database)
            m_database->ExecuteSQL(text.c_str());
    }
    return true;
}
