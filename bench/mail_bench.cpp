// Mail with a 50 MB attachment, beside its peers in the same run:
//  - writing the message (text and a base64 attachment) into its spool file,
//    beside Python's email package generating the same message
//    (goal: at least 5x faster);
//  - sending it to aiosmtpd on loopback, beside `curl smtp://... -T`
//    (goal: within 1.5x of curl);
//  - receiving it from dovecot's POP3 server (LIST, TOP, RETR, decoding and
//    saving the attachment), beside `curl pop3://.../1` downloading it
//    (goal: within 1.5x of curl).
// The first argument sets the attachment's megabytes (50 by default).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bench/bench_timing.h"
#include "bench/common/bench_size.h"
#include "core/python_peer.h"
#include "core/text/cstring.h"
#include "exchange/mailspool.h"
#include "exchange/mimemessage.h"
#include "exchange/pop3client.h"
#include "exchange/smtpclient.h"
#include "platform/kernel/codepage.h"
#include "support/mail_servers.h"
#include "support/pg_cluster.h"

namespace {

// The attachment's size: megabytes from the first argument.
size_t g_size = 50u << 20;
constexpr int kRuns = 3;

[[noreturn]] void Fail(const std::string& what)
{
    bench::Fail("mail_bench", what);
}

// The median of kRuns timings of work, in seconds.
double MedianOf(const std::function<void()>& work)
{
    return bench::Median(kRuns, work);
}

// The medians of both sides; goal > 0: ours at most goal times the peer's
// time; goal < 0: ours at least -goal times faster.
void Report(const char* what, double ours, const char* peer, double theirs, double goal)
{
    std::printf("%-24s tavro %7.3f s   %-20s %7.3f s   (medians of %d)\n", what, ours, peer, theirs, kRuns);
    const std::string goalText = std::string("mail: ") + what + (goal > 0 ? ", tavro / " : ", speed-up over ") + peer;
    if (goal > 0)
        bench::GoalAtMost(goalText.c_str(), ours / theirs, goal);
    else
        bench::GoalAtLeast(goalText.c_str(), theirs / ours, -goal);
}

void Shell(const std::string& command)
{
    if (bench::System(command) != 0)
        Fail("failed: " + command);
}

}  // namespace

int main(int argc, char** argv)
{
    g_size = static_cast<size_t>(bench::SizeArgument(argc, argv, 50)) << 20;
    setenv("TAVRO_TEST_DATA", TAVRO_SOURCE_DIR "/tests/exchange", 1);
    const std::string dir = testsupport::TempDir();
    const std::string attachment = dir + "/package.bin";
    {
        std::ofstream out(attachment, std::ios::binary);
        std::string block(1 << 20, '\0');
        unsigned x = 36;
        for (size_t n = 0; n < g_size; n += block.size()) {
            for (char& c : block)
                c = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
            out << block;
        }
    }

    // Writing.
    CMimeMessage message;
    message.SetSender("branch001@tavro.test");
    message.AddAddress(MimeAddressList::kTo, "office@tavro.test", nullptr, 0);
    message.SetSubject("Пакет обмена", 0);
    message.AddTextPart("Данные для загрузки находятся в прикрепленном файле.", -1, 1, 0);
    message.AddFileAttachment(attachment.c_str(), nullptr, kMimeBase64, 0);
    const std::string spool = dir + "/message.eml";
    const double write = MedianOf([&] {
        if (!WriteSpoolFile(spool.c_str(), message, nullptr, nullptr,
                            kSpoolSenderFromMessage | kSpoolRecipientsFromMessage))
            Fail("writing the spool");
    });
    // UTF-8, as Python reads its sources (u8: not the program's code page).
    const char* python = reinterpret_cast<const char*>(u8R"PY(
import sys, time
from email.message import EmailMessage
attachment, out = open(sys.argv[1]).read().split()
times = []
for _ in range(3):
    start = time.perf_counter()
    m = EmailMessage()
    m["From"] = "branch001@tavro.test"
    m["To"] = "office@tavro.test"
    m["Subject"] = "Пакет обмена"
    m.set_content("Данные для загрузки находятся в прикрепленном файле.")
    m.add_attachment(open(attachment, "rb").read(), maintype="application", subtype="octet-stream",
                     filename="package.bin")
    open(out, "wb").write(m.as_bytes())
    times.append(time.perf_counter() - start)
print(*times)
)PY");
    std::string output;
    if (!python_peer::Run(python, attachment + " " + dir + "/python.eml", output))
        Fail("python: " + output);
    const std::string writeLabel = "write message (" + std::to_string(g_size >> 20) + " MB)";
    Report(writeLabel.c_str(), write, "python email", bench::SpreadOf(bench::PeerTimes("mail_bench", output)).median,
           -5);

    // Sending.
    mailtest::SmtpServer smtp;
    const std::string host = "127.0.0.1:" + std::to_string(smtp.plainPort);
    const double send = MedianOf([&] {
        SmtpClient client;
        if (!client.Open(host.c_str(), mailtest::kUser, mailtest::kPassword, false) ||
            !client.SendMessageFile(spool.c_str(), nullptr, nullptr))
            Fail("sending: " + std::string(client.GetLastText()));
    });
    // curl reads the message itself (it doubles the dots).
    {
        std::ifstream in(spool, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(dir + "/curl.eml", std::ios::binary) << text.substr(text.find("DATA\r\n") + 6);
    }
    const double curlSend = MedianOf([&] {
        Shell("curl -s -S smtp://" + host + " -u " + mailtest::kUser + ":" + mailtest::kPassword +
              " --mail-from branch001@tavro.test --mail-rcpt office@tavro.test -T " + dir + "/curl.eml");
    });
    Report("send to aiosmtpd", send, "curl smtp:// -T", curlSend, 1.5);

    // Receiving.
    mailtest::Pop3Server pop3;
    const std::string fill = R"PY(
import mailbox, sys
maildir, message = open(sys.argv[1]).read().split("\n")
data = open(message, "rb").read()
mailbox.Maildir(maildir, create=False).add(data[data.find(b"DATA\r\n") + 6:].replace(b"\r\n..", b"\r\n."))
)PY";
    pop3.BuildMaildir(fill, spool);
    const std::string folder = dir + "/received";
    std::filesystem::create_directories(folder);
    const std::string popHost = "127.0.0.1:" + std::to_string(pop3.pop3Port);
    const double receive = MedianOf([&] {
        Pop3Client client;
        Pop3MessageFilter filter;
        filter.folder = Utf8ToCp1251(folder).c_str();
        filter.flags = kPopPlainName;
        if (!client.Open(popHost.c_str(), mailtest::kUser, mailtest::kPassword, false) ||
            !client.ReceiveMessages({filter}) || client.GetReceivedCount() != 1)
            Fail("receiving: " + std::string(client.GetLastText()));
    });
    if (std::filesystem::file_size(folder + "/package.bin") != g_size)
        Fail("the received attachment differs");
    const double curlReceive = MedianOf([&] {
        Shell("curl -s -S pop3://" + popHost + "/1 -u " + mailtest::kUser + ":" + mailtest::kPassword + " -o " + dir +
              "/curl-received.eml");
    });
    Report("receive and save", receive, "curl pop3:// (RETR)", curlReceive, 1.5);
    return 0;
}
