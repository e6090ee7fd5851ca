/*
 * Prepares empty template tables for a test and returns the ODBC connect string that reaches them.
 * The PostgreSQL branch reuses one named database and deletes its rows, so tests on it share state
 * and must not overlap. The SQLite branch makes a new file on each call and runs a schema script
 * on it, statement by statement. Failed steps are recorded as gtest expectations and the connect
 * string is returned all the same.
 */
#include "template_databases.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {
// Cuts the script at empty lines, not at semicolons, and drops lines that begin with --. An
// unreadable file gives an empty list, which the caller's count check reports.
std::vector<std::string> SqliteSchema()
{
    const char* dir = std::getenv("TAVRO_TEST_DATA");
    std::string folder = dir ? dir : __FILE__;
    if (!dir)
        folder.erase(folder.find_last_of('/'));
    std::ifstream in(folder + "/sqlite_templates.sql");
    std::vector<std::string> statements;
    std::string line, current;
    auto flush = [&]() {
        if (current.find_first_not_of(" \r\n") != std::string::npos)
            statements.push_back(current);
        current.clear();
    };
    while (std::getline(in, line)) {
        if (line.empty()) {
            flush();
            continue;
        }
        if (line.rfind("--", 0) == 0)
            continue;
        current += line + "\n";
    }
    flush();
    return statements;
}
}  // namespace

const char* DriverName(TemplateDriver driver)
{
    return driver == TemplateDriver::Postgres ? "PostgreSQL" : "SQLite";
}

std::string TemplateDatabase(TemplateDriver driver)
{
    if (driver == TemplateDriver::Postgres) {
        std::string error;
        const std::string connect = testsupport::PgDatabaseConnect("report_templates", &error);
        EXPECT_FALSE(connect.empty()) << error;
        testsupport::OdbcSession session(connect);
        for (const char* sql : {"DELETE FROM blankovar_temp_inter", "DELETE FROM blankovar_templates"})
            EXPECT_TRUE(session.Run(sql).ok) << sql;
        return connect;
    }
    // Gives each SQLite call in this process its own file: templates1.db, then templates2.db.
    static int counter = 0;
    const std::string file = testsupport::TempDir() + "/templates" + std::to_string(++counter) + ".db";
    const std::string connect = testsupport::SqliteConnect(file);
    testsupport::OdbcSession session(connect);
    const std::vector<std::string> schema = SqliteSchema();
    EXPECT_EQ(schema.size(), 4u);
    for (const std::string& sql : schema) {
        const testsupport::QueryResult r = session.Run(sql);
        EXPECT_TRUE(r.ok) << sql << r.error;
    }
    return connect;
}
