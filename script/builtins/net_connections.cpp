/*
 * Gives a script's FTP, HTTP and serial port connections an error code and text, and numbers its
 * sockets. FTP and HTTP use 1 for no error, the serial port 0. Opening, reading and writing a port
 * reset this state first; TakeResult sorts an HTTP outcome into status or error without a reset.
 */
#include "script/builtins/net_connections.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "script/evaluate.h"

// ---- FTP ----

CEvalFtpConnection::CEvalFtpConnection()
{
    // The base client gets the addresses of this object's own fields; the handle list holds
    // connections by pointer, so its growth doesn't move them.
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
    // Success leaves the error code and text alone: an earlier error stays until ResetError.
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
    // Sleeps of at most 20 ms let a stop request end the wait early; an interval of 50 sleeps
    // about 20, 20 and 10.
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

int32_t CEvalNetConnections::AddSocket(std::unique_ptr<CSocketConnection> socket)
{
    const int32_t handle = m_sockets.Adopt(std::move(socket));
    // Handles start at 1 and ids at 0, so handle 1 becomes id 0, while a failure stays -1.
    return handle < 0 ? -1 : handle - 1;
}

CEvalNetConnections& NetConnectionsOf(CEvaluate& evaluator)
{
    return evaluator.PackageState<CEvalNetConnections>();
}
