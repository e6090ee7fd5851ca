// The service's secrets: the settings file that holds the scrambled
// password is private (the settings program writes it so, the service
// refuses a file others may read), and a run with a known password leaves
// it in no log, command line, error text or ODBC trace.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/registry.h"
#include "service/dunvane.h"
#include "service_run.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"
#include "tdm_wire.h"

namespace {

using servicetest::Client;
using servicetest::ReadFile;
using servicetest::ServiceRun;
using servicetest::WaitForText;

using servicetest::kStarted;

// Every file below the folder, one after the other.
std::string FolderText(const std::string& folder)
{
    std::string all;
    // The error code covers only the opening of the folder: a missing folder gives an empty string
    // instead of an exception, so a caller that looks for the absence of a text must first check
    // that something was read.
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file())
            all += ReadFile(entry.path().string());
    return all;
}

TEST(DunvaneSecrets, TheSettingsProgramWritesAPrivateFileAndTakesNoPasswordOnItsCommandLine)
{
    const std::string dir = testsupport::TempDir();
    // The assignment in front of the program sets the variable for that program alone, also when
    // the text stands after a pipe.
    const std::string settings =
        "TAVRO_REGISTRY_DIR='" + dir + "/reg' '" + servicetest::ProgramPath("dunvane-settings") + "'";
    std::string output;
    // With umask 000 the shell takes no permission bits away, so the mode checked below is the
    // program's own doing. Under umask 077 a file created with 0666 would come out as 0600 and the
    // check would prove nothing.
    ASSERT_EQ(
        testsupport::RunCommand("umask 000; echo first-secret | " + settings + " -s PASSWORD=- PORT=3095", &output), 0)
        << output;
    struct stat st {};
    ASSERT_EQ(stat((dir + "/reg/HKEY_LOCAL_MACHINE.reg").c_str(), &st), 0);
    // The mask drops the file type bits: a regular file's 0100600 becomes 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(ReadFile(dir + "/reg/HKEY_LOCAL_MACHINE.reg").find("first-secret"), std::string::npos);

    // The refusal must explain itself, so standard error is joined to the captured output and
    // searched for the way that is accepted.
    EXPECT_NE(testsupport::RunCommand(settings + " -s PASSWORD=second-secret 2>&1", &output), 0);
    EXPECT_NE(output.find("standard input"), std::string::npos) << output;
    EXPECT_NE(testsupport::RunCommand(settings + " -s BUILTINPASSWORD=third 2>&1", &output), 0);
}

TEST(DunvaneSecrets, AServiceWhoseSettingsFileOthersMayReadDoesNotStart)
{
    ServiceRun run;
    run.DatabaseSettings("", servicetest::FreePort(), "127.0.0.1");
    const std::string file = RegistryRootFile(HKEY_LOCAL_MACHINE);
    // Each mode keeps the owner's read and write and adds one more right: 0640 and 0660 open the
    // file to the group, 0604 to everyone else.
    for (const mode_t mode : {0640, 0604, 0660}) {
        ASSERT_EQ(chmod(file.c_str(), mode), 0);
        run.Start({"-s"});
        EXPECT_EQ(run.Process().Wait(), kDunvaneStartFailedExit) << std::oct << mode << "\n"
                                                                 << run.Process().EndReport();
        // Four octal digits and the terminating zero fit: 0640 is printed as "0640", the form the
        // log message uses.
        char shown[8];
        std::snprintf(shown, sizeof shown, "%04o", static_cast<unsigned>(mode));
        const std::string log = run.Log();
        EXPECT_NE(log.find("Файл параметров " + file +
                           " (в нем пароль базы данных) доступен не только его владельцу "
                           "(права " +
                           shown + "). Выполните chmod 600 " + file),
                  std::string::npos)
            << log;
        // The rounds share one log path. Without the removal a later round could find an earlier
        // round's message, and the last start below would be judged on old text.
        std::remove(run.Path("service.log").c_str());
    }
    // The same file with its mode put back must let the service start, which shows that the mode
    // alone caused the refusals.
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    run.Start({"-s"});
    ASSERT_TRUE(WaitForText(run.Path("service.log"), kStarted)) << run.Log();
    run.Process().Signal(SIGTERM);
    EXPECT_EQ(run.Process().Wait(), 0) << run.Process().EndReport();
}

TEST(DunvaneSecrets, AKnownPasswordIsInNoLogCommandLineErrorTextOrTrace)
{
    // An unusual string, so that a match in the collected text cannot come from ordinary words.
    const std::string password = "Kn8vePjfks2nr74ed";
    const std::string user = "tavro_probe";
    std::string error;
    ASSERT_TRUE(testsupport::SetPgServiceRole(user, password, &error)) << error;

    // A driver list of its own with the traces on: the driver manager's
    // trace file and the driver's communication log (it reads its switches
    // from the section named after itself), all in one folder. The
    // driver's own debug log (Debug=1) stays off: psqlODBC writes every
    // connect string it is given there as it is, password and all.
    const std::string odbc = testsupport::TempDir();
    const std::string traces = odbc + "/traces";
    std::filesystem::create_directory(traces);
    // The leading line feed ends the Driver line that this text is appended to; both driver
    // sections below get the same switches.
    const std::string driverLogs = "\nDebug=0\nCommLog=1\nLogdir=" + traces + "\n";
    // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
    // closed before a service reads it.
    std::ofstream(odbc + "/odbcinst.ini")
        << "[ODBC]\nTrace=Yes\nTraceFile=" << traces << "/odbc.trace\n\n[" << testsupport::kPgDriverAlias
        << "]\nDriver=" << testsupport::kPgDriverPath << driverLogs
        << "\n[PostgreSQL Unicode]\nDriver=" << testsupport::kPgDriverPath << driverLogs;
    // An empty list of data sources keeps the machine's own out of the run.
    std::ofstream(odbc + "/odbc.ini").close();
    const std::vector<std::string> env = {"ODBCSYSINI=" + odbc, "ODBCINSTINI=odbcinst.ini",
                                          "ODBCINI=" + odbc + "/odbc.ini"};

    const testsupport::PgCluster& pg = testsupport::Postgres();
    std::string seen;  // everything the runs left or answered
    // Both outcomes are needed because a failed connect produces error texts that a working one
    // never does. Only the database name differs; the login and password are the same.
    for (const bool reachable : {true, false}) {
        SCOPED_TRACE(reachable ? "a run that works" : "a run whose connects fail");
        const int port = servicetest::FreePort();
        const int pcPort = servicetest::FreePort();
        const int dsPort = servicetest::FreePort();
        ServiceRun run;
        run.Settings("",
                     {{"SQLDRIVER", testsupport::kPgDriverAlias},
                      {"SERVERNAME", pg.host + ";PORT=" + pg.port},
                      {"DATABASENAME", reachable ? pg.database : std::string("no_such_database")},
                      {"USERNAME", user},
                      {"PASSWORD", password},
                      {"LOGFILENAME", "service.log"},
                      {"LISTENADDRESS", "127.0.0.1"},
                      {"DSPORTS", std::to_string(dsPort)}},
                     {{"PORT", port}, {"PCPORT", pcPort}, {"PCTIMEOUT", 1}});
        run.Start({"-s"}, env);
        // Required in both rounds: the service reports its start even when the database name is
        // wrong.
        ASSERT_TRUE(WaitForText(run.Path("service.log"), kStarted)) << run.Log() << run.Process().Stderr();

        // The service's command line and environment, and every process's.
        const std::string proc = "/proc/" + std::to_string(run.Process().Pid());
        // Must be read while the process lives, so before the SIGTERM below. The entries are
        // separated by zero bytes, which the string keeps, so the later search covers them all.
        seen += ReadFile(proc + "/cmdline") + ReadFile(proc + "/environ");
        std::string processes;
        // The doubled w lifts the width limit; a cut line could hide a password at its end.
        testsupport::RunCommand("ps -eww -o args", &processes);
        seen += processes;

        // A statement that works, one that fails, a port-server client
        // (its profile is missing) and a price checker: each connects.
        {
            Client client(port);
            ASSERT_TRUE(client.Connected());
            CTDMPacket greeting, answer;
            // The server speaks first. If its greeting were left unread, the loop below would take
            // it for the answer to the first statement.
            ASSERT_TRUE(servicetest::ReadPacket(client, greeting));
            for (const char* sql : {"SELECT current_user", "SELECT nothing FROM no_such_table"}) {
                ASSERT_TRUE(client.Send(servicetest::SqlRequest(sql)));
                // A missing answer is no failure here, since only what does arrive matters to the
                // search.
                if (servicetest::ReadPacket(client, answer)) {
                    seen += std::string(answer.GetDataText().GetText());
                    // The raw bytes are added besides the text, so data that the text form leaves
                    // out is searched too.
                    if (answer.m_data && answer.m_dataLength > 0)
                        seen.append(reinterpret_cast<const char*>(answer.m_data),
                                    static_cast<size_t>(answer.m_dataLength));
                }
            }
        }
        for (const int other : {dsPort, pcPort}) {
            Client client(other);
            // Both ports get the same bytes, and the replies are dropped; waiting for the close
            // gives the service time to handle the request before it is stopped.
            client.Send("FF4600000000017\r");
            client.WaitClosed();
        }
        run.Process().Signal(SIGTERM);
        EXPECT_EQ(run.Process().Wait(), 0) << run.Process().EndReport();
        const std::string log = run.Log();
        // Shows that the round took its intended path; otherwise a log without the password could
        // simply be a log of nothing.
        if (reachable) {
            EXPECT_NE(log.find("SQL запрос выполнен. Отправлен результат."), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find("no_such_database"), std::string::npos) << "the connect error is logged\n" << log;
        }
        seen += log + run.Log("dive.log") + run.Process().Stderr();
    }
    // The database's own error log.
    testsupport::OdbcSession admin(testsupport::PgConnect());
    // An aggregate without GROUP BY returns one row even for an empty table, and concat_ws skips
    // null columns, so one null field does not blank a whole entry.
    const auto logged = admin.Run("SELECT string_agg(concat_ws(' ', errortext, errormodule, errormessage), ' ') "
                                  "FROM errorlog");
    ASSERT_TRUE(logged.ok) << logged.error;
    if (!logged.rows.empty())
        seen += logged.rows[0][0];

    // Read once after both rounds, as they share the folder and their processes have ended.
    const std::string traced = FolderText(traces);
    // The two positive checks come first because an empty trace would pass the password check
    // without proving anything.
    EXPECT_NE(traced.find("SQLDriverConnect"), std::string::npos) << "the driver manager traced the connects";
    EXPECT_NE(traced.find(user), std::string::npos) << "the traces name the login";
    EXPECT_EQ(traced.find(password), std::string::npos) << "a trace holds the password";
    EXPECT_EQ(seen.find(password), std::string::npos) << "a log, command line or answer holds the password";
}

}  // namespace
