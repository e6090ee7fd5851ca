/*
 * Looks up a profile's action script, runs it in the caller's evaluator and turns the outcome into
 * a record and a typed value. RunAction is the centre: it takes the script from the cache, runs
 * the context with the control reset, then the script, and reads the control variables back. The
 * typed variants only supply a starting value and convert what comes out. Jobs on several threads
 * share the script cache under one lock, while the last context text is kept per thread and needs
 * none.
 */
#include "service/equipment/eqprofiles.h"

#include <cstring>
#include <string>

#include "core/logs/errorlog.h"
#include "core/odbc/recordset.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "core/value/fieldtype.h"
#include "core/workers/basethread.h"
#include "script/evaluate.h"
#include "service/host/scriptrun.h"

namespace {

// Variables outlive a single run in the evaluator, so without this reset a flag set by one action
// would be read as the outcome of the next.
constexpr const char* kControlReset =
    "_ПРОДОЛЖИТЬОБРАБОТКУ= false; _DODEFAULT= false; _ERROR= false; _ОШИБКАВЫПОЛНЕНИЯ= false;";

CString MakeContextText(const char* given)
{
    const int givenLength = static_cast<int>(std::strlen(given));
    CString text;
    text.Reserve(givenLength + 1 + static_cast<int>(std::strlen(kControlReset)));
    text.Append(given, givenLength);
    // The separator is added only after a context with content: "A= 1" becomes "A= 1;" followed by
    // the reset. The reset comes last, so the context cannot leave a control variable set.
    if (!IsBlankText(given))
        text += ";";
    text += kControlReset;
    return text;
}

// The context with the control reset after it, as one script text. A job
// runs its actions with the same context again and again (the goods step
// once for every row and action), so each thread keeps the last text it
// made; an action run inside the run of another makes a text of its own.
class ContextText {
public:
    explicit ContextText(const char* given)
    {
        Cache& cache = TheCache();
        // Busy means an outer action on this thread still points at the cached text; refilling the
        // cache would change that text under it.
        if (cache.busy) {
            m_own = MakeContextText(given);
            m_text = &m_own;
            return;
        }
        cache.busy = true;
        m_cache = &cache;
        // A new cache already holds an empty context, so comparing alone would take its unfilled
        // text for the one made for "". The made flag tells the two apart.
        if (!cache.made || cache.context != given) {
            cache.text = MakeContextText(given);
            cache.context = given;
            cache.made = true;
        }
        m_text = &cache.text;
    }
    ~ContextText()
    {
        // A nested object has a null m_cache and leaves the flag alone, since it belongs to the
        // outer one.
        if (m_cache)
            m_cache->busy = false;
    }
    ContextText(const ContextText&) = delete;
    ContextText& operator=(const ContextText&) = delete;

    const CString& Get() const { return *m_text; }

private:
    struct Cache {
        std::string context;
        CString text;
        bool made = false;
        bool busy = false;
    };
    static Cache& TheCache()
    {
        thread_local Cache cache;
        return cache;
    }

    Cache* m_cache = nullptr;
    CString m_own;
    const CString* m_text = nullptr;
};

}  // namespace

CString EQProfileScriptQuery(const char* profile, int32_t action)
{
    return CString("SELECT action_script FROM speceqprofiles\t\t\t\t\t\t\tWHERE code= '") + SqlLiteralText(profile) +
           "' AND\t\t\t action_id= " + IntToString(action);
}

CEQProfileScripts::CEQProfileScripts(CDatabase* database, const char* logFileName)
    : m_database(database),
      m_logFileName(logFileName ? logFileName : "")
{}

CEQProfileScripts::~CEQProfileScripts() = default;

int32_t CEQProfileScripts::GetCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int32_t>(m_entries.size());
}

void CEQProfileScripts::SetDatabase(CDatabase* database)
{
    // Waits for a lookup in progress, so no query is still using the old connection when this
    // returns.
    std::lock_guard<std::mutex> guard(m_lock);
    m_database = database;
}

const CString& CEQProfileScripts::GetScript(const char* profile, int32_t action)
{
    const char* code = profile ? profile : "";
    // Held through the query as well: two jobs asking for the same pair cause one read, and
    // lookups never use the connection at the same time.
    std::unique_lock<std::mutex> guard(m_lock);
    for (const auto& entry : m_entries) {
        if (entry->action == action && entry->profile.CompareNoCase(code) == 0)
            return entry->script;
    }
    bool ok = false;
    std::unique_ptr<EQProfileScriptEntry> entry;
    try {
        // Grows in steps of 32 before the query is made: with no entries 32 are reserved, and with
        // 31 entries in 32 places (32 >= 32) 64 are. A free place is then certain, so the
        // push_back below, outside the try, does not allocate.
        if (m_entries.size() + 1 >= m_entries.capacity())
            m_entries.reserve((m_entries.size() + 1) / 32 * 32 + 32);
        entry = std::make_unique<EQProfileScriptEntry>();
        entry->profile = code;
        entry->action = action;
        if (m_database) {
            CRecordset recordset(m_database);
            CString script;
            const OneValue read = ReadOneValue(recordset, EQProfileScriptQuery(code, action), &script, FIELD_TEXT);
            if (read != OneValue::Failed) {
                // A query that finds no row is still a success: the empty script is cached and the
                // pair is not asked for again.
                if (read == OneValue::Read)
                    entry->script = script;
                ok = true;
            }
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (ok) {
        m_entries.push_back(std::move(entry));
        // The reference points into an entry with its own allocation, so it stays good when the
        // vector grows and moves its pointers.
        return m_entries.back()->script;
    }
    // The log is written without the lock, so other jobs' lookups do not wait for it.
    guard.unlock();
    WriteErrorLog(nullptr, m_logFileName, "", "",
                  LogTimeStamp() + " Ошибка: Не достаточно памяти для чтения текста обработки", "");
    return m_empty;
}

bool CEQProfileScripts::GetScriptText(const char* profile, int32_t action, CString& out)
{
    out = GetScript(profile, action);
    return !IsBlankText(out);
}

bool CEQProfileScripts::HasScript(const char* profile, int32_t action)
{
    return !IsBlankText(GetScript(profile, action));
}

bool CEQProfileScripts::RunAction(CEvaluate* evaluator, const char* profile, int32_t action, const char* context,
                                  CEvalValue* result, EQActionResult* record, int32_t errorTextAction)
{
    // Returns before the record is reset, so the caller's record keeps its former contents.
    if (!evaluator)
        return false;
    if (record) {
        // These values stand when the script is missing or blank: default processing goes ahead
        // and no error is reported.
        record->doDefault = true;
        record->error = false;
        record->found = false;
        record->errorText = "";
    }
    // Entries stay while the cache lives: the text needs no copy.
    const CString& script = GetScript(profile, action);
    if (IsBlankText(script))
        return true;
    if (record)
        record->found = true;
    const ContextText assignments(context ? context : "");
    bool stopped = false;
    // The context and the script are kept compiled by the evaluator: the
    // goods step runs the same texts for every row.
    RunServiceScript(*evaluator, assignments.Get(), nullptr, &stopped, ScriptCompile::Kept);
    // A stop during the context run keeps the script from starting.
    if (!stopped && RunServiceScript(*evaluator, script, result, &stopped, ScriptCompile::Kept)) {
        // Either spelling of a flag is enough. As both were reset to false, a script that sets
        // neither replaces the default processing.
        const bool doDefault =
            evaluator->EvaluateVariableBool("_DODEFAULT") || evaluator->EvaluateVariableBool("_ПРОДОЛЖИТЬОБРАБОТКУ");
        const bool error =
            evaluator->EvaluateVariableBool("_ERROR") || evaluator->EvaluateVariableBool("_ОШИБКАВЫПОЛНЕНИЯ");
        if (record) {
            record->doDefault = doDefault;
            record->error = error;
            if (error && errorTextAction != kEQActionNone) {
                CString errorScript;
                // The error text is itself a script, evaluated in the same evaluator after the
                // failed action, so it can use the variables that action left.
                if (GetScriptText(profile, errorTextAction, errorScript))
                    record->errorText = evaluator->EvaluateString(errorScript);
            }
        }
        return true;
    }
    // The script failed to run, or the service is stopping.
    if (record) {
        // doDefault still holds its initial true on this path, so the error flag has to be looked
        // at as well.
        record->error = true;
        record->errorText = stopped ? CString("прервано при остановке службы") : ScriptErrorText(*evaluator);
    }
    return true;
}

CString CEQProfileScripts::RunActionText(CString& out, CEvaluate* evaluator, const char* profile, int32_t action,
                                         const char* context, EQActionResult* record, int32_t errorTextAction)
{
    CEvalValue value;
    value.SetString("");
    RunAction(evaluator, profile, action, context, &value, record, errorTextAction);
    value.Format(out, 8);
    return out;
}

int32_t CEQProfileScripts::RunActionInt(CEvaluate* evaluator, const char* profile, int32_t action, const char* context,
                                        EQActionResult* record, int32_t errorTextAction)
{
    CEvalValue value;
    value.SetInt(0);
    // A script that yields 0 and a missing script both return 0; the record's found flag tells
    // them apart.
    RunAction(evaluator, profile, action, context, &value, record, errorTextAction);
    return value.GetInt();
}

bool CEQProfileScripts::RunActionBool(CEvaluate* evaluator, const char* profile, int32_t action, const char* context,
                                      EQActionResult* record, int32_t errorTextAction)
{
    CEvalValue value;
    value.SetLogical(0);
    RunAction(evaluator, profile, action, context, &value, record, errorTextAction);
    return value.IsTrue();
}
