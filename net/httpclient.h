// CHttpClient: HTTP and HTTPS requests through one libcurl easy handle and
// a base URL. Each request names a path below the base URL (or a complete
// URL), may add header lines, and collects the answer into a
// CReceiveBuffer. After a request the owner reads m_resultCode (libcurl's
// code, 0 on success), m_resultText and m_responseCode (the HTTP status of
// the last request that completed; a failed request leaves it alone).
//
// TLS certificates and host names are verified unless SetVerifyTls(false)
// was called or the setting waives the host (curlsupport.h). With a log file
// the whole dialogue is appended to it, except the values of the
// Authorization, Proxy-Authorization and Cookie headers, which are masked.
// Without SetTimeout a transfer has no overall limit, but one that brings
// no byte for kStallSeconds is given up.
#pragma once

#include <curl/curl.h>

#include <cstdint>

#include "core/text/cstring.h"
#include "net/curlsupport.h"
#include "net/receivebuffer.h"

class CHttpClient {
public:
    static constexpr int32_t kStallSeconds = 300;

    CHttpClient();
    virtual ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // Prepares the handle for the URL (kept as the base URL, ending in '/')
    // and port (0: the scheme's own). The log file is taken only when none
    // is stored yet. A blank URL, one without a host, or a handle that
    // cannot be made gives false without touching the result code.
    bool Init(const char* url, int32_t port, const char* logFile, const char* user, const char* password);
    // The address may end in ':' and a port ("http://host:8080/path": the
    // path is dropped); the colon after the scheme does not count. Without
    // a port the default port is used.
    bool InitHostPort(const char* address, int32_t defaultPort, const char* logFile, const char* user,
                      const char* password);
    // The limit of each later transfer in seconds; 0 or less: none.
    void SetTimeout(int32_t seconds);
    // Certificate and host name verification of this connection's TLS.
    void SetVerifyTls(bool verify);
    bool GetVerifyTls() const { return m_verifyTls; }

    // headers: header lines ("Name: value") ended by a null or blank entry;
    // null sends none. "Expect:" is always added, and a line "Name:" with
    // no value removes that header. headersOnly sends HEAD and returns the
    // answer's header lines.
    bool Get(const char* path, CReceiveBuffer* buffer, const char* const* headers, bool headersOnly);
    // POST, or PUT when isPost is false, with the body.
    bool Post(bool isPost, const char* path, const void* body, int32_t length, const char* const* headers,
              CReceiveBuffer* buffer);
    // Any method with the body.
    bool Send(const char* method, const char* path, const void* body, int32_t length, const char* const* headers,
              CReceiveBuffer* buffer);
    bool Delete(const char* path, CReceiveBuffer* buffer, const char* const* headers);
    // Frees the handle; the next request sets the client up again.
    void Cleanup();

    const CString& GetBaseUrl() const { return m_baseUrl; }
    int32_t GetPort() const { return m_port; }
    const CString& GetErrorText() const { return m_resultText; }

    bool m_includeHeaders = false;  // the answer's header lines come before the body
    int32_t m_resultCode = 0;
    int32_t m_responseCode = 0;
    CString m_resultText;

private:
    enum class Method { Get, Head, Post, Put, Custom, Delete };
    bool Perform(Method method, const char* customMethod, const char* path, const void* body, int32_t length,
                 const char* const* headers, CReceiveBuffer* buffer);
    static size_t WriteCallback(char* data, size_t size, size_t count, void* buffer);
    static int DebugCallback(CURL* handle, curl_infotype kind, char* data, size_t size, void* client);

    CURL* m_handle = nullptr;
    CCurlRunner m_runner;
    bool m_initialised = false;
    bool m_verifyTls = true;
    CString m_logFile;
    CString m_baseUrl;
    int32_t m_port = 80;
    int32_t m_timeout = 0;
};

// The characters a path keeps as they are: letters, digits and
// ; / ? : @ & = $ - _ ! ~ * ' ( ).
bool IsUrlSafeChar(unsigned char c);
// The path without one leading '/', every other byte (code page 1251 bytes
// as they are) written as '%' and two upper-case hexadecimal digits.
CString UrlEncodePath(const char* path);
// A complete URL with its blanks, control characters and bytes above 127
// escaped; scheme, host, port and the URL's own punctuation stay.
CString UrlEncodeFull(const char* url);
// A header chunk of the debug log with the values of the Authorization,
// Proxy-Authorization, Cookie and Set-Cookie headers replaced by "***".
CString MaskSecretHeaders(const char* text);
