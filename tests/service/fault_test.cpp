// The service's database taken away under every kind of worker at once:
// the service runs as the main job runs it (register files posted, node
// files loaded, the scheduler's jobs with an exchange step, the download
// worker with an event script that queries and a register whose profile
// queries, a port server script that queries, a price checker, remote
// SQL), and its sessions are ended by the server at random moments, then
// the server is restarted. After every fault each worker must complete a
// cycle again, the process must answer, and at the end the crash test's
// invariants hold (every transaction saved once, every line posted once,
// the node table the sender's last state, no job row left open) and SIGTERM
// ends the process within the stop time.
//
// TAVRO_FAULT_ROUNDS sets the rounds of ended sessions (a few in the suite,
// more for a longer run); TAVRO_CRASH_SEED repeats a run's random moments.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "crash_fixture.h"
#include "service/dunvane.h"
#include "tdm_wire.h"

namespace {

using namespace crashtest;

using Clock = std::chrono::steady_clock;

// The stop time of the systemd unit (TimeoutStopSec).
constexpr int kUnitStopSeconds = 30;

class DunvaneFaults : public DunvaneCrash {
protected:
    void SetUp() override
    {
        DunvaneCrash::SetUp();
        m_db.Query("DELETE FROM spreqprofiles; DELETE FROM speceqprofiles; DELETE FROM sprres_ed;"
                   "DELETE FROM sprexchange; DELETE FROM sprbranchgroups; DELETE FROM sprbranch; DELETE FROM sprtabs;"
                   "DELETE FROM exchange_table; DELETE FROM messagelist;"
                   "DROP TABLE IF EXISTS faultmarks; CREATE TABLE faultmarks (worker varchar(20));"
                   "GRANT ALL ON faultmarks TO PUBLIC");
    }

    // The download worker every second: its event script queries on the
    // worker's own connection, and the register's profile on the job's.
    void SetUpDownload()
    {
        const std::string event = "QUERY('INSERT INTO faultmarks VALUES (''download'')'); QUERY('INSERT INTO ' + "
                                  "_WARETABLE + ' (code) SELECT code FROM sprres ORDER BY code LIMIT 20'); "
                                  "_DOWNLOADWARE = true; true";
        m_db.Query("INSERT INTO param (param, value) VALUES ('TDMSUPLOAD_TIMEOUTDOWNLOAD', '1');"
                   "INSERT INTO param_ex (param, value) VALUES ('TDMSUPLOAD_DOWNLOADEVENT', '" +
                   hosttest::Doubled(event) +
                   "');"
                   "INSERT INTO sprequipment (code, name, type, profile) VALUES ('KKM1', 'Register', 'ККМ', 'FKKM');"
                   "INSERT INTO speceqprofiles (code, action_id, action_script) VALUES ('FKKM', 207, '" +
                   hosttest::Doubled("QUERY('INSERT INTO faultmarks VALUES (''register'')')") + "')");
    }
    // A port server whose script queries, and a price checker.
    void SetUpPorts()
    {
        m_dsPort = servicetest::FreePort();
        m_pcPort = servicetest::FreePort();
        m_run.Settings("", {{"DSPORTS", std::to_string(m_dsPort)}}, {{"PCPORT", m_pcPort}, {"PCTIMEOUT", 2}});
        const std::string script =
            "s = SOCKETCONNECT(__SOCKET); r = SOCKETRECIEVE(s, CHR(13) + CHR(10) + CHR(13) + CHR(10), 'S'); "
            "QUERY('INSERT INTO faultmarks VALUES (''port'')'); "
            "SOCKETSEND(s, 'HTTP/1.0 200 OK' + CHR(13) + CHR(10) + CHR(13) + CHR(10) + 'marked'); SOCKETCLOSE(s)";
        m_db.Query("INSERT INTO spreqprofiles (code, name, type, port) VALUES ('WEB', 'HTTP', 'ДСЕРВЕР', " +
                   std::to_string(m_dsPort) + "); INSERT INTO speceqprofiles (code, action_script) VALUES ('WEB', '" +
                   hosttest::Doubled(script) +
                   "');"
                   "INSERT INTO sprres_ed (code, barcode) VALUES ('G7', '4600000000017');"
                   "INSERT INTO sprequipment (code, name, type, ip_addr, sklad) VALUES ('PC1', 'Price checker', "
                   "'ПРАЙС', '127.0.0.1', '')");
    }
    // The exchange step of the service run by a job every two seconds: the
    // package of branch B1 goes into a folder of the run.
    void SetUpExchangeJob()
    {
        const std::string folder = m_run.Path("exchange");
        std::filesystem::create_directories(folder);
        m_db.Query("INSERT INTO param (param, value) VALUES ('branchcode', 'HO'), ('DATABASEVERSION', '7.1');"
                   "INSERT INTO sprexchange (code, name) VALUES ('DEMO', 'Goods');"
                   "INSERT INTO sprbranchgroups (code, exchange) VALUES ('DEMO', 'DEMO');"
                   "INSERT INTO sprbranch (code, group_, outpath, outfile) VALUES ('B1', 'DEMO', '" +
                   folder +
                   "', 'ho_b1_[N4].txt');"
                   "INSERT INTO sprtabs (code, name, tname, table_key, posorder) VALUES ('RES', 'Goods', 'sprres', "
                   "'code', 1);"
                   "INSERT INTO exchange_table (code, objtype, objcode, name, out_r, in_r, f_code) VALUES ('DEMO', "
                   "'SPR', 'RES', 'sprres', 1, 1, 1);"
                   "INSERT INTO sprschedule (code, name, startdatetime, starttype, interval, interval_mul, text_) "
                   "VALUES ('EXCH', 'package B1', '2020-01-01', 1, 2, 1, '" +
                   hosttest::Doubled("FUNCTION EV_EXCHANGEOUT(task, branch) IN dunvane; RESULT_DESCRIPTION = "
                                     "EV_EXCHANGEOUT(taskID, \"B1\")") +
                   "')");
    }

    int Marks(const char* worker)
    {
        return std::atoi(
            m_db.Value(std::string("SELECT count(*) FROM faultmarks WHERE worker = '") + worker + "'").c_str());
    }
    // The last lines of the log that hold one of the marks (the workers
    // under watch write far fewer lines than the others).
    std::string LinesWith(const std::vector<std::string>& marks)
    {
        std::istringstream lines(Log());
        std::deque<std::string> kept;
        for (std::string line; std::getline(lines, line);) {
            bool wanted = false;
            for (const std::string& mark : marks)
                wanted = wanted || line.find(mark) != std::string::npos;
            if (!wanted)
                continue;
            kept.push_back(line);
            if (kept.size() > 60)
                kept.pop_front();
        }
        std::string out;
        for (const std::string& line : kept)
            out += line + "\n";
        return out;
    }
    // Where the register file and the node file stand.
    std::string FilesState()
    {
        std::string out = "register file there " + std::to_string(std::filesystem::exists(m_kkmFile)) + ", saved " +
                          m_db.Value("SELECT count(*) FROM frontol__tranzt") + " of " +
                          std::to_string(m_files * kFileLines) + ", unposted " + m_db.Value(kUnpostedGoods) +
                          "; node files:";
        for (const auto& entry : std::filesystem::directory_iterator(m_nodeFolder))
            out += " " + entry.path().filename().string();
        return out + "; node table the last state " + std::to_string(m_db.Value(kGoodsDigest) == m_lastState) + "\n";
    }
    // The database's sessions as the server sees them (what waits on what).
    std::string Sessions()
    {
        std::string out;
        for (const auto& row :
             m_db.Query("SELECT pid, state, coalesce(wait_event_type, '') || ':' || coalesce(wait_event, ''), "
                        "coalesce(extract(epoch FROM now() - xact_start)::int::text, ''), left(query, 160) FROM "
                        "pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()")) {
            for (const std::string& field : row)
                out += field + " | ";
            out += "\n";
        }
        return out;
    }
    // The last run of a job, and whether a run after the given one has
    // completed with success.
    int LastRunOf(const char* code)
    {
        return std::atoi(
            m_db.Value(std::string("SELECT coalesce(max(identity_column), 0) FROM jobslist WHERE code = '") + code +
                       "'")
                .c_str());
    }
    bool RanAfter(const char* code, int run)
    {
        return m_db.Value(std::string("SELECT count(*) FROM jobslist WHERE code = '") + code +
                          "' AND resultcode = 0 AND identity_column > " + std::to_string(run)) != "0";
    }
    // The port server's script answers (and queries) on a connection of its
    // own; the price checker answers a barcode.
    bool PortServerAnswers()
    {
        servicetest::Client client(m_dsPort);
        return client.Connected() && client.Send("GET / HTTP/1.0\r\n\r\n") &&
               client.Receive(4096).find("200 OK") != std::string::npos;
    }
    bool PriceCheckerAnswers()
    {
        servicetest::Client client(m_pcPort);
        return client.Connected() && client.Send("FF4600000000017") && !client.Receive(4096).empty();
    }
    bool RemoteSqlListens() { return servicetest::Client(m_sqlPort).Connected(); }
    // A remote SQL session answers a query with a table (its session's
    // connection is new; the keep-alives met on the way are answered).
    bool RemoteSqlAnswers()
    {
        servicetest::Client client(m_sqlPort);
        CTDMPacket packet;
        if (!client.Connected() || !servicetest::ReadPacket(client, packet) || packet.m_kind != kTdmGreeting ||
            !client.Send(servicetest::SqlRequest("SELECT count(*) FROM faultmarks")))
            return false;
        while (servicetest::ReadPacket(client, packet, false)) {
            if (packet.m_kind != kTdmKeepAlive)
                return packet.m_kind == kTdmTableImage;
            if (!client.Send(servicetest::KeepAlive()))
                return false;
        }
        return false;
    }
    // The process has not ended (a zombie has: it is waited for by Wait).
    bool ServiceAlive()
    {
        const std::string stat = ReadFile("/proc/" + std::to_string(m_run.Process().Pid()) + "/stat");
        const size_t end = stat.rfind(')');
        return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
    }

    // Puts new work in place, lets a fault happen (ended sessions or the
    // restarted server) at a random moment of it, and waits until every
    // worker has completed a cycle after the fault.
    void Round(const std::function<void()>& fault, const std::string& what)
    {
        SCOPED_TRACE(what);
        NextFile();
        NextNodeFile();
        Pause(Delay(3000));
        fault();
        const auto faulted = Clock::now();
        // Counted after the fault: what follows was done on connections
        // made after it.
        const int download = Marks("download"), registers = Marks("register"), ports = Marks("port");
        const int tick = LastRunOf("TICK"), exch = LastRunOf("EXCH");
        bool portAnswered = false, priceAnswered = false, sqlAnswered = false, alive = true;
        const bool done = WaitFor(
            [&] {
                if (!(alive = ServiceAlive()))
                    return true;
                portAnswered = portAnswered || PortServerAnswers();
                priceAnswered = priceAnswered || PriceCheckerAnswers();
                sqlAnswered = sqlAnswered || RemoteSqlAnswers();
                return portAnswered && priceAnswered && sqlAnswered && Marks("download") > download &&
                       Marks("register") > registers && Marks("port") > ports && RanAfter("TICK", tick) &&
                       RanAfter("EXCH", exch) && FilesDone() && NodeFilesDone() &&
                       m_db.Value(kGoodsDigest) == m_lastState;
            },
            180000);
        const double seconds = std::chrono::duration<double>(Clock::now() - faulted).count();
        ASSERT_TRUE(alive) << "the service ended " << seconds << " s after the fault\n" << LogTail() << Stderr();
        std::printf("fault test: %s: every worker completed a cycle %.1f s after the fault\n", what.c_str(), seconds);
        ASSERT_TRUE(done) << "download " << Marks("download") - download << ", register "
                          << Marks("register") - registers << ", port " << Marks("port") - ports << " (answered "
                          << portAnswered << "), price checker " << priceAnswered << ", TICK " << RanAfter("TICK", tick)
                          << ", EXCH " << RanAfter("EXCH", exch) << ", files " << FilesDone() << ", node files "
                          << NodeFilesDone() << ", remote SQL " << sqlAnswered << " (listens " << RemoteSqlListens()
                          << ")\n"
                          << FilesState() << Sessions()
                          << LinesWith({"Служба обмена с ККМ", "ККМ 'Касса 1'", "Обработка ККМ"})
                          << LinesWith({"РМК", "0001 <= 0002", "Узел", "0002_0001"}) << Stderr();
        CheckPosting();
        CheckNodeTable();
    }

    int m_sqlPort = 0;
    int m_dsPort = 0;
    int m_pcPort = 0;
};

// Every worker kind at once, sessions ended at random moments and the
// server restarted once: each comes back at its next cycle, nothing is
// saved or posted twice, no job row stays open, and a stop stops.
TEST_F(DunvaneFaults, EveryWorkerFollowsEndedSessionsAndARestartedServer)
{
    m_sqlPort = servicetest::FreePort();
    m_run.DatabaseSettings("", m_sqlPort, "127.0.0.1");
    SetUpRegister();
    SetUpNodes();
    SetUpJobs();
    SetUpExchangeJob();
    SetUpDownload();
    SetUpPorts();
    Start();

    const int rounds = Setting("TAVRO_FAULT_ROUNDS", 4);
    for (int i = 0; i < rounds; ++i) {
        Round([&] { EndSessions(); }, "ended sessions " + std::to_string(i + 1));
        if (HasFatalFailure())
            return;
    }
    // Stopped, away for a few seconds (every worker meets a refused
    // connect), and started again.
    Round([&] { RestartServer(3000 + Delay(3000)); }, "server stopped and started");
    if (HasFatalFailure())
        return;

    const auto asked = Clock::now();
    m_run.Process().Signal(SIGTERM);
    const int code = m_run.Process().Wait(std::chrono::seconds(kUnitStopSeconds));
    const double seconds = std::chrono::duration<double>(Clock::now() - asked).count();
    m_running = code == -1;
    std::printf("fault test: %d ended sessions, %d restart; SIGTERM ended the service in %.2f s\n", m_endedSessions,
                m_restarts, seconds);
    EXPECT_EQ(code, 0) << LogTail() << m_run.Process().EndReport();
    EXPECT_LT(seconds, kUnitStopSeconds);

    CheckFilesDone();
    CheckNodeTable();
    EXPECT_EQ(m_db.Value(kGoodsDigest), m_lastState);
    EXPECT_TRUE(RunsClosed(LastRun()));
    CheckJobs(false);
    const std::string log = Log();
    EXPECT_NE(log.find("Модуль Tavro служба управления данными остановлен.\r\n"), std::string::npos);
    EXPECT_EQ(Stderr().find("AddressSanitizer"), std::string::npos) << Stderr();
}

// A worker that never ends (held in its cycle for good) does not keep the
// process: SIGTERM ends it within the unit's stop time, its name is logged,
// the exit code says the stop was not clean, and the ports are closed.
TEST_F(DunvaneFaults, AStopEndsTheProcessWhenAWorkerDoesNotEnd)
{
    m_sqlPort = servicetest::FreePort();
    m_run.DatabaseSettings("", m_sqlPort, "127.0.0.1");
    SetUpDownload();
    SetUpPorts();
    Start("download-cycle");
    ASSERT_TRUE(WaitFor([&] { return Stderr().find("fault point download-cycle") != std::string::npos; }, 60000))
        << LogTail();
    ASSERT_TRUE(PortServerAnswers());

    const auto asked = Clock::now();
    m_run.Process().Signal(SIGTERM);
    const int code = m_run.Process().Wait(std::chrono::seconds(kUnitStopSeconds + 10));
    const double seconds = std::chrono::duration<double>(Clock::now() - asked).count();
    m_running = code == -1;
    std::printf("fault test: a stuck worker: SIGTERM ended the service in %.2f s with %d\n", seconds, code);
    EXPECT_EQ(code, kDunvaneStopTimedOutExit) << LogTail() << m_run.Process().EndReport();
    EXPECT_LT(seconds, kUnitStopSeconds);
    EXPECT_GE(seconds, kDunvaneStopLimitMs / 1000.0 - 1);
    const std::string log = Log();
    EXPECT_NE(log.find("Работа не завершена за время остановки службы: выгрузка данных в оборудование.\r\n"),
              std::string::npos)
        << LogTail();
    // Only the stuck one is named.
    EXPECT_EQ(CountOf(log, "Работа не завершена за время остановки службы"), 1u) << LogTail();
    EXPECT_NE(log.find("Модуль Tavro служба управления данными остановлен аварийно.\r\n"), std::string::npos);
    for (const int port : {m_sqlPort, m_dsPort, m_pcPort})
        EXPECT_FALSE(servicetest::Client(port).Connected()) << port;
}

}  // namespace
