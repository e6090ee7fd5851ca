// Data-management sessions over real TCP on loopback: request and answer,
// error replies, bad input from the wire, keep-alive and idle rules.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "core/tables/table.h"
#include "net/ownbranch.h"
#include "net/tdmclient.h"
#include "net_helpers.h"
#include "tdm_harness.h"

namespace {

using namespace tdmtest;

constexpr int32_t kServerId = 0x5EED;

using nettest::Text;

struct Client {
    explicit Client(uint16_t port)
    {
        session.m_logFileName = (testsupport::TempDir() + "/client.log").c_str();
        session.m_host = "127.0.0.1";
        session.m_port = port;
    }
    CTDMClient session{nullptr, nullptr};
};

TEST(TdmSession, RequestsAreAnsweredWithTablesOrErrorTexts)
{
    TestServer server(MakeSiteDatabase("001", 300), kServerId);
    Client client(server.Port());
    CTDMClient& c = client.session;
    ASSERT_TRUE(c.Connect());
    EXPECT_TRUE(c.IsConnected());
    EXPECT_EQ(WaitForSingleObject(c.GetEvent(CTDMClient::kEventGreeting), 5000), WAIT_OBJECT_0);

    // Into a table the caller lends for one request (the image is packed).
    CTable lent;
    c.ResetEvents();
    c.SetTargetTable(&lent);
    ASSERT_TRUE(c.SendSQL("SELECT n, s FROM data ORDER BY n", "001"));
    ASSERT_EQ(c.WaitForReply(5000), CTDMClient::kReplyTable) << Text(c.GetErrorText());
    c.SetTargetTable(nullptr);
    EXPECT_EQ(lent.GetRecCount(), 300);
    lent.Go(299);
    EXPECT_EQ(Text(lent.GetFieldText(1)), "row number 300");

    // Into the session's own table.
    c.ResetEvents();
    ASSERT_TRUE(c.SendSQL("SELECT COUNT(*) AS k FROM data", ""));
    ASSERT_EQ(c.WaitForReply(5000), CTDMClient::kReplyTable);
    ASSERT_EQ(c.GetResultTable()->GetRecCount(), 1);
    c.GetResultTable()->GoTop();
    EXPECT_EQ(Text(c.GetResultTable()->GetFieldText(0)), "300");

    // A failing statement comes back as the error text, the SQL after a blank.
    c.ResetEvents();
    const char* bad = "SELECT nothing FROM missing_table";
    ASSERT_TRUE(c.SendSQL(bad, nullptr));
    ASSERT_EQ(c.WaitForReply(5000), CTDMClient::kReplyError);
    const std::string error = Text(c.GetErrorText());
    EXPECT_EQ(error.rfind("Ошибка выполнения SQL запроса.", 0), 0u) << error;
    EXPECT_NE(error.find("missing_table"), std::string::npos);
    EXPECT_EQ(error.substr(error.size() - std::strlen(bad) - 1), std::string(" ") + bad);

    EXPECT_FALSE(c.SendSQL(nullptr, ""));
    EXPECT_TRUE(c.Disconnect());
    EXPECT_FALSE(c.IsConnected());
    EXPECT_EQ(WaitForSingleObject(c.GetEvent(CTDMClient::kEventBye), 0), WAIT_OBJECT_0);
    EXPECT_FALSE(c.SendSQL("SELECT 1", ""));
}

TEST(TdmSession, ConnectFailureIsReportedWithTheSocketError)
{
    // A port nobody listens on: take one and close it.
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    closesocket(s);
    Client client(ntohs(a.sin_port));
    EXPECT_FALSE(client.session.Connect());
    EXPECT_FALSE(client.session.IsConnected());
    EXPECT_EQ(Text(client.session.m_lastError).rfind("Код ошибки:10061 ", 0), 0u) << Text(client.session.m_lastError);
    client.session.m_host = "no-such-host.invalid";
    EXPECT_FALSE(client.session.Connect());
    EXPECT_EQ(Text(client.session.m_lastError).rfind("Код ошибки:11001 ", 0), 0u);
}

TEST(TdmSession, ReplyIsAddressedToTheRequestsSender)
{
    TestServer server(MakeSiteDatabase("SRV", 3), kServerId);
    RawPeer peer(server.Port());
    CTDMPacket greeting;
    ASSERT_TRUE(peer.Read(greeting));
    EXPECT_EQ(greeting.m_kind, kTdmGreeting);
    EXPECT_EQ(greeting.m_header.totalLength, 49 + 3);  // stamped with "SRV"
    EXPECT_EQ(greeting.GetDataInt(), kServerId);
    EXPECT_EQ(greeting.m_header.sequence, 0);
    EXPECT_EQ(Text(greeting.m_sender), "SRV");

    CTDMPacket request = RawPeer::Request(kTdmSqlRequest, "SELECT n FROM data", "001", "");
    peer.Write(request);
    CTDMPacket reply;
    ASSERT_TRUE(peer.ReadReply(reply));
    EXPECT_EQ(reply.m_kind, kTdmTableImage);
    EXPECT_EQ(reply.m_header.headerKind, kTdmTableImage);
    EXPECT_EQ(Text(reply.m_recipient), "001");
    EXPECT_TRUE(reply.m_answeredTag.IsEmpty());
    EXPECT_EQ(Text(reply.m_sender), "SRV");
    EXPECT_EQ(reply.m_header.sessionId, kServerId);
    EXPECT_EQ(reply.m_header.totalLength, reply.BodyLength() + 20);
    CTable t;
    ASSERT_TRUE(reply.LoadTable(&t));
    EXPECT_EQ(t.GetRecCount(), 3);
}

// Bad input from the wire: each case is followed by a good request, which
// must still be answered, unless the session has to close.
TEST(TdmSession, BadInputIsDroppedOrEndsOnlyThatSession)
{
    TestServer server(MakeSiteDatabase("SRV", 2), kServerId);
    auto header = [](const char* magic, int32_t total, int32_t sessionId, int32_t kind = kTdmSqlRequest) {
        Bytes b(20);
        std::memcpy(b.data(), magic, 4);
        std::memcpy(b.data() + 8, &kind, 4);
        std::memcpy(b.data() + 12, &sessionId, 4);
        std::memcpy(b.data() + 16, &total, 4);
        return b;
    };
    auto withBody = [](Bytes b, std::initializer_list<int32_t> ints) {
        for (int32_t v : ints) {
            const auto* p = reinterpret_cast<const uint8_t*>(&v);
            b.insert(b.end(), p, p + 4);
        }
        return b;
    };
    CTDMPacket badImage = RawPeer::Request(kTdmTableImage, nullptr);
    const Bytes junk(64, 0x42);
    badImage.SetRawData(junk.data(), 64, kTdmTableImage);
    badImage.m_unpackedLength = 5000;
    badImage.m_header.totalLength = badImage.BodyLength() + 20;
    CTDMPacket ownLoopAlt = RawPeer::Request(kTdmKeepAlive, nullptr);
    ownLoopAlt.m_header.magic = kTdmMagicAlt;
    ownLoopAlt.m_header.sessionId = kServerId;

    struct Case {
        const char* name;
        Bytes bytes;
        bool closes;
    } cases[] = {
        {"garbage magic", Bytes(20, 'x'), false},
        {"total below the smallest packet", header("QMDT", 30, 0), false},
        {"string past the declared total", withBody(header("QMDT", 45, 0), {100, 0, 0, 0, 0, 0}),
         false},  // 20 + 24 + 1 spare byte
        {"image that does not unpack", RawPeer::Wire(badImage), false},
        {"alternative magic with our own id", RawPeer::Wire(ownLoopAlt), false},
        {"total above the cap", header("QMDT", INT32_MAX, 0), true},
        {"our own packet came back", header("QMDT", 45, kServerId), true},
    };
    // The 45-byte case above needs its 25th body byte.
    cases[2].bytes.push_back(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawPeer peer(server.Port());
        CTDMPacket greeting;
        ASSERT_TRUE(peer.Read(greeting));
        peer.Write(c.bytes);
        if (c.closes) {
            EXPECT_TRUE(peer.ReadsToEnd());
            continue;
        }
        peer.Write(RawPeer::Request(kTdmSqlRequest, "SELECT 7 AS seven"));
        CTDMPacket reply;
        ASSERT_TRUE(peer.ReadReply(reply));
        EXPECT_EQ(reply.m_kind, kTdmTableImage);
    }
}

bool FakeValueHandler(CDatabase*, const CString& field, const CString& sql, CBinary& image, CString& errorText,
                      CString& sqlText)
{
    if (field == "FAIL") {
        errorText = "no such field";
        sqlText = sql;
        return false;
    }
    image = ("<" + field + "|" + sql + ">").GetText();
    return true;
}

TEST(TdmSession, RequestTextsThatCannotBeProcessed)
{
    SetTDMValueRequestHandler(&FakeValueHandler);
    TestServer server(MakeSiteDatabase("SRV", 1), kServerId);
    const std::string dataError = "Ошибка обработки данных. ";
    struct Case {
        const char* name;
        int8_t kind;
        const char* text;  // null: no data
        int8_t replyKind;
        std::string reply;
    } cases[] = {
        {"SQL request without data", kTdmSqlRequest, nullptr, kTdmErrorText, dataError},
        {"value request without data", kTdmValueRequest, nullptr, kTdmErrorText, dataError},
        {"value request with a letter in the digits", kTdmValueRequest, "00a3abcSELECT 1", kTdmErrorText, dataError},
        {"value request with a name past the data", kTdmValueRequest, "0099abcSELECT 1", kTdmErrorText, dataError},
        {"value request shorter than the digits", kTdmValueRequest, "00", kTdmErrorText, dataError},
        {"value request", kTdmValueRequest, "0003abcSELECT 1", kTdmValueImage, "<abc|SELECT 1>"},
        {"value request with an empty name", kTdmValueRequest, "0000SELECT 2", kTdmValueImage, "<|SELECT 2>"},
        {"value request that fails", kTdmValueRequest, "0004FAILSELECT 3", kTdmErrorText,
         "Ошибка выполнения SQL запроса.no such field SELECT 3"},
    };
    RawPeer peer(server.Port());
    CTDMPacket greeting;
    ASSERT_TRUE(peer.Read(greeting));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        peer.Write(RawPeer::Request(c.kind, c.text));
        CTDMPacket reply;
        ASSERT_TRUE(peer.ReadReply(reply));
        EXPECT_EQ(reply.m_kind, c.replyKind);
        if (c.replyKind == kTdmErrorText) {
            EXPECT_EQ(Text(reply.GetDataText()), c.reply);
        } else {
            CBinary image;
            ASSERT_EQ(reply.Unpack(image), CTDMPacket::kUnpackOk);
            EXPECT_EQ(
                std::string(reinterpret_cast<const char*>(image.GetData()), static_cast<size_t>(image.GetLength())),
                c.reply);
        }
    }
    SetTDMValueRequestHandler(nullptr);
}

TEST(TdmSession, ValueImagesReachTheClient)
{
    SetTDMValueRequestHandler(&FakeValueHandler);
    TestServer server(MakeSiteDatabase("SRV", 1), kServerId);
    Client client(server.Port());
    CTDMClient& c = client.session;
    ASSERT_TRUE(c.Connect());
    c.ResetEvents();
    ASSERT_TRUE(c.SendValueRequest("TOTAL", "SELECT 1", ""));
    ASSERT_EQ(c.WaitForReply(5000), CTDMClient::kReplyValue);
    const CBinary image = c.GetResultValueImage();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.GetData()), static_cast<size_t>(image.GetLength())),
              "<TOTAL|SELECT 1>");
    SetTDMValueRequestHandler(nullptr);
}

// The server end sends a keep-alive every cycle; a silent peer is dropped
// after 10 cycles without a packet, an idle one after the idle limit. The
// first cycle counts as one after a packet (the session has just started).
TEST(TdmSession, KeepAliveCyclesUntilTheSessionEnds)
{
    const std::string db = MakeSiteDatabase("SRV", 1);
    struct Case {
        int32_t idle;
        int keepAlives;
    } cases[] = {{0, 11}, {5, 5}, {1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idle);
        TestServer server(db, kServerId, 10, c.idle);
        RawPeer peer(server.Port());
        int keepAlives = 0;
        CTDMPacket p;
        while (peer.Read(p) && p.m_kind != kTdmBye)
            keepAlives += p.m_kind == kTdmKeepAlive;
        EXPECT_EQ(p.m_kind, kTdmBye);
        EXPECT_EQ(keepAlives, c.keepAlives);
        EXPECT_TRUE(peer.ReadsToEnd());
    }
}

// The events of a paced session. They outlive the session, which deletes
// itself when its connection ends.
struct Pacer {
    HANDLE cycle = CreateEventA(nullptr, FALSE, FALSE, nullptr);  // runs one keep-alive cycle
    HANDLE heard = CreateEventA(nullptr, FALSE, FALSE, nullptr);  // a keep-alive from the peer was taken in
    HANDLE bye = CreateEventA(nullptr, TRUE, FALSE, nullptr);     // the session ended
    ~Pacer()
    {
        CloseHandle(cycle);
        CloseHandle(heard);
        CloseHandle(bye);
    }
};

// A server-end session whose keep-alive cycles run when the test says so,
// so that what a cycle sees does not depend on how busy the machine is.
class PacedSession : public CTDMClient {
public:
    PacedSession(const std::string& log, std::shared_ptr<Pacer> pacer)
        : CTDMClient(log.c_str(), nullptr),
          m_pacer(std::move(pacer))
    {}
    bool WaitForKeepAliveCycle(HANDLE stop) override
    {
        const HANDLE events[2] = {stop, m_pacer->cycle};
        return WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
    }
    void OnEvent(int event) override
    {
        if (event == kEventKeepAlive)
            SetEvent(m_pacer->heard);
        else if (event == kEventBye)
            SetEvent(m_pacer->bye);
    }

private:
    std::shared_ptr<Pacer> m_pacer;
};

TEST(TdmSession, KeepAlivesFromThePeerKeepANonIdleSessionUp)
{
    auto pacer = std::make_shared<Pacer>();
    LoopbackListener listener;
    RawPeer peer(listener.Port());
    auto* session = new PacedSession(testsupport::TempDir() + "/paced.log", pacer);
    ASSERT_TRUE(session->AttachAccepted(listener.Accept(), kServerId, MakeSiteDatabase("SRV", 1).c_str()));
    CTDMPacket p;
    ASSERT_TRUE(peer.Read(p));  // greeting
    // A cycle runs once the reader has put the last answer down: a packet
    // still in hand a cycle later is never silence, and paced cycles come
    // far faster than a busy machine may run the reader.
    // The session deletes itself once it has said goodbye: after that it is
    // never asked again.
    auto nextCycle = [&] {
        while (WaitForSingleObject(pacer->bye, 0) != WAIT_OBJECT_0 && session->IsHandlingPacket())
            Sleep(1);
        SetEvent(pacer->cycle);
        return peer.Read(p);
    };
    // Answer 30 cycles, three times the silent limit; each answer is taken
    // in before the next cycle runs.
    const CTDMPacket keepAlive = RawPeer::Request(kTdmKeepAlive, nullptr);
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(nextCycle()) << i;
        ASSERT_EQ(p.m_kind, kTdmKeepAlive) << i;
        peer.Write(keepAlive);
        ASSERT_EQ(WaitForSingleObject(pacer->heard, 5000), WAIT_OBJECT_0) << i;
    }
    // Then fall silent: the cycle that sees the last answer, then ten silent
    // cycles, the last of which ends the session.
    int more = 0;
    while (nextCycle() && p.m_kind == kTdmKeepAlive)
        ++more;
    EXPECT_EQ(p.m_kind, kTdmBye);
    EXPECT_EQ(more, 11);
    EXPECT_TRUE(peer.ReadsToEnd());
}

// A login that takes long runs beside the reader: the client's keep-alives
// are taken in meanwhile, so a slow database never makes the client look
// silent (ten unheard cycles would end its session).
TEST(TdmSession, PacketsAreTakenInWhileTheSessionLogsIn)
{
    testsupport::UseTestOdbcIni();
    LoopbackListener silentDatabase;  // takes the login's connection and never answers
    const std::string connect = std::string("DRIVER={") + testsupport::kPgDriverAlias +
                                "};SERVER=127.0.0.1;PORT=" + std::to_string(silentDatabase.Port()) +
                                ";DATABASE=d;UID=u;PWD=p";
    RememberBranchCode(connect.c_str(), "SRV");  // the greeting needs no database
    auto pacer = std::make_shared<Pacer>();
    LoopbackListener listener;
    RawPeer peer(listener.Port());
    auto* session = new PacedSession(testsupport::TempDir() + "/login.log", pacer);
    ASSERT_TRUE(session->AttachAccepted(listener.Accept(), kServerId, connect.c_str()));
    CTDMPacket p;
    ASSERT_TRUE(peer.Read(p));  // greeting
    peer.Write(RawPeer::Request(kTdmSqlRequest, "SELECT 1"));
    const SOCKET login = silentDatabase.Accept();  // the login is under way
    ASSERT_NE(login, INVALID_SOCKET);
    peer.Write(RawPeer::Request(kTdmKeepAlive, nullptr));
    EXPECT_EQ(WaitForSingleObject(pacer->heard, 5000), WAIT_OBJECT_0);
    // The database goes away: the request is answered with the error.
    closesocket(login);
    ASSERT_TRUE(peer.ReadReply(p));
    EXPECT_EQ(p.m_kind, kTdmErrorText);
}

TEST(TdmSession, ClientSeesTheByeOfAnIdleServer)
{
    TestServer server(MakeSiteDatabase("SRV", 1), kServerId, 10, 3);
    Client client(server.Port());
    client.session.m_keepAliveMs = 10;
    ASSERT_TRUE(client.session.Connect());
    EXPECT_EQ(WaitForSingleObject(client.session.GetEvent(CTDMClient::kEventBye), 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(Eventually([&] { return !client.session.IsConnected(); }));
}

}  // namespace

namespace {

// Packets that are not keep-alives count as activity, whatever their kind.
// The session's cycles are paced by the test, and every answer is (or is
// followed by) a keep-alive whose arrival shows the answer was taken in.
TEST(TdmSession, OnlyPacketsOtherThanKeepAlivesAreActivity)
{
    const std::string db = MakeSiteDatabase("SRV", 1);
    struct Case {
        const char* name;
        int8_t answer;
        bool staysUp;
    } cases[] = {{"keep-alive", kTdmKeepAlive, false}, {"kind 5", kTdmUnused5, true}, {"kind 11", 11, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pacer = std::make_shared<Pacer>();
        LoopbackListener listener;
        RawPeer peer(listener.Port());
        auto* session = new PacedSession(testsupport::TempDir() + "/activity.log", pacer);
        session->m_idleTimeout = 3;
        ASSERT_TRUE(session->AttachAccepted(listener.Accept(), kServerId, db.c_str()));
        CTDMPacket p;
        ASSERT_TRUE(peer.Read(p));  // greeting
        const CTDMPacket answer = RawPeer::Request(c.answer, nullptr);
        const CTDMPacket keepAlive = RawPeer::Request(kTdmKeepAlive, nullptr);
        int keepAlives = 0;
        while (keepAlives < 8) {
            SetEvent(pacer->cycle);
            if (!peer.Read(p) || p.m_kind != kTdmKeepAlive)
                break;
            ++keepAlives;
            peer.Write(answer);
            if (c.answer != kTdmKeepAlive)
                peer.Write(keepAlive);
            const HANDLE taken[2] = {pacer->heard, pacer->bye};
            ASSERT_NE(WaitForMultipleObjects(2, taken, FALSE, 5000), WAIT_TIMEOUT) << keepAlives;
        }
        if (c.staysUp) {
            EXPECT_EQ(keepAlives, 8);
        } else {
            EXPECT_EQ(p.m_kind, kTdmBye);
            EXPECT_EQ(keepAlives, 3);
        }
    }
}

// A server played by the test: what the client does with each kind.
TEST(TdmSession, ClientHandlesEachKindItReceives)
{
    LoopbackListener listener;
    Client client(listener.Port());
    CTDMClient& c = client.session;
    ASSERT_TRUE(c.Connect());
    RawPeer server(listener.Accept(), RawPeer::Adopt{});
    // A server stamps its own id: a client (id 0) takes a packet with id 0
    // for its own come back and ends.
    auto stamped = [](CTDMPacket p) {
        p.m_header.sessionId = 77;
        return p;
    };

    CTDMPacket notice = RawPeer::Request(kTdmNotice, "news", "HQ", "");
    notice.m_tag = "t1";
    notice.m_answeredTag = "t0";
    notice.m_header.totalLength = notice.BodyLength() + 20;
    server.Write(stamped(notice));
    ASSERT_EQ(WaitForSingleObject(c.GetEvent(CTDMClient::kEventNotice), 5000), WAIT_OBJECT_0);
    EXPECT_EQ(Text(c.m_noticeText), "news");
    EXPECT_EQ(Text(c.m_noticeSender), "HQ");
    EXPECT_EQ(Text(c.m_noticeTag), "t1");
    EXPECT_EQ(Text(c.m_noticeAnsweredTag), "t0");

    server.Write(stamped(RawPeer::Request(kTdmAcknowledgement, nullptr)));
    EXPECT_EQ(WaitForSingleObject(c.GetEvent(CTDMClient::kEventAcknowledgement), 5000), WAIT_OBJECT_0);

    // An image that does not unpack sets the error event, not the result.
    CTDMPacket bad = RawPeer::Request(kTdmTableImage, nullptr);
    const Bytes junk(100, 7);
    bad.SetRawData(junk.data(), 100, kTdmTableImage);
    bad.m_unpackedLength = 2000;
    bad.m_header.totalLength = bad.BodyLength() + 20;
    c.ResetEvents();
    server.Write(stamped(bad));
    EXPECT_EQ(c.WaitForReply(5000), CTDMClient::kReplyError);
    EXPECT_EQ(WaitForSingleObject(c.GetEvent(CTDMClient::kEventTableResult), 0), static_cast<DWORD>(WAIT_TIMEOUT));

    // A request sent by the client arrives as the wire format says.
    ASSERT_TRUE(c.SendSQL("SELECT 1", "B7"));
    CTDMPacket request;
    ASSERT_TRUE(server.ReadReply(request));
    EXPECT_EQ(request.m_kind, kTdmSqlRequest);
    EXPECT_EQ(request.m_header.totalLength, 54 + 2);
    EXPECT_EQ(Text(request.m_recipient), "B7");
    EXPECT_EQ(request.m_header.sessionId, 0);

    c.ResetEvents();
    server.Write(stamped(RawPeer::Request(kTdmBye, nullptr)));
    EXPECT_EQ(c.WaitForReply(5000), CTDMClient::kReplyBye);
    EXPECT_TRUE(Eventually([&] { return !c.IsConnected(); }));
    EXPECT_TRUE(server.ReadsToEnd());
}

}  // namespace
