// THREAD: script text run on a worker thread, either in the background in
// a new evaluator that shares the caller's variables, or while the caller
// waits, in the caller's own evaluator. A time-out asks the run to stop:
// the evaluator checks its stop flag between tokens, so the worker ends at
// its next step (threads are never killed, which would leave locks and
// connections half-used). The task is reference counted and freed by its
// last holder.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/text/cstring.h"
#include "core/value/evalvalue.h"

class CDatabase;
class CEvaluate;

class CEvalThreadTask {
public:
    CEvalThreadTask(CEvaluate* evaluator, bool ownsEvaluator, const char* text, int32_t timeout);
    CEvalThreadTask(const CEvalThreadTask&) = delete;
    CEvalThreadTask& operator=(const CEvalThreadTask&) = delete;

    void AddRef() { ++m_refs; }
    // The last holder frees the task with its own evaluator and connection.
    void Release();

    // Runs the text (the worker's body), then marks the task finished.
    void Run();
    // Waits until the run has finished or the time-out (ms, -1: none) has
    // passed; true when it finished.
    bool WaitFinished(int32_t timeout);
    // Asks the run to stop and waits until it has.
    void StopAndWait();
    bool IsFinished();

    CEvaluate* m_evaluator;
    bool m_ownsEvaluator;
    CDatabase* m_ownConnection = nullptr;  // flag 2: opened for the task, owned
    CString m_text;
    int32_t m_timeout;
    CEvalValue m_result;

private:
    ~CEvalThreadTask();

    std::atomic<int32_t> m_refs{1};
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_finished = false;
};

// The background workers an evaluator started; stopped and joined when the
// evaluator goes, since they share its variables.
class CEvalThreadList {
public:
    ~CEvalThreadList() { StopAll(); }
    // Starts the worker (and, with a time-out, its watchdog) for the task;
    // the list keeps a reference until the worker is joined.
    bool Start(CEvalThreadTask* task);
    void StopAll();

private:
    struct Worker {
        CEvalThreadTask* task;
        std::thread thread;
        std::thread watchdog;
    };
    void JoinFinished();
    std::vector<Worker> m_workers;
};

// Runs the task in the calling thread's stead: starts a worker, waits for
// it (asking it to stop at the time-out) and gives its result. The caller
// keeps its reference.
void RunThreadTaskAndWait(CEvalThreadTask* task, CEvalValue* result);
