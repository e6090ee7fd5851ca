/*
 * Runs the node exchange on two threads. Run waits for the database, reads this node's row, starts
 * the exchange thread and then accepts connections, giving each admitted one to a transfer worker.
 * The exchange thread wakes on a timeout or on the prepare event to unload, deliver and load
 * files. Each thread has its own database connection, while the folder and the own code are
 * settled before the exchange thread starts. Shutdown first signals the stop event and the worker
 * groups and only then joins and frees, so that waits end before the objects they use go away.
 */
#include "service/nodes/rmkserver.h"

#include <cstring>

#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/timeapi.h"
#include "service/nodes/ftclient.h"
#include "service/nodes/nodefiles.h"
#include "service/nodes/ulclient.h"

namespace {

// With the pause below this gives a database about 200 seconds to appear (100 tries, 2000 ms
// apart), plus the time the checks themselves take.
constexpr int kDatabaseTries = 100;
constexpr DWORD kDatabasePauseMs = 2000;

int64_t Now()
{
    return static_cast<int64_t>(GetTickCount64());
}

// A negative last time means the step has not run yet and is due at once; an interval of 0 makes
// it due at every call. The interval is widened before multiplying because 3,000,000 seconds is
// 3,000,000,000 ms, more than 32 bits signed can hold.
bool IsDue(int64_t last, int32_t intervalSeconds)
{
    return last < 0 || Now() - last >= static_cast<int64_t>(intervalSeconds) * 1000;
}

}  // namespace

CTRMKServer::CTRMKServer()
{
    m_serviceName = "Служба обмена с РМК";
    m_exchangeStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Manual-reset events that other programs open by name to ask for an
    // immediate pass and to see it begin and end.
    m_prepareEvent = CreateEventW(nullptr, TRUE, FALSE, u"Global\\TRMKPrepareTransfer");
    m_beginEvent = CreateEventW(nullptr, TRUE, FALSE, u"Global\\TRMKBeginTransfer");
    m_completeEvent = CreateEventW(nullptr, TRUE, FALSE, u"Global\\TRMKCompleteTransfer");
    m_accepted = std::make_shared<CNodeWorkerGroup>();
    m_outgoing = std::make_shared<CNodeWorkerGroup>();
    m_unloads = std::make_shared<CNodeWorkerGroup>();
    WSADATA data;
    WSAStartup(MAKEWORD(2, 0), &data);
}

CTRMKServer::~CTRMKServer()
{
    // The accept loop first: it is the thread that starts the exchange
    // thread, so once it has ended that thread is known.
    Stop(false);
    StopExchange(true);
    // Online workers of accepted connections end at their next poll.
    m_accepted->RequestStop();
    m_accepted->WaitIdle();
    m_unloads->RequestStop();
    m_unloads->WaitIdle();
    if (m_incomingSearch)
        FindClose(m_incomingSearch);
    // Freed only after the exchange thread has been joined, since that thread runs its statements
    // on this connection.
    delete m_exchangeDatabase;
    for (HANDLE e : {m_exchangeStop, m_prepareEvent, m_beginEvent, m_completeEvent})
        if (e)
            CloseHandle(e);
    WSACleanup();
}

// The settings are written without a lock although both threads read them, so this belongs before
// Start.
void CTRMKServer::Configure(const char* logFileName, int32_t exchangeInterval, int32_t deliveryInterval,
                            const char* ownCode, const char* folder, bool deleteFiles)
{
    m_logFileName = logFileName ? logFileName : "";
    m_exchangeInterval = exchangeInterval;
    m_deliveryInterval = deliveryInterval;
    m_ownCode = TrimmedNodeText(ownCode ? ownCode : "");
    m_folder = NormalizeNodeFolder(folder);
    m_deleteFiles = deleteFiles;
    // An open search still walks the previous folder; a null handle makes the next LoadNextFile
    // begin a new one.
    if (m_incomingSearch)
        FindClose(m_incomingSearch);
    m_incomingSearch = nullptr;
}

bool CTRMKServer::Start(int32_t port)
{
    // Checked before anything else because the own code is pasted into SQL texts and file masks
    // later on.
    if (!IsValidNodeCode(m_ownCode)) {
        LogError((CString("Неверный код узла RMKCNODE: \"") + m_ownCode + "\"").GetText());
        return false;
    }
    // A port outside 1 to 65535 skips this block without an error. Run then finds no listener,
    // starts the exchange thread and returns, leaving that thread to work alone.
    if (port >= 1 && port <= 65535 && !IsListening()) {
        in_addr address{};
        if (!ParseListenAddress(m_listenAddress, &address)) {
            LogError(("Неверный адрес подключений \"" + m_listenAddress + "\"").c_str());
            return false;
        }
        m_socket = OpenListeningSocket(address, port);
        if (m_socket == INVALID_SOCKET || !GetSocketEndpoint(m_socket, &m_boundAddress, &m_boundPort)) {
            CloseListener();
            return false;
        }
    }
    return CBaseThread::Start() != 0;
}

std::string CTRMKServer::GetBoundAddress() const
{
    return IsListening() ? DottedAddress(m_boundAddress) : std::string();
}

void CTRMKServer::CloseListener()
{
    if (m_socket != INVALID_SOCKET) {
        shutdown(m_socket, SD_BOTH);
        closesocket(m_socket);
    }
    m_socket = INVALID_SOCKET;
    m_boundPort = 0;
    m_boundAddress = in_addr{};
}

// Shuts the listener down but keeps its handle open, because the accept loop may still be using it
// in select or accept. Stop closes it once the base class's Stop has returned.
void CTRMKServer::CancelWork()
{
    if (m_socket != INVALID_SOCKET)
        shutdown(m_socket, SD_RECEIVE);
    CBaseProcessing::CancelWork();
}

// Signals the exchange thread without joining it; StopExchange does the join. The result is that
// of the base class's Stop.
int CTRMKServer::Stop(bool force)
{
    // One stop request ends both threads: the exchange thread waits on an
    // event of its own that stays set.
    if (m_exchangeStop)
        SetEvent(m_exchangeStop);
    m_outgoing->RequestStop();
    m_unloads->RequestStop();
    {
        // LoadReceivedFile clears m_currentLoader under this same lock before it deletes the
        // loader, so the loader stays alive for the length of the RequestStop call.
        std::lock_guard<std::mutex> hold(m_loaderLock);
        if (CTRMKULClient* loader = m_currentLoader.load())
            loader->RequestStop();
    }
    const int result = CBaseProcessing::Stop(force);
    CloseListener();
    return result;
}

int CTRMKServer::StopExchange(bool force)
{
    // Never killed: the thread ends at its next wait, and online transfers
    // it waits for end at their next poll.
    (void)force;
    // There is nothing to join before Run has started the thread or after an earlier join. The
    // call is also refused on the server's own thread.
    if (!m_exchangeThread.joinable() || GetCurrentThreadId() == GetThreadId())
        return -1;
    SetEvent(m_exchangeStop);
    // The exchange thread may be inside TransferOnline waiting for its workers, where the stop
    // event does not reach it. Without this request the join would last until those transfers
    // finished by themselves.
    m_outgoing->RequestStop();
    m_exchangeThread.join();
    return 1;
}

// Takes the connection by reference so that each thread fills and replaces its own: m_database for
// the accept loop, m_exchangeDatabase for the exchange thread.
bool CTRMKServer::WaitForDatabase(CDatabase*& slot)
{
    for (int i = 0; i < kDatabaseTries; ++i) {
        if (CheckConnection(slot))
            return true;
        // The pause is a wait on the stop event, so a stop request ends it at once instead of
        // after two seconds.
        if (WaitForSingleObject(m_exchangeStop, kDatabasePauseMs) == WAIT_OBJECT_0 || IsStopRequested())
            return false;
    }
    // The loop ends with a pause, so one last check is made after it.
    return CheckConnection(slot);
}

// A failed query or a missing row keeps the configured folder and leaves the delivery services as
// they were. A folder in the row replaces the configured one only when it is not blank.
void CTRMKServer::ReadOwnNode()
{
    // The own code is checked at start: only [0-9A-Za-z_-] goes into SQL.
    CTable table;
    const CString sql = CString("SELECT exservice_in, exservice_out, filefolder FROM sprexchangenodes WHERE code = '") +
                        m_ownCode + "'";
    if (table.CreateFromQuery(sql, m_database, nullptr, true) && table.GetRecCount() > 0) {
        table.GoTop();
        m_serviceIn = TrimmedNodeText(table.GetFieldText(0));
        m_serviceOut = TrimmedNodeText(table.GetFieldText(1));
        const CString folder = TrimmedNodeText(table.GetFieldText(2));
        if (!folder.IsEmpty())
            m_folder = NormalizeNodeFolder(folder);
    }
    m_incomingMask = m_folder + "*_" + m_ownCode + "*.dex";
}

// Fills only what all transfers share. The caller adds the group and, depending on the kind of
// transfer, the peer code, host and port or the list of known nodes.
CRMKNodeRecord CTRMKServer::MakeRecord() const
{
    CRMKNodeRecord record;
    record.connect = m_connect;
    record.ownCode = m_ownCode;
    record.folder = m_folder;
    record.logFileName = m_logFileName;
    record.deleteFiles = m_deleteFiles;
    record.pollMs = m_workerPollMs;
    return record;
}

DWORD CTRMKServer::Run()
{
    if (!m_database && m_connect.IsEmpty()) {
        LogError("Не создано соединение с базой данных.");
        return static_cast<DWORD>(-1);
    }
    if (!WaitForDatabase(m_database) || IsStopRequested())
        return 1;
    // Has to come before MakeRecord and the exchange thread, as both take the folder that the
    // node's row may replace.
    ReadOwnNode();
    CRMKNodeRecord record = MakeRecord();
    record.group = m_accepted;
    m_exchangeThread = std::thread([this] { ExchangeThread(); });

    while (IsListening() && !IsStopRequested()) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_socket, &readable);
        // The one-second limit lets the loop look at the stop request even when nobody connects.
        timeval wait{1, 0};
        // Only a timeout returns 0. A select error goes on to accept, whose own failure is then
        // logged.
        if (select(m_socket + 1, &readable, nullptr, nullptr, &wait) == 0)
            continue;
        if (IsStopRequested())
            break;
        SOCKADDR_IN peer{};
        socklen_t peerLength = sizeof peer;
        const SOCKET accepted = accept(m_socket, reinterpret_cast<SOCKADDR*>(&peer), &peerLength);
        if (accepted == INVALID_SOCKET) {
            if (IsStopRequested())
                break;
            LogError(
                (CString("Ошибка при установке соединения. Код ошибки") + IntToString(WSAGetLastError())).GetText());
            // Keeps a lasting accept error from spinning the loop and flooding the log.
            WaitForStop(100);
            continue;
        }
        // Tested before the node list is read, so a client outside the list costs no database
        // query.
        if (!m_allowedClients.Allows(peer.sin_addr)) {
            closesocket(accepted);
            ++m_refusedClients;
            LogError(RefusedClientText(peer, m_boundPort, "RMKPORT").c_str());
            continue;
        }
        // The node list as it is now: the peer names its code only in its
        // first packet, which the transfer worker checks against it.
        record.knownNodes = QueryKnownNodes();
        CString address;
        if (CTRMKFTClient::StartAccepted(record, accepted, &address))
            LogMessage((CString("Установлено соединение с удаленным адресом ") + address).GetText());
    }
    return 0;
}

void CTRMKServer::ExchangeThread()
{
    if (!WaitForDatabase(m_exchangeDatabase))
        return;
    for (;;) {
        HANDLE waits[2] = {m_exchangeStop, m_prepareEvent};
        // When both events are set, the wait reports the lower index, so a stop wins over a
        // requested pass. Without a prepare event only the stop event is waited on.
        const DWORD woke = WaitForMultipleObjects(m_prepareEvent ? 2 : 1, waits, FALSE, 1000);
        if (woke == WAIT_OBJECT_0 || IsStopRequested())
            return;
        // A session the server ended (or a restarted server) is replaced
        // before the pass; without a database the pass waits for the next.
        const bool connected = CheckConnection(m_exchangeDatabase);
        // A requested pass unloads whether or not the interval is over and then sends pending
        // files. It neither fetches nor loads received ones; the timed branch does that.
        if (connected && woke == WAIT_OBJECT_0 + 1) {
            if (m_beginEvent)
                SetEvent(m_beginEvent);
            Exchange();
            Deliver(true);
            if (m_completeEvent)
                SetEvent(m_completeEvent);
        } else if (connected) {
            if (IsDue(m_lastDelivery, m_deliveryInterval))
                Deliver(false);
            // The stop event is tested after each file, so a long queue of received files does not
            // hold up a stop.
            while (LoadNextFile() && WaitForSingleObject(m_exchangeStop, 0) != WAIT_OBJECT_0) {
            }
            if (IsDue(m_lastExchange, m_exchangeInterval))
                Exchange();
            Deliver(true);
        }
        // These are manual-reset events: a prepare event left set would end the next wait at once
        // and start another requested pass.
        for (HANDLE e : {m_prepareEvent, m_beginEvent, m_completeEvent})
            if (e)
                ResetEvent(e);
        ++m_passes;
    }
}

// The counter starts at 11, so the first call queries and sets it to 0. The next 11 calls raise it
// back to 11 and reuse the list, and the one after them queries again. Only available nodes with a
// higher hlevel than this node's, an address and a port are listed.
bool CTRMKServer::QueryNodeList()
{
    if (m_nodeListCalls <= 10) {
        ++m_nodeListCalls;
        return true;
    }
    const CString sql = CString("SELECT code, ipaddress, port FROM sprexchangenodes\t\t\t") +
                        "WHERE notavail = 0 AND code <> '" + m_ownCode + "' AND\t\t\t" +
                        "hlevel > (SELECT hlevel FROM sprexchangenodes\t\t\t" + "WHERE code = '" + m_ownCode +
                        "') AND\t\t\t" + "ipaddress <> '' AND port <> 0";
    CTable table;
    if (!table.CreateFromQuery(sql, m_exchangeDatabase, nullptr, true)) {
        LogError((CString("Запрос списка узлов: ") + table.GetErrorText() + " " + sql).GetText());
        return false;
    }
    // Cleared only after the query has succeeded, so a failure leaves the earlier list whole.
    m_nodeList.clear();
    const int count = table.GetRecCount();
    for (int i = table.GoTop(); i < count; i = table.Skip(1)) {
        OnlineNode node;
        node.code = TrimmedNodeText(table.GetFieldText(0));
        node.host = TrimmedNodeText(table.GetFieldText(1));
        // Text that is not a number becomes 0, which TransferOnline rejects as a port.
        node.port = std::atoi(table.GetFieldText(2).GetText());
        m_nodeList.push_back(node);
    }
    m_nodeListCalls = 0;
    return true;
}

// Runs on the accept thread and so uses m_database. Unlike QueryNodeList it takes nodes of every
// level, also those marked notavail. Null means the list could not be read, while an empty list
// means there are no other nodes.
std::shared_ptr<const std::vector<CKnownNode>> CTRMKServer::QueryKnownNodes()
{
    const CString sql = CString("SELECT code, ipaddress FROM sprexchangenodes WHERE code <> '") + m_ownCode + "'";
    CTable table;
    if (!CheckConnection(m_database) || !table.CreateFromQuery(sql, m_database, nullptr, true)) {
        LogError((CString("Запрос списка узлов: ") + table.GetErrorText() + " " + sql).GetText());
        return nullptr;
    }
    auto nodes = std::make_shared<std::vector<CKnownNode>>();
    const int count = table.GetRecCount();
    for (int i = table.GoTop(); i < count; i = table.Skip(1))
        nodes->push_back({TrimmedNodeText(table.GetFieldText(0)), TrimmedNodeText(table.GetFieldText(1))});
    return nodes;
}

// Starts one worker per usable node and blocks until the whole outgoing group is idle, so Deliver
// goes on only when no online transfer is running. One record is reused, with the peer's code,
// host and port overwritten each time.
void CTRMKServer::TransferOnline()
{
    if (!QueryNodeList())
        return;
    CRMKNodeRecord record = MakeRecord();
    record.group = m_outgoing;
    for (const OnlineNode& node : m_nodeList) {
        // A code outside [0-9A-Za-z_-] would widen the file masks.
        if (!IsValidNodeCode(node.code) || node.port < 1 || node.port > 65535) {
            LogError((CString("Узел ") + node.code + ": неверный код или порт узла.").GetText());
            continue;
        }
        record.peerCode = node.code;
        record.host = node.host;
        record.port = node.port;
        CTRMKFTClient::StartOutgoing(record);
    }
    // A counter, not one handle per worker: any number of nodes.
    m_outgoing->WaitIdle();
}

void CTRMKServer::Deliver(bool pendingOnly)
{
    const CString mask = m_folder + m_ownCode + "_*.dex";
    m_noRowsLogged = false;
    bool online = false;
    // A full delivery goes online even with nothing to send; a pending one does so only when a
    // file of this node is waiting.
    if (!pendingOnly || FileExistsByMask(mask)) {
        TransferOnline();
        online = true;
    }
    if (!pendingOnly && !m_serviceIn.IsEmpty())
        Receive();
    if (online && !m_serviceOut.IsEmpty()) {
        LogMessage("Отправка файлов способом доставки.");
        HANDLE search = nullptr;
        CString path;
        while (FindNextFileName(search, mask, path)) {
            const CString name = path.Mid(m_folder.GetLength());
            const int first = name.FindChar('_');
            const int second = first < 0 ? -1 : name.FindChar('_', first + 1);
            // The receiver stands between the first two underscores. For own code A1 and the name
            // A1_B2_x.dex, first is 2 and second is 5, so Mid(3, 2) gives B2.
            const CString peer =
                first < 0 ? CString() : name.Mid(first + 1, (second < 0 ? name.GetLength() : second) - first - 1);
            if (TrimmedNodeText(peer).IsEmpty())
                continue;
            // A file that could not be delivered keeps its name, so a later delivery finds it
            // again.
            if (!DeliverFile(peer, path))
                continue;
            // Either way the name stops matching the mask; otherwise the next delivery would send
            // the file again.
            if (m_deleteFiles)
                DeleteFileWithRetry(path, false);
            else
                MoveFileWithRetry(path, path + ".sended_email");
            LogMessage((CString("Отправка файла способом доставки ") + m_ownCode + " => " + peer + ". Файл " + path +
                        " успешно отправлен")
                           .GetText());
        }
    }
    // The full delivery is the one that fetches: only it moves the time of
    // the next one (the pending-files delivery of every pass does not).
    if (!pendingOnly)
        m_lastDelivery = Now();
}
