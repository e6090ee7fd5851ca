/*
 * Runs one end of an online file exchange between two nodes, with one worker object and thread per
 * TCP connection. StartAccepted and StartOutgoing create the worker, ask the peer for a file and
 * start the thread, which from then on owns the object. Run waits for input, ReceiveInput builds
 * packets from partial reads, and HandlePacket acts on them. A file passes through announcement,
 * data requests, chunks and confirmation; its state lives in name suffixes on disk, so a broken
 * transfer can go on from the bytes already stored. The exchange closes once both sides have
 * nothing more to offer.
 */
#include "service/nodes/ftclient.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "core/files/file.h"
#include "net/tcpconnect.h"
#include "net/tcplisten.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/thread.h"
#include "platform/kernel/winerror.h"
#include "service/nodes/filerecord.h"
#include "service/nodes/nodefiles.h"
#include "service/nodes/nodepacket.h"

namespace {

constexpr char kTitle[] = "Tavro. Служба online доставки данных РМК.";

CString Decimal(int64_t n)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(n));
    return CString(text);
}

// Opens a node file with no sharing: an exclusive advisory lock keeps two
// workers from writing or sending the same file at once.
bool OpenExclusive(CFile& file, const char* path, unsigned flags)
{
    if (!file.Open(path, flags))
        return false;
    // The range covers each offset that an int32_t can hold, so workers locking the same file
    // always collide.
    if (!file.LockRange(0, 0x7FFFFFFF)) {
        file.Close();
        // Set after Close, which may itself change the last error; callers report GetLastError.
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    }
    return true;
}

}  // namespace

// The worker keeps its own copy of the record, because the poll time and later the peer code are
// changed in it. It enters the group at construction, so a worker that never starts is counted too
// and leaves in the destructor.
CTRMKFTClient::CTRMKFTClient(const CRMKNodeRecord& record) : m_record(record)
{
    m_serviceName = kTitle;
    m_logFileName = record.logFileName;
    m_connect = record.connect;
    // A poll time of zero would make select return at once and use up the allowed silent polls in
    // a moment.
    if (m_record.pollMs < 1)
        m_record.pollMs = 1000;
    WSADATA data;
    WSAStartup(MAKEWORD(2, 0), &data);
    if (m_record.group)
        m_record.group->Enter();
}

CTRMKFTClient::~CTRMKFTClient()
{
    // True when Run deletes the object on the worker's own thread; the thread handle is then
    // closed here.
    const bool onOwnThread = GetThreadHandle() && GetCurrentThreadId() == GetThreadId();
    Stop(true);
    if (m_socket != INVALID_SOCKET) {
        // Ends the sending side first, so the peer sees a regular end of stream after the last
        // packet.
        shutdown(m_socket, SD_SEND);
        closesocket(m_socket);
    }
    for (HANDLE* search : {&m_transferSearch, &m_dexSearch})
        if (*search)
            FindClose(*search);
    WSACleanup();
    if (onOwnThread)
        CloseHandle(GetThreadHandle());
    // Left last, when the socket and the searches are already closed.
    if (m_record.group)
        m_record.group->Leave();
}

// Takes over an accepted socket. The worker owns it from the first assignment, so on failure the
// destructor closes it and the caller must not close it again.
bool CTRMKFTClient::StartAccepted(const CRMKNodeRecord& record, SOCKET socket, CString* peerAddress)
{
    auto* worker = new CTRMKFTClient(record);
    worker->m_socket = socket;
    worker->m_connected = true;
    SOCKADDR_IN peer{};
    socklen_t length = sizeof peer;
    if (getpeername(socket, reinterpret_cast<SOCKADDR*>(&peer), &length) == 0 && peer.sin_family == AF_INET) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        worker->m_peerAddress = text;
    }
    // Copied out before Start: once the thread runs, it may finish and delete the worker at any
    // moment.
    if (peerAddress)
        *peerAddress = worker->m_peerAddress;
    // The first packet goes out before the thread exists, so two threads never send on the socket
    // at once.
    if (!worker->SendType(kNodeRequestNext) || worker->Start() == 0) {
        delete worker;
        return false;
    }
    return true;
}

namespace {
// The last failure logged for each route ("Узел 0001 => 0002"): a peer that
// stays down is logged once, not at every retry, until it answers again or
// fails another way.
std::mutex g_failuresLock;
std::map<std::string, std::string> g_loggedFailures;

// Whether this failure of the route is new (and remembers it).
bool IsNewFailure(const std::string& route, const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_failuresLock);
    // A route seen for the first time gets an empty entry, which differs from the failure text, so
    // its first failure is always new.
    std::string& last = g_loggedFailures[route];
    if (last == text)
        return false;
    last = text;
    return true;
}

void ForgetFailure(const std::string& route)
{
    std::lock_guard<std::mutex> lock(g_failuresLock);
    g_loggedFailures.erase(route);
}
}  // namespace

// Connects to the peer and hands the worker to its thread. Whichever of the three steps fails, the
// worker is still owned here and is deleted here.
bool CTRMKFTClient::StartOutgoing(const CRMKNodeRecord& record)
{
    auto* worker = new CTRMKFTClient(record);
    // Kept as a local copy because ForgetFailure needs it after Start, when the worker may already
    // be gone.
    const std::string route = worker->Route().GetText();
    if (!worker->Connect() || !worker->SendType(kNodeRequestNext) || worker->Start() == 0) {
        const CString text = worker->Route() + ". " + worker->GetLastErrorText();
        if (IsNewFailure(route, text.GetText()))
            worker->LogError(text.GetText());
        delete worker;
        return false;
    }
    ForgetFailure(route);
    return true;
}

bool CTRMKFTClient::Connect()
{
    CString host(m_record.host);
    host.TrimLeft();
    host.TrimRight();
    TcpConnectFailure failure;
    sockaddr_storage peer{};
    m_socket = TcpConnect(host.GetText(), m_record.port, TcpConnectOptions{}, &failure, &peer);
    if (m_socket == INVALID_SOCKET) {
        // A name that does not resolve gets its own message; other failures take their text from
        // the socket error.
        if (failure.resolveError != 0)
            m_lastError = CString("Не найден адрес узла ") + host;
        else
            EndWithSocketError();
        return false;
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&peer)->sin_addr, text, sizeof text);
    m_peerAddress = text;
    m_connected = true;
    return true;
}

// End of stream counts as readable, so this wakes a waiting select, and recv then returns 0 and
// ends the loop. The socket stays open until the destructor closes it.
void CTRMKFTClient::CancelWork()
{
    if (m_socket != INVALID_SOCKET)
        shutdown(m_socket, SD_RECEIVE);
}

CString CTRMKFTClient::Route() const
{
    return CString("Узел ") + m_record.ownCode + " => " + m_record.peerCode;
}

// Nothing is put between folder and name, so m_record.folder must end with its own separator.
CString CTRMKFTClient::Path(const CString& name, const char* suffix) const
{
    return m_record.folder + name + suffix;
}

// The code is read first, before another call can replace it. Clearing m_connected is what ends
// Run; the socket is not closed here.
void CTRMKFTClient::EndWithSocketError()
{
    const int error = WSAGetLastError();
    m_lastError = Decimal(error) + " " + WsaErrorText(error);
    m_connected = false;
}

bool CTRMKFTClient::SendPacket(const CTRMKPacket& packet)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(packet.GetTotalLength()));
    packet.Serialize(bytes.data(), static_cast<int32_t>(bytes.size()));
    size_t sent = 0;
    // One send may take only a part: if it accepts 600 of 1000 bytes, the next call starts at byte
    // 600 with 400 left.
    while (sent < bytes.size()) {
        const ssize_t n = send(m_socket, bytes.data() + sent, bytes.size() - sent, 0);
        if (n <= 0) {
            EndWithSocketError();
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Each packet carries the own node code, which is how an accepting peer learns who has connected.
bool CTRMKFTClient::SendType(int32_t type, const void* data, int32_t length)
{
    return SendPacket(CTRMKPacket(type, m_record.ownCode, length, data));
}

bool CTRMKFTClient::SendRecord(int32_t type, const char* name, int32_t value, const uint8_t* chunk, int32_t chunkLength)
{
    const std::vector<uint8_t> record = CRMKFileRecord::Build(name, value, chunk, chunkLength);
    return SendType(type, record.data(), static_cast<int32_t>(record.size()));
}

// The thread's main loop. It ends on a lost or ended connection, a stop request, a stopping group
// or a peer that stays silent too long.
DWORD CTRMKFTClient::Run()
{
    while (m_connected && !IsStopRequested() && !(m_record.group && m_record.group->IsStopping())) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_socket, &readable);
        // Splits milliseconds into seconds and microseconds: 1500 becomes 1 second and 500 * 1000
        // = 500000 microseconds.
        timeval wait{m_record.pollMs / 1000, m_record.pollMs % 1000 * 1000};
        const int ready = select(m_socket + 1, &readable, nullptr, nullptr, &wait);
        if (ready < 0) {
            EndWithSocketError();
            break;
        }
        if (ready == 0) {
            // Counts polls without input in a row; any readable socket resets the count. Until the
            // limit is reached, each silent poll sends a keep-alive.
            if (++m_silentPolls >= kSilentPollsToEnd) {
                Finish();
                break;
            }
            SendType(kNodeKeepAlive);
            continue;
        }
        m_silentPolls = 0;
        ReceiveInput();
    }
    // The object must come from new, and no member may be touched after this line.
    delete this;
    return 0;
}

// Does one recv per call and keeps the partial packet in m_input between calls, so a slow peer
// never blocks the loop. A packet arrives in two stages: first the header alone, then the buffer
// grows to the full length read from it.
bool CTRMKFTClient::ReceiveInput()
{
    if (m_inputWanted == 0) {
        m_input.resize(kNodeHeaderBytes);
        m_inputWanted = kNodeHeaderBytes;
    }
    // The last m_inputWanted bytes of m_input are still to come.
    const ssize_t n = recv(m_socket, m_input.data() + (m_input.size() - static_cast<size_t>(m_inputWanted)),
                           static_cast<size_t>(m_inputWanted), 0);
    if (n == 0) {
        // The peer closed the connection: the exchange is over.
        m_lastError = "Соединение закрыто удаленной стороной.";
        m_connected = false;
        return false;
    }
    if (n < 0) {
        EndWithSocketError();
        return false;
    }
    // With a 48-byte header, a first read of 20 bytes leaves 28 wanted, and the next read is
    // stored at offset 48 - 28 = 20.
    m_inputWanted -= static_cast<int32_t>(n);
    if (m_inputWanted > 0)
        return true;

    // The buffer size shows the stage: it equals the header size only until the total length is
    // known.
    if (m_input.size() == static_cast<size_t>(kNodeHeaderBytes)) {
        if (std::memcmp(m_input.data(), "TRMK", 4) != 0) {
            // Not a packet: these 48 bytes are dropped, the next ones are
            // examined again.
            m_inputWanted = 0;
            return true;
        }
        const int32_t total = ReadNodeInt(m_input.data() + 4);
        const int32_t type = ReadNodeInt(m_input.data() + 8);
        const int32_t cap = type == kNodeErrorText ? kNodeMaxErrorPacketBytes : kNodeMaxPacketBytes;
        // The length is checked before the resize, so a wrong value never sets the buffer size.
        // The connection ends because the start of the next packet can no longer be found.
        if (total < kNodePacketBytes || total > cap) {
            ReportError(CString("Неверная длина пакета: ") + Decimal(total));
            m_inputWanted = 0;
            m_connected = false;
            return false;
        }
        m_input.resize(static_cast<size_t>(total));
        m_inputWanted = total - kNodeHeaderBytes;
        return true;
    }
    CTRMKPacket packet;
    const bool parsed = packet.Parse(m_input.data(), static_cast<int32_t>(m_input.size()));
    // Reset before the packet is used, so the next call starts with a new header whatever the
    // outcome.
    m_inputWanted = 0;
    m_input.clear();
    if (!parsed) {
        ReportError("Неверный пакет: длина данных больше длины пакета.");
        return false;
    }
    HandlePacket(packet);
    return true;
}

void CTRMKFTClient::HandlePacket(const CTRMKPacket& packet)
{
    // An accepted connection starts without a peer code and learns it from its first packet. File
    // names and masks are built from this code, so nothing is handled until it has passed both
    // checks.
    if (m_record.peerCode.IsEmpty()) {
        const CString code = packet.GetNodeCode();
        if (!IsValidNodeCode(code)) {
            // A code with other characters would widen the file masks built
            // from it.
            LogError((CString("Неверный код узла в пакете: \"") + code + "\"").GetText());
            m_connected = false;
            return;
        }
        if (!IsKnownPeer(code))
            return;
        m_record.peerCode = code;
    }
    const int32_t type = packet.GetType();
    // Relies on the record types from kNodeAnnounce to kNodeConfirmed having consecutive numbers;
    // a new type placed between them would be read as a file record.
    const bool withRecord = type >= kNodeAnnounce && type <= kNodeConfirmed;
    CRMKFileRecord record;
    if (withRecord || type == kNodeFileFailed) {
        const bool chunk = type == kNodeChunk || type == kNodeLastChunk;
        if (!record.Take(packet.GetData(), packet.GetDataLength(), chunk) || !IsNameInScope(type, record.m_name)) {
            LogError((Route() + ". Отклонена запись файла с неверным именем или длиной.").GetText());
            // Asking for the next file keeps the exchange going when one record is refused.
            SendType(kNodeRequestNext);
            return;
        }
    }
    switch (type) {
    case kNodeRequestNext: OfferNextFile(); break;
    case kNodeAnnounce: PrepareReception(record.m_name); break;
    case kNodeRequestData: SendChunk(record.m_name, record.m_value); break;
    case kNodeChunk:
    case kNodeLastChunk: StoreChunk(record.m_name, record.m_chunk, record.m_value, type == kNodeLastChunk); break;
    case kNodeConfirmed: RetireFile(record.m_name); break;
    case kNodeNothingMore:
        // The exchange finishes when both ends have run out of files. OfferNextFile makes the same
        // check from the other side, so the order in which they run out does not matter.
        m_peerEndReceived = true;
        if (m_ownEndSent)
            Finish();
        break;
    case kNodeEnd: m_connected = false; break;
    case kNodeErrorText: {
        // Built with an explicit length, since packet data has no terminating zero.
        const CString text(reinterpret_cast<const char*>(packet.GetData()), packet.GetDataLength());
        LogError((Route() + ". " + text).GetText());
        break;
    }
    case kNodeFileFailed:
        // Under the new suffix the ".transfer" search no longer finds the file, so it is not
        // offered again.
        MoveFileWithRetry(Path(record.m_name, ".transfer"), Path(record.m_name, ".error"));
        OfferNextFile();
        break;
    default: break;
    }
}

bool CTRMKFTClient::IsKnownPeer(const CString& code)
{
    // An accepted peer gets no file and gives none until it is known: a
    // node of the list other than this one, connecting from the address
    // of its row when the row names a host.
    const CKnownNode* node = nullptr;
    // The search does not stop at a match, so of several rows with the same code the last one
    // counts.
    if (m_record.knownNodes)
        for (const CKnownNode& known : *m_record.knownNodes)
            if (known.code.CompareNoCase(code) == 0)
                node = &known;
    CString refusal;
    if (!m_record.knownNodes)
        refusal = "список узлов не прочитан";
    else if (!node)
        refusal = "узла нет в списке узлов";
    else if (!node->host.IsEmpty() && !IsHostAddress(node->host, m_peerAddress))
        refusal = CString("узел должен подключаться с адреса ") + node->host;
    if (refusal.IsEmpty())
        return true;
    const CString from = m_peerAddress.IsEmpty() ? CString() : " с адреса " + m_peerAddress;
    LogError((CString("Отклонено подключение узла \"") + code + "\"" + from + ": " + refusal + ".").GetText());
    m_connected = false;
    return false;
}

// A host name may resolve to several IPv4 addresses, and one match is enough. A name that cannot
// be resolved matches nothing, so the peer is refused.
bool CTRMKFTClient::IsHostAddress(const CString& host, const CString& address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.GetText(), nullptr, &hints, &found) != 0)
        return false;
    bool match = false;
    for (const addrinfo* a = found; a && !match; a = a->ai_next)
        match = DottedAddress(reinterpret_cast<const SOCKADDR_IN*>(a->ai_addr)->sin_addr) == address.GetText();
    freeaddrinfo(found);
    return match;
}

bool CTRMKFTClient::IsNameInScope(int32_t type, const CString& name) const
{
    // A peer reaches only the files of this pair of nodes: what it asks
    // for, confirms or refuses is one of ours for it; what it sends is one
    // of its own for us, a ready ".dex" name. Other names would let it read
    // or replace files of other nodes.
    const bool sending = type == kNodeRequestData || type == kNodeConfirmed || type == kNodeFileFailed;
    // For own node 0001 and peer 0002, the peer may request or confirm "0001_0002_..." and may
    // send "0002_0001_....dex".
    const CString prefix =
        sending ? m_record.ownCode + "_" + m_record.peerCode + "_" : m_record.peerCode + "_" + m_record.ownCode + "_";
    // A name that consists of the prefix alone is refused too.
    if (name.GetLength() <= prefix.GetLength() || name.Left(prefix.GetLength()).CompareNoCase(prefix) != 0)
        return false;
    return sending || name.Right(4).CompareNoCase(".dex") == 0;
}

// Offers one file per call. Files already named ".transfer" go first, as they were claimed earlier
// and not confirmed; only then is a ready ".dex" file claimed.
void CTRMKFTClient::OfferNextFile()
{
    const CString prefix = m_record.folder + m_record.ownCode + "_" + m_record.peerCode + "_*";
    CString found;
    CString announced;
    if (FindNextFileName(m_transferSearch, prefix + ".transfer", found)) {
        // Cuts the 9 characters of ".transfer": "0001_0002_5.dex.transfer" is announced as
        // "0001_0002_5.dex".
        announced = found.Left(found.GetLength() - 9);
    } else {
        while (FindNextFileName(m_dexSearch, prefix + ".dex", found)) {
            // The rename claims the file before the peer hears of it. If it fails, the loop goes
            // on to the next ready file.
            if (MoveFileWithRetry(found, found + ".transfer")) {
                announced = found;
                break;
            }
        }
    }
    if (announced.IsEmpty()) {
        if (SendType(kNodeNothingMore)) {
            m_ownEndSent = true;
            if (m_peerEndReceived)
                Finish();
        }
        return;
    }
    const CString name = announced.Mid(m_record.folder.GetLength());
    if (SendRecord(kNodeAnnounce, name, 0))
        LogMessage((CString("Подготовка к online отправке файла ") + m_record.ownCode + " => " + m_record.peerCode +
                    ": " + name)
                       .GetText());
}

// Opens or creates the ".data" file without truncating it and uses its length as the starting
// offset. A new file asks for offset 0, and one with 5000 bytes from a broken transfer asks for
// offset 5000.
void CTRMKFTClient::PrepareReception(const CString& name)
{
    CFile file;
    if (!OpenExclusive(file, Path(name, ".data"), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeRead)) {
        ReportSystemError(GetLastError());
        SendType(kNodeRequestNext, name.GetText(), name.GetLength());
        return;
    }
    const int32_t offset = file.GetLength();
    file.Close();
    SendRecord(kNodeRequestData, name, offset);
    LogMessage(
        (CString("Подготовка к online получению  файла ") + m_record.ownCode + " => " + m_record.peerCode + ": " + name)
            .GetText());
}

// Keeps nothing between calls: the file is opened, positioned and closed for each request, and the
// peer's offset alone decides which part is sent.
void CTRMKFTClient::SendChunk(const CString& name, int32_t offset)
{
    const CString path = Path(name, ".transfer");
    CFile file;
    std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[kNodeChunkBytes]);
    bool ok = chunk && OpenExclusive(file, path, CFile::modeRead);
    DWORD error = ok ? 0 : GetLastError();
    uint32_t read = 0;
    if (ok) {
        // An offset equal to the file length is allowed. It reads 0 bytes, which makes an empty
        // last chunk.
        ok = offset >= 0 && offset <= file.GetLength() && file.Seek(offset, CFile::begin) == offset;
        if (ok)
            read = file.Read(chunk.get(), kNodeChunkBytes);
        error = ok ? 0 : ERROR_NEGATIVE_SEEK;
        // Closed before the failure branch renames the file, which also releases the lock.
        file.Close();
    }
    if (!ok) {
        // A zero code here means that the buffer could not be allocated and no system error was
        // set.
        ReportSystemError(error ? error : ERROR_NOT_ENOUGH_MEMORY);
        MoveFileWithRetry(path, Path(name, ".transfer.error"));
        OfferNextFile();
        return;
    }
    // A short read marks the end. A file of exactly two full chunks therefore goes out as two
    // kNodeChunk packets and an empty kNodeLastChunk.
    const bool last = read < static_cast<uint32_t>(kNodeChunkBytes);
    if (!SendRecord(last ? kNodeLastChunk : kNodeChunk, name, static_cast<int32_t>(read), chunk.get(),
                    static_cast<int32_t>(read)))
        return;
    if (last)
        LogMessage((CString("Отправка файла online ") + m_record.ownCode + " => " + m_record.peerCode + " " + name +
                    " завершена. Передано " + Decimal(static_cast<int64_t>(offset) + read) + " байт.")
                       .GetText());
}

// Appends the chunk to the ".data" file and asks for the next part from the new length, so the
// offset always comes from what is really on disk.
void CTRMKFTClient::StoreChunk(const CString& name, const uint8_t* bytes, int32_t count, bool last)
{
    const CString path = Path(name, ".data");
    // Stays -1 unless the open, the seek and the complete write all succeed.
    int32_t size = -1;
    {
        CFile file;
        if (OpenExclusive(file, path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite)) {
            const int32_t end = file.Seek(0, CFile::end);
            // An empty last chunk writes nothing and still counts as success.
            if (end >= 0 &&
                (count == 0 || file.Write(bytes, static_cast<uint32_t>(count)) == static_cast<uint32_t>(count)))
                size = file.GetLength();
            file.Close();
        }
    }
    // The file gets its final name only after the last chunk, so a partial file is never seen as
    // ready. Confirmation follows the rename, because the sender deletes or renames its copy on
    // receiving it.
    if (size < 0 || (last && !MoveFileWithRetry(path, Path(name)))) {
        ReportSystemError(GetLastError());
        SendType(kNodeRequestNext, name.GetText(), name.GetLength());
        return;
    }
    if (last)
        SendRecord(kNodeConfirmed, name, 0);
    else
        SendRecord(kNodeRequestData, name, size);
}

// Removes the ".transfer" name before looking for the next file; otherwise the search could offer
// the same file again.
void CTRMKFTClient::RetireFile(const CString& name)
{
    const CString path = Path(name, ".transfer");
    if (m_record.deleteFiles)
        DeleteFileWithRetry(path, false);
    else
        MoveFileWithRetry(path, Path(name, ".sended_online"));
    LogMessage(
        (CString("Подтверждено получение файла online ") + m_record.ownCode + " => " + m_record.peerCode + ": " + name)
            .GetText());
    OfferNextFile();
}

// Can run more than once in an exchange; m_finished keeps the log line single, while kNodeEnd is
// sent each time. It does not close the connection: the loop goes on until the peer ends it or
// falls silent.
void CTRMKFTClient::Finish()
{
    if (!m_finished)
        LogMessage((CString("Обмен файлами online ") + m_record.ownCode + " => " + m_record.peerCode + " завершен.")
                       .GetText());
    m_finished = true;
    SendType(kNodeEnd);
}

void CTRMKFTClient::ReportSystemError(DWORD code)
{
    char buffer[512] = {};
    // Inserts are ignored because no arguments are passed for them.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer, sizeof buffer,
                   nullptr);
    CString text = Decimal(code) + " " + buffer;
    // System messages end with a line break, which would split the log line.
    text.TrimRight();
    ReportError(text);
}

// Records the failure on both sides: here in the log and m_lastError, and at the peer through
// kNodeErrorText, which its HandlePacket logs. It then announces the end of the exchange, so it is
// meant for failures of the exchange, not for a single refused record.
void CTRMKFTClient::ReportError(const CString& text)
{
    LogError((Route() + ". " + text).GetText());
    m_lastError = text;
    SendType(kNodeErrorText, text.GetText(), text.GetLength());
    Finish();
}
