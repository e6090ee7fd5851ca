// Shared set-up of the exchange package tests: three databases of the test
// cluster (head office HO, branch B1, and the head office's copy of B1's
// database), a sender that copies packages into a folder and records its
// arguments, and a recorder of posted progress messages.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/odbc/database.h"
#include "exchange/exchangerun.h"
#include "support/odbc_query.h"

namespace exchangetest {

std::string ReadAll(const std::string& name);
void WriteAll(const std::string& name, const std::string& bytes);

struct SentPackage {
    std::string branch;
    std::string file;  // the copy in the delivery folder
    bool allowMail = false;
    int jobId = 0;
};

struct Posted {
    unsigned message;
    long long wParam;
};

// Packages the recording sender received; the folder it copies them into.
std::vector<SentPackage>& Sent();
std::string& DeliveryFolder();
bool RecordingSender(const char* branch, const char* fileName, bool allowMail, CDatabase* database, HWND owner,
                     ExchangeProgressCallback callback, intptr_t integer, int* currentCount, int* currentLine,
                     CString* message, int* result, int jobId);
// Messages the recording poster received.
std::vector<Posted>& PostedMessages();
HWND RecordingWindow();

class ExchangeDatabases : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    testsupport::Rows Sql(testsupport::OdbcSession& s, const std::string& sql);
    std::string One(testsupport::OdbcSession& s, const std::string& sql);
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    // A package file written line by line and packed with the bzip2 program.
    std::string PackByHand(const std::string& name, const std::vector<std::pair<std::string, std::string>>& lines);

    std::string m_dir;
    std::string m_oldDir;
    std::string m_headConnect, m_branchConnect, m_copyConnect;
    CDatabase m_head, m_branch;
    std::unique_ptr<testsupport::OdbcSession> m_headSql, m_branchSql, m_copySql;
};

}  // namespace exchangetest
