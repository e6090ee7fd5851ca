// The Winsock 2 names the network code uses, on BSD sockets. socket,
// bind, connect, listen, accept, send, recv, select, shutdown, htons and the
// address structures are the system's own; this adds the Windows handle
// type and constants, closesocket, start-up and clean-up, and the last
// error as a Winsock code (WSAE...), mapped from errno.
//
// WSAStartup also makes writes to a closed connection fail with
// WSAECONNRESET instead of raising SIGPIPE, as Windows sockets behave.
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/kernel/windef.h"

using SOCKET = int;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;

#ifndef SD_RECEIVE
#define SD_RECEIVE SHUT_RD
#define SD_SEND SHUT_WR
#define SD_BOTH SHUT_RDWR
#endif

using SOCKADDR = sockaddr;
using SOCKADDR_IN = sockaddr_in;

#ifndef MAKEWORD
#define MAKEWORD(a, b) (static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8)))
#endif

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
using LPWSADATA = WSADATA*;

// Winsock error codes.
enum : int {
    WSAEINTR = 10004,
    WSAEBADF = 10009,
    WSAEACCES = 10013,
    WSAEFAULT = 10014,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAEWOULDBLOCK = 10035,
    WSAEINPROGRESS = 10036,
    WSAEALREADY = 10037,
    WSAENOTSOCK = 10038,
    WSAEDESTADDRREQ = 10039,
    WSAEMSGSIZE = 10040,
    WSAEPROTOTYPE = 10041,
    WSAENOPROTOOPT = 10042,
    WSAEPROTONOSUPPORT = 10043,
    WSAEOPNOTSUPP = 10045,
    WSAEAFNOSUPPORT = 10047,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAENETRESET = 10052,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAESHUTDOWN = 10058,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAEHOSTDOWN = 10064,
    WSAEHOSTUNREACH = 10065,
    WSANOTINITIALISED = 10093,
    WSAHOST_NOT_FOUND = 11001,
    WSATRY_AGAIN = 11002,
    WSANO_RECOVERY = 11003,
    WSANO_DATA = 11004,
};

// Counts start-ups; always 0 (the sockets need no set-up here).
int WSAStartup(WORD versionRequested, LPWSADATA data);
int WSACleanup();
// The calling thread's last socket error as a Winsock code: the one set by
// WSASetLastError when errno was not changed since, otherwise errno mapped
// (unknown values give WSAEINVAL, errno 0 gives 0).
int WSAGetLastError();
void WSASetLastError(int error);
// Closes a socket handle; 0 or SOCKET_ERROR.
int closesocket(SOCKET s);
// The system's text of a Winsock code (English, as Windows gives it on a
// system without a Russian language pack); empty for an unknown code.
const char* WsaErrorText(int error);
