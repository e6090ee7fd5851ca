// Delivery of one packed package by the branch's outgoing service, on the
// PostgreSQL test cluster with the loopback SMTP and FTP servers: mail sent
// at once in up to repeatecount attempts, FTP into the service's folder
// under the package's base name, and every failure answered with false.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "exchange/packagedelivery.h"
#include "exchange_test_util.h"
#include "support/mail_servers.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

using exchangetest::ExchangeDatabases;

namespace {

class PackageDelivery : public ExchangeDatabases {
protected:
    static void SetUpTestSuite() { smtp = new mailtest::SmtpServer(); }
    static void TearDownTestSuite()
    {
        delete smtp;
        smtp = nullptr;
    }
    void SetUp() override
    {
        ExchangeDatabases::SetUp();
        if (HasFatalFailure())
            return;
        m_ftpRoot = testsupport::TempDir();
        std::string error;
        ASSERT_EQ(testsupport::RunCommand("mkdir -p '" + m_ftpRoot + "/in'", nullptr), 0);
        ASSERT_TRUE(m_ftp.StartScript("ftp_server.py", {"--root", m_ftpRoot, "--glob"}, &error)) << error;
        Sql(*m_headSql, "DELETE FROM sprexchangeservice");
        m_package = Path("ho_b1_0001.zip");
        exchangetest::WriteAll(m_package, "packed package bytes");
    }
    // A service row of direction 1 named code, and B1 pointed at it.
    void Service(const std::string& code, int type, int port, const std::string& extra = "",
                 const std::string& extraValues = "")
    {
        std::string quoted = code;
        for (size_t at = quoted.find('\''); at != std::string::npos; at = quoted.find('\'', at + 2))
            quoted.insert(at, "'");
        Sql(*m_headSql, "INSERT INTO sprexchangeservice (code, service_type, direction, host, port, username, "
                        "password, subject, sender, sendername, recipient, ftpdir" +
                            extra + ") VALUES ('" + quoted + "', " + std::to_string(type) + ", 1, '127.0.0.1', '" +
                            std::to_string(port) + "', '" + (type == 1 ? mailtest::kUser : "tester") +
                            "', 'secret', 'Пакет обмена', 'ho@example.org', 'Центральный офис', "
                            "'b1@example.org', 'in'" +
                            extraValues + ")");
        Sql(*m_headSql, "UPDATE sprbranch SET exchangeservice_out = '" + quoted + "' WHERE code = 'B1'");
    }
    // Delivers with a temporary folder of its own: the mail spool must not
    // stay there.
    bool Deliver(bool sendNow = true)
    {
        m_message.Empty();
        m_result = 0;
        const std::string temp = testsupport::TempDir();
        testsupport::CScopedEnvironment tmp("TMPDIR", temp);
        const bool delivered = DeliverOne(sendNow);
        EXPECT_EQ(testsupport::CommandOutput("ls -A '" + temp + "'"), "") << "left in the temporary folder";
        return delivered;
    }
    bool DeliverOne(bool sendNow)
    {
        return DeliverOutgoingPackage("B1", m_package.c_str(), sendNow, &m_head, nullptr,
                                      m_withCallback ? &RecordProgress : nullptr, 77, &m_count, &m_line, &m_message,
                                      &m_result, 1);
    }
    // What the run's progress callback was told: job id, message, integer,
    // the message text then.
    struct Heard {
        int jobId;
        unsigned message;
        intptr_t integer;
        std::string text;
    };
    static std::vector<Heard>& HeardProgress()
    {
        static std::vector<Heard> heard;
        return heard;
    }
    static void RecordProgress(int jobId, UINT message, int*, int*, int*, int*, CString* text, int*, intptr_t integer)
    {
        HeardProgress().push_back({jobId, message, integer, text ? text->GetText() : ""});
    }

    static mailtest::SmtpServer* smtp;
    testsupport::CTestServer m_ftp;
    std::string m_ftpRoot, m_package;
    CString m_message;
    int m_count = 0, m_line = 0, m_result = 0;
    bool m_withCallback = false;
};

mailtest::SmtpServer* PackageDelivery::smtp = nullptr;

// Without an outgoing service nothing is sent and the file stays.
TEST_F(PackageDelivery, BranchWithoutServiceLeavesTheFile)
{
    EXPECT_TRUE(Deliver());
    EXPECT_EQ(exchangetest::ReadAll(m_package), "packed package bytes");
}

// Send-now mail carries the fixed text and the package under its base name.
TEST_F(PackageDelivery, MailSentAtOnce)
{
    const int before = smtp->MessageCount();
    Service("S'1", 1, smtp->plainPort, ", repeatecount", ", 2");
    ASSERT_TRUE(Deliver()) << m_message.GetText();
    mailtest::SmtpServer::Received got;
    ASSERT_TRUE(smtp->Message(before + 1, got));
    EXPECT_NE(got.json.find("b1@example.org"), std::string::npos) << got.json;
    const std::string check = testsupport::CommandOutput(
        "python3 -c 'import sys,email; m=email.message_from_binary_file(sys.stdin.buffer); "
        "parts=[p for p in m.walk() if not p.is_multipart()]; "
        "sys.stdout.buffer.write(parts[0].get_payload(decode=True).strip() + b\"\\n\"); sys.stdout.flush(); "
        "print(parts[1].get_filename()); print(parts[1].get_payload(decode=True).decode())' <<'EOF_MAIL'\n" +
        got.content + "\nEOF_MAIL");
    EXPECT_EQ(check, "Данные для загрузки находятся в прикрепленном файле.\nho_b1_0001.zip\npacked package bytes\n");
}

// A mail sent at once tells the run's progress callback how it goes (a
// scheduled step's jobslist row follows it), with the run's job id and
// integer.
TEST_F(PackageDelivery, MailProgressReachesTheRunsCallback)
{
    Service("S2", 1, smtp->plainPort, ", repeatecount", ", 1");
    HeardProgress().clear();
    m_withCallback = true;
    ASSERT_TRUE(Deliver()) << m_message.GetText();
    ASSERT_FALSE(HeardProgress().empty());
    bool statusText = false;
    for (const Heard& h : HeardProgress()) {
        EXPECT_EQ(h.jobId, 1);
        EXPECT_EQ(h.integer, 77);
        statusText = statusText || (h.message == 1154 && !h.text.empty());
    }
    EXPECT_TRUE(statusText);
}

// Failures answer false: no attempt allowed, nothing listening, unknown
// type, the user's mail program, mail by job where no program installed
// a mail job starter.
TEST_F(PackageDelivery, FailuresAreNeverSuccess)
{
    struct Case {
        const char* name;
        int type;
        int port;
        std::string extra, values;
        bool sendNow;
    };
    const Case cases[] = {
        {"repeat count 0", 1, smtp->plainPort, ", repeatecount", ", 0", true},
        {"nothing listens", 1, testsupport::FreePort(), ", repeatecount", ", 2", true},
        {"unknown type", 3, smtp->plainPort, "", "", true},
        {"mail program", 1, smtp->plainPort, ", repeatecount, f_usemailclient", ", 1, 1", true},
        {"mail job", 1, smtp->plainPort, ", repeatecount", ", 1", false},
        {"ftp wrong folder", 2, m_ftp.Port(), ", localpath", ", ''", true},
    };
    const int before = smtp->MessageCount();
    int n = 0;
    for (const Case& c : cases) {
        const std::string code = "F" + std::to_string(++n);
        Service(code, c.type, c.port, c.extra, c.values);
        if (std::string(c.name) == "ftp wrong folder")
            Sql(*m_headSql, "UPDATE sprexchangeservice SET ftpdir = 'nosuchfolder' WHERE code = '" + code + "'");
        EXPECT_FALSE(Deliver(c.sendNow)) << c.name;
        EXPECT_FALSE(m_message.IsEmpty()) << c.name;
    }
    EXPECT_EQ(smtp->MessageCount(), before);
    EXPECT_EQ(testsupport::CommandOutput("ls '" + m_ftpRoot + "/in'"), "");
}

// FTP puts the package into the service's folder under its base name.
TEST_F(PackageDelivery, FtpUploadsUnderTheBaseName)
{
    Service("S2", 2, m_ftp.Port());
    ASSERT_TRUE(Deliver()) << m_message.GetText();
    EXPECT_EQ(exchangetest::ReadAll(m_ftpRoot + "/in/ho_b1_0001.zip"), "packed package bytes");
}

}  // namespace
