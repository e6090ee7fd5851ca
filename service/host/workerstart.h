// What the service's workers share when they start: the prefix of their
// parameter rows and the wait for the database.
#pragma once

#include <cstdint>

#include "core/text/cstring.h"
#include "platform/kernel/windef.h"

class CBaseProcessing;

// "TDMSUPLOAD", preceded by the instance name (upper case) and "$" when the
// service runs as a named instance.
CString ServiceParamPrefix(const char* instance);

// What the wait for the database came to.
enum class DatabaseWait { Connected, Stopped, Unreachable };
// The worker's connection, or up to tries new connects pauseMs apart; a stop
// request ends the wait.
DatabaseWait WaitForDatabase(CBaseProcessing& worker, int32_t tries, DWORD pauseMs);
