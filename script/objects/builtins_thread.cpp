// THREAD / ПОТОК(text [, flags [, time-out ms [, variable name, ...]]]):
// the text runs on a worker thread in a new evaluator sharing this one's
// variables; flag 1 waits for its value, without it the call gives true at
// once. Flag 2 gives the run a database connection of its own.
#include <memory>

#include "core/odbc/database.h"
#include "platform/kernel/trynew.h"
#include "script/builtins/builtin_args.h"
#include "script/builtins/builtin_packages.h"
#include "script/evaluate.h"
#include "script/objects/evalthread.h"
#include "script/variables.h"

namespace {

constexpr int32_t kThreadWait = 1;
constexpr int32_t kThreadOwnConnection = 2;

// A connection of its own on the connect string of the evaluator's
// current one; null after E022.
CDatabase* OpenOwnConnection(CEvaluate& evaluator)
{
    CDatabase* current = evaluator.CurrentDatabase();
    auto* database = TryNew<CDatabase>();
    if (!database)
        return nullptr;
    const CString connect = current ? CDatabase::GetConnectString(current) : CString();
    if (!connect.IsEmpty() && database->OpenEx(connect, kOpenNoOdbcDialog))
        return database;
    const CString error = current ? CDatabase::GetLastErrorText(database) : CString("нет соединения");
    evaluator.ReportErrorAt("E022", false, error, nullptr);
    delete database;
    return nullptr;
}

bool funcTHREAD(CEvaluate& evaluator, int32_t argCount, CEvalValue** slot)
{
    CBuiltinArgs args;
    if (argCount < 1 || !slot || !args.Pop(evaluator, argCount))
        return false;
    for (int32_t i = 3; i < argCount; ++i)
        if (!args[i]->IsString())
            return false;
    if (!args[0]->IsString())
        return false;
    // The named variables are put into this evaluator's variables, which a
    // background run shares.
    for (int32_t i = 3; i < argCount; ++i) {
        CEvalValue value;
        if (evaluator.GetVariable(args[i]->GetText(), &value))
            evaluator.SetVariable(args[i]->GetText(), &value);
    }
    const int32_t timeout = argCount >= 3 ? args[2]->GetInt() : -1;
    const int32_t flags = argCount >= 2 ? args[1]->GetInt() : 0;
    const bool wait = (flags & kThreadWait) != 0;

    std::unique_ptr<CDatabase> own;
    if (flags & kThreadOwnConnection) {
        own.reset(OpenOwnConnection(evaluator));
        if (!own)
            return false;
    }
    // The run gets an evaluator of its own that shares this one's variables
    // (made shared for the purpose); its arrays, contexts and functions are
    // its own. A waiting run too: a run stopped at its time-out must not
    // leave this evaluator, which is inside a run of its own, half-way.
    evaluator.GetLocals()->Share();
    auto* runner = TryNew<CEvaluate>(evaluator.GetLocals());
    if (!runner) {
        evaluator.ReportErrorAt("F003", false, "funcTHREAD( )", nullptr);
        return false;
    }
    runner->m_database = own ? own.get() : evaluator.CurrentDatabase();
    auto* task = TryNew<CEvalThreadTask>(runner, true, args[0]->GetText(), timeout);
    if (!task) {
        delete runner;
        evaluator.ReportErrorAt("F003", false, "funcTHREAD( )", nullptr);
        return false;
    }
    task->m_ownConnection = own.release();
    CEvalValue value;
    if (wait) {
        RunThreadTaskAndWait(task, &value);
        task->Release();
    } else {
        CEvalThreadList* threads = evaluator.TryPackageState<CEvalThreadList>();
        const bool started = threads && threads->Start(task);
        task->Release();
        if (!started)
            return false;
        value.SetLogical(1);
    }
    // Taken after the run, which used this evaluator's temporaries.
    CEvalValue* result = evaluator.AllocTemporary();
    if (!result)
        return false;
    result->Assign(value);
    *slot = result;
    return true;
}

const BuiltinRow kThreadRows[] = {
    {218, funcTHREAD},
};

}  // namespace

std::span<const BuiltinRow> ThreadBuiltinRows()
{
    return kThreadRows;
}
