// The unloaders' SQL helpers that read the database: the catalogue's
// column lists, the schema's exchange variables of an object, the rows of
// a table and the literals of their values.
#include <string>
#include <vector>

#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "core/text/cstring.h"
#include "core/value/evalvalue.h"
#include "exchange/exchangeout.h"
#include "exchange/unloadsql.h"

namespace {

// The tfvlist filter of one flag column: a column counts unless marked 0.
CString TfvFilter(const char* flag, const CString& table, const char* doccode, const char* sprcode)
{
    // Evaluated for each syscolumns row. With no matching tfvlist row MAX is NULL, ISNULL makes it
    // 1 and the column stays; flags 0 and 0 give 0 and drop it; 0 and 1 give 1 and keep it.
    // CONVERT lets MAX work on a bit column too. The table name arrives already escaped by
    // GetTableColumns, while the two codes are escaped here.
    CString text = CString(" AND ISNULL( (SELECT MAX( CONVERT( int, ") + flag + " ) ) FROM tfvlist WHERE table_ = '" +
                   table + "' AND field= syscolumns.name ";
    if (doccode && *doccode)
        text += "AND doccode = '" + SqlLiteralText(doccode) + "' ";
    if (sprcode && *sprcode)
        text += "AND sprcode = '" + SqlLiteralText(sprcode) + "' ";
    return text + "), 1 )= 1";
}

}  // namespace

// Asks a stored procedure for the object's fields, collects them as pairs of "fieldcount" and
// "field" in row order, and lets BuildExchangeVarScript make the script from them. The rows stay
// in fields for the caller, who must go back to the top before reading them again.
bool CExchangeOUT::BuildVarScript(int objectType, const char* key1, const char* key2, const char* key3, CTable& fields,
                                  ExchangeVarList& substitutions, CString& script, int inR, bool keepCode, int varIndex)
{
    // Each number other than 0 and 1 counts as 'MSG'. The quotes belong to the text, as it is
    // joined into the statement directly.
    const char* type = objectType == 0 ? "'DOC'" : objectType == 1 ? "'SPR'" : "'MSG'";
    const CString sql = CString("EXECUTE sp_gettablefieldsforexchange ") + type + ", '" +
                        SqlLiteralText(key1 ? key1 : "") + "', '" + SqlLiteralText(key2 ? key2 : "") + "', '" +
                        SqlLiteralText(key3 ? key3 : "") + "'";
    if (!ReadCatalogQuery(sql, fields))
        return false;
    std::vector<std::pair<CString, CString>> list;
    const int variable = fields.GetFieldIndex("fieldcount");
    const int name = fields.GetFieldIndex("field");
    // If either column is missing the list stays empty, and the script is still built, from no
    // fields.
    if (variable >= 0 && name >= 0)
        for (fields.GoTop(); !fields.IsEof(); fields.Skip())
            list.emplace_back(fields.GetFieldText(variable), fields.GetFieldText(name));
    script = BuildExchangeVarScript(objectType, list, substitutions, inR, keepCode, varIndex);
    return true;
}

bool CExchangeOUT::GetTableColumns(CTable& columns, const char* table, const char* excluded, const char* doccode,
                                   const char* sprcode, bool insertFilter, bool updateFilter)
{
    const CString tableText = SqlLiteralText(table ? table : "");
    CString filter;
    const std::string words = excluded ? excluded : "";
    // Splits the excluded names at spaces and tabs: "id  stamp" adds one condition for id and one
    // for stamp. Runs of blanks yield no empty names, and a null or blank text excludes nothing.
    for (size_t i = 0; i < words.size();) {
        const size_t start = words.find_first_not_of(" \t", i);
        if (start == std::string::npos)
            break;
        size_t end = words.find_first_of(" \t", start);
        if (end == std::string::npos)
            end = words.size();
        filter += " AND syscolumns.name <> '" + SqlLiteralText(words.substr(start, end - start).c_str()) + "'";
        i = end;
    }
    if (insertFilter)
        filter += TfvFilter("f_insert", tableText, doccode, sprcode);
    if (updateFilter)
        filter += TfvFilter("f_update", tableText, doccode, sprcode);
    // typeid groups the types: 1 for texts, 2 for datetime, 3 for bit, image and timestamp, 4 for
    // uniqueidentifier, 0 for the rest. Type 'U' admits user tables only, so a view or an unknown
    // name gives no rows instead of an error.
    const CString sql =
        "SELECT syscolumns.name AS name, systypes.name AS type, CASE systypes.name WHEN 'char' THEN 1 WHEN "
        "'varchar' THEN 1 WHEN 'nchar' THEN 1 WHEN 'nvarchar' THEN 1 WHEN 'text' THEN 1 WHEN 'datetime' THEN 2 WHEN "
        "'bit' THEN 3 WHEN 'image' THEN 3 WHEN 'timestamp' THEN 3 WHEN 'uniqueidentifier' THEN 4 ELSE 0 END AS "
        "typeid FROM syscolumns INNER JOIN sysobjects ON syscolumns.id = sysobjects.id INNER JOIN systypes ON "
        "syscolumns.xtype = systypes.xtype WHERE sysobjects.name = '" +
        tableText + "' AND sysobjects.type = 'U' " + filter;
    return ReadCatalogQuery(sql, columns);
}

// Runs a catalogue query once and keeps its rows in m_catalogQueries under the full SQL text; a
// repeat of the same text is answered from there and does not see later schema changes. Each call
// builds the caller's table anew from the kept rows, so moving in it or changing it leaves the
// cache as it was.
bool CExchangeOUT::ReadCatalogQuery(const CString& sql, CTable& table)
{
    auto cached = m_catalogQueries.find(sql.GetText());
    if (cached == m_catalogQueries.end()) {
        CTable read;
        // Leaves before anything is stored, so a failed query is not cached and the next call asks
        // the server again.
        if (!read.CreateFromQuery(sql, m_database, nullptr, true))
            return LogError(-4, read.GetErrorText() + " " + sql);
        // Copied out as texts, because the table read ends with this block.
        CatalogRows rows;
        for (int i = 0; i < read.GetFieldCount(); ++i)
            rows.names.push_back(read.GetFieldName(i));
        for (read.GoTop(); !read.IsEof(); read.Skip()) {
            std::vector<CString> row;
            for (int i = 0; i < read.GetFieldCount(); ++i)
                row.push_back(read.GetFieldText(i));
            rows.rows.push_back(std::move(row));
        }
        cached = m_catalogQueries.emplace(sql.GetText(), std::move(rows)).first;
    }
    // The rows as a table of their own, every column a text.
    const CatalogRows& rows = cached->second;
    // For the columns name, type and typeid the layout becomes "catalogrows( name char, type char,
    // typeid char )".
    CString layout = "catalogrows(";
    for (size_t i = 0; i < rows.names.size(); ++i)
        layout += CString(i ? ", " : " ") + rows.names[i] + " char";
    layout += " )";
    // The caller may pass a table that still holds an earlier result.
    table.Close();
    if (table.Create(layout, true) < 0)
        return LogError(-4, "Ошибка создания временной таблицы. " + sql);
    for (const std::vector<CString>& row : rows.rows) {
        for (size_t i = 0; i < row.size(); ++i)
            table.GetRecord().SetText(static_cast<int>(i), row[i]);
        if (table.Append(false) < 0)
            return LogError(-4, "Ошибка создания временной таблицы. " + sql);
    }
    // Appending moves through the table; callers get it at the first row.
    table.GoTop();
    return true;
}

// Asks the server directly and not through the catalogue cache, so a column added in the meantime
// is seen.
bool CExchangeOUT::HasColumn(long long objectId, const char* column)
{
    const CString sql = "SELECT name FROM syscolumns WHERE id = " + CString(std::to_string(objectId).c_str()) +
                        " AND name = '" + SqlLiteralText(column ? column : "") + "'";
    CTable found;
    if (!found.CreateFromQuery(sql, m_database, nullptr, true))
        return LogError(-4, found.GetErrorText() + " " + sql);
    return found.GetRecCount() > 0;
}

// The condition is SQL text without the word WHERE; null or empty selects the whole table.
bool CExchangeOUT::SelectRows(const char* table, const char* condition, CTable& rows)
{
    CString sql = CString("SELECT * FROM ") + (table ? table : "") + " ";
    if (condition && *condition)
        sql += CString("WHERE ") + condition;
    if (!rows.CreateFromQuery(sql, m_database, nullptr, true))
        return LogError(-4, rows.GetErrorText() + " " + sql);
    // The complete result has been read by now, so its row count can serve as the total for the
    // progress.
    SetCurrentCount(rows.GetRecCount());
    return true;
}

CString CExchangeOUT::FormatColumnValue(const char* column, int typeClass, CTable& rows,
                                        const ExchangeVarList* substitutions)
{
    // A substitution takes the place of the row's value. It is an SQL expression already, so it is
    // returned without passing through ExchangeLiteral, which would treat it as a value.
    if (const ExchangeVarRecord* record = FindExchangeVar(substitutions, column))
        return record->expression;
    CString text;
    const int field = rows.GetFieldIndex(column ? column : "");
    // The text stays empty for a missing column and for a NULL of class kClassOther. A NULL of
    // another class is formatted like a value.
    if (field >= 0 && !(typeClass == kClassOther && rows.IsFieldNull(field))) {
        CEvalValue value;
        rows.GetFieldAsValue(field, &value);
        // The same arguments as SelectedRows::FormatField stands for, so rows from a table and
        // rows read directly give equal texts; change both together.
        value.Format(text, 8, 4, true);
    }
    return ExchangeLiteral(text, typeClass);
}

// Lists the documents that the rule sends out (out_r = 1), ordered by code. The extra condition is
// SQL without a leading AND and may use the aliases doc and ex.
bool CExchangeOUT::GetRuleDocuments(CTable& result, const char* ruleCode, const char* extraCondition)
{
    CString sql = "SELECT doc.code, doc.name AS name, ex.identity_column, doc.header AS header, ex.out_cond AS "
                  "out_cond, ex.s_fld, ex.in_r FROM docstab doc INNER JOIN exchange_table ex ON doc.code = "
                  "ex.objcode AND ex.code = '" +
                  SqlLiteralText(ruleCode ? ruleCode : "") + "' AND ex.out_r = 1 AND ex.objtype = 'DOC' ";
    if (extraCondition && *extraCondition)
        sql += CString("AND ") + extraCondition + " ";
    // Added last, because the extra condition still belongs to the join's ON clause.
    sql += "ORDER BY doc.code";
    if (!result.CreateFromQuery(sql, m_database, nullptr, true))
        return LogError(-4, result.GetErrorText() + " " + sql);
    return true;
}

bool CExchangeOUT::GetRuleDirectories(CTable& result, const char* ruleCode, const char* extraCondition)
{
    // 'sprmain' is listed whatever its out_r says, and its in_r is always given as 1. The aliases
    // header and out_cond match those of GetRuleDocuments, so both results can be read by the same
    // names. The order is posorder, not the code.
    CString sql = "SELECT spr.code, spr.table_key AS t_key, spr.name, ex.identity_column, spr.tname AS header, "
                  "ex.out_cond AS out_cond, ex.s_fld, ex.f_all AS f_all, ex.f_clear AS f_clear, CASE WHEN ex.NAME = "
                  "'sprmain' THEN 1 ELSE ex.in_r END AS in_r, CONVERT(int, ex.f_code) AS f_code, spr.ex_attrs AS "
                  "ex_attrs FROM sprtabs spr INNER JOIN exchange_table ex ON spr.code = ex.objcode WHERE ex.objtype= "
                  "'SPR' AND (ex.out_r = 1 OR ex.name = 'sprmain') AND ex.code = '" +
                  SqlLiteralText(ruleCode ? ruleCode : "") + "' ";
    if (extraCondition && *extraCondition)
        sql += CString("AND ") + extraCondition + " ";
    sql += "ORDER BY spr.posorder";
    if (!result.CreateFromQuery(sql, m_database, nullptr, true))
        return LogError(-4, result.GetErrorText() + " " + sql);
    return true;
}
