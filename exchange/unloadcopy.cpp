// Branch copy unload: every described user table of the database, row by
// row with its identity values, for the copy of this database a branch
// keeps; the deleted directory items first.
#include <cstdlib>

#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "core/value/fieldtype.h"
#include "exchange/exchangeout.h"
#include "exchange/unloadrows.h"

// Writes the package head, lists the tables to copy, then takes each table in turn: its columns,
// its row condition, its rows and the statements that rebuild them. A failed step returns false at
// once, before the DATA mark and the closing of the package file at the end.
bool CExchangeOUT::UnloadBranchCopy(const char* branch, int periodKind, const char* dateFrom, const char* dateTo)
{
    using unloadrows::Field;
    StoreResult(0);
    CString condition;
    // The first failed write stops the chain, so these items keep this order. condition goes in
    // empty and is the template of every table's row condition below, so this must come before the
    // loop.
    if (!WriteAcknowledgements(branch) || !WriteRuleHeader(branch, true, "", periodKind, dateFrom, dateTo, condition) ||
        !WriteItem("TYPE", "UPDATE"))
        return false;
    CTable tables;
    if (!GetCopyTables(tables, branch))
        return false;
    // The total counts every listed table, including those the loop passes over. index moves on in
    // the loop head, so a continue keeps the progress in step with it.
    SetObjectCount(tables.GetRecCount());
    int index = 0;
    for (tables.GoTop(); !tables.IsEof(); tables.Skip(), ++index) {
        const CString name = Field(tables, "name");
        SetCurrentObject(index);
        SetMessage("Состояние: Обрабатывается таблица " + name);
        CTable columns;
        if (!GetTableColumns(columns, name, "timestamp_column", "", "", false, false))
            return false;
        // The table name is put into a fresh copy; condition itself keeps its placeholder for the
        // next table.
        const CString rowCondition = CString(condition).Replace("$$ProcObjectTableName$$", name, 1, 0);
        // For period kind 3 the other tables are emptied by a DELETE of their own before their
        // rows, and delspr gets no TABLE item at all.
        if (periodKind == 3 && name.Upper() == "DELSPR")
            continue;
        // A table without an identity_column is left out; one whose rows
        // cannot be read fails the copy (-4 logged by SelectRows).
        if (!HasColumn(std::atoll(Field(tables, "id").GetData()), "identity_column"))
            continue;
        CTable rows;
        if (!SelectRows(name, rowCondition, rows))
            return false;
        if (!WriteTableCopy(name, Field(tables, "desc_"), periodKind, columns, rows))
            return false;
    }
    MarkSection("DATA");
    ClosePackageFile();
    return true;
}

// Turns the branch's flags into exclusions, then lists the user tables that remain. The inner join
// with tdesc leaves out a table that has no description row.
bool CExchangeOUT::GetCopyTables(CTable& tables, const char* branch)
{
    const CString flagsSql =
        "SELECT f_notranzt, f_noerrorlog, f_nosprauthor, f_nouserprop FROM sprbranch WHERE code= '" +
        SqlLiteralText(branch) + "'";
    CTable flags;
    if (!flags.CreateFromQuery(flagsSql, m_database, nullptr, true))
        return LogError(-4, flags.GetErrorText() + " " + flagsSql);
    // A branch without its row has no flags to read: the copy is refused.
    if (flags.GetRecCount() == 0)
        return LogError(-4, "Нет филиала '" + CString(branch ? branch : "") + "'. " + flagsSql);
    flags.GoTop();
    // Each piece starts with AND and follows the xtype test, so any mix of flags, even none set,
    // gives a valid WHERE clause.
    CString filter;
    if (unloadrows::IntField(flags, "f_notranzt"))
        filter += "AND sysobjects.name <> 'frontol__tranzt'";
    if (unloadrows::IntField(flags, "f_noerrorlog"))
        filter += "AND sysobjects.name <> 'errorlog'";
    if (unloadrows::IntField(flags, "f_nosprauthor"))
        filter += "AND NOT sysobjects.name IN ('sprauthor', 'sprdetailhistory') ";
    if (unloadrows::IntField(flags, "f_nouserprop"))
        filter += "AND NOT sysobjects.name IN ('userworks', 'userclient', 'userprop', 'userfilters', "
                  "'userreportparams', 'userpropex')";
    filter += "AND NOT sysobjects.name IN "
              "('configurations','tdesc','menulist','transtable','docstab','systemregs','sprsenddata','sprsystemtabs',"
              "'sprdrv','trelations')";
    // The sort key is '0delspr' for the deletions and, for instance, '1errorlog' for another
    // table, which puts delspr first whatever the other names are.
    const CString sql = "SELECT sysobjects.name AS name, sysobjects.id AS id, tdesc.desc_ AS desc_ FROM sysobjects "
                        "INNER JOIN tdesc ON sysobjects.name = tdesc.name WHERE sysobjects.xtype = 'U' " +
                        filter +
                        " ORDER BY CASE WHEN sysobjects.name = 'delspr' THEN '0' ELSE '1' END + sysobjects.name";
    if (!tables.CreateFromQuery(sql, m_database, nullptr, true))
        return LogError(-4, tables.GetErrorText() + " " + sql);
    return true;
}

// Writes one table's items. delspr holds deletions to carry out, so its rows go through
// WriteDeletions and not through inserts.
bool CExchangeOUT::WriteTableCopy(const char* name, const char* description, int periodKind, CTable& columns,
                                  CTable& rows)
{
    if (!WriteItem("TABLE", name) || !WriteItem("NAME", description))
        return false;
    if (CString(name).Upper() == "DELSPR")
        return periodKind == 3 || WriteDeletions(rows);
    // SQL Server takes explicit identity values only while IDENTITY_INSERT is ON, and for one
    // table per session at a time. The OFF must therefore follow the rows before the next table's
    // ON.
    return (periodKind != 3 || WriteItem("REQ", CString("DELETE FROM ") + name)) &&
           WriteItem("REQ", CString("SET IDENTITY_INSERT ") + name + " ON") &&
           WriteTableRows(name, columns, periodKind, rows) &&
           WriteItem("REQ", CString("SET IDENTITY_INSERT ") + name + " OFF") && WriteEmptyLine();
}

bool CExchangeOUT::WriteTableRows(const char* name, CTable& columns, int periodKind, CTable& rows)
{
    if (!m_evaluator)
        return true;
    // Names and values both come from this one list, so they agree position by position. The empty
    // variable list means that no column is substituted.
    const std::vector<unloadrows::ListColumn> list = unloadrows::ListColumns(columns, rows, ExchangeVarList());
    const CString insertPrefix =
        CString(" INSERT INTO ") + name + " ( " + unloadrows::ColumnNames(list, ",") + " ) VALUES ( ";
    const CString deletePrefix = CString(" DELETE FROM ") + name + " WHERE ";
    SetCurrentCount(rows.GetRecCount());
    for (rows.GoTop(); !rows.IsEof(); rows.Skip()) {
        const int position = rows.GetRecNo();
        SetCurrentLine(position);
        SetMessage(CString("Состояние: Обработка таблицы ") + name + ", строка " + IntToString(position));
        // Outside kind 3 the table was not emptied, so a row with identity 57 is first deleted by
        // "identity_column= 57" and then inserted with the same identity.
        if (periodKind != 3 && !WriteItem("REQ", deletePrefix + " identity_column= " +
                                                     IntToString(unloadrows::IntField(rows, "identity_column"))))
            return false;
        if (!WriteItem("REQ", insertPrefix + unloadrows::ColumnValues(list, rows, ",") + " ) "))
            return false;
    }
    return true;
}
