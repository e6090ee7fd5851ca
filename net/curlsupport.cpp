/*
 * Wraps libcurl for its clients: one start for the process, easy handles with common defaults, a
 * runner that drives an easy handle through a multi handle, and small text helpers. CurlNewHandle
 * starts the library itself, so a caller that takes its handles there needs no separate set-up.
 * TlsVerificationWaived only reports what the setting says; switching the checks off takes a
 * separate call to CurlSetTlsVerification.
 */
#include "net/curlsupport.h"

#include <mutex>
#include <string>

#include "core/text/charclass.h"
#include "platform/kernel/registry.h"

namespace {

// Indexed by the CURLcode value, so entries must keep libcurl's order: entry 6 is a failed lookup
// of the server name, entry 7 a failed connection.
const char* const kResultTexts[] = {
    "Нет ошибок",
    "Протокол не поддерживается.",
    "Ошибка инициализации.",
    "Имя сервера указано в неправильном формате или не указано.",
    "Запрошенный функционал, протокол или опция не подключены в текущей реализации.",
    "Ошибка поиска proxy сервера по имени.",
    "Ошибка поиска сервера по имени.",
    "Ошибка подключения к серверу.",
    "FTP: сервер ответил неразборчиво.",
    "Отказано в доступе к удаленному ресурсу.",
    "FTP: Ошибка подключения к порту данных.",
    "FTP: неивестный ответ на команду PASS.",
    "FTP: Истекло время ожидания подключения к серверу.",
    "FTP: неивестный ответ на команду PASV.",
    "FTP: ошибка формата ответа на команду 227.",
};

// libcurl stops a transfer when this returns non-zero, hence false from the callback becomes 1. A
// missing record or callback lets the transfer go on.
int ProgressThunk(void* data, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow)
{
    auto* progress = static_cast<CCurlProgress*>(data);
    if (!progress || !progress->callback)
        return 0;
    const bool go = progress->upload ? progress->callback(progress->data, upNow, upTotal)
                                     : progress->callback(progress->data, downNow, downTotal);
    return go ? 0 : 1;
}

bool SameHost(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (ToUpperChar(static_cast<unsigned char>(a[i])) != ToUpperChar(static_cast<unsigned char>(b[i])))
            return false;
    // Both names must end together, so "host" does not match "host.local".
    return i == a.size() && !b[i];
}

}  // namespace

bool CurlGlobalInit()
{
    static std::once_flag once;
    static bool started = false;
    // Threads that arrive during the first call wait for it, so started is read only after it is
    // set. A failed start is remembered, not retried.
    std::call_once(once, [] { started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return started;
}

CURL* CurlNewHandle()
{
    if (!CurlGlobalInit())
        return nullptr;
    CURL* handle = curl_easy_init();
    if (handle) {
        // Keeps libcurl from using signals for its time-outs, which does not go with several
        // threads.
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        CurlSetTlsVerification(handle, true);
    }
    return handle;
}

CString CurlResultText(int32_t code)
{
    if (code >= 0 && code < static_cast<int32_t>(std::size(kResultTexts)))
        return kResultTexts[code];
    return curl_easy_strerror(static_cast<CURLcode>(code));
}

void CurlSetTlsVerification(CURL* handle, bool verify)
{
    if (!handle)
        return;
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, verify ? 1L : 0L);
    // 2 is libcurl's value for requiring that the certificate matches the host name.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L);
}

bool TlsVerificationWaived(const char* host)
{
    std::string list;
    if (!host || !*host || !RegReadString(HKEY_LOCAL_MACHINE, kNetRegistryKey, "TlsNoVerifyHosts", &list))
        return false;
    std::string name;
    for (size_t i = 0; i <= list.size(); ++i) {
        // A comma is supplied past the end so that the last name is compared like the others: in
        // "a;b" the "b" is tested when i is 3.
        const char c = i < list.size() ? list[i] : ',';
        if (c == ',' || c == ';' || IsBlankChar(static_cast<unsigned char>(c))) {
            if (!name.empty() && SameHost(name, host))
                return true;
            name.clear();
        } else {
            name += c;
        }
    }
    return false;
}

CString UrlHost(const char* url)
{
    std::string text = url ? url : "";
    const size_t scheme = text.find("://");
    size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    size_t end = text.find_first_of("/?#", start);
    std::string authority = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The last '@' ends the user part, so "me@x:pw@host" still gives "host".
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    if (!authority.empty() && authority[0] == '[') {
        // A bracketed IPv6 address has colons of its own: "[::1]:8080" gives "::1".
        const size_t close = authority.find(']');
        return CString(authority.substr(1, close == std::string::npos ? std::string::npos : close - 1).c_str());
    }
    const size_t colon = authority.find(':');
    return CString(authority.substr(0, colon).c_str());
}

CCurlRunner::~CCurlRunner()
{
    if (m_multi)
        curl_multi_cleanup(m_multi);
}

CURLcode CCurlRunner::Perform(CURL* handle)
{
    if (!handle)
        return CURLE_BAD_FUNCTION_ARGUMENT;
    if (!m_multi && !(m_multi = curl_multi_init()))
        return CURLE_OUT_OF_MEMORY;
    if (curl_multi_add_handle(m_multi, handle) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_OK;
    int running = 1;
    while (running) {
        if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        // Polls only while the transfer is unfinished; after the last step there is nothing to
        // wait for.
        if (running && curl_multi_poll(m_multi, nullptr, 0, kWakeMs, nullptr) != CURLM_OK) {
            result = CURLE_RECV_ERROR;
            break;
        }
    }
    int left = 0;
    // The transfer's own result arrives only as a message, which must be read before the handle is
    // removed, since removal invalidates it.
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
            result = message->data.result;
    curl_multi_remove_handle(m_multi, handle);
    return result;
}

std::string PercentEncode(std::string_view text, bool (*keep)(unsigned char))
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Unsigned, so that bytes from 0x80 up index kHex properly: 0xCF gives "%CF".
        const auto c = static_cast<unsigned char>(ch);
        if (keep(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

void CurlSetProgress(CURL* handle, CCurlProgress* progress)
{
    if (!handle)
        return;
    // libcurl calls the function only while CURLOPT_NOPROGRESS is 0, so both are switched
    // together.
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, progress ? ProgressThunk : nullptr);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, progress);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, progress ? 0L : 1L);
}
