// The evaluator's compile entry: failures reach the error log with their
// key, the line and column, and the text at the error.
#include <gtest/gtest.h>

#include "core/logs/errorlog.h"
#include "script/evaluate.h"
#include "script/tokens.h"

namespace {
// Compiles short texts and checks the program, the error log and the formatted position that
// result. The log is created on demand: it is still null after a successful compile and exists
// after a failed one, unless the caller attached its own beforehand. The tests share no state, as
// each makes its own evaluators.
TEST(EvaluateCompileTest, SuccessLeavesTheLogEmpty)
{
    CEvaluate evaluator;
    CEvalProgram program;
    EXPECT_TRUE(evaluator.Compile("x = 1;", &program));
    EXPECT_NE(program.m_first, -1);
    EXPECT_EQ(evaluator.GetErrorLog(), nullptr);
    EXPECT_FALSE(evaluator.Compile("x", nullptr));
}

TEST(EvaluateCompileTest, FailureIsReportedWithLineColumnAndText)
{
    const struct {
        const char* text;
        const char* key;
        const char* where;
        const char* message;
    } cases[] = {
        {"a;\nb;\n  c +++ d", "F001", " (строка 3, символ 5)", "Неизвестная унарная операция '+++'"},
        {"f(a", "F002", " (строка 1, символ 2)", "Ошибка со скобками"},
        {"x = 'abc\r\ny", "F004", " (строка 1, символ 5)", "Синтаксическая ошибка около ''abc'"},
        {"\n  CONCEPT x", "F005", " (строка 2, символ 3)", "Ошибка в ключевом слове 'CONCEPT'"},
        {"END", "F006", " (строка 1, символ 1)", "Неожиданный конец блока"},
        {"{ a;\n", "F007", " (строка 2, символ 1)", "Неожиданный конец текста"},
    };
    for (const auto& c : cases) {
        // A new evaluator for each case keeps the log at exactly one entry.
        CEvaluate evaluator;
        evaluator.m_errors.sourceLabel = "Выражение";
        CEvalProgram program;
        EXPECT_FALSE(evaluator.Compile(c.text, &program)) << c.text;
        ASSERT_NE(evaluator.GetErrorLog(), nullptr);
        ASSERT_EQ(evaluator.GetErrorLog()->GetCount(), 1) << c.text;
        const CErrorLogEntry* entry = evaluator.GetErrorLog()->GetAt(0);
        EXPECT_STREQ(entry->code, c.key) << c.text;
        EXPECT_STREQ(entry->text, c.message) << c.text;
        EXPECT_EQ(entry->level, 3);
        // The entry keeps the whole source text, and its message carries no position; that appears
        // only in lastMessage, checked below.
        EXPECT_STREQ(entry->source, c.text);
        EXPECT_STREQ(evaluator.m_errors.lastKey, c.key);
        CString summary = "Выражение";
        summary += c.where;
        summary += ": ";
        summary += c.message;
        EXPECT_STREQ(evaluator.m_errors.lastMessage, summary) << c.text;
    }
}

TEST(EvaluateCompileTest, AttachedLogIsNotOwned)
{
    // The log lives outside the inner block, so it can be read after the evaluator is destroyed;
    // an evaluator that deleted it would be freeing a stack object.
    CErrorLog log;
    {
        CEvaluate evaluator;
        EXPECT_EQ(evaluator.SetErrorLog(&log), &log);
        CEvalProgram program;
        EXPECT_FALSE(evaluator.Compile("+++", &program));
    }
    EXPECT_EQ(log.GetCount(), 1);
}

TEST(EvaluateCompileTest, PositionText)
{
    const struct {
        const char* source;
        int position;
        const char* text;
    } cases[] = {
        {"x", 0, " (строка 1, символ 1)"},        {"a\nb\nc", 4, " (строка 3, символ 1)"},
        {"a  \n  b", 1, " (строка 2, символ 3)"},  // blanks at the position are passed over
        {"abc", -1, " (строка 1, символ 1)"},     {nullptr, 5, " (строка 1, символ 1)"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(CEvaluate::FormatPosition(c.source, c.position), c.text) << c.position;
}
}  // namespace
