/*
 * Runs the upload worker's thread, which waits for the database, reads its interval and then
 * repeats a cycle until a stop. StartCycle selects the registers, has ReadParameters prepare the
 * staging table and leaves one pass per register running; the next turn of the loop in Run waits
 * for them, posts what they staged and, in files mode, lets them give up their files. Running
 * passes use the worker's register entries, profile cache, document codes and counter through
 * references or pointers, so StopPasses has to come before any of these is changed or freed.
 * Trouble that may pass skips to the next interval, while a false from StartCycle ends the thread.
 */
#include "service/upload/equploader.h"

#include <memory>
#include <new>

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
#include "service/equipment/eqprofiles.h"
#include "service/host/scriptrun.h"
#include "service/host/workerstart.h"
#include "service/upload/stagingtable.h"

namespace {

// The registers of each mode; the three conditions exclude each other.
const char* ModeCondition(EQUploadMode mode)
{
    // The text closes the WHERE clause after an AND, so the OR of the ODBC case needs its
    // parentheses. A profile outranks the other settings: a register with both a profile and an
    // odbcname belongs to the Profiles worker alone.
    switch (mode) {
    case EQUploadMode::Odbc: return "(odbcname <> '' OR connectstring <> '') AND profile = ''";
    case EQUploadMode::Profiles: return " profile <> '' ";
    case EQUploadMode::Files: break;
    }
    return "( odbcname = '' AND connectstring = '' AND profile = '' )";
}

// The ending is appended to m_prefix to name the interval parameter, so each mode has its own
// interval: with the default prefix the ODBC worker reads TDMSUPLOAD_TIMEOUTODBC.
const char* IntervalSuffix(EQUploadMode mode)
{
    switch (mode) {
    case EQUploadMode::Odbc: return "_TIMEOUTODBC";
    case EQUploadMode::Profiles: return "_TIMEOUTPROFILE";
    case EQUploadMode::Files: break;
    }
    return "_TIMEOUTFILE";
}

bool FieldIsTrue(CTable& table, int i)
{
    CEvalValue value;
    table.GetFieldAsValue(i, &value);
    return value.IsTrue();
}

}  // namespace

CEQUploader::CEQUploader(bool odbc, bool profile)
    : m_mode(profile ? EQUploadMode::Profiles
             : odbc  ? EQUploadMode::Odbc
                     : EQUploadMode::Files),
      m_docCodes(MakeDocCodeTable())
{
    switch (m_mode) {
    case EQUploadMode::Profiles: m_serviceName = "Служба обмена с ККМ с использованием профиля оборудования"; break;
    case EQUploadMode::Odbc: m_serviceName = "Служба обмена с ККМ по протоколу ODBC"; break;
    case EQUploadMode::Files: m_serviceName = "Служба обмена с ККМ"; break;
    }
    // The name is made once and kept for the worker's life; cycles drop and create the table under
    // this same name, and each pass is given it when it is built.
    m_stagingTable = MakeStagingTableName(m_mode);
}

CEQUploader::~CEQUploader()
{
    // The thread stops the passes and drops its table on its way out.
    Stop(false);
    // Comes after Stop, because the thread itself works with m_passes, and before the cache is
    // reset, because the passes hold a plain pointer to it.
    StopPasses();
    DropStagingTable();
    m_profiles.reset();
}

// Call it before Start: the thread builds its parameter names from m_prefix and takes no lock to
// read it.
void CEQUploader::SetInstance(const char* instance)
{
    m_prefix = ServiceParamPrefix(instance);
}

bool CEQUploader::Start(const char* logFileName)
{
    m_logFileName = logFileName ? logFileName : "";
    LogMessage("Запуск службы");
    if (CBaseThread::Start() != 0)
        LogMessage("Служба запущена");
    else
        LogMessage("Служба не запущена");
    // True even when the thread did not start; the caller can learn of that from the log alone.
    return true;
}

bool CEQUploader::ReadInt(const char* suffix, int32_t* out, bool logAsError)
{
    *out = 0;
    CRecordset rs(m_database);
    const CString sql = "SELECT dbo.fn_chartoint(value) FROM param WHERE " + ParamNameCondition(m_prefix + suffix);
    // Anything but Failed counts as success, so a parameter that is not set reads as 0 and is no
    // error. Callers take 0 as "no interval" or "option off".
    if (ReadOneValue(rs, sql, out, FIELD_INT) != OneValue::Failed)
        return true;
    *out = 0;
    if (logAsError)
        LogError(rs.GetErrorText());
    else
        LogMessage("Ошибка чтения интервала. " + rs.GetErrorText());
    return false;
}

DWORD CEQUploader::Run()
{
    switch (WaitForDatabase(*this, m_connectTries, m_connectPauseMs)) {
    case DatabaseWait::Connected: break;
    case DatabaseWait::Stopped: return 0;
    case DatabaseWait::Unreachable: return 1;
    }
    // Tables of this mode that an earlier run of the service left behind.
    SweepStagingTables(m_database, m_mode);

    bool failed = false;
    int32_t interval = 0;
    // A failed read leaves interval at 0, so the thread ends below just as for an unset interval,
    // but with exit code 1 instead of 0.
    if (!ReadInt(IntervalSuffix(m_mode), &interval, false))
        failed = true;
    if (m_mode == EQUploadMode::Profiles) {
        // The passes of the registers share one cache of profile scripts.
        m_profiles = std::make_unique<CEQProfileScripts>(m_database, m_logFileName);
        m_profilesGeneration = ConnectionGeneration();
        CRecordset rs(m_database);
        const CString sql =
            "SELECT value FROM param_ex WHERE param= '" + SqlEscapeText(m_prefix + "_UPLOADEVENT") + "'";
        if (ReadOneValue(rs, sql, &m_eventScript, FIELD_TEXT) == OneValue::Failed) {
            LogMessage("Ошибка чтения текста проверки события. " + rs.GetErrorText());
            failed = true;
        }
    }
    if (interval <= 0) {
        LogMessage("Интервал загрузки данных не задан. Работа службы завершена.");
        DropStagingTable();
        return failed ? 1 : 0;
    }

    bool passesStarted = false;
    for (;;) {
        // Passes started at the end of one turn are collected here at the start of the next. The
        // first turn has none and goes straight to the interval wait, so the first cycle begins
        // one full interval after the start.
        if (passesStarted && !IsStopRequested()) {
            LogMessage("Обработка ККМ. Ожидание загрузки данных.");
            if (WaitForPasses()) {
                // Rows kept from a failed posting are reason enough to post again, even when no
                // pass staged anything new in this cycle.
                bool staged = m_unposted && m_stagingCreated;
                for (const auto& pass : m_passes)
                    staged = staged || (pass && pass->HasStagedData());
                if (staged)
                    FinishPosting(PostDocuments());
                ++m_completedCycles;
            }
            LogMessage("Обработка ККМ. Выход из ожидания загрузки данных.");
        }
        passesStarted = false;
        LogMessage("Обработка ККМ. Ожидание интервала.");
        // The interval is counted from the end of the posting, not from the start of the cycle.
        // With interval 60 and the default unit of 1000 the wait is 60,000 ms.
        if (WaitForStop(static_cast<DWORD>(interval) * m_intervalUnitMs)) {
            LogMessage("Завершение потока загрузки данных из ККМ. ");
            StopPasses();
            DropStagingTable();
            return 0;
        }
        bool started = false;
        // False ends the thread. True with started still false means the cycle was skipped, and
        // the loop tries again after the next interval.
        if (!StartCycle(&started)) {
            StopPasses();
            DropStagingTable();
            return 1;
        }
        passesStarted = started;
    }
}

void CEQUploader::FinishPosting(bool posted)
{
    // The other two modes keep m_unposted as the posting left it, since their staged rows cannot
    // be read again from a file.
    if (m_mode != EQUploadMode::Files)
        return;
    if (!posted) {
        // The files stay where they are and are imported again next cycle
        // (their saved copies replaced, posted ones skipped): their staged
        // rows go with the table.
        m_unposted = false;
        return;
    }
    // Marks the moment when the documents are committed but the files are still in place. A
    // process that ends here finds the files again at its next run, and the copies already posted
    // are skipped.
    FaultPoint("upload-after-commit");
    // The passes have held their files open since the import, so m_passes must not be cleared
    // between the posting and this loop.
    for (const auto& pass : m_passes)
        if (pass)
            pass->FinishFile();
}

bool CEQUploader::StartCycle(bool* started)
{
    *started = false;
    // Each pass keeps a reference to its entry in m_registers, so the passes must be gone before
    // the entries are cleared.
    StopPasses();
    m_registers.clear();
    CString condition;

    LogMessage("Проверка соединения с сервером.");
    if (!EnsureConnected()) {
        LogMessage("Ошибка проверки соединения с сервером.");
        return true;
    }
    LogMessage("Проверка соединения с сервером прошла успешно.");
    // A new connection: the cache read through the old one goes with it.
    if (m_profiles && m_profilesGeneration != ConnectionGeneration()) {
        // Replacing the cache is possible here because StopPasses has already ended the passes
        // that pointed to the old one.
        m_profiles = std::make_unique<CEQProfileScripts>(m_database, m_logFileName);
        m_profilesGeneration = ConnectionGeneration();
    }

    if (m_mode == EQUploadMode::Profiles && !IsBlankText(m_eventScript)) {
        CEvaluate evaluator;
        evaluator.m_database = m_database;
        CEvalValue result;
        bool stopped = false;
        // The script decides about the cycle: logical false skips it, and a non-blank string
        // limits it to the registers whose code occurs in that string. Any other result leaves all
        // registers of the mode selected.
        if (!RunServiceScript(evaluator, m_eventScript, &result, &stopped)) {
            LogMessage("Ошибка выполнения скрипта проверки события загрузки данных. " + ScriptErrorText(evaluator));
            return true;
        }
        if (result.GetType() == kEvalLogical && !result.IsTrue())
            return true;
        // The condition ends in AND because ModeCondition follows it. The result "01;05" gives
        // CHARINDEX( code, '01;05' ) > 0 AND, which lets registers 01 and 05 through.
        if (result.IsString() && !IsBlankText(result.GetText()))
            condition = "CHARINDEX( code, '" + SqlEscapeText(result.GetText()) + "' ) > 0 AND";
        LogMessage("Условие составлено - " + condition);
    }

    // The loop below reads these columns by position, 0 for code up to 14 for connectstring, so a
    // column added or moved here changes the indexes there.
    const CString sql = "SELECT code, name, fr_list, ex_code, path_in, path_flag_in,\t  odbcname, sklad, kskod, firm, "
                        "f_fileflag, f_checkdone,\t  f_notsavetrans, profile, connectstring\tFROM sprequipment\t"
                        "WHERE type = 'ККМ' AND f_autoupload = 1 AND " +
                        condition + "\t" + ModeCondition(m_mode) + "\tORDER BY code";
    CTable table;
    if (!table.CreateFromQuery(sql, m_database, nullptr, true)) {
        LogError("Ошибка чтения списка ККМ. " + table.GetErrorText());
        return false;
    }
    const int count = table.GetRecCount();
    LogMessage("Успешно выбрано " + IntToString(count) + " ККМ.");
    if (count == 0)
        return true;
    try {
        m_registers.reserve(static_cast<size_t>(count));
        // With the room reserved, emplace_back below does not reallocate, so it cannot throw while
        // the new pass is still held by a plain pointer.
        m_passes.reserve(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        LogError("Ошибка выделения памяти под список объектов ККМ (" + IntToString(count) + ")");
        return false;
    }
    for (int i = table.GoTop(); i < count && i >= 0; i = table.Skip(1)) {
        // Each entry is allocated by itself, so its address stays the same for the pass that
        // refers to it.
        auto r = std::make_unique<EQDeviceEntry>();
        r->odbcMode = m_mode == EQUploadMode::Odbc;
        r->profileMode = m_mode == EQUploadMode::Profiles;
        r->type = "ККМ";
        r->code = TrimmedText(table.GetFieldText(0));
        r->name = TrimmedText(table.GetFieldText(1));
        r->frList = TrimmedText(table.GetFieldText(2));
        r->externalCode = TrimmedText(table.GetFieldText(3));
        r->inputFolder = TrimmedText(table.GetFieldText(4));
        r->flagFilePath = TrimmedText(table.GetFieldText(5));
        r->odbcSource = TrimmedText(table.GetFieldText(6));
        r->warehouse = TrimmedText(table.GetFieldText(7));
        r->cashDeskCode = TrimmedText(table.GetFieldText(8));
        r->firm = TrimmedText(table.GetFieldText(9));
        r->fileFlag = FieldIsTrue(table, 10);
        r->checkDone = FieldIsTrue(table, 11);
        r->noSaveTrans = FieldIsTrue(table, 12);
        r->profile = TrimmedText(table.GetFieldText(13));
        r->connectString = TrimmedText(table.GetFieldText(14));
        m_registers.push_back(std::move(r));
    }

    // Has to run before any pass starts: it may recreate the table they write to, and it rewrites
    // the document codes and options they are built with. A failure skips this cycle.
    if (!ReadParameters()) {
        LogError("Ошибка подготовки загрузки данных.");
        return true;
    }
    LogMessage("Подготовка выполнена успешно.");
    // Set to the full number before the first Start, because a pass without a connection counts
    // itself done at once.
    m_counter.Reset(static_cast<int32_t>(m_registers.size()));
    for (size_t i = 0; i < m_registers.size(); ++i) {
        LogMessage("Запуск потока № " + IntToString(static_cast<int>(i)));
        auto* pass = new (std::nothrow) CEQProcessKKM(m_connect, *m_registers[i], &m_counter, m_stagingTable,
                                                      m_logFileName, &m_docCodes, m_options);
        // The counter already expects this pass, so waiting for the others would never finish.
        // Returning false makes Run stop the passes already started and end.
        if (!pass) {
            LogError("Ошибка выделения памяти для процесса обработки ККМ");
            return false;
        }
        // The cache and the pauses are set before Start, since the pass's thread may read them as
        // soon as it runs.
        pass->SetProfiles(m_profiles.get());
        pass->m_pollMs = m_pollMs;
        pass->m_recentMs = m_recentMs;
        pass->m_recheckMs = m_recheckMs;
        m_passes.emplace_back(pass);
        pass->Start();
    }
    LogMessage("Потоки запущены успешно.");
    *started = true;
    return true;
}

bool CEQUploader::WaitForPasses()
{
    // Waits in short slices so that a stop request is noticed while passes still run. Run then
    // skips the posting and reaches its own stop branch, which ends the passes.
    while (!m_counter.WaitAll(100)) {
        if (IsStopRequested())
            return false;
    }
    return true;
}

void CEQUploader::StopPasses()
{
    // Each pass is asked to stop, its statements cancelled, and joined.
    m_passes.clear();
}

void CEQUploader::DropStagingTable()
{
    if (!m_stagingCreated || !m_database || !m_database->IsOpen())
        return;
    ExecuteDespiteCancel(m_database, "DROP TABLE " + m_stagingTable);
    m_stagingCreated = false;
}

bool CEQUploader::ReadParameters()
{
    if (!m_database || !m_database->IsOpen()) {
        LogError("Нет соединения с базой данных");
        return false;
    }
    // Rows whose posting failed stay: their sources are consumed already,
    // so the next posting takes them again with the new rows.
    if (!m_unposted || !m_stagingCreated) {
        // The result of the DROP is not checked, as in the first cycle there may be no table yet;
        // the error text is looked at after the CREATE.
        m_database->ExecuteSQL("DROP TABLE " + m_stagingTable);
        m_database->ExecuteSQL(StagingCreateSql(m_stagingTable));
        if (!m_database->GetErrorText().IsEmpty()) {
            LogError(m_database->GetErrorText());
            return false;
        }
        m_stagingCreated = true;
        TuneStagingTable(m_database, m_stagingTable);
        // Without them the posting reads the whole table once per line, and
        // the passes once per payment, client, cancellation and shift close.
        for (const CString& index : {StagingIndexSql(m_stagingTable), StagingChequeIndexSql(m_stagingTable),
                                     StagingShiftIndexSql(m_stagingTable)})
            if (!m_database->ExecuteSQL(index))
                LogMessage("Индекс временной таблицы не создан. " + m_database->GetErrorText());
    }

    const CString docPrefix = m_prefix + "_DOCCODE";
    const CString sql = "SELECT param, value\tFROM param\tWHERE " + ParamPrefixCondition(docPrefix) + "\t";
    CTable kinds;
    if (!kinds.CreateFromQuery(sql, m_database, nullptr, true)) {
        LogError(kinds.GetErrorText());
        return false;
    }
    // Cleared each cycle, so that a parameter deleted since the last one does not leave its old
    // kind in force.
    for (EQDocCodeEntry& entry : m_docCodes)
        entry.kind = -1;
    const int count = kinds.GetRecCount();
    for (int i = kinds.GoTop(); i < count && i >= 0; i = kinds.Skip(1)) {
        const CString name = TrimmedText(kinds.GetFieldText(0));
        const char last = name.IsEmpty() ? '\0' : name.GetText()[name.GetLength() - 1];
        // The last character of the parameter name picks the entry: TDMSUPLOAD_DOCCODE3 with value
        // 7 sets m_docCodes[3].kind to 7. Entry 0 gets no kind from the parameters and stays at
        // -1.
        if (last >= '1' && last <= '5')
            m_docCodes[static_cast<size_t>(last - '0')].kind = TextToInt(TrimmedText(kinds.GetFieldText(1)));
    }

    int32_t values[8] = {};
    // The order must match the values[] indexes used below: _BYKKM is values[0], _TIMEOUTWAIT is
    // values[7].
    const char* suffixes[8] = {"_BYKKM", "_BYFR", "_BYKS", "_GSKLAD", "_GFIRM", "_DATE61", "_DATE63", "_TIMEOUTWAIT"};
    for (int i = 0; i < 8; ++i)
        if (!ReadInt(suffixes[i], &values[i], true))
            return false;
    // Any non-zero number switches an option on. The options are assigned after all eight reads
    // have succeeded, so a failed read leaves the previous cycle's set whole.
    m_options.byKkm = values[0] != 0;
    m_options.byFr = values[1] != 0;
    m_options.byKs = values[2] != 0;
    m_options.gSklad = values[3] != 0;
    m_options.gFirm = values[4] != 0;
    m_options.date61 = values[5] != 0;
    m_options.date63 = values[6] != 0;
    m_options.timeoutWait = values[7];
    return true;
}
