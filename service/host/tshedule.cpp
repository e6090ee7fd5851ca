/*
 * Runs scheduled scripts from a database table on threads of their own and keeps a jobslist row
 * for each run. Run waits for the database, closes rows left open, reads the tick period and the
 * job list, then on its ticks reloads the list when needed and lets CheckJobs start due jobs
 * through RunJob. RunJob inserts the row and hands copied job data to JobThread, which executes
 * the script and ends with CompleteRun. Both threads share the entry's atomics and its locked last
 * end. Stopping ends the scheduler first and the jobs second.
 */
#include "service/host/tshedule.h"

#include <new>

#include "core/logs/errorlog.h"
#include "core/odbc/database.h"
#include "core/odbc/paramtable.h"
#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "core/text/conversions.h"
#include "core/text/textutil.h"
#include "core/value/fieldtype.h"
#include "platform/kernel/sync.h"
#include "script/evaluate.h"
#include "service/host/workerstart.h"

namespace {

// The text with every blank character removed.
CString WithoutBlanks(const CString& text)
{
    // Only the space character goes, tabs stay; null gives an empty text. The days list needs this
    // because its entries are compared whole: "01, 15" would otherwise hold the entry " 15", which
    // equals no day.
    CString out;
    for (const char* p = text.GetText(); p && *p; ++p)
        if (*p != ' ')
            out += *p;
    return out;
}

int32_t Number(const CString& text)
{
    return TextToInt(text.GetText());
}

// A date-time column of a local table (empty when NULL or not a date).
CDateTime DateField(CTable& table, int i)
{
    CEvalValue value;
    table.GetFieldAsValue(i, &value);
    return value.GetDate();
}

// The statement that closes runs of the job list with a result.
CString CloseRunsSql(int64_t code, const CString& text, const CString& where)
{
    // The where text brings its own WHERE keyword and leading tabs; passed empty, the statement
    // would close every row of the table.
    return "UPDATE jobslist SET\t\tenddatetime= GETDATE( ),\t\tresultcode =  " + Int64ToString(code) +
           ",\t\tresulttext = '" + SqlEscapeText(text, 250) + "'" + where;
}

}  // namespace

CDateTime CSheduleJob::GetLastEnd() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lastEnd;
}

void CSheduleJob::SetLastEnd(const CDateTime& end)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_lastEnd = end;
}

CTShedule::CTShedule()
{
    m_serviceName = "Tavro, служба обработки заданий. ";
}

// Job threads use this object and their entries, so they must be joined before the members go;
// destroying a std::thread that is still joinable terminates the process.
CTShedule::~CTShedule()
{
    Stop(false);
}

// To be called before Start: the scheduler's thread reads m_serviceId without a lock, for the name
// of its period parameter and to select and insert its jobslist rows.
void CTShedule::SetInstance(const char* instance)
{
    m_serviceId = ServiceParamPrefix(instance);
}

bool CTShedule::Start(const char* logFileName)
{
    m_logFileName = logFileName ? logFileName : "";
    // An earlier Stop left the stopping flag set; without the reset before the thread starts, each
    // new script would be stopped as soon as it is added.
    m_scripts.Reset();
    LogMessage("Запуск службы.");
    // The outcome of the thread start shows only in the log; the method returns true either way.
    if (CBaseThread::Start() != 0)
        LogMessage("Служба запущена.");
    else
        LogMessage("Служба не запущена.");
    return true;
}

int CTShedule::Stop(bool force)
{
    // The scheduler's thread has to end first: m_jobs has no lock, and a job started after
    // StopJobs has passed its entry would not be joined.
    const int result = CBaseProcessing::Stop(force);
    StopJobs();
    return result;
}

void CTShedule::StopJobs()
{
    // Stop requests go out to all the scripts before the first join; joining first would wait for
    // each script to run to its natural end.
    m_scripts.StopAll();
    for (auto& job : m_jobs)
        if (job->thread.joinable())
            job->thread.join();
}

DWORD CTShedule::Run()
{
    switch (WaitForDatabase(*this, m_connectTries, m_connectPauseMs)) {
    case DatabaseWait::Connected: break;
    case DatabaseWait::Stopped: return 0;
    case DatabaseWait::Unreachable: return 1;
    }
    // Has to come before any job is started, since it closes whatever row of this service id is
    // open, a running job's included. Coming before LoadJobs, the ends it writes already count as
    // last ends when the list is read.
    CloseAbandonedRuns();

    int64_t period = 1000;
    {
        // The record set ends here: the loop below may replace the
        // connection, and the connection is deleted before Run returns.
        CString value;
        CRecordset rs(m_database);
        const CString sql = ParamValueSql(m_serviceId + "_TIMEOUTDPRC");
        // A failed query keeps the 1000 ms default, a missing row gives 0 and ends the service
        // below, and a value of "5" gives 5000 ms.
        switch (ReadOneValue(rs, sql, &value, FIELD_TEXT)) {
        case OneValue::Failed: break;
        case OneValue::NoRow: period = 0; break;
        case OneValue::Read: period = static_cast<int64_t>(Number(value)) * 1000; break;
        }
    }
    if (period <= 0) {
        LogMessage("Интервал обработки расписания не задан. Работа службы завершена.");
        return 0;
    }
    m_periodMs = period;

    LoadJobs();
    int64_t passes = 0;
    while (!WaitForStop(static_cast<DWORD>(period))) {
        if (!EnsureConnected())
            LogError("Ошибка установки связи с сервером базы данных");
        // Time is counted in ticks, not by the clock: with m_reloadMs at 10000, a period of 1000
        // reloads on the 11th tick (11000 > 10000) and a period of 5000 on the 3rd.
        if (period * ++passes > m_reloadMs) {
            passes = 0;
            LoadJobs();
        }
        CheckJobs();
    }
    CloseConnection();
    return 0;
}

int32_t CTShedule::CloseAbandonedRuns()
{
    const CString where = "\t\tWHERE serviceid= '" + SqlEscapeText(m_serviceId) + "' AND enddatetime IS NULL";
    int32_t open = 0;
    {
        CRecordset rs(m_database);
        const CString sql = "SELECT COUNT(*) FROM jobslist" + where;
        if (ReadOneValue(rs, sql, &open, FIELD_INT) == OneValue::Failed) {
            LogError(rs.GetErrorText() + " " + sql);
            return -1;
        }
    }
    // With nothing open there is neither an update nor a log line.
    if (open <= 0)
        return 0;
    const CString update = CloseRunsSql(kJobInterruptedCode, kJobInterruptedText, where);
    if (!m_database->ExecuteSQL(update)) {
        LogError(m_database->GetErrorText() + " " + update);
        return -1;
    }
    LogMessage("Закрыты запуски заданий, прерванные аварийной остановкой службы: " + Int64ToString(open));
    return open;
}

void CTShedule::LoadJobs()
{
    if (!EnsureConnected())
        return;
    const CString sql =
        "SELECT code, name, startdatetime, starttype, interval,\t\tinterval_mul, dayslist, timelist, active, "
        "text_,\t\t(SELECT MAX(enddatetime)\t\tFROM jobslist\t\tWHERE code = s.code AND\t\tserviceid= '" +
        SqlEscapeText(m_serviceId) +
        "')\t\tAS enddatetime\t\tFROM sprschedule s\t\tWHERE startdatetime <= GETDATE( ) AND active = 1";
    CTable table;
    if (!table.CreateFromQuery(sql, m_database, nullptr, true)) {
        LogError(table.GetErrorText() + " " + sql);
        // After a failed query the entries stay as they were, so known jobs go on being scheduled.
        return;
    }
    // Mark and sweep: ReadJobRow sets seen again for the rows it reads, and entries left unmarked
    // go inactive. They are not erased, because a run's thread may still hold a pointer to its
    // entry.
    for (auto& job : m_jobs)
        job->seen = false;
    const int count = table.GetRecCount();
    for (int i = table.GoTop(); i < count && i >= 0; i = table.Skip(1))
        if (!ReadJobRow(table))
            break;
    for (auto& job : m_jobs)
        if (!job->seen)
            job->active = false;
}

bool CTShedule::ReadJobRow(CTable& table)
{
    // Fields are read by their position in the LoadJobs query, so a change to that column list has
    // to be made here too.
    const CString code = table.GetFieldText(0);
    CSheduleJob* job = nullptr;
    for (auto& entry : m_jobs) {
        if (entry->code == code) {
            job = entry.get();
            break;
        }
    }
    if (!job) {
        try {
            // Entries are allocated one by one so that their addresses stay valid for running
            // threads when the vector grows.
            m_jobs.push_back(std::make_unique<CSheduleJob>());
        } catch (const std::bad_alloc&) {
            LogError("Ошибка распределения памяти. Затребованное количество заданий " +
                     Int64ToString(static_cast<int64_t>(m_jobs.size())));
            return false;
        }
        job = m_jobs.back().get();
        job->code = code;
    }
    job->seen = true;
    job->active = Number(table.GetFieldText(8)) != 0;
    job->name = table.GetFieldText(1);
    job->days = WithoutBlanks(table.GetFieldText(6));
    job->times = WithoutBlanks(table.GetFieldText(7));
    // The multiplier brings the interval to seconds: 5 with a multiplier of 60 gives 300.
    job->interval = Number(table.GetFieldText(4)) * Number(table.GetFieldText(5));
    job->startDate = DateField(table, 2);
    // Until the first run the start date stands in for the last start, so a listed time falling in
    // that very minute counts as already run.
    if (job->lastStart.IsEmpty())
        job->lastStart = job->startDate;
    job->startType = Number(table.GetFieldText(3));
    job->script = table.GetFieldText(9);
    const CDateTime end = DateField(table, 10);
    // The stored end is taken only while none is known in memory, so a reload does not overwrite
    // the end a run has set. It carries the last end over a restart of the service, which keeps a
    // start type 0 job from running again.
    if (job->GetLastEnd().IsEmpty() && end.GetYear() >= 2001)
        job->SetLastEnd(end);
    return true;
}

void CTShedule::CheckJobs()
{
    const CDateTime now(false);
    for (int i = 0; i < static_cast<int>(m_jobs.size()); ++i) {
        CSheduleJob& job = *m_jobs[static_cast<size_t>(i)];
        // The running flag is set only once the run has its connection; a run still connecting
        // passes this check and is turned away in RunJob by its finished flag.
        if (!job.active || job.running)
            continue;
        bool due = false;
        switch (job.startType) {
        // A job of this type is due until a first end is known, whatever the result of that run
        // was.
        case 0: due = job.GetLastEnd().IsEmpty(); break;
        case 1: due = IsTimeDue(i); break;
        case 2:
        case 3: due = ScheduleDayIsListed(job.startType, job.days, now) && IsTimeDue(i); break;
        default: break;
        }
        if (due)
            RunJob(i);
    }
}

bool CTShedule::IsTimeDue(int index)
{
    if (index < 0 || index >= static_cast<int>(m_jobs.size()))
        return false;
    const CSheduleJob& job = *m_jobs[static_cast<size_t>(index)];
    const int due = ScheduleTimeIsDue(job, CDateTime(false));
    // A job with neither interval nor times is logged at each check that reaches it and counts as
    // not due.
    if (due < 0)
        LogError("Найдено задание ('" + job.name + "') с не указанным интервалом и временем запуска.");
    return due > 0;
}

void CTShedule::RunJob(int index)
{
    CSheduleJob& job = *m_jobs[static_cast<size_t>(index)];
    // A finished thread stays joinable until joined, and assigning a new std::thread over a
    // joinable one would terminate the process. The wait is short, as finished is the last thing a
    // run sets.
    if (job.thread.joinable()) {
        if (!job.finished) {
            LogError("Выполнение задания '" + job.code + " " + job.name + "' еще не завершено.");
            return;
        }
        job.thread.join();
    }
    LogMessage("Запуск задания на выполнение '" + job.code + " " + job.name + "'.");
    // The insert is read as one value: the new row's key.
    const CString sql = "INSERT INTO jobslist ( code, serviceid ) OUTPUT INSERTED.identity_column VALUES\t\t( '" +
                        SqlEscapeText(job.code) + "', '" + SqlEscapeText(m_serviceId) + "' )";
    CRecordset rs(m_database);
    int32_t runId = 0;
    const OneValue read = ReadOneValue(rs, sql, &runId, FIELD_INT);
    if (read != OneValue::Read || runId <= 0) {
        // Without its row's number a run could never be completed.
        const CString reason = read == OneValue::Failed ? rs.GetErrorText() : CString("Запись не вернула номер.");
        LogError(reason + " " + sql);
        // Neither lastStart nor finished has been touched yet, so the job can be tried again at
        // the next tick at which it is due.
        return;
    }
    job.runId = runId;
    job.connect = m_connect;
    job.logFileName = m_logFileName;
    job.lastStart = CDateTime(false);
    // Must be cleared before the thread exists: set afterwards, it could overwrite the true of a
    // very short run and block the job for good.
    job.finished = false;
    // The run works on copies: a reading of the list may change the entry
    // while it runs.
    CSheduleRun run{job.code, job.name, job.script, job.connect, job.logFileName, job.runId};
    try {
        job.thread = std::thread([this, &job, run] { JobThread(&job, run); });
    } catch (const std::system_error&) {
        // No thread will do this now: finished is restored so the job can start again, and the row
        // just inserted is closed with code 1.
        job.finished = true;
        const CString text = "Не удалось запустить поток задания '" + job.code + " " + job.name + "'.";
        LogError(text);
        const CString update = CloseRunsSql(1, text, "\t\tWHERE identity_column= " + Int64ToString(run.runId));
        if (!m_database->ExecuteSQL(update))
            LogError(m_database->GetErrorText() + " " + update);
    }
}

void CTShedule::JobThread(CSheduleJob* job, const CSheduleRun& run)
{
    if (!job->active) {
        job->finished = true;
        return;
    }
    CDatabase* db = ConnectRun(run);
    if (!db) {
        // The run's row exists: it is closed, not left open until the next
        // start, when a connection can still be had.
        const bool stopping = IsStopRequested() || m_scripts.IsStopping();
        // A null db is allowed: CompleteRun makes its own attempts to connect and may leave a
        // connection in db, which is deleted below.
        CompleteRun(db, run, stopping ? kJobInterruptedCode : 1,
                    stopping ? CString(kJobInterruptedText) : CString("Ошибка установки связи с сервером базы данных"));
        delete db;
        job->finished = true;
        return;
    }
    CString resultText = "Успешное завершение";
    int32_t resultCode = 0;
    job->running = true;
    {
        // The evaluator and the log both refer to db. This block ends them before CompleteRun,
        // which may delete that connection and put another in its place.
        CErrorLog log;
        log.SetDatabase(db);
        log.SetLogFileName(run.logFileName);
        CEvaluate evaluator;
        evaluator.m_database = db;
        evaluator.SetErrorLog(&log);
        m_scripts.Add(&evaluator, db);

        const CString id = Int64ToString(run.runId);
        bool stopped = false;
        bool ok = false;
        CEvalValue result;
        evaluator.SetVariableInt("RESULT_CODE", 0);
        evaluator.SetVariableText("RESULT_DESCRIPTION", "");
        // A first small script gives the job's script the number of its jobslist row under two
        // names; for run 57 it is "taskID = 57; ИДЗадачи= 57". If it fails, the job's script is
        // not run.
        if (RunServiceScript(evaluator, "taskID = " + id + "; ИДЗадачи= " + id, nullptr, &stopped))
            ok = RunServiceScript(evaluator, run.script, &result, &stopped);
        m_scripts.Remove(&evaluator);
        // The look-ups below go through RunServiceScript, which fails while a stop request is set,
        // so it is cleared here. Remove comes first, so StopAll can no longer set it again;
        // stopped keeps the answer for the job's script.
        evaluator.ClearStop();

        // The look-ups of the result are not logged.
        log.SetDatabase(nullptr);
        log.SetLogFileName("");
        bool codeFound = false;
        for (const char* name : {"RESULT_CODE", "RESULTCODE", "КОДРЕЗУЛЬТАТА"}) {
            CEvalValue value;
            bool dummy = false;
            if (RunServiceScript(evaluator, name, &value, &dummy)) {
                resultCode = value.GetInt();
                codeFound = true;
                break;
            }
        }
        if (!codeFound) {
            if (result.IsLogical())
                resultCode = result.IsTrue() ? 0 : 1;
            else if (result.IsNumeric())
                resultCode = result.GetInt();
        }
        bool textFound = false;
        for (const char* name : {"RESULT_DESCRIPTION", "RESULTDESCRIPTION", "RESULT_DESCR", "RESULTDESCR",
                                 "ТЕКСТРЕЗУЛЬТАТА", "ОПИСАНИЕРЕЗУЛЬТАТА"}) {
            CEvalValue value;
            bool dummy = false;
            if (RunServiceScript(evaluator, name, &value, &dummy)) {
                value.Format(resultText, 8);
                textFound = true;
                break;
            }
        }
        if (!textFound) {
            if (result.IsString())
                resultText = result.GetText();
            else if (resultCode != 0)
                resultText = "Нет описания";
        }
        // A stop outranks whatever code and text the script had set by then.
        if (stopped) {
            resultCode = kJobInterruptedCode;
            resultText = kJobInterruptedText;
        } else if (!ok && resultCode == 0) {
            // A script that failed to compile or run is no success; a code
            // of its own says more.
            resultCode = 1;
            resultText = ScriptErrorText(evaluator);
        }
    }
    WriteErrorLog(nullptr, run.logFileName, "", m_serviceName,
                  "Задание " + run.code + " " + run.name + " выполнено. " + resultText, "W204");
    CompleteRun(db, run, resultCode, resultText);
    delete db;
    // The order matters to CheckJobs: the new end must be in place before running is cleared, or
    // an interval job would be judged by its old end and start again at once. Finished comes last
    // because RunJob may then join this thread.
    job->SetLastEnd(CDateTime(false));
    job->running = false;
    job->finished = true;
}

bool CTShedule::PauseUnlessStopping(DWORD ms) const
{
    // Sleeps in steps of 50 ms so that a stop is noticed quickly: 2000 ms is 40 steps, and 120 ms
    // is rounded up to 150. The stop is checked once more after the last step.
    for (DWORD waited = 0;; waited += 50) {
        if (IsStopRequested() || m_scripts.IsStopping())
            return false;
        if (waited >= ms)
            return true;
        Sleep(50);
    }
}

CDatabase* CTShedule::ConnectRun(const CSheduleRun& run)
{
    for (int32_t attempt = 1;; ++attempt) {
        if (CDatabase* db = ConnectDatabase(run.name, run.logFileName, run.connect, m_connectTimeoutMs))
            return db;
        // The try count is checked first, so there is no pause after the last attempt. The caller
        // owns the connection returned.
        if (attempt >= m_connectTries || !PauseUnlessStopping(m_connectPauseMs))
            return nullptr;
    }
}

// Passed by reference because db may be null on entry and may be replaced or set to null here; the
// caller deletes whatever it holds afterwards.
void CTShedule::CompleteRun(CDatabase*& db, const CSheduleRun& run, int32_t code, const CString& text)
{
    const CString update = CloseRunsSql(code, text, "\t\tWHERE identity_column= " + Int64ToString(run.runId));
    // A connection lost with the server (a restart, a terminated session)
    // is replaced: at once, then as the run's connect does; a stopping
    // service tries only the once. On a live connection the statement is
    // tried again (the cancel a stop sent for the script's statement may
    // reach the server late and end this one instead); a failure that
    // stays is only logged.
    for (int32_t attempt = 1;; ++attempt) {
        if (db && ExecuteDespiteCancel(db, update))
            return;
        if (db) {
            const CString error = db->GetErrorText();
            // Only the first failure is logged, so a long outage does not repeat the same
            // statement in the log.
            if (attempt == 1)
                LogError(error + " " + update);
            // Tells a lost connection from a refused statement: if this simple query works, the
            // connection is alive and a new one would not help.
            if (db->ExecuteSQL("SELECT 1"))
                return;
        }
        delete db;
        db = nullptr;
        // The first round goes straight to a new connection; later ones pause before it and give
        // up at m_connectTries or when the service stops.
        if (attempt > 1 && (attempt >= m_connectTries || !PauseUnlessStopping(m_connectPauseMs)))
            return;
        // A null result is not handled here: the next round skips the update and comes back to the
        // limits above.
        db = ConnectDatabase(run.name, run.logFileName, run.connect, m_connectTimeoutMs);
    }
}
