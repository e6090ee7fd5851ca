// The error log: errorlog rows written by WriteErrorLog and CErrorLog on
// PostgreSQL, the message list's catalogue texts, filters, maximum count and
// the lines it writes to log files and streams.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "core/files/file.h"
#include "core/logs/errorlog.h"
#include "core/logs/messages.h"
#include "core/odbc/database.h"
#include "platform/kernel/timeapi.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

using testsupport::OdbcSession;

// Reads in binary mode so that the \r\n line ends reach the comparison unchanged. A file that
// cannot be opened gives an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The errorlog rows of a module, oldest first: code, errorText, errorModule,
// errorMessage, errorLevel, errorPos, f_checked, f_sql.
testsupport::Rows RowsOf(const std::string& modulePattern)
{
    // The rows are read through a session of their own, not through the database object under
    // test. The pattern goes into the statement as it stands, so percent signs passed by callers
    // work as LIKE wildcards.
    OdbcSession s(testsupport::PgConnect());
    auto r = s.Run("SELECT code, errorText, errorModule, errorMessage, errorLevel, errorPos, f_checked, f_sql"
                   " FROM errorlog WHERE errorModule LIKE '" +
                   modulePattern + "' ORDER BY id");
    // EXPECT rather than ASSERT, because the fatal form returns without a value and does not
    // compile in a function that returns rows.
    EXPECT_TRUE(r.ok) << r.error;
    return r.rows;
}

// Gives each test a freshly opened database. A failed ASSERT in SetUp keeps the test body from
// running, so the tests can use db without checking it.
class ErrorLogDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog)) << db.GetErrorText().GetText();
    }
    CDatabase db;
};

TEST_F(ErrorLogDb, WriteErrorLogRows)
{
    using R = std::vector<std::string>;
    WriteErrorLog(&db, nullptr, "  text with 'quote'  ", "wel-module-1", " message ", "W204");
    WriteErrorLog(&db, nullptr, "", "wel-module-2", "failure", "E204");
    WriteErrorLog(&db, "", "t", "wel-module-3", "m", "X'); --");
    // Both database tests write to the same errorlog table; the prefixes wel- and cel- keep each
    // one from counting the other's rows.
    const auto rows = RowsOf("wel-module-%");
    ASSERT_EQ(rows.size(), 3u);
    // Texts trimmed; level 0 for W codes, 3 for any other.
    EXPECT_EQ(rows[0], (R{"W204", "text with 'quote'", "wel-module-1", "message", "0", "0", "0", "0"}));
    EXPECT_EQ(rows[1], (R{"E204", "", "wel-module-2", "failure", "3", "0", "0", "0"}));
    // The quote and bracket inside the code come back as plain data: they did not end the VALUES
    // list early.
    EXPECT_EQ(rows[2][0], "X'); --");
}

TEST(ErrorLogSql, InsertTextKeepsItsLayout)
{
    // The whole statement is compared, tabs included, so any change to its spacing fails here. The
    // quote in the text is doubled and the blanks around it are trimmed before it is inserted.
    EXPECT_STREQ(ErrorLogInsertSql("W204", " it's ", "mod", "msg").GetText(),
                 "INSERT INTO errorlog\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
                 "(code, errorText, errorModule, errorMessage, errorLevel,\t\t\t\t\t\t\t\t"
                 " errorPos, f_checked, f_sql)\t\t\t\t\t\t\t\t\t\t\t\t"
                 "VALUES ('W204', 'it''s', 'mod','msg', 0,0, 0, 0)");
    // Null texts become empty SQL strings, not the word NULL.
    const std::string error = ErrorLogInsertSql("E1", nullptr, nullptr, nullptr).GetText();
    EXPECT_EQ(error.substr(error.find("VALUES")), "VALUES ('E1', '', '','', 3,0, 0, 0)");
}

TEST(ErrorLogList, CatalogueTextsAndLevels)
{
    // The code selects a format, which the arguments fill; a null argument leaves an empty place,
    // as in E007. Lookup is case-sensitive, so e003 counts as free text and its stored code is
    // empty. A percent sign inside an argument passes through unchanged.
    struct Case {
        const char* code;
        const char* argument1;
        const char* argument2;
        const char* text;
        int level;
        const char* storedCode;
    } cases[] = {
        {"E003", "f", nullptr, "Неправильное количество или тип параметров функции 'f'", 2, "E003"},
        {"F004", "x", nullptr, "Синтаксическая ошибка около 'x'", 3, "F004"},
        {"W001", nullptr, nullptr, "Запрос вернул 0 строк результата", 1, "W001"},
        {"E022", "dsn", nullptr, "Ошибка соединения с источником данных'dsn'", 2, "E022"},
        {"E007", nullptr, nullptr, "Неправильное имя поля ''", 2, "E007"},
        {"W000", "100%", nullptr, "100%", 1, "W000"},
        // Not in the catalogue: the code itself is the text, level 0.
        {"free text", nullptr, nullptr, "free text", 0, ""},
        {"e003", nullptr, nullptr, "e003", 0, ""},
    };
    CErrorLog log;
    for (const Case& c : cases) {
        ASSERT_TRUE(log.AddError(c.code, "mod", 7, "src", c.argument1, c.argument2, -1)) << c.code;
        const CErrorLogEntry* e = log.GetAt(log.GetCount() - 1);
        EXPECT_STREQ(e->text.GetText(), c.text) << c.code;
        EXPECT_EQ(e->level, c.level) << c.code;
        EXPECT_STREQ(e->code.GetText(), c.storedCode) << c.code;
        EXPECT_STREQ(e->source.GetText(), "src");
        EXPECT_EQ(e->position, 7);
    }
    EXPECT_EQ(log.GetAt(0)->length, 1);  // the length of argument 1 for -1
    // The argument is a lowest level: of the eight entries, E003, E022 and E007 have level 2 and
    // F004 has level 3, which makes four.
    EXPECT_EQ(log.GetCount(2), 4);       // errors and fatal errors
    EXPECT_EQ(log.GetCount(), 8);
    EXPECT_EQ(log.GetAt(8), nullptr);
    EXPECT_EQ(log.GetAt(-1), nullptr);
}

TEST(ErrorLogList, CatalogueHasItsRows)
{
    EXPECT_EQ(kEvalMessageCount, 38);
    // The last row has an empty code. Searching for an empty code must still find nothing, and the
    // loop below stops before this row.
    EXPECT_STREQ(kEvalMessages[37].code, "");
    EXPECT_EQ(FindEvalMessage(""), nullptr);
    EXPECT_EQ(FindEvalMessage("W005"), nullptr);
    ASSERT_NE(FindEvalMessage("E004"), nullptr);
    EXPECT_STREQ(FindEvalMessage("E004")->format, "Ошибка выполнения SQL запроса.");
    for (int i = 0; i + 1 < kEvalMessageCount; ++i) {
        int percents = 0;
        // Stepping by two moves past the placeholder just found; otherwise strstr would return the
        // same one forever.
        for (const char* p = kEvalMessages[i].format; (p = std::strstr(p, "%s")); p += 2)
            ++percents;
        EXPECT_EQ(percents, kEvalMessages[i].argumentCount) << kEvalMessages[i].code;
    }
}

TEST(ErrorLogList, MaximumCountAddsS000Once)
{
    CErrorLog log;
    log.SetMaxCount(2);
    EXPECT_TRUE(log.AddError("E001", "m", 1, "s", "a"));
    EXPECT_TRUE(log.AddError("E002", "m", 2, "s"));
    // The refused third message is not stored, but the S000 notice takes its place, so the list
    // ends up one above the maximum of 2.
    EXPECT_FALSE(log.AddError("E003", "m", 3, "s", "c"));
    ASSERT_EQ(log.GetCount(), 3);
    const CErrorLogEntry* overflow = log.GetAt(2);
    EXPECT_STREQ(overflow->code.GetText(), "S000");
    EXPECT_EQ(overflow->level, 0);
    EXPECT_STREQ(overflow->text.GetText(), "Превышено максимально разрешенное количество сообщений");
    EXPECT_STREQ(overflow->module.GetText(), "");
    EXPECT_EQ(overflow->position, 0);
    EXPECT_TRUE(log.IsFull());
    EXPECT_FALSE(log.AddError("E004", "m", 4, "s"));
    // Further messages are refused without a second notice.
    EXPECT_EQ(log.GetCount(), 3);

    log.SetMaxCount(5);  // above the count: no longer full
    EXPECT_FALSE(log.IsFull());
    EXPECT_TRUE(log.AddError("E005", "m", 5, "s", "x"));
    // The S000 entry stays in the list and counts: two messages, the notice and E005 make four.
    EXPECT_EQ(log.GetCount(), 4);

    log.RemoveAll();
    EXPECT_EQ(log.GetCount(), 0);
    EXPECT_FALSE(log.IsFull());
}

TEST(ErrorLogList, FilterOptions)
{
    // As the rows show, 1 drops warnings but lets W000 through, 2 drops W000, and 8 drops E and F
    // codes. Option 4 depends on the call: E004 is dropped when it comes through AddMessage and
    // kept when it comes through AddError.
    struct Case {
        uint32_t options;
        const char* code;
        bool viaMessage;
        bool recorded;
    } cases[] = {
        {1, "W000", false, true},  {1, "W001", false, false}, {2, "W000", false, false}, {8, "E001", false, false},
        {8, "F002", false, false}, {8, "W001", false, true},  {4, "E004", true, false},  {4, "E004", false, true},
        {0, "E004", true, true},   {1, "W002", true, false},
    };
    for (const Case& c : cases) {
        CErrorLog log;
        log.m_options = c.options;
        const bool added =
            c.viaMessage ? log.AddMessage(c.code, "m", "SELECT 1", "src") : log.AddError(c.code, "m", 0, "src", "a");
        EXPECT_EQ(added, c.recorded) << c.options << " " << c.code << " " << c.viaMessage;
        EXPECT_EQ(log.GetCount(), c.recorded ? 1 : 0);
    }
}

TEST(ErrorLogList, LineFormatByLevel)
{
    CErrorLogEntry e;
    e.module = "rep";
    e.position = 12;
    e.code = "E003";
    e.text = "t";
    e.level = 2;
    EXPECT_STREQ(CErrorLog::FormatLine(e).GetText(), "rep(12) : Ошибка E003: t");
    e.level = 3;
    // Levels 2 and 3 share one word, so a fatal error can be told from an ordinary one only by its
    // code.
    EXPECT_STREQ(CErrorLog::FormatLine(e).GetText(), "rep(12) : Ошибка E003: t");
    e.level = 1;
    e.code = "W001";
    EXPECT_STREQ(CErrorLog::FormatLine(e).GetText(), "rep(12) : Предупреждение W001: t");
    e.level = 0;
    e.code = "S000";
    EXPECT_STREQ(CErrorLog::FormatLine(e).GetText(), "rep(12) :СообщениеS000: t");
}

TEST(ErrorLogList, OutputSwitches)
{
    CErrorLog log;
    // The outputs are bits: 1 for the log file, 2 for the database.
    EXPECT_EQ(log.GetOutputs(), 0u);
    log.SetText(1, "a.log");
    EXPECT_EQ(log.GetOutputs(), 1u);
    EXPECT_STREQ(log.GetLogFileName().GetText(), "a.log");
    log.SetText(2, "source text");
    EXPECT_STREQ(log.GetLastSource().GetText(), "source text");
    log.SetText(3, "ignored");
    log.SetLogFileName("  ");
    // A name of blanks alone switches the file off. Zero also shows that text number 3 switched
    // nothing on.
    EXPECT_EQ(log.GetOutputs(), 0u);
    // This database is never opened; setting the pointer is enough to turn its bit on.
    CDatabase db;
    log.SetDatabase(&db);
    EXPECT_EQ(log.GetOutputs(), 2u);
    log.SetDatabase(nullptr);
    EXPECT_EQ(log.GetOutputs(), 0u);
}

TEST(ErrorLogList, LogFileLinesAndStream)
{
    SYSTEMTIME t{};
    t.wYear = 2021;
    t.wMonth = 3;
    t.wDay = 4;
    t.wHour = 5;
    t.wMinute = 6;
    t.wSecond = 7;
    // With the clock fixed, the stamp computed below equals the one in both log lines, however
    // long the calls take.
    SetTestClock(t);
    const CDateTime now(false);
    const std::string stamp = DateTimeToString(now.date, now.time, 0, '.').GetText();
    ASSERT_EQ(stamp.size(), 17u);  // DD.MM.YY hh:mm:ss

    const std::string dir = testsupport::TempDir();
    const std::string file = dir + "/list.log";
    CErrorLog log;
    log.SetLogFileName(file.c_str());
    log.AddError("E005", "scr", 3, "GO x", "x");
    log.AddMessage("E004", "scr", "SELECT bad", "the source");
    // AddError puts the source after the text. AddMessage has no position, so the line shows 0,
    // and the statement follows on a second line after a lone \n; only the end of the entry is
    // \r\n.
    EXPECT_EQ(ReadAll(file), stamp + " scr(3) : Ошибка E005: Неизвестный контекст 'x' : GO x\r\n" + stamp +
                                 " scr(0) : Ошибка E004: Ошибка выполнения SQL запроса. : the source\n SQL: "
                                 "SELECT bad\r\n");

    // An attached open stream takes the bare lines instead.
    const std::string streamFile = dir + "/stream.log";
    CFile stream;
    ASSERT_TRUE(stream.Open(streamFile.c_str(), CFile::modeCreate | CFile::modeWrite));
    log.SetLogStream(&stream);
    log.AddError("W002", "scr", 9, "src", "name");
    // Closed before reading, so that everything written is in the file.
    stream.Close();
    // Bare means without the time stamp and without the source: "src" does not appear.
    EXPECT_EQ(ReadAll(streamFile), "scr(9) : Предупреждение W002: Использовано значение по умолчанию для понятия "
                                   "'name'\r\n");
    // The test clock is not tied to any object here, so it has to be cleared by hand or later
    // tests would run in 2021.
    ClearTestClock();
}

TEST_F(ErrorLogDb, ListEntriesGoToTheTable)
{
    using R = std::vector<std::string>;
    CErrorLog log;
    log.SetDatabase(&db);
    log.AddError("E003", "cel-a", 5, "CALL('x')", "f");
    log.AddMessage("E004", "cel-b", "SELECT 'a' FROM nowhere", "src 'q'");
    log.AddError("note", "cel-c", 0, "plain");
    const std::string longModule = "cel-" + std::string(300, 'm');
    log.AddError("W001", longModule.c_str(), 2, "s");

    const auto rows = RowsOf("cel-%");
    // Four entries were added but three match: the long module lost its cel- prefix when it was
    // cut, so it is looked up separately below.
    ASSERT_EQ(rows.size(), 3u);
    // The position is appended to the module only when it is not zero: cel-a(5) here, but plain
    // cel-c in the third row.
    EXPECT_EQ(rows[0], (R{"E003", "CALL('x')", "cel-a(5)",
                          "Неправильное количество или тип параметров функции 'f' : ", "2", "5", "0", "0"}));
    // An SQL error: the statement as errorText, the source after the text, f_sql 1.
    EXPECT_EQ(rows[1], (R{"E004", "SELECT 'a' FROM nowhere", "cel-b", "Ошибка выполнения SQL запроса. : src 'q'", "2",
                          "0", "0", "1"}));
    // A code outside the catalogue is stored as an empty code, and its words move into the
    // message.
    EXPECT_EQ(rows[2], (R{"", "plain", "cel-c", "note : ", "0", "0", "0", "0"}));
    // The long module: its last 250 characters, then the position.
    const auto cut = RowsOf("%" + std::string(250, 'm') + "(2)");
    ASSERT_EQ(cut.size(), 1u);
    // The pattern's leading wildcard would also match an uncut module; only this exact comparison
    // proves the cut. From 304 characters 250 remain, and "(2)" brings the value to 253.
    EXPECT_EQ(cut[0][2], std::string(250, 'm') + "(2)");
}

}  // namespace
