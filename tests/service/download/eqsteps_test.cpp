// The register steps of a download job and the delivery of produced files:
// the recorded order of the discount, client and cashier actions, the
// delivery by FTP (every file must go up) and by SMTP (attachments read
// back with Python's email package, the spool removed), and the services
// that send nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../net/net_helpers.h"
#include "../host/host_test_util.h"
#include "core/odbc/database.h"
#include "service/download/eqjob.h"
#include "service/equipment/eqdevice.h"
#include "service/equipment/eqprofiles.h"
#include "shop_fixture.h"
#include "support/mail_servers.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace {

using dltest::SetAction;
using dltest::SqlText;
using hosttest::Query;
using hosttest::Value;

// Gives each listed action a script that inserts its own number into eqtrace. For 202 the script
// is QUERY('INSERT INTO eqtrace (action) VALUES (202)'), so a row appears only if the job really
// ran that action.
void TraceActions(std::initializer_list<int> actions)
{
    for (int a : actions)
        SetAction(a, "QUERY('INSERT INTO eqtrace (action) VALUES (" + std::to_string(a) + ")')");
}

// Returns the recorded numbers joined by single spaces, such as "202 235 228", or an empty string
// when no traced action ran.
std::string Trace()
{
    std::string out;
    // The serial column n gives the order of insertion; without the ORDER BY, SQL promises no row
    // order and the comparisons would mean nothing.
    for (const auto& row : Query("SELECT action FROM eqtrace ORDER BY n"))
        out += (out.empty() ? "" : " ") + row[0];
    return out;
}

// Fixture with one register, K1. m_profiles holds the raw pointer of m_db, so it is declared after
// it and destroyed first. A job in turn is given the raw pointer of m_profiles.
class StepsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_log = testsupport::TempDir() + "/steps.log";
        // Rows left by an earlier test would change which scripts and services are found, so they
        // are cleared first. The path_out of K1 is the value the cashier check later expects in
        // eqfiles.
        Query("DELETE FROM speceqprofiles; DELETE FROM sprexchangeservice; DELETE FROM sprequipment;"
              "DROP TABLE IF EXISTS eqtrace; CREATE TABLE eqtrace (n serial, action int);"
              "DROP TABLE IF EXISTS eqfiles; CREATE TABLE eqfiles (path_out varchar(250));"
              "INSERT INTO sprequipment (code, name, type, profile, path_out) VALUES"
              " ('K1', 'Касса 1', 'ККМ', 'P1', '/out/k1.txt')");
        m_db.reset(ConnectDatabase("t", m_log.c_str(), testsupport::PgServiceConnect().c_str()));
        m_profiles = std::make_unique<CEQProfileScripts>(m_db.get(), m_log.c_str());
    }
    // Builds a job for K1 and opens its connection by hand, so that a test can call single steps
    // directly. The job and its evaluator then hold the same database pointer; each test sets the
    // evaluator's to null before the job is destroyed or replaced.
    std::unique_ptr<CEQProcessDL> Job(const char* service = "", bool clientCards = false)
    {
        EQDeviceEntry entry;
        entry.code = "K1";
        entry.name = "Касса 1";
        entry.type = "ККМ";
        entry.profile = "P1";
        entry.exchangeServiceOut = service;
        EQDownloadJobParams params;
        // Points the job's list of produced files at the plain table eqfiles, where a test can
        // read it with SQL.
        params.tables[kJobGeneratedFiles] = "eqfiles";
        params.flags[kFlagClientCards] = clientCards;
        auto job = std::make_unique<CEQProcessDL>(testsupport::PgServiceConnect().c_str(), &entry, m_profiles.get(),
                                                  &params, m_log.c_str(), nullptr);
        job->m_database = ConnectDatabase("t", m_log.c_str(), testsupport::PgServiceConnect().c_str());
        job->m_logFileName = m_log.c_str();
        // Scripts run QUERY through the evaluator, so it needs the job's connection before any
        // step is called.
        job->Evaluator().m_database = job->m_database;
        return job;
    }
    // Reads the whole log anew on each call; a log that cannot be opened gives an empty string.
    std::string Log() const
    {
        std::ifstream in(m_log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string m_log;
    std::unique_ptr<CDatabase> m_db;
    std::unique_ptr<CEQProfileScripts> m_profiles;
};

TEST_F(StepsTest, ActionsRunInTheirOrder)
{
    // Every action is traced although no single case runs them all, so one that runs where it
    // should not, such as 235 in a discount step, spoils the expected string.
    TraceActions({202, 216, 217, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227, 228, 235});
    struct Case {
        int kind;
        bool clientCards;
        const char* order;
    };
    // Kind 1 runs 221 and 222, kind 2 runs 223 and 224. With client cards kind 2 runs both pairs
    // and 225; kind 3 does so without the flag and adds 226. The order is not numeric: 218 comes
    // before 217, and 228 before 227.
    const Case cases[] = {
        {1, false, "202 216 218 217 219 220 221 222 228 227"},
        {2, false, "202 216 218 217 219 220 223 224 228 227"},
        {2, true, "202 216 218 217 219 220 221 222 223 224 225 228 227"},
        {3, false, "202 216 218 217 219 220 221 222 223 224 225 226 228 227"},
    };
    for (const Case& c : cases) {
        Query("DELETE FROM eqtrace");
        auto job = Job("", c.clientCards);
        EXPECT_TRUE(job->DownloadDiscounts(c.kind));
        EXPECT_EQ(Trace(), c.order) << c.kind;
        job->Evaluator().m_database = nullptr;
    }
    Query("DELETE FROM eqtrace");
    auto job = Job();
    EXPECT_TRUE(job->DownloadCashiers());
    EXPECT_EQ(Trace(), "202 235 228");
    EXPECT_EQ(Value("SELECT path_out FROM eqfiles"), "/out/k1.txt");
    EXPECT_NE(Log().find("Выгрузка кассиров в ККМ Касса 1 завершена успешно"), std::string::npos);
    job->Evaluator().m_database = nullptr;
}

TEST_F(StepsTest, FailuresEndTheStep)
{
    // 217 is not traced here, so its absence from the strings below proves nothing; 221, 222, 228
    // and 227 are the ones that show whether the step went on.
    TraceActions({202, 216, 221, 222, 228, 227});
    // This failure stays in place for both discount runs; the first still succeeds because 215
    // takes over before 218 is reached.
    SetAction(218, "_ERROR = true");
    SetAction(215, "QUERY('INSERT INTO eqtrace (action) VALUES (215)')");
    auto job = Job();
    // 215 replaces the whole sequence and is the step's outcome.
    EXPECT_TRUE(job->DownloadDiscounts(1));
    EXPECT_EQ(Trace(), "202 215");
    // Entries never change while the cache lives: a new worker's cache reads
    // the profile again.
    job->Evaluator().m_database = nullptr;
    Query("DELETE FROM speceqprofiles WHERE action_id = 215; DELETE FROM eqtrace");
    // The existing job was given the raw pointer of the old cache, so it has to be replaced
    // together with it.
    m_profiles = std::make_unique<CEQProfileScripts>(m_db.get(), m_log.c_str());
    job = Job();
    EXPECT_FALSE(job->DownloadDiscounts(1));
    // 218 only sets _ERROR and leaves no row, so the trace stops at 216 and none of the later
    // traced actions follow.
    EXPECT_EQ(Trace(), "202 216");
    // The cashier step never fails: a failed 202 ends it quietly.
    job->Evaluator().m_database = nullptr;
    Query("UPDATE speceqprofiles SET action_script = '_ERROR = true' WHERE action_id = 202; DELETE FROM eqtrace");
    m_profiles = std::make_unique<CEQProfileScripts>(m_db.get(), m_log.c_str());
    job = Job();
    EXPECT_TRUE(job->DownloadCashiers());
    EXPECT_EQ(Trace(), "");
    // The step returned true, yet the success message must not appear, so the return value alone
    // does not tell that cashiers were sent.
    EXPECT_EQ(Log().find("Выгрузка кассиров"), std::string::npos);
    job->Evaluator().m_database = nullptr;
}

class DeliveryTest : public StepsTest {
protected:
    // Writes file1.txt up to the given count and scripts the two actions that describe them: 230
    // yields the count, 231 the path built from НОМЕРФАЙЛА, which counts from 1. Call it before
    // the job reads its scripts, as the cache keeps what it has read.
    void ProduceFiles(int count)
    {
        m_dir = testsupport::TempDir();
        for (int i = 1; i <= count; ++i)
            testsupport::WriteFileBytes(m_dir + "/file" + std::to_string(i) + ".txt",
                                        "Товары кассы " + std::to_string(i) + "\r\n" + std::string(3000, 'x'));
        SetAction(230, std::to_string(count));
        SetAction(231, "'" + m_dir + "/file' + STR(НОМЕРФАЙЛА) + '.txt'");
    }
    std::string m_dir;
};

TEST_F(DeliveryTest, FtpSendsEveryFileAndFailsWhenOneDoesNot)
{
    ProduceFiles(2);
    const std::string root = testsupport::TempDir();
    testsupport::CTestServer server;
    nettest::StartServer(server, "ftp_server.py", {"--root", root});
    // The service is found by its code, so 'FTP1' must match the name passed to Job; service_type
    // 2 is FTP and 1 is SMTP.
    Query("INSERT INTO sprexchangeservice (code, service_type, direction, host, port, username, password) VALUES "
          "('FTP1', 2, 1, '127.0.0.1', '" +
          std::to_string(server.Port()) + "', 'tester', 'secret')");
    auto job = Job("FTP1");
    EXPECT_TRUE(job->DeliverFiles()) << Log();
    for (int i = 1; i <= 2; ++i)
        EXPECT_EQ(testsupport::ReadFileBytes(root + "/file" + std::to_string(i) + ".txt"),
                  testsupport::ReadFileBytes(m_dir + "/file" + std::to_string(i) + ".txt"));
    // The first of two files missing: the delivery fails though the last went up.
    std::remove((m_dir + "/file1.txt").c_str());
    // The same job runs again and 230 still answers 2, so the missing file is still asked for.
    EXPECT_FALSE(job->DeliverFiles());
    job->Evaluator().m_database = nullptr;
}

TEST_F(DeliveryTest, SmtpAttachesTheFilesAndRemovesTheSpool)
{
    ProduceFiles(1);
    mailtest::SmtpServer smtp;
    Query("INSERT INTO sprexchangeservice (code, service_type, direction, host, port, username, password, subject,"
          " sender, sendername, recipient, repeatecount, waittime) VALUES ('MAIL1', 1, 1, '127.0.0.1', '" +
          std::to_string(smtp.plainPort) +
          "', 'user', 'secret', 'Данные кассы', 'shop@example.com', 'Магазин',"
          " 'kkm@example.com', 2, 0)");
    const std::string tmp = testsupport::TempDir();
    // Set before the delivery, so that whatever the job spools lands in an empty folder that can
    // be listed afterwards.
    testsupport::CScopedEnvironment env("TMPDIR", tmp);
    auto job = Job("MAIL1");
    EXPECT_TRUE(job->DeliverFiles()) << Log();
    mailtest::SmtpServer::Received message;
    ASSERT_TRUE(smtp.Message(1, message));
    const std::string eml = testsupport::TempDir() + "/m.eml";
    testsupport::WriteFileBytes(eml, message.content);
    std::string out;
    // Prints the recipient, the subject as cp1251 bytes in hex, then name and SHA-256 of each
    // named part. Hex keeps the comparison free of the console's encoding.
    testsupport::RunCommand(testsupport::PythonInterpreter() +
                                " -c \"import email,email.policy,hashlib,sys; m=email.message_from_binary_file("
                                "open(sys.argv[1],'rb'), policy=email.policy.default); print(m['To']); "
                                "print(m['Subject'].encode('cp1251').hex()); [print(p.get_filename(), "
                                "hashlib.sha256(p.get_payload(decode=True)).hexdigest()) for p in "
                                "m.walk() if p.get_filename()]\" " +
                                eml,
                            &out);
    std::string hash;
    // The hash keeps the same line ending as the script's last printed line, so the expected text
    // adds none after it.
    testsupport::RunCommand("sha256sum " + m_dir + "/file1.txt | cut -d' ' -f1", &hash);
    std::string subjectHex;
    // The bytes must be unsigned: C4 gives "c4", while a negative char would be widened to
    // ffffffc4 and cut to "ff" by the buffer. The match also needs the literal to be stored in
    // cp1251.
    for (unsigned char c : std::string("Данные кассы")) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", c);
        subjectHex += b;
    }
    EXPECT_EQ(out, "kkm@example.com\n" + subjectHex + "\nfile1.txt " + hash) << out;
    // Nothing of the produced files stays in the temporary folder.
    std::string left;
    testsupport::RunCommand("ls " + tmp, &left);
    EXPECT_EQ(left, "");
    job->Evaluator().m_database = nullptr;
}

TEST_F(DeliveryTest, ServicesThatSendNothing)
{
    ProduceFiles(1);
    // Each row has one reason not to send: no attempts allowed, a service type that is neither 1
    // nor 2, or the mail client flag. NONE has no row at all.
    Query("INSERT INTO sprexchangeservice (code, service_type, direction, host, repeatecount, f_usemailclient) VALUES"
          " ('ZERO', 1, 1, '127.0.0.1', 0, 0), ('OTHER', 3, 1, '127.0.0.1', 1, 0), ('MAPI', 2, 1, 'h', 1, 1)");
    struct Case {
        const char* service;
        bool result;
    };
    // Only a blank service counts as success, since nothing was asked for; a named service that
    // cannot deliver is a failure.
    for (const Case& c :
         {Case{"", true}, Case{"NONE", false}, Case{"ZERO", false}, Case{"OTHER", false}, Case{"MAPI", false}}) {
        auto job = Job(c.service);
        EXPECT_EQ(job->DeliverFiles(), c.result) << c.service;
        job->Evaluator().m_database = nullptr;
    }
    EXPECT_NE(Log().find("почтовый клиент недоступен"), std::string::npos);
}

}  // namespace
