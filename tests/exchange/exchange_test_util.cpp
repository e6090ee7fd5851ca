/*
 * Replaces the exchange code's two outward calls, sending a package and posting progress, with
 * functions that append to process-wide lists, and sets up three databases for the tests. SetUp
 * moves into a temporary directory, clears the lists, installs both functions, resets the tables
 * through separate SQL sessions and only then opens the head office and branch databases. Tests
 * run exchange code on those two, then check the lists, the delivered copies and the tables.
 * TearDown takes the functions out again, since they outlive the fixture.
 */
#include "exchange_test_util.h"

#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>

#include "exchange/package.h"
#include "exchange/progress.h"
#include "platform/kernel/fileapi.h"
#include "support/pg_cluster.h"
#include "support/shell_command.h"

namespace exchangetest {

std::string ReadAll(const std::string& name)
{
    // A file that cannot be opened gives an empty string, just as an empty file does.
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const std::string& name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary);
    out << bytes;
}

std::vector<SentPackage>& Sent()
{
    static std::vector<SentPackage> sent;
    return sent;
}

std::string& DeliveryFolder()
{
    static std::string folder;
    return folder;
}

bool RecordingSender(const char* branch, const char* fileName, bool allowMail, CDatabase*, HWND,
                     ExchangeProgressCallback, intptr_t, int*, int*, CString*, int*, int jobId)
{
    const std::string name = PathToNative(fileName);
    // "/tmp/a/b1.zip" is copied as "b1.zip"; a name without a slash is kept whole, because npos +
    // 1 is 0. A second package of the same name overwrites the first copy.
    const std::string copy = DeliveryFolder() + "/" + name.substr(name.rfind('/') + 1);
    std::ifstream in(name, std::ios::binary);
    std::ofstream out(copy, std::ios::binary);
    // Inserting a buffer that yields no bytes sets failbit on out, so a missing or empty package
    // returns false, yet it is still recorded.
    out << in.rdbuf();
    Sent().push_back({branch, copy, allowMail, jobId});
    return static_cast<bool>(out);
}

std::vector<Posted>& PostedMessages()
{
    static std::vector<Posted> posted;
    return posted;
}

HWND RecordingWindow()
{
    return reinterpret_cast<HWND>(static_cast<intptr_t>(0x4242));
}

namespace {

bool RecordPost(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    // Posts to other windows are dropped but still succeed. Narrowing to int restores the sign:
    // 0xFFFFFFFF is recorded as -1.
    if (window == RecordingWindow())
        PostedMessages().push_back({message, static_cast<long long>(static_cast<int>(wParam))});
    return true;
}

}  // namespace

void ExchangeDatabases::SetUp()
{
    testsupport::UseTestOdbcIni();
    m_dir = testsupport::TempDir();
    char cwd[PATH_MAX] = {};
    // Saved before chdir because TearDown runs even when an assertion ends SetUp early; an empty
    // value makes it skip the return.
    m_oldDir = getcwd(cwd, sizeof cwd) ? cwd : "";
    ASSERT_EQ(chdir(m_dir.c_str()), 0);
    DeliveryFolder() = Path("delivered");
    std::string made;
    ASSERT_EQ(testsupport::RunShell("mkdir -p '" + DeliveryFolder() + "' '" + Path("out") + "'", made), 0);
    Sent().clear();
    PostedMessages().clear();
    SetExchangePackageSender(RecordingSender);
    SetProgressPoster(RecordPost);
    ExchangePauseSettings() = ExchangePauses{0, 1, 5};

    std::string error;
    m_headConnect = testsupport::PgDatabaseConnect("pkg_head", &error);
    ASSERT_FALSE(m_headConnect.empty()) << error;
    m_branchConnect = testsupport::PgDatabaseConnect("pkg_branch", &error);
    ASSERT_FALSE(m_branchConnect.empty()) << error;
    m_copyConnect = testsupport::PgDatabaseConnect("pkg_copy", &error);
    ASSERT_FALSE(m_copyConnect.empty()) << error;
    // These sessions are separate from m_head and m_branch, so they see only what the code under
    // test has committed.
    m_headSql = std::make_unique<testsupport::OdbcSession>(m_headConnect);
    m_branchSql = std::make_unique<testsupport::OdbcSession>(m_branchConnect);
    m_copySql = std::make_unique<testsupport::OdbcSession>(m_copyConnect);
    const std::string common =
        "DELETE FROM param; DELETE FROM sprbranch; DELETE FROM sprexchange; DELETE FROM sprexchangeservice; DELETE "
        "FROM errorlog; "
        "DELETE FROM exchangelog; DELETE FROM sentlist; DELETE FROM exchangevars; DELETE FROM exchangeconditions; "
        "DROP TABLE IF EXISTS pkgitems; CREATE TABLE pkgitems (code varchar(10), name varchar(100), qty integer, "
        "note varchar(100)); INSERT INTO param (param, value) VALUES ('DATABASEVERSION', '7.1');";
    // The dbase value leads UPDATE packages from B1 to pkg_copy, whose own branchcode is therefore
    // B1 as well.
    Sql(*m_headSql, common +
                        "INSERT INTO param (param, value) VALUES ('branchcode', 'HO');"
                        "INSERT INTO sprbranch (code, dbase, outpath, outfile, filenum) VALUES ('B1', 'pkg_copy', '" +
                        Path("out") +
                        "', 'ho[D2][N4].txt', 0);"
                        "INSERT INTO sprexchange (code, name) VALUES ('R1', 'Справочники');");
    Sql(*m_branchSql, common +
                          "INSERT INTO param (param, value) VALUES ('branchcode', 'B1');"
                          "INSERT INTO sprbranch (code, outpath, outfile, filenum) VALUES ('HO', '" +
                          Path("out") + "', 'b1[D2][N4].txt', 0);");
    Sql(*m_copySql, common + "INSERT INTO param (param, value) VALUES ('branchcode', 'B1');");
    ASSERT_TRUE(m_head.OpenEx(m_headConnect.c_str(), kOpenNoOdbcDialog)) << m_head.GetErrorText().GetText();
    ASSERT_TRUE(m_branch.OpenEx(m_branchConnect.c_str(), kOpenNoOdbcDialog)) << m_branch.GetErrorText().GetText();
}

void ExchangeDatabases::TearDown()
{
    SetExchangePackageSender(nullptr);
    SetProgressPoster(nullptr);
    ExchangePauseSettings() = ExchangePauses{};
    if (!m_oldDir.empty()) {
        EXPECT_EQ(chdir(m_oldDir.c_str()), 0);
    }
}

testsupport::Rows ExchangeDatabases::Sql(testsupport::OdbcSession& s, const std::string& sql)
{
    const testsupport::QueryResult r = s.Run(sql);
    // A failed statement marks the test as failed but does not stop it.
    EXPECT_TRUE(r.ok) << sql << ": " << r.error;
    return r.rows;
}

std::string ExchangeDatabases::One(testsupport::OdbcSession& s, const std::string& sql)
{
    const testsupport::Rows rows = Sql(s, sql);
    return rows.empty() || rows[0].empty() ? "<none>" : rows[0][0];
}

std::string ExchangeDatabases::PackByHand(const std::string& name,
                                          const std::vector<std::pair<std::string, std::string>>& lines)
{
    std::string text;
    // An empty key adds its value verbatim, so {"", "\r\n"} gives a bare line end.
    for (const auto& [key, value] : lines)
        text += key.empty() ? value : PackageLine(key, value);
    {
        // The inner scope closes the stream, so the text is on disk before bzip2 reads it.
        std::ofstream out(Path(name + ".txt"), std::ios::binary);
        out << text;
    }
    std::string out;
    EXPECT_EQ(testsupport::RunShell("bzip2 -9 -c '" + Path(name + ".txt") + "' > '" + Path(name + ".zip") + "'", out),
              0);
    return Path(name + ".zip");
}

}  // namespace exchangetest
