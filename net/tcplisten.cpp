/*
 * Parses listener settings, opens the listening sockets and decides which IPv4 peers are accepted.
 * The allow-list keeps each item as a network and mask in host order, so Allows needs one AND and
 * one comparison per range, and Text turns the pairs back into prefix form. Addresses cross the
 * interface in network order and are converted only for arithmetic.
 */
#include "net/tcplisten.h"

#include <algorithm>

namespace {

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A prefix length: 0 to 32 in decimal digits only.
bool ParsePrefix(const std::string& text, int* bits)
{
    // Two digits at most keep the value below 100, so it cannot overflow; "08" passes, "032" does
    // not.
    if (text.empty() || text.size() > 2)
        return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    *bits = value;
    // The value is stored even when it is above 32, so *bits counts only when the result is true.
    return value <= 32;
}

}  // namespace

bool ParseListenAddress(const std::string& text, in_addr* address)
{
    const std::string trimmed = Trimmed(text);
    if (trimmed.empty()) {
        address->s_addr = htonl(INADDR_ANY);
        return true;
    }
    return inet_pton(AF_INET, trimmed.c_str(), address) == 1;
}

std::string DottedAddress(const in_addr& address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

bool IsLoopbackAddress(const in_addr& address)
{
    return (ntohl(address.s_addr) >> 24) == 127;
}

// Ranges are collected in a local vector and moved into the list only after the last item parsed,
// so a bad item leaves the old list in force. Empty items are skipped; a text of blanks and
// semicolons gives an empty list, which accepts every client.
bool CClientAllowList::Parse(const std::string& text, std::string* bad)
{
    std::vector<Range> ranges;
    size_t start = 0;
    while (start <= text.size()) {
        // Without a further ';' find gives npos and min cuts it to the text's end; start then
        // becomes size + 1 and ends the loop.
        const size_t end = std::min(text.find(';', start), text.size());
        const std::string item = Trimmed(text.substr(start, end - start));
        start = end + 1;
        if (item.empty())
            continue;
        const size_t slash = item.find('/');
        int bits = 32;
        in_addr address{};
        // Without a slash, substr(0, npos) takes the whole item and bits stays 32, a single host.
        if (inet_pton(AF_INET, Trimmed(item.substr(0, slash)).c_str(), &address) != 1 ||
            (slash != std::string::npos && !ParsePrefix(Trimmed(item.substr(slash + 1)), &bits))) {
            if (bad)
                *bad = item;
            return false;
        }
        const uint32_t mask = bits == 0 ? 0 : ~uint32_t{0} << (32 - bits);
        ranges.push_back({ntohl(address.s_addr) & mask, mask});
    }
    m_ranges = std::move(ranges);
    return true;
}

bool CClientAllowList::Allows(const in_addr& address) const
{
    if (m_ranges.empty())
        return true;
    const uint32_t host = ntohl(address.s_addr);
    for (const Range& r : m_ranges)
        if ((host & r.mask) == r.network)
            return true;
    return false;
}

std::string CClientAllowList::Text() const
{
    std::string out;
    for (const Range& r : m_ranges) {
        in_addr network{};
        network.s_addr = htonl(r.network);
        int bits = 0;
        // The mask is a run of leading ones, so the shifts until it is zero count the prefix:
        // 0xFFFF0000 takes 16.
        for (uint32_t m = r.mask; m; m <<= 1)
            ++bits;
        if (!out.empty())
            out += "; ";
        out += DottedAddress(network) + "/" + std::to_string(bits);
    }
    return out;
}

SOCKET OpenListeningSocket(const in_addr& address, int port, int* error)
{
    // Checked before the cast below, which would turn 65536 into 0 and bind a free port instead.
    if (port < 0 || port > 65535) {
        if (error)
            *error = WSAEINVAL;
        return INVALID_SOCKET;
    }
    const SOCKET s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s == INVALID_SOCKET) {
        if (error)
            *error = WSAGetLastError();
        return INVALID_SOCKET;
    }
    const int reuse = 1;
    // Must precede bind, which is where the option takes effect.
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    SOCKADDR_IN local{};
    local.sin_family = AF_INET;
    local.sin_addr = address;
    local.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(s, reinterpret_cast<SOCKADDR*>(&local), sizeof local) == SOCKET_ERROR ||
        listen(s, SOMAXCONN) == SOCKET_ERROR) {
        // The error is read before closesocket can replace it.
        if (error)
            *error = WSAGetLastError();
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// After a bind to port 0 this tells the port the system chose; on failure the outputs stay
// untouched.
bool GetSocketEndpoint(SOCKET socket, in_addr* address, int* port)
{
    SOCKADDR_IN local{};
    socklen_t length = sizeof local;
    if (getsockname(socket, reinterpret_cast<SOCKADDR*>(&local), &length) != 0)
        return false;
    if (address)
        *address = local.sin_addr;
    if (port)
        *port = ntohs(local.sin_port);
    return true;
}

std::string RefusedClientText(const SOCKADDR_IN& peer, int listenPort, const char* setting)
{
    return "Отказано в соединении с адресом " + DottedAddress(peer.sin_addr) + ":" +
           std::to_string(ntohs(peer.sin_port)) + " (порт " + std::to_string(listenPort) + ", " + setting +
           "): адреса нет в списке разрешенных клиентов.";
}

std::string OpenListenerWarning(const in_addr& bound, int port, const CClientAllowList& allowed, const char* setting)
{
    if (IsLoopbackAddress(bound) || !allowed.IsEmpty())
        return {};
    return "Внимание: порт " + std::to_string(port) + " (" + setting + ") открыт на адресе " + DottedAddress(bound) +
           ", а список разрешенных клиентов пуст: принимается подключение любого узла, которому доступен этот порт.";
}
