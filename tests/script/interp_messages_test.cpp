// Messages of the evaluator: codes, positions, the error variables and the
// limit of the message list.
#include <gtest/gtest.h>

#include <string>

#include "core/logs/messages.h"
#include "interp_helpers.h"

namespace {

// Sends messages through ReportError, directly or by failing scripts, and follows each to where it
// ends up: the evaluator's log, the script's error variables and the m_errors summary. Log and
// variables carry over from one message to the next, so tests that report make their own
// CEvaluate. Values compare as "type:text", so "3:-4" is the integer -4.
TEST(InterpMessagesTest, CodeSetsErrorVariables)
{
    // The number comes from the code's digits, negative for E and positive for the other letters:
    // E012 gives -12, F004 gives 4. The letter also picks the variable that gets the text.
    const struct {
        const char* code;
        const char* errorCode;
        const char* description;  // variable that receives the text
    } cases[] = {
        {"E004", "3:-4", "_ERRORDESCRIPTION"},  {"E012", "3:-12", "_ERRORDESCRIPTION"},
        {"W001", "3:1", "_WARNINGDESCRIPTION"}, {"F004", "3:4", "_WARNINGDESCRIPTION"},
        {"S000", "3:0", "_WARNINGDESCRIPTION"}, {"W005", "3:5", "_WARNINGDESCRIPTION"},
    };
    for (const auto& c : cases) {
        CEvaluate ev;
        ev.ResetErrorVariables();
        ev.ReportError(c.code, false, 0, "x", nullptr, "x");
        EXPECT_EQ(Var(ev, "_ERRORCODE"), c.errorCode) << c.code;
        EXPECT_EQ(Var(ev, "_ERRORKEY"), std::string("30:") + c.code);
        // After a reset the variable holds the no-errors text, so a different value shows that the
        // message was written there.
        EXPECT_NE(Var(ev, c.description), "30:Нет ошибок") << c.code;
        EXPECT_EQ(ev.m_errors.lastKey.GetText(), std::string(c.code));
    }
    // A code outside the catalogue files its own code as the text.
    CEvaluate ev;
    ev.ReportError("W005", false, 0, "arg", nullptr, "x");
    EXPECT_EQ(LastText(ev), "W005");
    // Only the log entry's code is empty; lastKey and _ERRORKEY still receive W005, as the loop
    // shows.
    EXPECT_EQ(LastCode(ev), "");
}

TEST(InterpMessagesTest, DescriptionKeepsTheFirstError)
{
    CEvaluate ev;
    ev.m_errors.sourceLabel = "Тест";
    EXPECT_EQ(Eval(ev, "a + 1"), "fail");
    const std::string first = Var(ev, "_ERRORDESCRIPTION");
    EXPECT_EQ(first, "30:E001 Неизвестная переменная, массив или понятие 'A' a + 1 (строка 1, символ 1)");
    EXPECT_EQ(Var(ev, "_ERRORCODE"), "3:-1");
    // Neither script calls a built-in, which would reset the error variables, so the first
    // description stays while the log and lastMessage move on to 'B'.
    EXPECT_EQ(Eval(ev, "b + 1"), "fail");
    EXPECT_EQ(Var(ev, "_ERRORDESCRIPTION"), first);
    EXPECT_EQ(LogCount(ev), 2);
    EXPECT_STREQ(ev.m_errors.lastMessage, "Тест (строка 1, символ 1): Неизвестная переменная, массив или понятие 'B'");
}

TEST(InterpMessagesTest, RunTimeMessagesCarryLineAndColumn)
{
    const struct {
        const char* text;
        const char* summary;
    } cases[] = {
        {"x = 1;\ny = 2;\n  z = q;", "Скрипт (строка 3, символ 7): Неизвестная переменная, массив или понятие 'Q'"},
        {"nosuch(1)", "Скрипт (строка 1, символ 1): Неизвестная функция"},
        {"x = 1;\n x ^^ 2", "Скрипт (строка 2, символ 4): Синтаксическая ошибка около '^^'"},
        {"m.f", "Скрипт (строка 1, символ 1): Неизвестный контекст 'M.F'"},
    };
    for (const auto& c : cases) {
        CEvaluate ev;
        ev.m_errors.sourceLabel = "Скрипт";
        EXPECT_EQ(Eval(ev, c.text), "fail") << c.text;
        EXPECT_STREQ(ev.m_errors.lastMessage, c.summary) << c.text;
    }
}

TEST(InterpMessagesTest, UnknownFieldTargetIsReportedAndTheRunGoesOn)
{
    CEvaluate ev;
    // Reading an unknown context ends the run, but assigning to one only files a message, so the
    // value is the last statement's 2.
    EXPECT_EQ(Eval(ev, "ctx.field = 1; 2"), "3:2");
    EXPECT_EQ(LastCode(ev), "E007");
    EXPECT_EQ(LastText(ev), "Неправильное имя поля 'CTX.FIELD'");
}

TEST(InterpMessagesTest, RawMessageSummary)
{
    CEvaluate ev;
    ev.m_errors.sourceLabel = "Отчет";
    // The summary cuts the query to 250 of its 300 characters, while _ERRORDESCRIPTION keeps them
    // all.
    const std::string query(300, 'q');
    ev.ReportError("E004", true, -1, "driver error", query.c_str(), nullptr);
    EXPECT_EQ(std::string(ev.m_errors.lastMessage.GetText()),
              "Отчет: Ошибка выполнения SQL запроса.\r\ndriver error\r\n" + std::string(250, 'q'));
    EXPECT_EQ(Var(ev, "_ERRORCODE"), "3:-4");
    EXPECT_EQ(Var(ev, "_ERRORDESCRIPTION"), "30:E004 Ошибка выполнения SQL запроса. driver error " + query);
}

TEST(InterpMessagesTest, ListStopsAfterTheMaximum)
{
    CEvaluate ev;
    for (int i = 0; i < 100; ++i)
        ev.ReportError("W001", false, 0, "", nullptr, "x");
    EXPECT_EQ(LogCount(ev), 100);
    // Message 101 is replaced by the S000 notice, and later ones are dropped, errors included.
    ev.ReportError("W001", false, 0, "", nullptr, "x");
    EXPECT_EQ(LogCount(ev), 101);
    EXPECT_EQ(LastCode(ev), "S000");
    EXPECT_EQ(LastText(ev), "Превышено максимально разрешенное количество сообщений");
    ev.ReportError("E001", false, 0, "a", nullptr, "x");
    EXPECT_EQ(LogCount(ev), 101);
}

TEST(InterpMessagesTest, CatalogueIsComplete)
{
    int count = 0;
    // Entries with an empty code are not counted.
    for (const EvalMessageEntry& e : kEvalMessages)
        count += e.code[0] != 0;
    EXPECT_EQ(count, 37);
    EXPECT_STREQ(FindEvalMessage("E022")->format, "Ошибка соединения с источником данных'%s'");
    EXPECT_STREQ(FindEvalMessage("E023")->format, "Ошибка соединения с сервером отладчика'%s'");
    EXPECT_EQ(FindEvalMessage("W005"), nullptr);
}

}  // namespace
