/*
 * Fetches mail over POP3, on a plain socket or through a TLS session. After Connect and Login,
 * ReceiveMessages lists the mailbox, reads the headers of each message and calls FetchMessage for
 * the filters that match, which downloads, parses and deletes as their flags say. RunCommand hides
 * which transport is used. Replies share the one buffer m_reply, so whatever is needed from a
 * reply must be taken before the next command. Quit ends the session, and the destructor calls it.
 */
#include "exchange/pop3client.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/text/amount_words.h"
#include "core/text/datetime.h"
#include "core/text/textutil.h"

namespace {

constexpr int kReadBlock = 4096;

// The text must not be null; Login tests its pointers before calling.
bool HasLineBreak(const char* text)
{
    return std::strpbrk(text, "\r\n") != nullptr;
}

}  // namespace

Pop3Client::Pop3Client(bool tls) : CMailClient(tls), m_service(CreateMultiLanguage()) {}

Pop3Client::~Pop3Client()
{
    Quit();
}

void Pop3Client::SetProgressTargets(int* objectCount, int* currentObject, int* currentCount, int* currentLine,
                                    CString* messageText, int* result)
{
    // Only the pointers are kept, so the caller's variables must stay alive as long as this client
    // reports.
    m_objectCount = objectCount;
    m_currentObject = currentObject;
    m_currentCount = currentCount;
    m_currentLine = currentLine;
    m_messageText = messageText;
    m_result = result;
}

void Pop3Client::SetStatusMessage(const char* text)
{
    CMailClient::SetStatusMessage(text);
    if (m_logging) {
        const CDateTime now(false);
        Log(DateTimeToString(now.date, now.time, 0, '.') + " " + CString(text));
    }
}

bool Pop3Client::Open(const char* hostText, const char* user, const char* password, bool log)
{
    CString host;
    int port = 110;
    TakeHostText(hostText, 110, log, host, port);
    return Connect(host, port, user, password);
}

// Returns false so that callers can report and leave in one statement. The results used here are
// -1 for a failed connection, -2 for a refused login and -4 for a failed command.
bool Pop3Client::Fail(const CString& status, int result)
{
    SetStatusMessage(status);
    Report(kMsgResult, result);
    return false;
}

bool Pop3Client::Connect(const char* host, int port, const char* user, const char* password)
{
    if (m_tlsMode)
        return OpenTls(host, port, user, password, true);
    // A missing host or a socket already open is refused without a status message, and the open
    // session is left as it is.
    if (!host || !*host || m_socket.IsOpen())
        return false;
    SetStatusMessage("Установка соединения с почтовым сервером.");
    CString error;
    if (!m_socket.Connect(host, port, m_connectTimeout, error)) {
        SetError(error);
        return Fail("Ошибка соединения с почтовым сервером.", -1);
    }
    // A POP3 server speaks first. Its greeting has to be read here, or it would be taken for the
    // answer to USER.
    if (!ReadReply(false, false) || m_reply.Data()[0] != '+') {
        CloseSocket();
        return Fail("Ошибка соединения с почтовым сервером.", -1);
    }
    SetStatusMessage("Авторизация на почтовом сервере.");
    // Login has already reported the reason and the result, so only the socket is left to close.
    if (!Login(user, password)) {
        CloseSocket();
        return false;
    }
    m_host = host;
    SetStatusMessage("Авторизация на почтовом сервере прошла успешно.");
    return true;
}

bool Pop3Client::Login(const char* user, const char* password)
{
    // A line break in a credential would start a command of its own.
    const bool fit = user && password && !HasLineBreak(user) && !HasLineBreak(password);
    // PASS is sent only after USER was accepted. Both values are cut to 1024 characters, and the
    // log gets "PASS ***" in place of the password.
    if (fit && Command("USER " + CString(user).Left(1024) + "\r\n", false, false) &&
        Command("PASS " + CString(password).Left(1024) + "\r\n", false, false, "PASS ***"))
        return true;
    return Fail("Ошибка авторизации на почтовом сервере (" + FirstReplyLine() + ").", -2);
}

// True means a whole reply arrived, even one that starts with "-ERR"; Command looks at the sign. A
// multi-line "+OK", "..a", "." with CR LF after each is 13 bytes and ends as the 9 bytes of "+OK"
// and ".a" with their line ends.
bool Pop3Client::ReadReply(bool multiLine, bool progress)
{
    m_reply.Clear();
    // A multi-line reply is made plain while it arrives (its bytes are still
    // in the cache): a dot doubled at a line start becomes one, and the
    // closing "." line ends the reply and is dropped. scan: the first byte
    // not looked at; out: where the next plain byte goes (out <= scan).
    int64_t scan = -1;
    int64_t out = 0;
    for (;;) {
        // Reads fill the room the buffer has, at least 4096 bytes.
        if (!m_reply.Reserve(m_reply.Length() + kReadBlock + 1)) {
            SetError("Ошибка чтения данных.");
            return false;
        }
        int error = 0;
        const int64_t before = m_reply.Length();
        // One byte of the capacity stays free behind the text, which FirstReplyLine reads as a
        // zero-terminated string. The limit of 1 << 24 bytes per read keeps the cast to int in
        // range.
        const int64_t room = m_reply.Capacity() - before - 1;
        const int got = m_socket.Read(m_reply.Data() + before, static_cast<int>(std::min<int64_t>(room, 1 << 24)),
                                      m_replyTimeout, &error);
        // A connection closed in the middle of a reply is an error as well, since the end of the
        // reply had not been seen.
        if (got == CMailSocket::kTimedOut || got == CMailSocket::kClosed) {
            SetError("Связь с сервером была прервана.");
            return false;
        }
        if (got < 0) {
            SetError("Ошибка чтения данных. " + SystemErrorReason(error));
            return false;
        }
        m_reply.Extend(got);
        // Taken anew in each round because Reserve may move the buffer; for the same reason scan
        // and out are offsets and not pointers.
        char* data = m_reply.Data();
        const int64_t length = m_reply.Length();
        if (progress)
            Report(kMsgCurrentLine, static_cast<int>(length));
        if (scan < 0) {
            const char* lf = static_cast<const char*>(std::memchr(data, '\n', static_cast<size_t>(length)));
            if (!lf)
                continue;  // the status line goes on
            // An error reply is a single line even to a multi-line command. Waiting for a closing
            // "." would run into the timeout.
            if (!multiLine || data[0] == '-')
                break;
            scan = out = lf - data + 1;
        }
        bool done = false;
        while (!done) {
            const char* dot =
                static_cast<const char*>(std::memchr(data + scan, '.', static_cast<size_t>(length - scan)));
            const int64_t stop = dot ? dot - data : length;
            // The ranges can overlap, hence memmove. Until a first dot has been removed, out
            // equals scan and nothing needs moving.
            if (out != scan)
                std::memmove(data + out, data + scan, static_cast<size_t>(stop - scan));
            out += stop - scan;
            scan = stop;
            if (!dot)
                break;
            // A dot inside a line is ordinary text. The status line stays in front, so out is at
            // least 1 and the index is valid.
            if (data[out - 1] != '\n') {
                data[out++] = '.';
                ++scan;
                continue;
            }
            // scan stays on the dot, so the next round finds it again with more bytes behind it.
            if (scan + 1 >= length)
                break;  // what follows the dot is still to come
            if (data[scan + 1] == '.') {
                data[out++] = '.';
                scan += 2;
            } else if (data[scan + 1] == '\r') {
                if (scan + 2 >= length)
                    break;
                // Only dot, CR, LF ends the reply. A dot and CR followed by anything else is text,
                // so the dot is kept.
                done = data[scan + 2] == '\n';
                if (!done) {
                    data[out++] = '.';
                    ++scan;
                }
            } else {
                data[out++] = '.';
                ++scan;
            }
        }
        if (done) {
            // Cuts off the closing line together with the bytes left over from moving the text
            // forward.
            m_reply.Truncate(out);
            break;
        }
    }
    m_lastText = FirstReplyLine();
    Log(m_reply.Data());
    return true;
}

// The text must bring its own CR LF. The steps stop at the first failure, so the sign is tested
// only on a reply that arrived whole.
bool Pop3Client::Command(const CString& text, bool multiLine, bool progress, const char* logText)
{
    return WriteSocket(text.GetText(), static_cast<int>(std::strlen(text.GetText())), logText) &&
           ReadReply(multiLine, progress) && m_reply.Data()[0] == '+';
}

CString Pop3Client::FirstReplyLine() const
{
    const char* data = m_reply.Data();
    const char* end = std::strpbrk(data, "\r\n");
    return end ? CString(data, static_cast<int>(end - data)) : CString(data);
}

void Pop3Client::SkipStatusLine()
{
    // Puts the read position on the first line after the status line, where the list, headers or
    // message begin.
    m_reply.SetPosition(0);
    m_reply.SkipLine();
}

// Takes the command without CR LF, which is added for the plain socket only. On success the reply
// is in m_reply on both paths; on failure the status and result are already reported.
bool Pop3Client::RunCommand(const CString& command, const CString& errorText, bool multiLine, bool progress)
{
    if (m_tlsMode) {
        if (m_tls.Pop3Command(command, m_reply, !multiLine))
            return true;
        // Tells ReceiveMessages to stop, as no further command can be sent in this TLS session.
        m_tlsSessionEnded = true;
        m_lastText = m_tls.GetErrorText();
        return Fail(errorText + " (" + m_tls.GetErrorText() + ").", -4);
    }
    if (!Command(command + "\r\n", multiLine, progress)) {
        // Quotes the server's own words if any bytes arrived, otherwise the last error text.
        const CString reason = m_reply.Length() > 0 ? FirstReplyLine() : m_lastText;
        return Fail(errorText + " (" + reason + ").", -4);
    }
    return true;
}

// Empty filter fields are not compared, so a filter with all three empty matches every message.
// The fields that are set must all match; a '%' in the subject makes it a pattern instead of a
// whole text.
bool Pop3Client::Matches(const Pop3MessageFilter& filter) const
{
    if (!filter.senderAddress.IsEmpty() && m_senderAddress.CompareNoCase(filter.senderAddress) != 0)
        return false;
    if (!filter.senderName.IsEmpty() && m_senderName.CompareNoCase(filter.senderName) != 0)
        return false;
    if (filter.subject.IsEmpty())
        return true;
    if (filter.subject.FindChar('%') >= 0)
        return StrLike(m_subject, filter.subject, true);
    return m_subject.CompareNoCase(filter.subject) == 0;
}

bool Pop3Client::ReceiveMessages(const std::vector<Pop3MessageFilter>& filters)
{
    if (!IsConnected())
        return false;
    SetStatusMessage("Обработка списка сообщений.");
    Report(kMsgResult, 0);
    m_tlsSessionEnded = false;
    if (!RunCommand("LIST", "Сервер вернул ошибку на запрос списка сообщений", true, false) || m_reply.Length() <= 2)
        return false;
    m_received = 0;
    m_failed = 0;
    int count = 0;
    SkipStatusLine();
    while (!m_reply.AtEnd()) {
        const CString line = m_reply.ReadLine();
        // Only the number of list lines matters: "1 1200" and "2 340" give 2. The messages are
        // then addressed as 1 to count, which relies on a list without gaps. Marking a message
        // deleted does not renumber the others, so the loop may delete on its way.
        count += !line.IsEmpty() && line.GetText()[0] != '.';
    }
    Report(kMsgObjectCount, count);
    for (int j = 1; j <= count; ++j) {
        CString number;
        number.Format("%d", j);
        // TOP with 0 lines brings the headers without the body, so the filters are tested before
        // anything large is downloaded. A refusal here ends the whole run.
        if (!RunCommand("TOP " + number + " 0", "Сервер вернул ошибку на запрос заголовка сообщения № " + number, true,
                        false))
            return false;
        SkipStatusLine();
        MailPartHeaders headers;
        ParseHeaders(m_reply, headers);
        Report(kMsgCurrentObject, j);
        // Copied into members because Matches reads them there, and the commands of FetchMessage
        // overwrite m_reply.
        m_subject = headers.subject;
        m_subject.TrimLeft();
        m_subject.TrimRight();
        m_senderAddress = headers.senderAddress;
        m_senderAddress.TrimLeft();
        m_senderAddress.TrimRight();
        m_senderName = headers.senderName;
        m_senderName.TrimLeft();
        m_senderName.TrimRight();
        m_returnPath = headers.returnPath;
        CString status;
        status.Format("Обработка сообщения %d из %d. От %s. Тема %s", j, count, m_senderName.GetText(),
                      m_subject.GetText());
        SetStatusMessage(status);
        // The first filter with flags 0 ends the list, even if others follow. A message is handled
        // once for each filter it matches, so m_received and m_failed count these attempts, not
        // messages.
        for (size_t f = 0; f < filters.size() && f < kMaxPop3Filters && filters[f].flags != 0; ++f) {
            if (!Matches(filters[f]))
                continue;
            if (FetchMessage(j, filters[f])) {
                ++m_received;
            } else {
                ++m_failed;
                // The status and result of the refused command stand.
                if (m_tlsSessionEnded)
                    return false;
            }
        }
    }
    CString text;
    text.Format("Список сообщений обработан. Успешно принято %d%s С ошибками %d", m_received,
                PluralForm(m_received, " сообщение.", " сообщения.", " сообщений."), m_failed);
    // The walk reached the end of the list, and the result is true even when some messages failed;
    // m_failed holds their number.
    ReportFinished(text);
    return true;
}

// Each step runs only if the one before worked, so a message that was not downloaded and parsed is
// not deleted. With kPopNoDownload the download is left out, and kPopDelete then deletes the
// message unread.
bool Pop3Client::FetchMessage(int number, const Pop3MessageFilter& filter)
{
    CString n;
    n.Format("%d", number);
    bool ok = true;
    if (!(filter.flags & kPopNoDownload)) {
        ok = RunCommand("LIST " + n, "Сервер вернул ошибку на запрос размера сообшения", false, false);
        if (ok) {
            // "+OK 3 1234": the size after the second blank.
            const CString line = FirstReplyLine();
            // In the sample line the blanks are at 3 and 5, so the number is read from 6 on and
            // gives 1234. Without a second blank the size is 0, which affects only the progress
            // and the room reserved.
            const int second = line.FindChar(' ', line.FindChar(' ') + 1);
            const int size = second > 0 ? std::atoi(line.GetText() + second + 1) : 0;
            Report(kMsgCurrentCount, size);
            CString status;
            status.Format("Загрузка сообщения %d. Размер %d байт.", number, size);
            SetStatusMessage(status);
            Report(kMsgResult, 0);
            // A sixteenth is added for doubled dots and 4096 for the status line and the end:
            // 1600000 bytes reserve 1704096. The result can be ignored, since ReadReply reserves
            // what it needs itself.
            m_reply.Reserve(static_cast<int64_t>(size) + size / 16 + 4096);  // room for the reply at once
            ok = RunCommand("RETR " + n, "Сервер вернул ошибку на запрос загрузки сообшения", true, true);
            if (ok) {
                SkipStatusLine();
                ok = ParseMessage(m_reply, filter, 0);
            }
        }
    }
    // The server only marks the message now and removes it when it takes QUIT, so a connection
    // lost before that leaves it in the mailbox.
    if (ok && (filter.flags & kPopDelete))
        ok = RunCommand("DELE " + n, "Сервер вернул ошибку на запрос удаления сообшения", false, false);
    // The counters go back to zero after a failure too, so the next message does not start from
    // old progress.
    Report(kMsgCurrentCount, 0);
    Report(kMsgCurrentLine, 0);
    return ok;
}

void Pop3Client::ReportFinished(const CString& text)
{
    Report(kMsgResult, 1);
    Report(kMsgObjectCount, 0);
    Report(kMsgCurrentObject, 0);
    Report(kMsgCurrentCount, 0);
    Report(kMsgCurrentLine, 0);
    SetStatusMessage(text);
}

// False when no plain connection is open, so a second call, such as the destructor's after an
// explicit Quit, sends nothing.
bool Pop3Client::Quit()
{
    if (m_tlsMode) {
        m_host.Empty();
        return m_tls.Close();
    }
    if (!m_socket.IsOpen())
        return false;
    // The server deletes the marked messages when it takes QUIT; its answer
    // tells that it has.
    if (WriteSocket("QUIT\r\n", 6))
        ReadReply(false, false);
    // The socket is closed whether or not the server answered.
    return CloseSocket();
}
