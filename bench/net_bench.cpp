// The data-management protocol on loopback, beside its peers:
//  - a SELECT of 100,000 rows answered by a server-end session on
//    PostgreSQL, beside the same query run directly through psqlODBC into
//    a local table (goal: the remote query within 2x of the direct one);
//  - a table image of about 10 MB packed, sent over TCP, received, unpacked
//    and loaded, beside the bzip2 program packing and unpacking the same
//    bytes with -2.
// Each is timed kRuns times in turns with its peer (after a warm-up run
// of the query) and shown as min, median and max. The first argument sets
// the SELECT's rows (100,000 by default).
#include <poll.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_timing.h"
#include "bench/common/bench_size.h"
#include "bench/common/peer_launcher.h"
#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "net/tdmclient.h"
#include "net/tdmpacket.h"
#include "platform/kernel/winsock.h"
#include "support/pg_cluster.h"

namespace {

constexpr int kRuns = 5;

[[noreturn]] void Fail(const char* what, const char* detail = "")
{
    bench::Fail("net_bench", std::string(what) + " " + detail);
}

// Binds with sin_port left at zero, so the system picks a free port, and getsockname reads the
// choice back. The port is returned in host byte order, and the caller owns the returned socket
// and closes it.
SOCKET Listen(uint16_t& port)
{
    const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 4) != 0)
        Fail("cannot listen on loopback");
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
    return s;
}

// Accepts connections and hands each to a self-deleting server session.
class Server {
public:
    // The socket is already listening when the thread starts, so a client may connect as soon as
    // the constructor returns; the connection waits in the backlog until the loop accepts it.
    explicit Server(std::string connect) : m_connect(std::move(connect))
    {
        m_listener = Listen(m_port);
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd p{m_listener, POLLIN, 0};
                // The 50 ms timeout lets the loop look at m_stop again. A plain blocking accept
                // would leave the destructor's join waiting for a connection that never comes.
                if (poll(&p, 1, 50) <= 0)
                    continue;
                const SOCKET s = accept(m_listener, nullptr, nullptr);
                auto* session = new CTDMClient(m_log.c_str(), nullptr);
                // When the attach is refused the session has not taken over its own lifetime, so
                // it is deleted here.
                if (!session->AttachAccepted(s, 0x0BE7C4, m_connect.c_str()))
                    delete session;
            }
        });
    }
    // The order matters: the flag ends the loop, the join waits for it, and only then is the
    // listener closed, so the thread never polls a closed descriptor.
    ~Server()
    {
        m_stop = true;
        m_thread.join();
        closesocket(m_listener);
    }
    uint16_t Port() const { return m_port; }

private:
    std::string m_connect;
    std::string m_log = testsupport::TempDir() + "/bench_server.log";
    SOCKET m_listener;
    uint16_t m_port = 0;
    // Written by the destroying thread while the accept loop reads it, hence atomic.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Runs one SELECT by two paths against the same database: directly over db, and through client to
// a session of the loopback server, which is given the same connection string.
void RemoteQuery(int rows)
{
    const std::string connect = testsupport::PgConnect();
    CDatabase db;
    if (!db.OpenEx(connect.c_str(), kOpenNoOdbcDialog))
        Fail("cannot connect", db.GetErrorText().GetText());
    // Clears a table left by an earlier run, which would make the CREATE below fail.
    db.ExecuteSQL("DROP TABLE IF EXISTS bench_rows");
    const std::string fill = "CREATE TABLE bench_rows AS SELECT g AS id, 'name ' || g AS name, g * 1.25 AS amount, "
                             "now() AS stamp FROM generate_series(1, " +
                             std::to_string(rows) + ") g";
    if (!db.ExecuteSQL(fill.c_str()))
        Fail("cannot fill bench_rows", db.GetErrorText().GetText());
    const char* sql = "SELECT id, name, amount, stamp FROM bench_rows";

    int directRows = 0, remoteRows = 0;
    Server server(connect);
    CTDMClient client(nullptr, nullptr);
    client.m_logFileName = (testsupport::TempDir() + "/bench_client.log").c_str();
    client.m_host = "127.0.0.1";
    client.m_port = server.Port();
    if (!client.Connect())
        Fail("cannot reach the server");
    const auto direct = [&] {
        CTable local;
        if (!local.CreateFromQuery(sql, &db, nullptr, true))
            Fail("direct query failed", local.GetErrorText().GetText());
        directRows = local.GetRecCount();
    };
    // The client is given a pointer to a table on this stack frame, so the target is cleared
    // before lent goes out of scope. Events are reset before the request is sent, not after it, so
    // that the reset cannot discard this request's reply.
    const auto remote = [&] {
        CTable lent;
        client.ResetEvents();
        client.SetTargetTable(&lent);
        if (!client.SendSQL(sql, "") || client.WaitForReply(120000) != CTDMClient::kReplyTable)
            Fail("remote query failed", client.GetErrorText().GetText());
        client.SetTargetTable(nullptr);
        remoteRows = lent.GetRecCount();
    };
    // Both paths warm once, then in turns.
    direct();
    remote();
    // The remote path comes first, so a ratio above 1 means the service is slower: medians of 0.30
    // s and 0.20 s give 1.50, within the goal of 2.
    const auto [ours, peer] = bench::SpreadsInTurns(kRuns, remote, direct);
    client.Disconnect();
    std::printf("SELECT of %d rows (%d runs in turns)   ratio %.2fx by the medians\n", directRows, kRuns,
                ours.median / peer.median);
    bench::PrintSpread("through the service (min, median, max)", ours);
    bench::PrintSpread("direct psqlODBC", peer);
    // Each run overwrites its count, so this compares the last run of each path, and a mismatch
    // ends the program before the goal is reported.
    if (remoteRows != directRows)
        Fail("the service's answer lost rows");
    bench::GoalAtMost("SELECT through the protocol / direct psqlODBC", ours.median / peer.median, 2);
}

void ImageRoundTrip()
{
    // About 10 MB of image: rows of text and numbers.
    CTable table;
    const std::string path = testsupport::TempDir() + "/bench_image";
    if (table.Create((path + "(id int, name char, note text, amount double)").c_str(), true) != 0)
        Fail("cannot create the table");
    int32_t id = 0;
    double amount = 0;
    CString name, note;
    // The four fields are tied to these locals, so the loop only changes the variables before each
    // Append.
    table.SetFieldVariablePointer(0, &id, false);
    table.SetFieldVariablePointer(1, &name, false);
    table.SetFieldVariablePointer(2, &note, false);
    table.SetFieldVariablePointer(3, &amount, false);
    // With a null pointer SaveImage only returns the size. The loop stops at the first row that
    // brings the image to 10,485,760 bytes or more.
    while (table.SaveImage(nullptr) < 10 * 1024 * 1024) {
        ++id;
        amount = id * 3.75;
        // Names repeat every 50,000 rows, while the note carries the row's own number: id 100
        // gives amount 375, "customer 000100", group 3 and store 9.
        name.Format("customer %06d", id % 50000);
        note.Format("invoice %d for goods of group %d, delivered to store %d", id, id % 97, id % 13);
        table.Append(true);
    }
    // The locals are declared after table and so destroyed before it; untying them leaves no field
    // pointing at a dead variable.
    for (int i = 0; i < 4; ++i)
        table.SetFieldVariablePointer(i, nullptr, false);
    const int imageSize = table.SaveImage(nullptr);

    // One round trip on a fresh loopback connection, timed from the
    // packing to the loaded table.
    int loaded = 0;
    int32_t packedSize = 0;
    const auto roundTrip = [&] {
        uint16_t port = 0;
        const SOCKET listener = Listen(port);
        const SOCKET out = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        // The connect completes against the listen backlog, so one thread can connect first and
        // accept afterwards.
        if (connect(out, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            Fail("cannot connect on loopback");
        const SOCKET in = accept(listener, nullptr, nullptr);
        const double seconds = bench::WallSeconds([&] {
            // The receiver needs its own thread: a packet larger than the socket buffers would
            // block send for good if nobody were reading.
            std::thread receiver([&] {
                uint8_t header[20];
                // TCP may deliver the bytes in pieces; MSG_WAITALL waits for the full count, and a
                // closed connection shows as a shorter one.
                if (recv(in, header, 20, MSG_WAITALL) != 20)
                    Fail("short header");
                CTDMPacket p;
                p.SetHeader(header);
                // totalLength includes the 20 header bytes: a body of 1,000 gives 1,020, of which
                // 1,000 are still to be read. Parse takes the whole packet, so the header is
                // copied to the front.
                std::vector<uint8_t> all(static_cast<size_t>(p.m_header.totalLength));
                std::memcpy(all.data(), header, 20);
                if (recv(in, all.data() + 20, all.size() - 20, MSG_WAITALL) != static_cast<ssize_t>(all.size() - 20))
                    Fail("short packet");
                if (p.Parse(all.data(), static_cast<int32_t>(all.size())) != 1)
                    Fail("packet refused");
                CTable received;
                if (!p.LoadTable(&received))
                    Fail("image not loaded");
                loaded = received.GetRecCount();
            });
            CTDMPacket packet;
            packedSize = packet.SetTableData(&table, kTdmTableImage);
            packet.m_header.headerKind = kTdmTableImage;
            // Set after SetTableData, since the body length depends on the packed table, and
            // before Serialize, since the receiver sizes its buffer from this field.
            packet.m_header.totalLength = packet.BodyLength() + 20;
            std::vector<uint8_t> wire(static_cast<size_t>(packet.m_header.totalLength));
            packet.Serialize(wire.data(), static_cast<int32_t>(wire.size()));
            for (size_t sent = 0; sent < wire.size();) {
                // send may take only part of the data, so the loop moves on by what was accepted.
                // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
                const ssize_t rc = send(out, wire.data() + sent, wire.size() - sent, MSG_NOSIGNAL);
                if (rc <= 0)
                    Fail("send failed");
                sent += static_cast<size_t>(rc);
            }
            // Joining inside the timed block makes the time run until the table is loaded, and
            // makes loaded visible to this thread.
            receiver.join();
        });
        closesocket(out);
        closesocket(in);
        closesocket(listener);
        return seconds;
    };

    // The bzip2 program on the same bytes.
    std::vector<uint8_t> image(static_cast<size_t>(imageSize));
    uint8_t* p = image.data();
    table.SaveImage(&p);
    const std::string file = testsupport::TempDir() + "/bench_image.bin";
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before bzip2 reads it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), imageSize);
    // The two bzip2 processes overlap through the pipe, whereas the round trip packs the whole
    // image before sending its first byte.
    const std::string command = "bzip2 -2 -c " + file + " | bzip2 -d -c > /dev/null";
    const auto bzip = [&] {
        return bench::WallSeconds([&] {
            if (bench::System(command) != 0)
                Fail("bzip2 failed");
        });
    };
    // Both callables return their own seconds, which keeps the socket setup and closing out of the
    // round trip's figure.
    const auto [ours, peer] = bench::ReportedRunsInTurns(kRuns, roundTrip, bzip);
    const bench::Spread oursSpread = bench::SpreadOf(ours), peerSpread = bench::SpreadOf(peer);
    std::printf("table image of %d bytes (%d rows, packed %d; %d runs in turns)   ratio %.2fx by the medians\n",
                imageSize, loaded, packedSize, kRuns, oursSpread.median / peerSpread.median);
    bench::PrintSpread("packed, sent, unpacked and loaded", oursSpread);
    bench::PrintSpread("bzip2 -2 | bzip2 -d", peerSpread);
    bench::NoGoal("table image round trip / bzip2 -2 and -d", oursSpread.median / peerSpread.median);
}

}  // namespace

int main(int argc, char** argv)
{
    // The argument changes only the query's rows; the image stays at about 10 MB.
    RemoteQuery(static_cast<int>(bench::SizeArgument(argc, argv, 100000)));
    ImageRoundTrip();
    return 0;
}
