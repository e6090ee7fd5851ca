// The debugger link against a scripted debugger service in Python on
// loopback (tests/support/servers/debug_service.py): DEBUGGER's answers,
// stops at breakpoints and steps, watches, value trees, data queries on
// SQLite, stops after errors with the restart and skip commands, and a new
// text re-run up to the debugger's line. Module digests are hashlib's.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "core/odbc/database.h"
#include "interp_helpers.h"
#include "support/odbc_query.h"
#include "support/pg_cluster.h"
#include "support/test_dispatch.h"
#include "support/test_server.h"

namespace {

using testsupport::CTestServer;
using testsupport::FreePort;

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

class DebuggerTest : public ::testing::Test {
protected:
    // Starts the service with its steps (JSON) and the module it digests.
    void StartService(const std::string& steps, const std::string& module = "")
    {
        std::string error;
        ASSERT_TRUE(service.StartScript("debug_service.py", {steps, Hex(module)}, &error)) << error;
    }
    std::string Attach(const char* host = "127.0.0.1")
    {
        return Eval(ev, ("DEBUGGER('" + std::string(host) + "', " + std::to_string(service.Port()) + ", '" + log +
                         "', 'Касса 1')")
                            .c_str());
    }
    // The service's lines up to and including "closed" (or what came).
    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        for (int i = 0; i < 100; ++i) {
            lines = service.Lines(lines.size() + 1, 10000);
            if (lines.empty() || lines.back() == "closed" || lines.back().rfind("ended", 0) == 0)
                break;
        }
        return lines;
    }
    static std::string Joined(const std::vector<std::string>& lines)
    {
        std::string all;
        for (const std::string& line : lines)
            all += line + "\n";
        return all;
    }

    CTestServer service;
    CEvaluate ev;
    std::string log = testsupport::TempDir() + "/bvdbg-test.log";
};

const char* const kHello = R"([{"expect": 5}, {"expect": 19}, {"send": 11, "breakpoints": []})";

TEST_F(DebuggerTest, AttachesOnceForTheSameHostAndPortAndDetaches)
{
    StartService(std::string(kHello) + R"(, {"expect": 7}])");
    EXPECT_EQ(Attach("localhost"), "11:Истина");
    EXPECT_TRUE(ev.m_debug.on);
    // The same host in other letters and the same port: no new connection
    // (the service takes one only).
    EXPECT_EQ(Attach("LOCALHOST"), "11:Истина");
    EXPECT_EQ(Eval(ev, "DEBUGGER()"), "11:Истина");
    EXPECT_FALSE(ev.m_debug.on);
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 3u) << Joined(lines);
    EXPECT_EQ(lines[0], "5 text=Касса 1");
    EXPECT_EQ(lines[1], "19 int=0");
    EXPECT_EQ(lines[2], "7 int=0");
    // A blank host ends nothing more and gives true; BREAKPOINT without a
    // link does nothing.
    EXPECT_EQ(Eval(ev, "DEBUGGER('')"), "11:Истина");
    EXPECT_EQ(Eval(ev, "BREAKPOINT; 5"), "3:5");
}

TEST_F(DebuggerTest, NoListenerGivesE023WithTheClientsCode)
{
    const int port = FreePort();
    EXPECT_EQ(Eval(ev, ("DEBUGGER('127.0.0.1', " + std::to_string(port) + ", '" + log + "')").c_str()), "11:Ложь");
    EXPECT_FALSE(ev.m_debug.on);
    EXPECT_EQ(Var(ev, "_ERRORKEY"), "30:E023");
    CEvalValue code;
    ASSERT_TRUE(ev.GetVariable("_ERRORCODE", &code));
    EXPECT_GT(code.GetInt(), 0);
    EXPECT_NE(LastText(ev).find("Ошибка № " + std::to_string(code.GetInt()) + ". "), std::string::npos) << LastText(ev);
    // The client logged the failure under its service name.
    EXPECT_NE(testsupport::ReadFileBytes(log).find("Tavro. Служба отладчика."), std::string::npos);
}

TEST_F(DebuggerTest, AServiceThatDoesNotAnswerOrSaysByeFails)
{
    struct Case {
        const char* steps;
        const char* text;
        int leastMs;
    };
    const Case cases[] = {
        {R"([{"expect": 5}, {"sleep": 3}])", "Истекло время ожидания ответа сервера.", 1900},
        {R"([{"expect": 5}, {"send": 7, "int": 0}])", "Соединение было прервано.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CTestServer fresh;
        std::string error;
        ASSERT_TRUE(fresh.StartScript("debug_service.py", {c.steps}, &error)) << error;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(Eval(ev, ("DEBUGGER('127.0.0.1', " + std::to_string(fresh.Port()) + ", '" + log + "')").c_str()),
                  "11:Ложь");
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        EXPECT_GE(ms, c.leastMs);
        EXPECT_EQ(Var(ev, "_ERRORCODE"), "3:-1");
        EXPECT_EQ(Var(ev, "_ERRORDESCRIPTION"), std::string("30:") + c.text);
        // The session stays until DEBUGGER ends it.
        EXPECT_TRUE(ev.m_debug.on);
        EXPECT_EQ(Eval(ev, "DEBUGGER()"), "11:Истина");
    }
}

const char* const kSteps = "x = 1;\n"
                           "y = 2;\n"
                           "z = x + y;\n"
                           "BREAKPOINT;\n"
                           "w = z * 2;\n"
                           "w";

TEST_F(DebuggerTest, StopsAtBreakpointsStepsAndAnswersWatches)
{
    StartService(R"([{"expect": 5}, {"expect": 19}, {"send": 11, "breakpoints": [{"line": 2}]},
        {"expect": 14}, {"send": 12}, {"expect": 13},
        {"send": 15, "text": "x + 10"}, {"expect": 16},
        {"send": 15, "text": "x +* 2"}, {"expect": 22},
        {"send": 19, "int": 2}, {"expect": 14},
        {"send": 19, "int": 0}, {"expect": 14},
        {"send": 19, "int": 0}, {"expect": 14}])",
                 kSteps);
    ASSERT_EQ(Attach(), "11:Истина");
    EXPECT_EQ(Eval(ev, kSteps), "3:6");
    EXPECT_EQ(Eval(ev, "DEBUGGER()"), "11:Истина");
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 9u) << Joined(lines);
    EXPECT_EQ(lines[2], "14 line=2 digest=module");
    EXPECT_EQ(lines[3].rfind("13 total=", 0), 0u) << lines[3];
    EXPECT_NE(lines[3].find("digest=ok"), std::string::npos) << lines[3];
    EXPECT_NE(lines[3].find("text=x = 1;|y = 2;"), std::string::npos) << lines[3];
    EXPECT_EQ(lines[4], "16 seq=0 type=3 value=11");
    EXPECT_EQ(lines[5].rfind("22 value=1 line=-1 ", 0), 0u) << lines[5];
    EXPECT_EQ(lines[6], "14 line=3 digest=module");  // step into: the next line
    EXPECT_EQ(lines[7], "14 line=4 digest=module");  // BREAKPOINT
    EXPECT_EQ(lines[8], "14 line=-1 digest=zero");   // the run is over
}

TEST_F(DebuggerTest, ConditionalBreakpointsAndRunToInALoop)
{
    const char* script = "i = 0;\n"
                         "WHILE (i < 5) {\n"
                         "  i = i + 1;\n"
                         "}\n"
                         "i";
    // The conditional breakpoint stops when i is 3 only; run-to then
    // stops at line 3 once more (i is 4 there).
    StartService(R"([{"expect": 5}, {"expect": 19},
        {"send": 11, "breakpoints": [{"line": 3, "type": 2, "cond": "i == 3"}]},
        {"expect": 14}, {"send": 15, "text": "i"}, {"expect": 16},
        {"send": 11, "breakpoints": []},
        {"send": 20, "location": {"line": 3}}, {"expect": 14}, {"send": 15, "text": "i"}, {"expect": 16},
        {"send": 19, "int": 0}, {"expect": 14}])",
                 script);
    ASSERT_EQ(Attach(), "11:Истина");
    EXPECT_EQ(Eval(ev, script), "3:5");
    EXPECT_EQ(Eval(ev, "DEBUGGER()"), "11:Истина");
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 7u) << Joined(lines);
    EXPECT_EQ(lines[2], "14 line=3 digest=module");
    EXPECT_EQ(lines[3], "16 seq=0 type=3 value=3");
    EXPECT_EQ(lines[4], "14 line=3 digest=module");
    EXPECT_EQ(lines[5], "16 seq=0 type=3 value=4");
    EXPECT_EQ(lines[6], "14 line=-1 digest=zero");
}

TEST_F(DebuggerTest, ABreakpointOnAWhileLineStopsAtEachTestOfItsCondition)
{
    // The condition calls a function of the script: a breakpoint on the
    // WHILE line stops before each test of the condition (i is 0 to 3
    // there), not again when the call returns into the line; step into
    // goes into the function the condition calls, step over passes it by
    // into the loop's body.
    const char* script = "FUNCTION Below(n) {\n"
                         "  RETURN n < 3;\n"
                         "}\n"
                         "i = 0;\n"
                         "WHILE (Below(i)) {\n"
                         "  i = i + 1;\n"
                         "}\n"
                         "i";
    StartService(R"([{"expect": 5}, {"expect": 19},
        {"send": 11, "breakpoints": [{"line": 5}]},
        {"expect": 14}, {"send": 15, "text": "i"}, {"expect": 16},
        {"send": 19, "int": 2}, {"expect": 14}, {"send": 15, "text": "n"}, {"expect": 16},
        {"send": 19, "int": 0}, {"expect": 14}, {"send": 15, "text": "i"}, {"expect": 16},
        {"send": 19, "int": 3}, {"expect": 14}, {"send": 15, "text": "i"}, {"expect": 16},
        {"send": 19, "int": 0}, {"expect": 14}, {"send": 15, "text": "i"}, {"expect": 16},
        {"send": 19, "int": 0}, {"expect": 14}, {"send": 15, "text": "i"}, {"expect": 16},
        {"send": 19, "int": 0}, {"expect": 14}])",
                 script);
    ASSERT_EQ(Attach(), "11:Истина");
    EXPECT_EQ(Eval(ev, script), "3:3");
    EXPECT_EQ(Eval(ev, "DEBUGGER()"), "11:Истина");
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 15u) << Joined(lines);
    // The call's return is no end of the run: the only position with line
    // -1 is the last.
    const std::vector<std::string> expected = {
        "14 line=5 digest=module", "16 seq=0 type=3 value=0",  // the first test
        "14 line=2 digest=module", "16 seq=0 type=3 value=0",  // stepped into Below
        "14 line=5 digest=module", "16 seq=0 type=3 value=1",  // the second test
        "14 line=6 digest=module", "16 seq=0 type=3 value=1",  // stepped over it into the body
        "14 line=5 digest=module", "16 seq=0 type=3 value=2",
        "14 line=5 digest=module", "16 seq=0 type=3 value=3",  // the last, false
        "14 line=-1 digest=zero"};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 15), expected) << Joined(lines);
}

TEST_F(DebuggerTest, ValueTreesAndDataQueriesWhileStopped)
{
    const std::string file = testsupport::TempDir() + "/debugger.sqlite";
    const std::string connect = testsupport::SqliteConnect(file);
    {
        testsupport::OdbcSession raw(connect);
        ASSERT_TRUE(raw.connected()) << raw.error();
        for (const char* sql : {"DROP TABLE IF EXISTS goods", "CREATE TABLE goods (id integer, name varchar(20))",
                                "INSERT INTO goods VALUES (1, 'хлеб')", "INSERT INTO goods VALUES (2, 'milk')"})
            ASSERT_TRUE(raw.Run(sql).ok) << sql;
    }
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(connect.c_str(), kOpenNoOdbcDialog)) << db.GetErrorText().GetText();
    ev.m_database = &db;
    ASSERT_EQ(Eval(ev, "ADDCONTEXT('SELECT id, name FROM goods ORDER BY id', 'Goods')"), "11:Истина");
    const char* script = "arr[0] = 'a'; arr[1] = 2; arr[2] = 3.5;\n"
                         "GO(2, 'Goods');\n"
                         "BREAKPOINT;\n"
                         "arr[1]";
    StartService(R"([)" + std::string(kHello + 1, std::strlen(kHello) - 1) + R"(,
        {"expect": 14},
        {"send": 17, "text": "arr"}, {"expect": 18},
        {"send": 17, "text": "Goods"}, {"expect": 18},
        {"send": 17, "text": "nosuch +* 1"}, {"expect": 18},
        {"send": 2, "text": "Goods"}, {"expect": 3},
        {"send": 2, "text": "='SELECT COUNT(*) AS n FROM ' + 'goods'"}, {"expect": 3},
        {"send": 2, "text": "SELECT x FROM nowhere"}, {"expect": 4},
        {"send": 19, "int": 0}, {"expect": 14}])",
                 script);
    ASSERT_EQ(Attach(), "11:Истина");
    const std::string descriptionBefore = Var(ev, "_ERRORDESCRIPTION");
    EXPECT_EQ(Eval(ev, script), "3:2");
    EXPECT_EQ(Eval(ev, "DEBUGGER()"), "11:Истина");
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 10u) << Joined(lines);
    EXPECT_NE(lines[3].find("tree=arr:A= { arr[0]:C=a arr[1]:I=2 arr[2]:B=3.5 }"), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find("tree=Goods:T= { id:I="), std::string::npos) << lines[4];
    EXPECT_NE(lines[4].find(" name:C="), std::string::npos) << lines[4];
    EXPECT_NE(lines[5].find("tree=nosuch +* 1:U="), std::string::npos) << lines[5];
    EXPECT_EQ(lines[6].rfind("3 position=2 ", 0), 0u) << lines[6];
    EXPECT_EQ(lines[7].rfind("3 position=", 0), 0u) << lines[7];
    EXPECT_NE(lines[8].find("text=Ошибка выполнения SQL запроса."), std::string::npos) << lines[8];
    // The failing value tree left the script's error variables as they were.
    EXPECT_EQ(Var(ev, "_ERRORDESCRIPTION"), descriptionBefore);
}

TEST_F(DebuggerTest, AnAutomationObjectsTreeListsItsReadableProperties)
{
    // The test object's type information lists Name as a variable, Child,
    // Cell and Calls as property reads, Add and Echo as methods: the tree
    // holds the readable ones; Cell needs its indexes and is left out, the
    // methods are not called.
    testsupport::CScopedEnvironment registry{"TAVRO_REGISTRY_DIR", testsupport::TempDir()};
    testsupport::CScopedTestClass registered;
    const char* script = "o = CREATEOBJECT('Tavro.TestObject');\n"
                         "o.Name = 'Касса 1';\n"
                         "BREAKPOINT;\n"
                         "o.Name";
    StartService(R"([)" + std::string(kHello + 1, std::strlen(kHello) - 1) + R"(,
        {"expect": 14}, {"send": 17, "text": "o"}, {"expect": 18},
        {"send": 19, "int": 0}, {"expect": 14}])",
                 script);
    ASSERT_EQ(Attach(), "11:Истина");
    testsupport::CTestDispatch::Calls().clear();
    EXPECT_EQ(Eval(ev, script), "30:Касса 1");
    EXPECT_EQ(Eval(ev, "DEBUGGER()"), "11:Истина");
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 5u) << Joined(lines);
    // An indexed property shows as its signature and is not read.
    EXPECT_NE(lines[3].find("tree=o:O= { Name:C=Касса 1 Child:O= Cell[]:U= Calls:C=4:8=Касса 1|2:|2:|2: }"),
              std::string::npos)
        << lines[3];
    // No method was called: the object saw the put, then property reads.
    EXPECT_EQ(testsupport::CTestDispatch::Calls().find("|1:"), std::string::npos)
        << testsupport::CTestDispatch::Calls();
}

TEST_F(DebuggerTest, AFailedStatementStopsAndIsRestartedOrPassedOver)
{
    // UPPER of a number fails (E003); the debugger sets t through a watch
    // and restarts the statement, then passes over the second failure.
    const char* script = "t = 1;\n"
                         "a = UPPER(t);\n"
                         "b = UPPER(5);\n"
                         "c = 3;\n"
                         "a + '/' + STR(c)";
    StartService(R"([{"expect": 5}, {"expect": 19}, {"send": 11, "breakpoints": []},
        {"expect": 22}, {"expect": 23}, {"expect": 14},
        {"send": 15, "text": "t = 'xy'"}, {"expect": 16}, {"send": 24, "int": 1},
        {"expect": 14}, {"send": 19, "int": 0},
        {"expect": 22}, {"expect": 23}, {"expect": 14}, {"send": 24, "int": 2},
        {"expect": 14}, {"send": 19, "int": 0}, {"expect": 14}])",
                 script);
    ASSERT_EQ(Attach(), "11:Истина");
    EXPECT_EQ(Eval(ev, script), "30:XY/3");
    EXPECT_EQ(Eval(ev, "DEBUGGER()"), "11:Истина");
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 12u) << Joined(lines);
    EXPECT_EQ(lines[2].rfind("22 value=1 line=2 digest=module name=E003", 0), 0u) << Joined(lines);
    EXPECT_EQ(lines[3], "23 value=0 line=2 digest=module name=");
    EXPECT_EQ(lines[4], "14 line=2 digest=module");
    EXPECT_EQ(lines[6], "14 line=2 digest=module");  // the statement again, paused
    EXPECT_EQ(lines[7].rfind("22 value=1 line=3 digest=module name=E003", 0), 0u) << lines[7];
    EXPECT_EQ(lines[9], "14 line=3 digest=module");
    EXPECT_EQ(lines[11], "14 line=-1 digest=zero");
}

TEST_F(DebuggerTest, ANewTextIsRerunUpToTheDebuggersLine)
{
    // Stopped at line 2, the debugger sends an edited text and line 3: the
    // edited text runs again without effect up to line 3, stops there, and
    // runs on from it when let go.
    const char* script = "x = 1;\n"
                         "BREAKPOINT;\n"
                         "y = 2;\n"
                         "x + y";
    const char* edited = "x = 100;\\n"
                         "BREAKPOINT;\\n"
                         "y = 20;\\n"
                         "x + y";
    StartService(std::string(R"([{"expect": 5}, {"expect": 19}, {"send": 11, "breakpoints": []},
        {"expect": 14}, {"send": 21, "frame": {"name": ")") +
                     edited + R"(", "line": 3}}, {"expect": 14}, {"expect": 14},
        {"send": 15, "text": "x"}, {"expect": 16}, {"send": 19, "int": 0}, {"expect": 14}])",
                 script);
    ASSERT_EQ(Attach(), "11:Истина");
    EXPECT_EQ(Eval(ev, script), "3:21");
    EXPECT_EQ(Eval(ev, "DEBUGGER()"), "11:Истина");
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 8u) << Joined(lines);
    EXPECT_EQ(lines[2], "14 line=2 digest=module");
    EXPECT_EQ(lines[3], "14 line=-1 digest=zero");  // the first run ended
    EXPECT_EQ(lines[4].rfind("14 line=3 digest=", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5], "16 seq=0 type=3 value=1");  // the edited lines before 3 did not run
}

}  // namespace
