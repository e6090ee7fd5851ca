/*
 * Gives a test control of the driver module: it loads the module with dlopen and calls its
 * recodbc_ functions by name. Scripts and recorded statements live in the module's globals, not in
 * this class, so two objects of it share one record and constructing the second clears it. Script
 * replies after construction and before the statements run, then read Statements().
 */
#include "support/recording_odbc.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "support/pg_cluster.h"

namespace testsupport {

namespace {

// F must match the exported function's signature exactly, as the cast checks nothing.
template <typename F>
F Symbol(void* module, const char* name)
{
    void* p = module ? dlsym(module, name) : nullptr;
    if (!p) {
        std::fprintf(stderr, "recording ODBC driver: %s missing (%s)\n", name, dlerror());
        std::abort();
    }
    return reinterpret_cast<F>(p);
}

}  // namespace

RecordingOdbc::RecordingOdbc()
{
    m_module = dlopen(TAVRO_RECORDING_ODBC, RTLD_NOW | RTLD_LOCAL);
    if (!m_module) {
        std::fprintf(stderr, "recording ODBC driver %s: %s\n", TAVRO_RECORDING_ODBC, dlerror());
        std::abort();
    }
    Reset();
}

RecordingOdbc::~RecordingOdbc()
{
    dlclose(m_module);
}

std::string RecordingOdbc::Connect()
{
    UseTestOdbcIni();
    return std::string("DRIVER=") + TAVRO_RECORDING_ODBC + ";DATABASE=recorded";
}

void RecordingOdbc::Reply(const std::string& prefix, const std::string& columns,
                          const std::vector<std::vector<const char*>>& rows)
{
    // Rows are laid end to end: {{"1", "a"}, {"2", null}} goes over as 1, a, 2, null with a row
    // count of 2. Each row therefore needs exactly one value per column.
    std::vector<const char*> values;
    for (const auto& row : rows)
        values.insert(values.end(), row.begin(), row.end());
    Symbol<void (*)(const char*, const char*, const char* const*, int)>(m_module, "recodbc_reply")(
        prefix.c_str(), columns.c_str(), values.data(), static_cast<int>(rows.size()));
}

void RecordingOdbc::Fail(const std::string& prefix, const std::string& message)
{
    Symbol<void (*)(const char*, const char*)>(m_module, "recodbc_fail")(prefix.c_str(), message.c_str());
}

std::vector<std::string> RecordingOdbc::Statements() const
{
    std::vector<std::string> out;
    const int n = Symbol<int (*)()>(m_module, "recodbc_count")();
    auto statement = Symbol<const char* (*)(int)>(m_module, "recodbc_statement");
    for (int i = 0; i < n; ++i)
        out.emplace_back(statement(i));
    return out;
}

void RecordingOdbc::Reset()
{
    Symbol<void (*)()>(m_module, "recodbc_reset")();
}

}  // namespace testsupport
