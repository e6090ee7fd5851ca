/*
 * Runs the download worker's thread: it waits for the database, reads the start values, then
 * repeats a cycle after each interval until a stop is asked. A cycle creates selection tables,
 * hands their names to the event script through variables, and goes on only if the script allows
 * it and raises a flag. Switches, devices and job tables follow in that order, then the steps
 * object prepares the data and one job per device is started and awaited. The device list is
 * shared with CancelWork, which other threads may call, so a mutex guards it. Jobs use the profile
 * scripts and the job tables, so they are freed before either goes.
 */
#include "service/download/eqdownloader.h"

#include <new>

#include "core/base/process.h"
#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "core/value/fieldtype.h"
#include "core/workers/faultpoint.h"
#include "service/download/eqjob.h"
#include "service/host/scriptrun.h"
#include "service/host/workerstart.h"

namespace {

constexpr const char* kTitle = "Служба обмена с ККМ с использованием профиля оборудования";
// A phrase in the genitive, so that it fits both log sentences in Start.
constexpr const char* kWhat = "выгрузки данных в оборудование";
// Appended directly after the table name in CREATE TABLE; the identity column numbers the rows as
// they are inserted.
constexpr const char* kSelectionColumns =
    "( code char( 10 ), ic int, folder bit, identity_column int IDENTITY( 1, 1 ) )";
// How often a worker waiting for its jobs looks at its stop request.
constexpr DWORD kJobPollMs = 200;

// The rows must keep the order of EQSelection, because RunCycle uses the same index for the table
// name and its variables. Each pair is a Latin and a Cyrillic name for one table.
const char* const kSelectionVariables[kSelCount][2] = {
    {"_WARETABLE", "_ТАБЛИЦАТОВАРОВ"},    {"_DISCOUNTSCHEMTABLE", "_ТАБЛИЦАСХЕМСКИДОК"},
    {"_CARDTABLE", "_ТАБЛИЦАКАРТ"},       {"_CLIENTTABLE", "_ТАБЛИЦАКЛИЕНТОВ"},
    {"_DISCOUNTTABLE", "_ТАБЛИЦАСКИДОК"}, {"_CASHIERTABLE", "_ТАБЛИЦАКАССИРОВ"},
};

// A variable that does not exist counts as false.
bool VariableIsTrue(CEvaluate& evaluator, const char* name)
{
    CEvalValue value;
    return evaluator.GetVariable(name, &value) && value.IsTrue();
}

}  // namespace

bool EQDownloadSteps::DownloadGoods(CEQProcessDL& job)
{
    return job.DownloadGoods();
}

bool EQDownloadSteps::DownloadScales(CEQProcessDL& job)
{
    return job.DownloadScales();
}

// The default steps are set here, so a worker that never gets SetSteps still has an object to
// call.
CEQDownloader::CEQDownloader() : m_steps(std::make_shared<EQDownloadSteps>())
{
    m_serviceName = kTitle;
}

CEQDownloader::~CEQDownloader()
{
    // The thread first (its jobs are asked to stop too), then the jobs, then
    // the cache they used.
    Stop(false);
    FreeDevices();
    DropJobTables();
    m_profiles.reset();
    // m_errorLog is declared after m_evaluator and is therefore destroyed first; without this the
    // evaluator would outlive the log it points to.
    m_evaluator.SetErrorLog(nullptr);
    m_evaluator.m_database = nullptr;
    m_errorLog.SetDatabase(nullptr);
}

// Run also calls this by hand after the first connection, when m_profiles does not exist yet;
// hence the null check.
void CEQDownloader::ConnectionReplaced()
{
    // Scripts of the event keep nothing of the old connection: its record
    // sets were detached when it closed.
    m_evaluator.m_database = m_database;
    m_errorLog.SetDatabase(m_database);
    if (m_profiles)
        m_profiles->SetDatabase(m_database);
}

void CEQDownloader::SetInstance(const char* instance)
{
    m_instance = instance ? instance : "";
    m_prefix = ServiceParamPrefix(m_instance);
}

bool CEQDownloader::Start(const char* logFileName)
{
    // Stored before the thread starts, because Run and the start reads use the name.
    m_logFileName = logFileName ? logFileName : "";
    LogMessage(CString("Запуск службы ") + kWhat);
    const DWORD id = CBaseThread::Start();
    LogMessage(CString("Служба ") + kWhat + (id != 0 ? " запущена" : " не запущена"));
    return true;
}

// The lock keeps FreeDevices from taking entries away during the loop. An entry has no job between
// ReadDevices and StartJobs, so the pointer is tested.
void CEQDownloader::CancelWork()
{
    CBaseProcessing::CancelWork();
    m_evaluator.RequestStop();
    std::lock_guard<std::mutex> guard(m_devicesLock);
    for (const auto& entry : m_devices)
        if (entry->downloadJob)
            entry->downloadJob->CancelWork();
}

int32_t CEQDownloader::GetDeviceCount() const
{
    std::lock_guard<std::mutex> guard(m_devicesLock);
    return static_cast<int32_t>(m_devices.size());
}

// The list is emptied under the lock but destroyed outside it: destroying an entry joins its job's
// thread, and holding the lock that long would block CancelWork and GetDeviceCount.
void CEQDownloader::FreeDevices()
{
    std::vector<std::unique_ptr<EQDeviceEntry>> devices;
    {
        std::lock_guard<std::mutex> guard(m_devicesLock);
        devices.swap(m_devices);
        m_jobParams.clear();
    }
    devices.clear();  // each job is stopped and joined with its entry
}

bool CEQDownloader::ExecuteStep(const char* sql, const char* errorText)
{
    if (m_database && m_database->ExecuteSQL(sql))
        return true;
    const CString text = IsBlankText(errorText) ? CString("Ошибка выполнения SQL запроса.") : CString(errorText);
    // Without a connection there is no last statement to ask for, so the passed text is logged
    // instead.
    LogError(text + CDatabase::GetLastErrorText(m_database) + " " +
             (m_database ? m_database->GetLastSQL() : CString(sql)));
    return false;
}

// A failed interval read is remembered and the other reads still run, with the interval set to 0;
// a failed text read ends the method at once. The profile scripts are created in between, before
// any cycle can need them.
bool CEQDownloader::ReadStartValues()
{
    bool ok = true;
    CRecordset rs(m_database);
    const CString intervalSql = EQParamIntQuery(m_prefix + "_TIMEOUTDOWNLOAD");
    int32_t interval = 0;
    if (ReadOneValue(rs, intervalSql, &interval, FIELD_INT) == OneValue::Failed) {
        LogMessage("Ошибка чтения интервала. " + rs.GetErrorText());
        interval = 0;
        ok = false;
    }
    m_interval = interval;
    m_profiles = std::make_unique<CEQProfileScripts>(m_database, m_logFileName);
    struct Read {
        CString sql;
        CString* target;
    } reads[] = {
        {"SELECT value FROM param_ex WHERE param= '" + SqlLiteralText(m_prefix + "_DOWNLOADEVENT") + "'",
         &m_eventScript},
        {"SELECT dbo.fn_getdefaultviewpoint( ) ", &m_defaultViewpoint},
        {"SELECT dbo.fn_getdefaultaccount( '' ) ", &m_defaultAccount},
        {"SELECT SUSER_SNAME( )", &m_loginName},
        {"SELECT group_ FROM username WHERE code= SUSER_SNAME( )", &m_userGroup},
        {"SELECT DB_NAME( )", &m_workDatabase},
    };
    for (Read& read : reads) {
        CRecordset q(m_database);
        // Read into a local first, so a failed query leaves the member as it was.
        CString value;
        if (ReadOneValue(q, read.sql, &value, FIELD_TEXT) == OneValue::Failed) {
            LogMessage("Ошибка чтения основных параметров. " + q.GetErrorText());
            return false;
        }
        *read.target = value;
    }
    return ok;
}

// The exit code is 0 after a stop and 1 when the database could not be reached within the allowed
// tries.
DWORD CEQDownloader::Run()
{
    switch (WaitForDatabase(*this, m_connectTries, m_connectPauseMs)) {
    case DatabaseWait::Stopped: return 0;
    case DatabaseWait::Unreachable: return 1;
    case DatabaseWait::Connected: break;
    }
    m_prefix = ServiceParamPrefix(m_instance);
    ConnectionReplaced();
    m_errorLog.SetLogFileName(m_logFileName);
    m_evaluator.SetErrorLog(&m_errorLog);
    SweepLeftJobTables();
    const bool readOk = ReadStartValues();
    // Without a positive interval there is nothing to repeat and the thread ends here; the code
    // tells a setting of zero (0) from a failed start read (1).
    if (m_interval <= 0)
        return readOk ? 0 : 1;
    for (;;) {
        // The wait comes first, so the first cycle starts one full interval after the start, and
        // later ones an interval after the previous cycle ended. The interval is in seconds: 300
        // waits 300000 ms.
        if (WaitForStop(static_cast<DWORD>(m_interval) * 1000u))
            break;
        if (!RunCycle())
            break;
    }
    // Jobs go first, since they use the job tables and the profile scripts released next.
    FreeDevices();
    DropJobTables();
    m_profiles.reset();
    return 0;
}

// A step that fails skips the rest of the work but still reaches the drop of the selection tables,
// and the worker tries again next interval.
bool CEQDownloader::RunCycle()
{
    // Devices are released at the start of the next cycle, not at the end of their own, so
    // GetDeviceCount still shows the last cycle's devices during the pause.
    FreeDevices();
    m_cycles.fetch_add(1);
    // A skipped cycle raises m_cycles but not m_cyclesDone, so the two counters differ by the
    // cycles that ended here, plus one that is running.
    if (!EnsureConnected()) {
        LogError("Нет соединения с сервером базы данных: цикл выгрузки пропущен, повтор в следующем цикле.");
        return true;
    }
    FaultPoint("download-cycle");
    m_evaluator.ClearStop();
    // The evaluator lives across cycles, so both names of each flag are cleared; otherwise a flag
    // raised by the script last time would still be set.
    for (int32_t f = 0; f < kFlagCount; ++f) {
        m_evaluator.SetVariableBool(EQFlagVariable(f, false), false);
        m_evaluator.SetVariableBool(EQFlagVariable(f, true), false);
    }
    EQSelectionNames selection;
    for (int32_t s = 0; s < kSelCount; ++s) {
        selection[s] = MakeUniqueName("#");
        m_evaluator.SetVariableText(kSelectionVariables[s][0], selection[s]);
        m_evaluator.SetVariableText(kSelectionVariables[s][1], selection[s]);
    }
    // Counts the tables that really exist. If the fourth CREATE fails it stays at 3, the script is
    // not run, and the loop at the end drops just the first three.
    int32_t created = 0;
    for (; created < kSelCount; ++created) {
        if (!m_database->ExecuteSQL("CREATE TABLE " + selection[created] + kSelectionColumns)) {
            LogError("Ошибка создания временных таблиц." + CDatabase::GetLastErrorText(m_database));
            break;
        }
    }
    bool keepRunning = true;
    if (created == kSelCount) {
        CString condition;
        bool go = false;
        // A blank script leaves go false, so without an event script no device is served.
        if (!IsBlankText(m_eventScript)) {
            CEvalValue result;
            bool stopped = false;
            if (RunServiceScript(m_evaluator, m_eventScript, &result, &stopped)) {
                // Only a logical false refuses the cycle. A non-blank string restricts the
                // devices, and any other result selects them all.
                if (!(result.IsLogical() && !result.IsTrue())) {
                    condition = "(1 = 1)";
                    // The parentheses keep an OR inside the script's condition: "code = '1' OR
                    // code = '2'" must not escape the type and profile tests that ReadDevices
                    // joins to it with AND.
                    if (result.IsString() && !IsBlankText(result.GetText()))
                        condition = CString("(") + result.GetText() + ")";
                    go = true;
                }
            } else if (!stopped) {
                // A failed script selects nothing: the cycle is skipped.
                LogError("Ошибка выполнения скрипта события выгрузки данных. " + ScriptErrorText(m_evaluator));
            }
        }
        if (go) {
            // A flag counts when either of its two variable names is true.
            for (int32_t f = 0; f < kFlagCount; ++f)
                m_flags[f] = VariableIsTrue(m_evaluator, EQFlagVariable(f, false)) ||
                             VariableIsTrue(m_evaluator, EQFlagVariable(f, true));
            const bool any = m_flags[kFlagGoods] || m_flags[kFlagCards] || m_flags[kFlagClients] ||
                             m_flags[kFlagDiscounts] || m_flags[kFlagCashiers];
            // The switches are read before the cycle takes them, so that a
            // change applies to this cycle.
            if (any && ReadSwitches() && ReadDevices(condition) && CreateJobTables() &&
                m_steps->PrepareData(*this, selection)) {
                StartJobs();
                // The cycle must not end earlier: the next one drops and renames the job tables
                // these jobs work with.
                WaitForJobs();
            }
        } else {
            // Clears what an earlier cycle left, so Flags() does not report a download that was
            // not asked for.
            m_flags.fill(false);
        }
    }
    for (int32_t s = 0; s < created; ++s)
        m_database->ExecuteSQL("DROP TABLE " + selection[s]);
    m_cyclesDone.fetch_add(1);
    return keepRunning;
}

// Stops at the first failed read; switches before it already hold their new values.
bool CEQDownloader::ReadSwitches()
{
    for (int32_t s = 0; s < kSwitchCount; ++s) {
        CRecordset rs(m_database);
        int32_t value = 0;
        if (ReadOneValue(rs, EQParamIntQuery(m_prefix + EQSwitchKey(s)), &value, FIELD_INT) == OneValue::Failed)
            return LogError(rs.GetErrorText());
        m_switches[s] = value;
    }
    return true;
}

// The condition goes into the query as it stands, so the caller passes it already in parentheses.
// No matching device is not an error: the list is then empty and the method still gives true.
bool CEQDownloader::ReadDevices(const CString& condition)
{
    const CString sql = "SELECT code, name, type, sklad, exchangeservice_out, email, profile\t\tFROM "
                        "sprequipment\t\tWHERE type IN ('ККМ', 'ВЕСЫ' ) AND " +
                        condition + " AND profile <> ''\t";
    CTable table;
    if (!table.CreateFromQuery(sql, m_database, nullptr, true))
        return LogError("Ошибка чтения списка ККМ. " + table.GetErrorText());
    // Filled aside and swapped in at the end, so the lock is not held during the reads and other
    // threads never see a half-built list.
    std::vector<std::unique_ptr<EQDeviceEntry>> devices;
    const int count = table.GetRecCount();
    for (int i = table.GoTop(); i < count && i >= 0; i = table.Skip(1)) {
        auto entry = std::make_unique<EQDeviceEntry>();
        entry->profileMode = true;
        // Fields are read by position, so these indexes must follow the column order of the SELECT
        // above.
        entry->code = TrimmedText(table.GetFieldText(0));
        entry->name = TrimmedText(table.GetFieldText(1));
        entry->type = TrimmedText(table.GetFieldText(2));
        entry->warehouse = TrimmedText(table.GetFieldText(3));
        entry->exchangeServiceOut = TrimmedText(table.GetFieldText(4));
        entry->email = TrimmedText(table.GetFieldText(5));
        entry->profile = TrimmedText(table.GetFieldText(6));
        // Ties the entry to the worker's counter; its signal is what WaitForJobs waits for.
        entry->completion = std::make_unique<EQCompletion>(&m_jobCounter);
        devices.push_back(std::move(entry));
    }
    std::lock_guard<std::mutex> guard(m_devicesLock);
    m_devices.swap(devices);
    return true;
}

bool CEQDownloader::CreateJobTables()
{
    if (!m_database || !m_database->IsOpen())
        return LogError("Нет соединения с базой данных.");
    // The last cycle's tables go while m_jobTables still holds their names; the new names
    // overwrite them just below.
    if (m_jobTablesCreated)
        for (const int32_t t : EQJobTableDropOrder())
            m_database->ExecuteSQL("DROP TABLE " + m_jobTables[t]);
    // On SQL Server the "##" prefix makes a global temporary table, which the jobs need because
    // each works on its own connection; a "#" table would be visible to the worker's connection
    // alone.
    for (int32_t t = 0; t < kJobTableCount; ++t)
        m_jobTables[t] = MakeUniqueName("##");
    const bool postgres = m_database->GetDialect() == tsql::Dialect::PostgreSQL;
    for (const int32_t t : EQJobTableCreateOrder()) {
        if (!ExecuteStep("CREATE TABLE " + m_jobTables[t] + EQJobTableColumns(t)))
            return false;
        // The tables hold cashiers' passwords: only the service's login reads them.
        if (postgres)
            m_database->ExecuteSQL("REVOKE ALL ON " + m_jobTables[t] + " FROM PUBLIC");
    }
    m_jobTablesCreated = true;
    return true;
}

// Both Run and the destructor call this; the flag makes the second call do nothing.
void CEQDownloader::DropJobTables()
{
    if (!m_jobTablesCreated || !m_database || !m_database->IsOpen())
        return;
    for (const int32_t t : EQJobTableDropOrder())
        ExecuteDespiteCancel(m_database, "DROP TABLE " + m_jobTables[t]);
    m_jobTablesCreated = false;
}

void CEQDownloader::SweepLeftJobTables()
{
    if (!m_database || m_database->GetDialect() != tsql::Dialect::PostgreSQL)
        return;
    // On SQL Server "##" tables go with their connection; here they are
    // ordinary tables of the login, so those of a killed process stay.
    CTable table;
    // Takes only this login's tables whose whole name is "##" and 16 hex digits in either case:
    // "##00A1B2C3D4E5F607" matches, "##report" does not. The pattern has to stay in step with the
    // names MakeUniqueName gives for "##".
    if (!table.CreateFromQuery("SELECT tablename FROM pg_tables WHERE tableowner = session_user AND tablename ~* "
                               "'^##[0-9A-F]{16}$'",
                               m_database, nullptr, true))
        return;
    const int count = table.GetRecCount();
    for (int i = table.GoTop(); i < count && i >= 0; i = table.Skip(1))
        m_database->ExecuteSQL("DROP TABLE " + TrimmedText(table.GetFieldText(0)));
}

void CEQDownloader::StartJobs()
{
    std::lock_guard<std::mutex> guard(m_devicesLock);
    // Sized once before the loop, because each job receives a pointer to its element and a later
    // growth would move them.
    m_jobParams.assign(m_devices.size(), EQDownloadJobParams());
    // All devices are counted before the first job starts, so a job that finishes at once signals
    // a counter that already expects it.
    m_jobCounter.Add(static_cast<int32_t>(m_devices.size()));
    for (size_t i = 0; i < m_devices.size(); ++i) {
        EQDeviceEntry& entry = *m_devices[i];
        EQDownloadJobParams& params = m_jobParams[i];
        // Tables, switches and flags are copied, so an override below changes the job's values and
        // not m_switches.
        params.tables = m_jobTables;
        params.switches = m_switches;
        params.deviceCode = entry.code;
        params.flags = m_flags;
        // The script may override each switch by its variable.
        for (int32_t s = 0; s < kSwitchCount; ++s) {
            CEvalValue value;
            // If the script set the variable, it wins over the stored switch: with 0 stored and 1
            // in the variable, the job gets 1.
            if (m_evaluator.GetVariable(EQSwitchVariable(s), &value))
                params.switches[s] = value.GetInt();
        }
        auto* job =
            new (std::nothrow) CEQProcessDL(m_connect, &entry, m_profiles.get(), &params, m_logFileName, m_steps.get());
        if (!job) {
            LogError("Ошибка выделения памяти для процесса выгрузки в оборудование.");
            // Signals in place of the job that was not created; otherwise the counter would never
            // run out and WaitForJobs would not return.
            entry.completion->Signal();
            continue;
        }
        // The entry owns the job before its thread starts, so CancelWork and FreeDevices can reach
        // it from then on.
        entry.downloadJob.reset(job);
        job->Start();
    }
}

// The loop does not test for a stop itself: CancelWork passes the request to the jobs, and the
// wait ends when the last of them has signalled.
void CEQDownloader::WaitForJobs()
{
    // Every job signals its completion; a stop asks them to end first.
    while (!m_jobCounter.Wait(kJobPollMs)) {
    }
}
