// File transfer on loopback beside the curl program, against the same
// servers in the same run (goal: within 1.2x of curl):
//  - a 100 MB HTTP download with CHttpClient (into its receive buffer, as
//    HTTPGET does) beside curl writing to /dev/null;
//  - a 100 MB FTP upload with CFtpClient (connect, PutFile) beside curl -T.
// Each run connects anew, as the curl program does; ours and curl's runs
// take turns, and the median of five of each counts (min, median and max
// at the end). The first argument sets
// the megabytes (100 by default).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_timing.h"
#include "bench/common/bench_size.h"
#include "net/ftpclient.h"
#include "net/httpclient.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

// The file moved: megabytes from the first argument.
int64_t g_size = 100 * 1024 * 1024;
constexpr int kRuns = 5;

[[noreturn]] void Fail(const std::string& what)
{
    bench::Fail("transfer_bench", what);
}

void Curl(const std::string& arguments)
{
    std::string output;
    if (bench::LaunchReading("curl -sS --fail " + arguments + " 2>&1", output).status != 0)
        Fail("curl failed: " + output);
}

// The medians of both sides; goal > 0: ours within goal times curl's.
void Report(const char* what, double ours, double curl, double goal)
{
    const double mb = static_cast<double>(g_size) / (1024 * 1024);
    std::printf("%-22s tavro %6.3f s (%7.1f MB/s)   curl %6.3f s (%7.1f MB/s)\n", what, ours, mb / ours, curl,
                mb / curl);
    const std::string name = std::string(what) + " / curl";
    if (goal > 0)
        bench::GoalAtMost(name.c_str(), ours / curl, goal);
    else
        bench::NoGoal(name.c_str(), ours / curl);
}

}  // namespace

int main(int argc, char** argv)
{
    g_size = static_cast<int64_t>(bench::SizeArgument(argc, argv, 100)) << 20;
    const std::string megabytes = std::to_string(g_size >> 20) + " MB";
    const std::string files = testsupport::TempDir();
    const std::string ftpRoot = testsupport::TempDir();
    const std::string big = files + "/big.bin";
    {
        FILE* f = std::fopen(big.c_str(), "wb");
        if (!f)
            Fail("cannot write " + big);
        std::string block(1 << 20, '\0');
        for (int64_t i = 0; i < g_size / static_cast<int64_t>(block.size()); ++i) {
            for (size_t j = 0; j < block.size(); j += 4096)
                block[j] = static_cast<char>(i + j);
            std::fwrite(block.data(), 1, block.size(), f);
        }
        std::fclose(f);
    }

    testsupport::CTestServer http, ftp;
    std::string error;
    if (!http.StartScript("http_server.py", {"--root", files}, &error) ||
        !ftp.StartScript("ftp_server.py", {"--root", ftpRoot}, &error))
        Fail(error);
    const std::string url = "http://127.0.0.1:" + std::to_string(http.Port()) + "/files/big.bin";

    // Like curl, each run sets its client up and connects anew. The answer
    // goes into memory: once into a receive buffer that a connection keeps
    // between requests, once into a fresh one, whose cost is mostly the
    // first touch of that much new memory (shown alone for comparison).
    const std::string base = "http://127.0.0.1:" + std::to_string(http.Port());
    CReceiveBuffer kept;
    auto download = [&](CReceiveBuffer& buffer) {
        CHttpClient client;
        if (!client.Init(base.c_str(), 0, nullptr, nullptr, nullptr) ||
            !client.Get("files/big.bin", &buffer, nullptr, false) || buffer.used != g_size)
            Fail("HTTP download: " + std::string(client.m_resultText.GetText()));
    };
    const auto [oursHttp, curlHttp] = bench::MedianInTurns(
        kRuns, [&] { download(kept); }, [&] { Curl("-o /dev/null " + url); });
    const double oursFresh = bench::Median(kRuns, [&] {
        CReceiveBuffer fresh;
        download(fresh);
    });
    const double touch = bench::Median(kRuns, [&] {
        CReceiveBuffer fresh;
        if (!fresh.Reserve(static_cast<int32_t>(g_size)))
            Fail("no memory");
        for (int64_t i = 0; i < g_size; i += 4096)
            fresh.data[i] = 1;
    });
    Report(("HTTP download " + megabytes).c_str(), oursHttp, curlHttp, 1.2);
    Report(("HTTP download " + megabytes + " into a fresh buffer").c_str(), oursFresh, curlHttp, 0);
    std::printf("  (touching %s of fresh memory alone: %.3f s)\n", megabytes.c_str(), touch);

    const std::string target = "ftp://127.0.0.1:" + std::to_string(ftp.Port()) + "/theirs.bin";
    const auto [oursFtp, curlFtp] = bench::MedianInTurns(
        kRuns,
        [&] {
            CFtpClient ftpClient;
            if (!ftpClient.Connect("127.0.0.1", "tester", "secret", true, ftp.Port()) ||
                !ftpClient.PutFile(big.c_str(), "ours.bin"))
                Fail("FTP upload: " + std::string(ftpClient.m_statusText.GetText()));
        },
        [&] { Curl("-u tester:secret -T " + big + " " + target); });
    struct stat info;
    if (stat((ftpRoot + "/ours.bin").c_str(), &info) != 0 || info.st_size != g_size)
        Fail("the uploaded file is incomplete");
    Report(("FTP upload " + megabytes).c_str(), oursFtp, curlFtp, 1.2);
    return 0;
}
