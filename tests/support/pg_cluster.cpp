#include "support/pg_cluster.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "support/odbc_query.h"
#include "support/shell_command.h"

namespace testsupport {

namespace {

std::string Shell(const std::string& command, int* status)
{
    std::string out;
    *status = RunShell(command, out);
    return out;
}

// Removes what the program created, at exit. Only the process that made
// them cleans up: a test's forked child that exits must leave them alone.
struct Cleanup {
    pid_t owner = getpid();
    std::string clusterDir;
    std::vector<std::string> folders;
    ~Cleanup()
    {
        if (getpid() != owner)
            return;
        if (!clusterDir.empty()) {
            int status = 0;
            Shell("bash '" TAVRO_SOURCE_DIR "/scripts/pg-cluster.sh' stop '" + clusterDir + "' 2>&1", &status);
        }
        std::error_code ec;
        for (const std::string& f : folders)
            std::filesystem::remove_all(f, ec);
    }
};

Cleanup& TheCleanup()
{
    static Cleanup cleanup;
    return cleanup;
}

std::string Unquote(std::string v)
{
    if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'')
        v = v.substr(1, v.size() - 2);
    return v;
}

PgCluster StartCluster()
{
    TheCleanup();  // constructed first, destroyed last
    int status = 0;
    const std::string out = Shell("bash '" TAVRO_SOURCE_DIR "/scripts/pg-cluster.sh' start 2>&1", &status);
    std::map<std::string, std::string> values;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos && line.rfind("TAVRO_PG_", 0) == 0)
            values[line.substr(0, eq)] = Unquote(line.substr(eq + 1));
    }
    if (status != 0 || values["TAVRO_PG_DIR"].empty() || values["TAVRO_PG_PORT"].empty()) {
        std::fprintf(stderr, "PostgreSQL test cluster did not start (status %d):\n%s\n", status, out.c_str());
        std::abort();
    }
    PgCluster c;
    c.dir = values["TAVRO_PG_DIR"];
    c.host = values["TAVRO_PG_HOST"];
    c.port = values["TAVRO_PG_PORT"];
    c.database = values["TAVRO_PG_DATABASE"];
    c.user = values["TAVRO_PG_USER"];
    c.password = values["TAVRO_PG_PASSWORD"];
    c.serviceUser = values["TAVRO_PG_SERVICE_USER"];
    c.servicePassword = values["TAVRO_PG_SERVICE_PASSWORD"];
    TheCleanup().clusterDir = c.dir;
    return c;
}

// A new folder from a mkdtemp pattern; aborts when none can be made.
std::string MakeFolder(std::string pattern)
{
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    return pattern;
}

}  // namespace

const PgCluster& Postgres()
{
    static const PgCluster cluster = StartCluster();
    return cluster;
}

std::string PgConnect(const char* password, const std::string& extra)
{
    UseTestOdbcIni();
    const PgCluster& c = Postgres();
    std::string s = std::string("DRIVER={") + kPgDriverAlias + "};SERVER=" + c.host + ";PORT=" + c.port +
                    ";DATABASE=" + c.database + ";UID=" + c.user + ";PWD=" + (password ? password : c.password);
    if (!extra.empty())
        s += ";" + extra;
    return s;
}

std::string PgServiceConnect(const std::string& database)
{
    UseTestOdbcIni();
    const PgCluster& c = Postgres();
    return std::string("DRIVER={") + kPgDriverAlias + "};SERVER=" + c.host + ";PORT=" + c.port +
           ";DATABASE=" + (database.empty() ? c.database : database) + ";UID=" + c.serviceUser +
           ";PWD=" + c.servicePassword;
}

bool SetPgRole(const std::string& name, const std::string& password)
{
    std::string quoted;
    for (char c : password) {
        quoted += c;
        if (c == '\'')
            quoted += c;
    }
    OdbcSession admin(PgConnect());
    const std::string sql = "DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '" + name +
                            "') THEN CREATE ROLE " + name + " LOGIN; END IF; END$$; ALTER ROLE " + name +
                            " PASSWORD '" + quoted + "'";
    const QueryResult r = admin.Run(sql);
    if (!r.ok)
        std::fprintf(stderr, "%s: %s\n", sql.c_str(), r.error.c_str());
    return r.ok;
}

std::string TempDir()
{
    static std::mutex lock;
    static std::string root;
    std::lock_guard<std::mutex> guard(lock);
    TheCleanup();
    if (root.empty()) {
        // A process that re-runs the program (a death test) inherits the
        // root: its folders go with the root even when it ends by _exit.
        const char* inherited = std::getenv(kTestRootVariable);
        if (inherited && std::filesystem::is_directory(inherited)) {
            root = inherited;
        } else {
            root = MakeFolder((std::filesystem::temp_directory_path() / "tavro-test.XXXXXX").string());
            // Servers that drop to their own users (dovecot's auth process)
            // must pass through the root to the folders opened to them.
            chmod(root.c_str(), 0711);
            TheCleanup().folders.push_back(root);
            setenv(kTestRootVariable, root.c_str(), 1);
        }
    }
    return MakeFolder(root + "/XXXXXX");
}

void UseTestOdbcIni()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string dir = TempDir();
        std::ofstream ini(dir + "/odbcinst.ini");
        // The PostgreSQL driver keeps no trace files: it reads its global
        // settings from the section named after itself.
        ini << "[" << kPgDriverAlias << "]\nDescription=PostgreSQL for the tests\nDriver=" << kPgDriverPath
            << "\nDebug=0\nCommLog=0\n\n[PostgreSQL Unicode]\nDriver=" << kPgDriverPath << "\nDebug=0\nCommLog=0\n\n["
            << kSqliteDriverAlias << "]\nDescription=SQLite 3 for the tests\nDriver=" << kSqliteDriverPath << "\n";
        ini.close();
        std::ofstream(dir + "/odbc.ini").close();
        setenv("ODBCSYSINI", dir.c_str(), 1);
        setenv("ODBCINSTINI", "odbcinst.ini", 1);
        setenv("ODBCINI", (dir + "/odbc.ini").c_str(), 1);
    });
}

std::string SqliteConnect(const std::string& file)
{
    UseTestOdbcIni();
    return std::string("DRIVER={") + kSqliteDriverAlias + "};Database=" + file;
}

}  // namespace testsupport

namespace testsupport {

namespace {

// psql on a database of the cluster as its superuser, through the socket
// folder (no password).
std::string PsqlCommand(const std::string& database)
{
    const PgCluster& c = Postgres();
    const std::string owner = getuid() == 0 ? "cd / && runuser -u postgres -- " : "";
    return owner + "/usr/lib/postgresql/15/bin/psql -q -X -v ON_ERROR_STOP=1 -h '" + c.dir + "' -p " + c.port + " -U " +
           c.user + " -d " + database;
}

// The database the other test databases are copied from.
constexpr const char* kTemplateDatabase = "tavro_test_template";

// Creates a database (with `how` appended to CREATE DATABASE) and runs the
// scripts named by the shell word list `scripts`, then the service role's
// script, in it.
bool MakeDatabase(OdbcSession& session, const std::string& name, const std::string& how, const std::string& scripts,
                  std::string* error)
{
    const QueryResult created = session.Run("CREATE DATABASE " + name + how);
    if (!created.ok) {
        if (error)
            *error = created.error;
        return false;
    }
    int status = 0;
    const std::string out = Shell("for f in " + scripts + " '" TAVRO_SOURCE_DIR "'/db/roles/service_role.sql; do " +
                                      PsqlCommand(name) + " < \"$f\" >/dev/null || exit 1; done 2>&1",
                                  &status);
    if (status != 0 && error)
        *error = out;
    return status == 0;
}

}  // namespace

bool SetPgServiceRole(const std::string& name, const std::string& password, std::string* error)
{
    if (!SetPgRole(name, password)) {
        if (error)
            *error = "the role could not be made";
        return false;
    }
    int status = 0;
    const std::string out = Shell(PsqlCommand(Postgres().database) + " -v service_role=" + name +
                                      " < '" TAVRO_SOURCE_DIR "'/db/roles/service_role.sql 2>&1",
                                  &status);
    if (status != 0 && error)
        *error = out;
    return status == 0;
}

std::string PgDatabaseConnect(const std::string& name, std::string* error)
{
    static std::mutex lock;
    static std::map<std::string, std::string> made;
    std::lock_guard<std::mutex> hold(lock);
    const std::string connect = PgConnect();
    const std::string from = ";DATABASE=" + Postgres().database + ";";
    std::string result = connect;
    result.replace(result.find(from), from.size(), ";DATABASE=" + name + ";");
    if (made.count(name))
        return made[name];
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) {
            if (error)
                *error = "database names are [a-z0-9_]";
            return {};
        }
    // Loading db/ takes a while (tens of seconds on a loaded machine): it is
    // loaded once into a template that nobody connects to, and each further
    // database is a copy of it.
    static bool templateMade = false;
    OdbcSession session(connect);
    if (!templateMade) {
        if (!MakeDatabase(session, kTemplateDatabase, "", "'" TAVRO_SOURCE_DIR "'/db/*.sql", error))
            return {};
        templateMade = true;
    }
    // A copy keeps the template's objects, not its database-level settings
    // and rights: the scripts that set those (they name the current
    // database) run again in the copy.
    if (!MakeDatabase(session, name, std::string(" TEMPLATE ") + kTemplateDatabase,
                      "$(grep -l current_database '" TAVRO_SOURCE_DIR "'/db/*.sql)", error))
        return {};
    made[name] = result;
    return result;
}

}  // namespace testsupport
