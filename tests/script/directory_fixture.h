// The directory tables of concepts, constants, views, functions and classes
// for the tests on SQLite (PostgreSQL has them from db/), emptied before
// each test, over the data-context fixture's ctx_items and context Items.
#pragma once

#include "context_fixture.h"

// Builds on the context fixture so that a parameterized test finds the same empty directory tables
// whichever driver its parameter names. SetUp runs the base set-up, creates the tables when the
// driver is SQLite, then empties them for any driver. Tests fill them afterwards through RunOne or
// RunSql, and with no TearDown here the rows stay until the next SetUp deletes them.
class DirectoryFixture : public ContextFixture {
protected:
    void SetUp() override
    {
        ContextFixture::SetUp();
        if (GetParam() == ContextDriver::kSqlite) {
            // In SQLite an integer PRIMARY KEY is the rowid, so an insert that leaves out
            // identity_column gets a number by itself. Only blankovar_classes adds AUTOINCREMENT:
            // its numbers go on rising after a DELETE, while the other tables start from 1 again
            // once emptied. Timestamp columns have no default and stay NULL when left out.
            RunSql({
                "CREATE TABLE IF NOT EXISTS sprconcepts (code varchar(20) DEFAULT '', name varchar(100) DEFAULT '', "
                "label_ varchar(200) DEFAULT '', f_field smallint DEFAULT 0, fname varchar(100) DEFAULT '', "
                "e_type integer DEFAULT 0, expr_ text DEFAULT '', r_name varchar(100) DEFAULT '', "
                "default_ varchar(1000) DEFAULT '', type_ varchar(20) DEFAULT '', identity_column integer PRIMARY KEY, "
                "edit_dat timestamp)",
                "CREATE TABLE IF NOT EXISTS sprconstants (code varchar(20) DEFAULT '', name varchar(100) DEFAULT '', "
                "analit varchar(100) DEFAULT '', txt varchar(1000) DEFAULT '', flt float DEFAULT 0, dt timestamp, "
                "f_periodic smallint DEFAULT 0, type_ varchar(20) DEFAULT '', identity_column integer PRIMARY KEY, "
                "edit_dat timestamp)",
                "CREATE TABLE IF NOT EXISTS specconstants (code varchar(20) DEFAULT '', date timestamp, "
                "analit varchar(100) DEFAULT '', txt varchar(1000) DEFAULT '', flt float DEFAULT 0, dt timestamp, "
                "type_ varchar(20) DEFAULT '', identity_column integer PRIMARY KEY)",
                "CREATE TABLE IF NOT EXISTS spr_v000 (code varchar(20) DEFAULT '', name varchar(100) DEFAULT '', "
                "sql_text text DEFAULT '', identity_column integer PRIMARY KEY)",
                "CREATE TABLE IF NOT EXISTS blankovar_functions (name varchar(100) DEFAULT '', "
                "description_ varchar(1000) DEFAULT '', text_ text DEFAULT '', identity_column integer PRIMARY KEY)",
                "CREATE TABLE IF NOT EXISTS sprfunctionslib (code varchar(20) DEFAULT '', alias varchar(100) "
                "DEFAULT '', name varchar(200) DEFAULT '', identity_column integer PRIMARY KEY)",
                "CREATE TABLE IF NOT EXISTS specfunctionslib (code varchar(20) DEFAULT '', name varchar(100) "
                "DEFAULT '', description_ varchar(1000) DEFAULT '', text_ text DEFAULT '', "
                "identity_column integer PRIMARY KEY)",
                "CREATE TABLE IF NOT EXISTS blankovar_classes (name varchar(100) DEFAULT '', class varchar(100) "
                "DEFAULT '', connection_ varchar(100) DEFAULT '', properties text DEFAULT '', methods text "
                "DEFAULT '', note varchar(1000) DEFAULT '', folder integer DEFAULT 0, parent integer DEFAULT 0, "
                "identity_column integer PRIMARY KEY AUTOINCREMENT)",
            });
        }
        // Runs for both drivers, so the eight tables must already exist on PostgreSQL. On SQLite
        // it must follow the creation above, because IF NOT EXISTS keeps a table together with its
        // old rows.
        RunSql({"DELETE FROM sprconcepts", "DELETE FROM sprconstants", "DELETE FROM specconstants",
                "DELETE FROM spr_v000", "DELETE FROM blankovar_functions", "DELETE FROM sprfunctionslib",
                "DELETE FROM specfunctionslib", "DELETE FROM blankovar_classes"});
    }

    // The pointer handed over belongs to sql, which outlives the call.
    void RunOne(const std::string& sql) { RunSql({sql.c_str()}); }
};
