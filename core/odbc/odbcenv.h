// The one ODBC environment of the process, shared by every connection:
// created by the first user and freed when the last one lets it go.
#pragma once

#include "platform/kernel/odbc.h"

#include <cstdint>

class OdbcEnvironment {
public:
    // Counts one more user, creating the environment (ODBC 3) on first use.
    // Returns 0 or the failing ODBC code; after shut-down 0 and nothing done.
    static SQLRETURN Acquire();
    // Counts one user less (not below 0); at 0 frees the environment.
    static void Release();
    // The environment handle (null while nobody uses it, and after shut-down).
    static SQLHENV Handle();
    static int32_t UserCount();
    // Process-exit clean-up: no environment is offered afterwards.
    static void ShutDown();
    static bool IsShutDown();
    // A library's unload, once no thread of it uses ODBC any more: the
    // environment's bookkeeping is freed when nobody uses it (true); a later
    // user makes it anew.
    static bool FreeUnused();
};
