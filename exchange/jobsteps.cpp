/*
 * Runs the unload and load of exchange packages as library calls that report back through
 * caller-supplied records. Each entry point reads its arguments, attaches to the caller's
 * connection, builds a worker and hands it to RunStep with two lambdas: one does the work, the
 * other writes the final row and result text. While the worker runs, its progress callback
 * compares the shared tick with the last one it saw and updates the row only when it has moved.
 * The tick thread is counted by step: JoinTicker and LeaveTicker must pair up, the first join
 * starting the thread and the last leave ending it.
 */
#include "exchange/jobsteps.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/base/process.h"
#include "core/odbc/database.h"
#include "core/tables/table.h"
#include "exchange/exchangein.h"
#include "exchange/exchangeout.h"
#include "platform/kernel/trynew.h"
#include "script/evaluate.h"

namespace jobsteps {

namespace {

constexpr int32_t kTextType = 30;
constexpr int32_t kLogicalType = 11;
constexpr int kStatusLimit = 2048;

struct Ticker {
    std::mutex lock;  // guards the thread, the stop flag and the step count
    std::condition_variable wake;
    std::thread thread;
    bool stop = false;
    int steps = 0;
    // Atomic, so progress reports can read it without taking the lock. It is only compared for
    // equality, so wrapping past the 32-bit limit does no harm.
    std::atomic<uint32_t> tick{0};
    std::atomic<uint32_t> intervalMs{2000};
};

Ticker& TheTicker()
{
    // Allocated and never deleted: a static object would be destroyed at exit, and destroying a
    // std::thread that is still joinable terminates the process.
    static Ticker* ticker = new Ticker;  // lives until the process ends
    return *ticker;
}

void TickerThread()
{
    Ticker& t = TheTicker();
    std::unique_lock<std::mutex> guard(t.lock);
    while (!t.stop) {
        // The wait releases the lock while sleeping and returns false only when the interval ran
        // out with stop still unset, so a stop request adds no tick. The interval is read anew for
        // each wait; a change takes effect from the next one.
        if (!t.wake.wait_for(guard, std::chrono::milliseconds(t.intervalMs.load()), [&] { return t.stop; }))
            t.tick.fetch_add(1);
    }
}

}  // namespace

const TavroDllRecord* StepArguments::At(int32_t position) const
{
    // Positions count from 1 and the last valid one equals the count: with 3 records, position 3
    // yields m_records[2], while 0 and 4 yield null.
    if (!m_records || position < 1 || position > m_count)
        return nullptr;
    return &m_records[position - 1];
}

int32_t StepArguments::Integer(int32_t position) const
{
    const TavroDllRecord* r = At(position);
    // An absent argument reads as 0, which makes Logical false for it as well.
    return r ? r->value.i4 : 0;
}

bool StepArguments::IsText(int32_t position) const
{
    const TavroDllRecord* r = At(position);
    return r && r->type == kTextType && r->value.pointer;
}

CString StepArguments::Text(int32_t position) const
{
    return IsText(position) ? CString(static_cast<const char*>(At(position)->value.pointer)) : CString();
}

bool StepArguments::IsLogical(int32_t position) const
{
    const TavroDllRecord* r = At(position);
    return r && r->type == kLogicalType;
}

bool StepArguments::Logical(int32_t position) const
{
    return Integer(position) != 0;
}

void SetStepResult(TavroDllRecord* result, const char* text)
{
    if (!result)
        return;
    // A null text becomes an empty string, not a missing result. The stored length leaves out the
    // terminator, which the zeroed extra byte from calloc provides.
    const size_t length = text ? std::strlen(text) : 0;
    char* copy = static_cast<char*>(std::calloc(length + 1, 1));
    // When memory runs out, the earlier result stays untouched, since nothing has been freed yet.
    if (!copy)
        return;
    if (length)
        std::memcpy(copy, text, length);
    // Only a text record owns a buffer; in a record of another type the value is not a pointer to
    // free. The old buffer goes after the copy is made, so text may point into it.
    if (result->type == kTextType)
        std::free(result->value.pointer);
    result->type = kTextType;
    result->zero = 0;
    result->length = static_cast<uint32_t>(length);
    result->value.pointer = copy;
}

void SetStepMessage(TavroDllMessage* message, int32_t code, const char* text)
{
    if (!message)
        return;
    std::free(message->text);
    message->code = code;
    message->text = text ? strdup(text) : nullptr;
}

CString JobsListUpdate(int32_t identity, const char* status, int32_t total1, int32_t current1, int32_t total2,
                       int32_t current2)
{
    CString sql = "UPDATE\tjobslist\tSET\tcurrentstatus = '";
    sql += SqlEscapeText(status ? status : "", kStatusLimit);
    sql += "',\ttotal1 = " + IntToString(total1);
    sql += ",\tcurrent1 = " + IntToString(current1);
    sql += ",\ttotal2 = " + IntToString(total2);
    sql += ",\tcurrent2 = " + IntToString(current2);
    sql += "\tWHERE\tidentity_column = " + IntToString(identity);
    return sql;
}

void JoinTicker()
{
    Ticker& t = TheTicker();
    std::lock_guard<std::mutex> guard(t.lock);
    // Only the step that raises the count from 0 starts the thread; a second one makes it 2 and
    // shares the ticks. The count rises even if the thread cannot start, so LeaveTicker still
    // balances.
    if (t.steps++ == 0) {
        t.stop = false;
        try {
            t.thread = std::thread(&TickerThread);
        } catch (...) {
            // Without a ticker no progress row is written; the step still runs.
        }
    }
}

void LeaveTicker()
{
    Ticker& t = TheTicker();
    std::thread ended;
    {
        std::lock_guard<std::mutex> guard(t.lock);
        // With two steps running, the first to leave lowers the count to 1 and returns; the second
        // reaches 0 and stops the thread. A call without a matching join does nothing.
        if (t.steps == 0 || --t.steps > 0)
            return;
        t.stop = true;
        ended = std::move(t.thread);
    }
    t.wake.notify_all();
    // Joined after the lock is released, because the ticker thread must take the lock again to see
    // the stop flag and finish. The thread is not joinable if it never started.
    if (ended.joinable())
        ended.join();
}

uint32_t CurrentTick()
{
    return TheTicker().tick.load();
}

bool TickerRunning()
{
    Ticker& t = TheTicker();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.thread.joinable();
}

void SetTickInterval(uint32_t milliseconds)
{
    // Zero is raised to 1, as a wait of no length would keep the ticker thread spinning.
    TheTicker().intervalMs.store(milliseconds ? milliseconds : 1);
}

namespace {

// What the progress writer of one step needs.
struct StepContext {
    CDatabase* database = nullptr;
    uint32_t lastTick = 0;
};

// Writes the step's `jobslist` row once per tick of the shared ticker, on
// the step's own thread.
void WriteExchangeJobProgress(int jobId, UINT, int* objectCount, int* currentObject, int* currentCount,
                              int* currentLine, CString* messageText, int*, intptr_t integer)
{
    auto* context = reinterpret_cast<StepContext*>(integer);
    const uint32_t tick = CurrentTick();
    // However many reports arrive within one tick, only the first gets through. A job id of 0
    // writes no progress row.
    if (jobId == 0 || !context || context->lastTick == tick)
        return;
    // Noted before the update runs, so a failed update is not retried until the next tick.
    context->lastTick = tick;
    context->database->ExecuteSQL(JobsListUpdate(jobId, messageText ? messageText->GetText() : "",
                                                 objectCount ? *objectCount : 0, currentObject ? *currentObject : 0,
                                                 currentCount ? *currentCount : 0, currentLine ? *currentLine : 0));
}

// A run's counters and message, given to the worker as its targets.
struct Counters {
    int objects = 0, object = 0, count = 0, line = 0, result = 0;
    CString message;
};

// The common frame of both steps: the attached connection, the evaluator
// with dictionaries of its own, the progress writer and the ticker.
template <typename Worker, typename Run, typename Finish>
int32_t RunStep(CDatabase& database, Worker& worker, TavroDllRecord* result, TavroDllMessage* message, Run run,
                Finish finish)
{
    CEvaluate* evaluator = TryNew<CEvaluate>();
    if (!evaluator) {
        const char text[] = "Ошибка создания объекта вычислителя. Недостаточно памяти для завершения операции.";
        SetStepMessage(message, 8, text);
        SetStepResult(result, text);
        return 1;
    }
    evaluator->m_database = &database;
    Counters c;
    // Starting from the current tick delays the first row: if the tick is 7 now, reports are
    // skipped until it reaches 8.
    StepContext context{&database, CurrentTick()};
    worker.SetProgressTargets(&c.objects, &c.object, &c.count, &c.line, &c.message, &c.result);
    worker.SetEvaluator(evaluator);
    worker.SetProgressCallback(&WriteExchangeJobProgress, reinterpret_cast<intptr_t>(&context));
    JoinTicker();
    const bool ok = run();
    {
        // The final row and result are written under the global lock. LeaveTicker may wait for the
        // thread here because TickerThread takes only the ticker's own lock.
        CGlobalLockGuard guard;
        finish(ok, c);
        LeaveTicker();
    }
    // Detached first, so the worker, which outlives this call, keeps no pointer to the deleted
    // evaluator.
    worker.SetEvaluator(nullptr);
    delete evaluator;
    return 1;
}

}  // namespace

}  // namespace jobsteps

using namespace jobsteps;

int32_t EV_EXCHANGEOUT(TavroDllRecord* arguments, int32_t count, TavroDllRecord* result, TavroDllMessage* message,
                       void* hdbc)
{
    const StepArguments a(arguments, count);
    const int32_t identity = a.Integer(1);
    const CString branch = a.Text(2);
    if (branch.IsEmpty()) {
        SetStepResult(result, "Ошибка. Необходимо указать код филиала получателя данных. Выгрузка данных отменена.");
        return 1;
    }
    // Declared before the worker that uses it, so it is destroyed after the worker.
    CDatabase database;
    if (!database.Attach(static_cast<SQLHDBC>(hdbc))) {
        SetStepResult(result, "Выгрузка данных завершилась с ошибкой. Код ошибки -2");
        return 1;
    }
    CExchangeOUT out(&database, identity);
    CString file;
    return RunStep(
        database, out, result, message,
        [&] {
            // The returned file name doubles as the success flag: an empty one means failure. It
            // is kept outside the lambda because the finishing one puts it into the result text.
            file = out.UnloadByRule(branch, a.Text(3), a.Logical(4), a.Integer(5), a.Text(6), a.Text(7), a.Text(8), 1);
            return !file.IsEmpty();
        },
        [&](bool ok, const Counters& c) {
            if (!ok) {
                // On failure the counters keep their last values, so the row shows how far the run
                // came; on success they are reset to 0.
                database.ExecuteSQL(JobsListUpdate(identity, c.message, c.objects, c.object, c.count, c.line));
                SetStepResult(result,
                              "Выгрузка данных завершилась с ошибкой. Код ошибки " + IntToString(out.GetResult()));
                return;
            }
            database.ExecuteSQL(JobsListUpdate(identity, c.message, 0, 0, 0, 0));
            SetStepResult(result,
                          "Выгрузка данных завершилась успешно. Создан файл с данными: " + file + " " + c.message);
        });
}

int32_t EV_EXCHANGEIN(TavroDllRecord* arguments, int32_t count, TavroDllRecord* result, TavroDllMessage* message,
                      void* hdbc)
{
    const StepArguments a(arguments, count);
    const int32_t identity = a.Integer(1);
    const CString file = a.Text(2);
    if (file.IsEmpty()) {
        SetStepResult(result, "Ошибка. Необходимо указать имя файла для загрузки данных. Загрузка данных отменена.");
        return 1;
    }
    CDatabase database;
    if (!database.Attach(static_cast<SQLHDBC>(hdbc))) {
        SetStepResult(result, "Загрузка данных завершилась с ошибкой. Код ошибки -2");
        return 1;
    }
    CString name = a.Text(3);
    // Without a third argument the name of the connected database is used. If that query fails or
    // returns no row, the name stays empty and the load still goes ahead.
    if (name.IsEmpty()) {
        CTable current;
        if (current.CreateFromQuery("SELECT DB_NAME( )", &database, nullptr, true) && current.GetRecCount() > 0) {
            current.GoTop();
            name = current.GetFieldText(0);
            name.TrimRight();
        }
    }
    CExchangeIN in(&database, name, identity);
    return RunStep(
        database, in, result, message, [&] { return in.LoadFile(file, true); },
        [&](bool ok, const Counters& c) {
            if (!ok) {
                database.ExecuteSQL(JobsListUpdate(identity, c.message, c.objects, c.object, c.count, c.line));
                SetStepResult(result,
                              "Загрузка данных завершилась с ошибкой. Код ошибки " + IntToString(in.GetResult()));
                return;
            }
            database.ExecuteSQL(JobsListUpdate(identity, c.message, 0, 0, 0, 0));
            SetStepResult(result, "Загрузка данных завершилась успешно. " + c.message);
        });
}
