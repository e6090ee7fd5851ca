/*
 * Builds the initial document-code table, picks a register's worker mode, and counts down a
 * cycle's passes under one mutex so that the worker can wait for zero.
 */
#include "service/upload/uploadtypes.h"

#include "service/equipment/eqdevice.h"

#include <chrono>

EQDocCodeTable MakeDocCodeTable()
{
    EQDocCodeTable table;
    const char* codes[] = {"008", "007", "001", "002", "003", "019"};
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = EQDocCodeEntry{codes[i], -1};
    return table;
}

void CEQPassCounter::Reset(int32_t count)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_running = count;
}

void CEQPassCounter::Done()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Stopping at 0 keeps a surplus Done from making the count negative, which WaitAll would not
    // accept as finished.
    if (m_running > 0)
        --m_running;
    m_changed.notify_all();
}

bool CEQPassCounter::WaitAll(uint32_t ms)
{
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_running == 0; });
}

EQUploadMode UploadModeOf(const EQDeviceEntry& entry)
{
    // Profile mode wins when both flags are set.
    return entry.profileMode ? EQUploadMode::Profiles : entry.odbcMode ? EQUploadMode::Odbc : EQUploadMode::Files;
}
