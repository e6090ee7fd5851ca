// A data source on the test cluster with the forms tables emptied, and the
// helpers the forms tests share.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "datasource/datasource.h"
#include "forms/formsquery.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

// Each test starts from empty forms tables and its own two connections, so rows left by an earlier
// test cannot affect it.
class FormsPg : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ODBC settings have to be in place before the first connection below is opened.
        testsupport::UseTestOdbcIni();
        const testsupport::PgCluster& pg = testsupport::Postgres();
        // Test rows are written over this session, apart from m_source, the data source that the
        // metadata reads through.
        m_admin = std::make_unique<testsupport::OdbcSession>(testsupport::PgConnect());
        ASSERT_TRUE(m_admin->connected()) << m_admin->error();
        for (const char* table :
             {"metadatadepository", "scriptdepository", "resourcedepository", "sprfunctionslib", "specfunctionslib"})
            Sql(std::string("DELETE FROM ") + table);
        // Deleted and inserted again, so the table holds one branch code. FormEventsPg passes the
        // same "T01" to CMetaData.
        Sql("DELETE FROM param WHERE param = 'branchcode'");
        Sql("INSERT INTO param (param, value) VALUES ('branchcode', 'T01')");
        // The port travels inside the server argument: host "h" and port "5433" give
        // "h;PORT=5433".
        const std::string server = pg.host + ";PORT=" + pg.port;
        m_source = std::make_unique<CDataSource>(server.c_str(), pg.database.c_str(), pg.user.c_str(),
                                                 pg.password.c_str(), 1, testsupport::kPgDriverAlias);
        ASSERT_TRUE(m_source->IsBound()) << m_source->GetErrorText().GetText();
    }

    // The assertion leaves this helper but not the test that called it. A failed statement marks
    // the test as failed and its later lines still run.
    void Sql(const std::string& sql)
    {
        const testsupport::QueryResult r = m_admin->Run(sql);
        ASSERT_TRUE(r.ok) << sql << ": " << r.error;
    }

    // An empty parent makes the object the root of its chain. The stored name is "name of " plus
    // the id, which keeps it distinct from the instance names that tests register.
    void AddObjectRow(const std::string& id, const std::string& parent, int level, const std::string& desc,
                      const std::string& type = "form")
    {
        Sql("INSERT INTO metadatadepository (objectid, objectname, parentid, objecttype, objectdesc, "
            "customizationlevel) VALUES ('" +
            Quote(id) + "', 'name of " + Quote(id) + "', '" + Quote(parent) + "', '" + type + "', '" + Quote(desc) +
            "', " + std::to_string(level) + ")");
    }

    // The owner is an object id, not an instance name; instances reach the script through their
    // object and its parents.
    void AddScriptRow(const std::string& owner, const std::string& name, const std::string& script,
                      const std::string& parameters = "")
    {
        Sql("INSERT INTO scriptdepository (objectid, scriptname, script, parameters) VALUES ('" + Quote(owner) +
            "', '" + Quote(name) + "', '" + Quote(script) + "', '" + Quote(parameters) + "')");
    }

    // Doubles each apostrophe for use inside an SQL literal: 'grand' is sent as ''grand''. Scripts
    // with string constants depend on this.
    static std::string Quote(const std::string& text)
    {
        std::string out;
        for (char c : text) {
            out += c;
            if (c == '\'')
                out += '\'';
        }
        return out;
    }

    // Queries the repositories sent since the mark.
    int64_t QueriesSince(int64_t mark) const { return FormsQueryCount() - mark; }

    std::unique_ptr<testsupport::OdbcSession> m_admin;
    std::unique_ptr<CDataSource> m_source;
};

// Gives gtest a std::string, which it compares by content and can print.
inline std::string Str(const CString& s)
{
    return s.GetText();
}
