/*
 * Tracks the error log in use, m_log, and keeps it in m_owned as well when it was created here;
 * Detach and Restore move both together, so ownership survives the swap.
 */
#include "script/errorstate.h"

#include "core/logs/errorlog.h"
#include "platform/kernel/trynew.h"
#include "script/variableslots.h"

CEvalErrorState::CEvalErrorState() = default;

CEvalErrorState::~CEvalErrorState() = default;

CErrorLog* CEvalErrorState::Attach(CErrorLog* log)
{
    // Resetting when log is the owned one would free it and leave m_log dangling.
    if (m_owned.get() != log)
        m_owned.reset();
    else
        m_owned.release();  // the evaluator's own log, attached again, is the caller's now
    m_log = log;
    return log;
}

bool CEvalErrorState::EnsureLog()
{
    if (!m_log) {
        // A failed allocation leaves both pointers null and returns false.
        m_owned.reset(TryNew<CErrorLog>());
        m_log = m_owned.get();
    }
    return m_log != nullptr;
}

CEvalErrorState::Held CEvalErrorState::Detach()
{
    Held held{m_log, std::move(m_owned)};
    m_log = nullptr;
    return held;
}

void CEvalErrorState::Restore(Held held)
{
    m_owned = std::move(held.owned);
    m_log = held.log;
}
