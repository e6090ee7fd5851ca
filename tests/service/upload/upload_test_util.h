// Helpers of the upload tests: the PostgreSQL session, transaction files
// written by the fixture generator, a pass run to its end, the log.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../host/host_test_util.h"
#include "platform/tsql/tsql.h"
#include "service/upload/eqprocesskkm.h"
#include "service/upload/equploader.h"
#include "service/upload/stagingtable.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_server.h"

namespace uploadtest {

using hosttest::Query;
using hosttest::Value;

// A T-SQL statement as the service sends it to PostgreSQL.
inline testsupport::Rows Pg(const std::string& tsqlText)
{
    return Query(tsql::Render(tsqlText, tsql::Dialect::PostgreSQL));
}

// Writes a transaction file from name=value records (see
// frontol_fixture.py); marker is the first line.
inline void WriteTransactionFile(const std::string& path, const std::string& records, const std::string& marker = "#")
{
    const std::string input = testsupport::TempDir() + "/records.txt";
    std::ofstream(input, std::ios::binary) << records;
    std::string out;
    const int rc = testsupport::RunCommand(testsupport::PythonInterpreter() + " " +
                                               testsupport::SupportScript("../../service/upload/frontol_fixture.py") +
                                               " '" + path + "' --marker '" + marker + "' < '" + input + "'",
                                           &out);
    ASSERT_EQ(rc, 0) << out;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool Exists(const std::string& path)
{
    return std::ifstream(path).good();
}

// Runs the statements of a text one at a time (the SQLite driver takes one
// statement per call); true when all succeeded.
inline ::testing::AssertionResult RunEach(testsupport::OdbcSession& session, const std::string& statements)
{
    size_t from = 0;
    while (from < statements.size()) {
        size_t end = statements.find(';', from);
        if (end == std::string::npos)
            end = statements.size();
        const std::string sql = statements.substr(from, end - from);
        from = end + 1;
        if (sql.find_first_not_of(" \t\r\n") == std::string::npos)
            continue;
        const auto r = session.Run(sql);
        if (!r.ok)
            return ::testing::AssertionFailure() << sql << ": " << r.error;
    }
    return ::testing::AssertionSuccess();
}

// A staging table of the test's own, made as a worker makes its own.
inline std::string MakeStagingTable()
{
    const std::string name = MakeStagingTableName(EQUploadMode::Files).GetText();
    Pg(StagingCreateSql(name.c_str()).GetText());
    return name;
}

// An upload worker of the mode on the test cluster, started with its
// interval unit a tenth of a second and files taken as soon as they exist.
inline std::unique_ptr<CEQUploader> StartWorker(bool odbc, bool profile, const std::string& log)
{
    auto worker = std::make_unique<CEQUploader>(odbc, profile);
    worker->m_connect = testsupport::PgServiceConnect().c_str();
    worker->m_intervalUnitMs = 100;
    worker->m_recentMs = 0;
    worker->Start(log.c_str());
    return worker;
}

// Runs one pass to its end, then lets it give up its file as the worker
// does once its posting committed; true when it staged data.
struct PassRunner {
    CEQPassCounter counter;
    EQDocCodeTable codes = MakeDocCodeTable();
    EQUploadOptions options;
    std::unique_ptr<CEQProcessKKM> pass;
    size_t batchLines = 500;  // lines of a file imported together
    int32_t linesAlone = 0;   // of the last run: lines imported one by one

    bool Run(const EQDeviceEntry& entry, const std::string& staging, const std::string& log)
    {
        counter.Reset(1);
        pass = std::make_unique<CEQProcessKKM>(testsupport::PgServiceConnect().c_str(), entry, &counter,
                                               staging.c_str(), log.c_str(), &codes, options);
        pass->m_recentMs = 0;
        pass->m_batchLines = batchLines;
        pass->Start();
        EXPECT_TRUE(counter.WaitAll(60000));
        const bool staged = pass->HasStagedData();
        linesAlone = pass->LinesImportedAlone();
        pass->FinishFile();
        pass.reset();
        return staged;
    }
};

}  // namespace uploadtest
