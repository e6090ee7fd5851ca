/*
 * Loads an exchange package into the database. The file is unpacked to a temporary text whose
 * lines are keys with values; header keys fill the members, the TYPE key starts a section with its
 * checks, and request keys run SQL on the current connection. That connection is the main database
 * or a copy opened for the sending branch, and the logging methods switch it back to the main one.
 * After the last line the time of the package is stored and, where a section asked for it, an
 * answer is written, packed and sent. The same section code also serves to describe a file without
 * loading it.
 */
#include "exchange/exchangein.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/files/filepath.h"
#include "core/logs/errorlog.h"
#include "core/odbc/database.h"
#include "core/odbc/paramtable.h"
#include "core/odbc/recordset.h"
#include "core/text/datetime.h"
#include "core/value/fieldtype.h"
#include "exchange/dbhelpers.h"
#include "exchange/package.h"
#include "exchange/progress.h"
#include "platform/kernel/fileapi.h"

CG_IMPLEMENT_DYNAMIC(CExchangeIN, CExchangeRun)

namespace {

// Indexed by the negated result code, so the position of each text is its meaning: -9 finds the
// entry about a branch's own data. New texts go at the end, and the range in GetResultText must
// grow with them.
constexpr const char* kInResultTexts[] = {
    "Нет ошибок",
    "Не выбран файл данных",
    "Нет соединения с базой данных.",
    "Не удалось распаковать файл с данными.",
    "Ошибка выполнения SQL запроса",
    "Ошибка чтения / записи файла.",
    "",
    "Не указан вычислитель.",
    "Ошибка загрузки параметров в вычислитель.",
    "Нельзя принимать собственные данные.",
    "Данные предназначены для другого филиала.",
    "Версия базы данных источника и получателя не совпадают.",
    "Принимаемые данные устарели.",
    "Для филиала не указано имя базы копии.",
    "Ошибка разархивирования файла",
    "Недостаточно памяти для завершения разархивирования файла",
    "Ошибка ввода/вывода при разархивировании файла",
    "Неожиданный конец файла при разархивировании файла",
};

// A time of a package or a param: year first when it starts with four digits.
CDateTime ReadPackageTime(const std::string& text)
{
    // Four leading digits can only be a year here, as a day or month has at most two. The length
    // test comes first, so no character past the end is read.
    const bool yearFirst = text.size() >= 4 && std::isdigit(static_cast<unsigned char>(text[0])) &&
                           std::isdigit(static_cast<unsigned char>(text[1])) &&
                           std::isdigit(static_cast<unsigned char>(text[2])) &&
                           std::isdigit(static_cast<unsigned char>(text[3]));
    CDateTime value;
    ParseDateTime(&value, text.c_str(), yearFirst ? 7 : 0);
    return value;
}

// The name goes into a connect string, so only letters, digits and '_' pass: a ';' or '=' in it
// would start or change another item.
bool IsDatabaseName(const std::string& name)
{
    if (name.empty() || name.size() > 128)
        return false;
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    }
    return true;
}

// The connect string with its DATABASE item set to name (appended when the
// string has none); braces keep their ';' inside an item.
std::string ConnectForDatabase(const std::string& connect, const std::string& name)
{
    std::string out;
    bool replaced = false;
    size_t start = 0;
    // Each round takes one item up to a ';' outside braces. With the name "copy1",
    // "DSN=x;Database=main;UID=u" becomes "DSN=x;Database=copy1;UID=u".
    while (start <= connect.size()) {
        size_t end = start;
        int braces = 0;
        while (end < connect.size() && (connect[end] != ';' || braces > 0)) {
            if (connect[end] == '{')
                ++braces;
            else if (connect[end] == '}' && braces > 0)
                --braces;
            ++end;
        }
        std::string item = connect.substr(start, end - start);
        const size_t eq = item.find('=');
        std::string key = eq == std::string::npos ? item : item.substr(0, eq);
        for (char& c : key)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The key is compared in upper case, but the item keeps its own spelling up to and
        // including the '='.
        if (key == "DATABASE" || key == "DB") {
            item = item.substr(0, eq + 1) + name;
            replaced = true;
        }
        // Empty items, such as the one after a closing ';', are dropped.
        if (!item.empty()) {
            if (!out.empty())
                out += ';';
            out += item;
        }
        start = end + 1;
    }
    if (!replaced)
        out += ";DATABASE=" + name;
    return out;
}

// Called back by UnpackPackageFile. user must be the CExchangeIN pointer that Decompress hands
// over, since the cast back is unchecked; other kinds of progress are ignored.
void InProgress(int kind, int64_t value, void* user)
{
    // Bytes done are posted without being stored.
    if (kind == 1)
        static_cast<CExchangeIN*>(user)->PostProgress(kMsgCurrentLine, static_cast<WPARAM>(value));
}

}  // namespace

CExchangeIN::CExchangeIN(CDatabase* database, const char* mainDatabase, int jobId)
    : CExchangeRun(database, jobId),
      m_mainDatabase(mainDatabase ? mainDatabase : ""),
      m_current(database)
{
    // Both values are put in upper case and trimmed once here. The branch code is later compared
    // with the sender and receiver of a package, which get the same treatment when they are read.
    // Without helpers both stay empty.
    if (m_helpers) {
        m_branchCode = PackageUpperTrim(m_helpers->GetBranchCode().GetText()).c_str();
        m_version = PackageUpperTrim(m_helpers->GetDatabaseVersion().GetText()).c_str();
    }
}

CExchangeIN::~CExchangeIN() = default;

const char* CExchangeIN::GetResultText(int code)
{
    // Success is 1 but its text sits at index 0. Code 0 and codes outside the table give an empty
    // string, never null.
    if (code == 1)
        return kInResultTexts[0];
    if (code <= -1 && code >= -17)
        return kInResultTexts[-code];
    return "";
}

// ---- loading ---------------------------------------------------------------

bool CExchangeIN::LoadFile(const char* fileName, bool allowMail)
{
    // Clears the result of an earlier load. The connection and the log table are checked before
    // the first message is logged and before the file is touched.
    StoreResult(0);
    if (!m_database || !m_database->IsOpen())
        return LogError(-2, "");
    if (!LogTableAccepted())
        return LogError(-4, "Недопустимое имя таблицы журнала обмена '" + RefusedLogTable() + "'");
    // SQL Server reads date literals by a session setting, so day-month-year order has to be set
    // on the connection before requests with dates run.
    if (!Execute("SET DATEFORMAT DMY"))
        return LogError(-4, LastSqlDetail());
    LogMessage("Загрузка данных. Начало " + ExchangeNow());
    const CString name = fileName ? fileName : "";
    if (name.IsEmpty())
        return LogError(-1, "");
    m_logFileName = "inex.log";
    if (m_helpers)
        m_helpers->m_logFile = m_logFileName;
    SetMessage("Состояние: Распаковка файла " + name);

    const CString temp = MakeTempFileName();
    if (!Decompress(name, temp)) {
        // A failed unpacking may leave part of the text behind, so the temporary file is removed
        // on this path too.
        DeleteFileA(temp);
        return LogError(-3, name + " -> " + temp);
    }
    const ExchangePauses& pauses = ExchangePauseSettings();
    std::FILE* file = nullptr;
    // The pause comes before every attempt, the first included, which gives the file just written
    // time to become available.
    for (int attempt = 0; attempt < pauses.openAttempts && !file; ++attempt) {
        ExchangePause(pauses.openRetry);
        file = OpenPackageStream(temp, "rb");
    }
    if (!file) {
        LogException(-5, std::strerror(errno));
        DeleteFileA(temp);
        return false;
    }
    SetMessage("Обработка файла " + temp);
    // setvbuf has to come before any other operation on the stream, so it stands ahead of
    // ProcessFile, which reads the file twice.
    std::setvbuf(file, nullptr, _IOFBF, 1 << 16);
    const bool ok = ProcessFile(file, allowMail);
    // A load that stopped half-way leaves no transaction open.
    RollBackOpenTransactions();
    // The prepared shapes belong to their connections, so they are given up while the copy is
    // still open.
    ForgetPreparedShapes(m_database, m_mainShapes);
    ForgetPreparedShapes(m_copy.get(), m_copyShapes);
    std::fclose(file);
    ExchangePause(pauses.afterClose);
    DeleteFileA(temp);
    // m_current may point into m_copy, so it goes back to the main database before the copy is
    // destroyed; otherwise it would dangle.
    m_current = m_database;
    m_copy.reset();
    m_copyName.clear();
    // Only an accepted file is renamed, replacing an older .bak; a file that failed keeps its
    // name. A failed rename is logged but does not turn the load into a failure.
    if (ok) {
        FinishSuccess();
        const CString backup = name + ".bak";
        if (!MoveFileExA(name, backup, MOVEFILE_REPLACE_EXISTING))
            LogOsError("Ошибка переименования принятого файла " + name + " -> " + backup + ". ", errno);
    }
    return ok;
}

bool CExchangeIN::Decompress(const char* source, const char* target)
{
    // Without a target, the name of the unpacked file is derived from the source.
    const std::string to = target && *target ? std::string(target) : UnpackedPackageName(source ? source : "");
    const int64_t size = PackageFileSize(source);
    if (m_owner)
        SetCurrentCount(static_cast<int>(size));
    // An empty file holds no stream at all: an unexpected end.
    int result = size == 0 ? -7 : UnpackPackageFile(source, to.c_str(), InProgress, this);
    if (size == 0)
        DeleteFileA(to.c_str());
    // Nothing is logged for this case here; LoadFile reports -3 with both file names.
    if (result == kPackageOpenFailed)
        return false;
    if (result < 0) {
        // Turns the unpacker's code into one of the last four texts of the table. For example -7,
        // which also stands for an empty file, becomes -17, the unexpected end of the file.
        const int code = result == -8 || result == -3 ? -15 : result == -7 ? -17 : result == -6 ? -16 : -14;
        LogError(code, GetResultText(code));
        return false;
    }
    return true;
}

// Reads in sequence on the calling thread and is used by GetFileInfo; ProcessFile gets its lines
// from PackageReadAhead instead.
bool CExchangeIN::ReadLine(std::FILE* file, std::string& line)
{
    return m_lines.Next(file, line);
}

// Empties the member that belongs to the key, and the caller then stores the new value. Members of
// other keys keep what an earlier line gave them, so a later section inherits each header value it
// does not repeat.
int CExchangeIN::ClassifyKey(const std::string& key)
{
    bool isTable = false;
    const int code = PackageKeyCode(key, &isTable);
    switch (code) {
    case kKeyTable:
        m_tableName.clear();
        // PackageKeyCode gives kKeyTable for more than one spelling; only when it also sets
        // isTable is a table counted and the last request dropped.
        if (isTable) {
            m_request.clear();
            ++m_tableCount;
        }
        break;
    case kKeyReq: m_request.clear(); break;
    case kKeyName: m_tableName.clear(); break;
    case kKeyTime: m_time.clear(); break;
    case kKeySource: m_source.clear(); break;
    case kKeyDestination: m_destination.clear(); break;
    case kKeyType: m_type.clear(); break;
    case kKeyPeriod: m_period.clear(); break;
    case kKeyBaseVer: m_baseVer.clear(); break;
    case kKeyRuleName: m_ruleName.clear(); break;
    case kKeySenderId: m_senderId = 0; break;
    case kKeyRuleCode: m_ruleCode.clear(); break;
    default: break;
    }
    m_lastKey = code;
    return code;
}

bool CExchangeIN::ProcessFile(std::FILE* file, bool allowMail)
{
    // Total: the CR bytes of the file.
    int total = 0;
    {
        char chunk[1 << 16];
        size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
            // memchr gets just the bytes left in the chunk. After a CR in the last place the
            // remaining length is 0, which ends the loop.
            for (const char* p = chunk; (p = static_cast<const char*>(std::memchr(p, '\r', chunk + n - p))); ++p)
                ++total;
        }
        // Counting has read the file to its end, so the reader needs it back at the start.
        std::rewind(file);
    }
    m_total = total;
    SetCurrentCount(total);
    // Requests waiting for a batch and transaction marks of an earlier load must not reach into
    // this one.
    m_pending.clear();
    m_pendingBytes = 0;
    m_pendingOpen = false;
    m_pendingBegin = 0;
    m_mainInTransaction = false;
    m_copyInTransaction = false;

    if (!Execute("SET DATEFORMAT DMY"))
        return LogError(-4, LastSqlDetail());
    SetMessage("Состояние: идет загрузка.");
    if (!CreateWorkTables(m_current))
        return LogError(-4, LastSqlDetail());

    const std::string lineOf = " из " + std::to_string(total);
    m_line = 0;
    // Lines are read, and requests rendered, ahead on a thread of their
    // own while this one waits for the server.
    PackageReadAhead reader(file, CanJoinRequests(), m_current ? m_current->GetDialect() : tsql::Dialect::Other);
    PackageReadLine line;
    while (reader.Next(line)) {
        // Lines without a key are counted too, so the number shown in messages is the real line of
        // the file.
        ++m_line;
        SetCurrentLine(m_line);
        if (!line.split)
            continue;
        const int keyCode = ClassifyKey(line.key);
        // Requests waiting for a batch run before anything else of the file.
        if (keyCode != kKeyReq && !FlushBatch())
            return false;
        const std::string& value = line.value;
        switch (keyCode) {
        case kKeyTable: m_tableName = value; break;
        case kKeyReq: {
            // The request is moved out of the line, so line.request must not be used after this;
            // RunRequest gets the text through m_request.
            m_request = std::move(line.request);
            if (m_tableName.empty())
                SetMessage(("Состояние: обработка запроса. Строка " + std::to_string(m_line) + lineOf).c_str());
            else
                SetMessage(
                    ("Состояние: обработка таблицы " + m_tableName + ". Строка " + std::to_string(m_line) + lineOf)
                        .c_str());
            if (!RunRequest(m_request, &line))
                return false;
            break;
        }
        case kKeyTime: m_time = value; break;
        case kKeySource: m_source = PackageUpperTrim(value); break;
        case kKeyDestination: m_destination = PackageUpperTrim(value); break;
        // TYPE acts at once on what has been read so far. SOURCE, DESTINATION, PERIOD, BASE
        // version and the rule keys must therefore stand before it in the file.
        case kKeyType:
            m_type = value;
            // Waiting requests were flushed above, so they ran on the old connection before the
            // section can switch to another one.
            if (!StartSection())
                return false;
            break;
        case kKeyPeriod: m_period = value; break;
        case kKeyBaseVer: m_baseVer = value; break;
        case kKeyRuleName: m_ruleName = value; break;
        case kKeySenderId: m_senderId = PackageInteger(value); break;
        case kKeyRuleCode: m_ruleCode = value; break;
        default: break;
        }
    }
    // The requests already read still run, but the load fails either way, so the result of the
    // flush is not needed.
    if (reader.Failed()) {
        FlushBatch();
        return LogException(-5, "Недостаточно памяти для чтения файла.");
    }

    // The last lines of a package may be requests that are still waiting, with no other key after
    // them to flush them.
    if (!FlushBatch())
        return false;
    // A package that ends inside a transaction is cut short: its last
    // requests are undone rather than left open, which would hold the
    // connection idle in a transaction (blocking vacuum of the database)
    // and take the acknowledgement into it.
    if (RollBackOpenTransactions())
        return LogError(-4, "Пакет закончился внутри незавершенной транзакции, она отменена.");
    // Rows the package's statements logged, in the main database and in a
    // copy it switched to.
    CDatabase* copy = m_copy.get();
    // The work tables are per connection, so the rows of each one have to be fetched through its
    // own connection.
    if (!ReadErrorLogRows(m_database) || (copy && !ReadErrorLogRows(copy)))
        return false;
    m_current = m_database;

    const std::string type = PackageUpperTrim(m_type);
    std::string answerType;
    // The time is stored only now, after all requests have run, and under the name that CheckAge
    // reads: source "A01" and rule "R1" give "lastinA01_R1". A package for a period leaves it
    // alone, since it covers a chosen span rather than the latest state.
    if (type == "UPDATE" && m_period.empty()) {
        m_helpers->SetParam(("lastinup" + m_source).c_str(), m_time.c_str());
        answerType = "ACK_UPDATE";
    } else if (type == "COMMAND" && m_period.empty()) {
        m_helpers->SetParam(("lastin" + m_source + "_" + m_ruleCode).c_str(), m_time.c_str());
        answerType = "ACK";
    }
    if (m_answer)
        WriteAnswer(allowMail, answerType);
    return true;
}

// Writes the answer as text, closes it, packs it, deletes the text and sends the packed file.
// Failures are logged and end the method; none of them undoes the load, which has already run.
void CExchangeIN::WriteAnswer(bool allowMail, const std::string& answerType)
{
    CString reason;
    const CString outgoing = m_helpers->NextOutgoingFileName(m_source.c_str(), &reason);
    if (outgoing.IsEmpty()) {
        // No folder for the branch: the answer is not written anywhere else.
        LogError(-5, reason);
        return;
    }
    const std::string name = TextPackageName(outgoing.GetText());
    std::FILE* file = OpenPackageStream(name.c_str(), "wb");
    if (!file) {
        // Saved first, because LogError may change errno before it is reported.
        const int error = errno;
        LogError(-5, name.c_str());
        LogOsError("Ошибка создания файла ответа.", error);
        return;
    }
    // Source and destination trade places, since the answer travels back. TYPE comes last because
    // the receiving side acts on it as soon as it reads it. The chain stops at the first line that
    // fails.
    const bool written = WriteAnswerLine(file, "TIME", m_time) && WriteAnswerLine(file, "SOURCE", m_destination) &&
                         WriteAnswerLine(file, "DESTINATION", m_source) && WriteAnswerLine(file, "PERIOD", m_period) &&
                         WriteAnswerLine(file, "RULE_CODE", m_ruleCode) && WriteAnswerLine(file, "TYPE", answerType);
    // Closing writes out what is still buffered, so a full disk may show only here. It is done
    // even when a line has failed.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        // A failed line has already been logged by WriteAnswerLine; only a failure to close is
        // still unreported.
        if (written)
            LogException(-5, std::strerror(errno));
        DeleteFileA(name.c_str());
        return;
    }
    ExchangePause(ExchangePauseSettings().afterClose);
    const CString packed = CompressAnswer(name.c_str());
    if (packed.IsEmpty()) {
        // The text stays for a look at what could not be packed.
        LogOsError("Ошибка создания файла ответа.", errno);
        return;
    }
    // The packed file is what gets sent, so the text is no longer needed. Failing to delete it is
    // logged but does not stop the sending.
    if (!DeleteFileA(name.c_str()))
        LogOsError("Ошибка удаления файла ответа.", errno);
    const bool sent =
        SendExchangePackage(m_source.c_str(), packed, allowMail, m_database, m_owner, m_callback, m_integer,
                            m_currentCount, m_currentLine, m_messageTarget, m_resultTarget, m_jobId);
    FinishAnswer(sent);
}

// One line has the form "#SOURCE A01" with CR LF at its end. ProcessFile counts those CR bytes for
// its total, and the value is escaped so that it stays on one line.
bool CExchangeIN::WriteAnswerLine(std::FILE* file, const char* key, const std::string& value)
{
    const std::string line = std::string("#") + key + " " + EscapePackageValue(value, true) + "\r\n";
    if (std::fwrite(line.data(), 1, line.size(), file) != line.size())
        return LogException(-5, std::strerror(errno));
    return true;
}

// Returns the name of the packed file, or an empty string when packing gave anything but 0; the
// caller tells failure by the empty name.
CString CExchangeIN::CompressAnswer(const char* textFile)
{
    const std::string packed = PackedPackageName(textFile);
    const int result = PackPackageFile(textFile, packed.c_str(), nullptr, nullptr);
    return result == 0 ? CString(packed.c_str()) : CString();
}

void CExchangeIN::FinishAnswer(bool sent)
{
    if (sent) {
        FinishSuccess();
        return;
    }
    // Code -6 has an empty entry in the table of texts, so the message is put together here.
    const CString text =
        "Выгрузка завершена успешно, но данные не были отправлены по электронной почте. Окончание " + ExchangeNow();
    LogMessage(text);
    SetMessage(text);
    StoreResult(-6);
}

// Stores the result before the counters go back to 0 and the closing messages are sent.
void CExchangeIN::FinishSuccess()
{
    StoreResult(1);
    SetObjectCount(0);
    SetCurrentCount(0);
    SetCurrentLine(0);
    SetCurrentObject(0);
    LogMessage("Загрузка завершена успешно. Окончание " + ExchangeNow());
    SetMessage("Загрузка завершена успешно");
}

// ---- description -----------------------------------------------------------------

CString CExchangeIN::GetFileInfo(const char* fileName)
{
    // Unpacks the file as a load does, but reads only until a description is complete. Problems
    // are returned as text in place of the description.
    const CString name = fileName ? fileName : "";
    if (name.IsEmpty())
        return "Не указано имя файла для получения информации.";
    SetMessage("Состояние: Распаковка файла " + name);
    const CString temp = MakeTempFileName();
    if (!Decompress(name, temp)) {
        DeleteFileA(temp);
        return "Ошибка распаковки файла: " + name + " -> " + temp;
    }
    std::FILE* file = OpenPackageStream(temp, "rb");
    if (!file) {
        DeleteFileA(temp);
        return "Ошибка чтения распакованного файла. Имя файла: " + temp;
    }
    SetMessage("Чтение информации о файле.");
    m_line = 0;
    m_description.Empty();
    m_headerComplete = false;
    // Makes StartSection stop after building the description, so no check, request or parameter
    // change takes place.
    m_infoOnly = true;
    // The line reader keeps state between calls, and what it held of an earlier file must not be
    // mixed into this one.
    m_lines.Reset();
    std::string line;
    // UPDATE, COMMAND and SQLREQ end the reading. After other types it goes on, and a later
    // section with a known type replaces the description.
    while (!m_headerComplete && ReadLine(file, line)) {
        ++m_line;
        std::string_view keyView, valueView;
        if (!SplitPackageLine(line, keyView, valueView))
            continue;
        const std::string value(valueView);
        switch (ClassifyKey(std::string(keyView))) {
        case kKeyTime: m_time = value; break;
        case kKeySource: m_source = PackageUpperTrim(value); break;
        case kKeyDestination: m_destination = PackageUpperTrim(value); break;
        case kKeyPeriod: m_period = value; break;
        case kKeyBaseVer: m_baseVer = value; break;
        case kKeyRuleName: m_ruleName = value; break;
        case kKeySenderId: m_senderId = PackageInteger(value); break;
        case kKeyRuleCode: m_ruleCode = value; break;
        case kKeyType:
            m_type = value;
            StartSection();
            break;
        default: break;
        }
    }
    // Has to be cleared again, or the next load with this object would skip every section check.
    m_infoOnly = false;
    if (m_description.IsEmpty()) {
        SetMessage("Информация о файле отсутствует.");
        m_description = "Информация о файле отсутсвует.";
    } else {
        SetMessage("Информация о файле прочитана.");
    }
    std::fclose(file);
    ExchangePause(ExchangePauseSettings().afterClose);
    DeleteFileA(temp);
    return m_description;
}

// ---- section checks ----------------------------------------------------------

bool CExchangeIN::CheckBranches()
{
    // The sender is tested first, so a branch that gets its own package back is told so rather
    // than that the package is meant for another branch.
    if (m_source == m_branchCode.GetText())
        return LogError(-9, ("Филиал отправитель данных, указанный в файле '" + m_source + "'").c_str());
    if (m_destination != m_branchCode.GetText())
        return LogError(-10, ("Филиал получатель данных, указанный в файле '" + m_destination + "'").c_str());
    return true;
}

bool CExchangeIN::CheckVersion()
{
    // Requests are written for one database layout, so any difference in version refuses the
    // package, a newer one as well as an older one.
    if (m_baseVer != m_version.GetText())
        return LogError(-11, ("Текущая версия базы данных '" + std::string(m_version.GetText()) +
                              "'. Версия базы данных, указанная в файле  '" + m_baseVer + "'")
                                 .c_str());
    return true;
}

bool CExchangeIN::CheckAge(const std::string& param)
{
    // param names the stored time of the last accepted package of this kind. ProcessFile writes it
    // under the same name, so both places must build it alike.
    const std::string stored = m_helpers->GetParam(param.c_str()).GetText();
    // No stored time means that nothing has been accepted yet. Equal times pass, so the same
    // package can be loaded again; only an older one is refused.
    if (!stored.empty() && ReadPackageTime(m_time) < ReadPackageTime(stored))
        return LogError(
            -12, ("Дата последних принятых данных '" + stored + "'. Дата указанная в файле '" + m_time + "'").c_str());
    return true;
}

// Runs when TYPE is read: it builds the description, then applies the checks for the type and, for
// UPDATE, moves to the copy database. False stops the load, with the reason already logged.
bool CExchangeIN::StartSection()
{
    const std::string type = PackageUpperTrim(m_type);
    const std::string period = m_period;
    std::string d;
    if (type == "UPDATE") {
        d = "Обновление данных из филиала '" + m_source + "' для копии в филиале '" + m_destination + "'" +
            (period.empty() ? "" : " за период " + period) + ". Создан " + m_time;
    } else if (type == "ACK") {
        d = "Подтверждение загрузки данных из филиала '" + m_source + "' для филиала '" + m_destination + "'" +
            (period.empty() ? "" : " за период с " + period) + ". Создан " + m_time;
    } else if (type == "ACK_UPDATE") {
        d = "Подтверждение загрузки базу данных копию из филиала '" + m_source + "' для филиала '" + m_destination +
            "'" + (period.empty() ? "" : " за период с " + period) + ". Создан " + m_time;
    } else if (type == "COMMAND") {
        d = "Данные из филиала '" + m_source + "' для филиала '" + m_destination + "', выгруженные по шаблону '" +
            m_ruleName + "'" + (period.empty() ? "" : " за период с " + period) + ". Создан " + m_time;
    } else if (type == "OBJECT") {
        d = "Данные из филиала '" + m_source + "' для филиала '" + m_destination + "', выгруженные по шаблону '" +
            m_ruleName + "'. Создан " + m_time;
    } else if (type == "SQLREQ") {
        d = "Запрос к базе данных из филиала '" + m_source + "' для филиала '" + m_destination + "'. Создан " + m_time;
    } else {
        // An unknown type is accepted without a description or checks, and the lines after it are
        // still processed.
        return true;
    }
    m_description = d.c_str();
    if (type == "UPDATE" || type == "COMMAND" || type == "SQLREQ")
        m_headerComplete = true;
    // A description reads the header only.
    if (m_infoOnly)
        return true;

    // An acknowledgement carries no data for the tables, so the branches are checked but the
    // versions need not match.
    if (type == "ACK" || type == "ACK_UPDATE")
        return CheckBranches() && ApplyAck(type == "ACK_UPDATE");
    if (!CheckBranches() || !CheckVersion())
        return false;
    if (type == "COMMAND") {
        // The age is kept for each sender and rule, so packages made by different rules do not
        // make each other outdated.
        if (!CheckAge("lastin" + m_source + "_" + m_ruleCode))
            return false;
        m_answer = true;
        return true;
    }
    // OBJECT and SQLREQ stop here: they have no stored time to compare with and ask for no answer.
    if (type != "UPDATE")
        return true;
    if (!CheckAge("lastinup" + m_source))
        return false;
    // The copy that an UPDATE fills is named in the branch's own row, and without a name there is
    // nowhere to load the data.
    const std::string dbase = m_helpers->GetBranchColumn(m_source.c_str(), "dbase").GetText();
    if (dbase.empty())
        return LogError(-13, ("Для филиала '" + m_source + "'").c_str());
    m_answer = true;
    CString detail;
    // From here on m_current is the database chosen for the sender, so the statements below and
    // the requests that follow run there.
    if (!UseDatabase(dbase, detail))
        return LogError(-4, detail);
    // Deleting before inserting leaves a single DATABASETYPE row however often the copy is loaded.
    if (!Execute(std::string("DELETE param WHERE ") + ParamNameCondition("DATABASETYPE").GetText()) ||
        !Execute("INSERT param ( param, value ) VALUES  ( 'DATABASETYPE', 'branch_copy' ) "))
        return LogError(-4, LastSqlDetail());
    return true;
}

bool CExchangeIN::ApplyAck(bool update)
{
    const size_t through = m_period.find(" по ");
    // A period written as "A по B" acknowledges the data up to B, so B replaces the time of the
    // package. Without " по " the TIME value stays.
    if (!m_period.empty() && through != std::string::npos)
        m_time = m_period.substr(through + std::strlen(" по "));
    std::string name;
    // Source "A01" with rule "R1" gives "lastoutA01_R1", without a rule "lastoutA01", and for an
    // update "lastoutupA01".
    if (update)
        name = "lastoutup" + m_source;
    else
        name = "lastout" + m_source + (m_ruleCode.empty() ? "" : "_" + m_ruleCode);
    const std::string stored = m_helpers->GetParam(name.c_str()).GetText();
    // The stored time only moves forward, so an acknowledgement that arrives late does not take
    // back a newer one.
    if (stored.empty() || ReadPackageTime(stored) < ReadPackageTime(m_time))
        m_helpers->SetParam(name.c_str(), m_time.c_str());
    // 0 means that the package named no row of the sent list.
    if (m_senderId != 0 &&
        !Execute("UPDATE sentlist SET received= 1 WHERE identity_column= " + std::to_string(m_senderId)))
        return LogError(-4, LastSqlDetail());
    return true;
}

// ---- connections ---------------------------------------------------------------

bool CExchangeIN::Execute(const std::string& sql)
{
    // Runs on the connection chosen last, which may be the copy; without one it fails instead of
    // using a null pointer.
    return m_current && m_current->ExecuteSQL(sql.c_str());
}

// Describes the last error of m_current. As an argument of LogError it is evaluated before
// LogError switches to the main database, so the text still comes from the connection that failed.
CString CExchangeIN::LastSqlDetail() const
{
    return CDatabase::GetLastErrorText(m_current) + " " + (m_current ? m_current->GetLastSQL() : CString());
}

bool CExchangeIN::UseDatabase(const std::string& name, CString& detail)
{
    // The main database is recognised whatever the case of the name, and no second connection to
    // it is opened.
    if (PackageUpperTrim(name) == PackageUpperTrim(m_mainDatabase.GetText())) {
        m_current = m_database;
        return true;
    }
    // A package with several sections for the same copy goes on with the open connection and its
    // work tables.
    if (m_copy && m_copyName == name) {
        m_current = m_copy.get();
        return true;
    }
    // If opening the new copy fails, the object is left on the main database rather than on the
    // previous copy.
    m_current = m_database;
    if (!IsDatabaseName(name) || !m_database) {
        detail = ("Недопустимое имя базы данных '" + name + "' USE " + name).c_str();
        return false;
    }
    // Held locally until it is open and has its work tables. On a failure it is closed by itself,
    // and m_copy keeps the connection it had.
    auto copy = std::make_unique<CDatabase>();
    const std::string connect = ConnectForDatabase(m_database->GetConnect().GetText(), name);
    if (!copy->OpenEx(connect.c_str(), kOpenNoOdbcDialog)) {
        detail = copy->GetErrorText() + " USE " + name.c_str();
        return false;
    }
    if (!CreateWorkTables(copy.get())) {
        detail = CDatabase::GetLastErrorText(copy.get()) + " " + copy->GetLastSQL();
        return false;
    }
    m_copy = std::move(copy);
    // Shapes prepared on the previous copy do not exist on the new connection, and neither does a
    // transaction opened there.
    m_copyShapes = PreparedShapes{};
    m_copyName = name;
    m_copyInTransaction = false;
    m_current = m_copy.get();
    return true;
}

// Tables with '#' live only in the session that made them, so each connection needs its own pair,
// along with its own date order.
bool CExchangeIN::CreateWorkTables(CDatabase* db)
{
    if (!db->ExecuteSQL("SET DATEFORMAT DMY"))
        return false;
    // The result is ignored on purpose: on a fresh connection there is nothing to drop and the
    // statement fails. On one used before it removes rows of the earlier load.
    db->ExecuteSQL("DROP TABLE #ex_err_log DROP TABLE #doc_ins_log");
    // Temporary tables take the collation of tempdb by default; DATABASE_DEFAULT gives them that
    // of the current database, so comparing their text with its tables raises no conflict.
    return db->ExecuteSQL("CREATE TABLE #ex_err_log (\t\t\t\tdocument varchar( 512 ) COLLATE DATABASE_DEFAULT,"
                          "\t\t\t\tnote varchar( 512 ) COLLATE DATABASE_DEFAULT )") &&
           db->ExecuteSQL("CREATE TABLE #doc_ins_log (\t\t\t\tic int, code char( 3 ) COLLATE DATABASE_DEFAULT,"
                          "\t\t\t\tdbase char( 3 ) COLLATE DATABASE_DEFAULT,\t\t\t\tdb_ic int)");
}

bool CExchangeIN::ReadErrorLogRows(CDatabase* db)
{
    CRecordset rs(db);
    if (!rs.Open("SELECT document, note FROM #ex_err_log ")) {
        // The recordset's own text is preferred, and the last error of the connection fills in
        // when that is empty.
        CString error = rs.GetErrorText();
        if (error.IsEmpty())
            error = CDatabase::GetLastErrorText(db);
        return LogError(-4, error + " " + rs.GetSQL());
    }
    // The rows are collected first and logged after Close, so no result set is open on the
    // connection while LogMessage writes through it.
    std::vector<CString> rows;
    if (rs.GetColumnCount() > 0) {
        for (rs.Move(1, SQL_FETCH_NEXT); !rs.IsEOF(); rs.Move(1, SQL_FETCH_NEXT)) {
            CString document, note;
            rs.GetFieldValue(nullptr, &document, FIELD_TEXT, "document");
            rs.GetFieldValue(nullptr, &note, FIELD_TEXT, "note");
            document.TrimRight();
            note.TrimRight();
            rows.push_back(document + " " + note);
        }
    }
    rs.Close();
    for (const CString& row : rows)
        LogMessage(row);
    return true;
}

// ---- logging -------------------------------------------------------------------

std::string CExchangeIN::LineSuffix() const
{
    return m_line > 0 ? " (строка № " + std::to_string(m_line) + ")" : std::string();
}

bool CExchangeIN::LogMessage(const char* text)
{
    // Logging goes to the main database and leaves it selected. Code that still needs the copy
    // must select it again after logging a message.
    m_current = m_database;
    const CString t = CString(text ? text : "") + LineSuffix().c_str();
    WriteEntry(m_database, "W304", t, ExchangeNow() + ". Сообщение: " + t, false, "", false, t);
    return true;
}

bool CExchangeIN::LogError(int code, const char* detail)
{
    // Like LogMessage, this leaves the main database selected. Callers return the value of this
    // method as their own result.
    m_current = m_database;
    // The line number follows the text of the code directly and comes before the detail, which may
    // be a long SQL statement.
    const CString resultText = CString(GetResultText(code)) + LineSuffix().c_str();
    const CString d = detail ? detail : "";
    return RecordError(code, resultText + " " + d, resultText, d, true, resultText, resultText);
}

bool CExchangeIN::LogException(int code, const char* exceptionText)
{
    // The text is cut to 256 characters before the line number is added, so the number survives
    // even after a long message.
    const CString text = CString(exceptionText ? exceptionText : "").Left(256) + LineSuffix().c_str();
    const CString resultText = SqlEscapeText(GetResultText(code), 250) + LineSuffix().c_str();
    return RecordError(code, text, resultText, "", false, resultText, text);
}
