/*
 * Answers each TCP client by running a script kept in the database. Start launches the thread of
 * Run, which hands the accept loop to the base class; that loop calls ConnectionThread on a
 * separate thread for each client. A connection opens its own database connection, reads the
 * script for the port and runs it with the socket number and log file name as variables. Errors
 * there are logged and end just that connection, while m_scripts is shared so that a stop can
 * reach the running scripts.
 */
#include "service/host/dsserver.h"

#include <mutex>

#include "core/logs/errorlog.h"
#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/value/fieldtype.h"
#include "script/evaluate.h"

namespace {

// Connection threads of every port server open their connections one at a
// time.
std::mutex& ConnectLock()
{
    // A function-local static is initialised once even when several threads arrive together, and
    // all servers in the process share it.
    static std::mutex lock;
    return lock;
}

}  // namespace

CDSServer::CDSServer(const char* logFileName, int32_t port, const char* connect, const char* instance)
{
    m_serviceName = "Служба информационного сервера TDS:" + Int64ToString(port) + " ";
    const CString name = TrimmedText(instance ? instance : "");
    if (!name.IsEmpty())
        m_serviceName += "$" + name;
    m_logFileName = logFileName ? logFileName : "";
    m_connect = connect ? connect : "";
    m_port = port;
}

CDSServer::~CDSServer()
{
    // Run and the connection threads use this object's members, so the stop comes before those are
    // destroyed.
    Stop(false);
}

bool CDSServer::Start()
{
    if (m_port < 1) {
        LogMessage("Для службы сервера данных не указан порт доступа. Служба не запущена");
        return false;
    }
    // Reset before the accept thread is started, because its connections add their evaluators to
    // this list.
    m_scripts.Reset();
    LogMessage("Запуск службы");
    if (CBaseThread::Start() != 0)
        LogMessage("Служба запущена.");
    else
        LogMessage("Служба не запущена.");
    return true;
}

int CDSServer::Stop(bool force)
{
    // The accept loop sees the request within a poll step and ends the
    // connections before it returns.
    return CBaseProcessing::Stop(force);
}

DWORD CDSServer::Run()
{
    return Serve([this](SOCKET socket, const std::string&) { ConnectionThread(socket); }, "DSPORTS");
}

CString CDSServer::ScriptQuery() const
{
    return "SELECT action_script\t\tFROM speceqprofiles spec\t\tINNER JOIN spreqprofiles spr ON spec.code = "
           "spr.code\t\tWHERE spr.type = 'ДСЕРВЕР' AND port = " +
           Int64ToString(m_port) + "\t\tORDER BY spr.code";
}

void CDSServer::LogConnectionError(CDatabase* database, const CString& text)
{
    const CString line = LogTimeStamp() + " " + m_serviceName + " Ошибка: " + text;
    WriteErrorLog(database, m_logFileName, "", m_serviceName, line, "E204");
}

void CDSServer::ConnectionThread(SOCKET socket)
{
    CDatabase* db = nullptr;
    {
        // The lock covers only the connecting. The script runs after its release, so a long one
        // does not hold up other clients.
        std::lock_guard<std::mutex> guard(ConnectLock());
        db = ConnectDatabase(m_serviceName, m_logFileName, m_connect, m_connectTimeoutMs);
    }
    if (!db)
        return;
    const CString sql = ScriptQuery();
    CString script;
    {
        // The recordset ends with this block, before the script uses the same connection.
        CRecordset rs(db);
        switch (ReadOneValue(rs, sql, &script, FIELD_TEXT)) {
        case OneValue::Read: break;
        case OneValue::Failed: LogConnectionError(db, rs.GetErrorText() + " " + sql); break;
        case OneValue::NoRow:
            // Nothing would answer the client: it is closed without a byte.
            LogConnectionError(db,
                               "Для порта " + Int64ToString(m_port) + " не найден сценарий профиля 'ДСЕРВЕР': " + sql);
            break;
        }
    }
    if (!script.IsEmpty()) {
        CEvaluate evaluator;
        evaluator.m_database = db;
        m_scripts.Add(&evaluator, db);
        evaluator.SetVariableInt("__СОКЕТ", socket);
        evaluator.SetVariableInt("__SOCKET", socket);
        evaluator.SetVariableText("__LOGFILE", m_logFileName);
        evaluator.SetVariableText("__ФАЙЛЖУРНАЛА", m_logFileName);
        CEvalValue result;
        bool stopped = false;
        const bool ok = RunServiceScript(evaluator, script, &result, &stopped);
        // Removed while the evaluator still exists, since the list holds its address.
        m_scripts.Remove(&evaluator);
        // A script ended by a stop request is not reported as an error.
        if (!ok && !stopped)
            LogConnectionError(db, ScriptErrorText(evaluator));
    }
    // Deleted last: the recordset and the evaluator that used the connection are gone by now.
    delete db;
}
