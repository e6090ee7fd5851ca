// The TCP connection of the mail clients: a non-blocking socket waited on
// with poll, so that connecting, writing and reading all end within their
// time-outs.
#pragma once

#include "core/text/cstring.h"
#include "platform/kernel/winsock.h"

// The reason of a system error: "Код ошибки: " + code + " '" + its text + "'".
CString SystemErrorReason(int error);

class CMailSocket {
public:
    enum ReadResult { kClosed = 0, kFailed = -1, kTimedOut = -2 };

    CMailSocket() = default;
    ~CMailSocket();
    CMailSocket(const CMailSocket&) = delete;
    CMailSocket& operator=(const CMailSocket&) = delete;

    // Resolves the host and connects within timeoutMs. On failure the
    // error text says why (resolution or connection) and the socket stays
    // closed; resolveFailed tells the two apart.
    bool Connect(const char* host, int port, int timeoutMs, CString& error, bool* resolveFailed = nullptr);
    bool IsOpen() const { return m_socket != INVALID_SOCKET; }
    // Writes all n bytes within timeoutMs for each wait; false with the
    // reason in error.
    bool Write(const char* data, int n, int timeoutMs, CString& error);
    // Bytes read (waiting at most timeoutMs for the first), or a ReadResult;
    // *error receives errno on kFailed.
    int Read(char* buffer, int size, int timeoutMs, int* error);
    // Shuts both directions down and closes; false when either step failed
    // (the socket is closed all the same).
    bool Close();

private:
    SOCKET m_socket = INVALID_SOCKET;
};
