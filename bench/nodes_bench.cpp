// Online transfer of a 100 MB node file between two nodes on loopback (one
// chunk of 100,000 bytes in flight at a time, each answered by the request
// for the next offset), beside curl -T to a loopback FTP server and nc, both
// sending the same file, in the same run. Goal, by the medians: at least
// 50 MB/s and within 20x of curl; the memory a transfer adds stays near one chunk. The first
// argument sets the megabytes (100 by default).
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_timing.h"
#include "bench/common/bench_size.h"
#include "platform/kernel/winsock.h"
#include "service/nodes/ftclient.h"
#include "service/nodes/nodepacket.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

// The node file's data: megabytes from the first argument.
int32_t g_data = 100 * 1024 * 1024;
constexpr int kRuns = 3;

[[noreturn]] void Fail(const std::string& what)
{
    bench::Fail("nodes_bench", what);
}

// Peak resident memory of the process so far, in MB.
double PeakMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

int64_t FileSize(const std::string& path)
{
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    g_data = static_cast<int32_t>(std::min(2000L, bench::SizeArgument(argc, argv, 100))) << 20;
    const std::string top = testsupport::TempDir() + "/";
    const std::string desk = testsupport::TempDir() + "/";
    const std::string ftpRoot = testsupport::TempDir();
    const std::string name = "0001_0002_20240303140509.dex";
    // The node file is written block by block: the bench itself never holds
    // it in memory, so the peak shows what the transfer holds.
    {
        std::ofstream out(top + "source.dex", std::ios::binary);
        const CTRMKPacket header(kNodeData, "0001", 0, nullptr);
        char head[kNodePacketBytes];
        header.Serialize(head, sizeof head);
        WriteNodeInt(reinterpret_cast<uint8_t*>(head) + 4, kNodePacketBytes + g_data);
        WriteNodeInt(reinterpret_cast<uint8_t*>(head) + kNodeHeaderBytes, g_data);
        out.write(head, sizeof head);
        std::string block(1 << 20, '\0');
        for (int i = 0; i < g_data / (1 << 20); ++i) {
            for (size_t j = 0; j < block.size(); j += 4096)
                block[j] = static_cast<char>(i + j);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    const std::string source = top + "source.dex";
    const int64_t size = FileSize(source);

    SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
    SOCKADDR_IN address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<SOCKADDR*>(&address), sizeof address) != 0 || listen(listener, 4) != 0 ||
        getsockname(listener, reinterpret_cast<SOCKADDR*>(&address), &length) != 0)
        Fail("no listener");

    auto group = std::make_shared<CNodeWorkerGroup>();
    const double before = PeakMb();
    auto online = [&] {
        std::string output;
        testsupport::RunCommand("rm -f '" + desk + name + "' && cp '" + source + "' '" + top + name + "'", &output);
        CRMKNodeRecord sender;
        sender.ownCode = "0001";
        sender.peerCode = "0002";
        sender.folder = top.c_str();
        sender.logFileName = (top + "node.log").c_str();
        sender.host = "127.0.0.1";
        sender.port = ntohs(address.sin_port);
        sender.deleteFiles = true;
        sender.group = group;
        sender.pollMs = 50;
        CRMKNodeRecord receiver = sender;
        receiver.ownCode = "0002";
        receiver.peerCode = "";
        receiver.folder = desk.c_str();
        receiver.logFileName = (desk + "node.log").c_str();
        receiver.host = "";
        receiver.port = 0;
        receiver.knownNodes = std::make_shared<std::vector<CKnownNode>>(std::vector<CKnownNode>{{"0001", ""}});
        if (!CTRMKFTClient::StartOutgoing(sender))
            Fail("cannot connect");
        const SOCKET accepted = accept(listener, nullptr, nullptr);
        if (accepted == INVALID_SOCKET || !CTRMKFTClient::StartAccepted(receiver, accepted))
            Fail("cannot accept");
        group->WaitIdle();
        if (FileSize(desk + name) != size)
            Fail("the node file did not arrive whole");
    };

    testsupport::CTestServer ftp;
    std::string error;
    if (!ftp.StartScript("ftp_server.py", {"--root", ftpRoot}, &error))
        Fail(error);
    const std::string target = "ftp://127.0.0.1:" + std::to_string(ftp.Port()) + "/theirs.bin";
    const auto [ours, curl] = bench::MedianInTurns(kRuns, online, [&] {
        std::string output;
        if (bench::LaunchReading("curl -sS --fail -u tester:secret -T '" + source + "' " + target + " 2>&1", output)
                .status != 0)
            Fail("curl failed: " + output);
    });
    const double peak = PeakMb() - before;

    // nc: one stream, no protocol at all. The listener starts first; the
    // script times the send until the listener has written everything.
    const int ncPort = ntohs(address.sin_port) + 1;
    const std::string ncScript = ftpRoot + "/nc.sh";
    {
        std::ofstream script(ncScript);
        script << "nc -l 127.0.0.1 " << ncPort << " > '" << ftpRoot << "/nc.bin' & pid=$!\n"
               << "sleep 0.3\nstart=$EPOCHREALTIME\n"
               << "nc -N 127.0.0.1 " << ncPort << " < '" << source << "'\nwait $pid\n"
               << "awk \"BEGIN { print $EPOCHREALTIME - $start }\"\n";
    }
    const double nc = bench::SpreadOf(bench::ReportedRuns(kRuns, [&] {
                          std::string output;
                          if (bench::LaunchReading("bash '" + ncScript + "' 2>&1", output).status != 0 ||
                              FileSize(ftpRoot + "/nc.bin") != size)
                              Fail("nc failed: " + output);
                          return bench::ParseTimes("nodes_bench", output).front();
                      })).median;

    const double mb = static_cast<double>(size) / (1024 * 1024);
    std::printf("Online node transfer of %d MB on loopback (medians of %d)\n", g_data >> 20, kRuns);
    std::printf("  tavro online  %6.3f s (%7.1f MB/s)\n", ours, mb / ours);
    std::printf("  curl -T FTP   %6.3f s (%7.1f MB/s)   ratio tavro/curl %.2f\n", curl, mb / curl, ours / curl);
    std::printf("  nc            %6.3f s (%7.1f MB/s)   ratio tavro/nc %.2f\n", nc, mb / nc, ours / nc);
    std::printf("  memory added by the transfers: %.1f MB peak\n", peak);
    bench::GoalAtLeast("online node transfer speed", mb / ours, 50, "MB/s");
    bench::GoalAtMost("online node transfer / curl -T FTP", ours / curl, 20);
    closesocket(listener);
    return 0;
}
