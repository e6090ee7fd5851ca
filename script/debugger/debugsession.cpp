/*
 * Carries the talk between a running evaluator and its debugger client, which live on different
 * threads. The evaluator's calls borrow a counted client pointer, use it outside the link lock and
 * fall back to a neutral answer when the client is gone. A stop is SendState, which clears the
 * event, then WaitForResume, which sleeps until SetState, Wake or ClientGone signals it. Watches,
 * variable trees and cursor tables are served on the client's side under m_answerLock, and only
 * while m_answering is on.
 */
#include "script/debugger/debugsession.h"

#include "core/text/textutil.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/sync.h"
#include "script/evalcontext.h"
#include "script/evaluate.h"

CEvalDebugSession::CEvalDebugSession(const char* host, int32_t port, CDebugClient* client, CEvaluate* evaluator)
    : m_host(host ? host : ""),
      m_port(port),
      m_evaluator(evaluator),
      m_event(CreateEventA(nullptr, TRUE, FALSE, nullptr))
{
    {
        std::lock_guard<std::mutex> lock(CDebugClient::LinkLock());
        m_client = client;
    }
    // Attached last, when the event and m_client are in place, because the client may call back
    // into the session from then on.
    if (client)
        client->AttachSession(this);
}

CEvalDebugSession::~CEvalDebugSession()
{
    CDebugClient* client = nullptr;
    {
        std::lock_guard<std::mutex> lock(CDebugClient::LinkLock());
        client = m_client;
        m_client = nullptr;
        // The client may be going at this moment: only a live one is kept.
        if (client && !client->TryAddRef())
            client = nullptr;
    }
    if (client) {
        // The client lets go of the session before the link is closed. The reference from
        // TryAddRef is released last, so the pointer stays valid through these calls.
        client->AttachSession(nullptr);
        client->Disconnect();
        client->DropLoopReference();
        client->Release();
    }
    if (m_event)
        CloseHandle(m_event);
}

CDebugClient* CEvalDebugSession::AcquireClient()
{
    std::lock_guard<std::mutex> lock(CDebugClient::LinkLock());
    // Counting under the lock keeps the client from vanishing between the null test and the new
    // reference. Each non-null result needs one ReleaseClient.
    return m_client && m_client->TryAddRef() ? m_client : nullptr;
}

void CEvalDebugSession::ReleaseClient(CDebugClient* client)
{
    if (client)
        client->Release();
}

// ---- the evaluator's side ----

bool CEvalDebugSession::SendState(int32_t state)
{
    m_state = state;
    CDebugClient* client = AcquireClient();
    const bool sent = client && client->SendRunState(state);
    ReleaseClient(client);
    if (sent) {
        // The event is manual-reset: a signal left from an earlier resume would make the next
        // WaitForResume return at once.
        ResetEvent(m_event);
        m_accepted = true;
    }
    return sent;
}

void CEvalDebugSession::SendPosition(const uint8_t* digest, int32_t line)
{
    if (CDebugClient* client = AcquireClient()) {
        client->SendPosition(digest, line);
        ReleaseClient(client);
    }
}

void CEvalDebugSession::SendBreak(const CDebugFrame& frame)
{
    // Set even with no client; DebugAfterFailure tests and clears it to decide whether to offer a
    // stop.
    m_errorReportSent = true;
    if (CDebugClient* client = AcquireClient()) {
        client->SendFrame(frame, false);
        ReleaseClient(client);
    }
}

void CEvalDebugSession::SendFrame(const CDebugFrame& frame)
{
    if (CDebugClient* client = AcquireClient()) {
        // Cleared before the frame goes out, so that GetCommand cannot return an answer to an
        // earlier frame.
        client->ClearCommand();
        client->SendFrame(frame, true);
        ReleaseClient(client);
    }
}

bool CEvalDebugSession::CheckBreakpoint(const uint8_t* digest, int32_t line)
{
    CDebugClient* client = AcquireClient();
    const bool stop = client && client->CheckBreakpoint(digest, line);
    // ReleaseClient accepts null, so the path without a client needs no branch; the answer is then
    // false and the run goes on.
    ReleaseClient(client);
    return stop;
}

bool CEvalDebugSession::IsStepTarget(const uint8_t* digest, int32_t line)
{
    CDebugClient* client = AcquireClient();
    const bool target = client && client->IsStepTarget(digest, line);
    ReleaseClient(client);
    return target;
}

bool CEvalDebugSession::GetStepFrameName(CString& text)
{
    CDebugClient* client = AcquireClient();
    if (!client)
        return false;
    text = client->GetStepText();
    ReleaseClient(client);
    return true;
}

int32_t CEvalDebugSession::GetStepLine()
{
    CDebugClient* client = AcquireClient();
    const int32_t line = client ? client->GetStepLine() : -1;
    ReleaseClient(client);
    return line;
}

int32_t CEvalDebugSession::GetCommand()
{
    CDebugClient* client = AcquireClient();
    // 0 is neither restart (1) nor pass over (2), so DebugAfterFailure lets the error take its
    // normal course.
    const int32_t command = client ? client->GetCommand() : 0;
    ReleaseClient(client);
    return command;
}

bool CEvalDebugSession::IsClientConnected()
{
    CDebugClient* client = AcquireClient();
    const bool connected = client && client->IsConnected();
    ReleaseClient(client);
    return connected;
}

void CEvalDebugSession::BeginAnswering()
{
    std::lock_guard<std::mutex> lock(m_answerLock);
    m_answering = true;
}

void CEvalDebugSession::EndAnswering()
{
    // Waits for a question being answered to finish.
    std::lock_guard<std::mutex> lock(m_answerLock);
    m_answering = false;
}

void CEvalDebugSession::WaitForResume(const uint8_t* digest, int32_t line)
{
    // Opened before the position is sent: the client may ask as soon as it gets it and would
    // otherwise be refused.
    BeginAnswering();
    SendPosition(digest, line);
    WaitForSingleObject(m_event, INFINITE);
    EndAnswering();
}

int CEvalDebugSession::WaitForBreakpoints(DWORD ms)
{
    CDebugClient* client = AcquireClient();
    if (!client)
        return 0;
    BeginAnswering();
    // When both events are set the lower index wins, so a list that came before the link ended
    // still returns 1.
    const HANDLE events[2] = {client->GetEvent(CDebugClient::kEvBreakpoints), client->GetEvent(CDebugClient::kEvBye)};
    const DWORD rc = WaitForMultipleObjects(2, events, FALSE, ms);
    EndAnswering();
    ReleaseClient(client);
    if (rc == WAIT_OBJECT_0)
        return 1;
    // A failed wait gives -1 as well, the same as a time-out.
    return rc == WAIT_OBJECT_0 + 1 ? 0 : -1;
}

// ---- the client's side ----

void CEvalDebugSession::SetState(int32_t state)
{
    // Stored before the signal, so the woken evaluator reads the new state.
    m_state = state;
    SetEvent(m_event);
}

void CEvalDebugSession::Wake()
{
    SetEvent(m_event);
}

void CEvalDebugSession::ClientGone()
{
    // Called under the link lock.
    m_client = nullptr;
    // WaitForDebugger does not wait in state 0, so the script runs on without a debugger.
    m_state = 0;
    SetEvent(m_event);
}

void CEvalDebugSession::GetDebugInfo(CDebugState& state)
{
    std::lock_guard<std::mutex> lock(m_answerLock);
    // Cleared first, so a refused question yields an empty state.
    state.Clear();
    if (m_answering && m_evaluator && m_evaluator->m_debug.info)
        state = *m_evaluator->m_debug.info;
}

bool CEvalDebugSession::EvaluateWatch(const char* text, CEvalValue& value, CString& error)
{
    std::lock_guard<std::mutex> lock(m_answerLock);
    if (!m_answering || !m_evaluator) {
        error = "Программа выполняется.";
        return false;
    }
    // Stops are off during the watch: one would reach BeginAnswering on this thread, which already
    // holds m_answerLock. The earlier setting is put back, not simply switched on.
    const bool debugging = m_evaluator->SetDebugging(false);
    const bool ok = m_evaluator->EvaluateQuietly(text, &value);
    m_evaluator->SetDebugging(debugging);
    if (!ok) {
        CEvalValue description;
        m_evaluator->GetVariable("_ERRORDESCRIPTION", &description, nullptr);
        error = description.GetText() ? description.GetText() : "";
    }
    return ok;
}

bool CEvalDebugSession::CollectVariables(const char* name, CDebugValueNode& node)
{
    std::lock_guard<std::mutex> lock(m_answerLock);
    if (!m_answering || !m_evaluator)
        return false;
    // An expression that fails still returns true, with its node marked 'U'; false means only that
    // the evaluator could not be asked.
    m_evaluator->BuildDebugValueTree(name, node);
    return true;
}

bool CEvalDebugSession::SaveCursorTable(const char* name, CDebugPacket& packet)
{
    std::lock_guard<std::mutex> lock(m_answerLock);
    if (!m_answering || !m_evaluator)
        return false;
    int32_t cursorNumber = -1;
    CEvalContext* context = m_evaluator->GetContext(name, &cursorNumber);
    CContextCursor* cursor = context ? context->GetCurrentCursor() : nullptr;
    if (!cursor || !cursor->m_table)
        return false;
    return packet.SetTableData(cursor->m_table, kDebugTable) > 0;
}

CDatabase* CEvalDebugSession::GetDatabase()
{
    std::lock_guard<std::mutex> lock(m_answerLock);
    return m_answering && m_evaluator ? m_evaluator->CurrentDatabase() : nullptr;
}

bool CEvalDebugSession::CheckCondition(const char* condition)
{
    if (!m_evaluator)
        return false;
    // Keeps breakpoints in functions the condition calls from starting a stop within this check.
    const bool debugging = m_evaluator->SetDebugging(false);
    const bool holds = m_evaluator->EvaluateBool(condition);
    m_evaluator->SetDebugging(debugging);
    return holds;
}
