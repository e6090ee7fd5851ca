// CSharedSocket: the stream socket of a client whose reader, keep-alive and
// request threads all use it. Packets go out one at a time; any thread may
// shut it down to wake a blocked reader or writer; the handle is closed only
// once no sender can be using it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/kernel/winsock.h"

class CSharedSocket {
public:
    CSharedSocket() = default;
    CSharedSocket(const CSharedSocket&) = delete;
    CSharedSocket& operator=(const CSharedSocket&) = delete;

    // Takes a connected socket and marks the link connected.
    void Adopt(SOCKET socket);
    // Marks the link disconnected and shuts the socket down; the handle stays.
    void Shutdown();
    // Shuts down and closes the handle.
    void Release();
    // Sends all bytes as one packet: 0, or the socket error
    // (WSAENOTSOCK when there is no socket).
    int Send(const void* bytes, int32_t count);

    void MarkDisconnected() { m_connected = 0; }
    bool IsConnected() const { return m_connected.load() != 0; }
    // For the reader thread, which alone receives.
    SOCKET Get() const { return m_socket; }

private:
    std::atomic<int32_t> m_connected{0};
    std::mutex m_sendLock;    // one packet at a time on the socket
    std::mutex m_socketLock;  // shutting the socket down and closing it
    SOCKET m_socket = INVALID_SOCKET;
};
