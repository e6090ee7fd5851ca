// The process-wide state of the library: one evaluator with its
// dictionaries and error log, one data source, the result buffers, the
// report slots, the job tables and the remote client pool. Built by
// calvex_init (run when the library is loaded) and torn down by
// calvex_cleanup (run when it is unloaded).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "calvex/jobs.h"
#include "core/text/cstring.h"
#include "platform/kernel/windef.h"

class CDataSource;
class CDatabase;
class CErrorLog;
class CEvaluate;
class CTDMClient;
class CVariableDict;

// The context of the host's entry points when they name none.
constexpr const char* kCalvexContext = "CALVEX_DLL_CONTEXT";

// Number of report slots.
constexpr int32_t kReportSlotCount = 1000;

// A pooled data-management client and the branch it was made for.
struct CRemotePoolEntry {
    CString branch;
    CTDMClient* client = nullptr;
};

struct CCalvexState {
    bool ready = false;  // calvex_init succeeded
    void* module = nullptr;
    CEvaluate* evaluator = nullptr;
    CVariableDict* globals = nullptr;
    CErrorLog* errorLog = nullptr;
    CDataSource* dataSource = nullptr;
    CDatabase* database = nullptr;   // the data source's, never replaced
    void* hostConnection = nullptr;  // the host's ODBC handle
    HANDLE stopEvent = nullptr;
    // Set by kz_exchangeservice_terminate, never reset: the mail clients of
    // the server threads end the read or write under way.
    std::atomic<bool> mailTerminated{false};
    CString connectString;  // guarded by lock
    bool hasConnectString = false;
    CString lastSqlError;
    void* reports[kReportSlotCount] = {};
    CJobTables jobs;
    int32_t pop3FilterCount = 0;  // filled records of CalvexPop3Filters(); guarded by lock
    std::vector<CRemotePoolEntry> remoteClients;
    // Guards the connect string, the branch server list and the job tables.
    std::recursive_mutex lock;
    // Redirection of the evaluator's progress and wait windows (set on the
    // host's thread, read by report runs too).
    std::atomic<HWND> progressWindow{nullptr};
    std::atomic<uint32_t> progressOpen{0}, progressStep{0}, progressClose{0};
    std::atomic<HWND> waitWindow{nullptr};
    std::atomic<uint32_t> waitShow{0}, waitSecond{0}, waitClose{0};
};

CCalvexState& Calvex();

// The evaluator when the library is ready, else null.
CEvaluate* CalvexEvaluator();

// Writes "Не реализовано: <name>" into calvex_str and stderr: the answer of
// an export that is not built yet.
void CalvexNotBuilt(const char* name);
