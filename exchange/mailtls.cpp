/*
 * Runs each mail session on one libcurl easy handle that is kept from Open to Close. Open sets
 * URL, login, TLS and timeouts and proves the connection with a harmless command; SendFile and
 * Pop3Command then change the request options of that same handle, so they fail until an open has
 * succeeded. Every transfer goes through Perform, which blocks until libcurl is done and records
 * the result code and text. Meanwhile libcurl calls back into MailTlsCallbacks, which logs
 * traffic, collects replies, feeds the spool and reports progress. The authority file path is the
 * one state shared by all connections and has its own lock.
 */
#include "exchange/mailtls.h"

#include <curl/curl.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/files/filepath.h"
#include "core/logs/errorlog.h"
#include "core/text/charclass.h"
#include "core/text/textutil.h"
#include "exchange/mailreplybuffer.h"
#include "exchange/mailspool.h"
#include "net/curlsupport.h"
#include "platform/kernel/fileapi.h"

namespace {

// Guards g_caFile, which any connection being opened may read while another thread sets it.
std::mutex g_caFileLock;
std::string g_caFile;

// Takes an explicit length because libcurl's debug data has no terminating zero. Only CR and LF at
// the end are removed; blanks stay, and a text of nothing but line ends becomes empty.
CString TrimmedLine(const char* data, size_t n)
{
    while (n > 0 && (data[n - 1] == '\r' || data[n - 1] == '\n'))
        --n;
    return CString(data, static_cast<int>(n));
}

// The value of an envelope line after its command: "RCPT TO:<a@x>\r\n" gives
// "<a@x>".
CString EnvelopeValue(const CString& line, int commandLength)
{
    CString value = line.Mid(commandLength);
    value.TrimLeft();
    value.TrimRight();
    return value;
}

// What libcurl reads of the spool's data part, with the doubled dots at line
// starts made single again.
struct SpoolFeed {
    CSpoolReader reader;
    // True at first, because the first data byte also begins a line.
    bool lineStart = true;
    // A dot seen at a line start but not yet written: the next byte tells whether it was doubled.
    // It is kept here because that byte may only come with the next SpoolRead call.
    bool pendingDot = false;
};

}  // namespace

// Null or an empty path removes the setting, so that MailCaFile falls back to the environment.
// Connections already open keep the file they were opened with.
void SetMailCaFile(const char* path)
{
    std::lock_guard<std::mutex> guard(g_caFileLock);
    g_caFile = path ? path : "";
}

CString MailCaFile()
{
    {
        // The returned string is built before the guard is released, so a concurrent SetMailCaFile
        // cannot change the text while it is being copied.
        std::lock_guard<std::mutex> guard(g_caFileLock);
        if (!g_caFile.empty())
            return g_caFile.c_str();
    }
    const char* fromEnvironment = std::getenv("TAVRO_MAIL_CAFILE");
    return fromEnvironment ? fromEnvironment : "";
}

// The functions libcurl calls during Perform. The argument is whatever pointer was set beside the
// function: the connection for Debug and Progress, the reply buffer for Status and Data, the
// SpoolFeed for SpoolRead.
struct MailTlsCallbacks {
    static int Debug(CURL*, curl_infotype type, char* data, size_t size, void* argument)
    {
        auto* self = static_cast<MailTlsConnection*>(argument);
        if (self->m_logFile.IsEmpty())
            return 0;
        // The unmasked text exists only in this local line; the cases below replace it before
        // anything is written to the log.
        CString line = TrimmedLine(data, size);
        switch (type) {
        case CURLINFO_TEXT:
        case CURLINFO_DATA_IN:
        case CURLINFO_DATA_OUT: break;
        case CURLINFO_HEADER_IN:
            // A server asking for the next step of a login: the answer is a
            // credential.
            self->m_maskNext =
                std::strncmp(line.GetText(), "334", 3) == 0 || std::strncmp(line.GetText(), "+ ", 2) == 0;
            // Set anew by each reply line, so a login of several steps is masked step by step:
            // "334 ..." arms it, while "235 ..." disarms it. The blank in "+ " keeps an ordinary
            // "+OK" from counting as a challenge.
            break;
        case CURLINFO_HEADER_OUT:
            if (self->m_maskNext) {
                line = "***";
                self->m_maskNext = false;
            } else if (StrStartsNoCase(line.GetText(), "PASS ")) {
                line = "PASS ***";
            } else if (StrStartsNoCase(line.GetText(), "AUTH ") || StrStartsNoCase(line.GetText(), "APOP ")) {
                // Looks for the second blank, so that the mechanism or user name stays readable:
                // "AUTH PLAIN abc" is logged as "AUTH PLAIN ***". "AUTH LOGIN" has no second blank
                // and is logged whole, its credentials following as answers to challenges.
                const int blank = line.FindChar(' ', line.FindChar(' ') + 1);
                if (blank > 0)
                    line = line.Left(blank) + " ***";
            }
            break;
        default: return 0;  // the TLS records themselves
        }
        WriteErrorLog(nullptr, self->m_logFile, "", "", line, "");
        return 0;
    }

    // Status lines: after a reconnection libcurl hands over the greeting and
    // the login replies too, so only the last status line is kept (the data
    // lines come after it, through Data).
    static size_t Status(char* data, size_t size, size_t count, void* argument)
    {
        const size_t n = size * count;
        if (n > 0 && (data[0] == '+' || data[0] == '-')) {
            static_cast<MailReplyBuffer*>(argument)->Clear();
            return Data(data, size, count, argument);
        }
        // Other header lines are dropped, but their full size must still be returned: libcurl
        // takes any other count as a write error and ends the transfer.
        return n;
    }

    static size_t Data(char* data, size_t size, size_t count, void* argument)
    {
        auto* reply = static_cast<MailReplyBuffer*>(argument);
        const size_t n = size * count;
        // When the buffer cannot grow, returning 0 for a block that was not empty makes libcurl
        // fail the transfer, so a truncated reply is not reported as success.
        if (!reply->Reserve(reply->Length() + static_cast<int64_t>(n) + 1) ||
            !reply->Append(data, static_cast<int64_t>(n)))
            return 0;
        return n;
    }

    // Turns the spool's lines back into the plain message: "..a" at a line start becomes ".a",
    // while ".a" stays as it is. Dots elsewhere in a line pass through unchanged.
    static size_t SpoolRead(char* buffer, size_t size, size_t count, void* argument)
    {
        auto* feed = static_cast<SpoolFeed*>(argument);
        const size_t room = size * count;
        // Each byte read gives at most two out (a held dot and itself).
        std::vector<char> in(room / 2 > 0 ? room / 2 : 1);
        size_t out = 0;
        const int got = feed->reader.Read(in.data(), static_cast<int>(in.size()));
        if (got < 0)
            return CURL_READFUNC_ABORT;
        if (got == 0) {
            // At the end of the file no byte follows to settle a held dot, so it is written now;
            // the next call finds nothing pending and returns 0, which ends the upload.
            if (feed->pendingDot && room > 0) {
                buffer[out++] = '.';
                feed->pendingDot = false;
            }
            return out;
        }
        for (int i = 0; i < got; ++i) {
            const char c = in[static_cast<size_t>(i)];
            // The held dot is written whatever follows. A second dot is then swallowed, and any
            // other byte falls through to be written after it; if that byte is LF, the next line
            // start is noted as usual.
            if (feed->pendingDot) {
                feed->pendingDot = false;
                buffer[out++] = '.';
                feed->lineStart = false;
                if (c == '.')
                    continue;  // the doubled dot
            } else if (feed->lineStart && c == '.') {
                feed->pendingDot = true;
                continue;
            }
            buffer[out++] = c;
            feed->lineStart = c == '\n';
        }
        return out;
    }

    // Called by libcurl repeatedly during a transfer, on the thread that runs Perform, so the
    // progress function given by the owner runs there too and holds up the transfer while it
    // works.
    static int Progress(void* argument, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
    {
        auto* self = static_cast<MailTlsConnection*>(argument);
        if (self->m_abort && self->m_abort->load())
            return 1;  // libcurl ends the transfer
        if (self->m_progress)
            self->m_progress(static_cast<int64_t>(uploaded), self->m_progressArgument);
        return 0;
    }
};

// Closes while the members still exist, since libcurl may say goodbye to the server during cleanup
// and call Debug, which reads m_logFile.
MailTlsConnection::~MailTlsConnection()
{
    Close();
}

// Gives a pointer into the caller's own text, valid only as long as that text; null comes back as
// null.
const char* MailTlsConnection::HostName(const char* hostText)
{
    return hostText && StrStartsNoCase(hostText, "tls#") ? hostText + 4 : hostText;
}

CString MailTlsConnection::MakeUrl(const char* hostText, int port, bool pop3, bool* startTls)
{
    const bool plain = hostText && StrStartsNoCase(hostText, "tls#");
    if (startTls)
        *startTls = plain;
    CString url(plain ? (pop3 ? "pop3://" : "smtp://") : (pop3 ? "pop3s://" : "smtps://"));
    url += plain ? hostText + 4 : (hostText ? hostText : "");
    if (port != 0) {
        CString number;
        number.Format(":%d", port);
        url += number;
    }
    return url;
}

void MailTlsConnection::ApplyTimeouts()
{
    CURL* curl = static_cast<CURL*>(m_handle);
    // libcurl takes these two limits in whole seconds, so the milliseconds are rounded up: 1500
    // gives 2, and 1 gives 1 rather than 0.
    const long reply = (m_options.replyTimeoutMs + 999) / 1000;
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_options.connectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, reply);
    // Together with the next option this ends a transfer that moves less than one byte a second
    // for the whole reply time, which catches a connection that stalls in the middle of the data.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, reply);
}

// The one place where a transfer runs. The caller must have set all request options on the handle;
// the outcome is left in m_result and m_errorText for GetResult and GetErrorText.
bool MailTlsConnection::Perform()
{
    CURL* curl = static_cast<CURL*>(m_handle);
    if (m_abort) {
        // Checked before starting, so that a flag already set fails the call without touching the
        // network, with the same code libcurl gives when Progress stops a transfer.
        if (m_abort->load()) {
            m_result = CURLE_ABORTED_BY_CALLBACK;
            m_errorText = curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK);
            return false;
        }
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &MailTlsCallbacks::Progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    const CURLcode rc = curl_easy_perform(curl);
    m_result = static_cast<int>(rc);
    m_errorText = curl_easy_strerror(rc);
    return rc == CURLE_OK;
}

bool MailTlsConnection::Open(const char* hostText, int port, const char* user, const char* password,
                             const char* logFile, bool pop3)
{
    // An object can be opened again: the earlier handle is given up first, even when the arguments
    // are then refused.
    Close();
    // Only a null password is refused; an empty one is passed on to the server.
    if (!hostText || IsBlankText(hostText) || !user || IsBlankText(user) || !password) {
        m_result = CURLE_LOGIN_DENIED;
        m_errorText = curl_easy_strerror(CURLE_LOGIN_DENIED);
        return false;
    }
    m_logFile = logFile ? logFile : "";
    m_maskNext = false;
    CURL* curl = CurlNewHandle();
    if (!curl) {
        m_result = CURLE_FAILED_INIT;
        m_errorText = curl_easy_strerror(CURLE_FAILED_INIT);
        return false;
    }
    // Must be stored before ApplyTimeouts and Perform, which take the handle from the member.
    // libcurl copies string options, so the local url and the caller's texts need not outlive this
    // call.
    m_handle = curl;
    bool startTls = false;
    const CString url = MakeUrl(hostText, port, pop3, &startTls);
    curl_easy_setopt(curl, CURLOPT_URL, url.GetText());
    curl_easy_setopt(curl, CURLOPT_USERNAME, user);
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password);
    if (startTls)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    CurlSetTlsVerification(curl, m_options.verifyPeer);
    const CString caFile = m_options.caFile.IsEmpty() ? MailCaFile() : m_options.caFile;
    if (!caFile.IsEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, PathToNative(caFile).c_str());
    ApplyTimeouts();
    if (!m_logFile.IsEmpty()) {
        curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &MailTlsCallbacks::Debug);
        curl_easy_setopt(curl, CURLOPT_DEBUGDATA, this);
    }
    // libcurl connects only when a transfer runs, so a command without side effects is sent to
    // bring about connection, TLS and login now. NOBODY says that no data follows the reply.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, pop3 ? "STAT" : "RSET");
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    m_open = Perform();
    // A failed open leaves no handle behind, but m_result and m_errorText still tell the reason.
    if (!m_open) {
        curl_easy_cleanup(curl);
        m_handle = nullptr;
    }
    return m_open;
}

bool MailTlsConnection::OpenSmtp(const char* hostText, int port, const char* user, const char* password,
                                 const char* logFile)
{
    return Open(hostText, port, user, password, logFile, false);
}

bool MailTlsConnection::OpenPop3(const char* hostText, int port, const char* user, const char* password,
                                 const char* logFile)
{
    return Open(hostText, port, user, password, logFile, true);
}

bool MailTlsConnection::SendFile(const char* path, const char* recipient, const char* sender)
{
    if (!m_open)
        return false;
    SpoolFeed feed;
    if (!feed.reader.Open(path)) {
        m_result = CURLE_READ_ERROR;
        m_errorText = curl_easy_strerror(CURLE_READ_ERROR);
        return false;
    }
    // A given sender is used as it stands, while given recipients are split and put in angle
    // brackets. Values from the spool keep the brackets they have there.
    CString from = sender ? CString(sender) : CString();
    std::vector<CString> to;
    if (recipient)
        for (const CString& address : SplitRecipients(recipient))
            to.push_back("<" + address + ">");
    int64_t dataOffset = 0;
    if (!sender || !recipient) {
        // The envelope lines before "DATA"; without that line the whole file
        // is data.
        CSpoolReader envelope;
        envelope.Open(path);
        CString line;
        std::vector<CString> toFile;
        while (envelope.ReadLine(line, 1 << 20) > 0) {
            CString text = TrimmedLine(line.GetText(), static_cast<size_t>(line.GetLength()));
            if (StrStartsNoCase(text, "MAIL FROM:")) {
                if (!sender)
                    from = EnvelopeValue(text, 10);
            } else if (StrStartsNoCase(text, "RCPT TO:")) {
                toFile.push_back(EnvelopeValue(text, 8));
            } else if (text.CompareNoCase("DATA") == 0) {
                // The position just after the "DATA" line. With "MAIL FROM:<a@x>", "RCPT TO:<b@y>"
                // and "DATA", each ending in CR LF, it is 17 + 15 + 6 = 38.
                dataOffset = envelope.GetPosition();
                break;
            }
        }
        if (!recipient)
            to.insert(to.end(), toFile.begin(), toFile.end());
    }
    // The envelope was read through a reader of its own, so the feed still stands at the start of
    // the file. It has no seek, so the bytes before the data are read and thrown away, at most
    // 4096 at a time.
    char skip[4096];
    for (int64_t left = dataOffset; left > 0;) {
        const int n = feed.reader.Read(skip, static_cast<int>(left < 4096 ? left : 4096));
        if (n <= 0)
            break;
        left -= n;
    }
    curl_slist* list = nullptr;
    for (const CString& address : to)
        list = curl_slist_append(list, address.GetText());
    CURL* curl = static_cast<CURL*>(m_handle);
    // Undoes what Open or an earlier Pop3Command left on the handle; with a custom command and
    // NOBODY still set, libcurl would not do a plain mail upload.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr));
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.GetText());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, list);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &MailTlsCallbacks::SpoolRead);
    curl_easy_setopt(curl, CURLOPT_READDATA, &feed);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    if (m_progress) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &MailTlsCallbacks::Progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    const bool ok = Perform();
    // The handle lives on after this call, so the upload mode and progress calls are switched off
    // again. libcurl does not copy the recipient list, so it must be detached before it is freed.
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, static_cast<curl_slist*>(nullptr));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    curl_slist_free_all(list);
    return ok;
}

bool MailTlsConnection::SendMessage(CMimeMessage& message, const char* recipients, const char* sender)
{
    if (!m_open)
        return false;
    const CString spool = MakeTempFileName() + ".eml";
    bool ok = WriteSpoolFile(spool, message, recipients, sender, kSpoolSenderFromMessage | kSpoolRecipientsFromMessage);
    // Null for both makes SendFile take sender, recipients and the data position from the envelope
    // lines just written.
    if (ok)
        ok = SendFile(spool, nullptr, nullptr);
    else {
        m_result = CURLE_WRITE_ERROR;
        m_errorText = curl_easy_strerror(CURLE_WRITE_ERROR);
    }
    // Reached after success and failure alike, so a partly written or unsent spool does not stay
    // behind.
    DeleteFileA(spool);
    return ok;
}

// The reply is emptied even when the connection is closed, so the caller cannot mistake an older
// answer for this one. After a failure it may hold part of an answer.
bool MailTlsConnection::Pop3Command(const char* command, MailReplyBuffer& reply, bool headersOnly)
{
    reply.Clear();
    if (!m_open)
        return false;
    CURL* curl = static_cast<CURL*>(m_handle);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &MailTlsCallbacks::Status);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &MailTlsCallbacks::Data);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl, CURLOPT_NOBODY, headersOnly ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, command);
    const bool ok = Perform();
    // The reply belongs to the caller and may be gone before the next transfer or Close, so the
    // handle must not keep pointing at it.
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, static_cast<void*>(nullptr));
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, static_cast<void*>(nullptr));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, static_cast<void*>(nullptr));
    return ok;
}

// Can be called repeatedly and without an open. The last result code and error text are kept.
bool MailTlsConnection::Close()
{
    if (m_handle)
        curl_easy_cleanup(static_cast<CURL*>(m_handle));
    m_handle = nullptr;
    m_open = false;
    return true;
}
