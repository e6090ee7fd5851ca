// User message unloading: the messages of the period travel with every
// rule package; the branch inserts a message only when it has none with
// the same identity, and never changes one it has.
#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "exchange/exchangeout.h"
#include "exchange/unloadrows.h"

// The condition is SQL text without the word WHERE and may use the alias msgList; null or blank
// selects every message. Rows are sent oldest first, with the identity deciding between equal
// dates. The table header is written even when no message is found.
bool CExchangeOUT::UnloadUserMessages(const char* condition, bool fullReload)
{
    CString where;
    if (condition && !CString(condition).IsBlank())
        where = CString("WHERE ") + condition;
    const CString sql = "SELECT msgList.*\t\t\t\t\t\t\t\t\t\t\tFROM messagelist msgList\t" + where +
                        "\t\t\t\tORDER BY msgList.create_date, msgList.identity_column\t";
    CTable rows;
    if (!rows.CreateFromQuery(sql, m_database, nullptr, true))
        return LogError(-4, rows.GetErrorText() + " " + sql);
    if (!WriteItem("TABLE", "messagelist") || !WriteItem("NAME", "Сообщения пользователей"))
        return false;
    // A full reload empties the branch's table first, so the messages that follow find no earlier
    // copy and are inserted. The stoptriggers row is added and removed inside the same transaction
    // as the DELETE, so it does not outlast it.
    if (fullReload &&
        !WriteItem("REQ", "BEGIN TRANSACTION\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tINSERT INTO stoptriggers (insert_, delete_, "
                          "update_, download_)\t\t\tVALUES (0, 0, 0, 1)\t\t\t\t\t\t\t\t\t\t\t\t\t\tDELETE FROM "
                          "messagelist\t\t\t\t\t\t\t\t\t\t\t\tDELETE FROM stoptriggers\t\t\t\t\t\t\t\t\t\t\t\t\tCOMMIT "
                          "TRANSACTION"))
        return false;
    if (rows.GetRecCount() > 0 && !WriteMessageRows(rows, "messagelist"))
        return false;
    return true;
}

// Sends each message in a transaction of its own, working at level 0. The variable script and the
// column list are the same for every message and are built once before the loop.
bool CExchangeOUT::WriteMessageRows(CTable& rows, const char* table)
{
    using unloadrows::Field;
    using unloadrows::IntField;
    CTable insertList, references;
    ExchangeVarList substitutions;
    CString varScript;
    if (!GetTableColumns(insertList, table, "timestamp_column identity_column timestamp edit_dat updated", "", "",
                         false, false) ||
        !BuildVarScript(2, "MSG", table, "", references, substitutions, varScript, 1, false, 0))
        return false;
    const std::vector<unloadrows::ListColumn> columns = unloadrows::ListColumns(insertList, rows, substitutions);
    const CString insertHead =
        CString("INSERT INTO ") + table + " ( " + unloadrows::ColumnNames(columns, ", ") + " ) VALUES ( ";

    const int count = rows.GetRecCount();
    SetCurrentCount(count);
    for (rows.GoTop(); !rows.IsEof(); rows.Skip()) {
        const int position = rows.GetRecNo();
        SetCurrentLine(position);
        SetMessage("Состояние: Обрабатываются сообщения пользователей, строка " + IntToString(position) + " из " +
                   IntToString(count));
        // Variables and conditions of the previous message are cleared before varScript sets new
        // ones; otherwise an old @itm could be taken for this message's.
        if (!WriteItem("REQ", "DELETE FROM exchangevars DELETE FROM exchangeconditions") ||
            !WriteItem("REQ", "BEGIN TRANSACTION") ||
            !WriteItem("REQ", "INSERT INTO stoptriggers (insert_, delete_, update_, download_) VALUES (1, 0, 1, 1) ") ||
            !WriteItem("REQ", varScript))
            return false;
        for (references.GoTop(); !references.IsEof(); references.Skip()) {
            const CString fragment = BuildReferenceScript(references, rows, 0);
            if (fragment.IsEmpty() || !WriteItem("REQ", fragment))
                return false;
        }
        // The text goes between quotes twice in the script below and so needs escaping; the number
        // does not.
        const CString maindb = SqlLiteralText(Field(rows, "messagemaindb"));
        const CString mainic = IntToString(IntField(rows, "messagemainic"));
        // The message is looked up by its global identity. If the branch already has it, say as
        // row 12, @itm is 12 and the whole block is skipped. If @itm is NULL, the message is
        // inserted and an exchangelist entry is added with its new local identity and the global
        // one.
        const CString script =
            "EXECUTE sp_addexchangecondition 0, 1\t\t\t\t\t\t\t\t\t\tDECLARE @itm int\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
            "SELECT @itm = ( SELECT MAX(identity_column) FROM messagelist\t\t\t\t\t\t\t\t\t WHERE messagemaindb = '" +
            maindb + "' AND\t\t\t\t\t\t\t\t\t\t   messagemainic = " + mainic +
            " )\t\t\t\tEXECUTE sp_addexchangevar '@itm', 0, '', @itm\t\t\t\t\t\t\t\tIF @itm IS NULL BEGIN " +
            insertHead + unloadrows::ColumnValues(columns, rows, ",") +
            ")\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tSELECT @itm= SCOPE_IDENTITY()\t\t\t\t\t\t\t\t\t\t\t\tEXECUTE "
            "sp_addexchangevar '@itm', 0, '', @itm\t\tINSERT INTO exchangelist ( objtype, objcode, ic, maindb, mainic, "
            "oper_)\t\tVALUES ( 'MSG', '', @itm, '" +
            maindb + "', " + mainic + ", 'I')" + " END";
        // The stoptriggers row is removed before the commit, so it covers this message's
        // statements and no more.
        if (!WriteItem("REQ", script) || !WriteItem("REQ", "DELETE FROM stoptriggers ") ||
            !WriteItem("REQ", "COMMIT TRANSACTION "))
            return false;
    }
    return true;
}
