/*
 * Holds the connections a script opened and the error text and code it reads about them. Opening a
 * serial port and writing to it clear the stored error first and copy the port's own error on
 * failure. Sockets sit in a vector whose removed entries become null, so the other ids stay fixed;
 * the other kinds live in handle lists made on first use. The destructor frees the sockets and the
 * lists.
 */
#include "script/connections.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "script/evaluate.h"

// ---- FTP ----

CEvalFtpConnection::CEvalFtpConnection()
{
    // The base client gets the addresses of this object's own fields, so both must stay in place
    // as long as the client may write to them.
    SetProgressTarget(nullptr, nullptr, &m_errorText, &m_result);
}

void CEvalFtpConnection::ResetError()
{
    m_result = 1;
    m_errorText = "Нет ошибок.";
}

// ---- HTTP ----

void CEvalHttpConnection::ResetError()
{
    m_errorCode = 1;
    m_errorText = "Нет ошибок.";
}

CString CEvalHttpConnection::GetErrorString() const
{
    return IntToString(m_errorCode) + " " + m_errorText;
}

void CEvalHttpConnection::TakeResult(bool ok, const CReceiveBuffer& answer)
{
    // Success changes only the status; an earlier error code and text stay until ResetError is
    // called.
    if (ok) {
        m_status = m_responseCode;
        return;
    }
    m_errorCode = m_resultCode;
    m_errorText = m_resultText + " " + answer.Text();
    m_status = -1;
}

// ---- COM ports ----

void CEvalComPort::ResetError()
{
    // Zero means no error here, while the FTP and HTTP classes use 1.
    m_errorCode = 0;
    m_errorText = "Нет ошибок.";
}

CString CEvalComPort::GetErrorString() const
{
    return IntToString(m_errorCode) + " " + m_errorText;
}

void CEvalComPort::TakePortError()
{
    m_errorCode = GetLastError();
    m_errorText = GetErrorText();
}

bool CEvalComPort::OpenPort(const char* settings, const char* logFile)
{
    ResetError();
    if (OpenFromSettings(settings, logFile))
        return true;
    TakePortError();
    return false;
}

CBinary CEvalComPort::ReadBytes(CEvaluate& evaluator, int32_t count, int32_t interval)
{
    ResetError();
    using namespace std::chrono;
    const auto end = steady_clock::now() + milliseconds(interval > 0 ? interval : 0);
    // Sleeping in slices of at most 20 ms lets a stop request end the wait soon: 50 ms goes as
    // roughly 20, 20 and 10. A stop ends only the wait; the bytes are still read.
    while (steady_clock::now() < end && !evaluator.IsStopRequested())
        std::this_thread::sleep_for(std::min<steady_clock::duration>(milliseconds(20), end - steady_clock::now()));
    return count == -1 ? ReadAll() : ReadAvailable(count);
}

bool CEvalComPort::WriteBytes(const CBinary& bytes, int32_t interval, int32_t* written)
{
    ResetError();
    *written = 0;
    const int32_t n = WriteBinary(bytes, interval);
    if (n < 0) {
        TakePortError();
        return false;
    }
    *written = n;
    return true;
}

// ---- the lists ----

CEvalConnections::~CEvalConnections()
{
    for (CSocketConnection* socket : m_sockets)
        delete socket;
    delete m_ftp;
    delete m_http;
    delete m_comPorts;
}

int32_t CEvalConnections::AddSocket(CSocketConnection* socket)
{
    if (!socket)
        return -1;
    for (size_t i = 0; i < m_sockets.size(); ++i) {
        if (!m_sockets[i]) {
            m_sockets[i] = socket;
            return static_cast<int32_t>(i);
        }
    }
    m_sockets.push_back(socket);
    return static_cast<int32_t>(m_sockets.size()) - 1;
}

CSocketConnection* CEvalConnections::GetSocket(int32_t id) const
{
    return id >= 0 && id < static_cast<int32_t>(m_sockets.size()) ? m_sockets[static_cast<size_t>(id)] : nullptr;
}

void CEvalConnections::RemoveSocket(int32_t id)
{
    if (CSocketConnection* socket = GetSocket(id)) {
        // Emptied before the delete, so a lookup made during destruction finds null.
        m_sockets[static_cast<size_t>(id)] = nullptr;
        delete socket;
    }
}

CEvalHandleList<CEvalFtpConnection>& CEvalConnections::EnsureFtp()
{
    if (!m_ftp)
        m_ftp = new CEvalHandleList<CEvalFtpConnection>();
    return *m_ftp;
}

CEvalHandleList<CEvalHttpConnection>& CEvalConnections::EnsureHttp()
{
    if (!m_http)
        m_http = new CEvalHandleList<CEvalHttpConnection>();
    return *m_http;
}

CEvalHandleList<CEvalComPort>& CEvalConnections::EnsureComPorts()
{
    if (!m_comPorts)
        m_comPorts = new CEvalHandleList<CEvalComPort>();
    return *m_comPorts;
}
