/*
 * Runs branch queries into a caller's cursor while keeping a process-wide count of them, and
 * writes error-log entries.
 */
#include "forms/formsquery.h"

#include <atomic>

#include "core/cursor/datacursor.h"
#include "core/logs/errorlog.h"
#include "datasource/datasource.h"

namespace {
std::atomic<int64_t> g_formsQueries{0};
}  // namespace

bool FormsQuery(CDataSource* source, const CString& branch, const char* sql, CDataCursor* cursor)
{
    if (!source || !cursor)
        return false;
    // Counted before the query runs, so a failed query counts too, while a call rejected above
    // does not.
    g_formsQueries.fetch_add(1, std::memory_order_relaxed);
    return source->QueryOnBranch(branch.GetText(), sql, cursor, false);
}

int64_t FormsQueryCount()
{
    return g_formsQueries.load(std::memory_order_relaxed);
}

void FormsLogError(CDataSource* source, const char* module, const char* text)
{
    WriteErrorLog(source ? source->GetDatabase() : nullptr, nullptr, text, module, text, "");
}
