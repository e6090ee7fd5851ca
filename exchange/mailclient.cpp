/*
 * Keeps the state a mail job shows to the outside: status text, progress numbers, last error and
 * protocol log. Status changes and results go through Report, which fills the job's target, posts
 * to the owner window and then runs the callback. Errors pass through SetError into the log, and
 * the log name itself can be derived from the host text when a job starts.
 */
#include "exchange/mailclient.h"

#include <cstdlib>
#include <cstring>

#include "core/base/process.h"
#include "core/logs/errorlog.h"
#include "core/text/textutil.h"

void CMailClient::SetLogFile(const char* fileName)
{
    m_logging = fileName && !IsBlankText(fileName);
    m_logFileName = m_logging ? fileName : "";
}

CString CMailClient::LogFileNameOf(const char* host)
{
    CString name;
    // The scan stops at the first colon, so "mail.example.com:25" gives "mail_example_com.log".
    for (const char* p = host ? host : ""; *p && *p != ':'; ++p) {
        const char c = *p;
        const bool kept =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        name += kept ? c : '_';
    }
    name += ".log";
    return name;
}

void CMailClient::TakeHostText(const char* hostText, int defaultPort, bool log, CString& host, int& port)
{
    host = hostText ? hostText : "";
    port = defaultPort;
    const int colon = host.FindChar(':');
    if (colon >= 0) {
        // "mail:2525" gives 2525; "mail:", "mail:0" and "mail:abc" all parse to 0 and keep
        // defaultPort.
        const int given = std::atoi(host.GetText() + colon + 1);
        if (given > 0)
            port = given;
        host = host.Left(colon);
    }
    if (log)
        SetLogFile(LogFileNameOf(host));
}

CString CMailClient::GetStatusText() const
{
    CGlobalLockGuard lock;
    return m_status;
}

void CMailClient::SetStatusMessage(const char* text)
{
    {
        // The inner block releases the lock before Report, so the window message and the callback
        // are not issued while this method holds it.
        CGlobalLockGuard lock;
        m_status = text ? text : "";
        if (m_messageText)
            *m_messageText = m_status;
    }
    Report(kMsgTextChanged, 0);
}

bool CMailClient::OpenTls(const char* host, int port, const char* user, const char* password, bool pop3)
{
    SetStatusMessage("Установка соединения с почтовым сервером.");
    // SetReplyTimeout stores its value only in this class; the transport learns of it here, at
    // each open.
    m_tls.Options().connectTimeoutMs = m_connectTimeout;
    m_tls.Options().replyTimeoutMs = m_replyTimeout;
    const char* log = m_logging ? m_logFileName.GetText() : "";
    if (!(pop3 ? m_tls.OpenPop3(host, port, user, password, log) : m_tls.OpenSmtp(host, port, user, password, log))) {
        m_lastText = m_tls.GetErrorText();
        SetStatusMessage("Ошибка соединения с почтовым сервером.");
        Report(kMsgResult, -1);
        return false;
    }
    m_host = MailTlsConnection::HostName(host);
    SetStatusMessage("Авторизация на почтовом сервере прошла успешно.");
    return true;
}

void CMailClient::Report(UINT message, int value)
{
    int* target = nullptr;
    // A text change has no number to store and takes the default branch, because SetStatusMessage
    // has already written the text.
    switch (message) {
    case kMsgObjectCount: target = m_objectCount; break;
    case kMsgCurrentObject: target = m_currentObject; break;
    case kMsgCurrentCount: target = m_currentCount; break;
    case kMsgCurrentLine: target = m_currentLine; break;
    case kMsgResult: target = m_result; break;
    default: break;
    }
    // The target is filled before the message is posted, so a receiver that reads the target on
    // arrival finds this value or a later one.
    if (target)
        *target = value;
    PostProgress(m_ownerWindow, message, static_cast<WPARAM>(value), static_cast<LPARAM>(m_ownerValue));
    if (m_callback)
        m_callback(m_ownerValue, message, m_objectCount, m_currentObject, m_currentCount, m_currentLine, m_messageText,
                   m_result, m_callbackArgument);
}

void CMailClient::Log(const char* text)
{
    if (!m_logging || !text)
        return;
    size_t n = std::strlen(text);
    // Trailing line ends are cut so that "NOOP\r\n" is logged as "NOOP"; breaks inside the text
    // stay.
    while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n'))
        --n;
    WriteErrorLog(nullptr, m_logFileName, "", "", CString(text, static_cast<int>(n)), "");
}

void CMailClient::SetError(const char* text)
{
    m_lastText = text ? text : "";
    Log(m_lastText);
}

bool CMailClient::WriteSocket(const char* data, int n, const char* logText)
{
    // logText lets a caller keep the bytes really sent out of the log. Otherwise data is copied by
    // length, since it need not end in a zero byte.
    if (m_logging)
        Log(logText ? CString(logText) : CString(data, n));
    CString error;
    if (m_socket.Write(data, n, m_replyTimeout, error))
        return true;
    SetError(error);
    return false;
}

bool CMailClient::CloseSocket()
{
    const bool closed = m_socket.Close();
    m_host.Empty();
    return closed;
}
