// Walk-through mode: every part of a statement runs once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp_helpers.h"
#include "script/evaluate.h"
#include "script/langtables.h"
#include "script/tokens.h"

namespace {

// Compiles a text of one statement and runs that statement in walk-through
// mode, with the given values stacked as its arguments; its status.
int32_t Walk(CEvaluate& ev, const char* text, const std::vector<const char*>& args = {})
{
    CEvalProgram program;
    EXPECT_TRUE(ev.Compile(text, &program)) << text;
    CEvalToken* statement = nullptr;
    for (int32_t i = 0; i < program.GetCount() && !statement; ++i)
        if (program.GetToken(i)->m_class == kTokKeyword)
            statement = program.GetToken(i);
    if (!statement)
        return -1;
    std::vector<CEvalValue> values(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        EXPECT_TRUE(ev.Evaluate(args[i], &values[i]));
        ev.m_stack.Push(&values[i]);
    }
    ev.m_currentText = text;
    const int32_t status = ev.ExecWalkThrough(statement->m_id, &program, statement);
    ev.m_currentText = nullptr;
    return status;
}

}  // namespace

TEST(InterpWalkThroughTest, EveryPartRunsOnce)
{
    const struct {
        const char* text;
        int32_t status;
        const char* checks;  // "NAME=type:text" pairs separated by blanks; "none" for no variable
    } cases[] = {
        {"IF (1 == 2) a = 1; ELSE b = 2;", kRunNormal, "A=3:1 B=3:2"},
        {"IF ('text') a = 1;", kRunNormal, "A=3:1"},  // a string condition does not stop it
        {"WHILE (0) { c = 1; }", kRunNormal, "C=3:1"},
        {"FOR (i = 10; i < 0; i += 1) d = 1;", kRunNormal, "I=3:11 D=3:1"},
        {"WHILE (1) { n = 1; BREAK; }", kRunNormal, "N=3:1"},
        {"TRY { e = 1; nosuch; e = 2; } CATCH (err) f = 1;", kRunNormal, "E=3:1 F=3:1 ERR=none"},
        {"THROW 5;", kRunNormal, ""},
        {"RETURN r = 7;", kRunReturn, "R=3:7"},
        {"BREAK;", kRunBreak, ""},
        {"FUNCTION g(p) { h = 1; RETURN 2; }", kRunNormal, "H=3:1"},
    };
    for (const auto& c : cases) {
        CEvaluate ev;
        const int32_t top = ev.m_stack.GetCount();
        EXPECT_EQ(Walk(ev, c.text), c.status) << c.text;
        EXPECT_EQ(ev.m_stack.GetCount(), top) << c.text << ": values are discarded";
        std::string checks = c.checks;
        for (size_t at = 0; at < checks.size();) {
            size_t end = checks.find(' ', at);
            if (end == std::string::npos)
                end = checks.size();
            const std::string check = checks.substr(at, end - at);
            const size_t eq = check.find('=');
            EXPECT_EQ(Var(ev, check.substr(0, eq).c_str()), check.substr(eq + 1)) << c.text;
            at = end + 1;
        }
        EXPECT_FALSE(ev.m_errors.insideTry);
    }
    // The declaration itself still happens.
    CEvaluate ev;
    Walk(ev, "FUNCTION twice(p) { RETURN p * 2; }");
    EXPECT_EQ(Eval(ev, "twice(4)"), "3:8");
}

TEST(InterpWalkThroughTest, SqlBlocksRunNoSql)
{
    CEvaluate ev;  // no database: a real run would report E004
    ASSERT_TRUE(ev.Execute("FUNCTION LOCAL mark() { s = 'spliced'; RETURN 1; }"));
    EXPECT_EQ(Walk(ev, "__sql('Ctx', 1){SELECT [[mark()]]} SQLERROR x = 1", {"'Ctx'", "1"}), kRunNormal);
    EXPECT_EQ(ev.m_stack.GetCount(), 0) << "the arguments are taken off";
    EXPECT_EQ(Var(ev, "S"), "30:spliced");
    EXPECT_EQ(Var(ev, "X"), "none");
    EXPECT_EQ(ev.FindContext("CTX"), -1);
    EXPECT_EQ(LogCount(ev), 0);
}
