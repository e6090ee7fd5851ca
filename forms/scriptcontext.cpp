/*
 * Gives a script its form and its own object under four variable names for as long as a scope
 * object lives. The scope saves what the names held, then binds the new objects, and its
 * destructor puts the old values back, so scopes on one evaluator must end in reverse order of
 * creation. With a null evaluator each step does nothing.
 */
#include "forms/scriptcontext.h"

#include "core/value/oleobject.h"
#include "script/evaluate.h"

const char* const kThisFormName = "THISFORM";
const char* const kThisFormRuName = "ЭТАФОРМА";
const char* const kThisName = "THIS";
const char* const kThisRuName = "ЭТОТОБЪЕКТ";

namespace {

const char* const kBoundNames[4] = {kThisFormName, kThisFormRuName, kThisName, kThisRuName};

}  // namespace

void SaveScriptObjects(CEvaluate* evaluator, SavedScriptObjects* saved)
{
    if (!evaluator || !saved)
        return;
    for (int i = 0; i < 4; ++i) {
        saved->values[i].Clear();
        const CEvalValue* value = evaluator->LookupVariable(kBoundNames[i]);
        saved->present[i] = value != nullptr;
        // A copy, because BindScriptObjects may then overwrite the variable the pointer leads to.
        if (value)
            saved->values[i] = *value;
    }
}

void BindScriptObjects(CEvaluate* evaluator, IDispatch* form, IDispatch* self)
{
    if (!evaluator)
        return;
    CEvalValue value;
    if (form) {
        SetEvalDispatch(&value, form);
        evaluator->SetVariable(kThisFormName, &value);
        evaluator->SetVariable(kThisFormRuName, &value);
    }
    if (self) {
        SetEvalDispatch(&value, self);
        evaluator->SetVariable(kThisName, &value);
        evaluator->SetVariable(kThisRuName, &value);
    }
}

void RestoreScriptObjects(CEvaluate* evaluator, const SavedScriptObjects& saved)
{
    if (!evaluator)
        return;
    // A name that was unset before the bind is removed, so it does not go on naming an object of a
    // finished script.
    for (int i = 0; i < 4; ++i) {
        if (saved.present[i])
            evaluator->SetVariable(kBoundNames[i], &saved.values[i]);
        else
            evaluator->RemoveVariable(kBoundNames[i]);
    }
}

CScriptObjectsScope::CScriptObjectsScope(CEvaluate* evaluator, IDispatch* form, IDispatch* self)
    : m_evaluator(evaluator)
{
    SaveScriptObjects(evaluator, &m_saved);
    BindScriptObjects(evaluator, form, self);
}

CScriptObjectsScope::~CScriptObjectsScope()
{
    RestoreScriptObjects(m_evaluator, m_saved);
}
