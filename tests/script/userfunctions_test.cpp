// User functions read from blankovar_functions and from function
// libraries, on SQLite and on PostgreSQL; call tokens never keep a function
// that was replaced.
#include <gtest/gtest.h>

#include <string>

#include "directory_fixture.h"
#include "script/tokens.h"

namespace {

class UserFunctionTest : public DirectoryFixture {
protected:
    void AddFunction(int id, const std::string& name, const std::string& declaration, const std::string& body)
    {
        RunOne("INSERT INTO blankovar_functions (name, description_, text_, identity_column) VALUES ('" + name +
               "', '" + declaration + "', '" + body + "', " + std::to_string(id) + ")");
    }
    // Runs a program compiled once, as an owner does for a text used again.
    std::string RunCompiled(CEvalProgram& program)
    {
        CEvalValue value;
        if (!ev.RunProgram(&value, &program, "compiled"))
            return "fail";
        return Shown(value);
    }
};

TEST_P(UserFunctionTest, DatabaseFunctionsBindTheirParameters)
{
    AddFunction(1, "ADD2", "Add2(a, b)", "IF (EMPTY(b)) RETURN a; RETURN a + b;");
    AddFunction(2, "SETP", "SetP(p INTER)", "p = 5;");
    AddFunction(3, "O''BRIEN", "OBrien()", "RETURN 1");
    AddFunction(4, "BROKEN", "Broken()", "RETURN (1 +");
    EXPECT_EQ(Eval(ev, "Add2(2, 3)"), "3:5") << LastText(ev);
    EXPECT_EQ(Eval(ev, "Add2(7)"), "3:7");
    EXPECT_EQ(Eval(ev, "Add2(1, 2, 3)"), "fail");
    EXPECT_EQ(LastCode(ev), "E003");
    // A by-reference argument gets the parameter's value back.
    EXPECT_EQ(Eval(ev, "X = 1; SETP(@X); X"), "3:5");
    EXPECT_EQ(Eval(ev, "Y = 1; SETP(Y); Y"), "3:1");
    EXPECT_EQ(Eval(ev, "NOSUCH(1)"), "fail");
    EXPECT_EQ(LastCode(ev), "E002");
    // A body that does not compile reports the compiler's message.
    EXPECT_EQ(Eval(ev, "Broken()"), "fail");
    EXPECT_EQ(LastCode(ev).substr(0, 1), "F");
    // A name from outside the scanner reaches SQL with its apostrophe doubled.
    EXPECT_NE(ev.m_functionLibrary.FindOrLoad("O'BRIEN", false, &db), nullptr);
    EXPECT_EQ(ev.m_functionLibrary.FindOrLoad("X' OR '1'='1", false, &db), nullptr);
}

TEST_P(UserFunctionTest, LibraryFunctionsAreCalledByAlias)
{
    RunSql({"INSERT INTO sprfunctionslib (code, alias, name, identity_column) VALUES ('L1', 'SALES', 'Продажи', 1)",
            "INSERT INTO specfunctionslib (code, name, description_, text_, identity_column) VALUES ('L1', 'TOTAL', "
            "'Total(a, b)', 'RETURN a * b;', 1)"});
    EXPECT_EQ(Eval(ev, "SALES.TOTAL(6, 7)"), "3:42") << LastText(ev);
    EXPECT_EQ(Eval(ev, "OTHER.TOTAL(6, 7)"), "fail");
    EXPECT_EQ(LastCode(ev), "E006");
}

TEST_P(UserFunctionTest, AlwaysReloadReadsTheFunctionAtEveryCall)
{
    AddFunction(1, "VER", "Ver()", "RETURN 1");
    CEvalProgram program;
    ASSERT_TRUE(ev.Compile("VER() + VER()", &program));
    EXPECT_EQ(RunCompiled(program), "3:2");
    RunOne("UPDATE blankovar_functions SET text_ = 'RETURN 10'");
    EXPECT_EQ(RunCompiled(program), "3:2");  // read once
    Eval(ev, "_RELOADFUNCTIONS = 1 == 1");
    EXPECT_EQ(RunCompiled(program), "3:20");
    RunOne("UPDATE blankovar_functions SET text_ = 'RETURN 100'");
    EXPECT_EQ(RunCompiled(program), "3:200");
    RunOne("DELETE FROM blankovar_functions");
    EXPECT_EQ(RunCompiled(program), "fail");
    EXPECT_EQ(LastCode(ev), "E002");
    Eval(ev, "_ВСЕГДАЗАГРУЖАТЬФУНКЦИИ = 1 == 0");
    EXPECT_FALSE(ev.m_reloadFunctions);
}

TEST_P(UserFunctionTest, FunctionOfASharedLibraryIsCalledThroughIt)
{
    AddFunction(1, "SUM", std::string("Sum(a, b LONG) IN ") + TAVRO_TEST_DLL, "");
    EXPECT_EQ(Eval(ev, "Sum(1, 2.5)"), "5:3.50000000") << LastText(ev);
}

INSTANTIATE_CONTEXT_TESTS(UserFunctionTest);

// A call token inside a function's body held the function it called; a new
// declaration of that function deleted it while the token still pointed at
// it. Both ways of running must call the new declaration.
TEST(UserFunctionTokens, RedeclaredFunctionIsNeverCalledThroughAnOldToken)
{
    const char* script =
        "FUNCTION G() { RETURN 1; } "
        "FUNCTION F() { s = 0; FOR (i = 0; i < 3; i += 1) { s += G(); FUNCTION G() { RETURN 2; } } RETURN s; } "
        "F() + F()";
    for (const bool tokensOnly : {false, true}) {
        CEvaluate ev;
        ev.m_tokensOnly = tokensOnly;
        EXPECT_EQ(Eval(ev, script), "3:11") << tokensOnly;
    }
}

}  // namespace
