#include "net/tdmclient.h"
#include "net/streamio.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/odbc/database.h"
#include "core/odbc/paramtable.h"
#include "core/tables/table.h"
#include "core/text/alloc.h"
#include "core/text/textutil.h"
#include "net/ownbranch.h"
#include "net/tcpconnect.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/timeapi.h"
#include "platform/kernel/winerror.h"

const char* const kTdmLogFileName = "tdmc.log";
const char* const kTdmServiceName = "Tavro. Служба обмена данными с удаленными филиалами.";
const char* const kTdmDbErrorText = "Ошибка подключения к серверу базы данных. ";

namespace {

std::atomic<TDMValueRequestHandler> g_valueHandler{nullptr};

constexpr int kSilentCycles = 10;
constexpr DWORD kLoopSliceMs = 1000;
constexpr DWORD kRequestCancelMs = 200;
// The first size of a receive buffer; it doubles while the packet goes on.
constexpr int32_t kReceiveFirstStep = 64 * 1024;

const char* const kDataError = "Ошибка обработки данных. ";

const char* const kSqlError = "Ошибка выполнения SQL запроса.";

CString OneLogLine(const CString& text)
{
    const size_t n = static_cast<size_t>(text.GetLength());
    if (!std::memchr(text.GetText(), '\r', n) && !std::memchr(text.GetText(), '\n', n))
        return text;
    CString line(text);
    return line.Replace("\r", "\\r").Replace("\n", "\\n");
}

void SetNoDelay(SOCKET s)
{
    // Every packet goes out in whole: waiting for more bytes only adds latency.
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

}  // namespace

void SetTDMValueRequestHandler(TDMValueRequestHandler handler)
{
    g_valueHandler = handler;
}

CTDMClient::CTDMClient(const char* logFileName, CTDMClient* parent)
    : m_resultTable(new CTable),
      m_targetTable(m_resultTable),
      m_parent(parent)
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 0), &data);
    m_logFileName = (logFileName && !IsBlankText(logFileName)) ? logFileName : kTdmLogFileName;
    m_serviceName = kTdmServiceName;
    for (HANDLE& e : m_events)
        e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_threadsStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

CTDMClient::~CTDMClient()
{
    const bool onOwnThread = GetThreadHandle() && GetCurrentThreadId() == GetThreadId();
    // Children relay through this session: they go first.
    FreeChildClients();
    if (IsConnected()) {
        SendBye();
        CloseSocket();
    }
    Stop(true);
    StopRequestThread(true);
    ReleaseSocket();
    for (HANDLE e : m_events)
        if (e)
            CloseHandle(e);
    if (m_threadsStop)
        CloseHandle(m_threadsStop);
    delete m_resultTable;
    if (m_liveCount)
        --*m_liveCount;
    WSACleanup();
    // A session deleting itself at the end of its loop cannot join its own
    // thread; it lets go of the handle instead.
    if (onOwnThread)
        CloseHandle(GetThreadHandle());
}

int CTDMClient::Stop(bool force)
{
    StopThreads();
    return CBaseThread::Stop(force);
}

// --- connection ---

bool CTDMClient::Connect()
{
    if (IsConnected())
        Disconnect();
    CBaseThread::Stop(true);
    StopThreads();
    ReleaseSocket();

    TcpConnectOptions options;
    options.noDelay = true;  // every packet goes out in whole: waiting for more bytes only adds latency
    const SOCKET s = TcpConnect(m_host.GetText(), m_port, options);
    if (s == INVALID_SOCKET)
        return ReportSocketError(WSAGetLastError());
    socklen_t length = sizeof m_localAddress;
    getsockname(s, reinterpret_cast<sockaddr*>(&m_localAddress), &length);
    m_link.Adopt(s);
    if (Start() == 0) {
        CloseSocket();
        ReleaseSocket();
        return ReportSystemError(GetLastError());
    }
    return true;
}

bool CTDMClient::AttachAccepted(SOCKET socket, int32_t sessionId, const char* connect)
{
    TakeAccepted(socket, sessionId, connect);
    return StartAccepted();
}

void CTDMClient::TakeAccepted(SOCKET socket, int32_t sessionId, const char* connect)
{
    SetNoDelay(socket);
    m_link.Adopt(socket);
    m_sessionId = sessionId;
    m_connect = connect ? connect : "";
    m_serverEnd = true;
    // A greeting that needs no database goes out at once: a new socket's
    // send buffer takes its few bytes without waiting for the peer. One
    // that needs the own branch code read first goes out first thing on
    // the session's own thread, so that the accepting thread never waits
    // for the database.
    m_greetOnStart = !m_connect.IsBlank() && !GetKnownBranchCode(m_connect).read;
    if (!m_greetOnStart)
        SendGreeting();
}

bool CTDMClient::GreetWhenKnown()
{
    if (!m_greetOnStart.load() || !GetKnownBranchCode(m_connect).read)
        return false;
    if (m_greetOnStart.exchange(false))
        SendGreeting();
    return true;
}

bool CTDMClient::StartAccepted()
{
    m_deleteOnExit = true;
    if (Start() == 0) {
        m_greetOnStart = false;
        m_deleteOnExit = false;
        CloseSocket();
        ReleaseSocket();
        return false;
    }
    return true;
}

bool CTDMClient::Disconnect()
{
    SendBye();
    CloseSocket();
    StopRequestThread(true);
    SetEvent(m_threadsStop);
    SetEvent(GetStopEvent());
    Signal(kEventBye);
    return !IsConnected();
}

void CTDMClient::CloseSocket()
{
    // Shutting down wakes a reader and a blocked writer; the handle itself is
    // closed by ReleaseSocket once nobody can be using it.
    m_link.Shutdown();
}

void CTDMClient::ReleaseSocket()
{
    m_link.Release();
}

// --- sending ---

bool CTDMClient::SendPacket(const CTDMPacket& packet)
{
    const int32_t n = packet.Serialize(nullptr, 0);
    auto* buffer = static_cast<uint8_t*>(MemRealloc(nullptr, static_cast<size_t>(n), false));
    if (!buffer)
        return ReportSystemError(ERROR_NOT_ENOUGH_MEMORY);
    packet.Serialize(buffer, n);
    // A relayed packet may have declared more than its body: the stream
    // must carry exactly what the header says.
    std::memcpy(buffer + 16, &n, 4);
    const int error = m_link.Send(buffer, n);
    MemRealloc(buffer, 0, false);
    return error ? ReportSocketError(error) : true;
}

bool CTDMClient::SendStamped(CTDMPacket& packet)
{
    if (!IsConnected())
        return false;
    // The server end logs in for the code only to greet; later packets of
    // a session that has no connection stamp the code the process knows.
    LoadOwnBranchCode(!m_serverEnd || packet.m_kind == kTdmGreeting);
    {
        std::lock_guard<std::mutex> lock(m_resultLock);
        packet.m_sender = m_ownBranchCode;
    }
    packet.m_header.headerKind = packet.m_kind;
    packet.m_header.totalLength = packet.BodyLength() + kTdmHeaderSize;
    return SendPacket(packet);
}

bool CTDMClient::SendTo(CTDMPacket& packet, const char* recipient, const char* answeredTag, const char* tag)
{
    if (recipient)
        packet.m_recipient = recipient;
    if (answeredTag)
        packet.m_answeredTag = answeredTag;
    if (tag)
        packet.m_tag = tag;
    return SendStamped(packet);
}

bool CTDMClient::SendSQL(const char* sql, const char* recipient)
{
    if (!sql)
        return false;
    CTDMPacket packet(NextSequence(), m_sessionId, kTdmSqlRequest, 0, nullptr);
    packet.SetTextData(sql, kTdmSqlRequest);
    return SendTo(packet, recipient, nullptr, nullptr);
}

bool CTDMClient::SendValueRequest(const char* field, const char* sql, const char* recipient)
{
    if (!field || !sql)
        return false;
    const int n = static_cast<int>(std::strlen(field));
    if (n > 9999)
        return false;
    CString text;
    text.Format("%04d", n);
    text += field;
    text += sql;
    CTDMPacket packet(NextSequence(), m_sessionId, kTdmValueRequest, 0, nullptr);
    packet.SetTextData(text, kTdmValueRequest);
    return SendTo(packet, recipient, nullptr, nullptr);
}

bool CTDMClient::SendKeepAlive()
{
    CTDMPacket packet(NextSequence(), m_sessionId, kTdmKeepAlive, 4, &m_sessionId);
    return SendTo(packet, nullptr, nullptr, nullptr);
}

bool CTDMClient::SendBye()
{
    CTDMPacket packet(NextSequence(), m_sessionId, kTdmBye, 4, &m_sessionId);
    return SendTo(packet, nullptr, nullptr, nullptr);
}

bool CTDMClient::SendGreeting()
{
    CTDMPacket packet(NextSequence(), m_sessionId, kTdmGreeting, 4, &m_sessionId);
    return SendTo(packet, nullptr, nullptr, nullptr);
}

bool CTDMClient::QueryOwnBranchCode(CString& code)
{
    CTable table;
    if (!table.CreateFromQuery(ParamValueSql("BRANCHCODE"), m_database, nullptr, true)) {
        Error(kSqlError + table.GetErrorText() + " " + table.GetSqlText());
        return false;
    }
    code.Empty();
    if (table.GetRecCount() > 0) {
        table.GoTop();
        code = table.GetFieldText(0);
        code.TrimLeft();
        code.TrimRight();
    }
    return true;
}

void CTDMClient::LoadOwnBranchCode(bool mayConnect, bool freshConnection)
{
    {
        std::lock_guard<std::mutex> lock(m_resultLock);
        if (!m_ownBranchCode.IsBlank())
            return;
    }
    if (m_connect.IsBlank())
        return;
    const KnownBranchCode known = GetKnownBranchCode(m_connect);
    auto take = [this](const CString& code) {
        std::lock_guard<std::mutex> lock(m_resultLock);
        m_ownBranchCode = code;
    };
    if (!known.code.IsBlank()) {
        take(known.code);
        return;
    }
    // A statement running on the connection keeps it busy: the code is
    // looked up again with the next packet.
    std::unique_lock<std::recursive_timed_mutex> db(m_dbLock, std::try_to_lock);
    if (!db.owns_lock())
        return;
    if (m_database && m_database->IsOpen()) {
        // On an open connection the code is one query away: it is read
        // until the process has read it once, and again by every new
        // connection, so that a code entered later is noticed.
        CString code;
        if ((!known.read || freshConnection) && QueryOwnBranchCode(code)) {
            RememberBranchCode(m_connect, code);
            take(code);
        }
        return;
    }
    // No login only to learn again that the database has no code.
    if (!mayConnect || known.read)
        return;
    take(ReadBranchCode(m_connect, [this]() -> std::optional<CString> {
        CString code;
        const bool read = EnsureConnected() && QueryOwnBranchCode(code);
        // A server-end session keeps a connection only for its requests.
        if (m_serverEnd && m_database)
            m_database->Close();
        return read ? std::optional<CString>(code) : std::nullopt;
    }));
}

// --- events and results ---

void CTDMClient::Signal(int event)
{
    SetEvent(m_events[event]);
    OnEvent(event);
}

void CTDMClient::ResetEvents()
{
    for (HANDLE e : m_events)
        ResetEvent(e);
}

int CTDMClient::WaitForReply(DWORD ms)
{
    const HANDLE events[4] = {m_events[kEventTableResult], m_events[kEventValueResult], m_events[kEventError],
                              m_events[kEventBye]};
    const DWORD rc = WaitForMultipleObjects(4, events, FALSE, ms);
    if (rc - WAIT_OBJECT_0 < 4)
        return static_cast<int>(rc - WAIT_OBJECT_0);
    return kReplyTimeout;
}

void CTDMClient::SetTargetTable(CTable* table)
{
    std::lock_guard<std::mutex> lock(m_resultLock);
    m_targetTable = table ? table : m_resultTable;
}

CString CTDMClient::GetErrorText() const
{
    std::lock_guard<std::mutex> lock(m_resultLock);
    return m_errorText;
}

CBinary CTDMClient::GetResultValueImage() const
{
    std::lock_guard<std::mutex> lock(m_resultLock);
    return m_resultValue;
}

void CTDMClient::HandleImage(CTDMPacket& packet, bool table)
{
    CBinary image;
    const CTDMPacket::UnpackResult rc = packet.Unpack(image);
    if (rc == CTDMPacket::kUnpackNoMemory) {
        ReportSystemError(ERROR_NOT_ENOUGH_MEMORY);
        return;
    }
    bool ok = rc == CTDMPacket::kUnpackOk;
    {
        std::lock_guard<std::mutex> lock(m_resultLock);
        if (table)
            ok = ok && m_targetTable && m_targetTable->LoadImage(image.GetData(), image.GetLength());
        else if (ok)
            m_resultValue = image;
    }
    Signal(ok ? (table ? kEventTableResult : kEventValueResult) : kEventError);
}

bool CTDMClient::DispatchPacket(CTDMPacket& packet)
{
    const int8_t kind = packet.m_kind;
    if (kind != kTdmAcknowledgement && kind != kTdmKeepAlive && m_parent)
        return m_parent->SendPacket(packet);
    CString own;
    if (!packet.m_recipient.IsBlank()) {
        // Whether the packet is ours depends on the own branch code.
        LoadOwnBranchCode(true);
        std::lock_guard<std::mutex> lock(m_resultLock);
        own = m_ownBranchCode;
    }
    if (!packet.m_recipient.IsBlank() && packet.m_recipient.CompareExact(own) != 0) {
        if (ForwardToBranch(packet))
            return true;
        SendBye();
        return false;
    }
    switch (kind) {
    case kTdmAcknowledgement: Signal(kEventAcknowledgement); break;
    case kTdmNotice: {
        {
            std::lock_guard<std::mutex> lock(m_resultLock);
            m_noticeText = packet.GetDataText();
            m_noticeSender = packet.m_sender;
            m_noticeTag = packet.m_tag;
            m_noticeRecipient = packet.m_recipient;
            m_noticeAnsweredTag = packet.m_answeredTag;
        }
        Signal(kEventNotice);
        break;
    }
    case kTdmSqlRequest:
    case kTdmValueRequest:
        StartRequestThread(packet);
        Signal(kind == kTdmSqlRequest ? kEventSqlRequest : kEventValueRequest);
        break;
    case kTdmTableImage:
        // Images answer requests of the client end; a client sending one to
        // the server end is not answered and its data is never unpacked.
        if (!m_serverEnd)
            HandleImage(packet, true);
        break;
    case kTdmErrorText: {
        {
            std::lock_guard<std::mutex> lock(m_resultLock);
            m_errorText = packet.GetDataText();
        }
        Signal(kEventError);
        break;
    }
    case kTdmValueImage:
        if (!m_serverEnd)
            HandleImage(packet, false);
        break;
    case kTdmGreeting: Signal(kEventGreeting); break;
    case kTdmKeepAlive: Signal(kEventKeepAlive); break;
    case kTdmBye:
        Signal(kEventBye);
        CloseSocket();
        break;
    default: break;
    }
    return true;
}

// --- the session loop ---

int CTDMClient::PeekHeader(uint8_t* header)
{
    for (;;) {
        const ssize_t n = recv(m_link.Get(), header, kTdmHeaderSize, MSG_PEEK);
        if (n < 0 && errno == EINTR)
            continue;
        return static_cast<int>(n);
    }
}

bool CTDMClient::ReceiveExact(uint8_t* buffer, int32_t n)
{
    return ReceiveAllBytes(m_link.Get(), buffer, n, kLoopSliceMs,
                           [this] { return !IsStopRequested() && IsConnected(); });
}

bool CTDMClient::WaitForWholeHeader()
{
    // Readiness is reported only once a whole header is queued (or the
    // peer has closed): the loop sleeps instead of peeking again and again.
    int lowWater = kTdmHeaderSize;
    setsockopt(m_link.Get(), SOL_SOCKET, SO_RCVLOWAT, &lowWater, sizeof lowWater);
    // A header that has not arrived within the silent-cycle limit will not.
    const DWORD limit = m_keepAliveMs * kSilentCycles;
    const DWORD started = GetTickCount();
    bool whole = false;
    while (!IsStopRequested() && IsConnected() && GetTickCount() - started < limit) {
        const DWORD left = limit - (GetTickCount() - started);
        const int ready = WaitSocketReadable(m_link.Get(), left < kLoopSliceMs ? left : kLoopSliceMs);
        if (ready < 0)
            break;
        if (ready == 0)
            continue;
        uint8_t bytes[kTdmHeaderSize];
        // Readable with fewer bytes than asked for: the peer closed.
        whole = PeekHeader(bytes) == kTdmHeaderSize;
        break;
    }
    lowWater = 1;
    setsockopt(m_link.Get(), SOL_SOCKET, SO_RCVLOWAT, &lowWater, sizeof lowWater);
    return whole;
}

bool CTDMClient::ReceivePacket(CBinary& buffer, int32_t total, DWORD& systemError)
{
    // The buffer grows with the bytes that really arrive: a header that
    // declares a large packet costs nothing until its bytes come.
    int32_t got = 0;
    int32_t capacity = total < kReceiveFirstStep ? total : kReceiveFirstStep;
    for (;;) {
        uint8_t* data = buffer.GetBufferSetLength(capacity);
        if (!data) {
            systemError = ERROR_NOT_ENOUGH_MEMORY;
            return false;
        }
        if (!ReceiveExact(data + got, capacity - got))
            return false;
        got = capacity;
        if (got == total)
            return true;
        capacity = capacity > total / 2 ? total : capacity * 2;
    }
}

DWORD CTDMClient::Run()
{
    if (m_greetOnStart.exchange(false))
        SendGreeting();
    StartKeepAlive();
    int socketError = 0;
    DWORD systemError = 0;
    uint32_t handled = 0;
    while (!IsStopRequested() && IsConnected()) {
        const int ready = WaitSocketReadable(m_link.Get(), kLoopSliceMs);
        if (ready < 0) {
            socketError = WSAGetLastError();
            break;
        }
        if (ready == 0)
            continue;
        uint8_t bytes[kTdmHeaderSize];
        const int peeked = PeekHeader(bytes);
        if (peeked < 0) {
            socketError = IsConnected() ? WSAGetLastError() : 0;
            break;
        }
        if (peeked == 0)
            break;  // the peer closed the connection
        if (peeked < kTdmHeaderSize) {
            // The rest of the header is on its way, or never comes.
            if (!WaitForWholeHeader())
                break;
            continue;
        }
        TDMPacketHeader header;
        std::memcpy(&header, bytes, sizeof header);
        if (!CTDMPacket::IsKnownMagic(header.magic)) {
            if (!ReceiveExact(bytes, kTdmHeaderSize))
                break;
            continue;  // garbage: the 20 bytes are dropped
        }
        m_noPacket = false;
        if (header.headerKind != kTdmAcknowledgement && header.headerKind != kTdmKeepAlive)
            m_noActivity = false;
        if (header.magic == kTdmMagic && header.sessionId == m_sessionId)
            break;  // our own packet came back: a routing loop
        if (header.sessionId == 0)
            header.sessionId = m_sessionId;
        if (header.totalLength < kTdmMinPacketSize) {
            // Nothing to read on from: the header is dropped.
            if (!ReceiveExact(bytes, kTdmHeaderSize))
                break;
            continue;
        }
        if (header.totalLength > GetTdmMaxPacketLength()) {
            systemError = ERROR_INVALID_DATA;  // cannot be read past: the stream is lost
            break;
        }
        CBinary buffer;
        if (!ReceivePacket(buffer, header.totalLength, systemError))
            break;
        CTDMPacket packet;
        packet.SetHeader(&header);
        const bool parsed = packet.Parse(buffer.GetData(), header.totalLength) == 1;
        buffer.FreeStorage();
        if (!parsed)
            continue;  // its parts run past its own length: dropped
        if (++handled == 0)
            handled = 1;
        m_packetInHand = handled;
        Message("Получен пакет из " + packet.m_sender + " для " + packet.m_recipient);
        DispatchPacket(packet);
        m_packetInHand = 0;
    }
    if (socketError)
        ReportSocketError(socketError);
    else if (systemError)
        ReportSystemError(systemError);
    m_link.MarkDisconnected();
    StopThreads();
    ReleaseSocket();
    Signal(kEventBye);
    if (m_deleteOnExit)
        delete this;
    return 0;
}

// --- keep-alive ---

void CTDMClient::StartKeepAlive()
{
    std::lock_guard<std::mutex> lock(m_threadLock);
    if (m_keepAliveThread.joinable())
        return;
    ResetEvent(m_threadsStop);
    m_noPacket = false;
    m_noActivity = false;
    m_keepAliveThread = std::thread([this] { KeepAliveLoop(); });
}

bool CTDMClient::WaitForKeepAliveCycle(HANDLE stop)
{
    return WaitForSingleObject(stop, m_keepAliveMs) != WAIT_OBJECT_0;
}

void CTDMClient::KeepAliveLoop()
{
    int silent = kSilentCycles;
    uint32_t inHandBefore = 0;
    for (;;) {
        if (!WaitForKeepAliveCycle(m_threadsStop) || IsStopRequested() || !IsConnected())
            break;
        // The flags are read and set again in one step: a packet that
        // arrives while this cycle runs counts for the next cycle instead of
        // being wiped out.
        const uint32_t inHand = m_packetInHand.load();
        const bool busy = inHand != 0 && inHand == inHandBefore;
        inHandBefore = inHand;
        const bool noPacket = m_noPacket.exchange(true) && !busy;
        const bool noActivity = m_noActivity.exchange(true);
        SendKeepAlive();
        if (!noActivity)
            m_idleCountdown = m_idleTimeout;
        const int32_t countdown = --m_idleCountdown;
        if (noPacket)
            --silent;
        else
            silent = kSilentCycles;
        if (countdown == 0 || silent == 0) {
            Disconnect();
            break;
        }
    }
    CloseSocket();
    Signal(kEventBye);
}

// --- requests ---

void CTDMClient::StartRequestThread(const CTDMPacket& request)
{
    StopRequestThread(false);
    std::lock_guard<std::mutex> lock(m_threadLock);
    m_request = request;
    {
        std::lock_guard<std::mutex> running(m_requestMutex);
        m_requestRunning = true;
    }
    m_requestThread = std::thread([this, copy = request] { ExecuteRequest(copy); });
}

void CTDMClient::StopRequestThread(bool closeDatabase)
{
    std::thread running;
    {
        std::lock_guard<std::mutex> lock(m_threadLock);
        running = std::move(m_requestThread);
    }
    if (running.joinable()) {
        if (running.get_id() == std::this_thread::get_id()) {
            running.detach();
        } else {
            // The statement is cancelled until the thread gives up.
            std::unique_lock<std::mutex> lock(m_requestMutex);
            while (m_requestRunning) {
                lock.unlock();
                CancelWork();
                lock.lock();
                m_requestDone.wait_for(lock, std::chrono::milliseconds(kRequestCancelMs),
                                       [this] { return !m_requestRunning; });
            }
            lock.unlock();
            running.join();
        }
    }
    if (closeDatabase) {
        std::lock_guard<std::recursive_timed_mutex> db(m_dbLock);
        if (m_database)
            m_database->Close();
    }
}

void CTDMClient::StopThreads()
{
    SetEvent(m_threadsStop);
    std::thread keepAlive;
    {
        std::lock_guard<std::mutex> lock(m_threadLock);
        keepAlive = std::move(m_keepAliveThread);
    }
    if (keepAlive.joinable()) {
        if (keepAlive.get_id() == std::this_thread::get_id())
            keepAlive.detach();
        else
            keepAlive.join();
    }
    StopRequestThread(false);
}

bool CTDMClient::Reply(CTDMPacket& reply, const CTDMPacket& request)
{
    return SendTo(reply, request.m_sender, request.m_tag, nullptr);
}

void CTDMClient::ExecuteRequest(CTDMPacket request)
{
    CTDMPacket reply(m_sequence.fetch_add(1) + 1, m_sessionId, kTdmTableImage, 0, nullptr);
    auto fail = [&](const CString& text) { reply.SetTextData(text, kTdmErrorText); };
    if (!request.m_data || request.m_dataLength <= 0) {
        fail(kDataError);
    } else {
        // The login runs under the connection's lock only, never under the
        // log lock: the reader logs every packet, and a reader held up by a
        // slow login would count as a silent client and end the session.
        std::lock_guard<std::recursive_timed_mutex> db(m_dbLock);
        const bool wasOpen = m_database && m_database->IsOpen();
        const bool ready = EnsureConnected();
        // A connection opened for this request reads the own branch code
        // when it is not known yet.
        if (ready && !wasOpen)
            LoadOwnBranchCode(true, true);
        if (!ready) {
            // A failed connect leaves no connection to ask for the reason.
            fail(kTdmDbErrorText + (m_database ? CDatabase::GetLastErrorText(m_database) : ConnectErrorText()));
        } else if (request.m_kind == kTdmSqlRequest) {
            const CString sql = request.GetDataText();
            Message("Получен SQL запрос " + sql);
            CTable table;
            if (table.CreateFromQuery(sql, m_database, nullptr, true) &&
                reply.SetTableData(&table, kTdmTableImage) > 0) {
                Message("SQL запрос выполнен. Отправлен результат.");
            } else {
                fail(kSqlError + table.GetErrorText() + " " + table.GetSqlText());
                Message("SQL запрос выполнен с ошибкой. Отправлена ошибка.");
            }
        } else {
            // Four digits give the length k of the field name; the name and
            // then the statement follow.
            const CString text = request.GetDataText();
            const char* p = text.GetText();
            int k = 0;
            bool valid = text.GetLength() >= 4;
            for (int i = 0; valid && i < 4; ++i) {
                valid = p[i] >= '0' && p[i] <= '9';
                k = k * 10 + (p[i] - '0');
            }
            valid = valid && k <= text.GetLength() - 4;
            TDMValueRequestHandler handler = g_valueHandler.load();
            if (!valid || !handler) {
                fail(kDataError);
            } else {
                const CString field(p + 4, k);
                const CString sql(p + 4 + k);
                Message("Получен SQL запрос " + sql);
                CBinary image;
                CString errorText, sqlText;
                if (handler(m_database, field, sql, image, errorText, sqlText) &&
                    reply.SetImageData(image.GetData(), image.GetLength(), kTdmValueImage) > 0) {
                    Message("SQL запрос выполнен. Отправлен результат.");
                } else {
                    fail(kSqlError + errorText + " " + sqlText);
                    Message("SQL запрос выполнен с ошибкой. Отправлена ошибка.");
                }
            }
        }
    }
    Reply(reply, request);
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        m_requestRunning = false;
    }
    m_requestDone.notify_all();
}

// --- errors ---

bool CTDMClient::ReportSocketError(int code)
{
    std::lock_guard<std::recursive_mutex> lock(m_logLock);
    m_lastSystemError = static_cast<DWORD>(code);
    CString text("Код ошибки:");
    text += IntToString(code);
    text += " ";
    text += WsaErrorText(code);
    return Error(text);
}

bool CTDMClient::ReportSystemError(DWORD code)
{
    std::lock_guard<std::recursive_mutex> lock(m_logLock);
    return LogErrorCode(code);
}

// The worker's log calls keep the last texts in fields of the worker: the
// session's threads take turns. Texts that came from the peer (statements,
// branch codes) are written on one line: CR and LF are written as \r and
// \n, so that a client cannot add lines of its own to the log.
bool CTDMClient::Message(const CString& text)
{
    std::lock_guard<std::recursive_mutex> lock(m_logLock);
    return LogMessage(OneLogLine(text));
}

bool CTDMClient::Error(const CString& text)
{
    std::lock_guard<std::recursive_mutex> lock(m_logLock);
    return LogError(OneLogLine(text));
}
