// The HTTP built-ins run through scripts against a Python HTTP(S) server
// that records every request.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "../net/net_helpers.h"
#include "interp_helpers.h"
#include "script/builtins/net_connections.h"

namespace {

using nettest::StartServer;
using testsupport::CTestServer;

// The server writes one JSON line per request, and count is the number of requests sent so far, so
// the line at count - 1 is the newest. With too few lines the result is a null value.
nlohmann::json LastRequest(CTestServer& server, size_t count)
{
    const auto lines = server.Lines(count);
    return lines.size() >= count ? nlohmann::json::parse(lines[count - 1]) : nlohmann::json{};
}

// Headers are recorded as pairs with the name first. Names are compared without regard to case, as
// HTTP treats them.
bool HasHeader(const nlohmann::json& request, const std::string& name)
{
    for (const auto& pair : request["headers"])
        if (strcasecmp(pair[0].get<std::string>().c_str(), name.c_str()) == 0)
            return true;
    return false;
}

TEST(HttpBuiltins, ConnectMakesTheBaseUrlFromTheServerText)
{
    const struct {
        const char* call;
        const char* url;
        int port;
    } cases[] = {
        {"HTTPCONNECT('shop.example')", "http://shop.example/", 0},
        {"HTTPCONNECT('shop.example', 0, true)", "https://shop.example/", 0},
        {"HTTPCONNECT('http://shop.example/api', 0, 1)", "https://shop.example/api/", 0},
        {"HTTPCONNECT('HTTPS://shop.example', 0, false)", "http://shop.example/", 0},
        {"HTTPCONNECT('https://shop.example')", "https://shop.example/", 0},
        {"HTTPCONNECT('httpbin.example')", "httpbin.example/", 0},  // names a scheme already
        {"HTTPCONNECT('shop.example:8080')", "http://shop.example/", 8080},
        {"HTTPCONNECT('shop.example', 8081)", "http://shop.example/", 8081},
        {"HTTPCONNECT('shop.example', '8082')", "http://shop.example/", 8082},
    };
    for (const auto& c : cases) {
        // A new evaluator for each row makes every handle 1.
        CEvaluate ev;
        ASSERT_EQ(Eval(ev, c.call), "3:1") << c.call;
        const CEvalHttpConnection* connection = NetConnectionsOf(ev).http.Get(1);
        EXPECT_STREQ(connection->GetBaseUrl().GetText(), c.url) << c.call;
        EXPECT_EQ(connection->GetPort(), c.port) << c.call;
        // No request has been answered yet, which _RESPONSECODE shows as -1.
        EXPECT_EQ(Var(ev, "_RESPONSECODE"), "3:-1");
    }
    CEvaluate ev;
    EXPECT_EQ(Eval(ev, "HTTPCONNECT('')"), "3:-1");
    EXPECT_EQ(LastCode(ev), "W004");
    EXPECT_EQ(LastText(ev), "Ошибка HTTP '3 Имя сервера указано в неправильном формате или не указано.'");
    EXPECT_EQ(Eval(ev, "HTTPCONNECT('a')"), "3:1");  // the failed one's handle is free again
    // A port may be text, as '8082' above, but not a date, and the fifth argument must be logical.
    ExpectE003(std::initializer_list<const char*>{"HTTPCONNECT()", "HTTPCONNECT(1)", "HTTPCONNECT('a', {01.01.2024})",
                                                  "HTTPCONNECT('a', 1, true, 5)"});
}

TEST(HttpBuiltins, RequestsAnswersAndStatus)
{
    CTestServer server;
    StartServer(server, "http_server.py");
    CEvaluate ev;
    const std::string connect = "h = HTTPCONNECT('127.0.0.1:" + std::to_string(server.Port()) + "'); h";
    ASSERT_EQ(Eval(ev, connect.c_str()), "3:1");
    // Counts every request sent, including those not looked at, because LastRequest finds its line
    // by position.
    size_t n = 0;
    // The path is escaped byte by byte from code page 1251, so "о" becomes %EE. The space and even
    // the dot are escaped too.
    EXPECT_EQ(Eval(ev, "HTTPGET(h, 'отчет 1.txt')"), "30:GET /%EE%F2%F7%E5%F2%201%2Etxt\n");
    EXPECT_EQ(Var(ev, "_RESPONSECODE"), "3:200");
    ++n;
    // A 404 is still an answer: its body is returned, the code goes to _RESPONSECODE and nothing
    // is logged.
    EXPECT_EQ(Eval(ev, "HTTPGET(h, 'missing')"), "30:<html>no such page</html>");
    EXPECT_EQ(Var(ev, "_RESPONSECODE"), "3:404");
    EXPECT_EQ(LogCount(ev), 0);
    ++n;
    // The header array is passed by name. 'User-Agent:' without a value takes that header out of
    // the request, and the blank a[2] ends the list, so X-Late is not sent.
    EXPECT_EQ(Eval(ev, "a[0] = 'Accept: text/x'; a[1] = 'User-Agent:'; a[2] = ' '; a[3] = 'X-Late: 1'; "
                       "HTTPGET(h, 'with', 'a')"),
              "30:GET /with\n");
    nlohmann::json r = LastRequest(server, ++n);
    EXPECT_TRUE(HasHeader(r, "Accept"));
    EXPECT_FALSE(HasHeader(r, "User-Agent"));
    EXPECT_FALSE(HasHeader(r, "X-Late"));
    // A number is sent as its four bytes, lowest first: 258 is 0x0102, so the body is 02 01 00 00.
    // The echoed text ends before the first zero byte, which leaves 3 + 8 + 2 = 13 characters.
    EXPECT_EQ(Eval(ev, "HTTPPOST(h, 'p', 258)"), std::string("30:POST /p\n\x02\x01", 13));
    EXPECT_EQ(LastRequest(server, ++n)["body"], "02010000");
    // The array a is still set from the earlier script, as both run in the same evaluator.
    EXPECT_EQ(Eval(ev, "HTTPPUT(h, 'u', 'text', 'a')"), "30:PUT /u\ntext");
    EXPECT_TRUE(HasHeader(LastRequest(server, ++n), "Accept"));
    EXPECT_EQ(Eval(ev, "HTTPOTHER(h, 'PATCH', 'x', 'body')"), "30:PATCH /x\nbody");
    ++n;
    EXPECT_EQ(Eval(ev, "HTTPDELETE(h, 'd')"), "30:DELETE /d\n");
    ++n;
    // HTTPHEADERS returns the setting that was in force before the call, so the first call gives
    // false and the second true.
    EXPECT_EQ(Eval(ev, "HTTPHEADERS(h, true)"), "11:Ложь");
    EXPECT_EQ(Eval(ev, "HTTPHEADERS(h, true)"), "11:Истина");
    EXPECT_EQ(Eval(ev, "LEFT(HTTPGET(h, 'hd'), 15)"), "30:HTTP/1.1 200 OK");
    ++n;
    // The setting is switched off first, so the headers in this result come from the fourth
    // argument, which sends HEAD instead of GET.
    const std::string head = Eval(ev, "HTTPHEADERS(h, false); HTTPGET(h, 'only', 'a', true)");
    // Searching back from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(head.rfind("30:HTTP/1.1 200 OK\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("\r\nX-Test: yes\r\n\r\n"), std::string::npos) << head;
    EXPECT_EQ(LastRequest(server, ++n)["method"], "HEAD");
    EXPECT_EQ(LogCount(ev), 0);

    // A header array that does not exist stops the run; so does HTTPOTHER
    // without its body.
    EXPECT_EQ(Eval(ev, "HTTPGET(h, 'x', 'nosuch')"), "fail");
    EXPECT_EQ(ev.GetErrorLog()->GetAt(0)->code.GetText(), std::string("E001"));
    EXPECT_EQ(LastCode(ev), "E003");
    ExpectE003(std::initializer_list<const char*>{"HTTPOTHER(1, 'PATCH', 'x')", "HTTPGET(1)", "HTTPGET('1', 'x')",
                                                  "HTTPGET(1, 2)", "HTTPPOST(1, 'x')", "HTTPCLOSE('1')",
                                                  "HTTPTIMEOUT(1)"});

    EXPECT_EQ(Eval(ev, "HTTPCLOSE(h)"), "11:Истина");
    // The variable h still holds 1 after the close. Each later call reports the unknown handle and
    // returns an empty string or false, and the script goes on.
    EXPECT_EQ(Eval(ev, "HTTPGET(h, 'x')"), "30:");
    EXPECT_EQ(LastText(ev), "Указан неверный идентификатор соединения '1'");
    EXPECT_EQ(Eval(ev, "HTTPCLOSE(h)"), "11:Ложь");
    EXPECT_EQ(Eval(ev, "HTTPHEADERS(h, true)"), "11:Ложь");
    EXPECT_EQ(Eval(ev, "HTTPTIMEOUT(h, 1)"), "11:Ложь");
}

TEST(HttpBuiltins, FailedRequestsWarnAndGoOn)
{
    CTestServer silent;
    StartServer(silent, "http_server.py", {"--silent"});
    CEvaluate ev;
    const std::string connect = "h = HTTPCONNECT('127.0.0.1', " + std::to_string(silent.Port()) + "); h";
    ASSERT_EQ(Eval(ev, connect.c_str()), "3:1");
    // The server takes the request but never answers, so without a short limit the next call would
    // keep waiting.
    EXPECT_EQ(Eval(ev, "HTTPTIMEOUT(h, 1)"), "11:Истина");
    EXPECT_EQ(Eval(ev, "HTTPGET(h, 'x')"), "30:");
    EXPECT_EQ(Var(ev, "_RESPONSECODE"), "3:-1");
    EXPECT_EQ(LastCode(ev), "W004");
    // Only the code is compared, not the wording that follows it.
    EXPECT_EQ(LastText(ev).rfind("Ошибка HTTP '28 ", 0), 0u) << LastText(ev);
    // The warning W004 leaves a positive 4 here, whereas the error E021 leaves -21.
    EXPECT_EQ(Var(ev, "_ERRORCODE"), "3:4");

    // A refused connection: code 7 with its text.
    silent.Stop();
    // The same handle is used again: a request that timed out does not close it.
    EXPECT_EQ(Eval(ev, "HTTPGET(h, 'x')"), "30:");
    EXPECT_EQ(LastText(ev), "Ошибка HTTP '7 Ошибка подключения к серверу. '");
}

TEST(HttpBuiltins, SelfSignedCertificatesNeedTheSwitch)
{
    const auto [cert, key] = nettest::SelfSignedCertificate();
    CTestServer server;
    StartServer(server, "http_server.py", {"--tls", cert, key});
    // Declared before the evaluator, so the variable is set when ev is built and still set when ev
    // is destroyed.
    testsupport::CScopedEnvironment registry("TAVRO_REGISTRY_DIR", testsupport::TempDir());
    CEvaluate ev;
    const std::string host = "'localhost:" + std::to_string(server.Port()) + "'";
    ASSERT_EQ(Eval(ev, ("h = HTTPCONNECT(" + host + ", 0, true); h").c_str()), "3:1");
    // The fifth argument was left out, so the certificate is checked and the self-signed one is
    // refused.
    EXPECT_EQ(Eval(ev, "HTTPGET(h, 'x')"), "30:");
    EXPECT_EQ(LastText(ev).rfind("Ошибка HTTP '60 ", 0), 0u) << LastText(ev);
    // The false in fifth place turns the check off for this connection. The first one is still
    // open, so the new handle is 2.
    ASSERT_EQ(Eval(ev, ("g = HTTPCONNECT(" + host + ", 0, true, '', false); g").c_str()), "3:2");
    EXPECT_EQ(Eval(ev, "HTTPGET(g, 'x')"), "30:GET /x\n");
    EXPECT_EQ(Var(ev, "_RESPONSECODE"), "3:200");
}

}  // namespace
