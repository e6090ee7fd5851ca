// The POP3 client against dovecot on loopback (plain with STLS, and POP3S)
// with a Maildir built by Python's email package, and against a scripted
// peer for refusals and silences.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/odbc/database.h"
#include "core/value/evalvalue.h"
#include "exchange/pop3client.h"
#include "mail_test_util.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/fileapi.h"
#include "script/evaluate.h"
#include "support/mail_servers.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

using namespace mailtest;
namespace fs = std::filesystem;

namespace {

// A receiving job: targets, owner and the client.
struct Receiver {
    // The counters start at -1, a value the client's own counting does not need, so a later 0
    // shows that the client wrote it.
    int objectCount = -1;
    int currentObject = -1;
    int currentCount = -1;
    int currentLine = -1;
    int result = 0;
    CString message;
    // Declared after the fields it reports into, so it is destroyed before them and its pointers
    // stay valid for its whole life.
    Pop3Client client;

    explicit Receiver(bool tls = false) : client(tls)
    {
        // The client gets the addresses of this object's own fields, so a Receiver must stay where
        // it was built: a copy would go on reporting into the first one.
        client.SetProgressTargets(&objectCount, &currentObject, &currentCount, &currentLine, &message, &result);
        client.SetOwner(reinterpret_cast<HWND>(0x20), 3);
        MailTlsOptions options;
        options.caFile = TestCertificates().caFile.c_str();
        client.SetTlsOptions(options);
    }
};

// Builds one record of the filter table. The folder comes in as UTF-8 and is turned into code page
// 1251, the form the client takes file names in; address, name and subject are passed on as they
// are. In the tests an empty field matches anything, '%' stands for any text and case is ignored.
Pop3MessageFilter Filter(const char* address, const char* name, const char* subject, const std::string& folder,
                         int32_t flags)
{
    Pop3MessageFilter f;
    f.senderAddress = address;
    f.senderName = name;
    f.subject = subject;
    f.folder = Utf8ToCp1251(folder).c_str();
    f.flags = flags;
    return f;
}

// A file name of the system (code page 1251) as the kernel sees it.
std::string Native(const char* name)
{
    return Cp1251ToUtf8(name);
}

std::string Host(int port, const char* prefix = "")
{
    return std::string(prefix) + "127.0.0.1:" + std::to_string(port);
}

class Pop3Test : public ::testing::Test {
protected:
    // One server serves the whole suite, so its mailbox and log outlive a single test; SetUp has
    // to empty the mailbox.
    static void SetUpTestSuite() { server = new Pop3Server(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        // Installed before each test and taken out again in TearDown, so that progress posted
        // later does not reach this log.
        ProgressLog::Install();
        // A fresh mailbox for each test: the messages and dovecot's index.
        for (const auto& entry : fs::recursive_directory_iterator(server->Maildir()))
            if (entry.is_regular_file())
                fs::remove(entry.path());
        dir = testsupport::TempDir();
    }
    void TearDown() override { SetProgressPoster(nullptr); }

    // Builds the named messages into the emptied mailbox. The names are separated by blanks, and
    // the message counts the tests expect follow from how many are given.
    void Fill(const std::string& names)
    {
        server->BuildMaildir(ReadFile(testsupport::SupportScript("build_maildir.py")), names);
    }

    // The attachments as they were before mailing lie in "originals" beside the Maildir, not
    // inside it, so emptying the mailbox leaves them alone.
    std::string Original(const char* name) const
    {
        return ReadFile(fs::path(server->Maildir()).parent_path().string() + "/originals/" + Native(name));
    }

    // Creates a folder under the test's own one and returns its UTF-8 path, which Filter converts
    // and the checks open directly.
    std::string Folder(const char* name) const
    {
        const std::string folder = dir + "/" + name;
        fs::create_directories(folder);
        return folder;
    }

    static Pop3Server* server;
    std::string dir;
};

Pop3Server* Pop3Test::server = nullptr;

}  // namespace

TEST_F(Pop3Test, FiltersSaveAndDeleteOverThePlainPort)
{
    Fill("package report uu script sql bad");
    const std::string a = Folder("a"), b = Folder("b"), c = Folder("c");
    // The records are tried against six messages. The first three take package, report and uu, and
    // only uu is also deleted. The record with flags 0 ends the table, so script, sql and bad
    // match nothing, although the last record would fit them all.
    const std::vector<Pop3MessageFilter> filters = {
        Filter("IVAN@branch.test", "", "", a, kPopPlainName),
        Filter("office@head.test", "", "", b, kPopPlainName),
        Filter("", "Robot, the", "%uu%", c, kPopPlainName | kPopDelete),
        Filter("", "", "", "", 0),
        Filter("", "", "", dir, kPopPlainName),  // after the end of the table
    };
    Receiver job;
    ASSERT_TRUE(job.client.Open(Host(server->pop3Port).c_str(), kUser, kPassword, false)) << job.message;
    ASSERT_TRUE(job.client.ReceiveMessages(filters)) << job.message;
    // POP3 carries out deletions only when the session is quit, so this has to come before the
    // messages left on the server are counted.
    EXPECT_TRUE(job.client.Quit());

    EXPECT_TRUE(ProgressLog::Has(kMsgObjectCount, 6));
    EXPECT_TRUE(ProgressLog::Has(kMsgCurrentObject, 6));
    EXPECT_EQ(job.result, 1);
    // The count was announced as 6 during the walk and is set back to 0 at its end, so the field
    // does not keep the total.
    EXPECT_EQ(job.objectCount, 0);
    EXPECT_STREQ(job.message, "Список сообщений обработан. Успешно принято 3 сообщения. С ошибками 0");
    EXPECT_EQ(job.client.GetReceivedCount(), 3);
    EXPECT_EQ(server->MessageCount(), 5);
    // Waits because the server writes its closing line on its own time, after the client's QUIT.
    // It shows three messages fetched; the next check shows one of six deleted.
    EXPECT_TRUE(server->WaitForLog("retr=3/")) << server->Log();
    EXPECT_NE(server->Log().find("del=1/6"), std::string::npos) << server->Log();

    // The package: its koi8-r names (an encoded word and RFC 2231) in code
    // page 1251, the files as they were, the text after the separator block.
    EXPECT_TRUE(SameBytes(ReadFile(a + "/" + Native("пакет.bz2")), Original("пакет.bz2")));
    EXPECT_TRUE(SameBytes(ReadFile(a + "/" + Native("опись.txt")), Original("опись.txt")));
    const std::string text = ReadFile(a + "/127_0_0_1.txt");
    EXPECT_EQ(text,
              std::string("--------------------------------------------------------\r\nИван Петров<ivan@branch.test> "
                          "Пакет обмена 001\r\n--------------------------------------------------------\r\n"
                          "Данные для загрузки.\r\nСтрока вторая.\r\n"));
    // The report: the alternative's text (its dot unstuffed) and HTML, and
    // the embedded message's attachment.
    const std::string report = ReadFile(b + "/127_0_0_1.txt");
    EXPECT_NE(report.find("office@head.test> Отчёт за март"), std::string::npos) << report;
    // A line that begins with a dot travels with a second one in front, and the client must take
    // exactly one away: "..." arrives as four dots and is saved as three.
    EXPECT_NE(report.find("Итоги месяца.\r\n.Точка в начале строки.\r\n...\r\n"), std::string::npos) << report;
    EXPECT_NE(ReadFile(b + "/127_0_0_1.html").find("<p>Итоги месяца</p>"), std::string::npos);
    EXPECT_TRUE(SameBytes(ReadFile(b + "/inner.dat"), Original("inner.dat")));
    EXPECT_TRUE(SameBytes(ReadFile(c + "/data.bin"), Original("data.bin")));
    // The record after the end of the table points at dir itself, so a text file there would mean
    // that it had been used.
    EXPECT_FALSE(fs::exists(dir + "/127_0_0_1.txt"));
}

TEST_F(Pop3Test, PartsRunAsScriptsAndSql)
{
    Fill("script sql bad");
    testsupport::UseTestOdbcIni();
    CDatabase database;
    ASSERT_TRUE(database.OpenEx(testsupport::PgConnect().c_str()));
    // Removes the table of an earlier run, so that the row found below can only come from the
    // mailed SQL.
    database.ExecuteSQL("DROP TABLE IF EXISTS mailtest_sql");
    CEvaluate evaluator;
    const std::string scripts = Folder("scripts");
    // The first record both runs the script and saves it, the second runs the SQL and needs no
    // folder, and the third catches the message that cannot be processed.
    const std::vector<Pop3MessageFilter> filters = {
        Filter("robot@head.test", "", "run script", scripts, kPopRunScript | kPopPlainName),
        Filter("", "robot", "RUN SQL", "", kPopRunSql),
        Filter("", "", "bad%", dir, kPopPlainName),
    };
    Receiver job;
    job.client.SetEvaluator(&evaluator);
    job.client.SetDatabase(&database);
    ASSERT_TRUE(job.client.Open(Host(server->pop3Port).c_str(), kUser, kPassword, false));
    // A message that fails does not stop the walk or make it answer false; it is counted in the
    // closing text and its -3 is posted as progress.
    ASSERT_TRUE(job.client.ReceiveMessages(filters));
    EXPECT_STREQ(job.message, "Список сообщений обработан. Успешно принято 2 сообщения. С ошибками 1");
    EXPECT_TRUE(ProgressLog::Has(kMsgResult, -3));
    // None of the records has the delete flag, so all three messages stay, the failed one
    // included.
    EXPECT_EQ(server->MessageCount(), 3);

    CEvalValue value;
    // The script ran in the evaluator handed to the client, so its variable can be read from
    // outside afterwards: 40 + 2 gives 42.
    ASSERT_TRUE(evaluator.Evaluate("mailvar", &value));
    EXPECT_EQ(value.GetInt(), 42);
    // A connection of its own, so the row is seen as any other session would see it and not only
    // by the one that inserted it.
    testsupport::OdbcSession check(testsupport::PgConnect());
    const testsupport::QueryResult rows = check.Run("SELECT n FROM mailtest_sql");
    ASSERT_TRUE(rows.ok) << rows.error;
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0][0], "7");
    // A one-part message is saved up to its end, without the reply's final
    // dot line.
    EXPECT_EQ(ReadFile(scripts + "/127_0_0_1.txt").substr(ReadFile(scripts + "/127_0_0_1.txt").rfind("---\r\n") + 5),
              "mailvar = 40 + 2\r\n");
}

TEST_F(Pop3Test, NumberedNamesAndDeletionWithoutDownload)
{
    Fill("package report");
    const std::string a = Folder("a");
    // A file numbered 3 is already there, so the two fetched copies must become 4 and 5 and leave
    // this one as it was.
    WriteBytes(a + "/" + Native("пакет3.bz2"), "old");
    Receiver job;
    ASSERT_TRUE(job.client.Open(Host(server->pop3Port).c_str(), kUser, kPassword, false));
    // Two records match the package: it is fetched twice; flag 64 alone
    // neither downloads nor deletes.
    ASSERT_TRUE(job.client.ReceiveMessages({Filter("ivan@branch.test", "", "", a, kPopNumberedName),
                                            Filter("ivan@branch.test", "", "", a, kPopNumberedName),
                                            Filter("office@head.test", "", "", a, kPopNoDownload)}));
    // Two copies of the package and the report make 3: a match counts as received even when its
    // flags forbid the download, which is why the server's log shows only two fetched.
    EXPECT_EQ(job.client.GetReceivedCount(), 3);
    EXPECT_TRUE(SameBytes(ReadFile(a + "/" + Native("пакет4.bz2")), Original("пакет.bz2")));
    EXPECT_TRUE(SameBytes(ReadFile(a + "/" + Native("пакет5.bz2")), Original("пакет.bz2")));
    EXPECT_EQ(ReadFile(a + "/" + Native("пакет3.bz2")), "old");
    job.client.Quit();
    EXPECT_EQ(server->MessageCount(), 2);
    EXPECT_TRUE(server->WaitForLog("retr=2/"));

    // The mailbox cleaning job: every record with flags 68.
    Receiver cleaner;
    ASSERT_TRUE(cleaner.client.Open(Host(server->pop3Port).c_str(), kUser, kPassword, false));
    // Empty fields match all messages, and the flags 64 and 4 together delete without fetching:
    // the log shows 0 fetched and 2 of 2 deleted.
    ASSERT_TRUE(cleaner.client.ReceiveMessages({Filter("", "", "", "", kPopNoDownload | kPopDelete)}));
    cleaner.client.Quit();
    EXPECT_EQ(server->MessageCount(), 0);
    EXPECT_TRUE(server->WaitForLog("retr=0/0, del=2/2")) << server->Log();
}

TEST_F(Pop3Test, TlsPortsWalkTheSameMailbox)
{
    Fill("package uu");
    // The first address speaks TLS from the first byte on the POP3S port, the second starts plain
    // and switches over with STLS. Both must give the same files.
    for (const std::string& host : {Host(server->pop3sPort), Host(server->pop3Port, "tls#")}) {
        // The first three characters tell the two turns apart, "127" and "tls", so neither finds
        // the files of the other.
        const std::string folder = Folder(host.substr(0, 3).c_str());
        Receiver job(true);
        ASSERT_TRUE(job.client.Open(host.c_str(), kUser, kPassword, false)) << host << ": " << job.client.GetLastText();
        ASSERT_TRUE(job.client.ReceiveMessages({Filter("", "", "", folder, kPopPlainName)})) << job.message;
        EXPECT_EQ(job.client.GetReceivedCount(), 2) << job.message;
        EXPECT_TRUE(SameBytes(ReadFile(folder + "/" + Native("пакет.bz2")), Original("пакет.bz2"))) << host;
        EXPECT_TRUE(SameBytes(ReadFile(folder + "/data.bin"), Original("data.bin"))) << host;
        EXPECT_TRUE(fs::exists(folder + "/127_0_0_1.txt")) << host;
    }
    // A refused command ends libcurl's session (its QUIT makes the deletion
    // take effect and renumbers the messages): the walk stops there, with
    // libcurl's reason, and the next walk sees the mailbox as it is now.
    Receiver job(true);
    ASSERT_TRUE(job.client.Open(Host(server->pop3sPort).c_str(), kUser, kPassword, false));
    // Both records match message 1. The first fetches and deletes it, then the second asks for the
    // size of a message already marked deleted, which the server refuses. That gives one received,
    // one failed, and message 2 untouched.
    EXPECT_FALSE(job.client.ReceiveMessages(
        {Filter("", "", "", dir, kPopPlainName | kPopDelete), Filter("", "", "", dir, kPopPlainName)}));
    EXPECT_EQ(job.result, -4);
    EXPECT_STREQ(job.message, "Сервер вернул ошибку на запрос размера сообшения (Weird server reply).");
    EXPECT_EQ(job.client.GetReceivedCount(), 1);
    EXPECT_EQ(job.client.GetFailedCount(), 1);
    EXPECT_EQ(server->MessageCount(), 1);
    // The same client is used again without a new Open, and the message that was number 2 is now
    // the only one, so this walk receives and deletes it.
    ASSERT_TRUE(job.client.ReceiveMessages({Filter("", "", "", dir, kPopPlainName | kPopDelete)})) << job.message;
    EXPECT_EQ(job.client.GetReceivedCount(), 1);
    job.client.Quit();
    EXPECT_EQ(server->MessageCount(), 0);
}

TEST_F(Pop3Test, LoginFailuresAndProtocolLog)
{
    Fill("script");
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(sizeof cwd, cwd);
    // The protocol log is written into the current directory, so the test moves into its own
    // folder first and goes back before reading the log by its full path.
    SetCurrentDirectoryA(dir.c_str());
    {
        // The last argument of Open turns the protocol log on. Both receivers talk to the same
        // host and so write to the same log file, and the block ends them before it is read.
        Receiver tls(true);
        EXPECT_TRUE(tls.client.Open(Host(server->pop3sPort).c_str(), kUser, kPassword, true));
        EXPECT_TRUE(tls.client.ReceiveMessages({Filter("", "", "", "", kPopRunScript)}));
        // Last: dovecot makes the next login from this address wait after a
        // refused one.
        Receiver wrong;
        // A refused login makes Open itself answer false with result -2, and the server's own
        // reply is put into the message.
        EXPECT_FALSE(wrong.client.Open(Host(server->pop3Port).c_str(), kUser, "wrong-pw", true));
        EXPECT_EQ(wrong.result, -2);
        EXPECT_NE(std::string(wrong.message).find("Ошибка авторизации на почтовом сервере (-ERR"), std::string::npos)
            << wrong.message;
    }
    SetCurrentDirectoryA(cwd);
    const std::string log = ReadFile(dir + "/127_0_0_1.log");
    // The command stays visible in the log but its argument is masked. The checks after it make
    // sure that no password, accepted or refused, stands elsewhere in the text.
    EXPECT_NE(log.find("PASS ***"), std::string::npos) << log;
    EXPECT_EQ(log.find("wrong-pw"), std::string::npos);
    EXPECT_NE(log.find("Обработка сообщения 1 из 1. От Robot. Тема run script"), std::string::npos) << log;
    for (const char* secret : {"secret", "c2VjcmV0", "AHMyIYPRs7KhncL7", "dXNlcgBzZWNyZXQ"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST(Pop3Peer, RefusalsSilencesAndSplitReplies)
{
    // Each name is one scripted behaviour with a port of its own, so the cases below do not
    // disturb each other.
    MailPeer peer({"pop-refuse-top3", "pop-silent-list", "pop-split"});
    const std::string dir = testsupport::TempDir();
    {
        Receiver job;
        // The peer refuses the header of message 3, so the first two are already received when the
        // walk breaks off. Their count is kept although the call answers false.
        ASSERT_TRUE(job.client.Open(Host(peer.Port("pop-refuse-top3")).c_str(), kUser, kPassword, false));
        EXPECT_FALSE(job.client.ReceiveMessages({Filter("", "", "", dir, kPopPlainName)}));
        EXPECT_EQ(job.result, -4);
        EXPECT_STREQ(job.message, "Сервер вернул ошибку на запрос заголовка сообщения № 3 (-ERR not today).");
        EXPECT_EQ(job.client.GetReceivedCount(), 2);
    }
    {
        Receiver job;
        // A short reply timeout, set before the connection is opened, so that the silent peer ends
        // the walk quickly. Silence gives the same result as a refusal, -4, and only the text
        // differs.
        job.client.SetReplyTimeout(300);
        ASSERT_TRUE(job.client.Open(Host(peer.Port("pop-silent-list")).c_str(), kUser, kPassword, false));
        EXPECT_FALSE(job.client.ReceiveMessages({Filter("", "", "", dir, kPopPlainName)}));
        EXPECT_STREQ(job.client.GetLastText(), "Связь с сервером была прервана.");
        EXPECT_EQ(job.result, -4);
    }
    {
        // Replies that arrive a few bytes at a time; a table whose first
        // record has flags 0 fetches nothing. A part without a content type
        // goes to the host-named file without an extension.
        const std::string split = testsupport::TempDir();
        Receiver job;
        ASSERT_TRUE(job.client.Open(Host(peer.Port("pop-split")).c_str(), kUser, kPassword, false)) << job.message;
        ASSERT_TRUE(
            job.client.ReceiveMessages({Filter("", "", "", split, 0), Filter("", "", "", split, kPopPlainName)}));
        // A table that ends at its first record is no error: the walk answers true with 0 received
        // and 0 failed, and the session stays usable for the next call.
        EXPECT_STREQ(job.message, "Список сообщений обработан. Успешно принято 0 сообщений. С ошибками 0");
        ASSERT_TRUE(job.client.ReceiveMessages({Filter("sender2@x", "", "", split, kPopPlainName)}));
        EXPECT_STREQ(job.message, "Список сообщений обработан. Успешно принято 1 сообщение. С ошибками 0");
        const std::string saved = ReadFile(split + "/127_0_0_1");
        // The separator block ends with "---" and CR LF, five characters, so the text behind its
        // last occurrence is the message body alone.
        EXPECT_EQ(saved.substr(saved.rfind("---\r\n") + 5), "body 2\r\n");
    }
}
