// The delivery job steps as a script calls them, on the PostgreSQL test
// cluster with the loopback SMTP, POP3 and FTP servers: targets and their
// selection conditions, mail with the body and the files attached, FTP
// uploads and downloads, and failures that are never reported as success.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "exchange/jobsteps.h"
#include "exchange_test_util.h"
#include "step_records.h"
#include "support/mail_servers.h"
#include "support/test_server.h"

using exchangetest::ExchangeDatabases;
using namespace steptest;

namespace {

// The steps answer with a text, not a code. Success is this exact sentence, and the failures
// tested below begin with "Ошибка".
constexpr char kDone[] = "Процесс(ы) доставки успешно завершен(ы).";

// Checks how a target text is split and which SQL condition it becomes, with no database needed.
// The marker EXCODE, or its Russian form, makes the list one of service codes; without it the list
// is of branch codes.
TEST(DeliveryTarget, ListsMarkersAndAddresses)
{
    struct Case {
        const char* text;
        bool codes;
        const char* list;
        const char* address;
    };
    // An address is taken only after its own marker and loses the blanks around it. In
    // "EXCODE:S1,S2" the list ends at the comma and S2 is dropped, whereas a list of branches
    // keeps its commas. A blank before EXCODE hides the marker, and the whole text is then a
    // branch list.
    const Case cases[] = {
        {"B1,B2", false, "B1,B2", ""},
        {"EXCODE:S1,ADDRESS: x@y ", true, "S1", "x@y"},
        {"СПОСОБДОСТАВКИ:S1,АДРЕС:x@y", true, "S1", "x@y"},
        {"EXCODE:S1,S2", true, "S1", ""},
        {" EXCODE:S1", false, " EXCODE:S1", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        const jobsteps::DeliveryTarget t = jobsteps::ParseDeliveryTarget(c.text);
        EXPECT_EQ(t.serviceCodes, c.codes) << c.text;
        EXPECT_STREQ(t.list, c.list) << c.text;
        EXPECT_STREQ(t.address, c.address) << c.text;
    }
    // An apostrophe of the target stays inside the literal.
    EXPECT_STREQ(jobsteps::DeliveryCondition(jobsteps::ParseDeliveryTarget("EXCODE:S'1"), true),
                 "CHARINDEX( code, 'S''1' ) > 0");
    // Branch codes lead to services through sprbranch; with false as the second argument the
    // column read is exchangeservice_in. CHARINDEX looks for the code inside the list, so the
    // codes may stand apart by commas or by blanks.
    EXPECT_STREQ(jobsteps::DeliveryCondition(jobsteps::ParseDeliveryTarget("B'1"), false),
                 "code IN (SELECT exchangeservice_in\tFROM sprbranch\tWHERE CHARINDEX( code, 'B''1') > 0 )");
}

// Gives every test its own FTP server, package file and job row, while one SMTP server lasts for
// the whole suite. A test adds service rows with Service, runs a step through Send or Deliver, and
// then compares the returned text and what arrived on the servers or in the local folder.
class DeliverySteps : public ExchangeDatabases {
protected:
    // Because the server outlives a test, its message count keeps growing; tests take the count
    // before a step and compare with that.
    static void SetUpTestSuite() { smtp = new mailtest::SmtpServer(); }
    static void TearDownTestSuite()
    {
        delete smtp;
        smtp = nullptr;
    }
    void SetUp() override
    {
        ExchangeDatabases::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function. Without this check the code
        // below would go on to use databases that may not be there.
        if (HasFatalFailure())
            return;
        m_ftpRoot = testsupport::TempDir();
        std::string error;
        // "in" is the folder the FTP services work in, "got" the local folder for received files.
        // Both must exist before a step runs.
        ASSERT_EQ(testsupport::RunCommand("mkdir -p '" + m_ftpRoot + "/in' '" + Path("got") + "'", nullptr), 0);
        ASSERT_TRUE(m_ftp.StartScript("ftp_server.py", {"--root", m_ftpRoot, "--glob"}, &error)) << error;
        // With jobslist emptied, the row inserted below is the only one, which lets the tests read
        // its columns without a WHERE.
        Sql(*m_headSql, "DELETE FROM sprexchangeservice; DELETE FROM jobslist; "
                        "INSERT INTO sprbranch (code) VALUES ('B2')");
        m_package = Path("ho_b1_0001.zip");
        exchangetest::WriteAll(m_package, "packed package bytes");
        // The steps take this row number as their first argument.
        m_row = std::stoi(One(*m_headSql, "INSERT INTO jobslist (code) VALUES ('EXCH') RETURNING identity_column"));
    }
    // Adds one service row. Type 1 is mail and 2 is FTP; direction 1 sends and 2 receives. The
    // values are pasted into the statement, so a code or folder passed here must hold no
    // apostrophe.
    void Service(const std::string& code, int type, int direction, int port, const std::string& folder = "in")
    {
        Sql(*m_headSql, "INSERT INTO sprexchangeservice (code, service_type, direction, host, port, username, "
                        "password, subject, sender, recipient, ftpdir, localpath, filenametemplate) VALUES ('" +
                            code + "', " + std::to_string(type) + ", " + std::to_string(direction) +
                            ", '127.0.0.1', '" + std::to_string(port) + "', '" +
                            (type == 1 ? mailtest::kUser : "tester") +
                            "', 'secret', 'Пакет', 'ho@example.org', 'b@example.org', '" + folder + "', '" +
                            Path("got") + "', '*.zip')");
    }
    // Calls the sending step with the full path of the package as its last argument; only the
    // target differs between tests.
    Outcome Send(const char* target)
    {
        return Call(&EV_EXCHANGESEND,
                    {Int(m_row), Text(target), Text(""), Text("Тело письма"), Logical(false), Text(m_package.c_str())},
                    m_head.GetHandle());
    }
    Outcome Deliver(const char* target)
    {
        return Call(&EV_EXCHANGEDELIVER, {Int(m_row), Text(target), Logical(false)}, m_head.GetHandle());
    }

    static mailtest::SmtpServer* smtp;
    testsupport::CTestServer m_ftp;
    std::string m_ftpRoot, m_package;
    int32_t m_row = 0;
};

mailtest::SmtpServer* DeliverySteps::smtp = nullptr;

TEST_F(DeliverySteps, MissingTargetsGiveTheirTexts)
{
    // Only the job row is passed. The absent target must give its own error text, not the success
    // text of a run that found nothing to do.
    EXPECT_EQ(Call(&EV_EXCHANGESEND, {Int(m_row)}, m_head.GetHandle()).result,
              "Ошибка. Необходимо указать код филиала получателя данных. Доставка данных отменена.");
    EXPECT_EQ(Call(&EV_EXCHANGEDELIVER, {Int(m_row), Int(7)}, m_head.GetHandle()).result,
              "Ошибка: Необходимо указать код филиала отправителя данных или код способа доставки. Доставка данных "
              "отменена.")
        << "a target of the wrong type is absent";
}

// A service code with an address sends to that address: the body from
// argument 4 and the file attached under its base name.
TEST_F(DeliverySteps, MailToTheGivenAddress)
{
    Service("S1", 1, 1, smtp->plainPort);
    for (const char* target : {"EXCODE:S1,ADDRESS:x@y", "СПОСОБДОСТАВКИ:S1,АДРЕС:x@y"}) {
        // Messages are numbered from 1, so the one sent next is before + 1.
        const int before = smtp->MessageCount();
        EXPECT_EQ(Send(target).result, kDone) << target;
        mailtest::SmtpServer::Received got;
        ASSERT_TRUE(smtp->Message(before + 1, got)) << target;
        // The address of the target replaces the recipient stored in the service row: the first
        // must occur in the record of the message, the second must not.
        EXPECT_NE(got.json.find("x@y"), std::string::npos) << got.json;
        EXPECT_EQ(got.json.find("b@example.org"), std::string::npos) << got.json;
        // Python's email module takes the message apart, independently of the code under test. The
        // first part that is not a multipart must be the body and the second the attachment. The
        // quoted EOF_MAIL keeps the shell from expanding anything in the message.
        const std::string check = testsupport::CommandOutput(
            "python3 -c 'import sys,email; m=email.message_from_binary_file(sys.stdin.buffer); "
            "parts=[p for p in m.walk() if not p.is_multipart()]; "
            "sys.stdout.buffer.write(parts[0].get_payload(decode=True).strip() + b\"\\n\"); sys.stdout.flush(); "
            "print(parts[1].get_filename())' <<'EOF_MAIL'\n" +
            got.content + "\nEOF_MAIL");
        EXPECT_EQ(check, "Тело письма\nho_b1_0001.zip\n");
    }
    // The progress columns of the job are back at zero once the step is done.
    EXPECT_EQ(One(*m_headSql, "SELECT concat_ws(',', total1, current1, total2, current2) FROM jobslist"), "0,0,0,0");
}

// Branch codes select the outgoing services of both branches; the FTP
// service gets the package in its folder.
TEST_F(DeliverySteps, BranchListSelectsTheirServices)
{
    Service("S1", 1, 1, smtp->plainPort);
    Service("S2", 2, 1, m_ftp.Port());
    // exchangeservice_out ties a branch to the service that carries its outgoing data: mail for
    // B1, FTP for B2.
    Sql(*m_headSql, "UPDATE sprbranch SET exchangeservice_out = 'S1' WHERE code = 'B1';"
                    "UPDATE sprbranch SET exchangeservice_out = 'S2' WHERE code = 'B2'");
    const int before = smtp->MessageCount();
    EXPECT_EQ(Send("B1,B2").result, kDone);
    // Exactly one more message: B1's service sends mail once, and B2's must not use mail at all.
    EXPECT_EQ(smtp->MessageCount(), before + 1);
    EXPECT_EQ(exchangetest::ReadAll(m_ftpRoot + "/in/ho_b1_0001.zip"), "packed package bytes");
    // An apostrophe in the target selects nothing and breaks nothing.
    EXPECT_EQ(Send("B1'; DELETE FROM sprbranch; --").result, kDone);
    // The B2 row from SetUp is still there, so the DELETE inside the target was treated as text
    // and not run.
    EXPECT_EQ(One(*m_headSql, "SELECT count(*) FROM sprbranch WHERE code = 'B2'"), "1");
}

TEST_F(DeliverySteps, FailuresAreNeverSuccess)
{
    // Nothing listens on a port from FreePort, so the connection fails. S2 below reaches a running
    // FTP server and fails later, at the folder, with a text of its own. Each target names one
    // code, so the rows added earlier do not take part.
    Service("S1", 1, 1, testsupport::FreePort());
    EXPECT_EQ(Send("EXCODE:S1").result, "Ошибка: не удалось установить соединение с почтовым сервером.");
    Service("S2", 2, 1, m_ftp.Port(), "nosuchfolder");
    EXPECT_EQ(Send("EXCODE:S2").result, "Ошибка: не удалось установить рабочий каталог на FTP сервере.");
    Service("S3", 2, 1, testsupport::FreePort());
    EXPECT_EQ(Send("EXCODE:S3").result, "Ошибка: не удалось установить соединение с FTP сервером.");
}

// Receiving by FTP downloads the matching files; a service whose folder
// is missing keeps its error even when a later service succeeds.
TEST_F(DeliverySteps, FtpReceiveKeepsTheFirstError)
{
    // The name fits the "*.zip" template that Service stores in the row.
    exchangetest::WriteAll(m_ftpRoot + "/in/b1_ho_0001.zip", "answer");
    Service("R1", 2, 2, m_ftp.Port());
    EXPECT_EQ(Deliver("EXCODE:R1").result, kDone);
    EXPECT_EQ(exchangetest::ReadAll(Path("got/b1_ho_0001.zip")), "answer");
    Service("R0", 2, 2, m_ftp.Port(), "nosuchfolder");
    // R1 has just succeeded alone, so the error can only come from R0. It must survive although
    // the other service in the list works.
    const Outcome o = Deliver("EXCODE:R0 R1");
    // rfind with position 0 tests for a prefix; the rest of the text is left open.
    EXPECT_EQ(o.result.rfind("Ошибка: ", 0), 0u) << o.result;
    EXPECT_NE(o.result, kDone);
}

// Receiving by POP3 from dovecot on loopback: the incoming mail service's
// sender filter saves the matching message's parts into its local folder,
// f_delete takes it off the server, and other mail stays.
class DeliveryByPop3 : public DeliverySteps {
protected:
    // This hides the base function of the same name, and GoogleTest calls just this one. The SMTP
    // server therefore has to be started explicitly here, and stopped in the matching function
    // below in the reverse order.
    static void SetUpTestSuite()
    {
        DeliverySteps::SetUpTestSuite();
        pop3 = new mailtest::Pop3Server();
    }
    static void TearDownTestSuite()
    {
        delete pop3;
        pop3 = nullptr;
        DeliverySteps::TearDownTestSuite();
    }
    void SetUp() override
    {
        DeliverySteps::SetUp();
        // The POP3 server is shared by the suite, so mail left by an earlier test is removed
        // first. Only regular files go; the Maildir's folders stay.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(pop3->Maildir()))
            if (entry.is_regular_file())
                std::filesystem::remove(entry.path());
    }
    // An incoming mail service of the loopback POP3 server.
    void MailIn(const std::string& code, const std::string& sender, const std::string& password, int remove)
    {
        // Type 1 with direction 2 is receiving by mail. The sender column acts as the filter for
        // messages, and remove becomes f_delete.
        Sql(*m_headSql, "INSERT INTO sprexchangeservice (code, service_type, direction, host, port, username, "
                        "password, sender, localpath, f_delete) VALUES ('" +
                            code + "', 1, 2, '127.0.0.1', '" + std::to_string(pop3->pop3Port) + "', '" +
                            mailtest::kUser + "', '" + password + "', '" + sender + "', '" + Path("got") + "', " +
                            std::to_string(remove) + ")");
    }
    // Counts what lies in the local folder without looking at names, which the tests do not fix.
    int Saved() const
    {
        int n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Path("got")))
            ++n;
        return n;
    }

    static mailtest::Pop3Server* pop3;
};

mailtest::Pop3Server* DeliveryByPop3::pop3 = nullptr;

TEST_F(DeliveryByPop3, FilteredMailIsSavedAndDeleted)
{
    pop3->BuildMaildir(mailtest::ReadFile(testsupport::SupportScript("build_maildir.py")), "report uu");
    MailIn("P1", "office@head.test", mailtest::kPassword, 1);
    EXPECT_EQ(Deliver("EXCODE:P1").result, kDone);
    EXPECT_GT(Saved(), 0) << "the report's parts are saved";
    EXPECT_EQ(pop3->MessageCount(), 1) << "the report went from the server, the other message stayed";
    EXPECT_EQ(One(*m_headSql, "SELECT concat_ws(',', total1, current1, total2, current2) FROM jobslist"), "0,0,0,0");

    // Without f_delete a matching message is saved and stays.
    Sql(*m_headSql, "DELETE FROM sprexchangeservice");
    MailIn("P2", "robot@head.test", mailtest::kPassword, 0);
    // The files saved through P1 are still in the folder, so growth is measured from here and not
    // from zero.
    const int before = Saved();
    EXPECT_EQ(Deliver("EXCODE:P2").result, kDone);
    EXPECT_GT(Saved(), before);
    EXPECT_EQ(pop3->MessageCount(), 1);
}

TEST_F(DeliveryByPop3, RefusedLoginIsNoSuccess)
{
    pop3->BuildMaildir(mailtest::ReadFile(testsupport::SupportScript("build_maildir.py")), "report");
    // f_delete is set on purpose: a message taken off the server despite the refused login would
    // show in the count below.
    MailIn("P1", "office@head.test", "wrong", 1);
    EXPECT_EQ(Deliver("EXCODE:P1").result, "Ошибка: не удалось установить соединение с почтовым сервером.");
    EXPECT_EQ(Saved(), 0);
    EXPECT_EQ(pop3->MessageCount(), 1);
}

}  // namespace
