// The fixture of the data-context tests: a small table ctx_items on SQLite
// or on PostgreSQL (through their ODBC drivers) and the context Items made
// from it, ordered by id: (1, 'хлеб', 10, 1.5), (2, 'milk', 20, 2.25),
// (3, 'salt', 20, 0.5), (4, 'tea', 20, 4).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/odbc/database.h"
#include "interp_helpers.h"
#include "script/evaluate.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

// Gives each test a freshly filled ctx_items, an open database and an evaluator with the context
// Items. SetUp builds the table over a separate connection, opens db, hands its address to the
// evaluator and then creates the context by script, in that order. A suite derives from the
// fixture, writes its tests with TEST_P and is instantiated for both drivers by the macro at the
// end.
enum class ContextDriver { kSqlite, kPostgres };

inline std::string ContextConnectText(ContextDriver driver)
{
    if (driver == ContextDriver::kPostgres)
        return testsupport::PgConnect();
    // Static, so every connection in the process opens the same file and db sees the table that
    // RunSql made.
    static const std::string file = testsupport::TempDir() + "/contexts.sqlite";
    return testsupport::SqliteConnect(file);
}

inline std::string ContextDriverName(const ::testing::TestParamInfo<ContextDriver>& info)
{
    return info.param == ContextDriver::kSqlite ? "Sqlite" : "Postgres";
}

class ContextFixture : public ::testing::TestWithParam<ContextDriver> {
protected:
    void SetUp() override
    {
        // The database outlives a single test, so the table is dropped first and changed rows do
        // not carry over.
        RunSql({
            "DROP TABLE IF EXISTS ctx_items",
            "CREATE TABLE ctx_items (id integer, name varchar(20), qty integer, price float)",
            "INSERT INTO ctx_items VALUES (1, 'хлеб', 10, 1.5)",
            "INSERT INTO ctx_items VALUES (2, 'milk', 20, 2.25)",
            "INSERT INTO ctx_items VALUES (3, 'salt', 20, 0.5)",
            "INSERT INTO ctx_items VALUES (4, 'tea', 20, 4)",
        });
        ASSERT_TRUE(db.OpenEx(ContextConnectText(GetParam()).c_str(), kOpenNoOdbcDialog))
            << db.GetErrorText().GetText();
        ev.m_database = &db;
        ASSERT_EQ(Eval(ev, "ADDCONTEXT('SELECT id, name, qty, price FROM ctx_items ORDER BY id', 'Items')"),
                  "11:Истина")
            << LastText(ev);
    }

    // Runs statements on a connection of its own.
    void RunSql(std::initializer_list<const char*> statements)
    {
        testsupport::OdbcSession raw(ContextConnectText(GetParam()));
        ASSERT_TRUE(raw.connected()) << raw.error();
        for (const char* sql : statements) {
            auto r = raw.Run(sql);
            ASSERT_TRUE(r.ok) << sql << ": " << r.error;
        }
    }

    // Declared before ev, so it is destroyed after it: the evaluator holds a plain pointer to db.
    CDatabase db;
    CEvaluate ev;
};

#define INSTANTIATE_CONTEXT_TESTS(suite)                                                                               \
    INSTANTIATE_TEST_SUITE_P(Drivers, suite, ::testing::Values(ContextDriver::kSqlite, ContextDriver::kPostgres),      \
                             ContextDriverName)
