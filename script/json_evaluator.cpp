/*
 * Thin adapters through which JSON import code reads and writes script variables and runs scripts;
 * both borrow their target, which must outlive them.
 */
#include "script/json_evaluator.h"

#include "script/evaluate.h"
#include "script/variables.h"

void CJsonVariables::Clear()
{
    if (m_variables)
        m_variables->Reset();
}

bool CJsonVariables::SetVariable(const char* name, const CEvalValue& value)
{
    // With no dictionary the store is refused; a null from Set also counts as failure.
    return m_variables && m_variables->Set(name, &value) != nullptr;
}

const CEvalValue* CJsonVariables::FindVariable(const char* name) const
{
    return m_variables ? m_variables->Find(name) : nullptr;
}

void CJsonScriptEvaluator::Clear()
{
    m_evaluator.GetLocals()->Reset();
    // Whatever was cached before the reset must not answer for the emptied variables.
    m_evaluator.InvalidateCaches();
}

bool CJsonScriptEvaluator::SetVariable(const char* name, const CEvalValue& value)
{
    // Null and empty names stop here, before the evaluator.
    if (!name || !*name)
        return false;
    return m_evaluator.SetVariable(name, &value, nullptr);
}

const CEvalValue* CJsonScriptEvaluator::FindVariable(const char* name) const
{
    return name ? m_evaluator.LookupVariable(name) : nullptr;
}

bool CJsonScriptEvaluator::Execute(const char* script)
{
    return m_evaluator.Execute(script);
}

bool CJsonScriptEvaluator::Evaluate(const char* expression, CEvalValue& result)
{
    return m_evaluator.Evaluate(expression, &result);
}
