// Listening TCP sockets of the servers: the IPv4 address a listener binds,
// the clients it accepts (an allow-list of addresses and ranges) and the
// texts of its start-up and refusal lines.
//
// A client outside a listener's list is closed as soon as it is accepted,
// before a byte is read or written; the servers count and log each one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/winsock.h"

// True for a blank text (every interface) or a dotted IPv4 address, blanks
// around it allowed; the address, or INADDR_ANY, into *address.
bool ParseListenAddress(const std::string& text, in_addr* address);
// The dotted form of an address.
std::string DottedAddress(const in_addr& address);
// 127.0.0.0/8: only processes of this machine reach it.
bool IsLoopbackAddress(const in_addr& address);

// The IPv4 clients a listener accepts: addresses ("10.0.0.5") and ranges
// ("10.1.0.0/16") separated by ';', blanks around them allowed. An empty
// list accepts every client.
class CClientAllowList {
public:
    // False, with the list left as it was and the offending item in *bad,
    // when an item is neither an address nor a range (a prefix 0 to 32).
    bool Parse(const std::string& text, std::string* bad = nullptr);
    bool IsEmpty() const { return m_ranges.empty(); }
    bool Allows(const in_addr& address) const;
    // The items as "a.b.c.d/n" separated by "; ", for the log.
    std::string Text() const;

private:
    struct Range {
        uint32_t network;  // host order, masked
        uint32_t mask;
    };
    std::vector<Range> m_ranges;
};

// A TCP socket bound to address:port (port 0: a free one) and listening,
// closed in programs the process starts. A port left in TIME_WAIT by an
// earlier run binds again; one that another program listens on does not.
// INVALID_SOCKET, with the Winsock error in *error, on failure.
SOCKET OpenListeningSocket(const in_addr& address, int port, int* error = nullptr);
// The local address and port a socket is bound to; false when unknown.
bool GetSocketEndpoint(SOCKET socket, in_addr* address, int* port);

// The log line of a client refused at accept: its address and port, and the
// listener's port and setting name (PORT, DSPORTS, PCPORT, RMKPORT).
std::string RefusedClientText(const SOCKADDR_IN& peer, int listenPort, const char* setting);
// The start-up warning of a listener that every host reaching it is
// accepted: bound beyond the loopback address with an empty allow-list.
// Empty when the listener is bound to loopback or has a list.
std::string OpenListenerWarning(const in_addr& bound, int port, const CClientAllowList& allowed, const char* setting);
