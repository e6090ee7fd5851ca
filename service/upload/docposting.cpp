// The posting of an upload worker's staging table into documents: the
// rows are normalised by the grouping parameters, grouped into documents,
// and each document is created, filled by the builder of its kind,
// validated by its kind's script, and linked to the imported transactions
// it came from, all inside one transaction.
#include <map>
#include <set>
#include <string>

#include "core/odbc/database.h"
#include "core/odbc/paramtable.h"
#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "core/text/conversions.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "core/value/fieldtype.h"
#include "core/workers/faultpoint.h"
#include "script/evaluate.h"
#include "service/host/scriptrun.h"
#include "service/upload/equploader.h"

namespace {

// Used when a document fails and when the commit itself reports an error.
const char* const kRollback = "ROLLBACK TRANSACTION";

// Trailing blanks are cut so that a padded column and an unpadded one give the same text. The keys
// that link documents to staged rows are compared exactly and depend on this.
CString FieldText(CTable& table, int i)
{
    CEvalValue value;
    table.GetFieldAsValue(i, &value);
    CString text;
    value.Format(text);
    text.TrimRight();
    return text;
}

// Accepts the column as text or as a number, so the callers need not know which type the staging
// table or the driver delivers.
int32_t FieldInt(CTable& table, int i)
{
    CEvalValue value;
    table.GetFieldAsValue(i, &value);
    return value.IsString() ? TextToInt(value.GetText()) : value.GetInt();
}

CDateTime FieldDate(CTable& table, int i)
{
    CEvalValue value;
    table.GetFieldAsValue(i, &value);
    return value.GetDate();
}

}  // namespace

// Success is judged by the error text left on the database after the statement, not by what
// ExecuteSQL returns. The log line joins that text with the statement, so callers only pass the
// failure on.
bool CEQUploader::ExecuteChecked(const CString& sql)
{
    m_database->ExecuteSQL(sql);
    if (IsBlankText(m_database->GetErrorText()))
        return true;
    LogError(m_database->GetErrorText() + m_database->GetLastSQL());
    return false;
}

// Runs a statement through a recordset of its own with no place to store a value, and takes the
// outcome from the recordset instead of the database's error text.
bool CEQUploader::RunRecordsetQuery(const CString& sql)
{
    CRecordset rs(m_database);
    if (rs.GetFieldValue(sql, nullptr, FIELD_INT))
        return true;
    LogError(rs.GetErrorText() + " " + sql);
    return false;
}

// Builds one text from all the parts so that it can serve as a map key. Each part is closed by the
// character 1, which keeps neighbours apart: "ab" and "c" give a different key than "a" and "bc".
// ReadStagedIdentities and PostGroup must both pass texts trimmed and escaped in the same way, or
// the lookup finds nothing.
std::string CEQUploader::MarkingKey(const CString& doccode, int32_t day, const CString& kkmcode, int32_t frCode,
                                    int32_t ksnum, const CString& firm, const CString& sklad, const CString& kskod)
{
    std::string key;
    for (const CString* text : {&doccode, &kkmcode, &firm, &sklad, &kskod}) {
        key += text->GetText();
        key += '\x01';
    }
    for (int32_t n : {day, frCode, ksnum}) {
        key += std::to_string(n);
        key += '\x01';
    }
    return key;
}

// Must run after the normalising updates of PostDocuments. The keys hold the cleared register
// columns and the final dates, and PostGroup builds its keys from groups read in that same state.
bool CEQUploader::ReadStagedIdentities()
{
    // One reading of the staged rows instead of one per document: the
    // rows do not change while the posting runs.
    m_stagedIdents.clear();
    // The list of kinds repeats the one in the grouping query of PostDocuments and the chain of
    // builders in PostGroup. A new kind has to be added in all three places.
    const CString sql = "SELECT DISTINCT identity_column, doccode, date, kkmcode, fr_code, ksnum, firm, sklad, kskod "
                        "FROM " +
                        m_stagingTable + "\tWHERE doccode IN ('008', '007', '001', '002', '003', '019', '046')";
    CTable rows;
    if (!rows.CreateFromQuery(sql, m_database, nullptr, true)) {
        LogError(rows.GetErrorText() + " " + sql);
        return false;
    }
    // The set drops repeated identities and keeps them ascending, so 7, 3, 7 becomes the list "3,
    // 7".
    std::map<std::string, std::set<int32_t>> idents;
    const int count = rows.GetRecCount();
    // The field numbers follow the SELECT above: 0 is the identity, 1 to 8 are the parts of the
    // key. Only the day of the date enters the key, not its time.
    for (int i = rows.GoTop(); i < count && i >= 0; i = rows.Skip(1))
        idents[MarkingKey(SqlEscapeText(FieldText(rows, 1)), FieldDate(rows, 2).date, SqlEscapeText(FieldText(rows, 3)),
                          FieldInt(rows, 4), FieldInt(rows, 5), SqlEscapeText(FieldText(rows, 6)),
                          SqlEscapeText(FieldText(rows, 7)), SqlEscapeText(FieldText(rows, 8)))]
            .insert(FieldInt(rows, 0));
    for (const auto& [key, set] : idents) {
        CString list;
        for (int32_t ident : set) {
            if (!list.IsEmpty())
                list += ", ";
            list += IntToString(ident);
        }
        m_stagedIdents[key] = list;
    }
    return true;
}

// Runs once per document, since the account list depends on the kind. Only a failed query is an
// error; a query that finds no value is not.
bool CEQUploader::LoadDocumentDefaults(const char* code)
{
    CRecordset rs(m_database);
    CString sql = CString("SELECT dbo.fn_getaccountlist('") + SqlEscapeText(code) + "')";
    // Emptied first, because the member still holds the list of the previous document.
    m_accountList.Empty();
    if (ReadOneValue(rs, sql, &m_accountList, FIELD_TEXT) == OneValue::Failed) {
        LogError(rs.GetErrorText() + " " + sql);
        return false;
    }
    sql = ParamValueSql("cur");
    m_currency.Empty();
    if (ReadOneValue(rs, sql, &m_currency, FIELD_TEXT) == OneValue::Failed) {
        LogError(rs.GetErrorText() + " " + sql);
        return false;
    }
    // Both texts are later placed between quotes, the accounts in the call of sp_insertdoc and the
    // currency in the header update, so they are escaped once here.
    m_accountList = SqlEscapeText(m_accountList);
    m_currency = SqlEscapeText(m_currency);
    return true;
}

// Everything the posting creates stands or falls together: normalise the staged rows, read the
// groups and identities, then post each group inside one transaction. False means that no document
// of this run was kept.
bool CEQUploader::PostDocuments()
{
    if (!m_database || !m_database->IsOpen())
        return false;
    // Set before the first change and cleared only after a successful commit, so every failure
    // from here on leaves it true.
    m_unposted = true;
    CEvaluate evaluator;
    evaluator.m_database = m_database;

    // Normalise: what is not split by clears its column; excise marks give
    // their alcohol code; dates become days, or shift-close dates.
    // The changes of every row go in one statement, each row written once.
    CString everyRow;
    // A cleared column is equal in all rows, so the grouping below no longer splits by it. Without
    // byKkm, for example, one day's sales of two registers can fall into one document.
    if (!m_options.byKkm)
        everyRow += " kkmcode= '',";
    if (!m_options.byFr)
        everyRow += " fr_code= 0,";
    if (!m_options.byKs)
        everyRow += " ksnum  = 0,";
    // Rows staged without an alcohol code have NULL there, which no line's
    // barcode condition would match.
    everyRow += " alcocode = ISNULL( alcocode, '' )";
    // This piece is always present and has no comma after it, so the optional pieces before it can
    // each end in one. It runs first: the next update then overwrites the code of rows whose
    // barcode is an excise mark.
    std::vector<CString> updates;
    updates.push_back(" SET" + everyRow);
    updates.push_back(" SET alcocode = dbo.fn_getalcocodefrommark( barcode ) WHERE barcode <> '' AND "
                      "dbo.fn_isalcomark( barcode ) = 1 ");
    const bool closeDates = m_options.date61 || m_options.date63;
    if (closeDates) {
        // Blank shift-close dates are filled from the row's own day before z_date is copied over
        // date. In the other order these rows would keep their time of day and split into groups
        // of their own.
        updates.push_back(" SET z_date = CONVERT( char( 10 ), date, 104 ) WHERE z_date = ''");
        updates.push_back(" SET date= z_date WHERE z_date <> ''");
    } else {
        // Ten characters of style 104 hold day, month and year only. Sales at 09:10 and 14:20 of
        // one day thus get the same date and can share a document.
        updates.push_back(" SET date= CONVERT( char( 10 ), date, 104 )");
    }
    // These updates run before the transaction is opened, so a later rollback does not undo them
    // in the staging table.
    for (const CString& update : updates) {
        if (!m_database->ExecuteSQL("UPDATE " + m_stagingTable + update)) {
            LogError(m_database->GetErrorText());
            return false;
        }
    }

    // The client is not grouped by: rows that differ only in it share a document, which takes the
    // greatest value.
    const CString sql = "SELECT\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tdoccode, docid, date, fr_code, kkmcode, ksnum, "
                        "firm,\t\t\t\tsklad, kskod, MAX(client) AS client\t\t\t\t\t\t\tFROM " +
                        m_stagingTable +
                        "\t\t\t\t\t\t\t\t\t\t\tWHERE doccode IN ('008', '007', '001', '002', '003', '019', "
                        "'046')\tGROUP BY doccode, docid, date, fr_code, kkmcode, ksnum, firm,\t\t\t\tsklad, "
                        "kskod\t\t\t\t\t\t\t\t\t\t\t\t";
    CTable groups;
    if (!groups.CreateFromQuery(sql, m_database, nullptr, true)) {
        LogError(groups.GetErrorText() + " " + sql);
        return false;
    }

    if (!ReadStagedIdentities())
        return false;

    m_database->ExecuteSQL("BEGIN TRANSACTION");
    const int count = groups.GetRecCount();
    // The field numbers below follow the grouping query's column order. Texts are escaped here
    // once, because the builders and PostGroup put them into statements without further escaping.
    for (int i = groups.GoTop(); i < count && i >= 0; i = groups.Skip(1)) {
        EQDocumentGroup group;
        group.doccode = SqlEscapeText(FieldText(groups, 0));
        group.docid = FieldInt(groups, 1);
        group.date = FieldDate(groups, 2);
        group.dateText = DateTimeToString(group.date.date, group.date.time, 0, '.');
        group.frCode = FieldInt(groups, 3);
        group.kkmcode = SqlEscapeText(FieldText(groups, 4));
        group.ksnum = FieldInt(groups, 5);
        group.firm = SqlEscapeText(FieldText(groups, 6));
        group.sklad = SqlEscapeText(FieldText(groups, 7));
        group.kskod = SqlEscapeText(FieldText(groups, 8));
        group.client = SqlEscapeText(FieldText(groups, 9));
        // One failed group ends the whole posting, and the documents already created in this loop
        // are rolled back with it.
        if (!PostGroup(group, evaluator)) {
            m_database->ExecuteSQL(kRollback);
            return false;
        }
    }
    FaultPoint("upload-before-commit");
    m_database->ExecuteSQL("COMMIT TRANSACTION");
    // A failed commit shows only in the error text, so it is checked before the posting counts as
    // done.
    if (!IsBlankText(m_database->GetErrorText())) {
        LogError(m_database->GetErrorText());
        m_database->ExecuteSQL(kRollback);
        return false;
    }
    m_unposted = false;
    return true;
}

// Completes the group as it goes: account, branch and identity are filled in here for the
// builders, which is why it is not const. It neither commits nor rolls back; returning false
// leaves the rollback to PostDocuments.
bool CEQUploader::PostGroup(EQDocumentGroup& group, CEvaluate& evaluator)
{
    // Set before anything else, since the builders form their table names (spr and spec plus the
    // code) and choose their columns from this member.
    m_docCode = group.doccode;
    if (!LoadDocumentDefaults(m_docCode))
        return false;

    CRecordset rs(m_database);
    // The outer SELECT gives one row even when the firm has no main account or the warehouse is
    // unknown; the missing value is then blank, not an error.
    CString sql = "SELECT ISNULL((SELECT rs FROM sprrsfirm  WHERE firm ='" + group.firm +
                  "' AND fmain= 1), '') AS rs, \t\tISNULL((SELECT branch FROM sprskl WHERE code ='" + group.sklad +
                  "'), '') AS branch ";
    if (!rs.GetFieldValue(sql, &group.rs, FIELD_TEXT, "rs")) {
        LogError(rs.GetErrorText() + " " + sql);
        return false;
    }
    // With no query given, this reads a second column from the row that the call above fetched.
    rs.GetFieldValue(nullptr, &group.branch, FIELD_TEXT, "branch");
    group.rs = SqlEscapeText(group.rs);
    group.branch = SqlEscapeText(group.branch);

    // The document's date: the shift-close date as it is; otherwise now
    // for today's sales and the day's last second for earlier days.
    CDateTime when = group.date;
    // With a run at 10:15, today's group is dated 10:15 today, while yesterday's group gets
    // yesterday at 23:59:59.
    if (!m_options.date61 && !m_options.date63) {
        CDateTime now;
        now.SetNow(false);
        if (group.date.date == now.date)
            when = now;
        else
            ParseDateTime(&when, DateToString(group.date.date, 0, 0, '.') + " 23:59:59", -1);
    }
    when.Validate();

    sql = "EXECUTE sp_insertdoc '" + group.doccode + "', '', '" + DateTimeToString(when.date, when.time, 0, '.') +
          "', '',\t'" + group.firm + "', '', '', '', '" + m_accountList + "', '', 0, ''\t\t\t\t\t";
    CRecordset created(m_database);
    group.ident.Empty();
    // The procedure both creates the document and returns its identity, which the builders, the
    // script and the link to the transactions all need.
    if (!created.GetFieldValue(sql, &group.ident, FIELD_TEXT, "ident")) {
        LogError(created.GetErrorText() + " " + sql);
        return false;
    }
    group.ident.TrimRight();
    if (created.IsEOF() || TextToInt(group.ident) <= 0) {
        // A document without an identity cannot be filled or linked.
        LogError("Процедура создания документа не вернула его идентификатор. " + sql);
        return false;
    }

    // Starts as false, so a kind that has no builder in this chain fails the posting instead of
    // leaving an empty document.
    bool filled = false;
    if (m_docCode == "008")
        filled = FillDocument008(group);
    else if (m_docCode == "007")
        filled = FillDocument007(group);
    else if (m_docCode == "001")
        filled = FillDocument001(group);
    else if (m_docCode == "002")
        filled = FillDocument002(group);
    else if (m_docCode == "003")
        filled = FillDocument003(group);
    else if (m_docCode == "019")
        filled = FillDocument019(group);
    else if (m_docCode == "046")
        filled = FillDocument046(group);
    // A builder that failed has logged why; a half-filled document is not
    // committed.
    if (!filled)
        return false;

    // The script belongs to the kind of document within the default viewpoint. A kind without one
    // simply skips the block below.
    sql = "SELECT valid_ex\t\t\t\t\t\t\t\t\t\t\t\t\tFROM specviewpoints_obj\t\t\t\t\t\t\t\t\t\t\tWHERE code=  "
          "dbo.fn_getdefaultviewpoint( ) AND\t\t\t\t\t\t  \t   objtype = 'DOC' AND objcode = '" +
          group.doccode + "'";
    CString script;
    CRecordset check(m_database);
    if (ReadOneValue(check, sql, &script, FIELD_TEXT) == OneValue::Failed) {
        LogError(check.GetErrorText() + " " + sql);
        return false;
    }
    if (!IsBlankText(script)) {
        const int32_t ident = TextToInt(group.ident);
        // The same facts are set under several names, Latin and Cyrillic, so that a script can use
        // either. One evaluator serves all groups, so each of these must be set again for every
        // document.
        evaluator.SetVariableText("_ТИПОБЪЕКТА", "DOC");
        evaluator.SetVariableText("objtype", "DOC");
        for (const char* name : {"_DOCCODE", "_КОДОБЪЕКТА", "objcode"})
            evaluator.SetVariableText(name, group.doccode);
        for (const char* name : {"_DOCID", "ИДОБЪЕКТА", "ИДКАРТОЧКИ", "objid", "identity_column"})
            evaluator.SetVariableInt(name, ident);
        for (const char* name :
             {"newrecord", "_НОВАЯЗАПИСЬ", "_АВТОМАТИЧЕСКОЕСОЗДАНИЕ", "autocreated", "service", "_СЛУЖБА"})
            evaluator.SetVariableBool(name, true);
        evaluator.SetVariableText("callingPlace", "SERVICE");
        evaluator.SetVariableText("МЕСТОВЫЗОВА", "СЛУЖБА");
        // Loads the header's columns as variables. It comes after the builder, so the script sees
        // the values the builder wrote, such as the total.
        evaluator.SetVariablesFromQuery("SELECT * FROM spr" + group.doccode + " WHERE identity_column= " + group.ident);
        evaluator.Execute(script);
    }

    // The imported transactions of the group's staged rows (of its day,
    // whatever their time) point at the document.
    const auto staged = m_stagedIdents.find(MarkingKey(group.doccode, group.date.date, group.kkmcode, group.frCode,
                                                       group.ksnum, group.firm, group.sklad, group.kskod));
    // Without identities under this key there is nothing to link, and the document stays as it is.
    if (staged == m_stagedIdents.end())
        return true;
    // The list cannot be empty here, because an entry exists only once an identity was put in it,
    // so IN always has at least one value.
    sql = "UPDATE frontol__tranzt\t\t\t\t\t\t\t\t\t\t\t\tSET\tcode = '" + group.doccode + "',\t\t\t\t\t\t\t\tic\t = '" +
          group.ident + "'\t\t\t\t\t\t\t\t\t\t\tWHERE identity_column IN (" + staged->second + ")\t\t";
    return ExecuteChecked(sql);
}
