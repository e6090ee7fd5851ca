// The service killed outright (SIGKILL) at many moments of its work and
// started again, and its database taken away under it (sessions ended by
// the server, the server restarted), while it posts register files, loads
// node files and runs scheduled jobs. After every kill and at the end the
// database is checked with SQL: every transaction saved once, every goods
// line posted once into a document whose total equals its lines, the node
// table always one whole state of the sender's and at the end its last, no
// job row left open.
//
// The moments are chosen by the log lines the test waits for, plus a random
// delay; those a kill rarely meets are reached through the service's fault
// points (TAVRO_FAULT_POINTS, core/workers/faultpoint.h). TAVRO_CRASH_KILLS
// sets the random kills per worker (a few in the suite, more for a longer
// run) and TAVRO_CRASH_SEED the random delays of a run to repeat.
#include <gtest/gtest.h>

#include <string>

#include "crash_fixture.h"

namespace {

using namespace crashtest;

// Register files: kills during the import and during the posting after it,
// then at the moment between the import and the posting's commit and at
// the one between the commit and the file's move. Each file is imported
// again until its posting has committed; nothing is saved or posted twice.
TEST_F(DunvaneCrash, RegisterFilesArePostedOnceWhateverTheMomentOfTheKill)
{
    SetUpRegister();
    const int kills = Setting("TAVRO_CRASH_KILLS", 4);
    Start();
    for (int i = 0; i < kills; ++i) {
        NextFile();
        if (i % 2 == 0)
            KillAfter("Обработка ККМ 'Касса 1' (K1).", 1200);
        else
            KillAfter("Обработка ККМ 'Касса 1' (K1) завершена", 1500);
        CheckPosting();
        Start();
    }
    Stop();
    for (const char* point : {"upload-before-commit", "upload-after-commit"}) {
        KillAtFaultPoint(point, [&] { NextFile(); });
        CheckPosting();
    }
    Start();
    ASSERT_TRUE(WaitFor([&] { return FilesDone(); }, kStageMs)) << Log();
    Stop();
    CheckFilesDone();
    // The file killed after its commit came again and found its lines posted.
    EXPECT_NE(Log().find("уже проведенные в документы, пропущены"), std::string::npos);
    std::printf("crash test: register files: %d kills (2 at fault points), %d files of %d lines\n", m_kills, m_files,
                kFileLines);
}

// Node files of a whole table: kills while the table loads, and at the
// moment before its commit. The table is always one whole state of the
// sender's, and at the end its last.
TEST_F(DunvaneCrash, ANodeTableIsAlwaysOneOfTheSendersStates)
{
    SetUpNodes();
    const int kills = Setting("TAVRO_CRASH_KILLS", 4);
    Start();
    for (int i = 0; i < kills; ++i) {
        NextNodeFile();
        KillAfter("Загрзука данных 0001 <= 0002. Загрузка объекта sprres", 1500);
        CheckNodeTable();
        Start();
    }
    Stop();
    KillAtFaultPoint("node-load-before-commit", [&] { NextNodeFile(); });
    CheckNodeTable();
    Start();
    ASSERT_TRUE(WaitFor([&] { return NodeFilesDone() && m_db.Value(kGoodsDigest) == m_lastState; }, kStageMs)) << Log();
    Stop();
    CheckNodeTable();
    std::printf("crash test: node files: %d kills (1 at a fault point), %d files\n", m_kills, m_nodeFiles);
}

// Scheduled jobs killed while they run: the next start closes their rows as
// interrupted, a completed run did its work once, the once-job never runs
// again after an end, and a stop leaves no row open.
TEST_F(DunvaneCrash, JobRowsAreClosedAfterAKill)
{
    SetUpJobs();
    const int kills = Setting("TAVRO_CRASH_KILLS", 4);
    Start();
    for (int i = 0; i < kills; ++i) {
        KillAfter("Запуск задания на выполнение 'TICK", 700);
        const std::string last = LastRun();
        Start();
        ASSERT_TRUE(WaitFor([&] { return RunsClosed(last); }, kStageMs)) << Log();
        CheckJobs(true);
    }
    Stop();
    EXPECT_TRUE(RunsClosed(LastRun()));
    CheckJobs(true);
    // Some kill met a run: a later start closed it.
    EXPECT_NE(Log().find("Закрыты запуски заданий, прерванные аварийной остановкой службы:"), std::string::npos);
    std::printf("crash test: scheduled jobs: %d kills\n", m_kills);
}

// The database taken away while all three work: the sessions ended by the
// server just before the posting's commit, just before a node table's
// commit and while a job runs, then the server restarted. The service
// connects again at its next cycle and finishes the work, once.
TEST_F(DunvaneCrash, EndedSessionsAndARestartedServerLoseNothing)
{
    SetUpRegister();
    SetUpNodes();
    SetUpJobs();
    Start("upload-before-commit:1000,node-load-before-commit:1000");
    const auto reached = [&](const char* point, size_t times) {
        return WaitFor([&] { return CountOf(Stderr(), std::string("fault point ") + point) >= times; }, kStageMs);
    };

    NextFile();
    ASSERT_TRUE(reached("upload-before-commit", 1)) << Log();
    EndSessions();
    ASSERT_TRUE(WaitStage("file posted after ended sessions", [&] { return FilesDone(); })) << LogTail();
    CheckPosting();

    const size_t loads = CountOf(Stderr(), "fault point node-load-before-commit");
    NextNodeFile();
    ASSERT_TRUE(reached("node-load-before-commit", loads + 1)) << Log();
    EndSessions();
    ASSERT_TRUE(WaitStage("node file loaded after ended sessions", [&] {
        return NodeFilesDone() && m_db.Value(kGoodsDigest) == m_lastState;
    })) << LogTail();
    EXPECT_NE(Log().find("Файл будет загружен повторно."), std::string::npos);

    const size_t runs = CountOf(Log(), "Запуск задания на выполнение 'TICK");
    ASSERT_TRUE(WaitLogged("Запуск задания на выполнение 'TICK", runs)) << LogTail();
    Pause(150);
    const std::string ended = LastRun();
    EndSessions();
    ASSERT_TRUE(WaitStage("job run closed after ended sessions", [&] { return RunsClosed(ended); })) << LogTail();

    // The server restarted while a file is imported and a table loaded.
    // Counted before the file is put in place: the service may start on it
    // at once.
    const size_t imports = CountOf(Log(), "Обработка ККМ 'Касса 1' (K1).");
    NextFile();
    NextNodeFile();
    ASSERT_TRUE(WaitStage("import started", [&] { return CountOf(Log(), "Обработка ККМ 'Касса 1' (K1).") > imports; }))
        << LogTail();
    Pause(Delay(300));
    RestartServer();
    const std::string before = LastRun();
    ASSERT_TRUE(WaitStage("every worker done after the restart",
                          [&] {
                              return FilesDone() && NodeFilesDone() && m_db.Value(kGoodsDigest) == m_lastState &&
                                     m_db.Value("SELECT count(*) FROM jobslist WHERE code = 'TICK' AND resultcode = 0 "
                                                "AND identity_column > " +
                                                before) != "0";
                          }))
        << "files " << FilesDone() << ", node files " << NodeFilesDone() << "\n"
        << LogTail();
    Stop();
    CheckFilesDone();
    CheckNodeTable();
    EXPECT_EQ(m_db.Value(kGoodsDigest), m_lastState);
    EXPECT_TRUE(RunsClosed(LastRun()));
    CheckJobs(false);
}

}  // namespace
