// PDF417 / СФОРМИРОВАТЬ_PDF417 run through scripts: the decimal rows, the
// E020 reports with the encoder's code in _ERRORCODE, and wrong arguments.
#include <gtest/gtest.h>

#include <string>

#include "core/barcode/pdf417encode.h"
#include "interp_helpers.h"

// Compares the script's result with a direct call of the encoder, so no rows are written out here.
// A run without errors must leave both the message list and _ERRORCODE untouched. The Russian name
// with 's' has to give the same rows as the English one with 'x'.
TEST(BuiltinPdf417, ReturnsTheDecimalRows)
{
    CEvaluate ev;
    int32_t code = -1;
    const std::string rows = Pdf417Encode("HELLO", 5, 'x', 2, 5, &code).GetText();
    EXPECT_EQ(Eval(ev, "PDF417('HELLO', 'x', 2, 5)"), "30:" + rows);
    EXPECT_EQ(Eval(ev, "СФОРМИРОВАТЬ_PDF417('HELLO', 's', 2, 5)"), "30:" + rows);
    EXPECT_EQ(LogCount(ev), 0);
    EXPECT_EQ(Var(ev, "_ERRORCODE"), "3:0");
    // Defaults: level 0, width chosen.
    EXPECT_EQ(Eval(ev, "PDF417('A', '')"), std::string("30:") + Pdf417Encode("A", 1, '\0', 0, 0, &code).GetText());
}

TEST(BuiltinPdf417, ReportsE020WithTheEncodersCode)
{
    struct Case {
        const char* call;
        const char* code;
        // True when the script gets an empty text along with the report. Code 10 is the exception:
        // it is reported, yet rows are returned.
        bool emptyResult;
    } cases[] = {
        {"PDF417('   ', 'x')", "3:1", true},
        {"PDF417(REPLICATE('5', 300), 'x', 0, 1)", "3:3", true},
        {"PDF417(REPLICATE('A', 900), 'x', 8, 30)", "3:10", false},
        {"PDF417('HELLO', 'S')", "3:4", true},
    };
    for (const Case& c : cases) {
        // A new evaluator for each case, so the last message and the error variables can only come
        // from this call.
        CEvaluate ev;
        const std::string value = Eval(ev, c.call);
        // An encoder error is only reported and the run goes on, unlike the wrong arguments below,
        // which end it.
        ASSERT_NE(value, "fail") << c.call;
        EXPECT_EQ(value == "30:", c.emptyResult) << c.call;
        EXPECT_EQ(LastCode(ev), "E020") << c.call;
        EXPECT_EQ(Var(ev, "_ERRORCODE"), c.code) << c.call;
        EXPECT_EQ(Var(ev, "_ERRORKEY"), "30:E020") << c.call;
    }
    CEvaluate ev;
    Eval(ev, "PDF417('', 'x')");
    EXPECT_EQ(LastText(ev),
              "Ошибка кодирования текста в формат PDF417. 'Ошибка № 1. Не указана строка для кодирования.'");
    // The variable holds the bare description; the number and the surrounding sentence appear only
    // in the message.
    EXPECT_EQ(Var(ev, "_ERRORDESCRIPTION"), "30:Не указана строка для кодирования.");
}

TEST(BuiltinPdf417, WrongArgumentsFailWithE003)
{
    // Two to four arguments are accepted; the first two must be texts, and the level and width
    // numbers.
    ExpectE003(std::initializer_list<const char*>{"PDF417('A')", "PDF417('A', 'x', 1, 2, 3)", "PDF417(1, 'x')",
                                                  "PDF417('A', 1)", "PDF417('A', 'x', 'level')",
                                                  "PDF417('A', 'x', 1, 'width')"});
}
