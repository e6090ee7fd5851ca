// The two databases the template tests run on: a PostgreSQL database of
// the test cluster with db/ loaded, and a new SQLite file with the template
// tables; plus a sink that counts the SQL error forms shown.
#pragma once

#include <string>
#include <vector>

#include "core/odbc/sqlerror.h"

enum class TemplateDriver { Postgres, Sqlite };

// A connect string of a database holding empty template tables.
std::string TemplateDatabase(TemplateDriver driver);
const char* DriverName(TemplateDriver driver);

// Collects the shown SQL error forms while it lives.
struct ErrorFormRecorder : CSQLErrorSink {
    ErrorFormRecorder() { m_previous = SetSQLErrorSink(this); }
    ~ErrorFormRecorder() override { SetSQLErrorSink(m_previous); }
    void ShowMessage(const char* message, const char*) override { shown.emplace_back(message); }
    void WriteLogEntry(const char*) override {}
    std::vector<std::string> shown;

private:
    CSQLErrorSink* m_previous = nullptr;
};
