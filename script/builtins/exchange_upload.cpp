// Writing exchange objects and their child-table rows into the database.
#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/text/textutil.h"
#include "script/builtins/exchange_loader.h"
#include "script/evaluate.h"

namespace {

bool IsField(const CExchangeDataNode& node)
{
    return node.m_description && node.m_description->m_kind == kExchangeField;
}

// The separator goes in only once the list has text, so a finished list can be put into SQL as it
// stands: a and b added to an empty list with "," give a,b.
void Append(CString& list, const char* separator, const CString& item)
{
    if (!list.IsEmpty())
        list += separator;
    list += item;
}

// The context that holds a written row is named after its element without
// the dots.
CString RowContextName(const CExchangeDescNode& description)
{
    CString name = description.m_name;
    // OpenRowContext and the RemoveContext calls have to take the name from here alike, or the
    // context would not be found again: Doc.Row is added and removed as DocRow.
    name.Replace(".", "");
    return name;
}

// One transaction per top-level object: rolled back unless committed.
class CObjectTransaction {
public:
    explicit CObjectTransaction(CDatabase* database) : m_database(database) {}
    ~CObjectTransaction()
    {
        // Lets WriteObject leave by a plain return at any failure after Begin. m_open is false
        // when Begin failed or Commit has run, so no stray rollback is sent then.
        if (m_open)
            m_database->ExecuteSQL("ROLLBACK TRANSACTION");
    }
    bool Begin(CString& error)
    {
        m_open = m_database->ExecuteSQL("BEGIN TRANSACTION");
        if (!m_open)
            error = m_database->GetErrorText() + " BEGIN TRANSACTION";
        return m_open;
    }
    bool Commit(CString& error)
    {
        // Cleared before the attempt, because a failed commit is rolled back right here and the
        // destructor must not do it again.
        m_open = false;
        if (m_database->ExecuteSQL("COMMIT TRANSACTION"))
            return true;
        error = m_database->GetErrorText() + " COMMIT TRANSACTION";
        m_database->ExecuteSQL("ROLLBACK TRANSACTION");
        return false;
    }

private:
    CDatabase* m_database;
    bool m_open = false;
};

}  // namespace

bool CExchangeLoader::Execute(const CString& sql, CString& error)
{
    if (m_database->ExecuteSQL(sql))
        return true;
    error = m_database->GetErrorText() + " " + sql;
    return false;
}

// False only when the statement fails. No columns, no such column or no row leave out as the
// caller set it, and a value that cannot be read gives 0; callers therefore start with 0 and take
// 0 as "no row". Only the first row counts. The INSERT statements run through here too, since
// their OUTPUT clause returns a row like a SELECT.
bool CExchangeLoader::QueryInt(const CString& sql, const char* column, int32_t& out, CString& error)
{
    CRecordset recordset(m_database);
    if (!recordset.Open(sql)) {
        error = recordset.GetErrorText();
        if (error.IsEmpty())
            error = m_database->GetErrorText();
        error += " ";
        error += sql;
        return false;
    }
    if (recordset.GetColumnCount() == 0)
        return true;
    const int index = column ? recordset.FindColumn(column) : 0;
    if (index < 0)
        return true;
    recordset.Move(1, SQL_FETCH_NEXT);
    if (recordset.IsEOF())
        return true;
    int32_t value = 0;
    out = recordset.GetColumnLong(index, value) ? value : 0;
    return true;
}

// Field actions run in the order of the children and the row's own action comes last, so it can
// build on them. The node must have a description, and the row's context must still be open.
void CExchangeLoader::RunActions(CExchangeDataNode& node)
{
    for (const auto& child : node.m_children)
        if (IsField(*child) && !IsBlankText(child->m_description->m_action))
            m_evaluator.Execute(child->m_description->m_action);
    if (!IsBlankText(node.m_description->m_action))
        m_evaluator.Execute(node.m_description->m_action);
}

// Reads the written row back, with whatever the server filled in, and offers it to expressions
// under the context name. Each success is paired with a RemoveContext once the row's children and
// actions are done.
bool CExchangeLoader::OpenRowContext(const CExchangeDescNode& description, const CString& table, int32_t identity,
                                     CString& error)
{
    const CString sql = "SELECT * FROM " + table + " WHERE identity_column = " + IntToString(identity);
    int32_t cursor = -1;
    if (m_evaluator.AddContext(RowContextName(description), sql, m_database, &cursor) >= 0)
        return true;
    error = m_database->GetErrorText() + " " + sql;
    return false;
}

// Entry for one top-level object. A node that is no object or has no table gives false and leaves
// error untouched. PrepareRow runs before WriteObject opens its transaction, so a failure there
// leaves nothing to roll back.
bool CExchangeLoader::UploadObject(CExchangeDataNode& node, CString& error)
{
    const CExchangeDescNode* description = node.m_description;
    if (!m_database || !description || !description->IsObject() || description->m_tableName.IsEmpty())
        return false;
    if (!PrepareRow(node, error))
        return false;
    return WriteObject(node, error);
}

// Looks the row up, then updates it, replaces it or inserts a new one, and writes the child tables
// under its identity. The actions run before the commit as well.
bool CExchangeLoader::WriteObject(CExchangeDataNode& node, CString& error)
{
    const CExchangeDescNode& description = *node.m_description;
    const CString& table = description.m_tableName;
    // For an object, m_owner is an expression whose result goes behind WHERE unchanged and may use
    // the alias currentTable. A blank result is refused, as the lookup would have nothing to
    // identify the row by.
    const CString condition = m_evaluator.EvaluateString(description.m_owner);
    if (IsBlankText(condition)) {
        error = "Не указано выражение для идентификации объекта";
        return false;
    }
    CString sets, columns, values;
    for (const auto& child : node.m_children) {
        if (!IsField(*child) || child->m_description->m_tableName.IsEmpty() ||
            !(child->m_hasValue || child->m_defaultUsed))
            continue;
        const CString literal = SqlValueText(*child);
        const CString& field = child->m_description->m_tableName;
        // A default fills a new row but does not overwrite a stored value on update. With A given
        // as 5 and B defaulting to 0, sets becomes A=5, while columns is A,B and values is 5,0.
        if (child->m_hasValue)
            Append(sets, ",", field + "=" + literal);
        Append(columns, ",", field);
        Append(values, ",", literal);
    }

    CObjectTransaction transaction(m_database);
    if (!transaction.Begin(error))
        return false;
    // From here on 0 means that no row exists yet; if the condition matches several rows, the
    // first one returned is taken.
    int32_t identity = 0;
    if (!QueryInt("SELECT identity_column FROM " + table + " currentTable WHERE " + condition, nullptr, identity,
                  error))
        return false;
    bool insert = identity == 0;
    if (identity != 0) {
        const CString code = SqlLiteralText(description.m_code);
        if (description.m_kind == kExchangeDocument) {
            int32_t posted = 0;
            const CString sql =
                "SELECT transacted\t\t\t\t\t\t\t\t\t\t\t\tFROM accountlist\t\t\t\t\t\t\t\t\t\t\t\t\tWHERE "
                "code = '" +
                code + "' AND\t\t\t ic = " + IntToString(identity);
            if (!QueryInt(sql, nullptr, posted, error))
                return false;
            if (posted != 0) {
                // This counts as success: nothing has been written yet, so the commit merely ends
                // the transaction, and child tables and actions are skipped.
                if (!description.m_cancelPosting)
                    return transaction.Commit(error);  // a posted document stays as it is
                if (!Execute("EXECUTE sp_untrasact_doc '" + code + "'," + IntToString(identity), error))
                    return false;
            }
        }
        // With m_delete the row is replaced: it goes away here and the INSERT below supplies the
        // identity used from then on. An update keeps the identity that was found.
        if (description.m_delete) {
            if (!Execute("DELETE FROM " + table + " WHERE identity_column= " + IntToString(identity), error))
                return false;
            insert = true;
        } else if (!Execute("UPDATE " + table + " SET  " + sets + " WHERE identity_column= " + IntToString(identity),
                            error)) {
            return false;
        }
    }
    // OUTPUT returns the new identity from the INSERT itself, so no second query has to find the
    // row.
    if (insert && !QueryInt("INSERT INTO " + table + " (" + columns +
                                ") OUTPUT INSERTED.identity_column AS ident VALUES (" + values + ")",
                            "ident", identity, error))
        return false;

    if (!OpenRowContext(description, table, identity, error))
        return false;
    // The children come after the row because they need its identity. Nodes of other kinds are
    // passed over here, as UploadChildTable would answer them with false and end the upload.
    for (const auto& child : node.m_children) {
        const CExchangeDescNode* kind = child->m_description;
        if (!kind ||
            !((kind->m_kind == kExchangeChildTable && !kind->m_tableName.IsEmpty()) || kind->m_kind == kExchangeGroup))
            continue;
        if (!UploadChildTable(node, *child, identity, error))
            return false;
    }
    // The actions come after the child rows, so they meet the complete object, and before
    // RemoveContext, so they can still read the row through its context.
    RunActions(node);
    m_evaluator.RemoveContext(RowContextName(description));
    return transaction.Commit(error);
}

// Writes one child row and, by recursion, the rows below it. parentIdentity must be a row of
// parent's table, because the two are joined in SQL. No transaction is opened here; the one in
// WriteObject covers the whole tree.
bool CExchangeLoader::UploadChildTable(CExchangeDataNode& parent, CExchangeDataNode& node, int32_t parentIdentity,
                                       CString& error)
{
    const CExchangeDescNode* description = node.m_description;
    if (!description)
        return false;
    if (description->m_kind == kExchangeGroup) {
        // A group has no row of its own. Its children are written as if they stood directly under
        // parent, so parent and parentIdentity are passed on unchanged.
        for (const auto& child : node.m_children) {
            const CExchangeDescNode* kind = child->m_description;
            if (!kind || !((kind->m_kind == kExchangeChildTable && !kind->m_tableName.IsEmpty()) ||
                           kind->m_kind == kExchangeGroup))
                continue;
            if (!UploadChildTable(parent, *child, parentIdentity, error))
                return false;
        }
        return true;
    }
    if (description->m_kind != kExchangeChildTable || description->m_tableName.IsEmpty())
        return false;
    if (!PrepareRow(node, error))
        return false;

    const CString& table = description->m_tableName;
    const CString& parentTable = parent.m_description->m_tableName;
    const CString pid = IntToString(parentIdentity);
    CString columns, joins, selects, sets;
    // Ties the lookup, update and delete to this one parent row; without it, rows belonging to
    // other parents could match.
    CString conditions = " WHERE parentTable.identity_column= " + pid;
    for (const auto& child : node.m_children) {
        const CExchangeDescNode* field = child->m_description;
        if (!field)
            continue;
        // For a field, m_owner names a column of the parent table, and the server copies the value
        // from there. Such a field takes part even when the node has neither a value nor a
        // default.
        const bool owned = !IsBlankText(field->m_owner) && field->m_kind == kExchangeField;
        if (!owned &&
            !(IsField(*child) && !field->m_tableName.IsEmpty() && (child->m_hasValue || child->m_defaultUsed)))
            continue;
        // The INSERT pairs columns and selects by position, so each field that gets this far must
        // add one entry to both.
        Append(columns, ",", field->m_tableName);
        if (owned) {
            const CString source = "parentTable." + field->m_owner;
            // Owned identifiers are the only source of the ON clause, so at least one is needed.
            // With m_tableName doc and m_owner ic, joins gets currentTable.doc= parentTable.ic and
            // selects gets parentTable.ic.
            if (field->m_identifier)
                Append(joins, " AND ", "currentTable." + field->m_tableName + "= " + source);
            Append(selects, ",", source);
            if (child->m_hasValue)
                Append(sets, ",", field->m_tableName + "=" + source);
        } else {
            const CString literal = SqlValueText(*child);
            // An identifier serves to find the row and is not set by an update. Other fields are
            // set when they have a value; a default reaches only the INSERT.
            if (field->m_identifier)
                conditions += " AND (currentTable." + field->m_tableName + "=" + literal + ") ";
            else if (child->m_hasValue)
                Append(sets, ",", field->m_tableName + "=" + literal);
            Append(selects, ",", literal);
        }
    }
    const CString joined = " currentTable INNER JOIN " + parentTable + " parentTable ON ";
    int32_t identity = 0;
    if (!QueryInt("SELECT currentTable.identity_column FROM " + table + joined + joins + " " + conditions, nullptr,
                  identity, error))
        return false;
    bool insert = identity == 0;
    if (identity != 0) {
        // Delete and update repeat the join and conditions of the lookup instead of using the
        // identity it returned, so the three must stay in step.
        if (description->m_delete) {
            if (!Execute("DELETE FROM currentTable FROM " + table + joined + joins + " " + conditions, error))
                return false;
            insert = true;
        } else if (!Execute("UPDATE currentTable SET  " + sets + " FROM " + table + joined + joins + " " + conditions,
                            error)) {
            return false;
        }
    }
    // Inserts from a SELECT on the parent row because selects may name parentTable columns, which
    // VALUES could not reach.
    if (insert &&
        !QueryInt("INSERT INTO " + table + " (" + columns + ") OUTPUT INSERTED.identity_column AS ident SELECT " +
                      selects + " FROM " + parentTable + " parentTable WHERE parentTable.identity_column= " + pid,
                  "ident", identity, error))
        return false;

    if (!OpenRowContext(*description, table, identity, error))
        return false;
    for (const auto& child : node.m_children) {
        const CExchangeDescNode* kind = child->m_description;
        if (!kind || kind->m_kind != kExchangeChildTable || kind->m_tableName.IsEmpty())
            continue;
        // The row just written becomes the parent for the next level down.
        if (!UploadChildTable(node, *child, identity, error))
            return false;
    }
    RunActions(node);
    m_evaluator.RemoveContext(RowContextName(*description));
    return true;
}
