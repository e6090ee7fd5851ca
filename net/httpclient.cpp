/*
 * Sends HTTP requests over one reusable libcurl handle and collects each answer in a buffer the
 * caller supplies. Init creates the handle and stores the base URL, port and log file; the public
 * request methods all pass through Perform, which resets the method options, builds the URL and
 * header list and runs the transfer. The result code and text are left in members after the
 * transfer, and the HTTP status after a successful one. When a log file is set, libcurl's debug
 * output is written there with the values of credential and cookie headers masked.
 */
#include "net/httpclient.h"

#include <cstring>
#include <string>

#include "core/logs/errorlog.h"
#include "core/text/charclass.h"
#include "core/text/textutil.h"
#include "net/curlsupport.h"

namespace {

// What a complete URL keeps: printable characters that are no blank and
// cannot be mistaken inside a URL.
bool IsUrlTextChar(unsigned char c)
{
    return c > 0x20 && c < 0x7F && !std::strchr("\"<>\\^`{|}", c);
}

// A text shorter than the prefix fails at its terminating 0, so nothing past it is read.
bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix)
        if (!*text ||
            ToUpperChar(static_cast<unsigned char>(*text)) != ToUpperChar(static_cast<unsigned char>(*prefix)))
            return false;
    return true;
}

// Frees the header list of a request and takes it off the handle.
class CHeaderList {
public:
    explicit CHeaderList(CURL* handle) : m_handle(handle) {}
    ~CHeaderList()
    {
        // libcurl keeps only the pointer to the list, and the handle outlives this object. The
        // option must be cleared before the list is freed, or the handle would point to freed
        // memory.
        curl_easy_setopt(m_handle, CURLOPT_HTTPHEADER, nullptr);
        curl_slist_free_all(m_list);
    }
    CHeaderList(const CHeaderList&) = delete;
    CHeaderList& operator=(const CHeaderList&) = delete;

    // The array ends at a null pointer or at the first blank entry. Null headers leave the handle
    // without a list and still succeed.
    bool Build(const char* const* headers)
    {
        if (!headers)
            return true;
        // A header name with nothing after the colon removes libcurl's own header. Without
        // "Expect: 100-continue", a request with a larger body does not wait for the server's
        // interim answer.
        if (!Add("Expect:"))
            return false;
        for (const char* const* h = headers; *h && !IsBlankText(*h); ++h)
            if (!Add(*h))
                return false;
        curl_easy_setopt(m_handle, CURLOPT_HTTPHEADER, m_list);
        return true;
    }

private:
    bool Add(const char* line)
    {
        // On failure curl_slist_append returns null and leaves the old list intact, so m_list is
        // overwritten only on success and the destructor can still free it.
        curl_slist* grown = curl_slist_append(m_list, line);
        if (!grown)
            return false;
        m_list = grown;
        return true;
    }

    CURL* m_handle;
    curl_slist* m_list = nullptr;
};

}  // namespace

bool IsUrlSafeChar(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    // strchr also finds the terminating 0 of the set, hence the separate test for 0. '?', '&' and
    // '=' are in the set so that a path may carry a query; '%' is not, unlike in IsUrlTextChar.
    return c != 0 && std::strchr(";/?:@&=$-_!~*'()", c) != nullptr;
}

CString UrlEncodePath(const char* path)
{
    const char* p = path ? path : "";
    // m_baseUrl ends in '/', so one leading slash is dropped to avoid a double one when Perform
    // joins the two.
    if (*p == '/')
        ++p;
    return CString(PercentEncode(p, IsUrlSafeChar).c_str());
}

CString UrlEncodeFull(const char* url)
{
    return CString(PercentEncode(url ? url : "", IsUrlTextChar).c_str());
}

// Works line by line and keeps the header name as written and the line ending, so the log keeps
// its layout: "Cookie: a=b" becomes "Cookie: ***". Other lines pass unchanged.
CString MaskSecretHeaders(const char* text)
{
    static const char* const kSecret[] = {"Authorization:", "Proxy-Authorization:", "Cookie:", "Set-Cookie:"};
    std::string out;
    const char* p = text ? text : "";
    while (*p) {
        const char* end = std::strchr(p, '\n');
        const size_t length = end ? static_cast<size_t>(end - p + 1) : std::strlen(p);
        std::string line(p, length);
        for (const char* name : kSecret) {
            if (StartsWithNoCase(line.c_str(), name)) {
                std::string ending;
                while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
                    ending.insert(ending.begin(), line.back());
                    line.pop_back();
                }
                line = line.substr(0, std::strlen(name)) + " ***" + ending;
                break;
            }
        }
        out += line;
        p += length;
    }
    return CString(out.c_str());
}

CHttpClient::CHttpClient() = default;

CHttpClient::~CHttpClient()
{
    Cleanup();
}

void CHttpClient::Cleanup()
{
    if (m_handle)
        curl_easy_cleanup(m_handle);
    m_handle = nullptr;
    // Cleared together with the handle, because Perform relies on this flag to know that m_handle
    // exists.
    m_initialised = false;
}

bool CHttpClient::Init(const char* url, int32_t port, const char* logFile, const char* user, const char* password)
{
    if (!url || IsBlankText(url) || UrlHost(url).IsBlank())
        return false;
    // A log file that is already set stays; a later call cannot replace it.
    if (m_logFile.IsEmpty() && logFile && !IsBlankText(logFile))
        m_logFile = logFile;
    if (!m_handle && !(m_handle = CurlNewHandle()))
        return false;
    if (user && *user) {
        curl_easy_setopt(m_handle, CURLOPT_USERNAME, user);
        curl_easy_setopt(m_handle, CURLOPT_PASSWORD, password ? password : "");
    }
    if (TlsVerificationWaived(UrlHost(url)))
        m_verifyTls = false;
    CurlSetTlsVerification(m_handle, m_verifyTls);
    curl_easy_setopt(m_handle, CURLOPT_URL, url);
    // Port 0 tells libcurl to use the port in the URL or the default of its scheme.
    curl_easy_setopt(m_handle, CURLOPT_PORT, static_cast<long>(port > 0 ? port : 0));
    // Together these two options end a transfer that stays below 1 byte per second for
    // kStallSeconds. They still apply when m_timeout is 0 and there is no overall limit.
    curl_easy_setopt(m_handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(kStallSeconds));
    if (!m_logFile.IsEmpty()) {
        curl_easy_setopt(m_handle, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(m_handle, CURLOPT_DEBUGFUNCTION, DebugCallback);
        curl_easy_setopt(m_handle, CURLOPT_DEBUGDATA, this);
    }
    m_port = port;
    m_initialised = true;
    m_baseUrl = url;
    if (m_baseUrl.GetLength() == 0 || m_baseUrl.GetText()[m_baseUrl.GetLength() - 1] != '/')
        m_baseUrl += '/';
    return true;
}

bool CHttpClient::InitHostPort(const char* address, int32_t defaultPort, const char* logFile, const char* user,
                               const char* password)
{
    if (!address)
        return false;
    std::string text = address;
    int32_t port = defaultPort;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ':' && (i + 1 >= text.size() || text[i + 1] != '/')) {
            port = static_cast<int32_t>(std::atol(text.c_str() + i + 1));
            text.resize(i);
            break;
        }
    }
    return Init(text.c_str(), port, logFile, user, password);
}

void CHttpClient::SetTimeout(int32_t seconds)
{
    // 0 means no overall limit to libcurl. The value is kept in the member because Perform sets it
    // again for each request, so the call also works before Init.
    m_timeout = seconds > 0 ? seconds : 0;
    if (m_handle)
        curl_easy_setopt(m_handle, CURLOPT_TIMEOUT, static_cast<long>(m_timeout));
}

void CHttpClient::SetVerifyTls(bool verify)
{
    // Init reads this member, so a choice made before the handle exists is applied when Init runs.
    m_verifyTls = verify;
    CurlSetTlsVerification(m_handle, verify);
}

bool CHttpClient::Get(const char* path, CReceiveBuffer* buffer, const char* const* headers, bool headersOnly)
{
    return Perform(headersOnly ? Method::Head : Method::Get, nullptr, path, nullptr, 0, headers, buffer);
}

bool CHttpClient::Post(bool isPost, const char* path, const void* body, int32_t length, const char* const* headers,
                       CReceiveBuffer* buffer)
{
    return Perform(isPost ? Method::Post : Method::Put, nullptr, path, body, length, headers, buffer);
}

bool CHttpClient::Send(const char* method, const char* path, const void* body, int32_t length,
                       const char* const* headers, CReceiveBuffer* buffer)
{
    return Perform(Method::Custom, method, path, body, length, headers, buffer);
}

bool CHttpClient::Delete(const char* path, CReceiveBuffer* buffer, const char* const* headers)
{
    return Perform(Method::Delete, nullptr, path, nullptr, 0, headers, buffer);
}

bool CHttpClient::Perform(Method method, const char* customMethod, const char* path, const void* body, int32_t length,
                          const char* const* headers, CReceiveBuffer* buffer)
{
    if (!path || !buffer)
        return false;
    const CString escaped = UrlEncodePath(path);
    // Without an earlier Init the path itself must hold a host, since it is used as the base URL.
    if (!m_initialised && !Init(path, 0, nullptr, nullptr, nullptr))
        return false;
    buffer->Reset();

    // Every request sets its own method from a clean state, so that nothing
    // of an earlier request carries over.
    curl_easy_setopt(m_handle, CURLOPT_CUSTOMREQUEST, nullptr);
    // Also takes the handle out of the POST mode of an earlier request. It has to come before the
    // body options below, which switch to POST again.
    curl_easy_setopt(m_handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(m_handle, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(m_handle, CURLOPT_HEADER, m_includeHeaders ? 1L : 0L);
    const bool withBody = method == Method::Post || method == Method::Put || method == Method::Custom;
    if (withBody) {
        curl_easy_setopt(m_handle, CURLOPT_POST, 1L);
        // The explicit size lets a body with 0 bytes inside go out whole. An empty body is passed
        // as "", because with a null pointer libcurl would ask its read callback for the data.
        // libcurl does not copy the body, so it must stay valid until the transfer ends.
        curl_easy_setopt(m_handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(length > 0 ? length : 0));
        curl_easy_setopt(m_handle, CURLOPT_POSTFIELDS, body && length > 0 ? body : "");
    }
    switch (method) {
    case Method::Head:
        curl_easy_setopt(m_handle, CURLOPT_NOBODY, 1L);
        // A HEAD answer has no body, so its headers are put into the buffer whatever
        // m_includeHeaders says.
        curl_easy_setopt(m_handle, CURLOPT_HEADER, 1L);
        break;
    // PUT and custom methods use the POST setup and change only the verb, so the body comes from
    // memory in the same way.
    case Method::Put: curl_easy_setopt(m_handle, CURLOPT_CUSTOMREQUEST, "PUT"); break;
    case Method::Custom:
        curl_easy_setopt(m_handle, CURLOPT_CUSTOMREQUEST, customMethod && *customMethod ? customMethod : "POST");
        break;
    case Method::Delete: curl_easy_setopt(m_handle, CURLOPT_CUSTOMREQUEST, "DELETE"); break;
    default: break;
    }

    const CString url = StartsWithNoCase(path, "http") ? UrlEncodeFull(path) : m_baseUrl + escaped;
    curl_easy_setopt(m_handle, CURLOPT_URL, url.GetText());
    curl_easy_setopt(m_handle, CURLOPT_PORT, static_cast<long>(m_port > 0 ? m_port : 0));
    curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, WriteCallback);
    curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, buffer);
    curl_easy_setopt(m_handle, CURLOPT_TIMEOUT, static_cast<long>(m_timeout));

    // This value stays only when Build fails, which happens when a header line cannot be appended.
    // The inner block ends the list's life right after the transfer.
    CURLcode code = CURLE_OUT_OF_MEMORY;
    {
        CHeaderList list(m_handle);
        if (list.Build(headers))
            code = m_runner.Perform(m_handle);
    }
    m_resultCode = static_cast<int32_t>(code);
    m_resultText = CurlResultText(m_resultCode);
    // After a failed transfer m_responseCode keeps its earlier value, so it is meaningful only
    // when the method returned true.
    if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &status);
        m_responseCode = static_cast<int32_t>(status);
    }
    return code == CURLE_OK;
}

size_t CHttpClient::WriteCallback(char* data, size_t size, size_t count, void* buffer)
{
    const size_t bytes = size * count;
    // Append takes a 32-bit length, so a larger chunk is refused before the cast. Returning fewer
    // bytes than received makes libcurl stop with a write error, which also happens when Append
    // fails.
    if (bytes > static_cast<size_t>(INT32_MAX))
        return 0;
    return static_cast<CReceiveBuffer*>(buffer)->Append(data, static_cast<int32_t>(bytes)) ? bytes : 0;
}

int CHttpClient::DebugCallback(CURL*, curl_infotype kind, char* data, size_t size, void* client)
{
    auto* self = static_cast<CHttpClient*>(client);
    // The TLS records themselves are binary and say nothing a reader wants.
    if (!self || self->m_logFile.IsEmpty() || !data || kind == CURLINFO_SSL_DATA_IN || kind == CURLINFO_SSL_DATA_OUT)
        return 0;
    // The chunk as text, up to its first 0 byte.
    const std::string chunk(data, strnlen(data, size));
    // Only header chunks are masked; other text is logged as it comes. The return value must be 0,
    // as libcurl expects of a debug callback.
    const CString text = kind == CURLINFO_HEADER_OUT || kind == CURLINFO_HEADER_IN ? MaskSecretHeaders(chunk.c_str())
                                                                                   : CString(chunk.c_str());
    WriteErrorLog(nullptr, self->m_logFile, text, "", text, "");
    return 0;
}
