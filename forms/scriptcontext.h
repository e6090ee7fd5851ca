// The four script names that bind a form's objects while a script runs:
// THISFORM and ЭТАФОРМА (the form's automation object) and THIS and
// ЭТОТОБЪЕКТ (the object the script belongs to). Saved before they are
// bound and set back afterwards, so that nested scripts each see their own.
#pragma once

#include "core/value/evalvalue.h"
#include "platform/ole/oleauto.h"

class CEvaluate;

extern const char* const kThisFormName;
extern const char* const kThisFormRuName;
extern const char* const kThisName;
extern const char* const kThisRuName;

// The saved values, in the order THISFORM, ЭТАФОРМА, THIS, ЭТОТОБЪЕКТ; a
// name that was not set is removed again when restored.
struct SavedScriptObjects {
    CEvalValue values[4];
    bool present[4] = {false, false, false, false};
};

void SaveScriptObjects(CEvaluate* evaluator, SavedScriptObjects* saved);
// Binds THISFORM and ЭТАФОРМА to `form` and THIS and ЭТОТОБЪЕКТ to `self`;
// a null object leaves its two names as they are.
void BindScriptObjects(CEvaluate* evaluator, IDispatch* form, IDispatch* self);
void RestoreScriptObjects(CEvaluate* evaluator, const SavedScriptObjects& saved);

// Saves and binds on construction, restores on destruction.
class CScriptObjectsScope {
public:
    CScriptObjectsScope(CEvaluate* evaluator, IDispatch* form, IDispatch* self);
    ~CScriptObjectsScope();
    CScriptObjectsScope(const CScriptObjectsScope&) = delete;
    CScriptObjectsScope& operator=(const CScriptObjectsScope&) = delete;

private:
    CEvaluate* m_evaluator;
    SavedScriptObjects m_saved;
};
