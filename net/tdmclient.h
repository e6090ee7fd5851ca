// CTDMClient: one end of one TCP connection of the data-management
// protocol, used at both ends.
//
// Client end: set m_host, m_port, m_peerBranchCode (and m_connect when the
// session must know its own branch code), Connect, then per request
// ResetEvents, optionally SetTargetTable, SendSQL, and wait with
// WaitForReply for a table, a value, an error or the end of the connection.
//
// Server end: for each accepted socket, build a session with no parent and
// call AttachAccepted (socket, session id, connect string): it sets delete on
// exit and starts the session loop, which greets the peer first; the session
// deletes itself when its connection ends. A server-end session opens its
// database connection only for a request (or to route a packet), and
// ignores table and value images sent to it.
//
// Threads: the session loop (Run) reads packets and dispatches them; a
// keep-alive thread sends a keep-alive every m_keepAliveMs and ends silent
// or idle sessions; a request thread answers one request at a time on the
// session's own database connection. Sends from all of them (and from child
// sessions relaying through their parent) are serialised per session and
// loop until every byte is written.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/base/binary.h"
#include "core/text/cstring.h"
#include "core/workers/basethread.h"
#include "net/sharedsocket.h"
#include "net/tdmpacket.h"
#include "platform/kernel/winsock.h"

class CTable;
class CDatabase;

// Default log file and the title of the sessions' log lines.
extern const char* const kTdmLogFileName;
extern const char* const kTdmServiceName;
// The start of the answer when the session's database cannot be reached.
extern const char* const kTdmDbErrorText;

// Answers a value request (kind 10) on the session's database: reads the
// named field of the first row of the statement and writes the value image
// of the expression language into `image`. On failure it fills errorText
// and sqlText and returns false. Installed by the layer that knows value
// images; without one, value requests are answered with an error.
using TDMValueRequestHandler = bool (*)(CDatabase* database, const CString& field, const CString& sql, CBinary& image,
                                        CString& errorText, CString& sqlText);
void SetTDMValueRequestHandler(TDMValueRequestHandler handler);

class CTDMClient : public CBaseProcessing {
public:
    // The eleven manual-reset events.
    enum Event {
        kEventAcknowledgement = 0,
        kEventNotice = 1,
        kEventSqlRequest = 2,
        kEventValueRequest = 3,
        kEventTableResult = 4,
        kEventValueResult = 5,
        kEventError = 6,
        kEventReserved = 7,
        kEventGreeting = 8,
        kEventBye = 9,
        kEventKeepAlive = 10,
        kEventCount = 11,
    };
    // What WaitForReply returns.
    enum Reply { kReplyTable = 0, kReplyValue = 1, kReplyError = 2, kReplyBye = 3, kReplyTimeout = -1 };

    CTDMClient(const char* logFileName, CTDMClient* parent);
    ~CTDMClient() override;

    int Stop(bool force) override;
    DWORD Run() override;

    // Client end: (re)connects to m_host:m_port and starts the session loop.
    bool Connect();
    // Sends bye, closes the connection, ends the request thread, sets the
    // stop and bye events. True when the session is now disconnected.
    bool Disconnect();
    // Server end: takes an accepted socket, sets delete on exit, the session
    // id and the connect string and starts the loop, which greets the peer.
    // On false the socket is closed and the caller still owns the session.
    bool AttachAccepted(SOCKET socket, int32_t sessionId, const char* connect);
    // AttachAccepted in two steps, for a server that accepts on one thread
    // and starts sessions on another. TakeAccepted takes the socket, the
    // session id and the connect string, and greets the peer at once when
    // that needs no database (the process knows the own branch code, or
    // there is no connect string). StartAccepted sets delete on exit and
    // starts the loop, which greets the peer first when TakeAccepted did
    // not; on false the socket is closed and the caller still owns the
    // session.
    void TakeAccepted(SOCKET socket, int32_t sessionId, const char* connect);
    bool StartAccepted();
    // Before StartAccepted: sends the greeting TakeAccepted left for the
    // loop when the process has read the own branch code meanwhile. True
    // when no greeting waits any more.
    bool GreetWhenKnown();

    bool SendSQL(const char* sql, const char* recipient);
    // A value request: four digits of the field name's length, the name,
    // then the statement.
    bool SendValueRequest(const char* field, const char* sql, const char* recipient);
    bool SendKeepAlive();
    bool SendBye();
    bool SendGreeting();
    bool SendTo(CTDMPacket& packet, const char* recipient, const char* answeredTag, const char* tag);
    bool SendStamped(CTDMPacket& packet);
    // Writes the packet as it is (its total length made to match its body).
    bool SendPacket(const CTDMPacket& packet);

    void ResetEvents();
    HANDLE GetEvent(int event) const { return m_events[event]; }
    // Waits up to ms for the first of table result, value result, error and
    // bye (INFINITE for no limit).
    int WaitForReply(DWORD ms);
    // Kind-3 images go into this table until it is set back (null: the
    // session's own result table). Guarded against a late image.
    void SetTargetTable(CTable* table);
    CTable* GetResultTable() { return m_resultTable; }
    // Copies of the texts a reply left (read after its event).
    CString GetErrorText() const;
    CBinary GetResultValueImage() const;

    bool DispatchPacket(CTDMPacket& packet);
    bool IsConnected() const { return m_link.IsConnected(); }
    // True while the reader handles a packet it has taken in.
    bool IsHandlingPacket() const { return m_packetInHand.load() != 0; }
    void CloseSocket();

    // Branch routing.
    CTDMClient* GetBranchClient(const char* branchCode);
    bool ForwardToBranch(CTDMPacket& packet);
    void FreeChildClients();
    int GetChildCount() const { return static_cast<int>(m_children.size()); }

    // Called after one of the events was set (on the thread that set it).
    virtual void OnEvent(int event) { (void)event; }
    // Waits for the next keep-alive cycle: m_keepAliveMs, or less when
    // `stop` is set. False when the keep-alive thread is to end. A subclass
    // may pace the cycles by other means (a test drives them by an event).
    virtual bool WaitForKeepAliveCycle(HANDLE stop);

    // Fills the own branch code when it is still blank: the code the
    // process knows for the connect string, else the param row read on the
    // session's open connection (until the process has read it once, or on
    // a freshConnection), else, with mayConnect and while the process has
    // not read it yet, on a connection opened for it (one login at a time
    // for the process; the server end closes it again).
    void LoadOwnBranchCode(bool mayConnect = true, bool freshConnection = false);

    CString m_ownBranchCode;
    CString m_peerBranchCode;
    CString m_host;
    uint16_t m_port = 0;
    int32_t m_idleTimeout = 0;
    int32_t m_sessionId = 0;
    bool m_deleteOnExit = false;
    // Counts the live sessions of a server: raised by the server before the
    // session starts, lowered when the session goes away.
    std::shared_ptr<std::atomic<int32_t>> m_liveCount;
    DWORD m_keepAliveMs = 1000;  // one keep-alive cycle

    // The last notice (kind 1).
    CString m_noticeText, m_noticeSender, m_noticeTag, m_noticeRecipient, m_noticeAnsweredTag;

private:
    bool ReceiveExact(uint8_t* buffer, int32_t n);
    // Waits, with a deadline, until a whole header is queued; false when the
    // peer closed or the header did not come.
    bool WaitForWholeHeader();
    // Reads a packet of total bytes into a buffer that grows as they come.
    bool ReceivePacket(CBinary& buffer, int32_t total, DWORD& systemError);
    int PeekHeader(uint8_t* header);
    void HandleImage(CTDMPacket& packet, bool table);
    void StartKeepAlive();
    void KeepAliveLoop();
    void StartRequestThread(const CTDMPacket& request);
    void StopRequestThread(bool closeDatabase);
    void StopThreads();
    void ExecuteRequest(CTDMPacket request);
    bool Reply(CTDMPacket& reply, const CTDMPacket& request);
    void ReleaseSocket();
    bool ReportSocketError(int code);
    bool ReportSystemError(DWORD code);
    void Signal(int event);
    bool Message(const CString& text);
    bool Error(const CString& text);
    // Reads the param row BRANCHCODE on the session's connection (blank
    // when there is none); false when the query fails.
    bool QueryOwnBranchCode(CString& code);
    int32_t NextSequence() { return m_sequence.fetch_add(1); }

    CSharedSocket m_link;
    sockaddr_in m_localAddress{};
    bool m_serverEnd = false;                 // accepted by a server (AttachAccepted)
    std::atomic<bool> m_greetOnStart{false};  // the session loop greets the peer first
    std::atomic<int32_t> m_idleCountdown{0};
    CTable* m_resultTable = nullptr;  // owned
    CTable* m_targetTable = nullptr;
    CBinary m_resultValue;  // value image of the last kind-9 packet
    CString m_errorText;
    HANDLE m_events[kEventCount] = {};
    HANDLE m_threadsStop = nullptr;  // manual-reset: ends the keep-alive thread
    std::atomic<int32_t> m_sequence{0};
    std::atomic<bool> m_noPacket{false};
    std::atomic<bool> m_noActivity{false};
    // The number of the packet being handled (0: none). A packet still in
    // hand a cycle later keeps its peer from counting as silent, however
    // long the handling takes (a busy log file, a slow database).
    std::atomic<uint32_t> m_packetInHand{0};
    CTDMPacket m_request;
    std::thread m_keepAliveThread;
    std::thread m_requestThread;
    bool m_requestRunning = false;  // guarded by m_requestMutex
    std::mutex m_requestMutex;
    std::condition_variable m_requestDone;
    CTDMClient* m_parent = nullptr;
    std::vector<CTDMClient*> m_children;

    mutable std::mutex m_resultLock;      // target table, result value, texts, own branch code
    std::recursive_timed_mutex m_dbLock;  // the session's database connection
    std::mutex m_threadLock;              // starting and ending the helper threads
    std::recursive_mutex m_logLock;       // log lines and the last texts
};
