// CTShedule: the service worker that runs the scheduled jobs of table
// sprschedule. It reads the active jobs, re-reads them every ten seconds
// or so, decides at every tick which are due by their start rule and runs
// each due job's script on a thread of its own, with its own connection and
// evaluator. Every run is a row of jobslist, inserted when it starts and
// completed with its end, result code and result text. A stop asks running
// jobs to end (their scripts' stop requests, their statements cancelled),
// joins them and completes their rows as interrupted; rows that a process
// killed outright left open are completed so when the scheduler starts.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/text/datetime.h"
#include "core/workers/basethread.h"
#include "service/host/scriptrun.h"

class CDatabase;
class CTable;

// One job of the list, matched to its row by code; entries are never
// removed while the scheduler runs, a job no longer read only goes inactive.
struct CSheduleJob {
    CString code;
    CString name;
    CDateTime startDate;
    CDateTime lastStart;
    int32_t startType = 0;            // 0 once, 1 interval or times, 2 weekdays, 3 days of the month
    int32_t interval = 0;             // seconds
    std::atomic<bool> active{false};  // read by the run's thread too
    bool seen = false;
    CString days;   // blanks removed
    CString times;  // blanks removed
    CString script;
    CString connect;
    CString logFileName;
    int32_t runId = 0;

    // Shared with the run's thread.
    std::atomic<bool> running{false};  // the run's connection is open
    std::atomic<bool> finished{true};  // no run, or the run's thread has ended
    std::thread thread;
    CDateTime GetLastEnd() const;
    void SetLastEnd(const CDateTime& end);

private:
    mutable std::mutex m_lock;
    CDateTime m_lastEnd;
};

// What one run of a job works with, copied when it starts.
struct CSheduleRun {
    CString code;
    CString name;
    CString script;
    CString connect;
    CString logFileName;
    int32_t runId = 0;
};

// The result of a run whose script was stopped by the service's stop; the
// scheduler gives it at its start too, to the runs of its service id that
// an earlier process left open (it ended without a stop: killed, or the
// machine went down).
constexpr int32_t kJobInterruptedCode = -1;
constexpr const char* kJobInterruptedText = "прервано при остановке службы";

class CTShedule : public CBaseProcessing {
public:
    CTShedule();
    ~CTShedule() override;

    // The instance name (blank: the default instance) names the service id.
    void SetInstance(const char* instance);
    const CString& GetServiceId() const { return m_serviceId; }
    // Stores the log file name, logs the start and starts the thread; true.
    bool Start(const char* logFileName);
    // Ends the scheduler's thread, then every running job (stop request,
    // statement cancelled, joined; its row completed as interrupted).
    int Stop(bool force) override;
    DWORD Run() override;

    void LoadJobs();
    void CheckJobs();
    // The time rule of one job at the current local time.
    bool IsTimeDue(int index);
    void RunJob(int index);

    std::vector<std::unique_ptr<CSheduleJob>>& Jobs() { return m_jobs; }
    // Tick period in ms (0 before it was read).
    int64_t GetPeriodMs() const { return m_periodMs.load(); }

    // Waiting for the database at start: tries and the pause between them.
    int32_t m_connectTries = 100;
    DWORD m_connectPauseMs = 2000;
    // The job list is read again once the ticks since the last reading
    // exceed this many ms.
    int64_t m_reloadMs = 10000;

    // Completes, as interrupted, the runs of the service id left open; the
    // number of rows it closed (-1 when the statements failed).
    int32_t CloseAbandonedRuns();

private:
    void JobThread(CSheduleJob* job, const CSheduleRun& run);
    // The run's connection: the database may be away (a restart of the
    // server), so a failed connect is tried again after m_connectPauseMs, up
    // to m_connectTries times, unless the scheduler stops. Null when none.
    CDatabase* ConnectRun(const CSheduleRun& run);
    // Writes the run's end into its row; a connection lost meanwhile is
    // replaced (as ConnectRun does) so that the row is not left open.
    void CompleteRun(CDatabase*& db, const CSheduleRun& run, int32_t code, const CString& text);
    // Waits up to ms; false when the scheduler stops meanwhile.
    bool PauseUnlessStopping(DWORD ms) const;
    void StopJobs();
    // Reads one row of the job list query into its entry.
    bool ReadJobRow(CTable& table);

    CString m_serviceId = "TDMSUPLOAD";
    std::vector<std::unique_ptr<CSheduleJob>> m_jobs;
    CRunningScripts m_scripts;
    std::atomic<int64_t> m_periodMs{0};
};

// The due rules at a given moment (the scheduler passes the current local
// time). DayIsListed: start types 2 and 3 against the days list.
bool ScheduleDayIsListed(int32_t startType, const char* days, const CDateTime& now);
// The interval rule, or with no interval the times list: 1 due, 0 not due,
// -1 neither interval nor times (an error of the job).
int ScheduleTimeIsDue(const CSheduleJob& job, const CDateTime& now);
