// The evaluation entry points through a host that loads the library.
#include <cstring>
#include <string>

#include "calvex_host.h"

namespace {

using calvextest::Library;

// One loaded library serves the whole suite, so result symbols, the module name and the error log
// carry over from test to test. A test evaluates a text with Calvex, or fetches another export by
// name through Function, checks the returned code, and then reads the value where that code puts
// it: Dbt for codes 1 to 3, Str for 4 and 5, calvex_getblob for 7. Since the log is shared, its
// count is compared with an earlier reading and never assumed to start at zero.
class CalvexEvaluation : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_lib = new Library; }
    static void TearDownTestSuite()
    {
        delete s_lib;
        s_lib = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so the bodies use s_lib without
    // checking the load again.
    void SetUp() override { ASSERT_TRUE(s_lib->Loaded()) << Library::LoadError(); }

    static Library* s_lib;
};

Library* CalvexEvaluation::s_lib = nullptr;

TEST_F(CalvexEvaluation, EveryValueTypeLandsInItsResultSymbol)
{
    Library& lib = *s_lib;
    EXPECT_EQ(lib.Calvex("2+3"), 2);
    EXPECT_EQ(lib.Dbt(), 5.0);

    struct Row {
        const char* text;
        int32_t code;
        // The expected values, 0.25 among them, are exact in binary, so plain equality is enough.
        double number;       // for codes 1-3
        const char* result;  // for codes 4 and 5
    };
    // The code follows the type of the expression, not its value: "2.5 * 2" gives a whole 5 and
    // still answers 3, while "-7" answers 2.
    const Row rows[] = {
        {"2 > 1", 1, 1.0, nullptr},        {"1 > 2", 1, 0.0, nullptr},
        {"-7", 2, -7.0, nullptr},          {"2.5 * 2", 3, 5.0, nullptr},
        {"1.0 / 4", 3, 0.25, nullptr},     {"CTOD('15.03.2024')", 4, 0, "15.03.24"},
        {"'abc' + 'def'", 5, 0, "abcdef"}, {"'Привет, Ёлка'", 5, 0, "Привет, Ёлка"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // A wrong code ends the test here, because it would send the checks below to the wrong
        // result symbol.
        ASSERT_EQ(lib.Calvex(row.text), row.code);
        // Logical results are read as numbers too, 1.0 or 0.0. Texts are compared only over the
        // length of the expected one, so what follows "15.03.24" in the buffer is not checked.
        if (row.code <= 3)
            EXPECT_EQ(lib.Dbt(), row.number);
        else
            EXPECT_EQ(std::string(lib.Str()).substr(0, std::strlen(row.result)), row.result);
    }
    // The code page 1251 bytes come back unchanged.
    ASSERT_EQ(lib.Calvex("'\xC0\xFF\xA8\xB8'"), 5);
    EXPECT_STREQ(lib.Str(), "\xC0\xFF\xA8\xB8");

    // An empty text evaluates to nothing: code 6, the symbols untouched.
    lib.Calvex("41 + 1");
    EXPECT_EQ(lib.Calvex(""), 6);
    // 42 is left from the evaluation before the empty one, which shows that code 6 did not write
    // the number.
    EXPECT_EQ(lib.Dbt(), 42.0);
    // A failed evaluation is code 0.
    EXPECT_EQ(lib.Calvex("1 +"), 0);
    EXPECT_EQ(lib.Calvex("UNKNOWN_FUNCTION_XYZ(1)"), 0);
    // A null text counts as empty, code 6, not as a failure, code 0.
    EXPECT_EQ(lib.Calvex(nullptr), 6);
}

TEST_F(CalvexEvaluation, BinaryResultsAreReadThroughGetblob)
{
    Library& lib = *s_lib;
    auto getblob = lib.Function<const uint8_t*(uint32_t&)>("calvex_getblob");
    ASSERT_EQ(lib.Calvex("TRANSLATE('YWJj', 'BASE64', 'BINDATA')"), 7);
    // The starting 99 cannot pass for the expected 3, so the export must really write the length.
    uint32_t length = 99;
    const uint8_t* bytes = getblob(length);
    // Fatal, because the comparison below reads three bytes.
    ASSERT_EQ(length, 3u);
    EXPECT_EQ(std::memcmp(bytes, "abc", 3), 0);
}

TEST_F(CalvexEvaluation, TheTextBufferGrowsInSixteenByteSteps)
{
    Library& lib = *s_lib;
    auto copy = lib.Function<int32_t(const char*)>("kz_copy_result");
    ASSERT_EQ(copy(std::string(15, 'a').c_str()), 1);
    // The address is kept, not the text, to see later whether the buffer moved.
    const char* first = lib.Str();
    // 16 characters need 32 bytes as 15 did: the same buffer.
    ASSERT_EQ(copy(std::string(16, 'b').c_str()), 1);
    // Both sides are plain pointers, so this compares addresses; the next check compares the
    // contents.
    EXPECT_EQ(lib.Str(), first);
    EXPECT_EQ(std::string(lib.Str()), std::string(16, 'b'));
    // 31 characters and the terminator make exactly 32 bytes, the edge of a step.
    ASSERT_EQ(copy(std::string(31, 'c').c_str()), 1);
    EXPECT_EQ(std::string(lib.Str()), std::string(31, 'c'));
    ASSERT_EQ(copy(""), 1);
    EXPECT_STREQ(lib.Str(), "");
    ASSERT_EQ(copy(nullptr), 1);
    EXPECT_STREQ(lib.Str(), "");
}

TEST_F(CalvexEvaluation, CompileReportsTheFirstErrorAndItsPosition)
{
    Library& lib = *s_lib;
    auto compile = lib.Function<int32_t(const char*)>("calvex_compile");
    EXPECT_EQ(compile("A = 1; B = A + 2"), 0);
    EXPECT_STREQ(lib.Str(), "нет ошибок");
    // On an error the return value is the position, and the description goes to Str. With no error
    // it is 0.
    const int32_t at = compile("A = (1 + ");
    EXPECT_GT(at, 0);
    const std::string text = lib.Str();
    // "CODE message": a letter and three digits, a space, the message.
    ASSERT_GT(text.size(), 5u) << text;
    // The size check above makes this index valid: in a text such as "E123 m" the space is at
    // index 4.
    EXPECT_EQ(text[4], ' ') << text;
    EXPECT_TRUE(text[0] == 'E' || text[0] == 'F') << text;
    EXPECT_EQ(compile(nullptr), 0);
}

TEST_F(CalvexEvaluation, ErrorEntriesAreReadByIndex)
{
    Library& lib = *s_lib;
    auto count = lib.Function<int32_t()>("calvex_errorcount");
    auto pos = lib.Function<int32_t(int32_t)>("calvex_errorpos");
    auto level = lib.Function<int32_t(int32_t)>("calvex_errorlevel");
    auto issql = lib.Function<int32_t(int32_t)>("calvex_errorissql");
    auto message = lib.Function<const char*(int32_t)>("calvex_errormessage");
    auto module = lib.Function<const char*(int32_t)>("calvex_errormodule");
    auto sql = lib.Function<const char*(int32_t)>("calvex_errorsql");
    auto source = lib.Function<const char*(int32_t)>("calvex_errortext");
    auto modulename = lib.Function<int32_t(const char*)>("calvex_modulename");

    // Set before the evaluation, so that the entry logged below carries this module name.
    EXPECT_EQ(modulename("Проверка"), 0);
    const int32_t before = count();
    EXPECT_EQ(lib.Calvex("1 + UNKNOWN_FUNCTION_XYZ(1)"), 0);
    // The count must still have room to grow, so this test has to run before the one that fills
    // the log. Growth also proves that the last entry comes from this evaluation.
    ASSERT_GT(count(), before);
    const int32_t i = count() - 1;
    const std::string m = message(i);
    EXPECT_NE(m.find(": "), std::string::npos) << m;
    // A position of 0 means none is known, and then the message has no parentheses at all.
    if (pos(i) != 0)
        EXPECT_NE(m.find("(" + std::to_string(pos(i)) + ")"), std::string::npos) << m;
    else
        EXPECT_EQ(m.find('('), std::string::npos) << m;
    // The level follows the first letter of the message: F gives 3, E gives 2, any other letter 1.
    EXPECT_EQ(level(i), m[0] == 'F' ? 3 : m[0] == 'E' ? 2 : 1);
    EXPECT_NE(std::string(module(i)).find("Проверка"), std::string::npos) << module(i);
    EXPECT_NE(std::string(source(i)).find("UNKNOWN_FUNCTION_XYZ"), std::string::npos);
    EXPECT_EQ(issql(i), 0);
    EXPECT_STREQ(sql(i), "");

    // Indexes outside the log answer the empty text, never null.
    for (int32_t bad : {-1, count(), count() + 100}) {
        // The indexes are one below the first entry, one past the last, and far outside.
        SCOPED_TRACE(bad);
        EXPECT_STREQ(message(bad), "");
        EXPECT_STREQ(module(bad), "");
        EXPECT_STREQ(sql(bad), "");
        EXPECT_STREQ(source(bad), "");
        EXPECT_EQ(pos(bad), 0);
        EXPECT_EQ(level(bad), 0);
        EXPECT_EQ(issql(bad), 0);
    }
}

TEST_F(CalvexEvaluation, TheErrorCountStopsAtTheLogsLimit)
{
    Library& lib = *s_lib;
    auto count = lib.Function<int32_t()>("calvex_errorcount");
    // 1100 failures pass the limit even from an empty log, if each adds one entry.
    for (int i = 0; i < 1100; ++i)
        lib.Calvex("1 +");
    const int32_t full = count();
    EXPECT_LE(full, 1001);
    EXPECT_GE(full, 1000);
    lib.Calvex("1 +");
    // A further failure at the limit leaves the count as it was.
    EXPECT_EQ(count(), full);
    // Evaluation goes on working.
    EXPECT_EQ(lib.Calvex("2+3"), 2);
}

TEST_F(CalvexEvaluation, TranslationToSqlGivesTheSqlOrTheExpression)
{
    Library& lib = *s_lib;
    auto sqlscript = lib.Function<int32_t(const char*, const char*)>("calvex_sqlscript");
    EXPECT_EQ(sqlscript("X = 5; A > X AND NOT (B OR C)", "s"), 5);
    // The value assigned to X is put into the condition, and the spacing is compared exactly,
    // including the two spaces before NOT.
    EXPECT_STREQ(lib.Str(), "A>5 AND  NOT (B OR C)");
    // An expression without an SQL form comes back as it is.
    EXPECT_EQ(sqlscript("A * 2", "s"), 5);
    // The code is 5 here as well, so only the text tells a translation from an unchanged
    // expression.
    EXPECT_STREQ(lib.Str(), "A * 2");
    EXPECT_EQ(sqlscript("", "s"), 5);
    EXPECT_STREQ(lib.Str(), "");
    EXPECT_EQ(sqlscript(nullptr, nullptr), 5);
}

TEST_F(CalvexEvaluation, ConceptsAndRedirectionsAnswerOnceLoaded)
{
    Library& lib = *s_lib;
    EXPECT_EQ(lib.Function<int32_t()>("kz_clearconcepts")(), 1);
    auto progress = lib.Function<int32_t(void*, uint32_t, uint32_t, uint32_t)>("kz_redirectprogressbar");
    auto wait = lib.Function<int32_t(void*, uint32_t, uint32_t, uint32_t)>("kz_redirectwaitwindow");
    // Window 0 switches the redirection off.
    EXPECT_NE(progress(nullptr, 0, 0, 0), 0);
    EXPECT_NE(wait(nullptr, 0, 0, 0), 0);
}

}  // namespace
