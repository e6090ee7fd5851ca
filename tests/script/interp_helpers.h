// Helpers of the interpreter tests: a value as "type:text" and evaluation
// of a text into that form.
#pragma once

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "core/logs/errorlog.h"
#include "core/value/evalvalue.h"
#include "script/builtins/builtins_registry.h"
#include "script/evaluate.h"
#include "script/langtables.h"

inline std::string Shown(const CEvalValue& value)
{
    CString text;
    value.Format(text, 8);
    return std::to_string(value.GetType()) + ":" + text.GetText();
}

// "type:text" of the value of text, or "fail" when the evaluation failed.
inline std::string Eval(CEvaluate& ev, const char* text)
{
    CEvalValue value;
    if (!ev.Evaluate(text, &value))
        return "fail";
    return Shown(value);
}

inline std::string Var(CEvaluate& ev, const char* name)
{
    CEvalValue value;
    if (!ev.GetVariable(name, &value))
        return "none";
    return Shown(value);
}

// Code of the last entry of the evaluator's log, "" when there is none.
inline std::string LastCode(const CEvaluate& ev)
{
    CErrorLog* log = ev.GetErrorLog();
    if (!log || log->GetCount() == 0)
        return "";
    return log->GetAt(log->GetCount() - 1)->code.GetText();
}

inline std::string LastText(const CEvaluate& ev)
{
    CErrorLog* log = ev.GetErrorLog();
    if (!log || log->GetCount() == 0)
        return "";
    return log->GetAt(log->GetCount() - 1)->text.GetText();
}

inline int LogCount(const CEvaluate& ev)
{
    return ev.GetErrorLog() ? ev.GetErrorLog()->GetCount() : 0;
}

// Each call fails with E003 in a fresh evaluator.
template <typename Calls>
void ExpectE003(const Calls& calls)
{
    for (const char* call : calls) {
        CEvaluate one;
        EXPECT_EQ(Eval(one, call), "fail") << call;
        EXPECT_EQ(LastCode(one), "E003") << call;
    }
}

// The E003 text names the call as written, upper-cased, between doubled
// apostrophes.
inline std::string E003Text(const char* name)
{
    return std::string("Неправильное количество или тип параметров функции ''") + name + "''";
}

// A script text and the "type:text" it must give.
struct EvalCase {
    const char* text;
    const char* expected;
};

// Runs the cases in order in one evaluator (later cases see the variables
// earlier ones set).
inline void ExpectAll(std::initializer_list<EvalCase> cases)
{
    CEvaluate ev;
    for (const EvalCase& c : cases)
        EXPECT_EQ(Eval(ev, c.text), c.expected) << c.text;
}

// Installs a test double for a built-in and puts the previous handler back.
class BuiltinDouble {
public:
    BuiltinDouble(const char* name, BuiltinHandler handler) : m_id(CBuiltinNameTable::Lookup(name))
    {
        EXPECT_NE(m_id, kNotBuiltin) << name;
        m_previous = RegisterBuiltin(m_id, handler);
    }
    ~BuiltinDouble() { RegisterBuiltin(m_id, m_previous); }
    BuiltinDouble(const BuiltinDouble&) = delete;
    BuiltinDouble& operator=(const BuiltinDouble&) = delete;

private:
    int32_t m_id;
    BuiltinHandler m_previous = nullptr;
};

// The codes of every entry of the evaluator's log, comma-separated.
inline std::string LogCodes(const CEvaluate& ev)
{
    std::string codes;
    CErrorLog* log = ev.GetErrorLog();
    for (int i = 0; log && i < log->GetCount(); ++i)
        codes += std::string(codes.empty() ? "" : ",") + log->GetAt(i)->code.GetText();
    return codes;
}
