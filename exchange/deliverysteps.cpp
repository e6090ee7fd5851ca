// The delivery job steps: EV_EXCHANGESEND sends package files through the
// outgoing delivery services (sprexchangeservice) that a target names, by
// SMTP and FTP; EV_EXCHANGEDELIVER receives through the incoming ones, from
// POP3 mailboxes and FTP folders. Both run on the calling thread over the
// caller's connection, one service after another, and write their progress
// into the caller's `jobslist` row.
#include <cstring>
#include <string>
#include <vector>

#include "core/base/process.h"
#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "core/text/conversions.h"
#include "exchange/jobsteps.h"
#include "exchange/mimemessage.h"
#include "exchange/pop3client.h"
#include "exchange/servicerow.h"
#include "exchange/smtpclient.h"
#include "net/ftpclient.h"
#include "platform/kernel/codepage.h"

namespace jobsteps {

namespace {

constexpr char kSendNoTarget[] = "Ошибка. Необходимо указать код филиала получателя данных. Доставка данных отменена.";
constexpr char kDeliverNoTarget[] = "Ошибка: Необходимо указать код филиала отправителя данных или код способа "
                                    "доставки. Доставка данных отменена.";
constexpr char kDone[] = "Процесс(ы) доставки успешно завершен(ы).";
constexpr char kNoMailServer[] = "Ошибка: не удалось установить соединение с почтовым сервером.";
constexpr char kNoFtpServer[] = "Ошибка: не удалось установить соединение с FTP сервером.";
constexpr char kNoFtpFolder[] = "Ошибка: не удалось установить рабочий каталог на FTP сервере.";

bool StartsWith(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 can match only at the very start, so the rest of the
    // text is not scanned.
    return text.rfind(prefix, 0) == 0;
}

CString Trimmed(CString text)
{
    text.TrimLeft();
    text.TrimRight();
    return text;
}

}  // namespace

// "EXCODE:A1,ADDRESS:box" gives serviceCodes true, list "A1" and address "box". Text without a
// marker, such as "01,02", is kept whole as a list of branch codes, commas included. Null gives an
// empty list, which RunDelivery turns down.
DeliveryTarget ParseDeliveryTarget(const char* text)
{
    DeliveryTarget target;
    const std::string t = text ? text : "";
    std::string rest;
    for (const char* marker : {"EXCODE:", "СПОСОБДОСТАВКИ:"}) {
        if (StartsWith(t, marker)) {
            target.serviceCodes = true;
            rest = t.substr(std::strlen(marker));
            break;
        }
    }
    if (!target.serviceCodes) {
        target.list = t.c_str();
        return target;
    }
    const size_t comma = rest.find(',');
    // Without a comma the position is npos, and substr then takes the whole rest as the list.
    target.list = rest.substr(0, comma).c_str();
    if (comma != std::string::npos) {
        // Only the first comma separates, so later ones stay in the address. Text after it that
        // starts with neither marker is ignored, and the address stays empty.
        const std::string after = rest.substr(comma + 1);
        for (const char* marker : {"ADDRESS:", "АДРЕС:"})
            if (StartsWith(after, marker))
                target.address = Trimmed(after.substr(std::strlen(marker)).c_str());
    }
    return target;
}

CString DeliveryCondition(const DeliveryTarget& target, bool outgoing)
{
    // The list is outside input: it goes into the statement as a literal.
    const CString list = SqlEscapeText(target.list);
    // CHARINDEX looks for the row's code inside the list text, so the list needs no fixed
    // separator: 'A1 B2' selects the services A1 and B2. The direction does not matter here
    // because the queries that use the condition add their own direction test.
    if (target.serviceCodes)
        return "CHARINDEX( code, '" + list + "' ) > 0";
    // Branch codes are turned into service codes through the column of sprbranch that matches the
    // direction. Both forms are a single predicate without OR, so callers can append further AND
    // terms.
    return CString("code IN (SELECT exchangeservice_") + (outgoing ? "out" : "in") +
           "\tFROM sprbranch\tWHERE CHARINDEX( code, '" + list + "') > 0 )";
}

void WriteTransportJobProgress(int identity, UINT, int* total1, int* current1, int* total2, int* current2,
                               CString* text, int*, void* context)
{
    // The context has to be a CDatabase pointer, as passed by both Attach and Status. Identity 0
    // means there is no job row to update, and null counters or text are written as 0 and "".
    auto* database = static_cast<CDatabase*>(context);
    if (!database || identity == 0)
        return;
    // Held until the function returns, so the UPDATE runs under the global lock.
    CGlobalLockGuard guard;
    database->ExecuteSQL(JobsListUpdate(identity, text ? text->GetText() : "", total1 ? *total1 : 0,
                                        current1 ? *current1 : 0, total2 ? *total2 : 0, current2 ? *current2 : 0));
}

namespace {

// One step's run: its database, identity, result record and counters.
struct DeliveryRun {
    // Mail and FTP clients get pointers to the counters and the message below, so the run has to
    // outlive them; it does, as they are locals of the functions it is passed to.
    CDatabase& database;
    int32_t identity;
    TavroDllRecord* result;
    int objects = 0, object = 0, count = 0, line = 0, code = 0;
    // Shared between the steps and the clients: Status sets it, the clients are given its address,
    // failure branches build the result text from it, and Finish stores whatever it holds last.
    CString message;

    // Also writes the job row at once, so the text is visible before the connection attempt that
    // follows it. The first pair of counters is passed as null and goes in as 0.
    void Status(const char* text)
    {
        message = text;
        WriteTransportJobProgress(identity, 0, nullptr, nullptr, &count, &line, &message, &code, &database);
    }
    void Result(const CString& text) { SetStepResult(result, text); }
    // Reads a query into a table; on failure sets the read error text.
    bool Read(CTable& table, const CString& sql)
    {
        if (table.CreateFromQuery(sql, &database, nullptr, true))
            return true;
        Result("Ошибка чтения данных. " + table.GetErrorText() + " " + sql);
        return false;
    }
    // A template because the SMTP and POP3 clients are separate types offering the same two calls.
    // Identity and database must match what WriteTransportJobProgress expects.
    template <typename Client>
    void Attach(Client& client)
    {
        client.SetOwner(nullptr, identity);
        client.SetProgressCallback(&WriteTransportJobProgress, &database);
    }
    // Runs after success and failure alike, leaving the last message in the job row with all four
    // counters reset to 0.
    void Finish()
    {
        CGlobalLockGuard guard;
        database.ExecuteSQL(JobsListUpdate(identity, message, 0, 0, 0, 0));
    }
};

// Positions in the column list that SendMail passes to ServerRows; a change in one order has to be
// made in the other as well.
enum SendMailColumn { kSmPort, kSmPassword, kSmSubject, kSmSender, kSmSenderName, kSmRecipient, kSmName, kSmSsl };
// Positions in kFtpColumns, from host at 0 to f_delete at 8. The name column comes last and has no
// enumerator, so a new column belongs after it or needs the enum adjusted.
enum FtpColumn { kFtHost, kFtPort, kFtUser, kFtPassword, kFtLocal, kFtDir, kFtTemplate, kFtCommand, kFtDelete };

constexpr char kFtpColumns[] = "SELECT host, port, username, password, localpath, ftpdir, filenametemplate, "
                               "command, f_delete, name FROM sprexchangeservice WHERE ";

// The rows of one mail server (host and user as read, escaped).
CString ServerRows(const char* columns, const CString& host, const CString& user, const CString& condition,
                   const char* direction)
{
    // In these queries service_type 1 is mail and 2 is FTP, and direction 1 is sending and 2
    // receiving. Host and user come from a table row but are escaped again, since a quote in them
    // would end the literal.
    return CString("SELECT ") + columns + " FROM sprexchangeservice WHERE host = '" + SqlEscapeText(host) +
           "' AND username = '" + SqlEscapeText(user) + "' AND " + condition +
           " AND service_type = 1 AND direction = " + direction;
}

// Sends one message per service row, each over its own connection, with all files attached. The
// first failure sets the result and ends the step, so later services are not tried, while messages
// already sent stay sent.
bool SendMail(DeliveryRun& run, const StepArguments& a, const DeliveryTarget& target, const CString& condition,
              const std::vector<CString>& files)
{
    CTable servers;
    if (!run.Read(servers, "SELECT DISTINCT host, username FROM sprexchangeservice WHERE " + condition +
                               " AND service_type = 1 AND direction = 1"))
        return false;
    for (int s = 0; s < servers.GetRecCount(); ++s) {
        servers.Go(s);
        const CString host = ServiceField(servers, 0), user = ServiceField(servers, 1);
        CTable rows;
        if (!run.Read(rows, ServerRows("port, password, subject, sender, sendername, recipient, name, f_usessl", host,
                                       user, condition, "1")))
            return false;
        // The rows come from a second query, so a server found by the first one may have none left
        // by now.
        if (rows.GetRecCount() <= 0)
            continue;
        rows.GoTop();
        const CString address = ServiceHostWithPort(host, ServiceField(rows, kSmPort));
        for (int r = 0; r < rows.GetRecCount(); ++r) {
            rows.Go(r);
            CMimeMessage mail;
            // An address in the target replaces the recipient of every selected service, not just
            // the first.
            const CString to = target.address.IsEmpty() ? ServiceField(rows, kSmRecipient) : target.address;
            mail.AddAddress(MimeAddressList::kTo, to, nullptr, CP_ACP);
            mail.SetSender(ServiceField(rows, kSmSender));
            mail.SetSubject(ServiceField(rows, kSmSubject), CP_ACP);
            mail.AddTextPart(a.Text(4), -1, -1, CP_ACP);
            const CString senderName = ServiceField(rows, kSmSenderName);
            if (!senderName.IsEmpty())
                mail.SetSenderName(senderName, GetACP());
            // Attachments are added before the connection is opened, so a file that cannot be
            // attached ends the step without contacting the server for this message. With no files
            // the message goes out with its text alone.
            for (const CString& file : files) {
                if (!mail.AddFileAttachment(file, nullptr, kMimeBase64, 0)) {
                    run.Result("Ошибка: не удалось прикрепить файл " + file + " к письму.");
                    return false;
                }
            }
            SmtpClient smtp(IsTrueText(ServiceField(rows, kSmSsl)));
            run.Attach(smtp);
            // Connects the client to run.message, from which the failure text after SendMessage is
            // built.
            smtp.SetProgressTargets(&run.count, &run.line, &run.message, &run.code);
            run.Status("Установка соединения с SMTP сервером.");
            if (!smtp.Open(address, user, rows.GetFieldText(kSmPassword), a.Logical(5))) {
                run.Result(kNoMailServer);
                return false;
            }
            if (!smtp.SendMessage(mail, nullptr, nullptr)) {
                run.Result("Ошибка: " + run.message);
                return false;
            }
            smtp.Disconnect();
        }
    }
    return true;
}

// Connects an FTP client to a service row and changes to its folder;
// false with the result text set when either fails (a folder failure is
// told by the client's message when clientFolderText).
bool OpenFtp(DeliveryRun& run, CFtpClient& ftp, const CTable& row, bool* folderFailed)
{
    ftp.SetProgressTarget(&run.count, &run.line, &run.message, &run.code);
    run.Status("Подключение к FTP серверу.");
    const CString host = ServiceHostWithPort(ServiceField(row, kFtHost), ServiceField(row, kFtPort));
    if (!ftp.ConnectTo(host, ServiceField(row, kFtUser), row.GetFieldText(kFtPassword), true)) {
        run.Result(kNoFtpServer);
        return false;
    }
    // A blank folder is not an error: the session stays in the directory the server put it in at
    // login.
    const CString folder = ServiceField(row, kFtDir);
    if (!folder.IsEmpty() && !ftp.SetCurrentDirectory(folder)) {
        *folderFailed = true;
        // No result text is set here, unlike on a connection failure. The flag leaves the wording
        // to the caller: SendFtp uses kNoFtpFolder, and ReceiveFtp builds its text from
        // run.message.
        return false;
    }
    return true;
}

// Uploads every file to every selected service. Unlike ReceiveFtp it stops at the first error of
// any kind; files uploaded before that remain on their servers.
bool SendFtp(DeliveryRun& run, const CString& condition, const std::vector<CString>& files)
{
    CTable rows;
    if (!run.Read(rows, kFtpColumns + condition + " AND service_type = 2 AND direction = 1"))
        return false;
    for (int r = 0; r < rows.GetRecCount(); ++r) {
        rows.Go(r);
        CFtpClient ftp;
        bool folderFailed = false;
        if (!OpenFtp(run, ftp, rows, &folderFailed)) {
            if (folderFailed)
                run.Result(kNoFtpFolder);
            return false;
        }
        for (const CString& file : files) {
            // Only the base name goes to the server, so the file lands in the folder OpenFtp
            // selected, whatever its local path.
            if (!ftp.PutFile(file, PackageBaseName(file))) {
                run.Result("Ошибка: " + run.message);
                return false;
            }
        }
    }
    return true;
}

// Opens one session per distinct host, user, SSL flag and port, and turns the service rows of that
// mailbox into filters for it. Three rows that share all four values make one login with three
// filters, not three logins.
bool ReceiveMail(DeliveryRun& run, const StepArguments& a, const CString& condition)
{
    CTable servers;
    if (!run.Read(servers, "SELECT DISTINCT host, username, f_usessl, port FROM sprexchangeservice WHERE " + condition +
                               " AND service_type = 1 AND direction = 2"))
        return false;
    for (int s = 0; s < servers.GetRecCount(); ++s) {
        servers.Go(s);
        const CString host = ServiceField(servers, 0), user = ServiceField(servers, 1);
        const CString port = ServiceField(servers, 3);
        CTable rows;
        CString sql = ServerRows("password, subject, sender, sendername, localpath, command, f_delete, f_unique, name",
                                 host, user, condition, "2");
        // ServerRows selects by host and user only; the port keeps apart two servers running on
        // the same host.
        sql += " AND port = '" + SqlEscapeText(port) + "'";
        if (!run.Read(rows, sql))
            return false;
        std::vector<Pop3MessageFilter> filters;
        // Stops at kMaxPop3Filters; rows beyond that are not passed to the client.
        for (int r = 0; r < rows.GetRecCount() && r < kMaxPop3Filters; ++r) {
            rows.Go(r);
            Pop3MessageFilter f;
            f.subject = ServiceField(rows, 1);
            f.senderAddress = ServiceField(rows, 2);
            f.senderName = ServiceField(rows, 3);
            f.folder = ServiceField(rows, 4);
            f.text2 = ServiceField(rows, 5);
            // Exactly one of the two naming flags is set, chosen by f_unique (column 7), and
            // kPopDelete is added when f_delete (column 6) is true.
            f.flags = (IsTrueText(ServiceField(rows, 7)) ? kPopNumberedName : kPopPlainName) |
                      (IsTrueText(ServiceField(rows, 6)) ? kPopDelete : 0);
            filters.push_back(f);
        }
        // The loop above moved the current row, and the password below has to come from the first
        // one.
        if (rows.GetRecCount() > 0)
            rows.GoTop();
        Pop3Client pop(IsTrueText(ServiceField(servers, 2)));
        run.Attach(pop);
        pop.SetDatabase(&run.database);
        pop.SetProgressTargets(&run.objects, &run.object, &run.count, &run.line, &run.message, &run.code);
        run.Status("Подключение к POP3 серверу.");
        const CString password = rows.GetRecCount() > 0 ? rows.GetFieldText(0) : CString();
        if (!pop.Open(ServiceHostWithPort(host, port), user, password, a.Logical(3))) {
            run.Result(kNoMailServer);
            return false;
        }
        if (!pop.ReceiveMessages(filters)) {
            run.Result("Ошибка: " + run.message);
            return false;
        }
        // In POP3 the server removes messages marked for deletion only after QUIT, so the session
        // has to end this way for deletions to take effect. The failure return above does not
        // reach it.
        pop.Quit();
    }
    return true;
}

// Receives every FTP service; false only when a connection fails. The
// first folder or transfer error is kept in firstError.
bool ReceiveFtp(DeliveryRun& run, const CString& condition, CString& firstError)
{
    CTable rows;
    if (!run.Read(rows, kFtpColumns + condition + " AND service_type = 2 AND direction = 2"))
        return false;
    for (int r = 0; r < rows.GetRecCount(); ++r) {
        rows.Go(r);
        CFtpClient ftp;
        bool folderFailed = false;
        CString error;
        // A refused connection ends the step with the result already set by OpenFtp. A folder
        // failure is only noted as an error, and the loop goes on to the next service.
        if (!OpenFtp(run, ftp, rows, &folderFailed)) {
            if (!folderFailed)
                return false;
            error = "Ошибка: " + run.message;
        } else {
            const CString masks = ServiceField(rows, kFtTemplate);
            // Files are deleted from the server only after GetFiles succeeded with the same masks;
            // a failed transfer leaves them there for another run.
            if (!ftp.GetFiles(masks, ServiceField(rows, kFtLocal)))
                error = "Ошибка: " + run.message;
            else if (IsTrueText(ServiceField(rows, kFtDelete)) && !ftp.DeleteFiles(masks))
                error = "Ошибка: " + run.message;
        }
        // If the second of three services fails on its folder and the third on its transfer, all
        // three are tried and the second one's text is kept.
        if (!error.IsEmpty() && firstError.IsEmpty())
            firstError = error;
    }
    return true;
}

// The common start of both steps: the target and the attached database.
template <typename Body>
int32_t RunDelivery(TavroDllRecord* arguments, int32_t count, TavroDllRecord* result, void* hdbc, bool outgoing,
                    Body body)
{
    const StepArguments a(arguments, count);
    const DeliveryTarget target = ParseDeliveryTarget(a.Text(2));
    // Checked before the database is attached. This exit and the next one set the result but leave
    // the job row as it is, because Finish runs only once a run exists.
    if (Trimmed(target.list).IsEmpty()) {
        SetStepResult(result, outgoing ? kSendNoTarget : kDeliverNoTarget);
        return 1;
    }
    CDatabase database;
    if (!database.Attach(static_cast<SQLHDBC>(hdbc))) {
        SetStepResult(result, "Ошибка: нет соединения с базой данных. Доставка данных отменена.");
        return 1;
    }
    // Aggregate initialisation follows the declaration order: database, identity (argument 1),
    // result, five zero counters and the empty message. A field added in between shifts the values
    // after it.
    DeliveryRun run{database, a.Integer(1), result, 0, 0, 0, 0, 0, CString()};
    // The body is responsible for setting the result on each of its paths; its outcome does not
    // come back here.
    body(run, a, target, DeliveryCondition(target, outgoing));
    run.Finish();
    // Returned in all cases, so the caller learns success or failure only from the result record.
    return 1;
}

}  // namespace

}  // namespace jobsteps

using namespace jobsteps;

int32_t EV_EXCHANGESEND(TavroDllRecord* arguments, int32_t count, TavroDllRecord* result, TavroDllMessage*, void* hdbc)
{
    return RunDelivery(
        arguments, count, result, hdbc, true,
        [](DeliveryRun& run, const StepArguments& a, const DeliveryTarget& target, const CString& condition) {
            std::vector<CString> files;
            // Argument 5 is an optional logical value: if it is one, files start at 6, otherwise
            // at 5. Six arguments with a logical fifth therefore give at most one file. Values
            // that are not text or are empty are skipped.
            for (int32_t i = a.IsLogical(5) ? 6 : 5; i <= a.Count(); ++i)
                if (a.IsText(i) && !a.Text(i).IsEmpty())
                    files.push_back(a.Text(i));
            // FTP starts only after all mail services succeeded. Whichever function fails has
            // already set its error text, so nothing is set here in that case.
            if (SendMail(run, a, target, condition, files) && SendFtp(run, condition, files))
                run.Result(kDone);
        });
}

int32_t EV_EXCHANGEDELIVER(TavroDllRecord* arguments, int32_t count, TavroDllRecord* result, TavroDllMessage*,
                           void* hdbc)
{
    return RunDelivery(arguments, count, result, hdbc, false,
                       [](DeliveryRun& run, const StepArguments& a, const DeliveryTarget&, const CString& condition) {
                           CString firstError;
                           // Mail comes first, and its failure ends the step before any FTP
                           // service is tried. Both functions set the result themselves before
                           // returning false, so a plain return is enough.
                           if (!ReceiveMail(run, a, condition) || !ReceiveFtp(run, condition, firstError))
                               return;
                           // A failed FTP service is never reported as success.
                           run.Result(firstError.IsEmpty() ? CString(kDone) : firstError);
                       });
}
