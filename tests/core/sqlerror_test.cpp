// The SQL error report: the message, its log entry and where they go.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/odbc/sqlerror.h"
#include "core/text/alloc.h"
#include "core/text/datetime.h"
#include "support/pg_cluster.h"

namespace {

std::string Today()
{
    // The returned text belongs to the caller. It is copied first and then freed by MemRealloc
    // with size 0.
    char* text = TodayShortDateText();
    std::string s = text ? text : "";
    MemRealloc(text, 0, false);
    return s;
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps each CR LF as written, which the exact comparisons rely on. A file that
    // cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Only the display step is replaced by a recorder. Writing the log entry stays with the base
// class, so the tests read a real file.
struct ShownMessages : CSQLErrorLogFile {
    using CSQLErrorLogFile::CSQLErrorLogFile;
    std::string message, caption;
    int shown = 0;
    void ShowMessage(const char* m, const char* c) override
    {
        message = m;
        caption = c;
        ++shown;
    }
};

class SqlErrorReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = testsupport::TempDir() + "/app.log";
        sink = new ShownMessages(file.c_str());
        previous = SetSQLErrorSink(sink);
    }
    void TearDown() override
    {
        // The former sink goes back in before this one is deleted, so the global pointer never
        // refers to a freed object.
        SetSQLErrorSink(previous);
        delete sink;
    }
    std::string file;
    ShownMessages* sink = nullptr;
    CSQLErrorSink* previous = nullptr;
};

TEST_F(SqlErrorReport, QuietReportGoesToTheLogOnly)
{
    {
        // The inner block ends the report's life before the file is read.
        CSQLErrorForm report("Заголовок", "ERROR: bad\n", "SELEC 1", true);
    }
    const std::string dashes(65, '-');
    EXPECT_EQ(ReadFile(file),
              dashes + "\r\n" + Today() + "\r\nЗаголовок\r\nERROR: bad\n\r\nSQL предложение:\r\nSELEC 1\r\n");
    EXPECT_EQ(sink->shown, 0);
}

TEST_F(SqlErrorReport, EntriesAppendAndEmptyTextsKeepTheirLines)
{
    {
        CSQLErrorForm a("t1", "", "", true);
    }
    {
        // A null message is logged like an empty one: its line remains, with nothing on it.
        CSQLErrorForm b("t2", nullptr, "x", true);
    }
    const std::string dashes(65, '-');
    EXPECT_EQ(ReadFile(file), dashes + "\r\n" + Today() + "\r\nt1\r\n\r\nSQL предложение:\r\n\r\n" + dashes + "\r\n" +
                                  Today() + "\r\nt2\r\n\r\nSQL предложение:\r\nx\r\n");
}

TEST_F(SqlErrorReport, ReportThatIsNotQuietShowsTheMessageToo)
{
    {
        CSQLErrorForm report("t", "e", "s", false);
    }
    EXPECT_EQ(sink->shown, 1);
    EXPECT_EQ(sink->caption, "Сообщение об ошибке");
    // The shown text is the log entry without the dashes and the date, so it can be searched for
    // in the file below.
    EXPECT_EQ(sink->message, "t\r\ne\r\nSQL предложение:\r\ns\r\n");
    EXPECT_NE(ReadFile(file).find(sink->message), std::string::npos);
}

TEST(SqlErrorReportWithoutSink, EntryIsDropped)
{
    // A sink that was installed and then taken away hears nothing, and no
    // log file appears in the current folder.
    const std::filesystem::path dir = testsupport::TempDir();
    ShownMessages removed((dir / "app.log").c_str());
    CSQLErrorSink* previous = SetSQLErrorSink(&removed);
    SetSQLErrorSink(nullptr);
    const std::filesystem::path cwd = std::filesystem::current_path();
    // Working inside the empty folder makes a log written to a relative path visible to the
    // is_empty check, along with one at the removed sink's own path.
    std::filesystem::current_path(dir);
    {
        CSQLErrorForm report("t", "e", "s", true);
    }
    std::filesystem::current_path(cwd);
    // The sink that was active before the test is put back, as GetSQLErrorSink() confirms below.
    SetSQLErrorSink(previous);
    EXPECT_EQ(removed.shown, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    EXPECT_EQ(GetSQLErrorSink(), previous);
}

}  // namespace
