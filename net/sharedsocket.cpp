/*
 * Shares one socket between threads by two locks: a sender keeps m_sendLock for its whole packet,
 * while Shutdown takes only m_socketLock and so can interrupt a blocked sender.
 */
#include "net/sharedsocket.h"

#include "net/streamio.h"

void CSharedSocket::Adopt(SOCKET socket)
{
    {
        std::lock_guard<std::mutex> send(m_sendLock);
        std::lock_guard<std::mutex> lock(m_socketLock);
        m_socket = socket;
    }
    m_connected = 1;
}

void CSharedSocket::Shutdown()
{
    m_connected = 0;
    std::lock_guard<std::mutex> lock(m_socketLock);
    if (m_socket != INVALID_SOCKET)
        shutdown(m_socket, SHUT_RDWR);
}

void CSharedSocket::Release()
{
    // Must come before m_sendLock is taken: a blocked sender holds that lock until the shutdown
    // ends its send.
    Shutdown();
    std::lock_guard<std::mutex> send(m_sendLock);
    std::lock_guard<std::mutex> lock(m_socketLock);
    if (m_socket != INVALID_SOCKET)
        closesocket(m_socket);
    m_socket = INVALID_SOCKET;
}

int CSharedSocket::Send(const void* bytes, int32_t count)
{
    std::lock_guard<std::mutex> lock(m_sendLock);
    if (m_socket == INVALID_SOCKET)
        return WSAENOTSOCK;
    return SendAllBytes(m_socket, static_cast<const uint8_t*>(bytes), count);
}
