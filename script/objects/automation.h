// Automation objects in scripts: member reads, calls and assignments on
// values of type 9 become IDispatch calls through their CEvalOleObject;
// failures are reported as E013 (property), E014 (method) and E015 (class)
// and recorded in _OLEERRORCODE / _OLEERRORDESCRIPTION.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "core/value/oleobject.h"

class CEvaluate;
class CEvalToken;
class CEvalValue;

// What the automation package keeps in an evaluator: the object model
// initialised on its thread (first CREATEOBJECT), and COMPARAMORDER's
// direct argument order.
struct CEvalAutomationState {
    bool initialized = false;
    bool directOrder = false;
};
CEvalAutomationState& AutomationStateOf(CEvaluate& evaluator);

// "name: 0x<hr> " (the name cut to 100 characters, the HRESULT in
// lower-case hexadecimal) followed by the Russian text of the dispatch
// errors that have one.
CString FormatDispatchError(const char* name, HRESULT hr);

// _OLEERRORCODE = hr; _OLEERRORDESCRIPTION = text, or the system's text
// for hr when text is blank, else text + " (" + system text + ")"; line
// breaks of the system text are removed.
void SetOleError(CEvaluate& evaluator, HRESULT hr, const char* text);
// Takes the thread's error information (its description) and records the
// error when hr is a failure or a description is there.
void RecordOleError(CEvaluate& evaluator, HRESULT hr);

// Method call with count arguments popped from the value stack (last
// first); order: the evaluator's direct-order flag. A method without a
// result gives true for S_OK and false for S_FALSE; by-reference arguments
// are written back to their variables.
bool OleCallMethod(CEvalOleObject* object, const char* name, CEvaluate& evaluator, int32_t count, CEvalValue* result,
                   bool order);
// Indexed property read; with peek the arguments stay on the stack for a
// following OleSetProperty. Failure reports E014.
bool OleGetProperty(CEvalOleObject* object, const char* name, CEvaluate& evaluator, int32_t count, CEvalValue* result,
                    bool peek, bool order);
// Property write; value null: popped first. With count index arguments the
// value goes as DISPID_PROPERTYPUT before them, or after them with every
// argument named for the system's own objects (PutPropertyWithArgs).
bool OleSetProperty(CEvalOleObject* object, const char* name, CEvaluate& evaluator, int32_t count,
                    const CEvalValue* value);

// The interpreter's entries for dotted names. Each answers 1 when done,
// 0 when the path names no automation object (the caller goes on as
// before) and -1 when the object failed (the message is reported).
int32_t ReadAutomationMember(CEvaluate& evaluator, const char* path, CEvalValue* out, CEvalToken* token);
int32_t CallAutomationMember(CEvaluate& evaluator, const char* path, int32_t argCount, CEvalValue* out,
                             CEvalToken* token);
// The method call of CallAutomationMember on the object a path led to.
int32_t CallAutomationMethod(CEvaluate& evaluator, CEvalOleObject* wrapper, const char* member, int32_t argCount,
                             CEvalValue* out, CEvalToken* token);
int32_t ReadIndexedAutomationMember(CEvaluate& evaluator, const char* path, int32_t argCount, CEvalValue* out,
                                    CEvalToken* token);
// path may start with "[n]" (n index arguments on the stack).
int32_t WriteAutomationMember(CEvaluate& evaluator, const char* path, const CEvalValue* value, CEvalToken* token);
// The last step of the two above once the object is found: the property
// member (no index) of the object read into out or written, 1 done, -1
// failed (the message is reported).
int32_t ReadAutomationProperty(CEvaluate& evaluator, CEvalOleObject* wrapper, const char* member, CEvalValue* out,
                               CEvalToken* token);
int32_t WriteAutomationProperty(CEvaluate& evaluator, CEvalOleObject* wrapper, const char* member,
                                const CEvalValue& value, CEvalToken* token);
