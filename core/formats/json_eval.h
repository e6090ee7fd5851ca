// What the JSON import needs of the expression language: named variables,
// running a script and evaluating an expression. The expression language's
// evaluator implements JsonEvaluator; JsonVariableStore keeps variables in
// a map and serves callers that have no scripts or expressions.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/text/cstring.h"
#include "core/value/evalvalue.h"

// A dictionary of named values (names upper-cased, compared without regard
// to case), as JsonParseObject fills it.
class JsonDictionary {
public:
    virtual ~JsonDictionary() = default;
    virtual void Clear() = 0;
    // Sets the value of that name, adding it when missing.
    virtual bool SetVariable(const char* name, const CEvalValue& value) = 0;
    // The value of that name, or null.
    virtual const CEvalValue* FindVariable(const char* name) const = 0;
};

class JsonEvaluator : public JsonDictionary {
public:
    // Runs a script; false when it fails.
    virtual bool Execute(const char* script) = 0;
    // Evaluates an expression into result; false when it fails.
    virtual bool Evaluate(const char* expression, CEvalValue& result) = 0;
};

// Variables in a hash map, in the order they were first set. Scripts and
// expressions are not supported: Execute and Evaluate fail.
class JsonVariableStore : public JsonEvaluator {
public:
    void Clear() override;
    bool SetVariable(const char* name, const CEvalValue& value) override;
    const CEvalValue* FindVariable(const char* name) const override;
    bool Execute(const char* script) override;
    bool Evaluate(const char* expression, CEvalValue& result) override;

    int GetCount() const { return static_cast<int>(m_values.size()); }
    // Variable i in the order of first setting.
    const CEvalValue* GetAt(int i) const;

private:
    std::vector<std::unique_ptr<CEvalValue>> m_values;
    std::unordered_map<std::string, size_t> m_index;  // upper-cased name -> position
};

// A named text value (the name upper-cased).
CEvalValue MakeNamedText(const char* name, const char* text);
// The value's name, empty when it has none.
CString GetValueName(const CEvalValue& value);
// The upper-case image of a name, as the dictionaries compare them.
std::string JsonUpperName(const char* name);
