// Exchange jobs of the extension library on the PostgreSQL test cluster: a
// package loaded on a job thread into a branch database, followed by the
// messages the job posts to a message-only window of the host and by the
// accessors; slot numbering, the copying rule, bad arguments, and a failed
// start or a running job that leave nothing behind.
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "calvex_host.h"
#include "exchange/package.h"
#include "message_recorder.h"
#include "platform/window/winuser.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/shell_command.h"
#include "support/test_server.h"

namespace {

using calvextest::Library;
using calvextest::PumpMessages;
using Lines = std::vector<std::pair<std::string, std::string>>;

using StartIn = int32_t(const char*, int32_t, const char*, const char*, const char*, const char*);
using StartSql = int32_t(const char*, int32_t, const char*, const char*, const char*, const char*);
using StartTemplate = int32_t(const char*, int32_t, const char*, const char*, const char*, const char*, const char*);
using ByIndex = int32_t(int32_t);
using Flag = bool(int32_t);
using Copy = bool(int32_t, char*, int32_t);

class CalvexExchangeJobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::UseTestOdbcIni();
        ASSERT_TRUE(m_lib.Loaded()) << Library::LoadError();
        m_dir = testsupport::TempDir();
        std::string error;
        m_connect = testsupport::PgDatabaseConnect("jobs_branch", &error);
        ASSERT_FALSE(m_connect.empty()) << error;
        m_sql = std::make_unique<testsupport::OdbcSession>(m_connect);
        Sql("DELETE FROM param; DELETE FROM sprbranch; DELETE FROM errorlog; DELETE FROM exchangelog; "
            "DROP TABLE IF EXISTS pkgitems; CREATE TABLE pkgitems (code varchar(10), name varchar(100)); "
            "INSERT INTO param (param, value) VALUES ('DATABASEVERSION', '7.1'), ('branchcode', 'B1'); "
            "INSERT INTO sprbranch (code, outpath, outfile, filenum) VALUES ('HO', '" +
            m_dir + "', 'b1[D2][N4].txt', 0);");
    }

    void Sql(const std::string& sql)
    {
        const testsupport::QueryResult r = m_sql->Run(sql);
        ASSERT_TRUE(r.ok) << r.error;
    }
    int Shell(const std::string& command)
    {
        std::string out;
        return testsupport::RunShell(command, out);
    }
    std::string One(const std::string& sql)
    {
        const testsupport::QueryResult r = m_sql->Run(sql);
        return r.ok && !r.rows.empty() ? r.rows[0][0] : "<error> " + r.error;
    }

    // A COMMAND package from the head office to B1, packed by bzip2.
    std::string Package(const std::string& name, const std::string& time, const std::vector<std::string>& requests)
    {
        Lines lines = {{"TIME", time},     {"SOURCE", "HO"},    {"DESTINATION", "B1"}, {"PERIOD", ""},
                       {"BASEVER", "7.1"}, {"RULE_CODE", "R1"}, {"TYPE", "COMMAND"}};
        for (const std::string& r : requests)
            lines.push_back({"REQ", r});
        std::string text;
        for (const auto& [key, value] : lines)
            text += PackageLine(key, value);
        const std::string plain = m_dir + "/" + name + ".txt";
        std::ofstream(plain, std::ios::binary) << text;
        const std::string packed = m_dir + "/" + name + ".zip";
        std::string out;
        EXPECT_EQ(testsupport::RunShell("bzip2 -9 -c '" + plain + "' > '" + packed + "'", out), 0);
        return packed;
    }

    template <typename F>
    F* Fn(const char* name)
    {
        return m_lib.Function<F>(name);
    }

    // Pumps the host's messages until the job's thread has ended (the
    // worker is gone once its owner can no longer be set).
    void WaitForEnd(int32_t index)
    {
        for (int i = 0; i < 3000 && Fn<bool(int32_t, int32_t)>("kz_exchangedata_sethwndowner")(index, m_owner); ++i) {
            PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        PumpMessages();
    }

    std::string CopyText(const char* accessor, int32_t index)
    {
        char buffer[512] = {};
        if (!Fn<Copy>(accessor)(index, buffer, sizeof buffer - 1))
            return "<false>";
        return buffer;
    }

    Library m_lib;
    std::string m_dir, m_connect;
    std::unique_ptr<testsupport::OdbcSession> m_sql;
    int32_t m_owner = 0;
};

// A load job runs the package into the database of its connect string,
// posts its progress with lParam = its number, and keeps its counters and
// texts until it is cleared; the next job then takes number 1 again.
TEST_F(CalvexExchangeJobs, LoadJobLoadsThePackageAndReportsItsProgress)
{
    HWND window = calvextest::MakeRecordingWindow();
    ASSERT_NE(window, nullptr);
    m_owner = static_cast<int32_t>(reinterpret_cast<intptr_t>(window));
    ASSERT_EQ(reinterpret_cast<HWND>(static_cast<intptr_t>(m_owner)), window) << "window handles fit 32 bits";
    std::vector<calvextest::PostedMessage>& posted = calvextest::RecordedMessages();
    posted.clear();
    const std::string file = Package(
        "load1", "2026-06-01 10:00:00",
        {"INSERT INTO pkgitems VALUES ('A1', 'Гайка ''малая''')", "INSERT INTO pkgitems VALUES ('A2', 'Болт')"});

    const int32_t n =
        Fn<StartIn>("kz_exchangedata_in")(m_connect.c_str(), m_owner, "HO", file.c_str(), "jobs_branch", "exchangelog");
    ASSERT_EQ(n, 1);
    EXPECT_TRUE(Fn<Flag>("kz_exchangedata_exists")(0));
    EXPECT_FALSE(Fn<Flag>("kz_exchangedata_exists")(1));
    EXPECT_FALSE(Fn<Flag>("kz_exchangedata_isout")(0));
    EXPECT_EQ(Fn<int32_t()>("kz_exchangedata_count")(), 1);
    WaitForEnd(0);

    EXPECT_EQ(One("SELECT string_agg(code || ':' || name, ',' ORDER BY code) FROM pkgitems"),
              "A1:Гайка 'малая',A2:Болт");
    EXPECT_EQ(Fn<ByIndex>("kz_exchangedata_currentresult")(0), 1);
    EXPECT_EQ(CopyText("kz_exchangedata_branch", 0), "HO");
    EXPECT_EQ(CopyText("kz_exchangedata_filename", 0), file);
    EXPECT_EQ(CopyText("kz_exchangedata_errorlog", 0), "exchangelog");
    EXPECT_EQ(CopyText("kz_exchangedata_currentmessage", 0), "Загрузка завершена успешно");
    // Every message carries the job number; the last one is the result.
    ASSERT_FALSE(posted.empty());
    for (const calvextest::PostedMessage& p : posted)
        EXPECT_EQ(p.lParam, 1) << p.message;
    bool sawText = false, sawResult = false;
    for (const calvextest::PostedMessage& p : posted) {
        sawText = sawText || p.message == 1154;
        sawResult = sawResult || p.message == 1155;
    }
    EXPECT_TRUE(sawText);
    EXPECT_TRUE(sawResult);
    EXPECT_GT(One("SELECT count(*) FROM exchangelog"), "0");

    EXPECT_TRUE(Fn<Flag>("kz_exchangedata_clear")(0));
    EXPECT_FALSE(Fn<Flag>("kz_exchangedata_exists")(0));
    EXPECT_EQ(Fn<int32_t()>("kz_exchangedata_count")(), 1) << "the empty slot still counts";
    const int32_t again = Fn<StartIn>("kz_exchangedata_in")(m_connect.c_str(), 0, "HO", file.c_str(), "", "");
    EXPECT_EQ(again, 1);
    WaitForEnd(0);
    EXPECT_TRUE(Fn<Flag>("kz_exchangedata_clear")(0));
    DestroyWindow(window);
}

// Copying accessors fill the rest of the buffer with zeros and leave no
// terminator when the text fills it; bad indexes and buffers touch nothing.
TEST_F(CalvexExchangeJobs, CopyingRuleAndBadArguments)
{
    const int32_t n = Fn<StartIn>("kz_exchangedata_in")(m_connect.c_str(), 0, "BRANCH", "/nonexistent/x.zip", "", "");
    ASSERT_EQ(n, 1);
    char buffer[10];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_TRUE(Fn<Copy>("kz_exchangedata_branch")(0, buffer, 8));
    EXPECT_EQ(std::string(buffer, 10), std::string("BRANCH\0\0xx", 10));
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_TRUE(Fn<Copy>("kz_exchangedata_branch")(0, buffer, 4));
    EXPECT_EQ(std::string(buffer, 10), "BRANxxxxxx");

    struct Case {
        const char* name;
        int32_t index;
        char* buffer;
        int32_t size;
    };
    std::memset(buffer, 'x', sizeof buffer);
    const Case cases[] = {{"index -1", -1, buffer, 8},
                          {"past the end", 1, buffer, 8},
                          {"null buffer", 0, nullptr, 8},
                          {"size 0", 0, buffer, 0},
                          {"negative size", 0, buffer, -5}};
    for (const Case& c : cases) {
        for (const char* accessor : {"kz_exchangedata_branch", "kz_exchangedata_filename", "kz_exchangedata_errorlog",
                                     "kz_exchangedata_currentmessage", "kz_exchangedata_currentfileinfo"})
            EXPECT_FALSE(Fn<Copy>(accessor)(c.index, c.buffer, c.size)) << c.name << " " << accessor;
        EXPECT_EQ(std::string(buffer, 10), "xxxxxxxxxx") << c.name;
    }
    for (const char* counter :
         {"kz_exchangedata_objectscount", "kz_exchangedata_currentobject", "kz_exchangedata_currentcount",
          "kz_exchangedata_currentline", "kz_exchangedata_currentresult"}) {
        EXPECT_EQ(Fn<ByIndex>(counter)(-1), 0) << counter;
        EXPECT_EQ(Fn<ByIndex>(counter)(7), 0) << counter;
    }
    EXPECT_FALSE(Fn<Flag>("kz_exchangedata_clear")(-1));
    EXPECT_FALSE(Fn<Flag>("kz_exchangedata_clear")(5));
    EXPECT_FALSE(Fn<bool(const char*, char*, int32_t)>("kz_exchangedata_fileinfo")(nullptr, buffer, 8));
    EXPECT_FALSE(Fn<bool(const char*, char*, int32_t)>("kz_exchangedata_fileinfo")("x.zip", nullptr, 8));
    EXPECT_FALSE(Fn<bool(const char*, char*, int32_t)>("kz_exchangedata_fileinfo")("x.zip", buffer, 0));
    EXPECT_EQ(std::string(buffer, 10), "xxxxxxxxxx");

    WaitForEnd(0);
    // A missing file ends the load with a negative result, never success.
    EXPECT_LT(Fn<ByIndex>("kz_exchangedata_currentresult")(0), 0);
    EXPECT_TRUE(Fn<Flag>("kz_exchangedata_clear")(0));
}

// A connect string that does not open starts nothing and leaves the slot
// free; the detailed-log flag belongs to load jobs only; the unloading
// kinds run their unloads.
TEST_F(CalvexExchangeJobs, FailedStartsAndKinds)
{
    EXPECT_EQ(Fn<StartIn>("kz_exchangedata_in")("DSN=nosuchdsn;UID=x;PWD=y", 0, "HO", "a.zip", "", ""), -1);
    EXPECT_EQ(Fn<StartIn>("kz_exchangedata_in")(nullptr, 0, "HO", "a.zip", "", ""), -1);
    EXPECT_EQ(Fn<int32_t()>("kz_exchangedata_count")(), 1);
    EXPECT_FALSE(Fn<Flag>("kz_exchangedata_exists")(0)) << "a failed start frees its slot";

    // A load of a missing file and an SQL unload side by side.
    const int32_t load = Fn<StartIn>("kz_exchangedata_in")(m_connect.c_str(), 0, "HO", "/nonexistent/a.zip", "", "");
    const std::string sqlFile = m_dir + "/out.zip";
    const int32_t sql =
        Fn<StartSql>("kz_exchangedata_out_sql")(m_connect.c_str(), 0, "HO", sqlFile.c_str(), "SELECT 1", "");
    const int32_t tpl = Fn<StartTemplate>("kz_exchangedata_out_template")(m_connect.c_str(), 0, "HO", "T",
                                                                          (m_dir + "/t.zip").c_str(), "", "");
    using StartOut = int32_t(const char*, int32_t, const char*, const char*, int32_t, const char*, const char*,
                             const char*, bool, const char*);
    const int32_t rule = Fn<StartOut>("kz_exchangedata_out")(m_connect.c_str(), 0, "B'2", (m_dir + "/r.zip").c_str(), 2,
                                                             "01.01.2026", "31.01.2026", "", true, "exchangelog");
    EXPECT_EQ(load, 1);
    EXPECT_EQ(sql, 2);
    EXPECT_EQ(tpl, 3);
    EXPECT_EQ(rule, 4);
    EXPECT_EQ(CopyText("kz_exchangedata_branch", rule - 1), "B'2");
    EXPECT_TRUE(Fn<Flag>("kz_exchangedata_isout")(sql - 1));
    EXPECT_TRUE(Fn<Flag>("kz_exchangedata_isout")(tpl - 1));
    EXPECT_FALSE(Fn<bool(int32_t, bool)>("kz_exchangedata_setdetailedlog")(sql - 1, true)) << "not a load job";
    EXPECT_FALSE(Fn<Flag>("kz_exchangedata_getdetailedlog")(sql - 1));
    for (int32_t i : {load, sql, tpl, rule})
        WaitForEnd(i - 1);
    // The unloads ran: the SQL request packed its package; the branch B'2
    // does not exist, so its rule run does not report success.
    EXPECT_EQ(Fn<ByIndex>("kz_exchangedata_currentresult")(sql - 1), 1)
        << CopyText("kz_exchangedata_currentmessage", sql - 1);
    EXPECT_EQ(Shell("test -s '" + sqlFile + "'"), 0);
    EXPECT_LT(Fn<ByIndex>("kz_exchangedata_currentresult")(rule - 1), 0)
        << CopyText("kz_exchangedata_currentmessage", rule - 1);
    for (int32_t i : {load, sql, tpl, rule})
        EXPECT_TRUE(Fn<Flag>("kz_exchangedata_clear")(i - 1));
    EXPECT_EQ(Fn<int32_t()>("kz_exchangedata_count")(), 4);
}

// Clearing a job whose thread still runs refuses and keeps the record the
// thread writes into; once the thread has ended the job clears.
TEST_F(CalvexExchangeJobs, ARunningJobIsNotCleared)
{
    const std::string file = Package("slow", "2026-06-01 10:00:00", {"SELECT pg_sleep(3)"});
    const int32_t n = Fn<StartIn>("kz_exchangedata_in")(m_connect.c_str(), 0, "HO", file.c_str(), "", "");
    ASSERT_EQ(n, 1);
    EXPECT_FALSE(Fn<Flag>("kz_exchangedata_clear")(0));
    EXPECT_TRUE(Fn<Flag>("kz_exchangedata_exists")(0));
    // A load job carries the detailed-log flag while it runs.
    EXPECT_FALSE(Fn<Flag>("kz_exchangedata_getdetailedlog")(0));
    EXPECT_TRUE(Fn<bool(int32_t, bool)>("kz_exchangedata_setdetailedlog")(0, true));
    EXPECT_TRUE(Fn<Flag>("kz_exchangedata_getdetailedlog")(0));
    WaitForEnd(0);
    EXPECT_EQ(Fn<ByIndex>("kz_exchangedata_currentresult")(0), 1);
    EXPECT_TRUE(Fn<Flag>("kz_exchangedata_clear")(0));
}

// The answer of a loaded package goes to the head office by its FTP
// service as a transport job of the library.
TEST_F(CalvexExchangeJobs, AnswerGoesOutAsAnFtpJob)
{
    const std::string root = testsupport::TempDir();
    ASSERT_EQ(Shell("mkdir -p '" + root + "/ho'"), 0);
    testsupport::CTestServer ftp;
    std::string error;
    ASSERT_TRUE(ftp.StartScript("ftp_server.py", {"--root", root}, &error)) << error;
    Sql("DELETE FROM sprexchangeservice; INSERT INTO sprexchangeservice (code, service_type, direction, host, port, "
        "username, password, ftpdir) VALUES ('FTPHO', 2, 1, '127.0.0.1', '" +
        std::to_string(ftp.Port()) +
        "', 'tester', 'secret', 'ho'); UPDATE sprbranch SET exchangeservice_out = 'FTPHO' WHERE code = 'HO'");
    const int32_t jobsBefore = Fn<int32_t()>("kz_exchangeservice_count")();
    const std::string file = Package("answered", "2026-06-02 10:00:00", {"INSERT INTO pkgitems VALUES ('F1', 'x')"});
    const int32_t n = Fn<StartIn>("kz_exchangedata_in")(m_connect.c_str(), 0, "HO", file.c_str(), "", "");
    ASSERT_GE(n, 1);
    WaitForEnd(n - 1);
    EXPECT_EQ(Fn<ByIndex>("kz_exchangedata_currentresult")(n - 1), 1)
        << CopyText("kz_exchangedata_currentmessage", n - 1);
    ASSERT_EQ(Fn<int32_t()>("kz_exchangeservice_count")(), jobsBefore + 1);
    const int32_t ftpJob = jobsBefore;
    for (int i = 0; i < 3000 && Fn<ByIndex>("kz_exchangeservice_status")(ftpJob) != 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(Fn<ByIndex>("kz_exchangeservice_currentresult")(ftpJob), 1);
    const std::string listed = testsupport::CommandOutput("ls '" + root + "/ho'");
    EXPECT_FALSE(listed.empty());
    EXPECT_EQ(listed.find('/'), std::string::npos) << listed;
    EXPECT_TRUE(Fn<Flag>("kz_exchangedata_clear")(n - 1));
}

// A package that an SQL-request unload job makes in one database loads
// into a second one through a load job.
TEST_F(CalvexExchangeJobs, UnloadJobPackageLoadsIntoASecondDatabase)
{
    std::string error;
    const std::string second = testsupport::PgDatabaseConnect("jobs_branch2", &error);
    ASSERT_FALSE(second.empty()) << error;
    testsupport::OdbcSession secondSql(second);
    const testsupport::QueryResult setup = secondSql.Run(
        "DELETE FROM param; DELETE FROM sprbranch; DROP TABLE IF EXISTS pkgitems; CREATE TABLE pkgitems (code "
        "varchar(10), name varchar(100)); INSERT INTO param (param, value) VALUES ('DATABASEVERSION', '7.1'), "
        "('branchcode', 'HO'); INSERT INTO sprbranch (code) VALUES ('B1')");
    ASSERT_TRUE(setup.ok) << setup.error;
    // The first database (branch B1) unloads for the head office HO.
    const std::string file = m_dir + "/tosecond.zip";
    const int32_t out = Fn<StartSql>("kz_exchangedata_out_sql")(
        m_connect.c_str(), 0, "HO", file.c_str(), "INSERT INTO pkgitems VALUES ('S1', 'из ''задания''')", "");
    ASSERT_EQ(out, 1);
    WaitForEnd(out - 1);
    ASSERT_EQ(Fn<ByIndex>("kz_exchangedata_currentresult")(out - 1), 1)
        << CopyText("kz_exchangedata_currentmessage", out - 1);
    EXPECT_EQ(One("SELECT lastsentfile FROM sprbranch WHERE code = 'HO'"), file);
    char info[2048] = {};
    ASSERT_TRUE(Fn<bool(const char*, char*, int32_t)>("kz_exchangedata_fileinfo")(file.c_str(), info, sizeof info - 1));
    EXPECT_NE(std::string(info).find("B1"), std::string::npos) << info;

    const int32_t in = Fn<StartIn>("kz_exchangedata_in")(second.c_str(), 0, "B1", file.c_str(), "jobs_branch2", "");
    ASSERT_EQ(in, 2);
    WaitForEnd(in - 1);
    EXPECT_EQ(Fn<ByIndex>("kz_exchangedata_currentresult")(in - 1), 1)
        << CopyText("kz_exchangedata_currentmessage", in - 1);
    const testsupport::QueryResult rows = secondSql.Run("SELECT code || ':' || name FROM pkgitems");
    ASSERT_TRUE(rows.ok && rows.rows.size() == 1) << rows.error;
    EXPECT_EQ(rows.rows[0][0], "S1:из 'задания'");
    EXPECT_TRUE(Fn<Flag>("kz_exchangedata_clear")(out - 1));
    EXPECT_TRUE(Fn<Flag>("kz_exchangedata_clear")(in - 1));
}

// The header description of a package needs no job.

TEST_F(CalvexExchangeJobs, FileInfoWithoutAJob)
{
    const std::string file = Package("info", "2026-06-01 10:00:00", {"SELECT 1"});
    char buffer[2048] = {};
    ASSERT_TRUE(
        Fn<bool(const char*, char*, int32_t)>("kz_exchangedata_fileinfo")(file.c_str(), buffer, sizeof buffer - 1));
    const std::string info = buffer;
    EXPECT_NE(info.find("HO"), std::string::npos) << info;
    EXPECT_NE(info.find("B1"), std::string::npos) << info;
    EXPECT_NE(info.find("2026-06-01 10:00:00"), std::string::npos) << info;
}

}  // namespace
