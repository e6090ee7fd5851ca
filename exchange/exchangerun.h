// What the unloader and the loader of exchange packages share: the job's
// progress targets and the messages posted to its owner window and
// callback, the result code, the exchange log table, and the one-package
// sender that hands a finished package to delivery.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/base/object.h"
#include "core/text/cstring.h"
#include "platform/kernel/windef.h"

class CDatabase;
class CDBHelpers;
class CEvaluate;

// Called after every posted progress message with the job id, the message,
// the six progress targets and the integer the job set.
using ExchangeProgressCallback = void (*)(int jobId, UINT message, int* objectCount, int* currentObject,
                                          int* currentCount, int* currentLine, CString* messageTarget,
                                          int* resultTarget, intptr_t integer);

// The one-package sender: sends a packed package to a branch through the
// branch's outgoing services; true when sent (or when the branch names no
// service). Arguments: branch, file, allow-mail flag, connection, owner
// window, callback, its integer, the current-count, current-line, message
// and result targets, job id.
using ExchangePackageSender = bool (*)(const char* branch, const char* fileName, bool allowMail, CDatabase* database,
                                       HWND owner, ExchangeProgressCallback callback, intptr_t integer,
                                       int* currentCount, int* currentLine, CString* message, int* result, int jobId);
// Installs the sender (null: the built-in one, DeliverOutgoingPackage of
// packagedelivery.h, which writes its failure text to errorlog as E304).
void SetExchangePackageSender(ExchangePackageSender sender);
bool SendExchangePackage(const char* branch, const char* fileName, bool allowMail, CDatabase* database, HWND owner,
                         ExchangeProgressCallback callback, intptr_t integer, int* currentCount, int* currentLine,
                         CString* message, int* result, int jobId);

// Pauses of the exchange (after closing a file, between attempts to open
// the unpacked file) in milliseconds; tests shorten them.
struct ExchangePauses {
    int afterClose = 500;
    int openRetry = 100;
    int openAttempts = 100;
};
ExchangePauses& ExchangePauseSettings();
void ExchangePause(int milliseconds);

// Table names an exchange log table may have: letters, digits, '_', '#'
// and '.'.
bool IsExchangeLogTableName(const char* name);

// Current local date and time as the exchange writes it into texts.
CString ExchangeNow();

class CExchangeRun : public CObject {
    CG_DECLARE_DYNAMIC(CExchangeRun)

public:
    CExchangeRun(CDatabase* database, int jobId);
    CExchangeRun(const CExchangeRun&) = delete;
    CExchangeRun& operator=(const CExchangeRun&) = delete;
    ~CExchangeRun() override;

    void SetProgressTargets(int* objectCount, int* currentObject, int* currentCount, int* currentLine, CString* message,
                            int* result);
    void SetEvaluator(CEvaluate* evaluator) { m_evaluator = evaluator; }
    void SetOwnerWindow(HWND owner) { m_owner = owner; }
    void SetProgressCallback(ExchangeProgressCallback callback, intptr_t integer)
    {
        m_callback = callback;
        m_integer = integer;
    }
    // The exchange log table; a name that is not an identifier is kept
    // aside and refused (-4) when a run starts.
    void SetLogTable(const char* name);

    void PostProgress(UINT message, WPARAM wParam);
    void SetMessage(const char* text);
    void SetObjectCount(int n);
    void SetCurrentObject(int n);
    void SetCurrentCount(int n);
    void SetCurrentLine(int n);
    void StoreResult(int code);
    // An operating system error (errno text appended) as the run's -5.
    bool LogOsError(const char* text, int osError);

    int GetResult() const { return m_result; }
    const CString& GetMessage() const { return m_message; }
    const CString& GetLogFileName() const { return m_logFileName; }
    CDatabase* GetDatabase() const { return m_database; }
    CDBHelpers* GetHelpers() const { return m_helpers; }

protected:
    // One entry: errorlog (through the connection when given, and the log
    // file when named) and the exchange log row when a table is set. An
    // empty sqlText leaves the sqlText column out of the row.
    void WriteEntry(CDatabase* database, const char* code, const char* errorText, const char* message, bool error,
                    const char* sqlText, bool withSqlText, const char* rowMessage);
    // False (and the name cleared) when the log table given was refused.
    bool LogTableAccepted() const { return m_badLogTable.IsEmpty(); }
    const CString& RefusedLogTable() const { return m_badLogTable; }
    CString OsErrorText(const char* text, int osError) const;
    // An error entry (E304) that ends the run with `code`: the log line
    // reads "<time>. Ошибка: <logText>", the exchange log row holds
    // rowMessage and the run's message becomes shownMessage. Always false.
    bool RecordError(int code, const char* errorText, const char* logText, const char* sqlText, bool withSqlText,
                     const char* rowMessage, const char* shownMessage);

    CDatabase* m_database = nullptr;
    CDBHelpers* m_helpers = nullptr;
    CEvaluate* m_evaluator = nullptr;
    std::atomic<HWND> m_owner{nullptr};  // a host may set it while the run goes
    int m_jobId = 0;
    ExchangeProgressCallback m_callback = nullptr;
    intptr_t m_integer = 0;
    int m_result = 0;
    CString m_message;
    CString m_logFileName;
    CString m_logTable;
    CString m_badLogTable;

    int* m_objectCount = nullptr;
    int* m_currentObject = nullptr;
    int* m_currentCount = nullptr;
    int* m_currentLine = nullptr;
    CString* m_messageTarget = nullptr;
    int* m_resultTarget = nullptr;
};
