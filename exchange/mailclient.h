// What the SMTP and POP3 clients share: the host text, the connection (a
// socket, or the TLS transport), the job's progress targets and owner
// window, the status text, and the protocol log.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/text/cstring.h"
#include "exchange/mailsocket.h"
#include "exchange/mailtls.h"
#include "exchange/progress.h"

// Called after each posted progress message with the owner value, the
// message number and the job's targets (null where the client has none).
using MailProgressCallback = void (*)(int ownerValue, UINT message, int* objectCount, int* currentObject,
                                      int* currentCount, int* currentLine, CString* messageText, int* result,
                                      void* argument);

inline constexpr int kMailConnectTimeout = 10000;
inline constexpr int kMailReplyTimeout = 100000;

class CMailClient {
public:
    explicit CMailClient(bool tls) : m_tlsMode(tls) {}
    virtual ~CMailClient() = default;
    CMailClient(const CMailClient&) = delete;
    CMailClient& operator=(const CMailClient&) = delete;

    void SetOwner(HWND window, int value)
    {
        m_ownerWindow = window;
        m_ownerValue = value;
    }
    void SetProgressCallback(MailProgressCallback callback, void* argument)
    {
        m_callback = callback;
        m_callbackArgument = argument;
    }
    // An empty or blank name switches the protocol log off.
    void SetLogFile(const char* fileName);
    // A flag that, once set (from any thread), ends the connection's read or
    // write under way and fails every later one: a job being served is
    // stopped without waiting for the server. Null: none.
    void SetAbortFlag(const std::atomic<bool>* flag)
    {
        m_socket.SetAbortFlag(flag);
        m_tls.SetAbortFlag(flag);
    }
    // How long a reply may take (100000 ms unless set).
    void SetReplyTimeout(int milliseconds) { m_replyTimeout = milliseconds; }
    // Certificate checks of the TLS transport (on by default).
    void SetTlsOptions(const MailTlsOptions& options) { m_tls.SetOptions(options); }
    // The job's message text, written under the global lock; posts 1154.
    virtual void SetStatusMessage(const char* text);

    bool IsTls() const { return m_tlsMode; }
    bool IsConnected() const { return m_tlsMode ? m_tls.IsOpen() : m_socket.IsOpen(); }
    const CString& GetHost() const { return m_host; }
    const CString& GetLastText() const { return m_lastText; }
    CString GetStatusText() const;
    const CString& GetLogFileName() const { return m_logFileName; }

    // The log file a host text gives: the host without its port, every
    // character outside A-Z, a-z, 0-9, '_' and '-' replaced by '_', + ".log".
    static CString LogFileNameOf(const char* host);

protected:
    // Splits "host[:port]" (0 or no port gives defaultPort); with log on,
    // names the protocol log after the host and switches logging on.
    void TakeHostText(const char* hostText, int defaultPort, bool log, CString& host, int& port);
    // Opens the TLS transport with the statuses of a connect: true when
    // logged in; else status "Ошибка соединения..." and result -1.
    bool OpenTls(const char* host, int port, const char* user, const char* password, bool pop3);
    // Stores the value in its target (1150-1153, 1155), posts the message and
    // calls the callback.
    void Report(UINT message, int value);
    // One line of the protocol log.
    void Log(const char* text);
    // The last text, logged.
    void SetError(const char* text);
    // Writes to the socket; the log gets logText instead when given.
    bool WriteSocket(const char* data, int n, const char* logText = nullptr);
    bool CloseSocket();

    bool m_tlsMode;
    MailTlsConnection m_tls;
    CMailSocket m_socket;
    CString m_lastText;
    CString m_host;
    CString m_logFileName;
    bool m_logging = false;
    HWND m_ownerWindow = nullptr;
    int m_ownerValue = 0;
    MailProgressCallback m_callback = nullptr;
    void* m_callbackArgument = nullptr;
    int* m_objectCount = nullptr;
    int* m_currentObject = nullptr;
    int* m_currentCount = nullptr;
    int* m_currentLine = nullptr;
    CString* m_messageText = nullptr;
    int* m_result = nullptr;
    CString m_status;
    int m_replyTimeout = kMailReplyTimeout;
    int m_connectTimeout = kMailConnectTimeout;
};
