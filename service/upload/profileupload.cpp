// Upload of a register driven by its equipment profile: the profile's
// actions talk to the register and fill a local table with the lines of
// each of its files; the pass saves them in frontol__tranzt and stages
// them for the posting.
#include <chrono>
#include <thread>

#include "core/base/process.h"
#include "core/logs/errorlog.h"
#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/text/conversions.h"
#include "core/text/textutil.h"
#include "core/value/fieldtype.h"
#include "script/evaluate.h"
#include "service/equipment/eqprofiles.h"
#include "service/host/scriptrun.h"
#include "service/upload/eqprocesskkm.h"

namespace {

// A text as an expression-language literal between apostrophes.
CString Quoted(const char* text)
{
    return "'" + QuoteExpressionString(text, '\'') + "'";
}

const char* Logical(bool value)
{
    return value ? "true" : "false";
}

// Both names of a variable set to one value.
CString Pair(const char* first, const char* second, const CString& value)
{
    // The value is pasted in as it is, so a text must already be quoted. The closing separator
    // lets the results be chained: names A and B with value 1 give "A = 1; B = 1; ".
    return CString(first) + " = " + value + "; " + second + " = " + value + "; ";
}

// The columns of the local transaction table that the profile fills.
const char* const kLocalColumns =
    " ( id int DEFAULT 0, date datetime DEFAULT '', transtype int DEFAULT 0, posnumber int DEFAULT 0, doccode char(3) "
    "DEFAULT '', seller int DEFAULT 0, warecode varchar(250) DEFAULT '', waremark char(250) DEFAULT '', chequeNumber "
    "int DEFAULT 0, fr_code int DEFAULT 0, chequetype int DEFAULT 0, ecrsession int DEFAULT 0, ecrnumber int DEFAULT "
    "0, ndok char(20) DEFAULT '', docid int DEFAULT 0, note varchar(250) DEFAULT '', inouttype char(15) DEFAULT '', nn "
    "char(10) DEFAULT '', s_code char(10) DEFAULT '', f_deleted bit DEFAULT 0, nnname varchar(250) DEFAULT '', ed "
    "char(15) DEFAULT '', kodn char(2) DEFAULT '', client char(7) DEFAULT '', contract char(10) DEFAULT '', kolp float "
    "DEFAULT 0, type char(3) DEFAULT '', barcode varchar(max) DEFAULT '', gtd char(30) DEFAULT '', ksnum int DEFAULT "
    "0, "
    "summasale float DEFAULT 0, summabn float DEFAULT 0, summa float DEFAULT 0, cena float DEFAULT 0, firm char(7) "
    "DEFAULT '', sklad char(3) DEFAULT '', mol char(7) DEFAULT '', sklad_d char(3) DEFAULT '', mol_d char(7) DEFAULT "
    "'', kskod char(3) DEFAULT '', date_ex datetime DEFAULT '', checked bit DEFAULT 0, infostr char(250) DEFAULT '', "
    "manager varchar(250) DEFAULT '', z_date datetime DEFAULT '', frontol_ic int DEFAULT 0, aspectValue1 int DEFAULT "
    "0, "
    "aspectValue2 int DEFAULT 0, aspectValue3 int DEFAULT 0, aspectValue4 int DEFAULT 0, aspectValue5 int DEFAULT 0, "
    "alcocode varchar(250) DEFAULT '', equipment varchar(10) DEFAULT '', identity_column int IDENTITY( 1, 1 ) )";

}  // namespace

// Prepares the evaluator, then lets the profile's actions lead. After a successful init the
// profile either fills the lines directly, in one StageProfileFile call, or goes through a
// request, a wait for the answer and one StageProfileFile call per accepted file. A stop request
// returns false without a log entry.
bool CEQProcessKKM::UploadByProfile()
{
    if (!m_database || !m_profiles)
        return LogError("Нет кэша скриптов профилей оборудования");
    // On a repeated call the old evaluator is destroyed here, before its error log is replaced
    // below, so it never holds a pointer to a deleted log. Both objects are members because
    // StageProfileFile goes on using this evaluator and its variables.
    m_evaluator = std::make_unique<CEvaluate>();
    m_evaluator->m_database = m_database;
    m_errors = std::make_unique<CErrorLog>();
    m_errors->SetMaxCount(1000);
    m_errors->SetDatabase(m_database);
    m_errors->SetLogFileName(m_logFileName);
    m_evaluator->SetErrorLog(m_errors.get());
    CEvaluate* ev = m_evaluator.get();
    const CString& profile = m_entry.profile;

    // The options of the upload, for the profile's scripts.
    const char* dateSource = m_options.date61 ? "3" : m_options.date63 ? "4" : "1";
    // The date source is "3" for date61, "4" for date63 and "1" for neither; date61 wins if both
    // are set. Each option is set under a Russian and an English name, so scripts may use either.
    CString options = Pair("ИСТОЧНИКДАТЫ", "datesource", dateSource) + Pair("ДАТАДОКУМЕНТОВ", "documentsdate", "{}") +
                      Pair("ПЕРИОДЗАГРУЗКИ", "uploadperiod", "1") + Pair("НАЧАЛОПЕРИОДА", "periodstart", "{}") +
                      Pair("КОНЕЦПЕРИОДА", "periodend", "{}") + Pair("ПЕРВАЯСМЕНА", "session_min", "''") +
                      Pair("ПОСЛЕДНЯЯСМЕНА", "session_max", "''") + Pair("ТИПДОКУМЕНТА", "documenttype", "1");
    // Sets frontcode1 to frontcode6 from array positions 0 to 5. Without document codes each of
    // them is -1.
    for (size_t i = 0; i < 6; ++i) {
        const CString n = IntToString(static_cast<int>(i + 1));
        const int32_t kind = m_docCodes ? (*m_docCodes)[i].kind : -1;
        options += Pair("КОДФРОНТ" + n, "frontcode" + n, Quoted(IntToString(kind)));
    }
    options += Pair("ПРИЗНАКОЧИСТКИ", "CLEARKKM", "false") + Pair("ДЕЛИТЬПОККМ", "bykkm", Logical(m_options.byKkm)) +
               Pair("ДЕЛИТЬПОФР", "byfr", Logical(m_options.byFr)) +
               Pair("ДЕЛИТЬПОКС", "bysession", Logical(m_options.byKs)) +
               Pair("СКЛАДЫИЗГРУПП", "whfromgroup", Logical(m_options.gSklad)) +
               Pair("ФИРМЫИЗГРУПП", "firmfromgroup", Logical(m_options.gFirm)) +
               Pair("КОДОБОРУДОВАНИЯ", "EQUIPMENT", Quoted(m_entry.code)) +
               Pair("АВТОМАТИЧЕСКАЯЗАГРУЗКА", "AUTOUPLOAD", "true") + Pair("ОТЧЕТОПРОДАЖАХ", "salesreport", "false");
    // Runs before the first profile action, because the scripts called below read these variables.
    ev->Execute(options);

    // Not all columns come from sprequipment: fileName and flagFile are 250 blanks, and processed,
    // subprocessed and some others are the constant 0.
    const CString device =
        "SELECT\tcode,\tex_code,\tname,\tclass_,\todbcname,\tconnectstring,\tpath_in,\tpath_flag_in,\tfirm,\tsklad,"
        "\tkskod,\ttype,\tdevicenumber,\tSPACE( 250 ) AS fileName,\tSPACE( 250 ) AS flagFile,\tpath_out,\tf_fileflag,"
        "\tfr_list,\tvendor,\tf_checkdone,\tconnect_type,\tip_addr,\tcom_n,\tcom_speed,\texchangeservice_in,"
        "\texchangeservice_out,\t0 AS exchangeServiceNumber,\temail,\tf_extended,\tf_notsavetrans,\tprofile,\t0 AS "
        "processed,\t0 AS subprocessed,\t0 AS f_fileexchange\tFROM sprequipment WHERE code= '" +
        SqlEscapeText(m_entry.code) + "'";
    if (!ev->SetVariablesFromQuery(device))
        return LogError(ScriptErrorText(*ev));

    EQActionResult result;
    // An init action that says no without an error ends the upload quietly; only a real error is
    // logged.
    if (!m_profiles->RunActionBool(ev, profile, kEQActionInit, "", &result, kEQActionRegisterErrorText))
        return result.error ? LogError(result.errorText) : false;
    result = EQActionResult();
    // A profile that does not answer true here has no list of files to walk through. Its fill
    // actions run once, with an empty file name.
    if (!m_profiles->RunActionBool(ev, profile, kEQActionUploadWithFiles, "", &result, kEQActionRegisterErrorText))
        return StageProfileFile("");
    // The outcome of the request is not read here; the polling below shows whether an answer came.
    m_profiles->RunActionBool(ev, profile, kEQActionUploadRequest, "", nullptr, kEQActionNone);

    // Wait for the register's answer, polling once a second.
    const auto start = std::chrono::steady_clock::now();
    // The steady clock keeps the timeout right even if the system time is changed during the wait.
    const auto seconds = [&] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    };
    // The poll comes before the pause, so an answer that is already there costs no waiting. Errors
    // and stop requests are looked at before each pause, so a stop takes effect after at most one
    // pause and one poll.
    for (;;) {
        // Each round starts with a fresh result, so an error seen below belongs to this poll and
        // not to an earlier call.
        result = EQActionResult();
        if (m_profiles->RunActionBool(ev, profile, kEQActionUploadPoll, "", &result, kEQActionRegisterErrorText))
            break;
        if (result.error)
            return LogError(result.errorText);
        if (IsStopRequested())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(m_pollMs));
        // Whole seconds are compared, and only a larger count gives up: with a limit of 30 the
        // wait ends once 31 full seconds have passed. The check follows the pause, so at least one
        // poll is made even with a limit of 0.
        if (seconds() > m_options.timeoutWait)
            return LogError("Истекло максимальное время ожидания ответа от ККМ.");
    }

    result = EQActionResult();
    const int32_t files =
        m_profiles->RunActionInt(ev, profile, kEQActionUploadFileCount, "", &result, kEQActionRegisterErrorText);
    if (result.error)
        return LogError(result.errorText);
    // The profile numbers its files from 1. A count of 0 skips the loop, and the upload succeeds
    // with nothing staged.
    for (int32_t i = 1; i <= files; ++i) {
        if (IsStopRequested())
            return false;
        const CString n = IntToString(i);
        CString name;
        result = EQActionResult();
        m_profiles->RunActionText(name, ev, profile, kEQActionUploadFileName, "filenumber= " + n + "; НОМЕРФАЙЛА= " + n,
                                  &result, kEQActionRegisterErrorText);
        if (result.error)
            return LogError(result.errorText);
        // The name comes from a script and is put between apostrophes below, so it has to be
        // escaped first.
        const CString q = QuoteExpressionString(name, '\'');
        result = EQActionResult();
        // The profile may turn a file down: false without an error skips this file and goes on
        // with the next one.
        const bool take = m_profiles->RunActionBool(ev, profile, kEQActionUploadFileTake,
                                                    "filename= '" + q + "'; ИМЯФАЙЛА= '" + q + "'", &result,
                                                    kEQActionRegisterErrorText);
        if (result.error)
            return LogError(result.errorText);
        // Every file is committed in its own transaction. If the third one fails, the lines of the
        // first two stay saved and staged.
        if (take && !StageProfileFile(name))
            return false;
    }
    return true;
}

// Takes one file from the profile to the staging table. The fill actions write the lines into a
// local temporary table; then a single transaction copies them to frontol__tranzt, stages them and
// moves the register's download mark. UploadByProfile must have set up m_evaluator first.
bool CEQProcessKKM::StageProfileFile(const char* fileName)
{
    CEvaluate* ev = m_evaluator.get();
    const CString& profile = m_entry.profile;
    // The leading # makes both of them temporary tables of this connection. The scripts can reach
    // them by name because the evaluator was given the same m_database. New names on each call
    // keep the files of one upload apart.
    const CString registers = "#" + MakeUniqueName(nullptr);
    const CString local = "#" + MakeUniqueName(nullptr);
    if (!m_database->ExecuteSQL("CREATE TABLE " + registers + " ( fr_code char( 10 ), firm char( 7 ) )"))
        return LogError(m_database->GetErrorText());
    if (!m_database->ExecuteSQL("CREATE TABLE " + local + kLocalColumns))
        return LogError(m_database->GetErrorText());

    // The fiscal registers and their firms, "0" for a register without one.
    std::vector<FiscalRegisterEntry> fiscal = ParseFiscalRegisters(m_entry.frList, m_entry.externalCode, m_entry.firm);
    for (const FiscalRegisterEntry& entry : fiscal) {
        if (!m_database->ExecuteSQL("INSERT INTO " + registers + " ( fr_code, firm ) VALUES ( '" +
                                    IntToString(entry.number) + "', '" + SqlEscapeText(entry.firm) + "' )"))
            return LogError(m_database->GetErrorText());
    }
    m_database->ExecuteSQL("UPDATE " + registers + " SET fr_code= '0' WHERE fr_code = ''");

    CString dbName, viewpoint, account;
    {
        // The first call runs the query, and the calls with a null statement below read further
        // columns of the same row. The block closes the recordset before the scripts use the
        // database object.
        CRecordset rs(m_database);
        const CString sql = "SELECT DB_NAME( ) AS dbname, dbo.fn_getdefaultviewpoint( ) AS viewpoint,\t\t\t\t  "
                            "dbo.fn_getdefaultaccount( dbo.fn_getdefaultviewpoint( ) ) AS account_\t";
        if (!rs.GetFieldValue(sql, &dbName, FIELD_TEXT, "dbname"))
            return LogError(rs.GetErrorText() + " " + sql);
        rs.GetFieldValue(nullptr, &viewpoint, FIELD_TEXT, "viewpoint");
        rs.GetFieldValue(nullptr, &account, FIELD_TEXT, "account_");
    }
    const CString code = Quoted(m_entry.code);
    const CString table = Quoted(local);
    // The scripts get the names of the two tables, not their contents, and each value under
    // several variable names. A name added for one value needs the same quoting as the others.
    const CString context =
        "CODE = " + code + "; КОДОБОРУДОВАНИЯ = " + code + "; LOCALTABLENAME = " + table + "; _ИМЯТАБЛИЦЫ = " + table +
        "; ИМЯТАБЛИЦЫ = " + table + "; _WORKDATABASE = " + Quoted(dbName) + "; _РАБОЧАЯБАЗАДАННЫХ = " + Quoted(dbName) +
        "; WORKDATABASE = " + Quoted(dbName) + "; РАБОЧАЯБАЗАДАННЫХ = " + Quoted(dbName) +
        "; VIEWPOINT = " + Quoted(viewpoint) + "; _VIEWPOINT = " + Quoted(viewpoint) +
        "; ТОЧКАЗРЕНИЯ = " + Quoted(viewpoint) + "; _ТОЧКАЗРЕНИЯ = " + Quoted(viewpoint) +
        "; РАБОЧИЙУЧЕТ = " + Quoted(account) + "; WORKACCOUNT = " + Quoted(account) +
        "; _РАБОЧИЙУЧЕТ = " + Quoted(account) + "; _WORKACCOUNT = " + Quoted(account) +
        "; _ACCOUNT = " + Quoted(account) + "; ACCOUNT_ = " + Quoted(account) + "; СПИСОКФР = " + Quoted(registers) +
        "; frList = " + Quoted(registers) + "; ИМЯФАЙЛА = " + Quoted(fileName) + "; FILENAME = " + Quoted(fileName) +
        "; АВТОМАТИЧЕСКАЯЗАГРУЗКА = true; AUTOUPLOAD = true; ОТЧЕТОПРОДАЖАХ = false; salesreport = false";
    // The three fill actions run in this order on the same local table, so a later one can build
    // on the lines of an earlier one. The first error ends the file before the transaction is
    // opened, so no permanent table has been changed by the code here.
    for (const int32_t action : {kEQActionUploadFill1, kEQActionUploadFill2, kEQActionUploadFill3}) {
        EQActionResult result;
        m_profiles->RunActionInt(ev, profile, action, context, &result, kEQActionRegisterErrorText);
        if (result.error)
            return LogError(result.errorText);
    }

    const CString registerCode = SqlEscapeText(m_entry.code);
    // Pads the cheque type to three digits: 5 becomes '0005', and its last three characters are
    // '005'. Lines whose type the profile has set are left alone.
    m_database->ExecuteSQL("UPDATE " + local +
                           " SET type= RIGHT( '000' + CONVERT( varchar(3), chequetype ), 3 ) WHERE type=''");
    // Has to come before the saving below: the join with frontol__tranzt and the update of the
    // download mark both go by equipment.
    m_database->ExecuteSQL("UPDATE " + local + " SET equipment= '" + registerCode + "' WHERE equipment=''");

    CDateTime latest;
    int32_t greatest = 0;
    {
        CRecordset rs(m_database);
        // Covers all lines of the local table, also those marked f_deleted, so lines that are not
        // staged still move the download mark.
        const CString sql = "SELECT MAX( date ) AS date, MAX( id ) AS id FROM " + local;
        if (!rs.GetFieldValue(sql, &latest, FIELD_DATETIME, "date"))
            return LogError(rs.GetErrorText() + " " + sql);
        rs.GetFieldValue(nullptr, &greatest, FIELD_INT, "id");
    }
    // Lines are saved unless the profile has a script for this question, whose answer then
    // decides. The noSaveTrans setting of the register overrules a yes.
    bool save = true;
    if (m_profiles->HasScript(profile, kEQActionUploadSaveLines))
        save =
            m_profiles->RunActionBool(ev, profile, kEQActionUploadSaveLines, "", nullptr, kEQActionRegisterErrorText);

    // Every error between BEGIN and COMMIT has to leave through this helper. A plain return would
    // leave the transaction open on the connection.
    const auto fail = [&](const CString& text) {
        m_database->ExecuteSQL("ROLLBACK TRANSACTION");
        return LogError(text);
    };
    m_database->ExecuteSQL("BEGIN TRANSACTION");
    // Lines with id -1 stay out of the copy but can still be staged. The copy's pricewd is
    // summasale divided by kolp, so 90 for 3 pieces gives 30; with a zero kolp it takes summasale
    // whole, which avoids a division by zero. If this block is skipped, frontol_ic keeps its
    // default of 0.
    if (save && !m_entry.noSaveTrans) {
        // A line matches its copy by register, number and minute. DATEDIFF counts the minute
        // borders crossed: 10:05:01 and 10:05:59 match, while 10:05:59 and 10:06:01 do not,
        // although they are only two seconds apart.
        const CString join = " ON frontol.equipment = local.equipment AND frontol.tranzcount = local.id AND DATEDIFF( "
                             "minute, frontol.tranztime, local.date ) = 0";
        // Removes earlier copies of the same lines first, so reading a file again replaces them
        // instead of doubling them.
        if (!m_database->ExecuteSQL("DELETE FROM frontol FROM frontol__tranzt frontol\t\t\t\t\t\tINNER JOIN " + local +
                                    " local" + join))
            return fail(m_database->GetErrorText());
        // The copy's columns do not take NULL: a line without a value
        // keeps the column's empty value there.
        if (!m_database->ExecuteSQL(
                "INSERT INTO frontol__tranzt ( equipment, ID, tranzcount, tranzdate, tranztime, tranzhour, tranztype, "
                "posnumber, chequenumber, seller, warecode, waremark, price, quantity, summ, pricewd, summwd, "
                "chequetype, ecrsession, infostr, ecrnumber, summdiscpos, barcode, manager, identif, aspectValue1, "
                "aspectValue2, aspectValue3, aspectValue4, aspectValue5 ) SELECT equipment, id, id, CONVERT( char( 10 "
                "), date, 104 ), date, DATEPART( hour, date ), ISNULL( transtype, 0 ), ISNULL( posnumber, 0 ), "
                "ISNULL( chequenumber, 0 ), ISNULL( seller, 0 ), dbo.fn_chartoint( warecode ), ISNULL( waremark, '' "
                "), ISNULL( cena, 0 ), ISNULL( kolp, 0 ), ISNULL( summa, 0 ), ISNULL( CASE WHEN kolp <> 0 THEN "
                "summasale / kolp ELSE summasale END, 0 ), ISNULL( summasale, 0 ), ISNULL( chequetype, 0 ), ISNULL( "
                "ecrsession, 0 ), ISNULL( infostr, '' ), ISNULL( ecrnumber, 0 ), ISNULL( summa - summasale, 0 ), "
                "ISNULL( LEFT( barcode, 150 ), '' ), ISNULL( manager, '' ), dbo.fn_chartoint( CASE WHEN nn = '' THEN "
                "s_code ELSE nn END ), ISNULL( aspectValue1, 0 ), ISNULL( aspectValue2, 0 ), ISNULL( aspectValue3, 0 "
                "), ISNULL( aspectValue4, 0 ), ISNULL( aspectValue5, 0 ) FROM " +
                local + " WHERE id <> -1 ORDER BY identity_column"))
            return fail(m_database->GetErrorText());
        // The insert gave each copy its identity number. The same join brings it back to the local
        // lines, and the staging insert below passes it on as identity_column.
        if (!m_database->ExecuteSQL("UPDATE local SET frontol_ic = frontol.identity_column\t\t\t\tFROM " + local +
                                    " local INNER JOIN frontol__tranzt frontol" + join + " WHERE local.id <> -1"))
            return fail(m_database->GetErrorText());
    }
    // Columns are paired by position, so both lists must change together; kkm, for one, takes
    // ecrnumber, while kkmcode takes equipment. Lines marked f_deleted are left out here, though
    // the copy above has them. The sort keeps the order in which the profile wrote the lines.
    if (!m_database->ExecuteSQL(
            "INSERT INTO " + m_stagingTable +
            " ( date, kkm, doccode, docid, ndok, nn, s_code, nnname, inouttype, kkmcode, manager, kkmlist, ed, kodn, "
            "kolp, type, posnumber, mol, sklad, mol_d, ksnum, sklad_d, fr_code, chnum, barcode, summa, cena, "
            "summasale, "
            "summabn, firm, client, contract, gtd, date_ex, kskod, note, z_date, ecrsession, aspectValue1, "
            "aspectValue2, aspectValue3, aspectValue4, aspectValue5, alcocode, identity_column ) SELECT CONVERT( "
            "char(30), date, 109 ), ecrnumber, doccode, docid, ndok, nn, s_code, nnname, inouttype, equipment, "
            "manager, '" +
            registerCode +
            "', ed, kodn, kolp, type, posnumber, mol, sklad, mol_d, ksnum, sklad_d, fr_code, chequeNumber, barcode, "
            "summa, cena, summasale, summabn, firm, client, contract, gtd, date_ex, kskod, note, z_date, ecrsession, "
            "aspectValue1, aspectValue2, aspectValue3, aspectValue4, aspectValue5, alcocode, frontol_ic FROM " +
            local + " WHERE f_deleted = 0 ORDER BY identity_column"))
        return fail(m_database->GetErrorText());

    const CString latestText = DateTimeToString(latest.date, latest.time, 0, '.');
    // lastdownload and lasttranscount move together, and only when the new date is later: a file
    // with an equal or older date changes neither, even if its numbers are higher. The registers
    // are taken from the lines themselves, so each one that occurs in the table is updated.
    if (!latestText.IsEmpty() || greatest > 0) {
        // Forward only; a register never read before has no date yet.
        if (!m_database->ExecuteSQL("UPDATE sprequipment \t\t\t\t\t\t\t\t\t\t\tSET\tlastdownload\t= '" + latestText +
                                    "',\t\t\t\t\tlasttranscount\t=  " + IntToString(greatest) +
                                    "\t\t\tWHERE code IN ( SELECT equipment FROM " + local +
                                    " )\t\t\t AND ( lastdownload IS NULL OR lastdownload  < '" + latestText +
                                    "' )\t\t\t"))
            return fail(m_database->GetErrorText());
    }
    m_database->ExecuteSQL("COMMIT TRANSACTION");
    // The connection outlives this call, so the temporary tables are dropped here and do not pile
    // up from file to file.
    m_database->ExecuteSQL("DROP TABLE " + registers);
    m_database->ExecuteSQL("DROP TABLE " + local);
    // Set only after the commit. A file without any lines sets it as well.
    m_staged = true;
    return true;
}
