/*
 * Runs script texts for worker threads and lets another thread end them. A worker enters its
 * evaluator and connection in CRunningScripts, runs texts through RunServiceScript and must take
 * the entry out before either object is destroyed. StopAll also leaves a flag set that stops later
 * entries until Reset. The remaining helpers trim text and read error texts and single values.
 */
#include "service/host/scriptrun.h"

#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/value/fieldtype.h"
#include "script/evaluate.h"
#include "script/unwind.h"

bool RunServiceScript(CEvaluate& evaluator, const char* text, CEvalValue* result, bool* stopped, ScriptCompile compile)
{
    *stopped = false;
    try {
        const bool ok =
            compile == ScriptCompile::Kept ? evaluator.EvaluateKept(text, result) : evaluator.Evaluate(text, result);
        *stopped = evaluator.IsStopRequested();
        // A text that ran to its end under a stop request still counts as failed.
        return ok && !*stopped;
    } catch (const CScriptUnwind&) {
        // A stop request (or a failure thrown towards a TRY that is not
        // there) ends the run.
        *stopped = evaluator.IsStopRequested();
        return false;
    }
}

CString TrimmedText(const CString& text)
{
    CString t = text;
    t.TrimLeft();
    t.TrimRight();
    return t;
}

CString ScriptErrorText(CEvaluate& evaluator)
{
    CEvalValue value;
    CString text;
    if (evaluator.GetVariable("_ERRORDESCRIPTION", &value) && value.IsString())
        text = value.GetText();
    if (text.IsEmpty() || text == "Нет ошибок")
        text = evaluator.m_errors.lastMessage;
    return text;
}

OneValue ReadOneValue(CRecordset& recordset, const char* sql, void* target, int32_t fieldType)
{
    const bool ok = recordset.GetFieldValue(sql, target, fieldType);
    // An error before execution, or one that leaves no columns, is a failed statement; an error
    // after execution with columns present falls through to NoRow.
    if (!recordset.IsExecuted() && !recordset.GetErrorText().IsEmpty())
        return OneValue::Failed;
    if (!ok && !recordset.GetErrorText().IsEmpty() && recordset.GetColumnCount() == 0)
        return OneValue::Failed;
    if (recordset.IsEOF() || !ok)
        return OneValue::NoRow;
    return OneValue::Read;
}

void CRunningScripts::Add(CEvaluate* evaluator, CDatabase* database)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Entry and flag check share one lock with StopAll, so a script that starts during a stop is
    // caught by one or the other.
    m_running.insert({evaluator, database});
    if (m_stopping)
        evaluator->RequestStop();
}

void CRunningScripts::Remove(CEvaluate* evaluator)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_running.begin(); it != m_running.end(); ++it) {
        if (it->first == evaluator) {
            m_running.erase(it);
            return;
        }
    }
}

void CRunningScripts::StopAll()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_stopping = true;
    // The lock is held throughout, so Remove has to wait and its caller cannot destroy an
    // evaluator or connection still in use here.
    for (const auto& [evaluator, database] : m_running) {
        evaluator->RequestStop();
        if (database)
            database->Cancel();
    }
}

void CRunningScripts::Reset()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_stopping = false;
}

bool CRunningScripts::IsStopping() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_stopping;
}
