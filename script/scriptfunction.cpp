// Functions written in the language: their declarations and the lists that
// hold them by name.
#include "script/scriptfunction.h"

#include "core/text/charclass.h"
#include "script/evaltree_lean.h"
#include "script/tokens.h"
#include "script/variables.h"

CScriptFunction::CScriptFunction() = default;

CScriptFunction::~CScriptFunction() = default;

bool CScriptFunction::ParseDeclaration(const char* text)
{
    CString decl(text ? text : "");
    decl.TrimLeft();
    decl.TrimRight();
    declaration = decl;
    params.clear();
    errorNamedParam = false;
    local = false;
    const char* p = decl.GetText();
    auto skipBlanks = [&] {
        while (*p && IsBlankChar(static_cast<unsigned char>(*p)))
            ++p;
    };
    auto word = [&] {
        CString w;
        while (*p && IsNameChar(static_cast<unsigned char>(*p)) && *p != '(')
            w += ToUpperChar(static_cast<unsigned char>(*p++));
        return w;
    };
    const char* written = p;
    CString first = word();
    skipBlanks();
    if (*p != '(' && (first == "LOCAL" || first == "ЛОКАЛЬНАЯ" || first == "NATIVE")) {
        local = first != "NATIVE";
        written = p;
        first = word();
        skipBlanks();
    }
    name = first;
    exportName = CString(written, static_cast<int>(first.GetLength()));
    library.Empty();
    if (name.IsEmpty() || *p != '(')
        return false;
    ++p;
    for (;;) {
        skipBlanks();
        if (*p == ')')
            break;
        CString param = word();
        if (param.IsEmpty())
            return false;
        params.push_back(param);
        errorNamedParam = errorNamedParam || param.GetText()[0] == '_';
        skipBlanks();
        // An optional type word, one of those the text below holds.
        const CString type = word();
        if (!type.IsEmpty() && CString("INT INTERGER LONG FLOAT DOUBLE STRING").Find(type) < 0)
            return false;
        skipBlanks();
        if (*p == ',') {
            ++p;
            continue;
        }
        if (*p != ')')
            return false;
        break;
    }
    // "IN library": the function is an export of that shared library.
    ++p;
    skipBlanks();
    if ((p[0] == 'I' || p[0] == 'i') && (p[1] == 'N' || p[1] == 'n') && IsBlankChar(static_cast<unsigned char>(p[2]))) {
        library = p + 3;
        library.TrimLeft();
        library.TrimRight();
    }
    return true;
}

// ---- the list ----

CScriptFunctionList::CScriptFunctionList() = default;

CScriptFunctionList::~CScriptFunctionList() = default;

int32_t CScriptFunctionList::IndexOf(const char* name) const
{
    if (!name)
        return -1;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->name.CompareNoCase(name) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

bool CScriptFunctionList::Put(std::unique_ptr<CScriptFunction> function)
{
    const int32_t index = IndexOf(function->name);
    if (index >= 0) {
        ReplaceAt(index, std::move(function));
        return true;
    }
    m_items.push_back(std::move(function));
    return false;
}

void CScriptFunctionList::ReplaceAt(int32_t index, std::unique_ptr<CScriptFunction> function)
{
    std::unique_ptr<CScriptFunction> old = std::move(m_items[static_cast<size_t>(index)]);
    m_items[static_cast<size_t>(index)] = std::move(function);
    Retire(std::move(old));
}

void CScriptFunctionList::RemoveAt(int32_t index)
{
    std::unique_ptr<CScriptFunction> old = std::move(m_items[static_cast<size_t>(index)]);
    m_items.erase(m_items.begin() + index);
    Retire(std::move(old));
}

void CScriptFunctionList::Clear()
{
    m_items.clear();
    m_retired.clear();
}

void CScriptFunctionList::Retire(std::unique_ptr<CScriptFunction> function)
{
    // Set-aside records whose calls have ended go now.
    std::erase_if(m_retired, [](const std::unique_ptr<CScriptFunction>& f) { return f->activeCalls == 0; });
    if (function->activeCalls > 0)
        m_retired.push_back(std::move(function));
}
