// CSocketConnection: one TCP stream connection with a connect time-out,
// reads bounded by a time-out, and an optional log of the raw traffic. It
// either connects to a host itself or adopts a socket that a listening
// server accepted (an adopted socket is never shut down or closed here).
//
// Error texts: the operation's own text ("Ошибка при установке
// соединения.", "Ошибка чтения данных.", "Ошибка записи данных.") directly
// followed by "Код ошибки: N 'text'" with the Winsock code and its text.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "net/receivebuffer.h"
#include "platform/kernel/winsock.h"

class CSocketConnection {
public:
    static constexpr int32_t kValidMark = 128;
    // A write that cannot put a byte out for this long is given up.
    static constexpr int32_t kWriteStallMs = 60000;

    CSocketConnection();
    ~CSocketConnection();
    CSocketConnection(const CSocketConnection&) = delete;
    CSocketConnection& operator=(const CSocketConnection&) = delete;

    // False for a null host or an object that already has a socket.
    bool Connect(const char* host, int32_t port, int32_t timeoutMs);
    // Adopts a connected stream socket; false for 0, -1, anything that is no
    // stream socket, or an object that already has one.
    bool Attach(SOCKET socket);
    bool Write(const void* bytes, int32_t count);
    // Appends up to count bytes to the buffer: returns when they have all
    // arrived, or when a wait of timeoutMs brought nothing (or the peer
    // closed) with what came; false only on a read error.
    bool Read(CReceiveBuffer* buffer, int32_t count, int32_t timeoutMs);
    // Appends bytes until they end with the terminator (which stays in the
    // buffer) or a wait of timeoutMs brings nothing; never takes a byte
    // that follows the terminator. The number of bytes read, 0 for a null
    // or empty terminator or no memory, -1 on a read error.
    int32_t ReadUntil(CReceiveBuffer* buffer, const char* terminator, int32_t terminatorLength, int32_t timeoutMs);
    // Without a socket: true. Shuts down and closes an own socket; false
    // (the socket kept) when that fails.
    bool Close();
    bool IsValid() const { return m_mark == kValidMark; }

    // A blank name switches the log off.
    void SetLogFile(const char* name);
    void LogTraffic(const void* bytes, int32_t count);
    // The first length bytes of text (-1: all), then the code's text when
    // the code is not 0; logged as a line when logging.
    void SetError(const char* text, int32_t length, int32_t code);

    const CString& GetErrorText() const { return m_errorText; }
    const CString& GetLogFile() const { return m_logFile; }
    const CString& GetHost() const { return m_host; }
    SOCKET GetSocket() const { return m_socket; }
    bool IsAttached() const { return m_attached; }

private:
    int32_t m_mark = kValidMark;
    SOCKET m_socket = INVALID_SOCKET;
    CString m_errorText;
    CString m_host;
    CString m_logFile;
    bool m_logging = false;
    bool m_attached = false;
};

// The log file name made from a base name (a host or a file name): '.',
// blanks, '\' and '/' become '_', and ".log" is appended, so that the log
// always lands in the current folder.
CString SocketLogFileName(const char* base);
// address: "host" or "host:port" (the port after the first ':' wins over
// defaultPort). With log, the traffic goes to SocketLogFileName of the log
// name, or of the host when the name is blank. Connects within 10000 ms.
bool ConnectTcpSocket(CSocketConnection* connection, const char* address, int32_t defaultPort, bool log,
                      const char* logName);
// With log, the traffic goes to "socket_" + the socket number + ".log".
bool AttachTcpSocket(CSocketConnection* connection, SOCKET socket, bool log);
