// CDebugClient: the link of one evaluator to an outside debugger service
// over TCP, speaking the debugger packets (net/debugpacket.h). It reports
// where the evaluator stops, which module it runs and its run state, and
// answers the service's questions while the evaluator waits: the module
// text, watch expressions, value trees, the table of a data context and
// SQL on the evaluator's connection. It receives the breakpoint list, run
// commands and new texts and hands them to the debugging session.
//
// Threads: the session loop (Run) reads and dispatches packets; a
// keep-alive thread sends a keep-alive every second and ends a silent
// link; a request thread runs one SQL query at a time. The client is
// counted: AddRef and Release, the last Release deletes it. The creator's
// reference is the session loop's, dropped once (DropLoopReference) when
// the loop ends or the session lets the client go; a request thread holds
// one while it runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "core/text/cstring.h"
#include "core/value/evalvalue.h"
#include "core/workers/basethread.h"
#include "net/debugpacket.h"
#include "net/debugrecords.h"
#include "net/debugvaluetree.h"
#include "net/sharedsocket.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/winsock.h"

class CDatabase;

// The log file when none is given, and the title of the log lines.
extern const char* const kDebugLogFileName;
extern const char* const kDebugServiceName;
// The service's default address.
extern const char* const kDebugDefaultHost;
inline constexpr uint16_t kDebugDefaultPort = 94;

// What the client needs of the evaluator's side (the debugging session).
// The answering operations are called on the client's threads; the
// session runs them only while its evaluator waits and answers false
// otherwise.
class CDebugSessionLink {
public:
    // The service set a run state: store it and wake the evaluator.
    virtual void SetState(int32_t state) = 0;
    // Wake the evaluator without a new state (a command word arrived).
    virtual void Wake() = 0;
    // The client is going away: forget it, state 0, wake the evaluator.
    virtual void ClientGone() = 0;
    // The module the evaluator runs (an empty record when none).
    virtual void GetDebugInfo(CDebugState& state) = 0;
    // Evaluates a text with stops switched off; the error description on
    // failure.
    virtual bool EvaluateWatch(const char* text, CEvalValue& value, CString& error) = 0;
    // The value tree of a name.
    virtual bool CollectVariables(const char* name, CDebugValueNode& node) = 0;
    // Fills the packet with the table of the current cursor of the named
    // context and its position (kind 3); false when there is none.
    virtual bool SaveCursorTable(const char* name, CDebugPacket& packet) = 0;
    // The evaluator's database connection (borrowed; null when none).
    virtual CDatabase* GetDatabase() = 0;
    // A conditional breakpoint's condition, evaluated on the evaluator's
    // own thread with stops switched off.
    virtual bool CheckCondition(const char* condition) = 0;

protected:
    ~CDebugSessionLink() = default;
};

class CDebugClient : public CBaseProcessing {
public:
    // The manual-reset events; a kind's event is set after its packet was
    // handled.
    enum Event {
        kEvAck,
        kEvMessage,
        kEvDataQuery,
        kEvValueQuery,
        kEvTable,
        kEvValue,
        kEvFailure,  // an image that cannot be loaded; a break report (22)
        kEvError,    // an error text (4); a frame (23)
        kEvSignal,
        kEvBye,
        kEvKeepAlive,
        kEvBreakpoints,
        kEvModule,
        kEvPosition,
        kEvRunTo,
        kEvNewText,
        kEvWatch,
        kEvWatchValue,
        kEvVariablesQuery,
        kEvVariables,
        kEvRunning,
        kEventCount
    };

    explicit CDebugClient(const char* logFileName);
    CDebugClient(const CDebugClient&) = delete;
    CDebugClient& operator=(const CDebugClient&) = delete;

    int32_t AddRef();
    // The last reference deletes the client.
    int32_t Release();
    // AddRef unless the count has reached 0 already (the client is going).
    bool TryAddRef();
    // Drops the session loop's reference, once.
    void DropLoopReference();

    bool SetServer(const char* host, uint16_t port);
    bool IsConnected() const { return m_link.IsConnected(); }
    // Connects, sends the hello (blank: the program's name, "::" and its
    // title) and run state 0, and starts the loop. False after reporting
    // the socket error (GetErrorCode, GetErrorText).
    bool Connect(const char* hello);
    // Sends bye, closes the connection, ends the request thread, wakes the
    // session with state 0 and sets the bye event.
    bool Disconnect();
    int Stop(bool force) override;
    DWORD Run() override;

    // Attaches the session (null detaches); done under the link lock.
    void AttachSession(CDebugSessionLink* session);
    // The lock that guards the session's and the client's pointers to each
    // other.
    static std::mutex& LinkLock();

    bool SendHello(const char* text);
    bool SendRunState(int32_t state);
    bool SendState(const CDebugState& state);
    // The stop position as kind 14: this client's session id, the line
    // and the digest.
    bool SendPosition(const uint8_t* digest, int32_t line);
    bool SendFrame(const CDebugFrame& frame, bool announce);  // 23 / 22
    bool SendText(const char* text, int8_t kind);
    bool SendKeepAlive();
    bool SendBye();

    // Whether the evaluator must stop here: the run-to location (cleared
    // when reached), then the first matching breakpoint (type 0 stops,
    // type 2 when its condition holds).
    bool CheckBreakpoint(const uint8_t* digest, int32_t line);
    // Whether the position is the location of the new text's step frame.
    bool IsStepTarget(const uint8_t* digest, int32_t line);
    void SetRunState(int32_t state);
    int32_t GetRunState() const { return m_runState.load(); }
    // The step frame of a new text (kind 21): its text and line.
    CString GetStepText();
    int32_t GetStepLine();
    int32_t GetCommand() const { return m_command.load(); }
    void ClearCommand() { m_command = 0; }

    HANDLE GetEvent(int event) const { return m_events[event]; }
    DWORD GetErrorCode() const { return m_lastSystemError; }
    // The system's text of the last error.
    CString GetErrorText();
    CString GetPeerHello();
    CString GetLastText();
    int32_t GetBreakpointCount();

    bool DispatchPacket(CDebugPacket& packet);

    int32_t m_sessionId = 0;
    DWORD m_keepAliveMs = 1000;

private:
    ~CDebugClient() override;

    bool ReportSocketError(int code);
    bool ReportSystemError(DWORD code);
    bool SendStamped(CDebugPacket& packet);
    bool SendPacket(const CDebugPacket& packet);
    bool ReceiveExact(uint8_t* buffer, int32_t n);
    void CloseSocket();
    void ReleaseSocket();
    void Signal(int event) { SetEvent(m_events[event]); }
    void HandleImage(CDebugPacket& packet, bool table);
    void PrepareRequest(const CDebugPacket& packet);
    void HandleTextQuery(const CDebugPacket& packet);
    void HandleVariableText(const CDebugPacket& packet);
    void StartKeepAlive();
    void KeepAliveLoop();
    void StartRequestThread(int8_t kind, const CString& text);
    void StopRequestThread();
    void StopThreads();
    void ExecuteRequest(int8_t kind, CString text);
    void CancelWork() override;
    // The attached session with the link lock held while fn runs.
    template <typename Fn>
    bool WithSession(Fn fn);
    int32_t NextSequence() { return m_sequence.fetch_add(1) + 1; }

    std::atomic<int32_t> m_refCount{1};
    std::atomic<bool> m_loopReference{true};
    std::atomic<int32_t> m_runState{-1};
    std::atomic<int32_t> m_command{0};
    std::atomic<int32_t> m_sequence{0};
    std::atomic<bool> m_noPacket{false};
    CSharedSocket m_link;
    CString m_host;
    uint16_t m_port = kDebugDefaultPort;

    // Received records, under m_dataLock.
    std::mutex m_dataLock;
    CString m_peerHello;
    CString m_lastText;
    CString m_errorText;
    CTable* m_resultTable = nullptr;  // owned
    CEvalValue m_resultValue;
    CDebugBreakpointList m_breakpoints;
    CDebugBreakpoint m_runTo;
    CDebugState m_module;
    CDebugBreakpoint m_position;
    CDebugFrame m_frame;
    CDebugFrame m_stepFrame;
    CDebugValueNode m_variables;

    HANDLE m_events[kEventCount] = {};
    HANDLE m_threadsStop = nullptr;
    CDebugSessionLink* m_session = nullptr;  // under LinkLock()

    std::mutex m_threadLock;
    std::thread m_keepAliveThread;
    std::thread m_requestThread;
    std::atomic<CDatabase*> m_requestDatabase{nullptr};
};
