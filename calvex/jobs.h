// The job tables of the exchange entry points: exchange jobs (packing or
// loading a package on a thread of their own, exchangejobs.cpp), transport
// jobs (a mail part and an FTP part, each run by a thread of its own) and
// mail server slots. The library builds the tables and tears them down at
// unload.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "core/text/cstring.h"
#include "platform/kernel/windef.h"

// The argument block of a scheduled exchange step: an integer and a copy of
// a text in a zeroed block of the text's length plus one.
struct ExchangeStepArgs {
    int32_t value = 0;
    char* text = nullptr;
    ~ExchangeStepArgs();
    // False, storing nothing else, when the block cannot be had.
    bool Init(int32_t n, const char* source);
};

class CDatabase;
class CEvaluate;
class CExchangeRun;

// One background exchange run. The job thread owns the database, the
// evaluator and the worker while it runs and deletes all three at its end;
// the counters and texts keep their last values until the job is cleared.
struct ExchangeJob {
    CDatabase* database = nullptr;
    HWND owner = nullptr;
    CEvaluate* evaluator = nullptr;
    int32_t kind = 0;                // 0 by rule, 1 by template, 2 by SQL request, 3 load
    CExchangeRun* worker = nullptr;  // guarded by workerLock
    CString branch;
    bool flag = false;
    int32_t option = 0;
    CString text1, text2, templateText, text3, request, fileName;
    int32_t objectsCount = 0, currentObject = 0, currentCount = 0, currentLine = 0, currentResult = 0;
    CString message;  // guarded by workerLock
    CString errorLog;
    std::mutex workerLock;
    std::thread thread;
    std::atomic<bool> running{false};  // set until the thread has cleaned up
    ~ExchangeJob();
    CString GetFileText() const { return fileName; }
};

class CFtpClient;
class CMimeMessage;
class SmtpClient;
class Pop3Client;
struct Pop3MessageFilter;

// What an FTP transport job works with; the job thread deletes the client
// (closing its connection) at its end.
struct FtpJobParams {
    CFtpClient* client = nullptr;
    CString local;  // download folder or the file to upload
    CString remoteFolder;
    CString masks;  // comma-separated masks, or the remote name of an upload
    CString host;   // "host" or "host:port"
    CString user, password;
    HWND owner = nullptr;
    bool countFirst = false;
    std::atomic<int32_t> fileCount{0};  // what counting first found
};

// What a mail transport job works with, owned by the job: the message and
// SMTP client of a send, the POP3 client and a copy of the filters of a
// receive.
struct MailJobSettings {
    CMimeMessage* message = nullptr;
    SmtpClient* smtp = nullptr;
    Pop3Client* pop3 = nullptr;
    std::vector<Pop3MessageFilter> filters;  // ends with a record of flags 0
    CString host;                            // "host" or "host:port"
    CString user, password;
    CString logName;  // the protocol log's file; empty: named after the host
    HWND owner = nullptr;
    std::atomic<bool> log{false};
    int32_t waitTime = 0, repeatCount = 0;
    MailJobSettings();
    ~MailJobSettings();
};

// One transport call (FTP or mail). Indexes are never reused while the
// library is loaded: a cleared job only stops being active.
struct TransportJob {
    int32_t direction = 0;  // 1 send, 2 receive
    int32_t type = 0;       // 1 mail, 2 FTP
    int32_t waitTime = 0, repeatCount = 0;
    std::atomic<int32_t> status{0};  // 0 waiting, 1 running, 2 finished
    bool deleteFlag = false;
    std::atomic<bool> active{true};
    HWND owner = nullptr;
    CString name, note;
    CDatabase* database = nullptr;  // deleted by the job thread at its end
    FtpJobParams* ftp = nullptr;
    MailJobSettings* mail = nullptr;  // set before the job is published
    int32_t jobIndex = -1;
    int32_t objectsCount = 0, currentObject = 0, currentCount = 0, currentLine = 0, currentResult = 0;
    CString message;        // written by the client under the global lock
    CString messageCopy;    // what the host was handed
    std::mutex clientLock;  // guards ftp->client and the mail clients' owner and log
    std::thread thread;
    std::atomic<bool> running{false};  // set until the thread has cleaned up
    ~TransportJob();
};

// One mail server (type, direction, host, user): its thread serves the
// jobs for that server one after another. The event tells the thread a
// job is waiting.
struct MailServerSlot {
    int32_t direction = 0;
    int32_t type = 0;
    CString host, user;
    HANDLE event = nullptr;
    std::thread thread;
    std::atomic<bool> running{false};  // set until the thread has ended
    ~MailServerSlot();
};

struct CJobTables {
    std::vector<ExchangeJob*> exchange;
    std::vector<TransportJob*> transport;
    std::vector<MailServerSlot*> mail;
    // Joins the transport and mail server threads (they end on the stop
    // event), waiting at most waitMs for all of them; threads still running are detached and
    // their records kept, so that nothing frees what they use. Then frees
    // every record that no thread uses.
    void Clear(uint32_t waitMs);
    // Waits at most waitMs for the exchange job threads (they share the
    // library's global variables), then frees the records of the ended
    // ones; a thread still running is detached with its record.
    void EndExchangeJobs(uint32_t waitMs);
};
