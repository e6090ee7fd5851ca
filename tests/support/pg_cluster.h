// Test servers and ODBC set-up shared by the test programs.
//
// PostgreSQL: the first call of Postgres() starts a cluster of the test
// program's own (scripts/pg-cluster.sh: free loopback port, temporary
// folder, db/ loaded); it is stopped and removed when the program exits. A
// cluster that cannot start aborts the program with the script's output:
// tests that need the server never skip.
//
// ODBC: the tests register their drivers in an odbcinst.ini of their own
// (ODBCSYSINI points at a temporary folder), never in the machine's.
#pragma once

#include <string>

namespace testsupport {

struct PgCluster {
    std::string dir;
    std::string host;
    std::string port;
    std::string database;
    std::string user;  // the superuser, owner of the schema
    std::string password;
    // The service's least-rights login (db/roles/service_role.sql).
    std::string serviceUser;
    std::string servicePassword;
};

// Driver aliases registered in the tests' odbcinst.ini.
inline constexpr const char* kPgDriverAlias = "Tavro PostgreSQL";
inline constexpr const char* kSqliteDriverAlias = "Tavro SQLite3";
inline constexpr const char* kPgDriverPath = "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so";
inline constexpr const char* kSqliteDriverPath = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

const PgCluster& Postgres();

// Connect string of the cluster through the registered driver alias, with the
// given password (the cluster's own when null) and extra items appended.
std::string PgConnect(const char* password = nullptr, const std::string& extra = {});

// Passwords that a connect string carries only in braces: ';', '{', '}',
// '=' and blanks at either end.
inline constexpr const char* kAwkwardPasswords[] = {" pa;ss{w ", "p}w=x;UID=postgres", "{braced}", "a=b\t"};

// The connect string the service's workers use: the cluster's database (or
// the named one of PgDatabaseConnect) as the service's least-rights login.
std::string PgServiceConnect(const std::string& database = {});

// A second database of the cluster named name, made on first use with db/
// loaded (as the cluster's own) and the service role's rights in it; its
// connect string, or empty on failure (error says why).
std::string PgDatabaseConnect(const std::string& name, std::string* error = nullptr);

// Makes a login role of that name with that password on the cluster (an
// existing one gets the new password); false with a message on failure.
bool SetPgRole(const std::string& name, const std::string& password);

// Makes a login role with that password and gives it the service role's
// rights on the cluster's database (db/roles/service_role.sql); false with
// the reason in *error on failure.
bool SetPgServiceRole(const std::string& name, const std::string& password, std::string* error = nullptr);

// Writes the tests' odbcinst.ini (once) and points ODBCSYSINI and ODBCINI at it.
void UseTestOdbcIni();

// A new empty temporary folder, removed when the program exits. All of a
// program's folders lie in one root folder (tavro-test.XXXXXX in the
// temporary folder), named in the environment for the processes it starts.
std::string TempDir();
inline constexpr const char* kTestRootVariable = "TAVRO_TEST_ROOT";

// Connect string of an SQLite database file through the driver alias.
std::string SqliteConnect(const std::string& file);

}  // namespace testsupport
