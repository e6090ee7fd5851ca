// The exchange job table's exports: a package unloaded or loaded on a job
// thread of its own (own connection, own evaluator over the library's
// global variables), followed by the messages 1150-1155 posted to the
// owner window with the job number as lParam and by the accessors, which
// take the job number minus one.
#include <cstring>
#include <mutex>
#include <thread>

#include "calvex/exports.h"
#include "calvex/jobs.h"
#include "calvex/state.h"
#include "calvex/transportjobs.h"
#include "core/odbc/database.h"
#include "exchange/exchangein.h"
#include "exchange/exchangeout.h"
#include "exchange/progress.h"
#include "platform/kernel/trynew.h"
#include "platform/window/winuser.h"
#include "script/evaluate.h"

namespace {

enum : int32_t { kByRule = 0, kByTemplate = 1, kBySql = 2, kLoad = 3 };

// The record's message follows the worker's, copied on the job thread
// under the job's lock so that the accessors never read a text being
// replaced.
void FollowProgress(int, UINT message, int*, int*, int*, int*, CString*, int*, intptr_t integer)
{
    auto* job = reinterpret_cast<ExchangeJob*>(integer);
    if (message != kMsgTextChanged)
        return;
    std::lock_guard<std::mutex> guard(job->workerLock);
    if (job->worker)
        job->message = job->worker->GetMessage();
}

// Runs the job's load or unload; a package made here goes out by the
// branch's service through a transport job (not sent on this thread).
void RunWorker(ExchangeJob* job)
{
    if (job->kind == kLoad) {
        static_cast<CExchangeIN*>(job->worker)->LoadFile(job->fileName, false);
        return;
    }
    auto* out = static_cast<CExchangeOUT*>(job->worker);
    const CString branch = job->branch, file = job->fileName, text3 = job->text3;
    switch (job->kind) {
    case kByRule:
        out->UnloadByRule(branch, file, job->flag, job->option, CString(job->text1), CString(job->text2), text3, 0);
        break;
    case kByTemplate: out->UnloadByTemplate(branch, CString(job->templateText), file, text3, 0); break;
    case kBySql: out->UnloadBySql(branch, file, CString(job->request), 0); break;
    default: out->StoreResult(-1); break;
    }
}

void ExchangeJobThread(ExchangeJob* job)
{
    CCalvexState& s = Calvex();
    job->evaluator = TryNew<CEvaluate>(s.globals);
    if (job->evaluator) {
        job->evaluator->m_database = job->database;
        CExchangeRun* worker = job->worker;
        worker->SetProgressTargets(&job->objectsCount, &job->currentObject, &job->currentCount, &job->currentLine,
                                   nullptr, &job->currentResult);
        worker->SetProgressCallback(&FollowProgress, reinterpret_cast<intptr_t>(job));
        worker->SetEvaluator(job->evaluator);
        if (!job->errorLog.IsEmpty())
            worker->SetLogTable(job->errorLog);
        RunWorker(job);
    }
    // Under the job's lock, so that an accessor that finds no worker also
    // finds the job ended and clearable.
    std::lock_guard<std::mutex> guard(job->workerLock);
    delete job->worker;
    job->worker = nullptr;
    delete job->database;
    job->database = nullptr;
    delete job->evaluator;
    job->evaluator = nullptr;
    job->running.store(false);
}

// The first empty slot, else a new one at the end; -1 when none can be had.
int32_t FindFreeExchangeJobSlot(std::vector<ExchangeJob*>& table)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i])
            return static_cast<int32_t>(i);
    try {
        table.push_back(nullptr);
    } catch (...) {
        return -1;
    }
    return static_cast<int32_t>(table.size() - 1);
}

// Fills a slot with a job whose arguments `fill` copies, opens its
// connection, makes its worker and starts its thread. On any failure the
// slot is emptied again and nothing is left behind.
template <typename Fill>
int32_t StartJob(const char* connect, int32_t owner, int32_t kind, const char* database, Fill fill)
{
    CCalvexState& s = Calvex();
    if (!s.ready || !connect)
        return -1;
    SetProgressPoster(&PostJobMessage);
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    const int32_t slot = FindFreeExchangeJobSlot(s.jobs.exchange);
    if (slot < 0)
        return -1;
    auto* job = TryNew<ExchangeJob>();
    if (!job)
        return -1;
    auto fail = [&]() {
        delete job->worker;
        delete job->database;
        delete job;
        return -1;
    };
    job->database = TryNew<CDatabase>();
    if (!job->database || !job->database->OpenEx(connect, kOpenNoOdbcDialog))
        return fail();
    job->owner = reinterpret_cast<HWND>(static_cast<intptr_t>(owner));
    job->kind = kind;
    if (kind == kLoad)
        job->worker = TryNew<CExchangeIN>(job->database, database ? database : "", slot + 1);
    else
        job->worker = TryNew<CExchangeOUT>(job->database, slot + 1);
    if (!job->worker)
        return fail();
    job->worker->SetOwnerWindow(job->owner);
    fill(*job);
    job->running.store(true);
    try {
        job->thread = std::thread(&ExchangeJobThread, job);
    } catch (...) {
        return fail();
    }
    s.jobs.exchange[static_cast<size_t>(slot)] = job;
    return slot + 1;
}

CString JobText(const char* text)
{
    return text ? text : "";
}

// The job in a slot, or null; the caller holds the state's lock.
ExchangeJob* JobAt(int32_t index)
{
    CCalvexState& s = Calvex();
    if (!s.ready || index < 0 || static_cast<size_t>(index) >= s.jobs.exchange.size())
        return nullptr;
    return s.jobs.exchange[static_cast<size_t>(index)];
}

template <typename Read>
int32_t Counter(int32_t index, Read read)
{
    std::lock_guard<std::recursive_mutex> guard(Calvex().lock);
    ExchangeJob* job = JobAt(index);
    return job ? read(*job) : 0;
}

// Copies at most size bytes and zero-fills the rest; a text of size bytes
// or more leaves no terminator.
bool CopyOut(const CString& text, char* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return false;
    std::strncpy(buffer, text.GetText(), static_cast<size_t>(size));
    return true;
}

template <typename Read>
bool CopyText(int32_t index, char* buffer, int32_t size, Read read)
{
    if (!buffer || size <= 0)
        return false;
    std::lock_guard<std::recursive_mutex> guard(Calvex().lock);
    ExchangeJob* job = JobAt(index);
    if (!job)
        return false;
    std::lock_guard<std::mutex> jobGuard(job->workerLock);
    return CopyOut(read(*job), buffer, size);
}

// A loader over no database that only reads package headers.
CString DescribePackage(const char* file)
{
    CExchangeIN loader(nullptr, "", -1);
    CEvaluate evaluator(Calvex().globals);
    loader.SetEvaluator(&evaluator);
    return loader.GetFileInfo(file);
}

}  // namespace

int32_t kz_exchangedata_out(const char* connect, int32_t owner, const char* branch, const char* file, int32_t option,
                            const char* text1, const char* text2, const char* text3, bool flag, const char* errorLog)
{
    return StartJob(connect, owner, kByRule, nullptr, [&](ExchangeJob& job) {
        job.branch = JobText(branch);
        job.fileName = JobText(file);
        job.option = option;
        job.text1 = JobText(text1);
        job.text2 = JobText(text2);
        job.text3 = JobText(text3);
        job.flag = flag;
        job.errorLog = JobText(errorLog);
    });
}

int32_t kz_exchangedata_out_template(const char* connect, int32_t owner, const char* branch, const char* templateText,
                                     const char* file, const char* text3, const char* errorLog)
{
    return StartJob(connect, owner, kByTemplate, nullptr, [&](ExchangeJob& job) {
        job.branch = JobText(branch);
        job.templateText = JobText(templateText);
        job.fileName = JobText(file);
        job.text3 = JobText(text3);
        job.errorLog = JobText(errorLog);
    });
}

int32_t kz_exchangedata_out_sql(const char* connect, int32_t owner, const char* branch, const char* file,
                                const char* request, const char* errorLog)
{
    return StartJob(connect, owner, kBySql, nullptr, [&](ExchangeJob& job) {
        job.branch = JobText(branch);
        job.fileName = JobText(file);
        job.request = JobText(request);
        job.errorLog = JobText(errorLog);
    });
}

int32_t kz_exchangedata_in(const char* connect, int32_t owner, const char* branch, const char* file,
                           const char* database, const char* errorLog)
{
    return StartJob(connect, owner, kLoad, database, [&](ExchangeJob& job) {
        job.branch = JobText(branch);
        job.fileName = JobText(file);
        job.errorLog = JobText(errorLog);
    });
}

int32_t kz_exchangedata_objectscount(int32_t index)
{
    return Counter(index, [](const ExchangeJob& j) { return j.objectsCount; });
}

int32_t kz_exchangedata_currentobject(int32_t index)
{
    return Counter(index, [](const ExchangeJob& j) { return j.currentObject; });
}

int32_t kz_exchangedata_currentcount(int32_t index)
{
    return Counter(index, [](const ExchangeJob& j) { return j.currentCount; });
}

int32_t kz_exchangedata_currentline(int32_t index)
{
    return Counter(index, [](const ExchangeJob& j) { return j.currentLine; });
}

int32_t kz_exchangedata_currentresult(int32_t index)
{
    return Counter(index, [](const ExchangeJob& j) { return j.currentResult; });
}

bool kz_exchangedata_currentmessage(int32_t index, char* buffer, int32_t size)
{
    return CopyText(index, buffer, size, [](const ExchangeJob& j) { return j.message; });
}

bool kz_exchangedata_branch(int32_t index, char* buffer, int32_t size)
{
    return CopyText(index, buffer, size, [](const ExchangeJob& j) { return j.branch; });
}

bool kz_exchangedata_filename(int32_t index, char* buffer, int32_t size)
{
    return CopyText(index, buffer, size, [](const ExchangeJob& j) { return j.fileName; });
}

bool kz_exchangedata_errorlog(int32_t index, char* buffer, int32_t size)
{
    return CopyText(index, buffer, size, [](const ExchangeJob& j) { return j.errorLog; });
}

bool kz_exchangedata_exists(int32_t index)
{
    std::lock_guard<std::recursive_mutex> guard(Calvex().lock);
    return JobAt(index) != nullptr;
}

int32_t kz_exchangedata_count()
{
    CCalvexState& s = Calvex();
    if (!s.ready)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    return static_cast<int32_t>(s.jobs.exchange.size());
}

bool kz_exchangedata_isout(int32_t index)
{
    return Counter(index, [](const ExchangeJob& j) { return j.kind != kLoad ? 1 : 0; }) != 0;
}

bool kz_exchangedata_sethwndowner(int32_t index, int32_t window)
{
    std::lock_guard<std::recursive_mutex> guard(Calvex().lock);
    ExchangeJob* job = JobAt(index);
    if (!job)
        return false;
    std::lock_guard<std::mutex> jobGuard(job->workerLock);
    if (!job->worker)
        return false;  // the run has ended
    job->worker->SetOwnerWindow(reinterpret_cast<HWND>(static_cast<intptr_t>(window)));
    return true;
}

bool kz_exchangedata_setdetailedlog(int32_t index, bool flag)
{
    std::lock_guard<std::recursive_mutex> guard(Calvex().lock);
    ExchangeJob* job = JobAt(index);
    if (!job || job->kind != kLoad)
        return false;
    std::lock_guard<std::mutex> jobGuard(job->workerLock);
    if (!job->worker)
        return false;
    static_cast<CExchangeIN*>(job->worker)->SetDetailedLog(flag);
    return true;
}

bool kz_exchangedata_getdetailedlog(int32_t index)
{
    std::lock_guard<std::recursive_mutex> guard(Calvex().lock);
    ExchangeJob* job = JobAt(index);
    if (!job || job->kind != kLoad)
        return false;
    std::lock_guard<std::mutex> jobGuard(job->workerLock);
    return job->worker && static_cast<CExchangeIN*>(job->worker)->GetDetailedLog();
}

bool kz_exchangedata_currentfileinfo(int32_t index, char* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return false;
    CString file;
    {
        std::lock_guard<std::recursive_mutex> guard(Calvex().lock);
        ExchangeJob* job = JobAt(index);
        if (!job || job->kind != kLoad)
            return false;
        file = job->fileName;
    }
    return CopyOut(DescribePackage(file), buffer, size);
}

bool kz_exchangedata_fileinfo(const char* file, char* buffer, int32_t size)
{
    if (!Calvex().ready || !file || !buffer || size <= 0)
        return false;
    return CopyOut(DescribePackage(file), buffer, size);
}

bool kz_exchangedata_clear(int32_t index)
{
    ExchangeJob* job = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(Calvex().lock);
        job = JobAt(index);
        // A running job's thread still writes into its record.
        if (!job || job->running.load())
            return false;
        Calvex().jobs.exchange[static_cast<size_t>(index)] = nullptr;
    }
    delete job;
    return true;
}
