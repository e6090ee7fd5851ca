// The three upload workers in one process against PostgreSQL: each selects
// the registers of its mode, keeps a staging table of its own and runs the
// passes of its registers every interval; the profile worker's event
// script restricts or skips a cycle.
#include <gtest/gtest.h>

#include <chrono>

#include "service/upload/equploader.h"
#include "support/odbc_query.h"
#include "upload_test_util.h"

namespace {

using testsupport::Rows;
using uploadtest::Query;
using uploadtest::Value;

// Runs the file, ODBC and profile upload workers on their own threads and judges them by what they
// leave in PostgreSQL, in their logs and on disk. SetUp clears the shared tables and writes the
// parameters, then a test adds its registers and starts its workers, in that order, so that the
// first cycle already sees them. Since the workers run on their own, results are polled with a
// time limit instead of being read once. Resetting the pointer that Start returns stops a worker,
// and checks that something is absent come after that stop.
class UploadWorkers : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = testsupport::TempDir();
        // The rows are shared by the whole database, so they are deleted before they are inserted
        // again. Of the four TDMSUPLOAD_DOCCODE parameters, 1 and 3 are to be taken while 0 and 7
        // lie outside the accepted numbers; ThreeModesRunSideBySide checks this at its end.
        Query("DELETE FROM frontol__tranzt; DELETE FROM sprequipment; DELETE FROM param WHERE param LIKE "
              "'TDMSUPLOAD%'; DELETE FROM param_ex WHERE param LIKE 'TDMSUPLOAD%';"
              "INSERT INTO param (param, value) VALUES ('TDMSUPLOAD_TIMEOUTFILE', '1'), "
              "('TDMSUPLOAD_TIMEOUTODBC', '1'), ('TDMSUPLOAD_TIMEOUTPROFILE', '1'), ('TDMSUPLOAD_DOCCODE1', '5'),"
              " ('TDMSUPLOAD_DOCCODE3', '7'), ('TDMSUPLOAD_DOCCODE0', '9'), ('TDMSUPLOAD_DOCCODE7', '9'),"
              " ('TDMSUPLOAD_GSKLAD', '1')");
    }
    // The two flags choose the mode: false, false is the file worker, true, false the ODBC worker
    // and false, true the profile worker. The caller owns the worker.
    static std::unique_ptr<CEQUploader> Start(bool odbc, bool profile, const std::string& log)
    {
        return uploadtest::StartWorker(odbc, profile, log);
    }
    static bool Logged(const std::string& log, const std::string& text, int times = 1)
    {
        // At least that many occurrences are enough, because a worker keeps cycling and may write
        // the message again before the log is read.
        return hosttest::WaitFor([&] { return hosttest::CountOf(uploadtest::ReadText(log), text) >= size_t(times); },
                                 30000);
    }
    std::string m_dir;
};

TEST_F(UploadWorkers, ThreeModesRunSideBySide)
{
    const std::string path = m_dir + "/kf.txt";
    uploadtest::WriteTransactionFile(path, "n=1 type=11 pos=1 cheque=1 ware=0 price=3 qty=1 summ=3 ecr=1\n");
    const std::string frontolDb = m_dir + "/frontol.db";
    {
        // The block ends this session before the ODBC worker opens the same SQLite file.
        testsupport::OdbcSession frontol(testsupport::SqliteConnect(frontolDb));
        // One document with one sale and no shift close, which keeps the ODBC register's pass from
        // moving past the transaction.
        ASSERT_TRUE(uploadtest::RunEach(
            frontol, "CREATE TABLE document (id int, chequenumber int, chequetype int, ecrsession int, "
                     "education int, saved int, aspectscheme int, aspectvalue1 int, aspectvalue2 int, "
                     "aspectvalue3 int, aspectvalue4 int, aspectvalue5 int, state int, isfiscal int, "
                     "clientid int, employeecode int, DocKindID int);"
                     "CREATE TABLE tranzt (documentid int, tranzcount int, tranzdate date, tranztime time, "
                     "tranzhour int, tranztype int, seller int, warecode int, waremark varchar(100), "
                     "barcode varchar(40), factor int, aspectscheme int, aspectvalue1 int, aspectvalue2 int, "
                     "aspectvalue3 int, aspectvalue4 int, aspectvalue5 int, price float, quantity float, "
                     "summ float, pricewd float, summwd float, info int, infostr varchar(100), currency "
                     "int, ecrnumber int, posid int, posnumb int, summdiscpos float, summdiscrec float, "
                     "commentcode int, countfills float, countprints float, orderpos int);"
                     "CREATE TABLE DocKind (ID int, code int); CREATE TABLE client (id int, code int);"
                     "INSERT INTO document (id, chequenumber, ecrsession) VALUES (1, 5, 1);"
                     "INSERT INTO tranzt (documentid, tranzcount, tranzdate, tranztime, tranztype, "
                     "warecode, quantity, ecrnumber) VALUES (1, 1, '2026-12-15', '08:00:00', 11, 0, 1, 1)"));
    }
    // KF belongs to the file worker by its f_fileflag, KO to the ODBC worker by its connect
    // string, and KP1 and KP2 to the profile worker by their profile, even though KP2 names a data
    // source too. KX has f_autoupload 0 and PC is of another type, so the file worker must count 1
    // register, not 3.
    Query("INSERT INTO sprequipment (code, name, type, f_autoupload, f_fileflag, path_in, odbcname, connectstring, "
          "profile) VALUES"
          " ('KF', 'Файлы', 'ККМ', 1, 1, '" +
          path +
          "', '', '', ''),"
          " ('KO', 'База', 'ККМ', 1, 0, '', '', '" +
          testsupport::SqliteConnect(frontolDb) +
          "', ''),"
          " ('KP1', 'Профиль 1', 'ККМ', 1, 0, '', '', '', 'P1'),"
          " ('KP2', 'Профиль 2', 'ККМ', 1, 0, '', 'dsn', '', 'P1'),"
          " ('KX', 'Выключена', 'ККМ', 0, 0, '', '', '', ''),"
          " ('PC', 'Прайс', 'ПРАЙС', 1, 0, '', '', '', '')");
    // The script is an expression whose text result becomes a filter on the register code.
    // CHARINDEX(code, 'KP2') is 1 for KP2 and 0 for KP1, so the cycle is restricted to KP2.
    Query("INSERT INTO param_ex (param, value) VALUES ('TDMSUPLOAD_UPLOADEVENT', '\"KP2\"')");

    const std::string files = m_dir + "/files.log";
    const std::string odbc = m_dir + "/odbc.log";
    const std::string profiles = m_dir + "/profiles.log";
    auto fileWorker = Start(false, false, files);
    auto odbcWorker = Start(true, false, odbc);
    // The profile worker waits 2 s between cycles, so that it can be
    // stopped in its wait below.
    Query("UPDATE param SET value = '20' WHERE param = 'TDMSUPLOAD_TIMEOUTPROFILE'");
    auto profileWorker = Start(false, true, profiles);

    // A register with f_fileflag set needs no flag file, and its file is moved away when done, so
    // the missing path marks the end of the pass.
    EXPECT_TRUE(hosttest::WaitFor([&] { return !uploadtest::Exists(path); }, 30000)) << uploadtest::ReadText(files);
    EXPECT_TRUE(Logged(files, "Успешно выбрано 1 ККМ."));
    // The file worker posts what it staged: a sales document of the
    // register's transaction.
    EXPECT_TRUE(hosttest::WaitFor([] {
        return Value("SELECT count(*) FROM frontol__tranzt t JOIN spr008 d ON d.identity_column = t.ic WHERE "
                     "t.equipment = 'KF' AND t.code = '008'") == "1";
    })) << uploadtest::ReadText(files);
    EXPECT_TRUE(Logged(odbc, "Данные из базы данных Фронтол выбраны 'База' (KO). 1")) << uploadtest::ReadText(odbc);
    EXPECT_TRUE(Logged(profiles, "Условие составлено - CHARINDEX( code, 'KP2' ) > 0 AND"));
    // A profile without scripts ends the register's pass at once.
    EXPECT_TRUE(Logged(profiles, "Завершение потока обработки ККМ 'Профиль 2' (KP2)"))
        << uploadtest::ReadText(profiles);
    // A completed cycle of every worker is awaited first, so that the checks on saved rows and
    // staging tables below do not run before a worker has got that far.
    EXPECT_TRUE(hosttest::WaitFor([&] {
        return fileWorker->GetCompletedCycles() >= 1 && odbcWorker->GetCompletedCycles() >= 1 &&
               profileWorker->GetCompletedCycles() >= 1;
    }));
    // The ODBC register has no shift close yet: every cycle saves its
    // transaction again.
    const char* saved = "SELECT equipment, count(*) FROM frontol__tranzt GROUP BY equipment ORDER BY equipment";
    // KO's single transaction is read again in every cycle, yet must count once: a repeated save
    // replaces the earlier row.
    EXPECT_TRUE(hosttest::WaitFor([&] {
        return Query(saved) == Rows{{"KF", "1"}, {"KO", "1"}};
    })) << Query(saved).size();
    EXPECT_EQ(Value("SELECT lasttranscount FROM sprequipment WHERE code = 'KF'"), "1");

    // One staging table per worker while they run; none once they stop.
    EXPECT_TRUE(hosttest::WaitFor(
        [] { return Value("SELECT count(*) FROM pg_tables WHERE tablename LIKE '##t\\_upload%'") == "3"; }));
    // Names are copied while the workers exist, since the pointers are reset below. They are
    // lowered because PostgreSQL folds unquoted names to lower case.
    const std::string names[] = {fileWorker->GetStagingTable().Lower().GetText(),
                                 odbcWorker->GetStagingTable().Lower().GetText(),
                                 profileWorker->GetStagingTable().Lower().GetText()};
    EXPECT_EQ(names[0].rfind("##t_uploadfilekkm", 0), 0u);
    EXPECT_EQ(names[1].rfind("##t_uploadodbckkm", 0), 0u);
    EXPECT_EQ(names[2].rfind("##t_uploadprofilekkm", 0), 0u);
    fileWorker.reset();
    odbcWorker.reset();
    // Taken by value, because the worker is gone by the time the table is checked.
    const EQDocCodeTable codes = profileWorker->GetDocCodes();
    // A stop that lands in a cycle cancels its query and ends the worker
    // without the closing line; this one is sent while the worker waits.
    EXPECT_TRUE(hosttest::WaitFor([&] {
        // Line ends are stripped so that ends_with compares the last message itself. Any later log
        // line makes the test false, which shows that the worker is still in its wait.
        std::string text = uploadtest::ReadText(profiles);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text.ends_with("Обработка ККМ. Ожидание интервала.");
    }));
    profileWorker.reset();
    // The backslash makes the underscore literal; bare, LIKE would let it match any character.
    EXPECT_EQ(Value("SELECT count(*) FROM pg_tables WHERE tablename LIKE '##t\\_upload%'"), "0");
    EXPECT_TRUE(Logged(profiles, "Завершение потока загрузки данных из ККМ. ")) << uploadtest::ReadText(profiles);

    // Kinds from TDMSUPLOAD_DOCCODE1 to 5 only; "008" keeps none.
    const int32_t kinds[] = {-1, 5, -1, 7, -1, -1};
    // The index is the parameter's number: element 1 holds 5 and element 3 holds 7, while the 9
    // given for numbers 0 and 7 must not appear. A longer code table needs more entries in kinds.
    for (size_t i = 0; i < codes.size(); ++i)
        EXPECT_EQ(codes[i].kind, kinds[i]) << codes[i].code.GetText();
}

// Stopping the service in the middle of a file: the pass gives up between
// two lines, the file keeps its marker and name for the next start, and the
// staging table goes.
TEST_F(UploadWorkers, StopDuringAPassLeavesTheFileForTheNextStart)
{
    const std::string path = m_dir + "/big.txt";
    std::string out;
    // The file has to be large enough for the pass to be still running when the stop arrives; with
    // a short file the worker would finish and move on.
    ASSERT_EQ(testsupport::RunCommand(testsupport::PythonInterpreter() + " " +
                                          testsupport::SupportScript("../../service/upload/frontol_fixture.py") + " " +
                                          path + " --generate 20000 --registers 2",
                                      &out),
              0)
        << out;
    const std::string original = uploadtest::ReadText(path);
    Query("INSERT INTO sprequipment (code, name, type, f_autoupload, f_fileflag, path_in) VALUES ('KB', 'Б', 'ККМ', 1, "
          "1, '" +
          path + "')");
    const std::string log = m_dir + "/files.log";
    auto worker = Start(false, false, log);
    // Saved rows prove that the pass is under way, so the stop below lands inside it and not
    // before it.
    ASSERT_TRUE(hosttest::WaitFor([] { return Value("SELECT count(*) FROM frontol__tranzt") != "0"; }, 60000));
    const auto stopping = std::chrono::steady_clock::now();
    worker.reset();
    // The reset waits for the thread to end, so this bounds how long a running pass may hold up
    // the service's stop.
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(10));
    EXPECT_EQ(uploadtest::ReadText(path), original);
    EXPECT_EQ(Value("SELECT count(*) FROM pg_tables WHERE tablename LIKE '##t\\_upload%'"), "0");
    // The last transaction number is still 0 although rows were saved, so the next start takes the
    // file from its beginning.
    EXPECT_EQ(Value("SELECT lasttranscount FROM sprequipment WHERE code = 'KB'"), "0");
}

TEST_F(UploadWorkers, EventScriptFalseSkipsTheCycle)
{
    // The script 1 = 2 is false for any register, so KP1 is due for upload but must not be
    // selected.
    Query("INSERT INTO sprequipment (code, name, type, f_autoupload, profile) VALUES ('KP1', 'П', 'ККМ', 1, 'P1');"
          "INSERT INTO param_ex (param, value) VALUES ('TDMSUPLOAD_UPLOADEVENT', '1 = 2')");
    const std::string log = m_dir + "/profiles.log";
    auto worker = Start(false, true, log);
    // Three connection checks show that the worker goes on cycling and skips cycles instead of
    // ending.
    EXPECT_TRUE(Logged(log, "Проверка соединения с сервером прошла успешно.", 3));
    worker.reset();
    EXPECT_EQ(hosttest::CountOf(uploadtest::ReadText(log), "Успешно выбрано"), 0u);
}

TEST_F(UploadWorkers, NoIntervalEndsTheThreadAndLeftTablesAreSwept)
{
    // A table that a crashed run left behind, the service login's own.
    testsupport::OdbcSession service(testsupport::PgServiceConnect());
    // The name carries the file worker's prefix, by which the worker finds left tables at its
    // start. Render turns the T-SQL into PostgreSQL, where the ## name is an ordinary table that
    // pg_tables lists.
    ASSERT_TRUE(
        service.Run(tsql::Render("CREATE TABLE ##t_uploadfilekkm_LEFT (date datetime)", tsql::Dialect::PostgreSQL)).ok);
    Query("UPDATE param SET value = '0' WHERE param = 'TDMSUPLOAD_TIMEOUTFILE'");
    const std::string log = m_dir + "/files.log";
    auto worker = Start(false, false, log);
    EXPECT_TRUE(Logged(log, "Интервал загрузки данных не задан. Работа службы завершена."));
    // Zero covers both the left table and the worker's own, which must go when the thread ends by
    // itself.
    EXPECT_EQ(Value("SELECT count(*) FROM pg_tables WHERE tablename LIKE '##t\\_uploadfilekkm%'"), "0");
}

TEST_F(UploadWorkers, ZeroRegistersWaitForTheNextInterval)
{
    const std::string log = m_dir + "/odbc.log";
    auto worker = Start(true, false, log);
    // A second selection message proves that an empty selection leads to the next interval and not
    // to the end of the thread.
    EXPECT_TRUE(Logged(log, "Успешно выбрано 0 ККМ.", 2));
    EXPECT_EQ(hosttest::CountOf(uploadtest::ReadText(log), "Запуск потока №"), 0u);
}

}  // namespace
