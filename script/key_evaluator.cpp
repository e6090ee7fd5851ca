/*
 * Computes one index key per call: a changed expression is compiled, a temporary context exposes
 * the record, the program runs, and the former context becomes current again.
 */
#include "script/key_evaluator.h"

#include <cstring>
#include <memory>

#include "script/evalcontext.h"
#include "script/evaluate.h"

namespace {

// Makes a context over the record current for the life of the object and
// removes it afterwards, also when the evaluation is left by an exception.
class CKeyContextScope {
public:
    CKeyContextScope(CEvaluate& ev, CTable* table, CRecord& record) : m_ev(ev)
    {
        m_saved = ev.m_contexts.Current();
        auto context = std::make_unique<CEvalContext>("");
        context->AddCursor(new CContextCursor(context->NextNumber(), table, &record));
        // Taken before the move, because the list owns the context afterwards and the destructor
        // still has to find it.
        m_context = context.get();
        ev.m_contexts.current = ev.m_contexts.Add(std::move(context));
        // Names resolved under the former context must not be reused for this record.
        ev.InvalidateCaches();
    }
    ~CKeyContextScope()
    {
        CEvalContextList& list = m_ev.m_contexts;
        list.Remove(list.IndexOf(m_context));
        // The position is looked up after Remove, which can shift it; -1 means there was no
        // current context.
        list.current = m_saved ? list.IndexOf(m_saved) : -1;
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
        // Dropped before compiling, so after a failed compile the next call tries again, even with
        // the same text.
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
