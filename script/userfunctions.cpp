// User functions read from the database and the library that holds them.
#include "script/userfunctions.h"

#include <cstring>

#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "platform/kernel/trynew.h"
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
std::unique_ptr<CScriptFunction> MakeFunction(const CString& declaration, const CString& body)
{
    CString trimmed(declaration);
    trimmed.TrimLeft();
    trimmed.TrimRight();
    if (trimmed.IsEmpty())
        return nullptr;
    std::unique_ptr<CScriptFunction> function(TryNew<CScriptFunction>());
    if (!function)
        return nullptr;
    // A declaration that does not parse leaves the function without
    // parameters; it can still be called without arguments.
    if (!function->ParseDeclaration(trimmed))
        function->params.clear();
    function->sourceText = body;
    function->loaded = true;
    if (function->name.IsEmpty())
        return nullptr;
    return function;
}

}  // namespace

std::unique_ptr<CScriptFunction> CUserFunctionLibrary::Load(const char* name, CDatabase* database)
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
            if (std::unique_ptr<CScriptFunction> function = MakeFunction(declaration, body)) {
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

bool CUserFunctionLibrary::AddLocalFunction(const char* declaration, const char* body, const char* library)
{
    std::unique_ptr<CScriptFunction> function =
        MakeFunction(CString(declaration ? declaration : ""), CString(body ? body : ""));
    if (!function)
        return false;
    function->loaded = false;  // the template's own: never read again from the database
    if (library && *library && function->library.IsEmpty())
        function->library = library;
    Add(std::move(function));
    return true;
}

void CUserFunctionLibrary::Add(std::unique_ptr<CScriptFunction> function)
{
    if (function && m_functions.Put(std::move(function)))
        Bump();  // call tokens let the old one go
}

CScriptFunction* CUserFunctionLibrary::FindOrLoad(const char* name, bool reload, CDatabase* database)
{
    if (!name)
        return nullptr;
    if (const int32_t index = m_functions.IndexOf(name); index >= 0) {
        CScriptFunction* held = m_functions.At(index);
        if (!reload || !held->loaded)
            return held;
        std::unique_ptr<CScriptFunction> fresh = Load(name, database);
        if (!fresh) {
            m_functions.RemoveAt(index);
            Bump();
            return nullptr;
        }
        // Read again unchanged: the record (and its compiled body) stays.
        if (fresh->declaration == held->declaration && fresh->sourceText == held->sourceText &&
            fresh->name == held->name)
            return held;
        CScriptFunction* replacement = fresh.get();
        m_functions.ReplaceAt(index, std::move(fresh));
        Bump();
        return replacement;
    }
    std::unique_ptr<CScriptFunction> loaded = Load(name, database);
    CScriptFunction* found = loaded.get();
    if (loaded)
        m_functions.Put(std::move(loaded));
    return found;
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
    std::unique_ptr<CEvalProgram> body(TryNew<CEvalProgram>());
    if (!body || !Compile(function->sourceText, body.get()))
        return false;
    function->body = std::move(body);
    return true;
}
