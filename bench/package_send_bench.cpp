// A packed package delivered at once by the branch's outgoing mail service
// (DeliverOutgoingPackage with send-now: the message with the package
// attached is written to its spool and sent to aiosmtpd on loopback), beside
// `curl --upload-file` of a message with the same attachment to the same
// server, in one run (goal: within 1.5x of curl). Runs take turns and the
// median of three of each counts. The first argument sets the package's
// megabytes (20 by default).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/bench_timing.h"
#include "bench/common/bench_size.h"
#include "core/odbc/database.h"
#include "exchange/packagedelivery.h"
#include "support/mail_servers.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

constexpr int kRuns = 3;
constexpr const char* kProgram = "package_send_bench";

[[noreturn]] void Fail(const std::string& what)
{
    bench::Fail(kProgram, what);
}

void Exec(CDatabase& db, const std::string& sql)
{
    if (!db.ExecuteSQL(sql.c_str()))
        Fail(sql.substr(0, 200) + ": " + CDatabase::GetLastErrorText(&db).GetText());
}

}  // namespace

int main(int argc, char** argv)
{
    const int64_t size = static_cast<int64_t>(bench::SizeArgument(argc, argv, 20)) << 20;
    testsupport::UseTestOdbcIni();
    const std::string dir = testsupport::TempDir();
    const std::string package = dir + "/ho_b1_0001.zip";
    {
        FILE* f = std::fopen(package.c_str(), "wb");
        if (!f)
            Fail("cannot write " + package);
        std::string block(1 << 20, '\0');
        for (int64_t i = 0; i < size / static_cast<int64_t>(block.size()); ++i) {
            for (size_t j = 0; j < block.size(); j += 61)
                block[j] = static_cast<char>(i * 31 + j);
            std::fwrite(block.data(), 1, block.size(), f);
        }
        std::fclose(f);
    }
    mailtest::SmtpServer smtp;
    const std::string host = "127.0.0.1:" + std::to_string(smtp.plainPort);

    // curl's message: the same text and attachment, made by Python's email
    // package before the timing, with CR LF line ends as SMTP wants them.
    const std::string curlMessage = dir + "/curl.eml";
    std::string output;
    if (bench::LaunchReading(
            "python3 -c 'import sys, email.policy; from email.message import EmailMessage; m = EmailMessage(); "
            "m[\"From\"] = \"ho@example.org\"; m[\"To\"] = \"b1@example.org\"; m[\"Subject\"] = "
            "\"package\"; m.set_content(\"package attached\"); m.add_attachment(open(sys.argv[1], "
            "\"rb\").read(), maintype=\"application\", subtype=\"octet-stream\", "
            "filename=\"ho_b1_0001.zip\"); open(sys.argv[2], \"wb\").write(m.as_bytes(policy=email.policy.SMTP))' " +
                package + " " + curlMessage + " 2>&1",
            output)
            .status != 0)
        Fail("python: " + output);

    std::string error;
    const std::string connect = testsupport::PgDatabaseConnect("bench_package_send", &error);
    if (connect.empty())
        Fail("no database: " + error);
    CDatabase head;
    if (!head.OpenEx(connect.c_str(), kOpenNoOdbcDialog))
        Fail("cannot connect");
    Exec(head, "DELETE FROM sprexchangeservice; DELETE FROM sprbranch;"
               "INSERT INTO sprexchangeservice (code, service_type, direction, host, port, username, password, "
               "subject, sender, recipient, repeatecount) VALUES ('S1', 1, 1, '127.0.0.1', '" +
                   std::to_string(smtp.plainPort) + "', '" + mailtest::kUser + "', '" + mailtest::kPassword +
                   "', 'package', 'ho@example.org', 'b1@example.org', 1);"
                   "INSERT INTO sprbranch (code, exchangeservice_out) VALUES ('B1', 'S1')");

    int sent = 0;
    const auto [ours, curl] = bench::MedianInTurns(
        kRuns,
        [&] {
            CString message;
            int count = 0, line = 0, result = 0;
            if (!DeliverOutgoingPackage("B1", package.c_str(), true, &head, nullptr, nullptr, 0, &count, &line,
                                        &message, &result, 1))
                Fail(std::string("delivery failed: ") + message.GetText());
            ++sent;
        },
        [&] {
            std::string said;
            if (bench::LaunchReading(
                    "curl -sS --fail smtp://" + host + " -u " + mailtest::kUser + ":" + mailtest::kPassword +
                        " --mail-from ho@example.org --mail-rcpt b1@example.org --upload-file " + curlMessage + " 2>&1",
                    said)
                    .status != 0)
                Fail("curl failed: " + said);
            ++sent;
        });
    if (smtp.MessageCount() < sent)
        Fail("the server received fewer messages than were sent");
    const double mb = static_cast<double>(size) / (1024 * 1024);
    std::printf("send-now delivery of a %lld MB package (medians): tavro %6.3f s (%6.1f MB/s)   curl --upload-file "
                "%6.3f s (%6.1f MB/s)\n",
                static_cast<long long>(size >> 20), ours, mb / ours, curl, mb / curl);
    bench::GoalAtMost("send-now package delivery / curl --upload-file", ours / curl, 1.5);
    return 0;
}
