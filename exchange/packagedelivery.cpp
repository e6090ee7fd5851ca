/*
 * Sends one packed package by whatever service the branch's row names. DeliverOutgoingPackage
 * reads the row once and passes it on, so the helpers need no query of their own. Mail leaves
 * either on the calling thread through SendNow or as a job made by the installed mail starter; FTP
 * goes to the installed FTP starter or, without one, to UploadHere. The two starters are the only
 * state kept between calls. Failure texts go into the caller's message target, which may be null.
 */
#include "exchange/packagedelivery.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/files/filepath.h"
#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "core/text/conversions.h"
#include "exchange/dbhelpers.h"
#include "exchange/mailspool.h"
#include "exchange/mimemessage.h"
#include "exchange/servicerow.h"
#include "exchange/smtpclient.h"
#include "net/ftpclient.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/fileapi.h"

namespace {

// Atomic because a starter may be installed on one thread while another delivers. Delivery loads
// the pointer once into a local, so the test and the call see the same value.
std::atomic<PackageFtpJobStarter> g_ftpStarter{nullptr};
std::atomic<PackageMailJobStarter> g_mailStarter{nullptr};

// Positions in the SELECT list of DeliverOutgoingPackage: kType is 0 for service_type, kMailClient
// is 14 for f_usemailclient. A column added or moved in one place must be added or moved in the
// other, or fields are silently read from the wrong column.
enum Column {
    kType,
    kHost,
    kPort,
    kUser,
    kPassword,
    kSubject,
    kRepeat,
    kSsl,
    kSender,
    kSenderName,
    kRecipient,
    kFtpDir,
    kCommand,
    kWait,
    kMailClient,
};

void Tell(CString* target, const char* text)
{
    if (target)
        *target = text;
}

// The unloader's progress callback and its integer, called by the SMTP
// client of a send-now delivery.
struct RunProgress {
    ExchangeProgressCallback callback;
    intptr_t integer;
};

// Adapts the SMTP client's void* argument to the integer the run's callback expects. The argument
// must point to a RunProgress that is still alive, which holds for the local one in SendNow while
// it sends.
void MailToRunProgress(int ownerValue, UINT message, int* objectCount, int* currentObject, int* currentCount,
                       int* currentLine, CString* messageText, int* result, void* argument)
{
    const auto* run = static_cast<const RunProgress*>(argument);
    run->callback(ownerValue, message, objectCount, currentObject, currentCount, currentLine, messageText, result,
                  run->integer);
}

// Builds the mail, writes it to a spool file once and sends that same file on each attempt, so a
// retry does not encode the attachment again. It blocks the calling thread, pauses included.
bool SendNow(const CTable& row, const char* fileName, const CString& host, HWND owner,
             ExchangeProgressCallback callback, intptr_t integer, int* currentCount, int* currentLine, CString* message,
             int* result, int jobId)
{
    CMimeMessage mail;
    mail.AddAddress(MimeAddressList::kTo, ServiceField(row, kRecipient), nullptr, CP_ACP);
    mail.SetSender(ServiceField(row, kSender));
    const CString senderName = ServiceField(row, kSenderName);
    if (!senderName.IsEmpty())
        mail.SetSenderName(senderName, GetACP());
    mail.SetSubject(ServiceField(row, kSubject), CP_ACP);
    mail.AddTextPart(kPackageMailText, -1, -1, CP_ACP);
    // A failure here returns before the spool file is named or written, so there is nothing to
    // remove yet.
    if (!mail.AddFileAttachment(fileName, nullptr, kMimeBase64, 0)) {
        Tell(message, "Ошибка: не удалось прикрепить файл пакета к письму.");
        return false;
    }
    SmtpClient smtp(IsTrueText(ServiceField(row, kSsl)));
    smtp.SetOwner(owner, jobId);
    // The run's callback sees the mail's progress (a scheduled step's
    // jobslist row, for one).
    RunProgress progress{callback, integer};
    if (callback)
        smtp.SetProgressCallback(MailToRunProgress, &progress);
    smtp.SetProgressTargets(currentCount, currentLine, message, result);
    const CString spool = MakeTempFileName() + ".eml";
    bool sent = false;
    if (smtp.WriteMessageFile(spool, mail, nullptr, nullptr, kSpoolSenderFromMessage | kSpoolRecipientsFromMessage)) {
        // With a repeat count of 3 and a wait of 10 there are at most three attempts and two
        // pauses, 20 seconds in all, since no pause follows the last one. An empty or non-numeric
        // count gives 0 and the loop does not run.
        const int attempts = ServiceField(row, kRepeat).IsEmpty() ? 0 : std::atoi(ServiceField(row, kRepeat));
        const int waitSeconds = std::atoi(ServiceField(row, kWait));
        for (int attempt = 1; attempt <= attempts && !sent; ++attempt) {
            if (smtp.Open(host, ServiceField(row, kUser), row.GetFieldText(kPassword), false))
                sent = smtp.SendMessageFile(spool, nullptr, nullptr);
            // Disconnecting after a failed attempt lets the next Open start from a closed
            // connection, also when Open worked and only the sending failed.
            if (!sent) {
                smtp.Disconnect();
                if (attempt < attempts && waitSeconds > 0)
                    std::this_thread::sleep_for(std::chrono::seconds(waitSeconds));
            }
        }
        // With no attempts the client is never opened and has no error to report, so the reason is
        // given here.
        if (attempts <= 0)
            Tell(message, "Ошибка: число попыток отправки почты равно нулю.");
    }
    smtp.Disconnect();
    // The spool holds the whole package: it does not stay behind.
    std::remove(PathToNative(spool).c_str());
    // A negative code that is already there stays, as it may say more: -2 remains -2, while 0 or 1
    // becomes -1.
    if (!sent && result && *result >= 0)
        *result = -1;
    return sent;
}

// Makes a single attempt on the calling thread; the row's repeat count and wait time are not used
// for FTP.
bool UploadHere(const CTable& row, const char* fileName, const CString& host, CString* message, int* result)
{
    CFtpClient client;
    client.SetProgressTarget(nullptr, nullptr, message, result);
    if (!client.ConnectTo(host, ServiceField(row, kUser), row.GetFieldText(kPassword), true)) {
        Tell(message, "Ошибка: не удалось установить соединение с FTP сервером.");
        return false;
    }
    // An empty folder leaves the upload in the directory the server chose at login.
    const CString folder = ServiceField(row, kFtpDir);
    if (!folder.IsEmpty() && !client.SetCurrentDirectory(folder)) {
        Tell(message, "Ошибка: не удалось установить рабочий каталог на FTP сервере.");
        return false;
    }
    return client.PutFile(fileName, PackageBaseName(fileName));
}

}  // namespace

// Passing null takes the starter out again, and FTP deliveries are then uploaded on the calling
// thread.
void SetPackageFtpJobStarter(PackageFtpJobStarter starter)
{
    g_ftpStarter.store(starter);
}

// Passing null takes the starter out again; mail without sendNow then fails with a message, as
// there is no fallback to SendNow.
void SetPackageMailJobStarter(PackageMailJobStarter starter)
{
    g_mailStarter.store(starter);
}

bool DeliverOutgoingPackage(const char* branch, const char* fileName, bool sendNow, CDatabase* database, HWND owner,
                            ExchangeProgressCallback callback, intptr_t integer, int* currentCount, int* currentLine,
                            CString* message, int* result, int jobId)
{
    if (!database || !fileName)
        return false;
    CDBHelpers helpers(database);
    const CString service = helpers.GetBranchColumn(branch ? branch : "", "exchangeservice_out");
    if (service.IsEmpty())
        return true;
    CTable row;
    // The code comes from the branch row and is escaped before it goes between quotes. If several
    // rows fit, the first one is used.
    const CString sql = CString("SELECT service_type, host, port, username, password, subject, repeatecount, "
                                "f_usessl, sender, sendername, recipient, ftpdir, command, waittime, "
                                "f_usemailclient FROM sprexchangeservice WHERE code = '") +
                        SqlEscapeText(service) + "' AND direction = 1";
    // A failed query and an empty result are reported alike, as a delivery service that was not
    // found.
    if (!row.CreateFromQuery(sql, database, nullptr, true) || row.GetRecCount() <= 0) {
        Tell(message, "Ошибка чтения данных. Способ доставки не найден.");
        return false;
    }
    row.GoTop();
    const CString host = ServiceHostWithPort(ServiceField(row, kHost), ServiceField(row, kPort));
    // Tested before the type, so a row with this flag fails even when it names an FTP service.
    if (IsTrueText(ServiceField(row, kMailClient))) {
        // There is no system mail program library here.
        Tell(message, "Ошибка: почтовая программа пользователя недоступна. Пакет не отправлен.");
        return false;
    }
    // Empty or non-numeric text becomes 0 and ends in the unknown type message at the bottom.
    const int type = std::atoi(ServiceField(row, kType));
    if (type == 1) {
        if (sendNow)
            return SendNow(row, fileName, host, owner, callback, integer, currentCount, currentLine, message, result,
                           jobId);
        PackageMailJobStarter starter = g_mailStarter.load();
        if (!starter) {
            Tell(message, "Ошибка: отправка почты фоновым заданием в этой программе недоступна.");
            return false;
        }
        // PackageMail holds bare pointers, so these strings are named locals that live past the
        // starter call. Temporaries written straight into the initializer would be destroyed at
        // its end and leave the pointers dangling.
        const CString connect = CDatabase::GetConnectString(database);
        const CString user = ServiceField(row, kUser), recipient = ServiceField(row, kRecipient);
        const CString sender = ServiceField(row, kSender), senderName = ServiceField(row, kSenderName);
        const CString subject = ServiceField(row, kSubject);
        const CString password = row.GetFieldText(kPassword);
        const PackageMail mail{connect,
                               host,
                               user,
                               password,
                               IsTrueText(ServiceField(row, kSsl)),
                               recipient,
                               sender,
                               senderName,
                               subject,
                               kPackageMailText,
                               fileName,
                               std::atoi(ServiceField(row, kWait)),
                               std::atoi(ServiceField(row, kRepeat))};
        // The pointers in mail are valid only until this function returns, so a starter must copy
        // what its job needs later. Index 0 is a valid job; only negative values mean failure.
        if (starter(mail) < 0) {
            Tell(message, "Ошибка: не удалось создать задание отправки почты.");
            return false;
        }
        return true;
    }
    if (type == 2) {
        // sendNow plays no part for FTP. The temporary strings live until the call returns, so
        // this starter too must copy what it keeps.
        if (PackageFtpJobStarter starter = g_ftpStarter.load())
            return starter(CDatabase::GetConnectString(database), host, ServiceField(row, kUser),
                           row.GetFieldText(kPassword), fileName, ServiceField(row, kFtpDir),
                           PackageBaseName(fileName)) >= 0;
        return UploadHere(row, fileName, host, message, result);
    }
    Tell(message, "Ошибка: неизвестный вид способа доставки.");
    return false;
}
