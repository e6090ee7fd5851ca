// Directory unloading: the rows of one directory of a rule, each found on
// the branch by its global identity (sprmain) or its search key, inserted
// with a new or its own code or updated, and recorded in exchangelist.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "exchange/exchangeout.h"
#include "exchange/package.h"
#include "exchange/selectedrows.h"
#include "exchange/unloadrows.h"
#include "script/evaluate.h"

using unloadrows::Field;
using unloadrows::IntField;
using unloadrows::ListColumn;
using unloadrows::ListColumns;

// Builds one filter, opens the selection, writes the heading and the optional clearing, then hands
// the open selection to WriteDirectoryRows. Folder links and the sent mark follow only when all
// rows came through, so a failed run leaves the rows unmarked.
bool CExchangeOUT::UnloadDirectory(CTable& directory, const char* condition, const char* ruleCode, bool fullReload)
{
    const CString header = Field(directory, "header");
    const CString code = SqlLiteralText(Field(directory, "code"));
    const CString outCond = Field(directory, "out_cond");
    const CString name = Field(directory, "name");
    const CString exAttrs = Field(directory, "ex_attrs");
    const bool all = IntField(directory, "f_all") != 0;
    const bool clear = IntField(directory, "f_clear") != 0;

    // The always true first term lets each later condition be added with a plain AND, whichever of
    // them are present.
    CString filter = " WHERE (1 = 1) ";
    // f_all switches off only the rule's condition; out_cond and ex_attrs still narrow the rows.
    if (condition && !CString(condition).IsBlank() && !all)
        filter += CString(" AND ") + condition;
    // out_cond is a script expression whose result is the T-SQL condition. A blank result adds
    // nothing here, whereas a document kind fails on it.
    if (!outCond.IsBlank() && m_evaluator) {
        const CString extra = m_evaluator->EvaluateString(outCond);
        if (!extra.IsBlank())
            filter += " AND " + extra;
    }
    // The clearing DELETE knows only the alias sprTable, so it gets the attribute condition alone:
    // ex_attrs "x = 1" gives " WHERE  sprTable.x = 1". The main filter may name sprmain, which
    // that statement does not join.
    CString clearFilter;
    if (!exAttrs.IsBlank()) {
        const CString attributes = " sprTable." + exAttrs;
        filter += " AND " + attributes;
        clearFilter = " WHERE " + attributes;
    }
    // WriteDirectoryRows uses this same text for the identities read ahead and for the row count,
    // so all three queries select alike. The inner join drops rows without an sprmain record; the
    // outer join finds a parent only if it is a folder.
    const CString from =
        "FROM " + header + " AS sprTable\t\t\t\t\t\t\t\t\t\t\tINNER JOIN sprmain ON sprmain.scode = '" + code +
        "' AND\t\t\t\t\t\t\tsprmain.ic = sprTable.identity_column\t\t\t\t\t\t\tLEFT OUTER JOIN sprmain sprmain_parent "
        "ON\t\t\t\t\t\t\t\t\t\t\t\tsprmain_parent.scode = '" +
        code +
        "' AND\t\t\t\t\t\t\t\tsprmain_parent.ic= sprTable.parent AND sprTable.parent <> 0\tAND "
        "\t\t\tsprmain_parent.folder = 1 " +
        filter;
    // ISNULL turns a missing folder into '' and 0, and WriteDirectoryRows reads a parent mainic of
    // 0 as "not in a folder". The fixed order matches that of the identities read ahead.
    const CString sql =
        "SELECT sprTable.identity_column AS itemIdentity,\t\t\t\t\t\t\t\t\tsprTable.*,\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
        "\t\t\tISNULL(sprmain.maindb, '') AS sprmain_maindb,\t\t\t\t\t\t\t\tISNULL(sprmain.mainic, 0) AS "
        "sprmain_mainic,\t\t\t\t\t\t\t\tISNULL(sprmain_parent.maindb, '') AS sprmain_parent_maindb,\t\t\t\t\t"
        "ISNULL(sprmain_parent.mainic,  0) AS sprmain_parent_mainic\t\t\t" +
        from + "\t\t\t\t\tORDER BY sprTable.identity_column ";
    // The rows are written as the server delivers them, never all held.
    SelectedRows rows;
    // The query is opened before the TABLE item is written, so a failing query leaves no heading
    // in the package.
    if (!rows.Open(m_database, sql))
        return LogError(-4, rows.ErrorText() + " " + sql);
    if (!WriteItem("TABLE", header) || !WriteItem("NAME", name))
        return false;
    // Written before the first row is fetched, so the branch's directory is emptied even when no
    // row is selected. The stoptriggers record is added before the deletes and removed before the
    // commit, and so stays within the one transaction.
    if ((fullReload || clear) &&
        !WriteItem("REQ", "BEGIN TRANSACTION\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tINSERT INTO stoptriggers (insert_, "
                          "delete_, update_, download_)\t\t\t\t\t\t\tVALUES (0, 0, 0, 1)\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
                          "\t\t\tDELETE FROM sprmain WHERE scode = '" +
                              code + "' \t\t\t\t\t\t\t\t\t\tDELETE FROM spectree WHERE objtype= 'SPR' AND objcode = '" +
                              code + "'\tAND folder= 0\tDELETE FROM sprTable FROM " + header + " sprTable " +
                              clearFilter +
                              "\t\t\tDELETE FROM stoptriggers\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tCOMMIT TRANSACTION"))
        return false;
    // Next() returns false both at the end and on an error, and Failed() tells them apart. On
    // success the first row is now current, which WriteDirectoryRows relies on.
    if (!rows.Next()) {
        if (rows.Failed())
            return LogError(-4, rows.ErrorText() + " " + sql);
        return true;
    }
    std::vector<FolderLink> folders;
    if (!WriteDirectoryRows(rows, from, directory, ruleCode, folders))
        return false;
    // The row loop ends quietly when a fetch fails. Without this test a selection broken off
    // halfway would be marked as sent.
    if (rows.Failed())
        return LogError(-4, rows.ErrorText() + " " + sql);
    if (!WriteSprmainParents(folders, directory))
        return false;

    // Marked sent only now that every row was written; a lock or deadlock
    // is run again at once.
    const CString mark = "UPDATE sprmain\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tSET f_sent = 1\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tFROM "
                         "sprmain\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tINNER JOIN " +
                         header + " sprTable ON scode = '" + code +
                         "' AND\t\t\t\t\tsprmain.ic = sprTable.identity_column\t" + filter;
    if (unloadrows::RunMarking(m_database, mark))
        return true;
    return LogError(-4, CDatabase::GetLastErrorText(m_database) + " " + mark);
}

// Needs rows to stand on its first row already. What is the same for every row is prepared once:
// column lists, statement heads, variable script and linked rows. Then each row becomes one
// transaction in the package. A true result does not rule out a failed fetch, so the caller must
// still ask rows.Failed(). Folder links are only collected in folders, for the caller to write.
bool CExchangeOUT::WriteDirectoryRows(SelectedRows& rows, const CString& from, CTable& directory, const char* ruleCode,
                                      std::vector<FolderLink>& folders)
{
    const CString header = Field(directory, "header");
    const CString rawCode = Field(directory, "code");
    const CString code = SqlLiteralText(rawCode);
    const CString name = Field(directory, "name");
    const int objectIdentity = IntField(directory, "identity_column");
    // The insert and update lists serve the two branches of the row statement; the full list
    // serves only to set evaluator variables for the search key. edit_dat and updated are named in
    // the call for the insert list but not for the update list, whose loop gives them fixed
    // values.
    CTable insertList, updateList, fullList;
    if (!GetTableColumns(insertList, header, "timestamp_column identity_column timestamp edit_dat updated", "", rawCode,
                         true, false) ||
        !GetTableColumns(updateList, header, "code timestamp_column identity_column timestamp", "", rawCode, false,
                         true) ||
        !GetTableColumns(fullList, header, "", "", "", false, false))
        return false;
    const int fCode = IntField(directory, "f_code");
    const int inR = IntField(directory, "in_r");
    const CString key = Field(directory, "t_key");

    // The column names stand in the order of insertList, and the values are later made from the
    // same list. The two must match position by position.
    CString insertHead = "INSERT INTO " + header + " ( ";
    bool first = true;
    for (insertList.GoTop(); !insertList.IsEof(); insertList.Skip()) {
        insertHead += (first ? "" : ", ") + Field(insertList, "name");
        first = false;
    }
    insertHead += " ) VALUES ( ";
    // Opens two blocks, the ELSE and the test of @in_r, which the " END END " at the end of the
    // row statement closes. The text used when there is nothing to update opens the same two, so a
    // change of nesting must be made in both.
    const CString updateHead =
        " ELSE\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t BEGIN\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t"
        "\t\t\t\tIF dbo.fn_exchangevarint('@in_r' ,0) > 0\t\t\t\t\t\t\t\tBEGIN\t\t\t\t\t\t\t\t\t"
        "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tUPDATE " +
        header + " SET ";

    CTable references;
    ExchangeVarList substitutions;
    CString varScript;
    // Fills references, substitutions and varScript together. The column lists below need the
    // substitutions, so this call has to come first.
    if (!BuildVarScript(1, rawCode, header, ruleCode, references, substitutions, varScript, inR, fCode != 0, 0))
        return false;

    // Each list column's field, class and substitution, found once.
    const std::vector<ListColumn> insertColumns = ListColumns(insertList, rows, substitutions);
    const std::vector<ListColumn> updateColumns = ListColumns(updateList, rows, substitutions);

    // Without kept codes the rule's search key finds a row that has no
    // global identity; translated once into T-SQL on the directory's alias.
    // The translation runs on a saved, empty evaluator state so that the
    // run's variables neither shape it nor are changed by it.
    CString searchKey;
    if (fCode == 0 && !Field(directory, "s_fld").IsBlank()) {
        // The row loop calls m_evaluator without a test whenever searchKey is not blank. This
        // return is what keeps the pointer from being null there.
        if (!m_evaluator)
            return LogError(-7, "");
        searchKey = Field(directory, "s_fld");
        if (!m_evaluator->PushState(false))
            return LogError(-4, "Недостаточно памяти для перевода ключа поиска " + searchKey);
        CString translated;
        // The state is popped before the result is looked at, so a failed translation also
        // restores the saved variables. In that case, or when the translation is blank, the
        // expression is kept as written.
        const bool ok = m_evaluator->TranslateToSql(searchKey, "sprTable", translated);
        m_evaluator->PopState(false);
        if (ok && !translated.IsBlank())
            searchKey = translated;
    }

    // The rows' linked rows are read many rows at a time: with links, the
    // rows' identities are read ahead.
    const std::vector<Link>* links = LinksOf(header, objectIdentity);
    // A null pointer means that the links could not be read and ends the unload; an empty list
    // just means that there are none.
    if (!links)
        return false;
    // Filled only when there are links, which spares the second query otherwise. The identities
    // come in the order in which the rows are written.
    std::vector<int> identities;
    if (!links->empty()) {
        const CString sql = "SELECT sprTable.identity_column " + from + " ORDER BY sprTable.identity_column ";
        SelectedRows ahead;
        if (!ahead.Open(m_database, sql))
            return LogError(-4, ahead.ErrorText() + " " + sql);
        while (ahead.Next())
            identities.push_back(ahead.GetFieldInt(0));
        if (ahead.Failed())
            return LogError(-4, ahead.ErrorText() + " " + sql);
    }
    // Called even with an empty list, and always before the loop, where WriteLinkedTables writes
    // the linked rows of each row.
    if (!BeginLinkedRows(header, objectIdentity, identities))
        return false;
    // The row count for the progress: the driver's, else counted.
    int64_t count = rows.DriverRowCount();
    // A count of 0 or less means that the driver does not know it. The number serves only the
    // progress display; the loop itself runs until Next() returns false.
    if (count <= 0) {
        const CString sql = "SELECT COUNT(*) AS rowcount " + from;
        SelectedRows counted;
        if (!counted.Open(m_database, sql) || !counted.Next())
            return LogError(-4, counted.ErrorText() + " " + sql);
        count = std::atoll(counted.GetFieldText(0).GetText());
    }
    // The lines every row starts and ends with, made once.
    std::string rowHead, rowTail, newCode;
    // Clears what the previous row left in exchangevars and exchangeconditions. Otherwise an old
    // @itm could pass for this row's identity. For the same reason the variable script is sent
    // again with every row.
    AppendPackageLine(rowHead, "REQ", "DELETE FROM exchangevars DELETE FROM exchangeconditions");
    AppendPackageLine(rowHead, "REQ", "BEGIN TRANSACTION");
    AppendPackageLine(rowHead, "REQ",
                      "INSERT INTO stoptriggers (insert_, delete_, update_, download_) VALUES (1, 0, 1, 1) ");
    AppendPackageLine(rowHead, "REQ", varScript.GetText());
    // Undoes the row head in reverse: the stoptriggers record goes first, while the transaction is
    // still open, then comes the commit.
    AppendPackageLine(rowTail, "REQ", "DELETE FROM stoptriggers ");
    AppendPackageLine(rowTail, "REQ", "COMMIT TRANSACTION ");
    // The new code is drawn on the branch when the package is loaded, not here, and kept as
    // @codedata. The line is sent only when codes are not kept.
    AppendPackageLine(newCode, "REQ",
                      ("DECLARE @newCode varchar(50) SELECT @newCode= dbo.fn_getnewsprcode( '" + code +
                       "' )\tEXECUTE sp_addexchangevar '@codedata', 0, @newCode, 0\t\t\t\t")
                          .GetText());
    // Where each field's literal stands in the row's values, so that the
    // update list takes it from there rather than format it again.
    std::vector<std::pair<int, int>> spans(static_cast<size_t>(rows.GetFieldCount()), {-1, 0});

    // The row's texts are made in buffers kept from row to row, and its
    // lines written together.
    std::string block, message, text, values, assignments, statement;
    const std::string messageHead = "Состояние: Обрабатывается справочник " + std::string(name.GetText()) + ", строка ";
    const std::string messageTail = " из " + std::to_string(count);
    const std::string codeText = code.GetText();
    // -1 stands for a blank key or an absent column; fieldText then gives an empty text and the
    // numeric reads below give 0.
    const int keyField = key.IsBlank() ? -1 : rows.GetFieldIndex(key);
    const int maindbField = rows.GetFieldIndex("sprmain_maindb");
    const int mainicField = rows.GetFieldIndex("sprmain_mainic");
    const int identityField = rows.GetFieldIndex("identity_column");
    const int parentIcField = rows.GetFieldIndex("sprmain_parent_mainic");
    const int parentDbField = rows.GetFieldIndex("sprmain_parent_maindb");
    auto fieldText = [&rows](int field) { return field >= 0 ? rows.GetFieldText(field) : CString(); };
    // Each reference column with its value's place in the rows, read once.
    std::vector<ReferenceColumn> referenceColumns;
    std::vector<ListColumn> referenceValues;
    // The two vectors are filled in step, so index r means the same reference in both. The
    // literal's format comes from the type class and the row's field index.
    for (references.GoTop(); !references.IsEof(); references.Skip()) {
        referenceColumns.push_back(ReadReferenceColumn(references));
        ListColumn c;
        c.name = referenceColumns.back().field;
        c.typeClass = referenceColumns.back().typeClass;
        c.field = rows.GetFieldIndex(c.name);
        referenceValues.push_back(c);
    }
    std::string referenceValue;
    const std::string keyHead = std::string(key.GetText()) + " = '";
    std::string search;

    SetCurrentCount(static_cast<int>(count));
    // Rows are numbered from 0, as a table's records.
    int position = -1;
    // The caller has already fetched the first row, so the body runs before Next() is called.
    do {
        ++position;
        SetCurrentLine(position);
        message.assign(messageHead).append(std::to_string(position)).append(messageTail);
        SetMessage(message.c_str());
        block.assign(rowHead);

        // The search condition: the key column's own value when codes are
        // kept (apostrophes doubled), else the rule's search expression.
        search.clear();
        // With key "code" and the value A'1 the search becomes code = 'A''1'. A blank key leaves
        // it empty, and then only the global identity can find the row.
        if (fCode != 0) {
            if (!key.IsBlank())
                search.assign(keyHead).append(SqlLiteralText(fieldText(keyField)).GetText()).append("'");
        } else if (!searchKey.IsBlank()) {
            // The variables must be set from this row before the key is evaluated, or the search
            // would hold the previous row's values.
            AssignRowVariables(fullList, rows);
            search = m_evaluator->EvaluateString("\"" + searchKey + "\"").GetText();
        }
        // References to other directories, each as the branch's key; a
        // failed lookup ends the object rather than write an unresolved key.
        for (size_t r = 0; r < referenceColumns.size(); ++r) {
            referenceValue.clear();
            unloadrows::AppendColumnLiteral(referenceValue, referenceValues[r], rows);
            const CString fragment = BuildReferenceFragment(
                referenceColumns[r], CString(referenceValue.data(), static_cast<int>(referenceValue.size())), 0);
            // An empty fragment is the sign of a failed lookup.
            if (fragment.IsEmpty())
                return false;
            AppendPackageLine(block, "REQ", {fragment.GetData(), static_cast<size_t>(fragment.GetLength())});
        }
        // Escaped once here, then used in the identity lookup, in both exchangelist records and in
        // the folder link. All of them put it inside quotes.
        const std::string maindb = SqlLiteralText(fieldText(maindbField)).GetText();
        const std::string mainic = std::to_string(mainicField >= 0 ? rows.GetFieldInt(mainicField) : 0);
        if (fCode == 0)
            block += newCode;
        // MAX over no match gives NULL, and the later tests read @itm through fn_exchangevarint
        // with 0 as the second argument, taking 0 as "not found". The value travels between
        // statements through sp_addexchangevar because several of them declare @itm, which T-SQL
        // allows only once in a batch.
        text.assign(
                "DECLARE @itm int SELECT @itm =\t\t\t\t\t\t\t\t\t\t\t\t( SELECT MAX(ic) FROM sprmain WHERE scode ='")
            .append(codeText)
            .append("' AND\t\t\t\t\tmaindb = '")
            .append(maindb)
            .append("' AND mainic = ")
            .append(mainic)
            .append(" AND ic <> 0 )\tEXECUTE sp_addexchangevar '@itm', 0, '', @itm\t\t\tEXECUTE "
                    "sp_addexchangecondition 0, 1 ");
        AppendPackageLine(block, "REQ", text);
        // The second way to find the row, tried only when the global identity gave nothing. A hit
        // here makes the main statement update that row instead of inserting a duplicate.
        if (!IsBlankText(search.c_str())) {
            text.assign("IF dbo.fn_exchangevarint('@itm' , 0) = 0\t\t\t\t\t\t\tBEGIN\t\t\t\t\t\t\t\t\t\t\t\t"
                        "\t\t\t\t\t\t\t\t\t\tDECLARE @itm int\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tSELECT @itm = ( "
                        "SELECT MAX(identity_column) FROM ")
                .append(header.GetText())
                .append(" WHERE ")
                .append(search)
                .append(" )\tEXECUTE sp_addexchangevar '@itm', 0, '', @itm\t\t\t\t\t\tEND");
            AppendPackageLine(block, "REQ", text);
        }

        values.clear();
        assignments.clear();
        // Each literal's start and length in values are noted by field. For the values 12 and 'AB'
        // the text is 12,'AB' and the second span is start 3, length 4. Offsets stay right when
        // the buffer grows, which pointers would not.
        for (const ListColumn& c : insertColumns) {
            if (!values.empty())
                values += ",";
            const int start = static_cast<int>(values.size());
            unloadrows::AppendColumnLiteral(values, c, rows);
            // A substituted column is not noted, since what stands in values is then the
            // substitution and not the field's own literal.
            if (!c.substitution && c.field >= 0)
                spans[static_cast<size_t>(c.field)] = {start, static_cast<int>(values.size()) - start};
        }
        for (const ListColumn& c : updateColumns) {
            if (!assignments.empty())
                assignments += ",";
            assignments += c.name.GetText();
            // These two do not take the source row's values: edit_dat gets the branch's time at
            // loading, and updated is set to 1.
            if (c.upper == "EDIT_DAT") {
                assignments += " = GETDATE()";
            } else if (c.upper == "UPDATED") {
                assignments += " = 1 ";
            } else {
                assignments += " = ";
                // A literal is copied when the insert list made one for the same field. A
                // substituted column, or one found only in the update list, has no span and is
                // formatted here.
                const std::pair<int, int> span =
                    !c.substitution && c.field >= 0 ? spans[static_cast<size_t>(c.field)] : std::make_pair(-1, 0);
                if (span.first >= 0)
                    assignments.append(values, static_cast<size_t>(span.first), static_cast<size_t>(span.second));
                else
                    unloadrows::AppendColumnLiteral(assignments, c, rows);
            }
        }
        // Back to "no literal", so that a span can never point into the values of an earlier row.
        for (const ListColumn& c : insertColumns)
            if (c.field >= 0)
                spans[static_cast<size_t>(c.field)] = {-1, 0};

        // The rest of an exchangelist record after its VALUES ( 'SPR', ' .
        auto appendListValues = [&](const char* identity, const char* tail) {
            // With code X, maindb B1 and mainic 7, the insert branch ends as VALUES ( 'SPR', 'X',
            // @itm, 'B1', 7, 'I'). The identity argument must close the quote of the code and open
            // that of maindb.
            statement += codeText;
            statement += identity;
            statement += maindb;
            statement += "', ";
            statement += mainic;
            statement += tail;
        };
        // One statement makes the choice on the branch: an @itm of 0 inserts the row and records
        // 'I'; otherwise the row is updated and recorded as 'E', but only if @in_r is above 0.
        statement.assign("IF dbo.fn_exchangevarint('@itm' , 0) = 0\tBEGIN ");
        statement += insertHead.GetText();
        statement += values;
        // SCOPE_IDENTITY() is read straight after the directory insert, because the insert into
        // exchangelist could change it. Stored as @itm, it lets later statements refer to the new
        // row.
        statement += ")\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tDECLARE @itm int SELECT @itm= "
                     "SCOPE_IDENTITY()\t\t\t\t\t\t\t\t\t\t\tEXECUTE sp_addexchangevar '@itm', 0, '', "
                     "@itm\t\t\t\t\tINSERT INTO exchangelist ( objtype, objcode, ic, maindb, mainic, oper_ "
                     ")\t\t\t\tVALUES ( 'SPR', '";
        appendListValues("', @itm, '", ", 'I')\tEND");
        // Without columns to update only the 'E' record stays: "SET  WHERE"
        // would stop the whole load on the branch.
        if (assignments.empty()) {
            statement += " ELSE BEGIN IF dbo.fn_exchangevarint('@in_r' ,0) > 0 BEGIN ";
        } else {
            statement += updateHead.GetText();
            statement += assignments;
            statement += " WHERE identity_column = dbo.fn_exchangevarint( '@itm', 0) ";
        }
        // Stands inside the @in_r block, so a row that is found but may not be changed leaves no
        // exchangelist record.
        statement += " INSERT INTO exchangelist ( objtype, objcode, ic, maindb, mainic, oper_ )\t\t\t VALUES ( "
                     "'SPR', '";
        appendListValues("',\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t  dbo.fn_exchangevarint( '@itm', 0), '",
                         ", 'E' )\t\t\t\t\t\t\t END END ");
        AppendPackageLine(block, "REQ", statement);
        // The block opens the transaction and the row tail commits it. The linked rows written
        // between them are thus loaded together with their row or not at all.
        if (!WriteLines(block))
            return false;
        if (!WriteLinkedTables(header, identityField >= 0 ? rows.GetFieldInt(identityField) : 0, fCode != 0, 1,
                               objectIdentity, 1, rawCode, ruleCode))
            return false;
        if (!WriteLines(rowTail))
            return false;
        // Rows in a folder are re-linked after all rows were written.
        const int parentIc = parentIcField >= 0 ? rows.GetFieldInt(parentIcField) : 0;
        // The first pair is the item's global identity, the second that of its folder. The maindb
        // texts are stored with their quotes, ready for a statement, and the mainic values as bare
        // numbers.
        if (parentIc != 0)
            folders.push_back({mainic.c_str(), "'" + CString(maindb.c_str()) + "'", IntToString(parentIc),
                               "'" + SqlLiteralText(fieldText(parentDbField)) + "'"});
    } while (rows.Next());
    return true;
}

namespace {

// Gives each column of the list its variable holding the row's value:
// no statement is compiled per cell. Texts as inside their literal,
// numbers as numbers. The rows are a table or a selection read as it
// comes.
template <typename Rows>
void AssignColumnVariables(CEvaluate& evaluator, CTable& columns, Rows& rows)
{
    for (columns.GoTop(); !columns.IsEof(); columns.Skip()) {
        const CString column = Field(columns, "name");
        // A column that the selection does not carry is passed over, and no variable is set for
        // it.
        const int field = rows.GetFieldIndex(column);
        if (field < 0)
            continue;
        CEvalValue value;
        rows.GetFieldAsValue(field, &value);
        const int typeClass = IntField(columns, "typeid");
        if (typeClass == kClassText) {
            CString text;
            value.Format(text, 8, 4, true);
            // The literal's inside, apostrophes doubled: a search key that
            // quotes the value gives a valid T-SQL literal.
            CString literal = ExchangeLiteral(text, kClassText);
            // Cuts off the outer quotes: A'B becomes the literal 'A''B' of six characters, and the
            // four inside, A''B, go into the variable. An empty text gives an empty variable.
            value.SetCString(literal.Mid(1, literal.GetLength() - 2));
        } else if (typeClass == kClassDate || typeClass == kClassGuid) {
            // Dates and GUIDs are handed over as text without quotes. An empty GUID is replaced by
            // a well-formed one, since an empty text does not convert to uniqueidentifier.
            CString text;
            value.Format(text, 8, 4, true);
            if (typeClass == kClassGuid && text.IsEmpty())
                text = "00000000-0000-0000-0000-000000000000";
            value.SetCString(text);
        }
        evaluator.SetVariable(column, &value);
    }
}

}  // namespace

// Does nothing without an evaluator. Both overloads share one template, so a table and a streamed
// selection give the same variables for the same row.
void CExchangeOUT::AssignRowVariables(CTable& columns, CTable& rows)
{
    if (m_evaluator)
        AssignColumnVariables(*m_evaluator, columns, rows);
}

void CExchangeOUT::AssignRowVariables(CTable& columns, SelectedRows& rows)
{
    if (m_evaluator)
        AssignColumnVariables(*m_evaluator, columns, rows);
}
