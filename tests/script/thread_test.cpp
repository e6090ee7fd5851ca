// THREAD: waiting runs, background runs sharing the caller's variables,
// time-outs that stop a run at its next step, and runs on a connection of
// their own.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/odbc/database.h"
#include "interp_helpers.h"
#include "support/pg_cluster.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits (polling the variable, at most 20 s) until name holds the expected
// shown value.
bool WaitForVariable(CEvaluate& ev, const char* name, const std::string& expected)
{
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < end) {
        if (Var(ev, name) == expected)
            return true;
        std::this_thread::yield();
    }
    return false;
}

TEST(ThreadBuiltin, WaitingRunGivesTheValue)
{
    CEvaluate ev;
    EXPECT_EQ(Eval(ev, "THREAD(\"2 + 3\", 1)"), "3:5");
    EXPECT_EQ(Eval(ev, "x = 4; ПОТОК(\"x * 10\", 1)"), "3:40");
}

TEST(ThreadBuiltin, TimeOutStopsTheRunAtItsNextStep)
{
    CEvaluate ev;
    const auto start = Clock::now();
    // The value a stopped run leaves is not looked at here: a stop inside
    // a loop's condition ends the loop with the condition's value.
    EXPECT_NE(Eval(ev, "k = 0; THREAD(\"WHILE (1) { k = 1 }\", 1, 200)"), "fail");
    EXPECT_EQ(Var(ev, "K"), "3:1");
    const auto took = Clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(190));
    EXPECT_LT(took, std::chrono::seconds(10));
    // The evaluator runs on after the stopped run.
    EXPECT_EQ(Eval(ev, "1 + 1"), "3:2");

    // A background run is stopped by its watchdog; the evaluator's end
    // joins it without waiting for the loop.
    auto* background = new CEvaluate;
    EXPECT_EQ(Eval(*background, "n = 0; THREAD(\"WHILE (1) { n = 1 }\", 0, 100)"), "11:Истина");
    EXPECT_TRUE(WaitForVariable(*background, "n", "3:1"));
    delete background;
}

TEST(ThreadBuiltin, TwoBackgroundRunsShareTheCallersVariables)
{
    CEvaluate ev;
    ev.EnsureErrorLog();
    // Each run declares its own public names: both insert into the one
    // shared dictionary at the same time.
    std::string first = "FOR (i = 0; i < 200; i++) { a = a + 1 }; ";
    std::string second = "FOR (i = 0; i < 200; i++) { b = b + 1 }; ";
    for (int i = 0; i < 150; ++i) {
        first += "PUBLIC PA" + std::to_string(i) + "; ";
        second += "PUBLIC PB" + std::to_string(i) + "; ";
    }
    first += "donea = 1";
    second += "doneb = 1";
    ev.SetVariableText("T1", first.c_str());
    ev.SetVariableText("T2", second.c_str());
    EXPECT_EQ(Eval(ev, "a = 0; b = 0; donea = 0; doneb = 0; THREAD(T1, 0, -1, \"a\")"), "11:Истина");
    EXPECT_EQ(Eval(ev, "THREAD(T2)"), "11:Истина");
    EXPECT_TRUE(WaitForVariable(ev, "DONEA", "3:1"));
    EXPECT_TRUE(WaitForVariable(ev, "DONEB", "3:1"));
    EXPECT_EQ(Var(ev, "A"), "3:200");
    EXPECT_EQ(Var(ev, "B"), "3:200");
    EXPECT_EQ(Var(ev, "PA149"), "0:");
    EXPECT_EQ(Var(ev, "PB0"), "0:");
}

TEST(ThreadBuiltin, BadArgumentsAndConnectionsFail)
{
    CEvaluate ev;
    ev.EnsureErrorLog();
    EXPECT_EQ(Eval(ev, "THREAD(\"1\", 0, -1, 5)"), "fail");
    EXPECT_EQ(LastCode(ev), "E003");
    EXPECT_EQ(Eval(ev, "THREAD(5)"), "fail");
    CEvaluate noConnection;
    noConnection.EnsureErrorLog();
    EXPECT_EQ(Eval(noConnection, "THREAD(\"1\", 2)"), "fail");
    ASSERT_EQ(LogCount(noConnection), 2);
    EXPECT_EQ(std::string(noConnection.GetErrorLog()->GetAt(0)->code.GetText()), "E022");
    EXPECT_EQ(LastCode(noConnection), "E003");
}

TEST(ThreadBuiltin, FlagTwoRunsOnAPostgresConnectionOfItsOwn)
{
    CDatabase db;
    ASSERT_TRUE(db.OpenEx(testsupport::PgConnect().c_str(), kOpenNoOdbcDialog)) << db.GetErrorText().GetText();
    CEvaluate ev;
    ev.EnsureErrorLog();
    ev.m_database = &db;
    const std::string mine = Eval(ev, "__sql{SELECT pg_backend_pid()}");
    ASSERT_NE(mine.find(':'), std::string::npos) << mine;
    const std::string own = Eval(ev, "THREAD(\"__sql{SELECT pg_backend_pid()}\", 3)");
    EXPECT_NE(own, mine);
    EXPECT_EQ(own.substr(0, 2), mine.substr(0, 2));  // a number all the same
    EXPECT_EQ(ev.m_database, &db);
    EXPECT_EQ(Eval(ev, "__sql{SELECT pg_backend_pid()}"), mine);
    // A background run on its own connection.
    EXPECT_EQ(Eval(ev, "p = 0; THREAD(\"p = __sql{SELECT pg_backend_pid()}\", 2)"), "11:Истина");
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (Var(ev, "P") == "3:0" && Clock::now() < end)
        std::this_thread::yield();
    EXPECT_NE(Var(ev, "P"), "3:0");
    EXPECT_NE(Var(ev, "P"), mine);
}

}  // namespace
