/*
 * Speaks the debugger's packet protocol over one TCP connection. Connect sends the greeting and
 * starts the receiving loop in Run, which starts a keep-alive thread and hands packets to
 * DispatchPacket; SQL queries run on a separate request thread. Received data is kept under
 * m_dataLock and announced through events, while calls into the evaluator go through the session
 * link under a lock shared by all clients. When the loop ends it stops both helper threads,
 * releases the socket and gives up its own reference, which may destroy the client.
 */
#include "net/debugclient.h"
#include "net/streamio.h"
#include "net/tcpconnect.h"
#include "net/textdigest.h"

#include <poll.h>

#include <cerrno>
#include <cstring>

#include "core/base/process.h"
#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "core/text/textutil.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/winerror.h"

const char* const kDebugLogFileName = "bvdbg.log";
const char* const kDebugServiceName = "Tavro. Служба отладчика.";
const char* const kDebugDefaultHost = "127.0.0.1";

namespace {

constexpr DWORD kLoopSliceMs = 1000;
// Successive keep-alive periods without a received packet after which KeepAliveLoop gives the
// connection up.
constexpr int kSilentCycles = 10;
constexpr int32_t kHelloTitleMax = 255;

const char* const kDeliveryError = "Ошибка доставки данных.";
const char* const kNoDatabase = "Ошибка подключения к серверу базы данных.";
const char* const kSqlError = "Ошибка выполнения SQL запроса.\n";

// Takes an unsigned byte because 0xA0, the no-break space of code page 1251, would be negative in
// a signed char. 9 to 13 run from tab to carriage return.
bool IsBlankByte(unsigned char c)
{
    return (c >= 9 && c <= 13) || c == ' ' || c == 0xA0;
}

// Latin and Cyrillic letters (Ё and ё too), digits, '#', '.', '@', '_'.
bool IsNameText(const CString& text)
{
    // PrepareRequest relies on this to tell a cursor name from SQL: "orders" passes, while "SELECT
    // 1" fails at its space.
    if (text.IsEmpty())
        return false;
    for (const char* p = text.GetText(); *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0xC0 ||
                        c == 0xA8 || c == 0xB8 || c == '#' || c == '.' || c == '@' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace

// A function-local static is built on first use, so the lock exists whatever order global objects
// are initialised in.
std::mutex& CDebugClient::LinkLock()
{
    static std::mutex lock;
    return lock;
}

CDebugClient::CDebugClient(const char* logFileName) : m_resultTable(new CTable)
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 0), &data);
    m_logFileName = (logFileName && !IsBlankText(logFileName)) ? logFileName : kDebugLogFileName;
    m_serviceName = kDebugServiceName;
    m_host = kDebugDefaultHost;
    // Manual-reset events: once signalled they stay set, until Connect resets them for the next
    // connection.
    for (HANDLE& e : m_events)
        e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_threadsStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_runTo.Clear();
}

CDebugClient::~CDebugClient()
{
    // The last reference may be the one Run gives back, and then this destructor executes on the
    // loop's own thread. It is worked out first, before the thread is stopped.
    const bool onOwnThread = GetThreadHandle() && GetCurrentThreadId() == GetThreadId();
    {
        // The session is told and unlinked under the lock, so no WithSession call can be halfway
        // through it. The mutex is not recursive: ClientGone must not call AttachSession on the
        // same thread.
        std::lock_guard<std::mutex> lock(LinkLock());
        if (m_session)
            m_session->ClientGone();
        m_session = nullptr;
    }
    if (IsConnected()) {
        SendBye();
        CloseSocket();
    }
    Stop(true);
    ReleaseSocket();
    for (HANDLE e : m_events)
        if (e)
            CloseHandle(e);
    if (m_threadsStop)
        CloseHandle(m_threadsStop);
    delete m_resultTable;
    WSACleanup();
    if (onOwnThread)
        CloseHandle(GetThreadHandle());
}

// --- references ---

int32_t CDebugClient::AddRef()
{
    return m_refCount.fetch_add(1) + 1;
}

// Takes a reference only while the count is above zero, so an object already being destroyed is
// not revived. A failed exchange reloads n, and the loop tests the fresh value: if it has dropped
// to 0 the answer is false.
bool CDebugClient::TryAddRef()
{
    int32_t n = m_refCount.load();
    while (n > 0)
        if (m_refCount.compare_exchange_weak(n, n + 1))
            return true;
    return false;
}

int32_t CDebugClient::Release()
{
    // The new count is kept in a local because the object may be gone by the time it is returned.
    const int32_t n = m_refCount.fetch_sub(1) - 1;
    if (n == 0)
        delete this;
    return n;
}

void CDebugClient::DropLoopReference()
{
    // The exchange lets the loop's reference be given back once, however often this is called.
    if (m_loopReference.exchange(false))
        Release();
}

void CDebugClient::AttachSession(CDebugSessionLink* session)
{
    std::lock_guard<std::mutex> lock(LinkLock());
    m_session = session;
}

// Holds the lock for the whole call, so the session cannot be detached while fn uses it; fn must
// therefore not call WithSession or AttachSession. False means either no session or a false from
// fn. Callers that must tell these apart set a flag inside fn, as HandleTextQuery does.
template <typename Fn>
bool CDebugClient::WithSession(Fn fn)
{
    std::lock_guard<std::mutex> lock(LinkLock());
    if (!m_session)
        return false;
    return fn(*m_session);
}

// --- connection ---

bool CDebugClient::SetServer(const char* host, uint16_t port)
{
    // Only stored: a connection already open is not touched, and the next Connect uses the new
    // address.
    m_host = host ? host : "";
    m_port = port;
    return true;
}

bool CDebugClient::Connect(const char* hello)
{
    if (IsConnected())
        Disconnect();
    // The previous loop, its helper threads and its socket must be gone before a new socket is
    // adopted, or an old thread could read from the new connection or shut it down.
    CBaseThread::Stop(true);
    StopThreads();
    ReleaseSocket();

    TcpConnectOptions options;
    options.noDelay = true;
    const SOCKET s = TcpConnect(m_host.GetText(), m_port, options);
    if (s == INVALID_SOCKET)
        return ReportSocketError(WSAGetLastError());
    m_link.Adopt(s);
    for (HANDLE e : m_events)
        ResetEvent(e);
    // Sent before the loop starts, so the greeting and the run state precede keep-alives and
    // replies to the peer.
    SendHello(hello);
    SendRunState(0);
    if (Start() == 0) {
        CloseSocket();
        ReleaseSocket();
        return ReportSystemError(GetLastError());
    }
    LogMessage("Подключение к " + m_host + ":" + IntToString(m_port));
    return true;
}

bool CDebugClient::Disconnect()
{
    // The farewell needs a working socket, so it goes out before the shutdown. The loop is only
    // told to stop here, not waited for; it finishes its own clean-up in Run.
    SendBye();
    CloseSocket();
    StopRequestThread();
    SetEvent(m_threadsStop);
    SetEvent(GetStopEvent());
    m_runState = 0;
    WithSession([](CDebugSessionLink& s) {
        s.SetState(0);
        return true;
    });
    Signal(kEvBye);
    return !IsConnected();
}

int CDebugClient::Stop(bool force)
{
    StopThreads();
    return CBaseThread::Stop(force);
}

// Ends the traffic and may be called while the loop is still receiving, as KeepAliveLoop does. The
// socket itself is given up in ReleaseSocket, which is called once no loop uses it.
void CDebugClient::CloseSocket()
{
    m_link.Shutdown();
}

void CDebugClient::ReleaseSocket()
{
    m_link.Release();
}

// --- sending ---

bool CDebugClient::SendPacket(const CDebugPacket& packet)
{
    // Serialised twice: without a buffer the call returns the size needed, with one it fills it
    // and returns 1 on success.
    const int32_t n = packet.Serialize(nullptr, 0);
    CBinary buffer;
    uint8_t* bytes = buffer.GetBufferSetLength(n);
    if (!bytes || packet.Serialize(bytes, n) != 1)
        return ReportSystemError(ERROR_NOT_ENOUGH_MEMORY);
    const int error = m_link.Send(bytes, n);
    return error ? ReportSocketError(error) : true;
}

bool CDebugClient::SendStamped(CDebugPacket& packet)
{
    if (!IsConnected())
        return false;
    // The header is stamped last because totalLength depends on the data already set. A sequence
    // number is used up only when the link is connected.
    packet.m_header.sequence = NextSequence();
    packet.m_header.sessionId = m_sessionId;
    packet.m_header.headerKind = packet.m_kind;
    packet.m_header.totalLength = packet.TotalLength();
    return SendPacket(packet);
}

bool CDebugClient::SendHello(const char* text)
{
    CString hello(text ? text : "");
    // A blank greeting is replaced by program and title: "app.exe" with the title "Main" gives
    // "app.exe::Main", the title being cut to 255 characters.
    if (IsBlankText(hello)) {
        const char* exe = GetAppExeName();
        const char* title = GetAppTitle();
        hello = exe ? exe : "";
        hello += "::";
        hello += CString(title ? title : "").Left(kHelloTitleMax);
    }
    CDebugPacket packet;
    packet.SetTextData(hello, kDebugHello);
    return SendStamped(packet);
}

bool CDebugClient::SendRunState(int32_t state)
{
    CDebugPacket packet;
    packet.SetIntData(state, kDebugRunState);
    // Recorded before sending, so the local state changes even when there is no connection to
    // report it to.
    m_runState = state;
    return SendStamped(packet);
}

bool CDebugClient::SendState(const CDebugState& state)
{
    CDebugPacket packet;
    packet.SetStateData(&state, kDebugModule);
    return SendStamped(packet);
}

bool CDebugClient::SendPosition(const uint8_t* digest, int32_t line)
{
    CDebugBreakpoint position;
    position.Set(m_sessionId, "", "", line, digest, "", 0);
    {
        // The lock covers only the copy into m_position; the packet is built from the local, so a
        // slow send does not hold up readers of the data.
        std::lock_guard<std::mutex> lock(m_dataLock);
        m_position = position;
    }
    CDebugPacket packet;
    packet.SetBreakpointData(&position, kDebugPosition);
    return SendStamped(packet);
}

bool CDebugClient::SendFrame(const CDebugFrame& frame, bool announce)
{
    CDebugPacket packet;
    // The kind decides what a receiving client signals in DispatchPacket: kDebugFrameKind raises
    // kEvError, kDebugBreakReport raises kEvFailure.
    packet.SetFrameData(&frame, announce ? kDebugFrameKind : kDebugBreakReport);
    return SendStamped(packet);
}

bool CDebugClient::SendText(const char* text, int8_t kind)
{
    CDebugPacket packet;
    packet.SetTextData(text, kind);
    return SendStamped(packet);
}

bool CDebugClient::SendKeepAlive()
{
    CDebugPacket packet;
    packet.SetIntData(m_sessionId, kDebugKeepAlive);
    return SendStamped(packet);
}

bool CDebugClient::SendBye()
{
    CDebugPacket packet;
    packet.SetIntData(m_sessionId, kDebugBye);
    return SendStamped(packet);
}

// --- decisions the evaluator asks for ---

bool CDebugClient::CheckBreakpoint(const uint8_t* digest, int32_t line)
{
    CString condition;
    {
        std::lock_guard<std::mutex> lock(m_dataLock);
        // The run-to point is good for one stop: a hit clears it. Type -1 marks it as not set, and
        // it is tested before the ordinary breakpoints.
        if (m_runTo.Matches(m_sessionId, nullptr, digest, line) && m_runTo.type != -1) {
            m_runTo.Clear();
            return true;
        }
        const int32_t i = FindDebugBreakpoint(m_breakpoints, m_sessionId, nullptr, line, digest);
        if (i < 0)
            return false;
        const CDebugBreakpoint& found = m_breakpoints[static_cast<size_t>(i)];
        // Type 0 stops unconditionally and type 2 depends on its condition; other types do not
        // stop.
        if (found.type == 0)
            return true;
        if (found.type != 2)
            return false;
        // Copied so that it can be evaluated after m_dataLock is released, when the list may
        // already have been replaced by a new breakpoint packet.
        condition = found.condition;
    }
    // The condition runs on the evaluator's thread, which is asking.
    CDebugSessionLink* session = nullptr;
    {
        // Held only to read the pointer: evaluating the condition under this lock would deadlock
        // if it came back to a method that uses WithSession. Without a session a conditional
        // breakpoint does not stop.
        std::lock_guard<std::mutex> lock(LinkLock());
        session = m_session;
    }
    return session && session->CheckCondition(condition);
}

bool CDebugClient::IsStepTarget(const uint8_t* digest, int32_t line)
{
    std::lock_guard<std::mutex> lock(m_dataLock);
    return m_stepFrame.location.Matches(m_sessionId, nullptr, digest, line);
}

CString CDebugClient::GetStepText()
{
    // Returns a copy made under the lock, because the loop may replace m_stepFrame at the same
    // moment.
    std::lock_guard<std::mutex> lock(m_dataLock);
    return m_stepFrame.name;
}

int32_t CDebugClient::GetStepLine()
{
    std::lock_guard<std::mutex> lock(m_dataLock);
    return m_stepFrame.location.line;
}

CString CDebugClient::GetPeerHello()
{
    std::lock_guard<std::mutex> lock(m_dataLock);
    return m_peerHello;
}

CString CDebugClient::GetLastText()
{
    std::lock_guard<std::mutex> lock(m_dataLock);
    return m_lastText;
}

int32_t CDebugClient::GetBreakpointCount()
{
    std::lock_guard<std::mutex> lock(m_dataLock);
    return static_cast<int32_t>(m_breakpoints.size());
}

void CDebugClient::SetRunState(int32_t state)
{
    m_runState = state;
    // A query still running on the evaluator's connection ends before the
    // evaluator goes on with it.
    StopRequestThread();
    // Comes after the request thread has been joined. That thread calls WithSession too, so
    // waiting for it with the link lock held could deadlock.
    WithSession([state](CDebugSessionLink& s) {
        s.SetState(state);
        return true;
    });
}

// --- receiving ---

void CDebugClient::HandleImage(CDebugPacket& packet, bool table)
{
    CBinary image;
    bool ok = packet.GetImage(image);
    {
        std::lock_guard<std::mutex> lock(m_dataLock);
        if (table) {
            int32_t position = 0;
            // A table image begins with a 4-byte cursor position and the table follows: of 100
            // bytes, 96 go to LoadImage. Anything shorter than 4 bytes counts as a failed
            // delivery.
            ok = ok && image.GetLength() >= 4;
            if (ok) {
                std::memcpy(&position, image.GetData(), 4);
                ok = m_resultTable->LoadImage(image.GetData() + 4, image.GetLength() - 4);
                // A position of 0 or less leaves the cursor where loading put it.
                if (ok && position > 0)
                    m_resultTable->Go(position);
            }
            if (!ok)
                m_lastText = kDeliveryError;
        } else {
            ok = ok && CEvalValue::Deserialize(&m_resultValue, image.GetData(), image.GetLength());
        }
    }
    Signal(ok ? (table ? kEvTable : kEvValue) : kEvFailure);
}

// Runs on the loop's thread, so a slow handler delays the packets behind it. Data is stored in an
// inner block that releases m_dataLock before the event is signalled, so a woken reader can take
// the lock at once. Unknown kinds are ignored, and the result is true in every case.
bool CDebugClient::DispatchPacket(CDebugPacket& packet)
{
    const uint8_t* data = packet.m_data.GetData();
    const int32_t length = packet.m_data.GetLength();
    switch (packet.m_kind) {
    case kDebugAck: Signal(kEvAck); break;
    case kDebugSignal: Signal(kEvSignal); break;
    case kDebugKeepAlive: Signal(kEvKeepAlive); break;
    case kDebugBye:
        CloseSocket();
        Signal(kEvBye);
        break;
    case kDebugMessage:
    case kDebugErrorText: {
        {
            std::lock_guard<std::mutex> lock(m_dataLock);
            m_lastText = packet.GetDataText();
        }
        Signal(packet.m_kind == kDebugMessage ? kEvMessage : kEvError);
        break;
    }
    case kDebugDataQuery:
    case kDebugValueQuery:
        PrepareRequest(packet);
        Signal(packet.m_kind == kDebugDataQuery ? kEvDataQuery : kEvValueQuery);
        break;
    case kDebugTable: HandleImage(packet, true); break;
    case kDebugValue: HandleImage(packet, false); break;
    case kDebugHello: {
        std::lock_guard<std::mutex> lock(m_dataLock);
        m_peerHello = packet.GetDataText();
        break;
    }
    case kDebugBreakpoints: {
        {
            std::lock_guard<std::mutex> lock(m_dataLock);
            ParseBreakpointList(data, length, m_breakpoints);
        }
        Signal(kEvBreakpoints);
        break;
    }
    case kDebugModuleRequest: {
        CDebugState state;
        // Without a session the state keeps its initial values, and the request is still answered.
        WithSession([&state](CDebugSessionLink& s) {
            s.GetDebugInfo(state);
            return true;
        });
        {
            std::lock_guard<std::mutex> lock(m_dataLock);
            m_module = state;
        }
        SendState(state);
        break;
    }
    case kDebugModule: {
        {
            std::lock_guard<std::mutex> lock(m_dataLock);
            m_module.Parse(data, length);
        }
        Signal(kEvModule);
        break;
    }
    case kDebugPosition: {
        {
            std::lock_guard<std::mutex> lock(m_dataLock);
            m_position.Parse(data, length);
        }
        Signal(kEvPosition);
        break;
    }
    case kDebugWatch:
        HandleTextQuery(packet);
        Signal(kEvWatch);
        break;
    case kDebugWatchValue: {
        bool ok = false;
        {
            std::lock_guard<std::mutex> lock(m_dataLock);
            ok = CEvalValue::Deserialize(&m_resultValue, data, length);
        }
        // A value that cannot be read raises no event, unlike a kDebugValue packet, which reports
        // kEvFailure.
        if (ok)
            Signal(kEvWatchValue);
        break;
    }
    case kDebugVariablesQuery:
        HandleVariableText(packet);
        Signal(kEvVariablesQuery);
        break;
    case kDebugVariables: {
        {
            std::lock_guard<std::mutex> lock(m_dataLock);
            m_variables.Load(data, length);
        }
        Signal(kEvVariables);
        break;
    }
    case kDebugRunState: {
        const int32_t state = packet.GetDataInt();
        {
            std::lock_guard<std::mutex> lock(m_dataLock);
            // A new run state cancels a run-to point that has not been reached yet.
            m_runTo.Clear();
        }
        SetRunState(state);
        if (state != 0)
            Signal(kEvRunning);
        break;
    }
    case kDebugRunTo: {
        {
            std::lock_guard<std::mutex> lock(m_dataLock);
            // A point that does not parse is cleared. A good one gets type 0 whatever the packet
            // carried, since CheckBreakpoint skips type -1.
            if (!m_runTo.Parse(data, length))
                m_runTo.Clear();
            else
                m_runTo.type = 0;
        }
        Signal(kEvRunTo);
        SetRunState(0);
        Signal(kEvRunning);
        break;
    }
    case kDebugNewText: {
        CDebugFrame frame;
        if (!frame.Parse(data, length))
            break;  // a frame that does not read is no new text
        // The sender's session number is replaced by this client's own, because IsStepTarget
        // matches the frame against m_sessionId.
        frame.location.sessionId = m_sessionId;
        {
            std::lock_guard<std::mutex> lock(m_dataLock);
            m_stepFrame = frame;
        }
        // Set directly rather than through SetRunState, so a query still running is not cancelled.
        m_runState = 7;
        WithSession([](CDebugSessionLink& s) {
            s.SetState(7);
            return true;
        });
        Signal(kEvNewText);
        break;
    }
    case kDebugBreakReport:
    case kDebugFrameKind: {
        {
            std::lock_guard<std::mutex> lock(m_dataLock);
            m_frame.Parse(data, length);
        }
        Signal(packet.m_kind == kDebugBreakReport ? kEvFailure : kEvError);
        break;
    }
    case kDebugCommand:
        // Stored before the session is woken, so that the evaluator finds the command when it
        // looks.
        m_command = packet.GetDataInt();
        WithSession([](CDebugSessionLink& s) {
            s.Wake();
            return true;
        });
        break;
    default: break;
    }
    return true;
}

bool CDebugClient::ReceiveExact(uint8_t* buffer, int32_t n)
{
    // The condition is what lets a wait for missing bytes end when a stop is requested or the link
    // goes down; the caller then leaves its loop.
    return ReceiveAllBytes(m_link.Get(), buffer, n, kLoopSliceMs,
                           [this] { return !IsStopRequested() && IsConnected(); });
}

DWORD CDebugClient::Run()
{
    StartKeepAlive();
    DWORD systemError = 0;
    while (!IsStopRequested() && IsConnected()) {
        uint8_t header[kDebugHeaderSize];
        if (!ReceiveExact(header, kDebugHeaderSize))
            break;
        // Any complete header counts as a sign of life, whatever its kind; KeepAliveLoop sets the
        // flag again each period.
        m_noPacket = false;
        CDebugPacket packet;
        packet.SetHeader(header);
        const int32_t total = packet.m_header.totalLength;
        // The length comes from the peer and is checked at both ends before it sizes a buffer. A
        // bad header ends the connection because the start of the next packet can no longer be
        // found.
        if (!packet.HasKnownMagic() || total < kDebugEmptySize) {
            // Nothing can be read on from a header like this.
            systemError = ERROR_INVALID_DATA;
            break;
        }
        if (total > kDebugMaxPacket) {
            systemError = ERROR_INVALID_DATA;
            break;
        }
        CBinary buffer;
        uint8_t* bytes = buffer.GetBufferSetLength(total);
        if (!bytes) {
            systemError = ERROR_NOT_ENOUGH_MEMORY;
            break;
        }
        std::memcpy(bytes, header, kDebugHeaderSize);
        if (!ReceiveExact(bytes + kDebugHeaderSize, total - kDebugHeaderSize))
            break;
        // The whole packet has already been taken from the stream, so the next read starts at a
        // proper header and the loop can go on.
        if (!packet.Parse(bytes, total))
            continue;  // its parts run past its own length: dropped
        DispatchPacket(packet);
    }
    if (systemError)
        ReportSystemError(systemError);
    // Order matters: marking the link down makes the helpers' IsConnected tests fail, StopThreads
    // then waits for them, and only after that is the socket released.
    m_link.MarkDisconnected();
    StopThreads();
    ReleaseSocket();
    m_runState = 0;
    WithSession([](CDebugSessionLink& s) {
        s.SetState(0);
        return true;
    });
    Signal(kEvBye);
    // This may delete the client, so no member may be touched after it.
    DropLoopReference();
    return 0;
}

// --- keep-alive ---

void CDebugClient::StartKeepAlive()
{
    std::lock_guard<std::mutex> lock(m_threadLock);
    if (m_keepAliveThread.joinable())
        return;
    // StopThreads leaves this event set; without the reset the new thread would end at its first
    // wait.
    ResetEvent(m_threadsStop);
    m_noPacket = false;
    m_keepAliveThread = std::thread([this] { KeepAliveLoop(); });
}

void CDebugClient::KeepAliveLoop()
{
    int silent = kSilentCycles;
    while (WaitForSingleObject(m_threadsStop, m_keepAliveMs) != WAIT_OBJECT_0 && IsConnected()) {
        // Marks the coming period as silent and fetches whether the last one was; Run clears the
        // flag when a header arrives.
        const bool noPacket = m_noPacket.exchange(true);
        SendKeepAlive();
        // A packet restores the full count and a silent period takes one off. With no packets at
        // all, the first wake leaves 10 because the flag starts false, the second gives 9, and the
        // eleventh reaches 0 and ends the connection.
        silent = noPacket ? silent - 1 : kSilentCycles;
        if (silent == 0) {
            LogError("Служба отладчика не отвечает.");
            SendBye();
            break;
        }
    }
    // Reached on a normal stop as well as after silence; shutting the socket also ends the
    // receiving loop.
    CloseSocket();
    Signal(kEvBye);
}

// --- queries ---

void CDebugClient::HandleTextQuery(const CDebugPacket& packet)
{
    const CString text = packet.GetDataText();
    CEvalValue value;
    CString error;
    bool attached = false;
    const bool ok = WithSession([&](CDebugSessionLink& s) {
        // Tells a failed evaluation, which is answered with an error frame, from a missing
        // session, which gets no answer.
        attached = true;
        return s.EvaluateWatch(text, value, error);
    });
    if (!attached)
        return;
    if (ok) {
        CDebugPacket reply;
        reply.SetValueData(&value, kDebugWatchValue);
        // A watch value goes out with sequence and session 0.
        reply.m_header.headerKind = kDebugWatchValue;
        reply.m_header.totalLength = reply.TotalLength();
        // Goes through SendPacket because SendStamped would fill in the sequence and session
        // numbers.
        if (IsConnected())
            SendPacket(reply);
        return;
    }
    // The failure goes back as a break report carrying the error, with the digest of the watched
    // text so that the peer can tell which query it belongs to.
    uint8_t digest[16];
    DebugTextDigest(digest, text);
    SendFrame(CDebugFrame(error, digest, -1, 1), false);
}

void CDebugClient::HandleVariableText(const CDebugPacket& packet)
{
    const CString name = packet.GetDataText();
    CDebugValueNode tree;
    // With no session, or when nothing can be collected, the reply is a single node of type 'U'
    // bearing the requested name, so the peer still gets an answer.
    if (!WithSession([&](CDebugSessionLink& s) { return s.CollectVariables(name, tree); }))
        tree.Set(name, 'U');
    CBinary image;
    tree.Save(image);
    CDebugPacket reply;
    reply.SetRawData(image.GetData(), image.GetLength(), kDebugVariables);
    SendStamped(reply);
}

void CDebugClient::PrepareRequest(const CDebugPacket& packet)
{
    CString text = packet.GetDataText();
    const char* p = text.GetText();
    while (*p && IsBlankByte(static_cast<unsigned char>(*p)))
        ++p;
    bool attached = false;
    CString error;
    // Such a request is an expression whose value becomes the query. A leading '=' is dropped,
    // while a quote stays as part of the expression: ="SELECT " + name is evaluated first and its
    // result goes on as the text. Without a session the request is dropped further down.
    if (*p == '=' || *p == '"' || *p == '\'') {
        const CString expression(*p == '=' ? p + 1 : p);
        CEvalValue value;
        if (WithSession([&](CDebugSessionLink& s) {
                attached = true;
                return s.EvaluateWatch(expression, value, error);
            })) {
            value.Format(text, 8);
        } else if (attached) {
            SendText(error, kDebugErrorText);
            return;
        }
    } else {
        text = CString(p);
    }
    text.TrimLeft();
    text.TrimRight();
    // A lone name is first looked up as a cursor of the evaluator and answered directly; if none
    // is found it goes on to the database as query text. For other text the empty WithSession call
    // only tests that a session is attached.
    if (IsNameText(text)) {
        CDebugPacket reply;
        bool found = false;
        WithSession([&](CDebugSessionLink& s) {
            attached = true;
            found = s.SaveCursorTable(text, reply);
            return found;
        });
        if (!attached)
            return;  // a query without a session is not answered
        if (found) {
            SendStamped(reply);
            return;
        }
    } else if (!WithSession([&](CDebugSessionLink&) { return true; })) {
        return;
    }
    StartRequestThread(packet.m_kind, text);
}

void CDebugClient::StartRequestThread(int8_t kind, const CString& text)
{
    // One request runs at a time: the previous one is cancelled and waited for before the next
    // starts.
    StopRequestThread();
    // Taken before the thread exists and given back at the end of ExecuteRequest, so the client
    // outlives its query.
    AddRef();
    std::lock_guard<std::mutex> lock(m_threadLock);
    m_requestThread = std::thread([this, kind, text] { ExecuteRequest(kind, text); });
}

void CDebugClient::CancelWork()
{
    // The pointer is set only while a query runs, so at other times this does nothing.
    if (CDatabase* database = m_requestDatabase.load())
        database->Cancel();
}

void CDebugClient::StopRequestThread()
{
    std::thread running;
    {
        std::lock_guard<std::mutex> lock(m_threadLock);
        // Moved out under the lock so that only one caller gets the thread to join, and so that
        // the lock is not held during the wait.
        running = std::move(m_requestThread);
    }
    if (!running.joinable())
        return;
    // A thread cannot join itself. This happens when the Release that ends ExecuteRequest drops
    // the last reference and the destructor runs on the request thread.
    if (running.get_id() == std::this_thread::get_id()) {
        running.detach();
        return;
    }
    // Cancelling first keeps the join from waiting for a long query to finish by itself.
    CancelWork();
    running.join();
}

void CDebugClient::StopThreads()
{
    // Wakes the keep-alive thread from its wait at once, instead of after the rest of its period.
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
    StopRequestThread();
}

void CDebugClient::ExecuteRequest(int8_t kind, CString text)
{
    CDebugPacket reply;
    CDatabase* database = nullptr;
    // Only the pointer is fetched under the link lock; the query runs outside it, so other users
    // of the lock are not held up meanwhile.
    WithSession([&database](CDebugSessionLink& s) {
        database = s.GetDatabase();
        return true;
    });
    if (!database || !database->IsOpen()) {
        reply.SetTextData(kNoDatabase, kDebugErrorText);
    } else {
        m_requestDatabase = database;
        // Line breaks are written out as \r and \n so that the query takes one line in the log.
        LogMessage("Получен SQL запрос " + text.Replace("\r", "\\r").Replace("\n", "\\n"));
        CTable table;
        if (!table.CreateFromQuery(text, database, nullptr, true)) {
            reply.SetTextData(kSqlError + table.GetErrorText() + "\n" + text, kDebugErrorText);
        } else if (kind == kDebugValueQuery) {
            // The value query answers with the first column of the first row.
            CEvalValue value;
            // An empty result leaves the value as constructed, and it is sent all the same.
            if (table.GetRecCount() > 0 && table.GetFieldCount() > 0) {
                table.GoTop();
                value.SetString(table.GetFieldText(0));
            }
            reply.SetValueData(&value, kDebugValue);
        } else {
            table.GoTop();
            reply.SetTableData(&table, kDebugTable);
        }
        // Cleared before the reply is sent, so that a late CancelWork does not reach a connection
        // this query has finished with.
        m_requestDatabase = nullptr;
    }
    SendStamped(reply);
    // Must stay last: it may destroy the client.
    Release();
}

// --- errors ---

bool CDebugClient::ReportSocketError(int code)
{
    // The log line carries the number and the text, as in "Код ошибки:10061 " followed by the
    // description, while GetErrorText later returns the description alone.
    m_lastSystemError = static_cast<DWORD>(code);
    CString text("Код ошибки:");
    text += IntToString(code);
    text += " ";
    text += WsaErrorText(code);
    {
        std::lock_guard<std::mutex> lock(m_dataLock);
        m_errorText = WsaErrorText(code);
    }
    return LogError(text);
}

bool CDebugClient::ReportSystemError(DWORD code)
{
    LogErrorCode(code);
    std::lock_guard<std::mutex> lock(m_dataLock);
    m_errorText = GetLastErrorText();
    // The fixed false lets callers report and fail in one return statement.
    return false;
}

CString CDebugClient::GetErrorText()
{
    std::lock_guard<std::mutex> lock(m_dataLock);
    return m_errorText;
}
