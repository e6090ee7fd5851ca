/*
 * Copies a device's data into a job, opens that job's own connection and runs the requested
 * download steps on a worker thread. The constructor takes the copies, Start connects and launches
 * Run, and Run calls the steps in a fixed order, storing the result before it signals the
 * completion. The steps share one evaluator, one connection and one set of parameters, so
 * variables and table names set by one step are seen by the next. Profile scripts go through
 * RunProfileAction or RunStartAction, where a missing script counts as success.
 */
#include "service/download/eqjob.h"

#include "core/base/process.h"
#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/text/alloc.h"
#include "core/text/textutil.h"
#include "core/value/evalvalue.h"
#include "core/value/fieldtype.h"
#include "service/download/eqdownloader.h"
#include "service/equipment/eqdevice.h"
#include "service/equipment/eqprofiles.h"
#include "service/host/scriptrun.h"

namespace {

// A text value as an expression-language literal between apostrophes.
CString Quoted(const char* text)
{
    return "'" + QuoteExpressionString(text, '\'') + "'";
}

// Word n (1-based) of a list: runs of letters, digits and # . @ _.
CString ListWord(const char* text, int n)
{
    // A list that has run out of words gives an empty string, which BuildFrTable uses as its end
    // mark. The text is copied into out before the word's buffer is given up by the resize to zero
    // bytes.
    char* word = GetWordText(text, nullptr, n);
    const CString out = word ? word : "";
    MemRealloc(word, 0, false);
    return out;
}

}  // namespace

CEQProcessDL::CEQProcessDL(const char* connect, const EQDeviceEntry* entry, CEQProfileScripts* profiles,
                           const EQDownloadJobParams* params, const char* logFileName, EQDownloadSteps* steps)
    : m_profiles(profiles),
      m_steps(steps)
{
    m_connect = connect ? connect : "";
    m_logFileName = logFileName ? logFileName : "";
    // The texts are copied, but the completion is only borrowed from the entry: it must live as
    // long as the job may still signal it.
    if (entry) {
        m_device.code = entry->code;
        m_device.name = entry->name;
        m_device.type = entry->type;
        m_device.frList = entry->frList;
        m_device.warehouse = entry->warehouse;
        m_device.externalCode = entry->externalCode;
        m_device.firm = entry->firm;
        m_device.inputFolder = entry->inputFolder;
        m_device.flagFilePath = entry->flagFilePath;
        m_device.profile = entry->profile;
        m_device.exchangeServiceOut = entry->exchangeServiceOut;
        m_device.email = entry->email;
        m_completion = entry->completion.get();
    }
    // Device code 12 gives both variables the value '12'. The code is quoted as a string literal,
    // so an apostrophe in it cannot end the literal early.
    const CString code = Quoted(m_device.code);
    m_deviceContext = "equipment\t= " + code + "; КОДОБОРУДОВАНИЯ = " + code + ";";
    if (params)
        m_params = *params;
    // The completion may already be set when only the parameters are missing, so Start can still
    // release whoever waits for it.
    m_ready = entry && params;
}

CEQProcessDL::~CEQProcessDL()
{
    // The thread is stopped first because Run works with the evaluator, the log and the
    // connection. The links are then cut because the members are destroyed in reverse order: the
    // log goes before the evaluator that points to it.
    Stop(true);
    m_evaluator.SetErrorLog(nullptr);
    m_evaluator.m_database = nullptr;
    m_errorLog.SetDatabase(nullptr);
}

void CEQProcessDL::CancelWork()
{
    m_evaluator.RequestStop();
    CBaseProcessing::CancelWork();
}

bool CEQProcessDL::Start()
{
    if (!m_ready) {
        if (m_completion)
            m_completion->Signal();
        return false;
    }
    // A repeated start drops the earlier connection. The pointer is cleared so that a blank
    // connect string or a failed open leaves it null, which the test below relies on.
    delete m_database;
    m_database = nullptr;
    if (!IsBlankText(m_connect)) {
        auto* db = new CDatabase();
        if (db->OpenEx(m_connect))
            m_database = db;
        else
            delete db;
    }
    // Evaluator and log get the connection before the thread exists, since Run may use both at
    // once.
    m_evaluator.m_database = m_database;
    m_errorLog.SetDatabase(m_database);
    m_errorLog.SetLogFileName(m_logFileName);
    m_evaluator.SetErrorLog(&m_errorLog);
    // The thread is started only when there is a connection. The return value stays true if either
    // fails: the caller learns of it from the signalled completion and from GetResult, which is 0
    // for a job that has not run.
    if (!m_database || CBaseThread::Start() == 0) {
        if (m_completion)
            m_completion->Signal();
    }
    return true;
}

DWORD CEQProcessDL::Run()
{
    bool ok = true;
    // Everything is caught here, so an exception in a step becomes result 0 and the completion is
    // still signalled.
    try {
        const auto& flags = m_params.flags;
        // The type is compared without regard to case. A scale ignores the flags and also skips
        // the device variables and the two start scripts.
        if (m_device.type.CompareNoCase("ВЕСЫ") == 0) {
            ok = m_steps && m_steps->DownloadScales(*this);
        } else if (flags[kFlagGoods] || flags[kFlagCards] || flags[kFlagClients] || flags[kFlagDiscounts] ||
                   flags[kFlagCashiers]) {
            // Loaded ahead of the start scripts so that these can read the device's columns. A
            // missing device row does not stop the job.
            LoadDeviceVariables();
            ok = RunInitScript() && RunPrepareScript();
            // The first step that returns false keeps all later ones from running. With goods and
            // cards both requested, a failed goods step means the cards are not sent. A job with
            // no flag set does nothing and ends with result 1.
            if (ok && flags[kFlagGoods])
                ok = m_steps && m_steps->DownloadGoods(*this);
            if (ok && flags[kFlagCards])
                ok = DownloadDiscounts(1);
            if (ok && flags[kFlagClients])
                ok = DownloadDiscounts(2);
            if (ok && flags[kFlagDiscounts])
                ok = DownloadDiscounts(3);
            if (ok && flags[kFlagCashiers])
                ok = DownloadCashiers();
        }
    } catch (...) {
        ok = false;
    }
    m_result = ok ? 1 : 0;
    // The result is stored before the signal, so a waiter that wakes up reads the final value.
    if (m_completion)
        m_completion->Signal();
    return static_cast<DWORD>(m_result);
}

bool CEQProcessDL::LoadDeviceVariables()
{
    CRecordset rs(m_database);
    if (!rs.Open("SELECT * FROM sprequipment WHERE code = '" + SqlLiteralText(m_device.code) + "'") || rs.IsEOF())
        return false;
    for (int32_t i = 0; i < rs.GetColumnCount(); ++i) {
        const CColumnInfo* info = rs.GetColumnInfo(i);
        if (!info)
            continue;
        CEvalValue value;
        // The column is addressed by its position, not by name. One that cannot be read is
        // skipped, and a variable of that name keeps what it had.
        if (!rs.GetFieldValue(nullptr, &value, FIELD_EVALVALUE, nullptr, i))
            continue;
        m_evaluator.SetVariable(info->name.Upper(), &value);
    }
    return true;
}

CString CEQProcessDL::ActionError(const EQActionResult& result) const
{
    if (IsBlankText(result.errorText))
        return "нет описания ошибки для ККМ " + m_device.name;
    return result.errorText;
}

bool CEQProcessDL::RunStartAction(int32_t action, const char* prefix)
{
    if (!m_profiles || !m_profiles->HasScript(Profile(), action))
        return true;
    EQActionResult result;
    m_profiles->RunActionBool(&m_evaluator, Profile(), action, DeviceContext(), &result, kEQActionRegisterErrorText);
    if (result.error)
        return LogError(CString(prefix) + ActionError(result));
    return true;
}

bool CEQProcessDL::RunInitScript()
{
    return RunStartAction(kEQActionInit, "Ошибка. Скрипт инициализации ККМ: ");
}

bool CEQProcessDL::RunPrepareScript()
{
    return RunStartAction(kEQActionPrepare, "Ошибка. Скрипт подготовки к выгрузке данных в ККМ: ");
}

bool CEQProcessDL::RunProfileAction(int32_t action, int32_t errorTextAction)
{
    // The job may have no profiles at all; each action then counts as done, and the steps go on
    // with their own SQL.
    if (!m_profiles)
        return true;
    // An action without a script runs nothing and reports no error.
    EQActionResult result;
    m_profiles->RunActionBool(&m_evaluator, Profile(), action, DeviceContext(), &result, errorTextAction);
    if (!result.error)
        return true;
    // The action's name is looked up only after a failure, as it serves the log text alone. If the
    // lookup fails or gives a blank, the default name stays.
    CString name = "без имени";
    CRecordset rs(m_database);
    CString read;
    if (ReadOneValue(rs, "SELECT dbo.fn_actionname( " + IntToString(action) + ")", &read, FIELD_TEXT) ==
            OneValue::Read &&
        !IsBlankText(read))
        name = TrimmedText(read);
    return LogError("Ошибка. Обработка '" + name + "': " + ActionError(result));
}

bool CEQProcessDL::BuildFrTable()
{
    const CString name = MakeUniqueName("#");
    // The name goes into the job's own copy of the parameters, where the step contexts pick it up.
    // Each call makes a new table and replaces the name, so the steps of one job do not share
    // rows.
    m_params.tables[kJobFrList] = name;
    auto run = [&](const CString& sql) {
        if (m_database && m_database->ExecuteSQL(sql))
            return true;
        return LogError(CDatabase::GetLastErrorText(m_database));
    };
    if (!run("CREATE TABLE " + name + "( fr_code char( 10 ), firm char( 7 ) )"))
        return false;
    bool any = false;
    // The list holds pairs of code and firm. For "101 A 102 B", n = 1 stores 101 with A, n = 3
    // stores 102 with B, and n = 5 finds no word and ends the loop. A last code without a firm
    // gets an empty one.
    for (int n = 1;; n += 2) {
        const CString code = ListWord(m_device.frList, n);
        if (IsBlankText(code))
            break;
        if (!run("INSERT INTO " + name + " ( fr_code, firm ) VALUES ( '" + SqlEscapeText(code) + "', '" +
                 SqlEscapeText(ListWord(m_device.frList, n + 1)) + "' )"))
            return false;
        any = true;
    }
    // With no pair in the list, the table still gets one row: the external code, or 0 if that is
    // blank, with the device's own firm.
    if (!any) {
        const CString code = IsBlankText(m_device.externalCode) ? CString("0") : m_device.externalCode;
        if (!run("INSERT INTO " + name + " ( fr_code, firm ) VALUES ( '" + SqlEscapeText(code) + "', '" +
                 SqlEscapeText(m_device.firm) + "' )"))
            return false;
    }
    return run("UPDATE " + name + " SET fr_code= '0' WHERE fr_code = ''");
}
