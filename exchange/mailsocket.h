// The TCP connection of the mail clients: a non-blocking socket waited on
// with poll, so that connecting, writing and reading all end within their
// time-outs, and every read and write ends soon after its abort flag is set.
#pragma once

#include <atomic>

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
    // A flag that, once set (from any thread), fails the read or write under
    // way within a tenth of a second and every later one at once: a read
    // gives kFailed with ECANCELED. Null: none.
    void SetAbortFlag(const std::atomic<bool>* flag) { m_abort = flag; }
    bool Aborted() const { return m_abort && m_abort->load(); }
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
    // Waits for the events in short steps; 1 ready, 0 time-out, -1 error
    // (errno set), -2 aborted.
    int Wait(short events, int timeoutMs) const;

    SOCKET m_socket = INVALID_SOCKET;
    const std::atomic<bool>* m_abort = nullptr;
};
