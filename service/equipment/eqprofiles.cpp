#include "service/equipment/eqprofiles.h"

#include <cstring>

#include "core/logs/errorlog.h"
#include "core/odbc/recordset.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "core/value/fieldtype.h"
#include "core/workers/basethread.h"
#include "script/evaluate.h"
#include "service/host/scriptrun.h"

namespace {

constexpr const char* kControlReset =
    "_ПРОДОЛЖИТЬОБРАБОТКУ= false; _DODEFAULT= false; _ERROR= false; _ОШИБКАВЫПОЛНЕНИЯ= false;";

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

const CString& CEQProfileScripts::GetScript(const char* profile, int32_t action)
{
    const char* code = profile ? profile : "";
    std::unique_lock<std::mutex> guard(m_lock);
    for (const auto& entry : m_entries) {
        if (entry->action == action && entry->profile.CompareNoCase(code) == 0)
            return entry->script;
    }
    bool ok = false;
    std::unique_ptr<EQProfileScriptEntry> entry;
    try {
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
        return m_entries.back()->script;
    }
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
    if (!evaluator)
        return false;
    if (record) {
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
    const char* given = context ? context : "";
    const int givenLength = static_cast<int>(std::strlen(given));
    CString assignments;
    assignments.Reserve(givenLength + 1 + static_cast<int>(std::strlen(kControlReset)));
    assignments.Append(given, givenLength);
    if (!IsBlankText(given))
        assignments += ";";
    assignments += kControlReset;
    bool stopped = false;
    // The context and the script are kept compiled by the evaluator: the
    // goods step runs the same texts for every row.
    RunServiceScript(*evaluator, assignments, nullptr, &stopped, ScriptCompile::Kept);
    if (!stopped && RunServiceScript(*evaluator, script, result, &stopped, ScriptCompile::Kept)) {
        const bool doDefault =
            evaluator->EvaluateVariableBool("_DODEFAULT") || evaluator->EvaluateVariableBool("_ПРОДОЛЖИТЬОБРАБОТКУ");
        const bool error =
            evaluator->EvaluateVariableBool("_ERROR") || evaluator->EvaluateVariableBool("_ОШИБКАВЫПОЛНЕНИЯ");
        if (record) {
            record->doDefault = doDefault;
            record->error = error;
            CString errorScript;
            if (error && errorTextAction != kEQActionNone && GetScriptText(profile, errorTextAction, errorScript))
                record->errorText = evaluator->EvaluateString(errorScript);
        }
        return true;
    }
    // The script failed to run, or the service is stopping.
    if (record) {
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
