// The HTTP client against a Python HTTP(S) server on loopback that records
// every request it gets.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "net/curlsupport.h"
#include "net/httpclient.h"
#include "net_helpers.h"

namespace {

using nettest::StartServer;
using testsupport::CTestServer;

using nettest::Text;

// The next request the server recorded.
nlohmann::json NextRequest(CTestServer& server, size_t& seen)
{
    // `seen` counts the requests already taken, so one more than that is asked for. If it does not
    // come, a null value is returned and `seen` stays, which makes the caller's comparison fail
    // instead of reading past the end.
    const auto lines = server.Lines(seen + 1);
    if (lines.size() <= seen)
        return {};
    return nlohmann::json::parse(lines[seen++]);
}

// Finds the first header of that name, ignoring case as HTTP does. `value` may be null when only
// its presence matters, and is left untouched when nothing is found.
bool HasHeader(const nlohmann::json& request, const std::string& name, std::string* value = nullptr)
{
    for (const auto& pair : request["headers"]) {
        std::string key = pair[0];
        if (strcasecmp(key.c_str(), name.c_str()) == 0) {
            if (value)
                *value = pair[1];
            return true;
        }
    }
    return false;
}

// Gives the address without a closing slash; the clients set up with it still request paths such
// as "/in".
std::string Base(const CTestServer& server)
{
    return "http://127.0.0.1:" + std::to_string(server.Port());
}

TEST(HttpUrls, PathsAreEscapedByteForByte)
{
    // Letters are escaped as their code page 1251 bytes, one per letter: "о" is %EE, where UTF-8
    // would give two. The dot is escaped too, the query part keeps its '?', '=' and '&', and
    // exactly one leading slash is dropped, so "//twice" keeps its second.
    const struct {
        const char* path;
        const char* escaped;
    } cases[] = {
        {"отчет 1.txt", "%EE%F2%F7%E5%F2%201%2Etxt"},
        {"/a/b?x=1&y=(2)", "a/b?x=1&y=(2)"},
        {"//twice", "/twice"},
        {"100%,+#", "100%25%2C%2B%23"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(UrlEncodePath(c.path)), c.escaped) << c.path;
    // A full URL keeps its scheme, host and port; only what follows is escaped. UrlHost does the
    // opposite and strips user, port and path, leaving the host in the case it was written.
    EXPECT_EQ(Text(UrlEncodeFull("http://host:81/a b/файл?q=1")), "http://host:81/a%20b/%F4%E0%E9%EB?q=1");
    EXPECT_EQ(Text(UrlHost("https://user@Host.example:8443/x")), "Host.example");
    // Code 7 has a Russian text of its own, while 23 falls back to the English text of libcurl.
    EXPECT_EQ(Text(CurlResultText(7)), "Ошибка подключения к серверу.");
    EXPECT_EQ(Text(CurlResultText(23)), "Failed writing received data to disk/application");
}

TEST(HttpUrls, SecretHeaderValuesAreMasked)
{
    // The whole value is replaced, the word "Basic" included, and names match in any case. Line
    // ends and other headers must pass through unchanged.
    EXPECT_EQ(Text(MaskSecretHeaders("GET / HTTP/1.1\r\nAuthorization: Basic dXNlcjpwYXNz\r\n"
                                     "cookie: a=b\r\nProxy-Authorization: x\r\nAccept: */*\r\n")),
              "GET / HTTP/1.1\r\nAuthorization: ***\r\ncookie: ***\r\nProxy-Authorization: ***\r\nAccept: */*\r\n");
}

TEST(HttpClient, BaseUrlAndPortFromTheAddress)
{
    CTestServer server;
    StartServer(server, "http_server.py");
    const std::string port = std::to_string(server.Port());
    CHttpClient client;
    // The port in the address wins over the argument 80, and the path is dropped. The base URL is
    // kept without the port, which GetPort returns separately.
    ASSERT_TRUE(
        client.InitHostPort(("http://127.0.0.1:" + port + "/dropped/path").c_str(), 80, nullptr, nullptr, nullptr));
    EXPECT_EQ(Text(client.GetBaseUrl()), "http://127.0.0.1/");
    EXPECT_EQ(client.GetPort(), server.Port());
    CReceiveBuffer answer;
    // The leading slash of the path must not double the one that ends the base URL, so the server
    // sees a single slash.
    ASSERT_TRUE(client.Get("/отчет 1.txt", &answer, nullptr, false)) << Text(client.m_resultText);
    size_t seen = 0;
    EXPECT_EQ(NextRequest(server, seen)["path"], "/%EE%F2%F7%E5%F2%201%2Etxt");
    EXPECT_EQ(client.m_responseCode, 200);

    // A URL that ends in '/' keeps one; without a port the default one.
    CHttpClient other;
    ASSERT_TRUE(other.InitHostPort("http://127.0.0.1/", 8081, nullptr, nullptr, nullptr));
    EXPECT_EQ(Text(other.GetBaseUrl()), "http://127.0.0.1/");
    EXPECT_EQ(other.GetPort(), 8081);
    // A blank URL fails without touching the result code.
    other.m_resultCode = 42;
    // 42 is a marker: the client still holds it after the failed Init, which shows that no result
    // was stored.
    EXPECT_FALSE(other.Init("  ", 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(other.m_resultCode, 42);
}

TEST(HttpClient, EachRequestSendsItsOwnMethodHeadersAndBody)
{
    CTestServer server;
    StartServer(server, "http_server.py");
    CHttpClient client;
    // One client makes all the requests of this test, so a method, header or body left over from
    // one request would show in the next.
    ASSERT_TRUE(client.Init(Base(server).c_str(), 0, nullptr, nullptr, nullptr));
    CReceiveBuffer answer;
    size_t seen = 0;

    const std::string big(3000, 'x');
    // The list ends at the null pointer, but a blank entry ends it too, so "X-After-Blank" is not
    // sent.
    const char* headers[] = {"X-Custom: one", "User-Agent:", "", "X-After-Blank: no", nullptr};
    ASSERT_TRUE(client.Post(true, "in", big.data(), static_cast<int32_t>(big.size()), headers, &answer));
    nlohmann::json r = NextRequest(server, seen);
    EXPECT_EQ(r["method"], "POST");
    // The server records a body as hex digits, two per byte, so 3000 bytes are 6000 characters.
    EXPECT_EQ(r["body"].get<std::string>().size(), big.size() * 2);
    EXPECT_TRUE(HasHeader(r, "X-Custom"));
    EXPECT_FALSE(HasHeader(r, "User-Agent"));  // a bare "Name:" removes it
    EXPECT_FALSE(HasHeader(r, "Expect"));      // never sent, even for a large body
    EXPECT_FALSE(HasHeader(r, "X-After-Blank"));
    EXPECT_EQ(std::string(answer.Text(), 8), "POST /in");

    // DELETE followed by GET: the custom method must be undone again, or the second request would
    // repeat it.
    ASSERT_TRUE(client.Delete("gone", &answer, nullptr));
    EXPECT_EQ(NextRequest(server, seen)["method"], "DELETE");
    ASSERT_TRUE(client.Get("after", &answer, nullptr, false));
    r = NextRequest(server, seen);
    EXPECT_EQ(r["method"], "GET");
    EXPECT_FALSE(HasHeader(r, "X-Custom"));  // nothing carried over

    // The length is passed separately, so the zero byte in the middle does not cut the body: all
    // three bytes arrive as 61 00 62. With false as the first argument Post sends a PUT.
    const char body[] = {'a', '\0', 'b'};
    ASSERT_TRUE(client.Post(false, "put", body, 3, nullptr, &answer));
    r = NextRequest(server, seen);
    EXPECT_EQ(r["method"], "PUT");
    EXPECT_EQ(r["body"], "610062");
    ASSERT_TRUE(client.Send("PATCH", "patch", "z", 1, nullptr, &answer));
    r = NextRequest(server, seen);
    EXPECT_EQ(r["method"], "PATCH");
    EXPECT_EQ(r["body"], "7a");

    // Only headers: HEAD, the answer's header lines.
    ASSERT_TRUE(client.Get("head", &answer, nullptr, true));
    EXPECT_EQ(NextRequest(server, seen)["method"], "HEAD");
    EXPECT_EQ(std::string(answer.Text()).rfind("HTTP/1.1 200", 0), 0u) << answer.Text();
    EXPECT_NE(std::string(answer.Text()).find("X-Test: yes"), std::string::npos);

    // Headers ahead of the body on request; a 404 is a completed exchange.
    client.m_includeHeaders = true;
    ASSERT_TRUE(client.Get("missing", &answer, nullptr, false));
    NextRequest(server, seen);
    EXPECT_EQ(client.m_responseCode, 404);
    // The answer begins with the status line, and the blank line before the HTML shows that
    // headers and body arrive in one buffer in their original order.
    const std::string text = answer.Text();
    EXPECT_EQ(text.rfind("HTTP/1.1 404", 0), 0u);
    EXPECT_NE(text.find("\r\n\r\n<html>no such page</html>"), std::string::npos);
}

TEST(HttpClient, FailuresKeepTheLastStatusAndEndWithinTheTimeout)
{
    CTestServer server;
    StartServer(server, "http_server.py");
    CHttpClient client;
    ASSERT_TRUE(client.Init(Base(server).c_str(), 0, nullptr, nullptr, nullptr));
    CReceiveBuffer answer;
    // A first successful exchange stores status 200, so the failure after Stop has something to
    // leave in place.
    ASSERT_TRUE(client.Get("x", &answer, nullptr, false));
    server.Stop();
    EXPECT_FALSE(client.Get("x", &answer, nullptr, false));
    EXPECT_EQ(client.m_resultCode, 7);
    EXPECT_EQ(Text(client.m_resultText), "Ошибка подключения к серверу.");
    // The status still belongs to the earlier answer. Callers must look at the return value first,
    // since m_responseCode alone would suggest success.
    EXPECT_EQ(client.m_responseCode, 200);

    CTestServer silent;
    StartServer(silent, "http_server.py", {"--silent"});
    CHttpClient waiting;
    ASSERT_TRUE(waiting.Init(Base(silent).c_str(), 0, nullptr, nullptr, nullptr));
    // The server accepts and stays silent, so without a short time limit this request would hold
    // up the test.
    waiting.SetTimeout(1);
    EXPECT_FALSE(waiting.Get("x", &answer, nullptr, false));
    EXPECT_EQ(waiting.m_resultCode, 28);
}

TEST(HttpClient, TlsCertificatesAreVerifiedUnlessTurnedOff)
{
    // The certificate is made for localhost and the URL uses that name, so the host check passes
    // and the strict client can fail only because nobody vouches for the issuer.
    const auto [cert, key] = nettest::SelfSignedCertificate();
    CTestServer server;
    StartServer(server, "http_server.py", {"--tls", cert, key});
    const std::string url = "https://localhost:" + std::to_string(server.Port());
    CReceiveBuffer answer;
    // Points the registry at an empty temporary folder before the first client is set up, so
    // settings of the machine cannot change the outcome.
    testsupport::CScopedEnvironment registry("TAVRO_REGISTRY_DIR", testsupport::TempDir());

    CHttpClient strict;
    ASSERT_TRUE(strict.Init(url.c_str(), 0, nullptr, nullptr, nullptr));
    EXPECT_FALSE(strict.Get("x", &answer, nullptr, false));
    EXPECT_EQ(strict.m_resultCode, 60);  // the peer's certificate is not trusted

    const std::string log = testsupport::TempDir() + "/https.log";
    CHttpClient relaxed;
    // Verification is turned off before Init, and the choice has to survive it, because the
    // request follows directly.
    relaxed.SetVerifyTls(false);
    ASSERT_TRUE(relaxed.Init(url.c_str(), 0, log.c_str(), nullptr, nullptr));
    ASSERT_TRUE(relaxed.Get("x", &answer, nullptr, false)) << Text(relaxed.m_resultText);
    EXPECT_EQ(relaxed.m_responseCode, 200);
    // The log holds the dialogue as text, not the encrypted records.
    const std::string logged = testsupport::ReadFileBytes(log);
    EXPECT_NE(logged.find("GET /x"), std::string::npos);
    // Bytes below 0x20 other than CR, LF and tab would come from binary records. The cast keeps
    // bytes from 0x80 up from counting as negative numbers.
    for (const char c : logged)
        ASSERT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\r' || c == '\n' || c == '\t')
            << "binary byte " << static_cast<int>(static_cast<unsigned char>(c));

    // The setting waives verification for the hosts it lists.
    nettest::SetMachineString(kNetRegistryKey, "TlsNoVerifyHosts", "other.example, LOCALHOST");
    // The list is compared without regard to case or blanks, and the port plays no part. The
    // waiver is already in force after Init, before the first request.
    CHttpClient listed;
    ASSERT_TRUE(listed.Init(url.c_str(), 0, nullptr, nullptr, nullptr));
    EXPECT_FALSE(listed.GetVerifyTls());
    EXPECT_TRUE(listed.Get("x", &answer, nullptr, false)) << Text(listed.m_resultText);
}

TEST(HttpClient, TheLogHoldsTheDialogueButNoCredentials)
{
    CTestServer server;
    StartServer(server, "http_server.py");
    const std::string log = testsupport::TempDir() + "/http.log";
    CHttpClient client;
    // The user and password given here become the Authorization header, which must reach the
    // server but not the log.
    ASSERT_TRUE(client.Init(Base(server).c_str(), 0, log.c_str(), "user", "pa55word"));
    CReceiveBuffer answer;
    const char* headers[] = {"Cookie: session=abc123", nullptr};
    ASSERT_TRUE(client.Post(true, "login", "body-text", 9, headers, &answer));
    size_t seen = 0;
    std::string authorization;
    // Takes the header the server really received, so the search in the log is for the exact
    // credentials sent and not for a copy computed here.
    ASSERT_TRUE(HasHeader(NextRequest(server, seen), "Authorization", &authorization));
    const std::string logged = testsupport::ReadFileBytes(log);
    EXPECT_NE(logged.find("POST /login"), std::string::npos);
    EXPECT_NE(logged.find("body-text"), std::string::npos);
    EXPECT_NE(logged.find("Authorization: ***"), std::string::npos);
    // The first 6 characters are "Basic "; the rest is the encoded user and password.
    EXPECT_EQ(logged.find(authorization.substr(6)), std::string::npos);  // the base64 credentials
    EXPECT_EQ(logged.find("pa55word"), std::string::npos);
    EXPECT_EQ(logged.find("abc123"), std::string::npos);
    // The session the server hands out is a secret too.
    EXPECT_NE(logged.find("Set-Cookie: ***"), std::string::npos);
    // The server sends this value in its Set-Cookie header, so masking must cover received headers
    // as well as sent ones.
    EXPECT_EQ(logged.find("srv789"), std::string::npos);
}

}  // namespace
