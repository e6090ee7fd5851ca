// The transport job table's accessors: the host follows FTP and mail jobs by index
// (the messages 1152-1155 carry the same index as lParam). A job is never
// removed before unload: clearing it only makes it inactive.
#include "calvex/transportjobs.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "calvex/exports.h"
#include "calvex/startup.h"
#include "calvex/state.h"
#include "core/base/process.h"
#include "core/odbc/database.h"
#include "exchange/pop3client.h"
#include "net/ftpclient.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/trynew.h"
#include "platform/window/winuser.h"

namespace {

// Runs a reader on the job at an index while the state's lock is held. The otherwise value answers
// for a library that is not ready, an index out of range and an empty element alike. Its type is
// taken from the reader's result, not deduced from the argument, so a plain 0 or "" converts to
// what the reader returns.
template <typename Reader>
auto ReadJob(int32_t index, Reader read, decltype(read(std::declval<TransportJob&>())) otherwise)
{
    std::lock_guard<std::recursive_mutex> guard(Calvex().lock);
    TransportJob* job = TransportJobAt(index);
    return job ? read(*job) : otherwise;
}

}  // namespace

// A null or already destroyed window gives false. The message is posted, not sent, so the calling
// job does not wait for the window's thread to handle it.
bool PostJobMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return IsWindow(window) && PostMessageA(window, message, wParam, lParam);
}

CDatabase* OpenJobDatabase(const char* connect)
{
    if (!connect || !*connect)
        return nullptr;
    auto* database = TryNew<CDatabase>();
    // A connection that does not open is deleted here, so the caller gets either an open database,
    // which it then owns, or null.
    if (database && !database->OpenEx(connect, kOpenNoOdbcDialog)) {
        delete database;
        database = nullptr;
    }
    return database;
}

// Takes the state's lock itself. The first empty element is reused before the table grows, and no
// other job moves, since hosts hold on to indexes: with elements A, null, B the new job gets 1;
// with three filled ones it is appended and gets 3.
int32_t StoreTransportJob(TransportJob* job)
{
    CCalvexState& s = Calvex();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    auto& table = s.jobs.transport;
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i]) {
            table[i] = job;
            return static_cast<int32_t>(i);
        }
    // Growing the table can run out of memory; the table is then unchanged and the job still
    // belongs to the caller.
    try {
        table.push_back(job);
    } catch (...) {
        return -1;
    }
    return static_cast<int32_t>(table.size() - 1);
}

TransportJob* TransportJobAt(int32_t index)
{
    CCalvexState& s = Calvex();
    // While the state is not ready, as from the start of calvex_cleanup, every index answers null,
    // so the accessors fall back to their default values.
    if (!s.ready || index < 0 || static_cast<size_t>(index) >= s.jobs.transport.size())
        return nullptr;
    return s.jobs.transport[static_cast<size_t>(index)];
}

int32_t kz_exchangeservice_count()
{
    CCalvexState& s = Calvex();
    if (!s.ready)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // The size of the table, not the number of active jobs: cleared jobs and empty elements count
    // too, so a host walks 0 to count - 1 and asks for each index whether it exists.
    return static_cast<int32_t>(s.jobs.transport.size());
}

bool kz_exchangeservice_exists(int32_t index)
{
    return ReadJob(
        index, [](TransportJob& j) { return j.active.load(); }, false);
}

bool kz_exchangeservice_running(int32_t index)
{
    // Only status 2 counts as ended; a cleared job answers false whatever its status.
    return ReadJob(
        index, [](TransportJob& j) { return j.active.load() && j.status.load() != 2; }, false);
}

int32_t kz_exchangeservice_status(int32_t index)
{
    return ReadJob(
        index, [](TransportJob& j) { return j.status.load(); }, 0);
}

int32_t kz_exchangeservice_gettype(int32_t index)
{
    return ReadJob(
        index, [](TransportJob& j) { return j.type; }, 0);
}

int32_t kz_exchangeservice_getdirection(int32_t index)
{
    return ReadJob(
        index, [](TransportJob& j) { return j.direction; }, 0);
}

const char* kz_exchangeservice_getname(int32_t index)
{
    return ReadJob(
        index, [](TransportJob& j) { return static_cast<const char*>(j.name.GetText()); }, "");
}

const char* kz_exchangeservice_getnote(int32_t index)
{
    return ReadJob(
        index, [](TransportJob& j) { return static_cast<const char*>(j.note.GetText()); }, "");
}

int32_t kz_exchangeservice_objectscount(int32_t index)
{
    return ReadJob(
        index, [](TransportJob& j) { return j.objectsCount; }, 0);
}

int32_t kz_exchangeservice_currentobject(int32_t index)
{
    return ReadJob(
        index, [](TransportJob& j) { return j.currentObject; }, 0);
}

int32_t kz_exchangeservice_currentcount(int32_t index)
{
    return ReadJob(
        index, [](TransportJob& j) { return j.currentCount; }, 0);
}

int32_t kz_exchangeservice_currentline(int32_t index)
{
    return ReadJob(
        index, [](TransportJob& j) { return j.currentLine; }, 0);
}

int32_t kz_exchangeservice_currentresult(int32_t index)
{
    return ReadJob(
        index, [](TransportJob& j) { return j.currentResult; }, 0);
}

const char* kz_exchangeservice_currentmessage(int32_t index, int32_t refresh)
{
    return ReadJob(
        index,
        [refresh](TransportJob& j) {
            // The host gets a pointer into messageCopy, not into the message the job goes on
            // changing. The copy is made under the global lock and stays as it is until the next
            // call with refresh set; with refresh 0 the previous copy is returned again.
            if (refresh) {
                CGlobalLockGuard global;
                j.messageCopy = j.message;
            }
            return static_cast<const char*>(j.messageCopy.GetText());
        },
        "");
}

bool kz_exchangeservice_clear(int32_t index)
{
    // The "|| true" makes the answer say that the job exists, not that it was active: clearing the
    // same job twice gives true both times.
    return ReadJob(
        index, [](TransportJob& j) { return j.active.exchange(false) || true; }, false);
}

bool kz_exchangeservice_sethwndowner(int32_t index, int32_t window)
{
    return ReadJob(
        index,
        [window](TransportJob& j) {
            // Taken inside the state's lock, which ReadJob holds; code that needs both must keep
            // this order or risk a deadlock. CalvexMailJobSetOwner relies on its caller holding
            // this one.
            std::lock_guard<std::mutex> guard(j.clientLock);
            const HWND owner = reinterpret_cast<HWND>(static_cast<intptr_t>(window));
            if (j.type == 1)
                return CalvexMailJobSetOwner(j, owner);
            if (!j.ftp || !j.ftp->client)
                return false;  // the FTP job has ended
            j.ftp->client->m_targetWindow = owner;
            return true;
        },
        false);
}

int32_t kz_ftp_count(int32_t index)
{
    return ReadJob(
        index,
        [](TransportJob& j) {
            std::lock_guard<std::mutex> guard(j.clientLock);
            // Mail jobs, and FTP jobs without their FTP part, answer 0.
            return j.type == 2 && j.ftp ? j.ftp->fileCount.load() : 0;
        },
        0);
}

int32_t kz_exchangeservice_servercount()
{
    CCalvexState& s = Calvex();
    if (!s.ready)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    return static_cast<int32_t>(s.jobs.mail.size());
}

// The stop signal stays set while the library is loaded.
bool kz_exchangeservice_stop(bool wait)
{
    CCalvexState& s = Calvex();
    if (!s.ready || !s.stopEvent)
        return false;
    // calvex_init makes this a manual-reset event, so one call releases all threads waiting on it,
    // and later waits return at once.
    SetEvent(s.stopEvent);
    // A fixed pause of one second, not a wait for the threads to end; it is skipped when there are
    // no servers. The count releases the state's lock before the pause, so other calls are not
    // held up.
    if (wait && kz_exchangeservice_servercount() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    return true;
}

// No thread is killed: the server threads are asked to stop, as by
// kz_exchangeservice_stop, and the SMTP attempt or POP3 receive they serve
// ends at its next read or write; the job ends stopped (result -1).
bool kz_exchangeservice_terminate()
{
    CCalvexState& s = Calvex();
    if (!s.ready || !s.stopEvent)
        return false;
    // Set before the event, so that a thread woken by the event already finds the flag set.
    s.mailTerminated.store(true);
    return kz_exchangeservice_stop(false);
}

int32_t kz_pop_msgfilterclear()
{
    CCalvexState& s = Calvex();
    if (!s.ready)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // Only the count and the first record's flags are reset; the texts of old records stay until
    // kz_pop_msgfilteradd overwrites them.
    s.pop3FilterCount = 0;
    CalvexPop3Filters()[0].flags = 0;
    return 0;
}

bool kz_pop_msgfilteradd(const char* sender, const char* senderName, const char* subject, const char* folder,
                         const char* text1, const char* text2, int32_t flags)
{
    CCalvexState& s = Calvex();
    if (!s.ready)
        return false;
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (s.pop3FilterCount >= kMaxPop3Filters)
        return false;
    Pop3MessageFilter* filters = CalvexPop3Filters();
    Pop3MessageFilter& f = filters[s.pop3FilterCount];
    // Every field is assigned, with null as an empty text, so nothing remains of a record filled
    // before the last clear.
    f.senderAddress = sender ? sender : "";
    f.senderName = senderName ? senderName : "";
    f.subject = subject ? subject : "";
    f.folder = folder ? folder : "";
    f.text1 = text1 ? text1 : "";
    f.text2 = text2 ? text2 : "";
    f.flags = flags;
    ++s.pop3FilterCount;
    // The zero flags move on behind the new record: after the third add, records 0 to 2 are filled
    // and record 3 has flags 0.
    filters[s.pop3FilterCount].flags = 0;
    return true;
}
