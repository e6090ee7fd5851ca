/*
 * Evaluates a script text on a worker thread and hands back its value. The worker enters Run,
 * which stores the value, sets the finished flag under the task's lock and wakes whoever waits.
 * Background tasks sit in a list that holds a reference for each and, when a time-out is set,
 * pairs the worker with a watchdog thread; the waiting variant watches the time-out on the calling
 * thread instead. Stopping is a request followed by a wait, and a thread is joined before the list
 * gives up its reference.
 */
#include "script/objects/evalthread.h"

#include <chrono>

#include "core/odbc/database.h"
#include "platform/ole/comclass.h"
#include "script/evaluate.h"

CEvalThreadTask::CEvalThreadTask(CEvaluate* evaluator, bool ownsEvaluator, const char* text, int32_t timeout)
    : m_evaluator(evaluator),
      m_ownsEvaluator(ownsEvaluator),
      m_text(text ? text : ""),
      m_timeout(timeout)
{}

CEvalThreadTask::~CEvalThreadTask()
{
    if (m_ownsEvaluator)
        delete m_evaluator;
    delete m_ownConnection;
}

void CEvalThreadTask::Release()
{
    if (--m_refs == 0)
        delete this;
}

void CEvalThreadTask::Run()
{
    CoInitialize(nullptr);
    try {
        // A run that failed or was stopped leaves no value.
        CEvalValue value;
        if (m_evaluator->Evaluate(m_text, &value)) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_result = value;
        }
    } catch (...) {
        // What escapes the evaluation ends the run; the task still finishes.
    }
    CoUninitialize();
    {
        // Setting the flag under the lock keeps a waiter from testing it, finding it false and
        // then sleeping through the notification.
        std::lock_guard<std::mutex> lock(m_lock);
        m_finished = true;
    }
    m_done.notify_all();
}

bool CEvalThreadTask::WaitFinished(int32_t timeout)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (timeout < 0) {
        m_done.wait(lock, [this] { return m_finished; });
        return true;
    }
    // The predicate filters out spurious wake-ups, and on a time-out its last value is returned.
    return m_done.wait_for(lock, std::chrono::milliseconds(timeout), [this] { return m_finished; });
}

void CEvalThreadTask::StopAndWait()
{
    m_evaluator->RequestStop();
    WaitFinished(-1);
}

bool CEvalThreadTask::IsFinished()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_finished;
}

namespace {

void WorkerBody(CEvalThreadTask* task)
{
    task->Run();
}

// Asks the run to stop when it outlives its time-out.
void WatchdogBody(CEvalThreadTask* task)
{
    if (!task->WaitFinished(task->m_timeout))
        task->m_evaluator->RequestStop();
}

}  // namespace

bool CEvalThreadList::Start(CEvalThreadTask* task)
{
    JoinFinished();
    Worker worker{task, {}, {}};
    task->AddRef();
    try {
        worker.thread = std::thread(WorkerBody, task);
        if (task->m_timeout > 0)
            worker.watchdog = std::thread(WatchdogBody, task);
    } catch (...) {
        // A joinable worker here means that only the watchdog failed to start. The text is already
        // running, so it is stopped and joined first: destroying a joinable std::thread would end
        // the process.
        if (worker.thread.joinable()) {
            task->StopAndWait();
            worker.thread.join();
        }
        task->Release();
        return false;
    }
    m_workers.push_back(std::move(worker));
    return true;
}

void CEvalThreadList::JoinFinished()
{
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (!it->task->IsFinished()) {
            ++it;
            continue;
        }
        it->thread.join();
        if (it->watchdog.joinable())
            it->watchdog.join();
        it->task->Release();
        it = m_workers.erase(it);
    }
}

void CEvalThreadList::StopAll()
{
    for (Worker& worker : m_workers) {
        worker.task->StopAndWait();
        worker.thread.join();
        if (worker.watchdog.joinable())
            worker.watchdog.join();
        worker.task->Release();
    }
    m_workers.clear();
}

void RunThreadTaskAndWait(CEvalThreadTask* task, CEvalValue* result)
{
    std::thread worker;
    try {
        worker = std::thread(WorkerBody, task);
    } catch (...) {
        // Without a thread nothing has run, and the caller's result keeps its old content.
        return;
    }
    if (!task->WaitFinished(task->m_timeout)) {
        // The run is asked to stop and ends at its next step; its evaluator
        // is the caller's, which must be free again before the caller goes on.
        task->StopAndWait();
    }
    worker.join();
    // The flag is cleared only after the join; left set, it would end the caller's own evaluation.
    task->m_evaluator->ClearStop();
    if (result)
        result->Assign(task->m_result);
}
