#include "script/key_evaluator.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "script/evalcontext.h"
#include "script/evaluate.h"

namespace {

// Makes a context over the record current for the life of the object and
// removes it afterwards, also when the evaluation is left by an exception.
class CKeyContextScope {
public:
    CKeyContextScope(CEvaluate& ev, CTable* table, CRecord& record) : m_ev(ev)
    {
        m_saved = ev.GetContextAt(ev.m_currentContext);
        m_context = new CEvalContext("");
        m_context->AddCursor(new CContextCursor(m_context->NextNumber(), table, &record));
        ev.m_contexts.push_back(m_context);
        ev.m_currentContext = static_cast<int32_t>(ev.m_contexts.size()) - 1;
        ev.InvalidateCaches();
    }
    ~CKeyContextScope()
    {
        auto& list = m_ev.m_contexts;
        list.erase(std::remove(list.begin(), list.end(), m_context), list.end());
        delete m_context;
        const auto saved = std::find(list.begin(), list.end(), m_saved);
        m_ev.m_currentContext = m_saved && saved != list.end() ? static_cast<int32_t>(saved - list.begin()) : -1;
        m_ev.InvalidateCaches();
    }
    CKeyContextScope(const CKeyContextScope&) = delete;
    CKeyContextScope& operator=(const CKeyContextScope&) = delete;

private:
    CEvaluate& m_ev;
    CEvalContext* m_saved = nullptr;
    CEvalContext* m_context = nullptr;
};

}  // namespace

bool CScriptKeyEvaluator::EvaluateKey(const char* expression, CTable* table, CRecord& record, CEvalValue& result)
{
    result.Clear();
    if (!expression)
        return false;
    if (!m_program || std::strcmp(m_expression.GetText(), expression) != 0) {
        m_program.reset();
        m_expression = expression;
        auto program = std::make_unique<CEvalProgram>();
        if (!m_evaluator.Compile(expression, program.get()))
            return false;
        m_program = std::move(program);
    }
    CKeyContextScope scope(m_evaluator, table, record);
    return m_evaluator.RunProgram(&result, m_program.get(), m_expression);
}
