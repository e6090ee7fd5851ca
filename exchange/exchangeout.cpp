/*
 * Writes an exchange package as keyed text lines and packs it, going either through a text file on
 * disk or straight into a packing stream. A run is reset by BeginRun, opens one of the two
 * targets, writes its header, acknowledgements and items, then is closed, compressed, delivered
 * and finished. Lines from the Write methods meet in WriteBytes, which also feeds a packing kept
 * alongside the file, so CompressPackage can often finish that instead of reading the file again.
 * Failures go through LogError and LogException with negative codes that share one table of texts.
 */
#include "exchange/exchangeout.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "core/odbc/database.h"
#include "core/odbc/recordset.h"
#include "core/text/datetime.h"
#include "core/value/fieldtype.h"
#include "exchange/dbhelpers.h"
#include "exchange/package.h"
#include "exchange/progress.h"

CG_IMPLEMENT_DYNAMIC(CExchangeOUT, CExchangeRun)

namespace {

// Indexed by the negated result code, so the order is fixed: -4 picks entry 4, the SQL failure.
// Entry 0 serves the success code 1. Entry 6 is empty because FinishNotMailed stores -6 with a
// message of its own.
constexpr const char* kOutResultTexts[] = {
    "Нет ошибок",
    "Не выбран файл данных",
    "Нет соединения с базой данных.",
    "Не удалось создать файл для записи данных.",
    "Ошибка выполнения SQL запроса.",
    "Ошибка чтения / записи файла.",
    "",
    "Не указан вычислитель.",
    "Ошибка загрузки параметров в вычислитель.",
    "Ошибка архивирования файла",
    "Недостаточно памяти для завершения архивирования файла",
    "Ошибка ввода/вывода при архивировании файла",
    "Неожиданный конец файла при архивировании файла",
};

// A stored exchange time: year first when it starts with four digits.
CDateTime ReadStoredTime(const char* text)
{
    CDateTime value;
    // The length is tested first so that the four indexes stay inside the text. The casts are
    // needed because isdigit is undefined for negative char values, which non-ASCII bytes can be.
    const bool yearFirst = text && std::strlen(text) >= 4 && std::isdigit(static_cast<unsigned char>(text[0])) &&
                           std::isdigit(static_cast<unsigned char>(text[1])) &&
                           std::isdigit(static_cast<unsigned char>(text[2])) &&
                           std::isdigit(static_cast<unsigned char>(text[3]));
    ParseDateTime(&value, text ? text : "", yearFirst ? 7 : 0);
    return value;
}

// A date of the caller, in the day-month-year form the connection reads.
bool CallerDate(const char* text, CString& out)
{
    // A null or unreadable date returns false and leaves out as it was. The time is added only
    // when it is not zero, so midnight comes out as a bare date.
    CDateTime value;
    ParseDateTime(&value, text ? text : "", -1);
    if (value.IsEmpty())
        return false;
    out = value.time ? DateTimeToString(value.date, value.time, 4, '.') : DateToString(value.date, 0, 4, '.');
    return true;
}

void OutProgress(int kind, int64_t value, void* user)
{
    auto* self = static_cast<CExchangeOUT*>(user);
    // Both the total and the bytes done arrive as the current line.
    (void)kind;
    self->SetCurrentLine(static_cast<int>(value));
}

// The run's result for a bzip2 failure of packing.
int PackingFailureCode(int status)
{
    // In bzip2 terms -3 is out of memory and -8 a full output buffer, both reported as -10; -7 is
    // an unexpected end (-12), -6 an I/O error (-11), and the rest become -9.
    return status == -8 || status == -3 ? -10 : status == -7 ? -12 : status == -6 ? -11 : -9;
}

// Gives written lines to the packing that runs along; a failed packing is
// dropped and the file is packed at the end instead.
void PackAlong(std::unique_ptr<BzipBlockStream>& packing, const char* data, size_t n)
{
    // Once reset, the pointer stays null and later calls do nothing, so a stream with a gap in it
    // can't be finished as if it were whole.
    if (packing && packing->Append(data, n) != 0)
        packing.reset();
}

}  // namespace

CExchangeOUT::CExchangeOUT(CDatabase* database, int jobId) : CExchangeRun(database, jobId)
{
    if (m_helpers)
        m_branchCode = m_helpers->GetBranchCode();
}

CExchangeOUT::~CExchangeOUT()
{
    // A run left unfinished: its file is closed, nothing is reported.
    if (m_file)
        std::fclose(m_file);
}

const char* CExchangeOUT::GetResultText(int code)
{
    // Success is 1 while failures are negative, hence the separate case. 0, the value BeginRun
    // stores, and codes outside the table give an empty text.
    if (code == 1)
        return kOutResultTexts[0];
    if (code <= -1 && code >= -12)
        return kOutResultTexts[-code];
    return "";
}

bool CExchangeOUT::BeginRun()
{
    // Cleared first so that the result of an earlier run does not carry over; ClosePackageFile
    // decides by m_result whether to keep the packing.
    StoreResult(0);
    if (!LogTableAccepted())
        return LogError(-4, "Недопустимое имя таблицы журнала обмена '" + RefusedLogTable() + "'");
    if (!m_database || !m_database->IsOpen())
        return LogError(-2, "");
    return true;
}

bool CExchangeOUT::OpenPackageFile(const char* fileName)
{
    ClosePackageFile();
    m_logFileName = "outex.log";
    if (m_helpers)
        m_helpers->m_logFile = m_logFileName;
    // Binary mode keeps the "\r\n" line ends as written; text mode on Windows would turn them into
    // "\r\r\n".
    m_file = OpenPackageStream(fileName ? fileName : "", "wb");
    if (!m_file)
        return LogError(-3, fileName ? fileName : "");
    // A package runs to many megabytes: written in large pieces.
    std::setvbuf(m_file, nullptr, _IOFBF, 1 << 20);
    // Packing along only saves a second pass over the file, so running out of memory here is not
    // an error. The identity stays empty until the file is closed, which tells CompressPackage
    // that the text is not complete yet.
    try {
        m_packing = NewPackageStream();
        m_packingFor = fileName;
        m_packingIdentity.clear();
    } catch (const std::bad_alloc&) {
        m_packing.reset();  // packed from the file at the end
    }
    return true;
}

bool CExchangeOUT::OpenPackageText()
{
    ClosePackageFile();
    m_logFileName = "outex.log";
    if (m_helpers)
        m_helpers->m_logFile = m_logFileName;
    try {
        m_text = std::make_unique<PackageTextStream>();
    } catch (const std::bad_alloc&) {
        m_text.reset();
    }
    // The stream can also report a failed start through its status instead of throwing. Either way
    // the method returns false without logging, leaving the caller to decide what to do.
    if (m_text && m_text->Status() != 0)
        m_text.reset();
    m_textOpen = m_text != nullptr;
    return m_textOpen;
}

void CExchangeOUT::ClosePackageFile()
{
    // Only writing stops here; m_text itself is kept, since CompressPackageText still has to
    // finish it.
    m_textOpen = false;
    if (!m_file)
        return;
    // The last buffered lines are written only now: a failure here leaves
    // the package cut short, an error like any other failed write.
    const bool written = std::fclose(m_file) == 0;
    // Saved at once, because later calls may change errno. m_file is cleared even after a failure,
    // as fclose releases the stream in both cases.
    const int error = errno;
    m_file = nullptr;
    if (!written)
        LogException(-5, std::strerror(error));
    // A text that is not packed needs no packing.
    if (m_result < 0)
        m_packing.reset();
    else if (m_packing)
        m_packingIdentity = PackageFileIdentity(m_packingFor.c_str());
}

bool CExchangeOUT::MarkSection(const char* /*section*/)
{
    return true;
}

bool CExchangeOUT::WriteItem(const char* key, const char* value, int condition)
{
    // One buffer for every line: its room stays from line to line.
    m_line.clear();
    AppendPackageLine(m_line, key ? key : "", value ? value : "", condition);
    return WriteLines(m_line);
}

bool CExchangeOUT::WriteLines(const std::string& lines)
{
    return WriteBytes(lines.data(), lines.size());
}

bool CExchangeOUT::WriteEmptyLine()
{
    return WriteBytes("\r\n", 2);
}

bool CExchangeOUT::WriteBytes(const char* data, size_t n)
{
    // An open text stream takes the bytes alone, and the file is not touched. After a failure the
    // flag is down, so a further write with no file open ends in the -5 branch below.
    if (m_textOpen) {
        // A text that cannot be packed cannot be sent: its run ends here
        // with the packing's own failure.
        const int status = m_text->Append(data, n);
        if (status == 0)
            return true;
        m_textOpen = false;
        const int code = PackingFailureCode(status);
        return LogError(code, GetResultText(code));
    }
    if (!m_file || std::fwrite(data, 1, n, m_file) != n)
        return LogException(-5, m_file ? std::strerror(errno) : "Файл пакета не открыт.");
    // Fed only after fwrite took all the bytes, so the packed text and the file keep the same
    // content and length, which CompressPackage compares.
    PackAlong(m_packing, data, n);
    return true;
}

bool CExchangeOUT::WriteRuleHeader(const char* branch, bool branchCopy, const char* ruleCode, int periodKind,
                                   const char* dateFrom, const char* dateTo, CString& condition)
{
    // The caller gets the row filter only after every header line was written; on any failure it
    // stays empty. A periodKind other than 0, 1 or 2 writes an empty PERIOD and sets no filter.
    condition.Empty();
    if (!m_database || !m_helpers)
        return LogError(-2, "");
    const CString destination = branch ? branch : "";
    const CString rule = ruleCode ? ruleCode : "";
    CString serverTime;
    {
        CRecordset rs(m_database);
        if (!rs.GetFieldValue("SELECT CONVERT(char(20), GETDATE(), 20) AS currentdatetime", &serverTime, FIELD_TEXT,
                              "currentdatetime"))
            return LogError(-4, rs.GetErrorText() + " " + rs.GetSQL());
        // Style 20 yields 19 characters, such as "2024-03-05 14:07:09", and char(20) pads them
        // with one blank.
        serverTime.TrimRight();
    }

    CString period;
    CString where;
    if (periodKind == 0) {
        period = "все данные";
    } else if (periodKind == 1) {
        CString from, to;
        const bool hasTo = dateTo && *dateTo;
        // An empty dateTo means an open end, but one that is given must be readable. A bad date
        // stops here, before any header line is written.
        if (!CallerDate(dateFrom, from) || (hasTo && !CallerDate(dateTo, to)))
            return LogError(-4, CString("Неверная дата периода '") + (dateFrom ? dateFrom : "") + "' - '" +
                                    (dateTo ? dateTo : "") + "'");
        // PERIOD shows the caller's own text, while the filter uses the normalized dates. DATEDIFF
        // counts day boundaries: with a start of 5 March, a row edited on 4 March at 23:59 gives 1
        // and is left out, one from 5 March at 00:01 gives 0 and is taken.
        period = dateFrom;
        if (hasTo)
            period += CString(" по ") + dateTo;
        where = " ( DATEDIFF( day, $$ProcObjectTableName$$.edit_dat, '" + from + "' ) <= 0 ) ";
        // Comparing whole days keeps the entire last day, whatever the time of the edit.
        if (hasTo)
            where += " AND ( DATEDIFF( day, $$ProcObjectTableName$$.edit_dat, '" + to + "' ) >= 0 )";
    } else if (periodKind == 2) {
        CString name;
        if (branchCopy)
            name = "LASTOUTUP" + destination;
        else
            name = "lastout" + destination + (rule.IsEmpty() ? CString() : "_" + rule);
        CString v = m_helpers->GetParam(name);
        // For destination 07 and rule R1 the time is looked up as "lastout07_R1", then as
        // "lastout07". A branch copy has only its "LASTOUTUP07" and no fallback.
        if (v.IsEmpty() && !branchCopy)
            v = m_helpers->GetParam("lastout" + destination);
        // With no stored time the filter stays empty, so rows are not limited by edit date.
        if (!v.IsEmpty()) {
            const CDateTime stored = ReadStoredTime(v);
            if (stored.IsEmpty())
                return LogError(-4, "Неверная дата последней выгрузки '" + v + "'");
            // Rows from later days pass by the day test; on the same day the seconds decide, with
            // one second of overlap. For a stored 10:00:05, a row edited at 10:00:04 gives 1 and
            // goes out, one from 10:00:03 gives 2 and does not.
            const CString t = DateTimeToString(stored.date, stored.time, 0, '.');
            where = " ( DATEDIFF( day,    $$ProcObjectTableName$$.edit_dat, '" + t +
                    "') < 0 OR  ( DATEDIFF( day,    $$ProcObjectTableName$$.edit_dat, '" + t +
                    "') = 0 AND    DATEDIFF( second, $$ProcObjectTableName$$.edit_dat, '" + t + "') <= 1 ))";
        }
    }

    CString ruleName;
    if (!rule.IsEmpty()) {
        CRecordset rs(m_database);
        // False with an empty error text means that no name was found, which is not a failure:
        // RULE_NAME is then left out of the header.
        if (!rs.GetFieldValue("SELECT name FROM sprexchange WHERE code= '" + SqlEscapeText(rule) + "'", &ruleName,
                              FIELD_TEXT, "name") &&
            !rs.GetErrorText().IsEmpty())
            return LogError(-4, rs.GetErrorText() + " " + rs.GetSQL());
        ruleName.TrimRight();
    }

    // The chain stops at the first line that fails. RULE_CODE is written even when empty, unlike
    // RULE_NAME.
    if (!WriteItem("TIME", serverTime) || !WriteItem("SOURCE", m_branchCode) ||
        !WriteItem("DESTINATION", destination) || !WriteItem("PERIOD", period) ||
        !WriteItem("BASEVER", m_helpers->GetDatabaseVersion()) || !WriteItem("RULE_CODE", rule))
        return false;
    if (!ruleName.IsEmpty() && !WriteItem("RULE_NAME", ruleName))
        return false;
    condition = where;
    return true;
}

bool CExchangeOUT::WriteAcknowledgements(const char* branch)
{
    // For branch 07 the times come from "LASTINUP07" and "LASTIN07_", each giving its own section
    // that ends with TYPE. A missing time skips its section, so true may also mean that nothing
    // was written.
    if (!m_helpers)
        return LogError(-2, "");
    const CString destination = branch ? branch : "";
    CString t = m_helpers->GetParam("LASTINUP" + destination);
    if (!t.IsEmpty() &&
        !(WriteItem("TIME", t) && WriteItem("SOURCE", m_branchCode) && WriteItem("DESTINATION", destination) &&
          WriteItem("PERIOD", "") && WriteItem("TYPE", "ACK_UPDATE")))
        return false;
    t = m_helpers->GetParam("LASTIN" + destination + "_");
    if (!t.IsEmpty() &&
        !(WriteItem("TIME", t) && WriteItem("SOURCE", m_branchCode) && WriteItem("DESTINATION", destination) &&
          WriteItem("PERIOD", "") && WriteItem("RULE_CODE", "") && WriteItem("TYPE", "ACK")))
        return false;
    return true;
}

void CExchangeOUT::BeginPacking(int64_t textSize)
{
    SetObjectCount(0);
    SetCurrentCount(0);
    SetCurrentLine(0);
    SetCurrentObject(0);
    SetMessage("Архивирование файла с данными.");
    // The text size becomes the count against which OutProgress moves the current line; it is set
    // only when an owner or callback is there to follow it.
    if (m_owner || m_callback)
        SetCurrentCount(static_cast<int>(textSize));
}

CString CExchangeOUT::CompressPackageText(const char* baseName)
{
    const std::string packed = PackedPackageName(baseName ? baseName : "");
    BeginPacking(m_text ? m_text->Size() : 0);
    // Without a text stream the result is -3, which EndPacking reports as -10. The stream is
    // dropped afterwards, so a text can be packed only once.
    const int result = m_text ? m_text->Finish(packed.c_str(), OutProgress, this) : -3;
    m_text.reset();
    return EndPacking(result, packed, "");
}

CString CExchangeOUT::CompressPackage(const char* textFile, const char* baseName)
{
    const std::string packed = PackedPackageName(baseName ? baseName : "");
    BeginPacking(PackageFileSize(textFile));
    // The text packed as it was written is finished when it is this very
    // file, whole; any other is packed from the file.
    int result = -3;
    // The start value -3 leads to packing from the file whenever one of these conditions fails. An
    // open m_file rules the shortcut out, since buffered lines may not be on disk yet.
    if (m_packing && !m_file && textFile && m_packingFor == textFile && m_packing->Status() == 0 &&
        !m_packingIdentity.empty() && PackageFileIdentity(textFile) == m_packingIdentity &&
        PackageFileSize(textFile) == m_packing->Size())
        result = FinishPackageStream(*m_packing, packed.c_str(), OutProgress, this);
    // Released before the second attempt, which may be needed just because memory ran out. Other
    // failures of the first attempt are not retried.
    m_packing.reset();
    if (result == -3)  // out of memory, or not packed along
        result = PackPackageFile(textFile, packed.c_str(), OutProgress, this);
    return EndPacking(result, packed, textFile);
}

CString CExchangeOUT::EndPacking(int result, const std::string& packed, const char* textFile)
{
    // Handled apart so that the system error and the file names get into the log. Callers
    // recognise any failure by the empty name returned.
    if (result == kPackageOpenFailed) {
        LogOsError(("Ошибка открытия файла при архивировании: " +
                    (textFile && *textFile ? std::string(textFile) + " -> " : std::string()) + packed)
                       .c_str(),
                   errno);
        return CString();
    }
    if (result < 0) {
        const int code = PackingFailureCode(result);
        LogError(code, GetResultText(code));
        return CString();
    }
    SetMessage("Файл заархивирован успешно.");
    return packed.c_str();
}

bool CExchangeOUT::DeliverPackage(const char* branch, const char* packedFile, bool allowMail)
{
    return SendExchangePackage(branch, packedFile, allowMail, m_database, m_owner, m_callback, m_integer,
                               m_currentCount, m_currentLine, m_messageTarget, m_resultTarget, m_jobId);
}

void CExchangeOUT::FinishNotMailed(bool sent)
{
    if (sent) {
        FinishSuccess();
        return;
    }
    // The package itself was made, so this is logged as a message and not as an error; only the
    // stored -6 tells the run from a full success.
    const CString text =
        "Выгрузка завершена успешно, но данные не были отправлены по электронной почте. Окончание " + ExchangeNow();
    LogMessage(text);
    SetMessage(text);
    StoreResult(-6);
}

void CExchangeOUT::FinishSuccess()
{
    StoreResult(1);
    SetObjectCount(0);
    SetCurrentCount(0);
    SetCurrentLine(0);
    SetCurrentObject(0);
    LogMessage("Выгрузка завершена успешно. Окончание " + ExchangeNow());
    SetMessage("Выгрузка завершена успешно");
}

bool CExchangeOUT::LogMessage(const char* text)
{
    const CString t = text ? text : "";
    WriteEntry(m_database, "W304", t, ExchangeNow() + ". Сообщение: " + t, false, "", false, t);
    return true;
}

bool CExchangeOUT::LogError(int code, const char* detail)
{
    const CString resultText = GetResultText(code);
    const CString d = detail ? detail : "";
    // Result text and detail are joined into one message: code -3 with "a.txt" gives "Не удалось
    // создать файл для записи данных. a.txt".
    const CString text = resultText + " " + d;
    return RecordError(code, text, text, d, true, resultText, text);
}

bool CExchangeOUT::LogException(int code, const char* exceptionText)
{
    // Here the exception text, cut to 256 characters, is the message, and the result text is
    // passed separately instead of being joined to it.
    const CString message = CString(exceptionText ? exceptionText : "").Left(256);
    const CString resultText = GetResultText(code);
    return RecordError(code, message, resultText, "", false, resultText, message);
}
