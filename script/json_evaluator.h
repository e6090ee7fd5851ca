// The JSON import's view of the expression language: the evaluator's
// variables as a JSON dictionary, and the evaluator itself as the
// JsonEvaluator that runs row scripts and field expressions.
#pragma once

#include "core/formats/json_eval.h"

class CEvaluate;
class CVariableDict;

// A variable dictionary (not owned) as a JSON dictionary.
class CJsonVariables : public JsonDictionary {
public:
    explicit CJsonVariables(CVariableDict* variables) : m_variables(variables) {}
    void Clear() override;
    bool SetVariable(const char* name, const CEvalValue& value) override;
    const CEvalValue* FindVariable(const char* name) const override;

private:
    CVariableDict* m_variables;
};

// An evaluator (not owned): values go to its current variables as an
// assignment would put them, names are found as scripts find variables
// (current, then global), scripts and expressions run in it.
class CJsonScriptEvaluator : public JsonEvaluator {
public:
    explicit CJsonScriptEvaluator(CEvaluate& evaluator) : m_evaluator(evaluator) {}
    // Empties the current variables (the global ones stay).
    void Clear() override;
    bool SetVariable(const char* name, const CEvalValue& value) override;
    const CEvalValue* FindVariable(const char* name) const override;
    bool Execute(const char* script) override;
    bool Evaluate(const char* expression, CEvalValue& result) override;

private:
    CEvaluate& m_evaluator;
};
