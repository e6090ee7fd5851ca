// Entry operations of the evaluator, the built-in dispatcher with test
// doubles, nested evaluation and the stop request.
#include <gtest/gtest.h>

#include <thread>

#include "interp_helpers.h"
#include "script/builtins/builtins_registry.h"
#include "script/langtables.h"
#include "script/unwind.h"
#include "script/variables.h"

namespace {

// LEFT(text, n) as the built-ins do it: count first, then pops last first,
// the result in the first argument's temporary.
bool TestLeft(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CEvalValue* count = nullptr;
    CEvalValue* text = nullptr;
    if (argCount != 2 || !slot || !ev.PopArgument(&count) || !ev.PopArgument(&text))
        return false;
    if (!text->IsString() || !count->IsNumeric())
        return false;
    text->SetCString(CString(text->GetText()).Left(count->GetInt()));
    *slot = text;
    return true;
}

// UPPER(text) that overwrites its argument.
bool TestUpper(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CEvalValue* text = nullptr;
    if (argCount != 1 || !ev.PopArgument(&text) || !text->IsString())
        return false;
    text->SetCString(CString(text->GetText()).Upper());
    *slot = text;
    return true;
}

// EVALUATE(text): a nested evaluation into the result slot.
bool TestEvaluate(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CEvalValue* text = nullptr;
    if (argCount != 1 || !ev.PopArgument(&text) || !text->IsString())
        return false;
    const CString copy(text->GetText());
    const int32_t stack = ev.m_stack.GetCount();
    const char* current = ev.m_currentText;
    const bool ok = ev.Evaluate(copy, *slot);
    EXPECT_EQ(ev.m_stack.GetCount(), stack);
    EXPECT_EQ(ev.m_currentText, current);
    return ok;
}

// EVALUATE that notes what the unwind of its nested run carried (kind,
// key, position) and lets it go on.
std::string g_unwindSeen;
bool TestEvaluateWatching(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    try {
        return TestEvaluate(ev, argCount, slot);
    } catch (const CScriptUnwind& unwind) {
        g_unwindSeen = std::string(unwind.IsStop() ? "stop" : "raise") + " " + unwind.code.GetText() + " " +
                       std::to_string(unwind.position);
        throw;
    }
}

// FILEDELETE(): asks for a stop from another thread.
bool TestStopFromThread(CEvaluate& ev, int32_t, CEvalValue**)
{
    std::thread([&ev] { ev.RequestStop(); }).join();
    return true;
}

// FILEEXISTS(): asks for a stop from another thread and gives 0.
bool TestStopGivingFalse(CEvaluate& ev, int32_t, CEvalValue** slot)
{
    std::thread([&ev] { ev.RequestStop(); }).join();
    (*slot)->SetInt(0);
    return true;
}

// DELETE(name): removes a variable, as some built-ins do.
bool TestRemoveVariable(CEvaluate& ev, int32_t argCount, CEvalValue**)
{
    CEvalValue* name = nullptr;
    if (argCount != 1 || !ev.PopArgument(&name) || !name->IsString())
        return false;
    return ev.RemoveVariable(name->GetText());
}

TEST(InterpEvaluateTest, EntryOperations)
{
    CEvaluate ev;
    CEvalValue kept = CEvalValue::FromInt(5);
    EXPECT_TRUE(ev.Evaluate(" \t\r\n\xA0", &kept));
    EXPECT_EQ(Shown(kept), "3:5");
    EXPECT_TRUE(ev.Evaluate(nullptr, &kept));
    EXPECT_TRUE(ev.EvaluateBool("   "));
    EXPECT_EQ(ev.EvaluateInt("2.9"), 2);
    EXPECT_EQ(ev.EvaluateInt("-2.9"), -2);
    EXPECT_EQ(ev.EvaluateInt("'12'"), 0);
    EXPECT_EQ(ev.EvaluateInt("TRUE"), 1);
    EXPECT_EQ(ev.EvaluateInt("nosuch"), 0);
    EXPECT_FALSE(ev.EvaluateBool("'Да'"));
    EXPECT_TRUE(ev.EvaluateBool("256"));
    EXPECT_FALSE(ev.EvaluateBool("0.5"));  // integer value 0
    EXPECT_EQ(ev.EvaluateDouble("7 / 2.0"), 3.5);
    EXPECT_STREQ(ev.EvaluateString("1.5"), "1.50000000");
    EXPECT_STREQ(ev.EvaluateString("nosuch"), "");
    CDateTime date;
    EXPECT_TRUE(ev.EvaluateDate("{02.03.2024}", &date));
    EXPECT_EQ(date.GetYear(), 2024);
    // The value of a script is its last statement's; an empty one is true.
    EXPECT_EQ(Eval(ev, "1; 2"), "3:2");
    EXPECT_EQ(Eval(ev, "1; 2;"), "3:2");
    EXPECT_EQ(Eval(ev, ";"), "11:Истина");
    EXPECT_TRUE(ev.Execute("q = 3"));
    EXPECT_EQ(Var(ev, "Q"), "3:3");
    // Nothing stays behind on the stack or in the pool.
    EXPECT_EQ(ev.m_stack.GetCount(), 0);
    EXPECT_EQ(ev.m_pool.GetUsed(), 0);
}

TEST(InterpEvaluateTest, CompiledProgramRunsAgain)
{
    CEvaluate ev;
    CEvalProgram program;
    ASSERT_TRUE(ev.Compile("n += 1; n * 10", &program));
    ev.SetVariableInt("N", 0);
    CEvalValue result;
    EXPECT_TRUE(ev.RunProgram(&result, &program, "n += 1; n * 10"));
    EXPECT_TRUE(ev.RunProgram(&result, &program, "n += 1; n * 10"));
    EXPECT_EQ(Shown(result), "3:20");
    EXPECT_FALSE(ev.RunProgram(&result, nullptr, ""));
}

TEST(InterpEvaluateTest, BuiltinDispatch)
{
    BuiltinDouble left("LEFT", TestLeft);
    BuiltinDouble upper("UPPER", TestUpper);
    CEvaluate ev;
    EXPECT_EQ(Eval(ev, "LEFT('abcdef', 2) + '!'"), "30:ab!");
    EXPECT_EQ(Eval(ev, "ЛЕВСИМВ('abcdef', 3)"), "30:abc");
    // The argument is a copy: the variable keeps its value.
    EXPECT_EQ(Eval(ev, "s = 'abc'; UPPER(s) + s"), "30:ABCabc");

    // TABLEDOWNLOAD and the ids no name reaches succeed and yield nothing:
    // a statement of its own leaves no value (a program of it is true), a
    // value taken from it is the empty value.
    EXPECT_EQ(Eval(ev, "x = 5; TABLEDOWNLOAD(1, 'a'); x"), "3:5");
    EXPECT_EQ(Eval(ev, "TABLEDOWNLOAD()"), "11:Истина");
    EXPECT_EQ(Eval(ev, "x = 5; x = TABLEDOWNLOAD(); EMPTY(x)"), "11:Истина");
    CEvalValue result;
    CEvalValue* slot = &result;
    for (int32_t id : {64, 65, 194, 300, -1})
        EXPECT_TRUE(ev.CallBuiltin(id, 0, &slot, "X")) << id;
    // A built-in without code yet fails like an unknown function.
    for (int i = 0; i < kBuiltinNameCount; ++i)
        if (kBuiltinNames[i].id != 194 && !FindBuiltinHandler(kBuiltinNames[i].id)) {
            EXPECT_FALSE(ev.CallBuiltin(kBuiltinNames[i].id, 0, &slot, kBuiltinNames[i].english));
            EXPECT_EQ(LastCode(ev), "E002") << kBuiltinNames[i].english;
        }

    // Every call resets the error variables first.
    ev.SetVariableInt("_ERRORCODE", -4);
    ev.SetVariableText("_ERRORDESCRIPTION", "old");
    ev.SetVariableInt("_RESPONSECODE", 200);
    EXPECT_EQ(Eval(ev, "LEFT('a', 1)"), "30:a");
    EXPECT_EQ(Var(ev, "_ERRORCODE"), "3:0");
    EXPECT_EQ(Var(ev, "_ERRORKEY"), "30:");
    EXPECT_EQ(Var(ev, "_ERRORDESCRIPTION"), "30:Нет ошибок");
    EXPECT_EQ(Var(ev, "_WARNINGDESCRIPTION"), "30:Нет ошибок");
    EXPECT_EQ(Var(ev, "_OLEERRORCODE"), "3:0");
    EXPECT_EQ(Var(ev, "_OLEERRORDESCRIPTION"), "30:Нет ошибок");
    EXPECT_EQ(Var(ev, "_RESPONSECODE"), "3:-1");
}

TEST(InterpEvaluateTest, FailingBuiltinReportsE003WithItsWrittenName)
{
    BuiltinDouble left("LEFT", TestLeft);
    const struct {
        const char* text;
        std::string message;
    } cases[] = {
        {"x = left('abc')", E003Text("LEFT")},
        {"\n  x = ЛевСимв(1, 2)", E003Text("ЛЕВСИМВ")},
    };
    for (const auto& c : cases) {
        CEvaluate ev;
        EXPECT_EQ(Eval(ev, c.text), "fail") << c.text;
        EXPECT_EQ(LastCode(ev), "E003");
        EXPECT_EQ(LastText(ev), c.message);
        EXPECT_EQ(Var(ev, "_ERRORCODE"), "3:-3");
        EXPECT_EQ(Var(ev, "X"), "none");
    }
    CEvaluate ev;
    EXPECT_EQ(Eval(ev, "TRY LEFT(1); CATCH (e) r = 'caught'; r"), "30:caught");
    EXPECT_EQ(LastCode(ev), "E003");
}

TEST(InterpEvaluateTest, NestedEvaluation)
{
    BuiltinDouble evaluate("EVALUATE", TestEvaluate);
    CEvaluate ev;
    EXPECT_EQ(Eval(ev, "10 + EVALUATE('2 * 3') + 1"), "3:17");
    EXPECT_EQ(Eval(ev, "a = 1; EVALUATE('a += 1; b = a * 5'); a + b"), "3:12");
    // A failure inside a nested evaluation reaches the outer TRY.
    EXPECT_EQ(Eval(ev, "TRY EVALUATE('nosuch + 1'); CATCH (e) r = 2; r"), "3:2");
    EXPECT_EQ(LastCode(ev), "E001");
    EXPECT_EQ(Eval(ev, "EVALUATE('nosuch + 1')"), "fail");
    EXPECT_EQ(ev.m_stack.GetCount(), 0);
    EXPECT_EQ(ev.m_pool.GetUsed(), 0);
}

TEST(InterpEvaluateTest, NestedRunsLeaveWithTheFailuresKeyAndPlace)
{
    BuiltinDouble evaluate("EVALUATE", TestEvaluateWatching);
    BuiltinDouble stop("FILEDELETE", TestStopFromThread);
    CEvaluate ev;
    // Inside TRY the nested failure goes on as a raise with its key and the
    // offset of the failing name in the nested text.
    g_unwindSeen.clear();
    EXPECT_EQ(Eval(ev, "TRY EVALUATE('x = 1; nosuch + 1'); CATCH (e) r = 2; r"), "3:2");
    EXPECT_EQ(g_unwindSeen, "raise E001 7");
    // A THROW names no key.
    g_unwindSeen.clear();
    EXPECT_EQ(Eval(ev, "TRY EVALUATE('THROW 5'); CATCH (e) r = e; r"), "3:5");
    EXPECT_EQ(g_unwindSeen.substr(0, 7), "raise  ");
    // Outside TRY the nested failure is only a false result.
    g_unwindSeen.clear();
    EXPECT_EQ(Eval(ev, "EVALUATE('nosuch + 1')"), "fail");
    EXPECT_EQ(g_unwindSeen, "");
    // A stop seen by the nested run leaves it as a stop, which the outer run
    // takes as the call's failure.
    EXPECT_EQ(Eval(ev, "EVALUATE('FILEDELETE(); y = 1')"), "fail");
    EXPECT_EQ(g_unwindSeen.substr(0, 5), "stop ");
    EXPECT_EQ(Var(ev, "Y"), "none");
    ev.ClearStop();
}

TEST(InterpEvaluateTest, StopRequest)
{
    CEvaluate ev;
    ev.RequestStop();
    bool caught = false;
    try {
        ev.Evaluate("x = 1");
    } catch (const CScriptUnwind& unwind) {
        caught = unwind.IsStop();
        ev.ClearStop();
    }
    EXPECT_TRUE(caught);
    EXPECT_EQ(Var(ev, "X"), "none");
    EXPECT_EQ(ev.m_stack.GetCount(), 0);
    EXPECT_EQ(ev.m_currentText, nullptr);
    EXPECT_EQ(Eval(ev, "x = 1; x"), "3:1");

    // A stop from another thread ends a loop at its next token.
    BuiltinDouble stop("FILEDELETE", TestStopFromThread);
    EXPECT_EQ(Eval(ev, "n = 0; WHILE (1) { n += 1; IF (n == 3) FILEDELETE(); }"), "fail");
    EXPECT_EQ(Var(ev, "N"), "3:3");
    EXPECT_TRUE(ev.IsStopRequested());
    ev.ClearStop();
}

// A stop request that lands while a loop's condition is worked out stops
// the run, whatever the condition's value, on both roads.
TEST(InterpEvaluateTest, AStopInALoopsConditionStopsTheRun)
{
    BuiltinDouble stop("FILEEXISTS", TestStopGivingFalse);
    const char* const scripts[] = {
        "n = 0; WHILE (FILEEXISTS()) n += 1",
        "n = 0; WHILE (FILEEXISTS() == 1) { n += 1; }",
        "n = 0; WHILE (n < 3 AND FILEEXISTS() == 0) n += 1",
        "n = 0; FOR (i = 0; FILEEXISTS() > 5; i += 1) n += 1",
        "FUNCTION C() { RETURN FILEEXISTS(); } n = 0; WHILE (C()) n += 1",
    };
    for (bool tokens : {true, false}) {
        for (const char* script : scripts) {
            CEvaluate ev;
            ev.m_tokensOnly = tokens;
            bool stopped = false;
            std::string value;
            try {
                value = Eval(ev, script);
            } catch (const CScriptUnwind& unwind) {
                stopped = unwind.IsStop();
            }
            EXPECT_TRUE(stopped || value == "fail") << tokens << " " << script << " => " << value;
            EXPECT_TRUE(ev.IsStopRequested()) << script;
            EXPECT_EQ(Var(ev, "N"), "3:0") << tokens << " " << script;
        }
    }
}

// A built-in without a value leaves the empty value: it can be assigned,
// passed on and compared like any other, on both roads.
TEST(InterpEvaluateTest, EveryBuiltinCallLeavesOneValue)
{
    for (bool tokens : {true, false}) {
        CEvaluate ev;
        ev.m_tokensOnly = tokens;
        EXPECT_EQ(Eval(ev, "x = SUBTOTAL('ID', 'QTY', 'SUM'); EMPTY(x)"), "11:Истина") << tokens;
        EXPECT_EQ(LogCount(ev), 0) << LastText(ev);
        EXPECT_EQ(Eval(ev, "y = 5; y = SUBTOTAL('ID', 'QTY', 'MAX'); EMPTY(y)"), "11:Истина") << tokens;
        EXPECT_EQ(Eval(ev, "a[1] = SUBTOTAL('ID', 'QTY', 'AVG'); EMPTY(a[1])"), "11:Истина") << tokens;
        EXPECT_EQ(Eval(ev, "FUNCTION F(v) { RETURN EMPTY(v); } F(SUBTOTAL('ID', 'QTY', 'MIN'))"), "11:Истина")
            << tokens;
        EXPECT_EQ(Eval(ev, "z = 0; FOR (i = 0; i < 3; i += 1) z = SUBTOTAL('ID', 'QTY', 'SUM'); EMPTY(z)"), "11:Истина")
            << tokens;
        EXPECT_EQ(Eval(ev, "SUBTOTAL('ID', 'QTY', 'COUNT')"), "3:0") << tokens;
        EXPECT_EQ(LogCount(ev), 0) << LastText(ev);
    }
}

// ... but an operator other than "=" that takes it is one operand short:
// F004 at the operator, wherever the call stands in the expression.
TEST(InterpEvaluateTest, AnOperatorOnACallWithoutValueFails)
{
    const struct {
        const char* text;
        const char* op;
    } cases[] = {
        {"'a' + DATEDIFF({01.01.2024}, {02.01.2024}, 'minute')", "'+'"},
        {"'a' + SUBTOTAL('ID', 'QTY', 'SUM')", "'+'"},
        {"SUBTOTAL('ID', 'QTY', 'SUM') * 2", "'*'"},
        {"x = 1; x += SUBTOTAL('ID', 'QTY', 'SUM')", "'+='"},
        {"-SUBTOTAL('ID', 'QTY', 'SUM')", "'-'"},
        {"LEN('ab' + SUBTOTAL('ID', 'QTY', 'SUM'))", "'+'"},
        {"IF (1) { y = 1 < SUBTOTAL('ID', 'QTY', 'SUM'); }", "'<'"},
        {"FUNCTION F() { RETURN 2 + SUBTOTAL('ID', 'QTY', 'SUM'); } F()", "'+'"},
    };
    for (bool tokens : {true, false}) {
        for (const auto& c : cases) {
            CEvaluate ev;
            ev.m_tokensOnly = tokens;
            EXPECT_EQ(Eval(ev, c.text), "fail") << tokens << " " << c.text;
            EXPECT_EQ(LastCode(ev), "F004") << tokens << " " << c.text;
            EXPECT_NE(LastText(ev).find(c.op), std::string::npos) << tokens << " " << LastText(ev);
        }
    }
}

TEST(InterpEvaluateTest, CachesForgetRemovedVariables)
{
    BuiltinDouble erase("DELETE", TestRemoveVariable);
    CEvaluate ev;
    EXPECT_EQ(Eval(ev, "x = 0; FOR (i = 0; i < 3; i += 1) { x += 1; DELETE('X'); x = i * 10; } x"), "3:20");
    EXPECT_EQ(Eval(ev, "y = 1; WHILE (y < 5) { DELETE('Y'); y = 7; } y"), "3:7");
}

TEST(InterpEvaluateTest, RubleAmounts)
{
    const struct {
        double amount;
        int digits;
        const char* text;
    } cases[] = {
        {21.01, 2, "Двадцать один рубль 01 копейка"},
        {2.02, 2, "Два рубля 02 копейки"},
        {5.11, 2, "Пять рублей 11 копеек"},
        {1.25, 2, "Один рубль 25 копеек"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(CEvaluate::FormatRubleAmount(c.amount, c.digits), c.text) << c.amount;
}

}  // namespace
