// The TLS transport of the mail clients through libcurl's easy interface:
// libcurl connects, does the TLS handshake (at once, or after the
// protocol's STARTTLS command for a "tls#" host), logs in and speaks the
// protocol; this object chooses the URL and options, feeds the spool file
// and collects the replies. Its traffic goes to the protocol log with
// credentials masked; the TLS records themselves are not logged.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/text/cstring.h"

class CMimeMessage;
class MailReplyBuffer;

struct MailTlsOptions {
    // The server's certificate and name are checked against the system's
    // certificate store, or against caFile (else MailCaFile()) when it is
    // named. Switching the
    // check off lets self-signed servers in, and any man in the middle too.
    bool verifyPeer = true;
    CString caFile;
    int connectTimeoutMs = 10000;
    int replyTimeoutMs = 100000;
};

// The certificate authority file that TLS mail connections trust when
// their options name none: the one set here (the service sets its
// MAILCAFILE setting), else the environment's TAVRO_MAIL_CAFILE (for host
// programs of the extension library), else none: the system's store. A
// private mail server's certificate is checked against its own authority
// this way, with no need to switch the check off.
void SetMailCaFile(const char* path);
CString MailCaFile();

// Bytes sent so far during an upload.
using MailTlsProgress = void (*)(int64_t bytes, void* argument);

class MailTlsConnection {
public:
    MailTlsConnection() = default;
    ~MailTlsConnection();
    MailTlsConnection(const MailTlsConnection&) = delete;
    MailTlsConnection& operator=(const MailTlsConnection&) = delete;

    void SetOptions(const MailTlsOptions& options) { m_options = options; }
    MailTlsOptions& Options() { return m_options; }
    void SetProgress(MailTlsProgress progress, void* argument)
    {
        m_progress = progress;
        m_progressArgument = argument;
    }
    // A flag that, once set (from any thread), ends the exchange under way
    // at libcurl's next progress call (within about a second) and fails
    // every later one at once. Null: none.
    void SetAbortFlag(const std::atomic<bool>* flag) { m_abort = flag; }

    // Opens and tests the connection (RSET for SMTP, STAT for POP3). A host
    // text starting with "tls#" (any case) gives smtp:// or pop3:// with TLS
    // required through STARTTLS; any other gives smtps:// or pop3s://. Port
    // 0 leaves the port out. Fails at once, without network activity, for a
    // blank host or user or a missing password.
    bool OpenSmtp(const char* hostText, int port, const char* user, const char* password, const char* logFile);
    bool OpenPop3(const char* hostText, int port, const char* user, const char* password, const char* logFile);
    // Sends a spool file: sender, recipients and the data offset come from
    // its envelope lines unless given (a spool without "DATA" is sent from
    // its start); the data part is fed without the dot doubling of the spool,
    // since libcurl doubles dots itself.
    bool SendFile(const char* path, const char* recipient, const char* sender);
    // Spools the message into a temporary ".eml" file, sends and deletes it.
    bool SendMessage(CMimeMessage& message, const char* recipients, const char* sender);
    // One POP3 command (no CR LF): the status line and, unless headersOnly,
    // the data lines (dots unstuffed, no final ".") go into the reply.
    bool Pop3Command(const char* command, MailReplyBuffer& reply, bool headersOnly);
    // Cleans up an open handle; always true.
    bool Close();

    bool IsOpen() const { return m_open; }
    int GetResult() const { return m_result; }
    const CString& GetErrorText() const { return m_errorText; }
    // The server's name in a host text (without a "tls#" prefix).
    static const char* HostName(const char* hostText);
    // The URL an open would use (for the clients' status and for tests).
    static CString MakeUrl(const char* hostText, int port, bool pop3, bool* startTls);

private:
    bool Open(const char* hostText, int port, const char* user, const char* password, const char* logFile, bool pop3);
    bool Perform();
    void ApplyTimeouts();

    MailTlsOptions m_options;
    void* m_handle = nullptr;  // CURL*
    bool m_open = false;
    int m_result = 0;
    CString m_errorText;
    CString m_logFile;
    bool m_maskNext = false;
    MailTlsProgress m_progress = nullptr;
    void* m_progressArgument = nullptr;
    const std::atomic<bool>* m_abort = nullptr;

    friend struct MailTlsCallbacks;
};
