// The mail and FTP channels of the node exchange server: sending ready node
// files through the own node's outgoing delivery service, and fetching
// files for this node through its incoming one.
#include <cstdlib>

#include "core/tables/table.h"
#include "core/text/conversions.h"
#include "exchange/mimemessage.h"
#include "exchange/pop3client.h"
#include "exchange/servicerow.h"
#include "exchange/smtpclient.h"
#include "net/ftpclient.h"
#include "platform/kernel/codepage.h"
#include "service/nodes/rmkserver.h"

namespace {

// White space between the clauses of a statement: without it "username" and "FROM" would join into
// one word.
constexpr char kTabs[] = "\t\t\t";

// Text between apostrophes in a statement.
CString Sql(const CString& text)
{
    return SqlEscapeText(text);
}

bool Flag(const CString& text)
{
    return IsTrueText(text);
}

}  // namespace

// The failed statement is logged together with the table's error text. Callers return false
// straight after a false result and add no log line of their own.
bool CTRMKServer::RunQuery(const CString& sql, CTable& table, const CString& failPrefix)
{
    if (table.CreateFromQuery(sql, m_exchangeDatabase, nullptr, true))
        return true;
    LogError((failPrefix + table.GetErrorText() + " " + sql).GetText());
    return false;
}

// Reads the first row only, so callers check that the table has a record before calling. Both FTP
// queries must keep host, port, username and password as columns 0 to 3, in that order; columns
// after them are free.
bool CTRMKServer::ConnectFtp(CFtpClient& client, CTable& row, const CString& prefix)
{
    // The row starts with host, port, username and password.
    row.GoTop();
    client.SetStatus("Подключение к FTP серверу.");
    if (client.ConnectTo(ServiceHostWithPort(ServiceField(row, 0), ServiceField(row, 1)), ServiceField(row, 2),
                         ServiceField(row, 3), true))
        return true;
    LogError((prefix + ": не удалось установить соединение с FTP сервером.").GetText());
    return false;
}

// Sends one file through each kind of channel that has outgoing rows for m_serviceOut: mail first
// (service_type 1), then FTP (service_type 2). The result is true only when at least one kind has
// rows and each kind that has them succeeded.
bool CTRMKServer::DeliverFile(const CString& peer, const CString& path)
{
    // The escaped code goes into statements only; log lines use the plain m_serviceOut.
    const CString code = Sql(m_serviceOut);
    const CString prefix = CString("Доставка данных ") + m_serviceOut;
    const CString fail = prefix + ": ";
    const CString where = CString(" code = '") + code + "'";

    // This query picks the mail account, and the second one below reads its settings. When several
    // accounts match, the first is used.
    CTable servers;
    if (!RunQuery(CString("SELECT DISTINCT host, username") + kTabs + "FROM sprexchangeservice" + kTabs + "WHERE " +
                      where + " AND service_type = 1 AND direction = 1",
                  servers, fail))
        return false;
    // Tells a service with no rows at all apart from one whose channels have all run through.
    bool anyChannel = false;
    if (servers.GetRecCount() > 0) {
        anyChannel = true;
        servers.GoTop();
        const CString host = ServiceField(servers, 0);
        const CString user = ServiceField(servers, 1);
        // The address and subject of the receiving node come first, and the account's row fills in
        // what is empty. If the node has an email but no subject, the letter goes to the node's
        // address under the account's subject.
        CTable node;
        if (!RunQuery(CString("SELECT email, subject FROM sprexchangenodes WHERE code = '") + Sql(peer) + "'", node,
                      fail))
            return false;
        CString recipient;
        CString subject;
        if (node.GetRecCount() > 0) {
            node.GoTop();
            recipient = ServiceField(node, 0);
            subject = ServiceField(node, 1);
        }
        CTable row;
        if (!RunQuery(CString("SELECT port, password, subject, sender, sendername,") + kTabs +
                          "recipient, name, f_usessl, f_log" + kTabs + "FROM sprexchangeservice" + kTabs +
                          "WHERE host= '" + Sql(host) + "' AND username= '" + Sql(user) + "' AND" + kTabs + where +
                          " AND service_type = 1 AND direction = 1\t",
                      row, fail))
            return false;
        if (row.GetRecCount() > 0) {
            row.GoTop();
            if (recipient.IsEmpty())
                recipient = ServiceField(row, 5);
            if (subject.IsEmpty())
                subject = ServiceField(row, 2);
        }
        // Checked before any connection is opened, as neither the node nor the account row gave an
        // address.
        if (recipient.IsEmpty()) {
            LogError((prefix + ": не указан email получателя").GetText());
            return false;
        }
        // Without a settings row the text values stay empty and both flags are false, so no field
        // is read from an empty table.
        const CString port = row.GetRecCount() > 0 ? ServiceField(row, 0) : CString();
        // The password is taken as the table returns it, while the fields around it go through
        // ServiceField. Receive does the same for POP3.
        const CString password = row.GetRecCount() > 0 ? row.GetFieldText(1) : CString();
        const CString sender = row.GetRecCount() > 0 ? ServiceField(row, 3) : CString();
        const CString senderName = row.GetRecCount() > 0 ? ServiceField(row, 4) : CString();
        const bool tls = row.GetRecCount() > 0 && Flag(ServiceField(row, 7));
        const bool log = row.GetRecCount() > 0 && Flag(ServiceField(row, 8));

        CMimeMessage message;
        message.AddAddress(MimeAddressList::kTo, recipient, nullptr, CP_ACP);
        message.SetSender(sender);
        message.SetSubject(subject, CP_ACP);
        message.AddTextPart("Exchange data", -1, -1, CP_ACP);
        if (!senderName.IsEmpty())
            message.SetSenderName(senderName, GetACP());
        // The attachment is made before the connection, so a file that cannot be attached ends the
        // delivery without an SMTP session.
        if (!message.AddFileAttachment(path, nullptr, kMimeBase64, 0)) {
            LogError((prefix + ": не удалось прикрепить файл " + path).GetText());
            return false;
        }
        SmtpClient smtp(tls);
        smtp.SetStatusMessage("Установка соединения с SMTP сервером.");
        if (!smtp.Open(ServiceHostWithPort(host, port), user, password, log)) {
            LogError((prefix + ": не удалось установить соединение с почтовым сервером.").GetText());
            return false;
        }
        if (!smtp.SendMessage(message, nullptr, nullptr)) {
            LogError((prefix + ": " + smtp.GetStatusText()).GetText());
            return false;
        }
        smtp.Disconnect();
    }

    // Reached when mail has no rows or has succeeded; a mail failure has already returned.
    CTable ftp;
    if (!RunQuery(CString("SELECT host, port, username, password, ftpdir") + kTabs + "FROM sprexchangeservice" + kTabs +
                      "WHERE " + where + " AND service_type = 2 AND direction = 1\t",
                  ftp, fail))
        return false;
    if (ftp.GetRecCount() > 0) {
        anyChannel = true;
        CFtpClient client;
        if (!ConnectFtp(client, ftp, prefix))
            return false;
        const CString folder = ServiceField(ftp, 4);
        // An empty ftpdir leaves the session in the directory where the server put it after login.
        if (!folder.IsEmpty() && !client.SetCurrentDirectory(folder)) {
            LogError((prefix + ": не удалось установить рабочий каталог на FTP сервере.").GetText());
            return false;
        }
        // The remote name is the part after the last slash: for "/out/a.dex" ReverseFind gives 4
        // and Mid(5) gives "a.dex". With no slash it gives -1, so Mid(0) keeps the whole path.
        const CString name = path.Mid(path.ReverseFind('/') + 1);
        if (!client.PutFile(path, name)) {
            LogError((prefix + ": " + client.m_statusText).GetText());
            return false;
        }
    }
    if (!anyChannel) {
        // A service without rows sends nothing: the file stays ready.
        if (!m_noRowsLogged)
            LogError((prefix + ": нет строк способа доставки").GetText());
        m_noRowsLogged = true;
        return false;
    }
    return true;
}

// Fetches by mail (direction 2, service_type 1) and then by FTP (service_type 2) for m_serviceIn.
// Unlike DeliverFile, it treats a service without rows as success, since there is simply nothing
// to fetch. A mail failure returns before FTP is tried.
bool CTRMKServer::Receive()
{
    const CString code = Sql(m_serviceIn);
    const CString prefix = CString("Доставка данных ") + m_serviceIn;
    const CString fail = prefix + ": Ошибка чтения данных. ";
    const CString where = CString("code= '") + code + "'";

    CTable servers;
    // Port, TLS and log flag are part of the DISTINCT list here, so the same host and user on two
    // ports count as two accounts. The second query therefore narrows by port as well.
    if (!RunQuery(CString("SELECT DISTINCT host, username, f_usessl, port, f_log") + kTabs + "FROM sprexchangeservice" +
                      kTabs + "WHERE " + where + " AND " + "\t" + "service_type = 1 AND direction = 2",
                  servers, fail))
        return false;
    if (servers.GetRecCount() > 0) {
        servers.GoTop();
        const CString host = ServiceField(servers, 0);
        const CString user = ServiceField(servers, 1);
        const bool tls = Flag(ServiceField(servers, 2));
        const CString port = ServiceField(servers, 3);
        const bool log = Flag(ServiceField(servers, 4));
        CTable row;
        if (!RunQuery(CString("SELECT password, subject, sender, sendername,") + kTabs +
                          "localpath, command, f_delete, f_unique, name" + kTabs + "FROM sprexchangeservice" + kTabs +
                          "WHERE host= '" + Sql(host) + "' AND username= '" + Sql(user) + "' AND" + kTabs + where +
                          " AND service_type = 1 AND direction = 2 AND" + kTabs + "port = '" + Sql(port) + "'",
                      row, fail))
            return false;
        Pop3MessageFilter filter;
        CString password;
        if (row.GetRecCount() > 0) {
            row.GoTop();
            password = row.GetFieldText(0);
            filter.subject = ServiceField(row, 1);
            filter.senderAddress = ServiceField(row, 2);
            filter.senderName = ServiceField(row, 3);
            // A node folder longer than one character overrides the localpath of the row: "/in/"
            // is used as it is, while "/" or an empty folder falls back to localpath. The FTP part
            // applies the same rule.
            filter.folder = m_folder.GetLength() > 1 ? m_folder : ServiceField(row, 4);
            filter.text2 = ServiceField(row, 5);
            // One naming flag is always set, and deletion is added to it: f_unique 1 with f_delete
            // 0 gives kPopNumberedName alone. An empty or non-numeric field counts as 0, because
            // atoi returns 0 for it.
            filter.flags = (std::atoi(ServiceField(row, 7).GetText()) != 0 ? kPopNumberedName : kPopPlainName) |
                           (std::atoi(ServiceField(row, 6).GetText()) != 0 ? kPopDelete : 0);
        } else {
            // Without a settings row there is no localpath to fall back on, so the node folder is
            // used whatever its length, and no deletion is requested.
            filter.folder = m_folder;
            filter.flags = kPopPlainName;
        }
        Pop3Client pop3(tls);
        pop3.SetStatusMessage("Подключение к POP3 серверу.");
        if (!pop3.Open(ServiceHostWithPort(host, port), user, password, log)) {
            LogError((prefix + ": не удалось установить соединение с почтовым сервером.").GetText());
            return false;
        }
        if (!pop3.ReceiveMessages({filter})) {
            LogError((prefix + ": " + pop3.GetStatusText()).GetText());
            return false;
        }
        // In POP3 a server removes the messages marked for deletion only when the session ends
        // with QUIT.
        pop3.Quit();
    }

    CTable ftp;
    if (!RunQuery(CString("SELECT host, port, username, password, localpath, ftpdir,") + kTabs +
                      "filenametemplate, command, f_delete, name" + kTabs + "FROM sprexchangeservice" + kTabs +
                      "WHERE " + where + " AND service_type = 2 AND direction = 2",
                  ftp, fail))
        return false;
    // No FTP rows is a normal setup and ends the method with success.
    if (ftp.GetRecCount() == 0)
        return true;
    CFtpClient client;
    if (!ConnectFtp(client, ftp, prefix))
        return false;
    const CString folder = ServiceField(ftp, 5);
    const CString target = m_folder.GetLength() > 1 ? m_folder : ServiceField(ftp, 4);
    const CString masks = ServiceField(ftp, 6);
    // The steps form one chain so that each runs only after the one before it succeeded. Above
    // all, DeleteFiles is reached only once GetFiles has returned true, so a failed download
    // leaves the remote files in place.
    if (!folder.IsEmpty() && !client.SetCurrentDirectory(folder)) {
        LogError((prefix + ": " + client.m_statusText).GetText());
    } else if (!client.GetFiles(masks, target)) {
        LogError((prefix + ": " + client.m_statusText).GetText());
    } else if (std::atoi(ServiceField(ftp, 8).GetText()) != 0 && !client.DeleteFiles(masks)) {
        LogError((prefix + ": " + client.m_statusText).GetText());
    }
    return true;
}
