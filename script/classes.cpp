// Script classes: reading them from blankovar_classes, their text formats,
// base classes and saving them.
#include "script/classes.h"

#include <cstdio>

#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "core/text/textutil.h"
#include "platform/kernel/odbc.h"
#include "platform/kernel/trynew.h"
#include "platform/tsql/tsql.h"
#include "script/directory_query.h"
#include "script/evaluate.h"
#include "script/tokens.h"

namespace {

const char kMainQueryName[] = "_MAIN_SOURCE_QUERY_";

std::string Key(const char* name)
{
    const CString upper = CString(name ? name : "").Upper();
    return std::string(upper.GetText(), static_cast<size_t>(upper.GetLength()));
}

CString Trimmed(const char* text)
{
    CString out(text ? text : "");
    out.TrimLeft();
    out.TrimRight();
    return out;
}

}  // namespace

int32_t NavigationKind(const char* name)
{
    static const char* const kNames[][2] = {
        {"BOF", "НАЧАЛОКОНТЕКСТА"},      {"EOF", "КОНЕЦКОНТЕКСТА"},      {"GOTOP", "ПЕРЕЙТИВНАЧАЛО"},
        {"GOBOTTOM", "ПЕРЕЙТИВКОНЕЦ"},   {"SKIP", "ПРОПУСТИТЬ"},         {"RECNO", "НОМЕРСТРОКИ"},
        {"RECCOUNT", "КОЛИЧЕСТВОСТРОК"}, {"FIELDVALUE", "ЗНАЧЕНИЕПОЛЯ"},
    };
    if (!name)
        return -1;
    const CString upper = CString(name).Upper();
    for (int32_t i = 0; i < 8; ++i)
        if (upper == kNames[i][0] || upper == kNames[i][1])
            return i + 1;
    return -1;
}

CEvalClass::CEvalClass(CClassLibrary* library) : m_library(library) {}

CEvalClass::~CEvalClass() = default;

CEvalClassProperty* CEvalClass::AddProperty(const char* name, const char* className, const char* field,
                                            const char* expression, const char* initialValue)
{
    const std::string key = Key(name);
    if (auto found = m_properties.find(key); found != m_properties.end())
        return found->second.get();
    auto property = std::make_shared<CEvalClassProperty>();
    property->name = CString(name ? name : "").Upper();
    property->className = Trimmed(className);
    property->field = field ? field : "";
    property->expression = expression ? expression : "";
    property->initialValue = initialValue ? initialValue : "";
    if (!IsBlankText(property->className) && m_library)
        property->propertyClass = m_library->GetClass(property->className);
    m_properties.emplace(key, property);
    return property.get();
}

CScriptFunction* CEvalClass::AddMethod(const char* declaration, const char* body, const char* dllName)
{
    auto method = std::make_shared<CScriptFunction>();
    method->ParseDeclaration(declaration);
    if (method->name.IsEmpty())
        return nullptr;
    method->sourceText = body ? body : "";
    if (const CString dll = Trimmed(dllName); !dll.IsEmpty())
        method->library = dll;
    // Keyed by the name as declared.
    const std::string key(method->exportName.GetText(), static_cast<size_t>(method->exportName.GetLength()));
    if (auto found = m_methods.find(key); found != m_methods.end())
        return found->second.get();
    if (method->name.CompareNoCase(m_name) == 0)
        m_constructor = method.get();
    m_methods.emplace(key, method);
    return method.get();
}

namespace {

// Calls item(key, value) for each key=#value#; item of a class text.
template <typename Item>
void ForEachItem(const char* text, Item item)
{
    CString key;
    CString value;
    for (const char* p = text; p && *p;) {
        const char* next = ParsePropertyPair(p, key, value);
        if (!next || next == p)
            break;
        p = next;
        item(key, value);
    }
}

}  // namespace

void CEvalClass::ParseProperties(const char* text)
{
    CString name;
    CString className;
    CString field;
    CString initialValue;
    ForEachItem(text, [&](const CString& key, const CString& value) {
        if (key.CompareNoCase("name") == 0) {
            name = value.Upper();
        } else if (key.CompareNoCase("class_") == 0) {
            className = value;
        } else if (key.CompareNoCase("field") == 0) {
            field = value;
        } else if (key.CompareNoCase("initval") == 0) {
            initialValue = value;
        } else if (key.CompareNoCase("expr") == 0) {
            if (name.CompareNoCase(kMainQueryName) == 0)
                m_mainQuery = value;
            else if (!IsBlankText(name))
                AddProperty(name, className, field, value, initialValue);
            name.Empty();
            className.Empty();
            field.Empty();
            initialValue.Empty();
        }
    });
}

void CEvalClass::ParseMethods(const char* text)
{
    CString declaration;
    CString dllName;
    ForEachItem(text, [&](const CString& key, const CString& value) {
        if (key.CompareNoCase("description") == 0) {
            declaration = value;
        } else if (key.CompareNoCase("dllname") == 0) {
            dllName = value;
        } else if (key.CompareNoCase("text") == 0) {
            AddMethod(declaration, value, dllName);
            declaration.Empty();
            dllName.Empty();
        }
    });
}

CString CEvalClass::PropertiesText() const
{
    CString text;
    if (!IsBlankText(m_mainQuery)) {
        text += "name=#_MAIN_SOURCE_QUERY_#;class_=##;field=##;initval=##;expr=#";
        text += EscapePropertyValue(m_mainQuery);
        text += "#;";
    }
    for (const auto& [key, property] : m_properties) {
        if (IsBlankText(property->name))
            continue;
        text += CString("name=#") + EscapePropertyValue(property->name) + "#;class_=#" +
                EscapePropertyValue(property->className) + "#;field=#" + EscapePropertyValue(property->field) +
                "#;initval=#" + EscapePropertyValue(property->initialValue) + "#;expr=#" +
                EscapePropertyValue(property->expression) + "#;";
    }
    return text;
}

CString CEvalClass::MethodsText() const
{
    CString text;
    for (const auto& [key, method] : m_methods)
        text += CString("description=#") + EscapePropertyValue(method->declaration) + "#;dllname=#" +
                EscapePropertyValue(method->library) + "#;text=#" + EscapePropertyValue(method->sourceText) + "#;";
    return text;
}

bool CEvalClass::SetBaseClass(CEvalClass* base, bool copyMembers)
{
    for (const CEvalClass* c = base; c; c = c->m_base)
        if (c == this)
            return false;
    if (!base)
        return true;
    m_base = base;
    m_mainQuery.Empty();
    if (copyMembers) {
        for (const auto& [key, property] : base->m_properties)
            m_properties.emplace(key, property);
        for (const auto& [key, method] : base->m_methods)
            m_methods.emplace(key, method);
    }
    return true;
}

const CEvalClassProperty* CEvalClass::FindProperty(const char* name) const
{
    const auto found = m_properties.find(Key(name));
    return found == m_properties.end() ? nullptr : found->second.get();
}

bool CEvalClass::IsInherited(const CEvalClassProperty* property) const
{
    if (!property)
        return false;
    const std::string key = Key(property->name);
    for (const CEvalClass* base = m_base; base; base = base->m_base)
        if (const auto found = base->m_properties.find(key);
            found != base->m_properties.end() && found->second.get() == property)
            return true;
    return false;
}

bool CEvalClass::IsInherited(const CScriptFunction* method) const
{
    if (!method)
        return false;
    const std::string key(method->exportName.GetText(), static_cast<size_t>(method->exportName.GetLength()));
    for (const CEvalClass* base = m_base; base; base = base->m_base)
        if (const auto found = base->m_methods.find(key);
            found != base->m_methods.end() && found->second.get() == method)
            return true;
    return false;
}

bool CEvalClass::RemoveMember(const CEvalClassProperty* property)
{
    if (!property || IsInherited(property))
        return false;
    const auto found = m_properties.find(Key(property->name));
    if (found == m_properties.end() || found->second.get() != property)
        return false;
    m_properties.erase(found);
    return true;
}

bool CEvalClass::RemoveMember(const CScriptFunction* method)
{
    if (!method || IsInherited(method))
        return false;
    const auto found =
        m_methods.find(std::string(method->exportName.GetText(), static_cast<size_t>(method->exportName.GetLength())));
    if (found == m_methods.end() || found->second.get() != method)
        return false;
    if (m_constructor == method)
        m_constructor = nullptr;
    m_methods.erase(found);
    return true;
}

CScriptFunction* CEvalClass::FindMethod(const char* name) const
{
    if (!name)
        return nullptr;
    const char* end = name;
    while (*end && !IsBlankChar(static_cast<unsigned char>(*end)) && *end != '(')
        ++end;
    const std::string key = Key(CString(name, static_cast<int>(end - name)));
    const auto found = m_methods.find(key);
    return found == m_methods.end() ? nullptr : found->second.get();
}

bool CEvalClass::Load(CDatabase* database)
{
    if (IsBlankText(m_name) && m_identity == 0)
        return false;
    char identity[16];
    std::snprintf(identity, sizeof identity, "%d", m_identity);
    CString sql = "SELECT name, class, connection_, properties, methods, note, identity_column FROM blankovar_classes "
                  "WHERE ";
    if (m_identity != 0)
        sql += CString("identity_column= ") + identity;
    else
        sql += CString("name='") + SqlLiteralText(m_name) + "'";
    CTable rows;
    if (!QueryFirstRow(database, sql, rows))
        return false;
    m_name = Trimmed(RowText(rows, 0));
    m_baseName = Trimmed(RowText(rows, 1));
    m_connectionName = RowText(rows, 2);
    const CString properties = RowText(rows, 3);
    const CString methods = RowText(rows, 4);
    m_note = RowText(rows, 5);
    CEvalValue id;
    rows.GetFieldAsValue(6, &id);
    m_identity = id.GetInt();

    CString connection = m_connectionName;
    connection.TrimRight();
    if (m_library && m_library->m_connect && !connection.IsEmpty()) {
        CTable named;
        CString connect = connection;
        if (QueryFirstRow(database,
                          CString("SELECT connection_string FROM blankovar_connections WHERE name='") +
                              SqlLiteralText(connection) + "'",
                          named))
            connect = RowText(named, 0);
        // A connection that does not open leaves the class on the
        // evaluator's database.
        std::unique_ptr<CDatabase> own(TryNew<CDatabase>());
        if (own && own->OpenEx(connect, kOpenNoOdbcDialog))
            m_connection = std::move(own);
    }
    ParseMethods(methods);
    ParseProperties(properties);
    AddProperty("_КЛЮЧЕВОЕЗНАЧЕНИЕОБЪЕКТА", "", "", "", "");
    AddProperty("_OBJECTKEYVALUE", "", "", "", "");
    if (!IsBlankText(m_baseName) && m_library) {
        const bool copy = m_library->m_copyMembers;
        m_library->m_copyMembers = true;
        CEvalClass* base = m_library->GetClass(m_baseName);
        m_library->m_copyMembers = copy;
        SetBaseClass(base, copy);
    }
    m_loaded = true;
    return true;
}

bool CEvalClass::Save(CDatabase* database, int32_t parent)
{
    if (!database || !database->IsOpen() || IsBlankText(m_name))
        return false;
    const CString name = SqlLiteralText(m_name);
    // A new row is inserted and filled in one transaction: a failure leaves
    // no row with only its parent set (the driver does not abort a failed
    // transaction, so the rollback is the code's own).
    const bool inserting = m_identity == 0;
    const auto fail = [&] {
        if (inserting) {
            database->ExecuteSQL("ROLLBACK TRANSACTION");
            m_identity = 0;
        }
        return false;
    };
    if (inserting) {
        CTable existing;
        if (!existing.CreateFromQuery(CString("SELECT identity_column FROM blankovar_classes WHERE name= '") + name +
                                          "'",
                                      database, nullptr, true) ||
            existing.GetOffsets().GetCount() > 0)
            return false;
        char number[16];
        std::snprintf(number, sizeof number, "%d", parent);
        if (!database->ExecuteSQL("BEGIN TRANSACTION"))
            return false;
        // The new row's identity comes back as the statement's one row
        // (RETURNING on PostgreSQL); other sources read it by the name,
        // which is the new row's alone.
        CTable inserted;
        if (database->GetDialect() == tsql::Dialect::Other || database->GetDialect() == tsql::Dialect::SQLite) {
            if (!database->ExecuteSQL(CString("INSERT INTO blankovar_classes (name, parent) VALUES ('") + name + "'," +
                                      number + ")") ||
                !QueryFirstRow(database,
                               CString("SELECT identity_column FROM blankovar_classes WHERE name= '") + name + "'",
                               inserted))
                return fail();
        } else if (!QueryFirstRow(
                       database,
                       CString("INSERT INTO blankovar_classes (name, parent) OUTPUT INSERTED.identity_column "
                               "VALUES ('") +
                           name + "'," + number + ")",
                       inserted)) {
            return fail();
        }
        CEvalValue id;
        inserted.GetFieldAsValue(0, &id);
        m_identity = id.GetInt();
        if (m_identity == 0)
            return fail();
    }
    char identity[16];
    std::snprintf(identity, sizeof identity, "%d", m_identity);
    const CString sql = CString("UPDATE blankovar_classes SET name\t\t= '") + name + "',class\t\t= '" +
                        SqlLiteralText(m_base ? m_base->m_name : CString()) + "',properties\t= '" + PropertiesText() +
                        "',methods\t= '" + MethodsText() + "',connection_= '" + SqlLiteralText(m_connectionName) +
                        "',note\t\t= '" + SqlLiteralText(m_note) + "',folder\t\t= 0 WHERE identity_column=" + identity;
    CRecordset recordset(database);
    if (!recordset.ExecuteNoResult(sql, "Ошибка записи описания класса"))
        return fail();
    return !inserting || database->ExecuteSQL("COMMIT TRANSACTION") || fail();
}

CClassLibrary::~CClassLibrary() = default;

CEvalClass* CClassLibrary::GetClass(const char* name)
{
    if (!name || IsBlankText(name))
        return nullptr;
    const std::string key = Key(Trimmed(name));
    if (const auto found = m_classes.find(key); found != m_classes.end())
        return found->second.get();
    // Remembered before loading: a class naming itself (as its base or as
    // a property's class) finds the entry instead of loading again.
    std::unique_ptr<CEvalClass>& entry = m_classes[key];
    entry.reset(TryNew<CEvalClass>(this));
    if (!entry)
        return nullptr;
    CEvalClass* cls = entry.get();
    cls->m_name = Trimmed(name);
    // Registered while it loads, so that references back to it resolve.
    if (!cls->Load(m_evaluator.m_database)) {
        m_classes[key].reset();
        return nullptr;
    }
    return cls;
}
