// The shop's settings as global variables of the expression language:
// the system-wide parameters of table param and the current login's
// properties of table userpropex, each under its _M name, converted to its
// kind (text, number, integer, logical or date).
#pragma once

class CDatabase;
class CVariableDict;

// The kinds of the loaded values.
enum class SessionValueKind { Text, Double, Integer, Logical, Date };

// One key of the tables and the variable it fills.
struct SessionVariable {
    const char* key;
    const char* variable;
    SessionValueKind kind;
};

// "SELECT param, value FROM param": false (the dictionary untouched) when
// it cannot be opened, else true after reading every row.
bool LoadParamTable(CDatabase* database, CVariableDict* variables);
// "SELECT prop_, value_ FROM userpropex WHERE user_=SUSER_SNAME()": the
// same for the current login's properties.
bool LoadUserProperties(CDatabase* database, CVariableDict* variables);

// The keys each loader knows, in their order; param names compare without
// regard to letter case, user property names exactly.
const SessionVariable* ParamVariables(int* count);
const SessionVariable* UserPropertyVariables(int* count);
