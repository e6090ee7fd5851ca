// CEvalDebugSession: where an evaluator being debugged meets its debugger
// client. The evaluator's thread sets states (sending them), stops and
// waits on the session's event; the client's threads set the states the
// debugger sends (waking the evaluator) and ask the evaluator for values,
// trees, tables and its connection, which the session answers only while
// the evaluator waits.
//
// States: -1 new (no checks), 0 running, 1 stopped at a breakpoint,
// 2 step into, 3 step over, 4 step out, 5 pause (also after an error),
// 6 free run, 7 a new text arrived (the run ends with status 5),
// 8 re-running the new text up to the debugger's line.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/text/cstring.h"
#include "net/debugclient.h"
#include "net/debugrecords.h"

class CEvaluate;

class CEvalDebugSession final : public CDebugSessionLink {
public:
    // Attaches itself to the client; the client's creator reference
    // becomes the session's (dropped when the session goes).
    CEvalDebugSession(const char* host, int32_t port, CDebugClient* client, CEvaluate* evaluator);
    ~CEvalDebugSession();
    CEvalDebugSession(const CEvalDebugSession&) = delete;
    CEvalDebugSession& operator=(const CEvalDebugSession&) = delete;

    // The client with one more reference, or null; ReleaseClient drops it.
    CDebugClient* AcquireClient();
    static void ReleaseClient(CDebugClient* client);

    int32_t GetState() const { return m_state.load(); }
    // Stores and sends the state; when the client took it, the event is
    // reset and the state marked accepted.
    bool SendState(int32_t state);
    void SendPosition(const uint8_t* digest, int32_t line);
    // An error report (kind 22): the evaluator stops at the failing token.
    void SendBreak(const CDebugFrame& frame);
    // A frame announced (kind 23); clears the pending command word.
    void SendFrame(const CDebugFrame& frame);
    bool CheckBreakpoint(const uint8_t* digest, int32_t line);
    bool IsStepTarget(const uint8_t* digest, int32_t line);
    // The new text of kind 21 (null text when there is no client).
    bool GetStepFrameName(CString& text);
    int32_t GetStepLine();
    int32_t GetCommand();
    bool IsClientConnected();

    // The evaluator's thread sends its stop position and waits on the
    // event; the client's questions are answered from before the position
    // goes out until the wait ends.
    void WaitForResume(const uint8_t* digest, int32_t line);
    // DEBUGGER's wait for the breakpoint list: 1 the list came, 0 the link
    // ended, -1 time-out. Questions are answered meanwhile too.
    int WaitForBreakpoints(DWORD ms);

    // CDebugSessionLink (the client's threads).
    void SetState(int32_t state) override;
    void Wake() override;
    void ClientGone() override;
    void GetDebugInfo(CDebugState& state) override;
    bool EvaluateWatch(const char* text, CEvalValue& value, CString& error) override;
    bool CollectVariables(const char* name, CDebugValueNode& node) override;
    bool SaveCursorTable(const char* name, CDebugPacket& packet) override;
    CDatabase* GetDatabase() override;
    bool CheckCondition(const char* condition) override;

    CString m_host;
    int32_t m_port = 0;
    // Evaluator's thread only.
    int32_t m_frameDepth = 0;
    // Entry runs under way (a function the script calls runs as one inside
    // the run that called it): only the outermost one's end is the end of
    // the run for the debugger.
    int32_t m_entryRuns = 0;
    int32_t m_lastStopLine = -1;
    int32_t m_lastStopDepth = -1;
    int32_t m_lastLine = -1;  // line and depth of the last token checked
    int32_t m_lastDepth = -1;
    bool m_accepted = false;
    bool m_errorReportSent = false;
    // The module of the run that attached the session.
    CDebugState m_attachInfo;

private:
    void BeginAnswering();
    void EndAnswering();

    CDebugClient* m_client = nullptr;  // under CDebugClient::LinkLock()
    CEvaluate* m_evaluator = nullptr;
    HANDLE m_event = nullptr;  // manual-reset
    std::atomic<int32_t> m_state{-1};
    // Held while a question is answered; m_answering is on while the
    // evaluator waits.
    std::mutex m_answerLock;
    bool m_answering = false;
};
