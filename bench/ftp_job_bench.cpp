// An FTP upload as a transport job of the extension library (kz_ftp_put
// through dlsym, the host polling the job's status) beside curl -T to the
// same loopback FTP server in the same run (goal: within 1.5x of curl).
// Runs take turns and the median of five of each counts (min, median and
// max at the end). The first argument
// sets the megabytes (100 by default).
#include <dlfcn.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include "bench/bench_timing.h"
#include "bench/common/bench_size.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

constexpr int kRuns = 5;

[[noreturn]] void Fail(const std::string& what)
{
    bench::Fail("ftp_job_bench", what);
}

using FtpPut = int32_t (*)(const char*, const char*, const char*, const char*, int32_t, const char*, const char*,
                           const char*);
using ByIndex = int32_t (*)(int32_t);

}  // namespace

int main(int argc, char** argv)
{
    const int64_t size = static_cast<int64_t>(bench::SizeArgument(argc, argv, 100)) << 20;
    const std::string files = testsupport::TempDir();
    const std::string ftpRoot = testsupport::TempDir();
    const std::string big = files + "/package.zip";
    {
        FILE* f = std::fopen(big.c_str(), "wb");
        if (!f)
            Fail("cannot write " + big);
        std::string block(1 << 20, '\0');
        for (int64_t i = 0; i < size / static_cast<int64_t>(block.size()); ++i) {
            for (size_t j = 0; j < block.size(); j += 4096)
                block[j] = static_cast<char>(i + j);
            std::fwrite(block.data(), 1, block.size(), f);
        }
        std::fclose(f);
    }
    testsupport::CTestServer ftp;
    std::string error;
    if (!ftp.StartScript("ftp_server.py", {"--root", ftpRoot}, &error))
        Fail(error);
    const std::string host = "127.0.0.1:" + std::to_string(ftp.Port());

    void* lib = dlopen(TAVRO_CALVEX_LIB, RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        Fail(dlerror());
    auto put = reinterpret_cast<FtpPut>(dlsym(lib, "kz_ftp_put"));
    auto status = reinterpret_cast<ByIndex>(dlsym(lib, "kz_exchangeservice_status"));
    auto result = reinterpret_cast<ByIndex>(dlsym(lib, "kz_exchangeservice_currentresult"));
    if (!put || !status || !result)
        Fail("the library lacks the FTP job exports");

    const auto [ours, curl] = bench::MedianInTurns(
        kRuns,
        [&] {
            const int32_t n = put("", host.c_str(), "tester", "secret", 0, big.c_str(), "", "ours.zip");
            if (n < 0)
                Fail("kz_ftp_put started no job");
            while (status(n) != 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (result(n) != 1)
                Fail("the FTP job failed");
        },
        [&] {
            std::string output;
            if (bench::LaunchReading(
                    "curl -sS --fail -u tester:secret -T " + big + " ftp://" + host + "/theirs.zip 2>&1", output)
                    .status != 0)
                Fail("curl failed: " + output);
        });
    struct stat info;
    if (stat((ftpRoot + "/ours.zip").c_str(), &info) != 0 || info.st_size != size)
        Fail("the uploaded package is incomplete");
    const double mb = static_cast<double>(size) / (1024 * 1024);
    std::printf("FTP put job %lld MB (medians): tavro %6.3f s (%7.1f MB/s)   curl -T %6.3f s (%7.1f MB/s)\n",
                static_cast<long long>(size >> 20), ours, mb / ours, curl, mb / curl);
    bench::GoalAtMost("FTP put job / curl -T", ours / curl, 1.5);
    return 0;
}
