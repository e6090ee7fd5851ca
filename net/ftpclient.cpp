/*
 * Runs FTP operations over one libcurl handle that is kept between calls. Connect must succeed
 * first: it sets the lasting options, logs in and takes the login folder as the current directory.
 * Later operations check m_connected, call PrepareHandle to drop the previous operation's options,
 * set their own and run the handle through m_runner. The current directory is kept as text and
 * written in full into each transfer's URL. Progress and outcome go out through the caller's
 * pointers, a window message and a callback; the result is 1 for success and negative for a
 * failure.
 */
#include "net/ftpclient.h"

#include <atomic>
#include <cstring>

#include "core/base/process.h"
#include "core/text/amount_words.h"
#include "core/text/charclass.h"
#include "core/text/textutil.h"
#include "net/curlsupport.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/winerror.h"

namespace {

// Shared by all clients, hence atomic; Notify loads it once, so the pointer it tests is the one it
// calls.
std::atomic<FtpMessagePoster> g_poster{nullptr};

// Local files: read for an upload, written for a download.
struct CTransferFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    DWORD error = 0;  // the system error of a failed read or write

    // Closes the file on every return path of a transfer.
    ~CTransferFile() { Close(); }
    void Close()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        // Reset so that the destructor does nothing after an explicit Close, as in FetchFile.
        handle = INVALID_HANDLE_VALUE;
    }
};

// libcurl's read callback. Returning 0 means end of file, so a failure must return the abort code
// instead; the system error is kept for PutFile to report.
size_t ReadLocal(char* buffer, size_t size, size_t count, void* file)
{
    auto* f = static_cast<CTransferFile*>(file);
    DWORD read = 0;
    if (!ReadFile(f->handle, buffer, static_cast<DWORD>(size * count), &read, nullptr)) {
        f->error = GetLastError();
        return CURL_READFUNC_ABORT;
    }
    return read;
}

// libcurl's write callback. A return value other than the byte count ends the transfer with an
// error, so a short write returns 0.
size_t WriteLocal(char* data, size_t size, size_t count, void* file)
{
    auto* f = static_cast<CTransferFile*>(file);
    DWORD written = 0;
    const DWORD bytes = static_cast<DWORD>(size * count);
    if (!WriteFile(f->handle, data, bytes, &written, nullptr) || written != bytes) {
        // A short write may leave no system error; the fallback keeps the field non-zero, which is
        // how FetchFile recognises a local failure.
        f->error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
        return 0;
    }
    return bytes;
}

// Characters kept as they are in an FTP URL path; every other byte is
// escaped, so that libcurl sends the name's bytes unchanged.
bool IsPlainUrlChar(unsigned char c)
{
    // The slash is kept, so a folder path passes through EscapePath with its separators intact.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

std::string EscapePath(const std::string& path)
{
    return PercentEncode(path, IsPlainUrlChar);
}

// A CR or LF inside a name would end the FTP command line early. The text must not be null;
// callers test that first.
bool HasControlChar(const char* text)
{
    for (const char* p = text; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20)
            return true;
    return false;
}

// Null or all-blank text gives an empty string: start reaches the end and the second loop stops at
// once.
std::string Trimmed(const char* text)
{
    std::string s = text ? text : "";
    size_t start = 0;
    while (start < s.size() && IsBlankChar(static_cast<unsigned char>(s[start])))
        ++start;
    size_t end = s.size();
    while (end > start && IsBlankChar(static_cast<unsigned char>(s[end - 1])))
        --end;
    return s.substr(start, end - start);
}

}  // namespace

void SetFtpMessagePoster(FtpMessagePoster poster)
{
    g_poster = poster;
}

CFtpClient::CFtpClient() = default;

CFtpClient::~CFtpClient()
{
    if (m_handle)
        curl_easy_cleanup(m_handle);
}

// Only the pointers are kept, so the variables must live until the client stops reporting or gets
// other targets. Each may be null.
void CFtpClient::SetProgressTarget(int32_t* total, int32_t* index, CString* status, int32_t* result)
{
    m_totalOut = total;
    m_indexOut = index;
    m_statusOut = status;
    m_resultOut = result;
}

// ---- reporting ----

void CFtpClient::SetStatus(const char* text)
{
    {
        // The lock covers only the two text assignments; it is released before Notify, so the
        // poster and the callback run without it.
        CGlobalLockGuard guard;
        m_statusText = text ? text : "";
        if (m_statusOut)
            *m_statusOut = m_statusText;
    }
    Notify(kFtpMessageStatus, 0);
}

void CFtpClient::Notify(UINT message, int32_t wParam)
{
    if (m_targetWindow)
        if (FtpMessagePoster poster = g_poster.load())
            poster(m_targetWindow, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(m_messageParameter));
    // The callback gets zeros in place of wParam and reads the values through the pointers, so
    // callers store the new value before they notify.
    if (m_callback)
        m_callback(m_messageParameter, static_cast<int32_t>(message), 0, 0, m_totalOut, m_indexOut, m_statusOut,
                   m_resultOut, m_callbackData);
}

// Returns false so that an operation can end with "return ReportError(...)". The result is the
// negated code: 7 is reported as -7, whether it came from libcurl or from the system.
bool CFtpClient::ReportError(int32_t code, const char* text)
{
    if (text && *text) {
        m_errorText = "Код ошибки: ";
        m_errorText += IntToString(code);
        m_errorText += " '";
        m_errorText += text;
        m_errorText += "'";
    }
    m_errorCode = code;
    SetStatus(m_errorText);
    if (m_resultOut)
        *m_resultOut = -code;
    Notify(kFtpMessageResult, -code);
    return false;
}

bool CFtpClient::ReportSystemError(DWORD code)
{
    // Inserts are ignored because there are no arguments for messages that contain placeholders.
    // When the system has no text for the code, null is passed on.
    char text[1024] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                   sizeof text, nullptr);
    return ReportError(static_cast<int32_t>(code), n ? text : nullptr);
}

bool CFtpClient::ReportCurlError(CURLcode code)
{
    CString text = CurlResultText(code);
    // FTP replies starting with 4 or 5 are refusals, so the server's own words, such as a 550
    // line, are added; a positive reply would not explain the error.
    if (!m_lastReply.empty() && (m_lastReply[0] == '4' || m_lastReply[0] == '5')) {
        text += " (";
        text += m_lastReply.c_str();
        text += ")";
    }
    return ReportError(static_cast<int32_t>(code), text);
}

// The result is a fixed -1 here, not a negated error code.
bool CFtpClient::ReportNotConnected()
{
    SetStatus("Подключение к серверу FTP не было произведено.");
    if (m_resultOut)
        *m_resultOut = -1;
    Notify(kFtpMessageResult, -1);
    return false;
}

// Runs ReportFinal first, so the status text with the file count is the last thing reported. A
// given text replaces the opening words, but the count still follows it.
void CFtpClient::ReportDone(int kind, const char* text)
{
    ReportFinal();
    CString status;
    if (text) {
        status = text;
    } else {
        status = kind == 0 ? "Доставка завершена успешно. Доставлен" : "Удаление завершено успешно. Удален";
        // Russian agreement: 1, 21 and 101 keep the singular form, while 5, 11 and 111 take the
        // ending "о".
        if (m_fileCount % 10 != 1 || m_fileCount % 100 == 11)
            status += "о";
    }
    status += " ";
    status += IntToString(m_fileCount);
    status += PluralForm(m_fileCount, " файл.", " файла.", " файлов.");
    SetStatus(status);
}

// Reports the result before the counters go back to 0; each variable is written before its own
// message.
void CFtpClient::ReportFinal()
{
    if (m_resultOut)
        *m_resultOut = 1;
    Notify(kFtpMessageResult, 1);
    if (m_totalOut)
        *m_totalOut = 0;
    Notify(kFtpMessageFound, 0);
    if (m_indexOut)
        *m_indexOut = 0;
    Notify(kFtpMessageFile, 0);
}

// ---- the connection ----

size_t CFtpClient::HeaderCallback(char* data, size_t size, size_t count, void* client)
{
    // libcurl passes the client back as a plain pointer, and the data has no closing NUL, so the
    // line is built from its length.
    auto* self = static_cast<CFtpClient*>(client);
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    // Each line starting with a digit replaces the one before, so after a failure the last such
    // reply is at hand for ReportCurlError.
    if (line.size() >= 3 && IsDigitChar(static_cast<unsigned char>(line[0])))
        self->m_lastReply = line;
    // Returning less than the full size would make libcurl abort the operation.
    return size * count;
}

// Must come before an operation sets its own options, since it would undo them. Login data,
// timeouts and the header callback stay. It also drops the read and write pointers, which may
// still refer to a local CTransferFile of a finished transfer.
void CFtpClient::PrepareHandle()
{
    curl_easy_setopt(m_handle, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(m_handle, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(m_handle, CURLOPT_DIRLISTONLY, 0L);
    curl_easy_setopt(m_handle, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(m_handle, CURLOPT_QUOTE, nullptr);
    curl_easy_setopt(m_handle, CURLOPT_READFUNCTION, nullptr);
    curl_easy_setopt(m_handle, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, nullptr);
    curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, nullptr);
    // -1 means that the size is unknown.
    curl_easy_setopt(m_handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
    // Otherwise an error could quote the reply to an earlier operation.
    m_lastReply.clear();
}

bool CFtpClient::ConnectTo(const char* address, const char* user, const char* password, bool passive)
{
    if (!address)
        return false;
    std::string server = address;
    // "host:2121" gives host and port 2121. Text after the colon that is not a number gives 0,
    // which Connect turns into 21.
    int32_t port = 21;
    const size_t colon = server.find(':');
    if (colon != std::string::npos) {
        port = static_cast<int32_t>(std::atol(server.c_str() + colon + 1));
        server.resize(colon);
    }
    return Connect(server.c_str(), user, password, passive, port);
}

bool CFtpClient::Connect(const char* server, const char* user, const char* password, bool passive, int32_t port)
{
    if (m_handle)
        curl_easy_cleanup(m_handle);
    m_handle = nullptr;
    // Stays false until the login succeeds, so after a failed reconnect the other operations
    // report that there is no connection.
    m_connected = false;
    SetStatus("Подключение к серверу FTP.");
    m_handle = CurlNewHandle();
    if (!m_handle)
        return ReportCurlError(CURLE_FAILED_INIT);
    m_host = Trimmed(server);
    if (m_host.compare(0, 6, "ftp://") == 0)
        m_host.erase(0, 6);
    while (!m_host.empty() && m_host.back() == '/')
        m_host.pop_back();
    m_port = port > 0 ? port : 21;
    m_passive = passive;
    curl_easy_setopt(m_handle, CURLOPT_USERNAME, user ? user : "");
    curl_easy_setopt(m_handle, CURLOPT_PASSWORD, password ? password : "");
    // The folder part of the URL is entered with a single CWD, which is what UrlOf builds its
    // paths for.
    curl_easy_setopt(m_handle, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(m_handle, CURLOPT_FTP_USE_EPSV, 1L);
    // Setting a port address switches libcurl to active mode; "-" lets it choose the local
    // address. Without it the transfer is passive.
    if (!passive)
        curl_easy_setopt(m_handle, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(m_handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_connectTimeout));
    curl_easy_setopt(m_handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(m_replyTimeout));
    // Together with the next option: a transfer below 1 byte per second for m_stallTimeout seconds
    // is given up.
    curl_easy_setopt(m_handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_stallTimeout));
    curl_easy_setopt(m_handle, CURLOPT_HEADERFUNCTION, HeaderCallback);
    // The handle keeps this address, so the client must stay where it is while the handle exists.
    curl_easy_setopt(m_handle, CURLOPT_HEADERDATA, this);
    // Binary transfer, so that no line ends are converted.
    curl_easy_setopt(m_handle, CURLOPT_TRANSFERTEXT, 0L);

    // Logging in: the login folder becomes the working directory.
    PrepareHandle();
    // No body: the request logs in without fetching a listing.
    curl_easy_setopt(m_handle, CURLOPT_NOBODY, 1L);
    const std::string url = "ftp://" + m_host + ":" + std::to_string(m_port) + "/";
    curl_easy_setopt(m_handle, CURLOPT_URL, url.c_str());
    const CURLcode code = m_runner.Perform(m_handle);
    if (code != CURLE_OK)
        return ReportCurlError(code);
    char* entry = nullptr;
    curl_easy_getinfo(m_handle, CURLINFO_FTP_ENTRY_PATH, &entry);
    // The entry path belongs to libcurl and is copied. If it is missing or not absolute, the root
    // is used.
    m_currentDirectory = entry && *entry == '/' ? entry : "/";
    m_connected = true;
    SetStatus("Подключение к серверу FTP произведено.");
    return true;
}

// Makes an absolute, normalised path. With the current directory "/pub/a", "../b/./c" gives
// "/pub/b/c"; null or empty text gives the current directory. Except for the root "/", the result
// has no trailing slash.
std::string CFtpClient::Resolve(const char* directory) const
{
    const std::string text = directory ? directory : "";
    std::string path = !text.empty() && text[0] == '/' ? text : m_currentDirectory + "/" + text;
    std::string out;
    size_t i = 0;
    // i == size still gives a last, empty part, which is skipped; the next step ends the loop.
    while (i <= path.size()) {
        size_t end = path.find('/', i);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(i, end - i);
        if (part == "..") {
            const size_t slash = out.rfind('/');
            // ".." at the root finds no slash and leaves the path empty, so it cannot climb
            // higher.
            out.resize(slash == std::string::npos ? 0 : slash);
        } else if (!part.empty() && part != ".") {
            out += "/" + part;
        }
        i = end + 1;
    }
    return out.empty() ? "/" : out;
}

// Expects an absolute directory as Resolve returns it; its first slash is replaced by the "%2F".
// "/pub/my dir" with "a.txt" ends in "%2Fpub/my%20dir/a.txt".
std::string CFtpClient::UrlOf(const std::string& directory, const char* name, bool asDirectory) const
{
    // "%2F" makes the path absolute; libcurl changes into the folder part
    // with one CWD and names the file part in the command.
    std::string path = "%2F" + EscapePath(directory.size() > 1 ? directory.substr(1) : "");
    if (name && *name)
        path += "/" + EscapePath(name);
    // The closing slash tells libcurl that the path is a folder; without a name it is added
    // whatever asDirectory says.
    if (asDirectory || !name || !*name)
        path += "/";
    return "ftp://" + m_host + ":" + std::to_string(m_port) + "/" + path;
}

// Sends one raw FTP command after the login, ahead of a request without a body. The text goes out
// unescaped, so callers must have refused control characters.
CURLcode CFtpClient::RunCommand(const std::string& command)
{
    PrepareHandle();
    curl_slist* quote = curl_slist_append(nullptr, command.c_str());
    if (!quote)
        return CURLE_OUT_OF_MEMORY;
    curl_easy_setopt(m_handle, CURLOPT_QUOTE, quote);
    curl_easy_setopt(m_handle, CURLOPT_NOBODY, 1L);
    const std::string url = "ftp://" + m_host + ":" + std::to_string(m_port) + "/";
    curl_easy_setopt(m_handle, CURLOPT_URL, url.c_str());
    const CURLcode code = m_runner.Perform(m_handle);
    // libcurl keeps only the pointer to the list, so the list must outlive Perform and be detached
    // before it is freed.
    curl_easy_setopt(m_handle, CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(quote);
    return code;
}

bool CFtpClient::SetCurrentDirectory(const char* directory)
{
    if (!m_connected)
        return ReportNotConnected();
    SetStatus("Установка рабочего каталога на FTP сервере.");
    if (!directory || HasControlChar(directory))
        return ReportSystemError(ERROR_INVALID_NAME);
    const std::string target = Resolve(directory);
    PrepareHandle();
    curl_easy_setopt(m_handle, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(m_handle, CURLOPT_URL, UrlOf(target, nullptr, true).c_str());
    // Running the folder URL without a body makes the server enter the folder; the new directory
    // is stored only when that worked.
    const CURLcode code = m_runner.Perform(m_handle);
    if (code != CURLE_OK)
        return ReportCurlError(code);
    m_currentDirectory = target;
    SetStatus("Рабочий каталог установлен успешно.");
    return true;
}

CString CFtpClient::GetCurrentDirectory()
{
    if (!m_connected) {
        ReportNotConnected();
        return CString();
    }
    SetStatus("Установка рабочего каталога на FTP сервере.");
    // Answered from the stored path; nothing is sent to the server.
    return CString(m_currentDirectory.c_str());
}

bool CFtpClient::PutFile(const char* localFile, const char* remoteFile)
{
    if (!m_connected)
        return ReportNotConnected();
    SetStatus("Передача файла на FTP сервер.");
    // The null test comes first because the other two read the text.
    if (!remoteFile || IsBlankText(remoteFile) || HasControlChar(remoteFile))
        return ReportSystemError(ERROR_INVALID_NAME);
    CTransferFile file;
    // Other programs may read the file during the upload but not write to it. A null name becomes
    // an empty one, and the failed open is reported as a system error.
    file.handle = CreateFileA(localFile ? localFile : "", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.handle == INVALID_HANDLE_VALUE)
        return ReportSystemError(GetLastError());
    LARGE_INTEGER size{};
    GetFileSizeEx(file.handle, &size);
    PrepareHandle();
    curl_easy_setopt(m_handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(m_handle, CURLOPT_READFUNCTION, ReadLocal);
    curl_easy_setopt(m_handle, CURLOPT_READDATA, &file);
    // With the size announced, libcurl can tell when fewer bytes were sent than expected.
    curl_easy_setopt(m_handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size.QuadPart));
    curl_easy_setopt(m_handle, CURLOPT_URL, UrlOf(m_currentDirectory, remoteFile, false).c_str());
    const CURLcode code = m_runner.Perform(m_handle);
    curl_easy_setopt(m_handle, CURLOPT_UPLOAD, 0L);
    // A failed local read is reported with its system error, which says more than libcurl's abort
    // code.
    if (code != CURLE_OK)
        return file.error ? ReportSystemError(file.error) : ReportCurlError(code);
    m_fileCount = 1;
    ReportDone(0, nullptr);
    return true;
}

bool CFtpClient::GetFileAs(const char* remoteFile, const char* localFile)
{
    if (!m_connected)
        return ReportNotConnected();
    SetStatus("Передача файла с FTP сервера.");
    // FetchFile has already reported its failure, so nothing is added here.
    if (!FetchFile(remoteFile, localFile))
        return false;
    m_fileCount = 1;
    ReportDone(0, nullptr);
    return true;
}

// Leaves the connection check and the success report to the caller.
bool CFtpClient::FetchFile(const char* remoteFile, const char* localFile)
{
    if (!remoteFile || IsBlankText(remoteFile) || HasControlChar(remoteFile) || !localFile || !*localFile)
        return ReportSystemError(ERROR_INVALID_NAME);
    // The file arrives under a temporary name beside the target and
    // replaces it only when complete, so a failed transfer loses nothing.
    const CString partial = CString(localFile) + ".part~";
    CTransferFile file;
    // Opened without sharing; a leftover from an earlier transfer is overwritten.
    file.handle = CreateFileA(partial, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file.handle == INVALID_HANDLE_VALUE)
        return ReportSystemError(GetLastError());
    PrepareHandle();
    curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, WriteLocal);
    curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, &file);
    curl_easy_setopt(m_handle, CURLOPT_URL, UrlOf(m_currentDirectory, remoteFile, false).c_str());
    const CURLcode code = m_runner.Perform(m_handle);
    // Closed before the delete or the move, which would fail while this unshared handle is open.
    file.Close();
    if (code != CURLE_OK) {
        DeleteFileA(partial);
        return file.error ? ReportSystemError(file.error) : ReportCurlError(code);
    }
    if (!MoveFileExA(partial, localFile, MOVEFILE_REPLACE_EXISTING)) {
        // Saved first, since DeleteFileA may change the last error.
        const DWORD error = GetLastError();
        DeleteFileA(partial);
        return ReportSystemError(error);
    }
    return true;
}

bool CFtpClient::CreateDirectory(const char* directory)
{
    if (!m_connected)
        return ReportNotConnected();
    CString status("Создание каталога ");
    status += directory ? directory : "";
    status += ".";
    SetStatus(status);
    if (!directory || IsBlankText(directory) || HasControlChar(directory))
        return ReportSystemError(ERROR_INVALID_NAME);
    // The command carries the full path, so it does not depend on the folder the server is in.
    const CURLcode code = RunCommand("MKD " + Resolve(directory));
    if (code != CURLE_OK)
        return ReportCurlError(code);
    ReportFinal();
    SetStatus("Каталог создан успешно.");
    return true;
}

bool CFtpClient::RemoveDirectory(const char* directory)
{
    if (!m_connected)
        return ReportNotConnected();
    CString status("Удаление каталога ");
    status += directory ? directory : "";
    status += ".";
    SetStatus(status);
    if (!directory || IsBlankText(directory) || HasControlChar(directory))
        return ReportSystemError(ERROR_INVALID_NAME);
    const CURLcode code = RunCommand("RMD " + Resolve(directory));
    if (code != CURLE_OK)
        return ReportCurlError(code);
    // Reached only after the server has accepted the command; the final status text follows the
    // result and the counters, as in CreateDirectory.
    ReportFinal();
    SetStatus("Каталог удален успешно.");
    return true;
}
