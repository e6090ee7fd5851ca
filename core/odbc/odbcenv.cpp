/*
 * Keeps one ODBC environment for the process and counts its users. Apart from FreeUnused, the
 * methods get the shared state through State(), which makes it on first use, and then work under
 * the state's own lock. A successful Acquire is paired with one Release; the last Release frees
 * the handle and a later Acquire allocates another. ShutDown sets a flag after which Acquire and
 * Release change nothing.
 */
#include "core/odbc/odbcenv.h"

#include <mutex>

#include "platform/kernel/sync.h"

namespace {

struct EnvironmentState {
    SQLHENV handle = nullptr;
    int32_t users = 0;
    CRITICAL_SECTION lock;
    bool shutDown = false;
    EnvironmentState() { InitializeCriticalSection(&lock); }
};

// Created on first use and not destroyed at exit, so that connections
// closed by other static destructors still find it; a library that is
// unloaded frees it (FreeUnused). Both pointer and lock are constant-
// initialised: nothing about them depends on static construction order.
std::mutex g_stateLock;
EnvironmentState* g_state = nullptr;

EnvironmentState& State()
{
    std::lock_guard<std::mutex> guard(g_stateLock);
    if (!g_state)
        g_state = new EnvironmentState;
    return *g_state;
}

}  // namespace

bool OdbcEnvironment::FreeUnused()
{
    std::lock_guard<std::mutex> guard(g_stateLock);
    if (!g_state)
        return true;
    // Lock order: g_stateLock first, then the state's lock. The other methods have let g_stateLock
    // go before they enter the inner one, so the two cannot deadlock.
    EnterCriticalSection(&g_state->lock);
    // A state that was shut down is kept, since a new one would start with shutDown false and
    // offer environments again.
    const bool unused = g_state->users == 0 && !g_state->handle && !g_state->shutDown;
    LeaveCriticalSection(&g_state->lock);
    if (!unused)
        return false;
    DeleteCriticalSection(&g_state->lock);
    delete g_state;
    g_state = nullptr;
    return true;
}

SQLRETURN OdbcEnvironment::Acquire()
{
    EnvironmentState& s = State();
    EnterCriticalSection(&s.lock);
    SQLRETURN rc = SQL_SUCCESS;
    if (!s.shutDown) {
        if (!s.handle) {
            rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &s.handle);
            if (SQL_SUCCEEDED(rc)) {
                rc = SQLSetEnvAttr(s.handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
                // An environment that refused its version is freed and the pointer nulled, so that
                // the next Acquire starts afresh.
                if (!SQL_SUCCEEDED(rc)) {
                    SQLFreeHandle(SQL_HANDLE_ENV, s.handle);
                    s.handle = nullptr;
                }
            } else {
                s.handle = nullptr;
            }
        }
        // Only success adds a user, so a caller whose Acquire failed must not call Release.
        if (SQL_SUCCEEDED(rc)) {
            ++s.users;
            rc = SQL_SUCCESS;
        }
    }
    LeaveCriticalSection(&s.lock);
    return rc;
}

void OdbcEnvironment::Release()
{
    EnvironmentState& s = State();
    EnterCriticalSection(&s.lock);
    if (!s.shutDown) {
        if (s.users > 0)
            --s.users;
        if (s.users == 0 && s.handle) {
            SQLFreeHandle(SQL_HANDLE_ENV, s.handle);
            s.handle = nullptr;
        }
    }
    LeaveCriticalSection(&s.lock);
}

SQLHENV OdbcEnvironment::Handle()
{
    EnvironmentState& s = State();
    EnterCriticalSection(&s.lock);
    SQLHENV h = s.shutDown ? nullptr : s.handle;  // not offered after shut-down
    LeaveCriticalSection(&s.lock);
    return h;
}

int32_t OdbcEnvironment::UserCount()
{
    EnvironmentState& s = State();
    EnterCriticalSection(&s.lock);
    const int32_t n = s.users;
    LeaveCriticalSection(&s.lock);
    return n;
}

void OdbcEnvironment::ShutDown()
{
    EnvironmentState& s = State();
    EnterCriticalSection(&s.lock);
    s.shutDown = true;
    LeaveCriticalSection(&s.lock);
}

bool OdbcEnvironment::IsShutDown()
{
    EnvironmentState& s = State();
    EnterCriticalSection(&s.lock);
    const bool down = s.shutDown;
    LeaveCriticalSection(&s.lock);
    return down;
}
