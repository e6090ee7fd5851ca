/*
 * Keeps the function names of each library in memory, read with one query when its CFunctionsLib
 * is constructed. CFunctionsLibs owns these objects and finds them by a case-insensitive search
 * through the vector. A reload builds a new object in the old one's slot, so indexes stay valid
 * but pointers from GetAt or AddLibrary to that library do not.
 */
#include "forms/functionslibs.h"

#include <new>

#include "core/cursor/datacursor.h"
#include "forms/formsquery.h"

CFunctionsLib::CFunctionsLib(CDataSource* source, const CString& branch, const char* name) : m_name(name ? name : "")
{
    CString sql =
        "SELECT spec.name\t\t\t\t\t\t\t\t\t\tFROM specfunctionslib spec\t\t\t\t\t\t\t\tINNER JOIN sprfunctionslib spr "
        "ON spec.code = spr.code\tWHERE spr.alias = '";
    sql += SqlEscapeText(m_name.GetText());
    sql += "'";
    CDataCursor rows;
    if (!FormsQuery(source, branch, sql.GetText(), &rows))
        return;
    for (rows.Go(0); !rows.IsEof(); rows.Skip(1)) {
        CString function = rows.GetText(0);
        // Trailing blanks are cut so that a padded column value matches the plain name a caller
        // asks for.
        function.TrimRight();
        m_functions.Insert(function.GetText(), nullptr);
    }
}

bool CFunctionsLib::IsNamed(const char* text) const
{
    return text && m_name.CompareNoCase(text) == 0;
}

bool CFunctionsLib::HasFunction(const char* name) const
{
    return m_functions.Contains(name);
}

CFunctionsLibs::CFunctionsLibs(CDataSource* source, const char* branch)
    : m_source(source),
      m_branch(branch ? branch : "")
{
    m_libraries.reserve(10);
}

CFunctionsLibs::~CFunctionsLibs()
{
    for (CFunctionsLib* library : m_libraries)
        delete library;
}

CFunctionsLib* CFunctionsLibs::GetAt(int32_t i) const
{
    return i >= 0 && i < GetCount() ? m_libraries[static_cast<size_t>(i)] : nullptr;
}

int32_t CFunctionsLibs::IndexOf(const char* name) const
{
    for (int32_t i = 0; i < GetCount(); ++i) {
        if (m_libraries[static_cast<size_t>(i)]->IsNamed(name))
            return i;
    }
    return -1;
}

bool CFunctionsLibs::Reload(int32_t index)
{
    // The index must come from IndexOf, as it is not checked here. The old library supplies the
    // name, so it is deleted only after the new one is built, and it stays if memory runs out.
    CFunctionsLib*& slot = m_libraries[static_cast<size_t>(index)];
    CFunctionsLib* fresh = new (std::nothrow) CFunctionsLib(m_source, m_branch, slot->GetName().GetText());
    if (!fresh)
        return false;
    delete slot;
    slot = fresh;
    ++m_generation;
    return true;
}

// Appends without looking for an entry of the same name. LoadLibrary and HasFunction call IndexOf
// first; a duplicate would stay hidden behind the earlier entry.
CFunctionsLib* CFunctionsLibs::AddLibrary(const char* name)
{
    CFunctionsLib* library = new (std::nothrow) CFunctionsLib(m_source, m_branch, name);
    if (!library)
        return nullptr;
    try {
        if (m_libraries.size() == m_libraries.capacity())
            m_libraries.reserve(m_libraries.size() + 10);
        m_libraries.push_back(library);
        ++m_generation;
    } catch (const std::bad_alloc&) {
        // Until push_back succeeds nothing else owns the library, so it is deleted here.
        delete library;
        return nullptr;
    }
    return library;
}

bool CFunctionsLibs::LoadLibrary(const char* name, bool reload)
{
    if (!name || CString(name).IsBlank())
        return false;
    const int32_t index = IndexOf(name);
    if (index < 0)
        return AddLibrary(name) != nullptr;
    return !reload || Reload(index);
}

bool CFunctionsLibs::HasFunction(const char* library, const char* function, bool loadIfMissing)
{
    if (!library || !function || CString(library).IsBlank())
        return false;
    const int32_t index = IndexOf(library);
    if (index >= 0) {
        if (m_libraries[static_cast<size_t>(index)]->HasFunction(function))
            return true;
        // The list is read again before the answer becomes false, so a function added to the table
        // since the last read is found.
        if (!loadIfMissing || !Reload(index))
            return false;
        return m_libraries[static_cast<size_t>(index)]->HasFunction(function);
    }
    if (!loadIfMissing)
        return false;
    CFunctionsLib* added = AddLibrary(library);
    return added && added->HasFunction(function);
}
