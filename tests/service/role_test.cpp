// The service's database login (db/roles/service_role.sql): it works on the
// rows of the schema's tables, its functions, temporary tables and work
// tables of its own, and can do nothing an owner or an administrator does.
// The rest of the suite shows that the service's work fits in these rights.
#include <gtest/gtest.h>

#include <string>

#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

class ServiceRole : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A table of the schema's owner made after the role script ran: the
        // role's rights follow to the owner's new tables.
        testsupport::OdbcSession owner(testsupport::PgConnect());
        const auto made = owner.Run("DROP TABLE IF EXISTS dbo.role_probe; CREATE TABLE dbo.role_probe (id int, name "
                                    "varchar(20)); INSERT INTO dbo.role_probe VALUES (1, 'one')");
        ASSERT_TRUE(made.ok) << made.error;
    }
    static void TearDownTestSuite()
    {
        testsupport::OdbcSession(testsupport::PgConnect()).Run("DROP TABLE dbo.role_probe");
    }
};

TEST_F(ServiceRole, IsNoSuperuserAndMakesNoRolesOrDatabases)
{
    testsupport::OdbcSession owner(testsupport::PgConnect());
    const std::string user = testsupport::Postgres().serviceUser;
    const auto role =
        owner.Run("SELECT rolsuper, rolcreaterole, rolcreatedb, rolreplication, rolbypassrls, rolcanlogin "
                  "FROM pg_roles WHERE rolname = '" +
                  user + "'");
    ASSERT_TRUE(role.ok) << role.error;
    ASSERT_EQ(role.rows.size(), 1u);
    // psqlODBC reads booleans as 1 and 0.
    EXPECT_EQ(role.rows[0], (std::vector<std::string>{"0", "0", "0", "0", "0", "1"}));
    const auto schema = owner.Run("SELECT pg_get_userbyid(nspowner) FROM pg_namespace WHERE nspname = 'dbo'");
    ASSERT_TRUE(schema.ok) << schema.error;
    ASSERT_EQ(schema.rows.size(), 1u);
    EXPECT_NE(schema.rows[0][0], user) << "the role owns the schema";
    const auto member = owner.Run("SELECT count(*) FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.member WHERE "
                                  "r.rolname = '" +
                                  user + "'");
    ASSERT_TRUE(member.ok) << member.error;
    EXPECT_EQ(member.rows[0][0], "0") << "the role is a member of another role";
}

TEST_F(ServiceRole, DoesWhatTheServiceNeeds)
{
    testsupport::OdbcSession service(testsupport::PgServiceConnect());
    ASSERT_TRUE(service.connected()) << service.error();
    const char* const allowed[] = {
        "SELECT name FROM dbo.role_probe",
        "INSERT INTO dbo.role_probe VALUES (2, 'two')",
        "UPDATE dbo.role_probe SET name = 'zwei' WHERE id = 2",
        "DELETE FROM dbo.role_probe WHERE id = 2",
        "SELECT count(*) FROM dbo.sprexchangenodes",
        "CREATE TEMPORARY TABLE role_temp (a int); INSERT INTO role_temp VALUES (1); DROP TABLE role_temp",
        // A work table shared by a cycle's connections, its index and
        // storage settings, then gone.
        "CREATE TABLE dbo.role_work (a int); CREATE INDEX role_work_a ON dbo.role_work (a); "
        "ALTER TABLE dbo.role_work SET (fillfactor = 60); DROP TABLE dbo.role_work",
    };
    for (const char* sql : allowed) {
        const auto done = service.Run(sql);
        EXPECT_TRUE(done.ok) << sql << "\n" << done.error;
    }
    const auto functions = service.Run("SELECT p.oid::regprocedure::text FROM pg_proc p JOIN pg_namespace n ON "
                                       "n.oid = p.pronamespace WHERE n.nspname = 'dbo' AND p.prokind = 'f' AND NOT "
                                       "has_function_privilege(p.oid, 'EXECUTE')");
    ASSERT_TRUE(functions.ok) << functions.error;
    EXPECT_TRUE(functions.rows.empty()) << "a function of dbo the role may not run: " << functions.rows[0][0];
    const auto tables = service.Run("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                    "WHERE n.nspname = 'dbo' AND c.relkind IN ('r', 'p') AND NOT "
                                    "has_table_privilege(c.oid, 'SELECT, INSERT, UPDATE, DELETE')");
    ASSERT_TRUE(tables.ok) << tables.error;
    EXPECT_TRUE(tables.rows.empty()) << "a table of dbo the role may not change: " << tables.rows[0][0];
}

TEST_F(ServiceRole, CannotDoWhatAnOwnerOrAnAdministratorDoes)
{
    testsupport::OdbcSession service(testsupport::PgServiceConnect());
    ASSERT_TRUE(service.connected()) << service.error();
    const std::string user = testsupport::Postgres().serviceUser;
    const std::string refused[] = {
        // The owner's tables and schema.
        "DROP TABLE dbo.role_probe",
        "ALTER TABLE dbo.role_probe ADD COLUMN extra int",
        "TRUNCATE dbo.role_probe",
        "CREATE INDEX role_probe_id ON dbo.role_probe (id)",
        "CREATE TRIGGER role_probe_t BEFORE INSERT ON dbo.role_probe FOR EACH ROW EXECUTE FUNCTION "
        "suppress_redundant_updates_trigger()",
        "DROP SCHEMA dbo CASCADE",
        "ALTER SCHEMA dbo RENAME TO dbo2",
        "CREATE SCHEMA role_own",
        // Roles, databases and the server.
        "CREATE ROLE role_probe_login LOGIN",
        "ALTER ROLE " + user + " SUPERUSER",
        "ALTER ROLE " + user + " CREATEROLE",
        "CREATE DATABASE role_probe_db",
        "SELECT rolpassword FROM pg_authid",
        "SELECT pg_read_file('postgresql.conf')",
        "COPY dbo.role_probe TO '/tmp/role_probe.txt'",
        "COPY dbo.role_probe TO PROGRAM 'true'",
        "ALTER SYSTEM SET log_statement = 'all'",
    };
    for (const std::string& sql : refused) {
        const auto done = service.Run(sql);
        EXPECT_FALSE(done.ok) << sql;
    }
    // Nothing changed: the table still has its row and its two columns.
    testsupport::OdbcSession owner(testsupport::PgConnect());
    const auto left = owner.Run("SELECT * FROM dbo.role_probe");
    ASSERT_TRUE(left.ok) << left.error;
    ASSERT_EQ(left.rows.size(), 1u);
    EXPECT_EQ(left.rows[0], (std::vector<std::string>{"1", "one"}));
}

}  // namespace
