// Worker threads. CBaseThread is one thread with a stop event and a start
// and stop protocol; CBaseProcessing adds an owned database connection
// opened with a time limit, and log lines in the system's log-file format.
//
// Stopping is cooperative: the stop event is signalled, a statement running
// on the worker's connection is cancelled, and the thread is joined. No
// thread is ever killed, so a body must return once the stop event fires.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/text/cstring.h"
#include "platform/kernel/windef.h"

class CDatabase;

class CBaseThread {
public:
    // How long Stop waits before it cancels the worker's work again.
    static constexpr DWORD kStopWaitMs = 500;

    CBaseThread();
    // Stops the thread (signal, cancel, join) before the object goes away.
    // A derived worker must stop its thread in its own destructor, before
    // its members go; here only the base is left. On the worker's own
    // thread (a worker deleting itself) nothing is joined and the thread
    // handle is left to the derived class.
    virtual ~CBaseThread();
    CBaseThread(const CBaseThread&) = delete;
    CBaseThread& operator=(const CBaseThread&) = delete;

    // Stops a recorded thread first (with force), then starts a new thread
    // running Run. Returns the new thread's id (0 when it cannot start).
    DWORD Start();
    // -1 when no thread is recorded or when called from the worker itself;
    // otherwise signals the stop event, cancels the running work, waits for
    // the thread to end and forgets it: 1. With force, the work is cancelled
    // again every kStopWaitMs while the thread has not ended.
    virtual int Stop(bool force);
    // The thread body.
    virtual DWORD Run() = 0;
    // Asks the running work to give up (a statement in progress, a blocking
    // read). Called by Stop from the owner's thread; nothing here.
    virtual void CancelWork() {}

    // The start routine of the thread: runs the object's Run.
    static DWORD ThreadProc(LPVOID object);

    // For the body: waits up to ms for a stop request; true when stopping.
    bool WaitForStop(DWORD ms);
    bool IsStopRequested() const { return m_stopRequested.load(); }
    HANDLE GetStopEvent() const { return m_stopEvent; }
    HANDLE GetThreadHandle() const { return m_thread; }
    DWORD GetThreadId() const { return m_threadId; }

private:
    HANDLE m_stopEvent = nullptr;  // auto-reset
    HANDLE m_thread = nullptr;
    DWORD m_threadId = 0;
    std::atomic<bool> m_stopRequested{false};
};

// The time limit of a background connect.
constexpr DWORD kConnectTimeoutMs = 20000;

// Opens a new connection on a connect thread and waits up to timeoutMs for
// it; the ODBC login timeout is set to the same limit as the first guard.
// A connect that takes longer is abandoned: the connect thread is left to
// finish and then frees its own connection. Failures are logged to the log
// file with code "E204". Returns the open connection (the caller owns it)
// or null, with the reason in *reason when given.
CDatabase* ConnectDatabase(const char* serviceName, const char* logFileName, const char* connect,
                           DWORD timeoutMs = kConnectTimeoutMs, CString* reason = nullptr);

// Runs a statement that must run while the worker stops (a clean-up, a
// job row's end): a stop cancels the worker's statement, and that cancel
// may reach the server after the statement it was meant for has ended and
// end this one instead; Stop with force cancels again every kStopWaitMs.
// So a failure on a connection that still answers is tried again, up to
// tries times in all. False when the last try failed.
bool ExecuteDespiteCancel(CDatabase* database, const char* sql, int tries = 3);

// The current local date and time as the log lines write it: DD.MM.YY hh:mm:ss.
CString LogTimeStamp();

class CBaseProcessing : public CBaseThread {
public:
    CBaseProcessing();
    // Stops the thread, then deletes the owned connection (closing it).
    ~CBaseProcessing() override;

    // "<time> <service> Ошибка: text" to the log file with code "E204";
    // the text becomes the last error text. Returns false.
    bool LogError(const char* text);
    // "<time> <service> Сообщение: text" with code "W204". Returns true.
    bool LogMessage(const char* text);
    // Logs "Код ошибки:<code> <system text>" as an error. Returns false.
    bool LogErrorCode(DWORD code);

    // Replaces the connection in the slot by a new one (logged). The old
    // connection is deleted: whoever was handed the worker's own connection
    // (an evaluator, a cache of scripts, an error log) is told through
    // ConnectionReplaced, on this thread, before Connect returns.
    bool Connect(CDatabase*& slot);
    // Keeps the slot's connection: a probe, and Connect when it fails.
    bool CheckConnection(CDatabase*& slot);
    // CheckConnection of the worker's own connection.
    bool EnsureConnected();
    // Why the last connect of the worker's own connection failed.
    const CString& ConnectErrorText() const { return m_connectError; }
    // Cancels a statement running on the worker's own connection.
    void CancelWork() override;
    // How many times the worker's own connection was replaced.
    uint64_t ConnectionGeneration() const { return m_connectionGeneration; }

    CDatabase* m_database = nullptr;  // owned
    CString m_connect;
    CString m_extra;  // kept for the derived workers
    // Written under m_logLock: workers log from several threads.
    CString m_lastMessage;
    CString m_lastError;
    DWORD m_lastSystemError = 0;
    CString m_logFileName;
    CString m_serviceName;
    DWORD m_connectTimeoutMs = kConnectTimeoutMs;
    CString m_connectError;  // set by Connect of m_database, read by the same thread

    // Copies taken under the lock.
    CString GetLastMessage() const;
    CString GetLastErrorText() const;

protected:
    // Deletes the worker's own connection, for a body that closes it on its
    // way out: under the guard that CancelWork takes, since a stop cancels
    // from the owner's thread while the body ends.
    void CloseConnection();
    // Called by Connect on the worker's thread each time m_database changed
    // (null while the new one is being opened, then the new one or null):
    // a worker re-points what it handed the old connection to, so that no
    // pointer to a deleted connection is kept.
    virtual void ConnectionReplaced() {}

private:
    CString LogLine(const char* kind, const char* text) const;

    uint64_t m_connectionGeneration = 0;

    mutable std::mutex m_logLock;
};
