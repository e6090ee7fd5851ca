// Delivery of the files a register's profile produced: the profile names
// them (actions 230, 231, 229), the register's outgoing delivery service
// sends them by SMTP mail (attachments, a spool file replayed up to
// repeatecount times) or by FTP (one connection per file).
#include <chrono>
#include <thread>
#include <vector>

#include "core/files/filepath.h"
#include "core/tables/table.h"
#include "core/text/conversions.h"
#include "core/text/textutil.h"
#include "exchange/mimemessage.h"
#include "exchange/smtpclient.h"
#include "net/ftpclient.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/fileapi.h"
#include "service/download/eqjob.h"
#include "service/equipment/eqprofiles.h"
#include "service/host/scriptrun.h"

namespace {

// The path is what gets read or attached; the name is used only by FTP, as the remote file name.
struct DeliveryFile {
    CString path;
    CString name;
};

// The file name of a path: after its last '/' or '\', or the whole path.
CString FileNameOf(const CString& path)
{
    // Starting at -1 makes Mid(0) return the whole text when there is no separator. For
    // "C:\out/day.txt" the last separator is at index 6, so Mid(7) gives "day.txt"; a path that
    // ends in a separator gives an empty name.
    int cut = -1;
    for (int i = 0; i < path.GetLength(); ++i)
        if (path[i] == '/' || path[i] == '\\')
            cut = i;
    return path.Mid(cut + 1);
}

}  // namespace

// Collects the files first, then reads the delivery service row and sends by its type. A register
// without an outgoing service has nothing to deliver, which counts as success.
bool CEQProcessDL::DeliverFiles()
{
    if (IsBlankText(m_device.exchangeServiceOut))
        return true;
    std::vector<DeliveryFile> files;
    // Without profile scripts, or when the script answers less than 1, one file is still looked
    // for, so the register's own settings get their turn below.
    int32_t count = 1;
    if (m_profiles)
        count = m_profiles->RunActionInt(&m_evaluator, Profile(), kEQActionFileCount, "", nullptr, kEQActionNone);
    if (count < 1)
        count = 1;
    // Blank paths are dropped here, so the list can end up empty even though at least one file was
    // asked for.
    auto add = [&](const CString& path) {
        if (!IsBlankText(path))
            files.push_back({TrimmedText(path), FileNameOf(TrimmedText(path))});
    };
    // File numbers start at 1 and are passed under a Latin and a Cyrillic name, so a script may
    // use either: the second pass sends "filenumber= 2; НОМЕРФАЙЛА= 2".
    for (int32_t j = 1; j <= count; ++j) {
        EQActionResult result;
        CString path;
        if (m_profiles)
            m_profiles->RunActionText(path, &m_evaluator, Profile(), kEQActionFilePath,
                                      "filenumber= " + IntToString(j) + "; НОМЕРФАЙЛА= " + IntToString(j), &result,
                                      kEQActionNone);
        // The device setting replaces the path only when the profile has no such action. An action
        // that is found but answers blank adds no file.
        add(result.found ? path : m_device.inputFolder);
    }
    {
        EQActionResult result;
        CString path;
        if (m_profiles)
            m_profiles->RunActionText(path, &m_evaluator, Profile(), kEQActionExtraFile, "", &result, kEQActionNone);
        // Added after the numbered files, and the FTP loop keeps the list's order, so this file is
        // the last to go up.
        add(result.found ? path : m_device.flagFilePath);
    }

    const CString sql = "SELECT service_type, host, port, username, password, subject, messagetext, repeatecount, "
                        "f_useSSL,\t\t   sender, sendername, recipient, ftpdir, command, waittime, "
                        "f_usemailclient\t\tFROM sprexchangeservice\t\tWHERE code= '" +
                        SqlEscapeText(m_device.exchangeServiceOut) + "' AND direction = 1";
    CTable row;
    if (!row.CreateFromQuery(sql, m_database, nullptr, true))
        return LogError("Ошибка отправки сообщения способом доставки. " + row.GetErrorText() + " " + sql);
    const bool any = row.GetRecCount() > 0;
    if (any)
        row.GoTop();
    // A missing row or column reads as empty text, so the code below needs no separate check for a
    // service code that matches nothing.
    auto text = [&](const char* name) {
        const int i = row.GetFieldIndex(name);
        return any && i >= 0 ? TrimmedText(row.GetFieldText(i)) : CString();
    };
    auto number = [&](const char* name) { return TextToInt(text(name)); };

    if (number("f_usemailclient") != 0)
        return LogError("почтовый клиент недоступен");  // no user's mail client in a service
    // Both transports take the port as part of the host text: "srv" with port 2525 becomes
    // "srv:2525", and a blank port leaves the host alone.
    const CString host = IsBlankText(text("port")) ? text("host") : text("host") + ":" + text("port");
    const int32_t type = number("service_type");
    if (type == 1) {
        CMimeMessage message;
        message.AddAddress(MimeAddressList::kTo, text("recipient"), nullptr, CP_ACP);
        message.SetSender(text("sender"));
        if (!IsBlankText(text("sendername")))
            message.SetSenderName(text("sendername"), GetACP());
        message.SetSubject(text("subject"), CP_ACP);
        if (!IsBlankText(text("messagetext")))
            message.AddTextPart(text("messagetext"), -1, -1, CP_ACP);
        for (const DeliveryFile& f : files)
            message.AddFileAttachment(f.path, nullptr, kMimeBase64, 0);
        SmtpClient smtp(number("f_useSSL") != 0);
        // The message is built and encoded once into this file, and each attempt sends the same
        // file again.
        const CString spool = MakeTempFileName() + ".eml";
        bool sent = false;
        if (smtp.WriteMessageFile(spool, message, nullptr, nullptr,
                                  kSpoolSenderFromMessage | kSpoolRecipientsFromMessage)) {
            // This is the total number of tries, not of repeats after the first: 3 with a waittime
            // of 10 gives up to three tries and two pauses of 10 seconds. With 0 nothing is sent
            // and the result is false.
            const int32_t attempts = number("repeatecount");
            for (int32_t a = 0; a < attempts && !sent && !IsStopRequested(); ++a) {
                // Before a repeat the old session is closed, then the pause runs; a stop request
                // during the pause ends the attempts.
                if (a > 0) {
                    smtp.Disconnect();
                    if (WaitForStop(static_cast<DWORD>(number("waittime")) * 1000u))
                        break;
                }
                sent = smtp.Open(host, text("username"), text("password"), false) &&
                       smtp.SendMessageFile(spool, nullptr, nullptr);
            }
        }
        smtp.Disconnect();
        // The spool holds the produced files: it goes once the attempts end.
        DeleteFileA(spool);
        return sent;
    }
    if (type == 2) {
        // True only when every file went up.
        bool result = !files.empty();
        // A failed file is logged and the loop goes on, so one bad path does not hold back the
        // others.
        for (const DeliveryFile& f : files) {
            CFtpClient client;
            const CString folder = text("ftpdir");
            // The steps short-circuit: the directory is changed only after a successful connection
            // and only when ftpdir is set, and the upload runs only if both went well.
            const bool ok = client.ConnectTo(host, text("username"), text("password"), true) &&
                            (IsBlankText(folder) || client.SetCurrentDirectory(folder)) &&
                            client.PutFile(f.path, f.name);
            if (!ok) {
                LogError("Ошибка отправки файла " + f.path + " способом доставки. " + client.m_statusText);
                result = false;
            }
        }
        return result;
    }
    return false;
}
