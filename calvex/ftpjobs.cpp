// FTP transport jobs: put one file, get or count and get the files that
// match a mask list, or delete them, each on a thread of its own. The job
// connects in passive mode, changes to the remote folder and then works;
// a connection or folder that fails ends the job (status 2) with the
// client's negative result and its text, before any transfer.
#include <mutex>
#include <thread>

#include "calvex/exports.h"
#include "calvex/jobs.h"
#include "calvex/state.h"
#include "calvex/transportjobs.h"
#include "core/odbc/database.h"
#include "net/ftpclient.h"
#include "platform/kernel/trynew.h"

namespace {

void PostFtpToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    PostJobMessage(window, message, wParam, lParam);
}

// Returns early when connecting or changing folder fails; FtpJobThread then does the same closing
// steps as after a finished transfer, so nothing is released here.
void Work(TransportJob* job)
{
    FtpJobParams& p = *job->ftp;
    CFtpClient& client = *p.client;
    if (!client.ConnectTo(p.host, p.user, p.password, true))
        return;
    if (!client.SetCurrentDirectory(p.remoteFolder))
        return;
    // Counting runs before the transfer and does not replace it: a job started by kz_ftp_getcount
    // stores the count and then downloads the files.
    if (p.countFirst) {
        client.CountFiles(p.masks);
        p.fileCount = client.m_fileCount;
    }
    // The delete flag outranks the direction. kz_ftp_clear passes receive 1 and deleteFiles 1,
    // which gives direction 2, yet only DeleteFiles runs.
    if (job->deleteFlag)
        client.DeleteFiles(p.masks);
    else if (job->direction == 1)
        client.PutFile(p.local, p.masks);
    else
        client.GetFiles(p.masks, p.local);
}

void FtpJobThread(TransportJob* job)
{
    {
        std::lock_guard<std::mutex> guard(job->clientLock);
        CFtpClient& client = *job->ftp->client;
        // The client gets pointers to the job's own fields, so the record must outlive the client.
        client.SetProgressTarget(&job->currentCount, &job->currentLine, &job->message, &job->currentResult);
        client.m_targetWindow = job->ftp->owner;
    }
    job->status.store(1);
    job->ftp->client->SetStatus("Подключение к FTP серверу.");
    Work(job);
    // Deleting the client closes its connection.
    std::lock_guard<std::mutex> guard(job->clientLock);
    // The client is deleted and its pointer nulled under one hold of clientLock, so code that
    // takes the lock finds either a live client or null. Running is cleared last, once client and
    // database are gone.
    delete job->ftp->client;
    job->ftp->client = nullptr;
    delete job->database;
    job->database = nullptr;
    job->status.store(2);
    job->running.store(false);
}

CString FtpText(const char* text)
{
    return text ? text : "";
}

}  // namespace

// Makes the job record, gives it a slot, fills it in and starts its thread. Returns the slot's
// index, or -1; after the slot is taken, a failure is also recorded in the job as status 2 and
// result -1.
int32_t kz_ftp_getput(const char* connect, const char* host, const char* user, const char* password, int32_t owner,
                      const char* local, const char* remoteFolder, const char* masks, int32_t receive,
                      int32_t deleteFiles, int32_t count)
{
    if (!Calvex().ready)
        return -1;
    SetFtpMessagePoster(&PostFtpToWindow);
    auto* job = TryNew<TransportJob>();
    if (!job)
        return -1;
    const int32_t index = StoreTransportJob(job);
    // Without a slot nothing else holds the record, so it is deleted here; later failures must
    // leave it alone.
    if (index < 0) {
        delete job;
        return -1;
    }
    // From here on the record stays in its slot, whatever happens.
    job->database = OpenJobDatabase(connect);
    job->owner = reinterpret_cast<HWND>(static_cast<intptr_t>(owner));
    // Only the low byte counts: 0x100 gives false here and, for receive, direction 1, while count
    // is tested whole, so 0x100 there turns counting on.
    job->deleteFlag = (deleteFiles & 0xff) != 0;
    job->type = 2;
    job->direction = (receive & 0xff) != 0 ? 2 : 1;
    job->name = FtpText(host);
    job->note = FtpText(local);
    auto* params = TryNew<FtpJobParams>();
    auto* client = params ? TryNew<CFtpClient>() : nullptr;
    // The client is only tried once params exists, so at most params needs deleting here.
    if (!params || !client) {
        delete params;
        delete job->database;
        job->database = nullptr;
        job->status.store(2);
        job->currentResult = -1;
        job->message = "Недостаточно памяти для задания FTP.";
        return -1;
    }
    params->local = FtpText(local);
    params->remoteFolder = FtpText(remoteFolder);
    params->masks = FtpText(masks);
    params->host = FtpText(host);
    params->user = FtpText(user);
    params->password = FtpText(password);
    params->owner = job->owner;
    params->countFirst = count != 0;
    params->client = client;
    client->m_messageParameter = index;
    job->ftp = params;
    // Set before the thread starts; set afterwards, it could overwrite the false a quick job
    // stores at its end and leave the job looking busy for good.
    job->running.store(true);
    try {
        // The std::thread constructor throws when no thread can be started, so the handler itself
        // must record the end that FtpJobThread would otherwise store.
        job->thread = std::thread(&FtpJobThread, job);
    } catch (...) {
        job->running.store(false);
        job->status.store(2);
        job->currentResult = -1;
        return -1;
    }
    return index;
}

int32_t kz_ftp_put(const char* connect, const char* host, const char* user, const char* password, int32_t owner,
                   const char* local, const char* remoteFolder, const char* masks)
{
    return kz_ftp_getput(connect, host, user, password, owner, local, remoteFolder, masks, 0, 0, 0);
}

int32_t kz_ftp_get(const char* connect, const char* host, const char* user, const char* password, int32_t owner,
                   const char* local, const char* remoteFolder, const char* masks)
{
    return kz_ftp_getput(connect, host, user, password, owner, local, remoteFolder, masks, 1, 0, 0);
}

int32_t kz_ftp_getcount(const char* connect, const char* host, const char* user, const char* password, int32_t owner,
                        const char* local, const char* remoteFolder, const char* masks)
{
    return kz_ftp_getput(connect, host, user, password, owner, local, remoteFolder, masks, 1, 0, 1);
}

int32_t kz_ftp_clear(const char* host, const char* user, const char* password, int32_t owner, const char* remoteFolder,
                     const char* masks)
{
    // The local argument serves only as the job's note here, since the delete branch of Work never
    // reads a local path.
    return kz_ftp_getput("", host, user, password, owner, "удаление файлов", remoteFolder, masks, 1, 1, 0);
}

int32_t StartPackageFtpJob(const char* connect, const char* host, const char* user, const char* password,
                           const char* local, const char* folder, const char* name)
{
    // Owner 0 means no window handle, and the name travels in the masks argument, which Work hands
    // to PutFile as its second argument.
    return kz_ftp_put(connect, host, user, password, 0, local, folder, name);
}
