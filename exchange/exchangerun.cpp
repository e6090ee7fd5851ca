/*
 * Reports the progress and outcome of an exchange run to whoever started it. The progress setters
 * store a value through the caller's pointer, when there is one, and only then notify the owner
 * window and the callback, so a receiver already finds the new value. Errors go through
 * RecordError, which writes the log entry first, then the message and the result code. Finished
 * packages leave through a replaceable sender shared by the whole process. Targets and log table
 * should be set before a run starts, because earlier notifications do not reach them.
 */
#include "exchange/exchangerun.h"

#include <atomic>
#include <chrono>
#include <string>
#include <system_error>
#include <thread>

#include "core/logs/errorlog.h"
#include "core/odbc/database.h"
#include "core/text/datetime.h"
#include "exchange/dbhelpers.h"
#include "exchange/package.h"
#include "exchange/packagedelivery.h"
#include "exchange/progress.h"

CG_IMPLEMENT_DYNAMIC(CExchangeRun, CObject)

namespace {

// Null stands for the built-in sender. Atomic, so that one thread may install a sender while
// another sends.
std::atomic<ExchangePackageSender> g_sender{nullptr};

// The built-in sender: the branch's outgoing delivery service. A failure
// is written to errorlog (E304) with the delivery's own text.
bool DeliverByService(const char* branch, const char* fileName, bool allowMail, CDatabase* database, HWND owner,
                      ExchangeProgressCallback callback, intptr_t integer, int* currentCount, int* currentLine,
                      CString* /*message*/, int* result, int jobId)
{
    // The caller's message target is not written here; the failure text goes to the log alone.
    CString said;
    if (DeliverOutgoingPackage(branch, fileName, allowMail, database, owner, callback, integer, currentCount,
                               currentLine, &said, result, jobId))
        return true;
    // A delivery can fail without giving a text, and the log entry still needs one.
    if (said.IsEmpty())
        said = "Пакет не отправлен.";
    const CString line = ExchangeNow() + ". Ошибка: " + said + " " + (fileName ? fileName : "");
    WriteErrorLog(database && database->IsOpen() ? database : nullptr, nullptr, said, kExchangeLogModule, line, "E304");
    return false;
}

}  // namespace

void SetExchangePackageSender(ExchangePackageSender sender)
{
    g_sender.store(sender);
}

bool SendExchangePackage(const char* branch, const char* fileName, bool allowMail, CDatabase* database, HWND owner,
                         ExchangeProgressCallback callback, intptr_t integer, int* currentCount, int* currentLine,
                         CString* message, int* result, int jobId)
{
    // Loaded once into a local, so a sender replaced meanwhile cannot change between the test and
    // the call.
    ExchangePackageSender sender = g_sender.load();
    if (!sender)
        sender = DeliverByService;
    return sender(branch, fileName, allowMail, database, owner, callback, integer, currentCount, currentLine, message,
                  result, jobId);
}

ExchangePauses& ExchangePauseSettings()
{
    // One instance for the process, returned by reference: a changed pause applies to every later
    // run.
    static ExchangePauses pauses;
    return pauses;
}

void ExchangePause(int milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool IsExchangeLogTableName(const char* name)
{
    if (!name || !*name)
        return false;
    // The name goes unquoted into an INSERT, so blanks, quotes and semicolons must be refused:
    // "dbo.exlog" and "#tmp" pass, "my log" does not. Explicit ranges keep the test independent of
    // the locale.
    for (const char* p = name; *p; ++p) {
        const char c = *p;
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '#' ||
              c == '.'))
            return false;
    }
    return true;
}

CString ExchangeNow()
{
    const CDateTime now(false);
    return DateTimeToString(now.date, now.time, 0, '.');
}

CExchangeRun::CExchangeRun(CDatabase* database, int jobId) : m_database(database), m_jobId(jobId)
{
    // Without a database the helpers stay null. They are owned and deleted here, while the
    // connection remains the caller's.
    if (database)
        m_helpers = new CDBHelpers(database);
}

CExchangeRun::~CExchangeRun()
{
    delete m_helpers;
}

void CExchangeRun::SetProgressTargets(int* objectCount, int* currentObject, int* currentCount, int* currentLine,
                                      CString* message, int* result)
{
    // Only the pointers are kept, so the variables must outlive the run; null simply switches a
    // target off.
    m_objectCount = objectCount;
    m_currentObject = currentObject;
    m_currentCount = currentCount;
    m_currentLine = currentLine;
    m_messageTarget = message;
    m_resultTarget = result;
}

void CExchangeRun::SetLogTable(const char* name)
{
    // Clearing both first leaves at most one of them set. A null or empty name leaves neither,
    // which means no log table and no refusal.
    m_logTable.Empty();
    m_badLogTable.Empty();
    if (!name || !*name)
        return;
    if (IsExchangeLogTableName(name))
        m_logTable = name;
    else
        m_badLogTable = name;
}

void CExchangeRun::PostProgress(UINT message, WPARAM wParam)
{
    // The "::" selects the free function; without it the member would be found.
    if (m_owner)
        ::PostProgress(m_owner, message, wParam, static_cast<LPARAM>(m_jobId));
    // The callback is not given wParam, so it can read the new value only through the targets.
    if (m_callback)
        m_callback(m_jobId, message, m_objectCount, m_currentObject, m_currentCount, m_currentLine, m_messageTarget,
                   m_resultTarget, m_integer);
}

void CExchangeRun::SetMessage(const char* text)
{
    m_message = text ? text : "";
    if (m_messageTarget)
        *m_messageTarget = m_message;
    PostProgress(kMsgTextChanged, 0);
}

void CExchangeRun::SetObjectCount(int n)
{
    if (m_objectCount)
        *m_objectCount = n;
    PostProgress(kMsgObjectCount, static_cast<WPARAM>(n));
}

void CExchangeRun::SetCurrentObject(int n)
{
    if (m_currentObject)
        *m_currentObject = n;
    PostProgress(kMsgCurrentObject, static_cast<WPARAM>(n));
}

void CExchangeRun::SetCurrentCount(int n)
{
    if (m_currentCount)
        *m_currentCount = n;
    PostProgress(kMsgCurrentCount, static_cast<WPARAM>(n));
}

void CExchangeRun::SetCurrentLine(int n)
{
    if (m_currentLine)
        *m_currentLine = n;
    PostProgress(kMsgCurrentLine, static_cast<WPARAM>(n));
}

void CExchangeRun::StoreResult(int code)
{
    // Kept in the run as well, so GetResult works without a target.
    m_result = code;
    if (m_resultTarget)
        *m_resultTarget = code;
    PostProgress(kMsgResult, static_cast<WPARAM>(code));
}

void CExchangeRun::WriteEntry(CDatabase* database, const char* code, const char* errorText, const char* message,
                              bool error, const char* sqlText, bool withSqlText, const char* rowMessage)
{
    // With no open connection the errorlog entry is still written, but the exchange log row is
    // skipped.
    CDatabase* db = database && database->IsOpen() ? database : nullptr;
    WriteErrorLog(db, m_logFileName.IsEmpty() ? nullptr : m_logFileName.GetText(), errorText, kExchangeLogModule,
                  message, code);
    if (!db || m_logTable.IsEmpty())
        return;
    CString sql = "INSERT INTO " + m_logTable;
    sql += withSqlText ? " (exchangenumber, f_error, sqlText, message)" : " (exchangenumber, f_error, message)";
    sql += " VALUES (" + CString(std::to_string(m_jobId).c_str()) + ", " + (error ? "1" : "0") + ", '";
    // The flag decides on the column, not an empty sqlText. The quote opened above is closed here
    // or by the last append: job 7 with an error and a statement gives VALUES (7, 1, 'statement',
    // 'message').
    if (withSqlText)
        sql += SqlEscapeText(sqlText) + "', '";
    sql += SqlEscapeText(rowMessage, 250) + "')";
    db->ExecuteSQL(sql);
}

CString CExchangeRun::OsErrorText(const char* text, int osError) const
{
    CString out = text ? text : "";
    // Code 0 adds nothing. Otherwise the code and system text follow directly, so the caller's
    // text must bring its own separator.
    if (osError != 0) {
        const std::string system = std::system_category().message(osError);
        if (!system.empty())
            out += CString("Код ошибки: ") + std::to_string(osError).c_str() + " '" + system.c_str() + "'";
    }
    return out;
}

bool CExchangeRun::RecordError(int code, const char* errorText, const char* logText, const char* sqlText,
                               bool withSqlText, const char* rowMessage, const char* shownMessage)
{
    // Set before any notification, so a callback run by SetMessage already sees the code.
    // StoreResult comes last: when the result message arrives, the log entry and the text are in
    // place.
    m_result = code;
    WriteEntry(m_database, "E304", errorText, ExchangeNow() + ". Ошибка: " + logText, true, sqlText, withSqlText,
               rowMessage);
    SetMessage(shownMessage);
    StoreResult(code);
    return false;
}

bool CExchangeRun::LogOsError(const char* text, int osError)
{
    // There is no statement to record, so the same text also fills the sqlText column.
    const CString t = OsErrorText(text, osError);
    return RecordError(-5, t, t, t, true, t, t);
}
