/*
 * Serves metadata records by key, reading them from the metadatadepository table on first use and
 * keeping them in m_cache. GetObject looks in the cache and falls back to LoadObject, which stores
 * one record per customization level and links them through parentKey. AddObject puts records made
 * in memory into the same cache, and GetDescriptionChain follows the parent links upwards. The
 * object also owns the script, resource and library helpers, which may be null when memory fails.
 */
#include "forms/metadata.h"

#include <new>

#include "core/cursor/datacursor.h"
#include "forms/formresources.h"
#include "forms/formsquery.h"
#include "forms/formwnd.h"
#include "forms/functionslibs.h"
#include "forms/libraryres.h"
#include "forms/scriptdepo.h"
#include "platform/kernel/locale.h"

namespace {

const char kModule[] = "CMetaData";

CString ObjectQuery(const char* objectId, int32_t level)
{
    // LoadObject reads the columns by position, 0 to 4 in this order, and relies on the rows
    // coming in ascending level.
    CString sql =
        "SELECT objectname, parentid, objecttype, objectdesc,\t\t\t\t\t\t customizationlevel\t\t\t\t\t\t\t\t\t\t\t"
        "FROM metadatadepository\t\t\t\t\t\t\t\t\t\t\tWHERE objectid = '";
    sql += SqlEscapeText(objectId);
    sql += "' AND\t\t\t\t\t\t\tcustomizationlevel <= ";
    sql += IntToString(level);
    sql += "\tORDER BY customizationlevel\t\t\t\t\t\t\t\t\t\t";
    return sql;
}

}  // namespace

bool CKeyChainGuard::Visit(const char* key)
{
    return m_seen.Insert(key, nullptr);
}

// Without a given locale the low 16 bits of the thread's locale are used, which hold the language
// identifier.
CMetaData::CMetaData(CDataSource* source, const char* branch, int32_t customizationLevel, int32_t locale)
    : m_cache(DeleteCachedValue<MetadataRecord>),
      m_source(source),
      m_branch(branch ? branch : ""),
      m_level(customizationLevel),
      m_locale(locale != 0 ? locale : static_cast<int32_t>(GetThreadLocale() & 0xFFFF))
{
    m_scripts = new (std::nothrow) CScriptDepo(this, source, m_branch.GetText());
    m_resources = new (std::nothrow) CFormResources(source, m_branch.GetText(), m_locale);
    // Built-in image sets are the library's strips.
    SetModuleHandle(LibraryModuleHandle());
    m_libraries = new (std::nothrow) CFunctionsLibs(source, m_branch.GetText());
    // Windows bound to this metadata fire their events through the link.
    InstallFormsLink();
}

CMetaData::~CMetaData()
{
    m_cache.RemoveAll();
    delete m_scripts;
    delete m_resources;
    delete m_libraries;
}

void CMetaData::SetModuleHandle(void* module)
{
    m_module = module;
    if (m_resources)
        m_resources->SetModuleHandle(module);
}

MetadataRecord* CMetaData::GetObject(const char* key)
{
    if (!key || !*key)
        return nullptr;
    if (void* cached = m_cache.Find(key))
        return static_cast<MetadataRecord*>(cached);
    return LoadObject(key);
}

MetadataRecord* CMetaData::LoadObject(const char* objectId)
{
    if (!m_source || !objectId || CString(objectId).IsBlank())
        return nullptr;
    CDataCursor rows;
    if (!FormsQuery(m_source, m_branch, ObjectQuery(objectId, m_level).GetText(), &rows))
        return nullptr;
    rows.Go(0);
    // One pass even without rows: the empty record keeps the object from
    // being asked for again.
    CString parent = rows.IsEof() ? CString() : rows.GetText(1);
    CString key = objectId;
    MetadataRecord* last = nullptr;
    do {
        // Only the highest level takes the plain key. For object F with levels 0, 1 and 2 the
        // records are F::CL_0 with the parent from its row, F::CL_1 with parent F::CL_0, and F
        // with parent F::CL_1. A lookup of F thus finds the most customized record and reaches the
        // lower ones through parentKey.
        const bool lastRow = rows.GetRecordCount() <= rows.GetPosition() + 1;
        if (!lastRow) {
            key = objectId;
            key += "::CL_";
            key += IntToString(rows.GetInt(4));
        }
        MetadataRecord* record = new (std::nothrow) MetadataRecord;
        if (!record)
            return nullptr;
        record->key = key;
        record->parentKey = parent;
        if (!rows.IsEof()) {
            record->objectName = rows.GetText(0);
            record->objectType = rows.GetText(2);
            record->description = rows.GetText(3);
        }
        if (!m_cache.Insert(key.GetText(), record)) {
            delete record;
            return nullptr;
        }
        last = record;
        rows.Skip(1);
        if (!rows.IsEof()) {
            // Later rows take the record just stored as their parent; their own parentid column is
            // not used.
            parent = key;
            key = objectId;
        }
    } while (!rows.IsEof());
    return last;
}

MetadataRecord* CMetaData::AddObject(const char* parentKey, const char* name)
{
    // Only the cache is checked for the name; the table is not queried.
    if (!name || !*name || m_cache.Contains(name))
        return nullptr;
    MetadataRecord* parent = GetObject(parentKey);
    MetadataRecord* record = new (std::nothrow) MetadataRecord;
    if (!record)
        return nullptr;
    record->key = name;
    record->parentKey = parentKey ? parentKey : "";
    record->instance = true;
    // The new record takes its type from the parent, which GetObject may load for this; without a
    // parent record the type stays empty.
    if (parent)
        record->objectType = parent->objectType;
    if (!m_cache.Insert(name, record)) {
        delete record;
        return nullptr;
    }
    return record;
}

void CMetaData::RemoveObject(const char* key)
{
    if (!key || CString(key).IsBlank())
        return;
    m_cache.Remove(key);
    if (m_scripts)
        m_scripts->RemoveScripts(key);
}

// Returns the descriptions from the object itself up to its topmost parent, customization levels
// included. The caller frees the array with delete[], even when the count is 0, but not the
// strings: they belong to the cached records and last no longer than those do.
const char** CMetaData::GetDescriptionChain(const char* objectId, int32_t* count)
{
    int32_t n = 0;
    int32_t capacity = 5;
    const char** chain = new (std::nothrow) const char*[capacity];
    if (count)
        *count = 0;
    if (!chain)
        return nullptr;
    CKeyChainGuard guard;
    CString key = objectId ? objectId : "";
    while (!key.IsBlank()) {
        // A key met before means the parent links form a loop; the chain gathered so far is still
        // returned.
        if (!guard.Visit(key.GetText())) {
            FormsLogError(m_source, kModule, "Цикл в цепочке родителей объекта: " + key);
            break;
        }
        MetadataRecord* record = GetObject(key.GetText());
        if (n == capacity) {
            const char** grown = new (std::nothrow) const char*[capacity + 5];
            if (!grown) {
                delete[] chain;
                return nullptr;
            }
            for (int32_t i = 0; i < n; ++i)
                grown[i] = chain[i];
            delete[] chain;
            chain = grown;
            capacity += 5;
        }
        // A key without a record adds a null entry and ends the chain, so readers must accept
        // null.
        chain[n++] = record ? record->description.GetText() : nullptr;
        key = record ? record->parentKey : CString();
    }
    if (count)
        *count = n;
    return chain;
}

bool CMetaData::GetImageSetName(int32_t setNumber, CString* name) const
{
    return m_resources && m_resources->GetImageSetName(setNumber, name);
}
