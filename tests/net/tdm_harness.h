// Test peers of the data-management sessions on loopback: a listener that
// plays the server's accept loop (each accepted socket becomes a session
// that greets its peer and deletes itself when its connection ends), a raw
// socket peer that writes and reads packets byte by byte, and SQLite
// databases with the param, data and sprbranch tables.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/odbc/database.h"
#include "net/tdmclient.h"
#include "net/tdmpacket.h"
#include "platform/kernel/winsock.h"
#include "support/pg_cluster.h"

namespace tdmtest {

using Bytes = std::vector<uint8_t>;

// A SQLite database file: param branchcode = code (spelled as the sites'
// databases keep it; the client reads it whatever its case), table data(n, s) with
// `rows` rows, and sprbranch with the given rows (code, remoteserver,
// f_online, idletimeout).
struct BranchRow {
    std::string code, remoteServer;
    int online = 1, idle = 0;
};

inline std::string MakeSiteDatabase(const std::string& code, int rows, const std::vector<BranchRow>& branches = {})
{
    static std::atomic<int> counter{0};
    const std::string file = testsupport::TempDir() + "/site" + std::to_string(++counter) + ".db";
    const std::string connect = testsupport::SqliteConnect(file);
    CDatabase db;
    EXPECT_TRUE(db.OpenEx(connect.c_str(), kOpenNoOdbcDialog)) << db.GetErrorText().GetText();
    const std::string sql =
        "CREATE TABLE param (param varchar(64), value varchar(255));"
        "INSERT INTO param VALUES ('branchcode', '" +
        code +
        "');"
        "CREATE TABLE data (n integer, s varchar(60));"
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
        std::to_string(rows) + ") INSERT INTO data SELECT x, 'row number ' || x FROM c WHERE " + std::to_string(rows) +
        " > 0;"
        "CREATE TABLE sprbranch (code varchar(10), remoteserver varchar(100), remotebase varchar(100),"
        " idletimeout integer, f_online integer);";
    for (const std::string& statement : {sql}) {
        EXPECT_TRUE(db.ExecuteSQL(statement.c_str())) << db.GetErrorText().GetText();
    }
    for (const BranchRow& b : branches) {
        const std::string insert = "INSERT INTO sprbranch VALUES ('" + b.code + "', '" + b.remoteServer + "', 'db', " +
                                   std::to_string(b.idle) + ", " + std::to_string(b.online) + ")";
        EXPECT_TRUE(db.ExecuteSQL(insert.c_str())) << db.GetErrorText().GetText();
    }
    return connect;
}

// A socket listening on 127.0.0.1 at a free port, for tests that accept
// connections themselves.
class LoopbackListener {
public:
    LoopbackListener()
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(m_socket, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(listen(m_socket, 16), 0);
        socklen_t n = sizeof a;
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&a), &n);
        m_port = ntohs(a.sin_port);
    }
    ~LoopbackListener() { closesocket(m_socket); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    uint16_t Port() const { return m_port; }
    SOCKET Socket() const { return m_socket; }
    SOCKET Accept() { return accept(m_socket, nullptr, nullptr); }

private:
    SOCKET m_socket = INVALID_SOCKET;
    uint16_t m_port = 0;
};

// Plays the service's data-management server: accepts on 127.0.0.1 and
// hands every connection to a new self-deleting session.
class TestServer {
public:
    TestServer(std::string connect, int32_t sessionId, DWORD keepAliveMs = 1000, int32_t idleTimeout = 0)
        : m_connect(std::move(connect)),
          m_sessionId(sessionId),
          m_keepAliveMs(keepAliveMs),
          m_idle(idleTimeout)
    {
        m_log = testsupport::TempDir() + "/server" + std::to_string(sessionId) + ".log";
        m_thread = std::thread([this] { AcceptLoop(); });
    }
    ~TestServer()
    {
        m_stop = true;
        m_thread.join();
    }
    uint16_t Port() const { return m_listener.Port(); }
    int Accepted() const { return m_accepted.load(); }
    const std::string& LogFile() const { return m_log; }

private:
    void AcceptLoop()
    {
        while (!m_stop) {
            pollfd p{m_listener.Socket(), POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            const SOCKET s = m_listener.Accept();
            if (s == INVALID_SOCKET)
                continue;
            auto* session = new CTDMClient(m_log.c_str(), nullptr);
            session->m_keepAliveMs = m_keepAliveMs;
            session->m_idleTimeout = m_idle;
            ++m_accepted;
            if (!session->AttachAccepted(s, m_sessionId, m_connect.c_str()))
                delete session;
        }
    }

    std::string m_connect, m_log;
    int32_t m_sessionId;
    DWORD m_keepAliveMs;
    int32_t m_idle;
    LoopbackListener m_listener;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::thread m_thread;
};

// A peer on a plain socket. Reads give up after 5 seconds.
class RawPeer {
public:
    explicit RawPeer(uint16_t port)
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        EXPECT_EQ(connect(m_socket, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        timeval tv{5, 0};
        setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    // Takes over a socket accepted by the test.
    struct Adopt {};
    RawPeer(SOCKET accepted, Adopt) : m_socket(accepted)
    {
        timeval tv{5, 0};
        setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~RawPeer() { closesocket(m_socket); }

    void Write(const Bytes& b) { ASSERT_EQ(send(m_socket, b.data(), b.size(), MSG_NOSIGNAL), ssize_t(b.size())); }
    void Write(const CTDMPacket& p) { Write(Wire(p)); }

    // The next packet; false at the end of the stream (or after 5 s).
    bool Read(CTDMPacket& p)
    {
        uint8_t header[20];
        if (!ReadExact(header, 20))
            return false;
        p.SetHeader(header);
        if (p.m_header.totalLength < 45 || p.m_header.totalLength > (1 << 28))
            return false;
        Bytes all(static_cast<size_t>(p.m_header.totalLength));
        std::memcpy(all.data(), header, 20);
        if (!ReadExact(all.data() + 20, all.size() - 20))
            return false;
        return p.Parse(all.data(), static_cast<int32_t>(all.size())) == 1;
    }
    // The next packet that is not a keep-alive.
    bool ReadReply(CTDMPacket& p)
    {
        while (Read(p)) {
            if (p.m_kind != kTdmKeepAlive)
                return true;
        }
        return false;
    }
    // True when the stream ends (after any packets) within 5 seconds.
    bool ReadsToEnd()
    {
        CTDMPacket p;
        while (Read(p)) {
        }
        uint8_t b;
        return recv(m_socket, &b, 1, 0) == 0;
    }

    static Bytes Wire(const CTDMPacket& p)
    {
        Bytes b(static_cast<size_t>(p.Serialize(nullptr, 0)));
        p.Serialize(b.data(), static_cast<int32_t>(b.size()));
        return b;
    }
    // A packet as a client stamps it.
    static CTDMPacket Request(int8_t kind, const char* text, const char* sender = "", const char* recipient = "")
    {
        CTDMPacket p;
        if (text)
            p.SetTextData(text, kind);
        p.m_kind = kind;
        p.m_sender = sender;
        p.m_recipient = recipient;
        p.m_header.headerKind = kind;
        p.m_header.totalLength = p.BodyLength() + 20;
        return p;
    }

    SOCKET m_socket = INVALID_SOCKET;

private:
    bool ReadExact(uint8_t* p, size_t n)
    {
        size_t got = 0;
        while (got < n) {
            const ssize_t rc = recv(m_socket, p + got, n - got, 0);
            if (rc <= 0)
                return false;
            got += static_cast<size_t>(rc);
        }
        return true;
    }
};

// Waits (bounded) until a condition holds.
template <typename F>
bool Eventually(F condition, int ms = 5000)
{
    for (int i = 0; i < ms / 5; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

}  // namespace tdmtest
