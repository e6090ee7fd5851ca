// DEBUGGER: puts the evaluator under an outside debugger service.
#include "core/text/textutil.h"
#include "net/debugclient.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/debugger/debugsession.h"
#include "script/evaluate.h"

namespace {

constexpr DWORD kBreakpointWaitMs = 2000;

const char* const kLinkEnded = "Соединение было прервано.";
const char* const kNoAnswer = "Истекло время ожидания ответа сервера.";

// E023 with its argument, and the error variables set to the code and text.
void ReportLinkError(CEvaluate& evaluator, int32_t code, const CString& argument, const CString& text)
{
    evaluator.ReportErrorAt("E023", false, argument, nullptr);
    evaluator.SetErrorVariables(code, "E023", text);
}

// DEBUGGER([host [, port [, log file [, client name]]]]): connects to the
// debugger service (127.0.0.1:94 by default) and waits up to 2 seconds for
// its breakpoint list. No argument while debugging ends the link; the same
// host and port again gives true at once; a blank host only ends a link.
bool funcDEBUGGER(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    if (argCount == 0 && evaluator.m_debug.session) {
        evaluator.DetachDebugger();
        CEvalValue* result = evaluator.AllocTemporary();
        if (!result || !slot)
            return result != nullptr;
        *slot = &result->SetLogical(1);
        return true;
    }
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 0, 4) || !slot || !args.Pop(evaluator, argCount))
        return false;
    CString host = kDebugDefaultHost, logFile, hello;
    int32_t port = kDebugDefaultPort;
    if (argCount >= 4) {
        if (!args[3]->IsString())
            return false;
        hello = args[3]->GetText();
    }
    if (argCount >= 3) {
        if (!args[2]->IsString())
            return false;
        logFile = args[2]->GetText();
    }
    if (argCount >= 2 && args[1]->GetInt() != 0)
        port = args[1]->GetInt();
    if (argCount >= 1) {
        if (!args[0]->IsString())
            return false;
        host = args[0]->GetText();
    }
    CEvalValue* result = evaluator.AllocTemporary();
    if (!result)
        return false;
    *slot = &result->SetLogical(0);
    if (port <= 0 || port > 65535)
        return false;

    if (CEvalDebugSession* session = evaluator.m_debug.session.get()) {
        if (!IsBlankText(host) && session->IsClientConnected() && session->m_port == port &&
            session->m_host.CompareNoCase(host) == 0) {
            result->SetLogical(1);
            return true;
        }
        evaluator.DetachDebugger();
    }
    if (IsBlankText(host)) {
        result->SetLogical(1);
        return true;
    }

    auto* client = new CDebugClient(logFile);
    client->AddRef();
    client->SetServer(host, static_cast<uint16_t>(port));
    if (!client->Connect(hello)) {
        const int32_t code = static_cast<int32_t>(client->GetErrorCode());
        const CString text = client->GetErrorText();
        client->DropLoopReference();
        client->Release();
        ReportLinkError(evaluator, code, "Ошибка № " + IntToString(code) + ". " + text, text);
        return true;
    }
    auto* session = new CEvalDebugSession(host, port, client, &evaluator);
    evaluator.AttachDebugger(std::unique_ptr<CEvalDebugSession>(session));
    session->SendState(0);
    // The running text is the module the debugger sees from now on.
    session->m_attachInfo.Assign(evaluator.m_currentText, evaluator.m_errors.moduleName);
    if (!evaluator.m_debug.info)
        evaluator.m_debug.info = &session->m_attachInfo;
    const int answer = session->WaitForBreakpoints(kBreakpointWaitMs);
    client->Release();
    if (answer == 1) {
        result->SetLogical(1);
        return true;
    }
    const CString text = answer == 0 ? kLinkEnded : kNoAnswer;
    ReportLinkError(evaluator, -1, text, text);
    return true;
}

const BuiltinRow kDebuggerRows[] = {
    {73, funcDEBUGGER},
};

}  // namespace

std::span<const BuiltinRow> DebuggerBuiltinRows()
{
    return kDebuggerRows;
}
