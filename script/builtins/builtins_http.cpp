// Built-ins of the HTTP package: connections to a base URL, requests with
// header lines from an array of the script, the answer as text and the
// status in _RESPONSECODE. A failed request reports W004 and goes on.
#include <string>
#include <vector>

#include "core/text/charclass.h"
#include "core/text/textutil.h"
#include "net/curlsupport.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/builtins/builtins_net.h"
#include "script/evaluate.h"
#include "script/variables.h"

namespace {

CEvalHttpConnection* FindHttp(CEvaluate& ev, int32_t handle)
{
    return FindConnection(ev, NetConnectionsOf(ev).http, handle);
}

bool StartsWithNoCase(const CString& text, const char* prefix)
{
    const char* t = text.GetText();
    for (; *prefix; ++t, ++prefix)
        if (!*t || ToUpperChar(static_cast<unsigned char>(*t)) != ToUpperChar(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

// The URL of HTTPCONNECT's server text: a scheme is added when the text
// names none, and a secure argument switches the scheme it names.
CString MakeUrl(const CString& server, bool hasSecure, bool secure)
{
    if (!StartsWithNoCase(server, "http"))
        return CString(secure ? "https://" : "http://") + server;
    if (!hasSecure)
        return server;
    if (secure && !StartsWithNoCase(server, "https"))
        return CString("https") + server.Mid(4);
    if (!secure && !StartsWithNoCase(server, "http:") && StartsWithNoCase(server, "https"))
        return CString("http") + server.Mid(5);
    return server;
}

// HTTPCONNECT(server or URL [, port [, secure [, log file [, verify]]]]):
// the handle, -1 after W004. verify false turns the certificate check off
// for this connection.
bool funcHTTPCONNECT(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, 1, 5) || !args.Pop(ev, argCount))
        return false;
    const bool verify = argCount < 5 || args[4]->IsTrue();
    CString logFile;
    if (argCount >= 4 && !TakeText(args[3], &logFile))
        return false;
    const bool secure = argCount >= 3 && args[2]->IsTrue();
    int32_t port = 0;
    if (argCount >= 2) {
        if (!args[1]->IsNumeric() && !args[1]->IsString())
            return false;
        port = args[1]->GetInt();
    }
    CString server;
    if (!TakeText(args[0], &server))
        return false;
    CEvalHandleList<CEvalHttpConnection>& list = NetConnectionsOf(ev).http;
    int32_t handle = 0;
    CEvalHttpConnection* connection = AddConnection(ev, list, "funcHTTPCONNECT", &handle);
    if (!connection)
        return false;
    const CString url = MakeUrl(server, argCount >= 3, secure);
    connection->ResetError();
    if (!verify)
        connection->SetVerifyTls(false);
    if (!connection->InitHostPort(url, port > 0 ? port : 0, logFile, nullptr, nullptr)) {
        // A URL that cannot be used leaves no libcurl code behind.
        connection->m_errorCode = connection->m_resultCode != 0 ? connection->m_resultCode : 3;
        connection->m_errorText = CurlResultText(connection->m_errorCode);
        ev.ReportErrorAt("W004", false, connection->GetErrorString(), nullptr);
        list.Remove(handle);
        (*slot)->SetInt(-1);
        return true;
    }
    (*slot)->SetInt(handle);
    return true;
}

// HTTPCLOSE(handle).
bool funcHTTPCLOSE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return CloseConnection(ev, argCount, slot, NetConnectionsOf(ev).http);
}

// The header lines of a request: the array's string elements in order up to
// the first blank one; each line ends at a line break of its own, so that
// a value cannot start another header.
class CHeaderLines {
public:
    // False (after E001) when the array does not exist.
    bool Load(CEvaluate& ev, const CEvalValue* name)
    {
        CEvalArray* array = ev.FindArray(name->GetText());
        if (!array) {
            ev.ReportErrorAt("E001", false, name->GetText(), nullptr);
            return false;
        }
        for (int32_t i = 0; i < array->GetCount(); ++i) {
            CEvalValue element;
            if (!array->Read(i, element) || !element.IsString())
                continue;
            std::string line = element.GetText();
            line = line.substr(0, line.find_first_of("\r\n"));
            if (IsBlankText(line.c_str()))
                break;
            m_lines.push_back(line);
        }
        for (const std::string& line : m_lines)
            m_pointers.push_back(line.c_str());
        m_pointers.push_back(nullptr);
        m_given = true;
        return true;
    }
    const char* const* Get() const { return m_given ? m_pointers.data() : nullptr; }

private:
    std::vector<std::string> m_lines;
    std::vector<const char*> m_pointers;
    bool m_given = false;
};

enum class HttpRequest { Get, Post, Put, Delete, Other };

// The common end of the requests: the answer's text and _RESPONSECODE, or
// W004 with the connection's error string.
void FinishRequest(CEvaluate& ev, CEvalHttpConnection* c, bool ok, const CReceiveBuffer& answer, CEvalValue* result)
{
    c->TakeResult(ok, answer);
    if (!ok) {
        ev.ReportErrorAt("W004", false, c->GetErrorString(), nullptr);
        ev.SetVariableInt("_RESPONSECODE", -1);
        return;
    }
    result->SetString(answer.Text());
    ev.SetVariableInt("_RESPONSECODE", c->m_status);
}

// HTTPGET(handle, resource [, header array name [, only headers]]),
// HTTPPOST / HTTPPUT(handle, resource, body [, header array name]),
// HTTPDELETE(handle, resource [, header array name]),
// HTTPOTHER(handle, method, resource, body [, header array name]).
bool RunRequest(CEvaluate& ev, int32_t argCount, CEvalValue** slot, HttpRequest request)
{
    int32_t least = 2;
    int32_t most = 3;
    switch (request) {
    case HttpRequest::Get: most = 4; break;
    case HttpRequest::Post:
    case HttpRequest::Put:
        least = 3;
        most = 4;
        break;
    case HttpRequest::Delete: break;
    case HttpRequest::Other:
        least = 4;
        most = 5;
        break;
    }
    CBuiltinArgs args;
    if (!ArgCountBetween(argCount, least, most) || !args.Pop(ev, argCount))
        return false;
    (*slot)->SetString("");
    const int32_t first = request == HttpRequest::Other ? 2 : 1;  // the resource
    const bool hasBody = request == HttpRequest::Post || request == HttpRequest::Put || request == HttpRequest::Other;
    const int32_t headerAt = first + (hasBody ? 2 : 1);
    bool headersOnly = false;
    if (request == HttpRequest::Get && argCount == 4)
        headersOnly = args[3]->IsTrue();
    CHeaderLines headers;
    if (argCount > headerAt) {
        if (!args[headerAt]->IsString() || !headers.Load(ev, args[headerAt]))
            return false;
    }
    const CBinary body = hasBody ? args[first + 1]->GetBytes() : CBinary();
    CString resource;
    if (!TakeText(args[first], &resource))
        return false;
    CString method;
    if (request == HttpRequest::Other)
        args[1]->Format(method);
    int32_t handle = 0;
    if (!TakeNumber(args[0], &handle))
        return false;
    CEvalHttpConnection* c = FindHttp(ev, handle);
    if (!c)
        return true;
    c->ResetError();
    CReceiveBuffer answer;
    bool ok = false;
    const void* data = body.GetLength() > 0 ? body.GetData() : nullptr;
    switch (request) {
    case HttpRequest::Get: ok = c->Get(resource, &answer, headers.Get(), headersOnly); break;
    case HttpRequest::Post:
    case HttpRequest::Put:
        ok = c->Post(request == HttpRequest::Post, resource, data, body.GetLength(), headers.Get(), &answer);
        break;
    case HttpRequest::Delete: ok = c->Delete(resource, &answer, headers.Get()); break;
    case HttpRequest::Other: ok = c->Send(method, resource, data, body.GetLength(), headers.Get(), &answer); break;
    }
    FinishRequest(ev, c, ok, answer, *slot);
    return true;
}

bool funcHTTPGET(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return RunRequest(ev, argCount, slot, HttpRequest::Get);
}

bool funcHTTPPOST(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return RunRequest(ev, argCount, slot, HttpRequest::Post);
}

bool funcHTTPPUT(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return RunRequest(ev, argCount, slot, HttpRequest::Put);
}

bool funcHTTPDELETE(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return RunRequest(ev, argCount, slot, HttpRequest::Delete);
}

bool funcHTTPOTHER(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    return RunRequest(ev, argCount, slot, HttpRequest::Other);
}

// HTTPHEADERS(handle, return headers): the previous setting.
bool funcHTTPHEADERS(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    int32_t handle = 0;
    if (argCount != 2 || !args.Pop(ev, argCount) || !TakeNumber(args[0], &handle))
        return false;
    const bool flag = args[1]->IsTrue();
    (*slot)->SetLogical(0);
    if (CEvalHttpConnection* c = FindHttp(ev, handle)) {
        (*slot)->SetLogical(c->m_includeHeaders ? 1 : 0);
        c->m_includeHeaders = flag;
    }
    return true;
}

// HTTPTIMEOUT(handle, seconds): 0 or less means no limit.
bool funcHTTPTIMEOUT(CEvaluate& ev, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    int32_t handle = 0;
    if (argCount != 2 || !args.Pop(ev, argCount) || !TakeNumber(args[0], &handle))
        return false;
    const int32_t seconds = args[1]->GetInt();
    (*slot)->SetLogical(0);
    if (CEvalHttpConnection* c = FindHttp(ev, handle)) {
        c->ResetError();
        c->SetTimeout(seconds < 0 ? 0 : seconds);
        (*slot)->SetLogical(1);
    }
    return true;
}

constexpr BuiltinRow kHttpRows[] = {
    {247, funcHTTPCONNECT}, {248, funcHTTPCLOSE},   {249, funcHTTPGET},   {250, funcHTTPPOST},    {251, funcHTTPPUT},
    {252, funcHTTPDELETE},  {253, funcHTTPHEADERS}, {254, funcHTTPOTHER}, {255, funcHTTPTIMEOUT},
};

}  // namespace

std::span<const BuiltinRow> HttpBuiltinRows()
{
    return kHttpRows;
}
