/*
 * Sends mail by SMTP over a plain socket, or hands the work to the TLS transport when the client
 * is in TLS mode. A session is Open, then sends by SendMessageFile or SendMessage, then
 * Disconnect. On the plain path a command is written, its reply is read into m_reply, and the
 * three-digit code decides whether to go on. m_sent counts the bytes for the progress reports. A
 * failed send reports its status and result, then resets the session so that the connection can
 * carry another message.
 */
#include "exchange/smtpclient.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>
#include <vector>

#include "core/text/base64.h"
#include "core/text/textutil.h"
#include "exchange/mimemessage.h"

namespace {

constexpr int kReplyBuffer = 1024;
constexpr int kSpoolLine = 1024;
constexpr int kDataBlock = 4096;
// The line end is part of the text, because Command sends its text as it stands.
constexpr const char* kEhlo = "EHLO COMPUTER\r\n";

// Encodes n bytes as Base64 without line breaks, since a CRLF inside would end the SMTP command
// early. The buffer has one byte to spare, so it is never empty. For n = 0 the encoder gets the
// address of a static byte instead of data. An encoder failure gives an empty text.
CString Base64Line(const char* data, int n)
{
    std::vector<char> out(static_cast<size_t>(Base64EncodedLength(n, kBase64NoCrlf)) + 1);
    int32_t length = static_cast<int32_t>(out.size());
    static const uint8_t kNothing = 0;
    if (!Base64Encode(n ? reinterpret_cast<const uint8_t*>(data) : &kNothing, n, out.data(), &length, kBase64NoCrlf))
        return CString();
    return CString(out.data(), length);
}

// The answer to a CRAM-MD5 challenge: "user hex(HMAC-MD5(password, challenge))".
CString CramMd5Answer(const char* user, const char* password, const CString& challengeLine)
{
    // The challenge line is "334 " and Base64 text: four characters are skipped and the line end
    // is trimmed off.
    CString encoded = challengeLine.Mid(4);
    encoded.TrimRight();
    const int32_t textLength = static_cast<int32_t>(std::strlen(encoded.GetText()));
    int32_t size = 0;
    // The call without a buffer asks for the size, the second one decodes. The extra byte keeps
    // the vector non-empty when the challenge is.
    Base64Decode(encoded.GetText(), textLength, nullptr, &size);
    std::vector<uint8_t> challenge(static_cast<size_t>(size) + 1);
    Base64Decode(encoded.GetText(), textLength, challenge.data(), &size);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    HMAC(EVP_md5(), password, static_cast<int>(std::strlen(password)), challenge.data(), static_cast<size_t>(size),
         digest, &digestLength);
    CString answer(user);
    answer += ' ';
    static const char* hex = "0123456789abcdef";
    for (unsigned int i = 0; i < digestLength; ++i) {
        // High half first, in lower case: the byte 0x3A becomes "3a".
        answer += hex[digest[i] >> 4];
        answer += hex[digest[i] & 15];
    }
    return answer;
}

// The data phase of a direct send: the message's bytes go through the
// client, which logs them.
class SmtpDataOutput : public CMailOutput {
public:
    explicit SmtpDataOutput(SmtpClient& client) : m_client(client) {}
    bool WriteBytes(const char* data, int32_t n) override { return m_client.WriteData(data, n); }

private:
    // Not owned: SendMessage creates this output for a single message.
    SmtpClient& m_client;
};

}  // namespace

SmtpClient::SmtpClient(bool tls) : CMailClient(tls) {}

SmtpClient::~SmtpClient()
{
    Disconnect();
}

// Only the pointers are kept, so the targets must stay valid as long as the client reports.
void SmtpClient::SetProgressTargets(int* currentCount, int* currentLine, CString* messageText, int* result)
{
    m_currentCount = currentCount;
    m_currentLine = currentLine;
    m_messageText = messageText;
    m_result = result;
}

bool SmtpClient::Open(const char* hostText, const char* user, const char* password, bool log)
{
    CString host;
    int port = 25;
    TakeHostText(hostText, 25, log, host, port);
    return Connect(host, port, user, password);
}

bool SmtpClient::Connect(const char* host, int port, const char* user, const char* password)
{
    if (m_tlsMode)
        return OpenTls(host, port, user, password, false);
    // A socket still open is refused, so a plain client has to Disconnect before it connects
    // again.
    if (!host || !*host || m_socket.IsOpen())
        return false;
    SetStatusMessage("Установка соединения с почтовым сервером.");
    CString error;
    bool resolveFailed = false;
    if (!m_socket.Connect(host, port, m_connectTimeout, error, &resolveFailed)) {
        SetError(error);
        SetStatusMessage("Ошибка соединения с почтовым сервером.");
        Report(kMsgResult, -1);
        return false;
    }
    // The server speaks first: its 220 greeting must be read before a command is written, or it
    // would be taken for the reply to EHLO.
    bool connected = ReadReply() && ReplyIs("220");
    if (connected) {
        // Logging in needs both texts. If either is null or blank, EHLO alone opens the session.
        if (!user || IsBlankText(user) || !password || IsBlankText(password)) {
            connected = Command(kEhlo, "250");
        } else {
            SetStatusMessage("Авторизация на почтовом сервере.");
            if (!Authenticate(user, password)) {
                SetStatusMessage("Ошибка авторизации на почтовом сервере.");
                Report(kMsgResult, -2);
                // Returns from here so that the common failure branch below does not report -1 on
                // top of the -2.
                CloseSocket();
                return false;
            }
            SetStatusMessage("Авторизация на почтовом сервере прошла успешно.");
        }
    }
    if (!connected) {
        SetStatusMessage("Ошибка соединения с почтовым сервером.");
        Report(kMsgResult, -1);
        CloseSocket();
        return false;
    }
    m_host = host;
    return true;
}

// Sends EHLO, looks for the AUTH line in the reply and uses the first of LOGIN, PLAIN and CRAM-MD5
// that it lists. False when there is no such line, when none of the three is named, or when the
// server refuses a step.
bool SmtpClient::Authenticate(const char* user, const char* password)
{
    if (!Command(kEhlo, "250"))
        return false;
    // A copy in capitals, so that the searches below match whatever letter case the server uses.
    const CString reply = m_reply.Upper();
    // "250" and one character before "AUTH": the line that lists the
    // mechanisms; the rest of that line names them.
    const char* text = reply.GetText();
    const char* auth = nullptr;
    for (const char* p = std::strstr(text, "AUTH"); p; p = std::strstr(p + 1, "AUTH")) {
        // In "250-AUTH LOGIN PLAIN" p stands at the A and p - 4 at "250-". The distance check
        // keeps p - 4 inside the text, and an "AUTH" elsewhere, as in a host name, is passed over.
        if (p - text >= 4 && std::strncmp(p - 4, "250", 3) == 0) {
            auth = p + 4;
            break;
        }
    }
    if (!auth)
        return false;
    const char* end = std::strchr(auth, '\r');
    // Cut at the line end, so that a word in a later line of the reply is not taken for a
    // mechanism.
    const CString mechanisms(auth, static_cast<int>(end ? end - auth : std::strlen(auth)));
    if (mechanisms.Find("LOGIN") >= 0) {
        // The && chain keeps the order: the user name goes out after the first 334 and the
        // password after the second. The log gets "***" in place of both.
        return Command("AUTH LOGIN\r\n", "334") &&
               Command(Base64Line(user, static_cast<int>(std::strlen(user))) + "\r\n", "334", "***") &&
               Command(Base64Line(password, static_cast<int>(std::strlen(password))) + "\r\n", "235", "***");
    }
    if (mechanisms.Find("PLAIN") >= 0) {
        // PLAIN sends one block: NUL, user, NUL, password. It is built in a std::string and
        // encoded by its size(), because as a C string it would end at the leading NUL.
        std::string plain(1, '\0');
        plain += user;
        plain += '\0';
        plain += password;
        return Command("AUTH PLAIN " + Base64Line(plain.data(), static_cast<int>(plain.size())) + "\r\n", "235",
                       "AUTH PLAIN ***");
    }
    if (mechanisms.Find("CRAM") >= 0) {
        if (!Command("AUTH CRAM-MD5\r\n", "334"))
            return false;
        // Computed before the next Command, whose reply replaces the challenge in m_reply.
        const CString answer = CramMd5Answer(user, password, m_reply);
        return Command(Base64Line(answer.GetText(), static_cast<int>(std::strlen(answer.GetText()))) + "\r\n", "235",
                       "***");
    }
    return false;  // DIGEST-MD5 alone, or nothing this client speaks
}

// Reads one whole reply, however the network splits it. For "250-SIZE" and "250 OK" on two lines,
// the first leaves "250-" in lastHead and reading goes on; the second leaves "250 " and ends it. A
// timeout, a closed connection or a read error sets the error text and returns false.
bool SmtpClient::ReadReply()
{
    m_reply.Empty();
    char buffer[kReplyBuffer];
    int kept = 0;
    // The first characters of the line being read and of the last complete
    // one: a reply ends with a complete line that is not "ddd-".
    char head[4] = {};
    int headLength = 0;
    char lastHead[4] = {};
    for (;;) {
        int error = 0;
        const int got = m_socket.Read(buffer, sizeof buffer, m_replyTimeout, &error);
        if (got == CMailSocket::kTimedOut) {
            SetError("Истекло время ожидания ответа сервера.");
            return false;
        }
        if (got == CMailSocket::kClosed) {
            SetError("Связь с сервером была прервана.");
            return false;
        }
        if (got < 0) {
            SetError("Ошибка чтения данных. " + SystemErrorReason(error));
            return false;
        }
        // Bytes beyond the buffer are dropped, but the reply is still read
        // to its last line.
        const int take = got < kReplyBuffer - kept ? got : kReplyBuffer - kept;
        if (take > 0) {
            m_reply.Append(buffer, take);
            kept += take;
        }
        // True after the loop only if the last byte of this read is a line feed; a read that stops
        // inside a line must be followed by another.
        bool complete = false;
        for (int i = 0; i < got; ++i) {
            if (buffer[i] == '\n') {
                // The finished line's head is saved before it is cleared for the next line. A line
                // split over two reads keeps its head, because head and headLength live outside
                // the read loop.
                std::memcpy(lastHead, head, sizeof head);
                headLength = 0;
                std::memset(head, 0, sizeof head);
                complete = true;
            } else {
                if (headLength < 4)
                    head[headLength++] = buffer[i];
                complete = false;
            }
        }
        const bool continued = IsDigitChar(static_cast<unsigned char>(lastHead[0])) &&
                               IsDigitChar(static_cast<unsigned char>(lastHead[1])) &&
                               IsDigitChar(static_cast<unsigned char>(lastHead[2])) && lastHead[3] == '-';
        if (complete && !continued)
            break;
    }
    // Kept apart from m_reply for the failure messages that quote the last text.
    m_lastText = m_reply;
    Log(m_reply);
    return true;
}

// Compares the three digits only, so "250-" and "250 " both match, and looks at the first line of
// the reply. An empty reply matches no code.
bool SmtpClient::ReplyIs(const char* code) const
{
    return std::strncmp(m_reply.GetText(), code, 3) == 0;
}

// If writing fails no reply is read, and m_reply still holds the previous answer.
bool SmtpClient::Command(const CString& text, const char* code, const char* logText)
{
    return WriteSocket(text.GetText(), static_cast<int>(std::strlen(text.GetText())), logText) && ReadReply() &&
           ReplyIs(code);
}

bool SmtpClient::WriteData(const char* data, int n)
{
    if (!WriteSocket(data, n))
        return false;
    // Counted only after the write succeeded, so the reported number never runs ahead of the data.
    m_sent += n;
    Report(kMsgCurrentLine, static_cast<int>(m_sent));
    return true;
}

// Stops at the first address that is unfit or refused; the ones accepted before it stay in the
// server's transaction until the caller's Fail resets it. A list that splits into no addresses
// sends nothing and returns true.
bool SmtpClient::SendRecipients(const char* recipients)
{
    for (const CString& address : SplitRecipients(recipients)) {
        // Tested before it is placed between the angle brackets, where it becomes part of a
        // command line.
        if (!IsValidEnvelopeAddress(address))
            return false;
        const CString command = "RCPT TO:<" + address + ">\r\n";
        if (!WriteSocket(command.GetText(), static_cast<int>(std::strlen(command.GetText()))) || !ReadReply() ||
            !ReplyIs250or251())
            return false;
    }
    return true;
}

bool SmtpClient::WriteMessageFile(const char* path, CMimeMessage& message, const char* recipients, const char* sender,
                                  int32_t flags)
{
    return WriteSpoolFile(path, message, recipients, sender, flags);
}

// Reset comes last, because its RSET replaces m_reply and may close the connection. Callers build
// the status text from m_reply or m_lastText before the call, so it still quotes the failed
// command's answer.
bool SmtpClient::Fail(const CString& status, int result)
{
    SetStatusMessage(status);
    Report(kMsgResult, result);
    Reset();
    return false;
}

// A spool file holds envelope commands followed by the message data. On a plain connection the
// envelope goes out one line at a time, each waiting for its reply, until a 354 opens the data
// phase; the rest is then copied in blocks and closed by a line with a single dot.
bool SmtpClient::SendMessageFile(const char* path, const char* recipients, const char* sender)
{
    if (!IsConnected())
        return false;
    CSpoolReader spool;
    if (!spool.Open(path))
        return false;
    SetStatusMessage("Отправка сообщения на почтовый сервер.");
    Report(kMsgCurrentCount, static_cast<int>(spool.GetLength()));
    if (m_tlsMode) {
        // The lambda captures nothing, so the client is passed along as the self pointer.
        m_tls.SetProgress(
            [](int64_t bytes, void* self) {
                static_cast<SmtpClient*>(self)->Report(kMsgCurrentLine, static_cast<int>(bytes));
            },
            this);
        return TlsSent(m_tls.SendFile(path, recipients, sender));
    }
    m_sent = 0;
    // Recipients given are sent once, after the first accepted command.
    bool recipientsPending = recipients && *recipients;
    // SMTP takes recipients only after a sender, so this runs after an accepted command. The flag
    // is cleared before sending, which makes later calls return true without sending again.
    auto sendPending = [&] {
        if (!recipientsPending)
            return true;
        recipientsPending = false;
        return SendRecipients(recipients) || Fail("Сервер отказался принять получателя сообщения.", -5);
    };
    if (sender && *sender) {
        if (!IsValidEnvelopeAddress(sender) || !Command("MAIL FROM:<" + CString(sender) + ">\r\n", "250"))
            return Fail("Сервер отказался принять отправителя сообщения.", -4);
        // Fail has already reported the refusal inside sendPending, so returning false is enough.
        if (!sendPending())
            return false;
    }
    // The envelope, line by line, up to the server's 354.
    CString line;
    for (;;) {
        // The line goes out as read, with nothing appended. Reaching the end of the spool before a
        // 354 also counts as a failure.
        const int n = spool.ReadLine(line, kSpoolLine);
        if (n <= 0 || !WriteSocket(line.GetText(), n) || !ReadReply())
            return Fail("Сервер вернул сообщение об ошибке: " + m_reply, -3);
        m_sent += n;
        Report(kMsgCurrentLine, static_cast<int>(m_sent));
        if (ReplyIs("354"))
            break;
        if (!ReplyIs250or251()) {
            // The refused line itself tells the cases apart: MAIL FROM gives -4, RCPT TO gives -5,
            // another command -3.
            if (StrStartsNoCase(line, "MAIL FROM:"))
                return Fail("Сервер отказался принять отправителя сообщения.", -4);
            if (StrStartsNoCase(line, "RCPT TO:"))
                return Fail("Сервер отказался принять получателя сообщения.", -5);
            return Fail("Сервер вернул сообщение об ошибке: " + m_reply, -3);
        }
        if (!sendPending())
            return false;
    }
    // The data phase: the rest of the file as it is (dots are doubled in it).
    char block[kDataBlock];
    for (;;) {
        // No reply is read inside this loop: the server answers only once the closing dot has
        // arrived.
        const int n = spool.Read(block, sizeof block);
        if (n < 0)
            return Fail("Произошла ошибка при чтении файла сообщения при его отправке.", -3);
        if (n == 0)
            break;
        if (!WriteSocket(block, n))
            return Fail("Произошла ошибка при отправке сообщения: " + m_lastText, -3);
        m_sent += n;
        Report(kMsgCurrentLine, static_cast<int>(m_sent));
    }
    // The leading CRLF puts the dot on a line of its own even when the data does not end with a
    // line break.
    if (!Command("\r\n.\r\n", "250"))
        return Fail("Почтовый сервер вернул сообщение об ошибке: " + m_lastText, -3);
    ReportSent();
    return true;
}

bool SmtpClient::SendMessage(CMimeMessage& message, const char* recipients, const char* sender)
{
    if (!IsConnected())
        return false;
    if (m_tlsMode) {
        SetStatusMessage("Отправка сообщения на почтовый сервер.");
        return TlsSent(m_tls.SendMessage(message, recipients, sender));
    }
    // Only a null sender falls back to the message's own; an empty one is used as given. The
    // recipients below follow the same rule.
    const CString from = sender ? CString(sender) : message.GetSender();
    if (!IsValidEnvelopeAddress(from) || !Command("MAIL FROM:<" + from + ">\r\n", "250"))
        return Fail("Сервер отказался принять отправителя сообщения.", -4);
    if (!SendRecipients(recipients ? CString(recipients) : message.CollectRecipients()))
        return Fail("Сервер отказался принять получателя сообщения.", -5);
    // Here the count covers the message data alone, whereas SendMessageFile also counts the
    // spool's envelope lines.
    m_sent = 0;
    SmtpDataOutput data(*this);
    // WriteTo runs only after the 354 and sends through SmtpDataOutput into WriteData, which
    // reports the progress.
    if (!Command("DATA\r\n", "354") || !message.WriteTo(data, "", kMimeSmtpData) || !Command("\r\n.\r\n", "250"))
        return Fail("Почтовый сервер вернул сообщение об ошибке: " + m_lastText, -3);
    ReportSent();
    return true;
}

// RSET makes the server forget the sender and recipients of an abandoned message. If it is not
// confirmed, the session state is unknown and the connection is closed. In TLS mode nothing is
// sent from here.
bool SmtpClient::Reset()
{
    if (m_tlsMode)
        return true;
    if (m_socket.IsOpen() && Command("RSET\r\n", "250"))
        return true;
    Disconnect();
    return false;
}

bool SmtpClient::TlsSent(bool sent)
{
    if (sent) {
        ReportSent();
        return true;
    }
    // Takes over the transport's error text, since replies read there do not pass through
    // ReadReply.
    m_lastText = m_tls.GetErrorText();
    SetStatusMessage("Ошибка отправки сообщения.");
    Report(kMsgResult, -3);
    return false;
}

// Reports the result first, then sets size and bytes back to 0, so that the next message starts
// from empty counters.
void SmtpClient::ReportSent()
{
    Report(kMsgResult, 1);
    Report(kMsgCurrentCount, 0);
    Report(kMsgCurrentLine, 0);
    SetStatusMessage("Отправка сообщения завершена успешно");
}

bool SmtpClient::Disconnect()
{
    if (m_tlsMode) {
        m_host.Empty();
        return m_tls.Close();
    }
    return CloseSocket();
}
