// Document unloading: the posted documents of one document kind of a rule,
// each found on the branch by its global identity (spr000); one posted
// there is left alone and named in the load's log, any other is replaced.
#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "exchange/exchangeout.h"
#include "exchange/unloadrows.h"
#include "script/evaluate.h"

// Selects the kind's posted documents, writes the heading and the optional clearing, has
// WriteDocumentRows write the documents, then marks them as sent. Unlike a directory's rows, the
// documents are held in a table, so their number is known before the first is written.
bool CExchangeOUT::UnloadDocumentKind(CTable& kinds, const char* condition, const char* ruleCode, bool fullReload)
{
    using unloadrows::Field;
    // The filter names spr000, so every statement that takes it must join that table under its own
    // name. The selection and the sent mark both do.
    CString filter = "WHERE EXISTS(SELECT * FROM accountlist WHERE code= spr000.code AND\t\t\t\tic = spr000.ic AND "
                     "transacted= 1)\t\t\t\t\t\t";
    if (condition && !CString(condition).IsBlank())
        filter += CString(" AND ") + condition;
    const CString header = Field(kinds, "header");
    const CString code = SqlLiteralText(Field(kinds, "code"));
    const CString outCond = Field(kinds, "out_cond");
    const CString name = Field(kinds, "name");
    // out_cond holds a script expression that yields a T-SQL condition, so without an evaluator
    // the kind fails.
    if (!outCond.IsBlank()) {
        if (!m_evaluator)
            return LogError(-7, "");
        CString extra = m_evaluator->EvaluateString(outCond);
        if (extra.IsBlank())
            extra = m_evaluator->EvaluateString(Field(kinds, "out_cond"));
        // A condition that was given but yields no text ends the kind. Going on would send
        // documents that the condition was meant to hold back.
        if (extra.IsBlank())
            return LogError(-4, "Ошибка вычисления выражения: " + extra);
        filter += " AND " + extra;
    }
    // Documents go out by date, then by number; the identity settles ties, so the order is the
    // same on every run.
    const CString sql = "SELECT documentTable.*, spr000.code, spr000.maindb, spr000.mainic\t\t\t\t\t\t\tFROM " +
                        header + " documentTable\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tINNER JOIN spr000 ON spr000.code = '" +
                        code + "' AND\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tspr000.ic = documentTable.identity_column\t\t" +
                        filter +
                        "\tORDER BY documentTable.date, documentTable.ndok, documentTable.identity_column\t\t\t\t";
    CTable rows;
    if (!rows.CreateFromQuery(sql, m_database, nullptr, true))
        return LogError(-4, rows.GetErrorText() + " " + sql);
    if (!WriteItem("TABLE", header) || !WriteItem("NAME", name))
        return false;
    // A full reload empties the whole document table on the branch, whatever the filter selects
    // here. It stands before the test for no rows, so the table is emptied even when nothing
    // follows.
    if (fullReload &&
        !WriteItem("REQ", "BEGIN TRANSACTION\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tINSERT INTO stoptriggers (insert_, delete_, "
                          "update_, download_)\t\t\tVALUES (0, 0, 0, 1)\t\t\t\t\t\t\t\t\t\t\t\t\t\tDELETE FROM " +
                              header +
                              "\t\t\t\t\t\t\t\t\t\t\t\tDELETE FROM stoptriggers\t\t\t\t\t\t\t\t\t\t\t\t\tCOMMIT "
                              "TRANSACTION"))
        return false;
    // Without documents there is nothing to write or to mark, and the heading alone stays in the
    // package.
    if (rows.GetRecCount() == 0)
        return true;
    if (!WriteDocumentRows(rows, kinds, ruleCode))
        return false;
    // Marked sent only now that every document was written.
    const CString mark = "UPDATE spr000\t\t\t\t\t\t\t\t\t\t\t\tSET f_sent = 1  \t\t\t\t\t\t\t\t\t\t\t\tFROM "
                         "spr000\t\t\t\t\t\t\t\t\t\t\t\t\tINNER JOIN " +
                         header + " documentTable ON\t\t\t\t\t\t\t\tspr000.code = '" + code +
                         "' AND\t\t\t\t\t\t\t\tspr000.ic = documentTable.identity_column\t\t" + filter;
    if (unloadrows::RunMarking(m_database, mark))
        return true;
    return LogError(-4, CDatabase::GetLastErrorText(m_database) + " " + mark);
}

// Prepares the column list, variable script and linked rows once, then writes one transaction per
// document: variables, references, the main script, the linked rows and the commit. The first
// failure returns false, and the caller then marks no document as sent.
bool CExchangeOUT::WriteDocumentRows(CTable& rows, CTable& kinds, const char* ruleCode)
{
    using unloadrows::Field;
    using unloadrows::IntField;
    const CString header = Field(kinds, "header");
    const CString rawCode = Field(kinds, "code");
    const CString code = SqlLiteralText(rawCode);
    const CString name = Field(kinds, "name");
    const int inR = IntField(kinds, "in_r");
    CTable insertList;
    if (!GetTableColumns(insertList, header, "code timestamp_column identity_column timestamp edit_dat updated",
                         rawCode, "", true, false))
        return false;
    CTable references;
    ExchangeVarList substitutions;
    CString varScript;
    // Fills references, substitutions and varScript; the column list below depends on the
    // substitutions.
    if (!BuildVarScript(0, rawCode, header, ruleCode, references, substitutions, varScript, inR, false, 0))
        return false;
    // The names in the insert head and the values of each document both come from this list, which
    // keeps them in the same order.
    const std::vector<unloadrows::ListColumn> columns = unloadrows::ListColumns(insertList, rows, substitutions);
    const CString insertHead =
        "INSERT INTO " + header + " ( " + unloadrows::ColumnNames(columns, ", ") + " ) VALUES ( ";
    // The name stands inside a quoted literal in the log note and must be escaped there; the
    // progress message uses it plain.
    const CString logName = SqlLiteralText(name);

    // The documents' lines are read many documents at a time.
    if (!BeginLinkedRows(header, IntField(kinds, "identity_column"), rows))
        return false;
    const int count = rows.GetRecCount();
    SetCurrentCount(count);
    for (rows.GoTop(); !rows.IsEof(); rows.Skip()) {
        const int position = rows.GetRecNo();
        SetCurrentLine(position);
        SetMessage("Состояние: Обрабатываются документы " + name + ", строка " + IntToString(position) + " из " +
                   IntToString(count));
        // Clearing exchangevars matters for @ins: left at 1 by the previous document, it would
        // have this one inserted even when it should be left alone. The variable script then sets
        // the variables afresh.
        if (!WriteItem("REQ", "DELETE FROM exchangevars DELETE FROM exchangeconditions") ||
            !WriteItem("REQ", "BEGIN TRANSACTION") ||
            !WriteItem("REQ", "INSERT INTO stoptriggers (insert_, delete_, update_, download_) VALUES (1, 0, 1, 1) ") ||
            !WriteItem("REQ", varScript))
            return false;
        // A failed reference lookup ends the kind rather than send an
        // unresolved key.
        for (references.GoTop(); !references.IsEof(); references.Skip()) {
            const CString fragment = BuildReferenceScript(references, rows, 0);
            if (fragment.IsEmpty() || !WriteItem("REQ", fragment))
                return false;
        }
        const CString maindb = SqlLiteralText(Field(rows, "maindb"));
        const CString mainic = IntToString(IntField(rows, "mainic"));
        // One buffer for every document's script: its room stays.
        std::string& script = m_statement;
        const auto add = [&script](const CString& text) {
            script.append(text.GetData(), static_cast<size_t>(text.GetLength()));
        };
        // The script has four outcomes. A document not found on the branch is inserted. One found
        // while @in_r is 0 is left alone. One found and posted is left alone and logged. One found
        // but not posted is deleted and inserted again. Both insert cases set @ins to 1; both
        // others set condition 0 from 1 to 0.
        script.assign(
            "EXECUTE sp_addexchangecondition 0, 1\t\t\t\t\t\t\t\t\t\tDECLARE @itm int\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
            "SELECT @itm = ( SELECT ic FROM spr000 WHERE code ='");
        add(code);
        script += "' AND\t\t\t\t\tmaindb = '";
        add(maindb);
        script += "' AND mainic = ";
        add(mainic);
        // The lookup gives NULL when no document has this global identity, so the test is for NULL
        // and not for 0 as with directories.
        script +=
            " )\tEXECUTE sp_addexchangevar '@itm', 0, '', @itm\t\t\t\t\t\t\t\tIF @itm IS NOT NULL "
            "BEGIN\t\t\t\t\t\t\t\t\t\t\t\t\tIF dbo.fn_exchangevarint('@in_r', 0) > 0 BEGIN\t\t\t\t\t\t\t\tIF EXISTS( "
            "SELECT * FROM accountlist WHERE\tcode = '";
        add(code);
        script +=
            "' AND\t\t\t\tic = @itm AND transacted = 1 )\tBEGIN\t\t\t\t\t\t\tINSERT INTO #ex_err_log (document, note) "
            "SELECT 'Документ ";
        add(logName);
        // The note is put together on the branch from its own spr000 record. A missing number
        // becomes 'б/н', since adding NULL would make the whole text NULL; styles 104 and 108 give
        // dd.mm.yyyy and hh:mm:ss.
        script +=
            "\t№ ' + ISNULL(RTRIM( ndok ), 'б/н') + ' от ' + CONVERT(varchar, date, 104) +' ' +\tCONVERT(varchar, "
            "date, 108), 'Проведен' FROM spr000\t\t\t\t\tWHERE code = '";
        add(code);
        script += "' AND ic = @itm\t\t\t\t\t\t\t\tEXECUTE sp_addexchangecondition 0, 0 END\t\t\t\t\t\t\t\t\tELSE BEGIN "
                  "DELETE FROM ";
        add(header);
        // The closing words have to match the nesting opened above: the inner ELSE belongs to
        // @in_r, the last one to the test of @itm. Only after both is @ins read, so the insert is
        // written once for the two cases that need it.
        script += " WHERE identity_column = @itm\t\tEXECUTE sp_addexchangevar '@ins', 0, '', 1 END "
                  "END\t\t\t\t\t\t\tELSE EXECUTE sp_addexchangecondition 0, 0 END\t\t\t\t\t\t\t\tELSE EXECUTE "
                  "sp_addexchangevar '@ins', 0, '', 1\t\t\t\t\t\t\tIF dbo.fn_exchangevarint('@ins', 0) > 0 "
                  "BEGIN\t\t\t\t\t\t\t\t";
        add(insertHead);
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i)
                script += ',';
            unloadrows::AppendColumnLiteral(script, columns[i], rows);
        }
        // A replaced document gets a new identity, so @itm is stored again, and SCOPE_IDENTITY()
        // is read before the insert into exchangelist can change it. The record says 'I' for
        // replaced documents too, because they are inserted as well.
        script +=
            ")\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tSELECT @itm= SCOPE_IDENTITY()\t\t\t\t\t\t\t\t\t\t\t\tEXECUTE "
            "sp_addexchangevar '@itm', 0, '', @itm\t\tINSERT INTO exchangelist ( objtype, objcode, ic, maindb, mainic, "
            "oper_)\t\tVALUES ( 'DOC', '";
        add(code);
        script += "', @itm, '";
        add(maindb);
        script += "', ";
        add(mainic);
        script += ", 'I') END";
        if (!WriteItem("REQ", script.c_str()))
            return false;
        // The document's lines and other linked rows, under the document.
        if (!WriteLinkedTables(header, IntField(rows, "identity_column"), false, 1, IntField(kinds, "identity_column"),
                               0, rawCode, ruleCode))
            return false;
        // Closes what the document's first items opened: the stoptriggers record is removed inside
        // the transaction, then the commit covers the document and its linked rows together.
        if (!WriteItem("REQ", "DELETE FROM stoptriggers ") || !WriteItem("REQ", "COMMIT TRANSACTION "))
            return false;
    }
    return true;
}
