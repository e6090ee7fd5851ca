// Node files by mail and FTP: TOP's outgoing service mails every ready file
// (aiosmtpd) and uploads it (pyftpdlib); DESK's incoming service reads the
// mail from dovecot's POP3 server and the FTP folder into its node folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "core/python_peer.h"
#include "node_test_util.h"
#include "service/nodes/nodepacket.h"
#include "service/nodes/rmkserver.h"
#include "support/mail_servers.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

using nodetest::Exists;
using nodetest::Sql;
using nodetest::WaitFor;

namespace {

// Runs node servers against local mail, POP3 and FTP servers and follows node files from one
// node's folder to another's. One SMTP server is shared by the suite, while SetUp gives each test
// new folders, an FTP server and empty exchange tables. A test inserts node and service rows,
// saves packets in the sending folder, starts a server with Start and polls with WaitFor for a
// suffix, a message count or a log line. It then resets the server, so that files and logs are
// compared after it has ended.
class NodeDelivery : public ::testing::Test {
protected:
    static void SetUpTestSuite() { smtp = new mailtest::SmtpServer(); }
    static void TearDownTestSuite()
    {
        delete smtp;
        // With the pointer cleared, a late use meets null and not the freed server; a repeated run
        // fills it again in SetUpTestSuite.
        smtp = nullptr;
    }
    void SetUp() override
    {
        testsupport::UseTestOdbcIni();
        m_top = testsupport::TempDir() + "/";
        m_desk = testsupport::TempDir() + "/";
        m_ftpRoot = testsupport::TempDir();
        std::string error;
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its FTP
        // server.
        ASSERT_TRUE(m_ftp.StartScript("ftp_server.py", {"--root", m_ftpRoot, "--glob"}, &error)) << error;
        // The folders are new for each test but the database is shared: rows left here would give
        // the next server peers and services of another test.
        Sql("DELETE FROM sprexchangenodes; DELETE FROM sprexchangeservice;");
    }
    // Runs one node on its own folder, which must end with a slash because the log path is folder
    // + "node.log". The caller owns the server and ends it with reset(). A failed start is
    // reported but the server is still returned, so the test goes on to its waits.
    std::unique_ptr<CTRMKServer> Start(const std::string& folder, const char* code, int32_t deliveryInterval)
    {
        auto server = std::make_unique<CTRMKServer>();
        server->m_connect = testsupport::PgServiceConnect().c_str();
        server->Configure((folder + "node.log").c_str(), 3600, deliveryInterval, code, folder.c_str(), false);
        EXPECT_TRUE(server->Start(0));
        return server;
    }
    // The extra texts are pasted in unchanged, so each must begin with a comma and both must list
    // the same number of items, or both be empty. With ", f_delete" and ", 1" the statement ends
    // in "'secret', 1)". The tests use type 1 for mail and 2 for FTP, direction 1 for outgoing and
    // 2 for incoming.
    std::string Row(const char* code, int type, int direction, int port, const std::string& extraColumns,
                    const std::string& extraValues)
    {
        return "INSERT INTO sprexchangeservice (code, service_type, direction, host, port, username, password" +
               extraColumns + ") VALUES ('" + code + "', " + std::to_string(type) + ", " + std::to_string(direction) +
               ", '127.0.0.1', '" + std::to_string(port) + "', '" + (type == 1 ? "user" : "tester") + "', 'secret'" +
               extraValues + ")";
    }

    static mailtest::SmtpServer* smtp;
    std::string m_top;
    std::string m_desk;
    std::string m_ftpRoot;
    testsupport::CTestServer m_ftp;
};

mailtest::SmtpServer* NodeDelivery::smtp = nullptr;

TEST_F(NodeDelivery, ReadyFilesGoByMailAndFtpAndArriveAtTheOtherNode)
{
    // The sender's row names the outgoing service, while the mail address and subject come from
    // the receiver's row.
    Sql("INSERT INTO sprexchangenodes (code, hlevel, exservice_out, exservice_in, email, subject) VALUES "
        "('0001', 1, 'OUT', '', '', ''), ('0002', 2, '', 'IN', 'desk@shop.test', 'Данные для 0002')");
    // Two rows under one code mean that a file has to go both ways. The service subject differs
    // from the one in the node row, so the mail check below shows that the node's subject is used.
    Sql(Row("OUT", 1, 1, smtp->plainPort, ", sender, sendername, subject", ", 'top@shop.test', 'Офис', 'Тема службы'"));
    Sql(Row("OUT", 2, 1, m_ftp.Port(), ", ftpdir", ", ''"));
    // More than 65535 bytes, so a length kept in 16 bits would show in the sizes below.
    const std::string data(70000, 'n');
    const CTRMKPacket packet(kNodeData, "0001", static_cast<int32_t>(data.size()), data.data());
    const std::string name = "0001_0002_20240303140509.dex";
    ASSERT_TRUE(packet.SaveToFile((m_top + name).c_str()));
    // Earlier tests may have left messages in the shared server; with 3 there already, this test's
    // mail is number 4.
    const int before = smtp->MessageCount();

    auto top = Start(m_top, "0001", 3600);
    // The suffix has to wait for both ways: the uploaded copy is compared below without another
    // wait.
    ASSERT_TRUE(WaitFor([&] { return Exists(m_top + name + ".sended_email"); }))
        << testsupport::ReadFileBytes(m_top + "node.log");
    top.reset();
    EXPECT_EQ(testsupport::ReadFileBytes(m_ftpRoot + "/" + name),
              testsupport::ReadFileBytes(m_top + name + ".sended_email"));
    mailtest::SmtpServer::Received mail;
    ASSERT_TRUE(smtp->Message(before + 1, mail));
    // Python's own MIME parser reads the mail, so the sender's encoding is not judged by its own
    // code. The answer is in cp1251 because it is compared byte by byte with the Cyrillic
    // literals.
    const std::string script = R"(
import email, sys
from email import policy
msg = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=policy.default)
lines = [msg['To'] + ' | ' + msg['Subject']]
for part in msg.walk():
    if part.get_content_maintype() == 'multipart':
        continue
    name = part.get_filename()
    if name:
        lines.append('file %s %d' % (name, len(part.get_payload(decode=True))))
    else:
        lines.append('text ' + part.get_content().strip())
sys.stdout.buffer.write(('\n'.join(lines) + '\n').encode('cp1251'))
)";
    std::string output;
    ASSERT_TRUE(python_peer::Run(script, mail.content, output)) << output;
    EXPECT_NE(output.find("desk@shop.test | Данные для 0002"), std::string::npos) << output;
    EXPECT_NE(output.find("text Exchange data"), std::string::npos) << output;
    // The whole packet is attached, header included: 56 + 70000 = 70056 bytes.
    EXPECT_NE(output.find("file " + name + " " + std::to_string(56 + data.size())), std::string::npos) << output;
    const std::string sent = testsupport::ReadFileBytes(m_top + "node.log");
    EXPECT_NE(sent.find("Отправка файла способом доставки 0001 => 0002. Файл " + m_top + name + " успешно отправлен"),
              std::string::npos);

    // DESK fetches: the message from its mailbox, and a file from the FTP
    // folder (deleted there afterwards).
    mailtest::Pop3Server pop3;
    const std::string eml = testsupport::TempDir() + "/mail.eml";
    testsupport::WriteFileBytes(eml, mail.content);
    // The script gets its paths as lines of an argument file: first the mailbox, then the message
    // given as the extra text.
    pop3.BuildMaildir(R"(
import mailbox, sys
lines = open(sys.argv[1]).read().split('\n')
mailbox.Maildir(lines[0], create=False).add(open(lines[1], 'rb').read())
)",
                      eml);
    ASSERT_EQ(pop3.MessageCount(), 1);
    testsupport::WriteFileBytes(m_ftpRoot + "/0001_0002_20240303150000.dex", "by ftp");
    // Both incoming rows set f_delete, which is why the mailbox must end empty and the FTP file
    // must vanish.
    Sql(Row("IN", 1, 2, pop3.pop3Port, ", f_delete, f_unique", ", 1, 0"));
    Sql(Row("IN", 2, 2, m_ftp.Port(), ", filenametemplate, f_delete", ", '*.dex', 1"));
    auto desk = Start(m_desk, "0002", 3600);
    // A received file is loaded at once: it may already bear ".loaded", or
    // ".load_error" when it holds no node data (the FTP file here).
    auto arrived = [&](const std::string& file) {
        // The plain name is tried first, so a file renamed during the loop is still found under a
        // suffix tried later.
        for (const char* suffix : {"", ".loaded", ".load_error"})
            if (Exists(m_desk + file + suffix))
                return m_desk + file + suffix;
        return std::string();
    };
    EXPECT_TRUE(WaitFor([&] { return !arrived("0001_0002_20240303150000.dex").empty(); }))
        << testsupport::ReadFileBytes(m_desk + "node.log");
    EXPECT_TRUE(WaitFor([&] { return !Exists(m_ftpRoot + "/0001_0002_20240303150000.dex"); }));
    EXPECT_TRUE(WaitFor([&] { return !arrived(name).empty(); }));
    desk.reset();
    // The name is looked up again now that the server has ended, since the file may have been
    // renamed after the wait saw it.
    EXPECT_EQ(testsupport::ReadFileBytes(arrived(name)), testsupport::ReadFileBytes(m_top + name + ".sended_email"));
    EXPECT_EQ(pop3.MessageCount(), 0);
}

TEST_F(NodeDelivery, AFailedUploadKeepsTheFileAndAServiceWithoutRowsSendsNothing)
{
    // Node 0003 has no address, so its file fails by mail as well as by FTP, while the file for
    // 0002 fails by FTP alone.
    Sql("INSERT INTO sprexchangenodes (code, hlevel, exservice_out, email) VALUES "
        "('0001', 1, 'OUT', ''), ('0002', 2, '', 'desk@shop.test'), ('0003', 2, '', '')");
    Sql(Row("OUT", 1, 1, smtp->plainPort, ", sender", ", 'top@shop.test'"));
    Sql(Row("OUT", 2, 1, 1, "", ""));  // nobody listens on port 1
    const CTRMKPacket packet(kNodeData, "0001", 4, "data");
    ASSERT_TRUE(packet.SaveToFile((m_top + "0001_0002_1.dex").c_str()));
    ASSERT_TRUE(packet.SaveToFile((m_top + "0001_0003_1.dex").c_str()));
    const int before = smtp->MessageCount();
    // With an interval of 0 deliveries repeat. A second mail shows that the first did not mark the
    // file as delivered, as the FTP row had failed.
    auto top = Start(m_top, "0001", 0);
    // Mailed at every full delivery, never counted as delivered.
    EXPECT_TRUE(WaitFor([&] { return smtp->MessageCount() >= before + 2; }));
    top.reset();
    EXPECT_TRUE(Exists(m_top + "0001_0002_1.dex"));
    EXPECT_TRUE(Exists(m_top + "0001_0003_1.dex"));
    const std::string log = testsupport::ReadFileBytes(m_top + "node.log");
    EXPECT_NE(log.find("Доставка данных OUT: не удалось установить соединение с FTP сервером."), std::string::npos)
        << log;
    EXPECT_NE(log.find("Доставка данных OUT: не указан email получателя"), std::string::npos);

    // A service code without rows: nothing sent, the files stay.
    Sql("UPDATE sprexchangenodes SET exservice_out = 'NONE' WHERE code = '0001'");
    // The folder and its log are used again; the code NONE in the awaited line tells this run from
    // the one before.
    top = Start(m_top, "0001", 3600);
    EXPECT_TRUE(WaitFor([&] {
        return testsupport::ReadFileBytes(m_top + "node.log")
                   .find("Доставка данных NONE: нет строк способа доставки") != std::string::npos;
    }));
    top.reset();
    EXPECT_TRUE(Exists(m_top + "0001_0002_1.dex"));
}

TEST_F(NodeDelivery, ApostrophesInServiceTextsStayInsideTheirLiterals)
{
    // The stored code is O'UT. The server reads it back and looks up the service rows by it, so
    // the apostrophe has to be doubled again or the literal would end after the O.
    Sql("INSERT INTO sprexchangenodes (code, hlevel, exservice_out) VALUES ('0001', 1, 'O''UT'), ('0002', 2, '')");
    Sql("INSERT INTO sprexchangeservice (code, service_type, direction, host, port, username, password) VALUES "
        "('O''UT', 2, 1, '127.0.0.1', '" +
        std::to_string(m_ftp.Port()) + "', 'tester', 'secret')");
    const CTRMKPacket packet(kNodeData, "0001", 4, "data");
    ASSERT_TRUE(packet.SaveToFile((m_top + "0001_0002_1.dex").c_str()));
    auto top = Start(m_top, "0001", 3600);
    EXPECT_TRUE(WaitFor([&] { return Exists(m_top + "0001_0002_1.dex.sended_email"); }))
        << testsupport::ReadFileBytes(m_top + "node.log");
    EXPECT_TRUE(Exists(m_ftpRoot + "/0001_0002_1.dex"));
}

}  // namespace
