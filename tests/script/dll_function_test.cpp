// Script functions declared "IN library": exports of a shared library the
// tests build, called with exchange records.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "core/odbc/database.h"
#include "interp_helpers.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"

namespace {

// Calls exports of a real shared library from scripts and compares what comes back as "type:value"
// text, or "fail" when evaluation fails. Run joins a declaration, the library path and a script
// into one text for the evaluator ev, and the tests then read the error log for codes and
// messages. Variables, declarations and log entries build up in ev within a test, but googletest
// makes a new fixture for each one. The declaration test only parses and loads no library.
class DllFunctionTest : public ::testing::Test {
protected:
    void SetUp() override { ev.EnsureErrorLog(); }

    // Declares the function (name and parameters) in the test library,
    // then evaluates the script.
    std::string Run(const char* declaration, const char* script)
    {
        // For example "Sum(a, b LONG)" and "Sum(1, 2.5)" give "FUNCTION Sum(a, b LONG) IN
        // <library>; Sum(1, 2.5)", so one evaluation both declares and calls.
        const std::string text = std::string("FUNCTION ") + declaration + " IN " + TAVRO_TEST_DLL + "; " + script;
        return Eval(ev, text.c_str());
    }

    std::string Codes() { return LogCodes(ev); }

    CEvaluate ev;
};

TEST_F(DllFunctionTest, ArgumentsTravelInScriptOrderAndResultsComeBack)
{
    // The word LONG does not convert the argument: 2.5 still arrives as a double, and 1 + 2.5
    // gives 3.5.
    EXPECT_EQ(Run("Sum(a, b LONG)", "Sum(1, 2.5)"), "5:3.50000000");
    // Describe reads one record even when the count is 0, so the caller must supply a zeroed one.
    EXPECT_EQ(Run("Describe()", "Describe()"), "30:0|0,0,");
    EXPECT_EQ(Run("Describe(a, b)", "Describe(1, \"ab\")"), "30:2|3,0,1|30,2,ab");
    CEvalValue bytes;
    bytes.SetBytes("\x0a\xff", 2);
    ev.SetVariable("BYTES", &bytes);
    CEvalValue day;
    // The date is packed as year, month and day: 2024 is 07e8, 2 is 02 and 29 is 1d, which
    // Describe prints as 07e8021d, followed by the 1000 milliseconds.
    day.SetDate((2024u << 16) | (2u << 8) | 29u, 1000);
    ev.SetVariable("DAY", &day);
    EXPECT_EQ(Run("Describe(a, b, c)", "Describe(Истина, BYTES, DAY)"), "30:3|11,0,1|65,2,0aff|7,0,07e8021d:1000");
    // The export is found by the name as written.
    EXPECT_EQ(Run("LOCAL Describe(a)", "x = 7; Describe(x)"), "30:1|3,0,7");
    EXPECT_EQ(Codes(), "");
}

TEST_F(DllFunctionTest, MessagesOfTheFunctionAreReported)
{
    // Warn returns 1, so its three bytes are still usable as a value and its message is logged
    // only as a warning.
    EXPECT_EQ(Run("Warn()", "LEN(Warn())"), "3:3");
    EXPECT_EQ(LastCode(ev), "W000");
    EXPECT_NE(LastText(ev).find("Код сообщения 7, Сообщение 'готово'"), std::string::npos) << LastText(ev);

    // Refuse fills in a result of 1 but returns 0, and the return value decides: the result is
    // dropped and the script fails.
    EXPECT_EQ(Run("Refuse()", "Refuse()"), "fail");
    CErrorLog* log = ev.GetErrorLog();
    // Entry 0 is the warning left by Warn, so the refusal is entry 1; the assertion stops the test
    // before GetAt could reach past the end.
    ASSERT_GE(log->GetCount(), 2);
    EXPECT_EQ(std::string(log->GetAt(1)->code.GetText()), "E009");
    EXPECT_NE(std::string(log->GetAt(1)->text.GetText()).find("Код сообщения 5, Сообщение 'нет данных'"),
              std::string::npos)
        << log->GetAt(1)->text.GetText();
}

TEST_F(DllFunctionTest, LoadFailuresAndUntransportableArgumentsCallNothing)
{
    // A library that cannot be loaded gives E010, whereas a loaded one without the export gives
    // E011 below.
    EXPECT_EQ(Eval(ev, "FUNCTION F(a) IN /nonexistent/libnone.so; F(1)"), "fail");
    EXPECT_EQ(Codes(), "E010");
    EXPECT_NE(LastText(ev).find("DLL '/nonexistent/libnone.so', Функция 'F'"), std::string::npos) << LastText(ev);

    CEvaluate second;
    second.EnsureErrorLog();
    const std::string missing = std::string("FUNCTION NoSuchExport(a) IN ") + TAVRO_TEST_DLL + "; NoSuchExport(1)";
    EXPECT_EQ(Eval(second, missing.c_str()), "fail");
    EXPECT_EQ(LastCode(second), "E011");

    // The running program's own name, with a folder and ".exe" in any
    // case, is the process: it loads, and only the export is missing.
    for (const std::string& name : {std::string(program_invocation_short_name),
                                    std::string("/opt/bin/") + program_invocation_short_name + ".EXE"}) {
        CEvaluate self;
        self.EnsureErrorLog();
        const std::string script = "FUNCTION NoSuchExport(a) IN " + name + "; NoSuchExport(1)";
        EXPECT_EQ(Eval(self, script.c_str()), "fail") << name;
        EXPECT_EQ(LastCode(self), "E011") << name;
    }

    // An empty argument cannot travel: E003, and the stack is left clean.
    const CEvalValue empty;
    ev.SetVariable("NOTHING", &empty);
    // The failed call ends the whole script, so the closing 5 is never its result.
    EXPECT_EQ(Run("Sum(a, b)", "y = Sum(1, NOTHING); 5"), "fail");
    EXPECT_EQ(LastCode(ev), "E003");
    // The same evaluator must still work after the failure: 1 + 2 + 1 gives 4 as a double.
    EXPECT_EQ(Run("Sum(a, b)", "Sum(1, 2) + 1"), "5:4.00000000");
}

TEST_F(DllFunctionTest, DeclarationsCheckTheirTypeWords)
{
    // One object is parsed again and again, so each successful parse must replace what the one
    // before it left.
    CScriptFunction f;
    EXPECT_TRUE(f.ParseDeclaration("Sum(a LONG, b int, c String) IN lib.so"));
    EXPECT_EQ(std::string(f.library.GetText()), "lib.so");
    // The export name keeps its case for the library lookup, while the script name is put in upper
    // case.
    EXPECT_EQ(std::string(f.exportName.GetText()), "Sum");
    EXPECT_EQ(std::string(f.name.GetText()), "SUM");
    EXPECT_FALSE(f.ParseDeclaration("Sum(a BYTE)"));
    // NATIVE is not taken as part of the name, and blanks around the library path are trimmed
    // while the one inside it stays.
    EXPECT_TRUE(f.ParseDeclaration("NATIVE Раз(a)  IN  /opt/lib two.so  "));
    EXPECT_EQ(std::string(f.library.GetText()), "/opt/lib two.so");
    EXPECT_EQ(std::string(f.exportName.GetText()), "Раз");
    EXPECT_TRUE(f.ParseDeclaration("Plain(a)"));
    // The path from the previous declaration must be gone, or a plain function would seem to live
    // in a library.
    EXPECT_TRUE(f.library.IsEmpty());
}

TEST_F(DllFunctionTest, TheCurrentConnectionIsHandedOver)
{
    // With no database set the export receives a null handle and answers "none".
    EXPECT_EQ(Run("Dbms()", "Dbms()"), "30:none");
    const std::string file = testsupport::TempDir() + "/dllcall.sqlite";
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::SqliteConnect(file).c_str(), kOpenNoOdbcDialog)) << db.GetErrorText().GetText();
    ev.m_database = &db;
    EXPECT_EQ(Run("Dbms()", "Dbms()"), "30:SQLite");
    // db is destroyed at the end of this body, before the fixture's ev, so the pointer is cleared
    // while it is still valid.
    ev.m_database = nullptr;
}

}  // namespace
