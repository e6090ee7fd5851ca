// SQL error reports in a program with an application object: the box with
// the error icon unless quiet, and the dated entry in the application's log
// file.
#include "ui/framework/sqlerrorwnd.h"

#include "core/odbc/sqlerror.h"
#include "platform/kernel/timeapi.h"
#include "ui/framework/app.h"
#include "wnd_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder. The log path inside it names no file until a test calls
// CreateLogFile, so a test can also check that nothing was written.
class SqlErrorWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so the pattern must be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/tavro-sqlerr-XXXXXX";
        folder = mkdtemp(pattern);
        log = folder / "designer.log";
    }
    void TearDown() override
    {
        // The error_code overload reports a failed removal without throwing, so clean-up cannot
        // end the test run.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    std::string ReadLog() const
    {
        // Binary mode keeps each CR LF as it was written, because the log is compared byte for
        // byte.
        std::ifstream in(log, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Composes an entry with no text and cuts out its second line, the date stamp, so the expected
    // log needs no fixed date.
    static std::string Today()
    {
        CString entry = CSQLErrorForm::ComposeLogEntry("");
        std::string text = entry.GetText();
        // 65 dashes and two line-end characters make 67.
        const size_t start = 67;  // after the dashes and CR LF
        return text.substr(start, text.find("\r\n", start) - start);
    }
    fs::path folder;
    fs::path log;
};

TEST_F(SqlErrorWindow, QuietReportOnlyAppendsTheDatedEntry)
{
    MessageBoxRecorder boxes;
    CGWinApp app;
    ASSERT_TRUE(app.CreateLogFile(log.c_str()));
    CSQLErrorForm("Ошибка выборки", "", "select * from goods", true);
    CSQLErrorForm("Второй", "Invalid column", "select x", true);
    EXPECT_TRUE(boxes.boxes.empty());
    const std::string dashes(65, '-');
    // An empty error text still keeps its line: the first report has a blank line between its
    // heading and the SQL caption.
    const std::string expected =
        dashes + "\r\n" + Today() + "\r\nОшибка выборки\r\n\r\nSQL предложение:\r\nselect * from goods\r\n\r\n" +
        dashes + "\r\n" + Today() + "\r\nВторой\r\nInvalid column\r\nSQL предложение:\r\nselect x\r\n\r\n";
    app.CloseLogFile();
    EXPECT_EQ(ReadLog(), expected);
    EXPECT_FALSE(Today().empty());
}

TEST_F(SqlErrorWindow, LoudReportShowsTheErrorBox)
{
    MessageBoxRecorder boxes;
    CGWinApp app;
    ASSERT_TRUE(app.CreateLogFile(log.c_str()));
    CSQLErrorForm("Заголовок", "Текст ошибки", "update t set a = 1", false);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "Сообщение об ошибке");
    EXPECT_EQ(boxes.boxes[0].type, MB_ICONERROR);
    EXPECT_EQ(boxes.boxes[0].owner, nullptr);
    EXPECT_EQ(boxes.boxes[0].text, "Заголовок\r\nТекст ошибки\r\nSQL предложение:\r\nupdate t set a = 1\r\n");
    app.CloseLogFile();
    EXPECT_NE(ReadLog().find("Текст ошибки"), std::string::npos);
}

TEST_F(SqlErrorWindow, EntryIsDroppedWithoutALogFileOrApplication)
{
    // Declared outside the inner block so that it outlives the application and also records the
    // last box.
    MessageBoxRecorder boxes;
    {
        CGWinApp app;  // no log file created
        CSQLErrorForm("t", "e", "s", true);
        EXPECT_FALSE(fs::exists(log));
        EXPECT_NE(GetSQLErrorSink(), nullptr);
    }
    // The application's sink leaves with it.
    EXPECT_EQ(GetSQLErrorSink(), nullptr);
    // With no sink left a loud report still shows its box. The quiet one above showed none, so the
    // total is one.
    CSQLErrorForm("t", "e", "s", false);
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

}  // namespace
