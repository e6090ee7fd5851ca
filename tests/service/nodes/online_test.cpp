// The online exchange: two workers on loopback, and a scripted peer on the
// other end of a socket pair for the protocol's edges.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "node_test_util.h"
#include "platform/kernel/winsock.h"
#include "service/nodes/filerecord.h"
#include "service/nodes/ftclient.h"
#include "service/nodes/nodepacket.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

using nodetest::Exists;
using nodetest::WriteNodeFile;

namespace {

// The i / 251 term shifts the sequence, which would otherwise repeat every 256 bytes: byte 0 is 0
// and byte 256 is 1792 + 1 = 1793, stored as 1. The whole pattern repeats only after 251 * 256 =
// 64256 bytes, so a chunk written at the wrong 100000-byte offset shows up as a mismatch.
std::string Pattern(size_t n)
{
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<char>(i * 7 + i / 251);
    return out;
}

// A node file as the unload step writes it: a type-2 packet.

CRMKNodeRecord Record(const std::string& folder, const char* own, const char* peer,
                      const std::shared_ptr<CNodeWorkerGroup>& group)
{
    CRMKNodeRecord record;
    record.ownCode = own;
    // Empty for accepted connections: the worker then takes the peer's code from the packets it
    // receives, and that code appears in its log lines.
    record.peerCode = peer;
    record.folder = folder.c_str();
    record.logFileName = (folder + "node.log").c_str();
    record.group = group;
    // A short poll keeps the tests quick, above all the one that waits for the worker to give up
    // on a silent peer.
    record.pollMs = 20;
    // An accepted peer must be one of these.
    record.knownNodes = std::make_shared<std::vector<CKnownNode>>(std::vector<CKnownNode>{{"0001", ""}, {"0002", ""}});
    return record;
}

// The far end of a socket pair, speaking node packets.
class CPeer {
public:
    // Takes over the descriptor, which the destructor closes; destroying the peer is therefore how
    // a test hangs up. The code is kept as a bare pointer and must outlive the peer, which string
    // literals do.
    explicit CPeer(int fd, const char* code = "0002") : m_fd(fd), m_code(code) {}
    ~CPeer() { close(m_fd); }

    void SendRaw(const std::string& bytes)
    {
        // A failed ASSERT leaves only this helper, not the calling test, which goes on to its next
        // step.
        ASSERT_EQ(send(m_fd, bytes.data(), bytes.size(), 0), (ssize_t)bytes.size());
    }
    void Send(int32_t type, const std::vector<uint8_t>& data = {})
    {
        const CTRMKPacket packet(type, m_code, static_cast<int32_t>(data.size()), data.data());
        // The length covers header and data, so a packet carrying the three bytes "bad" takes 59
        // bytes.
        std::string bytes(static_cast<size_t>(packet.GetTotalLength()), '\0');
        packet.Serialize(bytes.data(), static_cast<int32_t>(bytes.size()));
        SendRaw(bytes);
    }
    bool ReadExactly(uint8_t* out, size_t n)
    {
        // A stream socket may hand over a packet in pieces, so reading goes on until n bytes are
        // there. The 5000 ms limit applies to each wait, not to the whole read, and an end of
        // stream counts as failure just as a timeout does.
        size_t have = 0;
        while (have < n) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 5000) <= 0)
                return false;
            const ssize_t got = recv(m_fd, out + have, n - have, 0);
            if (got <= 0)
                return false;
            have += static_cast<size_t>(got);
        }
        return true;
    }
    // The next packet other than a keep-alive (unless keepAlives).
    bool Receive(CTRMKPacket& packet, bool keepAlives = false)
    {
        for (;;) {
            // The fixed 56-byte header comes first because the total length at offset 4 says how
            // much follows. That total includes the header, so only total - 56 bytes are still to
            // be read, and none for a packet without data.
            std::vector<uint8_t> bytes(56);
            if (!ReadExactly(bytes.data(), 56))
                return false;
            const int32_t total = ReadNodeInt(bytes.data() + 4);
            bytes.resize(static_cast<size_t>(total));
            if (total > 56 && !ReadExactly(bytes.data() + 56, static_cast<size_t>(total - 56)))
                return false;
            if (!packet.Parse(bytes.data(), total))
                return false;
            // Keep-alives are dropped here and the loop reads on, so a test that expects a certain
            // answer does not depend on how many arrived before it.
            if (keepAlives || packet.GetType() != kNodeKeepAlive)
                return true;
        }
    }
    // Timeout, closed connection and unreadable packet all give -1, which makes the caller's
    // comparison fail instead of hanging.
    int32_t ReceiveType()
    {
        CTRMKPacket packet;
        return Receive(packet) ? packet.GetType() : -1;
    }

    // True when the worker closes its end without another packet.
    bool Closed()
    {
        uint8_t byte = 0;
        pollfd p{m_fd, POLLIN, 0};
        // The recv must return 0, the end of the stream. Anything still sent, even a keep-alive,
        // gives 1 and therefore false, and so does a timeout in poll.
        return poll(&p, 1, 5000) == 1 && recv(m_fd, &byte, 1, 0) == 0;
    }

private:
    int m_fd;
    const char* m_code;
};

// Each worker of a test joins m_group, and WaitIdle on it is the point after which files and log
// may be checked; before that a worker may still be renaming or writing. Both folder names end in
// a slash because file names are appended to them directly.
class NodeOnline : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_top = testsupport::TempDir() + "/";
        m_desk = testsupport::TempDir() + "/";
        m_group = std::make_shared<CNodeWorkerGroup>();
    }
    // TOP's worker on one end of a socket pair, the scripted peer (node
    // code) on the other.
    std::unique_ptr<CPeer> StartScripted(bool deleteFiles = false, const char* code = "0002",
                                         std::shared_ptr<const std::vector<CKnownNode>> known = {})
    {
        int fds[2];
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns a pointer.
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        CRMKNodeRecord record = Record(m_top, "0001", "", m_group);
        record.deleteFiles = deleteFiles;
        // A null list here means "keep the default of Record", not "no list". A test for a missing
        // list has to build its own record.
        if (known)
            record.knownNodes = known;
        EXPECT_TRUE(CTRMKFTClient::StartAccepted(record, fds[0]));
        return std::make_unique<CPeer>(fds[1], code);
    }
    std::string Log() { return testsupport::ReadFileBytes(m_top + "node.log"); }

    std::string m_top;
    std::string m_desk;
    std::shared_ptr<CNodeWorkerGroup> m_group;
};

TEST_F(NodeOnline, TwoNodesTradeTheirFilesAndResume)
{
    // With chunks of 100000 bytes the first file needs several of them, and the two nodes send at
    // the same time, so each worker has to act as sender and receiver on one connection.
    const std::string up = Pattern(250000);
    const std::string down = Pattern(100000);
    const std::string resumed = Pattern(150000);
    WriteNodeFile(m_top, "0001", "0002", "20240303140509", up);
    WriteNodeFile(m_top, "0001", "0003", "20240303140509", "for another node");
    WriteNodeFile(m_desk, "0002", "0001", "20240303140510", down);
    // An exchange cut short: TOP's file still ".transfer", DESK holding the
    // first 30,000 bytes of it.
    const std::string cut = WriteNodeFile(m_top, "0001", "0002", "20240101000000", resumed);
    // The sender's half of an interrupted exchange is the ".transfer" name, the receiver's half
    // the ".dex.data" file written below.
    ASSERT_EQ(rename(cut.c_str(), (cut + ".transfer").c_str()), 0);
    const std::string whole = testsupport::ReadFileBytes(cut + ".transfer");
    testsupport::WriteFileBytes(m_desk + "0001_0002_20240101000000.dex.data", whole.substr(0, 30000));

    // The port is left at zero, so the system picks a free one; getsockname reads it back for the
    // outgoing worker.
    SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
    SOCKADDR_IN address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<SOCKADDR*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<SOCKADDR*>(&address), &length);
    // Listening has to start before StartOutgoing: the connection is then completed from the
    // backlog, although this same thread calls accept only afterwards.
    ASSERT_EQ(listen(listener, 4), 0);

    CRMKNodeRecord top = Record(m_top, "0001", "0002", m_group);
    top.host = "localhost";
    top.port = ntohs(address.sin_port);
    ASSERT_TRUE(CTRMKFTClient::StartOutgoing(top));
    const SOCKET accepted = accept(listener, nullptr, nullptr);
    ASSERT_NE(accepted, INVALID_SOCKET);
    ASSERT_TRUE(CTRMKFTClient::StartAccepted(Record(m_desk, "0002", "", m_group), accepted));
    // Both workers are in the same group, so this one wait covers the two ends of the exchange.
    m_group->WaitIdle();
    closesocket(listener);

    CTRMKPacket packet;
    ASSERT_TRUE(packet.LoadFromFile((m_desk + "0001_0002_20240303140509.dex").c_str()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet.GetData()), up.size()), up);
    // The whole file is compared, packet header included. Had the sender started again at 0 while
    // the receiver appended to its 30,000 bytes, the result would be 30,000 bytes too long.
    EXPECT_EQ(testsupport::ReadFileBytes(m_desk + "0001_0002_20240101000000.dex"), whole);
    ASSERT_TRUE(packet.LoadFromFile((m_top + "0002_0001_20240303140510.dex").c_str()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet.GetData()), down.size()), down);
    EXPECT_TRUE(Exists(m_top + "0001_0002_20240303140509.dex.sended_online"));
    EXPECT_TRUE(Exists(m_top + "0001_0002_20240101000000.dex.sended_online"));
    EXPECT_TRUE(Exists(m_desk + "0002_0001_20240303140510.dex.sended_online"));
    // The file for 0003 must stay under its own name, as the worker offers only files addressed to
    // the peer it talks to.
    EXPECT_TRUE(Exists(m_top + "0001_0003_20240303140509.dex"));
    EXPECT_FALSE(Exists(m_desk + "0001_0003_20240303140509.dex"));

    const std::string log = Log();
    EXPECT_NE(log.find("Подготовка к online отправке файла 0001 => 0002: 0001_0002_20240101000000.dex"),
              std::string::npos);
    // The interrupted file goes first.
    EXPECT_LT(log.find("0001_0002_20240101000000.dex"), log.find("0001_0002_20240303140509.dex"));
    // The logged figure is the full file size, although the receiver already held the first 30,000
    // bytes.
    EXPECT_NE(log.find("Отправка файла online 0001 => 0002 0001_0002_20240101000000.dex завершена. Передано " +
                       std::to_string(whole.size()) + " байт."),
              std::string::npos);
    EXPECT_NE(log.find("Подтверждено получение файла online 0001 => 0002"), std::string::npos);
    EXPECT_NE(log.find("Обмен файлами online 0001 => 0002 завершен."), std::string::npos);
}

// A peer that is not up is logged once per route, not at every retry.
TEST_F(NodeOnline, APeerThatRefusesIsLoggedOnceNotAtEveryRetry)
{
    SOCKET probe = socket(AF_INET, SOCK_STREAM, 0);
    SOCKADDR_IN address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(probe, reinterpret_cast<SOCKADDR*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<SOCKADDR*>(&address), &length);
    closesocket(probe);  // nobody listens on the port now

    // Three tries on one route and one on another must give two log lines. The record is built
    // anew each time, so the memory of what was logged has to live outside it.
    for (const char* peer : {"0002", "0002", "0002", "0003"}) {
        CRMKNodeRecord record = Record(m_top, "0001", peer, m_group);
        record.host = "127.0.0.1";
        record.port = ntohs(address.sin_port);
        EXPECT_FALSE(CTRMKFTClient::StartOutgoing(record));
    }
    const std::string log = Log();
    const auto count = [&](const std::string& part) {
        size_t n = 0;
        // Searching again from at + 1 moves past the match just counted; without it the loop would
        // never end.
        for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("Узел 0001 => 0002. 10061"), 1u) << log;
    EXPECT_EQ(count("Узел 0001 => 0003. 10061"), 1u) << log;
}

// A full chunk is not marked as the last, even when it reaches the end of the file. For 100000
// bytes the sender gives one chunk of 100000 and then a last chunk of 0; for 150000 it gives
// 100000 and 50000.
TEST_F(NodeOnline, ChunksOfAFileOfExactlyOneChunkAndOfOneAndAHalf)
{
    for (const size_t size : {size_t(100000), size_t(150000)}) {
        SCOPED_TRACE(size);
        const std::string name = "0001_0002_" + std::to_string(size) + ".dex";
        testsupport::WriteFileBytes(m_top + name + ".transfer", Pattern(size));
        auto peer = StartScripted(true);
        EXPECT_EQ(peer->ReceiveType(), kNodeRequestNext);
        // The peer names the file without ".transfer", though that is its name on disk. In a
        // request the record's number is the offset to read from; in the reply it is the count of
        // bytes in the chunk.
        peer->Send(kNodeRequestData, CRMKFileRecord::Build(name.c_str(), 0));
        CTRMKPacket packet;
        CRMKFileRecord record;
        ASSERT_TRUE(peer->Receive(packet));
        EXPECT_EQ(packet.GetType(), kNodeChunk);
        ASSERT_TRUE(record.Take(packet.GetData(), packet.GetDataLength(), true));
        EXPECT_EQ(record.m_value, 100000);
        peer->Send(kNodeRequestData, CRMKFileRecord::Build(name.c_str(), 100000));
        ASSERT_TRUE(peer->Receive(packet));
        EXPECT_EQ(packet.GetType(), kNodeLastChunk);
        ASSERT_TRUE(record.Take(packet.GetData(), packet.GetDataLength(), true));
        EXPECT_EQ(static_cast<size_t>(record.m_value), size - 100000);
        // Only the confirmation settles the file; the worker then looks for another and, finding
        // none, says so.
        peer->Send(kNodeConfirmed, CRMKFileRecord::Build(name.c_str(), 0));
        EXPECT_EQ(peer->ReceiveType(), kNodeNothingMore);
        peer->Send(kNodeEnd);
        peer.reset();
        m_group->WaitIdle();
        // The delete flag leaves no trace of a confirmed file.
        EXPECT_FALSE(Exists(m_top + name + ".transfer"));
        EXPECT_FALSE(Exists(m_top + name + ".sended_online"));
    }
}

TEST_F(NodeOnline, SilencePeerErrorsAndRefusedFiles)
{
    testsupport::WriteFileBytes(m_top + "0001_0002_1.dex.transfer", "data");
    auto peer = StartScripted();
    EXPECT_EQ(peer->ReceiveType(), kNodeRequestNext);
    // A wrong magic costs 48 bytes; the packet after it is read.
    peer->SendRaw(std::string(48, 'Z'));
    // An error text is logged and does not end the exchange: the request sent next is still
    // answered.
    peer->Send(kNodeErrorText, std::vector<uint8_t>{'b', 'a', 'd'});
    peer->Send(kNodeRequestNext);
    CTRMKPacket packet;
    ASSERT_TRUE(peer->Receive(packet));
    EXPECT_EQ(packet.GetType(), kNodeAnnounce);
    // A failure reported by the peer renames the file to ".error", which takes it out of the
    // queue, so the next answer is that nothing more is left.
    peer->Send(kNodeFileFailed, CRMKFileRecord::Build("0001_0002_1.dex", 0));
    EXPECT_EQ(peer->ReceiveType(), kNodeNothingMore);
    // Then silence: 19 keep-alives, the end of the exchange, type 9.
    int keepAlives = 0;
    int32_t type = -1;
    // The type is stored inside the condition, so after the loop it holds the packet that ended
    // it. If the connection broke instead, it would still be the keep-alive type and the check for
    // kNodeEnd would fail.
    while (peer->Receive(packet, true) && (type = packet.GetType()) == kNodeKeepAlive)
        ++keepAlives;
    EXPECT_EQ(keepAlives, 19);
    EXPECT_EQ(type, kNodeEnd);
    // The peer's socket is still open here, so the worker has ended through its own silence limit
    // and not because of a hang-up.
    m_group->WaitIdle();
    EXPECT_TRUE(Exists(m_top + "0001_0002_1.dex.error"));
    const std::string log = Log();
    EXPECT_NE(log.find("Узел 0001 => 0002. bad"), std::string::npos);
    EXPECT_NE(log.find("Обмен файлами online 0001 => 0002 завершен."), std::string::npos);
}

TEST_F(NodeOnline, APeerOutsideTheNodeListIsRefusedBeforeAnyFileMoves)
{
    using Known = std::vector<CKnownNode>;
    struct Case {
        const char* what;
        const char* code;
        std::shared_ptr<const Known> known;  // null: the list could not be read
        const char* reason;
    };
    const Case cases[] = {
        {"a code not in the list", "0009", std::make_shared<Known>(Known{{"0002", ""}}), "узла нет в списке узлов"},
        {"the own code", "0001", std::make_shared<Known>(Known{{"0002", ""}}), "узла нет в списке узлов"},
        {"a node whose row names another host", "0002", std::make_shared<Known>(Known{{"0002", "127.0.0.1"}}),
         "узел должен подключаться с адреса 127.0.0.1"},
        {"no list", "0002", nullptr, "список узлов не прочитан"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string mine = m_top + "0001_" + c.code + "_1.dex";
        testsupport::WriteFileBytes(mine, "for the peer");
        // A peer can first name itself by asking or by offering, and the check must hold for both.
        for (const bool offering : {false, true}) {
            auto peer = c.known ? StartScripted(false, c.code, c.known) : nullptr;
            if (!c.known) {
                int fds[2];
                ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
                CRMKNodeRecord record = Record(m_top, "0001", "", m_group);
                record.knownNodes = nullptr;
                ASSERT_TRUE(CTRMKFTClient::StartAccepted(record, fds[0]));
                peer = std::make_unique<CPeer>(fds[1], c.code);
            }
            // This request goes out even to a peer that will be refused, since the worker learns
            // the code only from the first packet it receives.
            EXPECT_EQ(peer->ReceiveType(), kNodeRequestNext);
            // Asking for TOP's files, or offering one of its own.
            if (offering)
                peer->Send(kNodeAnnounce, CRMKFileRecord::Build((std::string(c.code) + "_0001_1.dex").c_str(), 0));
            else
                peer->Send(kNodeRequestNext);
            EXPECT_TRUE(peer->Closed());
            peer.reset();
            m_group->WaitIdle();
        }
        EXPECT_TRUE(Exists(mine)) << "nothing offered";
        // A file being sent is renamed to ".transfer", so the absence of that name shows that
        // sending never started.
        EXPECT_FALSE(Exists(mine + ".transfer"));
        EXPECT_FALSE(Exists(m_top + c.code + "_0001_1.dex.data")) << "nothing accepted";
        const std::string refused = std::string("Отклонено подключение узла \"") + c.code + "\": " + c.reason + ".";
        const std::string log = Log();
        size_t count = 0;
        for (size_t at = log.find(refused); at != std::string::npos; at = log.find(refused, at + 1))
            ++count;
        // Two refusals, one for asking and one for offering. The log grows over all cases, but
        // each pair of code and reason occurs in one case only, so earlier cases do not add to the
        // count.
        EXPECT_EQ(count, 2u) << log;
    }
}

TEST_F(NodeOnline, BadPacketsEndTheExchangeAndWriteNothingOutside)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool answered;  // the worker answers type 1 and goes on
    };
    // Headers are put together by hand so that their lengths can contradict each other. Fields:
    // magic at 0, total at 4, type at 8, node code at 12, data length at 48; the rest stays zero,
    // which also ends the code.
    auto header = [](int32_t total, int32_t type, const char* code, int32_t dataLength) {
        std::string h(56, '\0');
        std::memcpy(h.data(), "TRMK", 4);
        WriteNodeInt(reinterpret_cast<uint8_t*>(h.data()) + 4, total);
        WriteNodeInt(reinterpret_cast<uint8_t*>(h.data()) + 8, type);
        std::memcpy(h.data() + 12, code, std::strlen(code));
        WriteNodeInt(reinterpret_cast<uint8_t*>(h.data()) + 48, dataLength);
        return h;
    };
    // Here the packet itself is consistent and only the file name is bad. The worker can still
    // find the next packet, so it turns the name down and goes on.
    auto record = [&](const char* name, int32_t type = kNodeAnnounce) {
        const auto r = CRMKFileRecord::Build(name, 0);
        return header(56 + static_cast<int32_t>(r.size()), type, "0002", static_cast<int32_t>(r.size())) +
               std::string(r.begin(), r.end());
    };
    // Wrong lengths or a bad node code end the connection. In the third case the total of 60
    // leaves room for 4 data bytes while the header claims 500.
    const std::vector<Case> cases = {
        {"total below 56", header(40, kNodeChunk, "0002", 0), false},
        {"total above the cap", header(kNodeMaxPacketBytes + 1, kNodeChunk, "0002", 0), false},
        {"data beyond the packet", header(60, kNodeChunk, "0002", 500) + "abcd", false},
        {"node code with a wildcard", header(56, kNodeRequestNext, "00*", 0), false},
        {"name with a folder", record("../../escape.dex"), true},
        {"name with a wildcard", record("*.dex"), true},
        {"another node's file asked for", record("0001_0003_1.dex", kNodeRequestData), true},
        {"a received name that is no ready file", record("0002_0001_1.dex.transfer"), true},
    };
    // The file really exists, so 0002 is turned down because the name is addressed to 0003 and not
    // because nothing was found.
    testsupport::WriteFileBytes(m_top + "0001_0003_1.dex.transfer", "not for 0002");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto peer = StartScripted();
        EXPECT_EQ(peer->ReceiveType(), kNodeRequestNext);
        peer->SendRaw(c.bytes);
        if (c.answered) {
            EXPECT_EQ(peer->ReceiveType(), kNodeRequestNext);
            peer->Send(kNodeEnd);
        }
        peer.reset();
        m_group->WaitIdle();
    }
    // A peer that closes in the middle of a packet.
    auto peer = StartScripted();
    EXPECT_EQ(peer->ReceiveType(), kNodeRequestNext);
    // The lengths agree (56 + 144 = 200), but only 70 bytes are sent: the header and 14 bytes of
    // data. The worker must end on the hang-up instead of waiting for the other 130.
    peer->SendRaw(header(200, kNodeChunk, "0002", 144).substr(0, 70));
    peer.reset();
    m_group->WaitIdle();
    // Received data is first stored under the name plus ".data", so the places checked include
    // where such a file would land had a refused name been used.
    EXPECT_FALSE(Exists(m_top + "../escape.dex"));
    EXPECT_FALSE(Exists(m_top + "0002_0001_1.dex.transfer.data"));
    EXPECT_FALSE(Exists(m_top + "../../escape.dex.data"));
}

}  // namespace
