// The SMTP client against aiosmtpd on loopback (plain, STARTTLS and SMTPS,
// LOGIN and PLAIN) and against a scripted peer for refusals and silences.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/files/filepath.h"
#include "exchange/mailtls.h"
#include "exchange/mimemessage.h"
#include "exchange/smtpclient.h"
#include "mail_test_util.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/timeapi.h"
#include "support/mail_servers.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

using namespace mailtest;

namespace {

// Filled by OnProgress so that a test can compare what reached the callback with what was posted.
// Keeping the result pointer as well as the call count lets a test prove that the client hands
// back the very address it was given.
struct CallbackLog {
    int calls = 0;
    int lastMessage = 0;
    int* resultTarget = nullptr;
};

// The client passes back the argument registered with SetProgressCallback, here the Job's
// CallbackLog. The owner value must be the 7 given to SetOwner in Job, so a mismatch fails the
// running test from within the callback. Later calls overwrite the message and result pointer,
// while the count grows.
void OnProgress(int ownerValue, UINT message, int*, int*, int*, int*, CString*, int* result, void* argument)
{
    auto* log = static_cast<CallbackLog*>(argument);
    EXPECT_EQ(ownerValue, 7);
    ++log->calls;
    log->lastMessage = static_cast<int>(message);
    log->resultTarget = result;
}

// A client with the job's targets, owner and callback attached, the way a
// transport job sets one up.
struct Job {
    // Both start at -1, a value no finished send leaves, so finding 0 after a send shows that the
    // client reset them and did not merely leave them alone.
    int currentCount = -1;
    int currentLine = -1;
    int result = 0;
    CString message;
    CallbackLog callback;
    // Declared last so that it is destroyed first: the client holds the addresses of the members
    // above and may not outlive them.
    SmtpClient client;

    // Everything is attached before Open, so that reports made while connecting are caught too.
    // The client receives addresses inside this object, which is why a Job has to stay where it
    // was built and must not be copied. The test authority is set for plain jobs as well; the
    // tests that need another trust setting replace these options afterwards.
    explicit Job(bool tls = false) : client(tls)
    {
        client.SetProgressTargets(&currentCount, &currentLine, &message, &result);
        client.SetOwner(reinterpret_cast<HWND>(0x10), 7);
        client.SetProgressCallback(&OnProgress, &callback);
        MailTlsOptions options;
        options.caFile = TestCertificates().caFile.c_str();
        client.SetTlsOptions(options);
    }
};

std::string Host(int port, const char* prefix = "")
{
    return std::string(prefix) + "127.0.0.1:" + std::to_string(port);
}

// One mail server serves the whole suite, while the directory, the progress log and the clock are
// set up anew for each test. Messages therefore pile up on the server from test to test, and a
// test must read the one numbered MessageCount() right after its own send, not count from the
// first.
class SmtpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new SmtpServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        // The clock is fixed at 11:00 on 4 March 2025 so that a message rendered twice does not
        // differ by its time. The direct send test relies on this: it compares the received text
        // with a second rendering and evens out nothing but the boundary.
        dir = testsupport::TempDir();
        ProgressLog::Install();
        SYSTEMTIME now{};
        now.wYear = 2025;
        now.wMonth = 3;
        now.wDay = 4;
        now.wHour = 11;
        SetTestClock(now);
    }
    void TearDown() override
    {
        // The clock and the poster are set through free functions, not on an object of the
        // fixture, so they have to be put back here or they would carry over into tests that run
        // later.
        ClearTestClock();
        SetProgressPoster(nullptr);
    }

    // A package message: a Russian subject and sender name, a text whose
    // second line starts with a dot, and a binary attachment.
    std::unique_ptr<CMimeMessage> PackageMessage()
    {
        // The quotes and backslash in the recipient's name need escaping in the header and must
        // not leak into the envelope address. The lines beginning with one and two dots travel as
        // two and three dots, since SMTP doubles a leading dot, and must arrive as written.
        auto m = std::make_unique<CMimeMessage>();
        m->SetSender("branch001@tavro.test");
        m->SetSenderName("Филиал 001", 0);
        m->AddAddress(MimeAddressList::kTo, "office@tavro.test", "Head \"office\" \\ one", 0);
        m->SetSubject("Пакет обмена", 0);
        m->AddTextPart("Данные для загрузки находятся в прикрепленном файле.\r\n.начинается с точки\r\n..две\r\n", -1,
                       1, 0);
        // The attachment lies in the test's own directory and stays there after the message is
        // built, so the message can be rendered more than once in a test.
        const std::string attachment = dir + "/out001.bz2";
        WriteBytes(attachment, RandomBytes(100000, 1));
        m->AddFileAttachment(attachment.c_str(), nullptr, kMimeBase64, 0);
        return m;
    }

    // Returns what follows the DATA command; 6 is the length of "DATA" with its CR LF. The first
    // match is the command itself because the envelope lines come before the message. The spool
    // must contain that line: on a miss, npos + 6 wraps round to 5 and the text would start there.
    static std::string DataPart(const std::string& spool) { return spool.substr(spool.find("DATA\r\n") + 6); }

    static SmtpServer* server;
    std::string dir;
};

SmtpServer* SmtpTest::server = nullptr;

}  // namespace

// Follows a message through the spool: envelope and data are written to a file first, then the
// file is replayed over a connection with LOGIN. Checks run on the spool, on what the server
// received and on the progress reports.
TEST_F(SmtpTest, SpoolReplayedWithLogin)
{
    auto message = PackageMessage();
    message->AddAddress(MimeAddressList::kCc, "audit@tavro.test", nullptr, 0);
    const std::string spool = dir + "/message.eml";
    Job job;
    // With both flags the envelope is taken from the message's own addresses, so the sender and
    // recipient texts stay null. The Cc address becomes a RCPT line just like the To address.
    ASSERT_TRUE(job.client.WriteMessageFile(spool.c_str(), *message, nullptr, nullptr,
                                            kSpoolSenderFromMessage | kSpoolRecipientsFromMessage));
    const std::string spoolText = ReadFile(spool);
    EXPECT_EQ(spoolText.substr(0, spoolText.find("DATA\r\n")),
              "MAIL FROM:<branch001@tavro.test>\r\nRCPT TO:<office@tavro.test>\r\nRCPT TO:<audit@tavro.test>\r\n");

    ASSERT_TRUE(job.client.Open(Host(server->plainPort).c_str(), kUser, kPassword, false)) << job.message;
    ASSERT_TRUE(job.client.SendMessageFile(spool.c_str(), nullptr, nullptr)) << job.message;
    EXPECT_TRUE(job.client.Disconnect());

    SmtpServer::Received got;
    ASSERT_TRUE(server->Message(server->MessageCount(), got));
    EXPECT_NE(got.json.find("\"mechanism\": \"LOGIN\""), std::string::npos) << got.json;
    EXPECT_NE(got.json.find("\"to\": [\"office@tavro.test\", \"audit@tavro.test\"]"), std::string::npos) << got.json;
    // What arrives is the message itself: the spool's doubled dots are
    // undone by the server, and the CR LF before the final dot ends the data.
    EXPECT_EQ(got.content, Unstuff(DataPart(spoolText)) + "\r\n");
    EXPECT_NE(got.content.find("\r\n.начинается с точки\r\n..две\r\n"), std::string::npos);

    // Progress: the spool's size, the bytes sent, the result, the texts.
    EXPECT_TRUE(ProgressLog::Has(kMsgCurrentCount, static_cast<int>(spoolText.size())));
    EXPECT_TRUE(ProgressLog::Has(kMsgCurrentLine, static_cast<int>(spoolText.size())));
    EXPECT_TRUE(ProgressLog::Has(kMsgResult, 1));
    EXPECT_TRUE(ProgressLog::Has(kMsgTextChanged, 0));
    EXPECT_EQ(job.result, 1);
    EXPECT_EQ(job.currentCount, 0);
    EXPECT_EQ(job.currentLine, 0);
    EXPECT_STREQ(job.message, "Отправка сообщения завершена успешно");
    // Posting and calling back must go together: one callback for each posted message, none
    // skipped or doubled.
    EXPECT_EQ(job.callback.calls, static_cast<int>(ProgressLog::Posted().size()));
    EXPECT_EQ(job.callback.resultTarget, &job.result);
}

// Sends without a spool file of the test's own, to a port where PLAIN gets chosen. The recipient
// text takes commas and semicolons with or without spaces, and it replaces the message's To
// address in the envelope, as the third argument replaces the sender.
TEST_F(SmtpTest, DirectSendWithPlainAndRecipientText)
{
    auto message = PackageMessage();
    Job job;
    ASSERT_TRUE(job.client.Open(Host(server->plainOnlyPort).c_str(), kUser, kPassword, false)) << job.message;
    ASSERT_TRUE(job.client.SendMessage(*message, "a@x.test, b@x.test;c@x.test", "robot@tavro.test")) << job.message;
    SmtpServer::Received got;
    ASSERT_TRUE(server->Message(server->MessageCount(), got));
    EXPECT_NE(got.json.find("\"mechanism\": \"PLAIN\""), std::string::npos) << got.json;
    EXPECT_NE(got.json.find("\"from\": \"robot@tavro.test\""), std::string::npos) << got.json;
    EXPECT_NE(got.json.find("\"to\": [\"a@x.test\", \"b@x.test\", \"c@x.test\"]"), std::string::npos) << got.json;
    // The message is rendered a second time for comparison. The two renderings carry different
    // MIME boundaries, so both are swapped for "B" before comparing; the added CR LF is the one
    // before the final dot.
    const std::string expected = WireText(*message, dir + "/expected.eml");
    EXPECT_EQ(ReplaceAll(got.content, BoundaryOf(got.content), "B"),
              ReplaceAll(expected, BoundaryOf(expected), "B") + "\r\n");
    EXPECT_EQ(job.result, 1);
}

TEST_F(SmtpTest, ProtocolLogMasksCredentials)
{
    // The log goes to the current directory under a name made from the host, hence the move into
    // the test's directory and back. The inner block ends both clients before the file is read.
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    SetCurrentDirectoryA(dir.c_str());
    {
        // Both clients share one log, because the port is not part of its name. The refused PLAIN
        // attempt and the later LOGIN must both be found in it, so the second client may not
        // truncate what the first wrote.
        Job plain;
        EXPECT_FALSE(plain.client.Open(Host(server->plainOnlyPort).c_str(), kUser, "p@ss-PLAIN", true));
        Job logged;
        ASSERT_TRUE(logged.client.Open(Host(server->plainPort).c_str(), kUser, kPassword, true));
        EXPECT_STREQ(logged.client.GetLogFileName(), "127_0_0_1.log");
    }
    SetCurrentDirectoryA(cwd);
    const std::string log = ReadFile(dir + "/127_0_0_1.log");
    EXPECT_NE(log.find("EHLO COMPUTER"), std::string::npos);
    EXPECT_NE(log.find("AUTH PLAIN ***"), std::string::npos);
    EXPECT_NE(log.find("AUTH LOGIN"), std::string::npos);
    EXPECT_NE(log.find("\r\n***\r\n"), std::string::npos);
    // PLAIN and LOGIN send credentials in Base64, so looking for the clear words alone would miss
    // a leak; the encoded forms are searched for too.
    for (const char* secret : {"p@ss-PLAIN", "secret", "c2VjcmV0", "dXNlcg==", "AHVzZXIA"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

// The same spool is sent over STARTTLS and over SMTPS, and both must deliver the same content.
// Unlike the plain replay, the expected text has no extra CR LF at its end.
TEST_F(SmtpTest, TlsPortsCarryTheSameMessage)
{
    auto message = PackageMessage();
    const std::string spool = dir + "/message.eml";
    ASSERT_TRUE(WriteSpoolFile(spool.c_str(), *message, nullptr, nullptr,
                               kSpoolSenderFromMessage | kSpoolRecipientsFromMessage));
    const std::string expected = Unstuff(DataPart(ReadFile(spool)));
    for (const std::string& host : {Host(server->startTlsPort, "TLS#"), Host(server->smtpsPort)}) {
        Job job(true);
        ASSERT_TRUE(job.client.Open(host.c_str(), kUser, kPassword, false)) << host << ": " << job.client.GetLastText();
        ASSERT_TRUE(job.client.SendMessageFile(spool.c_str(), nullptr, nullptr)) << job.client.GetLastText();
        EXPECT_EQ(job.result, 1);
        SmtpServer::Received got;
        ASSERT_TRUE(server->Message(server->MessageCount(), got));
        // libcurl stuffs the dots itself: the content arrives with one dot
        // where the message has one, as over the plain port.
        EXPECT_EQ(got.content, expected) << host;
        EXPECT_NE(got.json.find("\"to\": [\"office@tavro.test\"]"), std::string::npos) << got.json;
    }
    // The direct send over TLS spools the message itself.
    Job direct(true);
    ASSERT_TRUE(direct.client.Open(Host(server->smtpsPort).c_str(), kUser, kPassword, false));
    ASSERT_TRUE(direct.client.SendMessage(*message, "x@y.test", nullptr));
    SmtpServer::Received got;
    ASSERT_TRUE(server->Message(server->MessageCount(), got));
    EXPECT_NE(got.json.find("\"to\": [\"x@y.test\"]"), std::string::npos) << got.json;
}

TEST_F(SmtpTest, TlsPeersAreVerified)
{
    // Without the test CA the server's certificate is refused ...
    Job strict(true);
    // Fresh options drop the test authority that Job had set. The refusal then also depends on no
    // authority being set for the process or in the environment.
    strict.client.SetTlsOptions(MailTlsOptions{});
    EXPECT_FALSE(strict.client.Open(Host(server->smtpsPort).c_str(), kUser, kPassword, false));
    EXPECT_EQ(strict.result, -1);
    EXPECT_STREQ(strict.message, "Ошибка соединения с почтовым сервером.");
    // ... unless checking is switched off for a self-signed server.
    Job trusting(true);
    MailTlsOptions off;
    off.verifyPeer = false;
    trusting.client.SetTlsOptions(off);
    EXPECT_TRUE(trusting.client.Open(Host(server->smtpsPort).c_str(), kUser, kPassword, false));
    // A wrong password fails the open.
    Job wrong(true);
    // This job keeps the test authority from its constructor, so the certificate passes and the
    // password is what makes the open fail.
    EXPECT_FALSE(wrong.client.Open(Host(server->smtpsPort).c_str(), kUser, "wrong", false));
}

// Clients whose options name no authority trust the process's authority
// setting (SetMailCaFile), else the environment's TAVRO_MAIL_CAFILE, else
// the system's certificates only.
TEST_F(SmtpTest, TlsAuthoritySettingOfTheProcess)
{
    // The last row proves the order of precedence: the environment names a file that does not
    // exist, so opening can succeed only if the process's setting is used. In the first row both
    // are empty, and an empty text counts as no setting.
    const struct {
        const char* what;
        std::string set;
        std::string environment;
        bool opens;
    } cases[] = {
        {"no setting", "", "", false},
        {"the process's setting", TestCertificates().caFile, "", true},
        {"the environment's", "", TestCertificates().caFile, true},
        {"the setting before the environment", TestCertificates().caFile, "/nonexistent/ca.pem", true},
    };
    for (const auto& c : cases) {
        SetMailCaFile(c.set.c_str());
        testsupport::CScopedEnvironment environment("TAVRO_MAIL_CAFILE", c.environment);
        Job job(true);
        // Without this the authority set by Job's constructor would apply, and the first row would
        // open as well.
        job.client.SetTlsOptions(MailTlsOptions{});
        EXPECT_EQ(job.client.Open(Host(server->smtpsPort).c_str(), kUser, kPassword, false), c.opens) << c.what;
        job.client.Disconnect();
    }
    // The setting belongs to the process and outlasts the test; left in place, it would let the
    // client with no authority in TlsPeersAreVerified connect.
    SetMailCaFile("");
}

// The TLS connection is driven by libcurl, so its log is masked apart from the plain client's and
// needs its own check. The "tls#" prefix becomes part of the file name, which keeps this log
// separate from the plain one for the same address.
TEST_F(SmtpTest, TlsLogMasksCredentials)
{
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    SetCurrentDirectoryA(dir.c_str());
    {
        Job job(true);
        ASSERT_TRUE(job.client.Open(Host(server->startTlsPort, "tls#").c_str(), kUser, kPassword, true));
        EXPECT_STREQ(job.client.GetLogFileName(), "tls_127_0_0_1.log");
    }
    SetCurrentDirectoryA(cwd);
    const std::string log = ReadFile(dir + "/tls_127_0_0_1.log");
    EXPECT_NE(log.find("STARTTLS"), std::string::npos) << log;
    EXPECT_NE(log.find("***"), std::string::npos) << log;
    for (const char* secret : {"secret", "c2VjcmV0", "AHMyIYPRs7KhncL7"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST(SmtpTls, UrlsAndBlankUsers)
{
    // The prefix is cut off in either letter case and gives the unencrypted scheme, since STARTTLS
    // upgrades later; without it the scheme is smtps or pop3s. Port 0 leaves the port out of the
    // URL. The flag is true before the third call, so the false after it shows that it is written
    // both ways, and a null flag is accepted.
    bool startTls = false;
    EXPECT_STREQ(MailTlsConnection::MakeUrl("tls#mail.test", 587, false, &startTls), "smtp://mail.test:587");
    EXPECT_TRUE(startTls);
    EXPECT_STREQ(MailTlsConnection::MakeUrl("TLS#mail.test", 0, true, &startTls), "pop3://mail.test");
    EXPECT_TRUE(startTls);
    EXPECT_STREQ(MailTlsConnection::MakeUrl("mail.test", 465, false, &startTls), "smtps://mail.test:465");
    EXPECT_FALSE(startTls);
    EXPECT_STREQ(MailTlsConnection::MakeUrl("mail.test", 995, true, nullptr), "pop3s://mail.test:995");

    // A blank user fails before any connection is made.
    MailPeer peer({"noauth"});
    const int port = peer.Port("noauth");
    int result = 0;
    SmtpClient client(true);
    client.SetProgressTargets(nullptr, nullptr, nullptr, &result);
    // A single space counts as blank. The calls below add an empty user and a null password, and
    // the peer's empty line list at the end shows that none of the three sent anything.
    EXPECT_FALSE(client.Open(Host(port).c_str(), " ", kPassword, false));
    EXPECT_EQ(result, -1);
    MailTlsConnection tls;
    EXPECT_FALSE(tls.OpenPop3("127.0.0.1", port, "", "x", ""));
    EXPECT_FALSE(tls.OpenSmtp("127.0.0.1", port, "user", nullptr, ""));
    EXPECT_TRUE(peer.Lines("noauth").empty());
}

// The port is dropped, and dots, slashes, backslashes, spaces and the "#" each become an
// underscore, while letters, digits and the hyphen stay. In the last example the seven characters
// before "etc" give seven underscores, so no path separator is left to lead out of the current
// directory.
TEST(SmtpHost, LogFileNames)
{
    EXPECT_STREQ(CMailClient::LogFileNameOf("mail.example.com:2525"), "mail_example_com.log");
    EXPECT_STREQ(CMailClient::LogFileNameOf("tls#Mail-1.test"), "tls_Mail-1_test.log");
    EXPECT_STREQ(CMailClient::LogFileNameOf("..\\..\\/etc/x y"), "_______etc_x_y.log");
}

// --- the scripted peer ---

struct PeerCase {
    // Names the peer's script and is also the key for its port and recorded lines. A suffix such
    // as "#blank" gives the same behaviour a second entry, so that its lines are not mixed with
    // another case's.
    const char* mode;
    const char* user;
    bool opens;
    int result;
    const char* status;
};

TEST(SmtpPeer, GreetingsAndAuthentication)
{
    // A failed greeting gives -1 and a failed authentication -2. With an empty user the plain
    // client skips authentication and opens, leaving the connection text as the last status; over
    // TLS a blank user is refused.
    const PeerCase cases[] = {
        {"greet554", kUser, false, -1, "Ошибка соединения с почтовым сервером."},
        {"noauth", kUser, false, -2, "Ошибка авторизации на почтовом сервере."},
        {"noauth#blank", "", true, 0, "Установка соединения с почтовым сервером."},
        {"digest", kUser, false, -2, "Ошибка авторизации на почтовом сервере."},
        {"cram", kUser, true, 0, "Авторизация на почтовом сервере прошла успешно."},
        {"longreply", kUser, true, 0, "Авторизация на почтовом сервере прошла успешно."},
        {"split", kUser, true, 0, "Авторизация на почтовом сервере прошла успешно."},
    };
    std::vector<std::string> modes;
    for (const PeerCase& c : cases)
        modes.push_back(c.mode);
    MailPeer peer(modes);
    for (const PeerCase& c : cases) {
        Job job;
        job.result = 0;
        EXPECT_EQ(job.client.Open(Host(peer.Port(c.mode)).c_str(), c.user, kPassword, false), c.opens) << c.mode;
        EXPECT_EQ(job.result, c.result) << c.mode;
        EXPECT_STREQ(job.message, c.status) << c.mode;
        if (c.opens) {
            // The next reply is read as itself, even after a long or split one.
            auto message = std::make_unique<CMimeMessage>();
            // The message has no recipient of its own, so the address has to come from the
            // SendMessage argument.
            message->SetSender("a@x.test");
            message->AddTextPart("hello", -1, 1, 0);
            EXPECT_TRUE(job.client.SendMessage(*message, "b@x.test", nullptr)) << c.mode << ": " << job.message;
        }
        job.client.Disconnect();
        const auto lines = peer.Lines(c.mode);
        // The first line is the greeting, the second names the mechanism and a third must follow
        // with the answer to the challenge. The size is asserted first so that the index stays
        // within the list.
        if (std::string(c.mode) == "cram") {
            ASSERT_GE(lines.size(), 3u);
            EXPECT_EQ(lines[1], "AUTH CRAM-MD5");
        }
        if (std::string(c.user).empty()) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines[0], "EHLO COMPUTER");
        }
    }
}

TEST(SmtpPeer, RefusalsAndSilences)
{
    auto message = std::make_unique<CMimeMessage>();
    message->SetSender("a@x.test");
    message->AddAddress(MimeAddressList::kTo, "b@x.test", nullptr, 0);
    message->AddAddress(MimeAddressList::kTo, "c@x.test", nullptr, 0);
    message->AddTextPart("hello", -1, 1, 0);
    const std::string spool = testsupport::TempDir() + "/m.eml";
    ASSERT_TRUE(WriteSpoolFile(spool.c_str(), *message, nullptr, nullptr, 3));

    // The direct flag selects SendMessage over the spool replay, because both paths must report a
    // refusal with the same code and text. With null texts the direct send takes sender and
    // recipients from the message.
    const struct {
        const char* mode;
        bool direct;
        int result;
        const char* status;
    } cases[] = {
        {"refuse-sender", false, -4, "Сервер отказался принять отправителя сообщения."},
        {"refuse-sender#2", true, -4, "Сервер отказался принять отправителя сообщения."},
        {"refuse-rcpt", false, -5, "Сервер отказался принять получателя сообщения."},
        {"refuse-rcpt#2", true, -5, "Сервер отказался принять получателя сообщения."},
        {"silent-data", false, -3,
         "Почтовый сервер вернул сообщение об ошибке: Истекло время ожидания ответа сервера."},
    };
    MailPeer peer({"refuse-sender", "refuse-sender#2", "refuse-rcpt", "refuse-rcpt#2", "silent-data", "silent-ehlo"});
    for (const auto& c : cases) {
        Job job;
        // A short timeout keeps the silent cases quick. It is set before Open so that it covers
        // the replies during connecting too.
        job.client.SetReplyTimeout(300);
        ASSERT_TRUE(job.client.Open(Host(peer.Port(c.mode)).c_str(), kUser, kPassword, false)) << c.mode;
        const bool sent = c.direct ? job.client.SendMessage(*message, nullptr, nullptr)
                                   : job.client.SendMessageFile(spool.c_str(), nullptr, nullptr);
        EXPECT_FALSE(sent) << c.mode;
        EXPECT_EQ(job.result, c.result) << c.mode;
        EXPECT_STREQ(job.message, c.status) << c.mode;
    }

    // A server that stops answering after its greeting: never a hang.
    Job job;
    job.client.SetReplyTimeout(300);
    EXPECT_FALSE(job.client.Open(Host(peer.Port("silent-ehlo")).c_str(), kUser, kPassword, false));
    EXPECT_STREQ(job.client.GetLastText(), "Истекло время ожидания ответа сервера.");
    // The connection and greeting had succeeded, so silence after them counts as a failed
    // authorization, -2, and not as a failed connection, -1.
    EXPECT_EQ(job.result, -2);

    // An unresolvable host.
    Job nowhere;
    // The .invalid domain is reserved and never resolves, so this needs no peer. The message
    // target gets the general text, while GetLastText keeps the detail with the host's name.
    EXPECT_FALSE(nowhere.client.Open("no-such-host.invalid", kUser, kPassword, false));
    EXPECT_EQ(nowhere.result, -1);
    EXPECT_STREQ(nowhere.message, "Ошибка соединения с почтовым сервером.");
    EXPECT_NE(std::string(nowhere.client.GetLastText()).find("Ошибка определения адреса хоста: no-such-host.invalid"),
              std::string::npos);
    // Sending on a closed client refuses without a report.
    EXPECT_FALSE(nowhere.client.SendMessageFile(spool.c_str(), nullptr, nullptr));
}
