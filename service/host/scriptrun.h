// Scripts the service runs on threads of its own: one run of a text with
// a stop request that ends it as a failure, the evaluator's error text, and
// the list of running scripts that a stopping worker asks to end.
#pragma once

#include <mutex>
#include <set>

#include "core/text/cstring.h"

class CDatabase;
class CEvaluate;
class CEvalValue;
class CRecordset;

// How a text is compiled: for this run only, or kept by the evaluator for
// the next runs of the same text (CEvaluate::EvaluateKept).
enum class ScriptCompile { Once, Kept };

// Evaluates the text; false when it failed to compile or run. A stop
// request ends the run as a failure with *stopped set.
bool RunServiceScript(CEvaluate& evaluator, const char* text, CEvalValue* result, bool* stopped,
                      ScriptCompile compile = ScriptCompile::Once);

// The text without blanks at either end (values read from tables).
CString TrimmedText(const CString& text);

// The description of the evaluator's last error ("" when there is none).
CString ScriptErrorText(CEvaluate& evaluator);

// What a one-value query read.
enum class OneValue { Read, NoRow, Failed };
// Runs the query on the record set and reads the first column of its
// first row into the target (a field type of core/value/fieldtype.h).
OneValue ReadOneValue(CRecordset& recordset, const char* sql, void* target, int32_t fieldType);

// Evaluators running on worker threads, each with its connection: a stop
// sets their stop requests and cancels their statements. An evaluator added
// after StopAll is stopped at once.
class CRunningScripts {
public:
    void Add(CEvaluate* evaluator, CDatabase* database);
    void Remove(CEvaluate* evaluator);
    void StopAll();
    // Lets scripts run again (a worker started anew).
    void Reset();
    bool IsStopping() const;

private:
    mutable std::mutex m_lock;
    std::set<std::pair<CEvaluate*, CDatabase*>> m_running;
    bool m_stopping = false;
};
