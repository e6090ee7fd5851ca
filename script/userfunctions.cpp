// User functions read from the database and the library that holds them.
#include "script/userfunctions.h"

#include <cstring>
#include <new>

#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "script/directory_query.h"
#include "script/evaluate.h"
#include "script/tokens.h"

namespace {

// The first row's two text columns of a query; false for a failed query
// or no row.
bool ReadTwoTexts(CDatabase* database, const CString& sql, CString* first, CString* second)
{
    CTable rows;
    if (!QueryFirstRow(database, sql, rows))
        return false;
    *first = RowText(rows, 0);
    *second = RowText(rows, 1);
    return true;
}

// A record of a declaration and body read from the database.
CScriptFunction* MakeFunction(const CString& declaration, const CString& body)
{
    CString trimmed(declaration);
    trimmed.TrimLeft();
    trimmed.TrimRight();
    if (trimmed.IsEmpty())
        return nullptr;
    auto* function = new (std::nothrow) CScriptFunction;
    if (!function)
        return nullptr;
    // A declaration that does not parse leaves the function without
    // parameters; it can still be called without arguments.
    if (!function->ParseDeclaration(trimmed))
        function->params.clear();
    function->sourceText = body;
    function->loaded = true;
    if (function->name.IsEmpty()) {
        delete function;
        return nullptr;
    }
    return function;
}

}  // namespace

CUserFunctionLibrary::~CUserFunctionLibrary()
{
    for (CScriptFunction* function : m_functions)
        delete function;
    for (CScriptFunction* function : m_retired)
        delete function;
}

CScriptFunction* CUserFunctionLibrary::Load(const char* name, CDatabase* database)
{
    if (!name || !*name || !database || !database->IsOpen())
        return nullptr;
    CString declaration;
    CString body;
    if (const char* dot = std::strchr(name, '.'); dot && dot != name) {
        // ALIAS.NAME: a function of the library with that alias.
        const CString alias(name, static_cast<int>(dot - name));
        const CString sql = CString("SELECT spec.description_, spec.text_\t\t\t\t\t\tFROM specfunctionslib spec"
                                    "\t\t\t\t\t\t\t\t\tINNER JOIN sprfunctionslib spr ON spec.code = spr.code\t\t"
                                    "WHERE spec.name = '") +
                            SqlLiteralText(dot + 1) + "' AND\t\t   spr.alias = '" + SqlLiteralText(alias) + "'";
        if (ReadTwoTexts(database, sql, &declaration, &body) && !IsBlankText(declaration)) {
            CScriptFunction* function = MakeFunction(declaration, body);
            if (function) {
                function->name = CString(alias).Upper() + "." + function->name;
                return function;
            }
        }
    }
    const CString sql =
        CString("SELECT description_, text_ FROM blankovar_functions WHERE name='") + SqlLiteralText(name) + "'";
    if (!ReadTwoTexts(database, sql, &declaration, &body))
        return nullptr;
    return MakeFunction(declaration, body);
}

void CUserFunctionLibrary::Retire(CScriptFunction* function)
{
    // Retired records whose calls have ended go now.
    for (size_t i = m_retired.size(); i-- > 0;) {
        if (m_retired[i]->activeCalls == 0) {
            delete m_retired[i];
            m_retired.erase(m_retired.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    if (function->activeCalls > 0)
        m_retired.push_back(function);
    else
        delete function;
    Bump();
}

bool CUserFunctionLibrary::AddLocalFunction(const char* declaration, const char* body, const char* library)
{
    CScriptFunction* function = MakeFunction(CString(declaration ? declaration : ""), CString(body ? body : ""));
    if (!function)
        return false;
    function->loaded = false;  // the template's own: never read again from the database
    if (library && *library && function->library.IsEmpty())
        function->library = library;
    Add(function);
    return true;
}

void CUserFunctionLibrary::Add(CScriptFunction* function)
{
    if (!function)
        return;
    for (CScriptFunction*& held : m_functions) {
        if (held->name.CompareNoCase(function->name) == 0) {
            CScriptFunction* old = held;
            held = function;
            Retire(old);
            return;
        }
    }
    m_functions.push_back(function);
}

CScriptFunction* CUserFunctionLibrary::FindOrLoad(const char* name, bool reload, CDatabase* database)
{
    if (!name)
        return nullptr;
    for (size_t i = 0; i < m_functions.size(); ++i) {
        CScriptFunction* held = m_functions[i];
        if (held->name.CompareNoCase(name) != 0)
            continue;
        if (!reload || !held->loaded)
            return held;
        CScriptFunction* fresh = Load(name, database);
        if (!fresh) {
            m_functions.erase(m_functions.begin() + static_cast<std::ptrdiff_t>(i));
            Retire(held);
            return nullptr;
        }
        // Read again unchanged: the record (and its compiled body) stays.
        if (fresh->declaration == held->declaration && fresh->sourceText == held->sourceText &&
            fresh->name == held->name) {
            delete fresh;
            return held;
        }
        m_functions[i] = fresh;
        Retire(held);
        return fresh;
    }
    CScriptFunction* loaded = Load(name, database);
    if (loaded)
        m_functions.push_back(loaded);
    return loaded;
}

CScriptFunction* CEvaluate::FindUserFunction(const char* name)
{
    if (CScriptFunction* declared = FindScriptFunction(name))
        return declared;
    CScriptFunction* function = m_functionLibrary.FindOrLoad(name, m_reloadFunctions, m_database);
    if (function && !function->body && function->library.IsEmpty())
        CompileFunctionBody(function);
    return function;
}

bool CEvaluate::CompileFunctionBody(CScriptFunction* function)
{
    // The body is compiled on the first call; a body that does not compile
    // is reported, left absent and compiled again at the next call.
    auto* body = new (std::nothrow) CEvalProgram;
    if (!body || !Compile(function->sourceText, body)) {
        delete body;
        return false;
    }
    function->body = body;
    return true;
}
