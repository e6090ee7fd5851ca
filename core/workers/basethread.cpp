#include "core/workers/basethread.h"

#include <memory>
#include <mutex>

#include "core/logs/errorlog.h"
#include "core/odbc/database.h"
#include "core/text/datetime.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/winerror.h"

namespace {

// Guards the swap of a worker's connection against a Cancel from the
// owner's thread.
std::mutex& ConnectionGuard()
{
    static std::mutex guard;
    return guard;
}

// What a connect thread and its caller share. Whoever lets go of it last
// frees it, so a caller that gave up waiting leaves the connection to the
// connect thread, which frees it when the driver returns.
struct ConnectJob {
    std::unique_ptr<CDatabase> database{new CDatabase};
    CString connect;
    HANDLE succeeded = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE failed = CreateEventA(nullptr, TRUE, FALSE, nullptr);

    ConnectJob() = default;
    ConnectJob(const ConnectJob&) = delete;
    ConnectJob& operator=(const ConnectJob&) = delete;
    ~ConnectJob()
    {
        if (succeeded)
            CloseHandle(succeeded);
        if (failed)
            CloseHandle(failed);
    }
};

DWORD ConnectThreadProc(LPVOID parameter)
{
    std::unique_ptr<std::shared_ptr<ConnectJob>> holder(static_cast<std::shared_ptr<ConnectJob>*>(parameter));
    std::shared_ptr<ConnectJob> job = *holder;
    CReconnectParams params{job->database.get(), job->connect, job->succeeded, job->failed};
    ReconnectThreadProc(&params);
    return 0;
}

}  // namespace

CString LogTimeStamp()
{
    const CDateTime now(false);
    return DateTimeToString(now.date, now.time, 0, '.');
}

// --- CBaseThread ---

CBaseThread::CBaseThread() : m_stopEvent(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}

CBaseThread::~CBaseThread()
{
    Stop(false);
    if (m_stopEvent)
        CloseHandle(m_stopEvent);
}

DWORD CBaseThread::ThreadProc(LPVOID object)
{
    return object ? static_cast<CBaseThread*>(object)->Run() : 0;
}

DWORD CBaseThread::Start()
{
    if (m_thread)
        Stop(true);
    m_stopRequested = false;
    ResetEvent(m_stopEvent);
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, &CBaseThread::ThreadProc, this, CREATE_SUSPENDED, &id);
    if (!thread)
        return 0;
    // Recorded before the body runs, so that Stop from inside it sees it.
    m_thread = thread;
    m_threadId = id;
    ResumeThread(thread);
    return id;
}

int CBaseThread::Stop(bool force)
{
    if (!m_thread || GetCurrentThreadId() == m_threadId)
        return -1;
    m_stopRequested = true;
    SetEvent(m_stopEvent);
    CancelWork();
    while (WaitForSingleObject(m_thread, kStopWaitMs) == WAIT_TIMEOUT) {
        if (force)
            CancelWork();
    }
    CloseHandle(m_thread);
    m_thread = nullptr;
    m_threadId = 0;
    return 1;
}

bool CBaseThread::WaitForStop(DWORD ms)
{
    if (m_stopRequested.load())
        return true;
    WaitForSingleObject(m_stopEvent, ms);
    return m_stopRequested.load();
}

// --- connecting with a time limit ---

CDatabase* ConnectDatabase(const char* serviceName, const char* logFileName, const char* connect, DWORD timeoutMs,
                           CString* reason)
{
    const CString prefix = LogTimeStamp() + " Ошибка: ";
    auto failed = [&](const CString& text) {
        if (reason)
            *reason = text.GetText() + (text.GetText()[0] == ' ');
        WriteErrorLog(nullptr, logFileName, "", serviceName, prefix + text, "E204");
        return nullptr;
    };
    if (!connect || !*connect)
        return failed("Не указана информация для подключения к серверу базы данных");
    auto job = std::make_shared<ConnectJob>();
    if (!job->succeeded || !job->failed)
        return nullptr;
    job->connect = connect;
    // The driver's own login timeout guards the connect first.
    job->database->m_loginTimeout = static_cast<int32_t>((timeoutMs + 999) / 1000);
    auto* parameter = new std::shared_ptr<ConnectJob>(job);
    HANDLE thread = CreateThread(nullptr, 0, &ConnectThreadProc, parameter, 0, nullptr);
    if (!thread) {
        delete parameter;
        return failed(" Ошибка соединения с сервером (" + job->database->GetErrorText() + ")");
    }
    const HANDLE events[2] = {job->succeeded, job->failed};
    const DWORD rc = WaitForMultipleObjects(2, events, FALSE, timeoutMs);
    CDatabase* result = nullptr;
    if (rc == WAIT_OBJECT_0) {
        // The connect thread no longer touches the connection once it has
        // signalled.
        result = job->database.release();
    } else if (rc == WAIT_OBJECT_0 + 1) {
        const CString error = CDatabase::GetLastErrorText(job->database.get());
        job->database.reset();
        failed(" Ошибка соединения с сервером (" + error + ")");
    } else {
        // Abandoned: the connect thread keeps the job alive and frees the
        // connection when the driver returns.
        failed(" Истекло время ожидания ответа от сервера.");
    }
    CloseHandle(thread);
    return result;
}

bool ExecuteDespiteCancel(CDatabase* database, const char* sql, int tries)
{
    if (!database)
        return false;
    for (int i = 1;; ++i) {
        if (database->ExecuteSQL(sql))
            return true;
        if (i >= tries || !database->ExecuteSQL("SELECT 1"))
            return false;
    }
}

// --- CBaseProcessing ---

CBaseProcessing::CBaseProcessing() = default;

CBaseProcessing::~CBaseProcessing()
{
    // The body may still use the connection: end the thread first.
    Stop(true);
    CloseConnection();
}

void CBaseProcessing::CloseConnection()
{
    std::lock_guard<std::mutex> lock(ConnectionGuard());
    delete m_database;
    m_database = nullptr;
}

CString CBaseProcessing::LogLine(const char* kind, const char* text) const
{
    CString line = LogTimeStamp();
    line += " ";
    line += m_serviceName;
    line += kind;
    line += text;
    return line;
}

bool CBaseProcessing::LogError(const char* text)
{
    {
        std::lock_guard<std::mutex> lock(m_logLock);
        m_lastError = text;
    }
    WriteErrorLog(nullptr, m_logFileName, "", m_serviceName, LogLine(" Ошибка: ", text), "E204");
    return false;
}

bool CBaseProcessing::LogMessage(const char* text)
{
    {
        std::lock_guard<std::mutex> lock(m_logLock);
        m_lastMessage = text;
    }
    WriteErrorLog(nullptr, m_logFileName, "", m_serviceName, LogLine(" Сообщение: ", text), "W204");
    return true;
}

bool CBaseProcessing::LogErrorCode(DWORD code)
{
    {
        std::lock_guard<std::mutex> lock(m_logLock);
        m_lastSystemError = code;
    }
    char buffer[1024] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer, sizeof buffer,
                   nullptr);
    CString text("Код ошибки:");
    text += IntToString(static_cast<int>(code));
    text += " ";
    text += buffer;
    return LogError(text);
}

CString CBaseProcessing::GetLastMessage() const
{
    std::lock_guard<std::mutex> lock(m_logLock);
    return m_lastMessage;
}

CString CBaseProcessing::GetLastErrorText() const
{
    std::lock_guard<std::mutex> lock(m_logLock);
    return m_lastError;
}

bool CBaseProcessing::Connect(CDatabase*& slot)
{
    const bool own = &slot == &m_database;
    {
        std::lock_guard<std::mutex> lock(ConnectionGuard());
        delete slot;
        slot = nullptr;
    }
    if (own) {
        ++m_connectionGeneration;
        ConnectionReplaced();
    }
    LogMessage(" Установка соединения с сервером базы данных.");
    // Only the own connection's reason is kept: another slot may be
    // connected by another thread of the worker at the same time.
    CString reason;
    CDatabase* db = ConnectDatabase(m_serviceName, m_logFileName, m_connect, m_connectTimeoutMs, &reason);
    if (own)
        m_connectError = reason;
    {
        std::lock_guard<std::mutex> lock(ConnectionGuard());
        slot = db;
    }
    if (own && db)
        ConnectionReplaced();
    if (!db)
        return false;
    db->ExecuteSQL("SET NOCOUNT ON; SET DATEFIRST 1; SET DATEFORMAT DMY;");
    LogMessage(" Соединение с сервером базы данных установлено.");
    return true;
}

bool CBaseProcessing::CheckConnection(CDatabase*& slot)
{
    // A session that answers is kept. One that does not (the server
    // restarted, the session was ended) is replaced through Connect, which
    // sets the session's options again: a connection reopened in place
    // would read dates in the server's own order.
    if (slot && slot->IsOpen() && slot->ExecuteSQL("SELECT 1"))
        return true;
    return Connect(slot);
}

bool CBaseProcessing::EnsureConnected()
{
    return CheckConnection(m_database);
}

void CBaseProcessing::CancelWork()
{
    std::lock_guard<std::mutex> lock(ConnectionGuard());
    if (m_database && m_database->IsOpen())
        m_database->Cancel();
}
