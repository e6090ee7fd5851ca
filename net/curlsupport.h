// What every libcurl client of the system shares: the process-wide set-up,
// the texts of libcurl's result codes, the TLS verification switch with its
// setting, and transfer progress.
//
// TLS peer and host verification is on for every handle made here. It is
// turned off only for one connection on request (CurlSetTlsVerification),
// or for the hosts listed in the string value TlsNoVerifyHosts of
// HKEY_LOCAL_MACHINE\SOFTWARE\TAVRO\NET (names separated by commas,
// semicolons or blanks, compared without regard to case), for servers with
// self-signed or mismatching certificates that existing scripts rely on.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/text/cstring.h"

inline constexpr const char* kNetRegistryKey = "SOFTWARE\\TAVRO\\NET";

// Sets libcurl up once for the process (safe on any thread); false when it
// cannot start.
bool CurlGlobalInit();
// A new easy handle (after CurlGlobalInit) with TLS verification on and
// signals off; null on failure.
CURL* CurlNewHandle();
// The text of a libcurl result code: the system's own texts for 0 to 14,
// libcurl's for the others.
CString CurlResultText(int32_t code);
// Peer and host verification for the handle's TLS connections.
void CurlSetTlsVerification(CURL* handle, bool verify);
// Whether the setting lists the host as one whose certificate is not
// verified.
bool TlsVerificationWaived(const char* host);
// The host part of a URL: "https://user@host:8080/path" gives "host".
CString UrlHost(const char* url);
// The text with every byte that keep refuses written as '%' and two
// upper-case hexadecimal digits; the bytes go as they are (code page 1251,
// no conversion).
std::string PercentEncode(std::string_view text, bool (*keep)(unsigned char));

// Runs the transfers of an easy handle through a multi handle of its own,
// kept between transfers so that connections are reused (an FTP session
// keeps its control connection). It wakes libcurl at least every
// kWakeMs: libcurl 7.88 can otherwise sit out its one-second poll between
// two steps of a transfer (an FTP data connection whose reply came early).
class CCurlRunner {
public:
    static constexpr int kWakeMs = 5;

    CCurlRunner() = default;
    ~CCurlRunner();
    CCurlRunner(const CCurlRunner&) = delete;
    CCurlRunner& operator=(const CCurlRunner&) = delete;

    // curl_easy_perform's result for the handle.
    CURLcode Perform(CURL* handle);

private:
    CURLM* m_multi = nullptr;
};

// Transfer progress: bytes done and expected (0 when unknown) in the
// transfer's direction. Returning false stops the transfer, which then
// ends with CURLE_ABORTED_BY_CALLBACK.
struct CCurlProgress {
    bool (*callback)(void* data, int64_t done, int64_t total) = nullptr;
    void* data = nullptr;
    bool upload = false;
};
// Installs the progress record (kept by the caller while transfers run);
// null removes it.
void CurlSetProgress(CURL* handle, CCurlProgress* progress);
