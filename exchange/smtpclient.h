// The SMTP client: sends a message, usually through a spool file that a
// transport job can replay on several connections, over a plain socket or
// the TLS transport. It reports progress to the job (1152 size, 1153 bytes
// sent, 1154 status text, 1155 result) and keeps a protocol log on request.
//
// Results: -1 no connection, -2 authentication refused, -3 sending failed,
// -4 sender refused, -5 recipient refused, 1 message sent.
#pragma once

#include "exchange/mailclient.h"
#include "exchange/mailspool.h"

class CMimeMessage;

class SmtpClient : public CMailClient {
public:
    explicit SmtpClient(bool tls = false);
    ~SmtpClient() override;

    void SetProgressTargets(int* currentCount, int* currentLine, CString* messageText, int* result);

    // Connects to "host[:port]" (port 25 by default; "tls#host" asks for
    // STARTTLS on a TLS client) and logs in when a user and password are
    // given. With log, the protocol goes to "<host>.log".
    bool Open(const char* hostText, const char* user, const char* password, bool log);
    // Writes the spool file (kSpool... flags).
    bool WriteMessageFile(const char* path, CMimeMessage& message, const char* recipients, const char* sender,
                          int32_t flags);
    // Replays a spool file; with a sender or recipients given they are sent
    // before the spool's own envelope lines.
    bool SendMessageFile(const char* path, const char* recipients, const char* sender);
    // Sends a message straight over the open connection.
    bool SendMessage(CMimeMessage& message, const char* recipients, const char* sender);
    bool Disconnect();

    // Reading and writing for the message's data phase.
    bool WriteData(const char* data, int n);

private:
    bool Connect(const char* host, int port, const char* user, const char* password);
    bool Authenticate(const char* user, const char* password);
    bool ReadReply();
    bool ReplyIs(const char* code) const;
    bool ReplyIs250or251() const { return ReplyIs("250") || ReplyIs("251"); }
    // Writes a command (logged as logText when given), reads the reply and
    // compares its code.
    bool Command(const CString& text, const char* code, const char* logText = nullptr);
    // RCPT TO for each address; false on an unfit address or a refusal.
    bool SendRecipients(const char* recipients);
    // The failure of a send: status, result and a reset of the session;
    // always false.
    bool Fail(const CString& status, int result);
    bool Reset();
    void ReportSent();
    // The outcome of a send over TLS, reported.
    bool TlsSent(bool sent);

    CString m_reply;
    int64_t m_sent = 0;
};
