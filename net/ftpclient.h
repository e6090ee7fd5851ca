// CFtpClient: one FTP connection (libcurl underneath, one easy handle whose
// control connection is kept between operations). It connects, moves the
// remote working directory, sends and fetches single files in binary mode,
// fetches or deletes every remote file that matches a list of masks, counts
// such files, and creates and removes directories.
//
// Every operation reports in three ways at once: a status text (kept here
// and copied to the owner's string under the global lock), the owner's
// integers (result, total, index), and progress messages that go to the
// owner's callback and, through the installed poster, to a window:
//   1152 files found (wParam the count; 0 in the final report)
//   1153 file about to be processed (from 1; 0 in the final report)
//   1154 a new status text
//   1155 a result: 1 success or nothing to do, -1 not connected, minus the
//        error code after a failure
// Error texts read "Код ошибки: N 'text'": N is libcurl's result code for a
// failed exchange (its text followed by the server's last reply in
// parentheses), or the system error code for a local failure.
//
// Names that the server lists are never trusted as paths: a listed name
// holding '/', '\', ':' or ".." is not fetched. Each operation is bounded
// by the connect, reply and stall time-outs below.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "core/text/cstring.h"
#include "net/curlsupport.h"
#include "platform/kernel/windef.h"

inline constexpr UINT kFtpMessageFound = 1152;
inline constexpr UINT kFtpMessageFile = 1153;
inline constexpr UINT kFtpMessageStatus = 1154;
inline constexpr UINT kFtpMessageResult = 1155;

// (message parameter, message, 0, 0, total out, index out, status out,
// result out, callback data); the result is ignored.
using FtpProgressCallback = int (*)(int32_t parameter, int32_t message, int32_t, int32_t, int32_t* total,
                                    int32_t* index, CString* status, int32_t* result, int32_t data);
// Posts a progress message to a window (installed by the window layer);
// without a poster no message is posted.
using FtpMessagePoster = void (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void SetFtpMessagePoster(FtpMessagePoster poster);

class CFtpClient {
public:
    CFtpClient();
    virtual ~CFtpClient();
    CFtpClient(const CFtpClient&) = delete;
    CFtpClient& operator=(const CFtpClient&) = delete;

    // The owner's integers and string (any may be null).
    void SetProgressTarget(int32_t* total, int32_t* index, CString* status, int32_t* result);

    // port 0 or less: 21. A connected client closes its connection first.
    bool Connect(const char* server, const char* user, const char* password, bool passive, int32_t port);
    // "host" or "host:port".
    bool ConnectTo(const char* address, const char* user, const char* password, bool passive);
    bool IsConnected() const { return m_connected; }

    bool SetCurrentDirectory(const char* directory);
    CString GetCurrentDirectory();  // empty on failure
    bool PutFile(const char* localFile, const char* remoteFile);
    // The local file is replaced only when the whole file has arrived.
    bool GetFileAs(const char* remoteFile, const char* localFile);
    // One listed file into the folder.
    bool GetFile(const char* remoteFile, const char* localFolder);
    bool GetFiles(const char* masks, const char* localFolder);
    bool DeleteFiles(const char* masks);
    // True once connected and listed; the count is left in m_fileCount.
    bool CountFiles(const char* masks);
    bool CreateDirectory(const char* directory);
    bool RemoveDirectory(const char* directory);

    // Names of the current directory for the masks (see FtpListFiles).
    int32_t ListNames(CString& names, const char* masks);

    // Reporting steps shared by the operations.
    void SetStatus(const char* text);
    bool ReportError(int32_t code, const char* text);
    bool ReportSystemError(DWORD code);
    bool ReportCurlError(CURLcode code);
    // The final report of a success (result 1, counters 0), then for
    // ReportDone the closing status text.
    void ReportDone(int kind, const char* text);
    void ReportFinal();
    void Notify(UINT message, int32_t wParam);
    bool ReportNotConnected();

    CString m_errorText;
    int32_t m_errorCode = 0;
    int32_t m_fileCount = 0;
    std::atomic<HWND> m_targetWindow{nullptr};  // a host may set it while a job runs
    int32_t m_messageParameter = 0;
    FtpProgressCallback m_callback = nullptr;
    int32_t m_callbackData = 0;
    CString m_statusText;
    // Time limits in seconds: connecting and logging in, waiting for a
    // reply, and a transfer that brings no byte.
    int32_t m_connectTimeout = 30;
    int32_t m_replyTimeout = 60;
    int32_t m_stallTimeout = 60;

private:
    friend int32_t FtpListFiles(CFtpClient* client, CString& names, const char* masks);

    // The URL of a name in a directory (absolute, '/' separated); a name
    // ending the path or an empty name for the directory itself.
    std::string UrlOf(const std::string& directory, const char* name, bool asDirectory) const;
    std::string Resolve(const char* directory) const;
    // Fetches into the local file (reporting a failure, not a success).
    bool FetchFile(const char* remoteFile, const char* localFile);
    // Lists the files the masks select and runs the step on each with the
    // progress reports; the final report of the kind when every step went.
    bool ForEachListed(const char* countingStatus, const char* masks, int kind,
                       const std::function<bool(const std::string&)>& step);
    void PrepareHandle();
    CURLcode RunCommand(const std::string& command);
    CURLcode List(const std::string& command, std::string* listing);
    static size_t HeaderCallback(char* data, size_t size, size_t count, void* client);

    int32_t* m_totalOut = nullptr;
    int32_t* m_indexOut = nullptr;
    CString* m_statusOut = nullptr;
    int32_t* m_resultOut = nullptr;

    CURL* m_handle = nullptr;
    CCurlRunner m_runner;
    bool m_connected = false;
    bool m_passive = true;
    std::string m_host;
    int32_t m_port = 21;
    std::string m_currentDirectory;   // absolute
    std::string m_lastReply;          // the server's last reply line
    CURLcode m_listError = CURLE_OK;  // why the last listing failed
};

// The number of names of the client's current directory that the masks
// select, joined with ',' into names. A mask list holding ',' lists every
// name and matches it here (MatchFtpFileMask); "*.*", "*" or a blank mask
// lists every name; any other single mask goes to the server as its
// pattern, and when the server cannot search by pattern every name is
// matched here. "." and ".." are left out. -1 when the listing failed for
// another reason than having nothing to show.
int32_t FtpListFiles(CFtpClient* client, CString& names, const char* masks);
// Whether the name matches one entry of the comma-separated mask list ('*'
// any run, '?' one character, '[set]'; blanks inside an entry are skipped;
// '%' and '_' match only themselves; case is ignored).
bool MatchFtpFileMask(const char* name, const char* masks);
