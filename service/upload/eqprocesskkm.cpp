/*
 * Uploads the transactions of one device on a thread of its own. Start opens the server connection
 * and then the thread; Run parses the fiscal registers and takes the file, ODBC or profile path.
 * The file and ODBC paths store the last transaction read through UpdateLastRead, and the ODBC
 * path resumes from that count. A file that was read stays open until FinishFile releases and
 * marks it. m_connectionLock guards the connection pointers against CancelWork, and m_counted lets
 * the counter hear of the end once, whether the start failed or the thread ran through.
 */
#include "service/upload/eqprocesskkm.h"

#include <algorithm>
#include <new>

#include "core/logs/errorlog.h"
#include "core/logs/logfile.h"
#include "core/odbc/database.h"
#include "core/odbc/preparedstatement.h"
#include "core/odbc/recordset.h"
#include "core/tables/table.h"
#include "core/text/alloc.h"
#include "core/text/conversions.h"
#include "core/text/textutil.h"
#include "core/value/fieldtype.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/winerror.h"
#include "script/evaluate.h"
#include "service/host/scriptrun.h"
#include "service/upload/settledfile.h"

namespace {

// "'name' (code)" of the log texts.
CString NameAndCode(const EQDeviceEntry& r)
{
    return "'" + r.name + "' (" + r.code + ")";
}

// The buffer from GetWordText is copied and then released through MemRealloc with size 0. A
// missing word comes back empty, which ParseFiscalRegisters takes as the end of its list.
CString Word(const char* text, int n)
{
    char* word = GetWordText(text, nullptr, n);
    CString out(word ? word : "");
    MemRealloc(word, 0, false);
    return out;
}

}  // namespace

// Reads pairs of register number and firm: "1;A;2;B" gives {1, A} and {2, B}. A blank list is
// replaced by one pair made of the external code, or 0 when that is blank too, and the device's
// firm, so code 7 and firm F are read as "7;F". The first empty number ends the list; a missing
// firm stays empty.
std::vector<FiscalRegisterEntry> ParseFiscalRegisters(const char* frList, const char* exCode, const char* firm)
{
    CString source = frList ? frList : "";
    if (IsBlankText(source)) {
        source = IsBlankText(exCode) ? CString("0") : CString(exCode);
        source += ";";
        source += firm ? firm : "";
    }
    std::vector<FiscalRegisterEntry> list;
    for (int n = 1;; n += 2) {
        const CString number = Word(source, n);
        if (number.IsEmpty())
            break;
        list.push_back(FiscalRegisterEntry{TextToInt(number), Word(source, n + 1)});
    }
    return list;
}

// The counter and the document code table are kept as pointers, so both must outlive this object.
// Null is accepted: without a counter nobody is told of the end, and without a table DocCodeByKind
// answers an empty code.
CEQProcessKKM::CEQProcessKKM(const char* connect, const EQDeviceEntry& entry, CEQPassCounter* counter,
                             const char* stagingTable, const char* logFileName, const EQDocCodeTable* docCodes,
                             const EQUploadOptions& options)
    : m_connect(connect ? connect : ""),
      m_entry(entry),
      m_counter(counter),
      m_stagingTable(stagingTable ? stagingTable : ""),
      m_logFileName(logFileName ? logFileName : ""),
      m_docCodes(docCodes),
      m_options(options)
{}

CEQProcessKKM::~CEQProcessKKM()
{
    // Stop comes first because Run uses the connections and objects released below.
    Stop(false);
    m_evaluator.reset();
    m_errors.reset();
    std::lock_guard<std::mutex> guard(m_connectionLock);
    delete m_frontol;
    m_frontol = nullptr;
    // The statements are cleared before their connection is deleted, here as in Start, so that
    // none outlives it.
    m_saveStatements.clear();
    m_stageStatements.clear();
    delete m_database;
    m_database = nullptr;
}

// Meant to be called while the thread is working. The lock keeps a connection from being deleted
// during its Cancel. UploadFromOdbc holds the lock just to set or drop m_frontol, not while its
// query runs, so a long query can still be reached here.
void CEQProcessKKM::CancelWork()
{
    std::lock_guard<std::mutex> guard(m_connectionLock);
    for (CDatabase* db : {m_database, m_frontol})
        if (db && db->IsOpen())
            db->Cancel();
}

// Returns false in every case, so a caller can log and fail in one statement. While m_holdLog is
// set the text is dropped, whereas LogMessage keeps its texts in m_heldMessages.
bool CEQProcessKKM::LogError(const char* text)
{
    if (m_holdLog)
        return false;
    const CString line = LogTimeStamp() + " " + " Ошибка ККМ " + NameAndCode(m_entry) + ": " + text;
    WriteErrorLog(nullptr, m_logFileName, "", "", line, "E204");
    return false;
}

bool CEQProcessKKM::LogMessage(const char* text)
{
    if (m_holdLog) {
        m_heldMessages.emplace_back(text);
        return true;
    }
    WriteErrorLog(nullptr, m_logFileName, "", "", LogTimeStamp() + " " + " Сообщение: " + text, "W204");
    return true;
}

// Returns true even when the connection or the thread fails; the failure shows in the log and in
// the counter. A caller must not take the result as proof that the thread runs.
bool CEQProcessKKM::Start()
{
    {
        std::lock_guard<std::mutex> guard(m_connectionLock);
        m_saveStatements.clear();
        m_stageStatements.clear();
        delete m_database;
        m_database = nullptr;
    }
    LogMessage(" Установка соединения с сервером базы данных.");
    CDatabase* db = ConnectDatabase("", m_logFileName, m_connect);
    if (db) {
        // DATEFORMAT DMY makes the server read date texts day first, so 03.04 is 3 April, and
        // DATEFIRST 1 starts the week on Monday. NOCOUNT drops the row count messages between
        // results.
        db->ExecuteSQL("SET NOCOUNT ON; SET DATEFIRST 1; SET DATEFORMAT DMY;");
        LogMessage(" Соединение с сервером базы данных установлено.");
        {
            // The pointer is set before the thread starts, because Run works on m_database without
            // checking it.
            std::lock_guard<std::mutex> guard(m_connectionLock);
            m_database = db;
        }
        if (CBaseThread::Start() != 0)
            return true;
    }
    LogMessage("Не удалось запустить поток обработки ККМ " + NameAndCode(m_entry) + ". ");
    // Run will not report the end in this case, so it is done here; otherwise whoever waits on the
    // counter would miss this device.
    if (m_counter && !m_counted) {
        m_counted = true;
        m_counter->Done();
    }
    return true;
}

DWORD CEQProcessKKM::Run()
{
    LogMessage("Запуск потока обработки ККМ " + NameAndCode(m_entry) + ". ");
    // The firms of the fiscal registers, for the lines of every source.
    try {
        m_fiscalRegisters = ParseFiscalRegisters(m_entry.frList, m_entry.externalCode, m_entry.firm);
    } catch (const std::bad_alloc&) {
        // The failure is only noted here; UploadFromFile logs it and gives up before it reads any
        // record.
        m_fiscalListFailed = true;
    }
    switch (UploadModeOf(m_entry)) {
    case EQUploadMode::Odbc: UploadFromOdbc(); break;
    case EQUploadMode::Profiles:
        // Files staged before a failing one stay staged: their sources are
        // consumed.
        if (UploadByProfile())
            m_staged = true;
        break;
    case EQUploadMode::Files: m_staged = UploadFromFile(); break;
    }
    LogMessage("Завершение потока обработки ККМ " + NameAndCode(m_entry) + ". ");
    if (m_counter && !m_counted) {
        m_counted = true;
        m_counter->Done();
    }
    return 0;
}

// On success both the flag and the data file stay open for FinishFile. From the second step on,
// each failure goes through giveUp, which closes both without marking the file. An entry with
// fileFlag set works without a separate flag file.
bool CEQProcessKKM::UploadFromFile()
{
    const auto giveUp = [this] {
        m_file.Close();
        m_flag.Close();
        return false;
    };
    if (!m_entry.fileFlag && !m_flag.Open(m_entry.flagFilePath, m_recentMs, m_recheckMs))
        return false;
    if (!m_file.Open(m_entry.inputFolder, m_recentMs, m_recheckMs))
        return giveUp();
    if (m_fiscalListFailed) {
        LogError("Не удалось выделить память для списка ФР.");
        return giveUp();
    }
    if (!ReadTransactionFile(m_file.Handle()))
        return giveUp();
    return true;
}

void CEQProcessKKM::FinishFile()
{
    // With no file held there is nothing to finish, so the call does no harm after an ODBC upload
    // or a failed read.
    if (!m_file.IsOpen())
        return;
    // The file is released before it is marked: a stop between the two
    // leaves a moved file that is never read again, or a file without its
    // flag that the register writes anew, and never a marked file that a
    // register checking the marker would leave at its place.
    if (m_flag.IsOpen()) {
        m_flag.Close();
        DeleteFileA(m_entry.flagFilePath);
    } else if (!MoveFileA(m_entry.inputFolder, BackupFileName(m_entry.inputFolder))) {
        LogError("Не удалось переименовать файл загрузки. Код ошибки " + IntToString(static_cast<int>(GetLastError())));
    }
    // The handle still refers to the same file after the rename, so the mark goes into the moved
    // file.
    MarkFileImported(m_file.Handle());
    m_file.Close();
}

bool CEQProcessKKM::ReadTransactionFile(void* fileHandle)
{
    HANDLE handle = static_cast<HANDLE>(fileHandle);
    LogMessage("Обработка ККМ " + NameAndCode(m_entry) + ".");
    SetFilePointer(handle, 0, nullptr, FILE_BEGIN);
    CString line;
    ReadFileRecord(handle, line, nullptr, 0, 0);
    // The first character of the first record is the file's state: '#' means transactions to read
    // and '@' a file already processed. It is enforced only when checkDone is set.
    const char first = line.IsEmpty() ? '\0' : line.GetText()[0];
    if (m_entry.checkDone && first != '#') {
        if (first == '@')
            LogMessage("Файл '" + m_entry.inputFolder + "' уже был обработан. ККМ " + NameAndCode(m_entry));
        else
            LogMessage("Файл '" + m_entry.inputFolder + "' не содержит кассовых транзакций. ККМ " +
                       NameAndCode(m_entry));
        return false;
    }
    // Two more records are passed over, so the transactions begin with the fourth.
    for (int i = 0; i < 2; ++i) {
        line.Empty();
        ReadFileRecord(handle, line, nullptr, 0, 0);
    }
    bool found = false;
    CDateTime last;
    int32_t lastCount = 0;
    m_skippedPosted = 0;
    BeginStagedCheques();
    // The record holds for this file only.
    struct Forget {
        // Resetting in a destructor covers every way out: a stop, a failed batch and the normal
        // end.
        bool& known;
        ~Forget() { known = false; }
    } forget{m_chequesKnown};
    std::vector<CString> lines;
    // Lines are imported in batches of m_batchLines, with 0 treated as 1. The failed read that
    // ends the file also sends the remainder: 250 records in batches of 100 go as 100, 100 and 50.
    // With exactly 200, the last call gets an empty list.
    for (bool more = true; more;) {
        line.Empty();
        more = ReadFileRecord(handle, line, nullptr, 0, 0);
        if (more)
            lines.push_back(line);
        if (lines.size() < std::max<size_t>(m_batchLines, 1) && more)
            continue;
        if (IsStopRequested())
            return false;  // the file stays as it is for the next start
        if (!ImportFrontolLines(lines, &found, &last, &lastCount))
            return false;
        lines.clear();
    }
    LogSkippedPosted();
    // The position is written only when a transaction was found; otherwise the initial 0 in
    // lastCount would overwrite the stored count.
    if (found) {
        UpdateLastRead(last, lastCount);
        LogMessage("Обработка ККМ " + NameAndCode(m_entry) + " завершена");
    } else {
        LogMessage("Файл '" + m_entry.inputFolder + "' не содержит транзакций для ККМ '" + m_entry.name + "'");
    }
    return true;
}

// Both columns are set in one statement, so date and count stay in step. The callers ignore the
// result; a failure is only logged.
bool CEQProcessKKM::UpdateLastRead(const CDateTime& last, int32_t lastCount)
{
    return ExecuteLogged("UPDATE sprequipment\tSET\tlastdownload\t='" + DateTimeToString(last.date, last.time, 4, '.') +
                         "',\tlasttranscount\t= " + IntToString(lastCount) + "\tWHERE code= '" +
                         SqlEscapeText(m_entry.code) + "' ");
}

void CEQProcessKKM::LogSkippedPosted()
{
    if (m_skippedPosted > 0)
        LogMessage("Транзакции ККМ " + NameAndCode(m_entry) +
                   ", уже проведенные в документы, пропущены: " + IntToString(m_skippedPosted));
    // The ODBC path does not clear the count before importing, so it has to be cleared here.
    m_skippedPosted = 0;
}

bool CEQProcessKKM::UploadFromOdbc()
{
    LogMessage("Обработка ККМ по протоколу ODBC " + NameAndCode(m_entry) + ".");
    int32_t lastCount = 0;
    {
        CRecordset rs(m_database);
        const CString sql =
            "SELECT lasttranscount\tFROM sprequipment\tWHERE code = '" + SqlEscapeText(m_entry.code) + "'";
        if (ReadOneValue(rs, sql, &lastCount, FIELD_INT) == OneValue::Failed)
            return LogError(rs.GetErrorText() + " " + sql);
    }
    auto* frontol = new (std::nothrow) CDatabase;
    if (!frontol)
        return false;
    {
        // The connection is published before it is opened; CancelWork passes over it until IsOpen
        // answers true.
        std::lock_guard<std::mutex> guard(m_connectionLock);
        m_frontol = frontol;
    }
    // Every exit from here on must call this. It also leaves the local frontol dangling, so the
    // error text of a failed open is read before the call.
    auto dropFrontol = [this] {
        std::lock_guard<std::mutex> guard(m_connectionLock);
        delete m_frontol;
        m_frontol = nullptr;
    };
    const bool byDsn = IsBlankText(m_entry.connectString);
    // The driver manager's cursor library is left out: the rows are read
    // forward once, and with it some drivers answer no rows at all.
    const bool opened = byDsn ? frontol->Open(m_entry.odbcSource, false, "ODBC;", false)
                              : frontol->OpenEx(m_entry.connectString, kOpenNoOdbcDialog);
    if (!opened) {
        LogError("Не удалось подключиться к источнику данных ODBC " +
                 (byDsn ? m_entry.odbcSource : m_entry.connectString) + ". Драйвер вернул ошибку '" +
                 frontol->GetErrorText() + "'");
        dropFrontol();
        return false;
    }
    // A stored count of 1500 selects transactions from 1501 on, in ascending order, so the last
    // row carries the highest count. The condition on t also removes documents without
    // transactions, which the outer join would otherwise keep.
    const CString sql =
        "SELECT d.id, t.documentid, t.tranzcount, t.tranzdate, t.tranztime, t.tranzhour, t.tranztype, 0 AS posnumber, "
        "d.chequenumber, t.seller, t.warecode, t.waremark, t.barcode, t.factor, t.aspectscheme, t.aspectvalue1, "
        "t.aspectvalue2, t.aspectvalue3, t.aspectvalue4, t.aspectvalue5, t.price, t.quantity, t.summ, t.pricewd, "
        "t.summwd, d.chequetype, 0 as isret, d.ecrsession, t.info, t.infostr, t.currency, 0 as tranzcountref, "
        "0 AS prnonecr, t.ecrnumber, t.posid, t.posnumb, d.education, t.summdiscpos, t.summdiscrec, t.commentcode, "
        "k.code AS DockIndCode, 0 as restored, d.saved, t.countfills, t.countprints, t.orderpos, "
        "d.aspectscheme AS document_aschem, d.aspectvalue1 AS document_avalue1, d.aspectvalue2 AS document_avalue2, "
        "d.aspectvalue3 AS document_avalue3, d.aspectvalue4 AS document_avalue4, d.aspectvalue5 AS document_avalue5, "
        "d.state AS document_state, d.isfiscal AS document_isfiscal, c.code AS document_client, "
        "CAST(d.employeecode AS char(10)) AS manager\t"
        "FROM document d\tLEFT OUTER JOIN tranzt t ON d.id = t.documentid\t"
        "LEFT OUTER JOIN DocKind k ON d.DocKindID = k.ID\tLEFT OUTER JOIN client c ON d.clientid = c.id\t"
        "WHERE t.tranzCount > " +
        IntToString(lastCount) + "\t\t\t\t\t\t\t\tORDER BY t.tranzCount";
    CTable table;
    if (!table.CreateFromQuery(sql, frontol, nullptr, true)) {
        dropFrontol();
        // The error text belongs to the table, so it can still be read after the connection is
        // gone.
        return LogError(table.GetErrorText() + " " + sql);
    }
    LogMessage("Данные из базы данных Фронтол выбраны " + NameAndCode(m_entry) + ". " +
               IntToString(table.GetRecCount()));
    bool found = false;
    CDateTime last;
    table.GoTop();
    ImportFrontolTable(table, false, &found, &last, &lastCount);
    LogSkippedPosted();
    if (found) {
        UpdateLastRead(last, lastCount);
        LogMessage("Обработка ККМ " + NameAndCode(m_entry) + " завершена");
    }
    dropFrontol();
    return true;
}

// The first entry of the kind wins; an unknown kind gives an empty code.
CString CEQProcessKKM::DocCodeByKind(int32_t kind) const
{
    if (!m_docCodes)
        return CString();
    for (const EQDocCodeEntry& e : *m_docCodes)
        if (e.kind == kind)
            return e.code;
    return CString();
}

// Searches the list that Run parsed. When a number is listed twice its first firm is taken, and an
// unlisted number gives an empty text.
CString CEQProcessKKM::FirmByFiscalRegister(int32_t number) const
{
    for (const FiscalRegisterEntry& e : m_fiscalRegisters)
        if (e.number == number)
            return e.firm;
    return CString();
}

// Success is judged by the connection's error text, not by what ExecuteSQL returns.
bool CEQProcessKKM::ExecuteLogged(const CString& sql)
{
    m_database->ExecuteSQL(sql);
    if (m_database->GetErrorText().IsEmpty())
        return true;
    return LogError(m_database->GetErrorText() + " " + m_database->GetLastSQL());
}

bool CEQProcessKKM::QueryText(const CString& sql, CString* out)
{
    // Emptied first, so that an old text cannot pass for an answer. Only a failed query returns
    // false.
    out->Empty();
    CRecordset rs(m_database);
    if (ReadOneValue(rs, sql, out, FIELD_TEXT) == OneValue::Failed)
        return LogError(rs.GetErrorText() + " " + sql);
    return true;
}
