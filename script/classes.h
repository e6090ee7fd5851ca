// Script classes kept in blankovar_classes and their instances. A class has
// properties (a field of its main query's rows, an expression, an initial
// value, or an instance of another class), methods (script functions run
// with the instance as the current object), an optional base class whose
// members it shares, an optional named connection and a main source query
// that fills each instance's cursor. Instances are held by values of type
// 100 and go with their last reference.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/text/cstring.h"
#include "core/value/evalvalue.h"

class CDatabase;
class CTable;
class CEvaluate;
class CClassLibrary;
struct CScriptFunction;

// The cursor methods every set-up instance answers (both languages).
enum : int32_t {
    kNavBof = 1,
    kNavEof = 2,
    kNavGoTop = 3,
    kNavGoBottom = 4,
    kNavSkip = 5,
    kNavRecNo = 6,
    kNavRecCount = 7,
    kNavFieldValue = 8,
};
// The cursor method of a name (1 to 8), or -1.
int32_t NavigationKind(const char* name);

class CEvalClass;

struct CEvalClassProperty {
    CString name;  // upper-case
    CString className;
    CString field;
    CString initialValue;
    CString expression;
    CEvalClass* propertyClass = nullptr;  // not owned
};

class CEvalClass {
public:
    // Out of line: the connection's type is only declared here.
    explicit CEvalClass(CClassLibrary* library);
    ~CEvalClass();
    CEvalClass(const CEvalClass&) = delete;
    CEvalClass& operator=(const CEvalClass&) = delete;

    // Reads the class by identity (when known) or by name; false when the
    // table holds no such row.
    bool Load(CDatabase* database);
    // The class text formats: name=#..#;class_=#..#;field=#..#;initval=#..#;
    // expr=#..#; per property (the _MAIN_SOURCE_QUERY_ item first), and
    // description=#..#;dllname=#..#;text=#..#; per method.
    void ParseProperties(const char* text);
    void ParseMethods(const char* text);
    CString PropertiesText() const;
    CString MethodsText() const;
    // The first definition of a name wins; the member of that name.
    CEvalClassProperty* AddProperty(const char* name, const char* className, const char* field, const char* expression,
                                    const char* initialValue);
    CScriptFunction* AddMethod(const char* declaration, const char* body, const char* dllName);
    // Takes the base's members that this class lacks (shared records) and
    // drops this class's own main query. A base whose chain leads back to
    // this class is refused.
    bool SetBaseClass(CEvalClass* base, bool copyMembers);
    const CEvalClassProperty* FindProperty(const char* name) const;
    // Removes a property or method of this class's own (never a record it
    // shares with a base class); the constructor is forgotten with its
    // method. False when the class holds no such own member.
    bool RemoveMember(const CEvalClassProperty* property);
    bool RemoveMember(const CScriptFunction* method);
    // Whether the member is a record this class shares with a base class.
    bool IsInherited(const CEvalClassProperty* property) const;
    bool IsInherited(const CScriptFunction* method) const;
    // The method under the first word of the name, upper-cased: a method is
    // found only when it was declared in upper case.
    CScriptFunction* FindMethod(const char* name) const;
    // Writes the class: a new one (identity 0) is inserted first, refused
    // when its name exists; false on failure (reported under "Ошибка записи
    // описания класса").
    bool Save(CDatabase* database, int32_t parent);

    bool m_loaded = false;
    int32_t m_identity = 0;
    CString m_name;
    CString m_note;
    CString m_baseName;
    CString m_connectionName;
    CString m_mainQuery;
    CEvalClass* m_base = nullptr;             // not owned
    std::unique_ptr<CDatabase> m_connection;  // the class's named connection, when it opened
    CScriptFunction* m_constructor = nullptr;
    // Keyed by the upper-case property name, and by the method's name as
    // declared; records are shared with derived classes.
    std::map<std::string, std::shared_ptr<CEvalClassProperty>> m_properties;
    std::map<std::string, std::shared_ptr<CScriptFunction>> m_methods;
    CClassLibrary* m_library;
};

class CClassLibrary {
public:
    explicit CClassLibrary(CEvaluate& evaluator) : m_evaluator(evaluator) {}
    ~CClassLibrary();
    CClassLibrary(const CClassLibrary&) = delete;
    CClassLibrary& operator=(const CClassLibrary&) = delete;

    // The class of that name (ignoring case), read on first use; a name the
    // table does not hold is remembered and not asked again.
    CEvalClass* GetClass(const char* name);

    CEvaluate& m_evaluator;
    bool m_connect = true;      // open the named connections of classes
    bool m_copyMembers = true;  // derived classes take their base's members

private:
    std::map<std::string, std::unique_ptr<CEvalClass>> m_classes;  // null: no such class
};

// One property of an instance.
struct CEvalMemberValue {
    CEvalValue value;        // named after the property
    CEvalValue objectSlot;   // the instance of a property with a class
    CString source;          // field name or expression
    int32_t sourceKind = 0;  // 1 field, 2 expression, 0 none
    bool stale = true;
    bool evaluating = false;  // its expression is being evaluated
};

class CDebugValueNode;

class CEvalObject final : public CEvalShared {
public:
    // The instance joins its evaluator's instance list.
    CEvalObject(CEvalClass* cls, CEvaluate* evaluator);
    ~CEvalObject();
    CEvalObject(const CEvalObject&) = delete;
    CEvalObject& operator=(const CEvalObject&) = delete;

    void AddRef() override { ++m_refs; }
    void Release() override
    {
        if (--m_refs <= 0)
            delete this;
    }
    const CEvalValue* Referent() const override { return &m_own; }
    int32_t GetRefCount() const { return m_refs; }

    // Adds the member values of the class's properties (the base part
    // first); run right before the constructor's body.
    void SetUp(int32_t depth);
    // Fills the cursor from the main query (none: no cursor).
    void RunMainQuery();
    // The member's value, read anew (a field of the cursor, an expression,
    // the instance of a property with a class, queried again when its
    // owner's row moved); for assignment the stored value. Null when the
    // instance has no such member or field.
    CEvalValue* FindMember(const char* name, bool forAssignment);
    // A cursor method: false when its arguments are wrong.
    bool CallNavigation(int32_t kind, int32_t argCount, CEvalValue* const* args, CEvalValue* result);
    CDatabase* GetDatabase() const;
    // Lets go of the members, the own value and the cursor, and of the
    // evaluator and class: the evaluator ends, and instances that only
    // reference each other must not outlive it holding one another.
    void Detach();
    // Instances alive in the process (tests count them).
    static int LiveCount();
    // The instance a value references, or null.
    static CEvalObject* Of(const CEvalValue* value);
    // The members, in key order, as children of a debugger's value node.
    void AddMembersTo(CDebugValueNode& node) const;

    CEvalClass* m_class;         // not owned (the library's)
    CEvaluate* m_evaluator;      // not owned
    CTable* m_cursor = nullptr;  // owned
    CEvalValue m_own;
    std::map<std::string, CEvalMemberValue> m_members;
    std::map<std::string, CEvalMemberValue> m_fieldReads;  // fields of the cursor read as members
    bool m_setUp = false;
    bool m_busy = false;

private:
    int32_t m_refs = 0;
    void MarkStale();
    // Runs the main query of a referenced instance for its owner's key.
    void LoadReferenced(const CEvalValue& key);
};
