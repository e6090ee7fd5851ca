// The crash test's fixture: a service run against the tests' cluster with
// its register, node and job work set up, the faults it suffers (a kill, the
// sessions ended, the server restarted) and the checks of what it saved
// (every transaction once, every line posted once, the node table one whole
// state of the sender's, no job row left open). The fault test uses it too.
#pragma once

#include <gtest/gtest.h>

#include <bzlib.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/files/file.h"
#include "core/odbc/database.h"
#include "host/host_test_util.h"
#include "service/host/tshedule.h"
#include "service/nodes/ioclient.h"
#include "service/nodes/nodepacket.h"
#include "service_run.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace crashtest {

using hosttest::CountOf;
using hosttest::WaitFor;
using servicetest::ReadFile;
using servicetest::ServiceRun;
using testsupport::Rows;

using servicetest::kStarted;

inline void Pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

inline int Setting(const char* name, int standard)
{
    const char* text = std::getenv(name);
    return text && *text ? std::atoi(text) : standard;
}

// The random delays of the run, reported so that a failing run repeats.
inline std::mt19937& Random()
{
    static std::mt19937 random = [] {
        const unsigned seed = static_cast<unsigned>(
            Setting("TAVRO_CRASH_SEED",
                    static_cast<int>(std::chrono::system_clock::now().time_since_epoch().count() & 0x7FFFFFFF)));
        std::printf("crash test: TAVRO_CRASH_SEED=%u\n", seed);
        return std::mt19937(seed);
    }();
    return random;
}

inline int Delay(int maxMs)
{
    return std::uniform_int_distribution<int>(0, maxMs)(Random());
}

// One session on a database, made again when the server has gone away (a
// restart, the sessions ended) and back.
class Db {
public:
    explicit Db(std::string connect) : m_connect(std::move(connect)) {}

    Rows Query(const std::string& sql)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (!m_session)
                m_session = std::make_unique<testsupport::OdbcSession>(m_connect);
            if (m_session->connected()) {
                const testsupport::QueryResult r = m_session->Run(sql);
                if (r.ok)
                    return r.rows;
                if (m_session->Run("SELECT 1").ok) {
                    ADD_FAILURE() << sql << ": " << r.error;
                    return {};
                }
            }
            m_session.reset();
            Pause(200);
        }
        ADD_FAILURE() << "no database for " << sql;
        return {};
    }
    std::string Value(const std::string& sql)
    {
        const Rows rows = Query(sql);
        return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
    }

private:
    std::string m_connect;
    std::unique_ptr<testsupport::OdbcSession> m_session;
};

// The rows of a node table as one text, the same on either database.
inline const char* const kGoodsDigest =
    "SELECT md5(coalesce(string_agg(rid || '|' || code || '|' || name || '|' || coalesce(price::text, ''), ',' "
    "ORDER BY rid), '')) || ':' || count(*) FROM sprres";

class DunvaneCrash : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::UseTestOdbcIni();
        m_run.DatabaseSettings("", servicetest::FreePort(), "127.0.0.1");
        std::string clear = "DELETE FROM frontol__tranzt; DELETE FROM spr000; DELETE FROM barcodes; DELETE FROM sprskl;"
                            "DELETE FROM sprequipment; DELETE FROM param; DELETE FROM param_ex; DELETE FROM sprres;"
                            "DELETE FROM sprschedule; DELETE FROM jobslist; DELETE FROM exchangenodesinfo;"
                            "DELETE FROM sprexchangenodes; DELETE FROM stoptriggers; DELETE FROM delspr;"
                            "DROP TABLE IF EXISTS crashmarks; CREATE TABLE crashmarks (taskid int, step int)";
        for (const char* code : {"008", "001", "002", "003", "007", "019", "046"})
            clear += std::string("; DELETE FROM spr") + code + "; DELETE FROM spec" + code;
        m_db.Query(clear);
    }
    void TearDown() override
    {
        if (m_running)
            Kill(false);
        std::printf("crash test: %d kills, %d ended sessions, %d server restarts\n", m_kills, m_endedSessions,
                    m_restarts);
    }

    // --- the service ---
    std::string Log() const { return m_run.Log(); }
    // The end of the log, for a failed wait: what the service did last.
    std::string LogTail() const
    {
        const std::string log = Log();
        return log.substr(log.size() > 6000 ? log.size() - 6000 : 0);
    }
    std::string Stderr() { return m_run.Process().Stderr(); }
    void Start(const std::string& faultPoints = "")
    {
        const size_t started = CountOf(Log(), kStarted);
        std::vector<std::string> env;
        if (!faultPoints.empty())
            env.push_back("TAVRO_FAULT_POINTS=" + faultPoints);
        m_run.Start({"-s"}, env);
        m_running = true;
        ASSERT_TRUE(WaitFor([&] { return CountOf(Log(), kStarted) > started; }, 60000)) << Stderr();
    }
    void Kill(bool counted = true)
    {
        m_run.Process().Signal(SIGKILL);
        m_run.Process().Wait(std::chrono::seconds(20));
        m_running = false;
        if (counted)
            ++m_kills;
    }
    void Stop()
    {
        m_run.Process().Signal(SIGTERM);
        EXPECT_EQ(m_run.Process().Wait(std::chrono::seconds(60)), 0) << Log() << m_run.Process().EndReport();
        m_running = false;
    }
    // How long a stage of the work may take: the waits are bounds for a
    // loaded machine (twice as many jobs as cores, the sanitizers), never
    // what an idle one needs; a stage's time is printed when it ends.
    static constexpr int kStageMs = 240000;
    // Waits up to kStageMs for a stage of the work and prints its time.
    bool WaitStage(const char* name, const std::function<bool()>& done)
    {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = WaitFor(done, kStageMs);
        std::printf("crash test: %s: %.1f s\n", name,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        return ok;
    }
    // Waits for the text to appear in the log once more than seen times.
    bool WaitLogged(const std::string& text, size_t seen, int ms = kStageMs)
    {
        return WaitFor([&] { return CountOf(Log(), text) > seen; }, ms);
    }
    // Kills the service a random moment (up to maxDelayMs) after the next
    // appearance of the text in its log.
    void KillAfter(const std::string& text, int maxDelayMs)
    {
        const size_t seen = CountOf(Log(), text);
        ASSERT_TRUE(WaitLogged(text, seen)) << text << "\n" << Log();
        Pause(Delay(maxDelayMs));
        Kill();
    }
    // Starts the service with the fault point and kills it there.
    void KillAtFaultPoint(const std::string& point, const std::function<void()>& work)
    {
        Start(point);
        work();
        ASSERT_TRUE(WaitFor([&] { return Stderr().find("fault point " + point) != std::string::npos; }, kStageMs))
            << point << "\n"
            << Log();
        Kill();
    }
    // Ends every session of the database but the test's own (the service's).
    void EndSessions()
    {
        m_db.Query("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = current_database() "
                   "AND pid <> pg_backend_pid()");
        ++m_endedSessions;
    }
    // The server restarted at once, or stopped and started again after
    // downMs (the service meets a server that refuses it meanwhile).
    void RestartServer(int downMs = 0)
    {
        if (downMs <= 0) {
            ServerControl("-m fast restart");
        } else {
            // Started as the cluster was first (a restart reads these from
            // postmaster.opts; a start does not).
            const testsupport::PgCluster& pg = testsupport::Postgres();
            const char* connections = std::getenv("TAVRO_PG_MAX_CONNECTIONS");
            ServerControl("-m fast stop");
            Pause(downMs);
            ServerControl("-o '-p " + pg.port + " -k " + pg.dir +
                          " -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c "
                          "full_page_writes=off -c max_connections=" +
                          (connections && *connections ? connections : "100") + "' start");
        }
        ++m_restarts;
    }
    void ServerControl(const std::string& action)
    {
        const testsupport::PgCluster& pg = testsupport::Postgres();
        const char* bin = std::getenv("TAVRO_PG_BIN");
        const std::string command = std::string(bin && *bin ? bin : "/usr/lib/postgresql/15/bin") + "/pg_ctl -D '" +
                                    pg.dir + "/data' -l '" + pg.dir + "/server.log' -w -t 60 " + action;
        std::string output;
        ASSERT_EQ(testsupport::RunCommand("if [ \"$(id -u)\" -eq 0 ]; then cd / && runuser -u postgres -- " + command +
                                              "; else " + command + "; fi 2>&1",
                                          &output),
                  0)
            << output;
    }

    // --- register files ---
    static constexpr int kFileLines = 1000;
    void SetUpRegister()
    {
        m_kkmFile = m_run.Path("k1.txt");
        m_db.Query("INSERT INTO sprres (code, maincode, name, ed) SELECT 'G' || i, i::text, 'Goods ' || i, 'pc' "
                   "FROM generate_series(1, 500) i;"
                   "INSERT INTO sprskl (code, branch, f_summaaccounting) VALUES ('S1', 'B1', 0);"
                   "INSERT INTO sprequipment (code, name, type, f_autoupload, f_fileflag, path_in, sklad, kskod, "
                   "firm) VALUES ('K1', 'Касса 1', 'ККМ', 1, 1, '" +
                   m_kkmFile +
                   "', 'S1', 'KS1', 'F1');"
                   "INSERT INTO param (param, value) VALUES ('TDMSUPLOAD_TIMEOUTFILE', '1')");
    }
    // Puts the next transaction file in place when the last one has gone.
    void NextFile()
    {
        if (std::filesystem::exists(m_kkmFile))
            return;
        const std::string written = m_run.Path("k1.next");
        std::string out;
        ASSERT_EQ(testsupport::RunCommand(testsupport::PythonInterpreter() + " " +
                                              testsupport::SupportScript("../../service/upload/frontol_fixture.py") +
                                              " '" + written + "' --generate " + std::to_string(kFileLines) +
                                              " --registers 2 --first " + std::to_string(1 + m_files * kFileLines),
                                          &out),
                  0)
            << out;
        std::filesystem::rename(written, m_kkmFile);
        ++m_files;
    }
    bool FilesDone()
    {
        return !std::filesystem::exists(m_kkmFile) &&
               m_db.Value("SELECT count(*) FROM frontol__tranzt") == std::to_string(m_files * kFileLines) &&
               m_db.Value(kUnpostedGoods) == "0";
    }
    // Goods lines of cheques not cancelled that no document holds yet.
    static constexpr const char* kUnpostedGoods =
        "SELECT count(*) FROM frontol__tranzt g WHERE tranztype IN (1, 2, 11, 12) AND (code <> '008' OR ic = 0) "
        "AND NOT EXISTS (SELECT 1 FROM frontol__tranzt c WHERE c.equipment = g.equipment AND c.tranztype = 56 "
        "AND c.chequenumber = g.chequenumber)";
    void CheckPosting()
    {
        SCOPED_TRACE("posting after " + std::to_string(m_kills) + " kills");
        // Every transaction saved once.
        EXPECT_EQ(m_db.Value("SELECT count(*) FROM (SELECT equipment, tranzcount, tranztime FROM frontol__tranzt "
                             "GROUP BY 1, 2, 3 HAVING count(*) > 1) d"),
                  "0");
        // A posted line points at its document, and cancelled cheques
        // reach none.
        EXPECT_EQ(m_db.Value("SELECT count(*) FROM frontol__tranzt f WHERE ic <> 0 AND NOT EXISTS (SELECT 1 FROM "
                             "spr008 d WHERE d.identity_column = f.ic)"),
                  "0");
        EXPECT_EQ(m_db.Value("SELECT count(*) FROM frontol__tranzt g WHERE code <> '' AND EXISTS (SELECT 1 FROM "
                             "frontol__tranzt c WHERE c.equipment = g.equipment AND c.tranztype = 56 AND "
                             "c.chequenumber = g.chequenumber)"),
                  "0");
        // Every document's lines hold what its transactions sold, no line
        // twice, and its totals are its lines'.
        EXPECT_EQ(m_db.Value("SELECT count(*) FROM spr008 d WHERE abs(coalesce((SELECT sum(kolp) FROM spec008 s "
                             "WHERE s.ic = d.identity_column), 0) - coalesce((SELECT sum(quantity) FROM "
                             "frontol__tranzt f WHERE f.ic = d.identity_column), 0)) > 0.00001 OR abs(d.summa - "
                             "coalesce((SELECT sum(summa) FROM spec008 s WHERE s.ic = d.identity_column), 0)) > 0.005 "
                             "OR abs(d.summasale - coalesce((SELECT sum(summasale) FROM spec008 s WHERE s.ic = "
                             "d.identity_column), 0)) > 0.005"),
                  "0");
        EXPECT_EQ(m_db.Value("SELECT count(*) FROM spr008 d WHERE NOT EXISTS (SELECT 1 FROM spec008 s WHERE s.ic = "
                             "d.identity_column)"),
                  "0");
    }
    void CheckFilesDone()
    {
        CheckPosting();
        EXPECT_EQ(m_db.Value("SELECT count(*) FROM frontol__tranzt"), std::to_string(m_files * kFileLines));
        EXPECT_EQ(m_db.Value(kUnpostedGoods), "0");
        EXPECT_NE(m_db.Value("SELECT count(*) FROM frontol__tranzt WHERE code = '008'"), "0");
        // Each file moved away once: its ".bak" copy, marked as read.
        std::multiset<std::string> firsts;
        for (const auto& entry : std::filesystem::directory_iterator(m_run.Path(""))) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("k1.txt", 0) != 0 || name.size() < 4 || name.substr(name.size() - 4) != ".bak")
                continue;
            const std::string text = ReadFile(entry.path().string());
            EXPECT_EQ(text.substr(0, 1), "@") << name;
            const size_t line = text.find("\r\n1\r\n1\r\n");
            firsts.insert(line == std::string::npos ? name
                                                    : text.substr(line + 8, text.find(';', line + 8) - line - 8));
        }
        std::multiset<std::string> expected;
        for (int i = 0; i < m_files; ++i)
            expected.insert(std::to_string(1 + i * kFileLines));
        EXPECT_EQ(firsts, expected);
    }

    // --- node files ---
    void SetUpNodes()
    {
        m_nodeFolder = m_run.Path("nodes/");
        std::filesystem::create_directories(m_nodeFolder);
        m_run.Settings("", {{"RMKCNODE", "0001"}, {"RMKFOLDER", m_nodeFolder}},
                       {{"RMKPORT", 0}, {"RMKINTERVAL", 600}, {"RMKDLVINTVAL", 600}});
        m_db.Query("INSERT INTO sprexchangenodes (code, hlevel) VALUES ('0001', 1)");
        std::string error;
        const std::string connect = testsupport::PgDatabaseConnect("crashsender", &error);
        ASSERT_FALSE(connect.empty()) << error;
        m_sender = std::make_unique<Db>(connect);
        m_sender->Query("DELETE FROM stoptriggers; INSERT INTO stoptriggers VALUES (1); DELETE FROM sprres;"
                        "INSERT INTO sprres (rid, code, maincode, name, ed, price) SELECT 'r' || i, 'G' || i, "
                        "i::text, 'Goods ' || i, 'pc', i % 100 FROM generate_series(1, 1000) i;"
                        "DELETE FROM stoptriggers");
        ASSERT_TRUE(m_senderDb.OpenEx(connect.c_str()));
        m_states.insert(m_db.Value(kGoodsDigest));
    }
    // Changes a part of the sender's goods and puts a node file of the whole
    // table in the folder; the sender's state is one the receiver may show.
    void NextNodeFile()
    {
        const int n = ++m_nodeFiles;
        const std::string v = std::to_string(n);
        m_sender->Query("INSERT INTO stoptriggers VALUES (1);"
                        "UPDATE sprres SET name = 'Goods ' || identity_column || ' v" +
                        v + "', price = price + 1 WHERE identity_column % 5 = " + std::to_string(n % 5) +
                        "; DELETE FROM sprres WHERE identity_column % 997 = " + std::to_string(n % 997) +
                        "; INSERT INTO sprres (rid, code, name, ed, price) SELECT 'n" + v + "-' || i, 'N" + v +
                        "_' || i, 'New', 'pc', 1 FROM generate_series(1, 20) i; DELETE FROM stoptriggers");
        // The table as the sender's unload writes it: its rows compressed
        // slice by slice into a file.
        const std::string compressed = m_run.Path("node.bz2");
        CFile out;
        ASSERT_TRUE(out.Open(compressed.c_str(), CFile::modeCreate | CFile::modeReadWrite));
        CRMKUnloadContext context;
        context.database = &m_senderDb;
        context.table = "sprres";
        context.condition = " WHERE 1 = 1";
        context.all = true;
        context.ware = true;
        context.output = &out;
        ASSERT_EQ(BZ2_bzCompressInit(&context.compressor, 1, 0, 30), BZ_OK);
        context.compressorOpen = true;
        context.text = "[";
        ASSERT_TRUE(UnloadTable(context, 0)) << context.error.GetText();
        context.text += "}]";
        ASSERT_TRUE(FlushUnloadText(context, true)) << context.error.GetText();
        out.Close();
        const std::string packed = ReadFile(compressed);
        // Each file newer than the one before it.
        const CTRMKPacket packet(kNodeData, "0002", CDateTime(MakeDate(2030, 1, 1), 0),
                                 CDateTime(MakeDate(2030, 1, 1), n * 1000), static_cast<int32_t>(packed.size()),
                                 packed.data());
        const std::string written = m_run.Path("node.next");
        ASSERT_TRUE(packet.SaveToFile(written.c_str()));
        char name[64];
        std::snprintf(name, sizeof name, "0002_0001_%06d.dex", n);
        std::filesystem::rename(written, m_nodeFolder + name);
        m_lastState = m_sender->Value(kGoodsDigest);
        m_states.insert(m_lastState);
    }
    bool NodeFilesDone()
    {
        for (const auto& entry : std::filesystem::directory_iterator(m_nodeFolder))
            if (entry.path().extension() == ".dex")
                return false;
        return true;
    }
    void CheckNodeTable()
    {
        SCOPED_TRACE("node table after " + std::to_string(m_kills) + " kills");
        const std::string state = m_db.Value(kGoodsDigest);
        EXPECT_EQ(m_states.count(state), 1u) << "a table that the sender never had: " << state;
        EXPECT_EQ(m_db.Value("SELECT count(*) FROM stoptriggers"), "0");
    }

    // --- scheduled jobs ---
    void SetUpJobs()
    {
        auto job = [](const char* code, int startType, const char* sleep) {
            const std::string mark = "QUERY('INSERT INTO crashmarks VALUES (' + ALLTRIM(STR(taskID)) + ', ";
            return std::string("INSERT INTO sprschedule (code, name, startdatetime, starttype, interval, "
                               "interval_mul, text_) VALUES ('") +
                   code + "', 'job " + code + "', '2020-01-01', " + std::to_string(startType) + ", 1, 1, '" +
                   hosttest::Doubled(mark + "1)'); c = ADDCONTEXT(\"SELECT pg_sleep(" + sleep +
                                     ") IS NULL AS x\", \"c\"); " + mark + "2)')") +
                   "');";
        };
        m_db.Query("INSERT INTO param (param, value) VALUES ('TDMSUPLOAD_TIMEOUTDPRC', '1');" + job("TICK", 1, "0.4") +
                   job("ONCE", 0, "1.5") +
                   "INSERT INTO jobslist (code, serviceid) VALUES ('TICK', 'OTHER$TDMSUPLOAD')");
    }
    std::string LastRun() { return m_db.Value("SELECT coalesce(max(identity_column), 0) FROM jobslist"); }
    // The rows of runs up to the last one are all closed (the start of the
    // scheduler closes what a killed process left open).
    bool RunsClosed(const std::string& upTo)
    {
        return m_db.Value("SELECT count(*) FROM jobslist WHERE serviceid = 'TDMSUPLOAD' AND enddatetime IS NULL AND "
                          "identity_column <= " +
                          upTo) == "0";
    }
    // databaseStayed: no session was ended under a run (a script whose
    // statement fails with its session goes on to its end, as it would after
    // any failing statement, and its run is completed as it reports).
    void CheckJobs(bool databaseStayed)
    {
        SCOPED_TRACE("jobs after " + std::to_string(m_kills) + " kills");
        // A completed run did its work once; no work twice, none without its
        // run.
        if (databaseStayed) {
            EXPECT_EQ(m_db.Value("SELECT count(*) FROM jobslist j WHERE resultcode = 0 AND (SELECT count(*) FROM "
                                 "crashmarks m WHERE m.taskid = j.identity_column AND m.step = 2) <> 1"),
                      "0");
        }
        EXPECT_EQ(m_db.Value("SELECT count(*) FROM (SELECT taskid, step FROM crashmarks GROUP BY 1, 2 HAVING "
                             "count(*) > 1) d"),
                  "0");
        EXPECT_EQ(m_db.Value("SELECT count(*) FROM crashmarks m WHERE NOT EXISTS (SELECT 1 FROM jobslist j WHERE "
                             "j.identity_column = m.taskid)"),
                  "0");
        // A run left open by a kill is closed as interrupted, never as done.
        EXPECT_EQ(m_db.Value("SELECT count(*) FROM jobslist WHERE resultcode = -1 AND resulttext <> '" +
                             hosttest::Doubled(kJobInterruptedText) + "'"),
                  "0");
        // The once-job never starts again after a run of it has ended.
        EXPECT_EQ(m_db.Value("SELECT count(*) FROM jobslist a JOIN jobslist b ON a.code = 'ONCE' AND b.code = 'ONCE' "
                             "AND b.startdatetime > a.enddatetime"),
                  "0");
        // Another service's row is not this one's to close.
        EXPECT_EQ(m_db.Value("SELECT count(*) FROM jobslist WHERE serviceid = 'OTHER$TDMSUPLOAD' AND enddatetime "
                             "IS NULL"),
                  "1");
    }

    ServiceRun m_run;
    Db m_db{testsupport::PgConnect()};
    bool m_running = false;
    int m_kills = 0;
    int m_endedSessions = 0;
    int m_restarts = 0;
    std::string m_kkmFile;
    int m_files = 0;
    std::string m_nodeFolder;
    std::unique_ptr<Db> m_sender;
    CDatabase m_senderDb;
    int m_nodeFiles = 0;
    std::set<std::string> m_states;
    std::string m_lastState;
};

}  // namespace crashtest
